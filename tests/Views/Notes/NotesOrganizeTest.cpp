// Organising notes: the filter's tokens and controls, the commands on categories, notes dropped
// on a category, new notes filed into the category shown, and the actions on a multi-selection.

#include "NotesPageBed.h"

#include "tests/Views/RealDrag.h"

#include "Ostrel/Design/ListCardDelegate.h"
#include "Ostrel/Design/ListNavigation.h"
#include "Ostrel/Design/QuietControls.h"
#include "Ostrel/Shell/SearchFields.h"
#include "Ostrel/Notes/NotesListColumn.h"
#include "Ostrel/Notes/NoteSelectionPane.h"
#include "Ostrel/Design/ListSelection.h"
#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Notes/NotesSidebar.h"
#include "Ostrel/Design/SidebarRowDelegate.h"
#include "Ostrel/Shell/SidebarControls.h"
#include "Ostrel/Design/CommandMenu.h"
#include "Ostrel/Design/Dialogs.h"
#include "Ostrel/Design/DesignSystem.h"
#include "Ostrel/Design/SessionScroll.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/Typography.h"
#include "Ostrel/Design/AppContrast.h"
#include "Ostrel/Shell/NoteTagPicker.h"
#include "tests/Views/Design/ContextMenus.h"
#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Strings/Strings.h"

#include <QtCore/QMimeData>
#include <QtGui/QAccessible>
#include <QtGui/QContextMenuEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMenu>
#include "Ostrel/Shell/ScopeSummary.h"
#include "Ostrel/Shell/SidebarFooter.h"
#include "Ostrel/Design/QuietStateView.h"
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QToolButton>
#include <gtest/gtest.h>

#include <memory>

namespace ostrel::test {
namespace {

std::vector<QString> commandIDs(const std::vector<NoteSelectionCommand> &commands)
{
    std::vector<QString> out;
    for (const auto &c : commands)
        out.push_back(c.separator ? QStringLiteral("|") : c.id + QLatin1Char(':') + c.title);
    return out;
}

const NoteSelectionCommand &command(const std::vector<NoteSelectionCommand> &commands, const QString &id)
{
    for (const auto &c : commands)
        if (c.id == id)
            return c;
    static const NoteSelectionCommand none;
    ADD_FAILURE() << "no command " << id.toStdString();
    return none;
}

// Another place starts afresh: no filter, no search, and the smart list only in all notes.
TEST(NotesFilter, EveryPlaceShownStartsWithoutAFilterOrASearch)
{
    CategoryBed bed;
    NotesPageModel &model = bed.makeWith({{"c1", "Work"}});
    model.showPlace({NoteScope::Kind::active, {}}, SmartScope::today);
    model.listFilter().setFilter({{QStringLiteral("work")}, NoteDateWindow::week, false});
    model.setSearchText(QStringLiteral("plan"));
    model.showPlace({NoteScope::Kind::archived, {}}, SmartScope::today);
    EXPECT_EQ(model.smartScope(), SmartScope::all);
    EXPECT_TRUE(model.filter().isEmpty());
    EXPECT_TRUE(model.searchText().isEmpty());

    model.listFilter().setFilter({{}, NoteDateWindow::month, false});
    model.setSearchText(QStringLiteral("plan"));
    model.showPlace({NoteScope::Kind::tag, QStringLiteral("c1")});
    EXPECT_TRUE(model.filter().isEmpty());
    EXPECT_TRUE(model.searchText().isEmpty());
    // Into all notes the smart list chosen with the place stays.
    model.showPlace({NoteScope::Kind::active, {}}, SmartScope::pinned);
    EXPECT_EQ(model.smartScope(), SmartScope::pinned);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.listLoading(); }));
}

TEST(NotesCategories, OpenCreateRenameAndDeleteFromThePage)
{
    CategoryBed bed;
    NotesPageModel &model = bed.makeWith({{"c1", "Work"}, {"c2", "Home"}});

    // By key, by name or by id; the place always holds the id.
    model.showPlace({NoteScope::Kind::active, {}}, SmartScope::today);
    model.pageCategories().openScope({NoteScope::Kind::tag, QStringLiteral("work")});
    EXPECT_EQ(model.scope(), (NoteScope{NoteScope::Kind::tag, QStringLiteral("c1")}));
    EXPECT_EQ(model.smartScope(), SmartScope::all);
    model.pageCategories().openScope({NoteScope::Kind::tag, QStringLiteral("Home")});
    EXPECT_EQ(model.scope().tag, QStringLiteral("c2"));
    // Opening the place shown starts it again: the filter is emptied.
    model.listFilter().toggleFilterTag(QStringLiteral("x"));
    model.pageCategories().openScope({NoteScope::Kind::tag, QStringLiteral("c2")});
    EXPECT_TRUE(model.filter().isEmpty());
    // A reference that names no category is handed on as it is.
    model.pageCategories().openScope({NoteScope::Kind::tag, QStringLiteral("nothing")});
    EXPECT_EQ(model.scope(), (NoteScope{NoteScope::Kind::tag, QStringLiteral("nothing")}));

    // A new category's place opens; a refused name leaves the place.
    runTask(model.pageCategories().createCategory(QStringLiteral("Ideas")));
    EXPECT_EQ(model.scope(), (NoteScope{NoteScope::Kind::tag, QStringLiteral("cat-ideas")}));
    EXPECT_THROW(runTask(model.pageCategories().createCategory(QStringLiteral("  "))), NoteCategoryStore::CategoryError);
    EXPECT_EQ(model.scope().tag, QStringLiteral("cat-ideas"));

    // Renaming to a name another category has is refused and changes nothing.
    EXPECT_THROW(model.pageCategories().renameCategory(bed.category("c1"), QStringLiteral("home")), NoteCategoryStore::CategoryError);
    EXPECT_EQ(bed.category("c1").name, QStringLiteral("Work"));
    model.pageCategories().renameCategory(bed.category("c1"), QStringLiteral("Office"));
    EXPECT_EQ(bed.category("c1").name, QStringLiteral("Office"));

    // Deleting another category keeps the place; deleting the one shown returns to all notes.
    model.pageCategories().deleteCategory(bed.category("c2"));
    EXPECT_EQ(model.scope().tag, QStringLiteral("cat-ideas"));
    ASSERT_TRUE(model.pageCategories().undoDeletedCategory());
    EXPECT_EQ(model.pageCategories().undoDeletedCategory()->id, QStringLiteral("c2"));
    model.pageCategories().deleteCategory(bed.category("cat-ideas"));
    EXPECT_EQ(model.scope().kind, NoteScope::Kind::active);
    EXPECT_EQ(model.pageCategories().categories().size(), 1u);
    ASSERT_TRUE(model.notices().notice());
    EXPECT_EQ(model.notices().notice()->message, Strings::Categories::categoryDeletedAllNotesKept());

    // Undo brings the last deleted category back with its name and key.
    model.pageCategories().undoCategoryDeletion();
    EXPECT_FALSE(model.pageCategories().undoDeletedCategory());
    EXPECT_FALSE(model.notices().notice());
    ASSERT_EQ(model.pageCategories().categories().size(), 2u);
    const NoteCategoryOut back = bed.category("cat-ideas");
    EXPECT_FALSE(back.deleted);
    EXPECT_EQ(back.name, QStringLiteral("Ideas"));
    EXPECT_EQ(back.key, QStringLiteral("ideas"));
}

TEST(NotesCategories, DroppedNotesJoinAllOrNothingAndTwelveIsTheLimit)
{
    const auto categories = [](int count) {
        std::vector<QString> ids;
        for (int i = 0; i < count; ++i)
            ids.push_back(QStringLiteral("other-%1").arg(i));
        return ids;
    };
    CategoryBed bed;
    NoteOut eleven = NotesFakeService::note("eleven", "Eleven", 10);
    eleven.categoryIds = categories(11);
    NoteOut twelve = NotesFakeService::note("twelve", "Twelve", 11);
    twelve.categoryIds = categories(12);
    NoteOut member = NotesFakeService::note("member", "Member", 12);
    member.categoryIds = {QStringLiteral("c1")};
    NoteOut locked = NotesFakeService::note("locked", "Locked", 13, false, {}, true);
    for (const NoteOut &n : {eleven, twelve, member, locked, NotesFakeService::note("plain", "Plain", 14)})
        bed.service.add(n);
    NotesPageModel &model = bed.makeWith({{"c1", "Work"}});
    const NoteCategoryOut work = bed.category("c1");
    NoteCategoryOut gone = work;
    gone.id = QStringLiteral("gone");

    struct Row {
        QStringList dropped;
        bool taken;
        std::vector<QString> filed;
        bool limitNotice;
    };
    const std::vector<Row> rows{
        {{"eleven"}, true, {"eleven"}, false},
        {{"plain", "twelve"}, false, {}, true},             // nothing filed, not even the first
        {{"twelve", "locked"}, false, {}, true},            // the limit answers at once, before the locked note
        {{"member", "plain"}, true, {"plain"}, false},        // already in: skipped
        {{"plain", "plain"}, true, {"plain"}, false},         // one id once
        {{"member"}, true, {}, false},                        // taken, nothing to do
        {{"plain", "locked"}, false, {}, false},              // a locked note refuses the drop
        {{"plain", "not-loaded"}, false, {}, false},
        {{}, false, {}, false},
    };
    for (const Row &row : rows) {
        bed.fake->categorized.clear();
        model.notices().dismissNotice();
        EXPECT_EQ(model.pageCategories().acceptDroppedNotes(row.dropped, work), row.taken) << row.dropped.join(',').toStdString();
        std::vector<QString> filed;
        for (const auto &[note, category] : bed.fake->categorized) {
            EXPECT_EQ(category, QStringLiteral("c1"));
            filed.push_back(note);
        }
        EXPECT_EQ(filed, row.filed) << row.dropped.join(',').toStdString();
        EXPECT_EQ(model.notices().notice().has_value(), row.limitNotice) << row.dropped.join(',').toStdString();
        if (row.limitNotice) {
            EXPECT_EQ(model.notices().notice()->message, Strings::Categories::aNoteCanHaveUp());
        }
    }
    // A category that left the store refuses.
    bed.fake->categorized.clear();
    EXPECT_FALSE(model.pageCategories().acceptDroppedNotes({"plain"}, gone));
    EXPECT_TRUE(bed.fake->categorized.empty());
}

