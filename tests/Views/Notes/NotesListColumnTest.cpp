// The notes list column: its rows and cards, its empty state, headings and header controls,
// its search, and the rows pressed, dragged and opened through the widgets.

#include "NotesPageBed.h"

#include "tests/Views/RealDrag.h"
#include <QtGui/QDrag>
#include "Ostrel/Design/RowTitle.h"
#include "Ostrel/Design/SidebarRowDelegate.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/Motion.h"
#include "tests/Views/Design/AppearanceRestore.h"

#include "Ostrel/Design/ListCardDelegate.h"
#include "Ostrel/Design/ListNavigation.h"
#include "Ostrel/Design/QuietControls.h"
#include "Ostrel/Shell/SearchFields.h"
#include "Ostrel/Notes/NotesListColumn.h"
#include "Ostrel/Notes/NoteCategoryEmptyState.h"
#include "Ostrel/Notes/NoteSelectionPane.h"
#include "Ostrel/Design/ListSelection.h"
#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Notes/NotesSidebar.h"
#include "Ostrel/Design/CommandMenu.h"
#include "Ostrel/Design/Dialogs.h"
#include "Ostrel/Design/DesignSystem.h"
#include "Ostrel/Design/SessionScroll.h"
#include "Ostrel/Shell/NoteTagPicker.h"
#include "tests/Views/Design/ContextMenus.h"
#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Strings/Strings.h"

#include <QtCore/QMimeData>
#include <QtCore/QTranslator>
#include "OstrelKit/Strings/TextLookup.h"
#include <QtGui/QAccessible>
#include <QtGui/QContextMenuEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QCoro/QCoroTimer>
#include <QtGui/QKeyEvent>
#include <QtGui/QWheelEvent>
#include "Ostrel/Shell/ScopeSummary.h"
#include "Ostrel/Shell/SidebarControls.h"
#include "Ostrel/Design/Typography.h"
#include "Ostrel/Design/AppPrimaryColor.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Shell/SidebarFooter.h"
#include "Ostrel/Design/QuietStateView.h"
#include "tests/support/TableTranslator.h"
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QToolButton>
#include <gtest/gtest.h>

#include <memory>
namespace ostrel::test {
namespace {

// A row that reads "Updated 5 seconds ago" changes each second; one in minutes or later waits a
// minute. Without a refresh that follows the shown unit the text stood still for a minute.
TEST(NoteRows, TheDateTextsAreRedrawnAsOftenAsTheirUnitChanges)
{
    const Date now = Date::fromUnixSeconds(1700000000);
    const struct {
        std::optional<double> age;
        int refreshMs;
    } cases[] = {
        {0, 1000}, {5, 1000}, {59, 1000}, {60, 60000}, {3600, 60000}, {-10, 1000}, {-3600, 60000}, {std::nullopt, 60000},
    };
    for (const auto &c : cases) {
        const std::optional<Date> newest = c.age ? std::optional<Date>(now.addingSeconds(-*c.age)) : std::nullopt;
        EXPECT_EQ(NoteListRules::rowDateRefreshMs(newest, now), c.refreshMs) << c.age.value_or(-1);
        if (newest && *c.age >= 0 && *c.age < 59)   // the text the refresh is for changes within its interval
            EXPECT_NE(NoteListRules::rowCard(NotesFakeService::note("n", "N", newest->unixSeconds()), false, false, false, now).dateText,
                      NoteListRules::rowCard(NotesFakeService::note("n", "N", newest->unixSeconds()), false, false, false,
                                             now.addingSeconds(c.refreshMs / 1000)).dateText);
    }
}

TEST(NoteRows, TheCardShowsMarksPreviewAndDateByTheRules)
{
    const Date now = Date::fromUnixSeconds(1700000000);
    NoteOut n = NotesFakeService::note("n", "", 1700000000 - 600, true);
    n.hasAttachments = true;
    n.backlinkCount = 12;
    auto card = NoteListRules::rowCard(n, false, false, false, now);
    EXPECT_EQ(card.title, Strings::Notes::untitled());
    EXPECT_TRUE(card.attachmentMark);
    EXPECT_FALSE(card.lockOpen);
    EXPECT_EQ(card.backlinks, 12);
    EXPECT_FALSE(card.pinMark);                        // pinned notes are grouped: no mark
    EXPECT_EQ(card.accessibilityValue, QStringLiteral("Pinned"));
    EXPECT_EQ(card.preview, QStringLiteral(" snippet"));
    EXPECT_TRUE(card.dateText.startsWith(QStringLiteral("Updated ")));
    EXPECT_NE(card.dateText, QStringLiteral("Updated "));
    EXPECT_TRUE(NoteListRules::rowCard(n, false, true, false, now).pinMark);
    EXPECT_FALSE(NoteListRules::rowCard(n, true, false, false, now).preview);   // dense: no preview
    // A locked note never shows the paperclip; its lock opens while unlocked here.
    n.locked = true;
    card = NoteListRules::rowCard(n, false, false, false, now);
    EXPECT_FALSE(card.attachmentMark);
    EXPECT_EQ(card.lockOpen, false);
    EXPECT_EQ(NoteListRules::rowCard(n, false, false, true, now).lockOpen, true);
    n.snippet.clear();
    n.backlinkCount = 0;
    card = NoteListRules::rowCard(n, false, false, false, now);
    EXPECT_FALSE(card.preview);
    EXPECT_EQ(card.backlinks, 0);

    NoteListRules::Place place;
    EXPECT_FALSE(NoteListRules::showsPinIndicator(place));   // pinned first
    place.pinnedFirst = false;
    EXPECT_TRUE(NoteListRules::showsPinIndicator(place));
    place.smart = SmartScope::pinned;
    EXPECT_FALSE(NoteListRules::showsPinIndicator(place));
    place.smart = SmartScope::all;
    place.scope.kind = NoteScope::Kind::deleted;
    EXPECT_FALSE(NoteListRules::showsPinIndicator(place));
}

// Cards of one height whatever their titles and previews, as wide as the list (never scrolled
// sideways), with no gaps between them.
TEST(NoteRows, CardsShareOneHeightAndFitTheListWhateverTheirText)
{
    CategoryBed bed;
    NoteOut longTitle = NotesFakeService::note("a", QStringLiteral("A title long enough to wrap over more than three lines of this narrow "
                                                                    "column, and then some more words so that it must be cut"), 10);
    NoteOut longPreview = NotesFakeService::note("b", QStringLiteral("B"), 11);
    longPreview.snippet = QStringLiteral("Averyveryverylongwordwithoutanyspacewhichaplainlistwouldscrollsidewaystoshowwhole and more text ").repeated(4);
    bed.service.add(longTitle);
    bed.service.add(longPreview);
    bed.service.add(NotesFakeService::note("c", QStringLiteral("C"), 12));
    NotesPageModel &model = bed.makeWith({});
    NotesListColumn list(model);
    list.resize(300, 700);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    QListWidget *rows = list.list();
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows->count() == 3; }));
    QTest::qWait(20);
    const int height = ListCardDelegate::cardRowHeight(false);
    for (int i = 0; i < rows->count(); ++i) {
        SCOPED_TRACE(i);
        const QRect rect = rows->visualItemRect(rows->item(i));
        EXPECT_EQ(rect.height(), height);
        EXPECT_LE(rect.right(), rows->viewport()->width() - 1);
        if (i > 0) {
            EXPECT_EQ(rect.top(), rows->visualItemRect(rows->item(i - 1)).bottom() + 1) << "a gap between rows";
        }
    }
    EXPECT_EQ(rows->horizontalScrollBar()->maximum(), 0);
    // The dense form (no preview) keeps one height too, a smaller one.
    model.listSettings().setShowPreview(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows->visualItemRect(list.rowItem(QStringLiteral("a"))).height() == ListCardDelegate::cardRowHeight(true); }));
    EXPECT_LT(ListCardDelegate::cardRowHeight(true), height);
}

// The selection's summary stands where notices show: the list says a failed action out loud.
TEST(NotesListColumnWidgets, AFailedSelectionActionIsShownUntilItsAlertIsClosed)
{
    CategoryBed bed;
    bed.service.add(NotesFakeService::note("a", "A", 20));
    bed.service.add(NotesFakeService::note("l", "L", 10, false, {}, true));
    NotesPageModel &model = bed.makeWith({});
    NotesListColumn list(model);
    list.resize(320, 600);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    model.selectionActions().setListSelection({"a", "l"});
    model.selectionActions().duplicateNotes({bed.service.notes.at("l"), bed.service.notes.at("a")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return list.selectionErrorAlert() && list.selectionErrorAlert()->isVisible(); }));
    AppDialogPresentation *alert = list.selectionErrorAlert();
    EXPECT_EQ(alert->windowTitle(), QStringLiteral("Couldn\u2019t finish the selection action. Try again."));
    const auto buttons = alert->findChildren<DialogActionButton *>();
    ASSERT_EQ(buttons.size(), 1);
    EXPECT_EQ(buttons.front()->text(), QStringLiteral("Close"));
    QTest::mouseClick(buttons.front(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !list.selectionErrorAlert(); }));
    EXPECT_FALSE(model.selectionActions().selectionActionError());
    EXPECT_EQ(model.selectionActions().listSelection().size(), 2) << "closing the alert keeps the selection";
}

