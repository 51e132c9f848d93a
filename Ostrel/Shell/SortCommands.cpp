/*
 * Builds the sort and filter menus as lists of Command values: headings, options with a tick,
 * separators and clearing entries. The menu functions receive the current state and callbacks,
 * tick the options that match the state and wire the entries to the callbacks. No state is kept
 * here, so after a choice the caller must store it and build the menu again to move the tick. The
 * callbacks are copied or moved into the entries and run only when an entry's action is called, so
 * what they capture must still be alive then.
 */
#include "Ostrel/Shell/SortCommands.h"

#include "OstrelKit/Strings/AppTexts.h"
#include "OstrelKit/Strings/TextLookup.h"

namespace ostrel {

namespace {
QString text(const char *key)
{
    return Strings::TextLookup::localizedText(key);
}

Command option(const QString &title, const QString &id, const QString &icon, bool checked, std::function<void()> action)
{
    Command c;
    c.title = title;
    c.id = id;
    c.icon = icon;
    c.checked = checked;
    c.action = std::move(action);
    return c;
}

// Uses the title as the id too, so the titles of toggles within one menu have to differ for their
// ids to differ.
Command toggle(const QString &title, const QString &icon, bool on, std::function<void()> action)
{
    return option(title, title, icon, on, std::move(action));
}

Command clearEntry(const QString &title, std::function<void()> action)
{
    Command c;
    c.title = title;
    c.id = title;
    c.icon = QStringLiteral("xmark");
    c.action = std::move(action);
    return c;
}
} // namespace

std::vector<Command> SortCommands::taskListSort(TaskListSort current, std::function<void(TaskListSort)> choose)
{
    static const std::pair<TaskListSort, const char *> icons[] = {{TaskListSort::manual, "list.bullet"},
                                                                  {TaskListSort::createdNewest, "arrow.down"},
                                                                  {TaskListSort::createdOldest, "arrow.up"},
                                                                  {TaskListSort::priority, "flag.fill"}};
    std::vector<Command> out{Command::heading(text("Sort by"))};
    // The action holds its own copy of sort, taken by an initializer because C++17 does not let a
    // lambda capture a structured binding directly. With priority as the current sort, only the
    // flag.fill entry is ticked.
    for (const auto &[sort, icon] : icons)
        out.push_back(option(ListSorts::title(sort), ListSorts::rawValue(sort), QString::fromLatin1(icon), sort == current,
                             [choose, sort = sort] { choose(sort); }));
    return out;
}

std::vector<Command> SortCommands::taskDueFilter(TaskDueWindow current, bool showsClear, std::function<void(TaskDueWindow)> choose,
                                                 std::function<void()> clear)
{
    const auto icon = [](TaskDueWindow w) {
        switch (w) {
        case TaskDueWindow::any: return QStringLiteral("calendar");
        case TaskDueWindow::overdue: return QStringLiteral("calendar.badge.exclamationmark");
        case TaskDueWindow::today: return QStringLiteral("sun.max");
        case TaskDueWindow::week: return QStringLiteral("calendar.badge.clock");
        }
        return QString();
    };
    std::vector<Command> out{Command::heading(text("Due date"))};
    // Entries follow the order of allCases. The due: prefix goes before the shown title, so these
    // ids change with the title.
    for (TaskDueWindow w : TaskDueWindows::allCases()) {
        const QString title = TaskDueWindows::title(w);
        out.push_back(option(title, QStringLiteral("due:") + title, icon(w), w == current, [choose, w] { choose(w); }));
    }
    // The caller decides whether clearing is offered; when it is not, clear goes unused and the
    // menu ends with the last window.
    if (showsClear) {
        out.push_back(Command::separatorLine());
        out.push_back(clearEntry(text("Clear filter"), std::move(clear)));
    }
    return out;
}

std::vector<Command> SortCommands::meetingListSort(MeetingListSort current, std::function<void(MeetingListSort)> choose)
{
    // Plain texts: these titles are not catalogue entries.
    static const std::tuple<MeetingListSort, const char *, const char *> rows[] = {
        {MeetingListSort::newest, "Newest first", "arrow.down"},
        {MeetingListSort::oldest, "Oldest first", "arrow.up"},
        {MeetingListSort::title, "Title", "textformat.abc"}};
    std::vector<Command> out{Command::heading(text("Sort by"))};
    for (const auto &[sort, title, icon] : rows)
        out.push_back(option(QString::fromLatin1(title), ListSorts::rawValue(sort), QString::fromLatin1(icon), sort == current,
                             [choose, sort = sort] { choose(sort); }));
    return out;
}

std::vector<Command> SortCommands::noteListSort(NoteListSort current, bool pinnedFirst, bool showsPreview,
                                                std::function<void(NoteListSort)> choose, std::function<void()> togglePinnedFirst,
                                                std::function<void()> togglePreview)
{
    static const std::tuple<NoteListSort, const char *, const char *> rows[] = {
        {NoteListSort::updated, "Recently updated", "clock.arrow.circlepath"},
        {NoteListSort::created, "Recently created", "calendar"},
        {NoteListSort::title, "Title", "textformat.abc"}};
    std::vector<Command> out{Command::heading(text("Sort by"))};
    // The sort: prefix keeps these ids apart from those of the toggles below, whose ids are their
    // bare titles.
    for (const auto &[sort, title, icon] : rows)
        out.push_back(option(text(title), QStringLiteral("sort:") + ListSorts::rawValue(sort), QString::fromLatin1(icon),
                             sort == current, [choose, sort = sort] { choose(sort); }));
    out.push_back(Command::separatorLine());
    out.push_back(Command::heading(text("Display")));
    // The two toggles are independent of the sort and of each other. Their callbacks receive no
    // value, so the caller has to flip its own setting.
    out.push_back(toggle(text("Pinned first"), QStringLiteral("pin"), pinnedFirst, std::move(togglePinnedFirst)));
    out.push_back(toggle(text("Preview text"), QStringLiteral("eye"), showsPreview, std::move(togglePreview)));
    return out;
}

std::vector<Command> SortCommands::calendarTaskFilter(const CalendarTaskFilters &current, std::function<void(bool)> schedule,
                                                      std::function<void(CalendarTaskFilters::Deadline)> deadline,
                                                      std::function<void()> chooseDate, std::function<void()> clear)
{
    using D = CalendarTaskFilters::Deadline;
    std::vector<Command> out{Command::heading(text("Scheduling"))};
    // These two options stand for the two values of one flag, so exactly one is ticked. Each
    // passes its own value rather than a flip.
    out.push_back(option(text("All open tasks"), QStringLiteral("schedule:all"), QStringLiteral("list.bullet"),
                         !current.noUpcomingTime, [schedule] { schedule(false); }));
    out.push_back(option(text("No upcoming time"), QStringLiteral("schedule:none"), QStringLiteral("calendar.badge.exclamationmark"),
                         current.noUpcomingTime, [schedule] { schedule(true); }));
    out.push_back(Command::separatorLine());
    out.push_back(Command::heading(text("Deadline")));
    const std::tuple<D, const char *, const char *, const char *> windows[] = {
        {D::any, "Any date", "deadline:any", "calendar"},
        {D::today, "Due today", "deadline:today", "sun.max"},
        {D::week, "Due this week", "deadline:week", "calendar.badge.clock"},
    };
    for (const auto &[window, title, id, icon] : windows)
        out.push_back(option(text(title), QString::fromLatin1(id), QString::fromLatin1(icon), current.deadline == window,
                             [deadline, w = window] { deadline(w); }));
    // With a date set, the entry shows that date and is ticked; its id stays the same under either
    // title. It calls chooseDate in both cases, so a date already set can be picked again.
    const bool byDate = current.deadline == D::date;
    out.push_back(option(byDate ? Strings::App::dueDateText(current.date) : text("Choose date…"), QStringLiteral("deadline:date"),
                         QStringLiteral("calendar"), byDate, [chooseDate] { chooseDate(); }));
    // Clearing is offered as soon as either filter is set: with noUpcomingTime false and the
    // deadline at today it appears, with noUpcomingTime false and the deadline at any it does not.
    if (current.noUpcomingTime || current.deadline != D::any) {
        out.push_back(Command::separatorLine());
        out.push_back(clearEntry(text("Clear filters"), std::move(clear)));
    }
    return out;
}

} // namespace ostrel
