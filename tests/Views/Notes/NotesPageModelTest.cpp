#include "NotesPageBed.h"

#include "Ostrel/Notes/NoteChecklists.h"
#include "Ostrel/Notes/NotesPageModel.h"
#include "Ostrel/Shell/ShellCommand.h"
#include "Ostrel/Shell/ShellMenuCommands.h"
#include "OstrelKit/Strings/Strings.h"
#include "OstrelKit/Base/Cancellation.h"
#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "OstrelKit/Cache/ReadCache.h"
#include "OstrelKit/Saves/SaveHub.h"

#include "tests/support/TempFolder.h"

#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QTimer>
#include <QCoro/QCoroTimer>
#include <QtTest/QTest>
#include <gtest/gtest.h>
#include <tuple>

namespace ostrel::test {
namespace {

TEST(NotesPage, ShowsTheCachedListAtOnceThenTheServiceAnswerAndKeepsItOffline)
{
    PageBed bed;
    bed.cacheList(QStringLiteral("all"), {NotesFakeService::note("cached", "Cached", 1)});
    bed.service.add(NotesFakeService::note("fresh", "Fresh", 5));
    NotesPageModel &model = bed.make();
    EXPECT_TRUE(model.listLoading());
    EXPECT_EQ(ids(model.notes()), std::vector<QString>{"cached"});
    runTask(model.loadNotes());
    EXPECT_EQ(ids(model.notes()), std::vector<QString>{"fresh"});
    EXPECT_FALSE(model.listLoading());
    EXPECT_FALSE(model.loadError());

    // Offline with rows on screen: nothing shown, nothing lost.
    bed.service.offline = true;
    runTask(model.loadNotes());
    EXPECT_EQ(ids(model.notes()), std::vector<QString>{"fresh"});
    EXPECT_FALSE(model.loadError());

    // Offline on a place with nothing cached: the error shows.
    model.showPlace({NoteScope::Kind::archived, {}});
    runTask(model.loadNotes());
    ASSERT_TRUE(model.loadError());
    EXPECT_FALSE(model.listLoading());
}

// A conflicted save of a note reads the list again; a notice of another kind, or one that names
// no note by a text id, is not one and reads nothing.
TEST(NotesPage, AConflictNoticeThatNamesNoNoteIsIgnored)
{
    PageBed bed;
    bed.service.add(NotesFakeService::note("a", "Alpha", 2));
    NotesPageModel &model = bed.make();
    runTask(model.loadNotes());
    const std::size_t before = bed.service.listQueries.size();
    model.notices().documentConflicted({{QStringLiteral("kind"), QStringLiteral("note")}});
    model.notices().documentConflicted({{QStringLiteral("kind"), QStringLiteral("note")}, {QStringLiteral("id"), 7}});
    model.notices().documentConflicted({{QStringLiteral("kind"), QStringLiteral("task")}, {QStringLiteral("id"), QStringLiteral("a")}});
    QTest::qWait(50);
    EXPECT_EQ(bed.service.listQueries.size(), before);
    model.notices().documentConflicted({{QStringLiteral("kind"), QStringLiteral("note")}, {QStringLiteral("id"), QStringLiteral("a")}});
    EXPECT_TRUE(QTest::qWaitFor([&] { return bed.service.listQueries.size() > before; }, 2000));
}

// A sign-in while the notes page is hidden reads the first page once, which the cache keeps: gone
// offline before the page was ever shown, every place shows what it holds instead of an error.
TEST(NotesPage, ASignInReadsTheListSoThatThePlacesShowItOffline)
{
    PageBed bed;
    bed.storeFirstPages = true;
    bed.service.add(NotesFakeService::note("a", "Alpha", 2));
    bed.service.add(NotesFakeService::note("b", "Beta", 1));
    NotesPageModel &model = bed.make();
    ASSERT_TRUE(bed.sessionsChanged);
    // Signed out: nothing is read.
    bed.accountScope.reset();
    bed.sessionsChanged();
    QTest::qWait(50);
    EXPECT_FALSE(bed.cache.data(ReadCache::Kind::notes, QStringLiteral("all")));
    bed.accountScope = QStringLiteral("account-a:0");
    bed.sessionsChanged();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bed.cache.data(ReadCache::Kind::notes, QStringLiteral("all")).has_value(); }, 3000));
    bed.service.offline = true;
    for (const NoteScope &scope : {NoteScope{NoteScope::Kind::untagged, {}}, NoteScope{NoteScope::Kind::active, {}}}) {
        model.showPlace(scope);
        runTask(model.loadNotes());
        EXPECT_FALSE(model.loadError()) << model.loadError().value_or(QString()).toStdString();
        std::vector<QString> listed = ids(model.notes());
        std::sort(listed.begin(), listed.end());
        EXPECT_EQ(listed, (std::vector<QString>{"a", "b"})) << int(scope.kind);
    }
}

// Offline right after a sign-in only all notes were read: the places never read show their notes
// from those rows.
TEST(NotesPage, OfflineThePlacesNeverReadComeFromTheRowsOfAllNotes)
{
    CategoryBed bed;
    const QByteArray rows = R"([
        {"id":"w1","title":"Work one","body_md":"# Work one\n\nwork words","category_ids":["c1"],"updated_at":"2026-12-31T10:00:03Z"},
        {"id":"u1","title":"Loose one","body_md":"# Loose one\n\nloose words","updated_at":"2026-12-31T10:00:02Z"},
        {"id":"u2","title":"Loose two","body_md":"# Loose two\n\nmore","updated_at":"2026-12-31T10:00:01Z"},
        {"id":"x1","title":"Secret","body_md":null,"locked":true,"updated_at":"2026-12-31T10:00:00Z"}])";
    bed.cache.write(rows, ReadCache::Kind::notes, QStringLiteral("all"));
    bed.service.offline = true;
    NotesPageModel &model = bed.makeWith({{"c1", "Work"}});

    const struct {
        NoteScope scope;
        std::vector<QString> listed;
    } places[] = {
        {{NoteScope::Kind::untagged, {}}, {"u1", "u2", "x1"}},
        {{NoteScope::Kind::tag, QStringLiteral("c1")}, {"w1"}},
    };
    for (const auto &p : places) {
        model.showPlace(p.scope);
        runTask(model.loadNotes());
        EXPECT_FALSE(model.loadError()) << model.loadError().value_or(QString()).toStdString();
        std::vector<QString> listed = ids(model.notes());
        std::sort(listed.begin(), listed.end());
        EXPECT_EQ(listed, p.listed) << int(p.scope.kind);
    }

    // The archive was never read and is no part of those rows: it still says so.
    model.showPlace({NoteScope::Kind::archived, {}});
    runTask(model.loadNotes());
    EXPECT_TRUE(model.loadError());
}

// A note never opened here does not open offline from the rows of all notes: they are a copy of
// the list's time with no version to save against, so an edit typed over them went out unchecked
// and replaced what another computer had written since.
TEST(NotesPage, OfflineANoteNeverOpenedSaysSoInsteadOfOpeningTheListsCopy)
{
    PageBed bed;
    bed.cache.write(R"([{"id":"w1","title":"Work one","body_md":"# Work one\n\nwork words","updated_at":"2026-12-31T10:00:03Z"}])",
                    ReadCache::Kind::notes, QStringLiteral("all"));
    NoteOut newer = NotesFakeService::note(QStringLiteral("w1"), QStringLiteral("Work one"), 50);
    newer.bodyMD = QStringLiteral("# Work one\n\nwork words\n\nadded on another computer");
    bed.service.add(newer);
    bed.service.offline = true;
    NotesPageModel &model = bed.make();
    runTask(model.loadNotes());

    model.setSelection(QStringLiteral("w1"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.noteLoadError() || model.body(); }, 5000));
    if (const std::optional<QString> shown = model.body()) {
        // What a person would do with the text on screen: type after it, then come back online.
        model.commitBody(*shown + QStringLiteral("\n\ntyped here"), QStringLiteral("w1"));
        bed.service.offline = false;
        (void)QTest::qWaitFor([&] { return !bed.service.updates.empty() && bed.saves->pendingContent(SaveHub::Kind::note, QStringLiteral("w1")) == std::nullopt; }, 3000);
        EXPECT_TRUE(bed.service.notes["w1"].bodyMD.value_or(QString()).contains(QStringLiteral("another computer")))
            << "replaced: " << bed.service.notes["w1"].bodyMD.value_or(QString()).toStdString();
    }
    EXPECT_FALSE(model.body()) << model.body().value_or(QString()).toStdString();
    EXPECT_TRUE(model.noteLoadError());

    // Back online it opens with the service's words and their version.
    bed.service.offline = false;
    runTask(model.loadSelectedNote());
    EXPECT_EQ(model.body(), newer.bodyMD);
    EXPECT_FALSE(model.noteLoadError());
}

// The open note is told as viewed and read from the service when it is chosen while the page is
// in view, and again each time the page comes back into view; chosen while the page is out of
// view, it is told and read once, when the page shows. A window minimised is no new view.
TEST(NotesPage, TheOpenNoteIsViewedAndReadEachTimeThePageComesIntoView)
{
    PageBed bed;
    bed.service.add(NotesFakeService::note(QStringLiteral("a"), QStringLiteral("Alpha"), 10));
    bed.service.add(NotesFakeService::note(QStringLiteral("b"), QStringLiteral("Beta"), 20));
    NotesPageModel &model = bed.make();
    runTask(model.loadNotes());
    const auto settle = [&] { ASSERT_TRUE(QTest::qWaitFor([&] { return model.body().has_value(); }, 5000)); QTest::qWait(50); };

    model.setSelection(QStringLiteral("a"));
    settle();
    EXPECT_EQ(bed.viewed, 1);
    EXPECT_EQ(bed.service.fetched, (std::vector<QString>{"a"}));

    model.setShown(false);
    model.setShown(true);
    settle();
    EXPECT_EQ(bed.viewed, 2) << "the page came back into view without telling the note viewed";
    EXPECT_EQ(bed.service.fetched, (std::vector<QString>{"a", "a"})) << "nor read it again";

    model.setShown(true);
    QTest::qWait(50);
    EXPECT_EQ(bed.viewed, 2) << "still in view is no new view";

    model.setShown(false);
    model.setSelection(QStringLiteral("b"));
    QTest::qWait(50);
    EXPECT_EQ(bed.viewed, 2) << "told as viewed while out of view";
    EXPECT_EQ(bed.service.fetched.size(), 2u) << "read while out of view";
    model.setShown(true);
    settle();
    EXPECT_EQ(bed.viewed, 3);
    EXPECT_EQ(bed.service.fetched, (std::vector<QString>{"a", "a", "b"}));
    EXPECT_EQ(model.body(), bed.service.notes["b"].bodyMD);
}