// A right-click on a row of the multi-selection offers the selection's commands and keeps it; on
// another row the selection collapses to that row, which opens and is acted on alone. The chosen
// command runs once the menu has closed.
TEST(NotesRows, ARowsMenuActsOnTheSelectionItBelongsToOrOnItsRowAlone)
{
    CategoryBed bed;
    for (const char *id : {"a", "b", "c"})
        bed.service.add(NotesFakeService::note(id, QString::fromLatin1(id).toUpper(), 10));
    NotesPageModel &model = bed.makeWith({{"c1", "Work"}});
    QWidget page;
    auto *row = new QHBoxLayout(&page);
    auto *list = new NotesListColumn(model, &page);
    row->addWidget(list);
    page.resize(500, 600);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    QListWidget *rows = list->list();
    ASSERT_EQ(rows->count(), 3);
    const auto centre = [&](const char *id) { return rows->visualItemRect(list->rowItem(QString::fromLatin1(id))).center(); };
    // The menu that a right-click on the row opens: its entries, and the chosen one triggered.
    const auto menuOf = [&](const char *id, const QString &pick = {}) { return contextMenuAt(rows, centre(id), pick); };
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, Qt::NoModifier, centre("a"));
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, Qt::ControlModifier, centre("b"));
    ASSERT_EQ(model.selectionActions().listSelection(), (QStringList{"a", "b"}));

    const QStringList forTwo = menuOf("b", QStringLiteral("Pin"));
    EXPECT_TRUE(forTwo.contains(QStringLiteral("Copy as Markdown"))) << forTwo.join(u'|').toStdString();
    EXPECT_TRUE(forTwo.contains(QStringLiteral("Export notes…")));
    EXPECT_EQ(model.selectionActions().listSelection(), (QStringList{"a", "b"})) << "a row of the selection keeps it";
    EXPECT_FALSE(bed.service.notes["a"].pinned) << "not before the menu has closed";
    ASSERT_TRUE(QTest::qWaitFor([&] { return bed.service.notes["a"].pinned && bed.service.notes["b"].pinned; }));
    EXPECT_FALSE(bed.service.notes["c"].pinned);

    // Another row: the selection collapses to it, it opens, and the menu speaks of one note.
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows->count() == 5; }));   // the pinned heading came
    const QStringList forOne = menuOf("c", QStringLiteral("Archive"));
    EXPECT_TRUE(forOne.contains(QStringLiteral("Copy")));
    EXPECT_TRUE(forOne.contains(QStringLiteral("Export note…")));
    EXPECT_TRUE(model.selectionActions().listSelection().isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return bed.service.notes["c"].archived; }));
    EXPECT_FALSE(bed.service.notes["a"].archived);
    EXPECT_FALSE(model.selection()) << "the archived note it opened is closed";

    // Beside the rows nothing opens; in the trash a row can also be deleted for good, after asking.
    QContextMenuEvent below(QContextMenuEvent::Mouse, QPoint(20, rows->viewport()->height() - 4),
                            rows->viewport()->mapToGlobal(QPoint(20, rows->viewport()->height() - 4)));
    QApplication::sendEvent(rows->viewport(), &below);
    EXPECT_FALSE(QApplication::activePopupWidget());
    bed.service.notes["b"].deleted = true;
    model.showPlace({NoteScope::Kind::deleted, {}});
    runTask(model.loadNotes());
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->rowIDs() == QStringList{"b"}; }));
    const QStringList inTrash = menuOf("b", Strings::Notes::deletePermanentlyEllipsis());
    EXPECT_TRUE(inTrash.contains(QStringLiteral("Restore")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.findChild<AppDialogPresentation *>(QStringLiteral("ostrel.deletePermanently")); }));
}

// A long sideways touchpad swipe over a row runs the place's one row action at once: archive in the
// notes' places, unarchive in the archive, restore in Recently Deleted. A short or upright scroll
// does nothing; the open note closes when it is the one acted on.
TEST(NotesRows, ASwipeOverARowRunsThePlacesOneAction)
{
    using Tint = NoteRowSwipe::Tint;
    struct Place {
        NoteScope scope;
        NoteRowSwipe swipe;
        bool archived, deleted;             // the note before
        bool archivedAfter, deletedAfter;   // and after the swipe
    };
    const std::vector<Place> places{
        {{NoteScope::Kind::active, {}}, {"archive", "Archive", "archivebox", Tint::orange}, false, false, true, false},
        {{NoteScope::Kind::untagged, {}}, {"archive", "Archive", "archivebox", Tint::orange}, false, false, true, false},
        {{NoteScope::Kind::archived, {}}, {"unarchive", "Unarchive", "tray.and.arrow.up", Tint::accent}, true, false, false, false},
        {{NoteScope::Kind::deleted, {}}, {"restore", "Restore", "arrow.uturn.backward", Tint::accent}, false, true, false, false},
    };
    for (const Place &place : places) {
        SCOPED_TRACE(int(place.scope.kind));
        CategoryBed bed;
        for (const char *id : {"a", "b", "c"}) {
            NoteOut n = NotesFakeService::note(id, QString::fromLatin1(id).toUpper(), id[0] == 'a' ? 11 : id[0] == 'b' ? 10 : 9);
            n.archived = place.archived;
            n.deleted = place.deleted;
            bed.service.add(n);
        }
        NotesPageModel &model = bed.makeWith({{"c1", "Work"}});
        model.showPlace(place.scope);
        runTask(model.loadNotes());
        EXPECT_EQ(model.noteCommands().rowSwipeAction(), place.swipe);
        QWidget page;
        auto *row = new QHBoxLayout(&page);
        auto *list = new NotesListColumn(model, &page);
        row->addWidget(list);
        page.resize(500, 600);
        page.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
        QListWidget *rows = list->list();
        ASSERT_TRUE(QTest::qWaitFor([&] { return list->rowIDs() == (QStringList{"a", "b", "c"}); })) << list->rowIDs().join(',').toStdString();
        model.setSelection(QStringLiteral("a"));
        const auto swipe = [&](const char *id, QPoint delta, int times) {
            const QPoint at = rows->visualItemRect(list->rowItem(QString::fromLatin1(id))).center();
            for (int i = 0; i < times; ++i) {
                QWheelEvent wheel(at, rows->viewport()->mapToGlobal(at), delta, delta, Qt::NoButton, Qt::NoModifier, Qt::ScrollUpdate, false);
                QApplication::sendEvent(rows->viewport(), &wheel);
            }
            QTest::qWait(30);
        };
        // While followed, the action's tint grows from the row's trailing edge.
        const Appearance appearance = Environment::appearance(rows);
        const QColor tint = place.swipe.tint == Tint::accent ? AppPrimaryColor::shared().pairColor().resolve(appearance)
                                                             : SystemColors::color(SystemColor::orange, appearance);
        const auto trailingEdge = [&] {
            const QRect rect = rows->visualItemRect(list->rowItem(QStringLiteral("b")));
            return rows->viewport()->grab().toImage().pixelColor(rect.right() - 2, rect.top() + 3);
        };
        EXPECT_NE(trailingEdge(), tint);
        swipe("b", QPoint(-100, 0), 2);   // 200 points: not yet
        EXPECT_EQ(trailingEdge(), tint);
        QTest::qWait(600);                // paused: it slides back and starts again
        EXPECT_NE(trailingEdge(), tint);
        swipe("b", QPoint(-100, 0), 2);
        swipe("b", QPoint(0, -120), 3);   // upright: the list scrolls
        EXPECT_EQ(bed.service.notes["b"].archived, place.archived);
        EXPECT_EQ(bed.service.notes["b"].deleted, place.deleted);
        swipe("b", QPoint(-100, 0), 1);   // 300 in all over the same row
        ASSERT_TRUE(QTest::qWaitFor([&] {
            return bed.service.notes["b"].archived == place.archivedAfter && bed.service.notes["b"].deleted == place.deletedAfter;
        }));
        EXPECT_EQ(model.selection(), std::optional<QString>(QStringLiteral("a"))) << "another row's note stays open";
        swipe("a", QPoint(130, 0), 2);    // the other way too
        ASSERT_TRUE(QTest::qWaitFor([&] {
            return bed.service.notes["a"].archived == place.archivedAfter && bed.service.notes["a"].deleted == place.deletedAfter;
        }));
        EXPECT_FALSE(model.selection()) << "the note acted on is closed";

        // A screen reader runs the same action from the row, by its name.
        runTask(model.loadNotes());
        ASSERT_TRUE(QTest::qWaitFor([&] { return list->rowIDs() == QStringList{"c"}; })) << list->rowIDs().join(',').toStdString();
        QAccessibleInterface *rowsRead = QAccessible::queryAccessibleInterface(rows);
        ASSERT_TRUE(rowsRead);
        QAccessibleInterface *rowRead = rowsRead->child(rows->row(list->rowItem(QStringLiteral("c"))));
        ASSERT_TRUE(rowRead && rowRead->actionInterface());
        EXPECT_TRUE(rowRead->actionInterface()->actionNames().contains(place.swipe.title)) << rowRead->actionInterface()->actionNames().join(',').toStdString();
        rowRead->actionInterface()->doAction(place.swipe.title);
        ASSERT_TRUE(QTest::qWaitFor([&] {
            return bed.service.notes["c"].archived == place.archivedAfter && bed.service.notes["c"].deleted == place.deletedAfter;
        }));
    }
}

