#include "Ostrel/Meetings/MeetingTranscriptPane.h"

#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/QuietControls.h"
#include "Ostrel/Design/QuietStateView.h"
#include "Ostrel/Design/SelectableMarkdownText.h"
#include "Ostrel/Meetings/TranscriptMessagesModel.h"
#include "Ostrel/Meetings/TranscriptTurnList.h"
#include "Ostrel/Meetings/TranscriptTurnText.h"
#include "OstrelKit/Models/MeetingContent.h"
#include "OstrelKit/Vocabulary/VocabCorrections.h"

#include "tests/support/TempFolder.h"
#include "tests/support/accessibility/AccessibilityBus.h"
#include "tests/support/accessibility/AccessibilityWalk.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QAccessible>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

using namespace ostrel;

namespace {

MeetingContent transcriptOf(const QString &id, const QString &markdown)
{
    MeetingContent content;
    content.id = id;
    content.transcript = markdown;
    return content;
}

// The pane alone, with what it hands back to the page around it.
struct TranscriptPaneBed {
    test::TempFolder folder;
    VocabCorrectionStore corrections{folder.path()};
    int notesShown = 0;
    QStringList saved;
    std::unique_ptr<MeetingTranscriptPane> pane;

    TranscriptPaneBed()
    {
        MeetingTranscriptPane::Services services;
        services.corrections = &corrections;
        services.showNotes = [this] { ++notesShown; };
        services.saveTranscript = [this](const QString &markdown) { saved << markdown; };
        pane = std::make_unique<MeetingTranscriptPane>(std::move(services));
        pane->resize(600, 500);
    }
    QListWidget *turns() const { return pane->findChild<QListWidget *>(QStringLiteral("meetings.transcript")); }
    TranscriptTurnList *turnList() const { return dynamic_cast<TranscriptTurnList *>(turns()); }
    QLineEdit *search() const { return pane->findChild<QLineEdit *>(QStringLiteral("ostrel.transcript.search")); }
    QuietStateView *empty() const { return pane->findChild<QuietStateView *>(QStringLiteral("meetings.transcript.empty")); }
    QuietStateView *noMatches() const { return pane->findChild<QuietStateView *>(QStringLiteral("meetings.transcript.noMatches")); }
    QuietActionButton *writeNote() const { return pane->findChild<QuietActionButton *>(QStringLiteral("meetings.transcript.writeNote")); }
    QuietActionButton *clearSearch() const { return pane->findChild<QuietActionButton *>(QStringLiteral("meetings.transcript.clearSearch")); }
    SelectableMarkdownText *markdown() const { return pane->findChild<SelectableMarkdownText *>(QStringLiteral("meetings.transcript.markdown")); }
};

const QString kTwoTurns = QStringLiteral("**Ana** [0:01]: Hello\n\n**Ben** [0:05]: Hi");

} // namespace

// The model carries an open edit and the search: a redraw with the same meeting and text keeps it.
TEST(MeetingTranscriptPane, TheModelIsMadeAgainOnlyForAnotherMeetingOrText)
{
    TranscriptPaneBed b;
    EXPECT_EQ(b.pane->model(), nullptr);
    b.pane->setContent(transcriptOf(QStringLiteral("M1"), kTwoTurns));
    TranscriptMessagesModel *first = b.pane->model();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(b.pane->hasTurns());
    ASSERT_EQ(b.turns()->count(), 2);

    b.pane->setContent(transcriptOf(QStringLiteral("M1"), kTwoTurns));
    EXPECT_EQ(b.pane->model(), first) << "the same meeting and text";
    b.pane->setContent(transcriptOf(QStringLiteral("M1"), kTwoTurns + QStringLiteral("\n\n**Cy** [0:09]: Late")));
    EXPECT_NE(b.pane->model(), first) << "new text";
    EXPECT_EQ(b.turns()->count(), 3);
    TranscriptMessagesModel *second = b.pane->model();
    b.pane->setContent(transcriptOf(QStringLiteral("M2"), kTwoTurns + QStringLiteral("\n\n**Cy** [0:09]: Late")));
    EXPECT_NE(b.pane->model(), second) << "another meeting with the same text";

    b.pane->clear();
    EXPECT_EQ(b.pane->model(), nullptr);
    EXPECT_FALSE(b.pane->hasTurns());
}

