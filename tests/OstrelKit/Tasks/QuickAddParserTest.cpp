#include "OstrelKit/Tasks/QuickAddParser.h"
#include "OstrelKit/Tasks/TaskQuickAddTarget.h"

#include <gtest/gtest.h>

using namespace ostrel;
using namespace ostrel::QuickAddParser;

namespace {

const std::vector<ListRef> kLists{{1, QStringLiteral("Groceries"), false}, {2, QStringLiteral("Groc stuff"), false},
                                  {3, QStringLiteral("Work"), false},      {4, QStringLiteral("Home"), false},
                                  {5, QStringLiteral("Meetings"), true},   {6, QStringLiteral("Café"), false}};

struct When {
    const char *zone;
    int y, m, d, h, mi;
};
// Wednesday 10 June 2026, 10:00.
constexpr When kWed{"Europe/Berlin", 2026, 6, 10, 10, 0};
constexpr When kWedEvening{"Europe/Berlin", 2026, 6, 10, 18, 0};
constexpr When kMonday{"Europe/Berlin", 2026, 6, 15, 8, 0};
constexpr When kSydney{"Australia/Sydney", 2026, 6, 10, 10, 0};
constexpr When kNewYork{"America/New_York", 2026, 6, 10, 10, 0};
constexpr When kBeforeSpringBerlin{"Europe/Berlin", 2026, 3, 28, 10, 0};
constexpr When kBeforeSpringNewYork{"America/New_York", 2026, 3, 7, 10, 0};
constexpr When kBeforeFallSydney{"Australia/Sydney", 2026, 4, 4, 10, 0};

struct Due {
    int y = 0, m = 0, d = 0, h = 23, mi = 59;
    bool hasTime = false;
};
constexpr Due none{};
constexpr Due day(int y, int m, int d) { return {y, m, d, 23, 59, false}; }
constexpr Due at(int y, int m, int d, int h, int mi) { return {y, m, d, h, mi, true}; }

struct Case {
    const char *text;
    When now;
    Due due;
    const char *title;
    const char *rrule = "";
    const char *list = "";      // the resolved list's name
    const char *tags = "";      // comma-joined
    int priority = 0;
    const char *unmatched = "";
};

const Case kCases[] = {
    // Lists, tags and priorities.
    {"Buy milk #groc", kWed, none, "Buy milk", "", "Groceries"},
    {"Buy milk #xyz", kWed, none, "Buy milk #xyz", "", "", "", 0, "xyz"},
    {"#a then #b", kWed, none, "#a then #b", "", "", "", 0, "b"},
    {"Soap #g", kWed, none, "Soap", "", "Groceries"},
    {"Soap #o", kWed, none, "Soap #o", "", "", "", 0, "o"},
    {"Notes #Meetings", kWed, none, "Notes #Meetings", "", "", "", 0, "Meetings"},
    {"Latte #cafe", kWed, none, "Latte", "", "Café"},
    {"Tea #ork", kWed, none, "Tea", "", "Work"},
    {"Pack @Home @home @trip", kWed, none, "Pack", "", "", "home,trip"},
    {"Close issue#4 mail@example.com", kWed, none, "Close issue#4 mail@example.com"},
    {"Report !HIGH", kWed, none, "Report", "", "", "", 3},
    {"Report p4", kWed, none, "Report p4"},
    {"Fix it p1 !low", kWed, none, "Fix it p1", "", "", "", 1},
    {"Send !med", kWed, none, "Send", "", "", "", 2},
    {"Call @Work", kWed, none, "Call", "", "", "work"},
    // Due dates.
    {"tomorrow", kWed, day(2026, 6, 11), ""},
    {"Call back 5pm", kWedEvening, at(2026, 6, 11, 17, 0), "Call back"},
    {"Call back at 5pm", kWedEvening, at(2026, 6, 11, 17, 0), "Call back"},  // the detector's next 5pm
    {"Call mom tomorrow or friday", kWed, day(2026, 6, 12), "Call mom tomorrow or"},
    {"Meet tomorrow or friday at 4pm", kWed, at(2026, 6, 12, 16, 0), "Meet tomorrow or"},
    {"Call mom today", kWed, day(2026, 6, 10), "Call mom"},
    {"Call mom tonight", kWed, at(2026, 6, 10, 20, 0), "Call mom"},
    {"Pay rent tomorrow", kWed, day(2026, 6, 11), "Pay rent"},
    {"Pay rent tmrw", kWed, day(2026, 6, 11), "Pay rent"},
    {"Dentist fri", kWed, day(2026, 6, 12), "Dentist"},
    {"Dentist this friday", kWed, day(2026, 6, 12), "Dentist"},
    {"Dentist next friday", kWed, day(2026, 6, 19), "Dentist"},
    {"Dentist on Friday", kWed, day(2026, 6, 12), "Dentist"},
    {"Review wednesday", kWed, day(2026, 6, 10), "Review"},
    {"Review next wednesday", kWed, day(2026, 6, 17), "Review"},
    {"Submit report in 3 days", kWed, day(2026, 6, 13), "Submit report"},
    {"Submit report in 2 weeks", kWed, day(2026, 6, 24), "Submit report"},
    {"Renew passport in a month", kWed, day(2026, 7, 10), "Renew passport"},
    {"Renew passport in one year", kWed, day(2027, 6, 10), "Renew passport"},
    {"Call back at 5", kWed, at(2026, 6, 10, 17, 0), "Call back"},
    {"Call back at 9", kWed, at(2026, 6, 11, 9, 0), "Call back"},
    {"Pick up kids at 3", kWed, at(2026, 6, 10, 15, 0), "Pick up kids"},
    {"Call back 5 pm", kWed, at(2026, 6, 10, 17, 0), "Call back"},
    {"Call back 5:30pm", kWed, at(2026, 6, 10, 17, 30), "Call back"},
    {"Meeting at 3.30pm", kWed, at(2026, 6, 10, 15, 30), "Meeting"},
    {"Sleep at 11 p.m.", kWed, at(2026, 6, 10, 23, 0), "Sleep"},
    {"Train 17:30", kWed, at(2026, 6, 10, 17, 30), "Train"},
    {"Check 10.30", kWed, at(2026, 6, 10, 10, 30), "Check"},
    {"Lunch with Ana noon", kWed, at(2026, 6, 10, 12, 0), "Lunch with Ana"},
    {"Backup midnight", kWed, at(2026, 6, 11, 0, 0), "Backup"},
    {"Flight jan 3", kWed, day(2027, 1, 3), "Flight"},
    {"Flight 3 jan", kWed, day(2027, 1, 3), "Flight"},
    {"Flight January 3rd", kWed, day(2027, 1, 3), "Flight"},
    {"Flight 2027-01-03", kWed, day(2027, 1, 3), "Flight"},
    {"Jan 3 kickoff", kWed, day(2027, 1, 3), "kickoff"},
    {"Concert july 4th", kWed, day(2026, 7, 4), "Concert"},
    {"Taxes april 15 2027", kWed, day(2027, 4, 15), "Taxes"},
    {"Taxes apr 15, 2027", kWed, day(2027, 4, 15), "Taxes"},
    {"Taxes the 15th of April", kWed, day(2027, 4, 15), "Taxes the"},
    {"Invoice end of month", kWed, day(2026, 6, 30), "Invoice"},
    {"Invoice end of the week", kWed, day(2026, 6, 14), "Invoice"},
    {"Plan trip next week", kWed, day(2026, 6, 15), "Plan trip"},
    {"Plan trip next month", kWed, day(2026, 7, 1), "Plan trip"},
    {"Clean up weekend", kWed, day(2026, 6, 13), "Clean up"},
    {"Visit the day after tomorrow", kWed, day(2026, 6, 12), "Visit"},
    {"Meet Bob tomorrow at 5pm", kWed, at(2026, 6, 11, 17, 0), "Meet Bob"},
    {"Meet Bob tomorrow 17:30", kWed, at(2026, 6, 11, 17, 30), "Meet Bob"},
    {"Meet Bob 9am tomorrow", kWed, at(2026, 6, 11, 9, 0), "Meet Bob"},
    {"Meet Bob friday at noon", kWed, at(2026, 6, 12, 12, 0), "Meet Bob"},
    {"Meet Bob at 10am on friday", kWed, at(2026, 6, 12, 10, 0), "Meet Bob"},
    {"Dinner 7pm friday", kWed, at(2026, 6, 12, 19, 0), "Dinner"},
    {"Mail it sat 10am", kWed, at(2026, 6, 13, 10, 0), "Mail it"},
    {"Gym tomorrow morning", kWed, at(2026, 6, 11, 9, 0), "Gym"},
    {"Gym this evening", kWed, at(2026, 6, 10, 19, 0), "Gym"},
    {"Gym tomorrow afternoon", kWed, day(2026, 6, 11), "Gym"},  // "afternoon" is no time of the time pattern
    {"Call Ana by friday", kWed, day(2026, 6, 12), "Call Ana"},
    {"Report due tomorrow", kWed, day(2026, 6, 11), "Report"},
    {"Email\tAna\ntomorrow", kWed, day(2026, 6, 11), "Email Ana"},
    {"Read a book", kWed, none, "Read a book"},
    {"Fix bug 123", kWed, none, "Fix bug 123"},
    {"Mayday drill", kWed, none, "Mayday drill"},
    // Mixed with lists, tags and priorities.
    {"Buy milk tomorrow #groc", kWed, day(2026, 6, 11), "Buy milk", "", "Groceries"},
    {"Buy milk @errands tomorrow", kWed, day(2026, 6, 11), "Buy milk", "", "", "errands"},
    {"Pay bills #Home @money p2 friday", kWed, day(2026, 6, 12), "Pay bills", "", "Home", "money", 2},
    {"Ship p3 tomorrow", kWed, day(2026, 6, 11), "Ship", "", "", "", 1},
    {"Call in 10 days #Work", kWed, day(2026, 6, 20), "Call", "", "Work"},
    {"#Work tomorrow 9am !high @q3", kWed, at(2026, 6, 11, 9, 0), "", "", "Work", "q3", 3},
    {"Ask about @monday meeting", kWed, none, "Ask about meeting", "", "", "monday"},
    // Recurrence.
    {"Standup every Monday", kWed, day(2026, 6, 15), "Standup", "FREQ=WEEKLY;BYDAY=MO"},
    {"Standup every Monday", kMonday, day(2026, 6, 15), "Standup", "FREQ=WEEKLY;BYDAY=MO"},
    {"Standup every Monday at 9am", kWed, at(2026, 6, 15, 9, 0), "Standup", "FREQ=WEEKLY;BYDAY=MO"},
    {"Standup every weekday", kWed, none, "Standup every weekday"},
    {"Water plants every 3 days", kWed, none, "Water plants", "FREQ=DAILY;INTERVAL=3"},
    {"Water plants every 2 weeks", kWed, none, "Water plants", "FREQ=WEEKLY;INTERVAL=2"},
    {"Yoga every other day", kWed, none, "Yoga", "FREQ=DAILY;INTERVAL=2"},
    {"Review every Tuesday at 10am", kWed, at(2026, 6, 16, 10, 0), "Review", "FREQ=WEEKLY;BYDAY=TU"},
    {"Timesheet every friday 5pm", kWed, at(2026, 6, 12, 17, 0), "Timesheet", "FREQ=WEEKLY;BYDAY=FR"},
    {"Report weekly on friday", kWed, day(2026, 6, 12), "Report", "FREQ=WEEKLY"},
    {"Standup every monday #Work", kWed, day(2026, 6, 15), "Standup", "FREQ=WEEKLY;BYDAY=MO", "Work"},
    {"Standup every Tue and Thu", kWed, day(2026, 6, 11), "Standup and", "FREQ=WEEKLY;BYDAY=TU"},
    {"weekly review every Friday", kWed, day(2026, 6, 12), "weekly review", "FREQ=WEEKLY;BYDAY=FR"},
    {"Rent monthly", kWed, none, "Rent", "FREQ=MONTHLY"},
    {"Birthday annually", kWed, none, "Birthday", "FREQ=YEARLY"},
    // Other zones and daylight-saving changes.
    {"Brunch sunday 11am", kSydney, at(2026, 6, 14, 11, 0), "Brunch"},
    {"Taxes tomorrow", kNewYork, day(2026, 6, 11), "Taxes"},
    {"Call tomorrow at 2:30am", kBeforeSpringBerlin, at(2026, 3, 29, 3, 0), "Call"},
    {"Standup every sunday at 2:30am", kBeforeSpringNewYork, at(2026, 3, 8, 3, 0), "Standup", "FREQ=WEEKLY;BYDAY=SU"},
    {"Call tomorrow at 2:30am", kBeforeFallSydney, at(2026, 4, 5, 2, 30), "Call"},
};

QString joined(const std::vector<QString> &tags)
{
    QStringList list(tags.begin(), tags.end());
    return list.join(QLatin1Char(','));
}

} // namespace