// Ctrl+A selects every listed note wherever the keys are in the window but a text field, and
// Escape ends that selection, leaving the open note selected; with nothing to clear Escape goes on.
TEST(NotesRows, CtrlASelectsEveryNoteAndEscapeEndsThatSelection)
{
    CategoryBed bed;
    for (const char *id : {"a", "b", "c"})
        bed.service.add(NotesFakeService::note(id, QString::fromLatin1(id).toUpper(), 10));
    NotesPageModel &model = bed.makeWith({});
    QWidget page;
    auto *row = new QHBoxLayout(&page);
    auto *elsewhere = new QPushButton(QStringLiteral("Elsewhere"), &page);
    row->addWidget(elsewhere);
    auto *list = new NotesListColumn(model, &page);
    row->addWidget(list);
    page.resize(520, 600);
    page.show();
    page.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    ASSERT_EQ(list->rowIDs().size(), 3);
    model.setSelection(QStringLiteral("b"));
    elsewhere->setFocus();
    QApplication::processEvents();

    QTest::keyClick(elsewhere, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(QSet<QString>(model.selectionActions().listSelection().begin(), model.selectionActions().listSelection().end()), (QSet<QString>{"a", "b", "c"}));
    EXPECT_EQ(list->list()->selectedItems().size(), 3);
    EXPECT_EQ(model.selection(), QStringLiteral("b")) << "the open note stays open";

    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(QApplication::focusWidget(), &escape);
    EXPECT_TRUE(model.selectionActions().listSelection().isEmpty());
    EXPECT_EQ(model.selection(), QStringLiteral("b"));
    ASSERT_EQ(list->list()->selectedItems().size(), 1);
    EXPECT_EQ(list->list()->selectedItems().front()->data(ListCardDelegate::titleRole).toString(), QStringLiteral("B"));
    // Nothing to clear: the key is not taken.
    EXPECT_FALSE(list->selectionKeys()->clear());

    // In the search field Ctrl+A selects the field's text, not the notes.
    list->searchField()->setText(QStringLiteral("abc"));
    list->searchField()->setFocus();
    QApplication::processEvents();
    QTest::keyClick(list->searchField(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_TRUE(model.selectionActions().listSelection().isEmpty());
    EXPECT_EQ(list->searchField()->selectedText(), QStringLiteral("abc"));
}

// Shift and Ctrl clicks shape the multi-selection and never open a note: Ctrl-clicking down to one
// row keeps that row selected and the open note open, and Ctrl+A over a single row selects it
// (the detail then reads "1 note selected") rather than opening it.
TEST(NotesRows, ModifierClicksAndCtrlAKeepTheOpenNoteDownToOneSelectedRow)
{
    CategoryBed bed;
    for (const auto &[id, updated] : {std::pair{"a", 40}, {"b", 30}, {"c", 20}, {"d", 10}})
        bed.service.add(NotesFakeService::note(id, QString::fromLatin1(id).toUpper(), updated));
    NotesPageModel &model = bed.makeWith({});
    QWidget page;
    auto *row = new QHBoxLayout(&page);
    auto *list = new NotesListColumn(model, &page);
    row->addWidget(list);
    page.resize(520, 600);
    page.show();
    page.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    ASSERT_EQ(list->rowIDs(), (QStringList{"a", "b", "c", "d"}));
    QListWidget *rows = list->list();
    const auto shownSelected = [&] {
        QStringList ids;
        for (int i = 0; i < rows->count(); ++i)
            if (rows->item(i)->isSelected())
                ids << rows->item(i)->data(ListCardDelegate::titleRole).toString().toLower();
        return ids;
    };

    struct Step {
        const char *click;
        Qt::KeyboardModifiers modifiers;
        QStringList selected;
        std::optional<QString> open;
    };
    const Step steps[] = {
        {"b", Qt::NoModifier, {}, QStringLiteral("b")},
        {"d", Qt::ControlModifier, {"b", "d"}, QStringLiteral("b")},
        {"b", Qt::ControlModifier, {"d"}, QStringLiteral("b")},
        {"c", Qt::ShiftModifier, {"b", "c"}, QStringLiteral("b")},
        {"a", Qt::ShiftModifier | Qt::ControlModifier, {"a", "b", "c"}, QStringLiteral("b")},
        {"c", Qt::NoModifier, {}, QStringLiteral("c")},
        {"a", Qt::ShiftModifier, {"a", "b", "c"}, QStringLiteral("c")},
        {"a", Qt::NoModifier, {}, QStringLiteral("a")},
        {"a", Qt::ControlModifier, {}, std::nullopt},
    };
    for (const Step &step : steps) {
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, step.modifiers,
                          rows->visualItemRect(list->rowItem(QString::fromLatin1(step.click))).center());
        const QString what = QString::fromLatin1(step.click) + QStringLiteral(" with ") + QString::number(int(step.modifiers), 16);
        EXPECT_EQ(model.selectionActions().listSelection(), step.selected) << qPrintable(what);
        EXPECT_EQ(model.selection(), step.open) << qPrintable(what);
        EXPECT_EQ(shownSelected(), step.selected.isEmpty() && step.open ? QStringList{*step.open} : step.selected) << qPrintable(what);
    }

    // Down to one row by Ctrl, then that row's summary and its menu for it alone; Escape ends it.
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->visualItemRect(list->rowItem("b")).center());
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, Qt::ControlModifier, rows->visualItemRect(list->rowItem("c")).center());
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, Qt::ControlModifier, rows->visualItemRect(list->rowItem("b")).center());
    ASSERT_EQ(model.selectionActions().listSelection(), QStringList{"c"});
    ASSERT_EQ(model.selection(), QStringLiteral("b"));
    ListSelectionSummary summary;
    showNoteSelection(summary, model);
    EXPECT_EQ(summary.title(), QStringLiteral("1 note selected"));
    EXPECT_TRUE(list->selectionKeys()->clear());
    EXPECT_TRUE(model.selectionActions().listSelection().isEmpty());
    EXPECT_EQ(model.selection(), QStringLiteral("b"));

    // A single listed note: Ctrl+A selects it and opens nothing.
    model.setSelection(std::nullopt);
    list->searchField()->setText(QStringLiteral("C"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->rowIDs() == QStringList{"c"}; }));
    rows->setFocus();
    QTest::keyClick(rows, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(model.selectionActions().listSelection(), QStringList{"c"});
    EXPECT_FALSE(model.selection()) << "select all opens no note";
    showNoteSelection(summary, model);
    EXPECT_EQ(summary.title(), QStringLiteral("1 note selected"));
}

// Up and Down open the listed notes in turn, the group headings no stop: with none open, Down
// opens the first note (a pinned one here) and Up the last; the ends stay put; a multi-selection
// ends as the keys move the open note.
TEST(NotesRows, ArrowsOpenTheListedNotesInTurnFromTheFirst)
{
    CategoryBed bed;
    bed.service.add(NotesFakeService::note("p", QStringLiteral("P"), 40, true));
    for (const char *id : {"a", "b"})
        bed.service.add(NotesFakeService::note(id, QString::fromLatin1(id).toUpper(), id[0] == 'a' ? 30 : 20));
    NotesPageModel &model = bed.makeWith({});
    QWidget page;
    auto *row = new QHBoxLayout(&page);
    auto *list = new NotesListColumn(model, &page);
    row->addWidget(list);
    page.resize(520, 600);
    page.show();
    page.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    ASSERT_EQ(list->rowIDs(), (QStringList{"p", "a", "b"}));
    ASSERT_GT(list->list()->count(), 3) << "the pinned and other notes are headed";
    QListWidget *rows = list->list();

    struct Case {
        std::optional<QString> open;
        Qt::Key key;
        std::optional<QString> after;
    };
    const Case cases[] = {
        {std::nullopt, Qt::Key_Down, QStringLiteral("p")},
        {std::nullopt, Qt::Key_Up, QStringLiteral("b")},
        {QStringLiteral("p"), Qt::Key_Down, QStringLiteral("a")},
        {QStringLiteral("a"), Qt::Key_Down, QStringLiteral("b")},
        {QStringLiteral("a"), Qt::Key_Up, QStringLiteral("p")},
        {QStringLiteral("b"), Qt::Key_Down, QStringLiteral("b")},
        {QStringLiteral("p"), Qt::Key_Up, QStringLiteral("p")},
    };
    for (const Case &c : cases) {
        model.setSelection(c.open);
        rows->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([rows] { return rows->hasFocus(); }));
        QTest::keyClick(rows, c.key);
        EXPECT_EQ(model.selection(), c.after) << "from " << qPrintable(c.open.value_or("none")) << (c.key == Qt::Key_Down ? " down" : " up");
    }

    model.setSelection(QStringLiteral("p"));
    model.selectionActions().setListSelection({"p", "a"});
    QTest::keyClick(rows, Qt::Key_Down);
    EXPECT_EQ(model.selection(), QStringLiteral("a"));
    EXPECT_TRUE(model.selectionActions().listSelection().isEmpty()) << "moving the open note ends the multi-selection";
}

// The list's header is the sidebar's collection header: its title, then the view options, the
// filter and the new-note button at its trailing end, each named as its tooltip reads.
TEST(NotesListColumnWidgets, TheHeaderIsTheCollectionHeaderWithItsControls)
{
    CategoryBed bed;
    NotesPageModel &model = bed.makeWith({});
    NotesListColumn list(model);
    list.resize(320, 400);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    AppSidebarHeader *header = list.header();
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->titleLabel()->text(), model.listTitle());
    EXPECT_EQ(header->titleLabel()->font().pointSizeF(), Typography::font(15, QFont::DemiBold).pointSizeF());
    EXPECT_EQ(header->titleLabel()->font().weight(), QFont::DemiBold);
    EXPECT_EQ(header->layout()->contentsMargins(), sidebarHeaderPadding(SidebarHeaderRole::collection, false));
    EXPECT_EQ(header->mapFromGlobal(list.mapToGlobal(QPoint(0, 0))), QPoint(0, 0)) << "the header starts the column";
    EXPECT_TRUE(header->isAncestorOf(list.optionsButton()));
    EXPECT_LT(list.optionsButton()->geometry().x(), list.filterButton()->geometry().x());
    EXPECT_EQ(list.filterButton()->geometry().left() - list.optionsButton()->geometry().right() - 1, 8);
    EXPECT_LT(list.filterButton()->geometry().x(), list.newNoteButton()->geometry().x());
    EXPECT_EQ(list.optionsButton()->accessibleName(), list.optionsButton()->toolTip());
    EXPECT_EQ(list.optionsButton()->accessibleName(), QStringLiteral("View options"));
}

// Both lists read as their headings to a screen reader: the places as the page, the rows as the
// place shown, following it.
TEST(NotesListColumnWidgets, BothListsAreNamedForTheirHeadings)
{
    CategoryBed bed;
    bed.service.add(NotesFakeService::note("a", "A", 20));
    NotesPageModel &model = bed.makeWith({{QStringLiteral("c1"), QStringLiteral("Work")}});
    QWidget page;
    auto *row = new QHBoxLayout(&page);
    auto *sidebar = new NotesSidebar(model, [&bed] { return bed.store->categories(); }, &page);
    auto *list = new NotesListColumn(model, &page);
    row->addWidget(sidebar);
    row->addWidget(list);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    QAccessibleInterface *places = QAccessible::queryAccessibleInterface(sidebar->list());
    ASSERT_TRUE(places);
    EXPECT_EQ(places->role(), QAccessible::List);
    EXPECT_EQ(places->text(QAccessible::Name), QStringLiteral("Notes"));
    QAccessibleInterface *rows = QAccessible::queryAccessibleInterface(list->list());
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->text(QAccessible::Name), list->header()->titleLabel()->text());
    EXPECT_FALSE(rows->text(QAccessible::Name).isEmpty());
    for (const NoteScope &place : {NoteScope{NoteScope::Kind::archived, {}}, NoteScope{NoteScope::Kind::tag, QStringLiteral("work")}}) {
        model.showPlace(place);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !model.listLoading(); }));
        QCoreApplication::processEvents();
        EXPECT_EQ(rows->text(QAccessible::Name), model.listTitle());
        EXPECT_EQ(list->header()->titleLabel()->text(), model.listTitle());
    }
    EXPECT_EQ(model.listTitle(), QStringLiteral("Work"));
}

// An empty category shows its own state: the heading, the line and the primary "Create a note",
// which is off while the category's note is made, so one press makes one note.
TEST(NotesListColumnWidgets, AnEmptyCategoryOffersItsOwnCreateButtonOffWhileItsNoteIsMade)
{
    CategoryBed bed;
    bool hold = true;
    bed.flushEditor = [&]() -> QCoro::Task<> {
        while (hold)
            co_await QCoro::sleepFor(std::chrono::milliseconds(10));
    };
    NotesPageModel &model = bed.makeWith({{"c1", "Work"}});
    NotesListColumn list(model);
    list.resize(320, 420);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    model.showPlace({NoteScope::Kind::tag, QStringLiteral("c1")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.listLoading(); }));
    NoteCategoryEmptyState *empty = list.categoryEmptyState();
    ASSERT_TRUE(empty->isVisible());
    EXPECT_FALSE(list.emptyView()->isVisible()) << "not the generic quiet state";
    EXPECT_EQ(empty->titleLabel()->text(), QStringLiteral("No notes here yet"));
    EXPECT_EQ(empty->titleLabel()->font().weight(), QFont::DemiBold);
    EXPECT_EQ(empty->bodyLabel()->text(), QStringLiteral("Start a note in this category."));
    DialogActionButton *create = empty->createButton();
    EXPECT_EQ(create->title(), Strings::App::createANote());
    EXPECT_TRUE(create->primary());
    EXPECT_FALSE(create->defaultAction());
    EXPECT_TRUE(create->isEnabled());
    create->click();
    EXPECT_FALSE(create->isEnabled()) << "off while the note is made";
    create->click();
    hold = false;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.creatingNote(); }));
    EXPECT_EQ(bed.service.created, 1) << "one note for two presses";
}

