// The import page's review: its rows and their heights, the keyboard, the previews, the selection
// bar and select-all, and how the review stands in the first-run setup.

#include "ImportViewModelBed.h"
#include "tests/support/accessibility/AccessibilityBus.h"
#include "Ostrel/Design/DesignAccessibility.h"
#include "Ostrel/Import/GuidedImportNotePreviewPanel.h"
#include "Ostrel/Import/GuidedImportReviewRowDelegate.h"
#include "Ostrel/Design/ContrastForeground.h"
#include "Ostrel/Design/Icons.h"

#include "OstrelKit/Strings/CatalogueDates.h"
#include <QtCore/QTimeZone>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtWidgets/QListWidget>

#include "Ostrel/Import/GuidedImportSelectionControl.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/Typography.h"

#include <QtCore/QScopeGuard>

#include <QtGui/QAccessible>

namespace ostrel {
namespace {

// Where a widget's rectangle is shown in its window: cut by every parent it lies in.
QRect shownRect(const QWidget *w, QRect local)
{
    // Everything is compared in window coordinates, so the rectangle is moved there first. Without
    // that, rectangles taken from widgets in different parents could not be intersected with each
    // other.
    QRect shown(w->mapTo(w->window(), local.topLeft()), local.size());
    // The walk stops at the window, and a widget that is not a window has a parent, so the parent
    // below is not null. The first pass cuts by the parent of the widget itself; the widget's own
    // bounds are not applied, so callers pass a rectangle that belongs to it.
    for (const QWidget *p = w; p && !p->isWindow(); p = p->parentWidget()) {
        const QWidget *parent = p->parentWidget();
        // Intersecting with a parent that does not overlap gives an empty rectangle, and it stays
        // empty through the remaining parents. Something scrolled fully out of view therefore
        // comes back empty, not with its old size.
        shown &= QRect(parent->mapTo(parent->window(), QPoint(0, 0)), parent->size());
    }
    return shown;
}

// Rows are measured once per width and kept across searches: a narrower list or another read
// still measures them again.
TEST_F(ImportViewModelTest, ReviewRowsRememberTheirHeightsOnlyWhileTheyStayTheSame)
{
    // Both a and b carry the same warning, which the page moves out of the rows into the shared
    // notice. Their rows are therefore plain ones and serve as the measure for a row with a
    // one-line title.
    ImportCandidate longTitle = candidate("long.md", "note"), a = candidate("a.md", "note"), b = candidate("b.md", "note");
    longTitle.item.title = QStringLiteral("A long title of a note about the quarterly planning offsite and its many follow-ups");
    a.warnings = b.warnings = {QStringLiteral("Embedded files stay as links.")};
    useCandidates({longTitle, a, b});
    ImportViewModel model(environment());
    // The chooser hands back no paths, because the test reads files through the model directly.
    // The same stand-by chooser is used wherever a page is built here.
    ImportPage page(model, [](QWidget *, const ImportPage::ChooserRequest &) { return QStringList{}; });
    page.resize(900, 900);
    page.show();
    model.readFiles({QStringLiteral("/x")}, false);
    waitIdle(model);
    reviewAllGroups(model);
    QApplication::processEvents();
    auto *list = page.findChild<QListWidget *>(QStringLiteral("import.review.list"));
    auto *search = page.findChild<QLineEdit *>(QStringLiteral("ostrel.import.review.search"));
    ASSERT_TRUE(list && search && list->count() == 3);
    const auto height = [&](const QString &title) {
        // The view lays its items out lazily, so the layout is forced before a rectangle is asked
        // for. Otherwise the height could still be the one from before a resize or a search.
        list->doItemsLayout();
        for (int row = 0; row < list->count(); ++row)
            if (list->item(row)->text() == title)
                return list->visualItemRect(list->item(row)).height();
        // A title that is not in the list gives -1, a height no real row has, so a lost row fails
        // the comparisons instead of passing as an equal one.
        return -1;
    };
    // At 900 wide the long title has to fit on one line, as tall as b's row. This is asserted,
    // since the comparison with the narrow list means nothing if the title already wraps here.
    const int wide = height(longTitle.item.title);
    ASSERT_EQ(wide, height(QStringLiteral("Title b.md")));

    page.resize(380, 900);
    QApplication::processEvents();
    const int narrow = height(longTitle.item.title);
    EXPECT_GT(narrow, wide) << "the title takes two lines in a narrow list";
    // The word occurs in all three titles, so no row drops out. After the query is cleared, the
    // height must still be the one measured for the narrow list and not the earlier one for the
    // wide list.
    search->setText(QStringLiteral("title"));
    search->clear();
    EXPECT_EQ(height(longTitle.item.title), narrow);

    // Another read with a warning on the long title's row, at the same place in the list.
    longTitle.warnings = {QStringLiteral("Only here.")};
    // Titles, order and width are the same as in the first read; only the warnings of the first
    // entry differ. A height remembered by title, by row number or by width alone would come back
    // unchanged and be too small for the added warning line.
    useCandidates({longTitle, a, b});
    model.readFiles({QStringLiteral("/y")}, true);
    waitIdle(model);
    reviewAllGroups(model);
    QApplication::processEvents();
    // This makes sure the second read has replaced the draft. If it had not, the height check
    // below would fail for a reason that has nothing to do with remembered heights.
    ASSERT_EQ(model.draft()->candidates.front().warnings, longTitle.warnings);
    EXPECT_GT(height(longTitle.item.title), narrow);
}

// A click on a review row is heard as the new count, from a status object of the page, the same
// count again when it comes back; a page not on screen says nothing.
TEST_F(ImportViewModelTest, TheReviewSaysItsCountWhenARowIsChosen)
{
    // Outside the accessibility bus child the test only hands its own full name to the runner and
    // returns; the steps below run in the child. The string has to match the fixture and test
    // name, so renaming the test means changing it here too.
    if (!test::inAccessibilityBusChild())
        return test::runUnderAccessibilityBus("ImportViewModelTest.TheReviewSaysItsCountWhenARowIsChosen");
    ASSERT_TRUE(test::waitForAccessibilityBridge()) << "the accessibility bridge did not come on";
    useCandidates({candidate("a.md", "note"), candidate("b.md", "note")});
    ImportViewModel model(environment());
    ImportPage page(model, [](QWidget *, const ImportPage::ChooserRequest &) { return QStringList{}; });
    // This second page shares the model, so the same changes of the selection reach it, but it is
    // not shown. If its announcer spoke, an entry ending in "@hidden" would turn up in the list
    // compared below.
    ImportPage hidden(model, [](QWidget *, const ImportPage::ChooserRequest &) { return QStringList{}; });
    page.show();
    model.readFiles({QStringLiteral("/x")}, false);
    waitIdle(model);
    reviewAllGroups(model);
    QApplication::processEvents();
    auto *list = page.findChild<QListWidget *>(QStringLiteral("import.review.list"));
    ASSERT_TRUE(list && list->count() == 2);

    // The recorder is created once the review is up, just before the clicks, so that the three
    // clicks account for what the test compares.
    test::NamesSaid heard;
    // Only names said by a live announcer count, and each is tagged with the page it came from. An
    // announcement whose object is gone is passed over, because its parent can no longer be asked
    // for.
    const auto said = [&] {
        QStringList out;
        for (const test::NamesSaid::Said &s : heard.said())
            if (s.object && s.object->objectName() == QLatin1String("design.liveAnnouncer"))
                out << s.name + QLatin1Char('@') + (s.object->parent() == &page ? QStringLiteral("shown") : QStringLiteral("hidden"));
        return out;
    };
    // The point 40 pixels in from the left edge is on the row's body, away from its preview
    // button, so the click flips the checkbox.
    const auto click = [&](int row) {
        const QRect at = list->visualItemRect(list->item(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(at.left() + 40, at.center().y()));
        QApplication::processEvents();
    };
    // The first click chooses a, the second adds b, and the third takes b out again: 1, 2, 1. The
    // last text equals the first, so an announcer that dropped texts it had said before would
    // leave only two entries.
    click(0);
    click(1);
    click(1);
    EXPECT_EQ(said(), (QStringList{QStringLiteral("1 note selected@shown"), QStringLiteral("2 notes selected@shown"),
                                   QStringLiteral("1 note selected@shown")}));
    // The announcer found under the shown page is also read directly, since a screen reader may
    // look at it at a later time and must find the last count there.
    auto *announcer = page.findChild<QWidget *>(QStringLiteral("design.liveAnnouncer"));
    ASSERT_NE(announcer, nullptr);
    QAccessibleInterface *spoken = QAccessible::queryAccessibleInterface(announcer);
    ASSERT_NE(spoken, nullptr);
    EXPECT_EQ(spoken->role(), QAccessible::StatusBar);
    EXPECT_EQ(spoken->text(QAccessible::Name), QStringLiteral("1 note selected"));
    EXPECT_FALSE(spoken->state().invisible) << "a reader passes over what is not on screen";
    EXPECT_FALSE(spoken->state().focusable);
    // Once the review is left, nothing of it is found there.
    model.changeSource();
    // The interface fetched earlier is kept and read again after the change, so the empty name is
    // what the very same status object now reports.
    QApplication::processEvents();
    EXPECT_EQ(spoken->text(QAccessible::Name), QString());
}

// The rows of the scope and the review are on screen only while their step is: once the import
// moved on, a screen reader finds none of them showing (nor a row's preview button).
TEST_F(ImportViewModelTest, TheRowsOfALeftStepAreNotShowing)
{
    useCandidates({candidate("a.md", "note"), candidate("b.md", "note")});
    ImportViewModel model(environment());
    ImportPage page(model, [](QWidget *, const ImportPage::ChooserRequest &) { return QStringList{}; });
    page.show();
    model.readFiles({QStringLiteral("/x")}, false);
    waitIdle(model);
    QApplication::processEvents();
    auto *scope = page.findChild<QListWidget *>(QStringLiteral("import.scope.list"));
    auto *review = page.findChild<QListWidget *>(QStringLiteral("import.review.list"));
    ASSERT_TRUE(scope && review);
    // Collects the names of what a screen reader would take as showing: each row not marked
    // invisible, then each such child of it. A row's children are looked at even when the row
    // itself is invisible, so a preview button left showing on its own is caught as well.
    const auto rowsShowing = [](QListWidget *list) {
        QStringList showing;
        // If the list has no interface the result is empty, just as for a hidden list. The checks
        // that rows are showing come first for this reason: they prove that the walk finds rows at
        // all.
        QAccessibleInterface *rows = QAccessible::queryAccessibleInterface(list);
        for (int i = 0; rows && i < rows->childCount(); ++i) {
            QAccessibleInterface *row = rows->child(i);
            if (!row)
                continue;
            if (!row->state().invisible)
                showing << row->text(QAccessible::Name);
            for (int j = 0; j < row->childCount(); ++j)
                if (QAccessibleInterface *part = row->child(j); part && !part->state().invisible)
                    showing << part->text(QAccessible::Name);
        }
        return showing;
    };
    ASSERT_TRUE(scope->isVisible());
    // The scope has to report rows while its step is on, or the empty result expected of it after
    // the move to the review would prove nothing.
    ASSERT_FALSE(rowsShowing(scope).isEmpty());
    // This takes the model from the scope step to the review, so one list has to start showing its
    // rows while the other stops.
    reviewAllGroups(model);
    QApplication::processEvents();
    ASSERT_TRUE(review->isVisible());
    EXPECT_FALSE(rowsShowing(review).isEmpty());
    EXPECT_TRUE(rowsShowing(scope).isEmpty()) << rowsShowing(scope).join(" | ").toStdString();

    model.changeSource();
    QApplication::processEvents();
    // The review list must really be hidden before its rows are read. Otherwise a page that stayed
    // on the review would look like an accessibility failure.
    ASSERT_FALSE(review->isVisible());
    EXPECT_TRUE(rowsShowing(review).isEmpty()) << rowsShowing(review).join(" | ").toStdString();
}

// The review lists subtasks under their parent and says a warning many entries share once.
TEST_F(ImportViewModelTest, TheReviewNestsSubtasksAndSaysSharedWarningsOnce)
{
    // The subtask comes before its parent in the read order: c, p, a, b. The list has to turn the
    // first two round and show p, c, a, b.
    ImportCandidate child = candidate("c", "task", QStringLiteral("p"));
    ImportCandidate a = candidate("a.md", "note"), b = candidate("b.md", "note");
    // One warning is on both notes and goes to the notice; the one added to b alone stays in b's
    // row. Together they cover both sides of the rule for shared warnings.
    a.warnings = b.warnings = {QStringLiteral("Embedded files stay as links.")};
    b.warnings << QStringLiteral("Only here.");
    useCandidates({child, candidate("p", "task"), a, b});
    ImportViewModel model(environment());
    ImportPage page(model, [](QWidget *, const ImportPage::ChooserRequest &) { return QStringList{}; });
    page.show();
    model.readFiles({QStringLiteral("/x")}, false);
    waitIdle(model);
    reviewAllGroups(model);
    // The indexes follow the read order, so these are c and p, the two tasks. They give the count
    // of 2 of 4 checked below, and the search later relies on both being chosen.
    model.review().setSelected({model.draft()->candidates[0].item.id, model.draft()->candidates[1].item.id}, true);
    QApplication::processEvents();
    auto *list = page.findChild<QListWidget *>(QStringLiteral("import.review.list"));
    ASSERT_TRUE(list && list->count() == 4);
    // What assistive technologies read: the checkbox's name, then the context line.
    const auto spoken = [&](int row) { return list->item(row)->data(Qt::AccessibleTextRole).toString(); };
    const QString dot = QStringLiteral(" \u00B7 ");
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("Title p"));
    // The context line after the comma names the kind of a task. For a note without further
    // details it is empty, which leaves the comma and space at the end of the spoken text.
    EXPECT_EQ(spoken(0), QStringLiteral("Include Title p, Task"));
    EXPECT_EQ(spoken(1), QStringLiteral("Include Title c, Task") + dot + QStringLiteral("Subtask of Title p")) << "under its parent, though read first";
    EXPECT_EQ(spoken(2), QStringLiteral("Include Title a.md, "));
    EXPECT_EQ(list->item(3)->text(), QStringLiteral("Title b.md"));
    EXPECT_GT(list->visualItemRect(list->item(3)).height(), list->visualItemRect(list->item(2)).height())
        << "b says its own warning under its title; the one it shares with a is in the notice";
    auto *shared = page.findChild<GuidedImportInformationNotice *>(QStringLiteral("ostrel.import.information"));
    ASSERT_TRUE(shared && shared->isVisible());
    EXPECT_EQ(shared->messages(), QStringList{QStringLiteral("Embedded files stay as links.")});
    // Two entries carry this warning but the notice holds one label for it, so the text is
    // gathered once and not once per entry.
    ASSERT_EQ(shared->messageLabels().size(), 1);
    EXPECT_EQ(shared->messageLabels().front()->text(), QStringLiteral("Embedded files stay as links."));
    EXPECT_FALSE(shared->icon()->pixmap().isNull()) << "the information icon leads the notice";
    EXPECT_EQ(shared->accessibleName(), QStringLiteral("Embedded files stay as links."));
    // Walks up from a widget, itself included, to the settings group it lies in, and gives null
    // when the top is reached without finding one.
    const auto groupOf = [](QWidget *w) {
        for (; w; w = w->parentWidget())
            if (auto *group = qobject_cast<SettingsGroup *>(w))
                return group;
        // The cast gives both returns of the lambda the same type. A bare nullptr would have a
        // type of its own, and the return type could no longer be deduced.
        return static_cast<SettingsGroup *>(nullptr);
    };
    ASSERT_TRUE(groupOf(list));
    EXPECT_FALSE(groupOf(list)->isAncestorOf(shared)) << "the notice stands above the list's group, not in it";
    // A page much taller than its content has spare height to give away. The notice must not take
    // any of it, which a low window would not reveal.
    page.resize(page.width(), 3000);
    QApplication::processEvents();
    EXPECT_LT(shared->height(), 200) << "as tall as its one line, whatever height the page has";

    auto *count = page.findChild<QLabel *>(QStringLiteral("import.review.count"));
    auto *all = page.findChild<QAbstractButton *>(QStringLiteral("import.review.all"));
    ASSERT_TRUE(count && all);
    EXPECT_EQ(count->text(), QStringLiteral("2 of 4 selected"));
    EXPECT_EQ(all->text(), QStringLiteral("Select all"));
    // Four entries at 72 each make 288. The list is as tall as its entries here, above the
    // smallest height it can have.
    EXPECT_EQ(list->height(), 288) << "72 points an entry";

    // A search for the subtask keeps its parent above it; select all acts on what it found.
    auto *search = page.findChild<QLineEdit *>(QStringLiteral("ostrel.import.review.search"));
    // Only c matches, yet two rows are expected: p is added as context so that the subtask is not
    // shown without its parent. Its spoken line changes to say so.
    search->setText(QStringLiteral("title c"));
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(spoken(0), QStringLiteral("Include Title p, Task") + dot + QStringLiteral("Parent task"));
    EXPECT_EQ(spoken(1), QStringLiteral("Include Title c, Task") + dot + QStringLiteral("Subtask of Title p"));
    // The title depends only on the entries that match. Since c is already chosen, all results are
    // chosen and the button offers to deselect them, even though two other entries are still
    // unchosen.
    EXPECT_EQ(all->text(), QStringLiteral("Deselect results"));
    QTest::mouseClick(all, Qt::LeftButton);
    // Both c and p were chosen; deselecting the results takes out c and leaves p, hence 1. A
    // button that acted on each row shown would have left 0.
    EXPECT_EQ(model.draft()->selected.size(), 1) << "only the subtask found; its parent is context";
    // While a search is on, the text gives the number of rows shown in place of the total. The
    // parent kept as context counts as shown, so it says 2 although one entry matched.
    EXPECT_EQ(count->text(), QStringLiteral("1 selected, 2 shown"));

    // Nothing found: said so, with a way back.
    search->setText(QStringLiteral("zzz"));
    auto *clear = page.findChild<QuietActionButton *>(QStringLiteral("import.review.clear-search"));
    ASSERT_TRUE(clear && clear->isVisible());
    EXPECT_EQ(page.findChild<QWidget *>(QStringLiteral("import.review.empty"))->findChild<QLabel *>()->text(), QStringLiteral("No matching items"));
    QTest::mouseClick(clear, Qt::LeftButton);
    EXPECT_TRUE(search->text().isEmpty());
    // Clearing the search has to bring back all four rows, with the context row p an ordinary
    // entry again.
    EXPECT_EQ(list->count(), 4);
}

// The review's count and empty-list text are secondary lines: the count a caption never cut, the
// empty text body-sized, both in the contrast foreground of the appearance shown; the shared notice
// stands 16 points above the list's group, which opens with the search.
TEST_F(ImportViewModelTest, TheReviewsCountAndEmptyTextAreSecondaryLines)
{
    // Both notes need the same warning, because the shared notice, whose distance to the group is
    // measured below, would not show without one.
    ImportCandidate a = candidate("a.md", "note"), b = candidate("b.md", "note");
    a.warnings = b.warnings = {QStringLiteral("Embedded files stay as links.")};
    useCandidates({a, b});
    ImportViewModel model(environment());
    ImportPage page(model, [](QWidget *, const ImportPage::ChooserRequest &) { return QStringList{}; });
    // The narrow page puts the count under pressure from the controls beside it, which is where a
    // label that could shrink would be cut.
    page.resize(420, 900);
    page.show();
    model.readFiles({QStringLiteral("/x")}, false);
    waitIdle(model);
    reviewAllGroups(model);
    QApplication::processEvents();
    auto *count = page.findChild<QLabel *>(QStringLiteral("import.review.count"));
    auto *search = page.findChild<QLineEdit *>(QStringLiteral("ostrel.import.review.search"));
    auto *list = page.findChild<QListWidget *>(QStringLiteral("import.review.list"));
    auto *shared = page.findChild<GuidedImportInformationNotice *>(QStringLiteral("ostrel.import.information"));
    ASSERT_TRUE(count && search && list && shared && shared->isVisible());
    EXPECT_EQ(count->font(), Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Normal)));
    // A fixed width policy keeps the layout from squeezing the label below its size hint. The
    // width check after it confirms the result for this narrow page.
    EXPECT_EQ(count->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    EXPECT_GE(count->width(), count->sizeHint().width()) << "never cut";
    QWidget *group = list;
    while (group && !qobject_cast<SettingsGroup *>(group))
        group = group->parentWidget();
    ASSERT_TRUE(group);
    // Both edges are mapped to the page, as the notice and the group may have different parents.
    // The notice's bottom edge is its top moved down by its height, so the difference is the empty
    // space between the two.
    EXPECT_EQ(group->mapTo(&page, QPoint(0, 0)).y() - shared->mapTo(&page, QPoint(0, shared->height())).y(), 16);
    // The group opens with its search: no line (such as the draft's name) stands over it.
    const int searchTop = search->mapTo(group, QPoint(0, 0)).y();
    // Hidden and empty labels are passed over, because they put nothing on screen wherever they
    // stand. Any other label above the search field would be a line over the group's opening.
    for (const QLabel *line : group->findChildren<QLabel *>())
        if (line->isVisible() && !line->text().isEmpty())
            EXPECT_GE(line->mapTo(group, QPoint(0, 0)).y(), searchTop) << line->text().toStdString();

    search->setText(QStringLiteral("zzz"));
    auto *empty = page.findChild<QLabel *>(QStringLiteral("import.review.empty.text"));
    ASSERT_TRUE(empty && empty->isVisible());
    EXPECT_EQ(empty->font(), Typography::font(Typography::contrastFont(ContrastTextStyle::body, QFont::Normal)));
    // The appearance monitor is shared by the whole process. The guard lifts the override even
    // when an assertion leaves the test early, so later tests do not inherit a fixed appearance.
    const auto noOverride = qScopeGuard([] { AppearanceMonitor::shared().setOverride(std::nullopt); });
    // The palettes are read right after each override, with no pass of the event loop between. The
    // labels therefore have to take their new colours while the override is being set, not on a
    // later event.
    for (const Appearance &appearance : {Appearance::darkAppearance(), Appearance::light()}) {
        AppearanceMonitor::shared().setOverride(appearance);
        const QColor muted = SystemAppearance::resolvedColor(SystemAppearance::secondaryTextColor(), appearance);
        EXPECT_EQ(count->palette().color(QPalette::WindowText), muted);
        EXPECT_EQ(empty->palette().color(QPalette::WindowText), muted);
    }
}

// The keyboard walks the review's entries, centring the one it reaches; Return opens its preview.
TEST_F(ImportViewModelTest, TheReviewListMovesByKeyAndOpensPreviews)
{
    std::vector<ImportCandidate> all;
    // The number is padded to two digits, so the titles run from n00 to n79 and the row number
    // equals the number in the title. It also makes the later query n1 match just n10 to n19,
    // where unpadded titles would add n1 itself.
    for (int i = 0; i < 80; ++i)
        all.push_back(candidate(QStringLiteral("n%1.md").arg(i, 2, 10, QLatin1Char('0')), "note"));
    useCandidates(all);
    ImportViewModel model(environment());
    ImportPage page(model, [](QWidget *, const ImportPage::ChooserRequest &) { return QStringList{}; });
    page.show();
    model.readFiles({QStringLiteral("/x")}, false);
    waitIdle(model);
    reviewAllGroups(model);
    QApplication::processEvents();
    auto *list = page.findChild<QListWidget *>(QStringLiteral("import.review.list"));
    ASSERT_TRUE(list && list->count() == 80);
    // The entry's id is kept in the item under this role. The tests compare it with the model's
    // focus and preview ids, since a row number changes its meaning once a search filters the
    // list.
    const auto idAt = [&](int row) { return list->item(row)->data(Qt::UserRole + 1).toString(); };

    list->setCurrentRow(0);
    QTest::keyClick(list, Qt::Key_Up);
    EXPECT_EQ(list->currentRow(), 0) << "no wrap-around";
    // A row in the middle is used because only there is enough list above and below to scroll the
    // reached entry to the centre; near either end the list cannot scroll that far.
    list->setCurrentRow(39);
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(list->currentRow(), 40);
    EXPECT_EQ(model.review().focusID(), idAt(40)) << "the focused candidate follows the keys";
    const QRect reached = list->visualItemRect(list->item(40));
    // The entry's centre may be off the viewport's centre by up to one row height, which leaves
    // room for rounding and for the way the view scrolls.
    EXPECT_LE(std::abs(reached.center().y() - list->viewport()->height() / 2), reached.height()) << "scrolled to the middle";
    list->setCurrentRow(79);
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(list->currentRow(), 79);

    // Return with Control belongs to the import and must not open a preview as well. It is tried
    // before the plain key, while no preview id is set that could hide the difference.
    QTest::keyClick(list, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_FALSE(model.review().previewID());
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_EQ(model.review().previewID(), idAt(79));
    QApplication::processEvents();
    // Closing the preview may delete the panel, so the pointer is one that turns null with its
    // object. The check after closing accepts either outcome: the panel is gone, or it is there
    // but hidden.
    QPointer<QWidget> panel = page.findChild<QWidget *>(QStringLiteral("import.review.preview"));
    ASSERT_TRUE(panel && panel->isVisible());
    EXPECT_EQ(panel->findChild<QLabel *>(QStringLiteral("import.review.preview.title"))->text(), QStringLiteral("Title n79.md"));
    EXPECT_TRUE(panel->findChild<QWidget *>(QStringLiteral("import.review.preview.text"))) << "its body, rendered";
    // The notice stands in for missing text, so an entry with a body must not have one.
    EXPECT_FALSE(panel->findChild<QLabel *>(QStringLiteral("import.review.preview.notice")));
    QTest::keyClick(panel, Qt::Key_Escape); // the close button's shortcut, which clicks it a moment later
    // Waits up to a second, in steps of 10 milliseconds, and stops as soon as the preview id is
    // cleared. A fixed wait would be either slow or unreliable.
    for (int i = 0; i < 100 && model.review().previewID(); ++i)
        QTest::qWait(10);
    EXPECT_FALSE(model.review().previewID());
    EXPECT_TRUE(!panel || !panel->isVisible());

    // The panel closed for another entry's preview leaves that one open.
    model.review().setPreviewID(idAt(3));
    QApplication::processEvents();
    model.review().setPreviewID(idAt(4));
    QApplication::processEvents();
    EXPECT_EQ(model.review().previewID(), idAt(4));
    auto *shown = page.findChild<QWidget *>(QStringLiteral("import.review.preview"));
    // The replaced panel can still be a child of the page under the same name, and a plain search
    // by name might return that one. The visible panel is the one that counts.
    for (auto *p : page.findChildren<QWidget *>(QStringLiteral("import.review.preview")))
        if (p->isVisible())
            shown = p;
    ASSERT_TRUE(shown && shown->isVisible());
    EXPECT_EQ(shown->findChild<QLabel *>(QStringLiteral("import.review.preview.title"))->text(), QStringLiteral("Title n04.md"));

    // Another query closes it.
    page.findChild<QLineEdit *>(QStringLiteral("ostrel.import.review.search"))->setText(QStringLiteral("n1"));
    EXPECT_FALSE(model.review().previewID());

    // The current entry's own preview button.
    auto *eye = page.findChild<QAbstractButton *>(QStringLiteral("import.review.preview-button"));
    ASSERT_TRUE(eye);
    // The query n1 is still on, so row 1 is n11 and not n01. The expected tooltip and id are
    // therefore read from the item and not written out.
    list->setCurrentRow(1);
    ASSERT_TRUE(eye->isVisible());
    EXPECT_EQ(eye->toolTip(), QStringLiteral("Preview ") + list->item(1)->data(Qt::UserRole + 6).toString());
    // The two are compared without mapping, which works because the button's geometry and the item
    // rectangles are in the same coordinates, those of the list's viewport.
    EXPECT_TRUE(list->visualItemRect(list->item(1)).contains(eye->geometry().center()));
    QTest::mouseClick(eye, Qt::LeftButton);
    EXPECT_EQ(model.review().previewID(), idAt(1));
}

// A note written in another program with a checklist: its preview shows the boxes, ticked or
// not, and no bracket text.
TEST_F(ImportViewModelTest, APreviewShowsChecklistItemsAsBoxes)
{
    ImportCandidate c = candidate(QStringLiteral("trip.md"), "note");
    // A ticked item, an open one and an ordinary list item. The last has no box, so the rendering
    // has to tell a checklist item from a plain one within the same list.
    c.item.body = QStringLiteral("- [x] book the train\n- [ ] pack the bag\n- hotel");
    useCandidates({c});
    ImportViewModel model(environment());
    ImportPage page(model, [](QWidget *, const ImportPage::ChooserRequest &) { return QStringList{}; });
    page.show();
    model.readFiles({QStringLiteral("/x")}, false);
    waitIdle(model);
    reviewAllGroups(model);
    QApplication::processEvents();
    auto *list = page.findChild<QListWidget *>(QStringLiteral("import.review.list"));
    ASSERT_TRUE(list && list->count() == 1);
    list->setCurrentRow(0);
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_TRUE(model.review().previewID().has_value());
    QApplication::processEvents();
    auto *text = page.findChild<QTextEdit *>(QStringLiteral("import.review.preview.text"));
    ASSERT_NE(text, nullptr);
    // The plain text is taken from the rendered document, not from the Markdown source, so the
    // brackets are there only if the rendering left them in.
    const QString shown = text->toPlainText();
    EXPECT_TRUE(shown.contains(QStringLiteral("\u2611 book the train"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("\u2610 pack the bag"))) << shown.toStdString();
    EXPECT_FALSE(shown.contains(QLatin1Char('['))) << shown.toStdString();
}

// The review focuses its first candidate and the row the person reaches; the preview shows the
// focused candidate's text without its title line and its dates as the review model words them.
TEST_F(ImportViewModelTest, ThePreviewShowsTheFocusedCandidatesSummary)
{
    // The title is repeated as the first line of the body, as many note files do it, and the
    // creation date is in the compact form without dashes or colons. The second note's date is
    // words that cannot be read as a date.
    ImportCandidate dated = candidate(QStringLiteral("a.md"), "note");
    dated.item.title = QStringLiteral("Launch plan");
    dated.item.body = QStringLiteral("Launch plan\n\nSteps *first*.\nThen 2 * 3 = 6");
    dated.item.sourceMetadata[QStringLiteral("created")] = QStringLiteral("20240305T120000Z");
    ImportCandidate undated = candidate(QStringLiteral("b.md"), "note");
    undated.item.sourceMetadata[QStringLiteral("created")] = QStringLiteral("last spring");
    useCandidates({dated, undated});
    ImportViewModel model(environment());
    ImportPage page(model, [](QWidget *, const ImportPage::ChooserRequest &) { return QStringList{}; });
    page.show();
    model.readFiles({QStringLiteral("/x")}, false);
    waitIdle(model);
    reviewAllGroups(model);
    QApplication::processEvents();
    ASSERT_TRUE(model.review().focused());
    EXPECT_EQ(model.review().focused()->item.key, QStringLiteral("a.md")) << "the first candidate";
    // The title line and the blank line after it are dropped and the emphasis marks around "first"
    // are removed. The asterisk in "2 * 3" has spaces on both sides, so it is no emphasis and has
    // to stay.
    EXPECT_EQ(model.review().previewText(), QStringLiteral("Steps first.\nThen 2 * 3 = 6"));
    // The expected text goes through the same date formatter as the model, so the test checks that
    // 5 March 2024, noon UTC, was read correctly without depending on how the formatter words it.
    EXPECT_EQ(model.review().sourceDateSummary(),
              QStringLiteral("Created ") + Strings::CatalogueDates::abbreviatedDate(Date::fromQDateTime(QDateTime(QDate(2024, 3, 5), QTime(12, 0), QTimeZone::utc()))));
    // Neither note has a due date, so the summary has to be absent and not an empty text.
    EXPECT_FALSE(model.review().dueSummary());

    auto *list = page.findChild<QListWidget *>(QStringLiteral("import.review.list"));
    ASSERT_TRUE(list && list->count() == 2);
    // Makes the row current, which also moves the model's focus, opens its preview with Return and
    // gives back the visible panel. Null means that none came up, so callers assert on the result.
    const auto openPreview = [&](int row) -> QWidget * {
        list->setCurrentRow(row);
        QTest::keyClick(list, Qt::Key_Return);
        QApplication::processEvents();
        for (auto *p : page.findChildren<QWidget *>(QStringLiteral("import.review.preview")))
            if (p->isVisible())
                return p;
        return nullptr;
    };
    QWidget *panel = openPreview(0);
    ASSERT_TRUE(panel);
    const auto *created = panel->findChild<QLabel *>(QStringLiteral("import.review.preview.created"));
    ASSERT_TRUE(created);
    EXPECT_EQ(created->text(), *model.review().sourceDateSummary());
    const auto *text = panel->findChild<QTextEdit *>(QStringLiteral("import.review.preview.text"));
    ASSERT_TRUE(text);
    const QString shown = text->toPlainText();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Steps first."))) << "the model's text, without its title line: " << shown.toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("Launch plan"))) << shown.toStdString();
    // The first panel has to be closed before the second row is opened. With both on screen, the
    // helper above could return the wrong one.
    QTest::keyClick(panel, Qt::Key_Escape);
    for (int i = 0; i < 100 && model.review().previewID(); ++i)
        QTest::qWait(10);

    // A creation date in neither form shows no line, not the text as written.
    panel = openPreview(1);
    ASSERT_TRUE(panel);
    EXPECT_EQ(model.review().focused()->item.key, QStringLiteral("b.md"));
    // The label is not created at all when there is no readable date, so its absence is checked
    // and not its text.
    EXPECT_FALSE(panel->findChild<QLabel *>(QStringLiteral("import.review.preview.created")));
    EXPECT_EQ(panel->findChild<QTextEdit *>(QStringLiteral("import.review.preview.text"))->toPlainText(), QStringLiteral("Body of b.md"));

    // An id the draft does not hold is kept, with nothing focused.
    model.review().focus(QStringLiteral("gone"));
    EXPECT_EQ(model.review().focusID(), QStringLiteral("gone"));
    EXPECT_FALSE(model.review().focused() || model.review().dueSummary() || model.review().sourceDateSummary());
    EXPECT_TRUE(model.review().previewText().isEmpty());
}

// A review row is a checkbox to click or press and a preview button of its own; the keyboard goes
// from one to the other, and down the list from preview button to preview button.
TEST_F(ImportViewModelTest, AReviewRowTogglesAndHandsTheKeyboardToItsPreviewButton)
{
    // The fourth entry is blocked: it is listed but cannot be imported. It gives the test a row
    // with no checkbox beside three ordinary ones.
    std::vector<ImportCandidate> all{candidate("a.md", "note"), candidate("b.md", "note"), candidate("c.md", "note"),
                                     candidate("big.md", "note", std::nullopt, true)};
    useCandidates(all);
    ImportViewModel model(environment());
    ImportPage page(model, [](QWidget *, const ImportPage::ChooserRequest &) { return QStringList{}; });
    page.resize(720, 900);
    page.show();
    page.activateWindow();
    // Keyboard focus is tracked for the active window only, so the focus checks further down would
    // fail by chance if the window were not active yet.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    model.readFiles({QStringLiteral("/x")}, false);
    waitIdle(model);
    reviewAllGroups(model);
    chooseAll(model);
    QApplication::processEvents();
    auto *list = page.findChild<QListWidget *>(QStringLiteral("import.review.list"));
    auto *eye = page.findChild<QAbstractButton *>(QStringLiteral("import.review.preview-button"));
    ASSERT_TRUE(list && eye && list->count() == 4);
    const auto id = [&](int row) { return list->item(row)->data(Qt::UserRole + 1).toString(); };
    const auto chosen = [&](int row) { return model.draft()->selected.contains(id(row)); };
    // A point inside the row near its top left corner, on the checkbox side and clear of the
    // preview button at whatever height the row has.
    const auto body = [&](int row) { return list->visualItemRect(list->item(row)).topLeft() + QPoint(40, 12); };
    ASSERT_TRUE(chosen(0) && chosen(1));

    // A click anywhere on the row but its preview button flips it; a blocked row has nothing to flip.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, body(0));
    // All entries that can be chosen were chosen beforehand, so the first click takes a out and
    // the second puts it back. The model and the item's check state have to agree after the click.
    EXPECT_FALSE(chosen(0));
    EXPECT_EQ(list->item(0)->checkState(), Qt::Unchecked);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, body(0));
    EXPECT_TRUE(chosen(0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, body(3));
    EXPECT_FALSE(chosen(3));
    // The missing flag is what marks the row as having no box. The click before it shows that the
    // selection is guarded as well.
    EXPECT_FALSE(list->item(3)->flags() & Qt::ItemIsUserCheckable);

    // Every row has its preview button: the current row's is the real one, the others' open theirs.
    list->setCurrentRow(0);
    QApplication::processEvents();
    ASSERT_TRUE(eye->isVisible());
    EXPECT_TRUE(list->visualItemRect(list->item(0)).contains(eye->geometry()));
    EXPECT_EQ(eye->toolTip(), QStringLiteral("Preview Title a.md"));
    // Takes the button's place within row 0 and moves it to row 2. If row 0 starts at 0, row 2 at
    // 144 and the button's centre is at 36, the point is at 144 + 36 - 0 = 180.
    const QPoint otherEye(eye->geometry().center().x(), list->visualItemRect(list->item(2)).top() + eye->geometry().center().y()
                                                              - list->visualItemRect(list->item(0)).top());
    // The real button sits on row 0, so at this point there is only the viewport. The list itself
    // has to notice that the click fell on the place of a preview button and not on the checkbox.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, otherEye);
    EXPECT_EQ(model.review().previewID(), id(2));
    EXPECT_TRUE(chosen(2)) << "the preview button is not the checkbox";
    // The preview is closed and its events are handled before the keyboard part, since an open
    // panel would keep the focus the next steps need.
    model.review().setPreviewID(std::nullopt);
    QApplication::processEvents();

    // Space presses the checkbox that has the keyboard; Tab goes to the row's preview button and
    // back; an arrow moves to the next row's preview button.
    QApplication::setActiveWindow(&page); // the offscreen platform leaves the closed preview's window active
    list->setCurrentRow(1);
    list->setFocus(Qt::OtherFocusReason);
    // With the focus on the list itself, Space acts on the checkbox of the current row. Row 1 was
    // chosen and is now out, which the later checks of that row rely on.
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_FALSE(chosen(1));
    QTest::keyClick(list, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), eye);
    EXPECT_TRUE(list->visualItemRect(list->item(1)).contains(eye->geometry()));
    // Shift and Tab reach a widget as the Backtab key with the Shift modifier, so the test sends
    // that pair and not Tab with Shift.
    QTest::keyClick(eye, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), list);
    // The list has the focus when Down is pressed, yet it ends on the preview button. By the next
    // checks the one real button has moved along to row 2 as well.
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(list->currentRow(), 2);
    EXPECT_EQ(QApplication::focusWidget(), eye);
    EXPECT_TRUE(list->visualItemRect(list->item(2)).contains(eye->geometry()));
    QTest::keyClick(eye, Qt::Key_Space);
    EXPECT_EQ(model.review().previewID(), id(2)) << "Space presses the preview button";
    // Row 1 is still as the earlier Space left it. Pressing the button of row 2 must not flip the
    // row the keyboard came from.
    EXPECT_FALSE(chosen(1));
    model.review().setPreviewID(std::nullopt);
    QApplication::processEvents();
    // Return held down asks for the preview on each repeat, from the button as from the list.
    QApplication::setActiveWindow(&page);
    eye->setFocus(Qt::OtherFocusReason);
    // The event is built by hand because its last argument marks it as an auto-repeat, which an
    // ordinary simulated key click does not do.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(eye, &repeat);
    EXPECT_EQ(model.review().previewID(), id(2));
    // A key event that is not accepted is passed on to the parent widget. Accepting it keeps one
    // repeat from being handled a second time by the list.
    EXPECT_TRUE(repeat.isAccepted());
    model.review().setPreviewID(std::nullopt);
    QApplication::processEvents();

    // While the import goes out nothing can be flipped.
    model.run().startImport();
    QApplication::processEvents();
    // The import must really be under way here. If it had ended already, a click could rightly
    // flip the row and the check below would test nothing.
    ASSERT_FALSE(model.run().pendingEntries().empty());
    // The state is remembered and compared, so the check holds whether row 0 went in chosen or
    // not.
    const bool before = chosen(0);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, body(0));
    EXPECT_EQ(chosen(0), before);
    EXPECT_FALSE(list->item(0)->flags() & Qt::ItemIsUserCheckable);
}