// The menus' New Note follows the place: the archive and the trash take no new note.
TEST(NotesPage, TheMenusNewNoteIsOffInTheArchiveAndTheTrash)
{
    PageBed bed;
    NotesPageModel &model = bed.make();
    ShellMenuState &menu = ShellMenuState::shared();
    menu.setSignedIn(true);
    menu.setCurrentApp(QStringLiteral("notes"));
    const auto newNoteEnabled = [&] {
        for (const ShellMenuItem &item : ShellMenuCommands::items(menu, false))
            if (!item.separator && item.command.kind == ShellCommand::Kind::newItem)
                return item.enabled;
        ADD_FAILURE() << "no New Note item";
        return false;
    };
    const std::pair<NoteScope::Kind, bool> places[] = {
        {NoteScope::Kind::archived, false}, {NoteScope::Kind::active, true}, {NoteScope::Kind::deleted, false},
        {NoteScope::Kind::untagged, true},  {NoteScope::Kind::deleted, false},
    };
    for (const auto &[kind, enabled] : places) {
        model.showPlace({kind, {}});
        EXPECT_EQ(menu.notesCanCreate(), enabled) << int(kind);
        EXPECT_EQ(newNoteEnabled(), enabled) << int(kind);
    }
    // Coming on screen writes it again, after another page left it otherwise.
    menu.setNotesCanCreate(true);
    model.publishMenuState();
    EXPECT_FALSE(menu.notesCanCreate());
    model.showPlace({NoteScope::Kind::active, {}});
    menu.setSignedIn(false);
    menu.setCurrentApp(QString());
}

TEST(NotesPage, AnAnswerForAPlaceNoLongerShownIsDropped)
{
    PageBed bed;
    bed.service.add(NotesFakeService::note("active", "Active", 5));
    NoteOut archived = NotesFakeService::note("old", "Old", 4);
    archived.archived = true;
    bed.service.add(archived);
    bed.service.delayMs = 100;
    NotesPageModel &model = bed.make();
    // The first load's answer arrives after the archived place was presented.
    QCoro::Task<> first = model.loadNotes();
    bed.service.delayMs = 600;
    model.showPlace({NoteScope::Kind::archived, {}});
    runTask(std::move(first));
    EXPECT_TRUE(model.notes().empty());
    EXPECT_TRUE(model.listLoading());   // the newer load still runs
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.listLoading(); }));
    EXPECT_EQ(ids(model.notes()), std::vector<QString>{"old"});
    EXPECT_EQ(model.listTitle(), Strings::Notes::archived());
}

TEST(NotesPage, FiveThousandNotesPageInByTheCursorAndListByPlaceSortAndFilter)
{
    PageBed bed;
    const QStringList tags{"work", "home", "ideas"};
    for (int i = 0; i < 5000; ++i) {
        std::vector<QString> noteTags{tags[i % 3]};
        if (i % 7 == 0)
            noteTags.push_back(QStringLiteral("ideas"));
        bed.service.add(NotesFakeService::note(QStringLiteral("n%1").arg(i, 4, 10, QLatin1Char('0')),
                                               QStringLiteral("Title %1").arg(4999 - i), 100000 + i, i % 97 == 0, noteTags));
    }
    bed.service.notes["n2500"].bodyMD = QStringLiteral("# Title 2499\n\n- [ ] buy milk\n- [x] call Ana\n1. first step");
    NotesPageModel &model = bed.make();
    runTask(model.loadNotes());
    const int pinned = 52;   // every 97th of 5,000
    EXPECT_EQ(int(model.notes().size()), 100 + pinned);
    EXPECT_TRUE(model.canLoadMore());
    int pages = 1;
    while (model.canLoadMore()) {
        runTask(model.loadMore());
        ++pages;
        ASSERT_LE(pages, 60);
    }
    EXPECT_EQ(int(model.notes().size()), 5000);
    EXPECT_EQ(pages, 50);   // 4,948 unpinned notes in pages of 100
    std::set<QString> distinct;
    for (const auto &n : model.notes())
        distinct.insert(n.id);
    EXPECT_EQ(distinct.size(), 5000u);

    // Pinned first, then newest first.
    auto listed = model.listedNotes();
    ASSERT_EQ(listed.size(), 5000u);
    EXPECT_TRUE(listed[0].pinned);
    EXPECT_EQ(listed[std::size_t(pinned)].id, QStringLiteral("n4999"));
    EXPECT_EQ(listed.back().id, QStringLiteral("n0001"));

    model.listSettings().setSortRaw(QStringLiteral("title"));
    model.listSettings().setPinnedFirst(false);
    listed = model.listedNotes();
    EXPECT_EQ(listed.front().title, QStringLiteral("Title 0"));
    EXPECT_EQ(listed[1].title, QStringLiteral("Title 1"));   // collation, not code points: 1 before 10
    EXPECT_EQ(listed.back().title, QStringLiteral("Title 999"));

    // Filters over the whole set.
    model.listFilter().setFilter({{QStringLiteral("ideas")}, NoteDateWindow::any, false});
    const std::size_t ideas = model.listedNotes().size();
    int expected = 0;
    for (int i = 0; i < 5000; ++i)
        expected += (i % 3 == 2 || i % 7 == 0) ? 1 : 0;
    EXPECT_EQ(int(ideas), expected);
    model.listFilter().setFilter({{QStringLiteral("home"), QStringLiteral("ideas")}, NoteDateWindow::any, false});
    expected = 0;
    for (int i = 0; i < 5000; ++i)
        expected += (i % 3 == 1 && i % 7 == 0) ? 1 : 0;
    EXPECT_EQ(int(model.listedNotes().size()), expected);
    model.listFilter().setFilter({{QStringLiteral("home"), QStringLiteral("ideas")}, NoteDateWindow::any, true});
    expected = 0;
    for (int i = 0; i < 5000; ++i)
        expected += (i % 3 != 0 || i % 7 == 0) ? 1 : 0;
    EXPECT_EQ(int(model.listedNotes().size()), expected);
    model.listFilter().setFilter({});
    model.showPlace({NoteScope::Kind::active, {}}, SmartScope::pinned);
    EXPECT_EQ(int(model.listedNotes().size()), pinned);

    // A reload of the first page keeps the pages loaded after it.
    model.showPlace({NoteScope::Kind::active, {}}, SmartScope::all);
    runTask(model.loadNotes());
    EXPECT_EQ(int(model.notes().size()), 5000);

    // The word count of notes opened from the set: from the first page, from the last page paged
    // in, and one whose list and task markers are no words.
    const std::pair<QString, int> counts[] = {{"n4999", 5}, {"n0001", 5}, {"n2500", 8}};
    for (const auto &[id, words] : counts) {
        model.setSelection(id);
        EXPECT_TRUE(QTest::qWaitFor([&, id = id, words = words] { return model.currentNote() && model.currentNote()->id == id && model.wordCount() == words; }, 5000))
            << id.toStdString() << " counted " << model.wordCount().value_or(-1);
    }
}

TEST(NotesPage, LoadMoreReadsBelowTheOldestUnpinnedRowAndDropsAStalePage)
{
    PageBed bed;
    for (int i = 0; i < 250; ++i)
        bed.service.add(NotesFakeService::note(QStringLiteral("n%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("Note %1").arg(i), 1000 + i));
    // The first page comes oldest first: its last row is not the oldest one.
    bed.service.shape = [](std::vector<NoteOut> &page, const NotesListQuery &q) {
        if (!q.before)
            std::reverse(page.begin(), page.end());
    };
    NotesPageModel &model = bed.make();
    runTask(model.loadNotes());
    ASSERT_EQ(model.notes().size(), 100u);
    ASSERT_TRUE(model.canLoadMore());

    // No further pages of a search.
    model.setSearchText(QStringLiteral("Note"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.listLoading(); }));
    const std::size_t queries = bed.service.listQueries.size();
    runTask(model.loadMore());
    EXPECT_EQ(bed.service.listQueries.size(), queries);
    EXPECT_FALSE(model.loadingMore());
    model.setSearchText(QString());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.listLoading(); }));

    runTask(model.loadMore());
    ASSERT_TRUE(bed.service.listQueries.back().before);
    EXPECT_EQ(bed.service.listQueries.back().before->id, QStringLiteral("n150"));
    EXPECT_EQ(model.notes().size(), 200u);

    // A full read that began while a page was on its way makes that page stale.
    bed.service.delayMs = 150;
    QCoro::Task<> page = model.loadMore();
    EXPECT_TRUE(model.loadingMore());
    bed.service.delayMs = 0;
    runTask(model.loadNotes());
    runTask(std::move(page));
    EXPECT_EQ(model.notes().size(), 200u);
    EXPECT_FALSE(model.loadingMore());

    // Every row of a later page counts towards the hundred, repeated and pinned ones too.
    bed.service.shape = [&](std::vector<NoteOut> &page, const NotesListQuery &q) {
        if (!q.before)
            return;
        for (int i = 200; i < 250; ++i) {
            NoteOut again = bed.service.notes.at(QStringLiteral("n%1").arg(i));
            again.pinned = true;
            page.push_back(again);
        }
    };
    runTask(model.loadMore());
    EXPECT_EQ(model.notes().size(), 250u);
    EXPECT_TRUE(model.canLoadMore());
    bed.service.shape = nullptr;
    runTask(model.loadMore());
    EXPECT_FALSE(model.canLoadMore());
}

