// A person's tasks across an offline stretch and restarts: each life is this program started again
// as the application (its real window, offscreen), typed into and clicked with key and mouse
// events. The parent seeds the service, stops and starts it between lives and reads it at the end.

#include "tests/e2e/notes/TasksLife.h"
#include "tests/support/EventLoopWait.h"
#include "tests/support/TaskNotice.h"

#include "Ostrel/Design/RowTitle.h"

namespace ostrel::test::tasks_life {
namespace {

// ---- one life of the program (the child) ----

TEST(TasksLife, Run)
{
    // The parent's life() puts the step's name in this variable before it starts the program
    // again. In an ordinary run of the test program the value is empty, so the test ends as
    // skipped instead of opening a window with no step to play and no account to sign in with.
    const QString step = lifeValue("OSTREL_TASKS_LIFE");
    if (step.isEmpty())
        GTEST_SKIP() << "started by TasksEndToEnd only";
    ProgramLife life;
    // A fatal assertion inside a called function returns from that function alone. The wrapper
    // also ends this body when the start fails, so the code below never asks for the window of a
    // program that did not come up. The same holds for the other wrapped calls in this file.
    ASSERT_NO_FATAL_FAILURE(life.start(lifeValue("OSTREL_TASKS_EMAIL"), lifeValue("OSTREL_TASKS_PASSWORD"), QSize(1300, 800)));
    app::MainWindow *window = life.window();
    window->shell()->state().switchSection(AppSection::tasks);
    TasksPage *page = nullptr;
    // The page may appear some time after the section is switched, so it is polled for up to 20
    // seconds. The assignment inside the predicate leaves the pointer set once the wait succeeds,
    // and the assertion keeps a null page from being dereferenced on the next line.
    ASSERT_TRUE(waitUntil([&] { return (page = shownPage<TasksPage>(window)) != nullptr; }, 20000));
    TasksPageModel &model = page->model();
    auto *sidebar = page->findChild<QListWidget *>(QStringLiteral("tasks.sidebar"));
    auto *rows = page->findChild<QListWidget *>(QStringLiteral("tasks.list"));
    auto *field = page->findChild<QuickAddField *>(QStringLiteral("tasks.quick-add"));
    auto *search = page->findChild<QLineEdit *>(QStringLiteral("tasks.search"));
    auto *error = page->findChild<QLabel *>(QStringLiteral("tasks.error"));
    // findChild gives null when no child has both the name and the type asked for. Checking the
    // five together here lets the steps below use them without a check of their own; a widget
    // renamed in the page stops each life at this line.
    ASSERT_TRUE(sidebar && rows && field && search && error);
    // Each test of the parent creates a list named Work before its first life, so this wait fits
    // every step. With the service stopped, the list can come only from what an earlier life kept
    // on disk, which is why the offline lives follow one that ran online. The dereference below
    // relies on this wait.
    ASSERT_TRUE(waitUntil([&] { return listIDNamed(model, QStringLiteral("Work")).has_value(); }, 20000));
    const std::int64_t work = *listIDNamed(model, QStringLiteral("Work"));

    // Clicks the field for focus and types, but leaves Return to the caller, so that the chips can
    // be looked at before the task is made. The text is added to what the field already holds,
    // which is why callers wait for an empty field before they type the next line.
    const auto typeTask = [&](const QString &line) {
        QTest::mouseClick(field, Qt::LeftButton);
        QTest::keyClicks(field, line);
    };
    // Hands the calendar steps what was looked up here. It holds pointers to locals of this body,
    // the life and the model among them, so it must not be kept beyond the call that receives it,
    // and that call has to come before the life quits.
    TasksLifeWindow lifeWindow{&life, window, page, &model, sidebar, rows, field, search, error, work};

    // One branch plays per life. A step with no branch here, such as calendar-page or follow-ups,
    // passes through the whole chain and is played by calendarSteps further down. A step name
    // misspelt in the parent would match nothing in this chain either.
    if (step == QLatin1String("online")) {
        // Quick add with its chips: the list and the tag as chips, the date and the priority on
        // the capture row's buttons.
        typeTask(QStringLiteral("Call Ann tomorrow 9am #Work !high @ops"));
        // Text for failure messages. The stream after an assertion is evaluated only when the
        // assertion fails, so this describes the field, the chips and the lists as they are at
        // that moment, not as they were when the wait began.
        const auto shownChips = [&] {
            QStringList ids;
            for (const QuickAddChip &c : page->spec().chips)
                ids << c.objectName;
            return (model.quickAdd().newTaskTitle() + QStringLiteral(" | ") + field->text() + QStringLiteral(" | ") + ids.join(',')
                    + QStringLiteral(" | lists %1 expanded %2 state %3")
                          .arg(model.lists().size())
                          .arg(page->capture()->expanded())
                          .arg(int(QGuiApplication::applicationState()))).toStdString();
        };
        // The list chip doubles as the sign that the typed line has been read. The checks after it
        // look once, without waiting, and so have to stay below this wait.
        ASSERT_TRUE(waitUntil([&] { return chip(page, QStringLiteral("tasks.quick-add.chip.list")) != nullptr; }, 5000))
            << shownChips();
        EXPECT_TRUE(chip(page, QStringLiteral("tasks.quick-add.chip.tag.ops")));
        // The word "!high" in the line ends up as the button's text. After this life the parent
        // reads the same choice from the service as priority 3.
        EXPECT_EQ(page->capture()->priorityButton()->text(), QStringLiteral("High"));
        // Checks only that the button has left its resting label. The text for "tomorrow 9am"
        // depends on the day of the run, so no fixed string is compared; the parent checks that a
        // due time was stored.
        EXPECT_NE(page->capture()->dueButton()->text(), QStringLiteral("Due date"));
        QTest::keyClick(field, Qt::Key_Return);
        // Both halves are needed. The field empties when the line is taken, while the change may
        // still be waiting to go out; the next part starts only when the outbox has nothing left
        // to send.
        ASSERT_TRUE(waitUntil([&] { return field->text().isEmpty() && outboxSent(); }, 20000));

        // A list that does not exist yet: its chip makes it.
        typeTask(QStringLiteral("Buy milk #Errands"));
        QWidget *newList = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (newList = chip(page, QStringLiteral("tasks.quick-add.chip.new-list"))) != nullptr; }, 5000));
        // Once the row has laid the chip out where a person sees it.
        QTest::qWait(300);
        // Looked up again because the event loop ran during the pause. The page may have replaced
        // its chips meanwhile, and the pointer found before the pause could then belong to a
        // deleted widget.
        ASSERT_TRUE((newList = chip(page, QStringLiteral("tasks.quick-add.chip.new-list"))) != nullptr);
        // On its label, the chip's button (not its remove control).
        auto *makeList = newList->findChild<QAbstractButton *>(QStringLiteral("quickAddChip.content"));
        ASSERT_TRUE(makeList);
        // A third of the way along and half way down: on a button 90 wide and 24 high that is the
        // point (30, 12). Measuring from the button's own size keeps the click on the label
        // whatever the font makes of its width.
        QTest::mouseClick(makeList, Qt::LeftButton, {}, QPoint(makeList->width() / 3, makeList->height() / 2));
        ASSERT_TRUE(waitUntil([&] { return listIDNamed(model, QStringLiteral("Errands")).has_value(); }, 20000));
        // Return is held back until the chip for a new list has become the chip for an existing
        // one. The task then goes into Errands, and the confirmation further down counts on that
        // one task being there.
        ASSERT_TRUE(waitUntil([&] { return chip(page, QStringLiteral("tasks.quick-add.chip.list")) != nullptr; }, 5000))
            << shownChips();
        QTest::keyClick(field, Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return field->text().isEmpty() && outboxSent(); }, 20000));

        // The new list renamed in place, then deleted after its confirmation.
        const std::int64_t errands = *listIDNamed(model, QStringLiteral("Errands"));
        QListWidgetItem *row = nullptr;
        // A list's sidebar row is named after the list's id, not its title: id 7 gives
        // "tasks.sidebar.list.7". The same name therefore finds the row both before and after the
        // rename.
        ASSERT_TRUE(waitUntil([&] { return (row = itemNamed(sidebar, QStringLiteral("tasks.sidebar.list.%1").arg(errands))) != nullptr; }, 5000));
        renameInSidebar(sidebar, row, QStringLiteral("Shopping"));
        // An empty optional never equals a number, so this waits until the name Shopping exists
        // and belongs to the id that was Errands. A second list made under the new name would not
        // satisfy it.
        ASSERT_TRUE(waitUntil([&] { return listIDNamed(model, QStringLiteral("Shopping")) == errands && outboxSent(); }, 20000));
        // The rename may have made the sidebar build its items anew, so the row is fetched again
        // before the menu is opened on it rather than reusing the earlier pointer.
        ASSERT_TRUE(waitUntil([&] { return (row = itemNamed(sidebar, QStringLiteral("tasks.sidebar.list.%1").arg(errands))) != nullptr; }, 5000));
        pickFromSidebarMenu(sidebar, row, QStringLiteral("Delete"));
        AppDialogPresentation *box = nullptr;
        // The dialog is found by name and must also be visible: the object can exist before it is
        // shown, and its texts and its confirm button are used right after this wait.
        ASSERT_TRUE(waitUntil([&] { return (box = page->findChild<AppDialogPresentation *>(QStringLiteral("tasks.delete-list"))) && box->isVisible(); }, 5000));
        QStringList texts;
        // The texts of all the labels are gathered, so the check does not depend on which label of
        // the dialog carries the warning. The count of one in the expected sentence is the milk
        // task added above.
        for (const QLabel *label : box->findChildren<QLabel *>())
            texts << label->text();
        EXPECT_TRUE(texts.contains(QStringLiteral("This will also delete its 1 open task."))) << texts.join('|').toStdString();
        QTest::mouseClick(box->findChild<QAbstractButton *>(QStringLiteral("tasks.delete-list.confirm")), Qt::LeftButton);
        // The list's name being gone from the model is not enough by itself; with the outbox sent
        // as well, the parent can later read the service and find neither the list nor its task.
        ASSERT_TRUE(waitUntil([&] { return !listIDNamed(model, QStringLiteral("Shopping")) && outboxSent(); }, 20000));

        // The tag renamed in place, then deleted after its confirmation. The rows are busy until
        // the rename is done.
        ASSERT_TRUE(waitUntil([&] { return (row = itemNamed(sidebar, QStringLiteral("tasks.sidebar.tag.ops"))) != nullptr; }, 20000));
        // Unlike a list's row, a tag's row is named after the tag itself, so the renamed tag is
        // looked for below under a new name: "tasks.sidebar.tag.ops" becomes
        // "tasks.sidebar.tag.operations".
        renameInSidebar(sidebar, row, QStringLiteral("operations"));
        // The renamed row can be there while it is still disabled. The menu is opened only once
        // the enabled flag is back, because a disabled row would not take the click as a person's
        // click on a ready row does.
        ASSERT_TRUE(waitUntil([&] {
            row = itemNamed(sidebar, QStringLiteral("tasks.sidebar.tag.operations"));
            return row && (row->flags() & Qt::ItemIsEnabled);
        }, 20000));
        pickFromSidebarMenu(sidebar, row, QStringLiteral("Delete"));
        ASSERT_TRUE(waitUntil([&] { return (box = page->findChild<AppDialogPresentation *>(QStringLiteral("tasks.delete-tag"))) && box->isVisible(); }, 5000));
        EXPECT_EQ(box->windowTitle(), QStringLiteral("Delete tag \u201Coperations\u201D?"));
        QTest::mouseClick(box->findChild<QAbstractButton *>(QStringLiteral("tasks.delete-tag.confirm")), Qt::LeftButton);
        // This wait watches the sidebar alone. That the deletion has also been sent is covered by
        // the outbox check just before the life quits, which applies to this step.
        ASSERT_TRUE(waitUntil([&] { return !itemNamed(sidebar, QStringLiteral("tasks.sidebar.tag.operations")); }, 20000));

        // A search without the accent finds the task with its parent.
        QListWidgetItem *workRow = itemNamed(sidebar, QStringLiteral("tasks.sidebar.list.%1").arg(work));
        ASSERT_TRUE(workRow);
        // An item view takes its mouse events on its viewport, and visualItemRect answers in the
        // viewport's coordinates. Sending the click to the list widget itself would put it in the
        // wrong coordinate system. The other sidebar and row clicks follow the same pattern.
        QTest::mouseClick(sidebar->viewport(), Qt::LeftButton, {}, sidebar->visualItemRect(workRow).center());
        QTest::mouseClick(search, Qt::LeftButton);
        QTest::keyClicks(search, QStringLiteral("cafe"));
        // The parent stored this title with its accent and as a subtask of "Weekend plans". The
        // search typed without the accent must therefore match the subtask and bring in a parent
        // whose own title does not contain the word.
        ASSERT_TRUE(waitUntil([&] { return itemTitled(rows, QStringLiteral("Café with Ann")) != nullptr; }, 20000));
        EXPECT_TRUE(itemTitled(rows, QStringLiteral("Weekend plans"))) << "the parent shows with its subtask";
        // This task is in the same list and was made earlier in this life, so its absence shows
        // that the rows were narrowed by the search and not merely loaded.
        EXPECT_FALSE(itemTitled(rows, QStringLiteral("Call Ann")));
    } else if (step == QLatin1String("offline")) {
        // The service is gone: the last rows and lists come from the cache, with no error line.
        ASSERT_TRUE(waitUntil([&] { return itemTitled(rows, QStringLiteral("Call Ann")) != nullptr; }, 20000));
        // An error line would come only after a read had failed, which takes a moment. Without the
        // pause, the check for a hidden line could pass before the failure had a chance to show.
        QTest::qWait(1000);
        EXPECT_FALSE(error->isVisible()) << error->text().toStdString();
        EXPECT_TRUE(itemNamed(sidebar, QStringLiteral("tasks.sidebar.list.%1").arg(work)));
        typeTask(QStringLiteral("Offline idea #Work"));
        QTest::keyClick(field, Qt::Key_Return);
        // The opposite of the online wait: the field must empty while the queue keeps the change.
        // The life then quits with it unsent, and the later sync life has to find it on disk and
        // send it.
        ASSERT_TRUE(waitUntil([&] { return field->text().isEmpty() && !OpHub::shared().queue().empty(); }, 20000));
    } else if (step == QLatin1String("commands")) {
        // Two picked rows copied as a checklist that another program reads; a parent ticked with
        // its two open subtasks, all done on the service, and Ctrl+Z reopens them.
        QListWidgetItem *workRow = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (workRow = itemNamed(sidebar, QStringLiteral("tasks.sidebar.list.%1").arg(work))) != nullptr; }, 20000));
        QTest::mouseClick(sidebar->viewport(), Qt::LeftButton, {}, sidebar->visualItemRect(workRow).center());
        QListWidgetItem *alpha = nullptr;
        QListWidgetItem *beta = nullptr;
        // The rows' positions are read after this wait and turned into screen points. Taking them
        // while rows are still arriving could leave a point on a different row once the list has
        // settled.
        ASSERT_TRUE(waitUntil([&] {
            alpha = itemTitled(rows, QStringLiteral("Alpha"));
            beta = itemTitled(rows, QStringLiteral("Beta"));
            return alpha && beta && itemTitled(rows, QStringLiteral("Trip")) && itemTitled(rows, QStringLiteral("Tickets"));
        }, 20000));
        // On the rows' padding before the check box: a click on a title would edit it.
        const auto rowPoint = [&](QListWidgetItem *item) {
            // The rectangle is in the viewport's coordinates, while xdotool moves the pointer on
            // the screen, hence the conversion. For a row at x 0, y 40 and 32 high, the point
            // before conversion is (8, 55): eight in from the left edge and half way down.
            const QRect r = rows->visualItemRect(item);
            return onScreen(rows->viewport(), QPoint(r.left() + 8, r.center().y()));
        };
        const QPoint a = rowPoint(alpha);
        const QPoint b = rowPoint(beta);
        // One command plays the whole gesture: a plain click picks Alpha, a click with Control
        // held adds Beta, then Ctrl+C copies. The sleeps keep the clicks and key changes apart; if
        // the Control key were released before the second click had been delivered, Beta would
        // replace Alpha instead of joining it.
        ASSERT_NO_FATAL_FAILURE(xdotool({QStringLiteral("mousemove"), QString::number(a.x()), QString::number(a.y()), QStringLiteral("click"),
                                         QStringLiteral("1"), QStringLiteral("sleep"), QStringLiteral("0.3"), QStringLiteral("mousemove"),
                                         QString::number(b.x()), QString::number(b.y()), QStringLiteral("keydown"), QStringLiteral("Control_L"),
                                         QStringLiteral("sleep"), QStringLiteral("0.2"), QStringLiteral("click"), QStringLiteral("1"),
                                         QStringLiteral("sleep"), QStringLiteral("0.2"), QStringLiteral("keyup"), QStringLiteral("Control_L"),
                                         QStringLiteral("sleep"), QStringLiteral("0.3"), QStringLiteral("key"), QStringLiteral("ctrl+c")}));
        QProcess reader;
        reader.start(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")});
        // The wait keeps this program's event loop turning. Under X11 the program that owns the
        // clipboard hands over the text when asked, so a blocking wait here would leave xclip
        // waiting for an answer that this same thread has to give. If xclip never started, the
        // state is also NotRunning and the empty text fails the comparison below.
        ASSERT_TRUE(waitUntil([&] { return reader.state() == QProcess::NotRunning; }, 10000));
        const QString pasted = QString::fromUtf8(reader.readAllStandardOutput());
        // The expected text fixes the format: one unticked checklist line per row, in the order of
        // the list, with a line break between the two and none at the end.
        EXPECT_EQ(pasted, QStringLiteral("- [ ] Alpha\n- [ ] Beta")) << reader.readAllStandardError().toStdString();

        // The parent's checkbox, at the row's leading edge.
        QListWidgetItem *trip = itemTitled(rows, QStringLiteral("Trip"));
        // Asks the delegate for the box instead of guessing an offset. The row's depth is passed
        // along with its rectangle, so the click follows the drawing if the indentation or the
        // size of the box changes.
        const QRectF tripBox = TaskRowDelegate::checkboxRect(QRectF(rows->visualItemRect(trip)), trip->data(TaskRowDelegate::rowDepthRole).toInt());
        const QPoint box = onScreen(rows->viewport(), tripBox.center().toPoint());
        ASSERT_NO_FATAL_FAILURE(xdotool({QStringLiteral("mousemove"), QString::number(box.x()), QString::number(box.y()),
                                         QStringLiteral("click"), QStringLiteral("1")}));
        // Reads the service itself, not the model, which may show a change before it is sent. A
        // fresh access token is asked for on each call, as the function is polled and the session
        // may be renewed in between. A title that is not in the answer counts as not done.
        const auto doneOnService = [&](const QString &title) {
            const QString token = runTask(AuthClient::shared().validAccessToken());
            for (const QJsonValue &v : callService("GET", QUrl(lifeValue("OSTREL_TASKS_SERVER") + QStringLiteral("/api/tasks")), token).toArray())
                if (v.toObject().value(QStringLiteral("title")).toString() == title)
                    return v.toObject().value(QStringLiteral("done")).toBool();
            return false;
        };
        // The three titles must all be done while only the parent was ticked, which shows that the
        // completion went down to both subtasks and reached the service.
        ASSERT_TRUE(waitUntil([&] {
            return outboxSent() && doneOnService(QStringLiteral("Trip")) && doneOnService(QStringLiteral("Tickets"))
                && doneOnService(QStringLiteral("Hotel"));
        }, 20000)) << "the parent and its two open subtasks are done";
        // The key press from xdotool goes to whatever has the focus. Giving it to the rows makes
        // Ctrl+Z act on the tasks and not as a text undo in a field.
        rows->setFocus();
        ASSERT_NO_FATAL_FAILURE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+z")}));
        ASSERT_TRUE(waitUntil([&] {
            return outboxSent() && !doneOnService(QStringLiteral("Trip")) && !doneOnService(QStringLiteral("Tickets"))
                && !doneOnService(QStringLiteral("Hotel"));
        }, 20000)) << "Ctrl+Z reopens all three";

        // Deleted with its subtasks and undone within the window: nothing reaches the service;
        // deleted again: the whole subtree is gone from it.
        const auto onService = [&](const QString &title) {
            // The same read as in doneOnService, but it asks whether the task exists at all,
            // whatever its state. A deletion can be told only in this way, as doneOnService
            // answers false for an open task and for a missing one alike.
            const QString token = runTask(AuthClient::shared().validAccessToken());
            for (const QJsonValue &v : callService("GET", QUrl(lifeValue("OSTREL_TASKS_SERVER") + QStringLiteral("/api/tasks")), token).toArray())
                if (v.toObject().value(QStringLiteral("title")).toString() == title)
                    return true;
            return false;
        };
        // Used twice, so it finds the row anew each time: after the undo, the item for Trip need
        // not be the one that was deleted. Its assertions return from the lambda alone, and for
        // that reason both calls are wrapped.
        const auto pressDeleteOnTrip = [&] {
            QListWidgetItem *row = nullptr;
            ASSERT_TRUE(waitUntil([&] { return (row = itemTitled(rows, QStringLiteral("Trip"))) != nullptr; }, 10000));
            const QPoint at = rowPoint(row);
            ASSERT_NO_FATAL_FAILURE(xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"),
                                             QStringLiteral("1"), QStringLiteral("sleep"), QStringLiteral("0.3"), QStringLiteral("key"),
                                             QStringLiteral("Delete")}));
        };
        ASSERT_NO_FATAL_FAILURE(pressDeleteOnTrip());
        QAbstractButton *undo = nullptr;
        // Waits for the button and for the row to be gone together. The time allowed is short
        // because the notice itself goes away after a few seconds and the click must land before
        // that.
        ASSERT_TRUE(waitUntil([&] {
            return (undo = test::taskNoticeButton(page)) && undo->isVisible() && !itemTitled(rows, QStringLiteral("Trip"));
        }, 5000));
        const QPoint undoAt = onScreen(undo, undo->rect().center());
        ASSERT_NO_FATAL_FAILURE(xdotool({QStringLiteral("mousemove"), QString::number(undoAt.x()), QString::number(undoAt.y()),
                                         QStringLiteral("click"), QStringLiteral("1")}));
        ASSERT_TRUE(waitUntil([&] { return itemTitled(rows, QStringLiteral("Trip")) != nullptr; }, 5000));
        // The notice lasts five seconds, so six take the check past the end of the undo window. A
        // deletion that had only been postponed, and not taken back, would have been sent by then
        // and the next checks would find the tasks missing.
        QTest::qWait(6000);
        EXPECT_TRUE(outboxSent());
        EXPECT_TRUE(onService(QStringLiteral("Trip")) && onService(QStringLiteral("Tickets")) && onService(QStringLiteral("Hotel")));
        ASSERT_NO_FATAL_FAILURE(pressDeleteOnTrip());
        // This time nobody clicks Undo. The 20 seconds cover the undo window and the sending after
        // it, and both subtasks must go along with their parent.
        ASSERT_TRUE(waitUntil([&] {
            return outboxSent() && !onService(QStringLiteral("Trip")) && !onService(QStringLiteral("Tickets")) && !onService(QStringLiteral("Hotel"));
        }, 20000)) << "the subtree goes after the undo window";
    } else if (step == QLatin1String("notes") || step == QLatin1String("notes-again")) {
        // Offline: notes typed in the detail's editor for one task, then at once another task
        // opened and typed into; the next start, still offline, shows them again.
        QListWidgetItem *workRow = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (workRow = itemNamed(sidebar, QStringLiteral("tasks.sidebar.list.%1").arg(work))) != nullptr; }, 20000));
        QTest::mouseClick(sidebar->viewport(), Qt::LeftButton, {}, sidebar->visualItemRect(workRow).center());
        // Opens a task by its row and returns only when the model has it selected. The id comes
        // from the row, so the wait also shows that the click landed on the row that was meant and
        // not on a neighbour.
        const auto open = [&](const QString &title) {
            QListWidgetItem *row = nullptr;
            ASSERT_TRUE(waitUntil([&] { return (row = itemTitled(rows, title)) != nullptr; }, 20000)) << title.toStdString();
            // The row's task id (its role after the kind, list, tag roles).
            const QString id = row->data(Qt::UserRole + 4).toString();
            const QRect r = rows->visualItemRect(row);
            // On the row's padding: a click on its title would edit it.
            QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, QPoint(r.left() + 8, r.center().y()));
            ASSERT_TRUE(waitUntil([&] { return model.selectedTaskID() == id; }, 5000)) << title.toStdString();
        };
        VeskEditor *editor = nullptr;
        ASSERT_NO_FATAL_FAILURE(open(QStringLiteral("Alpha")));
        // The editor is looked up once, after the first task is opened, and the same pointer
        // serves the second task too: opening Beta swaps the document inside the editor.
        ASSERT_TRUE(waitUntil([&] { return (editor = page->findChild<VeskEditor *>(QStringLiteral("tasks.detail.notes"))) && editor->isVisible(); }, 20000))
            << "the detail's notes are the editor";
        VeskEditorCoordinator *coordinator = editor->coordinator();
        // Asks the page in the web view for its text, so the checks see what the editor really
        // holds and not what the program believes it was given. The answer comes asynchronously,
        // and runTask waits for it.
        const auto pageText = [&] { return runTask(editor->webView()->pageView()->evaluateAwaited(QStringLiteral("window.vesk.markdown()"))).toString(); };
        // Being ready is not enough: the document must also be Alpha's, whose id the parent set to
        // A1. Keys sent earlier could be lost or go into whatever the editor held before. The long
        // limit leaves time for the web page to load.
        ASSERT_TRUE(waitUntil([&] { return coordinator->ready() && coordinator->contentDocID() == QLatin1String("A1"); }, 30000));
        if (step == QLatin1String("notes-again")) {
            // The service has been stopped since before these words were typed, so the text can
            // come only from what the previous life kept on disk.
            ASSERT_TRUE(waitUntil([&] { return pageText() == QStringLiteral("Alpha plan"); }, 10000)) << pageText().toStdString();
            ASSERT_NO_FATAL_FAILURE(open(QStringLiteral("Beta")));
            // The id and the text are waited for together. Looking at the text alone could catch
            // Alpha's words still on the page while the swap to Beta is under way.
            ASSERT_TRUE(waitUntil([&] { return coordinator->contentDocID() == QLatin1String("B1") && pageText() == QStringLiteral("Beta budget"); }, 10000))
                << pageText().toStdString();
        } else {
            const auto type = [&](const QString &text) {
                // The caret at the end of the text, as after a click below it.
                runTask(editor->webView()->pageView()->evaluateAwaited(QStringLiteral("window.vesk.editor.commands.focus('end')")));
                // Gives the focus set inside the page time to take effect before the first key
                // arrives; a key sent too early could be dropped or land elsewhere in the text.
                QTest::qWait(200);
                // Qt's web view takes its keyboard input through an inner widget, its focus proxy,
                // so keys sent to the view itself would not reach the page. The 15 milliseconds
                // between keys let the page take them one at a time.
                QTest::keyClicks(editor->webView()->focusProxy(), text, Qt::NoModifier, 15);
            };
            ASSERT_NO_FATAL_FAILURE(type(QStringLiteral("Alpha plan")));
            // There is deliberately no pause after the typing. Alpha's last words have to be kept
            // under Alpha's id although another task is opened at once; a wait here would let an
            // ordinary save finish first and the case would no longer be played.
            ASSERT_NO_FATAL_FAILURE(open(QStringLiteral("Beta")));
            // The new id alone does not end the swap. Typing while it is still in flight could put
            // Beta's words into a document that is about to be replaced.
            ASSERT_TRUE(waitUntil([&] { return coordinator->contentDocID() == QLatin1String("B1") && !coordinator->swapInFlight(); }, 10000));
            ASSERT_NO_FATAL_FAILURE(type(QStringLiteral("Beta budget")));
            // With the service stopped, the notes stay pending, which is what makes them readable
            // here. The two entries share a kind and differ in the task's id, so a mix-up during
            // the switch would show as the wrong text under one of them.
            ASSERT_TRUE(waitUntil([&] {
                return SaveHub::shared().pendingContent(SaveHub::Kind::taskDetail, QStringLiteral("A1")) == QStringLiteral("Alpha plan")
                    && SaveHub::shared().pendingContent(SaveHub::Kind::taskDetail, QStringLiteral("B1")) == QStringLiteral("Beta budget");
            }, 20000)) << "both are kept, each for its own task";
        }
    } else if (step == QLatin1String("daily")) {
        // A daily task with a reminder ticked: its next occurrence shows, and the reminder moved to it.
        QListWidgetItem *workRow = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (workRow = itemNamed(sidebar, QStringLiteral("tasks.sidebar.list.%1").arg(work))) != nullptr; }, 20000));
        QTest::mouseClick(sidebar->viewport(), Qt::LeftButton, {}, sidebar->visualItemRect(workRow).center());
        QListWidgetItem *standUp = nullptr;
        // Both rows read and nothing in flight: a later answer that re-lays the rows would move
        // the box from under the click.
        ASSERT_TRUE(waitUntil([&] {
            return itemTitled(rows, QStringLiteral("Stand-up")) && itemTitled(rows, QStringLiteral("Alpha")) && outboxSent();
        }, 20000));
        QTest::qWait(300);
        standUp = itemTitled(rows, QStringLiteral("Stand-up"));
        ASSERT_TRUE(standUp);
        const QString daily = QStringLiteral("D1");
        TaskReminder reminder;
        reminder.leadMinutes = 15;
        // The reminder is put straight into the store, keyed by the task's id. It has to be there
        // before the tick, as the check below is that completing the task moves it from this id to
        // the next occurrence's.
        ReminderStore::shared().setReminder(reminder, daily);
        // The row's done box, where the row draws it.
        const QRectF box = TaskRowDelegate::checkboxRect(QRectF(rows->visualItemRect(standUp)), standUp->data(TaskRowDelegate::rowDepthRole).toInt());
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, box.center().toPoint());
        const auto doneTitles = [&] {
            QStringList titles;
            for (const TaskOut &t : model.tasks())
                if (t.done)
                    titles << t.id + QLatin1Char(' ') + t.title;
            return titles.join(QStringLiteral(", ")).toStdString();
        };
        // Both outcomes count: the completed task may still be in the rows marked as done, or may
        // already have left them. Waiting for just one would make the test depend on how quickly
        // the rows are read again.
        ASSERT_TRUE(waitUntil([&] {
            const auto ticked = std::find_if(model.tasks().begin(), model.tasks().end(), [&](const TaskOut &t) { return t.id == daily; });
            return ticked == model.tasks().end() || ticked->done;
        }, 5000)) << "the tick took (done or gone from the rows); done: " << doneTitles();
        // The next occurrence has the same title as the ticked task, so it is told apart by its id
        // and by being open. The result stays empty until such a task has reached the model.
        const auto nextOccurrence = [&]() -> std::optional<QString> {
            for (const TaskOut &t : model.tasks())
                if (t.title == QLatin1String("Stand-up") && t.id != daily && !t.done)
                    return t.id;
            return std::nullopt;
        };
        ASSERT_TRUE(waitUntil([&] { return nextOccurrence() && outboxSent(); }, 20000))
            << "the next occurrence shows; done: " << doneTitles() << (outboxSent() ? "" : "; the outbox still holds changes");
        // The model can know the next occurrence before the list draws it, and a row with this
        // title could still be the ticked one. Comparing the id held by the row settles which of
        // the two is shown.
        ASSERT_TRUE(waitUntil([&] {
            QListWidgetItem *row = itemTitled(rows, QStringLiteral("Stand-up"));
            return row && row->data(Qt::UserRole + 4).toString() == *nextOccurrence();
        }, 10000)) << "its row is the next occurrence's";
        // The pair of checks tells a move from a copy: the new id must have a reminder and the old
        // one must have none.
        EXPECT_TRUE(ReminderStore::shared().reminder(*nextOccurrence()).has_value()) << "the reminder moved";
        EXPECT_FALSE(ReminderStore::shared().reminder(daily).has_value());

        // A row renamed in place: F2, the new title, Return, which opens a new row below for the
        // next task; the row after that is left empty and goes.
        QListWidgetItem *alpha = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (alpha = itemTitled(rows, QStringLiteral("Alpha"))) != nullptr; }, 10000));
        const QRect alphaRect = rows->visualItemRect(alpha);
        // On the row's padding: a click on its title would edit it at once.
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, QPoint(alphaRect.left() + 8, alphaRect.center().y()));
        rows->setFocus();
        QTest::keyClick(rows, Qt::Key_F2);
        RowTitle *editor = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (editor = rows->viewport()->findChild<RowTitle *>()) != nullptr && editor->isVisible(); }, 5000));
        // Selects the old title so that the typing replaces it; otherwise the new words would be
        // put in beside "Alpha" at the caret.
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("Alpha renamed"));
        QTest::keyClick(editor, Qt::Key_Return);
        // Finds the editor that Return has just opened. An earlier editor may still be among the
        // viewport's children, so the known ones are passed in and left out; the pointers are only
        // compared, never followed, which matters if one has been deleted meanwhile.
        const auto emptyEditor = [&](std::initializer_list<RowTitle *> besides) -> RowTitle * {
            for (RowTitle *e : rows->viewport()->findChildren<RowTitle *>())
                if (std::find(besides.begin(), besides.end(), e) == besides.end() && e->isVisible() && e->toPlainText().isEmpty())
                    return e;
            return nullptr;
        };
        RowTitle *next = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (next = emptyEditor({editor})) != nullptr; }, 5000)) << "Return opens a new row below";
        QTest::keyClicks(next, QStringLiteral("Gamma"));
        QTest::keyClick(next, Qt::Key_Return);
        RowTitle *third = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (third = emptyEditor({editor, next})) != nullptr; }, 5000));
        // Leaves the third row with nothing typed into it. Gamma was already entered with Return,
        // so giving up this empty row must not take the earlier title with it, as the next wait
        // confirms.
        QTest::keyClick(third, Qt::Key_Escape);
        // Both titles must be in the model in the same pass and the outbox must be sent, since the
        // parent reads the renamed task and the new one from the service as soon as this life
        // ends.
        ASSERT_TRUE(waitUntil([&] {
            bool renamed = false, gamma = false;
            for (const TaskOut &t : model.tasks()) {
                renamed = renamed || t.title == QLatin1String("Alpha renamed");
                gamma = gamma || t.title == QLatin1String("Gamma");
            }
            return renamed && gamma && outboxSent();
        }, 20000));
    } else if (step == QLatin1String("drag")) {
        // A row let go over the middle of another goes under it; a row dragged onto a sidebar
        // list moves there with a notice, whose Undo brings it back where it was.
        QListWidgetItem *workRow = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (workRow = itemNamed(sidebar, QStringLiteral("tasks.sidebar.list.%1").arg(work))) != nullptr; }, 20000));
        QTest::mouseClick(sidebar->viewport(), Qt::LeftButton, {}, sidebar->visualItemRect(workRow).center());
        ASSERT_TRUE(waitUntil([&] {
            return itemTitled(rows, QStringLiteral("Alpha")) && itemTitled(rows, QStringLiteral("Beta")) && itemTitled(rows, QStringLiteral("Gamma"));
        }, 20000));
        // Gives back a copy, so the result stays usable when the model reads its tasks again. It
        // is empty if neither the rows in view nor the index has the title, and callers test for
        // that before they read a field.
        const auto taskNamed = [&](const QString &title) -> std::optional<TaskOut> {
            // The rows of the list in view first: the index of all tasks catches up later.
            for (const TaskOut &t : model.tasks())
                if (t.title == title)
                    return t;
            for (const TaskOut &t : model.allTasksIndex())
                if (t.title == title)
                    return t;
            return std::nullopt;
        };
        const auto shownOrder = [&] { return shownTitles(rows); };
        const QRect gammaRect = rows->visualItemRect(itemTitled(rows, QStringLiteral("Gamma")));
        const QRect alphaRect = rows->visualItemRect(itemTitled(rows, QStringLiteral("Alpha")));
        // Let go at the middle of Alpha's height, where a drop means "under this row". The today
        // step lets go near the top edge of a row instead, and there the same gesture means "above
        // it".
        ASSERT_NO_FATAL_FAILURE(dragOnScreen(onScreen(rows->viewport(), QPoint(gammaRect.left() + gammaRect.width() / 2, gammaRect.center().y())),
                                             onScreen(rows->viewport(), QPoint(alphaRect.left() + alphaRect.width() / 2,
                                                                               alphaRect.center().y()))));
        ASSERT_TRUE(waitUntil([&] {
            const std::optional<TaskOut> gamma = taskNamed(QStringLiteral("Gamma"));
            return gamma && gamma->parentID == QStringLiteral("A1") && outboxSent();
        }, 20000)) << shownOrder().join(',').toStdString();
        // The order was Alpha, Beta, Gamma. As a subtask Gamma is drawn right below its parent, so
        // it passes Beta although Beta itself was not touched.
        ASSERT_TRUE(waitUntil([&] { return shownOrder() == QStringList({"Alpha", "Gamma", "Beta"}); }, 5000))
            << shownOrder().join(',').toStdString();

        const std::int64_t home = *listIDNamed(model, QStringLiteral("Home"));
        QListWidgetItem *homeRow = itemNamed(sidebar, QStringLiteral("tasks.sidebar.list.%1").arg(home));
        ASSERT_TRUE(homeRow);
        // Measured only now, because the first drag pushed Beta one row down. A rectangle taken at
        // the start would pick up the row that has since taken its place.
        const QRect betaRect = rows->visualItemRect(itemTitled(rows, QStringLiteral("Beta")));
        ASSERT_NO_FATAL_FAILURE(dragOnScreen(onScreen(rows->viewport(), QPoint(betaRect.left() + betaRect.width() / 2, betaRect.center().y())),
                                             onScreen(sidebar->viewport(), sidebar->visualItemRect(homeRow).center())));
        QAbstractButton *undo = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            return (undo = test::taskNoticeButton(page)) && undo->isVisible() && test::taskNoticeText(page) == QStringLiteral("Moved to Home");
        }, 10000)) << test::taskNoticeText(page).toStdString();
        // The move must have been sent before it is undone, so the Undo has to change the service
        // back and not merely drop a change that was still waiting.
        ASSERT_TRUE(waitUntil([&] { return !itemTitled(rows, QStringLiteral("Beta")) && outboxSent(); }, 20000));
        // The card of the notice still showing (the stack may have drawn it again meanwhile).
        undo = test::taskNoticeButton(page);
        // Checked again right before the click. Time has passed since the notice appeared, and a
        // click on the place where it used to be would do nothing or hit something else.
        ASSERT_TRUE(undo && test::taskNoticeText(page) == QStringLiteral("Moved to Home")) << test::taskNoticeText(page).toStdString();
        const QPoint undoAt = onScreen(undo, undo->rect().center());
        ASSERT_NO_FATAL_FAILURE(xdotool({QStringLiteral("mousemove"), QString::number(undoAt.x()), QString::number(undoAt.y()),
                                         QStringLiteral("click"), QStringLiteral("1")}));
        // Being back in Work is not enough: the row has to stand in its old place below Gamma as
        // well. The parent then confirms the list on the service.
        ASSERT_TRUE(waitUntil([&] {
            const std::optional<TaskOut> beta = taskNamed(QStringLiteral("Beta"));
            return beta && beta->listID == work && shownOrder() == QStringList({"Alpha", "Gamma", "Beta"}) && outboxSent();
        }, 20000)) << shownOrder().join(',').toStdString();
    } else if (step == QLatin1String("today")) {
        // Three tasks quick-added in Today, the oldest dragged above the newest, then the notice's
        // Undo: the rows keep the order shown before the drag, also once the service's answers
        // and live notices have come in.
        QListWidgetItem *todayRow = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (todayRow = itemNamed(sidebar, QStringLiteral("tasks.sidebar.today"))) != nullptr; }, 20000));
        QTest::mouseClick(sidebar->viewport(), Qt::LeftButton, {}, sidebar->visualItemRect(todayRow).center());
        // Each task is sent before the next is typed, so the order in which they were made is
        // certain. New tasks go first, and so typing Alpha, Beta, Gamma shows Gamma, Beta, Alpha.
        for (const char *title : {"Alpha", "Beta", "Gamma"}) {
            typeTask(QString::fromLatin1(title));
            QTest::keyClick(field, Qt::Key_Return);
            ASSERT_TRUE(waitUntil([&] { return field->text().isEmpty() && outboxSent(); }, 20000));
        }
        const auto shownOrder = [&] { return shownTitles(rows); };
        ASSERT_TRUE(waitUntil([&] { return shownOrder() == QStringList({"Gamma", "Beta", "Alpha"}); }, 20000))
            << shownOrder().join(',').toStdString();
        QTest::qWait(1500); // the reads after the captures are in
        // A click on the list's empty part first, as a person leaving the quick-add field does.
        const QPoint empty = onScreen(rows->viewport(), QPoint(rows->viewport()->width() / 2, rows->viewport()->height() - 20));
        ASSERT_NO_FATAL_FAILURE(xdotool({QStringLiteral("mousemove"), QString::number(empty.x()), QString::number(empty.y()),
                                         QStringLiteral("click"), QStringLiteral("1")}));
        QTest::qWait(800);
        // Measured after the pauses, when the late reads are in and the quick-add row has had time
        // to settle. Positions taken earlier could be off by the time the drag begins.
        const QRect alphaRect = rows->visualItemRect(itemTitled(rows, QStringLiteral("Alpha")));
        const QRect gammaRect = rows->visualItemRect(itemTitled(rows, QStringLiteral("Gamma")));
        // Let go a sixth of the way down the target row: for a row at y 100 and 36 high that is y
        // 106, well above its middle. Alpha therefore goes in above Gamma and does not become its
        // subtask.
        ASSERT_NO_FATAL_FAILURE(dragOnScreen(onScreen(rows->viewport(), QPoint(alphaRect.left() + alphaRect.width() / 2, alphaRect.center().y())),
                                             onScreen(rows->viewport(), QPoint(gammaRect.left() + gammaRect.width() / 2,
                                                                               gammaRect.top() + gammaRect.height() / 6))));
        ASSERT_TRUE(waitUntil([&] { return shownOrder() == QStringList({"Alpha", "Gamma", "Beta"}); }, 5000))
            << shownOrder().join(',').toStdString();
        QAbstractButton *undo = nullptr;
        // The move's own notice: until its send is answered the quick add's "Open task" is shown.
        ASSERT_TRUE(waitUntil([&] {
            return (undo = test::taskNoticeButton(page)) && undo->isVisible() && test::taskNoticeText(page) == QStringLiteral("Task moved");
        }, 20000)) << test::taskNoticeText(page).toStdString();
        const QPoint undoAt = onScreen(undo, undo->rect().center());
        ASSERT_NO_FATAL_FAILURE(xdotool({QStringLiteral("mousemove"), QString::number(undoAt.x()), QString::number(undoAt.y()),
                                         QStringLiteral("click"), QStringLiteral("1")}));
        // The first of three looks at the order. This one allows five seconds and does not wait
        // for the outbox, so it covers what is shown straight after the Undo.
        ASSERT_TRUE(waitUntil([&] { return shownOrder() == QStringList({"Gamma", "Beta", "Alpha"}); }, 5000))
            << "right after the Undo: " << shownOrder().join(',').toStdString();
        ASSERT_TRUE(waitUntil([] { return outboxSent(); }, 20000));
        // Leaves time for the service's answers and live notices to arrive after the Undo was
        // sent. One that still carried the dragged order would put the rows back wrongly, and the
        // check below would see it.
        QTest::qWait(3000);
        EXPECT_EQ(shownOrder(), QStringList({"Gamma", "Beta", "Alpha"})) << "after the service's answers";
        // Shown again from the service's answer alone.
        QTest::mouseClick(sidebar->viewport(), Qt::LeftButton, {},
                          sidebar->visualItemRect(itemNamed(sidebar, QStringLiteral("tasks.sidebar.list.%1").arg(work))).center());
        // The visit to another list makes the page show its rows afresh when Today is chosen
        // again, so the last check is of the order that the service kept.
        QTest::qWait(1000);
        QTest::mouseClick(sidebar->viewport(), Qt::LeftButton, {}, sidebar->visualItemRect(itemNamed(sidebar, QStringLiteral("tasks.sidebar.today"))).center());
        QTest::qWait(2000);
        EXPECT_EQ(shownOrder(), QStringList({"Gamma", "Beta", "Alpha"})) << "read again";
    } else if (step == QLatin1String("wake")) {
        // The machine sleeps and wakes (logind on the system bus): one reminder read, though the
        // last one is recent.
        TaskReminderRefresh *reminders = TaskReminderRefresh::shared();
        ASSERT_TRUE(reminders);
        // The read made at the start has to be over first. Otherwise its end would move the time
        // of the last success, and it would be taken for the read that the wake is expected to
        // cause.
        ASSERT_TRUE(waitUntil([&] { return reminders->lastSuccessAt() && !reminders->readInFlight(); }, 30000));
        const Date before = *reminders->lastSuccessAt();
        // A second connection with its own name, so that the signals come from another peer on the
        // bus, as they would from logind. The address is the one the parent put in the environment
        // for its private bus.
        QDBusConnection login1 = QDBusConnection::connectToBus(qEnvironmentVariable("DBUS_SYSTEM_BUS_ADDRESS"), QStringLiteral("fake-login1"));
        ASSERT_TRUE(login1.isConnected());
        ASSERT_TRUE(login1.registerService(QStringLiteral("org.freedesktop.login1")));
        // The signal carries one flag: true just before the machine sleeps and false once it has
        // woken. Sending the two in turn plays a whole sleep without the machine sleeping.
        const auto prepare = [&](bool sleeping) {
            QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                                             QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"));
            signal << sleeping;
            return login1.send(signal);
        };
        ASSERT_TRUE(prepare(true));
        ASSERT_TRUE(waitUntil([&] { return reminders->sleeping(); }, 10000));
        // Asleep: a change of the tasks reads nothing.
        EXPECT_FALSE(reminders->refresh(true));
        ASSERT_TRUE(prepare(false));
        // Reads are collected by their id, so one that is seen in many polls counts once and a
        // second read would add a second entry.
        QSet<QString> reads;
        // The predicate takes note of a running read each time it is polled and then tests for the
        // end: awake, a success later than the one before the sleep, and nothing running. An empty
        // optional compares as less than a value, so a missing time does not pass for a newer one.
        ASSERT_TRUE(waitUntil([&] {
            if (const std::optional<Uuid> read = reminders->readInFlight())
                reads.insert(read->uuidString());
            return !reminders->sleeping() && reminders->lastSuccessAt() > before && !reminders->readInFlight();
        }, 10000)) << "no read after the wake";
        // A second read set off by the same wake might start a little after the first has ended.
        // The pause lets it begin, so that it can be seen below.
        QTest::qWait(1500);
        if (const std::optional<Uuid> read = reminders->readInFlight())
            reads.insert(read->uuidString());
        // At most one, and not exactly one, because a quick read can start and end between two
        // polls without being seen. That at least one succeeded is shown by the later time in the
        // next check.
        EXPECT_LE(reads.size(), 1) << "one read for one wake";
        EXPECT_GT(*reminders->lastSuccessAt(), before);
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-login1"));
    } else if (step == QLatin1String("open-work")) {
        // The list read once while the service answers, so that an offline start has its rows.
        QListWidgetItem *workRow = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (workRow = itemNamed(sidebar, QStringLiteral("tasks.sidebar.list.%1").arg(work))) != nullptr; }, 20000));
        QTest::mouseClick(sidebar->viewport(), Qt::LeftButton, {}, sidebar->visualItemRect(workRow).center());
        // Both rows must have been shown before this life ends, as the lives that follow look for
        // them, one of them while the service is stopped.
        ASSERT_TRUE(waitUntil([&] { return itemTitled(rows, QStringLiteral("Alpha")) && itemTitled(rows, QStringLiteral("Beta")); }, 20000));
    } else if (step == QLatin1String("tick-before-renewal")) {
        // The stored session names no account, and its renewal is held back by the service: the
        // row is ticked from the cache before the account is known, and undone after.
        EXPECT_FALSE(AuthClient::shared().accountUserID().has_value()) << "the session file still names its account";
        QListWidgetItem *workRow = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (workRow = itemNamed(sidebar, QStringLiteral("tasks.sidebar.list.%1").arg(work))) != nullptr; }, 20000));
        QTest::mouseClick(sidebar->viewport(), Qt::LeftButton, {}, sidebar->visualItemRect(workRow).center());
        QListWidgetItem *alpha = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (alpha = itemTitled(rows, QStringLiteral("Alpha"))) != nullptr; }, 20000));
        // Asked a second time right before the tick, since the renewal could have arrived while
        // the rows were loading. The life would then play the ordinary case and prove nothing
        // about a tick made without an account.
        ASSERT_FALSE(AuthClient::shared().accountUserID().has_value()) << "the renewal came before the tick";
        const QRectF box = TaskRowDelegate::checkboxRect(QRectF(rows->visualItemRect(alpha)), alpha->data(TaskRowDelegate::rowDepthRole).toInt());
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, box.center().toPoint());
        ASSERT_TRUE(waitUntil([&] {
            QAbstractButton *undo = test::taskNoticeButton(page);
            return undo && undo->isVisible() && test::taskNoticeText(page) == QStringLiteral("Task completed");
        }, 5000)) << test::taskNoticeText(page).toStdString();
        // The Undo must come after the account is known, while the tick came before. This wait is
        // what puts the renewal between the two.
        ASSERT_TRUE(waitUntil([] { return AuthClient::shared().accountUserID().has_value(); }, 20000)) << "the renewal never came";
        // The notice's Undo while it shows, else the page's Undo (the notice lasts five seconds);
        // both ask the same question of the account.
        if (QAbstractButton *undo = test::taskNoticeButton(page); undo && undo->isVisible()) {
            std::cout << "undo through the notice" << std::endl;
            QTest::mouseClick(undo, Qt::LeftButton);
        } else {
            // The page's Undo is found by its shortcut, so the step needs no name for the action.
            // It also has to be enabled, which shows that the tick is still there to be taken
            // back.
            QAction *pageUndo = nullptr;
            for (QAction *action : page->actions())
                if (action->shortcut() == QKeySequence(QKeySequence::Undo))
                    pageUndo = action;
            ASSERT_TRUE(pageUndo && pageUndo->isEnabled());
            std::cout << "undo through the page's Undo" << std::endl;
            pageUndo->trigger();
        }
        // The task must be open again in the model and the changes sent. The parent reads the same
        // task from the service afterwards, so a completion that went out without its Undo would
        // be caught there.
        ASSERT_TRUE(waitUntil([&] {
            const std::optional<TaskOut> shown = model.commands().loadedTask(QStringLiteral("A1"));
            return shown && !shown->done && outboxSent();
        }, 20000)) << "the Undo took nothing back";
    } else if (step == QLatin1String("sync")) {
        ASSERT_TRUE(waitUntil([&] { return listIDNamed(model, QStringLiteral("Work")).has_value(); }, 20000));
        // Notes do not travel through the outbox but through SaveHub, so they need a wait of their
        // own. Both conditions count: nothing being saved at this moment and nothing left pending
        // for a task's notes.
        ASSERT_TRUE(waitUntil([] {
            return !SaveHub::shared().isSaving() && SaveHub::shared().pendingIDs(SaveHub::Kind::taskDetail).isEmpty();
        }, 30000)) << "the task notes were sent";
    }
    // The week's and the Calendar page's steps live in a file of their own.
    ASSERT_NO_FATAL_FAILURE(calendarSteps(lifeWindow, step));
    // The steps offline, notes and notes-again run while the parent keeps the service stopped, so
    // their changes cannot leave and waiting for them would only time out. After the other steps
    // the outbox must be empty, because the parent reads the service as soon as the life is over.
    if (step != QLatin1String("offline") && !step.startsWith(QLatin1String("notes"))) {
        ASSERT_TRUE(waitUntil(outboxSent, 30000));
    }
    life.quit();
}

