// The archive page's model against fake services: cache first, per-tab failures, previews that
// arrive late, restore rules, and a permanent delete that also leaves the cached list.

#include "Ostrel/Archive/ArchiveModel.h"
#include "Ostrel/Archive/ArchivePage.h"
#include "Ostrel/Archive/ArchiveRowContent.h"
#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/AppSurface.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/AppContrast.h"
#include "Ostrel/Design/ContrastForeground.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/Typography.h"
#include "Ostrel/Design/DesignSystem.h"
#include "Ostrel/Design/FrostedSurface.h"
#include "tests/Views/Design/AppearanceRestore.h"
#include "tests/Views/PopupSurfaceCheck.h"
#include "Ostrel/Design/CommandMenu.h"
#include "Ostrel/Design/Dialogs.h"
#include "Ostrel/Design/QuietControls.h"
#include "Ostrel/Design/RowChrome.h"
#include "Ostrel/Design/QuietStateView.h"
#include "Ostrel/Design/SmallViews.h"
#include "Ostrel/Design/SessionScroll.h"
#include "Ostrel/Shell/SidebarControls.h"
#include "OstrelKit/Base/GregorianCalendar.h"
#include "OstrelKit/Notes/NoteFilters.h"
#include "OstrelKit/Base/Coro.h"

#include <QtCore/QPointer>
#include <QtCore/QScopeGuard>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

#include <QCoro/QCoroSignal>
#include <QtCore/QCoreApplication>
#include <QtGui/QAccessible>
#include <QtGui/QImage>
#include <algorithm>
#include <gtest/gtest.h>

#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QApplication>
#include <QtWidgets/QSplitter>

#include <stdexcept>

namespace ostrel::test {
namespace {

// Lets a test hold a fake service call open and finish it at a chosen moment. A coroutine awaits
// opened() and stays suspended until release() emits it, so the test can look at the model in
// between. An emission isn't remembered: release() wakes the calls waiting at that moment, and a
// call that arrives later waits for the next release. The same gate can therefore be used several
// times in one test.
class Gate : public QObject {
    Q_OBJECT
public:
    // The waiting coroutines resume on the event loop.
    void release()
    {
        Q_EMIT opened();
        // One turn may not be enough: a resumed port can wake the model's coroutine, which may
        // then start further calls. Several turns let that chain run out before the test looks at
        // the result.
        for (int turn = 0; turn < 5; ++turn)
            QCoreApplication::processEvents();
    }
Q_SIGNALS:
    void opened();
};

// The title equals the id, so page tests can find a row by its text. The snippet is derived from
// the id too: "d1" gives "snippet d1". Creation and update times are equal, so the order of rows
// can't depend on which of them is used.
NoteOut note(const QString &id, double created, bool locked = false)
{
    NoteOut n;
    n.id = id;
    n.title = id;
    n.createdAt = n.updatedAt = Date::fromUnixSeconds(created);
    n.locked = locked;
    n.snippet = QStringLiteral("snippet ") + id;
    return n;
}

// Meetings carry a start time instead of a creation time. The list sorts them together with notes,
// so the seconds passed here decide where a meeting stands among them.
MeetingOut meeting(const QString &id, double started)
{
    MeetingOut m;
    m.id = id;
    m.title = id;
    m.startedAt = Date::fromUnixSeconds(started);
    return m;
}

// The service, the cache and the change notice behind one model, all in memory. The ports keep a
// pointer to this object, so it must stay in place and outlive the model or page built from them;
// the tests declare it first for that reason. The flags, lists and gates are read at each call, so
// a test can change them between two calls to the same model.
struct FakeArchive {
    // The default times give one fixed order, newest first: m1 at 300 before a1 at 200 on the
    // archived tab, and d1 at 100 before d2 at 50 on the deleted one.
    std::vector<MeetingOut> meetings{meeting("m1", 300)};
    std::vector<NoteOut> archived{note("a1", 200)}, deleted{note("d1", 100), note("d2", 50)};
    bool meetingsFail = false, restoreFails = false, deletedFails = false;
    std::map<QString, QString> bodies;
    Gate *bodyGate = nullptr;
    Gate *restoreGate = nullptr;
    int changes = 0;
    std::vector<QString> restored, queued;
    // The third entry has no id. A delete has to step over it and leave it in place.
    nlohmann::ordered_json cachedDeleted = nlohmann::ordered_json::parse(R"([{"id":"d1"},{"id":"d2"},{"title":"x"}])");