// While the open note's editor has the keyboard the rows keep their places: a save that makes
// the note the newest does not move it under the pointer. Losing the keyboard lets it go up.
TEST(NotesPage, TheListKeepsItsOrderWhileTheOpenNoteIsBeingWritten)
{
    PageBed bed;
    for (const auto &[id, at] : std::vector<std::pair<QString, double>>{{"a", 30}, {"b", 20}, {"c", 10}})
        bed.service.add(NotesFakeService::note(id, id.toUpper(), at));
    NotesPageModel &model = bed.make();
    runTask(model.loadNotes());
    model.setSelection(QStringLiteral("c"));
    model.editingOrder().editorFocusChanged(QStringLiteral("b"), true);   // not the open note: nothing
    EXPECT_FALSE(model.editingOrder().order());
    model.editingOrder().editorFocusChanged(QStringLiteral("c"), true);
    bed.service.notes["c"].updatedAt = Date::fromUnixSeconds(40);
    runTask(model.loadNotes());
    EXPECT_EQ(ids(model.listedNotes()), (std::vector<QString>{"a", "b", "c"}));
    model.editingOrder().editorFocusChanged(QStringLiteral("c"), true);   // a second report keeps the first order
    model.editingOrder().editorFocusChanged(QStringLiteral("c"), false);
    EXPECT_EQ(ids(model.listedNotes()), (std::vector<QString>{"c", "a", "b"}));

    // Another note chosen while writing ends the freeze too.
    model.editingOrder().editorFocusChanged(QStringLiteral("c"), true);
    model.setSelection(QStringLiteral("a"));
    EXPECT_FALSE(model.editingOrder().order());
}

// A click on another row while writing: the rows keep their places until the pointer and the
// keys have left the list, so the clicked row does not slide away. A sort chosen while writing
// shows at once.
TEST(NotesPage, TheListKeepsItsOrderUntilItIsLeftAndShowsANewSortAtOnce)
{
    PageBed bed;
    for (const auto &[id, title, at] : std::vector<std::tuple<QString, QString, double>>{
             {"a", "Cherry", 30}, {"b", "Apple", 20}, {"c", "Banana", 10}})
        bed.service.add(NotesFakeService::note(id, title, at));
    NotesPageModel &model = bed.make();
    runTask(model.loadNotes());
    model.setSelection(QStringLiteral("c"));
    model.editingOrder().editorFocusChanged(QStringLiteral("c"), true);
    bed.service.notes["c"].updatedAt = Date::fromUnixSeconds(40);
    runTask(model.loadNotes());
    // The press on row "a": the pointer is over the list when the editor loses the keys.
    model.editingOrder().setListInUse(true);
    model.editingOrder().editorFocusChanged(QStringLiteral("c"), false);
    model.setSelection(QStringLiteral("a"));
    EXPECT_EQ(ids(model.listedNotes()), (std::vector<QString>{"a", "b", "c"}));
    model.editingOrder().setListInUse(false);
    EXPECT_EQ(ids(model.listedNotes()), (std::vector<QString>{"c", "a", "b"}));
    // Back into a note that writes: the rows leave alone while it has the keys, whatever the list.
    model.editingOrder().editorFocusChanged(QStringLiteral("a"), true);
    model.editingOrder().setListInUse(true);
    model.editingOrder().setListInUse(false);
    EXPECT_TRUE(model.editingOrder().order());
    model.listSettings().setSortRaw(QStringLiteral("title"));
    EXPECT_EQ(ids(model.listedNotes()), (std::vector<QString>{"b", "c", "a"}));
    EXPECT_TRUE(model.editingOrder().order());
}

TEST(NotesPage, CommittedTextIsSavedThroughTheDocumentSavesAndShownOnReopen)
{
    PageBed bed;
    bed.service.add(NotesFakeService::note("a", "Alpha", 10));
    NotesPageModel &model = bed.make();
    runTask(model.loadNotes());
    model.setSelection(QStringLiteral("a"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.currentNote() && model.body() == QStringLiteral("# Alpha\n\nbody of a"); }));
    model.commitBody(QStringLiteral("# Beta\n\nnew words"), QStringLiteral("a"));
    EXPECT_EQ(model.notes().front().title, QStringLiteral("Beta"));
    EXPECT_EQ(model.wordCount(), 3);
    runTask(bed.saves->waitForSave(SaveHub::Kind::note, QStringLiteral("a"), 5000));
    EXPECT_EQ(bed.service.notes["a"].bodyMD, QStringLiteral("# Beta\n\nnew words"));
    ASSERT_FALSE(bed.service.updates.empty());
    EXPECT_EQ(bed.service.updates.back().second["title"], "Beta");

    // Offline: the words wait in the saves and win over the service's older body on reopen.
    bed.service.offline = true;
    model.commitBody(QStringLiteral("# Beta\n\noffline words"), QStringLiteral("a"));
    model.setSelection(std::nullopt);
    model.setSelection(QStringLiteral("a"));
    EXPECT_EQ(model.body(), QStringLiteral("# Beta\n\noffline words"));
    EXPECT_FALSE(model.notices().notice());   // connectivity failures show nothing

    // An empty id is ignored.
    model.commitBody(QStringLiteral("x"), QString());
    EXPECT_FALSE(bed.saves->pendingContent(SaveHub::Kind::note, QString()));
    EXPECT_FALSE(model.editedNoteIDs().contains(QString()));
}

TEST(NotesPage, ARefusedSaveShowsTheNoticeAndAGoneNoteClosesQuietly)
{
    PageBed bed;
    bed.service.add(NotesFakeService::note("a", "Alpha", 10));
    NotesPageModel &model = bed.make();
    runTask(model.loadNotes());
    model.setSelection(QStringLiteral("a"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.currentNote().has_value(); }));
    bed.service.notes["a"].updatedAtRaw = QStringLiteral("changed elsewhere");
    model.commitBody(QStringLiteral("mine"), QStringLiteral("a"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.notices().notice().has_value(); }, 5000));
    EXPECT_EQ(model.notices().notice()->tone, DetailNotice::Tone::failure);
    EXPECT_TRUE(model.notices().notice()->message.startsWith(QStringLiteral("Your words are saved on this computer")));

    // A note the service no longer knows and the list does not show closes without a message.
    model.setSelection(QStringLiteral("missing"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.selection().has_value(); }, 5000));
    EXPECT_FALSE(model.noteLoadError());
}

// A failure's notice reads "<prefix> <friendly message>"; the raw text is kept as its detail only
// when nothing friendlier was found and it is short. A cancellation says nothing.
TEST(NotesPage, FailureNoticesJoinThePrefixAndTheFriendlyMessage)
{
    PageBed bed;
    NotesPageModel &model = bed.make();
    const QString prefix = QStringLiteral("Couldn't archive the note.");
    const auto failure = [](const QString &text) { return std::make_exception_ptr(std::runtime_error(text.toStdString())); };
    const QString generic = Strings::Errors::thatDidntWorkAndOstrel();
    const QString tooLong(200, QLatin1Char('x'));
    const struct {
        std::exception_ptr error;
        QString message;
        std::optional<QString> detail;
    } cases[] = {
        {failure(QStringLiteral("boom")), prefix + QLatin1Char(' ') + generic, QStringLiteral("boom")},
        {failure(QStringLiteral("Cannot reach server at 10.0.0.1")), prefix + QLatin1Char(' ') + Strings::Errors::cantReachTheServerCheck(),
         std::nullopt},
        {failure(tooLong.left(199)), prefix + QLatin1Char(' ') + generic, tooLong.left(199)},
        {failure(tooLong), prefix + QLatin1Char(' ') + generic, std::nullopt},
    };
    for (const auto &c : cases) {
        model.notices().dismissNotice();
        model.notices().reportNoteError(prefix, c.error);
        ASSERT_TRUE(model.notices().notice());
        EXPECT_EQ(model.notices().notice()->tone, DetailNotice::Tone::failure);
        EXPECT_EQ(model.notices().notice()->message, c.message);
        EXPECT_EQ(model.notices().notice()->detail, c.detail);
    }
    // A cancellation is reported like any failure: callers that stay silent test for it first.
    model.notices().dismissNotice();
    model.notices().reportNoteError(prefix, std::make_exception_ptr(CancelledError()));
    ASSERT_TRUE(model.notices().notice());
    EXPECT_TRUE(model.notices().notice()->message.startsWith(prefix + QLatin1Char(' ')));
}

// A new note that fails says so, a cancelled one says nothing; a copy that fails says so even
// when it was cancelled.
TEST(NotesPage, CreationAndCopyReportFailuresByTheirOwnRules)
{
    const QString prefix = Strings::Notes::couldntCreateTheNote();
    const struct {
        const char *name;
        bool copy;
        std::exception_ptr error;
        bool reported;
    } cases[] = {
        {"new, failed", false, std::make_exception_ptr(std::runtime_error("boom")), true},
        {"new, cancelled", false, std::make_exception_ptr(CancelledError()), false},
        {"copy, failed", true, std::make_exception_ptr(std::runtime_error("boom")), true},
        {"copy, cancelled", true, std::make_exception_ptr(CancelledError()), true},
    };
    for (const auto &c : cases) {
        PageBed bed;
        NotesPageModel &model = bed.make();
        runTask(model.loadNotes());
        bed.service.createFailure = c.error;
        if (c.copy) {
            runTask(model.duplicateNote(QStringLiteral("# Body"), {}));
        } else {
            model.requestNewNote(false);
            ASSERT_TRUE(QTest::qWaitFor([&] { return !model.creatingNote(); }, 5000)) << c.name;
        }
        EXPECT_EQ(bed.service.created, 0) << c.name;
        EXPECT_EQ(model.notices().notice().has_value(), c.reported) << c.name;
        if (c.reported && model.notices().notice()) {
            EXPECT_EQ(model.notices().notice()->tone, DetailNotice::Tone::failure) << c.name;
            EXPECT_TRUE(model.notices().notice()->message.startsWith(prefix + QLatin1Char(' '))) << c.name;
        }
    }
}