// ---- the parent ----

class TasksEndToEnd : public ::testing::Test {
protected:
    // Each test gets a home, a service and an account of its own, so nothing is carried from one
    // test to the next; within a test, the lives share all three. When an assertion fails here,
    // GoogleTest does not run the test's body.
    void SetUp() override
    {
        makeLifeHome(home);
        service = std::make_unique<StandInService>(home.file(QStringLiteral("service")));
        ASSERT_TRUE(service->isRunning());
        // Kept as a string apart from the service object, because stopService destroys that object
        // while the offline lives still need the address to try, and startService needs its port.
        serverURL = service->baseUrl().toString();
        account = StandInAccount::signUp(*service, QStringLiteral("tasks@example.com"), QStringLiteral("tasks password 1"));
        ASSERT_FALSE(account.accessToken.isEmpty());
    }

    // Starts the program once more for one step and hands over its environment. The caller's own
    // values win over the common ones, while the step and the account are written last and replace
    // whatever was passed in.
    void life(const QString &step, QProcessEnvironment env = {})
    {
        const QProcessEnvironment base = lifeEnvironment(home, serverURL);
        // Fills in only what the caller left out. A test that sets QT_QPA_PLATFORM to xcb keeps it
        // even if the common environment names another platform.
        for (const QString &key : base.keys())
            if (!env.contains(key))
                env.insert(key, base.value(key));
        env.insert(QStringLiteral("OSTREL_TASKS_LIFE"), step);
        env.insert(QStringLiteral("OSTREL_TASKS_EMAIL"), account.email);
        env.insert(QStringLiteral("OSTREL_TASKS_PASSWORD"), account.password);
        const QString out = runLife(env, QStringLiteral("TasksLife.Run"), step);
        // Told here too, as a passing life's output is not shown.
        for (const QString &line : out.split(QLatin1Char('\n')))
            if (line.startsWith(QLatin1String("grid settled")))
                std::cout << step.toStdString() << ": " << line.toStdString() << std::endl;
    }