TEST(NotesCategories, ANewNoteMadeInACategoryPlaceJoinsIt)
{
    CategoryBed bed;
    bed.serviceTakesCategories();
    NotesPageModel &model = bed.makeWith({{"c1", "Work"}});
    model.showPlace({NoteScope::Kind::tag, QStringLiteral("c1")});
    runTask(model.createOrReuseNote(false));
    ASSERT_TRUE(model.selection());
    const QString id = *model.selection();
    ASSERT_EQ(bed.fake->categorized.size(), 1u);
    EXPECT_EQ(bed.fake->categorized[0], std::make_pair(id, QStringLiteral("c1")));
    // The cached record is the blank note the service will hold, so it opens before any answer.
    const auto cached = bed.cache.read<NoteOut>(ReadCache::Kind::note, id);
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->bodyMD.value_or(QStringLiteral("?")), QString());
    EXPECT_FALSE(cached->updatedAtRaw.isEmpty());

    // In all notes nothing is filed.
    bed.fake->categorized.clear();
    model.showPlace({NoteScope::Kind::active, {}});
    runTask(model.createOrReuseNote(false));
    EXPECT_TRUE(bed.fake->categorized.empty());
}

TEST(NotesCategories, TheOpenNotesCategoriesShowByNameAndStopAtTwelve)
{
    CategoryBed bed;
    NoteOut note = NotesFakeService::note("n", "N", 10, false, {QStringLiteral("office"), QStringLiteral("Office"), QStringLiteral("gone")});
    for (int i = 0; i < 12; ++i)
        note.categoryIds.push_back(QStringLiteral("other-%1").arg(i));
    bed.service.add(note);
    bed.service.add(NotesFakeService::note("l", "L", 11, false, {}, true));
    bed.fake->add(QStringLiteral("c1"), QStringLiteral("Work"), QStringLiteral("office"));
    NotesPageModel &model = bed.makeWith({{"c2", "Home"}});
    model.setSelection(QStringLiteral("n"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.currentNote().has_value(); }));
    // Only an exact key reads as the category's name.
    EXPECT_EQ(model.pageCategories().noteTagTitles(), (std::vector<QString>{"Work", "Office", "gone"}));

    // Twelve already: the thirteenth is refused with the notice; removing is always allowed.
    model.pageCategories().toggleCategory(bed.category("c2"), QStringLiteral("n"));
    EXPECT_TRUE(bed.fake->categorized.empty());
    ASSERT_TRUE(model.notices().notice());
    EXPECT_EQ(model.notices().notice()->message, Strings::Categories::aNoteCanHaveUp());
    model.pageCategories().removeCategory(QStringLiteral("Work"), QStringLiteral("n"));
    ASSERT_EQ(bed.fake->removed.size(), 1u);
    EXPECT_EQ(bed.fake->removed[0], std::make_pair(QStringLiteral("n"), QStringLiteral("c1")));
    // A chip of a note that is not the open one, or a tag that names no category: nothing.
    model.pageCategories().removeCategory(QStringLiteral("Work"), QStringLiteral("l"));
    model.pageCategories().removeCategory(QStringLiteral("nothing"), QStringLiteral("n"));
    EXPECT_EQ(bed.fake->removed.size(), 1u);

    // Eleven: the twelfth is taken. A locked note takes none.
    NoteOut eleven = *model.currentNote();
    eleven.categoryIds.resize(11);
    bed.service.notes["n"] = eleven;
    model.setSelection(std::nullopt);
    model.setSelection(QStringLiteral("n"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.currentNote() && model.currentNote()->categoryIds.size() == 11; }));
    model.pageCategories().toggleCategory(bed.category("c2"), QStringLiteral("n"));
    ASSERT_EQ(bed.fake->categorized.size(), 1u);
    model.pageCategories().setCategory(bed.category("c2"), QStringLiteral("l"), true);
    EXPECT_EQ(bed.fake->categorized.size(), 1u);
}

TEST(NotesCategories, ACategoryIDTheServiceReplacedIsReplacedInWhatThePageHolds)
{
    CategoryBed bed;
    NoteOut note = NotesFakeService::note("n", "N", 10, false, {QStringLiteral("work")});
    note.categoryIds = {QStringLiteral("tmp-1"), QStringLiteral("b")};
    bed.service.add(note);
    NotesPageModel &model = bed.makeWith({{"tmp-1", "Work"}, {"b", "Home"}});
    model.showPlace({NoteScope::Kind::tag, QStringLiteral("tmp-1")});
    model.listFilter().setFilter(NoteFilter{{QStringLiteral("tmp-1"), QStringLiteral("home")}, NoteDateWindow::any, false});
    model.setSelection(QStringLiteral("n"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.currentNote().has_value() && !model.listLoading(); }));
    ASSERT_TRUE(bed.categoryRemapsChanged);
    ASSERT_FALSE(model.notes().empty());

    // The drain recorded the service's id; the category list already holds it.
    bed.categoryRemaps[QStringLiteral("tmp-1")] = QStringLiteral("srv-9");
    bed.fake->cached = R"([{"id":"srv-9","name":"Work","key":"work"},{"id":"b","name":"Home","key":"home"}])";
    bed.categoryStore->reloadFromCache();
    int listSignals = 0, detailSignals = 0;
    QObject::connect(&model, &NotesPageModel::listChanged, [&] { ++listSignals; });
    QObject::connect(&model, &NotesPageModel::detailChanged, [&] { ++detailSignals; });
    bed.categoryRemapsChanged();

    EXPECT_EQ(model.scope().tag, QStringLiteral("srv-9"));
    EXPECT_EQ(model.listCacheKey(), QStringLiteral("category-srv-9"));
    ASSERT_TRUE(model.pageCategories().activeCategory());
    EXPECT_EQ(model.pageCategories().activeCategory()->name, QStringLiteral("Work"));
    EXPECT_EQ(model.filter().tags, (std::vector<QString>{"srv-9", "home"}));
    EXPECT_EQ(model.currentNote()->categoryIds, (std::vector<QString>{"b", "srv-9"}));
    EXPECT_EQ(model.notes().front().categoryIds, (std::vector<QString>{"b", "srv-9"}));
    EXPECT_EQ(listSignals, 1);
    EXPECT_EQ(detailSignals, 1);
    // The open note's chip now reads as filed: a toggle takes it out under the new id.
    model.pageCategories().toggleCategory(bed.category("srv-9"), QStringLiteral("n"));
    ASSERT_EQ(bed.fake->removed.size(), 1u);
    EXPECT_EQ(bed.fake->removed[0], std::make_pair(QStringLiteral("n"), QStringLiteral("srv-9")));

    // Another record that names nothing the page holds changes nothing.
    QTest::qWait(50);
    listSignals = detailSignals = 0;
    bed.categoryRemaps[QStringLiteral("tmp-2")] = QStringLiteral("srv-10");
    bed.categoryRemapsChanged();
    EXPECT_EQ(listSignals, 0);
    EXPECT_EQ(detailSignals, 0);
    EXPECT_EQ(model.scope().tag, QStringLiteral("srv-9"));
}

TEST(NotesSidebarCounts, CountTheActiveNotesWhateverThePlaceShows)
{
    PageBed bed;
    NoteOut locked = NotesFakeService::note("locked", "Locked", 999999, true, {}, true);
    NoteOut filed = NotesFakeService::note("filed", "Filed", 700000, false, {QStringLiteral("work")});
    filed.categoryIds = {QStringLiteral("c1")};
    NoteOut tagOnly = NotesFakeService::note("tag-only", "Tag only", 999998, false, {QStringLiteral("work")});
    NoteOut archived = NotesFakeService::note("archived", "Archived", 999997);
    archived.archived = true;
    for (const NoteOut &n : {locked, filed, tagOnly, archived})
        bed.service.add(n);
    NotesPageModel &model = bed.make();
    const Date now = Date::fromUnixSeconds(1000000);
    EXPECT_EQ(model.notesIndex().sidebarCounts(now).all, 0);   // nothing read yet
    runTask(model.loadNotes());
    auto counts = model.notesIndex().sidebarCounts(now);
    EXPECT_EQ(counts.all, 3);
    EXPECT_EQ(counts.pinned, 1);          // the locked note counts where it belongs...
    EXPECT_EQ(counts.today, 2);
    EXPECT_EQ(counts.uncategorized, 1);   // ...but never as uncategorized; tags alone do not file a note

    // The archive lists archived notes; the counts stay with the active ones of the index.
    model.showPlace({NoteScope::Kind::archived, {}});
    runTask(model.loadNotes());
    ASSERT_EQ(model.notes().size(), 1u);
    counts = model.notesIndex().sidebarCounts(now);
    EXPECT_EQ(counts.all, 3);
    EXPECT_EQ(counts.pinned, 1);
}

