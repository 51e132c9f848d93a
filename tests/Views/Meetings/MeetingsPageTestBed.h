/*
 * Builds a real meetings page over a section whose service calls are replaced by lambdas that
 * record what was asked and, for most requests, hold the reply. Data goes in through the section's
 * meeting list and the window state's selection; the page then asks for content, and nothing
 * arrives until the test calls the stored reply. Selections and replies often take effect only
 * after events are processed, so tests pump the event loop between steps. The free helpers make
 * the meetings and browse JSON that tests feed in, and move task rows with real mouse events.
 */
#pragma once

// The meetings page's test bed, shared by the page's test files: a signed-in section whose list
// comes from the test, the page over it, and a few helpers.

#include "Ostrel/Shell/SearchFields.h"
#include "Ostrel/Shell/SidebarControls.h"
#include "Ostrel/Meetings/MeetingCollectionsList.h"
#include "Ostrel/Meetings/MeetingDocumentHeader.h"
#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/Dialogs.h"
#include "Ostrel/Design/CommandMenu.h"
#include "Ostrel/Design/DelayedProgressView.h"
#include "Ostrel/Design/TitleRetitle.h"
#include "Ostrel/Design/ActionFeedbackStore.h"
#include "Ostrel/Writing/AIActionsButton.h"
#include "Ostrel/Meetings/MeetingsPage.h"
#include "Ostrel/Meetings/MeetingTranscriptPane.h"
#include "Ostrel/Meetings/MeetingsSeriesViews.h"
#include "Ostrel/Meetings/MeetingsListColumn.h"
#include "Ostrel/Meetings/MeetingQuestionDock.h"
#include "Ostrel/Design/QuietStateView.h"
#include "Ostrel/Design/SessionScroll.h"
#include "Ostrel/Design/ListNavigation.h"
#include "Ostrel/Shell/SidebarFooter.h"
#include "Ostrel/Design/TaskInlineCapture.h"
#include "Ostrel/Meetings/MeetingTasksCard.h"
#include "Ostrel/Design/TaskCapturePriorityPicker.h"
#include "Ostrel/Design/RowDragHandle.h"
#include "Ostrel/Design/RowTitle.h"
#include "Ostrel/Design/DuePickerPopover.h"
#include "Ostrel/Meetings/MeetingRecurringTimelineList.h"
#include "Ostrel/Design/RowChrome.h"
#include "Ostrel/Design/Typography.h"
#include "Ostrel/Design/ListCardDelegate.h"
#include "Ostrel/Meetings/MeetingListText.h"
#include "Ostrel/Design/OrganizerOrdering.h"
#include "Ostrel/Meetings/TranscriptMessagesModel.h"
#include "Ostrel/Meetings/TranscriptTurnDelegate.h"
#include "Ostrel/TranscriptViews/LiveMeetingTranscriptView.h"
#include "Ostrel/Transcript/LiveTranscriptState.h"
#include "Ostrel/Meetings/MeetingsSection.h"
#include "Ostrel/Meetings/SeriesSourceCard.h"
#include "Ostrel/Meetings/SeriesSourceRow.h"
#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "OstrelKit/Cache/ReadCache.h"
#include "OstrelKit/Calendar/UpcomingMeetingStore.h"
#include "OstrelKit/Vocabulary/VocabCorrections.h"

#include "tests/Views/RealDrag.h"
#include "tests/Views/Design/ContextMenus.h"
#include "tests/support/TempFolder.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QTemporaryDir>
#include <QtGui/QContextMenuEvent>
#include <QtCore/QMimeData>
#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtGui/QUndoStack>
#include <QtGui/QWheelEvent>
#include <QtTest/QSignalSpy>

#include <future>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QTextBrowser>
#include <QtWidgets/QToolButton>

#include "OstrelKit/Models/FollowupDraft.h"
#include "Ostrel/Design/BacklinksSection.h"
#include "Ostrel/Design/SmallViews.h"

#include "Ostrel/Window/AppSections.h"

#include <QtWidgets/QSplitter>

#include <gtest/gtest.h>

#include <deque>