    // Goes through the running service, so it must not be called between stopService and
    // startService, when the pointer is null. The same holds for tasks(), lists() and
    // taskTitled(), which are built on it.
    QUrl api(const QString &path) const { return QUrl(service->baseUrl().toString() + path); }
    QJsonArray tasks() { return callService("GET", api(QStringLiteral("/api/tasks")), account.accessToken).toArray(); }
    QJsonArray lists() { return callService("GET", api(QStringLiteral("/api/task-lists")), account.accessToken).toArray(); }
    // Tasks that read in the order given: each is added below the one before, as a new task
    // otherwise goes first.
    void seedTasksInOrder(qint64 listID, const std::vector<QJsonObject> &rows)
    {
        // The id of the row added last. Each later row names it in insert_after: with A1, B1 and
        // G1, the first is sent without it, Beta follows A1 and Gamma follows B1. Rows therefore
        // have to carry an id of their own.
        QString previous;
        for (QJsonObject body : rows) {
            body.insert(QStringLiteral("list_id"), listID);
            if (!previous.isEmpty())
                body.insert(QStringLiteral("insert_after"), previous);
            // An empty answer is taken as a failed request and ends the function, as the remaining
            // rows would be hung on a task that does not exist. Callers wrap the call so that
            // their test ends too.
            ASSERT_FALSE(callService("POST", api(QStringLiteral("/api/tasks")), account.accessToken, body).toObject().isEmpty());
            previous = body.value(QStringLiteral("id")).toString();
        }
    }
    // Gives the first task with this title, or an empty object. Fields read from an empty object
    // come out as empty, zero or false, so a test that expects a false value first asserts that
    // the task was found.
    QJsonObject taskTitled(const QString &title)
    {
        for (const QJsonValue &v : tasks())
            if (v.toObject().value(QStringLiteral("title")).toString() == title)
                return v.toObject();
        return {};
    }

