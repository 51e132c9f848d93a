// The notes page's detail over a service in memory, with the real editor page.

#include "Ostrel/Window/AppSections.h"
#include "Ostrel/App/WindowContent.h"
#include "Ostrel/Design/ActionFeedbackStore.h"
#include "Ostrel/Design/NotificationCard.h"
#include "Ostrel/Design/Dialogs.h"
#include "Ostrel/Design/ListCardDelegate.h"
#include "Ostrel/Design/QuietStateView.h"
#include "Ostrel/Notes/NotesListColumn.h"
#include "Ostrel/Editor/EditorPageView.h"
#include "Ostrel/EditorWeb/EditorWebView.h"
#include "Ostrel/EditorWeb/VeskEditor.h"
#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/QuietControls.h"
#include "Ostrel/Design/BacklinksSection.h"
#include "Ostrel/Design/SessionScroll.h"
#include "Ostrel/Notes/NoteChecklistTasks.h"
#include "Ostrel/Notes/NoteConflictBanner.h"
#include "Ostrel/Notes/NoteLock.h"
#include "Ostrel/Notes/NoteToolbar.h"
#include "Ostrel/Notes/NotesSidebar.h"
#include "Ostrel/NotesWeb/NotesPage.h"

#include <QtWidgets/QFileDialog>
#include "OstrelKit/Base/NotificationCenter.h"
#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "OstrelKit/Strings/Strings.h"
#include "tests/support/EventLoopWait.h"
#include "tests/Views/Notes/NotesPageBed.h"

#include <QCoro/QCoroTimer>
#include <QtCore/QBuffer>
#include <QtCore/QMimeData>
#include <QtCore/QScopeGuard>
#include <QtGui/QAccessible>
#include <QtGui/QDropEvent>
#include <QtGui/QImage>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QSplitter>
#include <gtest/gtest.h>
#include <memory>

namespace ostrel::test {
namespace {

// The service's answer for a note, held back until released.
QCoro::Task<NoteOut> answerWhenReleased(std::shared_ptr<bool> released, NoteOut note)
{
    while (!*released) {
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(20);
        co_await timer;
    }
    co_return note;
}

// The categories, the list and the detail open first at the page's own widths and afterwards as
// dragged, in the next page too; focus mode leaves the detail alone until it is turned off.
TEST(NotesPageDetail, ThePanesOpenAtTheirFirstWidthsThenAsDragged)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    NotesFakeService service;
    NotesPage::Options options;
    options.backend = service.backend();
    options.backend.defaults = &defaults;
    const auto split = [](NotesPage &page) { return page.findChild<app::AppSections *>()->splitter(); };
    const auto widths = [&](NotesPage &page) { return split(page)->sizes().mid(0, 2); };
    {
        NotesPage page(options);
        page.resize(1100, 700);
        page.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
        ASSERT_TRUE(page.findChild<app::AppSections *>());
        EXPECT_TRUE(waitUntil([&] { return widths(page) == QList<int>({220, 240}); }, 2000))
            << widths(page).value(0) << " " << widths(page).value(1);
        QList<int> moved = split(page)->sizes();
        moved[2] += moved[0] + moved[1] - 560;
        moved[0] = 260;
        moved[1] = 300;
        split(page)->setSizes(moved);
        emit split(page)->splitterMoved(560, 2);

        emit page.toolbar()->focusToggled();
        EXPECT_TRUE(waitUntil([&] { return !page.sidebar()->isVisible() && !page.listColumn()->isVisible(); }, 2000));
        emit page.toolbar()->focusToggled();
        EXPECT_TRUE(waitUntil([&] { return page.sidebar()->isVisible() && page.listColumn()->isVisible(); }, 2000));
    }
    NotesPage again(options);
    again.resize(1100, 700);
    again.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&again));
    EXPECT_TRUE(waitUntil([&] { return widths(again) == QList<int>({260, 300}); }, 2000))
        << widths(again).value(0) << " " << widths(again).value(1);
}

// A window whose notes section is the real notes page over a fake service; a test adds its
// notes to `service` before it opens the window.
struct NotesWindowBed {
    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath(QStringLiteral("defaults.json"))};
    NotificationCenter center;
    NotesFakeService service;
    NotesPage *page = nullptr;
    std::unique_ptr<WindowContent> window;

    bool open()
    {
        WindowContent::Options options;
        options.environment.signedIn = [] { return true; };
        options.environment.defaults = &defaults;
        options.center = &center;
        options.makePage = [this](AppSection section) -> QWidget * {
            if (section != AppSection::notes)
                return nullptr;
            NotesPage::Options notes;
            notes.backend = service.backend();
            notes.backend.defaults = &defaults;
            notes.window = &window->state();
            page = new NotesPage(notes);
            return page;
        };
        window = std::make_unique<WindowContent>(options);
        window->resize(1300, 800);
        window->show();
        return QTest::qWaitForWindowExposed(window.get());
    }
};

// In the window: its sidebar command (F9, the toolbar's button) slides the categories away and
// back through the window's state of the notes section, and a pane dragged shut and focus mode
// are that state too.
TEST(NotesPageDetail, TheWindowsSidebarCommandHidesAndShowsTheCategories)
{
    NotesWindowBed bed;
    ASSERT_TRUE(bed.open());
    NotesPage *&page = bed.page;
    WindowState &state = bed.window->state();
    state.switchSection(AppSection::notes);
    ASSERT_TRUE(waitUntil([&] { return page && page->isVisible(); }, 2000));
    auto *row = page->findChild<app::AppSections *>();
    ASSERT_TRUE(row);
    const auto settled = [row] { return waitUntil([row] { return row->presentationAnimations() == 0; }, 2000); };
    const auto shown = [row] { return row->sidebarShown() && row->splitter()->sizes().value(0) > 0; };
    ASSERT_TRUE(settled());
    ASSERT_TRUE(shown());

    state.toggleSidebar();
    EXPECT_GT(row->presentationAnimations(), 0) << "the categories slide away";
    ASSERT_TRUE(settled());
    EXPECT_FALSE(shown());
    EXPECT_TRUE(page->listColumn()->isVisible());
    EXPECT_TRUE(state.sectionSidebarCollapsed(AppSection::notes));
    EXPECT_FALSE(state.sectionSidebarCollapsed(AppSection::meetings)) << "kept per section";
    state.toggleSidebar();
    ASSERT_TRUE(settled());
    EXPECT_TRUE(shown());

    // Dragged shut: the window's state, so one command brings it back.
    QList<int> moved = row->splitter()->sizes();
    moved[1] += moved[0];
    moved[0] = 0;
    row->splitter()->setSizes(moved);
    emit row->splitter()->splitterMoved(0, 1);
    EXPECT_TRUE(state.sectionSidebarCollapsed(AppSection::notes));
    state.toggleSidebar();
    ASSERT_TRUE(settled());
    EXPECT_TRUE(shown());

    // Focus mode is the window's too: the command ends it and brings both panes back.
    emit page->toolbar()->focusToggled();
    ASSERT_TRUE(settled());
    EXPECT_TRUE(state.notesFocusMode());
    EXPECT_TRUE(state.sectionSidebarCollapsed(AppSection::notes));
    EXPECT_TRUE(waitUntil([&] { return !shown() && !page->listColumn()->isVisible(); }, 2000));
    state.toggleSidebar();
    ASSERT_TRUE(settled());
    EXPECT_FALSE(state.notesFocusMode());
    EXPECT_TRUE(waitUntil([&] { return shown() && page->listColumn()->isVisible(); }, 2000));
}

// A note made from another section ("Start a written note") opens with the keyboard in its
// editor, as a new note made here does: the words typed at once are not lost.
TEST(NotesPageDetail, ANoteMadeElsewhereOpensReadyForTyping)
{
    NotesWindowBed bed;
    bed.service.add(NotesFakeService::note("old", "Old", 10));
    bed.service.add(NotesFakeService::note("fresh", "", 20));
    ASSERT_TRUE(bed.open());
    NotesPage *&page = bed.page;
    WindowState &state = bed.window->state();
    state.switchSection(AppSection::meetings);
    state.openNewNote(QStringLiteral("fresh"));
    ASSERT_TRUE(waitUntil([&] { return page && page->isVisible(); }, 5000));
    VeskEditorCoordinator *coordinator = page->editor()->coordinator();
    ASSERT_TRUE(waitUntil([&] { return coordinator->ready() && coordinator->contentDocID() == "fresh"; }, 30000));
    EXPECT_TRUE(waitUntil([&] { return coordinator->focused(); }, 10000)) << "the editor never took the keys";
}

// A note chosen in quick open gives the keyboard to its row, as a row chosen in the list does: a
// key typed then goes to the end of the note's text, never to the start of its title. In focus
// mode (the list hidden), or for a note beyond the list's first page, the text takes the
// keyboard at its end.
TEST(NotesPageDetail, ANoteChosenInQuickOpenTakesTheKeyboard)
{
    enum class Case { listed, focusMode, beyondFirstPage };
    for (const Case c : {Case::listed, Case::focusMode, Case::beyondFirstPage}) {
        SCOPED_TRACE(c == Case::listed ? "listed" : c == Case::focusMode ? "focus mode" : "beyond the first page");
        NotesWindowBed bed;
        bed.service.add(NotesFakeService::note("a", "Alpha", 10));
        bed.service.add(NotesFakeService::note("b", "Beta", 20));
        if (c == Case::beyondFirstPage)
            for (int i = 0; i < 100; ++i)
                bed.service.add(NotesFakeService::note(QStringLiteral("n%1").arg(i), QStringLiteral("Newer %1").arg(i), 100 + i));
        ASSERT_TRUE(bed.open());
        NotesPage *&page = bed.page;
        WindowState &state = bed.window->state();
        state.switchSection(AppSection::notes);
        ASSERT_TRUE(waitUntil([&] { return page && page->isVisible() && !page->listColumn()->rowIDs().isEmpty(); }, 5000));
        bed.window->activateWindow();
        if (c == Case::focusMode) {
            state.setNotesFocusMode(true);
            ASSERT_TRUE(waitUntil([&] { return !page->listColumn()->isVisible(); }, 3000));
        }
        page->listColumn()->searchField()->setFocus(Qt::OtherFocusReason);
        WindowState::QuickOpenTarget picked;
        picked.kind = WindowState::QuickOpenTarget::Kind::note;
        picked.id = QStringLiteral("a");
        state.openQuickOpenItem(picked);
        VeskEditorCoordinator *coordinator = page->editor()->coordinator();
        ASSERT_TRUE(waitUntil([&] { return coordinator->ready() && coordinator->contentDocID() == "a"; }, 30000));
        QListWidget *rows = page->listColumn()->list();
        if (c == Case::listed) {
            ASSERT_TRUE(waitUntil([&] { return rows->hasFocus(); }, 5000)) << "the keyboard stayed behind";
            ASSERT_TRUE(rows->currentItem());
            EXPECT_EQ(rows->currentItem(), page->listColumn()->rowItem(QStringLiteral("a")));
            QTest::qWait(300);
            EXPECT_TRUE(rows->hasFocus()) << "taken from the row";
            EXPECT_FALSE(coordinator->focused());
        } else {
            if (c == Case::beyondFirstPage)
                EXPECT_EQ(page->listColumn()->rowItem(QStringLiteral("a")), nullptr);
            ASSERT_TRUE(waitUntil([&] { return coordinator->focused(); }, 10000)) << "the keyboard stayed behind";
        }
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("X"));
        ASSERT_TRUE(waitUntil([&] { return coordinator->lastMarkdown().contains(QLatin1Char('X')); }, 10000)) << "the key was lost";
        EXPECT_TRUE(coordinator->lastMarkdown().startsWith(QStringLiteral("# Alpha\n"))) << coordinator->lastMarkdown().toStdString();
        EXPECT_TRUE(coordinator->lastMarkdown().endsWith(QLatin1Char('X'))) << coordinator->lastMarkdown().toStdString();
    }
}

