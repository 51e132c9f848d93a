#pragma once

// That the user is planning the follow-up tasks of one meeting series, kept per account in the
// read cache so that it survives a restart; and the merge that lays the series' action items over
// the page's task list.

#include "OstrelKit/Cache/ReadCache.h"
#include "OstrelKit/Models/TaskOut.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QUuid>

#include <optional>
#include <vector>

namespace ostrel::calendar {

struct CalendarFollowUpContext {
    QUuid requestID = QUuid::createUuid();
    QString seriesID;
    QString title;
    QString scope;
    std::optional<QString> taskID;

    friend bool operator==(const CalendarFollowUpContext &, const CalendarFollowUpContext &) = default;

    // {"context": {...}} or {} for none.
    static QByteArray encodeSnapshot(const std::optional<CalendarFollowUpContext> &context);
    // None for bytes that are not a snapshot, or a snapshot without a context.
    static std::optional<CalendarFollowUpContext> decodeSnapshot(const QByteArray &bytes);

    static QString cacheID(const QString &scope) { return QStringLiteral("followups-") + scope; }
    // Only the canonical hyphenated text of a UUID names a series (no braces, no other forms).
    static bool isSeriesID(const QString &text);
    // The account's stored context, when it belongs to that account and names a series.
    static std::optional<CalendarFollowUpContext> load(const std::optional<QString> &scope, ReadCache &cache);
    // Stores the context (none clears it); a context of another account is never stored.
    static void save(const std::optional<CalendarFollowUpContext> &context, const std::optional<QString> &scope, ReadCache &cache);
};

// `base` in its order with the incoming tasks laid over it: a known task is replaced only by a
// strictly newer copy, an unknown one is appended once.
std::vector<TaskOut> mergeFollowUpTasks(const std::vector<TaskOut> &base, const std::vector<TaskOut> &first,
                                        const std::vector<TaskOut> &second);

} // namespace ostrel::calendar