TEST(NotesSidebarCounts, FollowNotesTrashedRestoredAndArchivedWhileTheTrashOrTheArchiveShows)
{
    PageBed bed;
    const NoteOut a = NotesFakeService::note("a", "A", 1000020);
    const NoteOut b = NotesFakeService::note("b", "B", 1000010);
    bed.service.add(a);
    bed.service.add(b);
    bed.cacheList(QStringLiteral("all"), {a, b});   // what the client kept when All notes was read
    NotesPageModel &model = bed.make();
    runTask(model.loadNotes());
    ASSERT_EQ(model.notesIndex().sidebarCounts().all, 2);

    model.trash().moveToTrash({QStringLiteral("a")});
    model.showPlace({NoteScope::Kind::deleted, {}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return bed.service.notes["a"].deleted && model.trash().pendingTrashCount() == 0; }, 3000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return model.notesIndex().sidebarCounts().all == 1; }, 3000)) << model.notesIndex().sidebarCounts().all;

    ASSERT_TRUE(QTest::qWaitFor([&] { return model.notes().size() == 1; }, 3000));
    model.noteCommands().restoreFromTrash(model.notes().front());
    EXPECT_TRUE(QTest::qWaitFor([&] { return model.notesIndex().sidebarCounts().all == 2; }, 3000)) << model.notesIndex().sidebarCounts().all;

    model.showPlace({NoteScope::Kind::active, {}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.notes().size() == 2; }, 3000));
    model.noteCommands().setArchived(bed.service.notes["b"], true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bed.service.notes["b"].archived; }, 3000));
    model.showPlace({NoteScope::Kind::archived, {}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.notes().size() == 1 && !model.listLoading(); }, 3000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return model.notesIndex().sidebarCounts().all == 1; }, 3000)) << model.notesIndex().sidebarCounts().all;
}

// A note imported today and not changed since is no note of today: neither counted nor listed,
// and the open one leaves the list once its import time is known.
TEST(NotesSidebarCounts, TodayLeavesOutNotesOnlyImportedToday)
{
    PageBed bed;
    const Date now = Date::now();
    std::map<QString, Date> imported;
    bed.countsAsToday = [&imported](const QString &id, Date updatedAt, Date at) {
        if (!NoteDateWindows::contains(NoteDateWindow::today, updatedAt, at))
            return false;
        const auto found = imported.find(id);
        return found == imported.end() || updatedAt.secondsSince(found->second) > 0.001;
    };
    NoteOut edited = NotesFakeService::note("edited", "Edited", now.unixSeconds());
    NoteOut importedOnly = NotesFakeService::note("imported", "Imported", now.unixSeconds() - 1);
    bed.service.add(edited);
    bed.service.add(importedOnly);
    NotesPageModel &model = bed.make();
    model.showPlace({NoteScope::Kind::active, {}}, SmartScope::today);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.listedNotes().size() == 2; }, 3000));
    model.setSelection(QStringLiteral("imported"));
    EXPECT_EQ(model.notesIndex().sidebarCounts(now).today, 2);

    imported[QStringLiteral("imported")] = importedOnly.updatedAt;
    ASSERT_TRUE(bed.importActivityChanged);
    bed.importActivityChanged();
    EXPECT_EQ(model.notesIndex().sidebarCounts(now).today, 1);
    EXPECT_EQ(ids(model.listedNotes()), std::vector<QString>{"edited"});
    EXPECT_EQ(model.selection(), QStringLiteral("edited"));
}

// The counts follow every change of what notes carry at once, also for the notes only the index of
// all notes holds (the archive shows, so the list holds none of them): the index is not read again.
TEST(NotesSidebarCounts, FollowEveryCategoryChangeAtOnceBeforeTheIndexIsReadAgain)
{
    struct Road {
        const char *name;
        std::function<void(NotesPageModel &, CategoryBed &)> act;
        int uncategorized;
        std::map<QString, int> tags;
    };
    const std::vector<Road> roads{
        {"a category deleted", [](NotesPageModel &m, CategoryBed &b) { m.pageCategories().deleteCategory(b.category("c1")); }, 2,
         {{"home", 1}}},
        {"its deletion undone",
         [](NotesPageModel &m, CategoryBed &b) {
             m.pageCategories().deleteCategory(b.category("c1"));
             m.pageCategories().undoCategoryDeletion();
         },
         1, {{"work", 2}, {"home", 1}}},
        {"a note added from the assignments", [](NotesPageModel &m, CategoryBed &b) { m.pageCategories().categorizeNotes({b.service.notes["u"]}, b.category("c2")); },
         0, {{"work", 2}, {"home", 2}}},
        {"a note taken out", [](NotesPageModel &m, CategoryBed &b) { m.pageCategories().setCategory(b.category("c1"), QStringLiteral("a"), false); }, 2,
         {{"work", 1}, {"home", 1}}},
        {"a category renamed", [](NotesPageModel &m, CategoryBed &b) { m.pageCategories().renameCategory(b.category("c1"), QStringLiteral("Office")); },
         1, {{"office", 2}, {"home", 1}}},
    };
    for (const Road &road : roads) {
        SCOPED_TRACE(road.name);
        CategoryBed bed;
        NoteOut a = NotesFakeService::note("a", "A", 1000030, false, {QStringLiteral("work")});
        a.categoryIds = {QStringLiteral("c1")};
        NoteOut b = NotesFakeService::note("b", "B", 1000020, false, {QStringLiteral("work"), QStringLiteral("home")});
        b.categoryIds = {QStringLiteral("c1"), QStringLiteral("c2")};
        const NoteOut u = NotesFakeService::note("u", "U", 1000010);
        for (const NoteOut &n : {a, b, u})
            bed.service.add(n);
        NotesPageModel &model = bed.makeWith({{"c1", "Work"}, {"c2", "Home"}});
        model.showPlace({NoteScope::Kind::archived, {}});
        ASSERT_TRUE(QTest::qWaitFor([&] { return !model.listLoading() && model.notesIndex().notes().size() == 3; }, 3000));
        ASSERT_EQ(model.notesIndex().sidebarCounts().uncategorized, 1);
        const std::size_t reads = bed.service.listQueries.size();

        road.act(model, bed);
        EXPECT_EQ(model.notesIndex().sidebarCounts().uncategorized, road.uncategorized);
        EXPECT_EQ(model.notesIndex().sidebarCounts().all, 3);
        EXPECT_EQ(model.notesIndex().tagCounts(), road.tags);
        EXPECT_EQ(bed.service.listQueries.size(), reads) << "the counts came from a read of the service";
    }
}

TEST(NotesSelection, CommandsFollowThePlaceTheLockAndTheBusyFlag)
{
    CategoryBed bed;
    bed.service.add(NotesFakeService::note("a", "A", 10, true));
    bed.service.add(NotesFakeService::note("b", "B", 11));
    NoteOut locked = NotesFakeService::note("l", "L", 12, false, {}, true);
    bed.service.add(locked);
    NotesPageModel &model = bed.makeWith({{"c1", "Work"}});

    auto commands = model.selectionActions().selectionCommands({"a", "b"});
    EXPECT_EQ(commandIDs(NotesSelectionActions::arrangeSelectionCommands(commands)),
              (std::vector<QString>{"tags:Add tags…", "pin:Pin", "more:More actions", "|", "archive:Archive", "delete:Delete"}));
    EXPECT_EQ(command(commands, "copy").title, QStringLiteral("Copy as Markdown"));
    EXPECT_EQ(command(commands, "export").title, QStringLiteral("Export notes…"));
    ASSERT_EQ(command(commands, "tags").children.size(), 1u);
    EXPECT_EQ(command(commands, "tags").children[0].title, QStringLiteral("Work"));
    commands = model.selectionActions().selectionCommands({"a"});
    EXPECT_EQ(command(commands, "pin").title, QStringLiteral("Unpin"));
    EXPECT_EQ(command(commands, "copy").title, QStringLiteral("Copy"));
    EXPECT_EQ(command(commands, "export").title, QStringLiteral("Export note…"));

    // A locked note that is not unlocked: nothing that reads bodies.
    commands = model.selectionActions().selectionCommands({"a", "l"});
    for (const char *id : {"tags", "copy", "export", "duplicate"})
        EXPECT_FALSE(command(commands, id).enabled) << id;
    for (const char *id : {"pin", "archive", "delete"})
        EXPECT_TRUE(command(commands, id).enabled) << id;
    bed.unlocked.insert(QStringLiteral("l"));
    EXPECT_TRUE(command(model.selectionActions().selectionCommands({"a", "l"}), "copy").enabled);

    // Archive and trash places.
    NoteOut old = NotesFakeService::note("old", "Old", 9);
    old.archived = true;
    bed.service.add(old);
    model.showPlace({NoteScope::Kind::archived, {}});
    runTask(model.loadNotes());
    EXPECT_EQ(commandIDs(NotesSelectionActions::arrangeSelectionCommands(model.selectionActions().selectionCommands({"old"}))),
              (std::vector<QString>{"more:More actions", "|", "archive:Unarchive", "delete:Delete"}));
    bed.service.notes["old"].archived = false;
    bed.service.notes["old"].deleted = true;
    model.showPlace({NoteScope::Kind::deleted, {}});
    runTask(model.loadNotes());
    EXPECT_EQ(commandIDs(NotesSelectionActions::arrangeSelectionCommands(model.selectionActions().selectionCommands({"old"}))),
              (std::vector<QString>{"more:More actions", "|", "restore:Restore"}));
    EXPECT_TRUE(model.selectionActions().selectionCommands({"not-listed"}).empty());

    // A deleted category is no entry of "Add tags…" but still counts: with only that one the
    // command stays enabled and opens empty, while the store's list of categories in use is empty.
    model.showPlace({NoteScope::Kind::active, {}});
    runTask(model.loadNotes());
    ASSERT_TRUE(command(model.selectionActions().selectionCommands({"a", "b"}), "tags").enabled);
    bed.store->remove(bed.category(QStringLiteral("c1")));
    EXPECT_TRUE(bed.store->categories().empty());
    const NoteSelectionCommand tags = command(model.selectionActions().selectionCommands({"a", "b"}), "tags");
    EXPECT_TRUE(tags.children.empty());
    EXPECT_TRUE(tags.enabled);
}