// The filter button is read as a button that opens the filter, a filter in force or not (a check
// box there would promise that Space ticks something).
TEST(NotesListColumnWidgets, TheFilterButtonIsReadAsAButton)
{
    CategoryBed bed;
    NotesPageModel &model = bed.makeWith({{"c1", "Work"}});
    NotesListColumn list(model);
    list.resize(360, 480);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    auto *button = list.findChild<QAbstractButton *>(QStringLiteral("ostrel.notes.filter"));
    ASSERT_TRUE(button);
    for (const bool inForce : {false, true}) {
        if (inForce)
            model.listFilter().toggleFilterTag(bed.category(QStringLiteral("c1")).key);
        QCoreApplication::processEvents();
        QAccessibleInterface *read = QAccessible::queryAccessibleInterface(button);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->role(), QAccessible::Button) << inForce;
        EXPECT_FALSE(read->state().checkable) << inForce;
        EXPECT_EQ(read->text(QAccessible::Name), Strings::App::filterNotes());
    }
    button->click();
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("ostrel.notes.filterPopover") && w->isVisible())
            w->close();
}

// The filter is a window a screen reader lists by name; its categories are ticked, never pinned:
// a kept pin shows neither a pin button nor a count there.
TEST(NotesListColumnWidgets, TheFilterListsCategoriesWithoutPinsOrCounts)
{
    CategoryBed bed;
    PinnedTagsStore pins(bed.defaults);
    bed.pinnedTags = &pins;
    NotesPageModel &model = bed.makeWith({{"c1", "Work"}, {"c2", "Home"}});
    const QString work = bed.category(QStringLiteral("c1")).key;
    pins.pin(work);
    NotesListColumn list(model);
    list.resize(360, 480);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    auto *button = list.findChild<QAbstractButton *>(QStringLiteral("ostrel.notes.filter"));
    ASSERT_TRUE(button);
    button->click();
    QWidget *popup = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("ostrel.notes.filterPopover") && w->isVisible())
            popup = w;
    ASSERT_TRUE(popup);
    QAccessibleInterface *app = QAccessible::queryAccessibleInterface(qApp);
    QAccessibleInterface *listed = nullptr;
    for (int i = 0; i < app->childCount(); ++i)
        if (app->child(i) && app->child(i)->object() == popup)
            listed = app->child(i);
    ASSERT_TRUE(listed) << "among the program's windows";
    EXPECT_EQ(listed->role(), QAccessible::Dialog);
    EXPECT_EQ(listed->text(QAccessible::Name), Strings::App::filterNotes());

    auto *plate = popup->findChild<QWidget *>(QStringLiteral("ostrel.note-filter.tag.") + work);
    ASSERT_TRUE(plate) << "the category is listed";
    for (auto *b : plate->findChildren<QAbstractButton *>())
        EXPECT_NE(b->accessibleName(), Strings::Notes::unpinTag()) << "no pin in the filter";
    for (auto *b : popup->findChildren<QAbstractButton *>())
        EXPECT_NE(b->accessibleName(), Strings::Notes::pinTag()) << "no pin in the filter";
    EXPECT_FALSE(popup->findChild<QLabel *>(QStringLiteral("ostrel.note-filter.count")));
    popup->close();
}

// An empty list says why, with the one action that helps; the archive and Recently Deleted end
// in "Back to Notes", empty or not.
TEST(NotesListColumnWidgets, TheEmptyStateSaysWhyAndOffersTheActionThatHelps)
{
    CategoryBed bed;
    NotesPageModel &model = bed.makeWith({{"c1", "Work"}});
    NotesListColumn list(model);
    list.resize(320, 420);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    const auto settle = [&] {
        EXPECT_TRUE(QTest::qWaitFor([&] { return !model.listLoading(); }));
        QCoreApplication::processEvents();
    };
    using A = NotesListEmptyState::Action;
    struct Case {
        const char *what;
        std::function<void()> go;
        const char *title;
        const char *symbol;
        A action;
    };
    const Case cases[] = {
        {"no notes", [] {}, "No notes yet", "note.text", A::none},
        {"a search", [&] { model.setSearchText(QStringLiteral("zzz")); }, "No matching notes", "magnifyingglass", A::clearSearch},
        {"pinned", [&] { model.showPlace({NoteScope::Kind::active, {}}, SmartScope::pinned); }, "No pinned notes", "pin", A::none},
        {"today", [&] { model.showPlace({NoteScope::Kind::active, {}}, SmartScope::today); }, "No notes updated today", "sun.max", A::none},
        {"uncategorized", [&] { model.showPlace({NoteScope::Kind::untagged, {}}); }, "Every note has a tag", "tag.slash", A::none},
        {"uncategorized and a date", [&] { model.listFilter().setFilter({{}, NoteDateWindow::week, false}); }, "No notes match this view",
         "line.3.horizontal.decrease", A::clearFilters},
        {"all notes and a date", [&] { model.showPlace({NoteScope::Kind::active, {}}); model.listFilter().setFilter({{}, NoteDateWindow::today, false}); },
         "No notes match these filters", "line.3.horizontal.decrease", A::clearFilters},
        {"a category", [&] { model.showPlace({NoteScope::Kind::tag, QStringLiteral("c1")}); }, "No notes here yet", "", A::createInCategory},
        {"the archive", [&] { model.showPlace({NoteScope::Kind::archived, {}}); }, "No archived notes", "archivebox", A::none},
        {"the trash", [&] { model.showPlace({NoteScope::Kind::deleted, {}}); }, "No recently deleted notes", "trash", A::none},
    };
    for (const Case &c : cases) {
        c.go();
        settle();
        const auto state = NotesListColumn::emptyState(model);
        ASSERT_TRUE(state) << c.what;
        EXPECT_EQ(state->content.title, QString::fromUtf8(c.title)) << c.what;
        EXPECT_EQ(state->symbol, QString::fromUtf8(c.symbol)) << c.what;
        EXPECT_EQ(state->action, c.action) << c.what;
        EXPECT_EQ(list.emptyView()->titleLabel()->text(), QString::fromUtf8(c.title)) << c.what;
        if (c.action == A::createInCategory) {
            EXPECT_TRUE(list.categoryEmptyState()->isVisible()) << c.what;
            EXPECT_FALSE(list.emptyView()->isVisible()) << c.what;
        } else {
            EXPECT_EQ(list.emptyActionButton()->isVisible(), c.action != A::none) << c.what;
            EXPECT_FALSE(list.categoryEmptyState()->isVisible()) << c.what;
            // A screen reader hears the button's own words.
            if (list.emptyActionButton()->isVisible())
                EXPECT_EQ(QAccessible::queryAccessibleInterface(list.emptyActionButton())->text(QAccessible::Name),
                          list.emptyActionButton()->title())
                    << c.what;
        }
        const bool footer = model.scope().kind == NoteScope::Kind::archived || model.scope().kind == NoteScope::Kind::deleted;
        EXPECT_EQ(list.backToNotesButton()->isVisible(), footer) << c.what;
        if (c.action == A::clearSearch) {
            list.emptyActionButton()->click();
            EXPECT_TRUE(model.searchText().isEmpty());
            settle();
        }
    }
    // "Back to Notes" returns to all notes.
    list.backToNotesButton()->clicked();
    settle();
    EXPECT_EQ(model.scope().kind, NoteScope::Kind::active);
    EXPECT_FALSE(list.footer()->isVisible());

    // "Clear filters" empties the filter and the smart list.
    model.showPlace({NoteScope::Kind::active, {}}, SmartScope::all);
    model.listFilter().setFilter({{QStringLiteral("work")}, NoteDateWindow::month, false});
    settle();
    ASSERT_EQ(NotesListColumn::emptyState(model)->action, A::clearFilters);
    EXPECT_EQ(list.emptyActionButton()->title(), QStringLiteral("Clear filters"));
    list.emptyActionButton()->click();
    settle();
    EXPECT_TRUE(model.filter().isEmpty());
    EXPECT_EQ(model.smartScope(), SmartScope::all);

    // The service cannot be reached and nothing is cached: the failure, with "Try again".
    bed.service.offline = true;
    model.showPlace({NoteScope::Kind::archived, {}});
    settle();
    ASSERT_TRUE(model.loadError());
    EXPECT_EQ(NotesListColumn::emptyState(model)->content, Strings::App::couldntLoadYourNotes());
    EXPECT_EQ(list.emptyActionButton()->title(), Strings::Common::tryAgain());
    bed.service.offline = false;
    list.emptyActionButton()->click();
    settle();
    EXPECT_FALSE(model.loadError());
    EXPECT_EQ(list.emptyView()->titleLabel()->text(), QStringLiteral("No archived notes"));
}

// The widgets hand a person's clicks and keys to the page: the filter's menu and tokens, rows
// chosen with Ctrl, the summary's commands, and a category renamed in place with Return.
// A card is one element read as what it shows (title, preview, when), "Pinned" after it; the
// group headings are read as headings, with nothing to choose.
TEST(NotesListColumnWidgets, ACardReadsAsItsPartsAndTheGroupHeadingsAsHeadings)
{
    CategoryBed bed;
    bed.service.add(NotesFakeService::note("p", "Plans", 5000, true));
    bed.service.add(NotesFakeService::note("s", "Shopping", 4000));
    NotesPageModel &model = bed.makeWith({});
    NotesListColumn list(model);
    list.resize(320, 500);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    ASSERT_TRUE(QTest::qWaitFor([&] { return list.rowIDs().size() == 2; }));
    QAccessibleInterface *rows = QAccessible::queryAccessibleInterface(list.list());
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->childCount(), 4);
    struct Row {
        QAccessible::Role role;
        const char *name;
        const char *description;
    };
    const QString plans = list.list()->item(1)->data(ListCardDelegate::footerRole).toString();
    const QString shopping = list.list()->item(3)->data(ListCardDelegate::footerRole).toString();
    ASSERT_TRUE(plans.startsWith(QStringLiteral("Updated ")));
    const std::vector<std::pair<Row, QString>> expected{
        {{QAccessible::Heading, "Pinned", ""}, QStringLiteral("Pinned")},
        {{QAccessible::ListItem, "", "Pinned"}, QStringLiteral("Plans, Plans snippet, ") + plans},
        {{QAccessible::Heading, "Notes", ""}, QStringLiteral("Notes")},
        {{QAccessible::ListItem, "", ""}, QStringLiteral("Shopping, Shopping snippet, ") + shopping},
    };
    for (int i = 0; i < 4; ++i) {
        QAccessibleInterface *row = rows->child(i);
        ASSERT_TRUE(row) << i;
        EXPECT_EQ(row->role(), expected[size_t(i)].first.role) << i;
        EXPECT_EQ(row->text(QAccessible::Name), expected[size_t(i)].second) << i;
        EXPECT_EQ(row->text(QAccessible::Description), QString::fromUtf8(expected[size_t(i)].first.description)) << i;
        if (row->role() == QAccessible::Heading) {
            EXPECT_FALSE(row->state().disabled) << "a heading is not an unavailable row";
            EXPECT_FALSE(row->state().selectable);
            EXPECT_TRUE(row->actionInterface() == nullptr || row->actionInterface()->actionNames().isEmpty());
        }
    }
}

