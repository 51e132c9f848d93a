// A recorded meeting corrected in the program's window on a private X server, with real keys and
// pointer events: one turn's text and another turn's speaker changed in the transcript; action
// items added, one ticked, one dragged to the top and one deleted; a question's quote chip taken
// to the turn it cites, highlighted; a series question's source opened in its own meeting and,
// after a restart, "Back to answer" taken back to the answer and the transcript. The service
// holds exactly these edits at the end.

#include "Ostrel/Design/QuickAddField.h"
#include "Ostrel/App/MainWindow.h"
#include "Ostrel/App/OstrelApp.h"
#include "Ostrel/Meetings/MeetingQuestionDock.h"
#include "Ostrel/Meetings/MeetingQuotePill.h"
#include "Ostrel/Meetings/SeriesSourceRow.h"
#include "Ostrel/Meetings/MeetingTextTabs.h"
#include "Ostrel/Meetings/MeetingsPage.h"
#include "Ostrel/Meetings/MeetingTranscriptPane.h"
#include "Ostrel/Meetings/MeetingTasksCard.h"
#include "Ostrel/Design/RowDragHandle.h"
#include "Ostrel/Design/TaskCapturePriorityPicker.h"
#include "Ostrel/Design/RowTitle.h"
#include "Ostrel/Meetings/TranscriptMessagesModel.h"
#include "Ostrel/Meetings/MeetingsSection.h"
#include "Ostrel/App/WindowContent.h"
#include "OstrelKit/Saves/SaveHub.h"
#include "OstrelKit/Sync/OpHub.h"
#include "OstrelKit/Vocabulary/VocabCorrections.h"
#include "ScreenPointer.h"

#include "tests/e2e/notes/ProgramLife.h"
#include "tests/support/EventLoopWait.h"
#include "tests/support/StandInAccount.h"
#include "tests/support/StandInService.h"
#include "tests/support/TempFolder.h"
#include "tests/support/XvfbDisplay.h"

#include <QtCore/QJsonArray>
#include <algorithm>
#include <QtCore/QJsonDocument>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTimer>
#include <QtGui/QCursor>
#include <QtGui/QTextBlock>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QTextBrowser>
#include <gtest/gtest.h>

#include <iostream>

namespace ostrel::test {
namespace {

// The parent seeds these ids and the child opens meetings by them, so both must use the same
// constants. Planning and Retro carry the same series id, which the series question later relies
// on.
const QString kPlanning = QStringLiteral("d1e2f3a4-0000-4000-8000-000000000001");
const QString kRetro = QStringLiteral("d1e2f3a4-0000-4000-8000-000000000002");
const QString kSeries = QStringLiteral("d1e2f3a4-0000-4000-8000-0000000000aa");
// Three turns, so the list must show three rows. The tests depend on their order: the first is the
// one the quote chip cites, the second has its text corrected, the third changes speaker.
const QString kTranscript = QStringLiteral("**Ann** [0:04]: We ship the beta on Friday.\n\n"
                                           "**Ben** [0:40]: Jon will write the release notes.\n\n"
                                           "**Ann** [1:15]: Budget review next week.\n");
// Differs from kTranscript in two places: the second turn's text, and the speaker of the turn at
// 1:15, now Ben instead of Ann. The times and the first turn must come through unchanged, because
// the markdown is compared as a whole.
const QString kEdited = QStringLiteral("**Ann** [0:04]: We ship the beta on Friday.\n\n"
                                       "**Ben** [0:40]: John will write the release notes tonight.\n\n"
                                       "**Ben** [1:15]: Budget review next week.\n");

// ---- the life (the child) ----

// Double-clicks the row once the pointer is seen over it: the page around the list may still
// settle after it was opened (its header dropping empty lines moves the list up), and a place
// read before that would send the clicks to the next row.
void doubleClickRow(QListWidget *list, QListWidgetItem *item)
{
    // Each try measures, moves the real pointer, waits, then measures again. Ten tries bound the
    // wait if the list keeps moving.
    for (int attempt = 0; attempt < 10; ++attempt) {
        const QPoint at = rowCentre(list, item);
        xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()), QStringLiteral("sleep"), QStringLiteral("0.2")});
        QTest::qWait(150);
        // Both halves are needed. The first asks which row is under the actual pointer, the second
        // whether the row moved since it was measured. A row that slid by a few pixels may still
        // be under the pointer, but it may also still be moving, so it is measured afresh.
        if (list->itemAt(list->viewport()->mapFromGlobal(QCursor::pos())) != item || rowCentre(list, item) != at)
            continue;
        // Both clicks come from one command, 80 ms apart, so that they fall within the
        // double-click interval and nothing in this process can delay the second one.
        xdotool({QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("--delay"), QStringLiteral("80"), QStringLiteral("1")});
        return;
    }
    // FAIL only leaves this function, so callers wrap the call in ASSERT_NO_FATAL_FAILURE to stop
    // the test as well.
    FAIL() << "the row never stood still under the pointer";
}