TEST(QuickAddParser, Table)
{
    for (const Case &c : kCases) {
        const QString text = QString::fromUtf8(c.text);
        SCOPED_TRACE(c.text);
        const GregorianCalendar cal(QString::fromLatin1(c.now.zone), 2);
        const Date now = *cal.date(c.now.y, c.now.m, c.now.d, c.now.h, c.now.mi);
        const Result r = parse(text, kLists, now, cal.timeZoneID(), {}, nullptr, 2);
        EXPECT_EQ(r.title, QString::fromUtf8(c.title));
        if (c.due.y == 0) {
            EXPECT_FALSE(r.dueAt);
        } else {
            ASSERT_TRUE(r.dueAt);
            EXPECT_EQ(*r.dueAt, *cal.date(c.due.y, c.due.m, c.due.d, c.due.h, c.due.mi))
                << cal.format(*r.dueAt, QStringLiteral("yMMMdHHmm")).toStdString();
            EXPECT_EQ(r.dueHasTime, c.due.hasTime);
        }
        EXPECT_EQ(r.rrule.value_or(QString()), QString::fromLatin1(c.rrule));
        EXPECT_EQ(r.listName.value_or(QString()), QString::fromUtf8(c.list));
        EXPECT_EQ(joined(r.tags), QString::fromLatin1(c.tags));
        EXPECT_EQ(r.priority.value_or(0), c.priority);
        EXPECT_EQ(r.unmatchedListName.value_or(QString()), QString::fromLatin1(c.unmatched));
        // Every token's text is exactly its range of the typed text.
        for (const Token &t : r.tokens)
            EXPECT_EQ(t.text, text.mid(t.range.start, t.range.end - t.range.start));
    }
}

