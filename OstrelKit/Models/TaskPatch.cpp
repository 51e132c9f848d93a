/*
 * Encodes single task changes as JSON objects with exactly one key each. The public encoders turn
 * their value into JSON and hand it to one(), which wraps it, and both date encoders pass through
 * dateOrNull and so share the text form of dateText. Nothing is kept between calls.
 */
#include "OstrelKit/Models/TaskPatch.h"

#include <QtCore/QDateTime>

namespace ostrel::TaskPatch {

namespace {

// An absent date becomes an explicit null, so its key stays in the patch.
nlohmann::ordered_json dateOrNull(const std::optional<Date> &date)
{
    return date ? nlohmann::ordered_json(dateText(*date)) : nlohmann::ordered_json(nullptr);
}

nlohmann::ordered_json one(const char *key, nlohmann::ordered_json value)
{
    nlohmann::ordered_json fields = nlohmann::ordered_json::object();
    fields[key] = std::move(value);
    return fields;
}

} // namespace

std::string dateText(Date date)
{
    // The cast drops the fraction before the step to milliseconds: 1700000000.9 becomes 1700000000
    // and gives 2023-11-14T22:13:20Z. The quoted Z is literal text, true only because the time is
    // built in UTC.
    return QDateTime::fromMSecsSinceEpoch(qint64(date.unixSeconds()) * 1000, Qt::UTC)
        .toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"))
        .toStdString();
}

nlohmann::ordered_json due(const std::optional<Date> &due) { return one("due_at", dateOrNull(due)); }

nlohmann::ordered_json done(bool done) { return one("done", done); }

nlohmann::ordered_json deferUntil(const std::optional<Date> &until) { return one("defer_until", dateOrNull(until)); }

nlohmann::ordered_json title(const QString &title) { return one("title", title.toStdString()); }

nlohmann::ordered_json priority(std::int64_t priority) { return one("priority", priority); }

nlohmann::ordered_json tags(const QStringList &tags)
{
    // Created as an array at once, so that an empty list gives [] and not null.
    nlohmann::ordered_json names = nlohmann::ordered_json::array();
    for (const QString &tag : tags)
        names.push_back(tag.toStdString());
    return one("tags", std::move(names));
}

nlohmann::ordered_json recurrence(const std::optional<QString> &rule)
{
    // Only an absent rule gives null; an empty string is sent as an empty string.
    return one("recurrence", rule ? nlohmann::ordered_json(rule->toStdString()) : nlohmann::ordered_json(nullptr));
}

nlohmann::ordered_json list(std::int64_t listID) { return one("list_id", listID); }

} // namespace ostrel::TaskPatch