    // Starts a new service on the data folder of the stopped one, so the account and the tasks are
    // still there, and on the same port, so the address that the earlier lives used goes on
    // working. If the old URL ended in port 43127, the new service is told to listen on 43127.
    void startService()
    {
        const QUrl previous(serverURL);
        service = std::make_unique<StandInService>(home.file(QStringLiteral("service")),
                                                   QStringList{QStringLiteral("--listen"),
                                                               QStringLiteral("127.0.0.1:%1").arg(previous.port())});
        ASSERT_TRUE(service->isRunning());
        serverURL = service->baseUrl().toString();
    }
    // Stops the service and drops the object, which leaves the pointer null. The data stays in the
    // folder below the home, where startService picks it up.
    void stopService()
    {
        service->stop();
        service.reset();
    }

    // Declared before the service on purpose: members are destroyed in reverse order, so the
    // service is gone before the folder that holds its data.
    TempFolder home{false};
    std::unique_ptr<StandInService> service;
    StandInAccount account;
    QString serverURL;
};

// Three lives share one home: the first works online, the second starts with the service stopped
// and leaves a task in its queue, and the third finds that queue and sends it. The parent reads
// the service only while it is running, so the checks stand before the stop and after the last
// life.
TEST_F(TasksEndToEnd, QuickAddListsTagsSearchAndAnOfflineTaskAcrossRestarts)
{
    const QJsonObject work = callService("POST", api(QStringLiteral("/api/task-lists")), account.accessToken,
                                       {{"name", "Work"}, {"icon", "briefcase"}}).toObject();
    const qint64 workID = work.value(QStringLiteral("id")).toInteger();
    // The service gives out list ids. A failed creation leaves no id in the answer, which reads as
    // 0, so this also catches a failed request before the id is used in the tasks.
    ASSERT_GT(workID, 0);
    // The parent task is made first because the next one names W1 as its parent. The search in the
    // online life needs exactly this pair.
    callService("POST", api(QStringLiteral("/api/tasks")), account.accessToken,
              {{"id", "W1"}, {"title", "Weekend plans"}, {"list_id", workID}});
    callService("POST", api(QStringLiteral("/api/tasks")), account.accessToken,
              {{"id", "W2"}, {"title", "Café with Ann"}, {"list_id", workID}, {"parent_id", "W1"}});

    life(QStringLiteral("online"));
    // Found by the bare title: the date, the list, the priority and the tag typed in the same line
    // must have been taken out of it and stored in fields of their own, which the next checks
    // read.
    const QJsonObject call = taskTitled(QStringLiteral("Call Ann"));
    ASSERT_FALSE(call.isEmpty());
    EXPECT_EQ(call.value(QStringLiteral("list_id")).toInteger(), workID);
    EXPECT_EQ(call.value(QStringLiteral("priority")).toInteger(), 3);
    EXPECT_FALSE(call.value(QStringLiteral("due_at")).toString().isEmpty());
    EXPECT_EQ(call.value(QStringLiteral("tags")).toArray(), QJsonArray()) << "the tag was renamed, then deleted";
    EXPECT_TRUE(taskTitled(QStringLiteral("Buy milk")).isEmpty()) << "it went with its list";
    for (const QJsonValue &v : lists()) {
        const QString name = v.toObject().value(QStringLiteral("name")).toString();
        EXPECT_NE(name, QStringLiteral("Errands"));
        EXPECT_NE(name, QStringLiteral("Shopping"));
    }

    // From here until startService nothing may be asked of the service. The offline life is still
    // given the old address and finds nobody answering there.
    stopService();
    life(QStringLiteral("offline"));
    startService();
    life(QStringLiteral("sync"));
    const QJsonObject offline = taskTitled(QStringLiteral("Offline idea"));
    ASSERT_FALSE(offline.isEmpty());
    EXPECT_EQ(offline.value(QStringLiteral("list_id")).toInteger(), workID);
}