// A note not cached here whose text is still on its way shows that it is opening, never an
// empty editor (it read as an empty "Untitled" note); its text follows in the editor.
TEST(NotesPageDetail, ANoteWhoseTextIsOnItsWayShowsOpeningNotAnEmptyEditor)
{
    NotesFakeService service;
    service.add(NotesFakeService::note("a", "Alpha", 10));
    auto released = std::make_shared<bool>(false);
    NotesPage::Options options;
    options.backend = service.backend();
    options.backend.fetchNote = [released, &service](QString id) { return answerWhenReleased(released, service.notes.at(id)); };
    NotesPage page(options);
    page.resize(1100, 700);
    page.show();
    page.model().setSelection(QStringLiteral("a"));
    auto *opening = qobject_cast<QuietStateView *>(page.detailStateWidget());
    ASSERT_NE(opening, nullptr) << "shown: " << page.detailStateWidget()->metaObject()->className();
    EXPECT_TRUE(opening->loading());
    EXPECT_FALSE(page.editor()->isVisibleTo(&page));
    *released = true;
    ASSERT_TRUE(waitUntil([&] { return page.editor()->isVisibleTo(&page); }, 10000));
    VeskEditorCoordinator *coordinator = page.editor()->coordinator();
    EXPECT_TRUE(waitUntil([&] { return coordinator->ready() && coordinator->contentDocID() == "a"; }, 30000));
    EXPECT_EQ(coordinator->lastMarkdown(), QStringLiteral("# Alpha\n\nbody of a"));
}

