// A checklist note reopened and a note locked, as a person does it on a private X server: the row
// clicked, a box ticked, the note's menu opened and "Lock note" chosen with the pointer. The
// service holds exactly the ticked checklist and the lock at the end, and no conflicted copy.

#include "Ostrel/App/MainWindow.h"
#include "Ostrel/App/OstrelApp.h"
#include "Ostrel/Editor/EditorPageView.h"
#include "Ostrel/Editor/VeskEditorCoordinator.h"
#include "Ostrel/EditorWeb/EditorWebView.h"
#include "Ostrel/EditorWeb/VeskEditor.h"
#include "Ostrel/Notes/NotesListColumn.h"
#include "Ostrel/NotesWeb/NotesPage.h"
#include "Ostrel/App/WindowContent.h"
#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Saves/SaveHub.h"
#include "OstrelKit/Strings/Strings.h"
#include "OstrelKit/Sync/OpHub.h"
#include "ScreenPointer.h"

#include "tests/e2e/notes/ProgramLife.h"
#include "tests/support/EventLoopWait.h"
#include "tests/support/StandInAccount.h"
#include "tests/support/StandInService.h"
#include "tests/support/TempFolder.h"
#include "tests/support/XvfbDisplay.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolButton>
#include <gtest/gtest.h>