TEST_F(TasksEndToEnd, ADailyTaskTickedShowsItsNextOccurrenceAndARenameInPlaceAddsTheNextRow)
{
    const QJsonObject work = callService("POST", api(QStringLiteral("/api/task-lists")), account.accessToken,
                                       {{"name", "Work"}, {"icon", "briefcase"}}).toObject();
    const qint64 workID = work.value(QStringLiteral("id")).toInteger();
    ASSERT_GT(workID, 0);
    // An hour ahead, so the task is not overdue when it is ticked, and the reminder that the life
    // sets 15 minutes before it falls about 45 minutes from now, still in the future.
    const QString due = QDateTime::currentDateTimeUtc().addSecs(3600).toString(Qt::ISODate);
    callService("POST", api(QStringLiteral("/api/tasks")), account.accessToken,
              {{"id", "D1"}, {"title", "Stand-up"}, {"list_id", workID}, {"recurrence", "FREQ=DAILY"}, {"due_at", due}});
    callService("POST", api(QStringLiteral("/api/tasks")), account.accessToken, {{"id", "A1"}, {"title", "Alpha"}, {"list_id", workID}});
    life(QStringLiteral("daily"));
    EXPECT_FALSE(taskTitled(QStringLiteral("Alpha renamed")).isEmpty());
    const QJsonObject gamma = taskTitled(QStringLiteral("Gamma"));
    ASSERT_FALSE(gamma.isEmpty());
    EXPECT_EQ(gamma.value(QStringLiteral("list_id")).toInteger(), workID);
    int open = 0, done = 0;
    // Ticking a recurring task must leave two tasks with the same title: the ticked one, counted
    // as done, and its successor, counted as open. Two successors, or a task that was merely moved
    // to the next day, would give other counts.
    for (const QJsonValue &v : tasks()) {
        const QJsonObject t = v.toObject();
        if (t.value(QStringLiteral("title")).toString() == QLatin1String("Stand-up"))
            (t.value(QStringLiteral("done")).toBool() ? done : open) += 1;
    }
    EXPECT_EQ(done, 1);
    EXPECT_EQ(open, 1) << "the next occurrence";
}