// Each state without turns is the house's quiet state with its symbol and its one way on; text
// without turn headers is rendered under the status.
TEST(MeetingTranscriptPane, WithoutATranscriptItOffersTheNotesAndWithoutAMatchItClearsTheSearch)
{
    TranscriptPaneBed b;
    b.pane->show();
    b.pane->setContent(transcriptOf(QStringLiteral("M1"), QString()));
    EXPECT_FALSE(b.pane->hasTurns());
    ASSERT_TRUE(b.empty() && b.empty()->isVisible());
    EXPECT_EQ(b.empty()->titleLabel()->text(), QStringLiteral("No transcript for this meeting"));
    EXPECT_EQ(b.empty()->bodyLabel()->text(), QStringLiteral("You can keep writing your own notes."));
    EXPECT_EQ(b.empty()->symbol(), QStringLiteral("text.alignleft"));
    EXPECT_EQ(b.empty()->placement(), QuietStateView::Placement::inline_);
    EXPECT_FALSE(b.turns()->isVisible());
    EXPECT_FALSE(b.search()->isVisible());
    ASSERT_TRUE(b.writeNote() && b.writeNote()->isVisible());
    EXPECT_EQ(b.writeNote()->title(), QStringLiteral("Write a note"));
    b.writeNote()->click();
    EXPECT_EQ(b.notesShown, 0) << "after the model's own pass";
    QCoreApplication::processEvents();
    EXPECT_EQ(b.notesShown, 1);

    b.pane->setContent(transcriptOf(QStringLiteral("M2"), kTwoTurns));
    EXPECT_FALSE(b.empty()->isVisible());
    EXPECT_TRUE(b.search()->isVisible());
    b.search()->setText(QStringLiteral("nowhere said"));
    EXPECT_EQ(b.turns()->count(), 0);
    ASSERT_TRUE(b.noMatches() && b.noMatches()->isVisible());
    EXPECT_EQ(b.noMatches()->titleLabel()->text(), QStringLiteral("No matching passages"));
    EXPECT_EQ(b.noMatches()->symbol(), QStringLiteral("magnifyingglass"));
    EXPECT_GT(b.noMatches()->mapTo(b.pane.get(), QPoint()).y(), b.search()->mapTo(b.pane.get(), QPoint()).y());
    // A jump to a time no turn has leaves the search as it was.
    b.pane->jumpToTime(QStringLiteral("9:59"));
    EXPECT_EQ(b.search()->text(), QStringLiteral("nowhere said"));
    ASSERT_TRUE(b.clearSearch());
    EXPECT_EQ(b.clearSearch()->title(), QStringLiteral("Clear search"));
    b.clearSearch()->click();
    EXPECT_TRUE(b.search()->text().isEmpty());
    EXPECT_EQ(b.turns()->count(), 2);
    EXPECT_FALSE(b.noMatches()->isVisible());
    EXPECT_EQ(b.notesShown, 1);

    b.pane->setContent(transcriptOf(QStringLiteral("M3"), QStringLiteral("Notes before the turns had names, **in bold**.")));
    ASSERT_TRUE(b.markdown() && b.markdown()->isVisible());
    EXPECT_EQ(b.markdown()->toPlainText().trimmed(), QStringLiteral("Notes before the turns had names, in bold."));
    EXPECT_FALSE(b.turns()->isVisible());
    EXPECT_FALSE(b.search()->isVisible());
    EXPECT_FALSE(b.empty()->isVisible());
}