TEST(QuickAddParser, ListResolutionUsesTheListsOwnName)
{
    const Date now = Date::now();
    const auto r = parse(QStringLiteral("Buy milk #Groceries"), {{7, QStringLiteral("groceries"), false}}, now, QString());
    EXPECT_EQ(r.listID, 7);
    EXPECT_EQ(r.listName, QStringLiteral("groceries"));
    EXPECT_EQ(r.title, QStringLiteral("Buy milk"));
    EXPECT_FALSE(parse(QStringLiteral("x #Meetings"), {{5, QStringLiteral("Meetings"), true}}, now, QString()).listID);
}

TEST(QuickAddParser, TokensComeInStepOrder)
{
    const GregorianCalendar cal(QStringLiteral("Europe/Berlin"));
    const Date now = *cal.date(2026, 6, 10, 10);
    const auto r = parse(QStringLiteral("!high @b Standup every Monday at 9am #Work @a"), kLists, now, cal.timeZoneID());
    std::vector<Category> order;
    for (const Token &t : r.tokens)
        order.push_back(t.category);
    EXPECT_EQ(order, (std::vector<Category>{Category::recurrence, Category::list, Category::tag, Category::tag,
                                            Category::due, Category::priority}));
    EXPECT_EQ(r.tokens[4].text, QStringLiteral("Monday at 9am"));
    EXPECT_EQ(r.tags, (std::vector<QString>{QStringLiteral("b"), QStringLiteral("a")}));
    EXPECT_EQ(r.title, QStringLiteral("Standup"));
}