    // Builds the ports as closures over this fake. Those that are coroutines reach the fake
    // through their closure even after a suspension, so the ports must live as long as any call
    // that waits at a gate.
    ArchiveModel::Ports ports()
    {
        ArchiveModel::Ports p;
        // The cached meeting has another id and an older time than the service's, so a test can
        // tell from the list which source it came from.
        p.cachedArchivedMeetings = [] { return std::vector<MeetingOut>{meeting("cached", 10)}; };
        p.cachedArchivedNotes = [] { return std::vector<NoteOut>{}; };
        p.cachedDeletedNotes = [] { return std::vector<NoteOut>{}; };
        // The body is a coroutine, so the exception doesn't leave the call itself: it is stored in
        // the task and appears where the model awaits it, as a failed network read would.
        p.archivedMeetings = [this]() -> QCoro::Task<std::vector<MeetingOut>> {
            if (meetingsFail)
                throw std::runtime_error("offline");
            co_return std::vector<MeetingOut>(meetings); // a copy: the fake keeps its list
        };
        p.archivedNotes = [this]() -> QCoro::Task<std::vector<NoteOut>> { co_return std::vector<NoteOut>(archived); };
        p.deletedNotes = [this]() -> QCoro::Task<std::vector<NoteOut>> {
            if (deletedFails)
                throw std::runtime_error("offline");
            co_return std::vector<NoteOut>(deleted);
        };
        // The gate is awaited before the body is looked up, so the text is the one stored at
        // release time. An id without a body yields a present but empty string, not nullopt, which
        // lets a test tell "read and empty" from "not read".
        p.noteBody = [this](QString id) -> QCoro::Task<std::optional<QString>> {
            if (bodyGate)
                co_await qCoro(bodyGate, &Gate::opened);
            co_return QString(bodies[id]);
        };
        p.meetingNotes = [](QString) -> QCoro::Task<QString> { co_return QString(); };
        // One coroutine serves restoring a note, unarchiving a note and unarchiving a meeting. It
        // records the bare id, such as "m1", without the "meeting-" prefix of the list items. The
        // failure flag is checked after the gate, so it can still be changed while a restore is
        // waiting, and a failed restore records nothing.
        const auto restoring = [this](QString id) -> QCoro::Task<> {
            if (restoreGate)
                co_await qCoro(restoreGate, &Gate::opened);
            if (restoreFails)
                throw std::runtime_error("The note could not be restored.");
            restored.push_back(id);
        };
        p.restoreNote = restoring;
        p.unarchiveNote = restoring;
        p.unarchiveMeeting = restoring;
        // The edit is applied straight to the fake's JSON, and its result, which says whether
        // anything changed, is dropped. Tests compare the JSON itself instead.
        p.editCachedDeletedList = [this](const std::function<bool(nlohmann::ordered_json &)> &edit) { edit(cachedDeleted); };
        // The co_return makes this lambda a coroutine, although it has nothing to wait for; the id
        // is recorded before the call returns to the model.
        p.queuePermanentDelete = [this](QString id) -> QCoro::Task<> {
            queued.push_back(id);
            co_return;
        };
        p.archiveChanged = [this] { ++changes; };
        return p;
    }
};

// Reduces items to their prefixed ids in list order, so one comparison checks both content and
// sorting.
std::vector<QString> ids(const std::vector<ArchiveItem> &items)
{
    std::vector<QString> out;
    for (const auto &i : items)
        out.push_back(i.id());
    return out;
}

// Goes through the first load, a partial failure and the recovery from it. No fake call waits at a
// gate here, and QCoro tasks start running at once, so load() and refresh() are finished when they
// return and need no event loop.
TEST(ArchiveModel, LoadsCacheThenServiceAndMarksFailedTabsOnly)
{
    FakeArchive fake;
    fake.meetingsFail = true;
    ArchiveModel model(fake.ports());
    EXPECT_TRUE(model.loading());
    model.load();
    EXPECT_FALSE(model.loading());
    // The meetings read failed: the cached meeting stays, the archived tab is marked.
    EXPECT_EQ(ids(model.archivedItems()), (std::vector<QString>{"note-a1", "meeting-cached"}));
    // Only the meetings read threw. The archived notes did arrive, which is why a1 is listed
    // beside the cached meeting, yet one failed half is enough to mark the tab. The deleted tab
    // read well and stays unmarked.
    EXPECT_EQ(model.loadFailures(), std::set<ArchiveModel::ShelfTab>{ArchiveModel::ShelfTab::archived});
    // With the service back, a refresh must clear the mark and replace the cached meeting. The new
    // one is from 300, so it moves ahead of a1 at 200, where the cached one from 10 stood behind
    // it.
    fake.meetingsFail = false;
    model.refresh();
    EXPECT_TRUE(model.loadFailures().empty());
    EXPECT_EQ(ids(model.archivedItems()), (std::vector<QString>{"meeting-m1", "note-a1"}));

    // The selected note belongs to the archived tab, so changing tabs has to drop the selection;
    // otherwise the detail would show an item that isn't in the list beside it.
    model.select(QStringLiteral("note-a1"));
    model.setShelfTab(ArchiveModel::ShelfTab::deleted);
    EXPECT_EQ(model.selectionID(), std::nullopt);
    EXPECT_EQ(ids(model.rows()), (std::vector<QString>{"note-d1", "note-d2"}));
}

// A row's divider is the line below it. It is hidden when the row is the last one, when the row is
// selected, and when the row after it is selected.
TEST(ArchiveModel, DividersNeverFlankTheSelectedRow)
{
    FakeArchive fake;
    fake.deleted = {note("d1", 100), note("d2", 50), note("d3", 10)};
    ArchiveModel model(fake.ports());
    model.load();
    model.setShelfTab(ArchiveModel::ShelfTab::deleted);
    // The rows are copied once and used for all three readings. What changes the answers is the
    // selection, which showsDivider takes from the model.
    const auto rows = model.rows();
    std::vector<bool> dividers;
    const auto read = [&] {
        dividers.clear();
        for (const auto &row : rows)
            dividers.push_back(model.showsDivider(row, rows));
    };
    read();
    EXPECT_EQ(dividers, (std::vector<bool>{true, true, false}));
    // With d2 selected, the line above it belongs to d1 and the line below it is its own, so both
    // go. d3 has none as the last row.
    model.select(QStringLiteral("note-d2"));
    read();
    EXPECT_EQ(dividers, (std::vector<bool>{false, false, false}));
    // With d1 selected only its own line goes; the one between d2 and d3 touches no selected row
    // and comes back.
    model.select(QStringLiteral("note-d1"));
    read();
    EXPECT_EQ(dividers, (std::vector<bool>{false, true, false}));
}

// Two previews are under way at once and the first belongs to a row that is no longer selected.
// Its answer must not end up under the new selection.
TEST(ArchiveModel, ALatePreviewLeavesTheNewSelectionAlone)
{
    FakeArchive fake;
    fake.bodies = {{"d1", "body one"}, {"d2", "body two"}};
    Gate gate;
    fake.bodyGate = &gate;
    ArchiveModel model(fake.ports());
    model.load();
    // Both selections start a body read, and both reads wait at the same gate. The single release
    // below therefore lets the outdated answer for d1 and the wanted one for d2 arrive in the same
    // burst.
    model.select(QStringLiteral("note-d1"));
    model.select(QStringLiteral("note-d2"));
    gate.release();
    EXPECT_EQ(model.previewBody(), QStringLiteral("body two"));

    // A locked note is never previewed.
    fake.deleted = {note("locked", 10, true)};
    model.refresh();
    model.select(QStringLiteral("note-locked"));
    gate.release();
    // If the body had been read, the fake would have answered this id with a present empty string.
    // A value of nullopt therefore means that no answer was stored at all.
    EXPECT_EQ(model.previewBody(), std::nullopt);
}

// One restore at a time, and what follows it: on success the item leaves the list, the selection
// is cleared and the change notice is sent once; on failure there is at most an error text.
TEST(ArchiveModel, RestoreRules)
{
    FakeArchive fake;
    Gate gate;
    fake.restoreGate = &gate;
    ArchiveModel model(fake.ports());
    model.load();
    // Newest first, so rows[0] is the meeting m1 and rows[1] the note a1. The copy keeps both
    // usable after the model's list has changed.
    const auto rows = model.archivedItems();
    model.select(rows[0].id());
    model.restore(rows[0]);
    model.restore(rows[1]); // ignored while the first runs
    EXPECT_EQ(model.restoringItemID(), rows[0].id());
    // The service's list loses the meeting while the restore is still waiting, as it would on a
    // real server. The reload after the restore then brings back a1 alone.
    fake.meetings.clear();
    gate.release();
    // A single entry shows that the second restore was dropped, not put in a queue to run after
    // the first.
    EXPECT_EQ(fake.restored, std::vector<QString>{"m1"});
    EXPECT_EQ(model.selectionID(), std::nullopt);
    EXPECT_EQ(fake.changes, 1);
    EXPECT_EQ(model.restoringItemID(), std::nullopt);
    EXPECT_EQ(ids(model.archivedItems()), std::vector<QString>{"note-a1"});

    // A failure shows only while its item is selected; no refresh, no notice.
    fake.restoreFails = true;
    model.select(QStringLiteral("note-a1"));
    model.restore(model.archivedItems()[0]);
    // The selection is cleared while the restore waits, so the failure arrives with nobody looking
    // at the item and must leave no error behind for the next selection.
    model.select(std::nullopt);
    gate.release();
    EXPECT_EQ(model.restoreError(), std::nullopt);
    // The same failure with the item still selected: now the exception's own text becomes the
    // error. That this restore runs at all also shows that the earlier failure ended the restoring
    // state.
    model.select(QStringLiteral("note-a1"));
    model.restore(model.archivedItems()[0]);
    gate.release();
    EXPECT_EQ(model.restoreError(), QStringLiteral("The note could not be restored."));
    // Still the one notice from the successful restore; the two failures added none.
    EXPECT_EQ(fake.changes, 1);
}

// A permanent delete has to reach several places: the dialog's item, the selection, the visible
// list, the cached JSON, the deletion queue and the change notice. It applies to items of the
// deleted shelf alone.
TEST(ArchiveModel, PermanentDeleteLeavesListAndCacheAndQueuesTheDeletion)
{
    FakeArchive fake;
    ArchiveModel model(fake.ports());
    model.load();
    model.setShelfTab(ArchiveModel::ShelfTab::deleted);
    model.select(QStringLiteral("note-d1"));
    // Taken as a copy, because the delete below removes this very entry from the model's list.
    const ArchiveItem item = model.deletedItems()[0];
    // Index 1 is the note a1, behind the newer meeting m1. Being archived and not deleted, it must
    // not reach the queue.
    model.deletePermanently(model.archivedItems()[1]); // an archived note: refused
    EXPECT_TRUE(fake.queued.empty());
    model.setDeletingItem(item);
    model.deletePermanently(item);
    EXPECT_EQ(model.deletingItem(), std::nullopt);
    EXPECT_EQ(model.selectionID(), std::nullopt);
    EXPECT_EQ(ids(model.deletedItems()), std::vector<QString>{"note-d2"});
    // Only the entry with the matching id is gone. The one without an id survives, and the ordered
    // JSON type keeps the keys as they were, so the dumps can be compared as text.
    EXPECT_EQ(fake.cachedDeleted.dump(), R"([{"id":"d2"},{"title":"x"}])");
    EXPECT_EQ(fake.queued, std::vector<QString>{"d1"});
    EXPECT_EQ(fake.changes, 1);

    // The cases for the JSON edit with the id "a". A match is removed whatever else it holds, and
    // a numeric id is no match but does no harm. If the root is not a list, or one element of the
    // list is not an object, nothing is touched and the result is false, even when another element
    // would match.
    struct Case {
        const char *json;
        bool changed;
        const char *after;
    } cases[] = {
        {R"([{"id":"a"},{"id":"b"}])", true, R"([{"id":"b"}])"},
        {R"([{"id":1},{"id":"a","x":2}])", true, R"([{"id":1}])"},
        {R"({"id":"a"})", false, R"({"id":"a"})"},
        {R"([{"id":"a"},"a"])", false, R"([{"id":"a"},"a"])"},
    };
    for (const auto &c : cases) {
        auto json = nlohmann::ordered_json::parse(c.json);
        EXPECT_EQ(ArchiveModel::removeNote(QStringLiteral("a"), json), c.changed) << c.json;
        EXPECT_EQ(json.dump(), c.after) << c.json;
    }
}

// The list column says what it holds when it has no rows: a failed read offers Try again, an
// empty tab says so; the person sees it, not a blank column.
TEST(ArchivePage, AnEmptyTabShowsItsStateAndAFailedOneOffersTryAgain)
{
    FakeArchive fake;
    fake.deletedFails = true;
    fake.deleted.clear();
    // Loaded before it is first shown, as the window does.
    ArchivePage page(std::make_unique<ArchiveModel>(fake.ports()));
    page.resize(900, 600);
    runTask(page.model().load());
    page.model().setShelfTab(ArchiveModel::ShelfTab::deleted);
    page.show();
    // Looks for the state view that is really on screen. Views with this name can exist while
    // hidden or before the layout has given them a height, and such a view shows the person
    // nothing.
    const auto shownState = [&]() -> QuietStateView * {
        for (auto *state : page.findChildren<QuietStateView *>(QStringLiteral("ostrel.archive.state")))
            if (state->isVisible() && state->height() > 0)
                return state;
        return nullptr;
    };
    QuietStateView *state = nullptr;
    // The view is looked up afresh on each poll, since the page may replace it. The last one found
    // stays in the variable for the failure message, which has to allow for none at all.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        state = shownState();
        return state && state->titleLabel()->text() == QStringLiteral("Couldn't load the archive");
    }, 2000)) << (state ? state->titleLabel()->text().toStdString() : std::string("no state shown"));
    auto *again = state->findChild<QuietActionButton *>();
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->isVisible());
    // A failed read must not move the page to another tab: the deleted button stays the checked
    // one, so trying again applies to what the person was looking at.
    EXPECT_TRUE(page.findChild<QAbstractButton *>(QStringLiteral("ostrel.archive.tab.deleted"))->isChecked());
    EXPECT_FALSE(page.findChild<QAbstractButton *>(QStringLiteral("ostrel.archive.tab.archived"))->isChecked());

    // The flag is cleared before the click, because the click starts the new read. The list is
    // still empty, so success shows the empty tab's words in place of the error's.
    fake.deletedFails = false;
    again->click();
    ASSERT_TRUE(QTest::qWaitFor([&] {
        state = shownState();
        return state && state->titleLabel()->text() == QStringLiteral("No recently deleted notes");
    }, 2000));
}

