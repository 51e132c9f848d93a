#include "Ostrel/Meetings/MeetingTranscriptPane.h"

#include "Ostrel/Design/QuietControls.h"
#include "Ostrel/Design/QuietStateView.h"
#include "Ostrel/Design/SelectableMarkdownText.h"
#include "Ostrel/Meetings/TranscriptMessagesModel.h"
#include "OstrelKit/Models/MeetingContent.h"
#include "OstrelKit/Vocabulary/VocabCorrections.h"

#include "tests/support/TempFolder.h"
#include "tests/support/accessibility/AccessibilityBus.h"
#include "tests/support/accessibility/AccessibilityWalk.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QAccessible>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>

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
    b.pane->model()->beginEditing(1);
    auto *editor = b.turns()->findChild<QPlainTextEdit *>(QStringLiteral("meetings.transcript.editor.text"));
    auto *save = b.turns()->findChild<QPushButton *>(QStringLiteral("meetings.transcript.editor.save"));
    ASSERT_TRUE(editor && save);
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("Hi"));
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