// A saved correction leaves the pane as the whole transcript's text; a jump clears the search
// and chooses the turn.
TEST(MeetingTranscriptPane, ASavedTurnIsHandedOnAsTheWholeTranscriptAndAJumpChoosesItsTurn)
{
    TranscriptPaneBed b;
    b.pane->setContent(transcriptOf(QStringLiteral("M1"), kTwoTurns));
    ASSERT_TRUE(b.pane->model()->editable());
    b.pane->show();
    b.pane->model()->beginEditing(1);
    b.turns()->setCurrentRow(1);
    // The open editor stands on the chosen turn's faint tint, not on the list's selection colour.
    const QImage drawn = b.turns()->viewport()->grab().toImage();
    const QPoint corner = b.turns()->visualItemRect(b.turns()->item(1)).topLeft() + QPoint(2, 2);
    EXPECT_NE(drawn.pixelColor(corner * drawn.devicePixelRatio()).rgb(), b.turns()->palette().color(QPalette::Highlight).rgb());
    EXPECT_GT(drawn.pixelColor(corner * drawn.devicePixelRatio()).lightness(), 200);
    auto *editor = b.turns()->findChild<QPlainTextEdit *>(QStringLiteral("meetings.transcript.editor.text"));
    auto *save = b.turns()->findChild<QAbstractButton *>(QStringLiteral("meetings.transcript.editor.save"));
    ASSERT_TRUE(editor && save);
    // The turn keeps its layout: its time in the time column, its speaker above the editor, which
    // stands where the other turns' words do.
    QCoreApplication::processEvents();
    auto *time = b.turns()->findChild<QLabel *>(QStringLiteral("meetings.transcript.editor.time"));
    auto *speaker = b.turns()->findChild<QLabel *>(QStringLiteral("meetings.transcript.editor.speaker"));
    ASSERT_TRUE(time && speaker) << "a plain header line";
    EXPECT_EQ(time->text(), QStringLiteral("0:05"));
    EXPECT_EQ(speaker->text(), QStringLiteral("Ben"));
    // In the inks of the painted turns' time and speaker.
    const Appearance appearance = AppearanceMonitor::shared().current();
    EXPECT_EQ(time->palette().color(time->foregroundRole()), SystemColors::color(SystemColor::secondaryLabel, appearance));
    EXPECT_EQ(speaker->palette().color(speaker->foregroundRole()), SystemColors::color(SystemColor::label, appearance));
    auto *list = b.turnList();
    ASSERT_TRUE(list);
    const QWidget *viewport = list->viewport();
    EXPECT_EQ(editor->mapTo(viewport, QPoint()).x(), list->turnTextOrigin(0).x());
    EXPECT_EQ(speaker->mapTo(viewport, QPoint()).x(), list->turnTextOrigin(0).x());
    EXPECT_LT(time->mapTo(viewport, QPoint()).x(), editor->mapTo(viewport, QPoint()).x());
    EXPECT_LT(speaker->mapTo(viewport, QPoint()).y(), editor->mapTo(viewport, QPoint()).y());
    // Save in the accent as the window's tinted button, Cancel in the window's glass look.
    auto *styledSave = dynamic_cast<StyledButton *>(save);
    auto *styledCancel = dynamic_cast<StyledButton *>(b.turns()->findChild<QAbstractButton *>(QStringLiteral("meetings.transcript.editor.cancel")));
    ASSERT_TRUE(styledSave && styledCancel) << "plain push buttons";
    EXPECT_EQ(std::get<HeaderActionStyle>(styledSave->look()), HeaderActionStyle::appPrimary);
    EXPECT_EQ(std::get<HeaderActionStyle>(styledCancel->look()), HeaderActionStyle::glass);
    EXPECT_EQ(styledSave->title(), QStringLiteral("Save"));
    EXPECT_EQ(styledCancel->title(), QStringLiteral("Cancel"));
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("Hi"));
    // Left open across a switch to dark, the editor takes the dark control colour.
    Appearance dark = AppearanceMonitor::shared().current();
    dark.dark = true;
    AppearanceMonitor::shared().setOverride(dark);
    EXPECT_TRUE(editor->styleSheet().contains(SystemColors::color(SystemColor::control, dark).name(QColor::HexArgb))) << editor->styleSheet().toStdString();
    AppearanceMonitor::shared().setOverride(std::nullopt);
    editor->setPlainText(QStringLiteral("Hi there"));
    save->click();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    ASSERT_EQ(b.saved.size(), 1);
    EXPECT_EQ(b.saved.front(), QStringLiteral("**Ana** [0:01]: Hello\n\n**Ben** [0:05]: Hi there\n"));

    b.pane->setContent(transcriptOf(QStringLiteral("M1"), b.saved.front()));
    b.search()->setText(QStringLiteral("Hello"));
    ASSERT_EQ(b.turns()->count(), 1);
    b.pane->jumpToTurn(1);
    EXPECT_TRUE(b.search()->text().isEmpty());
    ASSERT_EQ(b.turns()->count(), 2);
    ASSERT_NE(b.turns()->currentItem(), nullptr);
    EXPECT_EQ(b.turns()->currentRow(), 1);
}

