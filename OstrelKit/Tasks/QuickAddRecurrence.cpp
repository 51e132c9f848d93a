// The recurrence grammar of quick-add text and the words for a stored rule.

#include "OstrelKit/Tasks/QuickAddParser.h"

#include <QtCore/QHash>
#include <QtCore/QStringList>

#include <algorithm>
#include <memory>
#include <unicode/regex.h>

namespace ostrel::QuickAddParser {

namespace {

// One spelling's target: `code` is what goes after BYDAY= in a rule, `number` runs from 1 for
// Sunday to 7 for Saturday, and `name` is the word shown to the user.
struct WeekdayRow {
    QString code;
    std::int64_t number;
    QString name;
};

// Maps lower-case spellings to weekdays, several to the same day: "tuesday", "tues" and "tue" all
// lead to TU, 3, "Tuesday". The same table serves reading and describing, so a new spelling added
// here also enters the pattern built by weekdayAlternation(). It is built once on first use and
// must stay unchanged afterwards, because weekdayRow() hands out pointers into it.
const std::vector<std::pair<QString, WeekdayRow>> &weekdayTable()
{
    static const std::vector<std::pair<QString, WeekdayRow>> table = [] {
        const auto row = [](const char *code, std::int64_t n, const char *name) {
            return WeekdayRow{QString::fromLatin1(code), n, QString::fromLatin1(name)};
        };
        return std::vector<std::pair<QString, WeekdayRow>>{
            {QStringLiteral("sunday"), row("SU", 1, "Sunday")},       {QStringLiteral("sun"), row("SU", 1, "Sunday")},
            {QStringLiteral("monday"), row("MO", 2, "Monday")},       {QStringLiteral("mon"), row("MO", 2, "Monday")},
            {QStringLiteral("tuesday"), row("TU", 3, "Tuesday")},     {QStringLiteral("tues"), row("TU", 3, "Tuesday")},
            {QStringLiteral("tue"), row("TU", 3, "Tuesday")},         {QStringLiteral("wednesday"), row("WE", 4, "Wednesday")},
            {QStringLiteral("wed"), row("WE", 4, "Wednesday")},       {QStringLiteral("thursday"), row("TH", 5, "Thursday")},
            {QStringLiteral("thurs"), row("TH", 5, "Thursday")},      {QStringLiteral("thur"), row("TH", 5, "Thursday")},
            {QStringLiteral("thu"), row("TH", 5, "Thursday")},        {QStringLiteral("friday"), row("FR", 6, "Friday")},
            {QStringLiteral("fri"), row("FR", 6, "Friday")},          {QStringLiteral("saturday"), row("SA", 7, "Saturday")},
            {QStringLiteral("sat"), row("SA", 7, "Saturday")},
        };
    }();
    return table;
}

// The comparison is exact, so the caller lower-cases the key first. Answers null for an unknown
// spelling; otherwise the pointer stays valid for the life of the table.
const WeekdayRow *weekdayRow(const QString &key)
{
    for (const auto &[k, row] : weekdayTable()) {
        if (k == key)
            return &row;
    }
    return nullptr;
}

const QString &weekdayAlternation()
{
    static const QString alternation = [] {
        QStringList keys;
        for (const auto &entry : weekdayTable())
            keys << entry.first;
        // Longest spellings come first, so the pattern tries "thursday" before "thurs", "thur" and
        // "thu" and takes the whole word without backtracking. Equal lengths keep their table
        // order.
        std::stable_sort(keys.begin(), keys.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
        return keys.join(QLatin1Char('|'));
    }();
    return alternation;
}

// Ties the singular word typed by the user to the FREQ value of the rule and to the text shown for
// an interval of 1. makeRule() and describe() both read these rows, which keeps the two directions
// in agreement.
struct Unit {
    const char *word;
    const char *frequency;
    const char *single;
};
constexpr Unit kUnits[] = {{"day", "DAILY", "daily"}, {"week", "WEEKLY", "weekly"},
                           {"month", "MONTHLY", "monthly"}, {"year", "YEARLY", "yearly"}};

// A signed run of ASCII digits and nothing else: Qt's own reading also takes surrounding spaces.
std::optional<std::int64_t> decimalInteger(const QString &text)
{
    // An optional sign is stepped over here. The size check after it turns away both an empty text
    // and a lone "+" or "-".
    const qsizetype first = text.startsWith(QLatin1Char('+')) || text.startsWith(QLatin1Char('-')) ? 1 : 0;
    if (text.size() == first)
        return std::nullopt;
    for (qsizetype i = first; i < text.size(); ++i)
        if (text[i] < QLatin1Char('0') || text[i] > QLatin1Char('9'))
            return std::nullopt;
    // Digits alone do not guarantee a value: a run too long for 64 bits leaves `ok` false and
    // gives none.
    bool ok = false;
    const std::int64_t value = text.toLongLong(&ok);
    return ok ? std::optional<std::int64_t>(value) : std::nullopt;
}

// A group that took no part in the match gives an empty string.
QString captured(const QString &text, const std::optional<Range> &range)
{
    return range ? text.mid(range->start, range->end - range->start) : QString();
}

} // namespace

// ICU and QString both count UTF-16 code units, so the offsets found here can be used on `text`
// without conversion.
std::vector<RegexMatch> matches(const QString &pattern, const QString &text)
{
    std::vector<RegexMatch> out;
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError;
    const icu::UnicodeString upattern(reinterpret_cast<const char16_t *>(pattern.utf16()), int32_t(pattern.size()));
    std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(upattern, 0, parseError, status));
    if (U_FAILURE(status) || !compiled)
        return out;
    // The matcher refers to this string and to the compiled pattern instead of copying them. Both
    // are declared before it so that they outlive it.
    const icu::UnicodeString utext(reinterpret_cast<const char16_t *>(text.utf16()), int32_t(text.size()));
    std::unique_ptr<icu::RegexMatcher> matcher(compiled->matcher(utext, status));
    if (U_FAILURE(status) || !matcher)
        return out;
    while (matcher->find(status) && U_SUCCESS(status)) {
        RegexMatch m;
        m.range = {matcher->start(status), matcher->end(status)};
        const int groups = matcher->groupCount();
        for (int g = 1; g <= groups; ++g) {
            // ICU reports -1 for a group that did not take part. It is stored as an empty entry
            // rather than left out, so captures[g - 1] stays group g.
            const int32_t s = matcher->start(g, status), e = matcher->end(g, status);
            if (s < 0 || e < 0)
                m.captures.emplace_back(std::nullopt);
            else
                m.captures.emplace_back(Range{s, e});
        }
        // On an error the current match is dropped, while those collected before it are still
        // returned.
        if (U_FAILURE(status) || m.range.start < 0 || m.range.end > text.size())
            break;
        out.push_back(std::move(m));
    }
    return out;
}

// Answers the rule and its display text. ("week", 2) gives "FREQ=WEEKLY;INTERVAL=2" and "every 2
// weeks"; ("week", 1) gives "FREQ=WEEKLY" and "weekly". The unit must be a lower-case singular
// from kUnits and the interval must lie in 1 to 365, otherwise there is no rule.
std::optional<std::pair<QString, QString>> makeRule(const QString &unit, std::int64_t interval)
{
    const auto u = std::find_if(std::begin(kUnits), std::end(kUnits), [&](const Unit &x) { return unit == QLatin1String(x.word); });
    if (u == std::end(kUnits) || interval < 1 || interval > 365)
        return std::nullopt;
    const QString frequency = QStringLiteral("FREQ=") + QLatin1String(u->frequency);
    if (interval == 1)
        return std::make_pair(frequency, QString::fromLatin1(u->single));
    return std::make_pair(frequency + QStringLiteral(";INTERVAL=") + QString::number(interval),
                          QStringLiteral("every %1 %2s").arg(interval).arg(QLatin1String(u->word)));
}

std::optional<RecurrenceMatch> matchRecurrence(const QString &text)
{
    std::optional<RecurrenceMatch> best;
    // The candidate that ends furthest right wins, and on equal ends the one that starts earlier,
    // the longer match. In "daily report every 2 weeks" the later "every 2 weeks" therefore beats
    // "daily", although the patterns run in a different order.
    const auto consider = [&](RecurrenceMatch candidate) {
        if (!best || candidate.range.end > best->range.end
            || (candidate.range.end == best->range.end && candidate.range.start < best->range.start))
            best = std::move(candidate);
    };
    // An interval that makeRule() refuses, as in "every 0 days" or "every 400 days", adds no
    // candidate and leaves an earlier one in place.
    const auto fromRule = [&](const RegexMatch &m, const QString &unit, std::int64_t interval) {
        if (const auto rule = makeRule(unit, interval))
            consider({m.range, rule->first, rule->second, std::nullopt});
    };
    const QString prefix = QStringLiteral("(?i)\\b");
    // \d also matches digits of other scripts, which decimalInteger() then turns away. With four
    // digits, as in "every 1000 days", the pattern does not match at all.
    for (const RegexMatch &m : matches(prefix + QStringLiteral("every\\s+(\\d{1,3})\\s+(day|week|month|year)s?\\b"), text)) {
        if (const auto n = decimalInteger(captured(text, m.captures[0])))
            fromRule(m, captured(text, m.captures[1]).toLower(), *n);
    }
    for (const RegexMatch &m : matches(prefix + QStringLiteral("every\\s+other\\s+(day|week|month|year)\\b"), text))
        fromRule(m, captured(text, m.captures[0]).toLower(), 2);
    for (const RegexMatch &m : matches(prefix + QStringLiteral("every\\s+(day|week|month|year)\\b"), text))
        fromRule(m, captured(text, m.captures[0]).toLower(), 1);
    // The alternation brings no groups of its own, so captures[0] is the whole weekday word. This
    // is the one form that fills `weekday`: "every tues" gives BYDAY=TU, "every Tuesday" and 3.
    for (const RegexMatch &m : matches(prefix + QStringLiteral("every\\s+(") + weekdayAlternation() + QStringLiteral(")\\b"), text)) {
        if (const WeekdayRow *row = weekdayRow(captured(text, m.captures[0]).toLower()))
            consider({m.range, QStringLiteral("FREQ=WEEKLY;BYDAY=") + row->code, QStringLiteral("every ") + row->name, row->number});
    }
    for (const RegexMatch &m : matches(QStringLiteral("(?i)\\b(daily|weekly|monthly|yearly|annually)\\b"), text)) {
        // Adverbs are turned back into units so that makeRule() builds the rule. "annually" and
        // "yearly" both become "year", and both are displayed as "yearly".
        static const QHash<QString, QString> adverbs{{QStringLiteral("daily"), QStringLiteral("day")},
                                                     {QStringLiteral("weekly"), QStringLiteral("week")},
                                                     {QStringLiteral("monthly"), QStringLiteral("month")},
                                                     {QStringLiteral("yearly"), QStringLiteral("year")},
                                                     {QStringLiteral("annually"), QStringLiteral("year")}};
        fromRule(m, adverbs.value(captured(text, m.captures[0]).toLower()), 1);
    }
    return best;
}

// Collects the parts in whatever order they stand, ignoring names it does not use, and then words
// them. "FREQ=WEEKLY;INTERVAL=2;BYDAY=MO" becomes "every 2 weeks on Monday".
QString describe(const QString &rrule)
{
    QString frequency, day;
    std::int64_t interval = 1;
    for (const QString &part : rrule.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const qsizetype eq = part.indexOf(QLatin1Char('='));
        // Skips a part without "=", without a name or without a value.
        if (eq <= 0 || eq == part.size() - 1)
            continue;
        const QString name = part.left(eq), value = part.mid(eq + 1);
        if (name == QLatin1String("FREQ")) {
            frequency = value;
        } else if (name == QLatin1String("INTERVAL")) {
            interval = decimalInteger(value).value_or(1);
        } else if (name == QLatin1String("BYDAY")) {
            day = value;
        }
    }
    // The weekday is tried before the frequency, since "FREQ=WEEKLY;BYDAY=MO" would otherwise read
    // just "weekly".
    if (!day.isEmpty()) {
        for (const auto &[key, row] : weekdayTable()) {
            if (row.code == day) {
                if (interval == 1)
                    return QStringLiteral("every ") + row.name;
                return QStringLiteral("every %1 weeks on %2").arg(interval).arg(row.name);
            }
        }
    }
    for (const Unit &u : kUnits) {
        if (frequency == QLatin1String(u.frequency)) {
            if (interval == 1)
                return QString::fromLatin1(u.single);
            return QStringLiteral("every %1 %2s").arg(interval).arg(QLatin1String(u.word));
        }
    }
    // A rule with an unknown frequency is shown as it is stored.
    return rrule;
}

} // namespace ostrel::QuickAddParser