// A picture dropped beside the editor (under the text, on the backlinks) goes into the open
// note, as one dropped on the text does; a drag of plain text there is not taken.
TEST(NotesPageDetail, APictureDroppedBesideTheEditorGoesIntoTheNote)
{
    NotesFakeService service;
    service.add(NotesFakeService::note("a", "Alpha", 10));
    NotesPage::Options options;
    options.backend = service.backend();
    NotesPage page(options);
    page.resize(1100, 700);
    page.show();
    page.model().setSelection(QStringLiteral("a"));
    ASSERT_TRUE(waitUntil([&] { return page.editor()->isVisibleTo(&page); }, 10000));
    VeskEditorCoordinator *coordinator = page.editor()->coordinator();
    ASSERT_TRUE(waitUntil([&] { return coordinator->ready() && coordinator->contentDocID() == "a"; }, 30000));
    QWidget *beside = page.editor()->parentWidget();
    ASSERT_NE(beside, nullptr);

    QMimeData text;
    text.setText(QStringLiteral("just words"));
    QDragEnterEvent textEnter(QPoint(4, 4), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(beside, &textEnter);
    EXPECT_FALSE(textEnter.isAccepted());

    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    QMimeData image;
    image.setData(QStringLiteral("image/png"), png);
    QDragEnterEvent enter(QPoint(4, 4), Qt::CopyAction, &image, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(beside, &enter);
    EXPECT_TRUE(enter.isAccepted()) << "the area beside the editor refuses the picture";
    QDropEvent drop(QPointF(4, 4), Qt::CopyAction, &image, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(beside, &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_TRUE(waitUntil([&] { return coordinator->lastMarkdown().contains(QStringLiteral("ostrel-image://")); }, 20000))
        << coordinator->lastMarkdown().toStdString();
}

// Choosing a rewrite in a note runs it with the page's result store: the editor stops waiting
// once it is answered (here the service cannot be reached, which the store's card says), and
// typing goes on. A request the editor cannot take gets no answer: the page ends its wait itself.
TEST(NotesPageDetail, InlineWritingInANoteEndsWithTheEditorUsable)
{
    NotesFakeService service;
    service.add(NotesFakeService::note("a", "Alpha", 10));
    ActionFeedbackStore store;
    store.owner = [] { return std::optional<QString>("account-a"); };
    NotesPage::Options options;
    options.backend = service.backend();
    options.feedback = &store;
    NotesPage page(options);
    page.resize(1100, 700);
    page.show();
    page.model().setSelection(QStringLiteral("a"));
    ASSERT_TRUE(waitUntil([&] { return page.editor()->isVisibleTo(&page); }, 10000));
    VeskEditorCoordinator *coordinator = page.editor()->coordinator();
    ASSERT_TRUE(waitUntil([&] { return coordinator->ready() && coordinator->contentDocID() == "a" && !coordinator->swapInFlight(); }, 30000));
    const auto eval = [&](const QString &script) { return runTask(page.editor()->webView()->pageView()->evaluateAwaited(script)); };
    const QString pending = QStringLiteral("document.getElementById('editor').classList.contains('inline-writing-pending')");
    ASSERT_TRUE(waitUntil([&] { return eval(QStringLiteral("window.vesk.state.inlineActions.some((a) => a.id == 'cleanup')")).toBool(); }, 10000));

    eval(QStringLiteral("window.vesk.chooseInlineWritingAction('cleanup')"));
    EXPECT_TRUE(waitUntil([&] { return !store.entries().empty(); }, 10000)) << "the rewrite never reached the page's store";
    EXPECT_TRUE(waitUntil([&] { return !eval(pending).toBool(); }, 10000)) << "the editor stays dimmed";
    EXPECT_FALSE(coordinator->inlineWriting().currentID());

    // No one signed in: the request is not run; typing goes on, and the dimming ends on its own.
    store.owner = [] { return std::optional<QString>(); };
    const auto before = store.entries().size();
    eval(QStringLiteral("window.vesk.chooseInlineWritingAction('cleanup')"));
    EXPECT_FALSE(coordinator->inlineWriting().currentID());
    eval(QStringLiteral("window.vesk.insertMarkdown(' typed after')"));
    EXPECT_TRUE(waitUntil([&] { return !eval(pending).toBool(); }, 20000)) << "the editor stays dimmed";
    EXPECT_EQ(store.entries().size(), before);
    EXPECT_TRUE(runTask(coordinator->flushForHost()));
    EXPECT_TRUE(coordinator->lastMarkdown().contains(QStringLiteral("typed after"))) << coordinator->lastMarkdown().toStdString();
}

// With nothing selected the detail invites a choice; a note that cannot be read names the likely
// cause rather than the error and offers "Try again", which opens it once the service answers.
TEST(NotesPageDetail, NothingChosenAndANoteThatCouldNotOpenSayWhatToDo)
{
    NotesFakeService service;
    service.add(NotesFakeService::note("a", "Alpha", 10));
    NotesPage::Options options;
    options.backend = service.backend();
    NotesPage page(options);
    page.resize(1100, 700);
    page.show();
    auto *state = qobject_cast<QuietStateView *>(page.detailStateWidget());
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->titleLabel()->text(), QStringLiteral("Choose a note"));
    EXPECT_EQ(state->bodyLabel()->text(), QStringLiteral("Open one from the list, or start a new one."));
    // Its way on is the page's primary action, the accent button, not a quiet one.
    auto *start = state->findChild<StyledButton *>(QStringLiteral("ostrel.notes.emptyNew"));
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->title(), QStringLiteral("New note"));
    EXPECT_TRUE(std::holds_alternative<AppPrimaryButtonStyle>(start->look()));
    EXPECT_FALSE(qobject_cast<QuietActionButton *>(start));
    EXPECT_EQ(start->accessibleName(), QStringLiteral("New note"));

    service.offline = true;
    page.model().setSelection(QStringLiteral("a"));
    ASSERT_TRUE(waitUntil([&] { return page.model().noteLoadError().has_value(); }, 5000));
    state = qobject_cast<QuietStateView *>(page.detailStateWidget());
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->titleLabel()->text(), QStringLiteral("Couldn't open this note"));
    EXPECT_EQ(state->bodyLabel()->text(), QStringLiteral("Check your connection and try again."));
    EXPECT_EQ(state->symbol(), QStringLiteral("wifi.exclamationmark"));
    auto *retry = state->findChild<StyledButton *>(QStringLiteral("ostrel.notes.retryNote"));
    ASSERT_NE(retry, nullptr) << "the design system's button, not a plain one";
    EXPECT_EQ(retry->title(), QStringLiteral("Try again"));
    service.offline = false;
    retry->click();
    ASSERT_TRUE(waitUntil([&] { return page.editor()->isVisibleTo(&page); }, 10000));
    EXPECT_FALSE(page.model().noteLoadError());

    // The word count sits in the note column's bottom trailing corner, over the editor.
    QLabel *words = page.wordCountLabel();
    ASSERT_TRUE(waitUntil([&] { return words->isVisible(); }, 5000));
    EXPECT_EQ(words->text(), QStringLiteral("4 words"));
    const QWidget *column = words->parentWidget();
    EXPECT_EQ(words->geometry().right() + 1, column->width() - 14);
    EXPECT_EQ(words->geometry().bottom() + 1, column->height() - 10);
    EXPECT_TRUE(words->testAttribute(Qt::WA_TransparentForMouseEvents));
}

// A note made elsewhere (quick capture) joins the list at once, offline too, and only once; the
// archive takes none.
TEST(NotesPageDetail, ANoteCreatedElsewhereJoinsTheActiveListAtOnce)
{
    NotesFakeService service;
    service.add(NotesFakeService::note("a", "Alpha", 10));
    NotificationCenter center;
    NotesPage::Options options;
    options.backend = service.backend();
    options.center = &center;
    NotesPage page(options);
    page.resize(1100, 700);
    page.show();
    NotesPageModel &model = page.model();
    ASSERT_TRUE(waitUntil([&] { return model.notes().size() == 1; }, 5000));
    service.offline = true;
    NoteOut captured = NotesFakeService::note("captured", "Captured words", 20);
    const QVariantMap info{{QStringLiteral("id"), captured.id}, {QStringLiteral("note"), QVariant::fromValue(captured)}};
    center.post(QStringLiteral("ostrel.noteCreated"), nullptr, info);
    center.post(QStringLiteral("ostrel.noteCreated"), nullptr, info);
    ASSERT_EQ(ids(model.notes()), (std::vector<QString>{"captured", "a"}));
    EXPECT_EQ(ids(model.listedNotes()).front(), QStringLiteral("captured"));

    model.showPlace({NoteScope::Kind::archived, {}});
    NoteOut other = NotesFakeService::note("other", "Other", 30);
    center.post(QStringLiteral("ostrel.noteCreated"), nullptr,
                {{QStringLiteral("id"), other.id}, {QStringLiteral("note"), QVariant::fromValue(other)}});
    EXPECT_TRUE(std::none_of(model.notes().begin(), model.notes().end(), [](const NoteOut &n) { return n.id == "other"; }));
}

// The page reads its list again each time it is shown, and hears a sent outbox only while shown
// and in front: a hidden page reads nothing for it.
TEST(NotesPageDetail, ShowingThePageAgainReadsTheListAndAHiddenOneIgnoresTheSentOutbox)
{
    NotesFakeService service;
    service.add(NotesFakeService::note("a", "Alpha", 10));
    NotificationCenter center;
    NotesPage::Options options;
    options.backend = service.backend();
    options.center = &center;
    NotesPage page(options);
    page.resize(1100, 700);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    ASSERT_TRUE(waitUntil([&] { return page.model().notes().size() == 1 && !page.model().listLoading(); }, 5000));
    const auto listReads = [&] { return service.listQueries.size(); };
    QTest::qWait(50);
    const std::size_t shown = listReads();
    QSignalSpy links(page.checklistTasks(), &NoteChecklistTasks::linksChanged);

    center.post(QStringLiteral("ostrel.opsDrained"));
    ASSERT_TRUE(waitUntil([&] { return listReads() > shown; }, 5000));
    EXPECT_EQ(links.count(), 1);

    page.hide();
    QTest::qWait(50);
    const std::size_t hidden = listReads();
    center.post(QStringLiteral("ostrel.opsDrained"));
    QTest::qWait(200);
    EXPECT_EQ(listReads(), hidden);
    EXPECT_EQ(links.count(), 1);

    service.add(NotesFakeService::note("b", "Beta", 20));
    page.show();
    ASSERT_TRUE(waitUntil([&] { return page.model().notes().size() == 2; }, 5000));
}

// Notes waiting in their undo window show a receipt card in the page's bottom trailing corner;
// its Undo brings them back, its close button hides it and leaves them going.
TEST(NotesPageDetail, TheTrashReceiptIsACardWithUndoInThePagesCorner)
{
    NotesFakeService service;
    for (const char *id : {"a", "b", "c", "d"})
        service.add(NotesFakeService::note(QString::fromLatin1(id), QString::fromLatin1(id), 10));
    NotesPage::Options options;
    options.backend = service.backend();
    options.backend.deletionScope = [] { return std::optional<QString>(QStringLiteral("account-a:0")); };
    options.backend.sleep = [](double) -> QCoro::Task<> {
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(400);
        co_await timer;
    };
    NotesPage page(options);
    page.resize(1100, 700);
    page.show();
    NotesPageModel &model = page.model();
    ASSERT_TRUE(waitUntil([&] { return model.notes().size() == 4; }, 5000));
    EXPECT_FALSE(page.trashReceipt());

    model.trash().moveToTrash({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    ASSERT_TRUE(page.trashReceipt());
    NotificationCard *card = page.trashReceipt();
    EXPECT_EQ(card->content().headline, QStringLiteral("3 notes deleted"));
    EXPECT_EQ(card->content().primaryLabel, QStringLiteral("Undo"));
    EXPECT_EQ(card->geometry().right(), page.width() - 1 - 20);
    EXPECT_EQ(card->geometry().bottom(), page.height() - 1 - 18);
    Q_EMIT card->activated(QStringLiteral("Undo"));
    EXPECT_TRUE(waitUntil([&] { return !page.trashReceipt(); }, 1000));
    EXPECT_EQ(model.listedNotes().size(), 4u);

    model.trash().moveToTrash({QStringLiteral("d")});
    ASSERT_TRUE(page.trashReceipt());
    EXPECT_EQ(page.trashReceipt()->content().headline, QStringLiteral("Note deleted"));
    Q_EMIT page.trashReceipt()->closeRequested();
    EXPECT_TRUE(waitUntil([&] { return !page.trashReceipt(); }, 1000));
    EXPECT_TRUE(waitUntil([&] { return service.notes["d"].deleted; }, 3000)) << "dismissing leaves the deletion going";
}

// A locked note's placeholder is headed by its title from the list while its record is on its
// way, and by "Untitled" for a note without one; it never opens the editor.
TEST(NotesPageDetail, ALockedNotesPlaceholderIsHeadedByItsListedTitle)
{
    NotesFakeService service;
    service.add(NotesFakeService::note("l", "Diary", 10, false, {}, true));
    service.add(NotesFakeService::note("u", "", 11, false, {}, true));
    auto released = std::make_shared<bool>(false);
    NoteLock lock([](QString) -> QCoro::Task<NoteLock::Verdict> { co_return false; });
    NotesPage::Options options;
    options.backend = service.backend();
    options.backend.fetchNote = [released, &service](QString id) { return answerWhenReleased(released, service.notes.at(id)); };
    options.lock = &lock;
    NotesPage page(options);
    page.resize(1100, 700);
    page.show();
    NotesPageModel &model = page.model();
    ASSERT_TRUE(waitUntil([&] { return model.notes().size() == 2; }, 5000));
    const auto heading = [&]() -> QString {
        auto *state = qobject_cast<QuietStateView *>(page.detailStateWidget());
        return state ? state->titleLabel()->text() : QStringLiteral("(no quiet state)");
    };
    model.setSelection(QStringLiteral("l"));
    EXPECT_EQ(heading(), QStringLiteral("Diary"));
    // Its one action is the primary button that asks the owner to unlock.
    auto *unlock = page.detailStateWidget()->findChild<StyledButton *>(QStringLiteral("ostrel.notes.unlock"));
    ASSERT_NE(unlock, nullptr);
    EXPECT_TRUE(std::holds_alternative<AppPrimaryButtonStyle>(unlock->look()));
    EXPECT_EQ(unlock->title(), QStringLiteral("Unlock"));
    EXPECT_EQ(unlock->iconName(), QStringLiteral("touchid"));
    model.setSelection(QStringLiteral("u"));
    EXPECT_EQ(heading(), QStringLiteral("Untitled"));
    *released = true;
    ASSERT_TRUE(waitUntil([&] { return model.currentNote() && model.currentNote()->id == "u"; }, 5000));
    EXPECT_EQ(heading(), QStringLiteral("Untitled"));
    EXPECT_FALSE(page.editor()->isVisibleTo(&page));
}

// Unlocking a locked note switches its row's lock mark and shows its preview at once, and
// relocking takes both back, with no other change to the note.
TEST(NotesPageDetail, ALockedNotesRowFollowsTheLock)
{
    NotesFakeService service;
    service.add(NotesFakeService::note("l", "Diary", 10, false, {}, true));
    NoteLock lock([](QString) -> QCoro::Task<NoteLock::Verdict> { co_return true; });
    NotesPage::Options options;
    options.backend = service.backend();
    options.lock = &lock;
    NotesPage page(options);
    page.resize(1100, 700);
    page.show();
    ASSERT_TRUE(waitUntil([&] { return page.model().notes().size() == 1; }, 5000));
    const auto row = [&] { return page.listColumn()->rowItem(QStringLiteral("l")); };
    ASSERT_NE(row(), nullptr);
    EXPECT_EQ(row()->data(ListCardDelegate::lockRole), QVariant(false));
    EXPECT_EQ(row()->data(ListCardDelegate::previewRole).toString(), QStringLiteral("Hidden while locked"));
    ASSERT_TRUE(runTask(lock.unlock(QStringLiteral("l"), QStringLiteral("unlock this note"))));
    EXPECT_EQ(row()->data(ListCardDelegate::lockRole), QVariant(true));
    EXPECT_EQ(row()->data(ListCardDelegate::previewRole).toString(), QStringLiteral("Diary snippet"));
    lock.lock(QStringLiteral("l"));
    EXPECT_EQ(row()->data(ListCardDelegate::lockRole), QVariant(false));
}

// An unlocked locked note opens a secure editor: no writing actions go to it, but its checklists
// can still become tasks and show the ones already linked, as in any note.
TEST(NotesPageDetail, AnUnlockedLockedNoteKeepsItsChecklistTasks)
{
    NotesFakeService service;
    service.add(NotesFakeService::note("l", "Diary", 10, false, {}, true));
    NoteLock lock([](QString) -> QCoro::Task<NoteLock::Verdict> { co_return true; });
    NotesPage::Options options;
    options.backend = service.backend();
    options.lock = &lock;
    NotesPage page(options);
    page.resize(1100, 700);
    page.show();
    NotesPageModel &model = page.model();
    ASSERT_TRUE(waitUntil([&] { return model.notes().size() == 1; }, 5000));
    ASSERT_TRUE(runTask(lock.unlock(QStringLiteral("l"), QStringLiteral("unlock this note"))));
    model.setSelection(QStringLiteral("l"));
    const auto desired = [&] { return page.editor()->coordinator()->desired(); };
    ASSERT_TRUE(waitUntil([&] { return desired() && desired()->documentID == QStringLiteral("l"); }, 5000));
    EXPECT_TRUE(desired()->isSecure);
    EXPECT_TRUE(desired()->aiActionIDs.isEmpty());
    EXPECT_TRUE(desired()->promoteEnabled) << "a checklist of the open note can become tasks";
}

// After a save lost to another device the banner over the note says so; "Open the copy" opens
// the copy and the banner goes, its close button hides it and keeps the note open.
TEST(NotesPageDetail, TheConflictBannerOpensTheCopyOrCloses)
{
    NotesFakeService service;
    service.add(NotesFakeService::note("a", "Alpha", 10));
    service.add(NotesFakeService::note("copy", "Alpha (conflicted copy)", 11));
    NotificationCenter center;
    NotesPage::Options options;
    options.backend = service.backend();
    options.center = &center;
    NotesPage page(options);
    page.resize(1100, 700);
    page.show();
    NotesPageModel &model = page.model();
    ASSERT_TRUE(waitUntil([&] { return model.notes().size() == 2; }, 5000));
    const auto conflicted = [&] {
        center.post(QStringLiteral("ostrel.documentConflicted"), nullptr,
                    {{QStringLiteral("kind"), QStringLiteral("note")}, {QStringLiteral("id"), QStringLiteral("a")},
                     {QStringLiteral("copyID"), QStringLiteral("copy")}, {QStringLiteral("copyTitle"), QStringLiteral("Alpha")}});
    };
    model.setSelection(QStringLiteral("a"));
    ASSERT_TRUE(waitUntil([&] { return model.currentNote() && model.currentNote()->id == "a"; }, 5000));
    auto *banner = qobject_cast<NoteConflictBanner *>(page.conflictBanner());
    ASSERT_NE(banner, nullptr);
    EXPECT_FALSE(banner->isVisibleTo(&page));
    conflicted();
    ASSERT_TRUE(banner->isVisibleTo(&page));
    EXPECT_EQ(banner->messageLabel()->text(),
              QStringLiteral("This note changed on another device, so you're now reading that version. The words you had here are "
                             "safe in a conflicted copy."));
    EXPECT_EQ(banner->closeButton()->size(), QSize(24, 24));
    EXPECT_EQ(banner->closeButton()->toolTip(), QStringLiteral("Close"));
    EXPECT_EQ(banner->closeButton()->accessibleName(), QStringLiteral("Close"));
    QTest::mouseClick(banner->closeButton(), Qt::LeftButton);
    EXPECT_FALSE(banner->isVisibleTo(&page));
    EXPECT_EQ(model.selection(), QStringLiteral("a"));

    conflicted();
    ASSERT_TRUE(banner->isVisibleTo(&page));
    QTest::mouseClick(banner->openCopyButton(), Qt::LeftButton);
    EXPECT_EQ(model.selection(), QStringLiteral("copy"));
    EXPECT_FALSE(banner->isVisibleTo(&page));
}

// The open note's column is at most 660 wide and centred, 40 in from the sides and 20 below
// the toolbar, its editor at least 420 high.
TEST(NotesPageDetail, TheNoteColumnKeepsItsMeasure)
{
    NotesFakeService service;
    service.add(NotesFakeService::note("a", "Alpha", 10));
    NotesPage::Options options;
    options.backend = service.backend();
    NotesPage page(options);
    page.resize(1600, 900);
    page.show();
    page.model().setSelection(QStringLiteral("a"));
    ASSERT_TRUE(waitUntil([&] { return page.editor()->isVisibleTo(&page); }, 10000));
    QWidget *column = page.findChild<QWidget *>(QStringLiteral("ostrel.notes.editorColumn"));
    ASSERT_NE(column, nullptr);
    QWidget *pane = column->parentWidget();
    EXPECT_EQ(column->width(), 660);
    EXPECT_EQ(column->y(), 20);
    EXPECT_LE(std::abs(column->x() - (pane->width() - 660 - column->x())), 1) << "not centred";
    EXPECT_GE(page.editor()->height(), 420);
    page.resize(900, 900);
    QCoreApplication::processEvents();
    ASSERT_LT(pane->width(), 660 + 80);
    EXPECT_EQ(column->x(), 40);
    EXPECT_EQ(pane->width() - column->geometry().right() - 1, 40);
}

// A new note asked for right after typing into the open blank note: the editor's last words
// are taken first, so they stay in the note typed into, which is no longer a blank to reuse.
TEST(NotesPageDetail, NewNoteRightAfterTypingKeepsTheWordsInTheNoteTypedIn)
{
    PageBed bed;   // the real document saves
    NotesFakeService &service = bed.service;
    service.add(NotesFakeService::note("old", "Old", 10));
    NotesPage::Options options;
    options.backend = service.backend();
    options.backend.saves = bed.saves.get();
    options.backend.cache = &bed.cache;
    NotesPage page(options);
    page.resize(1100, 700);
    page.show();
    NotesPageModel &model = page.model();
    ASSERT_TRUE(waitUntil([&] { return model.notes().size() == 1; }, 5000));
    runTask(model.createOrReuseNote(false));
    const QString first = model.selection().value_or(QString());
    ASSERT_EQ(first, QStringLiteral("new-1"));
    VeskEditorCoordinator *coordinator = page.editor()->coordinator();
    ASSERT_TRUE(waitUntil([&] { return coordinator->ready() && coordinator->contentDocID() == first && !coordinator->swapInFlight(); }, 30000));
    const auto eval = [&](const QString &script) { return runTask(page.editor()->webView()->pageView()->evaluateAwaited(script)); };
    eval(QStringLiteral("window.vesk.editor.commands.focus('end')"));
    ASSERT_TRUE(waitUntil([&] { return coordinator->focused(); }, 10000));
    // The page reports a change 120 ms after the last keystroke; the request comes sooner.
    eval(QStringLiteral("window.vesk.editor.commands.insertContent('Dear diary')"));
    QAbstractButton *newNote = page.listColumn()->newNoteButton();
    ASSERT_NE(newNote, nullptr);
    newNote->click();
    ASSERT_TRUE(waitUntil([&] { return !model.creatingNote(); }, 10000));
    EXPECT_EQ(service.created, 2) << "the note just typed into was reused as the new note";
    EXPECT_EQ(model.selection(), QStringLiteral("new-2"));
    const auto saved = [&](const QString &id) {
        return bed.saves->pendingContent(SaveHub::Kind::note, id).value_or(service.notes[id].bodyMD.value_or(QString()));
    };
    EXPECT_TRUE(waitUntil([&] { return saved(first) == QStringLiteral("Dear diary"); }, 10000)) << saved(first).toStdString();
    ASSERT_TRUE(waitUntil([&] { return coordinator->contentDocID() == "new-2" && !coordinator->swapInFlight(); }, 10000));
    QTest::qWait(300);   // past the page's change delay
    EXPECT_EQ(eval(QStringLiteral("window.vesk.markdown()")).toString(), QString());
    EXPECT_EQ(saved(QStringLiteral("new-2")), QString());
}

// A row clicked takes the keys, yet text typed next is written into the note it opened: at its
// end, in the order typed, the later keys reaching the editor itself. The arrows stay the list's.
TEST(NotesPageDetail, TextTypedAfterChoosingARowIsWrittenIntoTheNote)
{
    PageBed bed;
    NotesFakeService &service = bed.service;
    service.add(NotesFakeService::note("a", "Alpha", 20));
    service.add(NotesFakeService::note("b", "Beta", 10));
    NotesPage::Options options;
    options.backend = service.backend();
    options.backend.saves = bed.saves.get();
    options.backend.cache = &bed.cache;
    NotesPage page(options);
    page.resize(1100, 700);
    page.show();
    page.activateWindow();
    NotesPageModel &model = page.model();
    ASSERT_TRUE(waitUntil([&] { return model.notes().size() == 2; }, 5000));
    VeskEditorCoordinator *coordinator = page.editor()->coordinator();
    const auto shows = [&](const QString &id) {
        return coordinator->ready() && coordinator->contentDocID() == id && !coordinator->swapInFlight();
    };
    const auto eval = [&](const QString &script) { return runTask(page.editor()->webView()->pageView()->evaluateAwaited(script)); };
    QListWidget *list = page.listColumn()->list();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(page.listColumn()->rowItem("a")).center());
    ASSERT_TRUE(waitUntil([&] { return shows(QStringLiteral("a")); }, 30000));
    ASSERT_TRUE(list->hasFocus()) << "the row's press gave the list the keys";

    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(model.selection(), QStringLiteral("b")) << "the down arrow moves through the rows";
    ASSERT_TRUE(waitUntil([&] { return shows(QStringLiteral("b")); }, 30000));
    // Each key goes where the keys are at that moment, as a person's would.
    for (const QChar c : QStringLiteral(" More words")) {
        QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
        QTest::qWait(15);
    }
    EXPECT_TRUE(waitUntil([&] { return coordinator->focused(); }, 10000)) << "the editor never took the keys";
    EXPECT_TRUE(waitUntil([&] { return eval(QStringLiteral("window.vesk.markdown()")).toString() == "# Beta\n\nbody of b More words"; }, 10000))
        << eval(QStringLiteral("window.vesk.markdown()")).toString().toStdString();
    EXPECT_EQ(model.selection(), QStringLiteral("b"));
    EXPECT_TRUE(eval(QStringLiteral("window.vesk.markdown()")).toString().startsWith("# Beta")) << "the title was left as it was";
}

// Ctrl+N and typing at once, the keyboard still on the list: every key is the new note's,
// whether a note was open or none, though the note is made a while after the keys.
TEST(NotesPageDetail, KeysTypedRightAfterAskingForANewNoteAllGoIntoIt)
{
    for (const bool noteOpen : {false, true}) {
        SCOPED_TRACE(noteOpen ? "from a note" : "from no note");
        PageBed bed;
        NotesFakeService &service = bed.service;
        service.add(NotesFakeService::note("a", "Alpha", 20));
        NotesPage::Options options;
        options.backend = service.backend();
        options.backend.saves = bed.saves.get();
        options.backend.cache = &bed.cache;
        options.backend.createNote = [create = options.backend.createNote]() -> QCoro::Task<NoteOut> {
            const auto made = create;
            QTimer answer;
            answer.setSingleShot(true);
            answer.start(600);
            co_await answer;
            co_return co_await made();
        };
        NotesPage page(options);
        page.resize(1100, 700);
        page.show();
        page.activateWindow();
        NotesPageModel &model = page.model();
        ASSERT_TRUE(waitUntil([&] { return model.notes().size() == 1; }, 5000));
        VeskEditorCoordinator *coordinator = page.editor()->coordinator();
        const auto shows = [&](const QString &id) {
            return coordinator->ready() && coordinator->contentDocID() == id && !coordinator->swapInFlight();
        };
        const auto eval = [&](const QString &script) { return runTask(page.editor()->webView()->pageView()->evaluateAwaited(script)); };
        QListWidget *list = page.listColumn()->list();
        ASSERT_TRUE(waitUntil([&] { return coordinator->ready(); }, 30000));
        if (noteOpen) {
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(page.listColumn()->rowItem("a")).center());
            ASSERT_TRUE(waitUntil([&] { return shows(QStringLiteral("a")); }, 30000));
        }
        list->setFocus();
        ASSERT_TRUE(list->hasFocus());

        model.requestNewNote(false);
        QCoreApplication::processEvents();
        for (const int key : {int(Qt::Key_Backspace), int(Qt::Key_Backspace), int('F'), int('r'), int('e'), int('s'), int('h'), int('9')}) {
            if (key == Qt::Key_Backspace)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
            else
                QTest::keyClick(QApplication::focusWidget(), char(key), key == 'F' ? Qt::ShiftModifier : Qt::NoModifier);
            QTest::qWait(15);
        }
        ASSERT_TRUE(model.creatingNote()) << "the keys were to come before the note";
        ASSERT_TRUE(waitUntil([&] { return shows(QStringLiteral("new-1")); }, 10000));
        EXPECT_TRUE(waitUntil([&] { return eval(QStringLiteral("window.vesk.markdown()")).toString() == "Fresh9"; }, 10000))
            << eval(QStringLiteral("window.vesk.markdown()")).toString().toStdString();
        if (noteOpen)
            EXPECT_EQ(bed.saves->pendingContent(SaveHub::Kind::note, QStringLiteral("a")).value_or(service.notes["a"].bodyMD.value_or(QString())),
                      QStringLiteral("# Alpha\n\nbody of a"));
    }
}

// A made note's text, held back until released; other notes are read as the service reads them.
QCoro::Task<NoteOut> fetchNewWhenReleased(std::shared_ptr<bool> released, std::function<QCoro::Task<NoteOut>(QString)> fetch, QString id)
{
    while (id.startsWith(QLatin1String("new-")) && !*released) {
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(20);
        co_await timer;
    }
    co_return co_await fetch(id);
}

// The note is made, its text still on its way: what is typed meanwhile is still its own, also
// when no note was shown before (the editor would be put away for the note's opening state).
TEST(NotesPageDetail, KeysTypedWhileTheNewNoteOpensAllGoIntoIt)
{
    for (const bool noteOpen : {false, true}) {
        SCOPED_TRACE(noteOpen ? "from a note" : "from no note");
        PageBed bed;
        NotesFakeService &service = bed.service;
        service.add(NotesFakeService::note("a", "Alpha", 20));
        auto released = std::make_shared<bool>(false);
        NotesPage::Options options;
        options.backend = service.backend();
        options.backend.saves = bed.saves.get();
        options.backend.cache = &bed.cache;
        options.backend.fetchNote = [released, fetch = options.backend.fetchNote](QString id) {
            return fetchNewWhenReleased(released, fetch, id);
        };
        NotesPage page(options);
        page.resize(1100, 700);
        page.show();
        page.activateWindow();
        NotesPageModel &model = page.model();
        ASSERT_TRUE(waitUntil([&] { return model.notes().size() == 1; }, 5000));
        VeskEditorCoordinator *coordinator = page.editor()->coordinator();
        const auto shows = [&](const QString &id) {
            return coordinator->ready() && coordinator->contentDocID() == id && !coordinator->swapInFlight();
        };
        const auto eval = [&](const QString &script) { return runTask(page.editor()->webView()->pageView()->evaluateAwaited(script)); };
        const auto type = [](const QString &text) {
            for (const QChar c : text) {
                QTest::keyClick(QApplication::focusWidget(), c.toLatin1(), c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier);
                QTest::qWait(15);
            }
        };
        QListWidget *list = page.listColumn()->list();
        ASSERT_TRUE(waitUntil([&] { return coordinator->ready(); }, 30000));
        if (noteOpen) {
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(page.listColumn()->rowItem("a")).center());
            ASSERT_TRUE(waitUntil([&] { return shows(QStringLiteral("a")); }, 30000));
        }
        list->setFocus();

        model.requestNewNote(false);
        QCoreApplication::processEvents();
        type(QStringLiteral("Fr"));
        ASSERT_TRUE(waitUntil([&] { return !model.creatingNote(); }, 10000));
        ASSERT_EQ(model.selection(), std::optional<QString>(QStringLiteral("new-1")));
        ASSERT_FALSE(model.body().has_value()) << "the keys were to come while the note opens";
        type(QStringLiteral("esh"));
        *released = true;
        ASSERT_TRUE(waitUntil([&] { return shows(QStringLiteral("new-1")); }, 10000));
        EXPECT_TRUE(waitUntil([&] { return eval(QStringLiteral("window.vesk.markdown()")).toString() == "Fresh"; }, 10000))
            << eval(QStringLiteral("window.vesk.markdown()")).toString().toStdString();
    }
}