TEST(NotesSelection, CopyJoinsTheBodiesAndALockedNoteStopsItWithANotice)
{
    CategoryBed bed;
    bed.service.add(NotesFakeService::note("a", "A", 10));
    bed.service.add(NotesFakeService::note("b", "B", 11));
    bed.service.add(NotesFakeService::note("c", "C", 12));
    bed.service.add(NotesFakeService::note("l", "L", 13, false, {}, true));
    NotesPageModel &model = bed.make();
    runTask(model.loadNotes());
    // The open note gives the editor's latest text, saved or not.
    model.setSelection(QStringLiteral("b"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.currentNote().has_value(); }));
    model.commitBody(QStringLiteral("# B\n\ntyped just now"), QStringLiteral("b"));

    model.selectionActions().copySelectedNotes(model.selectionActions().selectedNotes({"a", "b", "c"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.selectionActions().selectionBusy(); }));
    ASSERT_EQ(bed.copied.size(), 1u);
    // Listed newest first: c, b, a.
    EXPECT_EQ(bed.copied[0], QStringLiteral("# C\n\nbody of c\n\n---\n\n# B\n\ntyped just now\n\n---\n\n# A\n\nbody of a"));
    // The open note keeps its text after giving it.
    EXPECT_EQ(model.body(), QStringLiteral("# B\n\ntyped just now"));

    model.selectionActions().exportSelectedNotes(model.selectionActions().selectedNotes({"a"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.selectionActions().selectionBusy(); }));
    ASSERT_EQ(bed.savedFiles.size(), 1u);
    EXPECT_EQ(bed.savedFiles[0], std::make_pair(QStringLiteral("# A\n\nbody of a"), QStringLiteral("Notes.md")));

    model.selectionActions().copySelectedNotes(model.selectionActions().selectedNotes({"a", "l"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.selectionActions().selectionBusy(); }));
    EXPECT_EQ(bed.copied.size(), 1u);
    EXPECT_TRUE(model.selectionActions().selectionActionError());
    ASSERT_TRUE(model.notices().notice());
    EXPECT_TRUE(model.notices().notice()->message.startsWith(Strings::App::couldntFinishTheSelectionAction() + QLatin1Char(' ')));
}

TEST(NotesSelection, RunsOneNoteAfterAnotherStopsAtAFailureAndAtASignOut)
{
    CategoryBed bed;
    for (const char *id : {"a", "b", "c"})
        bed.service.add(NotesFakeService::note(QString::fromLatin1(id), QString::fromLatin1(id).toUpper(), 10 + id[0]));
    bed.service.add(NotesFakeService::note("l", "L", 5, false, {QStringLiteral("x")}, true));
    NotesPageModel &model = bed.makeWith({{"c1", "Work"}});
    bed.service.delayMs = 50;   // list reads suspend, so an action is seen running
    const auto pick = [&](std::vector<QString> ids) {
        std::vector<NoteOut> out;
        for (const QString &id : ids)
            out.push_back(bed.service.notes.at(id));
        return out;
    };

    // Pin all; a second action while the first runs does nothing.
    model.selectionActions().setListSelection({"a", "b", "c"});
    model.selectionActions().setNotesPinned(pick({"a", "b", "c"}), true);
    EXPECT_TRUE(model.selectionActions().selectionBusy());
    model.selectionActions().archiveNotes(pick({"a"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.selectionActions().selectionBusy(); }));
    for (const char *id : {"a", "b", "c"}) {
        EXPECT_TRUE(bed.service.notes[QString::fromLatin1(id)].pinned) << id;
        EXPECT_FALSE(bed.service.notes[QString::fromLatin1(id)].archived) << id;
    }
    EXPECT_EQ(model.selectionActions().listSelection().size(), 3);   // pinning keeps the selection
    EXPECT_FALSE(model.selectionActions().selectionActionError());

    // Duplicating stops at the locked note: the note before it is copied with its text and tags,
    // the one after it is not, and nothing is reloaded.
    const std::size_t before = bed.service.notes.size();
    model.selectionActions().duplicateNotes(pick({"a", "l", "b"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.selectionActions().selectionBusy(); }));
    EXPECT_EQ(bed.service.notes.size(), before + 1);
    EXPECT_TRUE(model.selectionActions().selectionActionError());
    ASSERT_TRUE(model.notices().notice());
    EXPECT_TRUE(model.notices().notice()->message.startsWith(Strings::App::couldntFinishTheSelectionAction() + QLatin1Char(' ')));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !bed.service.updates.empty(); }));
    EXPECT_EQ(QString::fromStdString(bed.service.updates.back().second["body_md"].get<std::string>()),
              QStringLiteral("# A\n\nbody of a"));
    EXPECT_FALSE(bed.service.notes.at(bed.service.updates.back().first).pinned);

    // A sign-out between two notes ends the action quietly: the rest untouched, nothing reported.
    model.notices().dismissNotice();
    model.selectionActions().setListSelection({"b", "c"});
    bed.service.onChange = [&bed](const QString &) { ++bed.generation; };
    model.selectionActions().archiveNotes(pick({"b", "c"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.selectionActions().selectionBusy(); }));
    EXPECT_TRUE(bed.service.notes["b"].archived);
    EXPECT_FALSE(bed.service.notes["c"].archived);
    EXPECT_EQ(model.selectionActions().listSelection().size(), 2);
    EXPECT_FALSE(model.notices().notice());
    bed.service.onChange = nullptr;

    // Archiving clears the selection and closes the open note that was archived.
    model.setSelection(QStringLiteral("a"));
    model.selectionActions().archiveNotes(pick({"a", "c"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.selectionActions().selectionBusy(); }));
    EXPECT_TRUE(bed.service.notes["a"].archived);
    EXPECT_TRUE(bed.service.notes["c"].archived);
    EXPECT_TRUE(model.selectionActions().listSelection().isEmpty());
    EXPECT_FALSE(model.selection());

    // From the archive the same command unarchives.
    model.showPlace({NoteScope::Kind::archived, {}});
    model.selectionActions().archiveNotes(pick({"a"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.selectionActions().selectionBusy(); }));
    EXPECT_FALSE(bed.service.notes["a"].archived);

    // Categorizing files every note at once, even while another action runs.
    model.selectionActions().setNotesPinned(pick({"a"}), false);
    ASSERT_TRUE(model.selectionActions().selectionBusy());
    model.pageCategories().categorizeNotes(pick({"a", "b"}), bed.category("c1"));
    ASSERT_EQ(bed.fake->categorized.size(), 2u);
    EXPECT_EQ(bed.fake->categorized[0].first, QStringLiteral("a"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.selectionActions().selectionBusy(); }));
}

