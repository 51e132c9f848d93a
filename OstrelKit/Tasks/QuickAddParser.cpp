#include "OstrelKit/Tasks/QuickAddParser.h"

#include "OstrelKit/Base/SearchFold.h"
#include "OstrelKit/Base/TextMeasure.h"

#include <QtCore/QTextBoundaryFinder>

#include <algorithm>
#include <functional>
#include <unicode/uchar.h>

namespace ostrel::QuickAddParser {

namespace {

const QString &timePattern()
{
    static const QString pattern = QStringLiteral(
        "(?i)(\\d{1,2}[:.]\\d{2})|(\\d{1,2}\\s*(a\\.?m\\.?|p\\.?m\\.?))|\\bnoon\\b|\\bmidnight\\b|\\btonight\\b|\\bmorning\\b|\\b"
        "evening\\b|\\bat\\s+\\d{1,2}\\b");
    return pattern;
}

QString slice(const QString &text, const Range &r) { return text.mid(r.start, r.end - r.start); }

// Case- and diacritic-insensitive form of a list name.
QString folded(const QString &name)
{
    return foldedForSearch(name).normalized(QString::NormalizationForm_C);
}

std::optional<ListRef> resolveList(const QString &typed, const std::vector<ListRef> &lists)
{
    const QString want = folded(typed);
    std::vector<std::pair<QString, const ListRef *>> candidates;
    for (const ListRef &l : lists) {
        if (!l.isMeetingsProjection)
            candidates.emplace_back(folded(l.name), &l);
    }
    const std::function<bool(const QString &)> tests[] = {
        [&](const QString &name) { return name == want; },
        [&](const QString &name) { return name.startsWith(want); },
        [&](const QString &name) { return want.size() >= 2 && graphemeCount(want) >= 2 && name.contains(want); },
    };
    for (const auto &test : tests) {
        std::vector<const ListRef *> hits;
        for (const auto &[name, list] : candidates) {
            if (test(name))
                hits.push_back(list);
        }
        if (hits.empty())
            continue;
        std::stable_sort(hits.begin(), hits.end(), [](const ListRef *a, const ListRef *b) {
            const int la = graphemeCount(a->name), lb = graphemeCount(b->name);
            return la != lb ? la < lb : a->name < b->name;
        });
        return *hits.front();
    }
    return std::nullopt;
}

struct Taken {
    std::vector<Range> ranges;
    bool overlaps(const Range &r) const
    {
        return std::any_of(ranges.begin(), ranges.end(), [&](const Range &t) { return r.overlaps(t); });
    }
    bool liesWithinAny(const Range &r) const
    {
        return std::any_of(ranges.begin(), ranges.end(), [&](const Range &t) { return r.liesWithin(t); });
    }
};

QString tidyTitle(const QString &text, std::vector<Range> ranges)
{
    std::stable_sort(ranges.begin(), ranges.end(), [](const Range &a, const Range &b) { return a.start < b.start; });
    QString out;
    qsizetype cursor = 0;
    for (const Range &r : ranges) {
        if (cursor < r.start)
            out += text.mid(cursor, r.start - cursor);
        cursor = std::max(cursor, r.end);
    }
    if (cursor < text.size())
        out += text.mid(cursor);
    // Every run of white space (as the regex engine sees it) becomes one space.
    QString collapsed;
    bool inSpace = false;
    for (const QChar c : out) {
        if (u_isUWhiteSpace(c.unicode()) || c == u'\u0085') {
            if (!inSpace)
                collapsed += QLatin1Char(' ');
            inSpace = true;
        } else {
            collapsed += c;
            inSpace = false;
        }
    }
    qsizetype from = 0, to = collapsed.size();
    while (from < to && (collapsed[from] == u' ' || collapsed[from] == u'\t'))
        ++from;
    while (to > from && (collapsed[to - 1] == u' ' || collapsed[to - 1] == u'\t'))
        --to;
    return collapsed.mid(from, to - from);
}

} // namespace

bool hasTime(const QString &text)
{
    return !matches(timePattern(), text).empty();
}

bool isOnlyTime(const QString &text)
{
    qsizetype from = 0, to = text.size();
    while (from < to && (text[from] == u' ' || text[from] == u'\t'))
        ++from;
    while (to > from && (text[to - 1] == u' ' || text[to - 1] == u'\t'))
        --to;
    const QString trimmed = text.mid(from, to - from);
    const auto found = matches(timePattern(), trimmed);
    return !found.empty() && found.front().range.start == 0 && found.front().range.end == trimmed.size() && !trimmed.isEmpty();
}

std::optional<QString> Result::tagText() const
{
    std::optional<QString> text;
    for (const Token &token : tokens) {
        if (token.category != Category::tag)
            continue;
        text = text ? *text + QLatin1Char(' ') + token.text : token.text;
    }
    return text;
}

Result parse(const QString &text, const std::vector<ListRef> &lists, Date now, const QString &timeZone,
             const std::set<Category> &ignoring, const DateDetector *detector, int firstWeekday)
{
    const GregorianCalendar calendar(timeZone, firstWeekday);
    const auto skipped = [&](Category c) { return ignoring.count(c) > 0; };
    Result result;
    Taken taken;
    std::optional<std::int64_t> weekday;

    // 1. Recurrence.
    if (!skipped(Category::recurrence)) {
        if (const auto rec = matchRecurrence(text)) {
            result.rrule = rec->rrule;
            result.recurrenceDisplay = rec->display;
            result.tokens.push_back({Category::recurrence, rec->range, slice(text, rec->range)});
            taken.ranges.push_back(rec->range);
            weekday = rec->weekday;
        }
    }

    // 2. List reference: only the one that ends last.
    if (!skipped(Category::list)) {
        const auto found = matches(QStringLiteral("(?<=^|\\s)#([^\\s#]+)"), text);
        const auto last = std::max_element(found.begin(), found.end(),
                                           [](const RegexMatch &a, const RegexMatch &b) { return a.range.end < b.range.end; });
        if (last != found.end() && !taken.overlaps(last->range)) {
            const QString typed = slice(text, *last->captures[0]);
            if (const auto list = resolveList(typed, lists)) {
                result.listID = list->id;
                result.listName = list->name;
                result.tokens.push_back({Category::list, last->range, slice(text, last->range)});
                taken.ranges.push_back(last->range);
            } else {
                result.unmatchedListName = typed;
            }
        }
    }

    // 3. Tags.
    if (!skipped(Category::tag)) {
        for (const RegexMatch &m : matches(QStringLiteral("(?<=^|\\s)@([^\\s@#]+)"), text)) {
            if (taken.overlaps(m.range))
                continue;
            const QString tag = slice(text, *m.captures[0]).toLower();
            if (std::find(result.tags.begin(), result.tags.end(), tag) == result.tags.end())
                result.tags.push_back(tag);
            result.tokens.push_back({Category::tag, m.range, slice(text, m.range)});
            taken.ranges.push_back(m.range);
        }
    }

    // 4. Due date.
    std::optional<std::pair<int, int>> recurrenceTime;
    if (!skipped(Category::due)) {
        const EnglishDateDetector english;
        const DateDetector &use = detector ? *detector : english;
        std::optional<std::pair<Range, Date>> candidate;
        for (const DetectedDate &phrase : use.detect(text, now, calendar)) {
            if (!phrase.date || phrase.start < 0 || phrase.end > text.size() || phrase.start > phrase.end)
                continue;
            const Range range{phrase.start, phrase.end};
            if (!taken.overlaps(range)) {
                candidate = std::make_pair(range, *phrase.date);
            } else if (taken.liesWithinAny(range)) {
                continue;
            } else if (weekday && hasTime(slice(text, range))) {
                if (const auto c = calendar.components(*phrase.date))
                    recurrenceTime = std::make_pair(c->hour, c->minute);
                result.tokens.push_back({Category::due, range, slice(text, range)});
                taken.ranges.push_back(range);
            }
        }
        if (candidate) {
            const QString phraseText = slice(text, candidate->first);
            Date d = candidate->second;
            if (isOnlyTime(phraseText) && d <= now)
                d = calendar.addingDays(d, 1).value_or(d);
            if (hasTime(phraseText)) {
                result.dueAt = d;
                result.dueHasTime = true;
            } else {
                result.dueAt = calendar.endOfDay(d);
                result.dueHasTime = false;
            }
            result.tokens.push_back({Category::due, candidate->first, phraseText});
            taken.ranges.push_back(candidate->first);
        }
    }

    // 5. Weekday default of a weekly rule on one day (also when due dates are switched off).
    if (!result.dueAt && weekday) {
        Date day = calendar.startOfDay(now);
        for (int step = 0; step < 7 && calendar.weekday(day) != *weekday; ++step) {
            const auto next = calendar.addingDays(day, 1);
            if (!next)
                break;
            day = calendar.startOfDay(*next);
        }
        if (recurrenceTime) {
            result.dueAt = calendar.dateOnDay(day, recurrenceTime->first, recurrenceTime->second, 0).value_or(day);
            result.dueHasTime = true;
        } else {
            result.dueAt = calendar.endOfDay(day);
        }
    }

    // 6. Priority: of both forms, the match that ends last.
    if (!skipped(Category::priority)) {
        std::optional<std::pair<RegexMatch, std::int64_t>> winner;
        const auto offer = [&](const RegexMatch &m, std::int64_t value) {
            if (taken.overlaps(m.range))
                return;
            if (!winner || m.range.end > winner->first.range.end)
                winner = std::make_pair(m, value);
        };
        for (const RegexMatch &m : matches(QStringLiteral("(?i)(?<=\\s|^)!(high|medium|med|low)\\b"), text)) {
            const QString word = slice(text, *m.captures[0]).toLower();
            offer(m, word == QLatin1String("high") ? 3 : word == QLatin1String("low") ? 1 : 2);
        }
        for (const RegexMatch &m : matches(QStringLiteral("(?i)(?<=\\s|^)p([1-3])\\b"), text))
            offer(m, 4 - slice(text, *m.captures[0]).toLongLong());
        if (winner) {
            result.priority = winner->second;
            result.tokens.push_back({Category::priority, winner->first.range, slice(text, winner->first.range)});
            taken.ranges.push_back(winner->first.range);
        }
    }

    // 7. Title.
    result.title = tidyTitle(text, taken.ranges);
    return result;
}

} // namespace ostrel::QuickAddParser