// An assistive tool reads each entry that can be chosen as a check box with its state, toggles it
// by its action, and finds its preview button inside it; a blocked entry is a plain item; while
// the import goes out the boxes say they are disabled.
TEST_F(ImportViewModelTest, TheReviewEntriesAreCheckBoxesHoldingTheirPreviewButton)
{
    useCandidates({candidate("a.md", "note"), candidate("b.md", "note"), candidate("big.md", "note", std::nullopt, true)});
    ImportViewModel model(environment());
    ImportPage page(model, [](QWidget *, const ImportPage::ChooserRequest &) { return QStringList{}; });
    page.resize(720, 900);
    page.show();
    model.readFiles({QStringLiteral("/x")}, false);
    waitIdle(model);
    reviewAllGroups(model);
    QApplication::processEvents();
    auto *list = page.findChild<QListWidget *>(QStringLiteral("import.review.list"));
    ASSERT_TRUE(list && list->count() == 3);
    const auto id = [&](int row) { return list->item(row)->data(Qt::UserRole + 1).toString(); };
    // Making row 0 current places the real preview button there. The part below depends on it: a's
    // child is the real button, while b's child has to be a substitute for it.
    list->setCurrentRow(0);
    QApplication::processEvents();
    QAccessibleInterface *rows = QAccessible::queryAccessibleInterface(list);
    ASSERT_TRUE(rows);
    // The list has to expose its three entries and nothing else as direct children, since the
    // entries are then fetched by position.
    ASSERT_EQ(rows->childCount(), 3);
    QAccessibleInterface *a = rows->child(0), *b = rows->child(1), *big = rows->child(2);
    ASSERT_TRUE(a && b && big);
    EXPECT_EQ(a->role(), QAccessible::CheckBox);
    EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("Include Title a.md, "));
    EXPECT_TRUE(a->state().checkable);
    EXPECT_FALSE(a->state().checked);
    EXPECT_FALSE(a->state().disabled);
    EXPECT_EQ(big->role(), QAccessible::ListItem) << "a blocked entry has nothing to tick";
    EXPECT_FALSE(big->state().checkable);

    // The toggle action includes the entry (not merely selects the row) and the box says so.
    QAccessibleActionInterface *actions = a->actionInterface();
    ASSERT_TRUE(actions);
    ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::toggleAction()));
    // The action goes through the interface, with no click or key involved. It must reach the
    // model's selection; a state change in the interface alone would not include the entry in the
    // import.
    actions->doAction(QAccessibleActionInterface::toggleAction());
    QApplication::processEvents();
    EXPECT_TRUE(model.draft()->selected.contains(id(0)));
    // The interface fetched before the action is asked again, so it has to read the current state
    // and not one remembered from when it was made.
    EXPECT_TRUE(a->state().checked);
    EXPECT_FALSE(model.draft()->selected.contains(id(1)));

    // Each entry holds its preview button: the real one on the current row, a pressable one on the others.
    ASSERT_EQ(a->childCount(), 1);
    QAccessibleInterface *realEye = a->child(0);
    ASSERT_TRUE(realEye);
    // The child is the very button on screen, not a copy of it, so an assistive tool and the mouse
    // act on the same object.
    EXPECT_EQ(realEye->object(), page.findChild<QObject *>(QStringLiteral("import.review.preview-button")));
    EXPECT_EQ(realEye->text(QAccessible::Name), QStringLiteral("Preview Title a.md"));
    ASSERT_EQ(b->childCount(), 1);
    QAccessibleInterface *eye = b->child(0);
    // On a row that is not current there is no button widget, yet a tool has to find one with a
    // name, a place and an action. The row's interface supplies it.
    ASSERT_TRUE(eye && eye->actionInterface());
    EXPECT_EQ(eye->role(), QAccessible::Button);
    EXPECT_EQ(eye->text(QAccessible::Name), QStringLiteral("Preview Title b.md"));
    EXPECT_TRUE(b->rect().contains(eye->rect())) << "inside its row";
    eye->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(model.review().previewID(), id(1));
    EXPECT_FALSE(model.draft()->selected.contains(id(1))) << "the preview is not the checkbox";
    model.review().setPreviewID(std::nullopt);
    QApplication::processEvents();

    model.run().startImport();
    QApplication::processEvents();
    ASSERT_FALSE(model.run().pendingEntries().empty());
    // The interfaces are fetched anew after the import started, so the checks do not rest on the
    // earlier ones outliving the change of the rows.
    rows = QAccessible::queryAccessibleInterface(list);
    EXPECT_TRUE(rows->child(0)->state().disabled);
    rows->child(0)->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    // The entry was included by the toggle further up. An action that still worked would have
    // taken it out, so finding it chosen shows that the action was refused.
    EXPECT_TRUE(model.draft()->selected.contains(id(0))) << "nothing flips while the import goes out";
}