// A note card's lock and backlinks marks are 9-point symbols at the title's trailing end.
TEST(NotesListColumnWidgets, TheLockAndBacklinksMarksAreNinePointSymbols)
{
    QListWidget view;
    view.setItemDelegate(new ListCardDelegate(&view));
    view.resize(320, 200);
    auto *item = new QListWidgetItem(&view);
    item->setData(ListCardDelegate::titleRole, QStringLiteral("T"));
    item->setData(ListCardDelegate::footerRole, QStringLiteral("Updated now"));
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    const auto grabRow = [&] { return view.viewport()->grab(view.visualItemRect(item)).toImage(); };
    const QImage plain = grabRow();
    // Where a mark changed the row: the bounding box of each group of changed columns, left to right.
    const auto markBoxes = [&](int role, const QVariant &value) {
        item->setData(role, value);
        QCoreApplication::processEvents();
        const QImage marked = grabRow();
        item->setData(role, QVariant());
        QCoreApplication::processEvents();
        std::vector<QRect> boxes;
        bool inGroup = false;
        for (int x = 0; x < plain.width(); ++x) {
            QRect column;
            for (int y = 0; y < plain.height(); ++y)
                if (plain.pixel(x, y) != marked.pixel(x, y))
                    column |= QRect(x, y, 1, 1);
            if (column.isEmpty()) {
                inGroup = false;
                continue;
            }
            if (!inGroup)
                boxes.emplace_back();
            inGroup = true;
            boxes.back() |= column;
        }
        return boxes;
    };
    const std::vector<QRect> lock = markBoxes(ListCardDelegate::lockRole, false);
    ASSERT_EQ(lock.size(), 1u);
    EXPECT_LE(lock[0].height(), 9);
    EXPECT_LE(lock[0].width(), 9);
    EXPECT_GE(lock[0].height(), 6) << "a mark is drawn";
    // The badge: the arrow symbol, 2 apart from its count at the trailing end.
    const std::vector<QRect> badge = markBoxes(ListCardDelegate::backlinksRole, 7);
    ASSERT_GE(badge.size(), 2u);
    EXPECT_LE(badge.front().height(), 9);
    EXPECT_LE(badge.front().width(), 9);
    EXPECT_GE(badge.front().height(), 5) << "the arrow is drawn";
}

// "Load more" comes in once the first page is listed, after the page around the list was made:
// Tab from the rows still reaches it next, the list scrolls it into sight, and Tab goes on past it.
TEST(NotesListColumnWidgets, TabFromTheRowsReachesLoadMoreInSight)
{
    CategoryBed bed;
    NotesPageModel &model = bed.makeWith({});
    QWidget window;
    auto *row = new QHBoxLayout(&window);
    auto *list = new NotesListColumn(model, &window);
    auto *after = new QLineEdit(&window);
    row->addWidget(list);
    row->addWidget(after);
    window.resize(640, 600);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ASSERT_EQ(list->loadMoreRow(), nullptr);
    for (int i = 0; i < 120; ++i)
        bed.service.add(NotesFakeService::note(QStringLiteral("n%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("Note"), 1000 + i));
    runTask(model.loadNotes());
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->loadMoreRow() != nullptr; }));
    LoadMoreRow *more = list->loadMoreRow();
    QWidget *viewport = list->list()->viewport();
    ASSERT_FALSE(viewport->rect().contains(more->geometry())) << "the row starts out of sight";
    list->list()->setFocus();
    QTest::keyClick(list->list(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), more);
    QApplication::processEvents();
    EXPECT_TRUE(viewport->rect().contains(more->geometry())) << "focus out of sight";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), after);
}

// Group headings only where pinned notes stand above others; "Load more" only for more pages
// of the place itself, not of a filter.
TEST(NotesListColumnWidgets, HeadingsAndLoadMoreFollowThePlace)
{
    CategoryBed bed;
    bed.service.add(NotesFakeService::note("p", "Pinned one", 5000, true, {QStringLiteral("work")}));
    for (int i = 0; i < 120; ++i)
        bed.service.add(NotesFakeService::note(QStringLiteral("n%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("Note"), 1000 + i));
    NotesPageModel &model = bed.makeWith({});
    NotesListColumn list(model);
    list.resize(320, 700);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    const auto headings = [&] {
        QStringList out;
        for (int i = 0; i < list.list()->count(); ++i)
            if (const QString h = list.list()->item(i)->data(ListCardDelegate::headingRole).toString(); !h.isEmpty())
                out << h;
        return out;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return list.rowIDs().size() == 101; }));
    EXPECT_EQ(headings(), (QStringList{QStringLiteral("Pinned"), QStringLiteral("Notes")}));
    // Only the pinned group's heading carries the pin mark.
    for (int i = 0; i < list.list()->count(); ++i)
        if (const QString h = list.list()->item(i)->data(ListCardDelegate::headingRole).toString(); !h.isEmpty())
            EXPECT_EQ(list.list()->item(i)->data(ListCardDelegate::pinRole).toBool(), h == QLatin1String("Pinned")) << h.toStdString();
    // "Load more" is the list's own last row, not a button under it.
    const auto lastRowWidget = [&]() -> QWidget * {
        const int last = list.list()->count() - 1;
        return last < 0 ? nullptr : list.list()->itemWidget(list.list()->item(last));
    };
    auto *more = qobject_cast<LoadMoreRow *>(lastRowWidget());
    ASSERT_NE(more, nullptr);
    EXPECT_EQ(more->text(), Strings::Common::loadMore());
    EXPECT_EQ(list.rowIDs().size(), 101) << "the row is no note";
    EXPECT_FALSE(list.list()->item(list.list()->count() - 1)->flags() & Qt::ItemIsSelectable);
    // Read by a screen reader: a row named as its button, which it holds.
    QAccessibleInterface *rows = QAccessible::queryAccessibleInterface(list.list());
    ASSERT_TRUE(rows);
    const auto moreRow = [&] { return rows->child(list.list()->count() - 1); };
    ASSERT_TRUE(moreRow());
    EXPECT_EQ(moreRow()->text(QAccessible::Name), Strings::Common::loadMore());
    EXPECT_FALSE(moreRow()->state().disabled);
    ASSERT_EQ(moreRow()->childCount(), 1);
    QAccessibleInterface *button = moreRow()->child(0);
    ASSERT_TRUE(button);
    EXPECT_EQ(button->object(), more);
    EXPECT_EQ(button->role(), QAccessible::Button);
    EXPECT_EQ(button->text(QAccessible::Name), Strings::Common::loadMore());
    EXPECT_EQ(moreRow()->indexOfChild(button), 0);
    EXPECT_TRUE(moreRow()->actionInterface() && moreRow()->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));

    model.listFilter().setFilter(NoteFilter{{QStringLiteral("work")}, NoteDateWindow::any, false});
    QTest::qWait(20);
    EXPECT_EQ(qobject_cast<LoadMoreRow *>(lastRowWidget()), nullptr) << "a filter narrows the rows held; more pages are not its";
    model.listFilter().clearFilter();
    QTest::qWait(20);
    more = qobject_cast<LoadMoreRow *>(lastRowWidget());
    ASSERT_NE(more, nullptr);

    // A click asks for the next page: the row spins and takes no second click meanwhile.
    list.list()->scrollToBottom();
    QTest::mouseClick(more, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.loadingMore() || list.rowIDs().size() > 101; }));
    if (model.loadingMore()) {
        auto *spinning = qobject_cast<LoadMoreRow *>(lastRowWidget());
        ASSERT_NE(spinning, nullptr);
        EXPECT_TRUE(spinning->loading());
        EXPECT_FALSE(spinning->isEnabled());
        EXPECT_TRUE(moreRow()->state().disabled) << "unavailable while the page loads";
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return list.rowIDs().size() == 121; }));
    EXPECT_EQ(qobject_cast<LoadMoreRow *>(lastRowWidget()), nullptr) << "the place holds no more pages";

    model.showPlace({NoteScope::Kind::active, {}}, SmartScope::pinned);
    ASSERT_TRUE(QTest::qWaitFor([&] { return list.rowIDs().size() == 1; }));
    EXPECT_EQ(headings(), QStringList{}) << "the pinned list holds only pinned notes";
}