// The menu's New Note reaches the notes only while the program is active and the place holds
// writable notes; a repeat while the first creation runs starts nothing more.
TEST(NotesPage, MenuCommandsActOnlyWhileActiveInAWritablePlace)
{
    PageBed bed;
    NotesPageModel &model = bed.make();
    runTask(model.loadNotes());
    const struct {
        NoteScope::Kind place;
        bool active;
        int created;
    } cases[] = {
        {NoteScope::Kind::active, false, 0},   {NoteScope::Kind::archived, true, 0}, {NoteScope::Kind::deleted, true, 0},
        {NoteScope::Kind::untagged, false, 0}, {NoteScope::Kind::active, true, 1},
    };
    for (const auto &c : cases) {
        model.showPlace({c.place, {}});
        const int before = bed.service.created;
        handleNotesShellCommand(model, ShellCommand::of(ShellCommand::Kind::newItem), c.active);
        handleNotesShellCommand(model, ShellCommand::of(ShellCommand::Kind::newItem), c.active);
        handleNotesShellCommand(model, ShellCommand::of(ShellCommand::Kind::findInApp), c.active);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !model.creatingNote(); }));
        EXPECT_EQ(bed.service.created - before, c.created) << int(c.place) << c.active;
    }
}

TEST(NotesPage, NewNoteReusesAnUntouchedBlankNoteAndIgnoresASecondRequest)
{
    PageBed bed;
    bed.service.add(NotesFakeService::note("old", "Old", 10));
    NotesPageModel &model = bed.make();
    runTask(model.loadNotes());
    model.requestNewNote(true);
    model.requestNewNote(true);   // while the first runs: ignored
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.creatingNote(); }));
    EXPECT_EQ(bed.service.created, 1);
    const QString made = model.selection().value_or(QString());
    EXPECT_EQ(made, QStringLiteral("new-1"));
    EXPECT_EQ(model.notes().front().id, made);
    EXPECT_EQ(model.autofocusNoteID(), made);

    // The blank note is reused, not piled up.
    model.setSelection(QStringLiteral("old"));
    runTask(model.createOrReuseNote(true));
    EXPECT_EQ(bed.service.created, 1);
    EXPECT_EQ(model.selection(), made);

    // Once written in, it is never reused.
    model.commitBody(QStringLiteral("typed"), made);
    runTask(model.createOrReuseNote(true));
    EXPECT_EQ(bed.service.created, 2);
    // The empty state's action always creates.
    runTask(model.createOrReuseNote(false));
    EXPECT_EQ(bed.service.created, 3);
}

// A new note opens once the list has been read again: until then the creation still runs (a
// second request is ignored) and the open note stays; then the note is at the top and open.
TEST(NotesPage, ANewNoteOpensAfterTheListIsReadAgain)
{
    PageBed bed;
    bed.service.add(NotesFakeService::note("old", "Old", 10));
    NotesPageModel &model = bed.make();
    runTask(model.loadNotes());
    model.setSelection(QStringLiteral("old"));
    bed.service.delayMs = 300;
    model.requestNewNote(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bed.service.created == 1; }, 2000));
    EXPECT_TRUE(model.creatingNote());
    EXPECT_EQ(model.selection(), QStringLiteral("old")) << "opened before the list was read again";
    EXPECT_EQ(model.notes().front().id, QStringLiteral("new-1")) << "shown at the top at once";
    model.requestNewNote(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.creatingNote(); }, 3000));
    EXPECT_EQ(bed.service.created, 1);
    EXPECT_EQ(model.selection(), QStringLiteral("new-1"));
    EXPECT_EQ(model.creatingNoteID(), QStringLiteral("new-1"));
    EXPECT_EQ(model.autofocusNoteID(), QStringLiteral("new-1"));
    EXPECT_EQ(model.notes().front().id, QStringLiteral("new-1"));
}

// The detail (and the editor in it, which holds what is typed for the new note meanwhile) hears
// of a new note being made at once, before the open note's words are even asked for, and again
// once it is made.
TEST(NotesPage, ANewNotesMakingIsToldAtOnceAndWhenItEnds)
{
    PageBed bed;
    bed.service.add(NotesFakeService::note("old", "Old", 10));
    NotesPageModel &model = bed.make();
    runTask(model.loadNotes());
    model.setSelection(QStringLiteral("old"));
    std::vector<bool> told;
    QObject::connect(&model, &NotesPageModel::detailChanged, &model, [&] { told.push_back(model.creatingNote()); });
    // The list read again before the note opens takes a while.
    bed.service.delayMs = 300;
    model.requestNewNote(false);
    ASSERT_EQ(told, std::vector<bool>{true});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.creatingNote(); }, 3000));
    EXPECT_FALSE(told.back());
    EXPECT_EQ(model.selection(), QStringLiteral("new-1"));
}

// Words typed into the open blank note and not yet reported by the editor are committed
// before a new note is asked for: they stay with that note, which is then no blank to reuse.
TEST(NotesPage, NewNoteFirstCommitsTheFocusedEditorsLastWords)
{
    PageBed bed;
    bed.service.add(NotesFakeService::note("old", "Old", 10));
    std::vector<QString> events;
    std::optional<QString> typedInto;
    bed.flushEditor = [&]() -> QCoro::Task<> {
        events.push_back(QStringLiteral("flush"));
        if (typedInto)
            bed.model->commitBody(QStringLiteral("Dear diary"), *typedInto);
        co_return;
    };
    NotesPageModel &model = bed.make();
    runTask(model.loadNotes());
    runTask(model.createOrReuseNote(false));
    const QString first = model.selection().value_or(QString());
    ASSERT_EQ(first, QStringLiteral("new-1"));
    typedInto = first;

    model.requestNewNote(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.creatingNote(); }));
    EXPECT_EQ(bed.service.created, 2) << "the note just written in was reused as the new one";
    EXPECT_EQ(model.selection(), QStringLiteral("new-2"));
    EXPECT_EQ(bed.saves->pendingContent(SaveHub::Kind::note, first).value_or(bed.service.notes[first].bodyMD.value_or(QString())),
              QStringLiteral("Dear diary"));
    EXPECT_FALSE(bed.saves->pendingContent(SaveHub::Kind::note, QStringLiteral("new-2")));
    EXPECT_EQ(events.size(), 2u);
}

// After a version is restored the open note is read again and the editor is always handed its
// text afresh (also when it equals what the page held: the editor may show other words).
TEST(NotesPage, ARestoredVersionReachesTheOpenEditor)
{
    PageBed bed;
    bed.service.add(NotesFakeService::note("a", "Alpha", 10));
    NotesPageModel &model = bed.make();
    runTask(model.loadNotes());
    model.setSelection(QStringLiteral("a"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.currentNote() && model.currentNote()->id == "a"; }));
    for (const QString &restored : {QStringLiteral("# Alpha\n\nthe old words"), QStringLiteral("# Alpha\n\nthe old words")}) {
        bed.service.notes[QStringLiteral("a")].bodyMD = restored;
        const qint64 revision = model.bodyRevision();
        const auto reads = bed.service.listQueries.size();
        runTask(model.reloadRestoredNote(QStringLiteral("a")));
        EXPECT_EQ(model.body(), restored);
        EXPECT_GT(model.bodyRevision(), revision);
        EXPECT_GT(bed.service.listQueries.size(), reads);
    }
}

TEST(NotesPage, ALockedNotesTextNeverReachesAFileInTheClear)
{
    PageBed bed;
    NoteOut locked = NotesFakeService::note("secret", "Diary", 10, false, {}, true);
    bed.service.add(locked);
    bed.service.offline = true;   // the words stay queued on this machine
    NotesPageModel &model = bed.make();
    bed.cacheList(QStringLiteral("all"), {locked});
    runTask(model.loadNotes());
    bed.unlocked.insert(QStringLiteral("secret"));
    model.setSelection(QStringLiteral("secret"));
    const QString words = QStringLiteral("# Diary\n\nthe combination is 7431-unique-marker");
    model.commitBody(words, QStringLiteral("secret"));
    EXPECT_EQ(bed.renewed, std::vector<QString>{"secret"});
    EXPECT_TRUE(bed.saves->isSensitive(SaveHub::Kind::note, QStringLiteral("secret")));
    EXPECT_EQ(bed.saves->pendingContent(SaveHub::Kind::note, QStringLiteral("secret")), words);
    QTest::qWait(200);
    bed.saves->persistOutbox();

    int files = 0;
    EXPECT_EQ(filesContaining(bed.folder.path(), "7431-unique-marker", files), QStringList());
    EXPECT_GT(files, 0);
    // It waits in the keychain instead.
    bool inKeychain = false;
    for (const auto &[account, value] : bed.secrets)
        inKeychain = inKeychain || value.contains(QStringLiteral("7431-unique-marker"));
    EXPECT_TRUE(inKeychain);

    // Locked and not unlocked: nothing of it is shown.
    bed.unlocked.clear();
    model.setSelection(std::nullopt);
    model.setSelection(QStringLiteral("secret"));
    EXPECT_FALSE(model.locks().isReadable(QStringLiteral("secret")));
    EXPECT_FALSE(model.body());
}

// A note in its undo window is out of Recently Deleted as well, whether the trash shows cached
// rows with it or not; once its deletion is sent the trash lists it as the service does.
TEST(NotesPage, RecentlyDeletedLeavesOutANoteWhileItsDeletionWaits)
{
    PageBed bed;
    for (const char *id : {"a", "b"})
        bed.service.add(NotesFakeService::note(QString::fromLatin1(id), QString::fromLatin1(id), 10));
    NoteOut cachedTrash = NotesFakeService::note("a", "a", 10);
    cachedTrash.deleted = true;
    NotesPageModel &model = bed.make();
    runTask(model.loadNotes());

    model.trash().moveToTrash({QStringLiteral("a")});
    model.showPlace({NoteScope::Kind::deleted, {}});
    runTask(model.loadNotes());
    ASSERT_FALSE(bed.service.notes["a"].deleted);
    EXPECT_TRUE(model.listedNotes().empty());
    EXPECT_FALSE(model.hasVisibleNotes());
    // A trash read earlier that lists it (another device deleted it once) hides it too.
    bed.cacheList(QStringLiteral("deleted"), {cachedTrash});
    model.showPlace({NoteScope::Kind::active, {}});
    model.showPlace({NoteScope::Kind::deleted, {}});
    EXPECT_TRUE(model.listedNotes().empty()) << "a note waiting in its window is shown in no place";

    EXPECT_TRUE(model.trash().undoTrash());
    model.showPlace({NoteScope::Kind::active, {}});
    runTask(model.loadNotes());
    EXPECT_EQ(model.listedNotes().size(), 2u);

    // Sent while the trash shows: it comes in as the service lists it.
    model.trash().moveToTrash({QStringLiteral("b")});
    model.showPlace({NoteScope::Kind::deleted, {}});
    runTask(model.loadNotes());
    EXPECT_TRUE(model.listedNotes().empty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return bed.service.notes["b"].deleted && model.trash().pendingTrashCount() == 0; }, 3000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ids(model.listedNotes()) == std::vector<QString>{"b"}; }, 3000));
}