// The chosen turn carries the house focus ring while the turns have the keyboard, in light and dark,
// and loses it when the keyboard leaves.
TEST(MeetingTranscriptPane, TheChosenTurnShowsTheFocusRingWhileTheTurnsHaveTheKeyboard)
{
    TranscriptPaneBed b;
    b.pane->show();
    b.pane->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(b.pane.get()));
    b.pane->setContent(transcriptOf(QStringLiteral("M1"), kTwoTurns));
    QListWidget *turns = b.turns();
    ASSERT_EQ(turns->count(), 2);
    turns->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([turns] { return turns->hasFocus(); }));
    turns->setCurrentRow(1);
    const QRect row = turns->visualItemRect(turns->item(1));
    // The ring's outer stroke: the row's left edge halfway down, and its foot past the rounding.
    const QPoint edges[] = {QPoint(row.left() + 1, row.center().y()), QPoint(row.center().x(), row.bottom())};
    const auto inkAt = [turns](QPoint at) {
        const QImage drawn = turns->viewport()->grab().toImage();
        return drawn.pixelColor(at * drawn.devicePixelRatio()).rgb();
    };
    for (const bool darkMode : {false, true}) {
        Appearance appearance = AppearanceMonitor::shared().current();
        appearance.dark = darkMode;
        AppearanceMonitor::shared().setOverride(appearance);
        const QRgb accent = SystemColors::color(SystemColor::controlAccent, appearance).rgb();
        for (const QPoint at : edges)
            EXPECT_EQ(inkAt(at), accent) << (darkMode ? "dark" : "light") << " at " << at.x() << "," << at.y();
    }
    b.search()->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return b.search()->hasFocus(); }));
    const QRgb accent = SystemColors::color(SystemColor::controlAccent, AppearanceMonitor::shared().current()).rgb();
    for (const QPoint at : edges)
        EXPECT_NE(inkAt(at), accent) << "the ring stayed with the keyboard in the search";
    AppearanceMonitor::shared().setOverride(std::nullopt);
}

// A jump (from the question dock, a quote) chooses its turn while the keyboard stays where it was:
// the turns announce their current one as the focus only while they have the keyboard.
TEST(MeetingTranscriptPane, AJumpIsAnnouncedOnlyByTurnsThatHaveTheKeyboard)
{
    if (!test::inAccessibilityBusChild())
        return test::runUnderAccessibilityBus("MeetingTranscriptPane.AJumpIsAnnouncedOnlyByTurnsThatHaveTheKeyboard");
    ASSERT_TRUE(test::waitForAccessibilityBridge()) << "the accessibility bridge did not come on";
    TranscriptPaneBed b;
    b.pane->show();
    b.pane->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(b.pane.get()));
    b.pane->setContent(transcriptOf(QStringLiteral("M1"), kTwoTurns + QStringLiteral("\n\n**Cy** [0:09]: Late")));
    QListWidget *turns = b.turns();
    ASSERT_EQ(turns->count(), 3);
    b.search()->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return b.search()->hasFocus(); }));

    test::FocusAnnouncements heard;
    b.pane->jumpToTurn(2);
    EXPECT_EQ(turns->currentRow(), 2);
    EXPECT_TRUE(b.search()->hasFocus());
    EXPECT_EQ(heard.withoutFocus(turns), 0) << "the turns announced a row while the keyboard was in the search";

    turns->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([turns] { return turns->hasFocus(); }));
    heard.clear();
    QTest::keyClick(turns, Qt::Key_Up);
    EXPECT_EQ(turns->currentRow(), 1);
    const std::vector<int> announced = heard.rowsOf(turns);
    ASSERT_FALSE(announced.empty());
    EXPECT_EQ(announced.back(), 1);
}

// The turns read as the pane's tab is titled, and each turn by its speaker and words.
TEST(MeetingTranscriptPane, TheTurnsAreANamedListOfNamedRows)
{
    TranscriptPaneBed b;
    b.pane->show();
    b.pane->setContent(transcriptOf(QStringLiteral("M1"), kTwoTurns));
    ASSERT_EQ(b.turns()->count(), 2);
    QAccessibleInterface *turns = QAccessible::queryAccessibleInterface(b.turns());
    ASSERT_TRUE(turns);
    EXPECT_EQ(turns->role(), QAccessible::List);
    EXPECT_EQ(turns->text(QAccessible::Name), QStringLiteral("Transcript"));
    const test::AccessibleWalk walk = test::walkAccessibility(QStringLiteral("transcript"), b.pane.get());
    EXPECT_GE(walk.rows, 2);
    for (const QString &fault : walk.faults)
        EXPECT_FALSE(fault.startsWith(QLatin1String("list ")) || fault.startsWith(QLatin1String("row "))) << fault.toStdString();
}