namespace ostrel::meetings_page_test {

using namespace ostrel::test;


// Drags a row of the card by its grip until its top stands `extra` points from the top of `onto`;
// the pointer is followed in the card's space, as the grip reads it.
inline void dragRow(MeetingTasksCard *card, const QString &id, const QString &onto, int extra = -4)
{
    RowDragHandle *grip = card->handle(id);
    // A failed ASSERT returns from this helper only, so the calling test runs on unless it checks
    // HasFatalFailure().
    ASSERT_TRUE(grip && card->row(onto));
    // Rows remade while the page was being shown are shown a turn of the event loop later, and
    // laid out after that: only then does the grip take the press and the drop find its place.
    ASSERT_TRUE(QTest::qWaitFor([&] { return grip->isVisible() && card->row(onto)->isVisible(); }, 2000));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // Equal tops mean the rows have no places yet, and the distance below would be wrong. It also
    // rules out passing the same row as both `id` and `onto`.
    ASSERT_NE(card->row(id)->mapTo(card, QPoint()).y(), card->row(onto)->mapTo(card, QPoint()).y()) << "laid out";
    const QPoint start = grip->mapTo(card, QPoint(9, 6));
    // With the dragged row's top at 40, the target's at 120 and `extra` -4, dy is 76 and the row
    // ends at 116, just above the target. Dragging from 120 up to 40 gives -84.
    const int dy = card->row(onto)->mapTo(card, QPoint()).y() - card->row(id)->mapTo(card, QPoint()).y() + extra;
    QTest::mousePress(grip, Qt::LeftButton, {}, QPoint(9, 6));
    // Multiplying before dividing makes the last step exactly dy: 76 is walked as 19, 38, 57, 76.
    // Each point is mapped from the card again because the grip may have moved with its row since
    // the last step.
    for (int step = 1; step <= 4; ++step)
        QTest::mouseMove(grip, grip->mapFrom(card, start + QPoint(0, dy * step / 4)));
    QTest::mouseRelease(grip, Qt::LeftButton, {}, grip->mapFrom(card, start + QPoint(0, dy)));
}


// A finished meeting, titled "Meeting M2" for id M2, which is the text `row()` looks for.
// `startedAt` is on the scale of the bed's fixed clock, so 800000000 - 3600 lies before its now.
inline MeetingOut meeting(const QString &id, double startedAt)
{
    MeetingOut m;
    m.id = id;
    m.title = QStringLiteral("Meeting ") + id;
    m.status = MeetingStatus(QStringLiteral("complete"));
    m.startedAt = Date(startedAt);
    return m;
}

// A signed-in meetings section whose list comes from the test, and the page over it.
struct PageBed {
    // Declared first, so it outlives the defaults and the corrections store, which are given paths
    // in it.
    test::TempFolder folder;
    UserDefaults defaults{folder.file(QStringLiteral("defaults.json"))};
    NotificationCenter center;
    // Signed out for the chat: nothing of it is read or written.
    MeetingChatArchive chats{QString(), [] { return std::optional<QString>(); }};
    // Kept in the bed's folder, so a second store opened on `folder.path()` can read back what
    // this one wrote.
    VocabCorrectionStore corrections{folder.path()};
    std::unique_ptr<WindowState> state;
    std::unique_ptr<MeetingsSection> section;
    // Copied out each time the section asks, so a test may change it after the bed is built.
    MeetingsSection::CaptureSnapshot capture;
    // One entry for each content read, with its reply. Entries stay after being answered, so the
    // size counts the reads and back() is the newest. A deque keeps a running reply in place if it
    // causes another read to be appended.
    std::deque<std::pair<QString, std::function<void(std::optional<MeetingContent>, std::exception_ptr)>>> fetches;
    std::deque<std::tuple<QString, QVariantMap, MeetingsSection::Done>> changes;
    std::vector<std::pair<QString, QString>> transcripts;
    // Shares its index with `offeredNames`: the text and whether it goes to a file here, the
    // suggested name there.
    std::vector<std::pair<QString, bool>> delivered;
    std::vector<QString> offeredNames;
    std::vector<int> confirmations;
    std::vector<std::function<void(std::vector<MeetingSeriesChoice>)>> choiceAnswers;
    // Shares its index with `linkReplies`, which holds the answer to each link request.
    std::vector<std::pair<QString, std::optional<QString>>> seriesLinks;
    std::vector<std::function<void(std::optional<MeetingOut>, std::exception_ptr)>> linkReplies;
    // Declared last and so destroyed first, while the section, archive and corrections it was
    // given still exist.
    std::unique_ptr<MeetingsPage> page;