TEST(QuickAddParser, IgnoredCategoriesStayInTheTitle)
{
    const GregorianCalendar cal(QStringLiteral("Europe/Berlin"));
    const Date now = *cal.date(2026, 6, 10, 10);
    const auto noDue = parse(QStringLiteral("Standup every Monday"), kLists, now, cal.timeZoneID(), {Category::due});
    EXPECT_EQ(noDue.dueAt, cal.date(2026, 6, 15, 23, 59));  // the weekday default still runs
    const auto noRule = parse(QStringLiteral("Standup every Monday"), kLists, now, cal.timeZoneID(), {Category::recurrence});
    EXPECT_FALSE(noRule.rrule);
    EXPECT_EQ(noRule.title, QStringLiteral("Standup every"));
    const auto none = parse(QStringLiteral("Buy milk #groc @x p1 tomorrow"), kLists, now, cal.timeZoneID(),
                            {Category::due, Category::list, Category::priority, Category::recurrence, Category::tag});
    EXPECT_EQ(none.title, QStringLiteral("Buy milk #groc @x p1 tomorrow"));
    EXPECT_TRUE(none.tokens.empty());
}

TEST(QuickAddParser, AnyDetectorMayStandIn)
{
    // A detector that reports one fixed phrase: the parser relies only on ranges and instants.
    struct Fixed : DateDetector {
        std::vector<DetectedDate> detect(const QString &, Date now, const GregorianCalendar &) const override
        {
            return {{0, 4, now.addingSeconds(3600)}, {5, 8, std::nullopt}, {50, 60, now}};
        }
    };
    const Fixed fixed;
    const Date now = Date::fromUnixSeconds(1781085600);
    const auto r = parse(QStringLiteral("soon xyz task"), {}, now, QStringLiteral("UTC"), {}, &fixed);
    EXPECT_EQ(r.title, QStringLiteral("xyz task"));
    EXPECT_EQ(r.dueAt, GregorianCalendar(QStringLiteral("UTC")).endOfDay(now.addingSeconds(3600)));

    // A detector that reports a past instant: the parser itself moves only a text that is just a time.
    struct Past : DateDetector {
        std::vector<DetectedDate> detect(const QString &text, Date now, const GregorianCalendar &) const override
        {
            return {{0, text.size(), now.addingSeconds(-3600)}};
        }
    };
    const Past past;
    EXPECT_EQ(parse(QStringLiteral("5pm"), {}, now, QStringLiteral("UTC"), {}, &past).dueAt, now.addingSeconds(-3600 + 86400));
    EXPECT_EQ(parse(QStringLiteral("at 5pm"), {}, now, QStringLiteral("UTC"), {}, &past).dueAt, now.addingSeconds(-3600));
}