TEST_F(TasksEndToEnd, ATickMadeBeforeTheAccountIsKnownIsUndoneAfterTheRenewal)
{
    const QJsonObject work = callService("POST", api(QStringLiteral("/api/task-lists")), account.accessToken,
                                       {{"name", "Work"}, {"icon", "briefcase"}}).toObject();
    const qint64 workID = work.value(QStringLiteral("id")).toInteger();
    ASSERT_GT(workID, 0);
    callService("POST", api(QStringLiteral("/api/tasks")), account.accessToken, {{"id", "A1"}, {"title", "Alpha"}, {"list_id", workID}});
    callService("POST", api(QStringLiteral("/api/tasks")), account.accessToken, {{"id", "B1"}, {"title", "Beta"}, {"list_id", workID}});
    // An ordinary life first: it leaves the list's rows in the cache, which the next life ticks
    // from, and the session file, which is edited below.
    life(QStringLiteral("open-work"));

    // A session kept without its account, as one stored before the account was known.
    QString sessionFile;
    // The file may lie at any depth below the data folder, so the search goes through the
    // subfolders. If none is found the path stays empty and the assertion after the loop ends the
    // test.
    for (QDirIterator it(home.file(QStringLiteral("data")), {QStringLiteral("auth.json")}, QDir::Files, QDirIterator::Subdirectories);
         it.hasNext();)
        sessionFile = it.next();
    ASSERT_FALSE(sessionFile.isEmpty());
    QFile file(sessionFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << sessionFile.toStdString();
    QJsonObject stored = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    // If the field were missing already, taking it out would change nothing and the next life
    // would not be testing what it claims to. The assertion also fails when the file could not be
    // read as JSON.
    ASSERT_TRUE(stored.contains(QStringLiteral("userID")));
    stored.remove(QStringLiteral("userID"));
    // The new text is shorter than the old, so the file has to be emptied first; leftover
    // characters at its end would make it invalid JSON. The file is closed before the next life
    // reads it.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QJsonDocument(stored).toJson(QJsonDocument::Compact));
    file.close();
    // Holds each renewal answer back for four seconds. That is the time the next life has to load
    // its rows and tick one before the account is known.
    service->injectFault("POST", QStringLiteral("/api/auth/refresh"), {{"delay_ms", 4000}});

    life(QStringLiteral("tick-before-renewal"));
    const QJsonObject alpha = taskTitled(QStringLiteral("Alpha"));
    ASSERT_FALSE(alpha.isEmpty());
    EXPECT_FALSE(alpha.value(QStringLiteral("done")).toBool()) << "the service kept the completion the Undo took back";
}

TEST_F(TasksEndToEnd, RowsDraggedUnderAnotherAndOntoAListWithUndo)
{
    // These drags are made with a real pointer on an X server. Where the tools are missing the
    // test is skipped, which is told apart from a failure, and GTEST_SKIP returns before a display
    // is started.
    if (!XvfbDisplay::available() || QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "needs Xvfb and xdotool";
    const qint64 workID = callService("POST", api(QStringLiteral("/api/task-lists")), account.accessToken,
                                      {{"name", "Work"}, {"icon", "briefcase"}}).toObject().value(QStringLiteral("id")).toInteger();
    const qint64 homeID = callService("POST", api(QStringLiteral("/api/task-lists")), account.accessToken,
                                      {{"name", "Home"}, {"icon", "house"}}).toObject().value(QStringLiteral("id")).toInteger();
    ASSERT_GT(workID, 0);
    ASSERT_GT(homeID, 0);
    // The order matters: the life expects to find Alpha, Beta and Gamma from top to bottom and
    // drags the last onto the first.
    ASSERT_NO_FATAL_FAILURE(seedTasksInOrder(workID, {{{"id", "A1"}, {"title", "Alpha"}},
                                                      {{"id", "B1"}, {"title", "Beta"}},
                                                      {{"id", "G1"}, {"title", "Gamma"}}}));
    // The display belongs to this test and has to outlive the life that draws on it, so it is a
    // local declared before the life is started.
    XvfbDisplay display;
    ASSERT_TRUE(display.isRunning());
    QProcessEnvironment env;
    // Both values are needed: xcb makes Qt draw through X11 and not offscreen, and DISPLAY names
    // the server that xdotool will use as well.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), display.name());
    life(QStringLiteral("drag"), env);
    EXPECT_EQ(taskTitled(QStringLiteral("Gamma")).value(QStringLiteral("parent_id")).toString(), QStringLiteral("A1"));
    EXPECT_EQ(taskTitled(QStringLiteral("Beta")).value(QStringLiteral("list_id")).toInteger(), workID) << "the undo brought it back";
}

TEST_F(TasksEndToEnd, UndoAfterADragInTodayGivesBackTheOrder)
{
    if (!XvfbDisplay::available() || QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "needs Xvfb and xdotool";
    // The life finds this list by its name and visits it to leave Today, so its id is not needed
    // here. The tasks themselves are typed in by the life.
    callService("POST", api(QStringLiteral("/api/task-lists")), account.accessToken, {{"name", "Work"}, {"icon", "briefcase"}});
    XvfbDisplay display;
    ASSERT_TRUE(display.isRunning());
    QProcessEnvironment env;
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), display.name());
    life(QStringLiteral("today"), env);
}

TEST_F(TasksEndToEnd, NotesTypedOfflineForTwoTasksReachTheServiceAfterRestarts)
{
    const QJsonObject work = callService("POST", api(QStringLiteral("/api/task-lists")), account.accessToken,
                                       {{"name", "Work"}, {"icon", "briefcase"}}).toObject();
    const qint64 workID = work.value(QStringLiteral("id")).toInteger();
    ASSERT_GT(workID, 0);
    callService("POST", api(QStringLiteral("/api/tasks")), account.accessToken, {{"id", "A1"}, {"title", "Alpha"}, {"list_id", workID}});
    callService("POST", api(QStringLiteral("/api/tasks")), account.accessToken, {{"id", "B1"}, {"title", "Beta"}, {"list_id", workID}});
    // The online life comes before the stop so that the rows of Work are in the cache; without it
    // the notes life would have no tasks to open.
    life(QStringLiteral("open-work"));
    stopService();
    life(QStringLiteral("notes"));
    // A separate start between the typing and the sending. It shows that the notes outlive the
    // program and are drawn again, not just that they are sent in the end.
    life(QStringLiteral("notes-again"));
    startService();
    life(QStringLiteral("sync"));
    // The notes must arrive under the right tasks. Text that had been swapped or joined while the
    // editor changed documents would show in one of these two comparisons.
    EXPECT_EQ(taskTitled(QStringLiteral("Alpha")).value(QStringLiteral("detail_md")).toString(), QStringLiteral("Alpha plan"));
    EXPECT_EQ(taskTitled(QStringLiteral("Beta")).value(QStringLiteral("detail_md")).toString(), QStringLiteral("Beta budget"));
}

TEST_F(TasksEndToEnd, AWakeFromLogindForcesOneReminderRead)
{
    // A private bus stands in for the system bus, where the program listens to logind.
    DBusSession systemBus(false);
    callService("POST", api(QStringLiteral("/api/task-lists")), account.accessToken, {{"name", "Work"}, {"icon", "briefcase"}});
    QProcessEnvironment env;
    env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), QString::fromUtf8(systemBus.address()));
    life(QStringLiteral("wake"), env);
}

