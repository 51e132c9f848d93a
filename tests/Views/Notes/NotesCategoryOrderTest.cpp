// The order of the sidebar's categories (sorts, the person's own order, moves with undo, kept per
// account) and the sheet that files existing notes into a category.

#include "NotesPageBed.h"
#include "tests/Views/RealDrag.h"
#include "tests/support/accessibility/AccessibilityWalk.h"

#include "Ostrel/Notes/NoteCategoryAssignSheet.h"
#include "Ostrel/Notes/NoteCategoryEmptyState.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/ContrastForeground.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/Dialogs.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/QuietControls.h"
#include "Ostrel/Notes/NotesSidebar.h"
#include "Ostrel/Design/SidebarRowDelegate.h"
#include "Ostrel/Design/OrganizerDrag.h"
#include "Ostrel/Design/OrganizerOrdering.h"
#include "Ostrel/Design/Typography.h"
#include "OstrelKit/Base/Coro.h"

#include <QtGui/QAccessible>
#include <QtGui/QAction>
#include <QtCore/QMimeData>
#include <QtGui/QFontInfo>
#include <QtGui/QFontMetrics>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtGui/QUndoStack>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtCore/QTimer>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtCore/QPointer>
#include <gtest/gtest.h>

namespace ostrel::test {
namespace {

OrganizerItem orderItem(const QString &id, std::optional<QString> name = std::nullopt, double updated = -1)
{
    OrganizerItem item{id, name.value_or(id)};
    if (updated >= 0)
        item.updated = item.created = Date::fromUnixSeconds(updated);
    return item;
}

std::vector<QString> orderIDs(const std::vector<OrganizerItem> &items)
{
    std::vector<QString> out;
    for (const auto &i : items)
        out.push_back(i.id);
    return out;
}

TEST(OrganizerOrdering, ArrangesBySortAndStoredOrder)
{
    const std::vector<OrganizerItem> abcd{orderItem("d"), orderItem("c"), orderItem("b"), orderItem("a")};
    struct Case {
        const char *name;
        OrganizerOrder order;
        std::vector<OrganizerItem> items;
        std::vector<QString> expected;
    };
    const std::vector<Case> cases{
        {"custom with unknown ids, the rest by name", {OrganizerSort::custom, {"b", "zz", "a"}}, abcd, {"b", "a", "c", "d"}},
        {"custom without ids is alphabetical", {OrganizerSort::custom, {}}, abcd, {"a", "b", "c", "d"}},
        {"a repeated id keeps its first place", {OrganizerSort::custom, {"a", "b", "a"}}, abcd, {"a", "b", "c", "d"}},
        {"names without case, numbers by value",
         {},
         {orderItem("x", QStringLiteral("Item 10")), orderItem("y", QStringLiteral("item 9"))},
         {"y", "x"}},
        {"equal names by id", {}, {orderItem("2", QStringLiteral("Same")), orderItem("1", QStringLiteral("Same"))}, {"1", "2"}},
        // Plain order is by scalar value: an emoji (an astral character) after a full-width tilde.
        {"equal names by id in scalar order",
         {},
         {orderItem(QString::fromUtf8("\xF0\x9F\x98\x80"), QStringLiteral("Same")), orderItem(QString::fromUtf8("\xEF\xBD\x9E"), QStringLiteral("Same"))},
         {QString::fromUtf8("\xEF\xBD\x9E"), QString::fromUtf8("\xF0\x9F\x98\x80")}},
        {"updated: newest first, undated last, ties by name",
         {OrganizerSort::updated, {}},
         {orderItem("old"), orderItem("b", {}, 100), orderItem("new", {}, 200), orderItem("a", {}, 100)},
         {"new", "a", "b", "old"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(orderIDs(c.order.arrange(c.items)), c.expected) << c.name;
}

TEST(OrganizerOrdering, StoredEntriesThatDoNotReadAreAbsent)
{
    EXPECT_EQ(OrganizerOrder::decoded(R"({"sort":"custom","ids":["12","7"]})"),
              (OrganizerOrder{OrganizerSort::custom, {"12", "7"}}));
    for (const QByteArray &bad : {QByteArray(R"({"sort":"manual","ids":[]})"), QByteArray(R"({"sort":"custom"})"),
                                 QByteArray("not json"), QByteArray(R"({"ids":["a"]})")})
        EXPECT_FALSE(OrganizerOrder::decoded(bad)) << bad.toStdString();
    EXPECT_EQ((OrganizerOrder{OrganizerSort::updated, {"a"}}).encoded(), QByteArray(R"({"ids":["a"],"sort":"updated"})"));
}

struct OrderPrefsBed {
    TempFolder folder;
    UserDefaults defaults{folder.file(QStringLiteral("defaults.json"))};
    std::optional<QString> scope = QStringLiteral("acct:1");
    OrganizerPreferences prefs{defaults, [this] { return scope; }};
    QUndoStack undo;
};

// A move switches the list to the person's own order, from what they saw, and stays undoable.
TEST(OrganizerOrdering, MovesAreStoredPerAccountAndUndone)
{
    OrderPrefsBed bed;
    const QString list = QStringLiteral("note-categories");
    const QString key = bed.prefs.storageKey(list);
    EXPECT_EQ(key, QStringLiteral("organizerOrder.v1.acct:1.note-categories"));
    bed.defaults.set(key, OrganizerOrder{OrganizerSort::alphabetical, {"x"}}.encoded());
    const std::vector<OrganizerItem> items{orderItem("A"), orderItem("B"), orderItem("C"), orderItem("D")};

    bed.prefs.moveDropped("D", false, list, key, &bed.undo, "B", items);
    const OrganizerOrder moved{OrganizerSort::custom, {"A", "D", "B", "C", "x"}};
    EXPECT_EQ(bed.prefs.order(list), moved);
    EXPECT_EQ(OrganizerOrder::decoded(*bed.defaults.data(key)), moved);
    EXPECT_EQ(orderIDs(bed.prefs.orderedItems(items, list)), (std::vector<QString>{"A", "D", "B", "C"}));
    ASSERT_EQ(bed.undo.count(), 1);
    EXPECT_EQ(bed.undo.undoText(), QStringLiteral("Reorder"));
    bed.undo.undo();
    EXPECT_EQ(bed.prefs.order(list), (OrganizerOrder{OrganizerSort::alphabetical, {"x"}}));
    bed.undo.redo();
    EXPECT_EQ(bed.prefs.order(list), moved);

    // Nothing to do: onto itself, onto a row not shown, the same order again, or a stale key.
    const int revision = bed.prefs.revision();
    bed.prefs.moveDropped("A", true, list, key, &bed.undo, "A", items);
    bed.prefs.moveDropped("A", true, list, key, &bed.undo, "x", items);
    bed.prefs.setOrder(moved.sort, moved.ids, key, true);
    bed.prefs.moveDropped("C", false, list, QStringLiteral("organizerOrder.v1.other.note-categories"), &bed.undo, "A", items);
    EXPECT_EQ(bed.prefs.revision(), revision);
    EXPECT_EQ(bed.undo.count(), 1);

    // Stored ids of rows not shown follow the move as stored, a repeated one too.
    OrganizerOrder repeated{OrganizerSort::alphabetical, {"x", "y", "x"}};
    repeated.move("D", "B", false, items);
    EXPECT_EQ(repeated, (OrganizerOrder{OrganizerSort::custom, {"A", "D", "B", "C", "x", "y", "x"}}));

    // Another account has its own order; signed out has one too; a new page reads them back.
    bed.scope = QStringLiteral("acct:2");
    EXPECT_EQ(bed.prefs.order(list), OrganizerOrder{});
    bed.scope.reset();
    EXPECT_EQ(bed.prefs.storageKey(list), QStringLiteral("organizerOrder.v1.signed-out.note-categories"));
    bed.scope = QStringLiteral("acct:1");
    OrganizerPreferences again(bed.defaults, [] { return std::optional<QString>(QStringLiteral("acct:1")); });
    EXPECT_EQ(again.order(list), moved);
}

TEST(OrganizerOrdering, MoveCommandsAndSortChoice)
{
    OrderPrefsBed bed;
    const QString list = QStringLiteral("note-categories");
    const QString key = bed.prefs.storageKey(list);
    const std::vector<OrganizerItem> items{orderItem("C"), orderItem("A"), orderItem("B")};
    struct Case {
        const char *id;
        bool up, down;
    };
    for (const Case c : {Case{"A", false, true}, Case{"B", true, true}, Case{"C", true, false}, Case{"zz", false, false}}) {
        const auto commands = bed.prefs.moveCommands(QString::fromLatin1(c.id), list, items, &bed.undo);
        ASSERT_EQ(commands.size(), 2u);
        EXPECT_EQ(commands[0].title, QStringLiteral("Move up"));
        EXPECT_EQ(commands[0].enabled, c.up) << c.id;
        EXPECT_EQ(commands[1].enabled, c.down) << c.id;
    }
    EXPECT_FALSE(bed.prefs.moveCommands("A", list, {orderItem("A")}, &bed.undo)[1].enabled);

    bed.prefs.moveCommands("B", list, items, &bed.undo)[1].run();   // Move down
    EXPECT_EQ(bed.prefs.order(list), (OrganizerOrder{OrganizerSort::custom, {"A", "C", "B"}}));
    bed.undo.undo();
    EXPECT_EQ(bed.prefs.order(list), OrganizerOrder{});
    bed.undo.redo();

    // A sort keeps the own order for later; choosing the sort in force records nothing.
    bed.prefs.chooseSort(OrganizerSort::updated, list, key, &bed.undo);
    EXPECT_EQ(bed.prefs.order(list), (OrganizerOrder{OrganizerSort::updated, {"A", "C", "B"}}));
    const int steps = bed.undo.count();
    bed.prefs.chooseSort(OrganizerSort::updated, list, key, &bed.undo);
    EXPECT_EQ(bed.undo.count(), steps);
    bed.prefs.chooseSort(OrganizerSort::custom, list, key, &bed.undo);
    EXPECT_EQ(orderIDs(bed.prefs.orderedItems(items, list)), (std::vector<QString>{"A", "C", "B"}));
    // Chosen after the account changed: nothing.
    bed.scope = QStringLiteral("acct:2");
    bed.prefs.chooseSort(OrganizerSort::alphabetical, list, key, &bed.undo);
    bed.scope = QStringLiteral("acct:1");
    EXPECT_EQ(bed.prefs.order(list).sort, OrganizerSort::custom);
}

TEST(OrganizerOrdering, CategoryDatesComeFromTheirCountedNotes)
{
    const auto note = [](const char *id, double updated, std::vector<QString> categories) {
        NoteOut n = NotesFakeService::note(QString::fromLatin1(id), QString::fromLatin1(id), updated);
        n.categoryIds = std::move(categories);
        return n;
    };
    NoteOut locked = note("locked", 900, {"c1"});
    locked.locked = true;
    NoteOut archived = note("archived", 900, {"c2"});
    archived.archived = true;
    NoteCategoryOut c1, c2, c3;
    c1.id = "c1", c1.name = "One";
    c2.id = "c2", c2.name = "Two";
    c3.id = "c3", c3.name = "Three";
    OrganizerActivityCache cache;
    Revised<std::vector<NoteOut>> index, loaded;
    index = std::vector<NoteOut>{note("a", 100, {"c1"}), note("b", 300, {"c2"}), locked, archived};
    loaded = std::vector<NoteOut>{note("b", 50, {"c2"})};
    const QString scope = QStringLiteral("acct");
    auto items = cache.categoryItems(index, loaded, {c1, c2, c3}, scope);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].updated, Date::fromUnixSeconds(100));   // the locked note does not count
    EXPECT_EQ(items[1].updated, Date::fromUnixSeconds(50));    // the loaded copy wins over the index
    EXPECT_EQ(items[1].created, Date::fromUnixSeconds(40));
    EXPECT_EQ(items[2].updated, Date::distantPast());
    EXPECT_EQ(items[2].name, QStringLiteral("Three"));

    // Worked out again only when the notes, the categories or the account changed.
    cache.categoryItems(index, loaded, {c1, c2, c3}, scope);
    EXPECT_EQ(cache.computations(), 1);
    index.edit()[0].updatedAt = Date::fromUnixSeconds(700);
    EXPECT_EQ(cache.categoryItems(index, loaded, {c1, c2, c3}, scope)[0].updated, Date::fromUnixSeconds(700));
    loaded.edit()[0].categoryIds = {QStringLiteral("c3")};
    items = cache.categoryItems(index, loaded, {c1, c2, c3}, scope);
    EXPECT_EQ(items[1].updated, Date::distantPast());   // b left c2 in its loaded copy
    EXPECT_EQ(items[2].updated, Date::fromUnixSeconds(50));
    c3.name = QStringLiteral("Later");
    EXPECT_EQ(cache.categoryItems(index, loaded, {c1, c2, c3}, scope)[2].name, QStringLiteral("Later"));
    cache.categoryItems(index, loaded, {c1, c2, c3}, QStringLiteral("other"));
    EXPECT_EQ(cache.computations(), 5);
}

struct SidebarOrderBed : CategoryBed {
    NotesPageModel &makeWithCategories() { return makeWith({{"c1", "Work"}, {"c2", "Home"}, {"c3", "Errands"}}); }
};

QStringList categoryRows(NotesSidebar *sidebar)
{
    QStringList out;
    QListWidget *list = sidebar->list();
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->flags() & Qt::ItemIsEditable)
            out << list->item(i)->text();
    return out;
}

// A category row as a drag of the sidebar carries it: the account's order key, the list, the id.
QByteArray rowPayload(const QString &account, const QString &id)
{
    return OrganizerRowReference{QStringLiteral("organizerOrder.v1.") + account + QStringLiteral(".note-categories"),
                                 QStringLiteral("note-categories"), id}
        .encoded();
}

// A category row shows the stack symbol and the category's own note count, read as a number and
// "note" or "notes".
TEST(NotesCategoryOrderWidgets, CategoryRowsShowTheirSymbolAndNoteCount)
{
    SidebarOrderBed bed;
    NotesPageModel &model = bed.makeWithCategories();
    const auto counted = [&bed] {
        std::vector<NoteCategoryOut> out = bed.store->categories();
        for (NoteCategoryOut &c : out)
            c.noteCount = c.id == QStringLiteral("c1") ? 1 : c.id == QStringLiteral("c2") ? 0 : 1234;
        return out;
    };
    NotesSidebar sidebar(model, counted);
    sidebar.resize(260, 500);
    sidebar.show();
    QListWidget *list = sidebar.list();
    std::map<QString, std::pair<QString, QString>> shown;
    for (int i = 0; i < list->count(); ++i) {
        QListWidgetItem *item = list->item(i);
        if (!(item->flags() & Qt::ItemIsEditable))
            continue;
        EXPECT_EQ(item->data(SidebarRowDelegate::symbolRole).toString(), QStringLiteral("square.stack")) << item->text().toStdString();
        EXPECT_TRUE(item->data(SidebarRowDelegate::countBadgeRole).toBool()) << "drawn as the count badge";
        shown[item->text()] = {item->data(SidebarRowDelegate::countRole).toString(), item->data(Qt::AccessibleDescriptionRole).toString()};
    }
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[QStringLiteral("Work")].first, QStringLiteral("1"));
    EXPECT_EQ(shown[QStringLiteral("Home")].first, QStringLiteral("0"));
    EXPECT_EQ(shown[QStringLiteral("Errands")].first, QStringLiteral("1234")) << "no thousands separator";
    EXPECT_EQ(shown[QStringLiteral("Work")].second, QStringLiteral("1 note"));
    EXPECT_EQ(shown[QStringLiteral("Home")].second, QStringLiteral("0 notes"));
}

// Through the widgets: the sort menu, a row dragged onto another, the row menu's moves, Ctrl+Z,
// and "Add existing notes" handed to its sheet.
TEST(NotesCategoryOrderWidgets, SortDragMenuAndUndo)
{
    if (!runsWithDragSession())
        return;
    SidebarOrderBed bed;
    NotesPageModel &model = bed.makeWithCategories();
    NotesSidebar sidebar(model, [&bed] { return bed.store->categories(); });
    sidebar.setOrganizer(bed.defaults, [] { return std::optional<QString>(QStringLiteral("acct:1")); });
    sidebar.resize(260, 500);
    sidebar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sidebar));
    // The undo shortcut works in the active window only.
    QApplication::setActiveWindow(&sidebar);
    EXPECT_EQ(categoryRows(&sidebar), (QStringList{"Errands", "Home", "Work"}));
    QToolButton *sort = sidebar.sortButton();
    ASSERT_TRUE(sort);
    EXPECT_EQ(sort->toolTip(), QStringLiteral("Sort · Alphabetical"));

    // Work dragged onto the upper half of Errands goes first: over the lower half the line is
    // under the row, over the upper half above it, and it goes with the drop.
    QListWidget *list = sidebar.list();
    const QRect errands = list->visualItemRect(sidebar.categoryItem("c3"));
    const QPoint low(errands.center().x(), errands.bottom() - 2);
    const QPoint high(errands.center().x(), errands.top() + 2);
    std::optional<QRect> lowLine, highLine;
    const bool ran = dragFrom(list->viewport(), list->visualItemRect(sidebar.categoryItem("c1")).center(), [&] {
        hover(list->viewport(), low);
        lowLine = sidebar.insertionLine();
        hover(list->viewport(), high);
        highLine = sidebar.insertionLine();
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, high);
    });
    EXPECT_TRUE(ran) << "the drag's own loop ran";
    EXPECT_EQ(lowLine, QRect(errands.left(), errands.bottom() - 1, errands.width(), 2));
    EXPECT_EQ(highLine, QRect(errands.left(), errands.top(), errands.width(), 2));
    EXPECT_FALSE(sidebar.insertionLine());
    ASSERT_TRUE(QTest::qWaitFor([&] { return categoryRows(&sidebar) == QStringList{"Work", "Errands", "Home"}; }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return sidebar.sortButton() != nullptr; }));
    EXPECT_EQ(sidebar.sortButton()->toolTip(), QStringLiteral("Sort · Custom"));
    {
        // Notes over a category draw no line; a note reference, or a row, that no drag of this
        // program carries (another program's) is refused; a row captured under another account
        // is not one of this list's.
        QMimeData notes;
        notes.setData(QString::fromLatin1(NoteListRules::kNoteReferenceMimeType), NoteListRules::encodedNoteReference("n1"));
        QDragMoveEvent noteOver(low, Qt::CopyAction, &notes, Qt::LeftButton, {});
        QCoreApplication::sendEvent(list->viewport(), &noteOver);
        EXPECT_FALSE(sidebar.insertionLine());
        QDropEvent noteDrop(QPointF(low), Qt::CopyAction, &notes, Qt::LeftButton, {});
        QCoreApplication::sendEvent(list->viewport(), &noteDrop);
        EXPECT_FALSE(noteDrop.isAccepted());
        QMimeData row;
        row.setData(QString::fromLatin1(organizerRowPasteboardType), rowPayload("acct:1", "c2"));
        QDropEvent rowDrop(QPointF(high), Qt::MoveAction, &row, Qt::LeftButton, {});
        QCoreApplication::sendEvent(list->viewport(), &rowDrop);
        EXPECT_FALSE(rowDrop.isAccepted());
        auto *rows = qobject_cast<OrganizerDragList *>(list);
        ASSERT_TRUE(rows);
        EXPECT_TRUE(rows->draggedReference(&row, sidebar.categoryItem("c3")));
        QMimeData otherAccount;
        otherAccount.setData(QString::fromLatin1(organizerRowPasteboardType), rowPayload("acct:9", "c2"));
        EXPECT_FALSE(rows->draggedReference(&otherAccount, sidebar.categoryItem("c3")));
        EXPECT_EQ(categoryRows(&sidebar), (QStringList{"Work", "Errands", "Home"}));
    }

    // The row's menu: moves first, then the category's commands.
    QMenu menu;
    NoteCategoryOut home;
    for (const auto &c : bed.store->categories())
        if (c.id == "c2")
            home = c;
    std::optional<QString> assigned;
    sidebar.setAssignNotes([&](QWidget *, const NoteCategoryOut &c) { assigned = c.id; });
    sidebar.fillCategoryMenu(&menu, home);
    QStringList entries;
    for (QAction *a : menu.actions())
        entries << (a->isSeparator() ? QStringLiteral("|") : a->text() + (a->isEnabled() ? "" : " (off)"));
    EXPECT_EQ(entries, (QStringList{"Move up", "Move down (off)", "|", "Add existing notes", "Rename", "Delete"}));
    menu.findChild<QAction *>("addExistingNotes")->trigger();
    EXPECT_EQ(assigned, QStringLiteral("c2"));
    menu.findChild<QAction *>("moveUp")->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return categoryRows(&sidebar) == QStringList{"Work", "Home", "Errands"}; }));

    // The sort menu; Ctrl+Z walks back through the changes.
    sidebar.sortButton()->menu()->findChild<QAction *>("alphabetical")->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return categoryRows(&sidebar) == QStringList{"Errands", "Home", "Work"}; }));
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return categoryRows(&sidebar) == QStringList{"Work", "Home", "Errands"}; }));
    QTest::keyClick(list, Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return categoryRows(&sidebar) == QStringList{"Work", "Errands", "Home"}; }));
    // The order is kept: a new sidebar shows it.
    NotesSidebar again(model, [&bed] { return bed.store->categories(); });
    again.setOrganizer(bed.defaults, [] { return std::optional<QString>(QStringLiteral("acct:1")); });
    EXPECT_EQ(categoryRows(&again), (QStringList{"Work", "Errands", "Home"}));
    // A redraw while the sort menu is open keeps the menu; the list is drawn once it closes.
    {
        QPointer<QMenu> open = sidebar.sortButton()->menu();
        open->popup(sidebar.sortButton()->mapToGlobal(QPoint(0, 0)));
        ASSERT_TRUE(QTest::qWaitFor([&] { return open && open->isVisible(); }));
        runTask(bed.store->create("Zoo"));
        sidebar.render();
        ASSERT_TRUE(open && open->isVisible());
        EXPECT_FALSE(categoryRows(&sidebar).contains("Zoo"));
        open->close();
        ASSERT_TRUE(QTest::qWaitFor([&] { return categoryRows(&sidebar).contains("Zoo"); }));
        // A new category leaves the header as it was: its sort button and menu are kept, closed.
        ASSERT_FALSE(open.isNull());
        EXPECT_EQ(sidebar.sortButton()->menu(), open.data());
        EXPECT_FALSE(open->isVisible());
    }
}