// The review's rows in each of their forms, and the preview of each kind of entry, in every
// appearance.
TEST_F(ImportViewModelTest, ReviewRowsAndPreviewsGallery)
{
    // The environment variable takes precedence over the directory built into the test, so the
    // pictures can be sent elsewhere without building again. Unset and empty are treated alike.
    const QByteArray overridden = qgetenv("OSTREL_GALLERY_DIR");
    QDir dir((overridden.isEmpty() ? QStringLiteral(OSTREL_GALLERY_DIR) : QString::fromUtf8(overridden)) + QStringLiteral("/import"));
    // Creates the directory itself together with any missing parents, and succeeds if it is there
    // already, so the test can be run again over older pictures.
    ASSERT_TRUE(dir.mkpath(QStringLiteral(".")));
    // Builds one entry from literals. Keys and kinds are read as Latin-1, titles and bodies as
    // UTF-8, and an entry without a parent stands at the top level.
    const auto make = [](const char *key, const char *kind, const char *title, const char *body, std::optional<QString> parent = std::nullopt) {
        ImportCandidate c;
        c.item = ImportItem::make(QString::fromLatin1(key), QString::fromLatin1(kind), QString::fromUtf8(title), QString::fromUtf8(body));
        c.item.parentKey = std::move(parent);
        return c;
    };
    std::vector<ImportCandidate> list;
    // The first three tasks form a chain: offsite holds venue, and venue holds hotels. The picture
    // therefore shows two levels of nesting, with a due date, a priority and a creation date on
    // the middle one.
    list.push_back(make("offsite", "task", "Plan the offsite", ""));
    list.back().item.list = QStringLiteral("Work");
    list.push_back(make("venue", "task", "Book the venue", "Three quotes by Friday.", QStringLiteral("offsite")));
    list.back().item.list = QStringLiteral("Work");
    list.back().item.dueAt = QStringLiteral("2026-03-05T14:30:00Z");
    list.back().item.priority = 2;
    list.back().item.sourceMetadata[QStringLiteral("created")] = QStringLiteral("20260301T080000Z");
    list.push_back(make("hotels", "task", "Call the hotels near the station and ask for the group rate", "", QStringLiteral("venue")));
    list.back().item.list = QStringLiteral("Work");
    // The title is long enough to need several lines in a page 720 wide, and the body has a
    // heading, bold text and a list for the preview to render.
    list.push_back(make("minutes.md", "note", "Minutes of the quarterly planning meeting with the regional teams, the partners from the two new offices and "
                        "their many follow-ups, which went on well into the evening",
                        "# Minutes\n\nWe agreed on **three** goals:\n\n- hire\n- ship\n- rest\n"));
    list.back().item.sourceMetadata = {{QStringLiteral("folder"), QStringLiteral("Meetings/2026")},
                                       {QStringLiteral("created"), QStringLiteral("2026-01-12T09:00:00Z")}};
    list.back().warnings = {QStringLiteral("Some images are missing or remote. They were not downloaded."),
                            QStringLiteral("Embedded files stay as links.")};
    list.push_back(make("locked.md", "note", "Locked note", "secret"));
    // This marks an entry of which only the title came through, and its preview is one of the
    // scenes pictured below.
    list.back().item.sourceMetadata[QStringLiteral("content_status")] = QStringLiteral("title_only");
    list.push_back(make("huge.pdf", "page", "Huge scan", ""));
    list.back().blocked = true;
    list.back().item.sourceMetadata[QStringLiteral("category")] = QStringLiteral("Scans");
    list.push_back(make("empty.md", "note", "Empty note", ""));
    // The key matches the receipt supplied further down, which puts this note among the earlier
    // imports. The other entries have no receipt.
    list.push_back(make("old.md", "note", "Imported last week", "old"));
    list.back().warnings = {QStringLiteral("Embedded files stay as links.")};
    useCandidates(list);
    fakes->activity.active = QStringLiteral("none");
    for (const Appearance &appearance : Appearance::all()) {
        // Both the override and the application palette are set before the page is built, so that
        // its widgets start out in the appearance of the picture.
        AppearanceMonitor::shared().setOverride(appearance);
        qApp->setPalette(DesignSystem::palette(appearance));
        ImportViewModel::Environment env = environment();
        // The coroutine captures nothing, so it does not depend on how long the lambda object
        // lives. Its one entry names the app "files", the same source that is selected below.
        env.provenanceRead = []() -> QCoro::Task<std::vector<ImportReceipt::Entry>> {
            ImportReceipt::Entry e;
            e.id = e.key = QStringLiteral("old.md");
            e.kind = QStringLiteral("note");
            e.state = QStringLiteral("imported");
            e.sourceMetadata = std::map<QString, QString>{{QStringLiteral("import_app"), QStringLiteral("files")}};
            co_return std::vector<ImportReceipt::Entry>{e};
        };
        ImportViewModel model(std::move(env));
        ImportPage page(model, [](QWidget *, const ImportPage::ChooserRequest &) { return QStringList{}; });
        page.resize(720, 900);
        page.show();
        model.selectSource(GuidedImportSource::files);
        model.earlier().load();
        // The receipts arrive asynchronously. Files are read only once the earlier keys are known,
        // so that old.md is recognised as imported before when the review is built.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !model.earlier().previousKeys().isEmpty(); }, 3000));
        model.readFiles({QStringLiteral("/x")}, false);
        waitIdle(model);
        reviewAllGroups(model);
        auto *rows = page.findChild<QListWidget *>(QStringLiteral("import.review.list"));
        ASSERT_TRUE(rows);
        // This role marks the row that opens the group of earlier imports. The signal is sent
        // directly, with no mouse click, and the row count is asked again on each pass because
        // opening the group changes it.
        for (int row = 0; row < rows->count(); ++row)
            if (rows->item(row)->data(Qt::UserRole + 3).toBool())
                rows->itemClicked(rows->item(row)); // the earlier imports' group, opened
        // Index 2 is the third entry in read order, the hotels task. The picture then has a chosen
        // row among unchosen ones.
        model.review().setSelected({model.draft()->candidates[2].item.id}, true);
        rows->setCurrentRow(1);
        // Events are handled first, so pending layout and repaints are in the picture. The file
        // name joins scene and appearance, and a failed save ends only this helper, not the whole
        // test.
        const auto grab = [&](QWidget &widget, const QString &scene) {
            QApplication::processEvents();
            ASSERT_TRUE(widget.grab().save(dir.filePath(QStringLiteral("import-%1-%2.png").arg(scene, appearance.name()))));
        };
        grab(page, QStringLiteral("review-rows"));
        page.findChild<QLineEdit *>(QStringLiteral("ostrel.import.review.search"))->setText(QStringLiteral("hotels"));
        grab(page, QStringLiteral("review-rows-search"));
        page.findChild<QLineEdit *>(QStringLiteral("ostrel.import.review.search"))->clear();
        // Each pair names an entry and the scene its preview is saved as: a subtask, a rendered
        // note, an entry with only its title and an empty one.
        for (const auto &[key, scene] : {std::pair{"venue", "preview-subtask"}, std::pair{"minutes.md", "preview-note"},
                                         std::pair{"locked.md", "preview-title-only"}, std::pair{"empty.md", "preview-empty"}}) {
            const auto &candidates = model.draft()->candidates;
            // The preview is opened by the item's id, so the entry is looked up by its key first.
            // The key is captured by a copy of its own, because capturing a structured binding
            // directly is not accepted everywhere.
            const auto found = std::find_if(candidates.begin(), candidates.end(),
                                            [&, key = key](const ImportCandidate &c) { return c.item.key == QLatin1String(key); });
            ASSERT_NE(found, candidates.end());
            model.review().setPreviewID(found->item.id);
            QApplication::processEvents();
            QWidget *shown = nullptr;
            for (auto *panel : page.findChildren<QWidget *>(QStringLiteral("import.review.preview")))
                if (panel->isVisible())
                    shown = panel;
            ASSERT_TRUE(shown) << key;
            grab(*shown, QString::fromLatin1(scene));
            // Each preview is closed before the next opens, so that just one panel is visible when
            // the loop above looks for it.
            model.review().setPreviewID(std::nullopt);
            QApplication::processEvents();
        }
        // Taken last, since starting the import locks the rows and the earlier scenes need them
        // free.
        model.run().startImport();
        grab(page, QStringLiteral("review-rows-sending"));
    }
    AppearanceMonitor::shared().setOverride(std::nullopt);
}

