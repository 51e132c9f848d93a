/*
 * Checks the sort orders, sort menus, pending-work count and elapsed-time text that the shell
 * shows. Small builders make tasks or meetings with just the fields a sort reads, and helpers
 * flatten results to string lists, so a failed comparison prints the whole order. The ties in the
 * sample data are deliberate: they separate a stable sort from one that falls back to ids. Menu
 * tests compare the flattened commands first and then run single actions by index, so adding or
 * moving a menu entry shifts those indexes too.
 */
#include "Ostrel/Shell/ElapsedTime.h"
#include "OstrelKit/Base/Revised.h"
#include "OstrelKit/Navigation/ListSorts.h"
#include "OstrelKit/Meetings/MeetingsPlainList.h"
#include "Ostrel/Shell/SharedSignOut.h"
#include "Ostrel/Shell/SortCommands.h"
#include "OstrelKit/Strings/AppTexts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ostrel::test {

namespace {
// Sets the three fields the sorts are tested on and leaves the rest at their defaults. The
// creation number goes straight into Date, and the tests depend just on how these numbers compare
// with each other.
TaskOut task(const char *id, std::int64_t priority, double created)
{
    TaskOut t;
    t.id = QString::fromLatin1(id);
    t.priority = priority;
    t.createdAt = Date(created);
    return t;
}

QStringList ids(const std::vector<TaskOut> &tasks)
{
    QStringList out;
    for (const TaskOut &t : tasks)
        out << t.id;
    return out;
}

} // namespace

TEST(ListSorts, TasksSortByPriorityOrCreationWithStableTies)
{
    // Both sort keys hold a tie: first3 and second3 share priority 3, while p1 and first3 share
    // creation time 10.
    const std::vector<TaskOut> tasks{task("p1", 1, 10), task("first3", 3, 10), task("second3", 3, 30), task("p0", 0, 20)};
    EXPECT_EQ(ids(ListSorts::sortTasks(tasks, TaskListSort::manual)), QStringList({"p1", "first3", "second3", "p0"}));
    // Priorities run 3, 3, 1, 0. The tied pair stays in input order even though second3 was
    // created later (30 against 10).
    EXPECT_EQ(ids(ListSorts::sortTasks(tasks, TaskListSort::priority)), QStringList({"first3", "second3", "p1", "p0"}));
    // Creation times run 30, 20, 10, 10. At 10 the id decides, so first3 precedes p1 although p1
    // comes first in the input.
    EXPECT_EQ(ids(ListSorts::sortTasks(tasks, TaskListSort::createdNewest)), QStringList({"second3", "p0", "first3", "p1"}));
    // This is not the newest order reversed: the times turn round, but the tie at 10 still puts
    // first3 before p1.
    EXPECT_EQ(ids(ListSorts::sortTasks(tasks, TaskListSort::createdOldest)), QStringList({"first3", "p1", "p0", "second3"}));
    // Same instant: ids by plain text, capitals first.
    EXPECT_EQ(ids(ListSorts::sortTasks({task("a1", 0, 5), task("A1", 0, 5)}, TaskListSort::createdNewest)),
              QStringList({"A1", "a1"}));
    // By scalar values U+FF5E comes before U+1F600, whose UTF-16 surrogates are smaller units.
    auto astral = task("", 0, 5), wide = task("", 0, 5);
    // The ids are assigned here because task() reads Latin-1, which holds neither character. In
    // UTF-16 U+1F600 begins with the unit D83D, which is below FF5E, so a comparison by code unit
    // would put astral first.
    astral.id = QString::fromUcs4(U"x\U0001F600");
    wide.id = QString::fromUcs4(U"x\uFF5E");
    // The id order stays ascending in both directions, so both sorts expect the same list.
    for (TaskListSort sort : {TaskListSort::createdNewest, TaskListSort::createdOldest})
        EXPECT_EQ(ids(ListSorts::sortTasks({astral, wide}, sort)), QStringList({wide.id, astral.id}));
    EXPECT_TRUE(ListSorts::sortTasks({}, TaskListSort::createdOldest).empty());
    // Stored names are matched exactly: a capital letter, an empty string and a meeting sort's
    // name all yield no task sort.
    for (const char *bad : {"Manual", "", "newest"})
        EXPECT_FALSE(ListSorts::taskSort(QString::fromLatin1(bad)));
    EXPECT_EQ(ListSorts::meetingSort(QStringLiteral("oldest")), MeetingListSort::oldest);
    EXPECT_EQ(ListSorts::title(TaskListSort::priority), QStringLiteral("Priority \u00B7 highest first"));
}