namespace ostrel::test {
namespace {

// One test plays the person and the other plays the world around them. The parent,
// NoteChecklistLockEndToEnd, seeds two notes over the service's HTTP interface, then runs
// NoteChecklistLockLife as a child process twice, first for "reopen" and then for "lock", and
// reads the service after each run. The child learns its step and its login from environment
// variables. Both runs share one home folder, one service and one X display. The child leaves only
// once its queued changes have gone out, because the parent compares what the service holds as
// soon as a run is over.
const QString kTrip = QStringLiteral("7a1c0d2e-0000-4000-8000-00000000c001");
const QString kPlans = QStringLiteral("7a1c0d2e-0000-4000-8000-00000000c002");
// Written by another program: checklist items and a plain bullet in one list.
const QString kTripBody = QStringLiteral("# Trip checklist\n\n- [x] book the train\n- [ ] pack the bag\n- hotel in Lyon");
// Differs from the seeded body in one character, the x of the second item. It is compared whole,
// so a save that split the list, reordered it or added blank lines would fail too.
const QString kTripTicked = QStringLiteral("# Trip checklist\n\n- [x] book the train\n- [x] pack the bag\n- hotel in Lyon");
const QString kPlansBody = QStringLiteral("# Plans\n\nthe surprise party is on Friday");

// Runs the awaited evaluation to its end before returning, so callers can use the page's answer
// like a plain value and poll it inside waitUntil.
QVariant pageValue(VeskEditor *editor, const QString &script)
{
    return runTask(editor->webView()->pageView()->evaluateAwaited(script));
}

// The centre of the first element `selector` matches in the page, on the screen.
std::optional<QPoint> pagePoint(VeskEditor *editor, const QString &selector)
{
    // The selector is pasted between double quotes without escaping, so selectors passed in have
    // to use single quotes inside, as input[type='checkbox'] does. An element that is not there
    // gives null, which turns into an empty list and then into nullopt.
    const QVariantList box = pageValue(editor, QStringLiteral("(() => { const e = document.querySelector(%1); if (!e) return null;"
                                                              " const r = e.getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2]; })()")
                                                   .arg(QStringLiteral("\"") + selector + QStringLiteral("\"")))
                                 .toList();
    if (box.size() != 2)
        return std::nullopt;
    // The rectangle is relative to the page's viewport, so it is mapped from the web view's own
    // corner. A box at x 100 and 16 wide gives 108 before the mapping.
    QWidget *view = editor->webView();
    return view->mapToGlobal(QPoint(qRound(box[0].toDouble()), qRound(box[1].toDouble())));
}

TEST(NoteChecklistLockLife, Run)
{
    // Empty in an ordinary run of the suite, which then skips this test instead of starting the
    // program with no account.
    const QString step = lifeValue("OSTREL_CHECKLIST_LOCK_LIFE");
    if (step.isEmpty())
        GTEST_SKIP() << "started by NoteChecklistLockEndToEnd only";
    ProgramLife life;
    ASSERT_NO_FATAL_FAILURE(life.start(lifeValue("OSTREL_CHECKLIST_LOCK_EMAIL"), lifeValue("OSTREL_CHECKLIST_LOCK_PASSWORD"), QSize(1300, 850)));
    app::MainWindow *window = life.window();
    window->activateWindow();
    window->shell()->state().switchSection(AppSection::notes);
    NotesPage *page = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (page = window->findChild<NotesPage *>()) != nullptr && page->isVisible(); }, 20000));
    VeskEditor *editor = page->editor();
    ASSERT_TRUE(waitUntil([&] { return editor->coordinator()->ready(); }, 60000));
    NotesListColumn *list = page->listColumn();
    // A failed ASSERT inside a lambda leaves only the lambda, so each call is wrapped in
    // ASSERT_NO_FATAL_FAILURE to stop the test as well.
    const auto openNote = [&](const QString &id) {
        ASSERT_TRUE(waitUntil([&] { return list->rowIDs().contains(id); }, 20000)) << list->rowIDs().join(',').toStdString();
        QListWidget *rows = list->list();
        // visualItemRect answers in the viewport's coordinates, so the point is mapped from the
        // viewport and not from the list widget, whose frame would shift it.
        ASSERT_NO_FATAL_FAILURE(clickOnScreen(rows->viewport()->mapToGlobal(rows->visualItemRect(list->rowItem(id)).center())));
        // Selection alone is not enough: the note and its body must both be present, since the
        // steps that follow read them.
        ASSERT_TRUE(waitUntil([&] { return page->model().selection() == id && page->model().currentNote() && page->model().body(); }, 20000));
    };
    // A change can be a queued operation, a save under way or a note still waiting for its save;
    // all three must be clear before it counts as sent.
    const auto sent = [] {
        return OpHub::shared().queue().empty() && !SaveHub::shared().isSaving() && SaveHub::shared().pendingIDs(SaveHub::Kind::note).isEmpty();
    };

    if (step == QLatin1String("reopen")) {
        ASSERT_NO_FATAL_FAILURE(openNote(kTrip));
        // The stored checklist shows as one: two boxes, the first ticked, the bullet a bullet, and no
        // bracket as text.
        const auto boxes = [&] { return pageValue(editor, QStringLiteral("document.querySelectorAll(\"ul[data-type='taskList'] > li\").length")).toInt(); };
        ASSERT_TRUE(waitUntil([&] { return boxes() == 2; }, 20000))
            << pageValue(editor, QStringLiteral("document.querySelector('.editor-surface').innerHTML")).toString().toStdString();
        // dataset values are strings, so the tick is compared with the text "true" and not with a
        // bool.
        EXPECT_EQ(pageValue(editor, QStringLiteral("document.querySelector(\"ul[data-type='taskList'] > li\").dataset.checked")).toString(),
                  QStringLiteral("true"));
        // The page keeps the bullet in a list of its own, one without data-type, although the
        // markdown has all three items in one list.
        EXPECT_EQ(pageValue(editor, QStringLiteral("document.querySelectorAll(\"ul:not([data-type]) > li\").length")).toInt(), 1);
        EXPECT_FALSE(pageValue(editor, QStringLiteral("document.querySelector('.editor-surface').innerText")).toString().contains(QLatin1Char('[')));
        // The second box ticked with the pointer.
        const auto box = pagePoint(editor, QStringLiteral("ul[data-type='taskList'] > li:nth-child(2) input[type='checkbox']"));
        ASSERT_TRUE(box.has_value());
        ASSERT_NO_FATAL_FAILURE(clickOnScreen(*box));
        // Waits on the model's markdown and not on the page's checkbox: the tick must have
        // travelled from the page back into the note's text.
        ASSERT_TRUE(waitUntil([&] { return page->model().body() == kTripTicked; }, 20000)) << page->model().body()->toStdString();
    } else if (step == QLatin1String("lock")) {
        ASSERT_NO_FATAL_FAILURE(openNote(kPlans));
        // First a category, from the editor's tag row and the picker, as a person files a note.
        std::optional<QPoint> add;
        // The point is looked up afresh on each try, so the click uses the button's place at the
        // moment it was found.
        ASSERT_TRUE(waitUntil([&] { return (add = pagePoint(editor, QStringLiteral(".tag-row .tag-add"))).has_value(); }, 20000));
        ASSERT_NO_FATAL_FAILURE(clickOnScreen(*add));
        QWidget *picker = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            picker = window->findChild<QWidget *>(QStringLiteral("ostrel.note-categories.picker"));
            return picker && picker->isVisible();
        }, 10000)) << "no category picker";
        // One xdotool call runs the pause and the typing in turn. The keys name no window and go
        // to whichever has the focus, hence the wait before the first letter; the delay is 40
        // milliseconds a key.
        ASSERT_NO_FATAL_FAILURE(xdotool({QStringLiteral("sleep"), QStringLiteral("0.3"), QStringLiteral("type"), QStringLiteral("--delay"),
                                         QStringLiteral("40"), QStringLiteral("--"), QStringLiteral("Party")}));
        ASSERT_NO_FATAL_FAILURE(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
        // The class selector .tag matches whole class names, so the .tag-add button is not counted
        // and one match means one category.
        ASSERT_TRUE(waitUntil([&] { return pageValue(editor, QStringLiteral("document.querySelectorAll('.tag-row .tag').length")).toInt() == 1; }, 20000))
            << "the category was not given";
        auto *closePicker = window->findChild<QWidget *>(QStringLiteral("ostrel.note-categories.close"));
        ASSERT_TRUE(closePicker && closePicker->isVisible());
        ASSERT_NO_FATAL_FAILURE(clickOnScreen(closePicker->mapToGlobal(closePicker->rect().center())));
        // The category has to be out before the lock is chosen, so that the lock starts with no
        // earlier change of this note pending.
        ASSERT_TRUE(waitUntil(sent, 30000));
        auto *actions = page->findChild<QAbstractButton *>(QStringLiteral("ostrel.notes.actions"));
        ASSERT_TRUE(actions && actions->isVisible());
        MenuClick lock(Strings::Notes::lockNote());
        ASSERT_NO_FATAL_FAILURE(clickOnScreen(actions->mapToGlobal(actions->rect().center())));
        ASSERT_TRUE(waitUntil([&] { return lock.finished(); }, 10000)) << "no Lock note in the note's menu";
        ASSERT_TRUE(waitUntil([&] { return page->model().currentNote() && page->model().currentNote()->locked; }, 20000))
            << "the note did not lock: " << page->model().notices().notice().value_or(DetailNotice{}).message.toStdString();
        // Locked on this device too: the placeholder takes the editor's place.
        EXPECT_TRUE(waitUntil([&] { return !page->model().locks().isReadable(kPlans); }, 5000));
        // No notice at all passes, as does one of another tone. The message is read only when the
        // check fails, and then a notice is present.
        EXPECT_FALSE(page->model().notices().notice() && page->model().notices().notice()->tone == DetailNotice::Tone::failure)
            << page->model().notices().notice()->message.toStdString();
    }
    ASSERT_TRUE(waitUntil(sent, 30000));
    life.quit();
}

