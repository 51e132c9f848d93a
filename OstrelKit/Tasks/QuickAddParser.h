#pragma once

// One typed quick-add line to the parts of a new task: title, due date (with or without a time
// of day), list, tags, priority and recurrence rule, with every recognised piece as a token.
// Also the recurrence grammar ("every 2 weeks", "every Tuesday", "annually") and the words for
// a stored rule. Pure functions; positions are UTF-16 offsets of the typed text.

#include "OstrelKit/Base/GregorianCalendar.h"
#include "OstrelKit/Tasks/DateDetector.h"

#include <QtCore/QString>

#include <cstdint>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace ostrel::QuickAddParser {

enum class Category { due, list, priority, recurrence, tag };

struct Range {
    qsizetype start = 0;
    qsizetype end = 0;
    bool overlaps(const Range &o) const { return start < end && o.start < o.end && start < o.end && o.start < end; }
    bool liesWithin(const Range &o) const { return start >= o.start && end <= o.end; }
    friend bool operator==(const Range &, const Range &) = default;
};

struct RegexMatch {
    Range range;
    std::vector<std::optional<Range>> captures;  // groups 1, 2, ...
};

struct RecurrenceMatch {
    Range range;
    QString rrule;
    QString display;
    std::optional<std::int64_t> weekday;  // 1 Sunday .. 7 Saturday, for a weekly rule on one day
};

struct Token {
    Category category;
    Range range;
    QString text;
    friend bool operator==(const Token &, const Token &) = default;
};

struct ListRef {
    std::int64_t id = 0;
    QString name;
    bool isMeetingsProjection = false;
};

struct Result {
    std::vector<Token> tokens;
    QString title;
    std::optional<Date> dueAt;
    bool dueHasTime = false;
    std::optional<std::int64_t> listID;
    std::optional<QString> listName;
    std::optional<QString> unmatchedListName;
    std::optional<std::int64_t> priority;
    std::vector<QString> tags;
    std::optional<QString> rrule;
    std::optional<QString> recurrenceDisplay;

    // The tag tokens' texts in token order, one space apart; none without a tag token.
    std::optional<QString> tagText() const;
};

// Every non-overlapping match of an ICU pattern, in text order; none when it does not compile.
std::vector<RegexMatch> matches(const QString &pattern, const QString &text);

std::optional<std::pair<QString, QString>> makeRule(const QString &unit, std::int64_t interval);
std::optional<RecurrenceMatch> matchRecurrence(const QString &text);
QString describe(const QString &rrule);

// `timeZone` is an IANA id (empty: the system's); `firstWeekday` 1-7 (0: the locale's) decides
// what "next week" means. Without a detector our English one is used.
Result parse(const QString &text, const std::vector<ListRef> &lists, Date now, const QString &timeZone,
             const std::set<Category> &ignoring = {}, const DateDetector *detector = nullptr, int firstWeekday = 0);

// The fixed time pattern: does a text hold a time, and is it only a time.
bool hasTime(const QString &text);
bool isOnlyTime(const QString &text);

} // namespace ostrel::QuickAddParser