// The deleted shelf's notice is read as its words: the clock beside them is a picture only.
TEST(ArchivePage, TheRetentionNoticeReadsAsItsWordsOnly)
{
    FakeArchive fake;
    ArchivePage page(std::make_unique<ArchiveModel>(fake.ports()));
    page.resize(900, 600);
    runTask(page.model().load());
    page.model().setShelfTab(ArchiveModel::ShelfTab::deleted);
    page.show();
    auto *notice = page.findChild<QWidget *>(QStringLiteral("ostrel.archive.retention"));
    ASSERT_TRUE(notice);
    ASSERT_TRUE(QTest::qWaitFor([&] { return notice->isVisible(); }, 2000));
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(notice);
    ASSERT_TRUE(face);
    // Each child of the notice is written as "role:name". Comparing the whole list catches a wrong
    // role or text as well as an additional child, such as the clock being announced as a picture.
    QStringList read;
    for (int i = 0; i < face->childCount(); ++i)
        if (QAccessibleInterface *child = face->child(i))
            read << QString::number(int(child->role())) + QLatin1Char(':') + child->text(QAccessible::Name);
    EXPECT_EQ(read, QStringList{QString::number(int(QAccessible::StaticText)) + QStringLiteral(":Deleted content is permanently removed after 30 days.")})
        << read.join(QLatin1Char('|')).toStdString();
}

