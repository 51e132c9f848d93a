#pragma once

// The fields of a task change as the task patch route takes them, one encoder per value, so that
// every screen sends the same text for the same date.

#include "OstrelKit/Base/Date.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace ostrel::TaskPatch {

// A deadline or deferral as sent: UTC, whole seconds (a fraction is cut off), "Z".
std::string dateText(Date date);

// {"due_at": text}, or null for no deadline.
nlohmann::ordered_json due(const std::optional<Date> &due);
// {"done": done}
nlohmann::ordered_json done(bool done);
// {"defer_until": text}, or null for no deferral.
nlohmann::ordered_json deferUntil(const std::optional<Date> &until);
// {"title": title}
nlohmann::ordered_json title(const QString &title);
// {"priority": 0 none, 1 low, 2 medium, 3 high}
nlohmann::ordered_json priority(std::int64_t priority);
// {"tags": [...]} in the order given.
nlohmann::ordered_json tags(const QStringList &tags);
// {"recurrence": rule}, or null for none.
nlohmann::ordered_json recurrence(const std::optional<QString> &rule);
// {"list_id": id}
nlohmann::ordered_json list(std::int64_t listID);

} // namespace ostrel::TaskPatch