// The sidebar's places are the four smart rows, then the categories' heading: each row has its
// symbol and title, carries its count from the first drawing (0 on a fresh page, the notes at
// hand while the pages are still read, every note once read) and opens its place when chosen.
TEST(NotesOrganizeWidgets, TheFourSmartRowsCarryTheirCountsAndOpenTheirPlaces)
{
    PageBed bed;
    std::vector<NoteOut> firstPage;
    for (int i = 0; i < 150; ++i) {
        NoteOut n = NotesFakeService::note(QStringLiteral("n%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("N"), 1000000 + i, i < 2);
        if (i < 10)
            n.categoryIds = {QStringLiteral("c1")};
        bed.service.add(n);
        if (i >= 50)
            firstPage.push_back(n);
    }
    bed.cacheList(QStringLiteral("all"), firstPage);
    bed.service.delayMs = 100;
    NotesPageModel &model = bed.make();
    NotesSidebar sidebar(model, [] { return std::vector<NoteCategoryOut>{}; });
    sidebar.render();
    QListWidget *list = sidebar.list();
    ASSERT_EQ(list->count(), 5);
    EXPECT_TRUE(list->item(4)->data(SidebarRowDelegate::headingRole).toBool()) << "a row between the smart rows and the categories";
    struct Row {
        const char *title;
        const char *symbol;
        NoteScope::Kind kind;
        SmartScope smart;
    };
    const Row rows[] = {{"All notes", "note.text", NoteScope::Kind::active, SmartScope::all},
                        {"Pinned", "pin", NoteScope::Kind::active, SmartScope::pinned},
                        {"Today", "sun.max", NoteScope::Kind::active, SmartScope::today},
                        {"Uncategorized", "doc", NoteScope::Kind::untagged, SmartScope::all}};
    const auto counts = [list] {
        QStringList out;
        for (int i = 0; i < 4; ++i)
            out << list->item(i)->data(SidebarRowDelegate::countRole).toString();
        return out;
    };
    for (int i = 0; i < 4; ++i) {
        QListWidgetItem *item = list->item(i);
        SCOPED_TRACE(rows[i].title);
        EXPECT_EQ(item->text(), QString::fromLatin1(rows[i].title));
        EXPECT_EQ(item->toolTip(), item->text());
        EXPECT_EQ(item->data(SidebarRowDelegate::symbolRole).toString(), QString::fromLatin1(rows[i].symbol));
    }
    // The cached first page is counted at once, while the other pages are still read.
    EXPECT_EQ(counts(), (QStringList{"100", "0", "0", "100"}));
    EXPECT_EQ(list->item(0)->data(Qt::AccessibleDescriptionRole).toString(), QStringLiteral("100 notes"));
    model.reloadNotes();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.notesIndex().sidebarCounts().all == 150; }, 5000));
    sidebar.render();
    EXPECT_EQ(counts(), (QStringList{"150", "2", "0", "140"}));
    EXPECT_EQ(list->item(1)->data(Qt::AccessibleDescriptionRole).toString(), QStringLiteral("2 notes"));
    {
        PageBed empty;
        empty.service.delayMs = 100;
        NotesSidebar fresh(empty.make(), [] { return std::vector<NoteCategoryOut>{}; });
        fresh.render();
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(fresh.list()->item(i)->data(SidebarRowDelegate::countRole).toString(), QStringLiteral("0")) << rows[i].title;
            EXPECT_EQ(fresh.list()->item(i)->data(Qt::AccessibleDescriptionRole).toString(), QStringLiteral("0 notes"));
        }
    }

    // Chosen with the keyboard, each row opens its place; the list keeps the keyboard.
    sidebar.resize(260, 500);
    sidebar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sidebar));
    list->setFocus();
    list->setCurrentRow(0);
    for (int i = 1; i < 4; ++i) {
        SCOPED_TRACE(rows[i].title);
        QTest::keyClick(list, Qt::Key_Down);
        EXPECT_EQ(model.scope().kind, rows[i].kind);
        EXPECT_EQ(model.smartScope(), rows[i].smart);
        EXPECT_TRUE(list->hasFocus());
    }
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(model.scope().kind, NoteScope::Kind::untagged) << "the heading is no place";
}

// The sidebar is headed by the page's title, "Notes", as a page header over the places.
TEST(NotesOrganizeWidgets, TheSidebarIsHeadedByThePagesTitle)
{
    PageBed bed;
    NotesPageModel &model = bed.make();
    NotesSidebar sidebar(model, [] { return std::vector<NoteCategoryOut>{}; });
    sidebar.resize(240, 500);
    sidebar.show();
    QApplication::processEvents();
    AppSidebarHeader *header = sidebar.header();
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->titleLabel()->text(), QStringLiteral("Notes"));
    EXPECT_EQ(header->layout()->contentsMargins(), sidebarHeaderPadding(SidebarHeaderRole::app, true));
    EXPECT_EQ(header->geometry().topLeft(), QPoint(0, 0));
    EXPECT_EQ(header->width(), sidebar.width());
    EXPECT_GE(sidebar.list()->geometry().top(), header->geometry().bottom());
}

// The sidebar is drawn again on every change of the list (a reload every 30 seconds); where the
// person scrolled it stays, and it comes back when the page is made again in this run.
TEST(NotesOrganizeWidgets, TheSidebarKeepsItsScrollThroughRedrawsAndRemembersIt)
{
    SessionScrollMemory::setSharedOwner([] { return std::optional<QString>(QStringLiteral("account-a:0")); });
    CategoryBed bed;
    bed.service.add(NotesFakeService::note("a", "A", 10));
    NotesPageModel &model = bed.makeWith({});
    for (int i = 0; i < 40; ++i)
        bed.fake->add(QStringLiteral("c%1").arg(i), QStringLiteral("Category %1").arg(i, 2, 10, QLatin1Char('0')));
    bed.store->reloadFromCache();
    int value = 0;
    {
        NotesSidebar sidebar(model, [&bed] { return bed.store->categories(); });
        sidebar.resize(220, 300);
        sidebar.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&sidebar));
        sidebar.render();
        EXPECT_EQ(sidebar.list()->item(0)->data(Qt::AccessibleDescriptionRole).toString(), QStringLiteral("1 note"));
        EXPECT_EQ(sidebar.list()->item(1)->data(Qt::AccessibleDescriptionRole).toString(), QStringLiteral("0 notes"));
        QScrollBar *bar = sidebar.list()->verticalScrollBar();
        ASSERT_GT(bar->maximum(), 0);
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
        QTest::qWait(20);
        value = bar->value();
        ASSERT_GT(value, 0);
        runTask(model.loadNotes());
        QTest::qWait(30);
        EXPECT_EQ(bar->value(), value) << "a redraw took the sidebar back to the top";
    }
    NotesSidebar again(model, [&bed] { return bed.store->categories(); });
    again.resize(220, 300);
    again.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&again));
    EXPECT_TRUE(QTest::qWaitFor([&] { return again.list()->verticalScrollBar()->value() == value; }, 1000))
        << again.list()->verticalScrollBar()->value();
    SessionScrollMemory::setSharedOwner([] { return std::optional<QString>(); });
}

// Each save of the note being typed draws the sidebar again. Its rows stay the same objects and
// its current row stays where it is (a list announces a new current row as the focus, wherever
// the keyboard is), while the counts and the categories still follow.
TEST(NotesOrganizeWidgets, RedrawsLeaveTheCurrentRowAndTheKeyboardWhereTheyAre)
{
    CategoryBed bed;
    bed.service.add(NotesFakeService::note("a", "A", 10));
    NotesPageModel &model = bed.makeWith({{"c1", "Work"}});
    QWidget window;
    auto *row = new QHBoxLayout(&window);
    auto *sidebar = new NotesSidebar(model, [&bed] { return bed.store->categories(); }, &window);
    auto *typing = new QLineEdit(&window);
    row->addWidget(sidebar);
    row->addWidget(typing);
    window.resize(600, 500);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    typing->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return typing->hasFocus(); }, 1000));
    sidebar->render();
    QListWidget *list = sidebar->list();
    const auto rows = [list] {
        std::vector<QListWidgetItem *> out;
        for (int i = 0; i < list->count(); ++i)
            out.push_back(list->item(i));
        return out;
    };
    QListWidgetItem *allNotes = list->item(0);
    ASSERT_EQ(list->currentItem(), allNotes);
    const std::vector<QListWidgetItem *> before = rows();
    QWidget *header = list->itemWidget(list->item(4));
    ASSERT_NE(header, nullptr);
    int moves = 0;
    QObject::connect(list->selectionModel(), &QItemSelectionModel::currentChanged, [&moves] { ++moves; });

    // Saves of the note: the list is read again; a new note changes the counts.
    bed.service.add(NotesFakeService::note("b", "B", 11));
    runTask(model.loadNotes());
    QTest::qWait(20);
    sidebar->render();
    EXPECT_EQ(moves, 0);
    EXPECT_EQ(rows(), before) << "the rows were made anew";
    EXPECT_EQ(list->itemWidget(list->item(4)), header);
    EXPECT_EQ(allNotes->data(Qt::AccessibleDescriptionRole).toString(), QStringLiteral("2 notes"));
    EXPECT_TRUE(allNotes->isSelected());

    // A category made meanwhile gets its row; the current row stays.
    bed.fake->add(QStringLiteral("c2"), QStringLiteral("Home"));
    bed.store->reloadFromCache();
    sidebar->render();
    EXPECT_EQ(moves, 0);
    EXPECT_EQ(list->currentItem(), allNotes);
    EXPECT_EQ(list->count(), 7);
    ASSERT_NE(sidebar->categoryItem(QStringLiteral("c2")), nullptr);
    EXPECT_EQ(sidebar->categoryItem(QStringLiteral("c2"))->text(), QStringLiteral("Home"));
    EXPECT_TRUE(typing->hasFocus());

    // Another place shown moves it, once; the next redraw leaves it.
    model.showPlace({NoteScope::Kind::tag, QStringLiteral("c1")});
    runTask(model.loadNotes());
    QTest::qWait(20);
    sidebar->render();
    EXPECT_EQ(list->currentItem(), sidebar->categoryItem(QStringLiteral("c1")));
    EXPECT_EQ(moves, 1);
    sidebar->render();
    EXPECT_EQ(moves, 1);
    EXPECT_TRUE(typing->hasFocus());
}