// The review's selection bar and empty state follow the rows shown, the choice and the search.
TEST_F(ImportViewModelTest, TheReviewBarSaysWhatIsChosenAndWhyNothingShows)
{
    // The cases feed the bar's rules directly, without a page. Take the search for b with a and b
    // chosen: all rows shown are chosen, so it offers to deselect the results, while the count of
    // 2 includes the hidden a.
    const QSet<QString> none;
    const QSet<QString> ab{QStringLiteral("a"), QStringLiteral("b")};
    const QSet<QString> a{QStringLiteral("a")};
    const QList<QString> shownAB{QStringLiteral("a"), QStringLiteral("b")};
    const struct {
        const char *name;
        // In each case the chosen ids come first, then the ids shown, the counts, the search text
        // and whether the selection may be changed. With that last value false only the control is
        // disabled; its texts and its mixed state stay as they were.
        ImportReviewBarSpec::Input input;
        bool bar, enabled, all, some, empty, clear;
        const char *title, *count, *emptyText;
    } cases[] = {
        {"nothing read", {none, {}, 0, 0, 0, QString(), true}, false, false, false, false, true, false, "Select all", "0 of 0 selected",
         "No notes or tasks found"},
        {"all chosen", {ab, shownAB, 2, 2, 2, QString(), true}, true, true, true, true, false, false, "Deselect all", "2 of 2 selected",
         "No matching items"},
        {"some chosen", {a, shownAB, 2, 2, 2, QString(), true}, true, true, false, true, false, false, "Select all", "1 of 2 selected",
         "No matching items"},
        {"a search that finds nothing", {a, {}, 0, 2, 2, QStringLiteral("zzz"), true}, true, false, false, false, true, true,
         "Select results", "1 selected, 0 shown", "No matching items"},
        {"a search whose results are chosen", {ab, {QStringLiteral("b")}, 1, 2, 2, QStringLiteral("b"), true}, true, true, true, true, false,
         true, "Deselect results", "2 selected, 1 shown", "No matching items"},
        {"while work is under way", {a, shownAB, 2, 2, 2, QString(), false}, true, false, false, true, false, false, "Select all",
         "1 of 2 selected", "No matching items"},
    };
    for (const auto &c : cases) {
        // The result depends on the input alone, so the cases share no state and their order does
        // not matter.
        const ImportReviewBarSpec spec = ImportReviewBarSpec::make(c.input);
        EXPECT_EQ(spec.showsBar, c.bar) << c.name;
        EXPECT_EQ(spec.selectionEnabled, c.enabled) << c.name;
        EXPECT_EQ(spec.allSelected, c.all) << c.name;
        EXPECT_EQ(spec.someSelected, c.some) << c.name;
        EXPECT_EQ(spec.showsEmpty, c.empty) << c.name;
        EXPECT_EQ(spec.showsClearSearch, c.clear) << c.name;
        EXPECT_EQ(spec.selectionTitle, QString::fromUtf8(c.title)) << c.name;
        EXPECT_EQ(spec.count, QString::fromUtf8(c.count)) << c.name;
        EXPECT_EQ(spec.emptyText, QString::fromUtf8(c.emptyText)) << c.name;
    }

    // The list's height counts every planned entry, whatever the search hides.
    const struct {
        qint64 planned;
        bool imported;
        int height;
    } heights[] = {{0, false, 180}, {1, false, 180}, {3, false, 216}, {4, false, 288}, {6, true, 480}, {2, true, 288}};
    // Without earlier imports each entry takes 72: 3 give 216 and 4 give 288, while 0 and 1 stay
    // at the floor of 180. With earlier imports the height is larger than that: 2 entries give 288
    // where 72 each would make 144.
    for (const auto &h : heights)
        EXPECT_EQ(ImportReviewBarSpec::listHeight(h.planned, h.imported), h.height) << h.planned << (h.imported ? " with earlier imports" : "");
}