// Returns the first row whose text contains the given part, or null. The list owns the item, so
// look it up again after anything that may rebuild the rows instead of keeping the pointer.
QListWidgetItem *itemTitled(QListWidget *list, const QString &text)
{
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text().contains(text))
            return list->item(i);
    return nullptr;
}

// Clicks the menu item titled `title` of the next popup menu (a submenu is opened by hovering
// over its item first, then its `subtitle` is clicked).
struct MenuAnswer {
    // The timer's callback captures this object, so it has to stay in place while the timer lives.
    // Destroying it ends the timer too, which is why each use sits in its own block: no later menu
    // gets answered by an old instance.
    QTimer watch;
    QProcess click;
    QString title, subtitle;
    // Set once the title has been hovered; from then on the subtitle is what is searched for.
    bool inSubmenu = false;
    bool done = false;
    MenuAnswer(QString t, QString sub = {}) : title(std::move(t)), subtitle(std::move(sub))
    {
        // Polling from a timer works even while a menu runs its own event loop, where the test's
        // next statement would not be reached. Create the object before the click that opens the
        // menu.
        watch.setInterval(150);
        QObject::connect(&watch, &QTimer::timeout, [this] {
            // The previous pointer move is still under way; starting the same process again now
            // would fail.
            if (click.state() != QProcess::NotRunning)
                return;
            // With a submenu open this is the submenu, since it is the latest popup. Until it
            // opens, the parent menu is found again, normally has no item with the subtitle, and
            // the next tick tries once more.
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu || !menu->isVisible())
                return;
            const QString wanted = inSubmenu ? subtitle : title;
            for (QAction *action : menu->actions()) {
                // The whole text must match, including any mnemonic ampersand in the action's
                // text.
                if (action->text() != wanted)
                    continue;
                const QPoint at = menu->mapToGlobal(menu->actionGeometry(action).center());
                // With only a title, as in MenuAnswer("Ben"), this is true at the first match and
                // the item is clicked. With a subtitle it is false for the title, which is only
                // hovered, and true for the subtitle on a later tick.
                const bool last = subtitle.isEmpty() || inSubmenu;
                // Started without waiting, because the menu lives in this same process and needs
                // the event loop free to see the pointer arrive. The 0.4 second pause lets it take
                // the hover before the click. For a hover the final "click 1" becomes a harmless
                // "sleep 0.1", keeping the argument count the same.
                click.start(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                                                        QStringLiteral("sleep"), QStringLiteral("0.4"),
                                                        last ? QStringLiteral("click") : QStringLiteral("sleep"),
                                                        last ? QStringLiteral("1") : QStringLiteral("0.1")});
                if (last) {
                    // The watch stops at the last click, so it cannot choose the item a second
                    // time.
                    watch.stop();
                    done = true;
                } else {
                    inSubmenu = true;
                }
                return;
            }
        });
        watch.start();
    }
    // done is set when the click is launched, not when it has happened, so the process must have
    // ended too. If the item never turns up this stays false and the caller's wait runs out.
    bool finished() const { return done && click.state() == QProcess::NotRunning; }
};

// The first quote chip ("quote") or series source row ("source") of the conversation, scrolled into view.
QAbstractButton *conversationItem(MeetingQuestionDock *dock, const QString &kind)
{
    // Stays null for an empty conversation or another kind, so callers can poll this function
    // until an answer arrives. Every call that finds an item also scrolls to it.
    QAbstractButton *item = nullptr;
    if (kind == QLatin1String("quote") && !dock->quotePills().empty())
        item = dock->quotePills().front();
    if (kind == QLatin1String("source") && !dock->sourceRows().empty())
        item = dock->sourceRows().front();
    if (item)
        dock->conversationView()->ensureWidgetVisible(item);
    return item;
}

// Titles in the model's own order, with " (done)" added to finished tasks. A ticked "Book room"
// therefore reads "Book room (done)" and no longer matches its plain title.
QStringList taskTitles(const MeetingDetailModel &detail)
{
    QStringList titles;
    for (const TaskOut &t : detail.meetingTasks())
        titles << t.title + (t.done ? QStringLiteral(" (done)") : QString());
    return titles;
}