// In a wide window the document stands in the middle of the detail column, at most 660 wide.
TEST(ArchivePage, TheDocumentIsCentredInAWideDetailColumn)
{
    FakeArchive fake;
    ArchivePage page(std::make_unique<ArchiveModel>(fake.ports()));
    page.resize(1600, 700);
    page.show();
    runTask(page.model().load());
    page.model().setShelfTab(ArchiveModel::ShelfTab::deleted);
    const auto rows = page.findChildren<RowPillWidget *>(QStringLiteral("ostrel.archive.row"));
    ASSERT_FALSE(rows.isEmpty());
    QTest::mouseClick(rows.front(), Qt::LeftButton);
    QTest::qWait(20);
    QScrollArea *scroll = nullptr;
    // The page has several scroll areas. The document's is recognised by its content, whose width
    // is limited to 660.
    for (QScrollArea *area : page.detail()->findChildren<QScrollArea *>())
        if (area->widget() && area->widget()->maximumWidth() == 660)
            scroll = area;
    ASSERT_TRUE(scroll);
    const QRect doc = scroll->widget()->geometry();
    const int viewport = scroll->viewport()->width();
    // In a narrower column a document aligned to the left would be almost centred as well. More
    // than 100 spare pixels put it at least 50 away from the middle if it were not centred.
    ASSERT_GT(viewport, 660 + 100) << "the column is not wide enough to show centring";
    EXPECT_EQ(doc.width(), 660);
    // QRect::center() works in whole pixels and rounds. In a viewport of 1000 the document runs
    // from 170 to 829, its centre is given as 499 and half the viewport is 500, so a difference of
    // 1 is still centred.
    EXPECT_LE(std::abs(doc.center().x() - viewport / 2), 1) << doc.left() << " in " << viewport;
}

// Rows are built again only when what they show changed: a refresh that brings the same rows
// (the loading flag going on and off) keeps them, which matters for a long list.
TEST(ArchivePage, ARefreshWithTheSameRowsKeepsThem)
{
    FakeArchive fake;
    ArchivePage page(std::make_unique<ArchiveModel>(fake.ports()));
    page.resize(900, 600);
    page.show();
    runTask(page.model().load());
    page.model().setShelfTab(ArchiveModel::ShelfTab::deleted);
    // Widgets removed with deleteLater() stay children of the page until this event is delivered.
    // Without this line the search below could return a row of the tab just left.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);   // the other tab's rows
    const auto rows = page.findChildren<RowPillWidget *>(QStringLiteral("ostrel.archive.row"));
    ASSERT_FALSE(rows.isEmpty());
    // A QPointer turns null when its widget is destroyed, so it tells whether this very row
    // survived, which comparing texts could not.
    const QPointer<RowPillWidget> row(rows.front());
    runTask(page.model().refresh());
    // Delivers any pending deletions before the check. Otherwise a row that had been replaced
    // would still exist, and the pointer would look intact. Destroying a widget can post further
    // deletions, hence several rounds.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(row);
}

// The rows are the shared list cards: the hairline between two rows goes away beside the
// selected card, a long title stops at two lines and a long snippet at one, each ending with an
// ellipsis, and a locked note shows no snippet. The row never widens the column.
TEST(ArchivePage, RowsAreCardsWhoseTextsEndWithAnEllipsis)
{
    FakeArchive fake;
    const QString longText = QStringLiteral("A very long stretch of words that goes on well past the width of the column ").repeated(3);
    // Four cards for four cases: d1 is short, d2 overflows in title and snippet, d3 gets selected,
    // and d4 is locked with a snippet that must not appear. The falling times keep them in this
    // order.
    fake.deleted = {note("d1", 100), note("d2", 90), note("d3", 80), note("d4", 70, true)};
    fake.deleted[1].title = longText;
    fake.deleted[1].snippet = longText;
    fake.deleted[3].snippet = QStringLiteral("hidden");
    ArchivePage page(std::make_unique<ArchiveModel>(fake.ports()));
    page.resize(900, 600);
    page.show();
    runTask(page.model().load());
    page.model().setShelfTab(ArchiveModel::ShelfTab::deleted);
    page.model().select(QStringLiteral("note-d3"));
    for (int i = 0; i < 3; ++i)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QTest::qWait(20);
    const auto cards = page.findChildren<RowPillWidget *>(QStringLiteral("ostrel.archive.row"));
    ASSERT_EQ(cards.size(), 4);
    std::vector<bool> dividers, selected;
    for (RowPillWidget *card : cards) {
        dividers.push_back(card->divider());
        selected.push_back(card->selected());
        EXPECT_LE(card->geometry().right(), page.sidebar()->width()) << "a row wider than its column";
    }
    // d1|d2 divided; none beside the selected d3; the last row has none.
    EXPECT_EQ(dividers, (std::vector<bool>{true, false, false, false}));
    EXPECT_EQ(selected, (std::vector<bool>{false, false, true, false}));
    // Labels and scroll areas are frames as well, so finding a QFrame means nothing by itself; its
    // shape tells a drawn rule from the rest.
    for (QFrame *frame : page.sidebar()->findChildren<QFrame *>())
        EXPECT_NE(frame->frameShape(), QFrame::HLine) << "a hard rule between rows";

    const auto content = [&](int i) { return cards[i]->findChild<ArchiveRowContent *>(); };
    const QStringList title = content(1)->shownTitleLines();
    ASSERT_EQ(title.size(), 2);
    EXPECT_TRUE(title.back().endsWith(QChar(0x2026))) << title.back().toStdString();
    EXPECT_TRUE(content(1)->shownSnippet().endsWith(QChar(0x2026))) << content(1)->shownSnippet().toStdString();
    // Without the ellipsis and the space that may stand before it, the shown text must be a plain
    // beginning of the original: cut off at the end, with nothing rewritten or left out in the
    // middle.
    EXPECT_TRUE(longText.startsWith(content(1)->shownSnippet().chopped(1).trimmed()));
    EXPECT_EQ(content(0)->shownTitleLines(), QStringList{QStringLiteral("d1")});
    EXPECT_EQ(content(0)->shownSnippet(), QStringLiteral("snippet d1"));
    EXPECT_TRUE(content(3)->shownSnippet().isEmpty());
    // Every card as tall as the others' uniform cards, whatever it holds.
    EXPECT_GE(content(3)->height(), int(UniformListCard::standardHeight()));
}

// Selecting a row far down a long list builds the list again (the selected row's look changes):
// it stays where it was scrolled, and the selected row shows checked.
TEST(ArchivePage, SelectingARowKeepsTheListWhereItWasScrolled)
{
    FakeArchive fake;
    fake.meetings.clear();
    fake.archived.clear();
    // Each note is one second older than the one before, so the list runs from n0 to n59 and n40
    // lies well below the top.
    for (int i = 0; i < 60; ++i)
        fake.archived.push_back(note(QStringLiteral("n%1").arg(i), 1000.0 - i));
    ArchivePage page(std::make_unique<ArchiveModel>(fake.ports()));
    page.resize(900, 400);
    page.show();
    runTask(page.model().load());
    QCoreApplication::processEvents();
    auto *scroll = page.sidebar()->findChild<QScrollArea *>();
    ASSERT_TRUE(scroll);
    QScrollBar *bar = scroll->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum() / 2);
    const int offset = bar->value();
    // Finds a card by its first title line, passing over hidden ones. value(0) gives an empty
    // string when a card has no title lines, so such a card simply doesn't match.
    const auto cardTitled = [&page](const QString &title) -> RowPillWidget * {
        for (RowPillWidget *card : page.findChildren<RowPillWidget *>(QStringLiteral("ostrel.archive.row")))
            if (card->isVisibleTo(&page) && card->findChild<ArchiveRowContent *>()->shownTitleLines().value(0) == title)
                return card;
        return nullptr;
    };
    RowPillWidget *target = cardTitled(QStringLiteral("n40"));
    ASSERT_TRUE(target);
    QTest::mouseClick(target, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(page.model().selectionID(), std::optional<QString>(QStringLiteral("note-n40")));
    // Building the rows again can empty the list for a moment and make the scroll bar fall back to
    // 0. The old offset must be in place again once the events have run.
    EXPECT_EQ(bar->value(), offset);
    for (int i = 0; i < 3; ++i)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The card is searched for again because the one that was clicked may have been replaced and
    // destroyed by now.
    RowPillWidget *selected = cardTitled(QStringLiteral("n40"));
    ASSERT_TRUE(selected);
    EXPECT_TRUE(selected->selected());
}