TEST_F(TasksEndToEnd, TheCalendarPageIsItsTasksAroundTheBoard)
{
    const QJsonObject work = callService("POST", api(QStringLiteral("/api/task-lists")), account.accessToken,
                                       {{"name", "Work"}, {"icon", "briefcase"}}).toObject();
    const qint64 workID = work.value(QStringLiteral("id")).toInteger();
    ASSERT_GT(workID, 0);
    callService("POST", api(QStringLiteral("/api/tasks")), account.accessToken, {{"id", "A1"}, {"title", "Alpha"}, {"list_id", workID}});
    life(QStringLiteral("calendar-page"));
    // The id is still A1, so the life changed the title of the existing task. A new task made with
    // that title would have another id.
    EXPECT_EQ(taskTitled(QStringLiteral("Alpha from the calendar")).value(QStringLiteral("id")).toString(), QStringLiteral("A1"));
}

TEST_F(TasksEndToEnd, FollowUpsOfASeriesArePlannedOnTheCalendarPageAndAnEmptyTimeStartsAnEvent)
{
    if (!XvfbDisplay::available() || QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "needs Xvfb and xdotool";
    const qint64 workID = callService("POST", api(QStringLiteral("/api/task-lists")), account.accessToken,
                                      {{"name", "Work"}, {"icon", "briefcase"}}).toObject().value(QStringLiteral("id")).toInteger();
    ASSERT_GT(workID, 0);
    const QString series = QStringLiteral("7d2e1c3a-4b5f-4a6e-9c8d-0f1e2d3c4b5a");
    service->seed(QStringLiteral("meetings"),
                  QJsonArray{QJsonObject{{"id", "m1"}, {"series_id", series}, {"title", "Weekly sync"}}}, account.userID);
    // The task hangs on the meeting through meeting_id, and the meeting belongs to the series
    // through series_id. This chain is what makes the task a follow-up of the series.
    callService("POST", api(QStringLiteral("/api/tasks")), account.accessToken,
              {{"id", "F1"}, {"title", "Send the deck"}, {"list_id", workID}, {"meeting_id", "m1"}});
    callService("POST", api(QStringLiteral("/api/tasks")), account.accessToken, {{"id", "A1"}, {"title", "Alpha"}, {"list_id", workID}});
    // The series' coming occurrences on a calendar of the account: the sidebar lists it, and its
    // nearest occurrence is the row the series opens on.
    const QJsonObject occurrences{{"owner", account.userID}, {"title", "Weekly sync"}, {"series_id", series},
                                  {"first_start", QDateTime::currentDateTimeUtc().addDays(1).toString(Qt::ISODate)},
                                  {"count", 3}, {"every_days", 7}, {"source_name", "Team"}};
    // Asks the service to make three occurrences seven days apart, the first one day from now, so
    // they fall 1, 8 and 15 days ahead. The nearest is thus tomorrow's.
    ASSERT_EQ(service->request("POST", QStringLiteral("/__test__/calendar/recurring"),
                               QJsonDocument(occurrences).toJson(QJsonDocument::Compact)).status, 200);
    XvfbDisplay display;
    ASSERT_TRUE(display.isRunning());
    QProcessEnvironment env;
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), display.name());
    // The life runs in another process and cannot see the local variable, so the series' id goes
    // over in the environment.
    env.insert(QStringLiteral("OSTREL_TASKS_SERIES"), series);
    life(QStringLiteral("follow-ups"), env);
    EXPECT_EQ(taskTitled(QStringLiteral("Send the deck today")).value(QStringLiteral("id")).toString(), QStringLiteral("F1"));
}

TEST_F(TasksEndToEnd, ARowDroppedOnTheCalendarPlansASessionThatMovesComesBackAndStretches)
{
    if (!XvfbDisplay::available() || QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "needs Xvfb and xdotool";
    const QJsonObject work = callService("POST", api(QStringLiteral("/api/task-lists")), account.accessToken,
                                       {{"name", "Work"}, {"icon", "briefcase"}}).toObject();
    const qint64 workID = work.value(QStringLiteral("id")).toInteger();
    ASSERT_GT(workID, 0);
    callService("POST", api(QStringLiteral("/api/tasks")), account.accessToken,
              {{"id", kReportID}, {"title", "Write report"}, {"list_id", workID}});
    callService("POST", api(QStringLiteral("/api/task-lists")), account.accessToken, {{"name", "Home"}, {"icon", "house"}});
    // Tuesday of next week, 10:00 UTC.
    QDateTime tuesday(Date::now().toQDateTime().date().addDays(7), QTime(10, 0), Qt::UTC);
    // Starts seven days ahead and steps forward to a Tuesday, so the slot is 7 to 13 days away:
    // from a Tuesday it takes no step, from a Wednesday six. The day is always in the future and
    // has the same place in a week's view, whenever the test is run.
    while (tuesday.date().dayOfWeek() != Qt::Tuesday)
        tuesday = tuesday.addDays(1);

    XvfbDisplay display;
    ASSERT_TRUE(display.isRunning());
    QProcessEnvironment env;
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), display.name());
    // With the program's zone set to UTC, ten o'clock on its calendar is the same moment as the
    // ten o'clock computed here, whatever zone the machine is in.
    env.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
    env.insert(QStringLiteral("OSTREL_TASKS_SLOT"), QString::number(tuesday.toSecsSinceEpoch()));
    life(QStringLiteral("calendar"), env);

    // A day on each side of the slot, so that a session left at a wrong hour is still found and
    // fails the time checks, instead of being missing from the answer.
    const QString range = QStringLiteral("/api/work-sessions?start=%1&end=%2")
                              .arg(tuesday.addDays(-1).toString(Qt::ISODate), tuesday.addDays(1).toString(Qt::ISODate));
    const QJsonArray sessions = callService("GET", api(range), account.accessToken).toArray();
    // Exactly one: the moves and the stretching must change the session that the drop made and not
    // leave others behind.
    ASSERT_EQ(sessions.size(), 1);
    const QJsonObject session = sessions.first().toObject();
    EXPECT_EQ(session.value(QStringLiteral("task_id")).toString(), QString::fromLatin1(kReportID));
    EXPECT_EQ(session.value(QStringLiteral("state")).toString(), QStringLiteral("planned"));
    const QString stamp = QStringLiteral("yyyy-MM-ddTHH:mm:ss");
    // The first 19 characters run from the year to the seconds, as in 2030-01-08T10:00:00. Cutting
    // there leaves out fractions and the zone, which the service may write in its own way. The end
    // is expected one hour after the start, at 11:00.
    EXPECT_EQ(session.value(QStringLiteral("starts_at")).toString().left(19), tuesday.toString(stamp));
    EXPECT_EQ(session.value(QStringLiteral("ends_at")).toString().left(19), tuesday.addSecs(3600).toString(stamp)) << "its edge pulled";
    EXPECT_EQ(taskTitled(QStringLiteral("Write report")).value(QStringLiteral("list_id")).toInteger(), workID)
        << "the drag given up with Escape moved nothing";
}

TEST_F(TasksEndToEnd, AnAccountWithoutWorkPlanningMakesATaskFromAnEmptySlotAndDragsItsBlock)
{
    if (!XvfbDisplay::available() || QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "needs Xvfb and xdotool";
    callService("POST", api(QStringLiteral("/api/task-lists")), account.accessToken, {{"name", "Work"}, {"icon", "briefcase"}});
    // The feature is switched off for this account before the life begins, so the program finds it
    // off from its first read.
    ASSERT_EQ(service->request("PUT", QStringLiteral("/__test__/features/") + account.userID, R"({"task_planning":false})").status, 204);
    QDateTime tuesday(Date::now().toQDateTime().date().addDays(7), QTime(10, 0), Qt::UTC);
    while (tuesday.date().dayOfWeek() != Qt::Tuesday)
        tuesday = tuesday.addDays(1);

    XvfbDisplay display;
    ASSERT_TRUE(display.isRunning());
    QProcessEnvironment env;
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), display.name());
    env.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
    env.insert(QStringLiteral("OSTREL_TASKS_SLOT"), QString::number(tuesday.toSecsSinceEpoch()));
    life(QStringLiteral("calendar-plain"), env);

    const QJsonObject made = taskTitled(QStringLiteral("Book the room"));
    ASSERT_FALSE(made.isEmpty());
    // Compared as seconds, so the way the service writes the time does not matter. The slot is at
    // 10:00 and four times 3600 seconds later is 14:00, where the block was let go.
    EXPECT_EQ(QDateTime::fromString(made.value(QStringLiteral("due_at")).toString(), Qt::ISODate).toSecsSinceEpoch(),
              tuesday.addSecs(4 * 3600).toSecsSinceEpoch())
        << "made at the slot clicked, then its block dragged four hours later";
    const QString range = QStringLiteral("/api/work-sessions?start=%1&end=%2")
                              .arg(tuesday.addDays(-1).toString(Qt::ISODate), tuesday.addDays(1).toString(Qt::ISODate));
    EXPECT_EQ(callService("GET", api(range), account.accessToken).toArray().size(), 0) << "no session for an account that plans none";
}