TEST(NotesPage, TrashWaitsForItsUndoWindowAndHidesTheNotesMeanwhile)
{
    PageBed bed;
    for (const char *id : {"a", "b", "c"})
        bed.service.add(NotesFakeService::note(QString::fromLatin1(id), QString::fromLatin1(id), 10));
    NotesPageModel &model = bed.make();
    runTask(model.loadNotes());
    model.setSelection(QStringLiteral("a"));

    model.trash().moveToTrash({QStringLiteral("a"), QStringLiteral("b")});
    EXPECT_EQ(ids(model.listedNotes()), std::vector<QString>{"c"});
    EXPECT_FALSE(model.selection());
    EXPECT_TRUE(model.trash().trashReceiptShown());
    EXPECT_TRUE(model.trash().undoTrash());
    EXPECT_EQ(model.listedNotes().size(), 3u);
    QTest::qWait(300);
    EXPECT_FALSE(bed.service.notes["a"].deleted);   // nothing sent after Undo

    model.trash().moveToTrash({QStringLiteral("b")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return bed.service.notes["b"].deleted; }, 3000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.trash().pendingTrashCount() == 0; }, 3000));
    EXPECT_EQ(ids(model.listedNotes()), (std::vector<QString>{"a", "c"}));

    // Another outbox generation (the account reset, say) forgets a deletion in its window: the
    // note shows again, the receipt goes and nothing is sent when the window ends.
    model.trash().moveToTrash({QStringLiteral("a")});
    ASSERT_TRUE(model.trash().trashReceiptShown());
    ++bed.generation;
    ASSERT_TRUE(bed.outboxGenerationChanged);
    bed.outboxGenerationChanged();
    EXPECT_FALSE(model.trash().trashReceiptShown());
    EXPECT_EQ(ids(model.listedNotes()), (std::vector<QString>{"a", "c"}));
    QTest::qWait(300);
    EXPECT_FALSE(bed.service.notes["a"].deleted);

    // Signed out: nothing is scheduled, nothing hidden.
    bed.accountScope.reset();
    model.trash().moveToTrash({QStringLiteral("c")});
    EXPECT_EQ(model.trash().pendingTrashCount(), 0);
    EXPECT_EQ(model.listedNotes().size(), 2u);
}

TEST(NotesPage, LockingDropsTheCachedRecordAndKeepsUnsentWordsSecret)
{
    PageBed bed;
    bed.service.add(NotesFakeService::note("a", "Alpha", 10));
    NotesPageModel &model = bed.make();
    runTask(model.loadNotes());
    model.setSelection(QStringLiteral("a"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.currentNote().has_value(); }));
    bed.cache.write(R"({"id":"a","title":"Alpha","body_md":"cached words 5521"})", ReadCache::Kind::note, QStringLiteral("a"));
    bed.service.offline = true;
    model.commitBody(QStringLiteral("unsent words 5522"), QStringLiteral("a"));
    runTask(model.noteCommands().setLocked(QStringLiteral("a")));
    EXPECT_TRUE(bed.service.notes["a"].locked);
    EXPECT_FALSE(bed.cache.data(ReadCache::Kind::note, QStringLiteral("a")));
    EXPECT_TRUE(bed.saves->isSensitive(SaveHub::Kind::note, QStringLiteral("a")));
    EXPECT_EQ(bed.droppedUploads, std::vector<QString>{"a"}) << "its media waiting to upload stays here";
    EXPECT_TRUE(model.currentNote()->locked);
    bed.saves->persistOutbox();
    int files = 0;
    EXPECT_EQ(filesContaining(bed.folder.path(), "cached words 5521", files), QStringList());
    EXPECT_EQ(filesContaining(bed.folder.path(), "unsent words 5522", files), QStringList());
    EXPECT_GT(files, 0);
}

// "Lock note" first asks the owner: where nobody can be asked the note stays open and the page
// says why; a declined prompt changes nothing and says nothing; a granted one locks.
TEST(NotesPage, LockingAsksTheOwnerFirstAndNeverLocksWhereNoOneCanUnlock)
{
    NoteLock::Verdict answer = NoteLock::Verdict::cannotAsk(QStringLiteral("No password prompt runs here."));
    NoteLock lock([&answer](QString) -> QCoro::Task<NoteLock::Verdict> { co_return NoteLock::Verdict(answer); });
    PageBed bed;
    bed.lock = &lock;
    bed.service.add(NotesFakeService::note("a", "Alpha", 10));
    NotesPageModel &model = bed.make();
    runTask(model.loadNotes());
    model.setSelection(QStringLiteral("a"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.currentNote().has_value(); }));

    runTask(model.noteCommands().setLocked(QStringLiteral("a")));
    EXPECT_FALSE(bed.service.notes["a"].locked);
    EXPECT_TRUE(bed.service.patches.empty());
    ASSERT_TRUE(model.notices().notice());
    EXPECT_EQ(model.notices().notice()->message, QStringLiteral("Couldn't lock this note. No password prompt runs here."));

    model.notices().dismissNotice();
    answer = NoteLock::Verdict(false);
    runTask(model.noteCommands().setLocked(QStringLiteral("a")));
    EXPECT_FALSE(bed.service.notes["a"].locked);
    EXPECT_FALSE(model.notices().notice());

    answer = NoteLock::Verdict(true);
    runTask(model.noteCommands().setLocked(QStringLiteral("a")));
    EXPECT_TRUE(bed.service.notes["a"].locked);
}

// Deleting for good closes the note and forgets its unsent words and cached copy before anything
// is sent, so those words can never follow the deletion; another note's deletion keeps the open one.
TEST(NotesPage, APermanentDeletionForgetsTheNoteBeforeItIsSent)
{
    PageBed bed;
    for (const char *id : {"a", "b", "c"})
        bed.service.add(NotesFakeService::note(QString::fromLatin1(id), QString::fromLatin1(id), 10));
    NotesPageModel &model = bed.make();
    runTask(model.loadNotes());
    model.setSelection(QStringLiteral("a"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.currentNote().has_value(); }));
    bed.cache.write(R"({"id":"a","title":"a"})", ReadCache::Kind::note, QStringLiteral("a"));
    bed.service.offline = true;
    model.commitBody(QStringLiteral("unsent words"), QStringLiteral("a"));
    ASSERT_TRUE(bed.saves->pendingContent(SaveHub::Kind::note, QStringLiteral("a")));

    runTask(model.noteCommands().deletePermanently(QStringLiteral("b")));
    EXPECT_EQ(model.selection(), std::optional<QString>(QStringLiteral("a")));
    EXPECT_TRUE(bed.saves->pendingContent(SaveHub::Kind::note, QStringLiteral("a")));

    auto task = model.noteCommands().deletePermanently(QStringLiteral("a"));
    EXPECT_FALSE(model.selection());
    EXPECT_FALSE(bed.saves->pendingContent(SaveHub::Kind::note, QStringLiteral("a")));
    EXPECT_FALSE(bed.cache.data(ReadCache::Kind::note, QStringLiteral("a")));
    runTask(std::move(task));
    bed.service.offline = false;
    QTest::qWait(300);
    EXPECT_EQ(bed.service.notes.count(QStringLiteral("a")), 0u);
    EXPECT_EQ(bed.service.notes.count(QStringLiteral("b")), 0u);
    EXPECT_TRUE(bed.service.updates.empty());   // the unsent words never went out
}

// Once the outbox is sent, the open note shows the categories and tags the service now gives it,
// while the words in the editor stay as they are.
TEST(NotesPage, ADrainedOutboxBringsTheOpenNotesLabelsAndKeepsItsText)
{
    PageBed bed;
    bed.service.add(NotesFakeService::note("a", "Alpha", 10));
    NotesPageModel &model = bed.make();
    runTask(model.loadNotes());
    model.setSelection(QStringLiteral("a"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.currentNote().has_value(); }));
    model.commitBody(QStringLiteral("# Alpha\n\nmy words"), QStringLiteral("a"));
    bed.service.notes["a"].tags = {QStringLiteral("work")};
    bed.service.notes["a"].categoryIds = {QStringLiteral("cat-work")};
    bed.service.notes["a"].bodyMD = QStringLiteral("# Alpha\n\nolder words");

    runTask(model.opsDrained());
    ASSERT_TRUE(model.currentNote());
    EXPECT_EQ(model.currentNote()->tags, std::vector<QString>{QStringLiteral("work")});
    EXPECT_EQ(model.currentNote()->categoryIds, std::vector<QString>{QStringLiteral("cat-work")});
    EXPECT_EQ(model.body(), QStringLiteral("# Alpha\n\nmy words"));
}

// Back in front, the categories are read before the list: a category place the service has only
// just told of reads by its category, not as a place whose category is unknown.
TEST(NotesPage, ActivationReadsTheCategoriesBeforeTheList)
{
    struct SlowCategories : FakeCategoryBackend {
        QCoro::Task<std::vector<NoteCategoryOut>> fetch() override
        {
            QTimer timer;
            timer.setSingleShot(true);
            timer.start(50);
            co_await timer;
            NoteCategoryOut c;
            c.id = QStringLiteral("c9");
            c.name = QStringLiteral("Later");
            c.key = QStringLiteral("later");
            co_return std::vector<NoteCategoryOut>{c};
        }
    };
    CategoryBed bed;
    bed.fake = std::make_shared<SlowCategories>();
    bed.service.add(NotesFakeService::note("a", "Alpha", 10));
    NotesPageModel &model = bed.makeWith({});
    model.showPlace({NoteScope::Kind::tag, QStringLiteral("c9")});
    runTask(model.loadNotes());
    ASSERT_FALSE(bed.service.listQueries.back().categoryID) << "the category is not known yet";

    bed.service.listQueries.clear();
    runTask(model.refreshOnActivation());
    ASSERT_FALSE(bed.service.listQueries.empty());
    EXPECT_EQ(bed.service.listQueries.front().categoryID, std::optional<QString>(QStringLiteral("c9")));
}