// Each tab keeps where it was scrolled: another tab opens at its own place (the top the first
// time), and coming back finds the first where it was left. The sidebar's title is the app's
// sidebar header.
TEST(ArchivePage, EachTabKeepsItsOwnScrollPlace)
{
    // Scroll places are kept per owner, so the test names one. The memory is shared by the whole
    // process; the guard below takes the owner away again, and being declared before the page it
    // runs after the page is gone.
    SessionScrollMemory::setSharedOwner([] { return std::optional<QString>(QStringLiteral("account-1")); });
    const auto resetOwner = qScopeGuard([] { SessionScrollMemory::setSharedOwner([] { return std::optional<QString>(); }); });
    FakeArchive fake;
    fake.meetings.clear();
    fake.archived.clear();
    fake.deleted.clear();
    // Both tabs get 60 rows and so the same scroll range. A place carried over by mistake would
    // fit the other tab too and show up as a wrong value, not be hidden by clamping.
    for (int i = 0; i < 60; ++i) {
        fake.archived.push_back(note(QStringLiteral("a%1").arg(i), 1000.0 - i));
        fake.deleted.push_back(note(QStringLiteral("d%1").arg(i), 1000.0 - i));
    }
    ArchivePage page(std::make_unique<ArchiveModel>(fake.ports()));
    page.resize(900, 400);
    page.show();
    runTask(page.model().load());
    QCoreApplication::processEvents();
    auto *header = page.sidebar()->findChild<AppSidebarHeader *>();
    ASSERT_TRUE(header);
    EXPECT_EQ(header->titleLabel()->text(), QStringLiteral("Archive"));
    EXPECT_FALSE(header->backButton());
    auto *scroll = page.sidebar()->findChild<QScrollArea *>();
    ASSERT_TRUE(scroll);
    QScrollBar *bar = scroll->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum() / 2);
    const int archivedPlace = bar->value();
    ASSERT_GT(archivedPlace, 0);

    page.model().setShelfTab(ArchiveModel::ShelfTab::deleted);
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->value(), 0) << "the other tab starts at the top";
    // A quarter here against a half on the other tab: with two different places, the checks below
    // would notice if one overwrote the other.
    bar->setValue(bar->maximum() / 4);
    const int deletedPlace = bar->value();
    page.model().setShelfTab(ArchiveModel::ShelfTab::archived);
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->value(), archivedPlace);
    page.model().setShelfTab(ArchiveModel::ShelfTab::deleted);
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->value(), deletedPlace);
}

// Each item's document keeps where it was read to: another item opens at its top, and coming back
// to the first finds it where it was left.
TEST(ArchivePage, EachDocumentKeepsItsOwnScrollPlace)
{
    SessionScrollMemory::setSharedOwner([] { return std::optional<QString>(QStringLiteral("account-1")); });
    const auto resetOwner = qScopeGuard([] { SessionScrollMemory::setSharedOwner([] { return std::optional<QString>(); }); });
    FakeArchive fake;
    QStringList lines;
    for (int i = 0; i < 200; ++i)
        lines << QStringLiteral("Paragraph %1 of a long note.").arg(i);
    // Both notes have the same long text and thus the same scroll range, so an offset left over
    // from d1 would be just as possible in d2 and would be noticed.
    fake.bodies[QStringLiteral("d1")] = fake.bodies[QStringLiteral("d2")] = lines.join(QStringLiteral("\n\n"));
    ArchivePage page(std::make_unique<ArchiveModel>(fake.ports()));
    page.resize(1000, 500);
    page.show();
    runTask(page.model().load());
    page.model().setShelfTab(ArchiveModel::ShelfTab::deleted);
    QScrollArea *scroll = nullptr;
    for (QScrollArea *area : page.detail()->findChildren<QScrollArea *>())
        if (area->widget() && area->widget()->maximumWidth() == 660)
            scroll = area;
    ASSERT_TRUE(scroll);
    QScrollBar *bar = scroll->verticalScrollBar();
    // Selecting returns before the document can be scrolled: the body has to arrive and be laid
    // out first. Until then the bar's maximum is 0 and any scroll would be cut back to the top.
    const auto open = [&](const QString &id) {
        page.model().select(id);
        return QTest::qWaitFor([&] { return page.model().previewBody().has_value() && bar->maximum() > 0; }, 2000);
    };
    ASSERT_TRUE(open(QStringLiteral("note-d1")));
    // A triggered page step goes through the bar's actionTriggered signal as a person's scrolling
    // does, which a plain setValue() would skip.
    for (int i = 0; i < 3; ++i)
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    QCoreApplication::processEvents();
    const int place = bar->value();
    ASSERT_GT(place, 0);
    {
        // Looks into the memory directly, so a failure shows whether the place was not saved or
        // not brought back. The key is made of a fixed prefix and the item's prefixed id, which
        // keeps documents apart from each other.
        const auto key = SessionScrollMemory::shared().key(QStringLiteral("archive:document:note-d1"));
        ASSERT_TRUE(key);
        const auto saved = SessionScrollMemory::shared().position(*key);
        ASSERT_TRUE(saved) << "not saved";
        EXPECT_EQ(int(saved->offset.y()), place);
    }

    ASSERT_TRUE(open(QStringLiteral("note-d2")));
    // Gives a late restore of d1's place time to happen, so that a 0 read too early doesn't pass.
    QTest::qWait(20);
    EXPECT_EQ(bar->value(), 0) << "another document starts at its top";
    ASSERT_TRUE(open(QStringLiteral("note-d1")));
    // The place can be set again only when the text is tall enough to reach it, so the value is
    // waited for instead of read once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar->value() == place; }, 1000)) << bar->value() << " not " << place << " max " << bar->maximum();
}