// A second "New note" right after the first, while the first is being made or once it shows (the
// blank note is then chosen again): one note is made, and every key typed at once is in it.
TEST(NotesPageDetail, ASecondNewNoteAtOnceKeepsEveryKeyInTheOneNote)
{
    for (const bool afterItShows : {false, true}) {
        SCOPED_TRACE(afterItShows ? "once the first shows" : "while the first is made");
        PageBed bed;
        NotesFakeService &service = bed.service;
        service.add(NotesFakeService::note("a", "Alpha", 20));
        NotesPage::Options options;
        options.backend = service.backend();
        options.backend.saves = bed.saves.get();
        options.backend.cache = &bed.cache;
        NotesPage page(options);
        page.resize(1100, 700);
        page.show();
        page.activateWindow();
        NotesPageModel &model = page.model();
        ASSERT_TRUE(waitUntil([&] { return model.notes().size() == 1; }, 5000));
        VeskEditorCoordinator *coordinator = page.editor()->coordinator();
        const auto eval = [&](const QString &script) { return runTask(page.editor()->webView()->pageView()->evaluateAwaited(script)); };
        ASSERT_TRUE(waitUntil([&] { return coordinator->ready(); }, 30000));
        page.listColumn()->list()->setFocus();

        model.requestNewNote(true);
        QCoreApplication::processEvents();
        if (afterItShows)
            ASSERT_TRUE(waitUntil([&] { return !model.creatingNote() && coordinator->contentDocID() == "new-1" && coordinator->focused(); }, 10000));
        model.requestNewNote(true);
        QCoreApplication::processEvents();
        for (const QChar c : QStringLiteral("Fresh"))
            QTest::keyClick(QApplication::focusWidget(), c.toLatin1(), c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier);
        ASSERT_TRUE(waitUntil([&] { return !model.creatingNote() && coordinator->contentDocID() == "new-1"; }, 10000));
        EXPECT_TRUE(waitUntil([&] { return eval(QStringLiteral("window.vesk.markdown()")).toString() == "Fresh"; }, 10000))
            << eval(QStringLiteral("window.vesk.markdown()")).toString().toStdString();
        EXPECT_EQ(service.created, 1);
    }
}