// A category name wider than the sidebar is cut; it does not widen the rows, so the header's sort
// button stays inside the visible list.
// A sort chosen from the keyboard keeps the keyboard on the sort button, although the sidebar
// draws the header anew for the new order.
TEST(NotesCategoryOrderWidgets, ChoosingASortKeepsTheKeyboardOnTheSortButton)
{
    SidebarOrderBed bed;
    NotesPageModel &model = bed.makeWithCategories();
    NotesSidebar sidebar(model, [&bed] { return bed.store->categories(); });
    sidebar.setOrganizer(bed.defaults, [] { return std::optional<QString>(QStringLiteral("acct:1")); });
    sidebar.resize(260, 500);
    sidebar.show();
    QApplication::setActiveWindow(&sidebar);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sidebar));
    QPointer<QToolButton> first = sidebar.sortButton();
    ASSERT_TRUE(first);
    first->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(first->hasFocus());
    first->menu()->findChild<QAction *>("created")->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sidebar.sortButton() && sidebar.sortButton() != first.data(); }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return sidebar.sortButton()->hasFocus(); }, 1000))
        << "the keyboard is on " << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
}

TEST(NotesCategoryOrderWidgets, TheSortButtonStaysInViewBesideALongName)
{
    CategoryBed bed;
    NotesPageModel &model = bed.makeWith({{"c1", "A category with a very long name that runs well past the sidebar"}, {"c2", "Home"}});
    NotesSidebar sidebar(model, [&bed] { return bed.store->categories(); });
    sidebar.setOrganizer(bed.defaults, [] { return std::optional<QString>(QStringLiteral("acct:1")); });
    sidebar.resize(200, 500);
    sidebar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sidebar));
    QListWidget *list = sidebar.list();
    const auto inView = [&] {
        QToolButton *sort = sidebar.sortButton();
        if (!sort || !sort->isVisible())
            return false;
        const QRect button(sort->mapTo(list->viewport(), QPoint(0, 0)), sort->size());
        return list->viewport()->rect().contains(button);
    };
    EXPECT_TRUE(QTest::qWaitFor(inView)) << "header " << sidebar.sortButton()->parentWidget()->width() << " wide in a list of "
                                         << list->viewport()->width();
    EXPECT_LE(list->visualItemRect(sidebar.categoryItem("c1")).right(), list->viewport()->width());
}