TEST(NotesOrganizeWidgets, FilterSelectionAndRenameThroughTheWidgets)
{
    CategoryBed bed;
    bed.service.add(NotesFakeService::note("a", "A", 10, false, {QStringLiteral("work")}));
    bed.service.add(NotesFakeService::note("b", "B", 11, false, {QStringLiteral("home")}));
    bed.service.add(NotesFakeService::note("c", "C", 12, false, {QStringLiteral("work")}));
    NotesPageModel &model = bed.makeWith({{"c1", "Work"}, {"c2", "Home"}});
    QWidget page;
    auto *row = new QHBoxLayout(&page);
    auto *sidebar = new NotesSidebar(model, [&bed] { return bed.store->categories(); }, &page);
    auto *list = new NotesListColumn(model, &page);
    auto *summary = new ListSelectionSummary(&page);
    row->addWidget(sidebar);
    row->addWidget(list);
    row->addWidget(summary);
    page.resize(1000, 600);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));

    // The filter popover lists the categories by name; choosing one narrows the list.
    list->filterButton()->click();
    NoteTagPicker *picker = list->filterPicker();
    ASSERT_TRUE(picker);
    auto *work = picker->findChild<QWidget *>(QStringLiteral("ostrel.note-filter.tag.work"));
    ASSERT_TRUE(work);
    auto *workRow = work->findChild<QAbstractButton *>();
    ASSERT_TRUE(workRow);
    EXPECT_EQ(workRow->accessibleName(), QStringLiteral("Work"));
    workRow->click();
    auto *dates = picker->findChild<DetailCommandMenu *>(QStringLiteral("ostrel.note-filter.updated"));
    ASSERT_TRUE(dates);
    for (const Command &c : dates->commands())
        if (c.id == QLatin1String("month"))
            c.action();
    // The popover follows the page: the chosen category is ticked now.
    work = picker->findChild<QWidget *>(QStringLiteral("ostrel.note-filter.tag.work"));
    ASSERT_TRUE(work);
    EXPECT_TRUE(work->findChild<QAbstractButton *>()->isChecked());
    picker->window()->close();
    EXPECT_EQ(model.filter().tags, std::vector<QString>{"work"});
    EXPECT_EQ(model.filter().date, NoteDateWindow::month);
    EXPECT_EQ(list->filterButton()->tone(), ActionTone::active);
    // The sidebar taking the focus chooses no place (that would empty the filter).
    QTest::qWait(20);
    sidebar->list()->setFocus();
    QTest::qWait(20);
    EXPECT_EQ(model.filter().tags, std::vector<QString>{"work"});
    // The tokens are the list's scope summary: a chip per filter, each with its remove button.
    auto *scopeSummary = list->filterTokens()->findChild<SidebarScopeSummary *>();
    ASSERT_TRUE(scopeSummary);
    EXPECT_EQ(scopeSummary->chipCount(), 2);
    auto *chip = scopeSummary->findChild<QWidget *>(QStringLiteral("ostrel.filter.category:work"));
    ASSERT_TRUE(chip);
    EXPECT_TRUE(chip->isVisible());
    auto *remove = chip->findChild<QAbstractButton *>();
    ASSERT_TRUE(remove);
    EXPECT_EQ(remove->toolTip(), QStringLiteral("Remove filter: Work"));
    QTest::mouseClick(remove, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.filter().tags.empty(); }));
    EXPECT_EQ(model.filter().date, NoteDateWindow::month);   // the date's own token stays
    model.listFilter().clearFilter();
    EXPECT_EQ(list->filterButton()->tone(), ActionTone::neutral);

    // Ctrl adds a row to the selection: the open note stays, the summary offers the commands.
    QListWidget *rows = list->list();
    ASSERT_EQ(rows->count(), 3);   // no pinned notes: no headings
    const auto click = [&](const char *id, Qt::KeyboardModifiers modifiers) {
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, modifiers, rows->visualItemRect(list->rowItem(QString::fromLatin1(id))).center());
    };
    click("c", Qt::NoModifier);
    ASSERT_EQ(model.selection(), QStringLiteral("c"));
    click("a", Qt::ControlModifier);
    EXPECT_EQ(model.selectionActions().listSelection(), (QStringList{"c", "a"}));
    EXPECT_EQ(model.selection(), QStringLiteral("c"));
    showNoteSelection(*summary, model);
    EXPECT_EQ(summary->title(), QStringLiteral("2 notes selected"));
    // Menus for the categories and "More actions", buttons for the rest, Delete in the warning tone.
    QStringList entries;
    for (QWidget *w : summary->entryWidgets()) {
        const QString id = w->objectName().mid(QStringLiteral("listSelectionAction-").size());
        entries << (qobject_cast<DetailCommandMenu *>(w) ? QStringLiteral("menu:") : qobject_cast<DetailActionButton *>(w) ? QStringLiteral("button:") : QStringLiteral("line:")) + id;
    }
    EXPECT_EQ(entries, (QStringList{"menu:tags", "button:pin", "menu:more", "line:", "button:archive", "button:delete"}));
    auto *tagsMenu = summary->findChild<DetailCommandMenu *>(QStringLiteral("listSelectionAction-tags"));
    ASSERT_TRUE(tagsMenu);
    QStringList tagTitles;
    for (const Command &c : tagsMenu->commands())
        tagTitles << c.title;
    EXPECT_EQ(tagTitles, (QStringList{"Home", "Work"}));   // the store keeps them by name
    auto *more = summary->findChild<DetailCommandMenu *>(QStringLiteral("listSelectionAction-more"));
    ASSERT_TRUE(more);
    QStringList moreIDs;
    for (const Command &c : more->commands())
        moreIDs << (c.separator ? QStringLiteral("-") : c.id);
    EXPECT_EQ(moreIDs, (QStringList{"pin", "tags", "-", "copy", "export", "duplicate", "-", "archive", "delete"}));
    auto *pin = summary->findChild<DetailActionButton *>(QStringLiteral("listSelectionAction-pin"));
    ASSERT_TRUE(pin);
    EXPECT_EQ(pin->title(), QStringLiteral("Pin"));
    QTest::mouseClick(pin, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bed.service.notes["a"].pinned && bed.service.notes["c"].pinned; }));
    EXPECT_FALSE(bed.service.notes["b"].pinned);
    // Pinned notes come first under their heading; the heading is no note.
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows->count() == 5; }));
    EXPECT_EQ(list->rowIDs(), (QStringList{"c", "a", "b"}));
    EXPECT_FALSE(rows->item(0)->flags() & Qt::ItemIsSelectable);
    EXPECT_EQ(rows->item(3)->text(), QStringLiteral("Notes"));
    // The pane's close button ends the multi-selection.
    ASSERT_EQ(model.selectionActions().listSelection().size(), 2);
    showNoteSelection(*summary, model);
    auto *clear = summary->findChild<QAbstractButton *>(QStringLiteral("listSelectionClear"));
    ASSERT_TRUE(clear);
    QTest::mouseClick(clear, Qt::LeftButton);
    EXPECT_TRUE(model.selectionActions().listSelection().isEmpty());
    click("b", Qt::NoModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.selectionActions().listSelection().isEmpty(); }));

    // A category row opens its place; Return there renames it in place.
    QListWidget *places = sidebar->list();
    QListWidgetItem *home = sidebar->categoryItem(QStringLiteral("c2"));
    ASSERT_TRUE(home);
    QTest::mouseClick(places->viewport(), Qt::LeftButton, {}, places->visualItemRect(home).center());
    ASSERT_EQ(model.scope(), (NoteScope{NoteScope::Kind::tag, QStringLiteral("c2")}));
    QTest::qWait(50);
    places->setFocus();
    QTest::keyClick(places, Qt::Key_Return);
    auto *editor = places->viewport()->findChild<QLineEdit *>();
    ASSERT_TRUE(editor);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("Household"));
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bed.category("c2").name == QStringLiteral("Household"); }));
    // A double click on the row renames it in place too; Escape leaves the name.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !places->viewport()->findChild<QLineEdit *>(); }));
    QTest::mouseDClick(places->viewport(), Qt::LeftButton, {}, places->visualItemRect(sidebar->categoryItem(QStringLiteral("c2"))).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return places->viewport()->findChild<QLineEdit *>() != nullptr; })) << "no field on a double click";
    QTest::keyClick(places->viewport()->findChild<QLineEdit *>(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !places->viewport()->findChild<QLineEdit *>(); }));
    EXPECT_EQ(bed.category("c2").name, QStringLiteral("Household"));

    // A taken name is refused in the row, and the category keeps its name.
    QTest::qWait(50);
    sidebar->startRenaming(QStringLiteral("c2"));
    editor = places->viewport()->findChild<QLineEdit *>();
    ASSERT_TRUE(editor);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("work"));
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sidebar->categoryError()->isVisible(); }));
    EXPECT_EQ(bed.category("c2").name, QStringLiteral("Household"));
    // The refused name stays in the row's field to be corrected; Escape gives up and takes the
    // reason away with it.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        editor = qobject_cast<QLineEdit *>(places->indexWidget(places->model()->index(places->row(sidebar->categoryItem(QStringLiteral("c2"))), 0)));
        return editor && editor->text() == QStringLiteral("work");
    }));
    // The reason stands under the row's field, inside the row, which grows to hold it; the field
    // says it too.
    const int plainHeight = places->visualItemRect(sidebar->categoryItem(QStringLiteral("c1"))).height();
    QApplication::processEvents();
    const QRect refusedRow = places->visualItemRect(sidebar->categoryItem(QStringLiteral("c2")));
    const QRect reason = sidebar->categoryError()->geometry();
    EXPECT_EQ(sidebar->categoryError()->parentWidget(), places->viewport());
    EXPECT_TRUE(refusedRow.contains(reason)) << "the reason is not under its row";
    EXPECT_GE(reason.top(), editor->geometry().bottom()) << "the reason covers the field";
    EXPECT_GE(refusedRow.height(), plainHeight + reason.height());
    EXPECT_EQ(editor->accessibleDescription(), sidebar->categoryError()->text());
    QTest::keyClick(editor, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sidebar->categoryError()->isVisible(); }));
    EXPECT_EQ(sidebar->categoryItem(QStringLiteral("c2"))->text(), QStringLiteral("Household"));
    EXPECT_EQ(places->visualItemRect(sidebar->categoryItem(QStringLiteral("c2"))).height(), plainHeight) << "the row kept the reason's room";
    // Blanks and a leading "#" around the same name are no rename.
    QTest::qWait(50);
    sidebar->startRenaming(QStringLiteral("c2"));
    editor = places->viewport()->findChild<QLineEdit *>();
    ASSERT_TRUE(editor);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("  #Household "));
    const int queued = bed.fake->changesQueued;
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::qWait(50);
    EXPECT_EQ(bed.fake->changesQueued, queued) << "the same name sent again";
    EXPECT_FALSE(sidebar->categoryError()->isVisible());
    EXPECT_EQ(sidebar->categoryItem(QStringLiteral("c2"))->text(), QStringLiteral("Household"));

    // The field names what it takes; after a refusal, typing one character takes the reason away.
    QTest::qWait(50);
    sidebar->startRenaming(QStringLiteral("c2"));
    editor = places->viewport()->findChild<QLineEdit *>();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->placeholderText(), QStringLiteral("Category name"));
    EXPECT_EQ(editor->accessibleName(), QStringLiteral("Category name"));
    {
        // The field is drawn in the row's own title type, not the list's default.
        const QModelIndex row = places->model()->index(places->row(sidebar->categoryItem(QStringLiteral("c2"))), 0);
        const QFont title = Typography::font(13, places->selectionModel()->isSelected(row) ? QFont::DemiBold : QFont::Medium);
        EXPECT_EQ(editor->font().weight(), title.weight());
        EXPECT_EQ(editor->font().pointSizeF(), title.pointSizeF());
        EXPECT_EQ(editor->font().pixelSize(), title.pixelSize());
    }
    {
        // With the interface contrast raised the name is drawn heavier, as the row's title is.
        const int plain = editor->font().weight();
        QTest::keyClick(editor, Qt::Key_Escape);
        AppContrast::shared().setAmount(1);
        QTest::qWait(50);
        sidebar->startRenaming(QStringLiteral("c2"));
        QLineEdit *raised = places->viewport()->findChild<QLineEdit *>();
        ASSERT_TRUE(raised);
        EXPECT_GT(raised->font().weight(), plain);
        QTest::keyClick(raised, Qt::Key_Escape);
        AppContrast::shared().setAmount(0);
        QTest::qWait(50);
        sidebar->startRenaming(QStringLiteral("c2"));
        editor = places->viewport()->findChild<QLineEdit *>();
        ASSERT_TRUE(editor);
    }
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("work"));
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sidebar->categoryError()->isVisible(); }));
    EXPECT_EQ(sidebar->categoryError()->palette().color(sidebar->categoryError()->foregroundRole()),
              SystemAppearance::readableColor(AppearanceMonitor::shared().current(), DynamicColor::system(SystemColor::red)));
    // A switch of appearance while the reason shows gives it that appearance's red.
    for (const bool dark : {true, false}) {
        AppearanceMonitor::shared().setOverride(Appearance::named(dark, false));
        EXPECT_EQ(sidebar->categoryError()->palette().color(sidebar->categoryError()->foregroundRole()),
                  SystemAppearance::readableColor(Appearance::named(dark, false), DynamicColor::system(SystemColor::red)))
            << dark;
    }
    AppearanceMonitor::shared().setOverride(std::nullopt);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        editor = qobject_cast<QLineEdit *>(places->indexWidget(places->model()->index(places->row(sidebar->categoryItem(QStringLiteral("c2"))), 0)));
        return editor && editor->text() == QStringLiteral("work");
    }));
    EXPECT_TRUE(sidebar->categoryError()->isVisible()) << "the refused name put back in the field cleared the reason";
    QTest::keyClicks(editor, QStringLiteral("s"));
    EXPECT_FALSE(sidebar->categoryError()->isVisible());
    QTest::keyClick(editor, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !places->viewport()->findChild<QLineEdit *>(); }));
    EXPECT_EQ(bed.category("c2").name, QStringLiteral("Household"));

    // Deleting asks first; the answer decides.
    int asked = 0;
    bool answer = false;
    sidebar->setPrompts({[&](QWidget *, const NoteCategoryOut &, std::function<void()> confirm) {
                             ++asked;
                             if (answer)
                                 confirm();
                         }});
    sidebar->confirmDeletion(bed.category("c2"));
    EXPECT_EQ(bed.store->categories().size(), 2u);
    answer = true;
    sidebar->confirmDeletion(bed.category("c2"));
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(bed.store->categories().size(), 1u);
    EXPECT_EQ(model.scope().kind, NoteScope::Kind::active);
}

} // namespace
} // namespace ostrel::test