// A note of the given number of paragraphs.
NoteOut longNote(const QString &id, const QString &title, int paragraphs, double updated)
{
    NoteOut n = NotesFakeService::note(id, title, updated);
    QStringList body{QStringLiteral("# ") + title};
    for (int i = 0; i < paragraphs; ++i)
        body << QStringLiteral("Paragraph %1 of %2, long enough to read as a line of the note.").arg(i).arg(title);
    n.bodyMD = body.join(QStringLiteral("\n\n"));
    return n;
}

// The page shown with its notes, and a way to wait until the open note is laid out in the
// column: its own text in the editor, the editor as tall as that text, its place put back.
struct DocumentBed {
    NotesFakeService service;
    std::unique_ptr<NotesPage> page;

    explicit DocumentBed(std::vector<NoteOut> notes, std::function<void(NotesPage::Options &)> configure = {})
    {
        for (const NoteOut &n : notes)
            service.add(n);
        NotesPage::Options options;
        options.backend = service.backend();
        if (configure)
            configure(options);
        page = std::make_unique<NotesPage>(options);
        page->resize(1100, 700);
        page->show();
    }
    QVariant eval(const QString &script) { return runTask(page->editor()->webView()->pageView()->evaluateAwaited(script)); }
    QScrollBar *bar() { return page->document()->verticalScrollBar(); }
    int textHeight() { return eval(QStringLiteral("document.getElementById('editor').scrollHeight")).toInt(); }
    bool open(const QString &id)
    {
        page->model().setSelection(id);
        VeskEditorCoordinator *c = page->editor()->coordinator();
        return waitUntil([&] {
            return page->editor()->isVisibleTo(page.get()) && c->ready() && c->contentDocID() == id && !c->swapInFlight()
                && page->editor()->webView()->sessionScrollLayoutReady() && page->editor()->height() >= textHeight()
                && bar()->maximum() == std::max(0, page->document()->widget()->height() - page->document()->viewport()->height())
                && !place()->pending();
        }, 30000) && (QTest::qWait(100), true);
    }
    SessionScrollMarker *place() { return page->document()->findChild<SessionScrollMarker *>(QString(), Qt::FindDirectChildrenOnly); }
    // Where the note's place is kept for the run.
    std::optional<int> kept(const QString &id)
    {
        const auto p = SessionScrollMemory::shared().position({QStringLiteral("account-a:0"), QStringLiteral("notes:document:") + id});
        return p ? std::optional<int>(int(p->offset.y())) : std::nullopt;
    }
    // The caret's line in the document's viewport: true while all of it is in view.
    bool caretInView()
    {
        const QVariantList r = eval(QStringLiteral("(() => { const v = window.vesk.editor.view; const c = v.coordsAtPos(v.state.selection.head);"
                                                   " return [c.top + window.scrollY, c.bottom + window.scrollY]; })()")).toList();
        if (r.size() != 2)
            return false;
        QWidget *viewport = page->document()->viewport();
        const int top = page->editor()->webView()->mapTo(viewport, QPoint(0, r[0].toInt())).y();
        const int bottom = page->editor()->webView()->mapTo(viewport, QPoint(0, r[1].toInt())).y();
        return top >= 0 && bottom <= viewport->height();
    }
    QWidget *focusAtStart()
    {
        page->activateWindow();
        page->editor()->webView()->setFocus();
        eval(QStringLiteral("window.vesk.editor.commands.focus('start')"));
        EXPECT_TRUE(waitUntil([&] { return page->editor()->coordinator()->focused(); }, 10000));
        return page->editor()->webView()->focusProxy();
    }
};