// A screen reader reaches the header's buttons from its row, also once the header was made again
// for another order.
TEST(NotesCategoryOrderWidgets, TheCategoriesHeaderRowHoldsItsButtons)
{
    CategoryBed bed;
    NotesPageModel &model = bed.makeWith({{"c1", "Work"}, {"c2", "Home"}});
    NotesSidebar sidebar(model, [&bed] { return bed.store->categories(); });
    sidebar.setOrganizer(bed.defaults, [] { return std::optional<QString>(QStringLiteral("acct:1")); });
    sidebar.resize(260, 500);
    sidebar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sidebar));
    QAccessibleInterface *tree = QAccessible::queryAccessibleInterface(sidebar.list());
    ASSERT_TRUE(tree);
    const auto headerChildren = [&] {
        QList<QObject *> found;
        for (int i = 0; i < tree->childCount(); ++i) {
            QAccessibleInterface *row = tree->child(i);
            if (!row || row->text(QAccessible::Name) != QStringLiteral("Categories"))
                continue;
            for (int j = 0; j < row->childCount(); ++j) {
                QAccessibleInterface *child = row->child(j);
                found << (child ? child->object() : nullptr);
                EXPECT_EQ(row->indexOfChild(child), j);
            }
        }
        return found;
    };
    const auto expected = [&] {
        return QList<QObject *>{sidebar.sortButton(), sidebar.findChild<QAbstractButton *>(QStringLiteral("ostrel.notes.createCategory"))};
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return sidebar.sortButton() != nullptr; }));
    EXPECT_EQ(headerChildren(), expected());
    // A heading, not a disabled item: there is nothing on it to choose.
    int headings = 0;
    for (int i = 0; i < tree->childCount(); ++i)
        if (QAccessibleInterface *row = tree->child(i); row && row->text(QAccessible::Name) == QStringLiteral("Categories")) {
            ++headings;
            EXPECT_EQ(row->role(), QAccessible::Heading);
            EXPECT_FALSE(row->state().disabled);
            EXPECT_FALSE(row->state().focusable);
        }
    EXPECT_EQ(headings, 1);

    QPointer<QToolButton> before = sidebar.sortButton();
    const QString other = before->toolTip() == QStringLiteral("Sort · Alphabetical") ? QStringLiteral("custom") : QStringLiteral("alphabetical");
    QAction *choice = before->menu()->findChild<QAction *>(other);
    ASSERT_TRUE(choice);
    choice->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sidebar.sortButton() != before.data(); }));
    EXPECT_EQ(headerChildren(), expected()) << "the new header's buttons, not the old ones waiting to go";
}

