#pragma once

// Per note, each promoted checklist line's task: a "pending:" id until the service created it.
// Kept in the user defaults under "notePromotions2".

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace ostrel {

class UserDefaults;

namespace PromotionLedger {

inline constexpr auto pendingPrefix = "pending:";

struct Binding {
    QString title;
    QString taskID;
    bool checked = false;
    friend bool operator==(const Binding &, const Binding &) = default;
};

// Gives every title without an item a new pending item.
void recordPending(const QString &noteID, const QStringList &titles, std::optional<std::int64_t> listID,
                   UserDefaults &defaults);
// Removes the pending items among the titles (all of the note's when none are given).
void dropPending(const QString &noteID, const std::optional<QStringList> &titles, UserDefaults &defaults);
// Replaces pending ids by the real ones; one binding per line bound.
std::vector<Binding> bind(const QString &noteID, const std::vector<std::pair<QString, QString>> &tasks,
                          UserDefaults &defaults);
// The note's items as (title, task id, checked), for tests and the note page.
struct Item {
    QString taskID;
    std::optional<std::int64_t> listID;
    bool checked = false;
};
std::vector<std::pair<QString, Item>> items(const QString &noteID, UserDefaults &defaults);
void setChecked(const QString &noteID, const QString &title, bool checked, UserDefaults &defaults);

} // namespace PromotionLedger
} // namespace ostrel