TEST_F(TasksEndToEnd, AHiddenCalendarStaysHiddenInBothPagesAndAcrossARestart)
{
    callService("POST", api(QStringLiteral("/api/task-lists")), account.accessToken, {{"name", "Work"}, {"icon", "briefcase"}});
    // Two calendars, so that hiding one can be checked against the other, which has to stay. The
    // events below are tied to them by source_id.
    service->seed(QStringLiteral("calendar_sources"),
                  QJsonArray{QJsonObject{{"id", 901}, {"kind", "google"}, {"name", "Team"}},
                             QJsonObject{{"id", 902}, {"kind", "google"}, {"name", "Family"}}},
                  account.userID);
    // Within the week shown at once.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Both events have the same start and length and differ in their calendar, so one of them
    // missing from the week can be put down to its calendar being hidden.
    service->seed(QStringLiteral("calendar_events"),
                  QJsonArray{QJsonObject{{"id", 7001}, {"source_id", 901}, {"title", "Standup"},
                                         {"starts_at", now.toString(Qt::ISODate)}, {"ends_at", now.addSecs(1800).toString(Qt::ISODate)},
                                         {"is_all_day", false}},
                             QJsonObject{{"id", 7002}, {"source_id", 902}, {"title", "Dentist"},
                                         {"starts_at", now.toString(Qt::ISODate)}, {"ends_at", now.addSecs(1800).toString(Qt::ISODate)},
                                         {"is_all_day", false}}},
                  account.userID);
    life(QStringLiteral("sources"));
    // A second start on the same home: what was hidden in the first life has to be remembered by
    // the program and not just by the open window.
    life(QStringLiteral("sources-again"));
}

// The same with the desktop's own calendars: they are listed in the sidebar under this computer.
TEST_F(TasksEndToEnd, AHiddenDesktopCalendarStaysHiddenInBothPagesAndAcrossARestart)
{
    callService("POST", api(QStringLiteral("/api/task-lists")), account.accessToken, {{"name", "Work"}, {"icon", "briefcase"}});
    // Kept alive across both lives and built on the shared home, so the second start meets the
    // same desktop calendars as the first.
    DesktopStoreBus bus(home);
    const QProcessEnvironment env = bus.environment(serverURL);
    life(QStringLiteral("desktop-sources"), env);
    life(QStringLiteral("desktop-sources-again"), env);
}

// A desktop calendar that is also a connected calendar of the account: choosing the connected copy
// in the settings shows each of its events once.
TEST_F(TasksEndToEnd, ChoosingTheConnectedCopyOfADesktopCalendarShowsItsEventsOnce)
{
    callService("POST", api(QStringLiteral("/api/task-lists")), account.accessToken, {{"name", "Work"}, {"icon", "briefcase"}});
    service->seed(QStringLiteral("calendar_sources"),
                  QJsonArray{QJsonObject{{"id", 901}, {"kind", "google"}, {"name", "Team"}, {"enabled", true}, {"writable", false},
                                         {"availability", "available"}}},
                  account.userID);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    service->seed(QStringLiteral("calendar_events"),
                  QJsonArray{QJsonObject{{"id", 7101}, {"source_id", 901}, {"title", "Standup"}, {"starts_at", now.toString(Qt::ISODate)},
                                         {"ends_at", now.addSecs(1800).toString(Qt::ISODate)}, {"is_all_day", false}}},
                  account.userID);
    DesktopStoreBus bus(home);
    life(QStringLiteral("desktop-copy"), bus.environment(serverURL));
}

TEST_F(TasksEndToEnd, TheScheduledForBlockRemovesItsSessionAndTheUndoPlansItAgain)
{
    const qint64 workID = callService("POST", api(QStringLiteral("/api/task-lists")), account.accessToken,
                                      {{"name", "Work"}, {"icon", "briefcase"}}).toObject().value(QStringLiteral("id")).toInteger();
    ASSERT_GT(workID, 0);
    callService("POST", api(QStringLiteral("/api/tasks")), account.accessToken,
                {{"id", kReportID}, {"title", "Write report"}, {"list_id", workID}});
    // Tomorrow at 10:00 UTC, so the session is still to come when the life looks at it.
    const QDateTime start(Date::now().toQDateTime().date().addDays(1), QTime(10, 0), Qt::UTC);
    // The id is fixed here so that the check at the end can tell the same session planned again
    // from a new one made in its place.
    const QString sessionID = QStringLiteral("5e55a0b1-0000-4000-8000-000000000001");
    callService("POST", api(QStringLiteral("/api/work-sessions")), account.accessToken,
                {{"id", sessionID}, {"task_id", kReportID}, {"starts_at", start.toString(Qt::ISODate)},
                 {"ends_at", start.addSecs(3600).toString(Qt::ISODate)}});
    // The scheduling menu is opened and chosen from in the real window, through an X server.
    if (!XvfbDisplay::available() || QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "needs Xvfb and xdotool";
    XvfbDisplay display;
    ASSERT_TRUE(display.isRunning());
    QProcessEnvironment env;
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), display.name());
    env.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
    life(QStringLiteral("reservations"), env);

    // Cancelled sessions are asked for too. If the Undo had made a new session and left the old
    // one cancelled, the answer would hold two and the size check would fail.
    const QString range = QStringLiteral("/api/work-sessions?start=%1&end=%2&include_cancelled=true")
                              .arg(start.addDays(-1).toString(Qt::ISODate), start.addDays(1).toString(Qt::ISODate));
    const QJsonArray sessions = callService("GET", api(range), account.accessToken).toArray();
    ASSERT_EQ(sessions.size(), 1);
    EXPECT_EQ(sessions.first().toObject().value(QStringLiteral("id")).toString(), sessionID);
    EXPECT_EQ(sessions.first().toObject().value(QStringLiteral("state")).toString(), QStringLiteral("planned"));
    // The version counts the changes: made, cancelled and planned again come to three. A session
    // that was never touched would also be planned under the same id, and this is the check that
    // tells the two apart.
    EXPECT_GE(sessions.first().toObject().value(QStringLiteral("version")).toInteger(), 3) << "cancelled, then planned again";
}

TEST_F(TasksEndToEnd, CompletingATaskPlannedLaterSaysItsTimeIsFreed)
{
    if (!XvfbDisplay::available() || QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "needs Xvfb and xdotool";
    const qint64 workID = callService("POST", api(QStringLiteral("/api/task-lists")), account.accessToken,
                                      {{"name", "Work"}, {"icon", "briefcase"}}).toObject().value(QStringLiteral("id")).toInteger();
    ASSERT_GT(workID, 0);
    // Taken once, so both sessions are placed from the same moment. At 12:00 the first runs from
    // 13:00 to 14:00 and the second from 9:00 to 10:00: one still to come, one over.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QDateTime later = now.addSecs(3600);
    const QDateTime ended = now.addSecs(-3 * 3600);
    // The task is made before the session that names it. Each session lasts an hour from the start
    // given.
    const auto plan = [&](const char *taskID, const char *title, const char *sessionID, const QDateTime &start) {
        callService("POST", api(QStringLiteral("/api/tasks")), account.accessToken, {{"id", taskID}, {"title", title}, {"list_id", workID}});
        callService("POST", api(QStringLiteral("/api/work-sessions")), account.accessToken,
                    {{"id", sessionID}, {"task_id", taskID}, {"starts_at", start.toString(Qt::ISODate)},
                     {"ends_at", start.addSecs(3600).toString(Qt::ISODate)}});
    };
    plan(kReportID, "Write report", "5e55a0b1-0000-4000-8000-000000000002", later);
    plan(kExpensesID, "File expenses", "5e55a0b1-0000-4000-8000-000000000003", ended);
    XvfbDisplay display;
    ASSERT_TRUE(display.isRunning());
    QProcessEnvironment env;
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), display.name());
    env.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
    // The exact start times go to the life as seconds, so it can work out the times it expects on
    // the screen without reading the clock again.
    env.insert(QStringLiteral("OSTREL_TASKS_LATER"), QString::number(later.toSecsSinceEpoch()));
    env.insert(QStringLiteral("OSTREL_TASKS_ENDED"), QString::number(ended.toSecsSinceEpoch()));
    life(QStringLiteral("freed-time"), env);
    EXPECT_TRUE(taskTitled(QStringLiteral("Write report")).value(QStringLiteral("done")).toBool());
    EXPECT_TRUE(taskTitled(QStringLiteral("File expenses")).value(QStringLiteral("done")).toBool());
}

TEST_F(TasksEndToEnd, PickedRowsCopyAsAChecklistAParentWithSubtasksIsCompletedUndoneAndDeleted)
{
    if (!XvfbDisplay::available() || QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty())
        GTEST_SKIP() << "needs Xvfb, xdotool and xclip";
    const QJsonObject work = callService("POST", api(QStringLiteral("/api/task-lists")), account.accessToken,
                                       {{"name", "Work"}, {"icon", "briefcase"}}).toObject();
    const qint64 workID = work.value(QStringLiteral("id")).toInteger();
    ASSERT_GT(workID, 0);
    // Used three times below: as Trip's own id and as the parent of its two subtasks. Trip comes
    // before them in the list, since a task has to exist before another can name it as its parent.
    const char *trip = "33333333-3333-4333-8333-333333333333";
    ASSERT_NO_FATAL_FAILURE(seedTasksInOrder(workID, {{{"id", "11111111-1111-4111-8111-111111111111"}, {"title", "Alpha"}},
                                                      {{"id", "22222222-2222-4222-8222-222222222222"}, {"title", "Beta"}},
                                                      {{"id", trip}, {"title", "Trip"}},
                                                      {{"id", "44444444-4444-4444-8444-444444444444"}, {"title", "Tickets"}, {"parent_id", trip}},
                                                      {{"id", "55555555-5555-4555-8555-555555555555"}, {"title", "Hotel"}, {"parent_id", trip}}}));
    XvfbDisplay display;
    ASSERT_TRUE(display.isRunning());
    QProcessEnvironment env;
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), display.name());
    // This life reads the service directly to see what has reached it, and needs the address for
    // that. It signs those requests with its own session's token.
    env.insert(QStringLiteral("OSTREL_TASKS_SERVER"), service->baseUrl().toString());
    life(QStringLiteral("commands"), env);
    QStringList left;
    for (const QJsonValue &v : tasks())
        left << v.toObject().value(QStringLiteral("title")).toString();
    // Sorted so that the comparison depends on which tasks are left and not on the order in which
    // the service lists them. Trip, Tickets and Hotel must all be gone after the second deletion.
    left.sort();
    EXPECT_EQ(left, (QStringList{QStringLiteral("Alpha"), QStringLiteral("Beta")}));
}

} // namespace
} // namespace ostrel::test::tasks_life