TEST(ListSorts, TheCacheSortsAgainOnlyWhenTheRevisionOrTheSortChanged)
{
    TaskListSortCache cache;
    // Assigning the value and calling edit() both move the revision. The cache compares that
    // number and the sort, so it need not compare the rows.
    Revised<std::vector<TaskOut>> tasks;
    tasks = std::vector<TaskOut>{task("a", 1, 1), task("b", 2, 2)};
    EXPECT_EQ(ids(cache.sorted(tasks, tasks.revision(), TaskListSort::priority)), QStringList({"b", "a"}));
    // Same revision and same sort, so the kept rows serve and the count stays at 1.
    cache.sorted(tasks, tasks.revision(), TaskListSort::priority);
    EXPECT_EQ(cache.sortsRun(), 1);
    // An edit moves the revision: the new priority is sorted in.
    tasks.edit()[0].priority = 3;
    // Row a now has priority 3 against 2 for b, so the order flips. With a stale cache this would
    // still read b, a.
    EXPECT_EQ(ids(cache.sorted(tasks, tasks.revision(), TaskListSort::priority)), QStringList({"a", "b"}));
    EXPECT_EQ(cache.sortsRun(), 2);
    cache.sorted(tasks, tasks.revision(), TaskListSort::createdOldest);
    EXPECT_EQ(cache.sortsRun(), 3);
    // The manual order is the rows' own, and leaves the kept sort as it was.
    EXPECT_EQ(ids(cache.sorted(tasks, tasks.revision(), TaskListSort::manual)), QStringList({"a", "b"}));
    // Had the manual request replaced the kept createdOldest rows, this call would sort again and
    // the count would be 4.
    cache.sorted(tasks, tasks.revision(), TaskListSort::createdOldest);
    EXPECT_EQ(cache.sortsRun(), 3);
    // Another value of the same contents has a revision of its own.
    Revised<std::vector<TaskOut>> other;
    // The rows are equal but held by a second object. If its revision could match the first one's,
    // the cache would answer with rows sorted for another list.
    other = tasks.get();
    cache.sorted(other, other.revision(), TaskListSort::createdOldest);
    EXPECT_EQ(cache.sortsRun(), 4);
}

TEST(ElapsedTime, MinutesUnderAnHourThenHours)
{
    // Fractions are cut, not rounded (59.9 gives 59 seconds), and negative times show as zero. At
    // 3600 the text gains an hours part, which does not wrap at a day: 360000 / 3600 is 100 hours.
    // NaN and infinity need handling of their own, since converting them to an integer is
    // undefined in C++.
    const std::pair<double, const char *> cases[] = {
        {0, "00:00"},        {59.9, "00:59"},     {-0.5, "00:00"},     {-3700, "00:00"},  {61, "01:01"},
        {3599, "59:59"},     {3600, "1:00:00"},   {360000, "100:00:00"}, {std::nan(""), "00:00"},
        {std::numeric_limits<double>::infinity(), "00:00"},
    };
    for (const auto &[seconds, text] : cases)
        EXPECT_EQ(elapsedTimeText(seconds), QLatin1String(text)) << seconds;
}

TEST(SharedSignOut, PendingWorkCountsOnlyWhatWouldBeLost)
{
    // No callback is set yet, so counting has to cope with sources that are absent and take them
    // as zero.
    SharedSignOut::PendingWork work;
    EXPECT_EQ(SharedSignOut::pendingCount(work), 0);
    // The lambda's return type is deduced, so each return has to be a QSet<QString>. The kinds
    // give 2, 1, 1, 3 and 0 documents.
    work.unsavedDocuments = [](server::SaveKind kind) {
        switch (kind) {
        case server::SaveKind::note: return QSet<QString>{"n1", "n2"};
        case server::SaveKind::taskDetail: return QSet<QString>{"t1"};
        case server::SaveKind::meetingPersonalNotes: return QSet<QString>{"m1"};
        case server::SaveKind::preparation: return QSet<QString>{"x", "y", "z"};
        case server::SaveKind::meetingNotes: return QSet<QString>{};
        }
        return QSet<QString>{};
    };
    work.outboxPending = [] { return std::int64_t(4); };
    // Captured by reference below, so changing it later switches the same work object from "not
    // read yet" to "read".
    bool loaded = false;
    work.uploadsLoaded = [&] { return loaded; };
    // This already answers 7 while loaded is false. The first sum of 11 shows that the count heeds
    // uploadsLoaded before it uses this number, and the second sum is 11 + 7 = 18.
    work.uploadsPending = [] { return 7; };
    // A preparation or the person's own meeting notes written offline are lost by the purge too.
    EXPECT_EQ(SharedSignOut::pendingCount(work), 2 + 1 + 1 + 3 + 4) << "uploads not read from disk yet count 0";
    loaded = true;
    EXPECT_EQ(SharedSignOut::pendingCount(work), 2 + 1 + 1 + 3 + 4 + 7);
}

} // namespace ostrel::test