// Rows are reused as the place changes: one that held a note and now holds "Load more" or a group
// heading reads as what it holds now (a screen reader read the last pinned note twice in Pinned,
// the second time for "Load more").
TEST(NotesListColumnWidgets, AReusedRowReadsAsWhatItHoldsNow)
{
    CategoryBed bed;
    for (int i = 0; i < 5; ++i)
        bed.service.add(NotesFakeService::note(QStringLiteral("p%1").arg(i), QStringLiteral("Pinned %1").arg(i), 5000 + i, true));
    for (int i = 0; i < 100; ++i)
        bed.service.add(NotesFakeService::note(QStringLiteral("n%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("Note"), 1000 + i));
    NotesPageModel &model = bed.makeWith({});
    NotesListColumn list(model);
    list.resize(320, 700);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    ASSERT_TRUE(QTest::qWaitFor([&] { return list.rowIDs().size() == 105; }));
    QAccessibleInterface *rows = QAccessible::queryAccessibleInterface(list.list());
    ASSERT_TRUE(rows);
    const auto read = [&](int row) {
        QAccessibleInterface *r = rows->child(row);
        return r ? r->text(QAccessible::Name) + QStringLiteral(" | ") + r->text(QAccessible::Description) : QStringLiteral("(none)");
    };

    model.showPlace({NoteScope::Kind::active, {}}, SmartScope::pinned);
    ASSERT_TRUE(QTest::qWaitFor([&] { return list.rowIDs().size() == 5; }));
    ASSERT_EQ(list.list()->count(), 6);
    EXPECT_EQ(read(5), Strings::Common::loadMore() + QStringLiteral(" | "));

    model.showPlace({NoteScope::Kind::active, {}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return list.rowIDs().size() == 105; }));
    EXPECT_EQ(read(0), QStringLiteral("Pinned | "));
    EXPECT_EQ(read(6), QStringLiteral("Notes | "));
}

// "Load more" belongs to the place, not to the rows the loaded page happens to list: with none of
// them listed it is the list's one row, under the empty state where there is one. Without it a
// category whose notes are all older than the first page showed a blank list, its notes out of reach.
// The group headings are catalogue texts: a translation reaches them, and the pin mark stays on
// the pinned group's heading whatever its words. "Pinned" is one text wherever it shows: the
// heading, the sidebar's place, the list's title and what a pinned card reads as.
TEST(NotesListColumnWidgets, TheGroupHeadingsAreTranslated)
{
    const test::TableTranslator translator({{"Pinned", QStringLiteral("Angeheftet")}, {"Notes", QStringLiteral("Notizen")}});
    CategoryBed bed;
    bed.service.add(NotesFakeService::note("p", "Pinned one", 5000, true));
    bed.service.add(NotesFakeService::note("n", "Plain one", 1000));
    NotesPageModel &model = bed.makeWith({});
    NotesListColumn list(model);
    list.resize(320, 700);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    ASSERT_TRUE(QTest::qWaitFor([&] { return list.rowIDs().size() == 2; }));
    QStringList headings;
    for (int i = 0; i < list.list()->count(); ++i) {
        const QListWidgetItem *item = list.list()->item(i);
        if (const QString h = item->data(ListCardDelegate::headingRole).toString(); !h.isEmpty()) {
            headings << h;
            EXPECT_EQ(item->data(ListCardDelegate::pinRole).toBool(), h == QLatin1String("Angeheftet")) << h.toStdString();
            EXPECT_EQ(item->data(Qt::AccessibleTextRole).toString(), h);
        }
    }
    EXPECT_EQ(headings, (QStringList{QStringLiteral("Angeheftet"), QStringLiteral("Notizen")}));

    NotesSidebar sidebar(model, [&bed] { return bed.store->categories(); });
    QStringList places;
    for (int i = 0; i < sidebar.list()->count(); ++i)
        places << sidebar.list()->item(i)->text();
    EXPECT_TRUE(places.contains(QStringLiteral("Angeheftet"))) << places.join(u',').toStdString();
    NoteListRules::Place pinnedPlace;
    pinnedPlace.smart = SmartScope::pinned;
    EXPECT_EQ(NoteListRules::listTitle(pinnedPlace), QStringLiteral("Angeheftet"));
    const NoteOut pinned = NotesFakeService::note("p2", "Pinned two", 5000, true);
    EXPECT_EQ(NoteListRules::rowCard(pinned, false, false, false, Date::fromUnixSeconds(6000)).accessibilityValue,
              QStringLiteral("Angeheftet"));
}

TEST(NotesListColumnWidgets, LoadMoreStaysWhenTheLoadedPageListsNoRow)
{
    CategoryBed bed;
    for (int i = 0; i < 120; ++i) {
        NoteOut n = NotesFakeService::note(QStringLiteral("n%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("Note"), 1000 + i);
        if (i < 5)
            n.categoryIds = {QStringLiteral("c1")};
        bed.service.add(n);
    }
    NotesPageModel &model = bed.makeWith({{"c1", "Work"}});
    NotesListColumn list(model);
    list.resize(320, 700);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    ASSERT_TRUE(QTest::qWaitFor([&] { return list.rowIDs().size() == 100; }));
    const auto onlyLoadMore = [&]() -> LoadMoreRow * {
        if (!list.list()->isVisible() || list.list()->count() != 1)
            return nullptr;
        return qobject_cast<LoadMoreRow *>(list.list()->itemWidget(list.list()->item(0)));
    };

    // No pinned note among the loaded ones: the quiet state says so, "Load more" stands under it.
    model.showPlace({NoteScope::Kind::active, {}}, SmartScope::pinned);
    ASSERT_TRUE(QTest::qWaitFor([&] { return list.rowIDs().isEmpty(); }));
    QApplication::processEvents();
    ASSERT_TRUE(model.canLoadMore());
    EXPECT_TRUE(list.emptyView()->isVisible());
    EXPECT_EQ(list.emptyView()->titleLabel()->text(), QStringLiteral("No pinned notes"));
    LoadMoreRow *more = onlyLoadMore();
    ASSERT_NE(more, nullptr);
    EXPECT_TRUE(more->isVisible());
    EXPECT_GE(list.list()->mapTo(&list, QPoint(0, 0)).y(), list.emptyView()->mapTo(&list, QPoint(0, list.emptyView()->height())).y())
        << "the empty state stands over the rows, not on them";

    // A category none of whose notes is on the first page: no empty state, and "Load more" reaches them.
    model.showPlace({NoteScope::Kind::tag, QStringLiteral("c1")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.listLoading() && model.notes().size() == 100; }));
    QApplication::processEvents();
    EXPECT_TRUE(list.rowIDs().isEmpty());
    EXPECT_FALSE(list.emptyView()->isVisible());
    EXPECT_FALSE(list.categoryEmptyState()->isVisible()) << "the place has notes, only not loaded yet";
    more = onlyLoadMore();
    ASSERT_NE(more, nullptr);
    QTest::mouseClick(more, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return list.rowIDs().size() == 5; }));
    EXPECT_FALSE(model.canLoadMore());
    EXPECT_EQ(qobject_cast<LoadMoreRow *>(list.list()->itemWidget(list.list()->item(list.list()->count() - 1))), nullptr);
}

// The rows draw their rules by the divider rule, and only notes that may be filed carry a drag.
TEST(NotesListColumnWidgets, RowsDrawDividersByTheSelectionAndOnlyFileableNotesDrag)
{
    CategoryBed bed;
    for (const char *id : {"a", "b", "c"})
        bed.service.add(NotesFakeService::note(id, QString::fromLatin1(id).toUpper(), 10));
    bed.service.add(NotesFakeService::note("z", "Z", 5, false, {}, true));
    NotesPageModel &model = bed.makeWith({});
    NotesListColumn list(model);
    list.resize(320, 700);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    ASSERT_TRUE(QTest::qWaitFor([&] { return list.rowIDs().size() == 4; }));
    const QStringList ids = list.rowIDs();
    const auto dividers = [&] {
        QList<bool> out;
        for (const QString &id : ids)
            out << list.rowItem(id)->data(ListCardDelegate::dividerRole).toBool();
        return out;
    };
    EXPECT_EQ(dividers(), (QList<bool>{true, true, true, false}));
    model.setSelection(ids[1]);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dividers() == QList<bool>{false, false, true, false}; }));

    const auto dragData = [&](const QString &id) {
        QListWidget *rows = list.list();
        const QModelIndex index = rows->model()->index(rows->row(list.rowItem(id)), 0);
        std::unique_ptr<QMimeData> data(rows->model()->mimeData({index}));
        return data && data->hasFormat(QString::fromLatin1(NoteListRules::kNoteReferenceMimeType));
    };
    EXPECT_TRUE(dragData(QStringLiteral("a")));
    EXPECT_FALSE(dragData(QStringLiteral("z"))) << "a locked note is not filed by dragging";
    bed.service.notes["a"].deleted = true;
    model.showPlace({NoteScope::Kind::deleted, {}});
    runTask(model.loadNotes());
    ASSERT_TRUE(QTest::qWaitFor([&] { return list.rowIDs() == QStringList{"a"}; }));
    EXPECT_FALSE(dragData(QStringLiteral("a"))) << "nor is a note in the trash";
}

TEST(NotesListColumnWidgets, CreateOnlyWhereNotesAreMadeCountInWordsAndAScrollPerView)
{
    SessionScrollMemory::setSharedOwner([] { return std::optional<QString>(QStringLiteral("account-a:0")); });
    CategoryBed bed;
    for (int i = 0; i < 80; ++i)
        bed.service.add(NotesFakeService::note(QStringLiteral("n%1").arg(i), QStringLiteral("Note %1").arg(i), 100 + i));
    NotesPageModel &model = bed.makeWith({});
    NotesListColumn list(model);
    // Tall enough for several cards, so that two pages down lie past the end of a shorter list.
    list.resize(320, 900);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    ASSERT_EQ(list.rowIDs().size(), 80);
    EXPECT_EQ(model.listResultText(), QStringLiteral("80 notes"));
    EXPECT_TRUE(list.newNoteButton()->isVisible());

    // The user scrolls the active list down, looks at the archive and comes back.
    QScrollBar *bar = list.list()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    const int scrolled = bar->value();
    ASSERT_GT(scrolled, 0);
    QTest::qWait(20);

    model.showPlace({NoteScope::Kind::archived, {}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.listLoading(); }));
    QTest::qWait(20);
    EXPECT_FALSE(list.newNoteButton()->isVisible());
    EXPECT_EQ(model.listResultText(), QStringLiteral("0 notes"));
    const std::size_t before = bed.service.notes.size();
    list.newNoteButton()->click();
    QTest::qWait(50);
    EXPECT_EQ(bed.service.notes.size(), before);
    EXPECT_FALSE(model.creatingNote());

    model.showPlace({NoteScope::Kind::active, {}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return list.rowIDs().size() == 80; }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar->value() == scrolled; }, 1000)) << bar->value();
    EXPECT_TRUE(list.newNoteButton()->isVisible());

    // A search not seen before starts at the top (11 rows: still taller than the view); ending
    // it brings back where the whole list was.
    model.setSearchText(QStringLiteral("Note 1"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return list.rowIDs().size() == 11; }));
    EXPECT_EQ(model.listResultText(), QStringLiteral("11 notes"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->maximum() > 0 && bar->maximum() < scrolled; }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar->value() == 0; }, 500)) << bar->value();
    model.setSearchText(QString());
    ASSERT_TRUE(QTest::qWaitFor([&] { return list.rowIDs().size() == 80; }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar->value() == scrolled; }, 1000)) << bar->value();
    model.setSearchText(QStringLiteral("Note 42"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return list.rowIDs().size() == 1; }));
    EXPECT_EQ(model.listResultText(), QStringLiteral("1 note"));
    SessionScrollMemory::setSharedOwner([] { return std::optional<QString>(); });
}