// The list lays its row widgets out again on a resize; the header's two buttons stay where the
// header row is, not where a row's title editor would go.
TEST(NotesCategoryOrderWidgets, TheHeaderButtonsStayOnTheirRowWhenTheListLaysOutAgain)
{
    CategoryBed bed;
    NotesPageModel &model = bed.makeWith({{"c1", "Home"}});
    NotesSidebar sidebar(model, [&bed] { return bed.store->categories(); });
    sidebar.setOrganizer(bed.defaults, [] { return std::optional<QString>(QStringLiteral("acct:1")); });
    sidebar.resize(240, 500);
    sidebar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sidebar));
    QListWidget *list = sidebar.list();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sidebar.sortButton() && sidebar.sortButton()->isVisible(); }));
    sidebar.resize(220, 500);
    QApplication::processEvents();
    QWidget *header = sidebar.sortButton()->parentWidget();
    auto *create = header->findChild<QWidget *>(QStringLiteral("ostrel.notes.createCategory"));
    ASSERT_TRUE(create);
    QListWidgetItem *row = nullptr;
    for (int i = 0; i < list->count() && !row; ++i)
        if (list->itemWidget(list->item(i)) == header)
            row = list->item(i);
    ASSERT_TRUE(row);
    // Between the row cards' edges: inside its row, and narrower by no more than their insets.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        const QRect at = list->visualItemRect(row);
        return at.contains(header->geometry()) && header->width() >= at.width() - 30;
    }))
        << "header at " << header->x() << "," << header->y() << " " << header->width() << " wide; its row at " << list->visualItemRect(row).x()
        << " " << list->visualItemRect(row).width() << " wide";
    for (QWidget *button : {static_cast<QWidget *>(sidebar.sortButton()), create})
        EXPECT_TRUE(list->viewport()->rect().contains(QRect(button->mapTo(list->viewport(), QPoint(0, 0)), button->size())))
            << button->objectName().toStdString() << " lies outside the sidebar";
}

NoteOut assignNote(const char *id, std::vector<QString> categories = {}, bool pinned = false, bool locked = false)
{
    NoteOut n = NotesFakeService::note(QString::fromLatin1(id), QStringLiteral("Note ") + QString::fromLatin1(id), 100, pinned);
    n.categoryIds = std::move(categories);
    n.locked = locked;
    return n;
}