// Sources chosen by scope lead back to that scope, under "folders", "lists" or a plain "Back".
// Sources read from a file, and a review with no source at all, offer another file. The two
// functions are checked together because the title has to agree with what the button does.
TEST_F(ImportViewModelTest, TheWayBackFromAReviewIsNamedForWhatIsChosenAgain)
{
    const struct {
        std::optional<GuidedImportSource> source;
        bool byScope;
        const char *title;
    } cases[] = {
        {GuidedImportSource::notes, true, "Choose other folders"},
        {GuidedImportSource::reminders, true, "Choose other lists"},
        {GuidedImportSource::notion, true, "Back"},
        {GuidedImportSource::todoist, true, "Back"},
        {GuidedImportSource::bear, true, "Back"},
        {GuidedImportSource::obsidian, false, "Choose another file\u2026"},
        {GuidedImportSource::evernote, false, "Choose another file\u2026"},
        {GuidedImportSource::files, false, "Choose another file\u2026"},
        {std::nullopt, false, "Choose another file\u2026"},
    };
    for (const auto &c : cases) {
        // The source is optional, and the last case has none, so the name used in messages needs a
        // fallback before the value is read.
        const QString name = c.source ? GuidedImportSources::rawValue(*c.source) : QStringLiteral("none");
        EXPECT_EQ(ImportPageSpec::replacesByScope(c.source), c.byScope) << name.toStdString();
        EXPECT_EQ(ImportPageSpec::replaceTitleFor(c.source), QString::fromUtf8(c.title)) << name.toStdString();
    }
}

