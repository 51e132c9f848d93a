/*
 * Exercises a row title that is edited in place: how an edit ends, which callbacks report it, and
 * how clicks, drags and right clicks are divided between text and row. The rule for an edit's
 * outcome is first checked as a plain function; widget tests then drive keys, focus, hiding and
 * mouse events and compare the callbacks that arrive. Panel placement and the drag image are
 * checked by their numbers alone. Focus, held buttons, popups, the appearance override and the
 * cursor flash time belong to the whole process, so a test that changes them affects those that
 * run after it.
 */
#include "Ostrel/Design/RowTitle.h"
#include "Ostrel/Design/AppPrimaryColor.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/Surfaces.h"
#include "Ostrel/Design/SystemColors.h"

#include <QtGui/QContextMenuEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <gtest/gtest.h>

namespace ostrel::test {

using Kind = RowEditOutcome::Kind;

// Checks the decision without a widget: cause, edited text, stored text and done flag go in, an
// outcome comes out. The title in the outcome is filled for the commit kinds and empty for the
// rest.
TEST(RowEdit, OutcomesByCause)
{
    struct Case {
        RowEditEnd end;
        const char *edited;
        const char *stored;
        bool done;
        RowEditOutcome outcome;
    };
    // Edited text is trimmed before it is judged, so "  " counts as blank and " new " commits
    // "new". Blank text over a blank stored title discards the draft, while blank text over
    // "Title" reverts or is kept, depending on the cause. The done flag matters for
    // commitAndContinue: an unchanged title adds a sibling on an open row but is merely kept on a
    // done one, and "Other" on a done row is committed with no sibling.
    const Case cases[] = {
        {RowEditEnd::escape, "  ", "", false, {Kind::discardDraft, {}}},
        {RowEditEnd::escape, " new ", "", false, {Kind::commit, QStringLiteral("new")}},
        {RowEditEnd::escape, "typed", "Title", false, {Kind::revert, {}}},
        {RowEditEnd::commitAndContinue, "Title ", "Title", false, {Kind::commitAndAddSibling, QStringLiteral("Title")}},
        {RowEditEnd::commitAndContinue, "Title", "Title", true, {Kind::keep, {}}},
        {RowEditEnd::commitAndContinue, "Other", "Title", true, {Kind::commit, QStringLiteral("Other")}},
        {RowEditEnd::commitAndContinue, "", "Title", false, {Kind::revert, {}}},
        {RowEditEnd::focusLost, "Title", "Title", false, {Kind::keep, {}}},
        {RowEditEnd::focusLost, "", "", false, {Kind::discardDraft, {}}},
        {RowEditEnd::indent, "", "Title", false, {Kind::keep, {}}},
        {RowEditEnd::teardown, "New", "Title", false, {Kind::commit, QStringLiteral("New")}},
    };
    // A failed row names its cause as a number and its edited text, since the table has no names.
    for (const Case &c : cases)
        EXPECT_EQ(resolveRowEdit(c.end, QString::fromLatin1(c.edited), QString::fromLatin1(c.stored), c.done), c.outcome)
            << int(c.end) << " " << c.edited;
}

TEST(RowEdit, KeysEndEditingWithTheirCause)
{
    QWidget window;
    auto *title = new RowTitle(&window);
    title->setTitle(QStringLiteral("Buy milk"));
    std::vector<QString> log;
    title->onEnd = [&](const RowEditOutcome &o) { log.push_back(QStringLiteral("end %1 %2").arg(int(o.kind)).arg(o.title)); };
    title->onIndent = [&] { log.push_back(QStringLiteral("indent")); };
    title->onEditingChanged = [&](bool e) { log.push_back(e ? QStringLiteral("editing") : QStringLiteral("idle")); };
    window.show();
    // Qt gives keyboard focus to a widget in the active window, so activation has to come before
    // setFocus.
    QApplication::setActiveWindow(&window);
    title->setFocus();
    // The caret goes to the end first, so that the typed " now" is appended and gives "Buy milk
    // now".
    QTest::keyClick(title, Qt::Key_End);
    QTest::keyClicks(title, QStringLiteral(" now"));
    title->setTitle(QStringLiteral("Changed elsewhere"));   // typing is never overwritten
    EXPECT_EQ(title->toPlainText(), QStringLiteral("Buy milk now"));
    QTest::keyClick(title, Qt::Key_Tab);
    // The order is part of the contract: editing is reported as over before the outcome, and the
    // indent comes last, when the typed title has already been committed. The parentheses around
    // the vector keep the macro from splitting it at its commas.
    EXPECT_EQ(log, (std::vector<QString>{QStringLiteral("editing"), QStringLiteral("idle"),
                                         QStringLiteral("end %1 Buy milk now").arg(int(Kind::commit)), QStringLiteral("indent")}));

    // A done row does not take Tab; Escape on a titled row reverts.
    log.clear();
    title->setDone(true);
    title->setTitle(QStringLiteral("Buy milk"));
    title->setFocus();
    QTest::keyClick(title, Qt::Key_Tab);
    // Looks for the one forbidden entry instead of comparing the whole log, because taking the
    // focus may log entries of its own.
    EXPECT_TRUE(std::find(log.begin(), log.end(), QStringLiteral("indent")) == log.end());
    QTest::keyClick(title, Qt::Key_Escape);
    EXPECT_EQ(title->toPlainText(), QStringLiteral("Buy milk"));
    // A revert carries no title, so the "end %1 %2" format leaves a trailing space after the
    // number.
    EXPECT_EQ(log.back(), QStringLiteral("end %1 ").arg(int(Kind::revert)));
}

// A row that goes away while its title is edited ends the edit as a teardown: a blank or
// unchanged title is kept (a new row's draft is not discarded, a titled row is not reverted),
// typed text is committed. Only the end of the edit is reported, once.
TEST(RowTitle, ARowGoingAwayEndsTheEditAsATeardown)
{
    struct Case {
        const char *stored;
        const char *typed;   // replaces the whole title
        RowEditOutcome outcome;
    };
    // The first two rows differ from other causes on the same text: blank over blank is a
    // discarded draft on focusLost, and blank over "Title" is a revert on Escape, yet both are
    // kept here. The third shows that trimming still applies.
    const Case cases[] = {
        {"", "", {Kind::keep, {}}},
        {"Title", "", {Kind::keep, {}}},
        {"Title", " Other ", {Kind::commit, QStringLiteral("Other")}},
    };
    for (const Case &c : cases) {
        // Declared ahead of the window, so both lists outlive the title whose callbacks refer to
        // them.
        std::vector<RowEditOutcome> ends;
        std::vector<bool> editing;
        QWidget window;
        auto *row = new QWidget(&window);
        row->setGeometry(0, 0, 320, 40);
        auto *title = new RowTitle(row);
        title->setGeometry(0, 0, 300, 30);
        title->setTitle(QString::fromLatin1(c.stored));
        title->onEnd = [&](const RowEditOutcome &o) { ends.push_back(o); };
        title->onEditingChanged = [&](bool e) { editing.push_back(e); };
        window.resize(320, 40);
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        title->setFocus();
        ASSERT_TRUE(title->editing());
        // Select all and Delete empty the title, so the typed text replaces the stored one instead
        // of joining it; with nothing typed the title stays blank.
        QTest::keyClick(title, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(title, Qt::Key_Delete);
        QTest::keyClicks(title, QString::fromLatin1(c.typed));
        // The parent is hidden, not the title itself, so the title has to notice that it went away
        // with its row.
        row->hide();
        // Hiding a focused widget also takes its focus away, so a second report for the lost focus
        // would show up here as a size of 2. The assertion also guards front(), which must not be
        // called on an empty vector.
        ASSERT_EQ(ends.size(), 1u) << c.stored << "|" << c.typed;
        EXPECT_EQ(ends.front(), c.outcome) << c.stored << "|" << c.typed;
        EXPECT_EQ(editing, (std::vector<bool>{true, false}));
        EXPECT_FALSE(title->editing());
    }
}

// The panel is centred on its anchor with a gap of 8, above it if that fits and otherwise below,
// shifted sideways to stay within the bounds. No frame is returned when it cannot fit.
TEST(FloatingPanel, AboveBelowOrNowhere)
{
    const QRectF bounds(0, 0, 800, 600);   // y grows upwards
    // Anchor centre 150 less half of 80 gives x 110; its upper edge 120 plus the gap of 8 gives y
    // 128.
    EXPECT_EQ(floatingPanelFrame(QRectF(100, 100, 100, 20), QSizeF(80, 30), bounds), QRectF(110, 128, 80, 30));
    // Above would span 588 to 618, past the bound of 600, so the panel goes below: 560 - 8 - 30 =
    // 522.
    EXPECT_EQ(floatingPanelFrame(QRectF(100, 560, 100, 20), QSizeF(80, 30), bounds), QRectF(110, 522, 80, 30));
    // Centring would give 10 - 40 = -30, which is moved to the left bound, 0.
    EXPECT_EQ(floatingPanelFrame(QRectF(0, 100, 20, 20), QSizeF(80, 30), bounds)->left(), 0);
    // A width of 900 exceeds the 800 available, so neither side can take the panel.
    EXPECT_FALSE(floatingPanelFrame(QRectF(100, 100, 100, 20), QSizeF(900, 30), bounds));
}

// Press and drag on a title that is not being edited reorders the row; a click edits on release.
TEST(RowTitle, DragReordersAndClickEdits)
{
    QWidget window;
    auto *title = new RowTitle(&window);
    title->setTitle(QStringLiteral("Buy milk"));
    title->setGeometry(0, 0, 300, 30);
    window.resize(320, 60);
    window.show();
    QApplication::setActiveWindow(&window);
    title->clearFocus();   // the window's first focus is not a click on the title
    std::vector<QString> log;
    // The grab value is the height of the press within the title, 10 for a press at (20, 10).
    title->onReorderBegin = [&](double grab) { log.push_back(QStringLiteral("begin %1").arg(grab)); };
    title->onReorderChange = [&](const RowDragUpdate &u) { log.push_back(QStringLiteral("move %1").arg(u.translation.y())); };
    title->onReorderEnd = [&] { log.push_back(QStringLiteral("end")); };
    title->onReorderCancel = [&] { log.push_back(QStringLiteral("cancel")); };
    int modified = 0;
    title->onModifiedClick = [&] { ++modified; };
    // The title is a scroll area whose viewport receives the mouse events, so the presses are sent
    // there.
    QWidget *surface = title->viewport();

    QTest::mousePress(surface, Qt::LeftButton, {}, QPoint(20, 10));
    QTest::mouseMove(surface, QPoint(20, 18));   // 8 points: not yet a drag
    EXPECT_TRUE(log.empty());
    QTest::mouseMove(surface, QPoint(20, 40));
    QTest::mouseRelease(surface, Qt::LeftButton, {}, QPoint(20, 52));
    // Translations count from the press, not from where the drag was recognised: 40 - 10 = 30. The
    // move that passes the threshold yields both the begin and the first change. The release at 52
    // adds a last change of 42 before the end, so the drop uses the final position.
    EXPECT_EQ(log, (std::vector<QString>{QStringLiteral("begin 10"), QStringLiteral("move 30"), QStringLiteral("move 42"),
                                         QStringLiteral("end")}));
    EXPECT_FALSE(title->editing());   // a drag never starts editing

    // Ctrl-click belongs to the list's multi-selection.
    QTest::mouseClick(surface, Qt::LeftButton, Qt::ControlModifier, QPoint(20, 10));
    EXPECT_EQ(modified, 1);
    EXPECT_FALSE(title->editing());

    // The same click without Ctrl goes to the title, which starts editing and takes the focus.
    QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_TRUE(title->editing());
    EXPECT_TRUE(title->hasFocus());

    // While editing a drag selects text; a done row never reorders.
    log.clear();
    QTest::mousePress(surface, Qt::LeftButton, {}, QPoint(5, 10));
    QTest::mouseMove(surface, QPoint(60, 10));
    QTest::mouseRelease(surface, Qt::LeftButton, {}, QPoint(60, 10));
    EXPECT_TRUE(log.empty());
    // Ends the edit, so that the next press meets a done title at rest and not an open text
    // selection.
    title->clearFocus();
    title->setDone(true);
    QTest::mousePress(surface, Qt::LeftButton, {}, QPoint(20, 10));
    QTest::mouseMove(surface, QPoint(20, 60));
    QTest::mouseRelease(surface, Qt::LeftButton, {}, QPoint(20, 60));
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(title->editing()) << "a finished item is still renamed: its press edits";

    // The row goes away mid-drag: the reorder is cancelled.
    title->setDone(false);
    // The previous press left the title in editing, where a drag would select text; it must be at
    // rest for a reorder to begin.
    title->clearFocus();
    QTest::mousePress(surface, Qt::LeftButton, {}, QPoint(20, 10));
    QTest::mouseMove(surface, QPoint(20, 40));
    title->hide();
    EXPECT_EQ(log.back(), QStringLiteral("cancel"));
    QTest::mouseRelease(surface, Qt::LeftButton, {}, QPoint(20, 40));   // leaves no button held for later tests
}

// A click edits only when released within a second of its press; a Ctrl or Shift click with no
// one to take it is a plain click.
TEST(RowTitle, ClickEditsOnlySoonAfterItsPress)
{
    struct Case {
        const char *name;
        double held;
        Qt::KeyboardModifiers modifiers;
        bool edits;
    };
    // The limit is exclusive: 0.4 edits, exactly 1.0 does not. No onModifiedClick is set in this
    // test, which is what turns the last two rows into plain clicks.
    const Case cases[] = {
        {"quick click", 0.4, {}, true},
        {"held a second", 1.0, {}, false},
        {"held longer", 3.0, {}, false},
        {"Ctrl without a handler", 0.1, Qt::ControlModifier, true},
        {"Shift without a handler", 0.1, Qt::ShiftModifier, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        auto *title = new RowTitle(&window);
        title->setTitle(QStringLiteral("Buy milk"));
        title->setGeometry(0, 0, 300, 30);
        window.resize(320, 60);
        window.show();
        QApplication::setActiveWindow(&window);
        title->clearFocus();
        double now = 100;
        // Replaces the title's clock, so that holding the button for three seconds takes no real
        // time. It has to be in place before the press, whose time is compared with that of the
        // release.
        title->uptime = [&now] { return now; };
        QTest::mousePress(title->viewport(), Qt::LeftButton, c.modifiers, QPoint(20, 10));
        now += c.held;
        QTest::mouseRelease(title->viewport(), Qt::LeftButton, c.modifiers, QPoint(20, 10));
        EXPECT_EQ(title->editing(), c.edits);
        EXPECT_EQ(title->hasFocus(), c.edits);
    }
}

// A right click on a title at rest opens its row's menu; while the title is edited, the text's own.
TEST(RowTitle, RightClickIsTheRowsUnlessEditing)
{
    QWidget window;
    auto *row = new QWidget(&window);
    row->setGeometry(0, 0, 320, 60);
    // With this policy the row emits a signal instead of opening a menu, so a right click that
    // reaches it can be counted.
    row->setContextMenuPolicy(Qt::CustomContextMenu);
    int rowMenus = 0;
    QObject::connect(row, &QWidget::customContextMenuRequested, row, [&rowMenus] { ++rowMenus; });
    auto *title = new RowTitle(row);
    title->setTitle(QStringLiteral("Buy milk"));
    title->setGeometry(0, 0, 300, 30);
    window.resize(320, 60);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    title->clearFocus();
    // Sends the context menu event straight to the viewport, with the same point in local and
    // global coordinates. It is handled before sendEvent returns, so the checks can follow at
    // once.
    const auto rightClick = [&] {
        QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(20, 10), title->viewport()->mapToGlobal(QPoint(20, 10)));
        QApplication::sendEvent(title->viewport(), &click);
    };

    rightClick();
    EXPECT_EQ(rowMenus, 1);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);

    title->setFocus();
    ASSERT_TRUE(title->editing());
    rightClick();
    // The count stays at 1: the title handled this click itself and did not pass it on to the row.
    EXPECT_EQ(rowMenus, 1);
    QWidget *textMenu = QApplication::activePopupWidget();
    EXPECT_NE(textMenu, nullptr);
    // EXPECT_NE lets the test go on after a failure, hence the null check. An open popup would
    // take input meant for later tests, so it is closed here.
    if (textMenu)
        textMenu->close();
}

// While the title is edited its insertion point is drawn in the accent choice's colour, with no
// high-contrast replacement; the text keeps the label colour.
TEST(RowTitle, TheInsertionPointTakesTheAccentColour)
{
    const int flash = QApplication::cursorFlashTime();
    QApplication::setCursorFlashTime(0);   // drawn steadily, so a grab always holds it
    for (const Appearance appearance : {Appearance::light(), Appearance::named(true, true)}) {
        SCOPED_TRACE(appearance.dark ? "high-contrast dark" : "light");
        AppearanceMonitor::shared().setOverride(appearance);
        QWidget window;
        auto *title = new RowTitle(&window);
        title->setTitle(QStringLiteral("Buy milk"));
        title->setGeometry(0, 0, 300, 30);
        window.resize(320, 60);
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        title->setFocus();
        // Puts the insertion point behind the last letter, away from the glyphs whose label colour
        // could be sampled instead.
        QTest::keyClick(title, Qt::Key_End);
        ASSERT_TRUE(title->editing());
        // The caret rectangle is in viewport coordinates, so it is the viewport that is grabbed,
        // not the whole title with its frame.
        const QRect caret = title->cursorRect();
        const QImage shot = title->viewport()->grab().toImage();
        // Resolved for the same appearance as the override; under high contrast the expected
        // colour is still the accent pair's own.
        const QColor accent = AppPrimaryColor::shared().pairColor().resolve(appearance);
        const QColor drawn = shot.pixelColor(caret.left(), caret.center().y());

        EXPECT_EQ(drawn.rgb(), accent.rgb()) << drawn.name().toStdString() << " for " << accent.name().toStdString();
    }
    // The monitor is shared by the process, so the override is cleared to keep the last appearance
    // out of later tests.
    AppearanceMonitor::shared().setOverride(std::nullopt);
    QApplication::setCursorFlashTime(flash);
}

// Checks single pixels of the drag image, which needs no window: size, plate, rounded corner and
// the presence of text.
TEST(RowTitle, DragImage)
{
    const QImage image = renderAppearanceImage(QStringLiteral("A title far too long for the plate it is drawn on"),
                                               Appearance::light(), 160, 36);
    EXPECT_EQ(image.size(), QSize(160, 36));
    const QColor plate = SystemColors::color(SystemColor::textBackground, Appearance::light());
    EXPECT_EQ(image.pixelColor(80, 2).rgb(), plate.rgb());   // plate, above the text
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);           // outside the rounded corner
    bool ink = false;
    // Scans the middle row of the 36 high image, leaving 18 pixels free at either side, and stops
    // at the first pixel that is not plate coloured. Any such pixel counts as text, so the check
    // does not depend on the font.
    for (int x = 18; x < 142 && !ink; ++x)
        ink = image.pixelColor(x, 18).rgb() != plate.rgb();
    EXPECT_TRUE(ink);
    // Too narrow for text: only the plate.
    const QImage narrow = renderAppearanceImage(QStringLiteral("Title"), Appearance::light(), 30, 36);
    // At a width of 30 each pixel of the middle row must be plate coloured or partly transparent;
    // the second case allows for softened edges. An opaque pixel of another colour would be text.
    for (int x = 0; x < 30; ++x)
        EXPECT_TRUE(narrow.pixelColor(x, 18).rgb() == plate.rgb() || narrow.pixelColor(x, 18).alpha() < 255);
}

} // namespace ostrel::test
