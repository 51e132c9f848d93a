#pragma once

// The notes list's filters and row dates: how recently a note was updated, the tag filter
// (any or all of the chosen tags, or untagged notes) with per-tag counts, and the date text of
// a note row.

#include "OstrelKit/Base/GregorianCalendar.h"

#include <QtCore/QString>

#include <map>
#include <optional>
#include <vector>

namespace ostrel {

enum class NoteDateWindow { any, today, week, month };

namespace NoteDateWindows {
const std::vector<NoteDateWindow> &allCases();
QString rawValue(NoteDateWindow window);
std::optional<NoteDateWindow> fromRaw(const QString &raw);
QString title(NoteDateWindow window);
bool contains(NoteDateWindow window, Date date, Date now, const GregorianCalendar &calendar = GregorianCalendar::current());
} // namespace NoteDateWindows

namespace NoteTagFilter {
struct NoteTags {
    std::vector<QString> tags;
    bool locked = false;
};
std::map<QString, int> counts(const std::vector<NoteTags> &notes);
bool matches(const std::vector<QString> &tags, bool locked, Date updatedAt, const std::vector<QString> &selected, bool matchAny,
             NoteDateWindow window, Date now, const GregorianCalendar &calendar = GregorianCalendar::current());
bool matchesUntagged(const std::vector<QString> &tags, bool locked, Date updatedAt, NoteDateWindow window, Date now,
                     const GregorianCalendar &calendar = GregorianCalendar::current());
} // namespace NoteTagFilter

namespace NoteRowDate {
enum class Style { named, numeric };
// Within a week: a relative text ("yesterday", "3 hours ago"); earlier: "Mar 5th", with
// ", 2023" for another year. A future date reads as now.
QString text(Date date, Date now, const GregorianCalendar &calendar, const std::optional<QString> &locale = std::nullopt);
QString relativeText(Date date, Date now, const GregorianCalendar &calendar, const std::optional<QString> &locale = std::nullopt,
                     Style style = Style::named);
QString ordinalDay(Date date, const GregorianCalendar &calendar, const QString &locale);
} // namespace NoteRowDate

} // namespace ostrel