// The review's select-all control shows and reads out whether all, some or none of the listed
// entries are selected.
TEST_F(ImportViewModelTest, TheSelectAllControlIsAThreeStateCheckBox)
{
    useCandidates({candidate("a.md", "note"), candidate("b.md", "note")});
    ImportViewModel model(environment());
    ImportPage page(model, [](QWidget *, const ImportPage::ChooserRequest &) { return QStringList{}; });
    page.resize(900, 900);
    page.show();
    model.readFiles({QStringLiteral("/x")}, false);
    waitIdle(model);
    reviewAllGroups(model);
    QApplication::processEvents();
    auto *all = page.findChild<QAbstractButton *>(QStringLiteral("import.review.all"));
    ASSERT_TRUE(all);
    QAccessibleInterface *box = QAccessible::queryAccessibleInterface(all);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->role(), QAccessible::CheckBox);
    EXPECT_EQ(all->focusPolicy(), Qt::StrongFocus);
    const QString a = model.draft()->candidates[0].item.id, b = model.draft()->candidates[1].item.id;
    // Adding the two booleans gives the number of chosen entries, 0 to 2, which is compared with
    // the outcome each case expects after a press.
    const auto selected = [&] { return model.draft()->selected.contains(a) + model.draft()->selected.contains(b); };
    // What the box reads in each state, and what a press of each kind does from there.
    struct Case {
        QStringList chosen;
        bool checked, mixed;
        const char *reading, *title;
        int afterPress;
    };
    // A press from the mixed state chooses everything, so 1 chosen becomes 2. Only from the fully
    // chosen state does it clear, giving 0. The title names what the press will do, while the
    // reading tells the state as it is.
    const Case cases[] = {{{a, b}, true, false, "Selected", "Deselect all", 0},
                          {{a}, false, true, "Partially selected", "Select all", 2},
                          {{}, false, false, "Not selected", "Select all", 2}};
    QAccessibleActionInterface *actions = box->actionInterface();
    ASSERT_TRUE(actions);
    ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::toggleAction()));
    for (const Case &c : cases) {
        // Both entries are taken out before the case's own are put in, because setting some ids as
        // chosen leaves the others as they were. Without this, the result of one press would leak
        // into the next.
        const auto set = [&] {
            model.review().setSelected({a, b}, false);
            model.review().setSelected(c.chosen, true);
            QApplication::processEvents();
        };
        // Each way of pressing starts from the same state again, and all three must have the same
        // effect. The first pass only reads, then goes on to the next without pressing anything.
        for (const char *press : {"read", "toggle", "space", "return"}) {
            SCOPED_TRACE(std::string(c.reading) + " / " + press);
            set();
            const QAccessible::State state = box->state();
            EXPECT_TRUE(state.checkable);
            // The flags of the state are bit-fields, so they are turned into plain booleans before
            // they are compared with the case's values.
            EXPECT_EQ(bool(state.checked), c.checked);
            EXPECT_EQ(bool(state.checkStateMixed), c.mixed);
            EXPECT_EQ(box->text(QAccessible::Name), QString::fromLatin1(c.title));
            EXPECT_EQ(box->text(QAccessible::Description), QString::fromLatin1(c.reading));
            if (!qstrcmp(press, "read"))
                continue;
            if (!qstrcmp(press, "toggle"))
                actions->doAction(QAccessibleActionInterface::toggleAction());
            else
                QTest::keyClick(all, !qstrcmp(press, "space") ? Qt::Key_Space : Qt::Key_Return);
            QApplication::processEvents();
            EXPECT_EQ(selected(), c.afterPress);
        }
    }
    // With nothing to cover, the box is off and cannot be pressed, by a tool either.
    GuidedImportSelectionControl empty;
    empty.setSelectionState(QStringLiteral("Select all"), false, false, false);
    int presses = 0;
    QObject::connect(&empty, &QAbstractButton::clicked, [&] { ++presses; });
    QAccessibleInterface *emptyBox = QAccessible::queryAccessibleInterface(&empty);
    ASSERT_TRUE(emptyBox && emptyBox->actionInterface());
    EXPECT_TRUE(emptyBox->state().disabled);
    EXPECT_FALSE(emptyBox->state().checked || emptyBox->state().checkStateMixed);
    // An action called through the accessibility interface does not come as an input event, so a
    // disabled widget does not filter it out by that alone. Both routes are tried, and neither may
    // lead to a click.
    emptyBox->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    QTest::keyClick(&empty, Qt::Key_Space);
    EXPECT_EQ(presses, 0);
}