// One child process runs one step, picked by the environment: "edits", "dock" or "back". The steps
// share a home folder and build on each other, so the parent runs them in that order.
TEST(MeetingEditsLife, Run)
{
    const QString step = lifeValue("OSTREL_MEETING_EDITS_LIFE");
    if (step.isEmpty())
        GTEST_SKIP() << "started by MeetingEditsEndToEnd only";
    ProgramLife life;
    ASSERT_NO_FATAL_FAILURE(life.start(lifeValue("OSTREL_MEETING_EDITS_EMAIL"), lifeValue("OSTREL_MEETING_EDITS_PASSWORD"), QSize(1300, 900)));
    app::MainWindow *window = life.window();
    window->activateWindow();
    window->shell()->state().switchSection(AppSection::meetings);
    MeetingsPage *page = nullptr;
    // The lookup is repeated inside the wait because the page may not exist until its section is
    // opened. Once the wait succeeds the pointer is set.
    ASSERT_TRUE(waitUntil([&] { return (page = window->findChild<MeetingsPage *>()) != nullptr && page->isVisible(); }, 30000));
    MeetingsSection &section = window->shell()->meetings();
    const auto open = [&](const QString &id) {
        section.showMeeting(id);
        // The id alone is not enough: the transcript model must be there too, as the steps read it
        // straight away. A failed assertion only leaves the lambda, hence the
        // ASSERT_NO_FATAL_FAILURE around its calls.
        ASSERT_TRUE(waitUntil([&] { return page->detail().content() && page->detail().content()->id == id && page->transcriptPane()->model(); }, 30000))
            << "meeting " << id.toStdString() << " did not show";
    };
    // True when no operation is queued and no save is running. It describes a single moment, so it
    // is meant to be polled with waitUntil.
    const auto sent = [] { return OpHub::shared().queue().empty() && !SaveHub::shared().isSaving(); };
    // The last life quit in the meeting a series answer cited.
    ASSERT_NO_FATAL_FAILURE(open(step == QLatin1String("back") ? kRetro : kPlanning));
    auto *turns = page->findChild<QListWidget *>(QStringLiteral("meetings.transcript"));
    ASSERT_NE(turns, nullptr);
    // The detail's own tabs (the capture page has a pair of its own, hidden).
    const auto shown = [&](const char *name) -> QAbstractButton * {
        for (auto *tab : page->findChildren<QAbstractButton *>(QString::fromLatin1(name)))
            if (tab->isVisible())
                return tab;
        return nullptr;
    };
    QAbstractButton *transcriptTab = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (transcriptTab = shown("meetings.detail.transcriptTab")) != nullptr; }, 10000));
    QAbstractButton *notesTab = shown("meetings.detail.notesTab");
    ASSERT_NE(notesTab, nullptr);

    if (step == QLatin1String("edits")) {
        // The transcript: one turn's text corrected in its editor, another turn given to Ben.
        QTest::mouseClick(transcriptTab, Qt::LeftButton);
        // The transcript holds three turns; the wait makes sure all of them are listed before one
        // is looked up.
        ASSERT_TRUE(waitUntil([&] { return turns->isVisible() && turns->count() == 3; }, 10000)) << turns->count();
        QListWidgetItem *ben = itemTitled(turns, QStringLiteral("release notes"));
        ASSERT_NE(ben, nullptr);
        ASSERT_NO_FATAL_FAILURE(doubleClickRow(turns, ben));
        QPlainTextEdit *editor = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (editor = turns->findChild<QPlainTextEdit *>(QStringLiteral("meetings.transcript.editor.text"))) && editor->isVisible(); }, 10000))
            << "no editor for the turn";
        EXPECT_EQ(editor->toPlainText(), QStringLiteral("Jon will write the release notes."));
        // Selecting everything first makes the typed sentence replace the old text instead of
        // adding to it.
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, QStringLiteral("John will write the release notes tonight."));
        auto *save = turns->findChild<QAbstractButton *>(QStringLiteral("meetings.transcript.editor.save"));
        ASSERT_TRUE(save && save->isEnabled());
        ASSERT_NO_FATAL_FAILURE(clickOnScreen(save->mapToGlobal(save->rect().center())));
        // The model is fetched again at each poll, since saving may replace it or leave none for a
        // moment. The size check comes before the index so that turn 1 is not read from a shorter
        // list.
        ASSERT_TRUE(waitUntil([&] { return page->transcriptPane()->model() && page->transcriptPane()->model()->turns().size() == 3
                                                 && page->transcriptPane()->model()->turns()[1].text == QLatin1String("John will write the release notes tonight."); },
                                    10000));
        // The misheard name went to the vocabulary's correction ledger.
        const auto &entries = VocabCorrectionStore::shared().ledger().entries;
        // The edit changed "Jon" to "John" and added "tonight". The ledger must hold "John" as the
        // term, with "Jon" as the only form heard and a count of one, so a correction recorded
        // twice fails here.
        const auto john = std::find_if(entries.begin(), entries.end(), [](const auto &e) { return e.second.term == QLatin1String("John"); });
        ASSERT_NE(john, entries.end()) << "the correction was not recorded";
        EXPECT_EQ(john->second.heardAs, QStringList{QStringLiteral("Jon")});
        EXPECT_EQ(john->second.count, 1);
        // The rows may be rebuilt after the save, so the row is awaited before its centre is taken
        // below.
        ASSERT_TRUE(waitUntil([&] { return itemTitled(turns, QStringLiteral("Budget review")) != nullptr; }, 10000));
        {
            // Set up before the right click, so that it is already watching when the speaker menu
            // appears.
            MenuAnswer menu(QStringLiteral("Ben"));
            ASSERT_NO_FATAL_FAILURE(clickOnScreen(rowCentre(turns, itemTitled(turns, QStringLiteral("Budget review"))), 3));
            ASSERT_TRUE(waitUntil([&] { return menu.finished(); }, 15000)) << "the speaker menu did not offer Ben";
        }
        // Comparing the whole markdown also proves that the speaker change did not undo the text
        // correction made before it.
        ASSERT_TRUE(waitUntil([&] { return page->transcriptPane()->model() && page->transcriptPane()->model()->markdown() == kEdited; }, 10000))
            << page->transcriptPane()->model()->markdown().toStdString();

        // Action items: three added, one ticked with the keyboard, one dragged to the top, one deleted.
        QTest::mouseClick(notesTab, Qt::LeftButton);
        auto *card = page->findChild<MeetingTasksCard *>();
        auto *newTask = page->findChild<QuickAddField *>(QStringLiteral("meetings.detail.newTask"));
        ASSERT_TRUE(card && newTask);
        ASSERT_TRUE(waitUntil([&] { return newTask->isVisible(); }, 10000));
        for (const QString &title : {QStringLiteral("Draft agenda"), QStringLiteral("Book room"), QStringLiteral("Send minutes")}) {
            QTest::mouseClick(newTask, Qt::LeftButton);
            QTest::keyClicks(newTask, title);
            QTest::keyClick(newTask, Qt::Key_Return);
            // Each title has to reach the model before the next is typed, so the three additions
            // cannot run into one another.
            ASSERT_TRUE(waitUntil([&] { return taskTitles(page->detail()).contains(title); }, 20000)) << title.toStdString();
        }
        // The card's rows by title, open ones first, then the finished ones shown.
        const auto titleOf = [&](const QString &id) { return card->title(id) ? card->title(id)->title() : QString(); };
        // Searches the open rows only and gives an empty id if there is no match. A task that has
        // been ticked or renamed is no longer found by its old title.
        const auto idTitled = [&](const QString &title) {
            for (const QString &id : card->shownRows(false))
                if (titleOf(id) == title)
                    return id;
            return QString();
        };
        // Gives open and finished rows as one list, so a single comparison checks titles, order
        // and done state together.
        const auto shownRows = [&] {
            QStringList rows;
            for (const QString &id : card->shownRows(false))
                rows << titleOf(id);
            for (const QString &id : card->shownRows(true))
                rows << titleOf(id) + QStringLiteral(" (done)");
            return rows;
        };
        const auto centreOf = [](QWidget *widget) { return widget->mapToGlobal(widget->rect().center()); };
        ASSERT_TRUE(waitUntil([&] { return card->shownRows(false).size() == 3; }, 10000));
        {
            QWidget *row = card->row(idTitled(QStringLiteral("Book room")));
            ASSERT_NE(row, nullptr);
            auto *box = row->findChild<QAbstractButton *>(QStringLiteral("meetings.detail.task.done"));
            ASSERT_NE(box, nullptr);
            // Well after the entry row's last click: not read as a double click.
            QTest::qWait(QApplication::doubleClickInterval() + 100);
            QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
        }
        // Only evaluated for the failure message. The numbered places are filled from lowest to
        // highest, not by position in the text, so the checked state must stay the last argument
        // to land in %9.
        const auto where = [&] {
            QWidget *row = card->row(idTitled(QStringLiteral("Book room")));
            QWidget *box = row ? row->findChild<QWidget *>(QStringLiteral("meetings.detail.task.done")) : nullptr;
            if (!box)
                return std::string("no box");
            const QPoint at = centreOf(box);
            return QStringLiteral("box at %1,%2 visible %3 checked %9 window %4,%5 %6x%7 under %8")
                .arg(at.x()).arg(at.y()).arg(box->isVisible())
                .arg(box->window()->geometry().x()).arg(box->window()->geometry().y())
                .arg(box->window()->width()).arg(box->window()->height())
                .arg(QApplication::widgetAt(at) ? QApplication::widgetAt(at)->objectName() : QStringLiteral("-"))
                .arg(static_cast<QAbstractButton *>(box)->isChecked())
                .toStdString();
        };
        ASSERT_TRUE(waitUntil([&] { return taskTitles(page->detail()).contains(QStringLiteral("Book room (done)")); }, 10000))
            << taskTitles(page->detail()).join(',').toStdString() << " " << where();
        // The ticked item leaves the open rows for the folded completed section.
        auto *completedToggle = page->findChild<QToolButton *>(QStringLiteral("meetings.detail.completedToggle"));
        ASSERT_TRUE(completedToggle);
        ASSERT_TRUE(waitUntil([&] { return card->shownRows(false).size() == 2 && completedToggle->isVisible(); }, 10000));
        // The finished row is listed only after this click unfolds the section, so the order check
        // that follows depends on it.
        QTest::mouseClick(completedToggle, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return shownRows().size() == 3 && shownRows().back() == QLatin1String("Book room (done)"); }, 10000))
            << shownRows().join(',').toStdString();
        // The tick reached the service and the list was read back.
        ASSERT_TRUE(waitUntil(sent, 20000));
        // An empty queue does not mean the list has been refreshed. The pause leaves time for
        // that, so rows do not shift during the coming drag.
        QTest::qWait(800);
        // The second open item dragged by its grip above the first; then the first deleted.
        const QStringList open = card->shownRows(false);
        const QString first = titleOf(open[0]), second = titleOf(open[1]);
        {
            QWidget *grip = card->handle(open[1]);
            QWidget *top = card->row(open[0]);
            ASSERT_TRUE(grip && top && grip->isVisible());
            const QPoint from = centreOf(grip);
            // The drop point is 2 pixels below the upper edge of the top row, so it lands before
            // that row and not after it. The x stays the same, making the drag purely vertical.
            ASSERT_NO_FATAL_FAILURE(dragOnScreen(from, QPoint(from.x(), top->mapToGlobal(QPoint(0, 2)).y())));
        }
        ASSERT_TRUE(waitUntil([&] { return shownRows() == QStringList{second, first, QStringLiteral("Book room (done)")}; }, 10000))
            << shownRows().join(',').toStdString();
        ASSERT_TRUE(waitUntil(sent, 20000));
        QTest::qWait(800);
        {
            MenuAnswer menu(QStringLiteral("Delete"));
            // Looked up again by title, because the drag changed the order of the rows.
            QWidget *row = card->row(idTitled(first));
            ASSERT_NE(row, nullptr);
            ASSERT_NO_FATAL_FAILURE(clickOnScreen(centreOf(row), 3));
            ASSERT_TRUE(waitUntil([&] { return menu.finished(); }, 15000)) << "no Delete in the item's menu";
        }
        ASSERT_TRUE(waitUntil([&] { return shownRows() == QStringList{second, QStringLiteral("Book room (done)")}; }, 10000))
            << shownRows().join(',').toStdString();
        ASSERT_TRUE(waitUntil(sent, 20000));
        QTest::qWait(800);
        // The kept item renamed in place and given a high priority from its strip.
        const QString keptID = idTitled(second);
        const QString renamed = second + QStringLiteral(" today");
        {
            RowTitle *title = card->title(keptID);
            ASSERT_NE(title, nullptr);
            ASSERT_NO_FATAL_FAILURE(clickOnScreen(centreOf(title)));
            ASSERT_TRUE(waitUntil([&] { return title->editing(); }, 10000)) << "the title did not open for editing";
            // Moves the caret to the end first, so the typing appends. "Draft agenda" becomes
            // "Draft agenda today", wherever in the title the click landed.
            QTest::keyClick(title, Qt::Key_End);
            QTest::keyClicks(title, QStringLiteral(" today"));
            QTest::keyClick(title, Qt::Key_Return);
        }
        ASSERT_TRUE(waitUntil([&] { return taskTitles(page->detail()).contains(renamed); }, 10000))
            << taskTitles(page->detail()).join(',').toStdString();
        ASSERT_TRUE(waitUntil(sent, 20000));
        QTest::qWait(800);
        {
            QWidget *row = nullptr;
            // The row is fetched anew in case the refresh rebuilt it. The card must also name this
            // item as the one being edited before the priority button in its strip is used.
            ASSERT_TRUE(waitUntil([&] { return (row = card->row(keptID)) != nullptr && card->editingID() == keptID; }, 10000));
            auto *priority = row->findChild<QAbstractButton *>(QStringLiteral("meetings.detail.task.priority"));
            ASSERT_TRUE(priority && priority->isVisible());
            ASSERT_NO_FATAL_FAILURE(clickOnScreen(centreOf(priority)));
            // The task pages' flag tiles, none to high.
            TaskCapturePriorityPicker *flags = nullptr;
            // The picker is searched for at each poll, since it may only be created by the click
            // on the priority button.
            ASSERT_TRUE(waitUntil([&] {
                flags = card->findChild<TaskCapturePriorityPicker *>(QStringLiteral("meetings.detail.task.priorityPicker"));
                return flags && flags->isVisible();
            }, 15000)) << "no flag tiles for the priority";
            // Four tiles run from none to high, so index 3 is the highest and has to give priority
            // 3 below.
            ASSERT_EQ(flags->tiles().size(), 4u);
            ASSERT_NO_FATAL_FAILURE(clickOnScreen(centreOf(flags->tiles()[3])));
        }
        const auto priorityOf = [&](const QString &id) {
            for (const TaskOut &t : page->detail().meetingTasks())
                if (t.id == id)
                    return t.priority;
            // Minus one marks a task that is not in the list, so a missing task cannot pass for
            // one without a priority.
            return std::int64_t(-1);
        };
        ASSERT_TRUE(waitUntil([&] { return priorityOf(keptID) == 3; }, 10000)) << priorityOf(keptID);
        // The parent reads this line from the child's output to learn which task was kept. Keep
        // the "KEPT " prefix and the line end, since the parent cuts the title out between them.
        std::cout << "KEPT " << renamed.toStdString() << std::endl;
        // The parent inspects the service once this process has ended, so the edits must have left
        // the queue before quitting.
        ASSERT_TRUE(waitUntil(sent, 30000)) << "the edits did not reach the service";
        life.quit();
        return;
    }

    MeetingQuestionDock *dock = page->dock();
    auto *launcher = dock->findChild<QAbstractButton *>(QStringLiteral("meeting.chat.launcher"));
    auto *composer = dock->findChild<QPlainTextEdit *>(QStringLiteral("meeting.chat.question"));
    auto *conversation = dock->findChild<QScrollArea *>(QStringLiteral("meetings.dock.conversation"));
    ASSERT_TRUE(launcher && composer && conversation);
    if (step == QLatin1String("back")) {
        // After the restart the cited meeting still offers the way back, to the answer and the
        // transcript it was read beside.
        ASSERT_TRUE(waitUntil([&] { return launcher->isVisible() && launcher->text() == QLatin1String("Back to answer"); }, 10000))
            << "no way back to the answer: " << launcher->text().toStdString();
        // The same button that normally opens the dock now leads from Retro back to Planning.
        QTest::mouseClick(launcher, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return page->detail().content() && page->detail().content()->id == kPlanning; }, 20000));
        // EXPECT instead of ASSERT here, so a missing answer is reported and the program is still
        // shut down through quit.
        EXPECT_TRUE(waitUntil([&] { return conversation->isVisible() && conversationItem(dock, QStringLiteral("source")); }, 10000))
            << "the series answer is not shown again";
        EXPECT_TRUE(waitUntil([&] { return turns->isVisible(); }, 5000)) << "not back in the transcript";
        life.quit();
        return;
    }

    // The question dock: a quote chip goes to the turn it cites, highlighted.
    QTest::mouseClick(launcher, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return composer->isVisible(); }, 10000));
    // Types a question, waits for an item of the given kind in the answer and clicks it. The two
    // questions ask for different kinds, so the first answer's quote cannot be taken for the
    // second answer's source.
    const auto ask = [&](const QString &question, const QString &scheme) {
        QTest::mouseClick(composer->viewport(), Qt::LeftButton);
        QTest::keyClicks(composer, question);
        QTest::keyClick(composer, Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return conversationItem(dock, scheme) != nullptr; }, 20000)) << "no " << scheme.toStdString();
        // Each lookup may scroll the conversation, so it gets a moment to settle before the item's
        // position is clicked.
        QTest::qWait(200);
        QTest::mouseClick(conversationItem(dock, scheme), Qt::LeftButton);
    };
    ASSERT_NO_FATAL_FAILURE(ask(QStringLiteral("When does the beta ship?"), QStringLiteral("quote")));
    auto *jump = dock->findChild<QAbstractButton *>(QStringLiteral("meetings.dock.quote-card.jump"));
    ASSERT_NE(jump, nullptr);
    // The button exists before it is shown, so finding it proves nothing; its becoming visible is
    // what tells that the quote was matched to a turn.
    ASSERT_TRUE(waitUntil([&] { return jump->isVisible(); }, 10000)) << "the quote could not be placed";
    QTest::mouseClick(jump, Qt::LeftButton);
    // A highlight may fade again, so it is polled for right after the click and with a short
    // limit. Id 0 is the first turn, whose text is checked against the current row below.
    ASSERT_TRUE(waitUntil([&] { return page->transcriptPane()->model() && page->transcriptPane()->model()->flashID() == 0; }, 1500)) << "no turn highlighted";
    EXPECT_TRUE(turns->isVisible());
    ASSERT_NE(turns->currentItem(), nullptr);
    EXPECT_TRUE(turns->currentItem()->text().contains(QStringLiteral("We ship the beta on Friday."))) << turns->currentItem()->text().toStdString();

    // A series question's source opens its meeting; "Back to answer" comes back here.
    auto *scope = dock->findChild<MeetingTextTabs *>(QStringLiteral("meeting.chat.scope.") + kSeries);
    ASSERT_NE(scope, nullptr) << "no series scope for a meeting of a series";
    // Switches the question from this meeting to the whole series; without it the next answer
    // would not be asked of both meetings.
    QTest::mouseClick(scope->tab(1), Qt::LeftButton);
    ASSERT_NO_FATAL_FAILURE(ask(QStringLiteral("What did the series decide?"), QStringLiteral("source")));
    auto *openSource = dock->findChild<QAbstractButton *>(QStringLiteral("meetings.dock.source-card.open"));
    ASSERT_NE(openSource, nullptr);
    ASSERT_TRUE(waitUntil([&] { return openSource->isVisible() && openSource->isEnabled(); }, 10000)) << "the source was not confirmed";
    QTest::mouseClick(openSource, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return page->detail().content() && page->detail().content()->id == kRetro; }, 20000));
    // The cited meeting's dock offers the way back, in its launcher; taken after a restart.
    ASSERT_TRUE(waitUntil([&] { return launcher->isVisible() && launcher->text() == QLatin1String("Back to answer"); }, 10000))
        << "no way back to the answer: " << launcher->text().toStdString();
    // Quits while Retro is open and the way back is still unused. The "back" step starts from
    // exactly this state.
    life.quit();
}