TEST(QuickAddRecurrence, PhrasesToRulesAndBack)
{
    struct Row {
        const char *text;
        const char *rrule;   // "" none
        const char *words;
        int weekday;
    };
    const Row rows[] = {
        {"Water plants every 3 days", "FREQ=DAILY;INTERVAL=3", "every 3 days", 0},
        {"every 3 day", "FREQ=DAILY;INTERVAL=3", "every 3 days", 0},
        {"every 1 week", "FREQ=WEEKLY", "weekly", 0},
        {"every 365 days", "FREQ=DAILY;INTERVAL=365", "every 365 days", 0},
        {"every 366 days", "", "", 0},
        {"every 0 days", "", "", 0},
        {"every 1000 days", "", "", 0},
        {"Every Other Month", "FREQ=MONTHLY;INTERVAL=2", "every 2 months", 0},
        {"every day", "FREQ=DAILY", "daily", 0},
        {"annually", "FREQ=YEARLY", "yearly", 0},
        {"every thurs", "FREQ=WEEKLY;BYDAY=TH", "every Thursday", 5},
        {"every weds", "", "", 0},
        {"every weekday", "", "", 0},
        {"Standup every Tue and Thu", "FREQ=WEEKLY;BYDAY=TU", "every Tuesday", 3},
        {"weekly review every Friday", "FREQ=WEEKLY;BYDAY=FR", "every Friday", 6},
        {"every sat", "FREQ=WEEKLY;BYDAY=SA", "every Saturday", 7},
        {"every   2\tyears", "FREQ=YEARLY;INTERVAL=2", "every 2 years", 0},
        {"biweekly", "", "", 0},
        {"every other sunday", "", "", 0},
        {"every   sunday", "FREQ=WEEKLY;BYDAY=SU", "every Sunday", 1},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.text);
        const auto m = matchRecurrence(QString::fromLatin1(row.text));
        if (!*row.rrule) {
            EXPECT_FALSE(m);
            continue;
        }
        ASSERT_TRUE(m);
        EXPECT_EQ(m->rrule, QString::fromLatin1(row.rrule));
        EXPECT_EQ(m->display, QString::fromLatin1(row.words));
        EXPECT_EQ(m->weekday.value_or(0), row.weekday);
        // A rule written by quick add reads back as the same words.
        EXPECT_EQ(describe(m->rrule), m->display);
    }

    const std::pair<const char *, const char *> described[] = {
        {"FREQ=WEEKLY;INTERVAL=2;BYDAY=MO", "every 2 weeks on Monday"},
        {"BYDAY=MO;FREQ=MONTHLY", "every Monday"},
        {"FREQ=WEEKLY;BYDAY=MO,WE", "weekly"},
        {"FREQ=DAILY;INTERVAL=abc", "daily"},
        {"INTERVAL=4;FREQ=YEARLY", "every 4 years"},
        {"FREQ=weekly", "FREQ=weekly"},
        {"FREQ=HOURLY", "FREQ=HOURLY"},
        {"", ""},
        {"FREQ=DAILY;INTERVAL=0", "every 0 days"},
        {"FREQ=MONTHLY;FREQ=DAILY", "daily"},
        {";;FREQ=MONTHLY;=x;INTERVAL=;", "monthly"},
        // Only a plain decimal number is an interval: spaced or fractional text counts as none.
        {"FREQ=DAILY;INTERVAL= 3", "daily"},
        {"FREQ=DAILY;INTERVAL=3 ", "daily"},
        {"FREQ=DAILY;INTERVAL=3.0", "daily"},
        {"FREQ=DAILY;INTERVAL=+3", "every 3 days"},
    };
    for (const auto &[rule, words] : described)
        EXPECT_EQ(describe(QString::fromLatin1(rule)), QString::fromLatin1(words)) << rule;

    EXPECT_FALSE(makeRule(QStringLiteral("hour"), 1));
    EXPECT_FALSE(makeRule(QStringLiteral("Day"), 1));
    EXPECT_EQ(makeRule(QStringLiteral("month"), 1)->first, QStringLiteral("FREQ=MONTHLY"));
}