namespace ostrel::test {
namespace {

// A screen reader's user renames a category from its row's own action, as a double click does;
// other rows have no such action, and on a disabled list it does nothing.
TEST(NotesOrganizeWidgets, ACategoryRowOffersRenameToAssistiveTechnology)
{
    CategoryBed bed;
    bed.service.add(NotesFakeService::note("a", "A", 10, false, {QStringLiteral("work")}));
    NotesPageModel &model = bed.makeWith({{"c1", "Work"}, {"c2", "Home"}});
    QWidget page;
    auto *row = new QHBoxLayout(&page);
    auto *sidebar = new NotesSidebar(model, [&bed] { return bed.store->categories(); }, &page);
    row->addWidget(sidebar);
    page.resize(400, 600);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    QListWidget *places = sidebar->list();
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(places);
    ASSERT_TRUE(list);
    const auto rowOf = [&](QListWidgetItem *item) { return list->child(places->row(item)); };
    const QString rename = QStringLiteral("Rename category");

    QAccessibleInterface *allNotes = rowOf(places->item(0));
    ASSERT_TRUE(allNotes && allNotes->actionInterface());
    EXPECT_FALSE(allNotes->actionInterface()->actionNames().contains(rename));
    // Nor the "Categories" heading: it is no category.
    int headings = 0;
    for (int i = 0; i < places->count(); ++i) {
        if (!places->item(i)->data(SidebarRowDelegate::headingRole).toBool())
            continue;
        ++headings;
        QAccessibleInterface *heading = rowOf(places->item(i));
        ASSERT_TRUE(heading);
        EXPECT_TRUE(!heading->actionInterface() || !heading->actionInterface()->actionNames().contains(rename)) << i;
    }
    EXPECT_GT(headings, 0);

    QListWidgetItem *home = sidebar->categoryItem(QStringLiteral("c2"));
    ASSERT_TRUE(home);
    QAccessibleInterface *homeRow = rowOf(home);
    ASSERT_TRUE(homeRow && homeRow->actionInterface());
    EXPECT_EQ(homeRow->text(QAccessible::Name), QStringLiteral("Home"));
    ASSERT_TRUE(homeRow->actionInterface()->actionNames().contains(rename));

    places->setEnabled(false);
    homeRow->actionInterface()->doAction(rename);
    QTest::qWait(20);
    EXPECT_FALSE(places->viewport()->findChild<QLineEdit *>()) << "renaming on a disabled list";
    places->setEnabled(true);
    homeRow = rowOf(sidebar->categoryItem(QStringLiteral("c2")));
    ASSERT_TRUE(homeRow && homeRow->actionInterface());
    homeRow->actionInterface()->doAction(rename);
    auto *editor = places->viewport()->findChild<QLineEdit *>();
    ASSERT_TRUE(editor) << "no field from the row's action";
    EXPECT_EQ(editor->text(), QStringLiteral("Home"));
    QTest::keyClick(editor, Qt::Key_Escape);
}

// A note opened from elsewhere (quick open, a link) while a category that lacks it is in view:
// the note opens and the list shows All notes, rather than the category's first note staying.
TEST(NotesCategories, ANoteOpenedFromElsewhereShowsWhenTheCategoryInViewLacksIt)
{
    CategoryBed bed;
    bed.service.add(NotesFakeService::note(QStringLiteral("t1"), QStringLiteral("Tomato soup"), 2000000));
    bed.service.notes[QStringLiteral("t1")].categoryIds = {QStringLiteral("c1")};
    bed.service.add(NotesFakeService::note(QStringLiteral("p1"), QStringLiteral("Pesto pasta"), 2000100));
    bed.service.notes[QStringLiteral("p1")].categoryIds = {QStringLiteral("c2")};
    NotesPageModel &model = bed.makeWith({{"c1", "Recipes"}, {"c2", "import"}});
    const NoteScope recipes{NoteScope::Kind::tag, QStringLiteral("c1")};
    const auto openInRecipes = [&](const QString &id) {
        model.showPlace(recipes);
        runTask(model.loadNotes());
        model.setSelection(QStringLiteral("t1"));
        model.revealNote(id);
        ASSERT_TRUE(QTest::qWaitFor([&] { return model.currentNote() && model.currentNote()->id == id; }, 5000));
        runTask(model.loadNotes());
    };

    // In the category's list already: it stays in view.
    ASSERT_NO_FATAL_FAILURE(openInRecipes(QStringLiteral("t1")));
    EXPECT_EQ(model.scope(), recipes);
    EXPECT_EQ(model.selection(), QStringLiteral("t1"));

    // In another category: the note opens over All notes, and stays open after the list's read.
    ASSERT_NO_FATAL_FAILURE(openInRecipes(QStringLiteral("p1")));
    EXPECT_EQ(model.scope().kind, NoteScope::Kind::active);
    EXPECT_EQ(model.selection(), QStringLiteral("p1"));

    // Not in the list read before (made since): the same once the note itself has been read.
    model.showPlace(recipes);
    runTask(model.loadNotes());
    model.setSelection(QStringLiteral("t1"));
    bed.service.add(NotesFakeService::note(QStringLiteral("p2"), QStringLiteral("Pesto bread"), 2000200));
    bed.service.notes[QStringLiteral("p2")].categoryIds = {QStringLiteral("c2")};
    model.revealNote(QStringLiteral("p2"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.scope().kind == NoteScope::Kind::active; }, 5000));
    runTask(model.loadNotes());
    EXPECT_EQ(model.selection(), QStringLiteral("p2"));
}

// Opened from elsewhere while the archive or the trash is in view: a note kept there stays in
// that list; any other note opens over All notes rather than beside a list that lacks it.
TEST(NotesCategories, ANoteOpenedFromElsewhereLeavesAnArchiveOrTrashThatLacksIt)
{
    CategoryBed bed;
    bed.service.add(NotesFakeService::note(QStringLiteral("a1"), QStringLiteral("Active note"), 2000000));
    bed.service.add(NotesFakeService::note(QStringLiteral("r1"), QStringLiteral("Archived note"), 2000100));
    bed.service.notes[QStringLiteral("r1")].archived = true;
    bed.service.add(NotesFakeService::note(QStringLiteral("d1"), QStringLiteral("Deleted note"), 2000200));
    bed.service.notes[QStringLiteral("d1")].deleted = true;
    NotesPageModel &model = bed.makeWith({});
    const NoteScope archived{NoteScope::Kind::archived, {}};
    const NoteScope trash{NoteScope::Kind::deleted, {}};
    const struct {
        NoteScope shown;
        QString opened;
        NoteScope::Kind expected;
    } cases[] = {
        {trash, QStringLiteral("a1"), NoteScope::Kind::active},
        {archived, QStringLiteral("a1"), NoteScope::Kind::active},
        {trash, QStringLiteral("d1"), NoteScope::Kind::deleted},
        {archived, QStringLiteral("r1"), NoteScope::Kind::archived},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.opened.toStdString() + " from " + std::to_string(int(c.shown.kind)));
        model.showPlace(c.shown);
        runTask(model.loadNotes());
        model.setSelection(std::nullopt);
        model.revealNote(c.opened);
        ASSERT_TRUE(QTest::qWaitFor([&] { return model.currentNote() && model.currentNote()->id == c.opened; }, 5000));
        runTask(model.loadNotes());
        EXPECT_EQ(model.scope().kind, c.expected);
        EXPECT_EQ(model.selection(), c.opened);
    }
}