TEST(NoteCategoryAssignments, ChoicesCountAndPages)
{
    NoteCategoryOut category;
    category.id = "c1";
    category.noteCount = 5;
    NoteCategoryAssignments state(category);
    state.setNotes({assignNote("a"), assignNote("b"), assignNote("m", {"c1"}), assignNote("m2", {"c1"}),
                    assignNote("locked", {}, false, true)});
    EXPECT_EQ(state.listedNotes().size(), 4u);   // a locked note is never listed
    state.choose("a", true);
    state.choose("a", false);   // back to its membership: no change
    EXPECT_FALSE(state.hasChanges());
    EXPECT_EQ(state.selectedCount(), 5);
    state.choose("a", true);
    state.choose("b", true);
    state.choose("m", false);
    state.choose("elsewhere", true);   // not loaded: counts nothing
    EXPECT_EQ(state.selectedCount(), 6);
    EXPECT_EQ(state.changes(), (std::vector<std::pair<QString, bool>>{{"a", true}, {"b", true}, {"m", false}}));
    state.query = QStringLiteral("NOTE M");
    EXPECT_EQ(state.listedNotes().size(), 2u);

    // Pages: the first counts only unpinned notes; a later one joins without repeats.
    const auto page = [](int unpinned, int pinned, int from = 0) {
        std::vector<NoteOut> out;
        for (int i = 0; i < unpinned + pinned; ++i) {
            NoteOut n = assignNote("x", {}, i >= unpinned);
            n.id = QStringLiteral("n%1").arg(from + i, 4, 10, QLatin1Char('0'));
            n.updatedAtRaw = QStringLiteral("2026-01-01T00:%1").arg(9999 - from - i);
            out.push_back(n);
        }
        return out;
    };
    state.firstPage(page(97, 3));
    EXPECT_FALSE(state.more());
    state.firstPage(page(100, 3));
    EXPECT_TRUE(state.more());
    ASSERT_TRUE(state.cursor());
    EXPECT_EQ(state.cursor()->id, QStringLiteral("n0099"));
    state.nextPage(page(100, 0, 50));
    EXPECT_TRUE(state.more());
    EXPECT_EQ(state.notes().size(), 150u);   // 103 + the 47 not loaded before
    state.nextPage(page(99, 0, 200));
    EXPECT_FALSE(state.more());
    state.setNotes({assignNote("p", {}, true)});
    EXPECT_FALSE(state.cursor());   // only pinned notes: nothing to ask for
}

// Each note is a checkbox row of the house (44 points at least, inset 8, the body text, two lines
// at most), read as a check box named by its title; Space ticks it. Rows are made as the list
// scrolls, not all at once.
TEST(NoteCategoryAssignments, TheNotesAreCheckboxRowsMadeAsTheListScrolls)
{
    NoteCategoryOut category;
    category.id = "c1";
    category.name = "Work";
    const QString longTitle = QStringLiteral("Quarterly planning notes for the team ").repeated(8).trimmed();
    std::vector<NoteOut> cached;
    for (int i = 0; i < 300; ++i) {
        NoteOut n = assignNote("x", i == 1 ? std::vector<QString>{"c1"} : std::vector<QString>{});
        n.id = QStringLiteral("n%1").arg(i, 3, 10, QLatin1Char('0'));
        n.title = i == 2 ? longTitle : QStringLiteral("Note %1").arg(i);
        cached.push_back(n);
    }
    NoteCategoryAssignSheet::Actions actions;
    actions.cachedNotes = [cached] { return cached; };
    actions.account = [] { return std::optional<QString>(QStringLiteral("acct:1")); };
    NoteCategoryAssignSheet sheet(category, actions);
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    runTask(sheet.loadFirstPage());
    const auto made = [&] {
        std::vector<CheckboxChoiceRow *> rows;
        for (auto *row : sheet.findChildren<CheckboxChoiceRow *>())
            if (row->isVisibleTo(&sheet))
                rows.push_back(row);
        std::sort(rows.begin(), rows.end(), [](QWidget *a, QWidget *b) { return a->y() < b->y(); });
        return rows;
    };
    auto rows = made();
    ASSERT_GE(rows.size(), 5u) << "the notes are not checkbox rows";
    EXPECT_LT(rows.size(), 300u) << "every row made at once";
    QApplication::processEvents();

    const QFont body = Typography::font(Typography::contrastFont(ContrastTextStyle::body, QFont::Normal));
    EXPECT_EQ(rows[0]->font().pointSizeF(), body.pointSizeF());
    EXPECT_GE(rows[0]->height(), 44);
    EXPECT_EQ(rows[0]->toolTip(), QStringLiteral("Note 0"));
    QAccessibleInterface *first = QAccessible::queryAccessibleInterface(rows[0]);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->role(), QAccessible::CheckBox);
    EXPECT_EQ(first->text(QAccessible::Name), QStringLiteral("Note 0"));
    EXPECT_FALSE(first->state().checked);
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(rows[1])->state().checked) << "a member starts ticked";
    // The long title, wider than the row, wraps there (to two lines at most) inside the list's width.
    EXPECT_TRUE(rows[2]->hasHeightForWidth()) << "the title does not wrap";
    EXPECT_LT(rows[2]->width(), rows[2]->sizeHint().width());
    const QWidget *viewport = rows[2]->parentWidget()->parentWidget();
    EXPECT_LE(rows[2]->mapTo(viewport, QPoint(rows[2]->width(), 0)).x(), viewport->width());

    // Tab goes from the search field to the first row, not to the footer's buttons.
    sheet.search()->setFocus();
    QTest::keyClick(sheet.search(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), rows[0]) << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "");
    QTest::keyClick(rows[0], Qt::Key_Space);
    EXPECT_TRUE(rows[0]->isChecked());
    auto *count = sheet.findChild<QLabel *>(QStringLiteral("ostrel.notes.assignSheet.count"));
    ASSERT_TRUE(count);
    EXPECT_EQ(count->text(), QStringLiteral("1 selected"));
    auto *apply = sheet.findChild<QWidget *>(QStringLiteral("ostrel.notes.assignSheet.apply"));
    ASSERT_TRUE(apply);
    EXPECT_TRUE(apply->isEnabled());

    // The keyboard on the last row made brings the next ones; scrolling down brings the rest.
    const size_t before = rows.size();
    rows.back()->setFocus();
    EXPECT_GT(made().size(), before);
    auto *bar = sheet.findChild<QScrollArea *>(QStringLiteral("ostrel.notes.assignSheet.notes"));
    ASSERT_TRUE(bar);
    for (int i = 0; i < 40 && made().size() < 300; ++i) {
        QApplication::processEvents();
        bar->verticalScrollBar()->setValue(bar->verticalScrollBar()->maximum());
    }
    EXPECT_EQ(made().size(), 300u);
    EXPECT_TRUE(made()[0]->isChecked()) << "a tick kept while more rows came";
}