// The keyboard gone from the note's text to another control of the window (the list's search),
// the page lets its text go, so that one object alone says it is focused; Tab back into the
// editor finds the caret where it was left.
TEST(NotesPageDetail, TheTextLetsGoOfTheKeyboardWhenAnotherControlTakesIt)
{
    NoteOut note = NotesFakeService::note(QStringLiteral("a"), QStringLiteral("Groceries"), 10);
    note.bodyMD = QStringLiteral("Groceries\n\nmilk");
    DocumentBed bed({note});
    ASSERT_TRUE(bed.open(QStringLiteral("a")));
    bed.page->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(bed.page.get()));
    VeskEditorCoordinator *coordinator = bed.page->editor()->coordinator();
    const auto textHasFocus = [&] {
        return bed.eval(QStringLiteral("document.activeElement == document.querySelector('.ProseMirror')")).toBool();
    };
    ASSERT_TRUE(coordinator->placeCaretFromOutside(std::nullopt));
    ASSERT_TRUE(waitUntil([&] { return coordinator->focused() && textHasFocus(); }, 5000));
    bed.page->listColumn()->searchField()->setFocus(Qt::MouseFocusReason);
    EXPECT_TRUE(waitUntil([&] { return !textHasFocus(); }, 5000)) << "the text still says it has the keyboard";
    bed.page->editor()->webView()->setFocus(Qt::TabFocusReason);
    // The engine's own Tab-in focus of the page's first control may land after the text took the
    // keyboard back (a busy machine): the text keeps it.
    bed.eval(QStringLiteral("requestAnimationFrame(() => requestAnimationFrame(() => document.querySelector('.tag-add').focus()))"));
    ASSERT_TRUE(waitUntil([&] { return textHasFocus(); }, 5000)) << "Tab back found no text";
    QTest::qWait(100);
    ASSERT_TRUE(textHasFocus()) << "the page's first control took the keyboard from the text";
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral(" and eggs"));
    EXPECT_TRUE(waitUntil([&] { return bed.eval(QStringLiteral("window.vesk.markdown()")).toString() == QStringLiteral("Groceries\n\nmilk and eggs"); }, 10000))
        << bed.eval(QStringLiteral("window.vesk.markdown()")).toString().toStdString();
}

// A press anywhere in the note's column below its text (in the editor's own view, or under it on
// the column and its backlinks) puts the caret at the end of the note: the keys typed next land
// there, as in a text field, and are saved with the note.
TEST(NotesPageDetail, APressBelowTheTextPutsTheCaretAtTheEnd)
{
    NoteOut note = NotesFakeService::note(QStringLiteral("a"), QStringLiteral("Groceries"), 10);
    note.bodyMD = QStringLiteral("Groceries\n\nmilk");
    DocumentBed bed({note});
    ASSERT_TRUE(bed.open(QStringLiteral("a")));
    bed.page->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(bed.page.get()));
    QWidget *viewport = bed.page->document()->viewport();
    VeskEditor *editor = bed.page->editor();
    const int lastLine = bed.eval(QStringLiteral("Math.round(document.querySelector('.ProseMirror').getBoundingClientRect().bottom)")).toInt();
    const int textBottom = editor->webView()->mapTo(viewport, QPoint(0, lastLine)).y();
    const int x = editor->mapTo(viewport, editor->rect().center()).x();
    QString expected = QStringLiteral("Groceries\n\nmilk");
    int round = 0;
    for (const int below : {40, 220, viewport->height() - textBottom - 30}) {
        SCOPED_TRACE(below);
        ASSERT_LT(textBottom + below, viewport->height());
        // Somewhere else has the keyboard first, as after using the list.
        bed.page->listColumn()->setFocus();
        QTest::qWait(100);
        QWidget *under = viewport->childAt(x, textBottom + below);
        ASSERT_NE(under, nullptr);
        const QPoint at = under->mapFrom(viewport, QPoint(x, textBottom + below));
        QTest::mousePress(under, Qt::LeftButton, {}, at);
        QTest::mouseRelease(under, Qt::LeftButton, {}, at);
        ASSERT_TRUE(waitUntil([&] { return editor->coordinator()->focused(); }, 5000)) << "the press left the keys nowhere";
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        const QString typed = QStringLiteral(" and eggs%1").arg(++round);
        QTest::keyClicks(QApplication::focusWidget(), typed);
        expected += typed;
        EXPECT_TRUE(waitUntil([&] { return bed.eval(QStringLiteral("window.vesk.markdown()")).toString() == expected; }, 10000))
            << bed.eval(QStringLiteral("window.vesk.markdown()")).toString().toStdString();
    }
    // Beside the text, in the column's margin: the nearest place of that line, its start.
    const int titleMiddle = editor->webView()->mapTo(viewport, QPoint(0, bed.eval(QStringLiteral(
        "(() => { const r = document.querySelector('.ProseMirror > :first-child').getBoundingClientRect(); return Math.round(r.top + r.height / 2); })()")).toInt())).y();
    const int margin = editor->mapTo(viewport, QPoint(0, 0)).x() / 2;
    ASSERT_GT(margin, 4);
    bed.page->listColumn()->setFocus();
    QWidget *beside = viewport->childAt(margin, titleMiddle);
    ASSERT_NE(beside, nullptr);
    QTest::mouseClick(beside, Qt::LeftButton, {}, beside->mapFrom(viewport, QPoint(margin, titleMiddle)));
    // (The keys of a test come quicker than a hand: they wait until the caret has moved.)
    ASSERT_TRUE(waitUntil([&] { return editor->coordinator()->focused() && bed.eval(QStringLiteral("window.vesk.editor.state.selection.from")).toInt() == 1; }, 5000))
        << bed.eval(QStringLiteral("window.vesk.editor.state.selection.from")).toInt();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Weekly "));
    EXPECT_TRUE(waitUntil([&] { return bed.eval(QStringLiteral("window.vesk.markdown()")).toString() == QStringLiteral("Weekly ") + expected; }, 10000))
        << bed.eval(QStringLiteral("window.vesk.markdown()")).toString().replace(QLatin1Char('\n'), QLatin1Char('|')).toStdString();
}

// The open note's column scrolls as one document: the editor as tall as its text (the page
// itself never scrolls), the backlinks 18 below it and 96 of space at the end.
TEST(NotesPageDetail, TheNoteColumnScrollsAsOneDocument)
{
    DocumentBed bed({longNote(QStringLiteral("a"), QStringLiteral("Alpha"), 60, 10)});
    ASSERT_TRUE(bed.open(QStringLiteral("a"))) << bed.page->editor()->height() << " high for " << bed.textHeight();
    VeskEditor *editor = bed.page->editor();
    EXPECT_GT(bed.textHeight(), 1500);
    EXPECT_EQ(bed.eval(QStringLiteral("window.scrollY")).toInt(), 0);
    EXPECT_GT(bed.bar()->maximum(), 1000) << "the document scrolls";
    auto *backlinks = bed.page->findChild<BacklinksSection *>();
    ASSERT_NE(backlinks, nullptr);
    // Shown here even without links, to see where it sits.
    backlinks->setVisible(true);
    QCoreApplication::processEvents();
    EXPECT_EQ(backlinks->parentWidget(), editor->parentWidget());
    EXPECT_EQ(backlinks->y(), editor->geometry().bottom() + 1 + 18);
    QWidget *content = bed.page->document()->widget();
    const QWidget *column = editor->parentWidget();
    EXPECT_EQ(content->height() - (column->geometry().bottom() + 1), 96);
    EXPECT_GE(column->height(), backlinks->geometry().bottom() + 1);

    // The word count stays in the visible corner as the document scrolls, and the note's text
    // never runs under it: the document's view ends above it, wherever it is scrolled.
    QLabel *words = bed.page->wordCountLabel();
    const QRect before = words->geometry();
    QWidget *viewport = bed.page->document()->viewport();
    for (const int value : {0, bed.bar()->maximum() / 2, bed.bar()->maximum()}) {
        bed.bar()->setValue(value);
        QCoreApplication::processEvents();
        EXPECT_EQ(words->geometry(), before);
        EXPECT_TRUE(words->isVisible());
        const QRect shown(viewport->mapTo(words->parentWidget(), QPoint(0, 0)), viewport->size());
        EXPECT_LE(shown.bottom(), words->geometry().top()) << "at " << value;
        EXPECT_GE(shown.bottom() + 1, words->parentWidget()->height() - 10 - words->height()) << "at " << value;
    }
}

// A long note's web view covers only what the document shows of the editor, and draws there the
// part of the text the document puts there: the text under a point of the view is the paragraph
// laid out at that point of the column, wherever the document is scrolled.
TEST(NotesPageDetail, ALongNotesViewCoversOnlyTheShownPartOfItsText)
{
    DocumentBed bed({longNote(QStringLiteral("a"), QStringLiteral("Alpha"), 200, 10)});
    ASSERT_TRUE(bed.open(QStringLiteral("a")));
    VeskEditor *editor = bed.page->editor();
    EditorWebView *view = editor->webView();
    QWidget *viewport = bed.page->document()->viewport();
    ASSERT_GT(bed.textHeight(), 3 * viewport->height());
    // The paragraph under a point of the view, and where the column lays that paragraph out.
    const auto shownAt = [&](int y) {
        const QVariantList r = bed.eval(QStringLiteral("(() => { const root = document.getElementById('editor');"
                                                       " const p = document.elementFromPoint(200, %1)?.closest('p');"
                                                       " if (!p) return []; const r = p.getBoundingClientRect();"
                                                       " return [p.textContent, r.top - root.getBoundingClientRect().top, r.height]; })()")
                                            .arg(y))
                                   .toList();
        return r;
    };
    for (const int value : {0, bed.bar()->maximum() / 3, bed.bar()->maximum() / 2 + 37, bed.bar()->maximum()}) {
        bed.bar()->setValue(value);
        const QRect shown = QRect(editor->mapTo(viewport, QPoint(0, 0)), editor->size()).intersected(viewport->rect());
        EXPECT_EQ(QRect(view->mapTo(viewport, QPoint(0, 0)), view->size()), shown) << "at " << value;
        EXPECT_LE(view->height(), viewport->height());
        // The paragraph under the middle of the view lies there in the column too.
        const int y = view->height() / 2;
        QVariantList p;
        EXPECT_TRUE(waitUntil([&] {
            p = shownAt(y);
            if (p.size() != 3)
                return false;
            const int top = view->mapFrom(editor, QPoint(0, p[1].toInt())).y();
            return top <= y && y < top + p[2].toInt();
        }, 5000)) << "at " << value << ": " << (p.isEmpty() ? std::string("no paragraph") : p[0].toString().toStdString());
    }
    // The page itself never scrolls, so what it tells in its own coordinates is the view's.
    EXPECT_EQ(bed.eval(QStringLiteral("window.scrollY")).toInt(), 0);
}