TEST(NoteActions, TheMenuFollowsTheOpenNoteItsLockAndThePlace)
{
    CategoryBed bed;
    bed.service.add(NotesFakeService::note("a", "A", 10, true));
    bed.service.add(NotesFakeService::note("l", "L", 12, false, {}, true));
    bed.unlocked.insert(QStringLiteral("l"));
    NotesPageModel &model = bed.makeWith({});
    int histories = 0;
    std::vector<bool> exports;
    const auto hooks = [&] {
        NoteActionHooks h;
        h.showHistory = [&] { ++histories; };
        h.exportNote = [&](bool plain) { exports.push_back(plain); };
        return h;
    };
    const std::vector<QString> always{"Version history:Version history", "Export as Markdown…:Export as Markdown…",
                                      "Export as plain text…:Export as plain text…"};
    EXPECT_EQ(commandIDs(model.noteCommands().noteActionCommands({}, hooks())), always);

    model.setSelection(QStringLiteral("a"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.currentNote() && model.currentNote()->id == "a"; }));
    auto commands = model.noteCommands().noteActionCommands(QStringLiteral("body"), hooks());
    EXPECT_EQ(commandIDs(commands),
              (std::vector<QString>{"pin:Unpin", "Duplicate note:Duplicate note", "lock:Lock note", always[0], always[1], always[2], "|",
                                    "archive:Archive", "Delete:Delete"}));
    EXPECT_EQ(command(commands, "archive").icon, QStringLiteral("archivebox"));
    EXPECT_TRUE(command(commands, "Duplicate note").enabled);
    command(commands, "Export as plain text…").run();
    command(commands, "Export as Markdown…").run();
    command(commands, "Version history").run();
    EXPECT_EQ(exports, (std::vector<bool>{true, false}));
    EXPECT_EQ(histories, 1);

    // A locked note: no duplicate, and relocking only ends the unlock window here.
    model.setSelection(QStringLiteral("l"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.currentNote() && model.currentNote()->id == "l"; }));
    commands = model.noteCommands().noteActionCommands({}, hooks());
    EXPECT_FALSE(command(commands, "Duplicate note").enabled);
    EXPECT_EQ(command(commands, "lock").title, QStringLiteral("Lock now"));
    const auto patchesBefore = bed.service.patches.size();
    command(commands, "lock").run();
    EXPECT_EQ(bed.relocked, (std::vector<QString>{"l"}));
    QTest::qWait(50);
    EXPECT_EQ(bed.service.patches.size(), patchesBefore);

    // The archive reads Unarchive with the arrow; the trash ends with Restore alone.
    model.showPlace({NoteScope::Kind::archived, {}});
    commands = model.noteCommands().noteActionCommands({}, hooks());
    ASSERT_TRUE(model.currentNote());
    EXPECT_EQ(command(commands, "archive").title, QStringLiteral("Unarchive"));
    EXPECT_EQ(command(commands, "archive").icon, QStringLiteral("arrow.uturn.backward"));
    model.showPlace({NoteScope::Kind::deleted, {}});
    commands = model.noteCommands().noteActionCommands({}, hooks());
    ASSERT_TRUE(model.currentNote());
    EXPECT_EQ(commandIDs(commands).back(), QStringLiteral("Restore:Restore"));
    for (const auto &c : commands)
        EXPECT_TRUE(c.id != "archive" && c.id != "Delete") << c.id.toStdString();
}

// Pinning, archiving, restoring and deleting for good say nothing when the service refuses: the
// list read after each shows the note as it is.
TEST(NoteActions, RefusedPinsArchivesRestoresAndPermanentDeletionsShowNoNotice)
{
    PageBed bed;
    bed.service.add(NotesFakeService::note("a", "A", 10));
    NoteOut trashed = NotesFakeService::note("t", "T", 11);
    trashed.deleted = true;
    bed.service.add(trashed);
    NotesPageModel &model = bed.make();
    runTask(model.loadNotes());
    model.setSelection(QStringLiteral("a"));
    bed.service.refuseChanges = true;
    const struct {
        const char *name;
        std::function<QCoro::Task<>()> run;
    } cases[] = {
        {"pin", [&] { return model.noteCommands().setPinned(QStringLiteral("a"), true); }},
        {"archive", [&] { return model.noteCommands().archive(QStringLiteral("a"), true); }},
        {"restore", [&] { return model.noteCommands().restore(QStringLiteral("t")); }},
        {"delete for good", [&] { return model.noteCommands().deletePermanently(QStringLiteral("t")); }},
    };
    for (const auto &c : cases) {
        const auto reads = bed.service.listQueries.size();
        runTask(c.run());
        EXPECT_FALSE(model.notices().notice()) << c.name << ": " << model.notices().notice()->message.toStdString();
        EXPECT_GT(bed.service.listQueries.size(), reads) << c.name << ": the list was not read again";
    }
    EXPECT_FALSE(bed.service.notes.at(QStringLiteral("a")).pinned);
    EXPECT_FALSE(bed.service.notes.at(QStringLiteral("a")).archived);
    EXPECT_TRUE(bed.service.notes.at(QStringLiteral("t")).deleted);
}

} // namespace
} // namespace ostrel::test