    // The services capture `this`, so the bed must stay where it was built. `adjust` can replace
    // any page service before the page exists; a replaced one no longer fills the bed's record, so
    // a test with its own saveTranscript leaves `transcripts` empty.
    explicit PageBed(std::function<void(MeetingsPage::Services &)> adjust = {})
    {
        WindowState::Environment env;
        env.signedIn = [] { return true; };
        env.defaults = &defaults;
        state = std::make_unique<WindowState>(env);
        state->contentShown();
        section = std::make_unique<MeetingsSection>(*state, center);
        MeetingsSection::Services s;
        s.signedIn = [] { return true; };
        s.accountUserID = [] { return std::optional<QString>(QStringLiteral("U1")); };
        s.sendMeetingChange = [this](const QString &id, const QVariantMap &f, MeetingsSection::Done done) {
            changes.emplace_back(id, f, std::move(done));
        };
        // Answers before returning, unlike the requests that are held for the test.
        s.meetingMarkdown = [](const MeetingOut &m, std::function<void(QString, std::exception_ptr)> reply) {
            reply(QStringLiteral("# ") + m.title + QStringLiteral("\n\n"), nullptr);
        };
        s.deliverMarkdown = [this](const QString &text, bool toFile, const QString &name) {
            delivered.emplace_back(text, toFile);
            offeredNames.push_back(name);
        };
        s.loadSeriesChoices = [this](const QStringList &, std::function<void(std::vector<MeetingSeriesChoice>)> answer) {
            choiceAnswers.push_back(std::move(answer));
            return MeetingsSection::Cancel();
        };
        s.linkMeetingSeries = [this](const QString &id, std::optional<QString> series, std::int64_t, auto reply) {
            seriesLinks.emplace_back(id, series);
            linkReplies.push_back(std::move(reply));
        };
        s.capture = [this] { return capture; };
        section->setServices(s);

        MeetingsPage::Services p;
        p.detail.fetchContent = [this](const QString &id, auto reply) { fetches.emplace_back(id, std::move(reply)); };
        // The reply is dropped, so a save here neither succeeds nor fails. A test that needs an
        // outcome supplies its own through `adjust`.
        p.detail.saveTranscript = [this](const QString &id, const QString &md, MeetingDetailModel::Reply) { transcripts.emplace_back(id, md); };
        p.now = [] { return Date(800000000); };
        p.chatArchive = &chats;
        p.corrections = &corrections;
        // Records how many meetings the question was about and agrees at once, so no dialog waits
        // for input.
        p.confirmDelete = [this](QWidget *, int count) {
            confirmations.push_back(count);
            return true;
        };
        if (adjust)
            adjust(p);
        page = std::make_unique<MeetingsPage>(*section, p);
        page->resize(1200, 800);
    }

    // Lists meeting M2 and opens it with this transcript on that pane; the transcript's rows,
    // none when the meeting was not read.
    QListWidget *openTranscript(const QString &transcript, MeetingDetailModel::Pane pane = MeetingDetailModel::Pane::notes)
    {
        section->setMeetings({meeting(QStringLiteral("M2"), 800000000 - 3600)});
        state->setMeetingSelection(QStringLiteral("M2"));
        QCoreApplication::processEvents();
        if (fetches.empty())
            return nullptr;
        MeetingContent content;
        content.id = QStringLiteral("M2");
        content.transcript = transcript;
        // Answers the newest read, which must therefore be the one for M2.
        fetches.back().second(content, nullptr);
        // The pane is chosen after the content has arrived, since a meeting not known to have a
        // transcript falls back to its notes.
        if (pane != MeetingDetailModel::Pane::notes) {
            page->detail().setPane(pane);
            QCoreApplication::processEvents();
        }
        // Found by name whether or not its pane is on screen. A test that clicks in it must show
        // the page and ask for the transcript pane.
        return page->findChild<QListWidget *>(QStringLiteral("meetings.transcript"));
    }

    QStringList rowTexts() const
    {
        // Only the first line of each item is kept, which leaves out whatever the row's text
        // carries below its title.
        QStringList out;
        for (int i = 0; i < page->list()->count(); ++i)
            out << page->list()->item(i)->text().section(QLatin1Char('\n'), 0, 0);
        return out;
    }
    // The first item whose text starts with `title`, or null. "Meeting M1" would also match
    // "Meeting M10", so ids in one list should not be prefixes of each other.
    QListWidgetItem *row(const QString &title) const
    {
        for (int i = 0; i < page->list()->count(); ++i)
            if (page->list()->item(i)->text().startsWith(title))
                return page->list()->item(i);
        return nullptr;
    }
};



// One event as JSON, ending 1800 after `start`; id 7 gives uid "u7" and title "Planning 7".
// `extra` lands just before the closing brace unescaped, so it is either empty or starts with its
// own comma. The last three values are filled in one pass, so a percent sign followed by a digit
// in `extra` is left alone.
inline QByteArray browseItem(int id, double start, const char *extra)
{
    return QStringLiteral(R"({"id":%1,"source_id":1,"uid":"u%1","title":"Planning %1","starts_at":"%2","ends_at":"%3"%4})")
        .arg(id)
        .arg(UpcomingEvent::wireDate(Date(start)), UpcomingEvent::wireDate(Date(start + 1800)), QString::fromLatin1(extra))
        .toUtf8();
}

} // namespace ostrel::meetings_page_test