// The category picker opens under the note's "+" chip also when the note is scrolled, so the
// view that tells the chip's place no longer starts at the editor's top.
TEST(NotesPageDetail, TheCategoryPickerOpensUnderItsChipInAScrolledNote)
{
    DocumentBed bed({longNote(QStringLiteral("a"), QStringLiteral("Alpha"), 200, 10)});
    ASSERT_TRUE(bed.open(QStringLiteral("a")));
    VeskEditor *editor = bed.page->editor();
    EditorWebView *view = editor->webView();
    bed.bar()->setValue(40);
    ASSERT_TRUE(waitUntil([&] { return view->mapTo(editor, QPoint(0, 0)).y() > 0; }, 5000));
    QVariantList r;
    ASSERT_TRUE(waitUntil([&] {
        r = bed.eval(QStringLiteral("(() => { const add = document.querySelector('.tag-add'); if (!add) return [];"
                                    " const b = add.getBoundingClientRect(); add.click(); return [Math.round(b.left), Math.round(b.bottom)]; })()"))
                .toList();
        return r.size() == 2;
    }, 5000));
    QWidget *popup = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("ostrel.notes.categoryPicker") && w->isVisible())
                popup = w;
        return popup != nullptr;
    }, 5000));
    QPoint expected = view->mapToGlobal(QPoint(r[0].toInt(), r[1].toInt()));
    // A popover stays whole on its screen: under a chip near the right edge it moves in.
    const QRect room = view->screen()->availableGeometry();
    expected.setX(std::min(expected.x(), room.right() + 1 - popup->frameGeometry().width()));
    EXPECT_LE((popup->pos() - expected).manhattanLength(), 6) << popup->pos().x() << "," << popup->pos().y() << " against " << expected.x() << "," << expected.y();
    popup->close();
}

// The category popover is read by a screen reader as a whole: the program lists it among its
// windows as the "Categories" dialog, with its search field and a check box per category inside.
TEST(NotesPageDetail, TheCategoryPopoverIsListedForAScreenReaderWithItsRows)
{
    auto fake = std::make_shared<FakeCategoryBackend>();
    fake->add(QStringLiteral("c1"), QStringLiteral("Work"));
    fake->add(QStringLiteral("c2"), QStringLiteral("Home"));
    NoteCategoryStore store(fake);
    store.reloadFromCache();
    DocumentBed bed({longNote(QStringLiteral("a"), QStringLiteral("Alpha"), 3, 20)},
                    [&](NotesPage::Options &options) {
                        options.backend.categoryStore = &store;
                        options.backend.categories = [&store] { return store.categories(); };
                    });
    ASSERT_TRUE(bed.open(QStringLiteral("a")));
    ASSERT_TRUE(waitUntil([&] {
        return bed.eval(QStringLiteral("(() => { const add = document.querySelector('.tag-add'); if (!add) return false; add.click(); return true; })()"))
            .toBool();
    }, 5000));
    QPointer<QWidget> popup;
    ASSERT_TRUE(waitUntil([&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("ostrel.notes.categoryPicker") && w->isVisible())
                popup = w;
        return popup != nullptr;
    }, 5000));
    QAccessibleInterface *app = QAccessible::queryAccessibleInterface(qApp);
    ASSERT_TRUE(app);
    QAccessibleInterface *listed = nullptr;
    for (int i = 0; i < app->childCount(); ++i)
        if (QAccessibleInterface *child = app->child(i); child && child->object() == popup.data())
            listed = child;
    ASSERT_TRUE(listed) << "the popover is among the program's windows";
    EXPECT_EQ(listed->role(), QAccessible::Dialog);
    EXPECT_EQ(listed->text(QAccessible::Name), QStringLiteral("Categories"));
    QStringList boxes;
    bool search = false;
    std::function<void(QAccessibleInterface *)> walk = [&](QAccessibleInterface *node) {
        for (int i = 0; i < node->childCount(); ++i)
            if (QAccessibleInterface *child = node->child(i)) {
                if (child->role() == QAccessible::CheckBox)
                    boxes << child->text(QAccessible::Name);
                search = search || child->role() == QAccessible::EditableText;
                walk(child);
            }
    };
    walk(listed);
    EXPECT_EQ(boxes, (QStringList{"Home", "Work"}));
    EXPECT_TRUE(search);
    // Typed keys go to its search field at once.
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() && qobject_cast<QLineEdit *>(QApplication::focusWidget())
                                                 && QApplication::focusWidget()->window() == popup; }, 3000));
    popup->close();
}

// Asking for suggested categories closes the category popover: the run files the note itself.
TEST(NotesPageDetail, ASuggestionRunClosesTheCategoryPopover)
{
    ActionFeedbackStore store;
    store.owner = [] { return std::optional<QString>("account-a"); };
    DocumentBed bed({longNote(QStringLiteral("a"), QStringLiteral("Alpha"), 3, 10)}, [&](NotesPage::Options &o) { o.feedback = &store; });
    ASSERT_TRUE(bed.open(QStringLiteral("a")));
    ASSERT_TRUE(waitUntil([&] {
        return bed.eval(QStringLiteral("(() => { const add = document.querySelector('.tag-add'); if (!add) return false; add.click(); return true; })()"))
            .toBool();
    }, 5000));
    QPointer<QWidget> popup;
    ASSERT_TRUE(waitUntil([&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("ostrel.notes.categoryPicker") && w->isVisible())
                popup = w;
        return popup != nullptr;
    }, 5000));
    ASSERT_TRUE(bed.eval(QStringLiteral("(() => { const s = document.querySelector('.tag-suggest'); if (!s) return false; s.click(); return true; })()"))
                    .toBool())
        << "no suggestion button on a note without categories";
    EXPECT_TRUE(waitUntil([&] { return !popup || !popup->isVisible(); }, 3000)) << "the popover stays open over the run";
    if (popup)
        popup->close();
}

// The category popover and the history sheet belong to the note they were opened for: another
// note opened meanwhile (a link, a reveal, the note gone) closes them.
TEST(NotesPageDetail, OpeningAnotherNoteClosesTheCategoryPopoverAndTheHistory)
{
    DocumentBed bed({longNote(QStringLiteral("a"), QStringLiteral("Alpha"), 3, 20), longNote(QStringLiteral("b"), QStringLiteral("Beta"), 3, 10)});
    ASSERT_TRUE(bed.open(QStringLiteral("a")));
    ASSERT_TRUE(waitUntil([&] {
        return bed.eval(QStringLiteral("(() => { const add = document.querySelector('.tag-add'); if (!add) return false; add.click(); return true; })()"))
            .toBool();
    }, 5000));
    QPointer<QWidget> popup;
    ASSERT_TRUE(waitUntil([&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("ostrel.notes.categoryPicker") && w->isVisible())
                popup = w;
        return popup != nullptr;
    }, 5000));
    bed.page->model().setSelection(QStringLiteral("b"));
    EXPECT_TRUE(!popup || !popup->isVisible()) << "the popover of the note left stays open";
    if (popup)
        popup->close();

    ASSERT_TRUE(bed.open(QStringLiteral("b")));
    bed.page->actionsButton()->openCommandMenu();
    QMenu *menu = bed.page->actionsButton()->openMenu();
    ASSERT_NE(menu, nullptr);
    QAction *history = nullptr;
    for (QAction *action : menu->actions())
        if (action->text().remove(QLatin1Char('&')) == Strings::Notes::versionHistory())
            history = action;
    ASSERT_NE(history, nullptr);
    history->trigger();
    menu->close();
    QPointer<QDialog> sheet;
    ASSERT_TRUE(waitUntil([&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<QDialog *>(w); d && d->isVisible() && d->inherits("ostrel::NoteHistorySheet"))
                sheet = d;
        return sheet != nullptr;
    }, 5000));
    bed.page->model().setSelection(QStringLiteral("a"));
    EXPECT_TRUE(!sheet || !sheet->isVisible()) << "the history of the note left stays open";
    if (sheet)
        sheet->reject();
}