// On the notes page the sheet shows at once the cached first page of all notes, the list the
// service's first page then replaces, not the index of every note (which would list notes that
// vanish a moment later); it files changes through the page's category store.
TEST(NoteCategoryAssignments, OnTheNotesPageTheCachedFirstPageShowsAtOnce)
{
    CategoryBed bed;
    bed.cacheList(QStringLiteral("all"), {NotesFakeService::note(QStringLiteral("n1"), QStringLiteral("One"), 30),
                                          NotesFakeService::note(QStringLiteral("n2"), QStringLiteral("Two"), 20)});
    for (const auto &[id, title, at] : {std::tuple{"n1", "One", 30}, std::tuple{"n2", "Two", 20}, std::tuple{"n3", "Three", 10}})
        bed.service.add(NotesFakeService::note(QString::fromLatin1(id), QString::fromLatin1(title), at));
    NotesPageModel &model = bed.makeWith({{"c1", "Work"}});
    runTask(model.notesIndex().refresh());
    ASSERT_EQ(model.notesIndex().notes().size(), 3u) << "the index did not walk the notes";
    NoteCategoryOut category;
    category.id = "c1";
    category.name = "Work";
    NotesBackend backend;
    backend.cache = &bed.cache;
    backend.categoryStore = bed.store.get();
    const NoteCategoryAssignSheet::Actions actions = NoteCategoryAssignSheet::notesPageActions(model, backend, category);
    ASSERT_TRUE(actions.cachedNotes);
    std::vector<QString> shown;
    for (const NoteOut &n : actions.cachedNotes())
        shown.push_back(n.id);
    EXPECT_EQ(shown, (std::vector<QString>{"n1", "n2"}));
    actions.categorize(QStringLiteral("n3"), true);
    EXPECT_EQ(bed.fake->categorized, (std::vector<std::pair<QString, QString>>{{"n3", "c1"}}));
}

// The sheet hands only real changes to the store, once, and nothing when the account changed.
TEST(NoteCategoryAssignments, SheetAppliesThroughTheStore)
{
    NoteCategoryOut category;
    category.id = "c1";
    category.name = "Work";
    for (const bool switchAccount : {false, true}) {
        std::vector<std::pair<QString, bool>> categorized;
        int changed = 0;
        QString account = QStringLiteral("acct:1");
        NoteCategoryAssignSheet::Actions actions;
        actions.cachedNotes = [] { return std::vector<NoteOut>{assignNote("a")}; };
        actions.listNotes = [](NotesListQuery) -> QCoro::Task<std::vector<NoteOut>> {
            co_return std::vector<NoteOut>{assignNote("a"), assignNote("b", {"c1"})};
        };
        actions.categorize = [&](const QString &id, bool included) { categorized.emplace_back(id, included); };
        actions.changed = [&] { ++changed; };
        actions.account = [&] { return std::optional<QString>(account); };
        NoteCategoryAssignSheet sheet(category, actions);
        sheet.show();
        runTask(sheet.loadFirstPage());
        ASSERT_EQ(sheet.rows().size(), 2u);
        EXPECT_FALSE(sheet.applyButton()->isEnabled());
        EXPECT_TRUE(sheet.rows()[1]->isChecked());
        sheet.rows()[0]->click();
        sheet.rows()[1]->click();
        EXPECT_TRUE(sheet.applyButton()->isEnabled());
        EXPECT_EQ(sheet.countLabel()->text(), QStringLiteral("0 selected"));   // noteCount 0, +1 -1
        QTest::keyClicks(sheet.search(), QStringLiteral("zzz"));
        EXPECT_TRUE(sheet.rows().empty());
        ASSERT_TRUE(sheet.emptyLabel());
        if (switchAccount)
            account = QStringLiteral("acct:2");
        QTest::keyClick(sheet.search(), Qt::Key_Return);
        EXPECT_FALSE(sheet.isVisible());
        if (switchAccount) {
            EXPECT_TRUE(categorized.empty());
            EXPECT_EQ(changed, 0);
        } else {
            EXPECT_EQ(categorized, (std::vector<std::pair<QString, bool>>{{"a", true}, {"b", false}}));
            EXPECT_EQ(changed, 1);
        }
    }
}

// Given notes to preview, the sheet lists exactly those, reads no cache, asks the service for
// nothing, files nothing: Apply only says the choices changed and closes (also after an account
// change, as nothing is handed over).
TEST(NoteCategoryAssignments, APreviewListsTheGivenNotesAndAppliesNothing)
{
    NoteCategoryOut category;
    category.id = "c1";
    category.name = "Work";
    category.noteCount = 1;
    int cacheReads = 0;
    int requests = 0;
    int categorized = 0;
    int changed = 0;
    QString account = QStringLiteral("acct:1");
    NoteCategoryAssignSheet::Actions actions;
    actions.cachedNotes = [&] {
        ++cacheReads;
        return std::vector<NoteOut>{assignNote("cached")};
    };
    actions.listNotes = [&](NotesListQuery) -> QCoro::Task<std::vector<NoteOut>> {
        ++requests;
        co_return std::vector<NoteOut>{assignNote("served")};
    };
    actions.categorize = [&](const QString &, bool) { ++categorized; };
    actions.changed = [&] { ++changed; };
    actions.account = [&] { return std::optional<QString>(account); };
    std::vector<NoteOut> preview;
    for (int i = 0; i < 100; ++i)
        preview.push_back(NotesFakeService::note(QStringLiteral("p%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("Preview %1").arg(i), 100));
    preview[1].categoryIds = {QStringLiteral("c1")};
    actions.previewNotes = preview;
    NoteCategoryAssignSheet sheet(category, actions);
    sheet.show();
    runTask(sheet.loadFirstPage());
    EXPECT_EQ(sheet.listedCount(), 100);
    ASSERT_FALSE(sheet.rows().empty());
    EXPECT_EQ(sheet.rows()[0]->accessibleName(), QStringLiteral("Preview 0"));
    EXPECT_TRUE(sheet.rows()[1]->isChecked());
    EXPECT_EQ(sheet.loadMoreButton(), nullptr) << "a full preview offers more pages";
    runTask(sheet.loadNextPage());
    EXPECT_EQ(cacheReads, 0);
    EXPECT_EQ(requests, 0);
    EXPECT_EQ(sheet.listedCount(), 100);

    sheet.rows()[0]->click();
    EXPECT_EQ(sheet.countLabel()->text(), QStringLiteral("2 selected"));
    account = QStringLiteral("acct:2");
    sheet.applyButton()->click();
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_EQ(sheet.result(), int(QDialog::Accepted));
    EXPECT_EQ(categorized, 0);
    EXPECT_EQ(changed, 1);
}

// The title is the system font at 15 points, semibold, at any screen density: 15 logical pixels
// high as the design's point is, not a size worked out for one density.
TEST(NoteCategoryAssignments, TheTitleIsFifteenPointsSemiboldAtAnyDensity)
{
    NoteCategoryOut category;
    category.id = "c1";
    category.name = "Work";
    NoteCategoryAssignSheet sheet(category, {});
    auto *title = sheet.findChild<QLabel *>(QStringLiteral("ostrel.notes.assignSheet.title"));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), QStringLiteral("Add existing notes"));
    const QFont expected = Typography::font(15, QFont::DemiBold);
    EXPECT_EQ(title->font().family(), expected.family());
    EXPECT_EQ(title->font().weight(), QFont::DemiBold);
    EXPECT_DOUBLE_EQ(title->font().pointSizeF(), expected.pointSizeF());
    EXPECT_EQ(QFontInfo(title->font()).pixelSize(), 15) << "at " << QGuiApplication::primaryScreen()->logicalDotsPerInchY() << " dpi";
}

// The footer's buttons are the house's dialog buttons: Apply the primary one, Cancel with the
// cancel role; the category's name and the count are in the contrast texts, not the stock label.
TEST(NoteCategoryAssignments, TheFooterUsesTheDialogButtons)
{
    NoteCategoryOut category;
    category.id = "c1";
    category.name = "Work";
    NoteCategoryAssignSheet::Actions actions;
    actions.cachedNotes = [] { return std::vector<NoteOut>{assignNote("a")}; };
    actions.account = [] { return std::optional<QString>(QStringLiteral("acct:1")); };
    NoteCategoryAssignSheet sheet(category, actions);
    sheet.show();
    runTask(sheet.loadFirstPage());
    auto *apply = qobject_cast<DialogActionButton *>(sheet.findChild<QWidget *>(QStringLiteral("ostrel.notes.assignSheet.apply")));
    ASSERT_TRUE(apply) << "Apply is not a dialog button";
    EXPECT_TRUE(apply->primary());
    EXPECT_FALSE(apply->defaultAction());
    auto *cancel = qobject_cast<DialogActionButton *>(sheet.findChild<QWidget *>(QStringLiteral("ostrel.notes.assignSheet.cancel")));
    ASSERT_TRUE(cancel) << "Cancel is not a dialog button";
    EXPECT_EQ(cancel->role(), ButtonRole::cancel);
    EXPECT_FALSE(cancel->primary());
    const double caption = Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Normal)).pointSizeF();
    EXPECT_EQ(sheet.countLabel()->font().pointSizeF(), caption);
    EXPECT_EQ(sheet.errorLabel()->font().pointSizeF(), caption) << "a failed load is told in the caption style";
    cancel->click();
    EXPECT_FALSE(sheet.isVisible());
}