// Each saved body draws the lists again: the rows it did not change stay as they were (every
// row the view is told of is painted again, with the surface under it).
TEST(NotesListColumnWidgets, ASavedBodyChangesItsOwnRowAlone)
{
    CategoryBed bed;
    for (const auto &[id, updated] : {std::pair{"a", 10}, {"b", 11}, {"c", 12}})
        bed.service.add(NotesFakeService::note(QString::fromLatin1(id), QString::fromLatin1(id).toUpper(), updated));
    NotesPageModel &model = bed.makeWith({{QStringLiteral("c1"), QStringLiteral("Work")}, {QStringLiteral("c2"), QStringLiteral("Home")}});
    QWidget page;
    auto *row = new QHBoxLayout(&page);
    auto *sidebar = new NotesSidebar(model, [&bed] { return bed.store->categories(); }, &page);
    auto *list = new NotesListColumn(model, &page);
    row->addWidget(sidebar);
    row->addWidget(list);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    ASSERT_EQ(list->rowIDs(), (QStringList{"c", "b", "a"}));
    QCoreApplication::processEvents();
    const auto rowsToldOfAChange = [&page](QListWidget *view) {
        auto rows = std::make_shared<std::vector<int>>();
        QObject::connect(view->model(), &QAbstractItemModel::dataChanged, &page, [rows](const QModelIndex &from, const QModelIndex &to) {
            for (int r = from.row(); r <= to.row(); ++r)
                rows->push_back(r);
        });
        return rows;
    };
    const auto shown = [list] {
        std::vector<QString> out;
        for (int r = 0; r < list->list()->count(); ++r) {
            const QListWidgetItem *item = list->list()->item(r);
            out.push_back(item->text() + QLatin1Char('|') + item->data(ListCardDelegate::footerRole).toString() + QLatin1Char('|')
                          + QString::number(int(item->flags())));
        }
        return out;
    };
    const std::vector<QString> before = shown();
    const auto places = rowsToldOfAChange(sidebar->list());
    const auto rows = rowsToldOfAChange(list->list());
    model.commitBody(QStringLiteral("B retitled\nNew words"), QStringLiteral("b"));
    QCoreApplication::processEvents();
    const std::vector<QString> after = shown();
    EXPECT_TRUE(places->empty()) << places->size() << " sidebar rows told of a change";
    ASSERT_EQ(after.size(), before.size());
    ASSERT_NE(after, before);
    for (const int r : *rows)
        EXPECT_NE(after[std::size_t(r)], before[std::size_t(r)]) << "row " << r << " told of a change it did not have";
}

// A reload re-sorts the list between the press on a row and the pull or the release: the note
// pressed is the one dragged onto the category (and filed), and the one a release opens.
TEST(NotesOrganizeWidgets, ThePressedNoteIsDraggedOrOpenedThoughAReloadReSortsTheRows)
{
    if (!runsWithDragSession())
        return;
    CategoryBed bed;
    for (const auto &[id, updated] : {std::pair{"a", 10}, {"b", 11}, {"c", 12}})
        bed.service.add(NotesFakeService::note(QString::fromLatin1(id), QString::fromLatin1(id).toUpper(), updated));
    NotesPageModel &model = bed.makeWith({{"c1", "Work"}});
    QWidget page;
    auto *row = new QHBoxLayout(&page);
    auto *sidebar = new NotesSidebar(model, [&bed] { return bed.store->categories(); }, &page);
    auto *list = new NotesListColumn(model, &page);
    row->addWidget(sidebar);
    row->addWidget(list);
    page.resize(800, 500);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    QListWidget *rows = list->list();
    ASSERT_EQ(list->rowIDs(), (QStringList{"c", "b", "a"}));
    // Each call moves another note to the top, so the pressed row's place holds another note.
    double latest = 20;
    const auto touch = [&](const char *id) {
        NoteOut &n = bed.service.notes[QString::fromLatin1(id)];
        n.updatedAt = Date::fromUnixSeconds(++latest);
        n.updatedAtRaw = QString::number(latest, 'f', 0);
        runTask(model.loadNotes());
    };

    const QPoint from = rows->visualItemRect(list->rowItem(QStringLiteral("c"))).center();
    QTest::mousePress(rows->viewport(), Qt::LeftButton, {}, from);
    touch("a");
    ASSERT_EQ(list->rowIDs(), (QStringList{"a", "c", "b"}));
    QListWidget *places = sidebar->list();
    const QPoint work = places->visualItemRect(sidebar->categoryItem(QStringLiteral("c1"))).center();
    auto ran = std::make_shared<bool>(false);
    QTest::mouseMove(rows->viewport(), from + QPoint(0, 2));
    // The drag shows the house's card of the note's title at the row's size.
    const QRect dragged = rows->visualItemRect(list->rowItem(QStringLiteral("c")));
    const QImage card = renderAppearanceImage(QStringLiteral("C"), Environment::appearance(rows), dragged.width(), dragged.height())
                            .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    auto shown = std::make_shared<QImage>();
    // The category the note would be filed in is drawn as taking it while the note is over it.
    QListWidgetItem *workRow = sidebar->categoryItem(QStringLiteral("c1"));
    const QPoint inside = places->visualItemRect(workRow).topLeft() + QPoint(12, places->visualItemRect(workRow).height() / 2);
    const QColor before = places->viewport()->grab().toImage().pixelColor(inside);
    auto targeted = std::make_shared<bool>(false);
    auto tinted = std::make_shared<QColor>();
    QTimer::singleShot(50, places, [ran, places, work, rows, shown, workRow, inside, targeted, tinted] {
        *ran = true;
        if (auto *drag = rows->findChild<QDrag *>())
            *shown = drag->pixmap().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        hover(places->viewport(), work);
        *targeted = workRow->data(SidebarRowDelegate::dropTargetedRole).toBool();
        *tinted = places->viewport()->grab().toImage().pixelColor(inside);
        QTest::mouseRelease(places->viewport(), Qt::LeftButton, {}, work);
    });
    QTest::mouseMove(rows->viewport(), from + QPoint(0, 24));
    QTest::qWait(100);
    EXPECT_TRUE(*ran) << "the drag's own loop ran";
    EXPECT_TRUE(*targeted) << "the category under the note takes it";
    EXPECT_NE(tinted->name(), before.name()) << "and is drawn so";
    EXPECT_FALSE(workRow->data(SidebarRowDelegate::dropTargetedRole).toBool()) << "not after the drop";
    EXPECT_FALSE(shown->isNull());
    EXPECT_TRUE(*shown == card) << "drag image " << shown->width() << "x" << shown->height();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !bed.fake->categorized.empty(); }));
    EXPECT_EQ(bed.fake->categorized, (std::vector<std::pair<QString, QString>>{{"c", "c1"}}));

    // A press and a release with a reload between them open the note pressed.
    const QPoint top = rows->visualItemRect(rows->item(0)).center();
    ASSERT_EQ(list->rowIDs().value(0), QStringLiteral("a"));
    QTest::mousePress(rows->viewport(), Qt::LeftButton, {}, top);
    touch("b");
    ASSERT_EQ(list->rowIDs().value(0), QStringLiteral("b"));
    QTest::mouseRelease(rows->viewport(), Qt::LeftButton, {}, top);
    EXPECT_TRUE(QTest::qWaitFor([&] { return model.selection() == QStringLiteral("a"); })) << model.selection().value_or(QString()).toStdString();
    QTest::qWait(50);
    EXPECT_EQ(model.selection(), QStringLiteral("a"));
}

// The drop look of the category under a dragged note eases in and out over 0.12 s, and shows and
// goes at once under reduce motion; the row counts as taking the note from the first moment.
TEST(NotesOrganizeWidgets, ACategoryEasesItsDropLookInAndOut)
{
    if (!runsWithDragSession())
        return;
    AppearanceRestore restore;
    CategoryBed bed;
    bed.service.add(NotesFakeService::note(QStringLiteral("a"), QStringLiteral("A"), 10));
    NotesPageModel &model = bed.makeWith({{"c1", "Work"}});
    QWidget page;
    auto *row = new QHBoxLayout(&page);
    auto *sidebar = new NotesSidebar(model, [&bed] { return bed.store->categories(); }, &page);
    auto *list = new NotesListColumn(model, &page);
    row->addWidget(sidebar);
    row->addWidget(list);
    page.resize(800, 500);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    QListWidget *rows = list->list();
    QListWidget *places = sidebar->list();
    QListWidgetItem *workRow = sidebar->categoryItem(QStringLiteral("c1"));
    ASSERT_TRUE(workRow);
    const QPoint work = places->visualItemRect(workRow).center();
    const auto highlight = [workRow] { return workRow->data(SidebarRowDelegate::dropHighlightRole).toDouble(); };

    for (const bool reduced : {false, true}) {
        Appearance look = Appearance::light();
        look.reduceMotion = reduced;
        AppearanceMonitor::shared().setOverride(look);
        struct Seen {
            bool targeted = false;
            double first = -1, settled = -1;
            QPointer<MotionProgress> fade;
        };
        auto seen = std::make_shared<Seen>();
        const QPoint from = rows->visualItemRect(list->rowItem(QStringLiteral("a"))).center();
        const bool ran = dragFrom(rows->viewport(), from, [&] {
            hover(places->viewport(), work);
            seen->targeted = workRow->data(SidebarRowDelegate::dropTargetedRole).toBool();
            seen->first = highlight();
            for (auto *fade : places->viewport()->findChildren<MotionProgress *>())
                if (fade->target() == 1)
                    seen->fade = fade;
            QTest::qWait(250);
            seen->settled = highlight();
            QTest::mouseRelease(places->viewport(), Qt::LeftButton, {}, work);
        });
        ASSERT_TRUE(ran) << "reduced " << reduced;
        EXPECT_TRUE(seen->targeted) << "reduced " << reduced;
        EXPECT_EQ(seen->settled, 1.0) << "reduced " << reduced;
        EXPECT_FALSE(workRow->data(SidebarRowDelegate::dropTargetedRole).toBool()) << "reduced " << reduced;
        ASSERT_TRUE(seen->fade) << "reduced " << reduced;
        EXPECT_EQ(seen->fade->target(), 0.0);
        if (reduced) {
            EXPECT_EQ(seen->first, 1.0) << "shown at once";
            EXPECT_EQ(highlight(), 0.0) << "gone at once";
        } else {
            // The last motion is the way out: from all of the look to none, eased out over 0.12 s.
            const QVariantAnimation &out = seen->fade->animation();
            EXPECT_EQ(out.duration(), 120);
            EXPECT_EQ(out.easingCurve(), Motion::easeOut());
            EXPECT_EQ(out.startValue().toDouble(), 1.0);
            EXPECT_EQ(out.endValue().toDouble(), 0.0);
            EXPECT_TRUE(QTest::qWaitFor([&] { return highlight() == 0.0; }, 1000));
        }
    }
}