TEST(QuickAddParser, TimePattern)
{
    for (const char *only : {"5pm", "17:30", "noon", "at 5", "  5 p.m.\t", "tonight"})
        EXPECT_TRUE(isOnlyTime(QString::fromLatin1(only))) << only;
    for (const char *notOnly : {"at 5pm", "tomorrow 5pm", "5pm tomorrow", "", "morning run"})
        EXPECT_FALSE(isOnlyTime(QString::fromLatin1(notOnly))) << notOnly;
    EXPECT_TRUE(hasTime(QStringLiteral("tomorrow morning")));
    EXPECT_FALSE(hasTime(QStringLiteral("tomorrow afternoon")));
}

TEST(TaskQuickAddTarget, ListTagsAndTodayDefault)
{
    const GregorianCalendar cal(QStringLiteral("Europe/Berlin"));
    const Date now = *cal.date(2026, 6, 10, 10);
    const auto list = [](std::int64_t id, const char *key) {
        TaskListOut l;
        l.id = id;
        if (key)
            l.systemKey = QString::fromLatin1(key);
        return l;
    };
    const std::vector<TaskListOut> lists{list(1, nullptr), list(2, "inbox"), list(3, "inbox")};
    QuickAddParser::Result named;
    named.listID = 9;
    named.tags = {QStringLiteral("errands")};
    EXPECT_EQ(TaskQuickAddTarget::resolve(named, 4, std::nullopt, false, lists, now, cal)->listID, 9);
    const QuickAddParser::Result plain;
    EXPECT_EQ(TaskQuickAddTarget::resolve(plain, 4, std::nullopt, false, lists, now, cal)->listID, 4);
    EXPECT_EQ(TaskQuickAddTarget::resolve(plain, std::nullopt, std::nullopt, false, lists, now, cal)->listID, 2);
    EXPECT_FALSE(TaskQuickAddTarget::resolve(plain, std::nullopt, std::nullopt, false, {list(1, "Inbox")}, now, cal));

    EXPECT_EQ(TaskQuickAddTarget::resolve(named, 4, QStringLiteral("errands"), false, lists, now, cal)->tags,
              (std::vector<QString>{QStringLiteral("errands")}));
    QuickAddParser::Result home;
    home.tags = {QStringLiteral("home")};
    EXPECT_EQ(TaskQuickAddTarget::resolve(home, 4, QStringLiteral("errands"), false, lists, now, cal)->tags,
              (std::vector<QString>{QStringLiteral("home"), QStringLiteral("errands")}));

    EXPECT_EQ(TaskQuickAddTarget::resolve(plain, 4, std::nullopt, true, lists, now, cal)->dueAt, cal.date(2026, 6, 10, 23, 59));
    EXPECT_FALSE(TaskQuickAddTarget::resolve(plain, 4, std::nullopt, false, lists, now, cal)->dueAt);
    QuickAddParser::Result dated;
    dated.dueAt = *cal.date(2026, 7, 1, 8);
    EXPECT_EQ(TaskQuickAddTarget::resolve(dated, 4, std::nullopt, true, lists, now, cal)->dueAt, dated.dueAt);
}