namespace {

// A point on the words of a turn row, in the list's viewport: just right of the caret at `position`.
QPoint onWords(TranscriptTurnList *turns, int row, int position)
{
    const std::unique_ptr<TranscriptTurnText> text = turns->turnText(row);
    const QRectF caret = text->caretRect(position);
    return turns->turnTextOrigin(row) + QPoint(int(caret.left()) + 1, int(caret.center().y()));
}

void sendMouse(QWidget *to, QEvent::Type type, QPoint at, Qt::MouseButtons held)
{
    QMouseEvent event(type, at, to->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, {});
    QApplication::sendEvent(to, &event);
}

} // namespace

// A turn's words select and copy as a text's do, by mouse and by keyboard, inside that turn; a
// double click on a word selects it, one beside the words still edits the turn.
TEST(MeetingTranscriptPane, ATurnsWordsAreSelectedAndCopiedByMouseAndKeyboard)
{
    TranscriptPaneBed b;
    b.pane->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(b.pane.get()));
    b.pane->setContent(transcriptOf(QStringLiteral("M1"), QStringLiteral("**Ana** [0:01]: Hello there friend\n\n**Ben** [0:05]: Hi")));
    TranscriptTurnList *turns = b.turnList();
    ASSERT_TRUE(turns) << "the turns are a plain list";
    ASSERT_EQ(turns->count(), 2);
    QWidget *viewport = turns->viewport();
    QClipboard *clipboard = QGuiApplication::clipboard();

    // A drag over "Hello" selects it; the turn becomes the chosen one and takes the keyboard.
    // Begun just before the first letter, as a drag often is.
    sendMouse(viewport, QEvent::MouseButtonPress, onWords(turns, 0, 0) - QPoint(5, 0), Qt::LeftButton);
    sendMouse(viewport, QEvent::MouseMove, onWords(turns, 0, 3), Qt::LeftButton);
    sendMouse(viewport, QEvent::MouseMove, onWords(turns, 0, 5) - QPoint(1, 0), Qt::LeftButton);
    sendMouse(viewport, QEvent::MouseButtonRelease, onWords(turns, 0, 5) - QPoint(1, 0), Qt::NoButton);
    EXPECT_EQ(turns->currentRow(), 0);
    EXPECT_EQ(turns->selectedText(), QStringLiteral("Hello"));
    clipboard->clear();
    QTest::keySequence(turns, QKeySequence::Copy);
    EXPECT_EQ(clipboard->text(), QStringLiteral("Hello"));
    // Dragged past the turn's foot, the selection runs to its last word and no further.
    sendMouse(viewport, QEvent::MouseButtonPress, onWords(turns, 0, 6), Qt::LeftButton);
    sendMouse(viewport, QEvent::MouseMove, turns->visualItemRect(turns->item(1)).center(), Qt::LeftButton);
    sendMouse(viewport, QEvent::MouseButtonRelease, turns->visualItemRect(turns->item(1)).center(), Qt::NoButton);
    EXPECT_EQ(turns->currentRow(), 0);
    EXPECT_EQ(turns->selectedText(), QStringLiteral("there friend"));

    // The keyboard: Right moves the caret, Shift with an arrow or End selects, Escape lets go.
    QTest::keyClick(turns, Qt::Key_Escape);
    EXPECT_TRUE(turns->selectedText().isEmpty());
    QTest::keyClick(turns, Qt::Key_Home, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ(turns->selectedText(), QStringLiteral("Hello there friend"));
    QTest::keyClick(turns, Qt::Key_Left);
    EXPECT_TRUE(turns->selectedText().isEmpty());
    for (int i = 0; i < 6; ++i)
        QTest::keyClick(turns, Qt::Key_Right);
    QTest::keyClick(turns, Qt::Key_Right, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ(turns->selectedText().trimmed(), QStringLiteral("there"));
    QTest::keyClick(turns, Qt::Key_End, Qt::ShiftModifier);
    EXPECT_EQ(turns->selectedText(), QStringLiteral("there friend"));
    QTest::keyClick(turns, Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClick(turns, Qt::Key_Left, Qt::ShiftModifier);
    QTest::keySequence(turns, QKeySequence::Copy);
    EXPECT_EQ(clipboard->text(), QStringLiteral("there frie"));
    QTest::keySequence(turns, QKeySequence::SelectAll);
    EXPECT_EQ(turns->selectedText(), QStringLiteral("Hello there friend"));
    // Down still moves to the next turn, whose words start unselected.
    QTest::keyClick(turns, Qt::Key_Down);
    EXPECT_EQ(turns->currentRow(), 1);
    EXPECT_TRUE(turns->selectedText().isEmpty());
    QTest::keyClick(turns, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(turns->selectedText(), QStringLiteral("H"));
    QTest::keyClick(turns, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(turns->currentRow(), 1) << "Shift+Down selects within the turn";
    EXPECT_EQ(turns->selectedText(), QStringLiteral("Hi"));

    // A double click on a word selects it; beside the words it opens the turn's editor.
    sendMouse(viewport, QEvent::MouseButtonPress, onWords(turns, 0, 8), Qt::LeftButton);
    sendMouse(viewport, QEvent::MouseButtonRelease, onWords(turns, 0, 8), Qt::NoButton);
    sendMouse(viewport, QEvent::MouseButtonDblClick, onWords(turns, 0, 8), Qt::LeftButton);
    sendMouse(viewport, QEvent::MouseButtonRelease, onWords(turns, 0, 8), Qt::NoButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(turns->selectedText(), QStringLiteral("there"));
    EXPECT_EQ(b.pane->model()->editingID(), std::nullopt);
    const QRect ben = turns->visualItemRect(turns->item(1));
    const QPoint beside(ben.right() - 40, ben.bottom() - 4);
    sendMouse(viewport, QEvent::MouseButtonPress, beside, Qt::LeftButton);
    sendMouse(viewport, QEvent::MouseButtonRelease, beside, Qt::NoButton);
    sendMouse(viewport, QEvent::MouseButtonDblClick, beside, Qt::LeftButton);
    sendMouse(viewport, QEvent::MouseButtonRelease, beside, Qt::NoButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(b.pane->model()->editingID(), std::optional<std::int64_t>(1));
}

// A screen reader reads each turn's words as a read-only text with its caret and selection, and
// can select in it.
TEST(MeetingTranscriptPane, EachTurnIsReadAsTextWithItsSpeaker)
{
    TranscriptPaneBed b;
    b.pane->show();
    b.pane->setContent(transcriptOf(QStringLiteral("M1"), kTwoTurns));
    TranscriptTurnList *turns = b.turnList();
    ASSERT_TRUE(turns && turns->count() == 2);
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(turns);
    ASSERT_TRUE(list && list->childCount() == 2);
    QAccessibleInterface *ben = list->child(1);
    ASSERT_TRUE(ben);
    EXPECT_EQ(ben->role(), QAccessible::ListItem);
    EXPECT_EQ(ben->text(QAccessible::Name), QStringLiteral("Ben, 0:05: Hi"));
    EXPECT_TRUE(ben->state().readOnly);
    EXPECT_TRUE(ben->state().selectableText);
    QAccessibleTextInterface *text = ben->textInterface();
    ASSERT_TRUE(text) << "the turn has no text";
    EXPECT_EQ(text->characterCount(), 2);
    EXPECT_EQ(text->text(0, 2), QStringLiteral("Hi"));
    EXPECT_EQ(text->selectionCount(), 0);

    turns->setFocus();
    turns->setCurrentRow(1);
    QTest::keyClick(turns, Qt::Key_Right, Qt::ShiftModifier);
    ASSERT_EQ(text->selectionCount(), 1);
    int start = -1, end = -1;
    text->selection(0, &start, &end);
    EXPECT_EQ(std::pair(start, end), std::pair(0, 1));
    EXPECT_EQ(text->cursorPosition(), 1);
    EXPECT_EQ(list->child(0)->textInterface()->selectionCount(), 0);

    // Selecting through the interface selects in the list.
    list->child(0)->textInterface()->setSelection(0, 1, 4);
    EXPECT_EQ(turns->currentRow(), 0);
    EXPECT_EQ(turns->selectedText(), QStringLiteral("ell"));
    EXPECT_EQ(text->selectionCount(), 0);
    const QRect h = list->child(0)->textInterface()->characterRect(0);
    EXPECT_GT(h.width(), 0);
    EXPECT_EQ(list->child(0)->textInterface()->offsetAtPoint(QPoint(h.left() + 1, h.center().y())), 0);
}