// After a restart the setup's import step opens straight onto the review it left: it stands as
// the review reached step by step does, the card whole within the step, nothing to scroll.
TEST_F(ImportViewModelTest, TheSetupsReviewStandsTheSameWhenTheStepOpensOnIt)
{
    // Eighty entries at 72 each would need 5760 points, far more than the window is tall. The list
    // has to scroll within itself, or the step around it would need to scroll.
    std::vector<ImportCandidate> notes;
    for (int i = 0; i < 80; ++i)
        notes.push_back(candidate(QStringLiteral("n%1.md").arg(i), QStringLiteral("note")));
    useCandidates(notes);
    UserDefaults defaults(temp.file(QStringLiteral("defaults.json")));
    const std::optional<QString> account = QStringLiteral("https://s|u");
    // The function refers to the account by reference, so the account is declared before the store
    // and outlives it.
    OnboardingStore store(defaults, [&] { return account; });
    struct Shown {
        int listHeight = 0;
        int scrollRange = 0;
        bool listWhole = false;
    };
    // Runs the setup once with a model of its own and measures the list. The flag decides the
    // order: either the review is ready before the setup is built, as after a restart, or the
    // setup is on screen first and the review is reached from there.
    const auto walk = [&](bool reviewFirst) {
        Shown out;
        ImportViewModel model(environment());
        const auto toReview = [&] {
            model.selectSource(GuidedImportSource::files);
            model.readFiles({QStringLiteral("/x/notes.enex")}, false);
            waitIdle(model);
            reviewAllGroups(model);
        };
        if (reviewFirst)
            toReview();
        OnboardingFlow setup(store, *account, 1, true, [] {});
        OnboardingFlowView::Steps steps;
        // The step's page is built on the model by reference. Model and flow are declared before
        // the window, so the window and the pages in it are destroyed first.
        steps.importPage = [&model](OnboardingFlow &flow) { return OnboardingStepPages::importStep(flow, model); };
        QWidget window;
        window.resize(1180, 790);
        auto *content = new OnboardingLayout(1, new OnboardingFlowView(setup, steps), &window);
        // The window has no layout of its own, so its content is given the full area by hand. It
        // would otherwise keep a default size and the measurements would mean nothing.
        content->setGeometry(window.rect());
        window.show();
        if (!reviewFirst)
            toReview();
        DesignAccessibility::install();
        if (auto *title = window.findChild<QLabel *>(QStringLiteral("onboarding.import.title")))
            EXPECT_EQ(QAccessible::queryAccessibleInterface(title)->role(), QAccessible::Heading);
        else
            ADD_FAILURE() << "no setup title";
        auto *list = window.findChild<QListWidget *>(QStringLiteral("import.review.list"));
        auto *scroll = window.findChild<QScrollArea *>(QStringLiteral("onboarding.import.scroll"));
        // A lambda that returns a value cannot use the asserting macros, which leave with a plain
        // return. The failure is recorded instead and the empty result returned, whose list counts
        // as not whole.
        if (!list || !scroll || !QTest::qWaitFor([&] { return list->isVisible() && list->count() == 80; }, 5000)) {
            ADD_FAILURE() << "no review";
            return out;
        }
        // The list can be visible and filled before its layout has settled, so the sizes are read
        // a little later.
        QTest::qWait(100);
        out.listHeight = list->height();
        // A scroll bar whose maximum is 0 has nowhere to scroll, so the step fits its area.
        out.scrollRange = scroll->verticalScrollBar()->maximum();
        // The visible part is as large as the list only if no parent cuts it. This finds a card
        // running out of the step even where the list's own height looks right.
        out.listWhole = shownRect(list, list->rect()).size() == list->size();
        return out;
    };
    const Shown stepped = walk(false);
    const Shown restored = walk(true);
    EXPECT_EQ(stepped.scrollRange, 0);
    EXPECT_TRUE(stepped.listWhole);
    EXPECT_EQ(restored.scrollRange, 0);
    EXPECT_TRUE(restored.listWhole);
    // The two walks differ only in their order, so equal heights show that the list is not sized
    // once from whatever was known when the step was built.
    EXPECT_EQ(restored.listHeight, stepped.listHeight);
}

