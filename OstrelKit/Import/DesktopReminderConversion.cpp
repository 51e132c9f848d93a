/*
 * Turns one task from the desktop's task lists into an import candidate. candidate fills the item
 * and passes a present due date to dueDate, which settles the day, the optional time and the zone
 * into one moment; isoText then writes each moment as text. Details that can't be carried over end
 * as warnings on the candidate, so the task itself still comes through.
 */
#include "OstrelKit/Import/DesktopReminderConversion.h"

#include "OstrelKit/Import/ImportCandidateLimits.h"
#include "OstrelKit/Strings/TextLookup.h"

#include <QtCore/QDateTime>

#include <cmath>

namespace ostrel::DesktopReminderConversion {

QString isoText(Date date)
{
    // Rounds down rather than towards zero, so fractions before 1970 land in the right second:
    // -0.5 becomes -1 (23:59:59), where a bare cast would give 0.
    return QDateTime::fromSecsSinceEpoch(static_cast<qint64>(std::floor(date.unixSeconds())), Qt::UTC)
        .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss'Z'"));
}

std::optional<Date> dueDate(const DesktopReminderDue &due, const QTimeZone &zone)
{
    const QDate day(due.year, due.month, due.day);
    const int hour = due.hour.value_or(23);
    // Minute and second count only beside an hour. Hour 9 alone gives 09:00:00; minute 30 without
    // an hour is ignored and gives 23:59:00.
    const int minute = due.hour ? due.minute.value_or(0) : 59;
    const int second = due.hour ? due.second.value_or(0) : 0;
    const QTime time(hour, minute, second);
    if (!day.isValid() || !time.isValid())
        return std::nullopt;
    // The UTC flag wins over a named zone, and that over the caller's. A name Qt doesn't know ends
    // in no date; it doesn't fall back to the caller's zone.
    QTimeZone in = zone;
    if (due.utc)
        in = QTimeZone::utc();
    else if (due.timeZone)
        in = QTimeZone(due.timeZone->toUtf8());
    if (!in.isValid())
        return std::nullopt;
    const QDateTime moment(day, time, in);
    if (moment.isValid())
        return Date::fromUnixSeconds(static_cast<double>(moment.toSecsSinceEpoch()));
    // A time the clocks skip (the spring change) is still that task's due time: it is read with
    // the offset in force before the change, so 02:30 on a skipped hour is 03:30 after it.
    const QDateTime wall(day, time, Qt::UTC);
    if (!wall.isValid())
        return std::nullopt;
    // The offset is taken a day earlier, before the change. With +1 h before and +2 h after, 02:30
    // minus 1 h is 01:30 UTC, which reads 03:30 on the new clock.
    const int before = in.offsetFromUtc(wall.addDays(-1));
    return Date::fromUnixSeconds(static_cast<double>(wall.toSecsSinceEpoch() - before));
}

ImportCandidate candidate(const DesktopReminderSnapshot &reminder, const QTimeZone &zone)
{
    const auto localizedText = [](const char *key) { return Strings::TextLookup::localizedText(key); };
    const QString key = QStringLiteral("apple-reminders:") + reminder.id;
    const QString title = reminder.title.isEmpty() ? localizedText("Untitled task") : reminder.title;
    ImportItem item = ImportItem::make(key, QStringLiteral("task"), title, reminder.body);
    item.list = reminder.list;
    item.completed = reminder.completed;
    // A completion date on a task that is still open is ignored.
    if (reminder.completed && reminder.completionDate)
        item.doneAt = isoText(*reminder.completionDate);
    // The scale is turned round: 1 becomes 3, 5 becomes 2, 9 becomes 1, and 0 stays 0.
    if (reminder.priority == 0)
        item.priority = 0;
    else if (reminder.priority < 5)
        item.priority = 3;
    else if (reminder.priority == 5)
        item.priority = 2;
    else
        item.priority = 1;
    QStringList warnings;
    if (reminder.due) {
        if (std::optional<Date> due = dueDate(*reminder.due, zone))
            item.dueAt = isoText(*due);
        else
            warnings << localizedText("The due date couldn’t be read. Set it in Ostrel after importing.");
    }
    if (reminder.recurring)
        warnings << localizedText("This repeating reminder becomes a single task. Set its repeat schedule in Ostrel after importing.");
    if (reminder.locationAlarm)
        warnings << localizedText("Location alerts aren’t imported. Add a due date reminder in Ostrel if needed.");
    // This replaces the whole map, so the optional created and updated entries have to be added
    // after it.
    item.sourceMetadata = {{QStringLiteral("source"), QStringLiteral("apple-reminders")},
                           {QStringLiteral("source_id"), reminder.id},
                           {QStringLiteral("account"), reminder.account},
                           {QStringLiteral("container_id"), reminder.containerID}};
    if (reminder.created)
        item.sourceMetadata[QStringLiteral("created")] = isoText(*reminder.created);
    if (reminder.updated)
        item.sourceMetadata[QStringLiteral("updated")] = isoText(*reminder.updated);
    return importCandidateWithSourceStatus(std::move(item), std::move(warnings), false);
}

} // namespace ostrel::DesktopReminderConversion