// Typing at the foot of a long note and moving the caret with keys keep the caret in view of
// the scrolling document, with what was typed in the note.
TEST(NotesPageDetail, TypingAtTheFootOfALongNoteKeepsTheCaretInView)
{
    DocumentBed bed({longNote(QStringLiteral("a"), QStringLiteral("Alpha"), 80, 10)});
    ASSERT_TRUE(bed.open(QStringLiteral("a")));
    ASSERT_EQ(bed.bar()->value(), 0);
    QWidget *input = bed.focusAtStart();
    ASSERT_NE(input, nullptr);
    QTest::keyClick(input, Qt::Key_End, Qt::ControlModifier);
    EXPECT_TRUE(waitUntil([&] { return bed.bar()->value() > 1000 && bed.caretInView(); }, 5000))
        << "the caret at the end is out of view at " << bed.bar()->value();
    for (int line = 0; line < 12; ++line) {
        QTest::keyClick(input, Qt::Key_Return);
        QTest::keyClicks(input, QStringLiteral("typed line %1").arg(line));
        EXPECT_TRUE(waitUntil([&] { return bed.caretInView(); }, 5000)) << "after line " << line;
    }
    EXPECT_TRUE(waitUntil([&] { return bed.eval(QStringLiteral("window.vesk.markdown()")).toString().endsWith(QStringLiteral("typed line 11")); }, 5000));
    EXPECT_TRUE(waitUntil([&] { return bed.bar()->value() == bed.bar()->maximum() || bed.caretInView(); }, 5000));
    // The page grew with the text: it does not stay scrolled by itself (the engine may scroll it
    // for a frame before the page's scroll handler puts it back).
    EXPECT_TRUE(waitUntil([&] { return bed.page->editor()->height() >= bed.textHeight(); }, 5000));
    int pageScroll = -1;
    EXPECT_TRUE(waitUntil([&] { return (pageScroll = bed.eval(QStringLiteral("window.scrollY")).toInt()) == 0; }, 5000)) << pageScroll;

    // To the start with the keys, and down a few lines.
    QTest::keyClick(input, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_TRUE(waitUntil([&] { return bed.caretInView() && bed.bar()->value() < 200; }, 5000)) << bed.bar()->value();
    for (int i = 0; i < 25; ++i)
        QTest::keyClick(input, Qt::Key_Down);
    EXPECT_TRUE(waitUntil([&] { return bed.caretInView(); }, 5000)) << bed.bar()->value();

    // The user's own scrolling is left alone (once the keys' requests are in).
    QTest::qWait(500);
    bed.bar()->triggerAction(QAbstractSlider::SliderToMaximum);
    QTest::qWait(300);
    EXPECT_EQ(bed.bar()->value(), bed.bar()->maximum());
}

// Each note keeps its place in its document for the run: opened again it comes back where it was
// left, once its own text is laid out; a note never scrolled opens at its top.
TEST(NotesPageDetail, EachNoteKeepsItsPlaceInTheDocument)
{
    SessionScrollMemory::setSharedOwner([] { return std::optional<QString>(QStringLiteral("account-a:0")); });
    // Signed out at the end, as a sign-out does, so a run after this one remembers nothing.
    const auto signOut = qScopeGuard([] {
        SessionScrollMemory::setSharedOwner([] { return std::optional<QString>(); });
        SessionScrollMemory::shared().key(QString());
    });
    {
        DocumentBed bed({longNote(QStringLiteral("a"), QStringLiteral("Alpha"), 200, 10), longNote(QStringLiteral("b"), QStringLiteral("Beta"), 50, 20)});
        ASSERT_TRUE(bed.open(QStringLiteral("a")));
        // Far down the long note, below where the short one ends.
        bed.bar()->triggerAction(QAbstractSlider::SliderToMaximum);
        bed.bar()->triggerAction(QAbstractSlider::SliderPageStepSub);
        const int placeA = bed.bar()->value();
        ASSERT_TRUE(waitUntil([&] { return bed.kept(QStringLiteral("a")) == placeA; }, 5000));

        ASSERT_TRUE(bed.open(QStringLiteral("b")));
        ASSERT_LT(bed.bar()->maximum(), placeA) << "the short note is not short enough to tell";
        EXPECT_TRUE(waitUntil([&] { return bed.bar()->value() == 0; }, 3000)) << bed.bar()->value();
        bed.bar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
        const int placeB = bed.bar()->value();
        ASSERT_GT(placeB, 0);
        ASSERT_TRUE(waitUntil([&] { return bed.kept(QStringLiteral("b")) == placeB; }, 5000));

        ASSERT_TRUE(bed.open(QStringLiteral("a")));
        EXPECT_TRUE(waitUntil([&] { return bed.bar()->value() == placeA; }, 5000)) << bed.bar()->value() << " for " << placeA;
        ASSERT_TRUE(bed.open(QStringLiteral("b")));
        EXPECT_TRUE(waitUntil([&] { return bed.bar()->value() == placeB; }, 5000)) << bed.bar()->value() << " for " << placeB;
    }
}

// Switching notes right after typing, over and over, leaves each note's words in that note and
// nowhere else.
TEST(NotesPageDetail, SwitchingNotesQuicklyKeepsEachNotesText)
{
    PageBed bed;   // the real document saves
    NotesFakeService &service = bed.service;
    service.add(longNote(QStringLiteral("a"), QStringLiteral("Alpha"), 40, 10));
    service.add(longNote(QStringLiteral("b"), QStringLiteral("Beta"), 40, 20));
    const QString bodyA = *service.notes["a"].bodyMD, bodyB = *service.notes["b"].bodyMD;
    NotesPage::Options options;
    options.backend = service.backend();
    options.backend.saves = bed.saves.get();
    options.backend.cache = &bed.cache;
    NotesPage page(options);
    page.resize(1100, 700);
    page.show();
    NotesPageModel &model = page.model();
    ASSERT_TRUE(waitUntil([&] { return model.notes().size() == 2; }, 5000));
    VeskEditorCoordinator *coordinator = page.editor()->coordinator();
    const auto eval = [&](const QString &script) { return runTask(page.editor()->webView()->pageView()->evaluateAwaited(script)); };
    const auto shown = [&](const QString &id) {
        return waitUntil([&] { return coordinator->ready() && coordinator->contentDocID() == id && !coordinator->swapInFlight(); }, 30000);
    };
    const auto saved = [&](const QString &id) {
        return bed.saves->pendingContent(SaveHub::Kind::note, id).value_or(service.notes[id].bodyMD.value_or(QString()));
    };
    QString typedA, typedB;
    for (int round = 0; round < 3; ++round) {
        for (const QString &id : {QStringLiteral("a"), QStringLiteral("b")}) {
            model.setSelection(id);
            ASSERT_TRUE(shown(id));
            page.activateWindow();
            page.editor()->webView()->setFocus();
            eval(QStringLiteral("window.vesk.editor.commands.focus('end')"));
            ASSERT_TRUE(waitUntil([&] { return coordinator->focused(); }, 10000));
            const QString words = QStringLiteral(" %1%2").arg(id).arg(round);
            QTest::keyClicks(page.editor()->webView()->focusProxy(), words);
            (id == QLatin1String("a") ? typedA : typedB) += words;
            // On at once, inside the page's change delay.
        }
    }
    model.setSelection(QStringLiteral("a"));
    ASSERT_TRUE(shown(QStringLiteral("a")));
    EXPECT_TRUE(waitUntil([&] { return saved(QStringLiteral("a")) == bodyA + typedA; }, 10000)) << saved(QStringLiteral("a")).toStdString();
    EXPECT_TRUE(waitUntil([&] { return saved(QStringLiteral("b")) == bodyB + typedB; }, 10000)) << saved(QStringLiteral("b")).toStdString();
    EXPECT_EQ(eval(QStringLiteral("window.vesk.markdown()")).toString(), bodyA + typedA);
}

// Keys typed just before opening a note whose text is still on its way stay in the note they
// were typed in, though the note being opened shows its waiting state.
TEST(NotesPageDetail, KeysTypedBeforeOpeningANoteNotYetHereStayInTheirNote)
{
    PageBed bed;
    NotesFakeService &service = bed.service;
    const QStringList ids{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")};
    for (int i = 0; i < ids.size(); ++i)
        service.add(longNote(ids[i], QStringLiteral("Note %1").arg(ids[i]), 20, 10 + i));
    std::map<QString, QString> bodies;
    for (const QString &id : ids)
        bodies[id] = *service.notes[id].bodyMD;
    service.fetchDelayMs = 1500;
    NotesPage::Options options;
    options.backend = service.backend();
    options.backend.saves = bed.saves.get();
    options.backend.cache = &bed.cache;
    NotesPage page(options);
    page.resize(1100, 700);
    page.show();
    NotesPageModel &model = page.model();
    ASSERT_TRUE(waitUntil([&] { return model.notes().size() == 4; }, 5000));
    VeskEditorCoordinator *coordinator = page.editor()->coordinator();
    const auto eval = [&](const QString &script) { return runTask(page.editor()->webView()->pageView()->evaluateAwaited(script)); };
    const auto shown = [&](const QString &id) {
        return waitUntil([&] { return coordinator->ready() && coordinator->contentDocID() == id && !coordinator->swapInFlight(); }, 30000);
    };
    const auto saved = [&](const QString &id) {
        return bed.saves->pendingContent(SaveHub::Kind::note, id).value_or(service.notes[id].bodyMD.value_or(QString()));
    };
    model.setSelection(ids[0]);
    ASSERT_TRUE(shown(ids[0]));
    bool openingSeen = false;
    for (int i = 0; i + 1 < ids.size(); ++i) {
        page.activateWindow();
        page.editor()->webView()->setFocus();
        eval(QStringLiteral("window.vesk.editor.commands.focus('end')"));
        ASSERT_TRUE(waitUntil([&] { return coordinator->focused(); }, 10000));
        QTest::keyClicks(page.editor()->webView()->focusProxy(), QStringLiteral(" typed in ") + ids[i]);
        model.setSelection(ids[i + 1]);
        ASSERT_TRUE(waitUntil([&] {
            const auto states = page.findChildren<QuietStateView *>();
            openingSeen = openingSeen || (!model.body() && std::any_of(states.begin(), states.end(), [](QuietStateView *v) { return v->isVisible(); }));
            return coordinator->contentDocID() == ids[i + 1] && !coordinator->swapInFlight();
        }, 30000));
    }
    for (int i = 0; i + 1 < ids.size(); ++i)
        EXPECT_TRUE(waitUntil([&] { return saved(ids[i]) == bodies[ids[i]] + QStringLiteral(" typed in ") + ids[i]; }, 10000))
            << ids[i].toStdString() << ": " << saved(ids[i]).toStdString();
    EXPECT_EQ(saved(ids.back()), bodies[ids.back()]);
    EXPECT_TRUE(openingSeen) << "no note was waiting for its text";
}

// A Markdown export that cannot be written says so in the house sheet, with the friendly reason
// and one "OK"; one that can be written leaves the file whole and opens nothing.
TEST(NotesPageDetail, AMarkdownFileThatCannotBeWrittenOpensTheHouseSheet)
{
    NotesFakeService service;
    NotesPage::Options options;
    options.backend = service.backend();
    NotesPage page(options);
    page.resize(1100, 700);
    page.show();
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("note.md"));
    page.writeMarkdownFile(good, QStringLiteral("# Title\n\nbody"));
    QFile written(good);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("# Title\n\nbody"));
    EXPECT_EQ(page.findChild<AppDialogPresentation *>(QStringLiteral("ostrel.notes.markdownSaveError")), nullptr);

    page.writeMarkdownFile(dir.filePath(QStringLiteral("missing/folder/note.md")), QStringLiteral("body"));
    auto *sheet = page.findChild<AppDialogPresentation *>(QStringLiteral("ostrel.notes.markdownSaveError"));
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(waitUntil([&] { return sheet->presented(); }));
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<QMessageBox *>(w), nullptr) << "a stock message box opened";
    QStringList texts;
    for (QLabel *label : sheet->findChildren<QLabel *>())
        if (label->isVisibleTo(sheet) && !label->text().isEmpty())
            texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("Couldn\u2019t finish the selection action. Try again."))) << texts.join(u'|').toStdString();
    EXPECT_EQ(texts.size(), 2) << texts.join(u'|').toStdString();
    const auto buttons = sheet->findChildren<DialogActionButton *>();
    ASSERT_EQ(buttons.size(), 1);
    EXPECT_EQ(buttons.front()->text(), QStringLiteral("OK"));
    QPointer<AppDialogPresentation> alive(sheet);
    buttons.front()->click();
    EXPECT_TRUE(waitUntil([&] { return !alive; })) << "the sheet stays after OK";
}

} // namespace
} // namespace ostrel::test

// The export of all notes asks for one folder, files not choosable, with the panel's own message
// and "Export" on its confirming button.
TEST(NotesPageExport, TheFolderChooserConfirmsWithExport)
{
    const auto dialog = ostrel::NotesPage::exportFolderDialog(nullptr);
    EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
    EXPECT_TRUE(dialog->testOption(QFileDialog::ShowDirsOnly));
    EXPECT_EQ(dialog->labelText(QFileDialog::Accept), QStringLiteral("Export"));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Choose where to export your notes."));
}
