/*
 * Turns meeting data into what the views show: a short duration label, task rows grouped by topic,
 * and a time range in the locale's style. The three parts share no state and each call works from
 * its arguments alone, apart from the default locale. Grouping first files each row under the
 * topic of its topmost reachable ancestor, then settles the order of the groups.
 */
#include "OstrelKit/Calendar/MeetingListSection.h"

#include <QtCore/QHash>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtCore/QStringList>

#include <cmath>
#include <memory>
#include <unicode/dtitvfmt.h>
#include <unicode/gregocal.h>
#include <unicode/timezone.h>

namespace ostrel {

namespace MeetingDuration {

QString text(double seconds)
{
    const double rounded = std::round(seconds);
    // Written as a negation so that NaN also lands here. Rounding comes first, so 59.5 seconds
    // gives 1m, not <1m.
    if (!(rounded >= 60))
        return QStringLiteral("<1m");
    // The cap keeps the cast within the 64-bit range, even for infinity.
    const auto whole = std::int64_t(std::min(rounded, 9.2e18));
    if (whole < 3600)
        return QString::number(whole / 60) + QLatin1Char('m');
    const std::int64_t hours = whole / 3600, rest = whole % 3600;
    // Leftover seconds are dropped: 3659 gives 1h, 3660 gives 1h 1m.
    if (rest > 59)
        return QStringLiteral("%1h %2m").arg(hours).arg(rest / 60);
    return QString::number(hours) + QLatin1Char('h');
}

} // namespace MeetingDuration

namespace MeetingTaskTopics {

std::vector<Group> groups(const std::vector<VisibleRow> &rows, const std::vector<TaskOut> &tasks, const std::optional<QString> &notes)
{
    QHash<QString, const TaskOut *> index;
    // With duplicate ids the first task wins. The index points into tasks, so nothing is copied.
    for (const TaskOut &t : tasks) {
        if (!index.contains(t.id))
            index.insert(t.id, &t);
    }
    QStringList firstSeen;
    QHash<QString, std::vector<VisibleRow>> byKey;
    for (const VisibleRow &row : rows) {
        const TaskOut *current = &row.task;
        QSet<QString> visited{current->id};
        // Climbs to the highest ancestor found in tasks. A parent that is absent ends the climb at
        // the current task, and the visited set stops a cycle of parents from looping forever.
        while (current->parentID) {
            const TaskOut *parent = index.value(*current->parentID);
            if (!parent || visited.contains(parent->id))
                break;
            visited.insert(parent->id);
            current = parent;
        }
        // No topic and an empty topic share the empty key, so they form one group.
        const QString key = current->meetingTopic.value_or(QString());
        if (!byKey.contains(key))
            firstSeen << key;
        byKey[key].push_back(row);
    }
    QStringList order;
    const QString text = notes.value_or(QString());
    for (const QString &line : text.split(QRegularExpression(QStringLiteral("\\r\\n|[\\n\\r\\x{2028}\\x{2029}\\x{85}\\v\\f]")))) {
        // The space is part of the test, so a ### heading does not count.
        if (!line.startsWith(QLatin1String("## ")))
            continue;
        QString heading = line.mid(3);
        qsizetype from = 0, to = heading.size();
        while (from < to && (heading[from] == u' ' || heading[from] == u'\t'))
            ++from;
        while (to > from && (heading[to - 1] == u' ' || heading[to - 1] == u'\t'))
            --to;
        heading = heading.mid(from, to - from);
        // Headings set the order only for topics that have rows, and a repeated heading keeps its
        // first place.
        if (!heading.isEmpty() && byKey.contains(heading) && !order.contains(heading))
            order << heading;
    }
    for (const QString &key : firstSeen) {
        if (!key.isEmpty() && !order.contains(key))
            order << key;
    }
    // Rows without a topic come last, whatever the notes say.
    if (byKey.contains(QString()))
        order << QString();
    std::vector<Group> out;
    for (const QString &key : order)
        out.push_back({key.isEmpty() ? std::nullopt : std::optional<QString>(key), byKey.value(key)});
    return out;
}

} // namespace MeetingTaskTopics

namespace MeetingTimeRange {

QString text(Date start, Date end, const GregorianCalendar &calendar, const std::optional<QString> &locale)
{
    UErrorCode status = U_ZERO_ERROR;
    const QString name = locale.value_or(QString());
    const icu::Locale l = name.isEmpty() ? icu::Locale::getDefault() : icu::Locale(name.toUtf8().constData());
    // In the skeleton, j stands for the locale's preferred hour form, so the same call can give a
    // 12-hour or 24-hour range.
    std::unique_ptr<icu::DateIntervalFormat> formatter(icu::DateIntervalFormat::createInstance(icu::UnicodeString(u"jmm"), l, status));
    if (U_FAILURE(status) || !formatter)
        return {};
    const QString zone = calendar.timeZoneID();
    // The formatter takes ownership of the zone, so it must not be deleted here.
    formatter->adoptTimeZone(icu::TimeZone::createTimeZone(
        icu::UnicodeString(reinterpret_cast<const char16_t *>(zone.utf16()), int32_t(zone.size()))));
    // ICU counts in milliseconds, hence the factor.
    const icu::DateInterval interval(start.unixSeconds() * 1000.0, end.unixSeconds() * 1000.0);
    icu::UnicodeString out;
    icu::FieldPosition position;
    formatter->format(&interval, out, position, status);
    if (U_FAILURE(status))
        return {};
    // The length is passed along because the ICU buffer need not end in a null character.
    return QString(reinterpret_cast<const QChar *>(out.getBuffer()), out.length());
}

} // namespace MeetingTimeRange

} // namespace ostrel
