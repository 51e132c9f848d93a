// The tasks life's calendar steps: the week beside the list (planning, sessions dragged and
// stretched, an empty slot), the Calendar page around the board, follow-ups of a series, the
// calendars' sources and their copies, reservations and the time a completed task frees.

#include "tests/e2e/notes/TasksLife.h"
#include "tests/support/EventLoopWait.h"
#include "tests/support/TaskNotice.h"

namespace ostrel::test::tasks_life {

// Plays one named step of a longer run against a window that is already open, with the pages,
// models and lists taken from `w`. The name picks one branch of a single if/else chain, and a name
// that matches none does nothing beyond binding the locals. The branches share a rhythm: wait
// until a widget or row exists, act on it through QTest or the X server, wait for the model to
// show the result, then often wait for outboxSent before the next act. A failed ASSERT returns
// from this function alone, so the caller has to check for fatal failures itself. The mode in
// CalendarNavigationState is shared by the pane and the Calendar page, while each model keeps its
// own anchor date.
void calendarSteps(TasksLifeWindow &w, const QString &step)
{
    // The window's parts are bound once for all the steps. A branch uses just the ones it needs,
    // and [[maybe_unused]] keeps the compiler from warning about the rest. life and model are
    // dereferenced here, so both have to exist before any step is asked for.
    [[maybe_unused]] ProgramLife &life = *w.life;
    [[maybe_unused]] app::MainWindow *window = w.window;
    [[maybe_unused]] TasksPage *page = w.page;
    [[maybe_unused]] TasksPageModel &model = *w.model;
    [[maybe_unused]] QListWidget *sidebar = w.sidebar;
    [[maybe_unused]] QListWidget *rows = w.rows;
    [[maybe_unused]] QuickAddField *field = w.field;
    [[maybe_unused]] QLineEdit *search = w.search;
    [[maybe_unused]] QLabel *error = w.error;
    // The id of the list the steps work in. It is part of the sidebar row's object name, so an id
    // of 7 gives "tasks.sidebar.list.7", and it is compared with a task's listID to show that the
    // task stayed where it was.
    [[maybe_unused]] const std::int64_t work = w.work;
    [[maybe_unused]] const auto typeTask = [&](const QString &line) {
        QTest::mouseClick(field, Qt::LeftButton);
        QTest::keyClicks(field, line);
    };

    // The edits build on one another: placed at 10:00, moved to 14:00, put back by Undo, then
    // stretched to 11:00. The Undo has to come before the stretch, because the last check expects
    // the start at the slot again and the end 3600 seconds after it.
    if (step == QLatin1String("calendar")) {
        // A row dragged onto Tuesday 10:00 of the calendar beside the list becomes a session of
        // 30 minutes; its block dragged to 14:00 moves it, the notice's Undo puts it back, and its
        // lower edge pulled makes it an hour long.
        const Date slot = Date::fromUnixSeconds(lifeValue("OSTREL_TASKS_SLOT").toDouble());
        QListWidgetItem *workRow = nullptr;
        // The assignment inside the predicate does two jobs: it ends the wait once the row exists
        // and leaves the pointer for the next line. The list owns its items and may make them
        // again, so the pointer is used at once.
        ASSERT_TRUE(waitUntil([&] { return (workRow = itemNamed(sidebar, QStringLiteral("tasks.sidebar.list.%1").arg(work))) != nullptr; }, 20000));
        // An item view takes its mouse events on the viewport, and visualItemRect answers in
        // viewport coordinates. Sent to the list widget itself, the click would not reach the row.
        QTest::mouseClick(sidebar->viewport(), Qt::LeftButton, {}, sidebar->visualItemRect(workRow).center());

        // A row held over another list of the sidebar lights it up; Escape ends the drag there
        // and nothing moves.
        {
            QListWidgetItem *held = nullptr;
            ASSERT_TRUE(waitUntil([&] { return (held = itemTitled(rows, QStringLiteral("Write report"))) != nullptr; }, 20000));
            // The lists can arrive later than the rows, so the name is waited for before its id is
            // read. The optional below holds a value because a failed wait would already have left
            // the function.
            ASSERT_TRUE(waitUntil([&] { return listIDNamed(model, QStringLiteral("Home")).has_value(); }, 20000));
            const std::int64_t home = *listIDNamed(model, QStringLiteral("Home"));
            const QString homeName = QStringLiteral("tasks.sidebar.list.%1").arg(home);
            QListWidgetItem *homeRow = itemNamed(sidebar, homeName);
            ASSERT_TRUE(homeRow);
            // Both ends are screen coordinates, since xdotool moves the X server's own pointer and
            // knows nothing of widgets.
            const QPoint from = onScreen(rows->viewport(), rows->visualItemRect(held).center());
            const QPoint to = onScreen(sidebar->viewport(), sidebar->visualItemRect(homeRow).center());
            // Seen from inside the drag's own loop, where the timer still runs.
            bool lit = false;
            QTimer watch;
            // A tick every 30 ms is dense enough for the half second the pointer rests on the
            // target before Escape: about 16 ticks fall into it.
            watch.setInterval(30);
            QObject::connect(&watch, &QTimer::timeout, [&] {
                // Looked up by name on each tick, because the sidebar may make its rows again
                // during the drag and a pointer kept from before would then dangle.
                QListWidgetItem *row = itemNamed(sidebar, homeName);
                // Both halves have to agree: the model names Home as the drop target, and the row
                // itself carries the flag the list draws from. `lit` is set and not taken back, so
                // one good tick is enough even though Escape clears both a moment later.
                if (model.rowMoves().dropListID() == home && row && row->data(Qt::UserRole + 11).toBool())
                    lit = true;
            });
            watch.start();
            // The whole gesture is one flat argument list, each command followed by its own
            // arguments, and is run as a single xdotool call. The pauses between the moves are
            // therefore xdotool's own, in seconds.
            QStringList steps{QStringLiteral("mousemove"), QString::number(from.x()), QString::number(from.y()), QStringLiteral("sleep"),
                              QStringLiteral("0.3"), QStringLiteral("mousedown"), QStringLiteral("1")};
            for (int i = 1; i <= 8; ++i) {
                // Multiplying before dividing makes the last point land exactly on the target. For
                // a distance of 100 pixels the first step is 100 / 8, rounded to 13, and the
                // eighth is 800 / 8 = 100; dividing first would give 13 * 8 = 104 and overshoot.
                const QPoint at = from + (to - from) * i / 8;
                steps << QStringLiteral("sleep") << QStringLiteral("0.1") << QStringLiteral("mousemove") << QString::number(at.x())
                      << QString::number(at.y());
            }
            // Escape has to come before the button is let go, or the release would be a drop onto
            // Home. The release still follows, because a button left down in the X server would
            // spoil each later gesture.
            steps << QStringLiteral("sleep") << QStringLiteral("0.5") << QStringLiteral("key") << QStringLiteral("Escape")
                  << QStringLiteral("sleep") << QStringLiteral("0.3") << QStringLiteral("mouseup") << QStringLiteral("1");
            // A fatal failure inside a helper returns from the helper alone. The macro turns it
            // into a return from this step too, so nothing goes on after a gesture that was not
            // made.
            ASSERT_NO_FATAL_FAILURE(xdotool(steps));
            watch.stop();
            // The checks below are about things that did not happen, and waitUntil would accept
            // those at once. A fixed pause gives a late move the time to show itself.
            QTest::qWait(300);
            EXPECT_TRUE(lit) << "the list under the held row lights up";
            // Both optionals have to be empty again: one left set would mean that the model still
            // counts a row as held or a list as its target after the drag has ended.
            EXPECT_FALSE(model.rowMoves().dropListID());
            EXPECT_FALSE(model.rowMoves().draggedTaskID());
            const std::optional<TaskOut> still = model.commands().loadedTask(QString::fromLatin1(kReportID));
            ASSERT_TRUE(still);
            EXPECT_EQ(still->listID, work) << "Escape moves nothing";
            // Asked once and not waited for: waiting could hide a move that the cancelled drag had
            // queued and the outbox then sent.
            EXPECT_TRUE(outboxSent());
        }
        auto *week = page->findChild<QAbstractButton *>(QStringLiteral("tasks.week-calendar"));
        ASSERT_TRUE(week && week->isVisible()) << "the window has no calendar section of its own";
        QTest::mouseClick(week, Qt::LeftButton);
        calendar::TasksCalendarPane *pane = page->calendarPane();
        ASSERT_TRUE(waitUntil([&] { return weekSettled(page); }, 5000));
        // The mode is set on the shared navigation state and the date on the pane's own model. The
        // slot need not lie in the week shown at first, and without the anchor its day would have
        // no column to aim at.
        calendar::CalendarNavigationState::shared().setMode(calendar::CalendarViewMode::week);
        pane->model().setAnchorDate(slot);
        calendar::CalendarPlanningModel *planning = pane->model().planningSource();
        ASSERT_TRUE(planning);
        // Whether sessions can be planned is known only once the service has answered. A row
        // dropped before that would have nothing to turn it into a session.
        ASSERT_TRUE(waitUntil([&] { return planning->canSchedule(); }, 20000)) << "the service plans sessions";
        QListWidgetItem *report = nullptr;
        // The row is looked up again instead of reusing `held`, since the list may have been
        // filled anew since the cancelled drag.
        ASSERT_TRUE(waitUntil([&] { return (report = itemTitled(rows, QStringLiteral("Write report"))) != nullptr; }, 20000));
        const QString taskID = QString::fromLatin1(kReportID);

        DayColumn column;
        // findDayColumn fills `column` with the canvas that draws the slot's day, the height of
        // one hour in pixels and an x inside that day. Every grid position below is worked out
        // from these three.
        ASSERT_NO_FATAL_FAILURE(findDayColumn(pane, slot, column));
        calendar::TimeGridCanvas *canvas = column.canvas;
        const double hour = column.hour;
        const int x = column.x;
        // Turns hours since midnight into a point on the screen. With an hour 40 pixels high,
        // 10.25 (10:15) is y = 410 on the canvas. The mapping to the screen is made at each call,
        // so a grid that has scrolled between two gestures is still hit.
        const auto gridPoint = [&](double hours) { return onScreen(canvas, QPoint(x, int(hours * hour))); };

        // Notes where presses reach the canvas. In this step it serves the failure messages:
        // `aimed` marks the state before a gesture, and since(aimed) tells what came after it,
        // which separates a missed press from a drop that was refused.
        PressOrigins presses(canvas);
        // The points are worked out before the pointer sets off. On a grid that is still scrolling
        // or being laid out they would belong to another time by the moment the button goes down.
        ASSERT_TRUE(settledGrid(pane, canvas)) << "the grid kept moving";
        QPoint aimed = presses.now();
        const QRect rowRect = rows->visualItemRect(report);
        // 10.05 hours is 10:03, a little below the ten o'clock line, yet the session is expected
        // at 10:00 exactly. The check thus covers the snapping as well, and a pixel lost to
        // rounding cannot put the drop before ten.
        ASSERT_NO_FATAL_FAILURE(dragOnScreen(onScreen(rows->viewport(), rowRect.center()), gridPoint(10.05)));
        // The start of the first session of the task that is still planned; sessions in another
        // state are passed over. With none planned the result is empty, which compares unequal to
        // any date, so a wait on it simply goes on.
        const auto sessionStart = [&]() -> std::optional<Date> {
            for (const WorkSessionOut &s : planning->sessionsForTask(taskID))
                if (s.state.rawValue() == QLatin1String("planned"))
                    return s.startsAt;
            return std::nullopt;
        };
        ASSERT_TRUE(waitUntil([&] { return sessionStart() == slot; }, 20000))
            << "toast: " << test::taskNoticeText(page).toStdString() << "; "
            << presses.since(aimed);
        // The next gesture changes the same session. Waiting for the outbox first keeps each edit
        // apart, so a later check cannot be met or upset by an earlier change still on its way.
        ASSERT_TRUE(waitUntil(outboxSent, 20000));

        // The block, grabbed in its middle, moved four hours later.
        ASSERT_TRUE(waitUntil([&] { return canvas->isVisible(); }, 5000));
        ASSERT_TRUE(settledGrid(pane, canvas)) << "the grid kept moving";
        aimed = presses.now();
        // The block runs from 10:00 to 10:30, so 10.25 is its middle, away from the edge that
        // would stretch it. It moves by the distance dragged: from 10:15 to 14:15 is four hours,
        // so it starts at 14:00 and not at the 14:15 under the pointer.
        ASSERT_NO_FATAL_FAILURE(dragOnScreen(gridPoint(10.25), gridPoint(14.25)));
        ASSERT_TRUE(waitUntil([&] { return sessionStart() == slot.addingSeconds(4 * 3600); }, 20000))
            << "starts " << (sessionStart() ? sessionStart()->unixSeconds() - slot.unixSeconds() : -1.0) << " s after the slot; "
            << presses.since(aimed);
        QAbstractButton *undo = nullptr;
        // The move's own notice, not the placement's Undo still showing.
        ASSERT_TRUE(waitUntil([&] {
            return (undo = test::taskNoticeButton(page)) && undo->isVisible() && test::taskNoticeText(page) == Strings::App::timeUpdated();
        }, 10000)) << test::taskNoticeText(page).toStdString();
        // The place is taken only now that the right notice is up, since a notice with another
        // text may have its button elsewhere.
        const QPoint undoAt = onScreen(undo, undo->rect().center());
        ASSERT_NO_FATAL_FAILURE(xdotool({QStringLiteral("mousemove"), QString::number(undoAt.x()), QString::number(undoAt.y()),
                                         QStringLiteral("click"), QStringLiteral("1")}));
        ASSERT_TRUE(waitUntil([&] { return sessionStart() == slot; }, 20000));
        ASSERT_TRUE(waitUntil(outboxSent, 20000));

        // Its lower edge, pulled from 10:30 to 11:00: the session runs an hour.
        const auto sessionEnd = [&]() -> std::optional<Date> {
            // Picks the first planned session just as sessionStart does, so while the task has one
            // planned session the two describe the same block.
            for (const WorkSessionOut &s : planning->sessionsForTask(taskID))
                if (s.state.rawValue() == QLatin1String("planned"))
                    return s.endsAt;
            return std::nullopt;
        };
        ASSERT_TRUE(settledGrid(pane, canvas)) << "the grid kept moving";
        aimed = presses.now();
        // 10.5 is the very edge of the block, so the press goes three pixels higher to land inside
        // it. The release goes one pixel past 11:00 to make up for the cut to whole pixels: at
        // 50.5 pixels an hour, 11:00 is 555.5, gridPoint gives 555, and 556 is past the line.
        ASSERT_NO_FATAL_FAILURE(dragOnScreen(gridPoint(10.5) - QPoint(0, 3), gridPoint(11.0) + QPoint(0, 1)));
        // Start and end are checked together, because a press that caught the block's body would
        // move it whole: the end would be right at 11:00, but the start would have gone to 10:30.
        ASSERT_TRUE(waitUntil([&] { return sessionStart() == slot && sessionEnd() == slot.addingSeconds(3600); }, 20000))
            << "starts " << (sessionStart() ? sessionStart()->unixSeconds() - slot.unixSeconds() : -1.0) << " s and ends "
            << (sessionEnd() ? sessionEnd()->unixSeconds() - slot.unixSeconds() : -1.0) << " s after the slot; " << presses.since(aimed);
    } else if (step == QLatin1String("calendar-plain")) {
        // An account whose service plans no work: the calendar beside the list is the plain one,
        // and an empty Tuesday 10:00 clicked, a title typed and Return make a task due then.
        const Date slot = Date::fromUnixSeconds(lifeValue("OSTREL_TASKS_SLOT").toDouble());
        auto *week = page->findChild<QAbstractButton *>(QStringLiteral("tasks.week-calendar"));
        // The button is needed here too: an account without planning still gets a calendar beside
        // the list, just another kind.
        ASSERT_TRUE(week && week->isVisible());
        QTest::mouseClick(week, Qt::LeftButton);
        calendar::TasksCalendarPane *pane = page->calendarPane();
        ASSERT_TRUE(waitUntil([&] { return weekSettled(page); }, 5000));
        calendar::CalendarNavigationState::shared().setMode(calendar::CalendarViewMode::week);
        pane->model().setAnchorDate(slot);
        // planningSource is typed more generally than what is needed here: supported() and
        // isLoading() are asked of WorkSessionPlanningModel, so the cast has to succeed before
        // either can be read.
        auto *source = qobject_cast<calendar::WorkSessionPlanningModel *>(pane->model().planningSource());
        ASSERT_TRUE(source);
        // The answer has to be in before the next check means anything. canSchedule could be false
        // merely because nothing has been read yet, and the step would then pass without having
        // seen the service's reply.
        ASSERT_TRUE(waitUntil([&] { return source->supported() && !source->isLoading(); }, 20000))
            << "the service's answer read";
        ASSERT_FALSE(source->canSchedule());
        // The two getters differ on purpose here: planningSource() still gives the object that
        // asked the service, while planning() gives null because there is nothing to plan with.
        EXPECT_EQ(pane->model().planning(), nullptr);

        DayColumn column;
        ASSERT_NO_FATAL_FAILURE(findDayColumn(pane, slot, column));
        calendar::TimeGridCanvas *canvas = column.canvas;
        const double hour = column.hour;
        const int x = column.x;
        ASSERT_TRUE(settledGrid(pane, canvas)) << "the grid kept moving";
        // 10.1 hours is 10:06, inside the first quarter hour after ten, and the task made from it
        // is expected to be due at 10:00 sharp.
        ASSERT_NO_FATAL_FAILURE(clickOnScreen(onScreen(canvas, QPoint(x, int(10.1 * hour)))));
        // findChild also returns hidden widgets, so a card found here is not yet a card on the
        // screen. Its visibility is waited for separately.
        auto *card = canvas->findChild<QFrame *>(QStringLiteral("calendar.quickCreateCard"));
        ASSERT_TRUE(card);
        // The keys that follow go to whichever widget has the focus, not to a widget named in the
        // call. Typing before the field has it would send the title elsewhere.
        ASSERT_TRUE(waitUntil([&] { return card->isVisible() && canvas->creationField()->hasFocus(); }, 5000))
            << "the card opens on the slot with its field ready";
        // "--" ends xdotool's options, so what follows is taken as text. The delay is 20 ms
        // between keys.
        ASSERT_NO_FATAL_FAILURE(xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), QStringLiteral("--"), QStringLiteral("Book the room")}));
        // Return is held back until the field shows the whole title. Pressed earlier, it would
        // make a task with a shortened name, which booked() below would not find.
        ASSERT_TRUE(waitUntil([&] { return canvas->creationField()->text() == QStringLiteral("Book the room"); }, 5000));
        ASSERT_NO_FATAL_FAILURE(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
        ASSERT_TRUE(waitUntil([&] { return !card->isVisible(); }, 5000));
        // The new task's id is not known beforehand, so it is found by its title. The result is a
        // copy, read afresh at each call, and is empty until the model has the task.
        const auto booked = [&]() -> std::optional<TaskOut> {
            for (const TaskOut &t : model.tasks())
                if (t.title == QLatin1String("Book the room"))
                    return t;
            return std::nullopt;
        };
        ASSERT_TRUE(waitUntil([&] { return booked().has_value(); }, 20000));
        EXPECT_EQ(booked()->dueAt, slot) << "due at the slot clicked";
        ASSERT_TRUE(waitUntil(outboxSent, 20000));

        // On this grid the task is a block of its own: dragged four hours later, it is due then.
        ASSERT_TRUE(waitUntil([&] {
            // Not every block on the grid stands for a task, so item.task is tested before its
            // title is read.
            for (const calendar::GridItemSpec &item : canvas->spec().items)
                if (item.task && item.task->title == QLatin1String("Book the room"))
                    return true;
            return false;
        }, 10000)) << "the new task shows on the grid";
        ASSERT_TRUE(settledGrid(pane, canvas)) << "the grid kept moving";
        const auto gridPoint = [&](double hours) { return onScreen(canvas, QPoint(x, int(hours * hour))); };
        // Six minutes below the block's top, so the press falls on the block and not on the line
        // above it. As the distance counts, 10.1 to 14.1 shifts the due time by exactly four
        // hours, to 14:00.
        ASSERT_NO_FATAL_FAILURE(dragOnScreen(gridPoint(10.1), gridPoint(14.1)));
        // booked() is tested before it is dereferenced, because the list may be read again while
        // the change travels and the task can be absent for a moment.
        ASSERT_TRUE(waitUntil([&] { return booked() && booked()->dueAt == slot.addingSeconds(4 * 3600); }, 20000))
            << "due " << (booked() && booked()->dueAt ? booked()->dueAt->unixSeconds() - slot.unixSeconds() : -1.0) << " s after the slot";
        ASSERT_TRUE(waitUntil(outboxSent, 20000));
    } else if (step == QLatin1String("calendar-page")) {
        // The Calendar section is the Calendar page of tasks: the board's task opens in the drawer
        // on the page's own tasks, and a title typed there reaches the service.
        window->shell()->state().applyCalendarRollout(true);
        // The rollout is applied before the switch because the section depends on it: a rollout
        // that is off takes the Calendar section away.
        window->shell()->state().switchSection(AppSection::calendar);
        TaskCalendarPage *calendarPage = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (calendarPage = shownPage<TaskCalendarPage>(window)) != nullptr; }, 20000));
        ASSERT_TRUE(calendarPage->calendarBoard());
        calendar::CalendarPage *board = calendarPage->calendarBoard();
        // The drawer opens from "Plan tasks": the page then reads its tasks and lists.
        auto *toggle = board->findChild<QAbstractButton *>(QStringLiteral("calendar.drawer.toggle"));
        ASSERT_TRUE(toggle);
        // The button is a toggle, so it is clicked only while the panel is not wanted. A click
        // without this test would close a panel left open by earlier use.
        if (!calendarPage->calendarState()->panelPreferred())
            QTest::mouseClick(toggle, Qt::LeftButton);
        ASSERT_TRUE(calendarPage->calendarState()->panelPreferred());
        ASSERT_TRUE(waitUntil([&] { return board->taskPanel() && board->taskPanel()->isVisible(); }, 20000));
        ASSERT_TRUE(waitUntil([&] {
            // The list is asked for again on each try. "A1" has to be in it before the selection
            // below, which names the task by its id alone.
            const auto &tasks = board->model().tasks();
            return std::any_of(tasks.begin(), tasks.end(), [](const TaskOut &t) { return t.id == QLatin1String("A1"); });
        }, 20000)) << "the board never had the page's tasks";
        // A task chosen on the board.
        board->model().callbacks().onSelectTask(QStringLiteral("A1"));
        auto *drawer = calendarPage->calendarDrawer();
        auto *title = drawer->findChild<TaskTitleField *>(QStringLiteral("tasks.detail.title"));
        ASSERT_TRUE(title);
        // A visible drawer alone proves little, as the title field exists before a task is chosen.
        // The text "Alpha" shows that the drawer holds this very task, so the typing below cannot
        // change another.
        ASSERT_TRUE(waitUntil([&] { return drawer->isVisible() && title->isVisible() && title->text() == QStringLiteral("Alpha"); }, 20000));
        EXPECT_TRUE(calendarPage->calendarState()->detailPresented());
        QTest::mouseClick(title, Qt::LeftButton);
        // Typing replaces the selection. Without it the new words would be added to "Alpha" where
        // the click had set the cursor.
        title->selectAll();
        QTest::keyClicks(title, QStringLiteral("Alpha from the calendar"));
        QTest::keyClick(title, Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return outboxSent(); }, 20000));
        // Its back button closes the detail; "New event" opens the composer in its sheet.
        QTest::mouseClick(drawer->findChild<QAbstractButton *>(QStringLiteral("calendar.drawer.back")), Qt::LeftButton);
        // The drawer has to be gone before "New event" is clicked, so that the composer's opening
        // is not mixed up with the detail's closing.
        ASSERT_TRUE(waitUntil([&] { return !drawer->isVisible(); }, 5000));
        QTest::mouseClick(board->findChild<QAbstractButton *>(QStringLiteral("calendar.new-event")), Qt::LeftButton);
        // The state is checked at once, since the click sets it directly; the sheet is a widget
        // that still has to be shown, so that part is waited for.
        ASSERT_TRUE(calendarPage->calendarState()->composerPresented());
        ASSERT_TRUE(waitUntil([&] { return calendarPage->composerSheet() && calendarPage->composerSheet()->isVisible(); }, 5000));
    } else if (step == QLatin1String("follow-ups")) {
        // "Plan follow-ups" on a series' page turns the window to the Calendar page, whose panel
        // lists the series' open action items; one clicked opens in the drawer and its new title reaches the
        // service. Then a click on an empty time of the board opens a new event there.
        // Wide enough that a task's detail opens in the drawer beside the week.
        window->resize(1640, 900);
        window->shell()->state().applyCalendarRollout(true);
        // The series chosen in the meetings page's sidebar opens on its nearest occurrence; chosen
        // again, it shows its own page, whose "Plan follow-ups" is clicked.
        window->shell()->state().switchSection(AppSection::meetings);
        // The id is raised to upper case for the key and compared without regard to case below.
        // Further down, the context's seriesID is lowered before it is compared with the plain
        // value, so that value has to be given in lower case.
        const QString seriesKey = QStringLiteral("series:") + lifeValue("OSTREL_TASKS_SERIES").toUpper();
        // This `sidebar` belongs to the meetings page and hides the tasks page's one bound at the
        // top; `rows` further down does the same. Code moved out of this branch would silently
        // mean the other lists.
        QListWidget *sidebar = nullptr;
        QListWidgetItem *seriesRow = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            // Both pointers are set anew on each try, so a row found in a list since remade is not
            // kept. The loop's condition also covers a sidebar that is missing or hidden: no row
            // is looked at and the wait goes on.
            sidebar = window->findChild<QListWidget *>(QStringLiteral("meetings.collections"));
            seriesRow = nullptr;
            for (int i = 0; sidebar && sidebar->isVisible() && i < sidebar->count(); ++i)
                if (sidebar->item(i)->text() == QLatin1String("Weekly sync"))
                    seriesRow = sidebar->item(i);
            return seriesRow != nullptr;
        }, 20000)) << "the sidebar lists the series";
        // Captures by reference and works out the place at each call. The second click therefore
        // uses the row looked up again below, not the one from the first click.
        const auto chooseSeries = [&] {
            const QPoint at = onScreen(sidebar->viewport(), sidebar->visualItemRect(seriesRow).center());
            xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()), QStringLiteral("sleep"),
                     QStringLiteral("0.3"), QStringLiteral("click"), QStringLiteral("1")});
        };
        QTest::qWait(300);
        ASSERT_NO_FATAL_FAILURE(chooseSeries());
        ASSERT_TRUE(waitUntil([&] {
            // Two things together tell that the first click has done its work: the collection is
            // the series, and an upcoming occurrence is open in it. The second click changes only
            // the latter, so its starting point has to be certain.
            const auto place = window->shell()->state().meetingsPlace();
            return place.collection.key().compare(seriesKey, Qt::CaseInsensitive) == 0 && place.upcoming.has_value();
        }, 20000)) << "the series opens on its nearest occurrence, not " << window->shell()->state().meetingsPlace().collection.key().toStdString();
        // Besides letting the list settle, the pause is longer than Qt's default double-click
        // interval of 400 ms, so the two clicks are not taken for one double click.
        QTest::qWait(500);
        // Its row may have been made again meanwhile.
        for (int i = 0; i < sidebar->count(); ++i)
            if (sidebar->item(i)->text() == QLatin1String("Weekly sync"))
                seriesRow = sidebar->item(i);
        ASSERT_NO_FATAL_FAILURE(chooseSeries());
        QAbstractButton *plan = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            plan = window->findChild<QAbstractButton *>(QStringLiteral("ostrel.meeting.series.plan-followups"));
            return plan && plan->isVisible();
        }, 20000)) << "the series page offers Plan follow-ups";
        QTest::qWait(500);
        // Seen again after half a second, because the button may have shown for a moment only. The
        // empty `upcoming` on the next line then tells the series' own page from the occurrence
        // opened by the first click.
        ASSERT_TRUE(plan->isVisible()) << "the series page stays";
        EXPECT_FALSE(window->shell()->state().meetingsPlace().upcoming.has_value());
        const QPoint planAt = onScreen(plan, plan->rect().center());
        ASSERT_NO_FATAL_FAILURE(xdotool({QStringLiteral("mousemove"), QString::number(planAt.x()), QString::number(planAt.y()),
                                         QStringLiteral("sleep"), QStringLiteral("0.3"), QStringLiteral("mousedown"), QStringLiteral("1"),
                                         QStringLiteral("sleep"), QStringLiteral("0.2"), QStringLiteral("mouseup"), QStringLiteral("1")}));
        TaskCalendarPage *calendarPage = nullptr;
        // The message is built only when the wait fails, and calendarPage may then be null, hence
        // the test before its state is read. It tells apart a click that made no request from a
        // request that turned no page.
        ASSERT_TRUE(waitUntil([&] { return (calendarPage = shownPage<TaskCalendarPage>(window)) != nullptr; }, 20000))
            << "the window turns to the Calendar page; clicked at " << planAt.x() << "," << planAt.y() << " request "
            << life.program().requests().calendarFollowUpRequest().has_value() << " context "
            << (calendarPage && calendarPage->calendarState()->followUpContext().has_value()) << " page " << (calendarPage != nullptr);
        calendar::CalendarPage *board = calendarPage->calendarBoard();
        calendar::CalendarTaskPanel *panel = board->taskPanel();
        ASSERT_TRUE(panel);
        // The whole list is compared, not just searched: a task of another series, or one already
        // done, showing beside "F1" fails the step.
        ASSERT_TRUE(waitUntil([&] { return panel->isVisible() && panel->visibleTaskIDs() == QStringList{QStringLiteral("F1")}; }, 20000))
            << "the panel lists " << panel->visibleTaskIDs().join(',').toStdString() << ": " << panel->summaryText().toStdString();
        EXPECT_EQ(calendarPage->calendarState()->followUpContext()->seriesID.toLower(), lifeValue("OSTREL_TASKS_SERIES"));
        EXPECT_EQ(panel->findChild<QLabel *>(QStringLiteral("calendar.tasks.followups.title"))->text(),
                  calendarPage->calendarState()->followUpContext()->title);
        auto *rows = panel->findChild<QListWidget *>(QStringLiteral("calendar.tasks.rows"));
        // With exactly one row, item(0) below can only be the "F1" just seen in the panel.
        ASSERT_TRUE(rows && rows->count() == 1);
        // The page lays itself out after the turn from the meetings page.
        QTest::qWait(300);
        // This point is kept for the rest of the step. It opens the task, later falls inside the
        // detail that covers the list, and at last hits the row again for the right click, which
        // works because the window is neither moved nor resized in between.
        const QPoint rowAt = onScreen(rows->viewport(), rows->visualItemRect(rows->item(0)).center());
        ASSERT_NO_FATAL_FAILURE(xdotool({QStringLiteral("mousemove"), QString::number(rowAt.x()), QString::number(rowAt.y()),
                                         QStringLiteral("sleep"), QStringLiteral("0.3"), QStringLiteral("mousedown"), QStringLiteral("1"),
                                         QStringLiteral("sleep"), QStringLiteral("0.2"), QStringLiteral("mouseup"), QStringLiteral("1")}));
        auto *drawer = calendarPage->calendarDrawer();
        auto *title = drawer->findChild<TaskTitleField *>(QStringLiteral("tasks.detail.title"));
        ASSERT_TRUE(title);
        ASSERT_TRUE(waitUntil([&] { return title->isVisible() && title->text() == QStringLiteral("Send the deck"); }, 20000))
            << "selected " << calendarPage->calendarState()->selectedTaskID().value_or(QStringLiteral("none")).toStdString() << ", detail "
            << calendarPage->calendarState()->detailPresented() << ", drawer " << drawer->isVisible() << ", title '"
            << title->text().toStdString() << "', row at " << rowAt.x() << "," << rowAt.y() << " in window at "
            << window->mapToGlobal(QPoint(0, 0)).x() << "," << window->mapToGlobal(QPoint(0, 0)).y();
        // The context has taken up the chosen task while still belonging to the series, so closing
        // the detail can lead back to the follow-ups and not to the general list.
        EXPECT_EQ(calendarPage->calendarState()->followUpContext()->taskID, QStringLiteral("F1"));
        QTest::mouseClick(title, Qt::LeftButton);
        title->selectAll();
        QTest::keyClicks(title, QStringLiteral("Send the deck today"));
        QTest::keyClick(title, Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return outboxSent(); }, 20000));
        // Return goes on to the notes, whose page takes the keys a moment later: a click before
        // then loses them to it again.
        auto *notes = drawer->findChild<VeskEditor *>(QStringLiteral("tasks.detail.notes"));
        ASSERT_TRUE(notes);
        // The coordinator may not be there yet while the editor is being set up, so it is tested
        // before its focus is asked for.
        ASSERT_TRUE(waitUntil([&] { return notes->coordinator() && notes->coordinator()->focused(); }, 20000))
            << "Return in the title did not take the keys to the notes";
        // A click where the row was, now inside the detail that took the list's place, takes the
        // keys from the notes: Escape there closes the task.
        ASSERT_NO_FATAL_FAILURE(xdotool({QStringLiteral("mousemove"), QString::number(rowAt.x()), QString::number(rowAt.y()),
                                         QStringLiteral("sleep"), QStringLiteral("0.3"), QStringLiteral("click"), QStringLiteral("1"),
                                         QStringLiteral("sleep"), QStringLiteral("0.3"), QStringLiteral("key"), QStringLiteral("Escape")}));
        // The state and the widget are both waited for: the state says that no detail is meant to
        // show, the widget that it no longer covers the row the next click needs.
        ASSERT_TRUE(waitUntil([&] { return !calendarPage->calendarState()->detailPresented() && !drawer->isVisible(); }, 5000))
            << "focus on " << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : std::string("none"));
        EXPECT_TRUE(panel->isVisible());
        // A right click on the row opens its own menu, which holds only "Delete"; Escape closes it.
        // The menu runs its own loop, so it is read and closed from a timer inside that loop.
        QStringList rowMenuItems;
        // Starts as true so that the check fails by itself if the timer never saw the menu. It
        // turns false only when the menu was open and no detail was showing.
        bool detailWhileMenu = true;
        QTimer menuWatch;
        menuWatch.setInterval(50);
        QObject::connect(&menuWatch, &QTimer::timeout, [&] {
            // Another popup may be up, or none at all; the cast gives null for both no popup and a
            // popup of another type, and the object name rules out other menus. The timer then
            // just tries again 50 ms later.
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu || menu->objectName() != QLatin1String("calendar.tasks.row.menu"))
                return;
            // Stopped before anything is read, so the menu is handled once. Should events be let
            // through during the xdotool call, another tick would add the same entries to the list
            // a second time.
            menuWatch.stop();
            for (QAction *action : menu->actions())
                rowMenuItems << action->text();
            detailWhileMenu = calendarPage->calendarState()->detailPresented();
            xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
        });
        // The watch has to run before the right click. Once the menu's own loop has started,
        // nothing after the click is reached until the menu closes, and this timer is what closes
        // it.
        menuWatch.start();
        ASSERT_NO_FATAL_FAILURE(xdotool({QStringLiteral("mousemove"), QString::number(rowAt.x()), QString::number(rowAt.y()),
                                         QStringLiteral("sleep"), QStringLiteral("0.3"), QStringLiteral("click"), QStringLiteral("3")}));
        // Waits for both signs: the entries were read, and no popup is left to swallow the clicks
        // that follow.
        ASSERT_TRUE(waitUntil([&] { return !rowMenuItems.isEmpty() && !QApplication::activePopupWidget(); }, 8000));
        menuWatch.stop();
        EXPECT_EQ(rowMenuItems, QStringList{QStringLiteral("Delete")});
        EXPECT_FALSE(detailWhileMenu) << "a right click opens no task";
        // The task is still listed: the menu offering "Delete" was closed without the entry being
        // run.
        EXPECT_EQ(panel->visibleTaskIDs(), QStringList{QStringLiteral("F1")});

        // An empty quarter hour of today, in the day view.
        calendar::CalendarNavigationState::shared().setMode(calendar::CalendarViewMode::day);
        // The day's start is taken from the board's own calendar, so the day shown and the
        // expected time further down are reckoned in the same time zone.
        const Date today = board->model().calendar().startOfDay(Date::now());
        board->model().setAnchorDate(today);
        auto *canvas = board->findChild<calendar::TimeGridCanvas *>(QStringLiteral("calendar.timeGrid"));
        ASSERT_TRUE(canvas);
        ASSERT_TRUE(waitUntil([&] { return canvas->isVisible(); }, 5000));
        const double hour = board->model().hourHeight();
        // Brings 15:00 to the top of the view so that the time clicked, about an hour and a half
        // lower, is on the screen. The scroll bar holds the value within its range, so on a tall
        // window the view may stop earlier; the point is mapped afterwards in any case.
        board->view()->gridScroller()->verticalScrollBar()->setValue(int(15 * hour));
        QTest::qWait(300);
        // The middle of the day's column, with the strip of hour labels left out: for a gutter of
        // 60 and a canvas 860 wide, x is 60 + 800 / 2 = 460. 16.55 hours is 16:33, which lies in
        // the quarter hour starting at 16:30.
        const QPoint slotAt = onScreen(canvas, QPoint(int(calendar::grid::gutter + (canvas->width() - calendar::grid::gutter) / 2),
                                                      int(16.55 * hour)));
        ASSERT_NO_FATAL_FAILURE(xdotool({QStringLiteral("mousemove"), QString::number(slotAt.x()), QString::number(slotAt.y()),
                                         QStringLiteral("sleep"), QStringLiteral("0.3"), QStringLiteral("click"), QStringLiteral("1")}));
        ASSERT_TRUE(waitUntil([&] { return calendarPage->calendarState()->composerPresented(); }, 10000));
        const Date expected = *board->model().calendar().dateOnDay(today, 16, 30, 0);
        // The expected start is passed through defaultDraft with the draft's own time zone, so
        // whatever that function does to a start time applies to both sides. What is tested is
        // that the board handed over 16:30.
        EXPECT_EQ(calendarPage->calendarState()->newEventDraft().startsAt,
                  CalendarEventDraft::defaultDraft(QString(), expected, std::nullopt, calendarPage->calendarState()->newEventDraft().timeZone).startsAt);
        ASSERT_TRUE(waitUntil([&] { return calendarPage->composerSheet() && calendarPage->composerSheet()->isVisible(); }, 5000));
    } else if (step == QLatin1String("sources") || step == QLatin1String("sources-again") || step == QLatin1String("desktop-sources")
               || step == QLatin1String("desktop-sources-again")) {
        // Two seeded calendars: one hidden from the tasks page's calendar, the deadlines turned
        // off from the Calendar page; each page keeps the other's change, and so does a restart.
        // The calendars are the service's, or the desktop's own (Evolution Data Server), made
        // through libecal and switched on in the settings.
        const bool first = step == QLatin1String("sources") || step == QLatin1String("desktop-sources");
        // The prefix tells where a calendar comes from, "server:" for the service's and "mac:" for
        // the desktop's. The same string names the sidebar's checkbox and stands in the stored
        // hiddenSources, so it has to match in full.
        QString hiddenSource = QStringLiteral("server:901");
        if (step.startsWith(QLatin1String("desktop"))) {
            // Both runs ask for the calendars by name, but only the first puts events in them. The
            // run after the restart needs the same id back, as the hidden calendar is remembered
            // under it.
            const QString team = desktopstore::calendar(QStringLiteral("Team"), QStringLiteral("#e76f51"));
            const QString family = desktopstore::calendar(QStringLiteral("Family"), QStringLiteral("#264653"));
            if (first) {
                // The events start now and last 1800 seconds, half an hour, so they fall into the
                // week that both pages are set to below.
                const qint64 now = QDateTime::currentSecsSinceEpoch();
                for (const auto &[calendarID, uid, title] : {std::tuple(team, "standup-1", "Standup"), std::tuple(family, "dentist-1", "Dentist")})
                    desktopstore::put(calendarID, false,
                                      QStringLiteral("BEGIN:VEVENT\r\nUID:%1\r\nDTSTAMP:%2\r\nDTSTART:%2\r\nDTEND:%3\r\nSUMMARY:%4\r\nEND:VEVENT\r\n")
                                          .arg(QString::fromLatin1(uid), desktopstore::icsTime(now), desktopstore::icsTime(now + 1800),
                                               QString::fromLatin1(title)));
                // The calendars are switched on only after their events exist, so the first
                // reading can already find them.
                ASSERT_NO_FATAL_FAILURE(showDesktopCalendars(window));
            }
            hiddenSource = QStringLiteral("mac:") + team;
        }
        window->resize(1900, 900);
        const auto titles = [](const std::vector<calendar::TaskCalendarEvent> &events) {
            QStringList out;
            for (const calendar::TaskCalendarEvent &e : events)
                out << e.title;
            return out;
        };
        // "Dentist" has to be there as well as "Standup" missing. An empty week, before anything
        // has been read, also lacks "Standup" and would otherwise pass for a hidden calendar.
        const auto hiddenShown = [&](calendar::TasksCalendarModel &m) {
            const QStringList shown = titles(m.periodEvents());
            return !shown.contains(QStringLiteral("Standup")) && shown.contains(QStringLiteral("Dentist"));
        };
        // Gives null for a checkbox that is not there, or not yet. Both sidebars use the same
        // names, so the page is told apart by the widget searched in.
        const auto box = [](QWidget *in, const QString &name) { return in->findChild<QAbstractButton *>(name); };
        const QString hiddenKey = QStringLiteral("calendar.sidebar.source.") + hiddenSource;
        const QString deadlinesKey = QStringLiteral("calendar.sidebar.deadlines");
        if (first) {
            auto *week = page->findChild<QAbstractButton *>(QStringLiteral("tasks.week-calendar"));
            ASSERT_TRUE(week && week->isVisible()) << "the window has no calendar section of its own";
            QTest::mouseClick(week, Qt::LeftButton);
            calendar::TasksCalendarPane *pane = page->calendarPane();
            ASSERT_TRUE(waitUntil([&] { return pane->isVisible(); }, 5000));
            calendar::CalendarNavigationState::shared().setMode(calendar::CalendarViewMode::week);
            pane->model().setAnchorDate(Date::now());
            calendar::TasksCalendarModel &paneModel = pane->model();
            // Both events have to show before anything is hidden. Otherwise a calendar that had
            // never been read could not be told from one that the click has hidden.
            ASSERT_TRUE(waitUntil([&] {
                const QStringList shown = titles(paneModel.periodEvents());
                return shown.contains(QStringLiteral("Standup")) && shown.contains(QStringLiteral("Dentist"));
            }, 30000)) << titles(paneModel.periodEvents()).join(',').toStdString();
            if (!pane->sidebarShown())
                pane->toggleSidebar();
            QAbstractButton *source = nullptr;
            ASSERT_TRUE(waitUntil([&] { return (source = box(pane->sidebar(), hiddenKey)) && source->isVisible(); }, 20000))
                << "the sidebar lists the seeded calendar";
            // A checked box stands for a calendar that is shown. The click below turns it over, so
            // it has to start out checked for the calendar to end up hidden.
            ASSERT_TRUE(source->isChecked());
            QTest::mouseClick(source, Qt::LeftButton);
            ASSERT_TRUE(waitUntil([&] { return hiddenShown(paneModel); }, 10000)) << titles(paneModel.periodEvents()).join(',').toStdString();

            // The Calendar page: the hidden calendar stays hidden there; its deadlines go off.
            window->shell()->state().applyCalendarRollout(true);
            window->shell()->state().switchSection(AppSection::calendar);
            TaskCalendarPage *calendarPage = nullptr;
            ASSERT_TRUE(waitUntil([&] { return (calendarPage = shownPage<TaskCalendarPage>(window)) != nullptr; }, 20000));
            calendar::TasksCalendarModel &boardModel = calendarPage->calendarBoard()->model();
            calendar::CalendarNavigationState::shared().setMode(calendar::CalendarViewMode::week);
            boardModel.setAnchorDate(Date::now());
            // Nothing has been clicked on this page yet, so the missing "Standup" can only come
            // from the choice made beside the task list.
            ASSERT_TRUE(waitUntil([&] { return hiddenShown(boardModel); }, 30000)) << titles(boardModel.periodEvents()).join(',').toStdString();
            calendar::CalendarWorkspaceSidebar *sidebar = calendarPage->calendarSidebar();
            ASSERT_TRUE(sidebar);
            if (!sidebar->isVisible())
                QTest::mouseClick(calendarPage->calendarSidebarButton(), Qt::LeftButton);
            QAbstractButton *deadlines = nullptr;
            ASSERT_TRUE(waitUntil([&] { return (deadlines = box(sidebar, deadlinesKey)) && deadlines->isVisible(); }, 10000));
            // The box is looked up afresh for each part of the test, as the sidebar may still be
            // filling. Its unchecked state shows that the sidebar follows the shared choice, not
            // just the grid.
            ASSERT_TRUE(waitUntil([&] { return box(sidebar, hiddenKey) && !box(sidebar, hiddenKey)->isChecked(); }, 10000))
                << "the Calendar page's sidebar shows the calendar hidden";
            ASSERT_TRUE(deadlines->isChecked());
            QTest::mouseClick(deadlines, Qt::LeftButton);
            // The preferences are tested for null before they are read: until they are loaded
            // there is nothing that says whether deadlines are shown.
            ASSERT_TRUE(waitUntil([&] { return boardModel.preferences() && !boardModel.preferences()->showsDeadlines; }, 10000));
            EXPECT_TRUE(hiddenShown(boardModel)) << "the deadline change kept the hidden calendar";
            // And the tasks page's calendar has both.
            ASSERT_TRUE(waitUntil([&] { return paneModel.preferences() && !paneModel.preferences()->showsDeadlines; }, 10000));
            // The change made on the Calendar page has to leave the earlier one in place. A page
            // that saved its own old copy of the preferences would turn the deadlines off and
            // bring the calendar back.
            EXPECT_TRUE(paneModel.preferences()->hiddenSources.contains(hiddenSource));
            EXPECT_TRUE(waitUntil([&] { return box(pane->sidebar(), deadlinesKey) && !box(pane->sidebar(), deadlinesKey)->isChecked(); }, 10000));
        } else {
            // After a restart the Calendar page still leaves the calendar and the deadlines out.
            window->shell()->state().applyCalendarRollout(true);
            window->shell()->state().switchSection(AppSection::calendar);
            TaskCalendarPage *calendarPage = nullptr;
            ASSERT_TRUE(waitUntil([&] { return (calendarPage = shownPage<TaskCalendarPage>(window)) != nullptr; }, 20000));
            calendar::TasksCalendarModel &boardModel = calendarPage->calendarBoard()->model();
            calendar::CalendarNavigationState::shared().setMode(calendar::CalendarViewMode::week);
            boardModel.setAnchorDate(Date::now());
            // The rollout has its own test; its answer here may come late and take the section away.
            ASSERT_TRUE(waitUntil([&] {
                // The section is asked for again inside the wait, so a page taken away halfway is
                // brought back on the next try instead of using up the time.
                if (!calendarPage->isVisible()) {
                    window->shell()->state().applyCalendarRollout(true);
                    window->shell()->state().switchSection(AppSection::calendar);
                }
                return hiddenShown(boardModel);
            }, 30000)) << titles(boardModel.periodEvents()).join(',').toStdString() << " shown " << calendarPage->isVisible();
            ASSERT_TRUE(boardModel.preferences());
            EXPECT_FALSE(boardModel.preferences()->showsDeadlines);
            calendar::CalendarWorkspaceSidebar *sidebar = calendarPage->calendarSidebar();
            ASSERT_TRUE(sidebar);
            if (!sidebar->isVisible())
                QTest::mouseClick(calendarPage->calendarSidebarButton(), Qt::LeftButton);
            ASSERT_TRUE(waitUntil([&] { return box(sidebar, hiddenKey) != nullptr; }, 20000));
            EXPECT_FALSE(box(sidebar, hiddenKey)->isChecked());
            EXPECT_FALSE(box(sidebar, deadlinesKey)->isChecked());
        }
    } else if (step == QLatin1String("desktop-copy")) {
        // A desktop calendar that the service also holds as a connected calendar: both copies show
        // until the connected one is chosen for it in the calendar settings; then each event once.
        const QString team = desktopstore::calendar(QStringLiteral("Team"), QStringLiteral("#e76f51"));
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        // %1 serves as both the stamp and the start, and %2 is the end 1800 seconds later. The
        // title has to be "Standup" exactly, since the copies are counted by title.
        desktopstore::put(team, false, QStringLiteral("BEGIN:VEVENT\r\nUID:standup-copy\r\nDTSTAMP:%1\r\nDTSTART:%1\r\nDTEND:%2\r\n"
                                                      "SUMMARY:Standup\r\nEND:VEVENT\r\n")
                                           .arg(desktopstore::icsTime(now), desktopstore::icsTime(now + 1800)));
        ASSERT_NO_FATAL_FAILURE(showDesktopCalendars(window));
        // Turns to the Calendar section itself and gives null while no such page is visible. Each
        // count therefore works from any section, also after the settings have been opened.
        const auto calendarBoard = [&]() -> calendar::TasksCalendarModel * {
            window->shell()->state().applyCalendarRollout(true);
            window->shell()->state().switchSection(AppSection::calendar);
            for (TaskCalendarPage *found : window->findChildren<TaskCalendarPage *>())
                if (found->isVisible())
                    return &found->calendarBoard()->model();
            return nullptr;
        };
        // Counts the events titled "Standup" in the current week; each match adds 1. A page that
        // is not there gives -1, so the messages tell it from a page that shows no such event,
        // which gives 0.
        const auto standups = [&] {
            calendar::TasksCalendarModel *board = calendarBoard();
            if (!board)
                return -1;
            calendar::CalendarNavigationState::shared().setMode(calendar::CalendarViewMode::week);
            board->setAnchorDate(Date::now());
            int count = 0;
            for (const calendar::TaskCalendarEvent &e : board->periodEvents())
                count += e.title == QStringLiteral("Standup");
            return count;
        };
        // Two copies have to be seen first. Only then does a count of one at the end mean that the
        // choice joined them, and not that one calendar was never read.
        ASSERT_TRUE(waitUntil([&] { return standups() == 2; }, 30000)) << "both copies never showed: " << standups();
        // Settings > Calendars: the desktop calendar's copy menu, the connected calendar chosen.
        NotificationCenter::defaultCenter().post(app::UrlRouter::kOpenRoute, nullptr,
                                                 {{QStringLiteral("url"), QStringLiteral("ostrel://settings/calendars")}});
        QComboBox *menu = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            // Cleared on each try, so a menu found earlier in a card since rebuilt is not carried
            // over.
            menu = nullptr;
            auto *settings = window->findChild<SettingsWindow *>();
            QWidget *card = settings ? settings->findChild<QWidget *>(QStringLiteral("ostrel.settings.calendar-copies")) : nullptr;
            // The copies open under their heading, as a click on it does.
            if (auto *group = card ? card->findChild<AppDisclosureGroup *>() : nullptr; group && group->isVisible() && !group->expanded())
                QTest::mouseClick(group->header(), Qt::LeftButton);
            if (settings)
                for (QComboBox *combo : settings->findChildren<QComboBox *>(QStringLiteral("ostrel.settings.calendar-copies.menu")))
                    if (combo->isVisible() && combo->property("calendarID").toString() == team && !combo->property("retired").toBool()
                        && combo->findData(QVariant::fromValue<qint64>(901)) >= 0)
                        menu = combo;
            return menu != nullptr;
        }, 30000)) << "the calendar settings never offered the connected copy" << [&] {
            // A lambda called on the spot, which gtest evaluates only when the wait has failed. It
            // lists the cards with their visibility and each menu's entries, so a card on another
            // page can be told from a menu that lacks 901.
            std::string out;
            auto *settings = window->findChild<SettingsWindow *>();
            if (!settings)
                return std::string(" (no settings)");
            for (QWidget *card : settings->findChildren<QWidget *>(QStringLiteral("ostrel.settings.calendar-copies")))
                out += std::string(" card ") + (card->isVisible() ? "shown" : "hidden") + " in "
                    + (card->parentWidget() ? card->parentWidget()->metaObject()->className() : "none") + " page "
                    + (settings->page() && settings->page()->isAncestorOf(card) ? "current" : "other");
            out += " settings " + std::to_string(window->findChildren<SettingsWindow *>().size());
            for (QComboBox *combo : settings->findChildren<QComboBox *>(QStringLiteral("ostrel.settings.calendar-copies.menu"))) {
                out += " menu " + combo->property("calendarID").toString().toStdString() + " items";
                for (int i = 0; i < combo->count(); ++i)
                    out += " " + combo->itemText(i).toStdString() + "=" + std::to_string(combo->itemData(i).toLongLong());
            }
            return out;
        }();
        menu->setFocus();
        // The entry is chosen with the Down key because Qt then reports it as a user's choice
        // through activated, which setCurrentIndex does not do. The second condition ends the loop
        // at the last entry, where further keys would change nothing.
        while (menu->currentData().toLongLong() != 901 && menu->currentIndex() < menu->count() - 1)
            QTest::keyClick(menu, Qt::Key_Down);
        // Waits until the choice is stored for the current account under the desktop calendar's
        // id. Only then can the count below depend on it.
        ASSERT_TRUE(waitUntil([&] {
            return calendar::CalendarSourceChoice::shared().choices(OpHub::currentAccountScope()).count(team) == 1;
        }, 10000)) << "the choice was never kept";
        ASSERT_TRUE(waitUntil([&] { return standups() == 1; }, 30000)) << "still shown " << standups() << " times";
        std::cout << "desktop-copy: once" << std::endl;
    } else if (step == QLatin1String("reservations")) {
        // The task's "Scheduled for" in the Calendar page's drawer names its session; "Remove
        // scheduled time" from its menu cancels the session on the service, and the notice's Undo
        // plans it again.
        window->shell()->state().applyCalendarRollout(true);
        window->shell()->state().switchSection(AppSection::calendar);
        TaskCalendarPage *calendarPage = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (calendarPage = shownPage<TaskCalendarPage>(window)) != nullptr; }, 20000));
        calendar::CalendarPage *board = calendarPage->calendarBoard();
        ASSERT_TRUE(board);
        auto *toggle = board->findChild<QAbstractButton *>(QStringLiteral("calendar.drawer.toggle"));
        ASSERT_TRUE(toggle);
        // Clicked only if the panel is not wanted yet, since the button turns it over.
        if (!calendarPage->calendarState()->panelPreferred())
            QTest::mouseClick(toggle, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] {
            const auto &tasks = board->model().tasks();
            return std::any_of(tasks.begin(), tasks.end(), [](const TaskOut &t) { return t.id == QLatin1String(kReportID); });
        }, 20000)) << "the board never had the page's tasks";
        board->model().callbacks().onSelectTask(QString::fromLatin1(kReportID));
        TaskCalendarDrawer *drawer = calendarPage->calendarDrawer();
        ASSERT_TRUE(waitUntil([&] { return drawer->isVisible(); }, 20000));
        auto *schedule = drawer->findChild<calendar::CalendarTaskReservations *>(QStringLiteral("tasks.detail.schedule"));
        ASSERT_TRUE(schedule);
        // The session's id is known beforehand and is compared again after the Undo. The same id
        // shows that the cancelled session came back, where a new one at the same time would have
        // another id.
        const QString sessionID = QStringLiteral("5e55a0b1-0000-4000-8000-000000000001");
        ASSERT_TRUE(waitUntil([&] {
            return schedule->isVisible() && schedule->nextSession() && schedule->nextSession()->id == sessionID;
        }, 30000)) << "the block names the task's session";
        // The scheduling menu is the block's one command menu.
        auto *menuButton = schedule->findChild<DetailCommandMenu *>();
        ASSERT_TRUE(menuButton && menuButton->isVisible());
        // The drawer lays itself out after it opens.
        QTest::qWait(500);
        // Clicked through the X server: the menu opens under its button, and a click on the
        // removal chooses it, which runs once the menu has closed.
        const QPoint button = onScreen(menuButton, menuButton->rect().center());
        ASSERT_NO_FATAL_FAILURE(xdotool({QStringLiteral("mousemove"), QString::number(button.x()), QString::number(button.y()),
                                         QStringLiteral("click"), QStringLiteral("1")}));
        // openMenu() may be null until the button has opened its menu, so it is tested before its
        // visibility.
        ASSERT_TRUE(waitUntil([&] { return menuButton->openMenu() && menuButton->openMenu()->isVisible(); }, 5000))
            << "the scheduling menu did not open";
        EXPECT_TRUE(menuButton->showing()) << "the button shows its menu as open";
        QMenu *menu = menuButton->openMenu();
        QAction *removal = nullptr;
        // The entry has to be enabled as well as named right: a disabled one cannot be chosen, and
        // `removal` then stays null for the check below.
        for (QAction *a : menu->actions())
            if (a->text() == Strings::App::removeScheduledTime() && a->isEnabled())
                removal = a;
        ASSERT_NE(removal, nullptr) << "the menu offers the removal";
        // Shown a moment before the click, as a person's would be.
        QTest::qWait(200);
        // actionGeometry answers in the menu's own coordinates. The menu is a window of its own,
        // so the point is mapped from the menu and not from the drawer.
        const QPoint item = menu->mapToGlobal(menu->actionGeometry(removal).center());
        ASSERT_NO_FATAL_FAILURE(xdotool({QStringLiteral("mousemove"), QString::number(item.x()), QString::number(item.y()),
                                         QStringLiteral("sleep"), QStringLiteral("0.2"), QStringLiteral("click"), QStringLiteral("1")}));
        // The block drops the session before the service has heard of it, so this is waited for
        // first and the outbox after it. The Undo below is thus tested on a removal that was
        // already sent.
        ASSERT_TRUE(waitUntil([&] { return !schedule->nextSession(); }, 10000)) << "the block lets the session go";
        ASSERT_TRUE(waitUntil(outboxSent, 20000));
        QAbstractButton *undo = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (undo = test::taskNoticeButton(calendarPage)) && undo->isVisible(); }, 5000));
        EXPECT_EQ(test::taskNoticeText(calendarPage), Strings::App::timeRemovedFromCalendar());
        const QPoint undoAt = onScreen(undo, undo->rect().center());
        ASSERT_NO_FATAL_FAILURE(xdotool({QStringLiteral("mousemove"), QString::number(undoAt.x()), QString::number(undoAt.y()),
                                         QStringLiteral("click"), QStringLiteral("1")}));
        ASSERT_TRUE(waitUntil([&] { return schedule->nextSession() && schedule->nextSession()->id == sessionID; }, 10000))
            << "the undo brings the session back; the notice: " << test::taskNoticeText(calendarPage).toStdString();
        ASSERT_TRUE(waitUntil(outboxSent, 20000));
        EXPECT_TRUE(waitUntil([&] { return schedule->status()->isEmpty(); }, 10000)) << "nothing waits or failed once sent";
    } else if (step == QLatin1String("freed-time")) {
        // Ticked once the calendar beside the list has read both sessions: the task planned later
        // frees time, the one whose session is over does not.
        QListWidgetItem *workRow = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (workRow = itemNamed(sidebar, QStringLiteral("tasks.sidebar.list.%1").arg(work))) != nullptr; }, 20000));
        QTest::mouseClick(sidebar->viewport(), Qt::LeftButton, {}, sidebar->visualItemRect(workRow).center());
        auto *week = page->findChild<QAbstractButton *>(QStringLiteral("tasks.week-calendar"));
        ASSERT_TRUE(week && week->isVisible());
        QTest::mouseClick(week, Qt::LeftButton);
        calendar::TasksCalendarPane *pane = page->calendarPane();
        ASSERT_TRUE(waitUntil([&] { return weekSettled(page); }, 5000));
        calendar::CalendarNavigationState::shared().setMode(calendar::CalendarViewMode::week);
        calendar::CalendarPlanningModel *planning = pane->model().planningSource();
        ASSERT_TRUE(planning);
        // Pairs each task with the name of the value that holds its session's time: the expenses'
        // session is over, the report's is still to come.
        const auto cases = {std::pair{QString::fromLatin1(kExpensesID), "OSTREL_TASKS_ENDED"},
                            std::pair{QString::fromLatin1(kReportID), "OSTREL_TASKS_LATER"}};
        for (const auto &[taskID, key] : cases) {
            // The two sessions can lie in different weeks, so the pane is set to each in turn and
            // the session waited for before moving on. Unless both have been read, the notice
            // could not tell time that is freed from time already past.
            pane->model().setAnchorDate(Date::fromUnixSeconds(lifeValue(key).toDouble()));
            // taskID comes from a structured binding, which not every compiler lets a lambda
            // capture by default. The init capture makes it an ordinary reference.
            ASSERT_TRUE(waitUntil([&, &taskID = taskID] { return !planning->sessionsForTask(taskID).empty(); }, 20000))
                << "the calendar read the session of " << taskID.toStdString();
        }
        for (const auto &[title, shown] : {std::pair{QStringLiteral("File expenses"), Strings::Tasks::taskCompleted()},
                                           std::pair{QStringLiteral("Write report"), Strings::App::taskCompletedFutureTimeFreed()}}) {
            QPoint at;
            // The checkbox is located anew for each title, since completing the first task can
            // take its row away and move the other one up.
            ASSERT_TRUE(settledCheckbox(rows, title, at)) << title.toStdString() << " kept moving";
            ASSERT_NO_FATAL_FAILURE(xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                                             QStringLiteral("click"), QStringLiteral("1")}));
            QString seen;
            // `seen` keeps the last text that was not empty, so the message can still quote a
            // notice that has gone. On the second round the first task's notice may still be up;
            // it does not match, and the wait goes on until the right one comes.
            EXPECT_TRUE(waitUntil([&, &shown = shown] {
                if (const QString text = test::taskNoticeText(page); !text.isEmpty())
                    seen = text;
                return seen == shown;
            }, 10000)) << title.toStdString() << " showed \"" << seen.toStdString() << '"';
            ASSERT_TRUE(waitUntil(outboxSent, 20000));
        }
    }
}

} // namespace ostrel::test::tasks_life