// The document's actions are the house buttons: the accent restore button (a spinner before its
// text while restoring, the row disabled meanwhile), the open button that keeps only its icon in
// a narrow row, and only for a deleted note the "…" menu holding the permanent delete.
TEST(ArchivePage, TheDocumentsActionsAreTheHouseButtons)
{
    FakeArchive fake;
    Gate gate;
    ArchivePage page(std::make_unique<ArchiveModel>(fake.ports()));
    page.resize(1000, 600);
    page.show();
    runTask(page.model().load());
    // The document's widgets are built again after a change of selection or state. Old ones are
    // destroyed and new ones laid out in turn, so that findChild() below doesn't return a button
    // on its way out.
    const auto settle = [] {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    };
    page.model().select(QStringLiteral("note-a1"));
    settle();
    auto *restore = page.detail()->findChild<StyledButton *>(QStringLiteral("ostrel.archive.restore"));
    ASSERT_TRUE(restore);
    EXPECT_TRUE(std::holds_alternative<AppPrimaryButtonStyle>(restore->look()));
    EXPECT_EQ(restore->title(), QStringLiteral("Unarchive"));
    auto *open = page.detail()->findChild<DetailActionButton *>(QStringLiteral("ostrel.archive.open"));
    ASSERT_TRUE(open);
    EXPECT_EQ(open->iconName(), QStringLiteral("arrow.up.forward"));
    EXPECT_EQ(open->title(), QStringLiteral("Open in Notes"));
    EXPECT_FALSE(page.detail()->findChild<DetailCommandMenu *>()) << "an archived item has no delete";
    // The house buttons are not QPushButtons, so any hit here would be a button that missed the
    // shared look.
    EXPECT_TRUE(page.detail()->findChildren<QPushButton *>().isEmpty()) << "a stock push button in the document";

    // The row is resized by hand, without the window, to test the switch alone. At 120 the title
    // is dropped and its words move to the tooltip, so the icon is still explained; at 700 the
    // title returns.
    QWidget *row = open->parentWidget();
    row->resize(120, row->height());
    EXPECT_TRUE(open->title().isEmpty());
    EXPECT_EQ(open->toolTip(), QStringLiteral("Open in Notes"));
    row->resize(700, row->height());
    EXPECT_EQ(open->title(), QStringLiteral("Open in Notes"));

    // Measured while idle, because the spinner shows up only as additional width. The gate is set
    // just before the click, which keeps the restore running while the button is examined.
    const int idleWidth = restore->sizeHint().width();
    fake.restoreGate = &gate;
    restore->click();
    settle();
    // The pointer from before the click may be stale, as the actions can be built again when the
    // restore starts.
    restore = page.detail()->findChild<StyledButton *>(QStringLiteral("ostrel.archive.restore"));
    ASSERT_TRUE(restore);
    EXPECT_GT(restore->sizeHint().width(), idleWidth) << "no spinner before the text";
    EXPECT_FALSE(restore->isEnabled());
    // The waiting restore has to be released first. Clearing the pointer affects later calls only
    // and would not wake one that is already waiting.
    gate.release();
    fake.restoreGate = nullptr;

    page.model().setShelfTab(ArchiveModel::ShelfTab::deleted);
    page.model().select(QStringLiteral("note-d1"));
    settle();
    restore = page.detail()->findChild<StyledButton *>(QStringLiteral("ostrel.archive.restore"));
    ASSERT_TRUE(restore);
    EXPECT_EQ(restore->title(), QStringLiteral("Restore"));
    EXPECT_TRUE(restore->isEnabled());
    auto *more = page.detail()->findChild<DetailCommandMenu *>();
    ASSERT_TRUE(more);
    EXPECT_EQ(more->iconName(), QStringLiteral("ellipsis"));
    EXPECT_EQ(more->toolTip(), QStringLiteral("More actions"));
    ASSERT_EQ(more->commands().size(), 1u);
    EXPECT_EQ(more->commands()[0].title, QStringLiteral("Delete permanently"));
    EXPECT_EQ(more->commands()[0].icon, std::optional<QString>(QStringLiteral("trash")));
    // Runs the command as if it had been chosen from the menu. It marks the note as the one to
    // delete and brings up the dialog; the deletion itself is a separate step.
    more->commands()[0].action();
    ASSERT_TRUE(page.model().deletingItem());
    EXPECT_EQ(page.model().deletingItem()->id(), QStringLiteral("note-d1"));
    EXPECT_TRUE(page.findChild<AppDialogPresentation *>(QStringLiteral("ostrel.deletePermanently")));
}

// The document's title is a heading; the row and the document say when the item was made with
// the long date and the short time, without weekday, seconds or zone.
TEST(ArchivePage, TheDocumentTitleIsAHeadingAndTheCreationTimeIsShort)
{
    FakeArchive fake;
    ArchivePage page(std::make_unique<ArchiveModel>(fake.ports()));
    page.resize(1000, 600);
    page.show();
    runTask(page.model().load());
    page.model().select(QStringLiteral("note-a1"));
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    auto *title = page.detail()->findChild<QLabel *>(QStringLiteral("ostrel.archive.documentTitle"));
    ASSERT_TRUE(title);
    QAccessibleInterface *a11y = QAccessible::queryAccessibleInterface(title);
    ASSERT_TRUE(a11y);
    EXPECT_EQ(a11y->role(), QAccessible::Heading);

    const Date made = Date::fromUnixSeconds(200);   // 00:03:20 UTC
    // The pattern names the fields, not their order: year, full month name, day, then hour and
    // minutes in the locale's own clock. Building the expected text with the same calendar keeps
    // the test free of a fixed language or time zone.
    const QString expected = QStringLiteral("Created ") + GregorianCalendar::current().format(made, QStringLiteral("yMMMMdjmm"));
    auto *meta = page.detail()->findChild<QLabel *>(QStringLiteral("ostrel.archive.documentMeta"));
    ASSERT_TRUE(meta);
    EXPECT_EQ(meta->toolTip(), expected);
    // The time is 3 minutes and 20 seconds past the hour in UTC, so ":20" could come from the
    // seconds but not from the minutes.
    EXPECT_FALSE(meta->toolTip().contains(QStringLiteral(":20"))) << "seconds shown: " << meta->toolTip().toStdString();
    const auto rows = page.findChildren<QWidget *>(QStringLiteral("ostrel.archive.row"));
    ASSERT_FALSE(rows.isEmpty());
    for (QWidget *row : rows)
        EXPECT_TRUE(row->toolTip().startsWith(QStringLiteral("Created "))) << row->toolTip().toStdString();
    // The list also holds the meeting from 300, whose tooltip differs, so it is enough that one
    // row carries the note's time.
    EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [&](QWidget *row) { return row->toolTip() == expected; }));
    // A screen reader hears the row's date as its tooltip says it: when the item was made.
    for (QWidget *row : rows)
        EXPECT_TRUE(row->accessibleName().endsWith(row->toolTip())) << row->accessibleName().toStdString();
}

// A row's date is relative to the shared minute clock and follows it without a reload.
TEST(ArchivePage, RowDatesAgeWithTheMinuteClock)
{
    const QDateTime start = QDateTime::currentDateTimeUtc();
    // The clock is shared by the process. It is pinned here so that no real minute passes between
    // building the row and computing the expected text, and it is set back to the present at the
    // end.
    MinuteClock::shared().setNow(start);
    FakeArchive fake;
    // Made 30 seconds before the pinned time, so the note starts out fresh and is three days and
    // 30 seconds old after the jump.
    fake.archived = {note("a1", double(start.toSecsSinceEpoch() - 30))};
    ArchivePage page(std::make_unique<ArchiveModel>(fake.ports()));
    page.resize(900, 600);
    page.show();
    runTask(page.model().load());
    const auto rowText = [&] {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (auto *row : page.findChildren<ArchiveRowContent *>())
            if (row->title() == QStringLiteral("a1"))
                return row->date();
        return QString();
    };
    const Date created = Date::fromUnixSeconds(double(start.toSecsSinceEpoch() - 30));
    // The expected words come from the same function with the same clock time, so the test checks
    // that the row follows the clock and not how a language words it.
    const QString fresh = NoteRowDate::relativeText(created, Date::fromQDateTime(start), GregorianCalendar::current());
    ASSERT_EQ(rowText(), fresh);
    const QDateTime later = start.addDays(3);
    MinuteClock::shared().setNow(later);
    const QString aged = NoteRowDate::relativeText(created, Date::fromQDateTime(later), GregorianCalendar::current());
    // If both ages read the same, the last check would pass even for a row that ignored the clock.
    ASSERT_NE(aged, fresh);
    EXPECT_EQ(rowText(), aged);
    MinuteClock::shared().setNow(QDateTime::currentDateTimeUtc());
}