// The index of all notes walks every page, counts where the list shows only one place, keeps its
// last good value through failures, and drops a refresh overtaken by another or by an account change.
TEST(NotesAllNotesIndex, ReadsEveryPageAndKeepsOnlyACurrentRefreshsResult)
{
    PageBed bed;
    for (int i = 0; i < 150; ++i)
        bed.service.add(NotesFakeService::note(QStringLiteral("n%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("N"),
                                               1000000 + i, i == 149, i < 3 ? std::vector<QString>{QStringLiteral("work")}
                                                                            : std::vector<QString>{}));
    NotesPageModel &model = bed.make();
    model.showPlace({NoteScope::Kind::archived, {}});   // the archive holds none of them
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.notesIndex().notes().size() == 150; }, 3000)) << model.notesIndex().notes().size();
    EXPECT_EQ(model.notesIndex().sidebarCounts().all, 150);
    EXPECT_EQ(model.notesIndex().sidebarCounts().pinned, 1);
    EXPECT_EQ(model.notesIndex().tagCounts()[QStringLiteral("work")], 3);
    const auto later = std::find_if(bed.service.listQueries.begin(), bed.service.listQueries.end(),
                                    [](const NotesListQuery &q) { return q.before.has_value(); });
    ASSERT_NE(later, bed.service.listQueries.end());
    EXPECT_EQ(later->before->id, QStringLiteral("n049"));   // before the first page's oldest unpinned note
    EXPECT_FALSE(later->archived || later->categoryID || later->query);

    // A failure keeps the index; an empty one is filled from the cache.
    bed.service.offline = true;
    runTask(model.notesIndex().refresh());
    EXPECT_EQ(model.notesIndex().notes().size(), 150u);
    PageBed cold;
    cold.service.offline = true;
    cold.cacheList(QStringLiteral("all"), {NotesFakeService::note("c", "Cached", 10)});
    NotesPageModel &coldModel = cold.make();
    runTask(coldModel.notesIndex().refresh());
    EXPECT_EQ(ids(coldModel.notesIndex().notes()), std::vector<QString>{"c"});

    // A later refresh overtakes: the earlier walk asks for no further page.
    bed.service.offline = false;
    bed.service.delayMs = 60;
    bed.service.listQueries.clear();
    model.notesIndex().refresh();
    QTest::qWait(20);
    bed.service.notes.erase(QStringLiteral("n000"));
    runTask(model.notesIndex().refresh());
    QTest::qWait(200);
    EXPECT_EQ(std::count_if(bed.service.listQueries.begin(), bed.service.listQueries.end(),
                            [](const NotesListQuery &q) { return q.before.has_value(); }), 1);
    EXPECT_EQ(model.notesIndex().notes().size(), 149u);

    // An account change while it runs leaves the index as it was.
    bed.service.notes.erase(QStringLiteral("n001"));
    model.notesIndex().refresh();
    bed.accountScope = QStringLiteral("account-b:0");
    QTest::qWait(300);
    EXPECT_EQ(model.notesIndex().notes().size(), 149u);
}

// While all notes show, a reload reads the first page once: the list's page starts the index. In
// another place, or while searching, the index reads its own first page.
TEST(NotesAllNotesIndex, AllNotesReadTheirFirstPageOnceForTheListAndTheIndex)
{
    PageBed bed;
    for (int i = 0; i < 150; ++i)
        bed.service.add(NotesFakeService::note(QStringLiteral("n%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("N"),
                                               1000000 + i, false, i < 3 ? std::vector<QString>{QStringLiteral("work")}
                                                                         : std::vector<QString>{}));
    NotesPageModel &model = bed.make();
    const auto firstPages = [&] {
        return std::count_if(bed.service.listQueries.begin(), bed.service.listQueries.end(), [](const NotesListQuery &q) {
            return !q.before && !q.query && !q.archived && !q.deleted && !q.categoryID && !q.uncategorized;
        });
    };
    const auto laterPages = [&] {
        return std::count_if(bed.service.listQueries.begin(), bed.service.listQueries.end(),
                             [](const NotesListQuery &q) { return q.before.has_value(); });
    };
    // What each place reads in a reload: its page, then the index's pages (two of them).
    struct Case {
        const char *what;
        std::function<void()> show;
        std::size_t requests;
    };
    const Case cases[] = {
        {"all notes", [&] { model.showPlace({NoteScope::Kind::active, {}}); }, 2},
        {"a smart list of all notes", [&] { model.showPlace({NoteScope::Kind::active, {}}, SmartScope::pinned); }, 2},
        {"notes without a category", [&] { model.showPlace({NoteScope::Kind::untagged, {}}); }, 3},
        {"the archive", [&] { model.showPlace({NoteScope::Kind::archived, {}}); }, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.show();
        QTest::qWait(50);
        bed.service.listQueries.clear();
        runTask(model.reloadNotes());
        EXPECT_EQ(bed.service.listQueries.size(), c.requests);
        EXPECT_EQ(firstPages(), 1);
        EXPECT_EQ(laterPages(), 1);
        EXPECT_EQ(model.notesIndex().notes().size(), 150u);
        EXPECT_EQ(model.notesIndex().sidebarCounts().all, 150);
        EXPECT_EQ(model.notesIndex().tagCounts()[QStringLiteral("work")], 3);
        // The index keeps no bodies and no previews; the listed rows keep their previews.
        EXPECT_TRUE(std::none_of(model.notesIndex().notes().begin(), model.notesIndex().notes().end(),
                                 [](const NoteOut &n) { return n.bodyMD.has_value() || !n.snippet.isEmpty(); }));
        EXPECT_TRUE(std::all_of(model.notesIndex().notes().begin(), model.notesIndex().notes().end(),
                                [](const NoteOut &n) { return n.title == QStringLiteral("N"); }));
        EXPECT_TRUE(std::all_of(model.notes().begin(), model.notes().end(),
                                [](const NoteOut &n) { return n.snippet == QStringLiteral("N snippet"); }));
    }

    // A search's page is not the first page of all notes.
    model.showPlace({NoteScope::Kind::active, {}});
    QTest::qWait(50);
    bed.service.listQueries.clear();
    model.setSearchText(QStringLiteral("N"));
    QTest::qWait(50);
    runTask(model.reloadNotes());
    EXPECT_EQ(firstPages(), 1);
    EXPECT_EQ(laterPages(), 1);
}

// The list's rows carry no bodies, whether read from the cache or from the service; an open or
// copied note's words come from its own cached copy (offline) or the service.
TEST(NotesHeldRows, ListRowsHoldNoBodiesAndNotesStillOpenWithTheirWords)
{
    PageBed bed;
    bed.cache.write(R"([{"id":"a","title":"Alpha","snippet":"alpha words","body_md":"listed body 7301",)"
                    R"("updated_at":"2026-01-02T10:00:00Z"},{"id":"b","title":"Beta","snippet":"beta words",)"
                    R"("body_md":"listed body 7302","updated_at":"2026-01-01T10:00:00Z"}])",
                    ReadCache::Kind::notes, QStringLiteral("all"));
    bed.cache.write(R"({"id":"a","title":"Alpha","snippet":"alpha words","body_md":"# Alpha\n\nown body 7303",)"
                    R"("updated_at":"2026-01-02T10:00:00Z"})",
                    ReadCache::Kind::note, QStringLiteral("a"));
    bed.service.offline = true;
    NotesPageModel &model = bed.make();
    const auto noBodies = [&] {
        return std::none_of(model.notes().begin(), model.notes().end(), [](const NoteOut &n) { return n.bodyMD.has_value(); });
    };
    runTask(model.loadNotes());
    ASSERT_EQ(ids(model.notes()), (std::vector<QString>{"a", "b"}));
    EXPECT_TRUE(noBodies());
    EXPECT_EQ(model.notes()[0].snippet, QStringLiteral("alpha words"));

    // An opened note's words are read when asked, not kept in the cache's memo for the run.
    const std::size_t memo = bed.cache.memoSize();
    model.setSelection(QStringLiteral("a"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.body().has_value(); }, 2000));
    EXPECT_EQ(model.body(), QStringLiteral("# Alpha\n\nown body 7303"));
    EXPECT_EQ(bed.cache.memoSize(), memo);
    model.selectionActions().copySelectedNotes(model.selectionActions().selectedNotes({"a"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !bed.copied.empty(); }, 2000));
    EXPECT_EQ(bed.copied[0], QStringLiteral("# Alpha\n\nown body 7303"));

    // Online: the service's page carries bodies; the rows still hold none, the open note reads its own.
    bed.service.offline = false;
    NoteOut fresh = NotesFakeService::note("c", "Gamma", 2000000000);
    fresh.bodyMD = QStringLiteral("# Gamma\n\nserved body 7304");
    bed.service.add(fresh);
    runTask(model.loadNotes());
    ASSERT_EQ(ids(model.notes()), std::vector<QString>{"c"});
    EXPECT_TRUE(noBodies());
    EXPECT_EQ(model.notes()[0].snippet, QStringLiteral("Gamma snippet"));
    model.setSelection(QStringLiteral("c"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.body() == QStringLiteral("# Gamma\n\nserved body 7304"); }, 2000)) << model.body().value_or("none").toStdString();
}

// The index holds no previews, so an untitled note with words that only the index knows looks
// blank there: the new note's reuse must still read it before taking it as the blank one.
TEST(NotesHeldRows, AnUntitledNoteWithWordsKnownOnlyToTheIndexIsNotReusedAsBlank)
{
    PageBed bed;
    NoteOut worded = NotesFakeService::note("worded", QString(), 500);
    worded.createdAt = worded.updatedAt;
    worded.bodyMD = QStringLiteral("words without a heading");
    worded.snippet = QStringLiteral("words without a heading");
    bed.service.add(worded);
    bed.service.add(NotesFakeService::note("old", "Old", 10));
    NotesPageModel &model = bed.make();
    // A search for another note does not list it; the index does, without its preview.
    model.setSearchText(QStringLiteral("Old"));
    runTask(model.reloadNotes());
    ASSERT_EQ(ids(model.notes()), std::vector<QString>{"old"});
    ASSERT_EQ(model.notesIndex().notes().size(), 2u);

    runTask(model.createOrReuseNote(true));
    EXPECT_EQ(bed.service.created, 1);
    EXPECT_EQ(model.selection(), QStringLiteral("new-1"));
    EXPECT_EQ(bed.service.notes["worded"].bodyMD, QStringLiteral("words without a heading"));
}