// The review offers its one next action: import what is chosen, named for how many; choose again
// where nothing read can be imported; "Done" where all of it came in before. Ctrl+Return imports
// while no preview is open.
TEST_F(ImportViewModelTest, TheReviewOffersItsOneNextAction)
{
    ImportViewModel::Environment env = environment();
    // One receipt says that old.md was imported before, from the source that is selected below. It
    // is what makes the third case find nothing left to import.
    env.provenanceRead = []() -> QCoro::Task<std::vector<ImportReceipt::Entry>> {
        ImportReceipt::Entry e;
        e.id = e.key = QStringLiteral("old.md");
        e.kind = QStringLiteral("note");
        e.state = QStringLiteral("imported");
        e.sourceMetadata = std::map<QString, QString>{{QStringLiteral("import_app"), QStringLiteral("files")}};
        co_return std::vector<ImportReceipt::Entry>{e};
    };
    ImportViewModel model(std::move(env));
    ImportPage page(model, [](QWidget *, const ImportPage::ChooserRequest &) { return QStringList{}; });
    page.setLoadsData(false);
    page.show();
    page.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    model.selectSource(GuidedImportSource::files);
    model.earlier().load();
    // The receipts are loaded once and waited for before the first case. The last case depends on
    // them still being known after the restarts in between.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.earlier().previousKeys().isEmpty(); }, 3000));
    const char *const actions[] = {"import.start", "import.replace", "import.review.done"};
    // The buttons are looked up by name, and all three have to exist even while hidden, since the
    // result is used without a check for null.
    const auto shown = [&](const char *name) { return page.findChild<QAbstractButton *>(QString::fromLatin1(name))->isVisible(); };

    // One importable entry beside a blocked one is enough to offer the import. A lone blocked
    // entry leaves only choosing again, and a lone entry with a receipt leaves only Done.
    const struct {
        const char *name;
        std::vector<ImportCandidate> read;
        const char *action;
    } cases[] = {
        {"some can be imported", {candidate("a.md", "note"), candidate("b.md", "note", std::nullopt, true)}, "import.start"},
        {"none can be imported", {candidate("a.md", "note", std::nullopt, true)}, "import.replace"},
        {"all came in before", {candidate("old.md", "note")}, "import.review.done"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts over and picks the source again, so no draft or selection from the
        // previous one decides which button shows.
        model.startOver();
        model.selectSource(GuidedImportSource::files);
        useCandidates(c.read);
        model.readFiles({QStringLiteral("/x")}, false);
        waitIdle(model);
        reviewAllGroups(model);
        QApplication::processEvents();
        ASSERT_EQ(model.step(), GuidedImportStep::review);
        // All three buttons are compared with the one expected, so a second action left on screen
        // fails just as a missing one does.
        for (const char *name : actions)
            EXPECT_EQ(shown(name), qstrcmp(name, c.action) == 0) << name;
    }

    // Done leaves at once: everything is in the library already.
    QTest::mouseClick(page.findChild<QAbstractButton *>(QStringLiteral("import.review.done")), Qt::LeftButton);
    EXPECT_FALSE(page.confirmingDiscard());
    EXPECT_EQ(model.step(), GuidedImportStep::source);

    model.selectSource(GuidedImportSource::files);
    useCandidates({candidate("a.md", "note"), candidate("c.md", "note")});
    model.readFiles({QStringLiteral("/x")}, false);
    waitIdle(model);
    reviewAllGroups(model);
    QApplication::processEvents();
    auto *start = page.findChild<QPushButton *>(QStringLiteral("import.start"));
    ASSERT_TRUE(start->isVisible());
    EXPECT_EQ(start->text(), QStringLiteral("Import")) << "no count while nothing is chosen";
    chooseAll(model);
    QApplication::processEvents();
    // The label follows the selection after events have been handled, and names both the number
    // and the kind of what will be imported.
    EXPECT_EQ(start->text(), QStringLiteral("Import 2 notes"));
    auto *list = page.findChild<QListWidget *>(QStringLiteral("import.review.list"));
    list->setFocus();
    model.review().setPreviewID(model.draft()->candidates.front().item.id);
    QApplication::processEvents();
    // Opening the preview may take the activation away from the page. It is brought back so that
    // the shortcut is refused because of the open preview, and not because the keys reach an
    // inactive window.
    page.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    QTest::keyClick(list, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(fakes->queue.empty()) << "not while a preview is open";
    model.review().setPreviewID(std::nullopt);
    QApplication::processEvents();
    QTest::keyClick(list, Qt::Key_Return, Qt::ControlModifier);
    // The same key press works once the preview is closed, which shows that the refusal before was
    // due to the preview. Both notes go out together in one command.
    ASSERT_EQ(fakes->queue.size(), 1u);
    EXPECT_EQ(command(fakes->queue.front()).items.size(), 2u);
}

// The first-run setup's import step in the smallest window and a usual one: the review's run
// buttons never lie over its rows, and the list shows what room it keeps.
TEST_F(ImportViewModelTest, TheReviewsButtonsNeverLieOverItsRows)
{
    // Three tasks of a list file, in two lists: the review shows its lists and their organization too.
    std::vector<ImportCandidate> tasks;
    // Two tasks share a list and one stands in another, so the review has more than one list to
    // show and less height remains for the rows.
    for (const auto &[key, list] : {std::pair{"t1", "Errands"}, std::pair{"t2", "Home"}, std::pair{"t3", "Errands"}}) {
        tasks.push_back(candidate(QString::fromLatin1(key), QStringLiteral("task")));
        tasks.back().item.list = QString::fromLatin1(list);
    }
    useCandidates(tasks);
    UserDefaults defaults(temp.file(QStringLiteral("defaults.json")));
    const std::optional<QString> account = QStringLiteral("https://s|u");
    OnboardingStore store(defaults, [&] { return account; });
    // Each size gets a model and a setup of its own, so the layout of the first window has no part
    // in the second.
    for (const QSize size : {QSize(920, 560), QSize(1180, 790)}) {
        ImportViewModel model(environment());
        OnboardingFlow setup(store, *account, 1, true, [] {});
        OnboardingFlowView::Steps steps;
        steps.importPage = [&model](OnboardingFlow &flow) { return OnboardingStepPages::importStep(flow, model); };
        // Inside a window of that size, which a desktop does not let grow to what the page asks for.
        QWidget window;
        window.resize(size);
        auto *content = new OnboardingLayout(1, new OnboardingFlowView(setup, steps), &window);
        content->setGeometry(window.rect());
        window.show();
        model.selectSource(GuidedImportSource::files);
        model.readFiles({QStringLiteral("/x/tasks.csv")}, false);
        waitIdle(model);
        reviewAllGroups(model);
        // The page is looked up only after the step has been built inside the window, since the
        // setup creates it and the test has no pointer of its own.
        auto *page = window.findChild<ImportPage *>();
        ASSERT_TRUE(page);
        auto *list = page->findChild<QListWidget *>(QStringLiteral("import.review.list"));
        ASSERT_TRUE(list);
        ASSERT_TRUE(QTest::qWaitFor([&] { return list->isVisible() && list->height() > 0; }, 5000));
        // The list may get its final height only after it is first visible, so a short wait comes
        // before the geometry is measured.
        QTest::qWait(50);
        ASSERT_EQ(list->count(), 3);
        const std::string at = std::to_string(size.width()) + "x" + std::to_string(size.height());
        EXPECT_GE(list->viewport()->height(), 60) << at << ": at least one entry shows";
        // The review's one action, in the setup's footer under the step.
        auto *start = window.findChild<QPushButton *>(QStringLiteral("import.start"));
        ASSERT_TRUE(start && start->isVisible());
        const QRect shownButton = shownRect(start, start->rect());
        for (int row = 0; row < list->count(); ++row) {
            // Item rectangles are in the viewport's coordinates, so the viewport is the widget to
            // map from. A row scrolled out of view comes back empty and cannot overlap the button.
            const QRect shownRow = shownRect(list->viewport(), list->visualItemRect(list->item(row)));
            EXPECT_FALSE(shownButton.intersects(shownRow))
                << at << ": the button lies over row " << row << " (button " << shownButton.y() << "+" << shownButton.height()
                << ", row " << shownRow.y() << "+" << shownRow.height() << ")";
        }
        auto *footer = window.findChild<QWidget *>(QStringLiteral("import.setup-footer"));
        ASSERT_TRUE(footer);
        // Centres are whole pixels, so for an even and an odd width they can differ by one without
        // the button being off centre.
        EXPECT_LE(std::abs(start->mapTo(&window, start->rect().center()).x() - footer->mapTo(&window, footer->rect().center()).x()), 1)
            << at << ": centred in the footer";
    }
}

// What an imported file says is shown as written: its title's tags draw no bold or big red
// text, and a picture named by a path on this machine is not loaded.
TEST(ImportPreviewPanel, ShowsTheFilesTextAsWritten)
{
    QTemporaryDir dir;
    const QString picture = dir.filePath(QStringLiteral("p.png"));
    // The picture really exists at the path put into the title. A label that read the title as
    // rich text would thus be able to load it, and the case is not harmless merely because the
    // file is missing.
    QImage(8, 8, QImage::Format_RGB32).save(picture);
    GuidedImportNotePreview preview;
    preview.title = QStringLiteral("<b>Bold</b> <font size=7 color=red>big</font> <img src=\"%1\">").arg(picture);
    // The other lines carry tags as well, because each is shown by a label of its own and any one
    // of them could be left to interpret its text.
    preview.subtaskOf = QStringLiteral("Subtask of <i>parent</i>");
    preview.taskLine = QStringLiteral("<u>Due</u>");
    preview.notice = QStringLiteral("<h1>nothing</h1>");
    GuidedImportNotePreviewPanel panel(preview, {}, nullptr);
    const std::pair<const char *, QString> shown[] = {{"import.review.preview.title", preview.title},
                                                      {"import.review.preview.parent", *preview.subtaskOf},
                                                      {"import.review.preview.task", *preview.taskLine},
                                                      {"import.review.preview.notice", *preview.notice}};
    for (const auto &[name, text] : shown) {
        const auto *label = panel.findChild<QLabel *>(QString::fromLatin1(name));
        ASSERT_TRUE(label) << name;
        // A label left at its default decides from the text whether it is rich text, and these
        // tags would make it so. The format has to be checked as well, since the text read back is
        // the same in both cases.
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << name;
        EXPECT_EQ(label->text(), text) << name;
    }
}

} // namespace
} // namespace ostrel

namespace ostrel {
namespace {

// How far the strongest pixel of a rectangle stands from the background: an icon's ink.
int strongestInk(const QImage &image, const QRect &area, const QColor &background)
{
    // Starts at 0, so an area filled with the background alone gives 0. The area has to lie within
    // the image, because each pixel in it is read without a check.
    int most = 0;
    // The bottom and right edges of an integer rectangle are its last row and column, so the loops
    // include them.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The largest difference in any one channel counts. On a white background, a pixel of
            // 40, 40, 200 differs by 215, 215 and 55, which gives 215; blended edge pixels are
            // nearer to the background and do not lower it.
            most = std::max({most, std::abs(c.red() - background.red()), std::abs(c.green() - background.green()),
                             std::abs(c.blue() - background.blue())});
        }
    return most;
}

// A task's kind icon is a contrast icon: the icons' own ink (the label colour at 85 %), not the
// paler ink of the texts under the title, in every appearance.
TEST(GuidedImportReviewRowLook, TheKindIconTakesTheIconInk)
{
    const auto restore = qScopeGuard([] { AppearanceMonitor::shared().setOverride(std::nullopt); });
    ImportCandidate c;
    c.item = ImportItem::make(QStringLiteral("t1"), QStringLiteral("task"), QStringLiteral("Call the venue"), QString());
    // Imported before: a static row, so the kind icon is the first thing at the leading edge.
    const GuidedImportReviewRow row = GuidedImportReviewRow::make({}, c, false, false, true, {});
    // The reference icon below is drawn from this same symbol. If the row used another one, the
    // two strengths would come from different shapes.
    ASSERT_EQ(row.kindSymbol, QStringLiteral("checklist"));
    for (const Appearance &appearance : Appearance::all()) {
        SCOPED_TRACE(appearance.name().toStdString());
        AppearanceMonitor::shared().setOverride(appearance);
        QListWidget list;
        list.addItem(QStringLiteral("row"));
        // The delegate asks for the row by index, and here it gets the same prepared row for
        // whatever index is painted. The list is needed only as the view and to supply a valid
        // index.
        GuidedImportReviewRowDelegate delegate(&list, [&](const QModelIndex &) { return std::optional(row); }, {});
        const QColor background = appearance.dark ? QColor(30, 30, 30) : QColor(255, 255, 255);
        QImage image(400, 60, QImage::Format_ARGB32_Premultiplied);
        image.fill(background);
        {
            // The painter lives in a block of its own so that it has finished before the image is
            // read.
            QPainter painter(&image);
            QStyleOptionViewItem option;
            option.rect = QRect(0, 0, 400, 60);
            delegate.paint(&painter, option, list.model()->index(0, 0));
        }
        // The reference is the bare icon in the expected ink on the same background, so the
        // comparison includes the same smoothing of edges at 16 points.
        QImage expected(16, 16, QImage::Format_ARGB32_Premultiplied);
        expected.fill(background);
        {
            QPainter painter(&expected);
            painter.drawPixmap(0, 0, Icons::pixmap(QStringLiteral("checklist"), 16, ContrastForeground::neutralIconColor().resolve(appearance)));
        }
        // The icon stands in the leading 28 points; the title starts after it.
        const int drawn = strongestInk(image, QRect(0, 0, 28, 40), background);
        // Comparing the strongest pixels makes the exact position of the icon in the row
        // irrelevant. The margin of 6 of 255 levels allows for rounding when a translucent ink is
        // blended.
        EXPECT_NEAR(drawn, strongestInk(expected, expected.rect(), background), 6);
    }
}

} // namespace
} // namespace ostrel