// The sidebar, where its list leaves it bare, shows the sidebar surface (the window's gradient
// with the picture off), and the empty detail the content surface, in light and dark; not the
// flat fill of the scroll areas that hold them.
TEST(ArchivePage, TheSidebarAndTheDetailStandOnTheirSurfaces)
{
    AppearanceRestore restore;
    // The person's choice is shared state, so it is remembered and put back after both appearances
    // have been drawn.
    const bool frosted = FrostedSettings::shared().selection().enabled;
    FrostedSettings::shared().setEnabled(false);
    for (const Appearance &appearance : {Appearance::light(), Appearance::darkAppearance()}) {
        SCOPED_TRACE(appearance.dark ? "dark" : "light");
        // The override and the application palette are both changed before the page is built, so
        // that widgets reading either of them start in the same appearance.
        AppearanceMonitor::shared().setOverride(appearance);
        qApp->setPalette(DesignSystem::palette(appearance));
        FakeArchive fake;
        ArchivePage page(std::make_unique<ArchiveModel>(fake.ports()));
        page.resize(900, 600);
        runTask(page.model().load());
        page.show();
        QApplication::processEvents();
        auto *list = page.sidebar()->findChild<QScrollArea *>();
        ASSERT_TRUE(list);
        EXPECT_TRUE(AppSurface::of(list) && AppSurface::of(list)->role() == AppSurfaceRole::sidebar);
        QWidget *ground = list->viewport();
        const int w = ground->width(), h = ground->height();
        // The list holds two short rows in a tall page, so these points near the bottom edge lie
        // below them, on bare ground.
        EXPECT_EQ(test::offRegionSurface(page, *ground, AppSurfaceRole::sidebar,
                                         {QPoint(3, h - 3), QPoint(w / 2, h - 3), QPoint(w - 3, h - 12)}),
                  QString());
        // The list's parent also contains the header, and these two points lie in its upper
        // corners, above the list.
        QWidget *sidebar = list->parentWidget();
        EXPECT_EQ(test::offRegionSurface(page, *sidebar, AppSurfaceRole::sidebar, {QPoint(2, 2), QPoint(sidebar->width() - 3, 3)}),
                  QString())
            << "the header's ground";
        // No item chosen: the detail's quiet state stands on the content surface.
        QWidget *column = page.detail();
        // Opposite corners of the column, away from the message of the quiet state.
        EXPECT_EQ(test::offRegionSurface(page, *column, AppSurfaceRole::content, {QPoint(4, column->height() - 4), QPoint(column->width() - 4, 4)}),
                  QString());
    }
    FrostedSettings::shared().setEnabled(frosted);
}

// The sidebar folds with the host's flag, and folding it with the divider writes that flag.
TEST(ArchivePage, TheSidebarFollowsTheHostsFlag)
{
    AppearanceRestore restore;
    Appearance still = Appearance::light();
    // With reduced motion the fold doesn't have to be followed through an animation, so visibility
    // and width can be checked after one round of events.
    still.reduceMotion = true;
    AppearanceMonitor::shared().setOverride(still);
    FakeArchive fake;
    // The flag belongs to the test, and the page gets it as a pair of functions, one to read and
    // one to write. It is declared before the page because both refer to it.
    bool collapsed = true;
    ArchivePage page(std::make_unique<ArchiveModel>(fake.ports()), nullptr,
                     {[&collapsed] { return collapsed; }, [&collapsed](bool value) { collapsed = value; }});
    page.resize(900, 600);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    EXPECT_FALSE(page.sidebar()->isVisible());
    collapsed = false;
    // Changing the variable notifies nobody; the navigation has to be told to read the flag again.
    page.navigation()->refresh();
    QApplication::processEvents();
    EXPECT_TRUE(page.sidebar()->isVisible());
    EXPECT_EQ(page.sidebar()->parentWidget()->width(), 260);
    // moveSplitter() is protected in QSplitter. The using declaration makes it callable, so the
    // divider can be moved without simulated mouse drags.
    struct Divider : QSplitter {
        using QSplitter::moveSplitter;
    };
    // Handle 1 is the one between the first two panes. Moving it to position 0 leaves the sidebar
    // no width, and that has to come back to the host as collapsed.
    static_cast<Divider *>(page.navigation()->sections()->splitter())->moveSplitter(0, 1);
    EXPECT_TRUE(collapsed);
}

// The document's meta line is the kind and then the date, apart, in the caption style: the kind
// in the muted metadata colour, the date in the label colour at 0.65 (0.85 in high contrast),
// read by a screen reader as when the item was made.
TEST(ArchivePage, TheMetaLineIsTheKindThenTheDateInTheirOwnColours)
{
    FakeArchive fake;
    ArchivePage page(std::make_unique<ArchiveModel>(fake.ports()));
    page.resize(1000, 600);
    page.show();
    runTask(page.model().load());
    page.model().select(QStringLiteral("note-a1"));
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    auto *kind = page.detail()->findChild<QLabel *>(QStringLiteral("ostrel.archive.documentKind"));
    auto *date = page.detail()->findChild<QLabel *>(QStringLiteral("ostrel.archive.documentMeta"));
    ASSERT_TRUE(kind && date);
    EXPECT_EQ(kind->text(), QStringLiteral("Note"));
    EXPECT_FALSE(date->text().contains(QStringLiteral("Note"))) << date->text().toStdString();
    const double caption = Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Normal)).pointSizeF();
    EXPECT_DOUBLE_EQ(kind->font().pointSizeF(), caption);
    EXPECT_DOUBLE_EQ(date->font().pointSizeF(), caption);
    // QRect::right() is the last pixel inside, so one more is subtracted: a kind ending at 139 and
    // a date starting at 148 leave exactly 8 free pixels.
    EXPECT_GE(date->geometry().left() - kind->geometry().right() - 1, 8);
    EXPECT_TRUE(date->accessibleName().startsWith(QStringLiteral("Created "))) << date->accessibleName().toStdString();
    const Appearance shown = Environment::appearance(date);
    // The date's colour depends on the appearance in force at the label itself, so it is resolved
    // there and not taken from a constant.
    EXPECT_EQ(date->palette().color(QPalette::WindowText), SystemAppearance::secondaryLabel().resolve(shown));
    EXPECT_EQ(kind->palette().color(QPalette::WindowText), ContrastForeground::color(kind, false));
}