// The category's name, the empty-list text and the count line take the contrast foreground (it
// follows increased contrast), the error the red made legible on the sheet; so does the empty
// state's line. In every appearance, and after a switch.
TEST(NoteCategoryAssignments, SecondaryTextsTakeTheContrastForegroundAndTheErrorALegibleRed)
{
    NoteCategoryOut category;
    category.id = "c1";
    category.name = "Work";
    NoteCategoryAssignSheet::Actions actions;
    actions.account = [] { return std::optional<QString>(QStringLiteral("acct:1")); };
    actions.listNotes = [](NotesListQuery) -> QCoro::Task<std::vector<NoteOut>> {
        throw std::runtime_error("offline");
        co_return std::vector<NoteOut>{};
    };
    NoteCategoryAssignSheet sheet(category, actions);
    sheet.show();
    runTask(sheet.loadFirstPage());
    NoteCategoryEmptyState empty;
    auto *name = sheet.findChild<QLabel *>(QStringLiteral("ostrel.notes.assignSheet.category"));
    ASSERT_TRUE(name && sheet.emptyLabel() && sheet.countLabel());
    ASSERT_FALSE(sheet.errorLabel()->text().isEmpty()) << "the failed load shows no message";
    bool partsFromMuted = false;
    bool partsFromRed = false;
    for (const Appearance &appearance : Appearance::all()) {
        SCOPED_TRACE(appearance.name().toStdString());
        AppearanceMonitor::shared().setOverride(appearance);
        QCoreApplication::processEvents();
        for (QLabel *label : {name, sheet.emptyLabel(), sheet.countLabel(), empty.bodyLabel()})
            EXPECT_EQ(label->palette().color(QPalette::WindowText), ContrastForeground::color(label, false)) << label->objectName().toStdString();
        const QColor legible = SystemAppearance::readableColor(appearance, DynamicColor::system(SystemColor::red));
        EXPECT_EQ(sheet.errorLabel()->palette().color(QPalette::WindowText), legible);
        partsFromMuted = partsFromMuted || ContrastForeground::color(name, false) != SystemAppearance::metadataLabel(appearance);
        partsFromRed = partsFromRed || legible != SystemColors::color(SystemColor::red, appearance);
    }
    AppearanceMonitor::shared().setOverride(std::nullopt);
    EXPECT_TRUE(partsFromMuted && partsFromRed) << "the colours must differ somewhere for this to tell them apart";
}

// The sheet's notes read as a list named as the sheet's heading, each row by its note's title.
TEST(NoteCategoryAssignments, TheSheetsNotesAreANamedListOfNamedRows)
{
    NoteCategoryOut category;
    category.id = "c1";
    category.name = "Work";
    NoteCategoryAssignSheet::Actions actions;
    actions.cachedNotes = [] { return std::vector<NoteOut>{assignNote("a"), assignNote("b", {"c1"})}; };
    actions.listNotes = [](NotesListQuery) -> QCoro::Task<std::vector<NoteOut>> {
        co_return std::vector<NoteOut>{assignNote("a"), assignNote("b", {"c1"})};
    };
    actions.categorize = [](const QString &, bool) {};
    actions.changed = [] {};
    actions.account = [] { return std::optional<QString>(QStringLiteral("acct:1")); };
    NoteCategoryAssignSheet sheet(category, actions);
    sheet.show();
    runTask(sheet.loadFirstPage());
    ASSERT_EQ(sheet.rows().size(), 2u);
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(sheet.rows()[0]->parentWidget());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->role(), QAccessible::List);
    EXPECT_EQ(list->text(QAccessible::Name), QStringLiteral("Add existing notes"));
    EXPECT_EQ(list->childCount(), 2);
    const AccessibleWalk walk = walkAccessibility(QStringLiteral("assign sheet"), &sheet);
    EXPECT_EQ(walk.lists, 1);
    EXPECT_TRUE(walk.clean()) << walk.describe().toStdString();
}

// Return is the sheet's default action wherever the focus is, not only in the search field:
// with the list focused it applies; with nothing to apply it keeps the sheet open.
TEST(NoteCategoryAssignments, ReturnAppliesFromTheList)
{
    NoteCategoryOut category;
    category.id = "c1";
    category.name = "Work";
    std::vector<std::pair<QString, bool>> categorized;
    NoteCategoryAssignSheet::Actions actions;
    actions.cachedNotes = [] { return std::vector<NoteOut>{assignNote("a"), assignNote("b")}; };
    actions.categorize = [&](const QString &id, bool included) { categorized.emplace_back(id, included); };
    actions.account = [] { return std::optional<QString>(QStringLiteral("acct:1")); };
    NoteCategoryAssignSheet sheet(category, actions);
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    runTask(sheet.loadFirstPage());
    ASSERT_EQ(sheet.rows().size(), 2u);
    CheckboxChoiceRow *row = sheet.rows()[1];
    row->setFocus();
    QTest::keyClick(row, Qt::Key_Return);
    EXPECT_TRUE(sheet.isVisible()) << "nothing chosen: Return does nothing";
    EXPECT_FALSE(row->isChecked()) << "Return is not the row's";
    QTest::keyClick(row, Qt::Key_Space);
    QTest::keyClick(row, Qt::Key_Return);
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_EQ(categorized, (std::vector<std::pair<QString, bool>>{{"b", true}}));
}