// ---- the parent ----

TEST(NoteChecklistLockEndToEnd, AReopenedChecklistStaysOneAndALockedNoteIsLockedOnTheService)
{
    if (!XvfbDisplay::available() || QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "needs Xvfb and xdotool";
    TempFolder home{false};
    makeLifeHome(home);
    StandInService service(home.file(QStringLiteral("service")));
    ASSERT_TRUE(service.isRunning());
    XvfbDisplay display;
    ASSERT_TRUE(display.isRunning());
    const StandInAccount account = StandInAccount::signUp(service, QStringLiteral("checklists@example.com"), QStringLiteral("checklists password 1"));
    ASSERT_FALSE(account.accessToken.isEmpty());
    const QString serverURL = service.baseUrl().toString();
    const auto api = [&](const QString &path) { return QUrl(serverURL + path); };
    // A reply that is no object becomes an empty one, so a missing note shows up as empty fields
    // in the comparisons.
    const auto note = [&](const QString &id) {
        return callService("GET", api(QStringLiteral("/api/notes/") + id), account.accessToken).toObject();
    };
    // Creating takes only the id; title and body follow in a PATCH. Reading the body back shows
    // that any later difference arose after the seeding.
    for (const auto &[id, title, body] : {std::tuple{kTrip, "Trip checklist", kTripBody}, std::tuple{kPlans, "Plans", kPlansBody}}) {
        callService("POST", api(QStringLiteral("/api/notes")), account.accessToken, {{"id", id}});
        callService("PATCH", api(QStringLiteral("/api/notes/") + id), account.accessToken, {{"title", title}, {"body_md", body}});
        ASSERT_EQ(note(id).value(QStringLiteral("body_md")).toString(), body);
    }
    // The desktop's authentication agent, reached through polkit's pkcheck on the path: this one
    // records how it was asked and answers that the owner authenticated.
    const QString bin = home.file(QStringLiteral("bin"));
    QDir().mkpath(bin);
    const QString asked = home.file(QStringLiteral("pkcheck-asked"));
    QFile agent(bin + QStringLiteral("/pkcheck"));
    ASSERT_TRUE(agent.open(QIODevice::WriteOnly));
    // Each call appends its arguments as one line, and the file does not exist until the first
    // call. Exit status 0 is pkcheck's answer for "authorized".
    agent.write(QStringLiteral("#!/bin/sh\necho \"$@\" >> '%1'\nexit 0\n").arg(asked).toUtf8());
    // Closed before use, since Linux refuses to execute a file that is still open for writing.
    agent.close();
    agent.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const auto life = [&](const QString &step) {
        QProcessEnvironment env = lifeEnvironment(home, serverURL);
        // The folder goes in front, so a lookup of pkcheck finds this script before an installed
        // one.
        env.insert(QStringLiteral("PATH"), bin + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
        // xdotool reaches only X windows, so the program must use the xcb platform on the private
        // display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"), display.name());
        env.insert(QStringLiteral("OSTREL_CHECKLIST_LOCK_LIFE"), step);
        env.insert(QStringLiteral("OSTREL_CHECKLIST_LOCK_EMAIL"), account.email);
        env.insert(QStringLiteral("OSTREL_CHECKLIST_LOCK_PASSWORD"), account.password);
        return runLife(env, QStringLiteral("NoteChecklistLockLife.Run"), step);
    };

    life(QStringLiteral("reopen"));
    EXPECT_EQ(note(kTrip).value(QStringLiteral("body_md")).toString(), kTripTicked);

    life(QStringLiteral("lock"));
    // The owner was asked before the lock was set, as an unlock will ask them.
    QFile askedFile(asked);
    ASSERT_TRUE(askedFile.open(QIODevice::ReadOnly)) << "no authentication was asked for";
    EXPECT_TRUE(askedFile.readAll().contains("--allow-user-interaction"));
    const QJsonObject plans = note(kPlans);
    EXPECT_TRUE(plans.value(QStringLiteral("locked")).toBool());
    EXPECT_EQ(plans.value(QStringLiteral("category_ids")).toArray().size(), 1);
    // The lock is a flag beside the text: the body on the service must still be the seeded one.
    EXPECT_EQ(plans.value(QStringLiteral("body_md")).toString(), kPlansBody);
    QStringList titles;
    for (const QJsonValue &n : callService("GET", api(QStringLiteral("/api/notes")), account.accessToken).toArray())
        titles << n.toObject().value(QStringLiteral("title")).toString();
    // Sorted so that the service's order does not matter. The whole list is compared, so a third
    // note under any title fails.
    titles.sort();
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Plans"), QStringLiteral("Trip checklist")})) << "a copy was made";
}

} // namespace
} // namespace ostrel::test