// The index counts the loaded copy of a note in the places of active notes, its own copy in the
// archive and Recently Deleted.
// After a restart the sidebar counts every note before this run's walk of all pages answers (the
// last walk is kept with the cache), never the first page's hundred; with nothing kept, or only
// another account's, the first page gives no number at all.
TEST(NotesAllNotesIndex, CountsAfterARestartAreTheLastWalksNotTheFirstPages)
{
    PageBed bed;
    std::vector<NoteOut> firstPage;
    for (int i = 0; i < 150; ++i) {
        NoteOut n = NotesFakeService::note(QStringLiteral("n%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("N"),
                                           1000000 + i, false, i < 3 ? std::vector<QString>{QStringLiteral("work")}
                                                                      : std::vector<QString>{});
        if (i < 3)
            n.categoryIds = {QStringLiteral("cat-work")};
        bed.service.add(n);
    }
    for (int i = 149; i >= 50; --i)
        firstPage.push_back(bed.service.notes[QStringLiteral("n%1").arg(i, 3, 10, QLatin1Char('0'))]);
    // What the service client leaves under "all": the first page only.
    bed.cacheList(QStringLiteral("all"), firstPage);
    bed.service.delayMs = 150;

    const auto restart = [&]() -> NotesPageModel & {
        bed.model.reset();
        NotesPageModel &model = bed.make();
        model.reloadNotes();
        return model;
    };
    const auto walked = [&](NotesPageModel &model, int all) {
        return QTest::qWaitFor([&] { return model.notesIndex().sidebarCounts().known && model.notesIndex().sidebarCounts().all == all; }, 5000);
    };

    NotesPageModel *model = &restart();
    EXPECT_EQ(model->listedNotes().size(), 100u);   // the cached page is shown at once
    EXPECT_FALSE(model->notesIndex().sidebarCounts().known);
    ASSERT_TRUE(walked(*model, 150)) << model->notesIndex().sidebarCounts().all;

    model = &restart();
    ASSERT_EQ(model->notesIndex().notes().size(), 0u);   // the walk has not answered
    auto counts = model->notesIndex().sidebarCounts();
    EXPECT_TRUE(counts.known);
    EXPECT_EQ(counts.all, 150);
    EXPECT_EQ(counts.uncategorized, 147);
    EXPECT_EQ(model->notesIndex().tagCounts()[QStringLiteral("work")], 3);
    // A note trashed before the walk answers leaves the count at once.
    model->setHiddenIDs({QStringLiteral("n000")});
    EXPECT_EQ(model->notesIndex().sidebarCounts().all, 149);
    model->setHiddenIDs({});

    // This run's walk wins over the kept one.
    bed.service.notes.erase(QStringLiteral("n001"));
    ASSERT_TRUE(walked(*model, 149)) << model->notesIndex().sidebarCounts().all;
    EXPECT_EQ(model->notesIndex().tagCounts()[QStringLiteral("work")], 2);

    // Offline, the kept walk still counts; another account's never does.
    bed.service.offline = true;
    model = &restart();
    QTest::qWait(300);
    EXPECT_TRUE(model->notesIndex().sidebarCounts().known);
    EXPECT_EQ(model->notesIndex().sidebarCounts().all, 149);
    bed.accountScope = QStringLiteral("account-b:0");
    model = &restart();
    QTest::qWait(300);
    EXPECT_FALSE(model->notesIndex().sidebarCounts().known);
}

TEST(NotesAllNotesIndex, TheLoadedCopyCountsExceptInTheArchiveAndTheTrash)
{
    PageBed bed;
    bed.service.add(NotesFakeService::note("a", "A", 1000000, false, {QStringLiteral("home")}));
    NotesPageModel &model = bed.make();
    runTask(model.notesIndex().refresh());
    bed.service.notes["a"].tags = {QStringLiteral("work")};
    runTask(model.loadNotes());
    EXPECT_EQ(model.notesIndex().tagCounts(), (std::map<QString, int>{{QStringLiteral("work"), 1}}));
    bed.service.offline = true;   // the index keeps its older copy
    model.showPlace({NoteScope::Kind::deleted, {}});
    QTest::qWait(50);
    EXPECT_EQ(model.notesIndex().tagCounts(), (std::map<QString, int>{{QStringLiteral("home"), 1}}));
}

TEST(NotesPage, TodaysNoteCarriesYesterdaysOpenItemsOnceAndIsFoundAfterwards)
{
    PageBed bed;
    NotesFakeService &service = bed.service;
    const GregorianCalendar calendar = GregorianCalendar::current();
    const Date now = Date::now();
    const QString today = NoteChecklists::dailyNoteTitle(now, calendar);
    const QString yesterday = NoteChecklists::dailyNoteTitle(*calendar.addingDays(now, -1), calendar);
    EXPECT_NE(today, yesterday);
    NoteOut previous = NotesFakeService::note("y", yesterday, 5);
    previous.bodyMD = QStringLiteral("# ") + yesterday + QStringLiteral("\n\n- [ ] open one\n- [x] done\n  - [ ] nested open\n* [ ] star");
    service.add(previous);
    NotesPageModel &model = bed.make();
    runTask(model.openTodaysNote(now));
    ASSERT_TRUE(model.selection());
    const QString made = *model.selection();
    EXPECT_EQ(model.body(), QStringLiteral("# ") + today + QStringLiteral("\n\n## ") + Strings::Notes::carriedOver()
                                 + QStringLiteral("\n- [ ] open one\n  - [ ] nested open\n\n"));
    EXPECT_EQ(service.created, 1);

    // The next time it is found by its title, not made again.
    service.notes[made].title = today;
    model.setSelection(std::nullopt);
    runTask(model.openTodaysNote(now));
    EXPECT_EQ(model.selection(), made);
    EXPECT_EQ(service.created, 1);
}


// The open note read again without a new selection (a lock changing, a conflict, a restore)
// keeps the text it holds while the service is asked: no cached copy (a locked note has none) or
// an older one must show instead, and offline the note stays open with its words.
TEST(NotesPage, TheOpenNoteReadAgainKeepsTheTextItHolds)
{
    PageBed bed;
    bed.service.add(NotesFakeService::note("a", "Alpha", 10));
    NotesPageModel &model = bed.make();
    runTask(model.loadNotes());
    model.setSelection(QStringLiteral("a"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.currentNote() && model.body() == QStringLiteral("# Alpha\n\nbody of a"); }));
    const QString typed = QStringLiteral("Trip checklist\n\nmilk eggs");
    model.commitBody(typed, QStringLiteral("a"));
    runTask(bed.saves->waitForSave(SaveHub::Kind::note, QStringLiteral("a"), 5000));
    ASSERT_FALSE(bed.saves->pendingContent(SaveHub::Kind::note, QStringLiteral("a")));
    ASSERT_FALSE(bed.cache.data(ReadCache::Kind::note, QStringLiteral("a")));
    std::vector<std::optional<QString>> shown;
    QObject::connect(&model, &NotesPageModel::detailChanged, [&] { shown.push_back(model.body()); });
    const qint64 revision = model.bodyRevision();
    bed.service.offline = true;
    runTask(model.loadSelectedNote());
    EXPECT_EQ(model.body(), typed);
    EXPECT_FALSE(model.noteLoadError());
    EXPECT_EQ(model.bodyRevision(), revision) << "the editor is not made to load anything";
    ASSERT_FALSE(shown.empty());
    for (const auto &body : shown)
        EXPECT_EQ(body, typed);
    // Back online the service's text is taken as before.
    bed.service.offline = false;
    bed.service.notes["a"].bodyMD = QStringLiteral("changed elsewhere");
    bed.service.notes["a"].title = QStringLiteral("changed elsewhere");
    runTask(model.loadSelectedNote());
    EXPECT_EQ(model.body(), QStringLiteral("changed elsewhere"));
    EXPECT_GT(model.bodyRevision(), revision);
}

// The open note's read is answered late, from the note as it was when asked: words typed and
// saved meanwhile are newer than that answer, which must not put the older text back.
TEST(NotesPage, AReadAnsweredAfterTheWordsTypedMeanwhileKeepsThem)
{
    PageBed bed;
    bed.service.add(NotesFakeService::note("a", "Alpha", 10));
    bed.cache.write(R"({"id":"a","title":"Alpha","body_md":"body of a"})", ReadCache::Kind::note, QStringLiteral("a"));
    bed.service.fetchReadsWhenAsked = true;
    bed.service.fetchDelayMs = 400;
    NotesPageModel &model = bed.make();
    runTask(model.loadNotes());
    model.setSelection(QStringLiteral("a"));
    ASSERT_EQ(model.body(), QStringLiteral("# Alpha\n\nbody of a"));
    const QString first = QStringLiteral("# Alpha\n\nbody of a\nTyped ");
    const QString rest = QStringLiteral("# Alpha\n\nbody of a\nTyped the rest of the line");
    for (const QString &typed : {first, rest}) {
        model.commitBody(typed, QStringLiteral("a"));
        runTask(bed.saves->waitForSave(SaveHub::Kind::note, QStringLiteral("a"), 5000));
    }
    ASSERT_EQ(bed.service.notes["a"].bodyMD, rest);
    ASSERT_FALSE(bed.saves->pendingContent(SaveHub::Kind::note, QStringLiteral("a")));
    const qint64 revision = model.bodyRevision();
    // The cached copy carries no version; the service's answer does.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.currentNote() && model.currentNote()->updatedAtRaw == QStringLiteral("10"); }, 5000))
        << "the late answer never came";
    QTest::qWait(50);
    EXPECT_EQ(model.body(), rest);
    EXPECT_EQ(model.bodyRevision(), revision) << "the editor was made to load the older text";
}

