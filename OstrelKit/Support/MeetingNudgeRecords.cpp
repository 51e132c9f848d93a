/*
 * Keeps the list of past nudges as texts in the user defaults, rereading it on each call and
 * holding no copy in memory. Recording compares whole records, while the nearness check looks at
 * the start time alone, so a nudge for one meeting also silences another that starts close to it.
 */
#include "OstrelKit/Support/MeetingNudgeRecords.h"

#include "OstrelKit/Base/UserDefaults.h"

#include <algorithm>
#include <cmath>

namespace ostrel {

namespace {

std::vector<QString> records(const UserDefaults &defaults)
{
    // Not an array of texts: as if empty.
    const QStringList texts = defaults.texts(QString::fromLatin1(kNudgedMeetingOccurrencesKey)).value_or(QStringList());
    return std::vector<QString>(texts.begin(), texts.end());
}

} // namespace

QString meetingNudgeKey(const QString &occurrenceID, Date start)
{
    // Fractions are cut off toward zero, so 1700000000.9 is stored as 1700000000.
    return occurrenceID + QLatin1Char('|') + QString::number(qint64(std::trunc(start.unixSeconds())));
}

bool meetingNudgedNear(Date start, const UserDefaults &defaults)
{
    for (const QString &record : records(defaults)) {
        const QStringList pieces = record.split(QLatin1Char('|'), Qt::SkipEmptyParts);
        if (pieces.isEmpty())
            continue;
        // The time is the last piece, so an occurrence ID may itself contain the separator. A lone
        // sign or an overflowing number passes the digit test but fails the conversion, and the
        // record is skipped.
        const QString &last = pieces.back();
        bool ok = false;
        // An optional sign and digits only.
        const bool plain = !last.isEmpty() && std::all_of(last.begin() + ((last.front() == QLatin1Char('-') || last.front() == QLatin1Char('+')) ? 1 : 0),
                                                          last.end(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
        const qint64 seconds = plain ? last.toLongLong(&ok, 10) : 0;
        if (ok && std::abs(double(seconds) - start.unixSeconds()) <= kMeetingNudgeNearSeconds)
            return true;
    }
    return false;
}

void recordMeetingNudge(const QString &occurrenceID, Date start, UserDefaults &defaults)
{
    std::vector<QString> list = records(defaults);
    const QString record = meetingNudgeKey(occurrenceID, start);
    // A repeated record keeps its old place in the list and nothing is written.
    if (std::find(list.begin(), list.end(), record) != list.end())
        return;
    list.push_back(record);
    // With 81 entries the first, the oldest, is dropped.
    if (list.size() > std::size_t(kMeetingNudgeRecordLimit))
        list.erase(list.begin(), list.end() - kMeetingNudgeRecordLimit);
    defaults.set(QString::fromLatin1(kNudgedMeetingOccurrencesKey), textArray(list));
}

} // namespace ostrel