// The lock of a row and the kind of the document header take the contrast-aware foreground
// (icon and text variants), so they strengthen with the interface contrast.
TEST(ArchivePage, TheLockAndTheKindTakeTheContrastForeground)
{
    // The contrast amount is shared by the process. At 1 the strengthened colours differ from the
    // usual ones; the guard puts the earlier value back however the test ends.
    const double before = AppContrast::shared().amount();
    AppContrast::shared().setAmount(1);
    const auto restore = qScopeGuard([before] { AppContrast::shared().setAmount(before); });

    ArchiveRowContent row(QStringLiteral("Locked"), QString(), QStringLiteral("Note"), QStringLiteral("Today"), true);
    row.resize(300, row.heightForWidth(300));
    // The row is painted onto a transparent image and without its background, so the alpha of a
    // pixel comes from what the row itself draws.
    QImage image(row.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    row.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    // The lock stands at the right end of the top line, so the last 9 columns are searched. The
    // strongest alpha counts: pixels at the glyph's edge are softened, while one fully covered has
    // the alpha of the colour.
    int lockAlpha = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = row.width() - 9; x < row.width(); ++x)
            lockAlpha = std::max(lockAlpha, qAlpha(image.pixel(x, y)));
    const auto glyphAlpha = [](const QColor &color) {
        const QImage glyph = Icons::pixmap(QStringLiteral("lock.fill"), 9, color, true, 1).toImage();
        int most = 0;
        for (int y = 0; y < glyph.height(); ++y)
            for (int x = 0; x < glyph.width(); ++x)
                most = std::max(most, qAlpha(glyph.pixel(x, y)));
        return most;
    };
    const int expected = glyphAlpha(ContrastForeground::color(&row, true));
    // The strengthened and the plain colour must lie more than 10 apart in alpha. Otherwise the
    // tolerance of 3 in the next check could accept the wrong one.
    ASSERT_GT(expected - glyphAlpha(SystemAppearance::metadataLabel(Environment::appearance(&row))), 10);
    EXPECT_NEAR(lockAlpha, expected, 3);

    FakeArchive fake;
    ArchivePage page(std::make_unique<ArchiveModel>(fake.ports()));
    page.resize(1000, 600);
    page.show();
    runTask(page.model().load());
    page.model().select(QStringLiteral("note-a1"));
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    auto *kind = page.detail()->findChild<QLabel *>(QStringLiteral("ostrel.archive.documentKind"));
    ASSERT_TRUE(kind);
    const QColor kindColor = ContrastForeground::color(kind, false);
    // Makes sure that contrast changes this colour at all; if it didn't, the last check would also
    // pass for a label that ignores it.
    ASSERT_NE(kindColor.rgba(), SystemAppearance::metadataLabel(Environment::appearance(kind)).rgba());
    EXPECT_EQ(kind->palette().color(QPalette::WindowText).rgba(), kindColor.rgba());
}

// The document's body without a preview: a locked note's notice (text and lock) and a note's
// snippet are in the body style with the contrast foreground, and the snippet's lines stand
// 3 points further apart than the font's own.
TEST(ArchivePage, TheLockedNoticeAndTheSnippetTakeTheContrastForeground)
{
    const double before = AppContrast::shared().amount();
    AppContrast::shared().setAmount(1);
    const auto restore = qScopeGuard([before] { AppContrast::shared().setAmount(before); });

    FakeArchive fake;
    const QString longText = QStringLiteral("A snippet long enough to wrap onto several lines of the document column ").repeated(6);
    fake.archived = {note("plain", 200), note("locked", 100, true)};
    fake.archived[0].snippet = longText;
    ArchivePage page(std::make_unique<ArchiveModel>(fake.ports()));
    page.resize(1000, 600);
    page.show();
    runTask(page.model().load());
    const auto settle = [] {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    };
    const QFont body = Typography::font(Typography::contrastFont(ContrastTextStyle::body, QFont::Normal));

    page.model().select(QStringLiteral("note-plain"));
    settle();
    auto *snippet = page.detail()->findChild<QLabel *>(QStringLiteral("ostrel.archive.preview"));
    ASSERT_TRUE(snippet);
    const QColor foreground = ContrastForeground::color(snippet, false);
    ASSERT_NE(foreground.rgba(), SystemColors::color(SystemColor::label, Environment::appearance(snippet)).rgba());
    EXPECT_EQ(snippet->palette().color(QPalette::WindowText).rgba(), foreground.rgba());
    EXPECT_DOUBLE_EQ(snippet->font().pointSizeF(), body.pointSizeF());
    QAccessibleInterface *read = QAccessible::queryAccessibleInterface(snippet);
    ASSERT_TRUE(read);
    // The wider line spacing may need markup inside the label. A screen reader must still get the
    // bare text.
    EXPECT_EQ(read->text(QAccessible::Name), longText) << "the snippet is read as its text, not as markup";
    // A label with the same font and wrapping but ordinary line spacing, to measure against.
    QLabel plain(longText);
    plain.setFont(snippet->font());
    plain.setWordWrap(true);
    const int width = 400;
    const int lines = plain.heightForWidth(width) / QFontMetrics(plain.font()).lineSpacing();
    ASSERT_GE(lines, 3);
    // The extra space stands between lines, so a text of 6 lines has 5 gaps and must be at least
    // 15 taller. The check for 3 lines above keeps this from passing with no gap at all.
    EXPECT_GE(snippet->heightForWidth(width) - plain.heightForWidth(width), 3 * (lines - 1));

    page.model().select(QStringLiteral("note-locked"));
    settle();
    auto *locked = page.detail()->findChild<QLabel *>(QStringLiteral("ostrel.archive.locked"));
    auto *lock = page.detail()->findChild<QLabel *>(QStringLiteral("ostrel.archive.lockedIcon"));
    ASSERT_TRUE(locked && lock);
    EXPECT_EQ(locked->text(), QStringLiteral("Open it in Notes to unlock and read it."));
    EXPECT_EQ(locked->palette().color(QPalette::WindowText).rgba(), ContrastForeground::color(locked, false).rgba());
    EXPECT_DOUBLE_EQ(locked->font().pointSizeF(), body.pointSizeF());
    const auto strongestAlpha = [](const QImage &image) {
        int most = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                most = std::max(most, qAlpha(image.pixel(x, y)));
        return most;
    };
    // Drawn at the label's own pixel ratio, so that edges are softened alike in both pictures and
    // their strongest pixels can be compared.
    const auto glyphAlpha = [&](const QColor &color) {
        return strongestAlpha(Icons::pixmap(QStringLiteral("lock.fill"), 14, color, false, lock->devicePixelRatioF()).toImage());
    };
    const int wanted = glyphAlpha(ContrastForeground::color(lock, true));
    // A lock in the ordinary text colour would be more than 10 stronger in alpha, so the tolerance
    // of 3 below can't mistake one for the other.
    ASSERT_GT(glyphAlpha(page.palette().color(QPalette::WindowText)) - wanted, 10);
    EXPECT_NEAR(strongestAlpha(lock->pixmap().toImage()), wanted, 3);
}

} // namespace
} // namespace ostrel::test

#include "ArchiveModelTest.moc"