TEST(TaskQuickDue, ChoicesAndPriorityLevels)
{
    const GregorianCalendar cal(QStringLiteral("Europe/Berlin"));
    const Date sunday = *cal.date(2026, 6, 14, 22);
    EXPECT_EQ(taskQuickDueDate(TaskQuickDue::today, sunday, cal), *cal.date(2026, 6, 14, 23, 59));
    EXPECT_EQ(taskQuickDueDate(TaskQuickDue::tomorrow, sunday, cal), *cal.date(2026, 6, 15, 9));
    EXPECT_EQ(taskQuickDueDate(TaskQuickDue::nextWeek, sunday, cal), *cal.date(2026, 6, 15, 9));
    EXPECT_EQ(taskQuickDueDate(TaskQuickDue::nextWeek, *cal.date(2026, 6, 15, 8), cal), *cal.date(2026, 6, 22, 9));
    EXPECT_FALSE(taskPriorityLevel(4));
    EXPECT_FALSE(taskPriorityLevel(-1));
    EXPECT_EQ(title(*taskPriorityLevel(3)), QStringLiteral("High"));
    EXPECT_EQ(title(TaskPriorityLevel::none), QStringLiteral("None"));
}

TEST(QuickAddParser, TagTextJoinsTagTokensInOrder)
{
    Result result;
    EXPECT_EQ(result.tagText(), std::nullopt);
    result.tokens = {{Category::due, {0, 8}, QStringLiteral("tomorrow")}, {Category::list, {9, 14}, QStringLiteral("#Work")}};
    EXPECT_EQ(result.tagText(), std::nullopt) << "no tag token is none, not an empty text";
    result.tokens.push_back({Category::tag, {20, 25}, QStringLiteral("@home")});
    result.tokens.push_back({Category::priority, {26, 28}, QStringLiteral("!!")});
    result.tokens.push_back({Category::tag, {15, 19}, QStringLiteral("@err")});
    EXPECT_EQ(result.tagText(), QStringLiteral("@home @err")) << "token order, not text order";

    // What the parser itself hands over.
    const Result parsed = parse(QStringLiteral("Buy milk @home @errands"), kLists, Date(800000000), QStringLiteral("Europe/Berlin"));
    QStringList texts;
    for (const Token &token : parsed.tokens)
        if (token.category == Category::tag)
            texts << token.text;
    ASSERT_EQ(texts.size(), 2);
    EXPECT_EQ(parsed.tagText(), texts.join(QLatin1Char(' ')));
}