// The empty text and "Load more" are rows of the list, so the list's fixed height (88 at least,
// 48 a note, 40 for "Load more") holds them rather than leaving room for what sits below it.
TEST(NoteCategoryAssignments, EmptyTextAndLoadMoreLiveInsideTheList)
{
    NoteCategoryOut category;
    category.id = "c1";
    category.name = "Work";
    std::vector<NoteOut> page;
    for (int i = 0; i < 100; ++i) {
        NoteOut n = assignNote("x");
        n.id = QStringLiteral("n%1").arg(i, 3, 10, QLatin1Char('0'));
        n.title = i < 3 ? QStringLiteral("Pick %1").arg(i) : QStringLiteral("Other %1").arg(i);
        n.updatedAtRaw = QStringLiteral("2026-01-01T00:%1").arg(999 - i);
        page.push_back(n);
    }
    NoteCategoryAssignSheet::Actions actions;
    std::optional<ServerClient::NoteCursor> asked;
    actions.listNotes = [&](NotesListQuery query) -> QCoro::Task<std::vector<NoteOut>> {
        asked = query.before;
        co_return query.before ? std::vector<NoteOut>{} : page;
    };
    actions.account = [] { return std::optional<QString>(QStringLiteral("acct:1")); };
    NoteCategoryAssignSheet sheet(category, actions);
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    QScrollArea *list = sheet.list();
    const auto insideViewport = [&](QWidget *w) {
        return w && w->isVisible() && list->viewport()->rect().contains(QRect(w->mapTo(list->viewport(), QPoint()), w->size()));
    };

    // Nothing loaded yet: the empty text fills the 88-point list, padded 8 each side.
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(list->height(), 88);
    QLabel *empty = sheet.emptyLabel();
    ASSERT_TRUE(empty);
    EXPECT_TRUE(list->isAncestorOf(empty)) << "the empty text is not inside the list";
    EXPECT_EQ(empty->text(), QStringLiteral("No notes yet"));
    EXPECT_GE(empty->height(), 64);
    EXPECT_EQ(empty->contentsMargins().left(), 8);
    EXPECT_EQ(empty->contentsMargins().right(), 8);
    EXPECT_TRUE(QTest::qWaitFor([&] { return insideViewport(empty); }));

    // The house search field in 13-point text.
    auto *field = sheet.findChild<QLineEdit *>(QStringLiteral("ostrel.search.input"));
    ASSERT_TRUE(field);
    EXPECT_EQ(field->font().pointSizeF(), Typography::font(13).pointSizeF());
    EXPECT_TRUE(sheet.findChild<QAction *>(QStringLiteral("ostrel.search.clear"))) << "not the house search field";

    // A full page: three notes listed with "Load more" in the list's own 40-point reserve.
    runTask(sheet.loadFirstPage());
    QTest::keyClicks(field, QStringLiteral("pick"));
    EXPECT_EQ(list->height(), 3 * 48 + 40);
    QPushButton *more = sheet.loadMoreButton();
    ASSERT_TRUE(more);
    EXPECT_TRUE(list->isAncestorOf(more)) << "\"Load more\" is not inside the list";
    ASSERT_EQ(sheet.rows().size(), 3u);
    EXPECT_GT(more->y(), sheet.rows().back()->y()) << "\"Load more\" is not after the rows";
    EXPECT_EQ(more->text(), QStringLiteral("Load more"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return insideViewport(more); }));
    EXPECT_LE(list->verticalScrollBar()->maximum(), 8) << "the reserve does not hold the button";

    // A query that matches nothing: "No notes match" above "Load more", still in 88 points.
    field->clear();
    QTest::keyClicks(field, QStringLiteral("zzz"));
    EXPECT_EQ(list->height(), 88);
    EXPECT_TRUE(sheet.rows().empty());
    QLabel *noMatch = sheet.emptyLabel();
    ASSERT_TRUE(noMatch);
    EXPECT_EQ(noMatch->text(), QStringLiteral("No notes match"));
    QPushButton *moreAgain = sheet.loadMoreButton();
    ASSERT_TRUE(moreAgain);
    EXPECT_TRUE(QTest::qWaitFor([&] { return moreAgain->y() > noMatch->y(); }));

    // The button in the list still asks for the next page; an empty one ends "Load more".
    QTest::mouseClick(moreAgain, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return asked.has_value(); }));
    EXPECT_EQ(asked->id, QStringLiteral("n099"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !sheet.loadMoreButton() && sheet.emptyLabel(); }));
}

// A long title wraps to two lines inside the sheet's width; a change of the signed-in account
// closes the sheet without applying the ticks.
TEST(NoteCategoryAssignments, SheetWrapsLongTitlesAndClosesWhenTheAccountChanges)
{
    NoteCategoryOut category;
    category.id = "c1";
    category.name = "Work";
    NotificationCenter center;
    std::vector<std::pair<QString, bool>> categorized;
    const QString longTitle = QStringLiteral("Quarterly planning notes for the team ").repeated(8).trimmed();
    NoteCategoryAssignSheet::Actions actions;
    actions.cachedNotes = [longTitle] {
        return std::vector<NoteOut>{assignNote("a"), NotesFakeService::note(QStringLiteral("long"), longTitle, 100)};
    };
    actions.categorize = [&](const QString &id, bool included) { categorized.emplace_back(id, included); };
    actions.account = [] { return std::optional<QString>(QStringLiteral("acct:1")); };
    NoteCategoryAssignSheet sheet(category, actions, nullptr, center);
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    runTask(sheet.loadFirstPage());
    ASSERT_EQ(sheet.rows().size(), 2u);
    // Laid out again once the list's own scroll bar has taken its width.
    QScrollArea *list = sheet.list();
    CheckboxChoiceRow *longRow = sheet.rows()[1];
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return list->horizontalScrollBar()->maximum() == 0 && longRow->geometry().right() < list->viewport()->width();
    })) << "rows wider than the list: " << longRow->geometry().right() << " in " << list->viewport()->width();

    sheet.rows()[0]->click();
    ASSERT_TRUE(sheet.applyButton()->isEnabled());
    center.post(QStringLiteral("ostrel.authChanged"));
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_EQ(sheet.result(), int(QDialog::Rejected));
    EXPECT_TRUE(categorized.empty());
}

} // namespace
} // namespace ostrel::test

namespace ostrel::test {

// "Add existing notes" is a sheet of the house: window-modal over the page's window however it is
// shown, and inside the dialog chrome (the sheets' 36-point fields, the text background).
TEST(NoteCategoryAssignments, TheSheetIsAWindowModalSheetInTheDialogChrome)
{
    QWidget window;
    window.resize(800, 600);
    window.show();
    NoteCategoryOut category;
    category.id = "c1";
    category.name = "Work";
    NoteCategoryAssignSheet::Actions actions;
    actions.cachedNotes = [] { return std::vector<NoteOut>{}; };
    actions.account = [] { return std::optional<QString>(QStringLiteral("acct:1")); };
    auto *sheet = new NoteCategoryAssignSheet(category, actions, &window);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    EXPECT_EQ(sheet->parentWidget(), &window);
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(Environment::number(sheet->search(), Environment::appFieldMinimumHeight), std::optional<double>(36.0));
    QTest::keyClick(sheet->search(), Qt::Key_Escape);
    EXPECT_FALSE(sheet->isVisible()) << "Escape closes it";
}

// Shift+F10 on a category row opens that row's menu, as the menu key does.
TEST(NotesCategoryOrderWidgets, ShiftF10OpensTheCurrentCategorysMenu)
{
    SidebarOrderBed bed;
    NotesPageModel &model = bed.makeWithCategories();
    NotesSidebar sidebar(model, [&bed] { return bed.store->categories(); });
    sidebar.setOrganizer(bed.defaults, [] { return std::optional<QString>(QStringLiteral("acct:1")); });
    sidebar.resize(260, 500);
    sidebar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sidebar));
    QListWidget *list = sidebar.list();
    list->setCurrentItem(sidebar.categoryItem("c2"));
    list->setFocus();
    QString opened;
    QTimer::singleShot(0, [&] {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            opened = menu->objectName();
            menu->close();
        }
    });
    QTest::keyClick(list, Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_EQ(opened, QStringLiteral("ostrel.notes.categoryMenu"));
}

} // namespace ostrel::test