// The page may hold keys it has not reported yet when the read brings another text (written on
// another device): they are taken from the editor first, and stay.
TEST(NotesPage, AReadBringingAnotherTextFirstTakesTheKeysTheEditorHolds)
{
    PageBed bed;
    bed.service.add(NotesFakeService::note("a", "Alpha", 10));
    bed.cache.write(R"({"id":"a","title":"Alpha","body_md":"body of a"})", ReadCache::Kind::note, QStringLiteral("a"));
    bed.service.notes["a"].bodyMD = QStringLiteral("written elsewhere");
    bed.service.fetchDelayMs = 200;
    const QString typed = QStringLiteral("# Alpha\n\nbody of a and words not reported yet");
    std::optional<QString> pageHolds = typed;
    int flushes = 0;
    bed.flushEditor = [&]() -> QCoro::Task<> {
        ++flushes;
        if (pageHolds)
            bed.model->commitBody(*std::exchange(pageHolds, std::nullopt), QStringLiteral("a"));
        co_return;
    };
    NotesPageModel &model = bed.make();
    runTask(model.loadNotes());
    model.setSelection(QStringLiteral("a"));
    ASSERT_EQ(model.body(), QStringLiteral("# Alpha\n\nbody of a"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.currentNote() && model.currentNote()->bodyMD == QStringLiteral("written elsewhere"); }, 5000));
    QTest::qWait(50);
    EXPECT_EQ(flushes, 1);
    EXPECT_EQ(model.body(), typed);
    runTask(bed.saves->waitForSave(SaveHub::Kind::note, QStringLiteral("a"), 5000));
    EXPECT_EQ(bed.service.updates.size(), 1u);
    // With nothing typed the other text is shown, as before.
    bed.service.notes["a"].bodyMD = QStringLiteral("written elsewhere again");
    bed.service.notes["a"].title = QStringLiteral("written elsewhere again");
    runTask(model.loadSelectedNote());
    EXPECT_EQ(model.body(), QStringLiteral("written elsewhere again"));
}

// A note named apart from its first line (an import, a note written on the service) keeps its
// name through the first edit, whether it opens from the service or from the cache offline, and
// a duplicate keeps it too; a look without an edit saves nothing.
TEST(NotesPage, ANoteNamedApartFromItsFirstLineKeepsItsNameThroughAnEdit)
{
    PageBed bed;
    NotesPageModel *page = nullptr;
    const auto row = [&](const char *id) {
        for (const NoteOut &n : page->notes())
            if (n.id == QLatin1String(id))
                return n;
        ADD_FAILURE() << "no row " << id;
        return NoteOut{};
    };
    NoteOut deepWork = NotesFakeService::note("enex", "Book notes: Deep Work", 10);
    deepWork.bodyMD = QStringLiteral("Key ideas\n\nDepth is rare.");
    bed.service.add(deepWork);
    NoteOut packing = NotesFakeService::note("md", "Trip packing list", 11);
    packing.bodyMD = QStringLiteral("Things to pack:\n\n- [ ] socks");
    bed.service.add(packing);
    // The packing list was read at sign-in: its record is in the cache.
    bed.cache.write(QByteArray(R"({"id":"md","title":"Trip packing list","body_md":"Things to pack:\n\n- [ ] socks",)"
                               R"("updated_at":"11","created_at":"1","snippet":"","tags":[]})"),
                    ReadCache::Kind::note, QStringLiteral("md"));
    NotesPageModel &model = bed.make();
    page = &model;
    runTask(model.loadNotes());

    model.setSelection(QStringLiteral("enex"));
    const QString shown = QStringLiteral("# Book notes: Deep Work\n\nKey ideas\n\nDepth is rare.");
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.currentNote() && model.body() == shown; }));
    QTest::qWait(100);
    EXPECT_TRUE(bed.service.updates.empty()) << "opening a note saves nothing";
    model.commitBody(shown + QStringLiteral(" One typed sentence."), QStringLiteral("enex"));
    runTask(bed.saves->waitForSave(SaveHub::Kind::note, QStringLiteral("enex"), 5000));
    EXPECT_EQ(bed.service.notes["enex"].title, QStringLiteral("Book notes: Deep Work"));
    EXPECT_EQ(row("enex").title, QStringLiteral("Book notes: Deep Work"));

    // Offline, from the cached record: a ticked box keeps the list's name.
    bed.service.offline = true;
    model.setSelection(QStringLiteral("md"));
    ASSERT_EQ(model.body(), QStringLiteral("# Trip packing list\n\nThings to pack:\n\n- [ ] socks"));
    model.commitBody(QStringLiteral("# Trip packing list\n\nThings to pack:\n\n- [x] socks"), QStringLiteral("md"));
    EXPECT_EQ(row("md").title, QStringLiteral("Trip packing list"));
    bed.service.offline = false;
    runTask(bed.saves->waitForSave(SaveHub::Kind::note, QStringLiteral("md"), 5000));
    EXPECT_EQ(bed.service.notes["md"].title, QStringLiteral("Trip packing list"));

    // A duplicate of a note named apart is named as its source.
    NoteOut other = NotesFakeService::note("gnote", "Start Here", 12);
    other.bodyMD = QStringLiteral("Welcome to your notes.");
    bed.service.add(other);
    runTask(model.loadNotes());
    model.selectionActions().duplicateNotes({row("gnote")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return bed.service.notes.count(QStringLiteral("new-1")) && bed.service.notes["new-1"].bodyMD != QString(); }));
    EXPECT_EQ(bed.service.notes["new-1"].title, QStringLiteral("Start Here"));

    // Copied as Markdown, the same note gives its stored body alone, no title line added.
    model.selectionActions().copySelectedNotes({row("gnote")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !bed.copied.empty(); }, 2000));
    EXPECT_EQ(bed.copied.back(), QStringLiteral("Welcome to your notes."));
}

// Whoever hears of a new selection (the page pushes the editor then) sees that note's body or
// none, never the note left behind: every way the open note changes.
TEST(NotesPage, ANewSelectionNeverCarriesTheBodyOfTheNoteLeft)
{
    PageBed bed;
    bed.service.add(NotesFakeService::note("a", "Alpha", 10));
    bed.service.add(NotesFakeService::note("b", "Beta", 20));
    NotesPageModel &model = bed.make();
    runTask(model.loadNotes());
    const QString alphaBody = QStringLiteral("# Alpha\n\nbody of a");
    struct Seen {
        std::optional<QString> selection;
        std::optional<QString> body;
        std::optional<QString> record;
    };
    std::vector<Seen> seen;
    QObject::connect(&model, &NotesPageModel::selectionChanged, [&] {
        seen.push_back({model.selection(), model.body(), model.currentNote() ? std::optional(model.currentNote()->id) : std::nullopt});
    });
    const auto openAlpha = [&] {
        model.setSelection(QStringLiteral("a"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return model.body() == alphaBody; }));
        model.commitBody(alphaBody, QStringLiteral("a"));
        runTask(bed.saves->waitForSave(SaveHub::Kind::note, QStringLiteral("a"), 5000));
        seen.clear();
    };
    const struct {
        const char *way;
        std::function<void()> run;
    } ways[] = {
        {"a click in the list under a search", [&] {
             model.setSearchText(QStringLiteral("Bet"));
             ASSERT_TRUE(QTest::qWaitFor([&] { return model.notes().size() == 1; }));
             model.setSelection(QStringLiteral("b"));
         }},
        {"a new note", [&] { runTask(model.createOrReuseNote(false)); }},
        {"today's note", [&] { runTask(model.openTodaysNote()); }},
        {"the window's history, a link or quick open", [&] { model.setSelection(QStringLiteral("b")); }},
        {"signing out", [&] { model.setSelection(std::nullopt); }},
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.way);
        model.setSearchText(QString());
        ASSERT_NO_FATAL_FAILURE(openAlpha());
        ASSERT_NO_FATAL_FAILURE(way.run());
        ASSERT_FALSE(seen.empty());
        for (const Seen &s : seen) {
            ASSERT_NE(s.selection, QStringLiteral("a"));
            EXPECT_NE(s.body, alphaBody) << "shown as " << s.selection.value_or(QString()).toStdString();
            if (s.record) {
                EXPECT_EQ(s.record, s.selection);
            }
        }
    }
}

// A multi-selection belongs to the rows it was made in: another place or another open note ends
// it, and notes that leave the list leave it too. Otherwise the detail keeps offering commands
// for notes no longer in sight.
TEST(NotesPage, AMultiSelectionEndsWithItsPlaceOrOpenNoteAndLosesNotesNoLongerListed)
{
    PageBed bed;
    for (const char *id : {"a", "b", "c"})
        bed.service.add(NotesFakeService::note(id, QString::fromLatin1(id).toUpper(), 10));
    NoteOut old = NotesFakeService::note("old", "Old", 4);
    old.archived = true;
    bed.service.add(old);
    NotesPageModel &model = bed.make();
    runTask(model.loadNotes());
    ASSERT_EQ(model.listedNotes().size(), 3u);
    const auto chosen = [&] {
        const QStringList &ids = model.selectionActions().listSelection();
        return QSet<QString>(ids.begin(), ids.end());
    };
    const auto startOver = [&] {
        if (model.scope().kind != NoteScope::Kind::active) {
            model.showPlace({NoteScope::Kind::active, {}});
            ASSERT_TRUE(QTest::qWaitFor([&] { return model.listedNotes().size() == 3; }));
        }
        model.setHiddenIDs({});
        model.setSelection(QStringLiteral("a"));
        model.selectionActions().setListSelection({"a", "b", "c"});
        ASSERT_TRUE(model.selectionActions().engaged());
    };
    const struct {
        const char *step;
        std::function<void()> run;
        QSet<QString> left;
    } cases[] = {
        {"another place", [&] { model.showPlace({NoteScope::Kind::archived, {}}); }, {}},
        {"another open note", [&] { model.setSelection(QStringLiteral("c")); }, {}},
        {"a note leaves the list", [&] { model.setHiddenIDs({"c"}); }, {"a", "b"}},
        {"all but one leave the list", [&] { model.setHiddenIDs({"b", "c"}); }, {"a"}},
        {"all leave the list", [&] { model.setHiddenIDs({"a", "b", "c"}); }, {}},
        {"the same open note again", [&] { model.setSelection(QStringLiteral("a")); }, {"a", "b", "c"}},
    };
    for (const auto &c : cases) {
        startOver();
        c.run();
        EXPECT_EQ(chosen(), c.left) << c.step;
        EXPECT_EQ(model.selectionActions().engaged(), !c.left.isEmpty()) << c.step;
    }
}

} // namespace
} // namespace ostrel::test