// A pinned note's card leads its footer with the pin mark (a drawn pin, not a word) where
// pinned notes are not grouped; grouped under "Pinned" it has none.
TEST(NotesOrganizeWidgets, APinnedCardShowsThePinMarkOnlyWherePinsAreNotGrouped)
{
    CategoryBed bed;
    bed.service.add(NotesFakeService::note("p", "Pinned one", 20, true));
    bed.service.add(NotesFakeService::note("u", "Other", 10));
    NotesPageModel &model = bed.makeWith({});
    model.listSettings().setPinnedFirst(false);
    NotesListColumn list(model);
    list.resize(320, 400);
    list.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return list.rowItem(QStringLiteral("p")) && list.rowItem(QStringLiteral("u")); }, 5000));
    QListWidgetItem *pinned = list.rowItem(QStringLiteral("p"));
    EXPECT_TRUE(pinned->data(ListCardDelegate::pinRole).toBool());
    EXPECT_FALSE(list.rowItem(QStringLiteral("u"))->data(ListCardDelegate::pinRole).toBool());
    EXPECT_TRUE(pinned->data(ListCardDelegate::footerRole).toString().startsWith(QStringLiteral("Updated ")))
        << pinned->data(ListCardDelegate::footerRole).toString().toStdString();
    EXPECT_EQ(pinned->data(Qt::AccessibleDescriptionRole).toString(), QStringLiteral("Pinned"));
    // The mark is drawn: the card differs from the same card without it.
    const QRect rect = list.list()->visualItemRect(pinned);
    const QImage with = list.list()->viewport()->grab(rect).toImage();
    pinned->setData(ListCardDelegate::pinRole, false);
    EXPECT_NE(list.list()->viewport()->grab(rect).toImage(), with);
    model.listSettings().setPinnedFirst(true);
    ASSERT_TRUE(list.rowItem(QStringLiteral("p")));
    EXPECT_FALSE(list.rowItem(QStringLiteral("p"))->data(ListCardDelegate::pinRole).toBool());
}

// A screen reader hears the card as one element: its marks beside the title are read with it.
TEST(NotesOrganizeWidgets, TheCardsSpokenTextCarriesItsMarks)
{
    CategoryBed bed;
    NoteOut linked = NotesFakeService::note("a", "Linked", 20);
    linked.hasAttachments = true;
    linked.backlinkCount = 12;
    bed.service.add(linked);
    bed.service.add(NotesFakeService::note("l", "Secret", 15, false, {}, true));
    bed.service.add(NotesFakeService::note("p", "Plain", 10));
    NotesPageModel &model = bed.makeWith({});
    NotesListColumn list(model);
    list.resize(320, 400);
    list.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return list.rowItem(QStringLiteral("a")) && list.rowItem(QStringLiteral("l")) && list.rowItem(QStringLiteral("p")); }, 5000));
    const auto spoken = [&](const char *id) {
        return list.rowItem(QString::fromLatin1(id))->data(Qt::AccessibleTextRole).toString().split(QStringLiteral(", "));
    };
    const QStringList a = spoken("a");
    EXPECT_EQ(a.value(0), QStringLiteral("Linked"));
    EXPECT_TRUE(a.contains(QStringLiteral("Has attachments"))) << a.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(a.contains(QStringLiteral("12 backlinks"))) << a.join(QLatin1Char('|')).toStdString();
    const QStringList l = spoken("l");
    EXPECT_TRUE(l.contains(QStringLiteral("locked"))) << l.join(QLatin1Char('|')).toStdString();
    const QStringList p = spoken("p");
    for (const QString &mark : {QStringLiteral("Has attachments"), QStringLiteral("locked"), QStringLiteral("unlocked")})
        EXPECT_FALSE(p.contains(mark)) << p.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(p.join(QLatin1Char('|')).contains(QStringLiteral("backlinks")));
}

// The list header's controls: the view options, the filter and the create button, drawn in the
// design's looks; the filter reads active while a filter is in force.
TEST(NotesOrganizeWidgets, TheHeaderControlsTakeTheDesignsLooks)
{
    CategoryBed bed;
    NotesPageModel &model = bed.makeWith({});
    NotesListColumn list(model);
    list.resize(320, 400);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    EXPECT_EQ(list.optionsButton()->iconName(), QStringLiteral("slider.horizontal.3"));
    EXPECT_EQ(list.optionsButton()->toolTip(), QStringLiteral("View options"));
    EXPECT_EQ(list.filterButton()->iconName(), QStringLiteral("line.3.horizontal.decrease"));
    EXPECT_EQ(list.filterButton()->toolTip(), QStringLiteral("Filter notes"));
    EXPECT_EQ(list.newNoteButton()->iconName(), QStringLiteral("square.and.pencil"));
    EXPECT_TRUE(std::holds_alternative<HeaderActionStyle>(list.newNoteButton()->look()));
    EXPECT_EQ(std::get<HeaderActionStyle>(list.newNoteButton()->look()), HeaderActionStyle::appPrimary);
    const QImage neutral = list.filterButton()->grab().toImage();
    NoteFilter filter;
    filter.date = NoteDateWindow::week;
    model.listFilter().setFilter(filter);
    EXPECT_EQ(list.filterButton()->tone(), ActionTone::active);
    EXPECT_NE(list.filterButton()->grab().toImage(), neutral) << "the filter in force does not show";
    model.listFilter().clearFilter();
    EXPECT_EQ(list.filterButton()->tone(), ActionTone::neutral);
    EXPECT_EQ(list.filterButton()->grab().toImage(), neutral);
    // A switch of the appearance redraws them in the new one.
    AppearanceMonitor::shared().setOverride(Appearance::light());
    const QImage light = list.optionsButton()->grab().toImage();
    AppearanceMonitor::shared().setOverride(Appearance::darkAppearance());
    EXPECT_NE(list.optionsButton()->grab().toImage(), light);
    AppearanceMonitor::shared().setOverride(std::nullopt);
}

// A search waits for a pause in typing (one read for the whole text); emptying the field lists
// the place again at once.
TEST(NotesOrganizeWidgets, SearchWaitsForAPauseAndClearingListsAtOnce)
{
    CategoryBed bed;
    NotesPageModel &model = bed.makeWith({});
    NotesListColumn list(model);
    auto *search = list.findChild<QLineEdit *>(QStringLiteral("ostrel.notes.search"));
    ASSERT_NE(search, nullptr);
    // The window's rounded search field, not a bare square line edit.
    EXPECT_NE(qobject_cast<AppSearchField *>(search->parentWidget() ? search->parentWidget()->parentWidget() : nullptr), nullptr);
    const auto reads = bed.service.listQueries.size();
    search->setText(QStringLiteral("p"));
    search->setText(QStringLiteral("pl"));
    search->setText(QStringLiteral("plan"));
    EXPECT_TRUE(model.searchText().isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.searchText() == QStringLiteral("plan"); }, 2000));
    EXPECT_EQ(bed.service.listQueries.size(), reads + 1);
    EXPECT_EQ(bed.service.listQueries.back().query, QStringLiteral("plan"));
    search->clear();
    EXPECT_TRUE(model.searchText().isEmpty()) << "the cleared search waited";
    EXPECT_EQ(bed.service.listQueries.size(), reads + 2);
    EXPECT_FALSE(bed.service.listQueries.back().query);
}

// Choosing the sidebar row of the place already shown empties the search with the filter: the
// field shows no query the list no longer applies, and a query still waiting for its pause is
// not sent after the reset.
TEST(NotesOrganizeWidgets, ChoosingTheShownPlaceAgainEmptiesTheSearchField)
{
    CategoryBed bed;
    NotesPageModel &model = bed.makeWith({});
    QWidget page;
    auto *row = new QHBoxLayout(&page);
    auto *sidebar = new NotesSidebar(model, [&bed] { return bed.store->categories(); }, &page);
    auto *list = new NotesListColumn(model, &page);
    row->addWidget(sidebar);
    row->addWidget(list);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    QLineEdit *search = list->searchField();
    QListWidget *places = sidebar->list();
    QListWidgetItem *allNotes = places->item(0);
    ASSERT_EQ(allNotes->text(), Strings::Categories::allNotes());
    const auto choose = [&](QListWidgetItem *item) {
        QTest::mouseClick(places->viewport(), Qt::LeftButton, {}, places->visualItemRect(item).center());
        QCoreApplication::processEvents();
    };

    search->setText(QStringLiteral("plan"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.searchText() == QStringLiteral("plan"); }, 2000));
    choose(allNotes);
    EXPECT_TRUE(model.searchText().isEmpty());
    EXPECT_EQ(search->text(), QString()) << "the field kept a search the list no longer applies";

    // Typed, then the same place chosen before the pause ends: the query is not sent afterwards.
    search->setText(QStringLiteral("late"));
    choose(allNotes);
    const auto reads = bed.service.listQueries.size();
    QTest::qWait(400);
    EXPECT_EQ(search->text(), QString());
    EXPECT_TRUE(model.searchText().isEmpty());
    EXPECT_EQ(bed.service.listQueries.size(), reads) << "the waiting search was read after the reset";
}

// The list's view options: the sort choices under "Sort by" and the two display toggles under
// "Display", each marked by the page's current choice, and each choice stored.
TEST(NotesOrganizeWidgets, TheViewOptionsMenuSortsAndTogglesUnderItsHeadings)
{
    CategoryBed bed;
    NotesPageModel &model = bed.makeWith({});
    NotesListColumn list(model);
    DetailCommandMenu *options = list.optionsButton();
    ASSERT_NE(options, nullptr);
    list.show();
    QApplication::setActiveWindow(&list);
    // Opened from the keyboard each time, as a keyboard user opens it, and put away again.
    const auto entries = [&] {
        options->setFocus();
        QTest::keyClick(options, Qt::Key_Space);
        if (QMenu *open = options->openMenu())
            open->close();
        QCoreApplication::processEvents();
        QStringList out;
        for (const Command &c : options->commands())
            out << (c.separator ? QStringLiteral("-") : (c.checked ? QStringLiteral("* ") : QString()) + c.title);
        return out;
    };
    const auto trigger = [&](const QString &title) {
        for (const Command &c : options->commands())
            if (c.title == title)
                return c.action();
        ADD_FAILURE() << "no entry " << title.toStdString();
    };
    const bool pinnedFirst = model.listSettings().pinnedFirst();
    const bool preview = model.listSettings().showPreview();
    const auto mark = [](bool on, const char *title) { return (on ? QStringLiteral("* ") : QString()) + QString::fromUtf8(title); };
    EXPECT_EQ(entries(), (QStringList{QStringLiteral("Sort by"), QStringLiteral("* Recently updated"), QStringLiteral("Recently created"),
                                      QStringLiteral("Title"), QStringLiteral("-"), QStringLiteral("Display"),
                                      mark(pinnedFirst, "Pinned first"), mark(preview, "Preview text")}));
    entries();
    trigger(QStringLiteral("Title"));
    EXPECT_EQ(model.listSettings().sortRaw(), QStringLiteral("title"));
    entries();
    trigger(QStringLiteral("Pinned first"));
    EXPECT_EQ(model.listSettings().pinnedFirst(), !pinnedFirst);
    entries();
    trigger(QStringLiteral("Preview text"));
    EXPECT_EQ(model.listSettings().showPreview(), !preview);
    const QStringList after = entries();
    EXPECT_TRUE(after.contains(QStringLiteral("* Title"))) << after.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(after.contains(mark(!pinnedFirst, "Pinned first")));
}

} // namespace
} // namespace ostrel::test