// ---- the parent ----

TEST(MeetingEditsEndToEnd, TranscriptTasksQuotesAndSourcesAreEditedAndFollowedInTheWindow)
{
    // The child needs a real X server and real pointer events, so without both tools the test is
    // skipped, not failed.
    if (!XvfbDisplay::available() || QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "needs Xvfb and xdotool";
    TempFolder home{false};
    makeLifeHome(home);
    StandInService service(home.file(QStringLiteral("service")));
    ASSERT_TRUE(service.isRunning());
    // Lives until the end of the test, because all three child runs use it.
    XvfbDisplay display;
    ASSERT_TRUE(display.isRunning());
    const StandInAccount account = StandInAccount::signUp(service, QStringLiteral("meeting-edits@example.com"), QStringLiteral("edits password 1"));
    ASSERT_FALSE(account.accessToken.isEmpty());
    const QString serverURL = service.baseUrl().toString();
    // Builds one finished meeting as the service stores it. Every meeting made here belongs to
    // kSeries, which is what gives the dock its series scope.
    const auto meeting = [](const QString &id, const char *title, const char *startedAt, const char *notes, const QString &transcript) {
        return QJsonObject{{"id", id},
                           {"title", QString::fromUtf8(title)},
                           {"started_at", QString::fromUtf8(startedAt)},
                           {"status", QStringLiteral("complete")},
                           {"series_id", kSeries},
                           {"notes", QString::fromUtf8(notes)},
                           {"notes_updated_at", QStringLiteral("2026-12-01T10:00:00.000000Z")},
                           {"transcript", transcript}};
    };
    // Seeded before the first child starts, so the meetings are already there when it signs in.
    // Retro has its own speaker and text, so it cannot be mistaken for Planning.
    service.seed(QStringLiteral("meetings"),
                 QJsonArray{meeting(kPlanning, "Planning", "2026-12-01T09:00:00.000000Z", "Planning summary", kTranscript),
                            meeting(kRetro, "Retro", "2026-12-08T09:00:00.000000Z", "Retro summary: the beta shipped.",
                                    QStringLiteral("**Cleo** [0:02]: The beta shipped on time.\n"))},
                 account.userID);
    service.seed(QStringLiteral("meeting_series"),
                 QJsonArray{QJsonObject{{"id", kSeries}, {"title", QStringLiteral("Weekly planning")}}}, account.userID);
    // The display goes into the environment so that both the program and the xdotool processes it
    // starts reach the same private screen. Only the step differs between runs.
    const auto environment = [&](const QString &step) {
        QProcessEnvironment env = lifeEnvironment(home, serverURL);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"), display.name());
        env.insert(QStringLiteral("OSTREL_MEETING_EDITS_LIFE"), step);
        env.insert(QStringLiteral("OSTREL_MEETING_EDITS_EMAIL"), account.email);
        env.insert(QStringLiteral("OSTREL_MEETING_EDITS_PASSWORD"), account.password);
        return env;
    };
    const QString edits = runLife(environment(QStringLiteral("edits")), QStringLiteral("MeetingEditsLife.Run"), QStringLiteral("edits"));
    // The open item the life kept (which of two was listed first is the list's own order).
    const qsizetype at = edits.indexOf(QLatin1String("KEPT "));
    // Minus one means the child stopped before it printed the kept title; its whole output is then
    // shown.
    ASSERT_GE(at, 0) << edits.toStdString();
    // Skips the five characters of "KEPT " and stops before the line end. With the marker at 120
    // and the line end at 143, it takes 143 - 120 - 5 = 18 characters from 125, which is "Draft
    // agenda today".
    const QString kept = edits.mid(at + 5, edits.indexOf(QLatin1Char('\n'), at) - at - 5);

    const auto api = [&](const QString &path) { return QUrl(serverURL + path); };
    // Read from the service and not from the window, so this shows that the edits were really
    // stored.
    const QJsonObject content = callService("GET", api(QStringLiteral("/api/meetings/") + kPlanning + QStringLiteral("/content")),
                                            account.accessToken).toObject();
    EXPECT_EQ(content.value("transcript").toString(), kEdited);
    const QJsonArray tasks = callService("GET", api(QStringLiteral("/api/tasks?meeting_id=") + kPlanning), account.accessToken).toArray();
    // Written in the same form as the child's titles. The comparison covers order as well, and the
    // deleted task must be absent.
    QStringList held;
    for (const QJsonValue &t : tasks)
        held << t.toObject().value("title").toString() + (t.toObject().value("done").toBool() ? QStringLiteral(" (done)") : QString());
    // Gathers the method, target and body of each task request, used only to explain a failed
    // comparison.
    QString taskRequests;
    for (const QJsonValue &r : service.receivedRequests())
        if (r.toObject().value("target").toString().startsWith(QLatin1String("/api/tasks")))
            taskRequests += QString::fromUtf8((r.toObject().value("method").toString() + QLatin1Char(' ') + r.toObject().value("target").toString() + QLatin1Char(' ') + r.toObject().value("body").toString()).toUtf8()) + QLatin1Char('\n');
    EXPECT_EQ(held, (QStringList{kept, QStringLiteral("Book room (done)")}))
        << QJsonDocument(tasks).toJson().toStdString() << taskRequests.toStdString();
    // The comparison above already fails if the kept task is missing, so this loop only has to
    // check its priority.
    for (const QJsonValue &t : tasks) {
        if (t.toObject().value("title").toString() == kept) {
            EXPECT_EQ(t.toObject().value("priority").toInt(), 3) << "the priority chosen in the item's strip";
        }
    }

    // Has to run before "back": it leaves the program in Retro with the return to the answer
    // pending, and the shared home folder carries that over to the next start.
    runLife(environment(QStringLiteral("dock")), QStringLiteral("MeetingEditsLife.Run"), QStringLiteral("dock"));
    runLife(environment(QStringLiteral("back")), QStringLiteral("MeetingEditsLife.Run"), QStringLiteral("back"));
    // Following quotes and sources changes nothing on the service.
    EXPECT_EQ(callService("GET", api(QStringLiteral("/api/meetings/") + kPlanning + QStringLiteral("/content")), account.accessToken)
                  .toObject()
                  .value("transcript")
                  .toString(),
              kEdited);
}

} // namespace
} // namespace ostrel::test