namespace ostrel::test {

namespace {
// Writes one string per command, such as "---", "# Sort by" or "[x] priority|Priority · highest
// first". Whether an entry is enabled and what its action does are not part of the text, so the
// tests check those on the commands themselves.
QStringList describe(const std::vector<Command> &commands)
{
    QStringList out;
    for (const Command &c : commands) {
        if (c.separator)
            out << QStringLiteral("---");
        else if (c.sectionHeader)
            out << QStringLiteral("# ") + c.title;
        else
            out << (c.checked ? QStringLiteral("[x] ") : QStringLiteral("[ ] ")) + c.id + QLatin1Char('|') + c.title;
    }
    return out;
}
} // namespace

TEST(SortCommands, MenusMarkTheCurrentChoiceAndReportPicks)
{
    std::vector<TaskListSort> picked;
    const auto tasks = SortCommands::taskListSort(TaskListSort::priority, [&](TaskListSort s) { picked.push_back(s); });
    EXPECT_EQ(describe(tasks), QStringList({"# Sort by", "[ ] manual|Manual order", "[ ] createdNewest|Created · newest first",
                                            "[ ] createdOldest|Created · oldest first", "[x] priority|Priority · highest first"}));
    EXPECT_FALSE(tasks.front().enabled) << "headers do nothing";
    // Index 0 is the header and 1 the manual order, so 2 is createdNewest. The pick is reported
    // through the callback, while the tick in the list built earlier stays where it was.
    tasks[2].action();
    EXPECT_EQ(picked, std::vector<TaskListSort>{TaskListSort::createdNewest});

    int cleared = 0;
    const auto due = SortCommands::taskDueFilter(TaskDueWindow::today, true, [](TaskDueWindow) {}, [&] { ++cleared; });
    EXPECT_EQ(describe(due).at(1), QStringLiteral("[ ] due:Any time|Any time"));
    EXPECT_EQ(describe(due).at(3), QStringLiteral("[x] due:Due today|Due today"));
    // Entries 0 to 4 are the header and four due windows, so the clear part begins at 5 and the
    // menu has seven entries.
    EXPECT_EQ(describe(due).mid(5), QStringList({"---", "[ ] Clear filter|Clear filter"}));
    due.back().action();
    EXPECT_EQ(cleared, 1);
    // With no due window chosen and the flag false, the separator and the clear entry are left
    // out: 7 - 2 = 5.
    EXPECT_EQ(SortCommands::taskDueFilter(TaskDueWindow::any, false, [](TaskDueWindow) {}, [] {}).size(), 5u);

    EXPECT_EQ(describe(SortCommands::meetingListSort(MeetingListSort::title, [](MeetingListSort) {})),
              QStringList({"# Sort by", "[ ] newest|Newest first", "[ ] oldest|Oldest first", "[x] title|Title"}));

    int pinned = 0;
    const auto notes = SortCommands::noteListSort(NoteListSort::updated, true, false, [](NoteListSort) {}, [&] { ++pinned; }, [] {});
    EXPECT_EQ(describe(notes), QStringList({"# Sort by", "[x] sort:updated|Recently updated", "[ ] sort:created|Recently created",
                                            "[ ] sort:title|Title", "---", "# Display", "[x] Pinned first|Pinned first",
                                            "[ ] Preview text|Preview text"}));
    // Counting the header, three sorts, the separator and the Display header, index 6 is "Pinned
    // first".
    notes[6].action();
    EXPECT_EQ(pinned, 1);

    using D = CalendarTaskFilters::Deadline;
    std::vector<QString> calls;
    // All four callbacks write into one list, so a single comparison checks which callback ran,
    // with what argument and in what order.
    const auto calendar = [&](CalendarTaskFilters f) {
        return SortCommands::calendarTaskFilter(
            f, [&](bool none) { calls.push_back(none ? QStringLiteral("none") : QStringLiteral("all")); },
            [&](D d) { calls.push_back(QStringLiteral("deadline %1").arg(int(d))); }, [&] { calls.push_back(QStringLiteral("pick")); },
            [&] { calls.push_back(QStringLiteral("clear")); });
    };
    const auto plain = calendar({});
    EXPECT_EQ(describe(plain), QStringList({"# Scheduling", "[x] schedule:all|All open tasks", "[ ] schedule:none|No upcoming time",
                                            "---", "# Deadline", "[x] deadline:any|Any date", "[ ] deadline:today|Due today",
                                            "[ ] deadline:week|Due this week", "[ ] deadline:date|Choose date…"}));
    // The unfiltered menu has nine entries. A chosen deadline adds a separator and the clear
    // entry, which makes eleven.
    const auto week = calendar({false, D::week, {}});
    ASSERT_EQ(week.size(), 11u);
    EXPECT_EQ(describe(week).mid(9), QStringList({"---", "[ ] Clear filters|Clear filters"}));
    // Index 2 is schedule:none, 7 is deadline:week and 8 is the date entry. Picking a date runs
    // its own callback and not the deadline one, because the day is still to be chosen.
    week[2].action();
    week[7].action();
    week[8].action();
    week.back().action();
    EXPECT_EQ(calls, (std::vector<QString>{QStringLiteral("none"), QStringLiteral("deadline 2"), QStringLiteral("pick"),
                                           QStringLiteral("clear")}));
    // A chosen day shows its own label, marked, and offers the clear entry.
    const Date day = Date::fromUnixSeconds(1'800'000'000);
    const auto dated = calendar({false, D::date, day});
    EXPECT_TRUE(dated[8].checked);
    EXPECT_EQ(dated[8].title, Strings::App::dueDateText(day));
    EXPECT_NE(dated[8].title, QStringLiteral("Choose date…"));
    // A true first member with no deadline set is enough to bring the clear entry: 9 + 2 = 11.
    EXPECT_EQ(calendar({true, D::any, {}}).size(), 11u);
}

} // namespace ostrel::test

namespace ostrel::test {

TEST(MeetingsListOrder, DaysTitlesAndSearchResults)
{
    // A fixed time zone keeps the grouping by day the same on whatever machine runs the test.
    const GregorianCalendar utc(QStringLiteral("UTC"));
    const auto meeting = [](const char *id, const char *title, double started) {
        MeetingOut m;
        m.id = QString::fromLatin1(id);
        m.title = QString::fromLatin1(title);
        m.startedAt = Date(started);
        return m;
    };
    const double day = 86400;
    // Loaded order: a late one on day 1, an early one on day 1, one on day 2, one on day 0.
    const std::vector<MeetingOut> loaded{meeting("d1-late", "beta", day + 5000), meeting("d1-early", "Alpha", day + 100),
                                         meeting("d2", "alpha", 2 * day + 10), meeting("d0", "Gamma", 50)};
    // The order the list shows, as the list builds it.
    const auto listed = [&](const char *sort, const char *search) {
        MeetingsPlainList::Input in;
        in.meetings = loaded;
        in.sortRaw = QString::fromLatin1(sort);
        in.searchText = QString::fromLatin1(search);
        in.hasLoadedMeetings = true;
        in.now = Date(10 * day);
        QStringList out;
        // build() gives positions in the input list and not copies of the meetings, so they are
        // looked up in the same loaded vector that was passed in.
        for (std::size_t i : MeetingsPlainList::build(in, utc).listedMeetings)
            out << loaded[i].id;
        return out;
    };
    // Days run downwards (2, 1, 0), but inside day 1 the times run upwards: start 100 comes before
    // 5000, although the later one was loaded first.
    EXPECT_EQ(listed("newest", ""), QStringList({"d2", "d1-early", "d1-late", "d0"}));
    // Only the order of the days turns round. Day 1 still runs from early to late.
    EXPECT_EQ(listed("oldest", ""), QStringList({"d0", "d1-early", "d1-late", "d2"}));
    EXPECT_EQ(listed("whatever", ""), listed("newest", ""));
    // Titles: case-insensitive, and equal titles keep their loaded order.
    EXPECT_EQ(listed("title", ""), QStringList({"d1-early", "d2", "d1-late", "d0"}));
    // A search keeps the results' order unless the setting is the title.
    EXPECT_EQ(listed("oldest", "a"), QStringList({"d1-late", "d1-early", "d2", "d0"}));
    // The letter "a" occurs in all four titles, so the search drops none and the difference from
    // the line above is purely one of order.
    EXPECT_EQ(listed("title", "a"), QStringList({"d1-early", "d2", "d1-late", "d0"}));
}

} // namespace ostrel::test
