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

using namespace ostrel;
using namespace ostrel::test;

namespace {

// Drags a row of the card by its grip until its top stands `extra` points from the top of `onto`;
// the pointer is followed in the card's space, as the grip reads it.
void dragRow(MeetingTasksCard *card, const QString &id, const QString &onto, int extra = -4)
{
    RowDragHandle *grip = card->handle(id);
    ASSERT_TRUE(grip && card->row(onto));
    // Rows remade while the page was being shown are shown a turn of the event loop later, and
    // laid out after that: only then does the grip take the press and the drop find its place.
    ASSERT_TRUE(QTest::qWaitFor([&] { return grip->isVisible() && card->row(onto)->isVisible(); }, 2000));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    ASSERT_NE(card->row(id)->mapTo(card, QPoint()).y(), card->row(onto)->mapTo(card, QPoint()).y()) << "laid out";
    const QPoint start = grip->mapTo(card, QPoint(9, 6));
    const int dy = card->row(onto)->mapTo(card, QPoint()).y() - card->row(id)->mapTo(card, QPoint()).y() + extra;
    QTest::mousePress(grip, Qt::LeftButton, {}, QPoint(9, 6));
    for (int step = 1; step <= 4; ++step)
        QTest::mouseMove(grip, grip->mapFrom(card, start + QPoint(0, dy * step / 4)));
    QTest::mouseRelease(grip, Qt::LeftButton, {}, grip->mapFrom(card, start + QPoint(0, dy)));
}


MeetingOut meeting(const QString &id, double startedAt)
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
    test::TempFolder folder;
    UserDefaults defaults{folder.file(QStringLiteral("defaults.json"))};
    NotificationCenter center;
    // Signed out for the chat: nothing of it is read or written.
    MeetingChatArchive chats{QString(), [] { return std::optional<QString>(); }};
    VocabCorrectionStore corrections{folder.path()};
    std::unique_ptr<WindowState> state;
    std::unique_ptr<MeetingsSection> section;
    MeetingsSection::CaptureSnapshot capture;
    std::deque<std::pair<QString, std::function<void(std::optional<MeetingContent>, std::exception_ptr)>>> fetches;
    std::deque<std::tuple<QString, QVariantMap, MeetingsSection::Done>> changes;
    std::vector<std::pair<QString, QString>> transcripts;
    std::vector<std::pair<QString, bool>> delivered;
    std::vector<QString> offeredNames;
    std::vector<int> confirmations;
    std::vector<std::function<void(std::vector<MeetingSeriesChoice>)>> choiceAnswers;
    std::vector<std::pair<QString, std::optional<QString>>> seriesLinks;
    std::vector<std::function<void(std::optional<MeetingOut>, std::exception_ptr)>> linkReplies;
    std::unique_ptr<MeetingsPage> page;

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
        p.detail.saveTranscript = [this](const QString &id, const QString &md, MeetingDetailModel::Reply) { transcripts.emplace_back(id, md); };
        p.now = [] { return Date(800000000); };
        p.chatArchive = &chats;
        p.corrections = &corrections;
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
        fetches.back().second(content, nullptr);
        if (pane != MeetingDetailModel::Pane::notes) {
            page->detail().setPane(pane);
            QCoreApplication::processEvents();
        }
        return page->findChild<QListWidget *>(QStringLiteral("meetings.transcript"));
    }

    QStringList rowTexts() const
    {
        QStringList out;
        for (int i = 0; i < page->list()->count(); ++i)
            out << page->list()->item(i)->text().section(QLatin1Char('\n'), 0, 0);
        return out;
    }
    QListWidgetItem *row(const QString &title) const
    {
        for (int i = 0; i < page->list()->count(); ++i)
            if (page->list()->item(i)->text().startsWith(title))
                return page->list()->item(i);
        return nullptr;
    }
};

} // namespace

TEST(MeetingsPage, ListsMeetingsUnderDayHeadersAndOpensTheClickedOne)
{
    PageBed b;
    b.section->setMeetings({meeting(QStringLiteral("M1"), 800000000 - 3600), meeting(QStringLiteral("M2"), 800000000 - 3 * 86400)});
    const QStringList rows = b.rowTexts();
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0], QStringLiteral("Sat, May 9"));
    EXPECT_EQ(rows[1], QStringLiteral("Meeting M1"));
    EXPECT_EQ(rows[3], QStringLiteral("Meeting M2"));
    // A day header cannot be chosen; it is the timeline's 32-point heading.
    EXPECT_FALSE(b.page->list()->item(0)->flags() & Qt::ItemIsSelectable);
    EXPECT_EQ(b.page->list()->item(0)->data(ListCardDelegate::dayHeadingRole).toString(), QStringLiteral("Sat, May 9"));
    EXPECT_EQ(b.page->list()->visualItemRect(b.page->list()->item(0)).height(), ListCardDelegate::kDayHeadingHeight);
    // Under it the row puts the start time beside the title and no details line under it.
    QListWidgetItem *first = b.page->list()->item(1);
    EXPECT_TRUE(first->data(ListCardDelegate::compactRole).toBool());
    EXPECT_FALSE(first->data(ListCardDelegate::timeRole).toString().isEmpty());
    EXPECT_EQ(first->data(ListCardDelegate::footerRole).toString(), QString());

    QListWidgetItem *second = b.row(QStringLiteral("Meeting M2"));
    ASSERT_TRUE(second);
    b.page->list()->setCurrentItem(second);
    QCoreApplication::processEvents();
    EXPECT_EQ(b.state->meetingsPlace().meeting, QStringLiteral("M2"));
    ASSERT_EQ(b.fetches.size(), 1u);
    EXPECT_EQ(b.fetches.front().first, QStringLiteral("M2"));

    MeetingContent content;
    content.id = QStringLiteral("M2");
    content.title = QStringLiteral("Budget review");
    content.notes = QStringLiteral("Summary text");
    content.personalNotes = QStringLiteral("mine");
    content.transcript = QStringLiteral("**Ana** [0:01]: Hello\n\n**Ben** [0:05]: Hi");
    b.fetches.front().second(content, nullptr);
    EXPECT_EQ(b.page->header()->findChild<QLabel *>(QStringLiteral("ostrel.meeting.title"))->text(), QStringLiteral("Budget review"));
    EXPECT_EQ(b.page->findChild<QPlainTextEdit *>(QStringLiteral("meetings.detail.summary"))->toPlainText(), QStringLiteral("Summary text"));
    EXPECT_EQ(b.page->findChild<QPlainTextEdit *>(QStringLiteral("meetings.detail.personalNotes"))->toPlainText(), QStringLiteral("mine"));
    EXPECT_EQ(b.page->findChild<QListWidget *>(QStringLiteral("meetings.transcript"))->count(), 2);

    // A reassigned speaker goes back as the whole transcript.
    ASSERT_TRUE(b.page->transcript());
    b.page->transcript()->reassign(1, QStringLiteral("Cy"));
    QCoreApplication::processEvents();
    ASSERT_EQ(b.transcripts.size(), 1u);
    EXPECT_TRUE(b.transcripts.front().second.contains(QStringLiteral("**Cy** [0:05]: Hi")));
}

// The timed reads hand the list the same meetings every 30 seconds: the rows stay as they are
// (a press, the keyboard's place and a reader's cursor are not lost), and change when a meeting does.
TEST(MeetingsPage, ARereadThatChangesNothingKeepsTheRows)
{
    PageBed b;
    const std::vector<MeetingOut> meetings{meeting(QStringLiteral("M1"), 800000000 - 3600), meeting(QStringLiteral("M2"), 800000000 - 3 * 86400)};
    b.section->setMeetings(meetings);
    QListWidgetItem *first = b.row(QStringLiteral("Meeting M1"));
    ASSERT_TRUE(first);
    // A mark only the row made first carries (a made-again row could reuse its address).
    first->setData(Qt::UserRole + 99, QStringLiteral("first"));
    b.section->setMeetings(meetings);
    ASSERT_TRUE(b.row(QStringLiteral("Meeting M1")));
    EXPECT_EQ(b.row(QStringLiteral("Meeting M1"))->data(Qt::UserRole + 99).toString(), QStringLiteral("first"))
        << "the same read made the rows again";

    std::vector<MeetingOut> renamed = meetings;
    renamed[0].title = QStringLiteral("Planning");
    b.section->setMeetings(renamed);
    EXPECT_EQ(b.row(QStringLiteral("Meeting M1")), nullptr);
    ASSERT_TRUE(b.row(QStringLiteral("Planning")));
    EXPECT_EQ(b.rowTexts().size(), 4);
}

// While another section shows, changes wait for the list's return instead of making it again on
// each of them; back on Meetings it shows what changed meanwhile.
TEST(MeetingsPage, AwayFromMeetingsTheListIsMadeOnItsReturn)
{
    PageBed b;
    b.page->show();
    const std::vector<MeetingOut> meetings{meeting(QStringLiteral("M1"), 800000000 - 3600), meeting(QStringLiteral("M2"), 800000000 - 3 * 86400)};
    b.section->setMeetings(meetings);
    ASSERT_TRUE(b.row(QStringLiteral("Meeting M1")));
    b.state->switchSection(AppSection::tasks);
    b.page->hide();
    std::vector<MeetingOut> renamed = meetings;
    renamed[0].title = QStringLiteral("Planning");
    b.section->setMeetings(renamed);
    EXPECT_TRUE(b.row(QStringLiteral("Meeting M1"))) << "made again while away";
    EXPECT_FALSE(b.row(QStringLiteral("Planning")));

    b.state->switchSection(AppSection::meetings);
    b.page->show();
    EXPECT_FALSE(b.row(QStringLiteral("Meeting M1")));
    EXPECT_TRUE(b.row(QStringLiteral("Planning")));
    EXPECT_EQ(b.rowTexts().size(), 4);
}

// "Draft a follow-up email" is offered only while the service's switch is on, and opens the
// follow-up sheet for the meeting shown, with its attendees as the fallback recipients; the
// backlinks under the notes are those of the meeting shown.
TEST(MeetingsPage, TheFollowUpEmailAndTheBacklinksFollowTheShownMeeting)
{
    for (const bool switchedOn : {false, true}) {
        std::vector<std::pair<QString, QString>> drafts;
        PageBed b([&](MeetingsPage::Services &p) {
            p.followUpEnabled = [switchedOn]() -> QCoro::Task<bool> { co_return switchedOn; };
            FollowUpEmailModel::Services followUp;
            followUp.requestDraft = [&drafts](QString meetingID, QString tone) -> QCoro::Task<FollowupDraft> {
                drafts.emplace_back(meetingID, tone);
                FollowupDraft draft;
                draft.subject = QStringLiteral("Thanks");
                draft.bodyMD = QStringLiteral("Notes attached");
                co_return draft;
            };
            p.followUp = followUp;
        });
        b.page->show();
        b.section->setMeetings({meeting(QStringLiteral("M1"), 800000000 - 3600)});
        b.page->list()->setCurrentItem(b.row(QStringLiteral("Meeting M1")));
        QCoreApplication::processEvents();
        ASSERT_EQ(b.fetches.size(), 1u);
        MeetingContent content;
        content.id = QStringLiteral("M1");
        content.title = QStringLiteral("Budget review");
        content.attendees = {QStringLiteral("ana@example.com"), QStringLiteral("Ben")};
        b.fetches.front().second(content, nullptr);
        QCoreApplication::processEvents();
        // The meeting's backlinks are asked for the meeting shown.
        ASSERT_TRUE(b.page->backlinks());
        EXPECT_EQ(b.page->backlinks()->model().targetKind(), BacklinksModel::Target::meeting);
        EXPECT_EQ(b.page->backlinks()->model().targetID(), QStringLiteral("M1"));
        auto *button = b.page->findChild<QAbstractButton *>(QStringLiteral("meetings.detail.follow-up"));
        ASSERT_TRUE(button);
        EXPECT_EQ(button->isVisible(), switchedOn);
        if (!switchedOn)
            continue;
        QTest::mouseClick(button, Qt::LeftButton);
        QDialog *dialog = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] {
            dialog = b.page->window()->findChild<QDialog *>(QStringLiteral("meetings.follow-up.dialog"));
            return dialog && dialog->isVisible();
        }, 2000));
        auto *sheet = dialog->findChild<FollowUpEmailSheet *>();
        ASSERT_TRUE(sheet);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet->model()->loading; }, 2000));
        ASSERT_EQ(drafts.size(), 1u);
        EXPECT_EQ(drafts.front(), (std::pair<QString, QString>{QStringLiteral("M1"), QStringLiteral("neutral")}));
        EXPECT_EQ(sheet->model()->subject, QStringLiteral("Thanks"));
        EXPECT_EQ(sheet->model()->recipients, QStringList{QStringLiteral("ana@example.com")});
        sheet->dismiss();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !b.page->window()->findChild<QDialog *>(QStringLiteral("meetings.follow-up.dialog")); }, 2000));
    }
}

TEST(MeetingsPage, ATurnIsEditedInPlaceAndANewSpeakerNameIsAskedForThisTurnOnly)
{
    PageBed b;
    auto *turns = b.openTranscript(QStringLiteral("**Ana** [0:01]: Hello\n\n**Ben** [0:05]: Hi"));
    ASSERT_TRUE(turns);
    ASSERT_EQ(turns->count(), 2);

    // The pencil of the chosen turn starts its edit.
    turns->setCurrentRow(1);
    RowActionButton *pencil = b.page->turnEditButton();
    ASSERT_TRUE(pencil);
    EXPECT_FALSE(pencil->isHidden());
    EXPECT_EQ(pencil->property("turnID").toLongLong(), 1);
    pencil->click();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(pencil->isHidden()) << "not over the turn whose editor is open";

    // The editor holds the raw text; a blank draft cannot be saved, Cancel changes nothing.
    auto *editor = turns->findChild<QPlainTextEdit *>(QStringLiteral("meetings.transcript.editor.text"));
    auto *save = turns->findChild<QPushButton *>(QStringLiteral("meetings.transcript.editor.save"));
    ASSERT_TRUE(editor && save);
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("Hi"));
    editor->setPlainText(QStringLiteral("  \n "));
    EXPECT_FALSE(save->isEnabled());
    EXPECT_EQ(turns->findChild<QPlainTextEdit *>(QStringLiteral("meetings.transcript.editor.text")), editor) << "typing keeps its editor";
    editor->setPlainText(QStringLiteral("Hi there"));
    ASSERT_TRUE(save->isEnabled());
    save->click();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    ASSERT_EQ(b.transcripts.size(), 1u);
    EXPECT_EQ(b.transcripts.back().second, QStringLiteral("**Ana** [0:01]: Hello\n\n**Ben** [0:05]: Hi there\n"));

    // "New name…": Reassign waits for a name that trims to something without a line break.
    bool sawDisabled = false;
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Reassign speaker"));
        // The app's dialog, whose heading inside it shows the whole title (a narrow window's title
        // bar cut it to "Reass…peaker").
        EXPECT_NE(qobject_cast<AppDialogPresentation *>(dialog), nullptr);
        bool titleShown = false;
        for (QLabel *label : dialog->findChildren<QLabel *>())
            titleShown = titleShown || (label->isVisible() && label->text() == QStringLiteral("Reassign speaker") &&
                                        label->width() >= label->sizeHint().width());
        EXPECT_TRUE(titleShown);
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("meetings.transcript.reassign.name"));
        auto *commit = dialog->findChild<QAbstractButton *>(QStringLiteral("meetings.transcript.reassign.commit"));
        ASSERT_NE(name, nullptr);
        ASSERT_NE(commit, nullptr);
        name->setText(QStringLiteral(" \t "));
        sawDisabled = !commit->isEnabled();
        name->setText(QStringLiteral("  Cy "));
        commit->click();
    });
    b.page->reassignWithNewName(0);
    QCoreApplication::processEvents();
    EXPECT_TRUE(sawDisabled);
    ASSERT_EQ(b.transcripts.size(), 2u);
    EXPECT_TRUE(b.transcripts.back().second.startsWith(QStringLiteral("**Cy** [0:01]: Hello"))) << b.transcripts.back().second.toStdString();
}

// Speaker names are data: an ampersand in one is shown, not taken as a keyboard mnemonic.
TEST(MeetingsPage, TheReassignMenuShowsSpeakerNamesAsWritten)
{
    PageBed b;
    auto *turns = b.openTranscript(QStringLiteral("**Ana & Bo** [0:01]: Hello\n\n**Ben** [0:05]: Hi"));
    ASSERT_TRUE(turns && turns->count() == 2);
    QStringList shown, everyTurn;
    QTimer::singleShot(0, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        for (QAction *action : menu->actions()) {
            if (!action->isSeparator())
                shown << QAction(action->text()).iconText();
            if (QMenu *sub = action->menu())
                for (QAction *item : sub->actions())
                    if (!item->isSeparator())
                        everyTurn << QAction(item->text()).iconText();
        }
        menu->close();
    });
    Q_EMIT turns->customContextMenuRequested(turns->visualItemRect(turns->item(1)).center());
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Ana & Bo"), QStringLiteral("Ben"), QStringLiteral("New name…"),
                                  QStringLiteral("Rename “Ben” in every turn")}));
    // The speaker's other names for all their turns: every other speaker, then a new name.
    EXPECT_EQ(everyTurn, (QStringList{QStringLiteral("Ana & Bo"), QStringLiteral("New name…")}));
}

// The rows are not made again by a change of the detail that leaves the transcript as it was:
// a double click whose second press comes after such a change still opens the turn's editor.
TEST(MeetingsPage, ADoubleClickAcrossARedrawOfTheSameTranscriptOpensTheTurnsEditor)
{
    std::vector<std::function<void(std::optional<std::vector<TaskOut>>)>> taskReplies;
    PageBed b([&](MeetingsPage::Services &p) {
        p.detail.fetchTasks = [&](const QString &, auto reply) { taskReplies.push_back(std::move(reply)); };
    });
    b.page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(b.page.get()));
    auto *turns = b.openTranscript(QStringLiteral("**Ana** [0:01]: Hello\n\n**Ben** [0:05]: Hi"), MeetingDetailModel::Pane::transcript);
    ASSERT_TRUE(turns && turns->isVisible() && turns->count() == 2);
    ASSERT_FALSE(taskReplies.empty());
    QListWidgetItem *ben = turns->item(1);
    const QPoint at = turns->visualItemRect(ben).center();

    // The first click; the tasks arrive; the second press reaches the list as a double click
    // only, as the window system delivers it.
    QTest::mouseClick(turns->viewport(), Qt::LeftButton, {}, at);
    TaskOut task;
    task.id = QStringLiteral("T1");
    task.title = QStringLiteral("Send notes");
    taskReplies.back()(std::vector<TaskOut>{task});
    QCoreApplication::processEvents();
    EXPECT_EQ(turns->item(1), ben) << "the same rows were made again";
    QMouseEvent twice(QEvent::MouseButtonDblClick, at, turns->viewport()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(turns->viewport(), &twice);
    QTest::mouseRelease(turns->viewport(), Qt::LeftButton, {}, at);
    QCoreApplication::processEvents();
    auto *editor = turns->findChild<QPlainTextEdit *>(QStringLiteral("meetings.transcript.editor.text"));
    ASSERT_NE(editor, nullptr) << "the double click was lost";
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("Hi"));

    // A changed transcript is drawn again, its editor with it.
    MeetingContent content;
    content.id = QStringLiteral("M2");
    content.transcript = QStringLiteral("**Ana** [0:01]: Hello there\n\n**Ben** [0:05]: Hi");
    const std::size_t fetched = b.fetches.size();
    b.page->detail().reload();
    ASSERT_EQ(b.fetches.size(), fetched + 1);
    b.fetches.back().second(content, nullptr);
    QCoreApplication::processEvents();
    ASSERT_EQ(turns->count(), 2);
    EXPECT_TRUE(turns->item(0)->text().contains(QStringLiteral("Hello there"))) << turns->item(0)->text().toStdString();
}

// A recorded transcript reads like the live one: "Transcript saved" above its search, each turn's
// text at 18 points rewrapping as the pane narrows, and the editor in the turn's own type.
TEST(MeetingsPage, ATranscriptsTurnsAreDrawnUnderItsStatus)
{
    PageBed b;
    b.page->resize(1200, 800);
    b.page->show();
    b.section->setMeetings({meeting(QStringLiteral("M2"), 800000000 - 3600)});
    b.state->setMeetingSelection(QStringLiteral("M2"));
    QCoreApplication::processEvents();
    ASSERT_FALSE(b.fetches.empty());
    MeetingContent content;
    content.id = QStringLiteral("M2");
    QString longText;
    for (int i = 0; i < 40; ++i)
        longText += QStringLiteral("agenda ");
    content.transcript = QStringLiteral("**Ana** [0:01]: ") + longText.trimmed() + QStringLiteral("\n\n**Ben** [0:05]: Hi");
    b.fetches.back().second(content, nullptr);
    b.page->detail().setPane(MeetingDetailModel::Pane::transcript);
    QCoreApplication::processEvents();
    auto *turns = b.page->findChild<QListWidget *>(QStringLiteral("meetings.transcript"));
    ASSERT_TRUE(turns && turns->isVisible() && turns->count() == 2);
    auto *status = b.page->findChild<transcript::MeetingTranscriptStatusView *>(QStringLiteral("ostrel.meeting.transcript.status.complete"));
    ASSERT_NE(status, nullptr);
    EXPECT_TRUE(status->isVisible());
    auto *search = b.page->findChild<QLineEdit *>(QStringLiteral("meetings.transcript.search"));
    EXPECT_LT(status->geometry().bottom(), search->geometry().top());
    EXPECT_EQ(status->accessibleName(), transcript::presentationTitle(transcript::MeetingTranscriptPresentation::complete));

    // The long turn wraps onto more lines, and so grows, when the list narrows.
    QListWidgetItem *ana = turns->item(0);
    EXPECT_EQ(ana->data(TranscriptTurnDelegate::speakerRole).toString(), QStringLiteral("Ana"));
    const int wide = turns->visualItemRect(ana).height();
    const int oneLine = turns->visualItemRect(turns->item(1)).height();
    EXPECT_GT(wide, oneLine);
    turns->resize(turns->width() / 2, turns->height());
    QCoreApplication::processEvents();
    EXPECT_TRUE(QTest::qWaitFor([&] { return turns->visualItemRect(ana).height() > wide; }, 2000))
        << wide << " " << turns->visualItemRect(ana).height();

    // The editor writes in the turn's type.
    b.page->transcript()->beginEditing(1);
    QCoreApplication::processEvents();
    auto *editor = turns->findChild<QPlainTextEdit *>(QStringLiteral("meetings.transcript.editor.text"));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->font().pointSizeF(), Typography::font(18).pointSizeF());
}

// Words the person corrects in the transcript are counted by the vocabulary's ledger; a term
// corrected twice becomes a suggestion.
TEST(MeetingsPage, CorrectedTranscriptWordsReachTheVocabularyLedger)
{
    PageBed b;
    auto *turns = b.openTranscript(QStringLiteral("**Ana** [0:01]: Thanks Jon for joining\n\n**Ben** [0:05]: Jon will send it"));
    ASSERT_TRUE(turns);
    ASSERT_EQ(turns->count(), 2);

    const auto correct = [&](int row, const QString &text) {
        turns->setCurrentRow(row);
        RowActionButton *pencil = b.page->turnEditButton();
        ASSERT_TRUE(pencil);
        pencil->click();
        QCoreApplication::processEvents();
        auto *editor = turns->findChild<QPlainTextEdit *>(QStringLiteral("meetings.transcript.editor.text"));
        auto *save = turns->findChild<QPushButton *>(QStringLiteral("meetings.transcript.editor.save"));
        ASSERT_TRUE(editor && save);
        editor->setPlainText(text);
        save->click();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    };
    correct(0, QStringLiteral("Thanks John for joining"));
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(b.corrections.ledger().suggestions(2, {}).empty()) << "once is not yet a suggestion";
    correct(1, QStringLiteral("John will send it"));
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(b.transcripts.size(), 2u);

    const std::vector<VocabCorrections::Suggestion> suggested = b.corrections.ledger().suggestions(2, {});
    ASSERT_EQ(suggested.size(), 1u);
    EXPECT_EQ(suggested.front().term, QStringLiteral("John"));
    EXPECT_EQ(suggested.front().count, 2);
    EXPECT_EQ(suggested.front().heardAs, QStringList{QStringLiteral("Jon")});
    // The ledger is kept in its file, not only in memory.
    EXPECT_EQ(VocabCorrectionStore(b.folder.path()).ledger(), b.corrections.ledger());
}

// A meeting opened while the service processed it: its transcript comes only with processing's
// end, which the list reports as a new status; the page reads the meeting again then.
TEST(MeetingsPage, AMeetingShownWhileProcessingIsReadAgainWhenItsStatusChanges)
{
    PageBed b;
    MeetingOut processing = meeting(QStringLiteral("M1"), 800000000 - 600);
    processing.status = MeetingStatus(QStringLiteral("processing"));
    b.section->setMeetings({processing});
    b.state->setMeetingSelection(QStringLiteral("M1"));
    QCoreApplication::processEvents();
    ASSERT_EQ(b.fetches.size(), 1u);
    MeetingContent content;
    content.id = QStringLiteral("M1");
    content.transcript = QString();
    b.fetches.back().second(content, nullptr);
    ASSERT_TRUE(b.page->transcript());
    EXPECT_TRUE(b.page->transcript()->turns().empty());

    // The list read again with the same status asks nothing more.
    b.section->setMeetings({processing});
    QCoreApplication::processEvents();
    EXPECT_EQ(b.fetches.size(), 1u);

    b.section->setMeetings({meeting(QStringLiteral("M1"), 800000000 - 600)});
    QCoreApplication::processEvents();
    ASSERT_EQ(b.fetches.size(), 2u) << "the processed meeting was not read again";
    EXPECT_EQ(b.fetches.back().first, QStringLiteral("M1"));
    content.transcript = QStringLiteral("**You** [0:01]: Shall we start?\n\n**Speaker 1** [0:04]: Yes.\n");
    b.fetches.back().second(content, nullptr);
    auto *turns = b.page->findChild<QListWidget *>(QStringLiteral("meetings.transcript"));
    ASSERT_EQ(turns->count(), 2);
    EXPECT_TRUE(turns->item(0)->text().startsWith(QStringLiteral("You")));
}

// The shown meeting is read again while the service finishes it (its new status, the timed
// reads): a turn being corrected keeps its editor and draft across a newer text that holds the
// turn unchanged, and a saved correction stays over a read that the service answered before it
// had the save.
TEST(MeetingsPage, ReadsOfAMeetingBeingFinishedKeepTheTurnBeingCorrected)
{
    std::deque<MeetingDetailModel::Reply> saveReplies;
    PageBed b([&](MeetingsPage::Services &p) {
        p.detail.saveTranscript = [&](const QString &, const QString &, MeetingDetailModel::Reply reply) {
            saveReplies.push_back(std::move(reply));
        };
    });
    b.page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(b.page.get()));
    MeetingOut processing = meeting(QStringLiteral("M1"), 800000000 - 600);
    processing.status = MeetingStatus(QStringLiteral("processing"));
    b.section->setMeetings({processing});
    b.state->setMeetingSelection(QStringLiteral("M1"));
    QCoreApplication::processEvents();
    ASSERT_EQ(b.fetches.size(), 1u);
    MeetingContent content;
    content.id = QStringLiteral("M1");
    const QString heard = QStringLiteral("**You** [0:01]: Shall we start\n\n**Speaker 1** [0:04]: Yes.\n");
    content.transcript = heard;
    b.fetches.back().second(content, nullptr);
    b.page->detail().setPane(MeetingDetailModel::Pane::transcript);
    QCoreApplication::processEvents();
    auto *turns = b.page->findChild<QListWidget *>(QStringLiteral("meetings.transcript"));
    ASSERT_TRUE(turns && turns->count() == 2);

    turns->setCurrentRow(0);
    b.page->turnEditButton()->click();
    QCoreApplication::processEvents();
    auto *editor = turns->findChild<QPlainTextEdit *>(QStringLiteral("meetings.transcript.editor.text"));
    ASSERT_TRUE(editor);
    editor->setPlainText(QStringLiteral("Shall we start?"));

    // Processing ends: the list's new status reads the meeting again; the service's text has the
    // far side's turn finished, the person's turn as it was.
    MeetingOut done = meeting(QStringLiteral("M1"), 800000000 - 600);
    done.hasNotes = true;
    b.section->setMeetings({done});
    QCoreApplication::processEvents();
    ASSERT_EQ(b.fetches.size(), 2u);
    content.transcript = QStringLiteral("**You** [0:01]: Shall we start\n\n**Speaker 1** [0:04]: Yes, let's.\n");
    b.fetches.back().second(content, nullptr);
    QCoreApplication::processEvents();
    ASSERT_EQ(b.page->transcript()->editingID(), std::optional<std::int64_t>(0)) << "the turn being corrected was closed";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    editor = turns->findChild<QPlainTextEdit *>(QStringLiteral("meetings.transcript.editor.text"));
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("Shall we start?"));
    EXPECT_TRUE(turns->item(1)->text().contains(QStringLiteral("Yes, let's.")));

    auto *save = turns->findChild<QPushButton *>(QStringLiteral("meetings.transcript.editor.save"));
    ASSERT_TRUE(save);
    save->click();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    ASSERT_EQ(saveReplies.size(), 1u);
    ASSERT_TRUE(turns->item(0)->text().contains(QStringLiteral("Shall we start?")));

    // A timed read answered with the text the service had before the save.
    Q_EMIT b.section->selectedContentDue(QStringLiteral("M1"));
    ASSERT_EQ(b.fetches.size(), 3u);
    b.fetches.back().second(content, nullptr);
    QCoreApplication::processEvents();
    EXPECT_TRUE(turns->item(0)->text().contains(QStringLiteral("Shall we start?"))) << turns->item(0)->text().toStdString();
    saveReplies.front()(nullptr);
    // The reassignment that follows builds on the correction.
    b.page->transcript()->reassign(1, QStringLiteral("Maria Silva"));
    QCoreApplication::processEvents();
    ASSERT_EQ(saveReplies.size(), 2u);
    EXPECT_TRUE(b.page->detail().content()->transcript->contains(QStringLiteral("**You** [0:01]: Shall we start?")))
        << b.page->detail().content()->transcript->toStdString();
}

// While the service works on a meeting its detail shows the stages as a checklist, following
// the list's reports, and none once the meeting is complete.
TEST(MeetingsPage, AMeetingBeingProcessedShowsItsStagesAsAChecklist)
{
    PageBed b;
    const auto stage = [](const char *name, const char *state) {
        StageOut r;
        r.stage = StageName(QString::fromLatin1(name));
        r.state = StageState(QString::fromLatin1(state));
        return r;
    };
    MeetingOut processing = meeting(QStringLiteral("M1"), 800000000 - 600);
    processing.status = MeetingStatus(QStringLiteral("queued"));
    b.section->setMeetings({processing});
    b.state->setMeetingSelection(QStringLiteral("M1"));
    QCoreApplication::processEvents();
    ASSERT_EQ(b.fetches.size(), 1u);
    MeetingContent content;
    content.id = QStringLiteral("M1");
    b.fetches.back().second(content, nullptr);

    auto *host = b.page->findChild<QWidget *>(QStringLiteral("meetings.detail.processing"));
    ASSERT_TRUE(host);
    const auto rowNames = [&] {
        QStringList out;
        for (const char *id : {"transcribe", "enhance", "write"})
            if (auto *row = host->findChild<QWidget *>(QStringLiteral("ostrel.pipeline.") + QString::fromLatin1(id)))
                out << row->accessibleName();
        return out;
    };
    const auto *notice = b.page->findChild<QLabel *>(QStringLiteral("meetings.detail.notice"));
    EXPECT_FALSE(host->isHidden());
    EXPECT_EQ(rowNames(), (QStringList{QStringLiteral("Transcribing, in progress"), QStringLiteral("Writing notes, in progress"),
                                       QStringLiteral("Finalizing, in progress")}));
    EXPECT_TRUE(notice->isHidden()) << notice->text().toStdString();
    const auto readyShown = [&] {
        auto *ready = host->findChild<QLabel *>(QStringLiteral("ostrel.pipeline.transcriptReady"));
        return ready && !ready->isHidden();
    };
    EXPECT_FALSE(readyShown()) << "no transcript yet";

    // The list reports the next stage running; a transcript already there is said to be ready.
    processing.status = MeetingStatus(QStringLiteral("processing"));
    processing.stages = {stage("transcribe", "succeeded"), stage("enhance", "running")};
    b.section->setMeetings({processing});
    QCoreApplication::processEvents();
    ASSERT_EQ(b.fetches.size(), 2u) << "a new status reads the meeting again";
    content.transcript = QStringLiteral("**Ana** [0:01]: Hello");
    b.fetches.back().second(content, nullptr);
    EXPECT_FALSE(host->isHidden());
    EXPECT_TRUE(readyShown());
    EXPECT_EQ(rowNames(), (QStringList{QStringLiteral("Transcribing, done"), QStringLiteral("Writing notes, in progress"),
                                       QStringLiteral("Finalizing, in progress")}));
    auto *running = host->findChild<QWidget *>(QStringLiteral("ostrel.pipeline.enhance"));
    ASSERT_TRUE(running);
    const auto visibleText = [](QWidget *row) {
        for (QLabel *label : row->findChildren<QLabel *>())
            if (!label->text().isEmpty() && !label->isHidden())
                return label->text();
        return QString();
    };
    EXPECT_EQ(visibleText(running), QStringLiteral("Writing notes…")) << "a running stage keeps its ellipsis";
    QWidget *spinner = running->findChild<DelayedProgressView *>();
    ASSERT_TRUE(spinner && !spinner->isHidden());

    // The next stage: the rows change in place, the one still running keeps its spinner.
    processing.stages = {stage("transcribe", "succeeded"), stage("enhance", "running"), stage("write", "running")};
    b.section->setMeetings({processing});
    QCoreApplication::processEvents();
    if (b.fetches.size() > 2)
        b.fetches.back().second(content, nullptr);
    ASSERT_EQ(host->findChild<QWidget *>(QStringLiteral("ostrel.pipeline.enhance")), running);
    ASSERT_EQ(running->findChild<DelayedProgressView *>(), spinner);
    EXPECT_FALSE(spinner->isHidden());

    const int before = int(b.fetches.size());
    b.section->setMeetings({meeting(QStringLiteral("M1"), 800000000 - 600)});
    QCoreApplication::processEvents();
    ASSERT_EQ(int(b.fetches.size()), before + 1);
    b.fetches.back().second(content, nullptr);
    EXPECT_TRUE(host->isHidden());
}

// The Notes and Transcript tabs are there only for a meeting with a transcript: without one the
// meeting opens on its notes, whichever pane was asked for, and a meeting still being processed
// shows its stages there.
TEST(MeetingsPage, OnlyAMeetingWithATranscriptHasTabsAndOneWithoutOpensOnItsNotes)
{
    const struct {
        const char *name;
        std::optional<QString> transcript;
        bool has;
    } transcripts[] = {
        {"absent", std::nullopt, false},
        {"white space", QStringLiteral(" \n\t\u00a0"), false},
        {"present", QStringLiteral("**Ana** [0:01]: Hello"), true},
    };
    for (const auto &t : transcripts)
        for (const bool inProgress : {false, true}) {
            SCOPED_TRACE(std::string(t.name) + (inProgress ? ", queued" : ", complete"));
            PageBed b;
            b.page->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(b.page.get()));
            MeetingOut m = meeting(QStringLiteral("M1"), 800000000 - 600);
            if (inProgress)
                m.status = MeetingStatus(QStringLiteral("queued"));
            b.section->setMeetings({m});
            b.state->setMeetingSelection(QStringLiteral("M1"));
            QCoreApplication::processEvents();
            ASSERT_EQ(b.fetches.size(), 1u);
            // Asked for before the meeting is read, as a cited turn or a capture's jump does.
            b.page->detail().setPane(MeetingDetailModel::Pane::transcript);
            MeetingContent content;
            content.id = QStringLiteral("M1");
            content.transcript = t.transcript;
            b.fetches.back().second(content, nullptr);
            QCoreApplication::processEvents();

            auto *tabs = b.page->findChild<QWidget *>(QStringLiteral("meetings.detail.tabs"));
            auto *stages = b.page->findChild<QWidget *>(QStringLiteral("meetings.detail.processing"));
            ASSERT_TRUE(tabs && stages);
            EXPECT_EQ(tabs->isVisible(), t.has);
            EXPECT_EQ(b.page->detail().pane(), t.has ? MeetingDetailModel::Pane::transcript : MeetingDetailModel::Pane::notes);
            if (!t.has)
                EXPECT_EQ(stages->isVisible(), inProgress) << "the stages stay within reach on the notes";
            b.page->detail().setPane(MeetingDetailModel::Pane::notes);
            EXPECT_EQ(stages->isVisible(), inProgress);
        }
}

// A transcript that goes away on a later read takes the tabs with it and brings the reader back
// to the notes; one that comes back brings the tabs back.
TEST(MeetingsPage, ATranscriptThatGoesAwayReturnsTheMeetingToItsNotes)
{
    PageBed b;
    b.page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(b.page.get()));
    b.openTranscript(QStringLiteral("**Ana** [0:01]: Hello"), MeetingDetailModel::Pane::transcript);
    auto *tabs = b.page->findChild<QWidget *>(QStringLiteral("meetings.detail.tabs"));
    ASSERT_TRUE(tabs);
    ASSERT_TRUE(tabs->isVisible());
    ASSERT_EQ(b.page->detail().pane(), MeetingDetailModel::Pane::transcript);

    MeetingContent content;
    content.id = QStringLiteral("M2");
    content.transcript = QStringLiteral("  \n");
    b.page->detail().reload();
    QCoreApplication::processEvents();
    ASSERT_FALSE(b.fetches.empty());
    b.fetches.back().second(content, nullptr);
    QCoreApplication::processEvents();
    EXPECT_FALSE(tabs->isVisible());
    EXPECT_EQ(b.page->detail().pane(), MeetingDetailModel::Pane::notes);

    const std::size_t reads = b.fetches.size();
    content.transcript = QStringLiteral("**Ana** [0:01]: Hello again");
    b.page->detail().reload();
    QCoreApplication::processEvents();
    ASSERT_EQ(b.fetches.size(), reads + 1);
    b.fetches.back().second(content, nullptr);
    QCoreApplication::processEvents();
    EXPECT_TRUE(tabs->isVisible());
    EXPECT_EQ(b.page->detail().pane(), MeetingDetailModel::Pane::notes) << "the notes stay until a tab is chosen";
}

// Notes written before and being written again stay under an "Updating…" banner instead of the
// stages; the banner goes when processing ends.
TEST(MeetingsPage, AMeetingWithNotesBeingProcessedAgainShowsUpdating)
{
    PageBed b;
    MeetingOut again = meeting(QStringLiteral("M1"), 800000000 - 600);
    again.status = MeetingStatus(QStringLiteral("processing"));
    b.section->setMeetings({again});
    b.page->show();
    b.state->setMeetingSelection(QStringLiteral("M1"));
    QCoreApplication::processEvents();
    ASSERT_FALSE(b.fetches.empty());
    MeetingContent content;
    content.id = QStringLiteral("M1");
    content.notes = QStringLiteral("## Decisions\n- Ship on Friday");
    b.fetches.back().second(content, nullptr);
    auto *banner = b.page->findChild<QWidget *>(QStringLiteral("meetings.detail.updating"));
    auto *stages = b.page->findChild<QWidget *>(QStringLiteral("meetings.detail.processing"));
    ASSERT_TRUE(banner && stages);
    EXPECT_TRUE(banner->isVisible());
    EXPECT_TRUE(stages->isHidden());
    EXPECT_EQ(b.page->findChild<QPlainTextEdit *>(QStringLiteral("meetings.detail.summary"))->toPlainText(), content.notes);

    b.section->setMeetings({meeting(QStringLiteral("M1"), 800000000 - 600)});
    QCoreApplication::processEvents();
    b.fetches.back().second(content, nullptr);
    EXPECT_FALSE(banner->isVisible());
    EXPECT_TRUE(stages->isHidden());
}

// The reader of a transcript that was ready before the notes were written stays on the turn
// they point at when processing ends: nothing above the transcript comes or goes.
TEST(MeetingsPage, TheTranscriptStaysPutWhenProcessingEnds)
{
    PageBed b;
    b.page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(b.page.get()));
    MeetingOut processing = meeting(QStringLiteral("M1"), 800000000 - 600);
    processing.status = MeetingStatus(QStringLiteral("processing"));
    b.section->setMeetings({processing});
    b.state->setMeetingSelection(QStringLiteral("M1"));
    QCoreApplication::processEvents();
    ASSERT_EQ(b.fetches.size(), 1u);
    MeetingContent content;
    content.id = QStringLiteral("M1");
    content.transcript = QStringLiteral("**You** [0:01]: Hello\n\n**Ana** [0:05]: Hi there");
    b.fetches.back().second(content, nullptr);
    b.page->detail().setPane(MeetingDetailModel::Pane::transcript);
    QCoreApplication::processEvents();
    auto *turns = b.page->findChild<QListWidget *>(QStringLiteral("meetings.transcript"));
    ASSERT_TRUE(turns && turns->isVisible() && turns->count() >= 2);
    QCoreApplication::processEvents();
    const QPoint at = turns->viewport()->mapTo(b.page.get(), turns->visualItemRect(turns->item(0)).center());

    b.section->setMeetings({meeting(QStringLiteral("M1"), 800000000 - 600)});
    QCoreApplication::processEvents();
    ASSERT_EQ(b.fetches.size(), 2u);
    b.fetches.back().second(content, nullptr);
    QCoreApplication::processEvents();
    ASSERT_TRUE(turns->isVisible() && turns->count() >= 2);
    EXPECT_EQ(turns->viewport()->mapTo(b.page.get(), turns->visualItemRect(turns->item(0)).center()), at);
}

TEST(MeetingsPage, RowCommandsArchiveExportAndDelete)
{
    PageBed b;
    b.section->setMeetings({meeting(QStringLiteral("M1"), 800000000 - 60), meeting(QStringLiteral("M2"), 800000000 - 120)});
    b.page->exportMeeting(QStringLiteral("M1"));
    ASSERT_EQ(b.delivered.size(), 1u);
    EXPECT_EQ(b.delivered.front(), std::make_pair(QStringLiteral("# Meeting M1\n\n"), true));
    EXPECT_EQ(b.offeredNames, std::vector<QString>{QStringLiteral("Meeting M1.md")}) << "one meeting is offered under its title";

    b.page->toggleArchived(QStringLiteral("M2"));
    ASSERT_EQ(b.changes.size(), 1u);
    EXPECT_EQ(std::get<0>(b.changes.front()), QStringLiteral("M2"));
    EXPECT_EQ(std::get<1>(b.changes.front()).value(QStringLiteral("archived")), QVariant(true));
    std::get<2>(b.changes.front())({});
    b.changes.clear();
    EXPECT_EQ(b.rowTexts().filter(QStringLiteral("Meeting M2")).size(), 0);

    b.page->deleteMeeting(QStringLiteral("M1"));
    ASSERT_EQ(b.changes.size(), 1u);
    EXPECT_EQ(std::get<1>(b.changes.front()), (QVariantMap{{QStringLiteral("action"), QStringLiteral("delete")}}));
    std::get<2>(b.changes.front())({});
    b.changes.clear();

    // A meeting the page does not know (the list empty offline, say) is refused out loud.
    ASSERT_FALSE(b.section->selectionActionError());
    b.page->toggleArchived(QStringLiteral("M9"));
    EXPECT_TRUE(b.changes.empty());
    EXPECT_TRUE(b.section->selectionActionError());
    auto *dialog = b.page->findChild<AppDialogPresentation *>();
    ASSERT_TRUE(dialog && dialog->isVisible()) << "the failure is shown";
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Couldn\u2019t finish the selection action. Try again."));
    auto *close = dialog->findChild<DialogActionButton *>();
    ASSERT_TRUE(close);
    EXPECT_EQ(close->text(), QStringLiteral("Close"));
    QTest::mouseClick(close, Qt::LeftButton);
    QTest::qWait(20);
    EXPECT_FALSE(b.section->selectionActionError());
}

TEST(MeetingsPage, TheRecordingModeShowsTheCaptureDocument)
{
    PageBed b;
    EXPECT_NE(b.page->shownDetail(), b.page->captureDocument());
    b.section->setMode(MeetingsSection::DetailMode::recording);
    EXPECT_EQ(b.page->shownDetail(), b.page->captureDocument());
    b.section->setMode(MeetingsSection::DetailMode::meeting);
    EXPECT_NE(b.page->shownDetail(), b.page->captureDocument());
}

// A recording starts with an older meeting chosen: the list marks no meeting while the capture
// shows, and a tap on that meeting's row opens it at once.
TEST(MeetingsPage, DuringARecordingNoMeetingRowIsCurrentAndATapOnTheChosenOneOpensIt)
{
    PageBed b;
    b.page->show();
    b.section->setMeetings({meeting(QStringLiteral("M1"), 800000000 - 3600), meeting(QStringLiteral("M2"), 800000000 - 7200)});
    b.state->setMeetingSelection(QStringLiteral("M1"));
    QCoreApplication::processEvents();
    ASSERT_EQ(b.page->list()->currentItem(), b.row(QStringLiteral("Meeting M1")));

    b.section->setMode(MeetingsSection::DetailMode::recording);
    // The list is made again while the capture shows, as a reload after the phase change does.
    b.section->setMeetings({meeting(QStringLiteral("M1"), 800000000 - 3600), meeting(QStringLiteral("M2"), 800000000 - 7200)});
    QCoreApplication::processEvents();
    EXPECT_EQ(b.page->shownDetail(), b.page->captureDocument());
    EXPECT_EQ(b.page->list()->currentItem(), nullptr);

    QListWidgetItem *chosen = b.row(QStringLiteral("Meeting M1"));
    ASSERT_TRUE(chosen);
    QTest::mouseClick(b.page->list()->viewport(), Qt::LeftButton, {}, b.page->list()->visualItemRect(chosen).center());
    QCoreApplication::processEvents();
    EXPECT_EQ(b.section->mode(), MeetingsSection::DetailMode::meeting);
    EXPECT_NE(b.page->shownDetail(), b.page->captureDocument());
    EXPECT_EQ(b.state->meetingsPlace().meeting, QStringLiteral("M1"));
    EXPECT_EQ(b.page->list()->currentItem(), b.row(QStringLiteral("Meeting M1")));
}

// A recording started from the list: the capture's meeting joins the list while no row is
// current. Focus coming back to the list (the consent sheet closing, the disabled Take notes
// handing it on) keeps the recording shown; the capture's own row opens the recording too.
TEST(MeetingsPage, FocusEnteringTheListKeepsTheRecordingAndItsRowOpensIt)
{
    PageBed b;
    b.page->show();
    b.section->setMeetings({meeting(QStringLiteral("M1"), 800000000 - 3600)});
    b.state->setMeetingSelection(QStringLiteral("M1"));
    QCoreApplication::processEvents();

    b.section->showRecording();
    b.section->captureStartingChanged(true);
    // The capture's meeting is made, and the list read again, before the start ends.
    b.section->setMeetings({meeting(QStringLiteral("NEW"), 800000000 - 60), meeting(QStringLiteral("M1"), 800000000 - 3600)});
    b.capture.phase = MeetingsSection::CaptureSnapshot::Phase::active;
    b.capture.busy = true;
    b.capture.currentJobID = QStringLiteral("job-1");
    b.capture.currentJobMeetingID = QStringLiteral("NEW");
    b.section->captureStartingChanged(false);
    QCoreApplication::processEvents();
    ASSERT_EQ(b.page->shownDetail(), b.page->captureDocument());
    ASSERT_EQ(b.page->list()->currentItem(), nullptr);

    for (const Qt::FocusReason reason : {Qt::ActiveWindowFocusReason, Qt::TabFocusReason, Qt::OtherFocusReason}) {
        SCOPED_TRACE(int(reason));
        b.page->list()->clearFocus();
        b.page->list()->setCurrentItem(nullptr);
        QFocusEvent in(QEvent::FocusIn, reason);
        QCoreApplication::sendEvent(b.page->list(), &in);
        QCoreApplication::processEvents();
        EXPECT_EQ(b.section->mode(), MeetingsSection::DetailMode::recording);
        EXPECT_EQ(b.page->shownDetail(), b.page->captureDocument());
        EXPECT_EQ(b.state->meetingsPlace().meeting, QStringLiteral("M1"));
    }

    // The recorded meeting's row keeps the recording; another row opens its meeting.
    for (const auto &[title, id, recording] : {std::tuple{"Meeting NEW", "NEW", true}, std::tuple{"Meeting M1", "M1", false}}) {
        SCOPED_TRACE(title);
        QListWidgetItem *row = b.row(QString::fromLatin1(title));
        ASSERT_TRUE(row);
        QTest::mouseClick(b.page->list()->viewport(), Qt::LeftButton, {}, b.page->list()->visualItemRect(row).center());
        QCoreApplication::processEvents();
        EXPECT_EQ(b.state->meetingsPlace().meeting, QString::fromLatin1(id));
        EXPECT_EQ(b.section->mode() == MeetingsSection::DetailMode::recording, recording);
        EXPECT_EQ(b.page->shownDetail() == b.page->captureDocument(), recording);
    }
}

// Up and down walk the meeting rows past their day headers; focus alone chooses nothing, so
// from no selection up picks the last row and down the first; Return does nothing.
TEST(MeetingsPage, ArrowKeysWalkTheMeetingRowsFromNoSelectionAndReturnDoesNothing)
{
    for (const auto &[key, first] : {std::pair{Qt::Key_Up, "M3"}, std::pair{Qt::Key_Down, "M1"}}) {
        SCOPED_TRACE(first);
        PageBed b;
        b.page->show();
        b.section->setMeetings({meeting(QStringLiteral("M1"), 800000000 - 3600), meeting(QStringLiteral("M2"), 800000000 - 3 * 86400),
                                meeting(QStringLiteral("M3"), 800000000 - 5 * 86400)});
        QCoreApplication::processEvents();
        ASSERT_EQ(b.state->meetingsPlace().meeting, std::nullopt);
        QListWidget *list = b.page->list();
        list->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        ASSERT_TRUE(list->hasFocus());
        EXPECT_EQ(b.state->meetingsPlace().meeting, std::nullopt) << "focus alone opens no meeting";
        EXPECT_EQ(list->currentItem(), nullptr);

        QTest::keyClick(list, key);
        QCoreApplication::processEvents();
        EXPECT_EQ(b.state->meetingsPlace().meeting, QString::fromLatin1(first));
        EXPECT_EQ(list->currentItem(), b.row(QStringLiteral("Meeting ") + QString::fromLatin1(first)));

        // On over the day header between the rows, held at the far end, and back.
        const Qt::Key back = key == Qt::Key_Up ? Qt::Key_Down : Qt::Key_Up;
        const QString next = QStringLiteral("M2");
        QTest::keyClick(list, key);
        QCoreApplication::processEvents();
        EXPECT_EQ(b.state->meetingsPlace().meeting, next);
        QTest::keyClick(list, key);
        QTest::keyClick(list, key);
        QCoreApplication::processEvents();
        const QString end = key == Qt::Key_Up ? QStringLiteral("M1") : QStringLiteral("M3");
        EXPECT_EQ(b.state->meetingsPlace().meeting, end) << "no wrap-around";
        QTest::keyClick(list, back);
        QCoreApplication::processEvents();
        EXPECT_EQ(b.state->meetingsPlace().meeting, next);

        const std::size_t fetched = b.fetches.size();
        QTest::keyClick(list, Qt::Key_Return);
        QCoreApplication::processEvents();
        EXPECT_EQ(b.state->meetingsPlace().meeting, next);
        EXPECT_EQ(b.fetches.size(), fetched);
        EXPECT_EQ(b.section->mode(), MeetingsSection::DetailMode::meeting);
    }
}

TEST(MeetingsPage, ALongSidewaysSwipeOnARowArchivesIt)
{
    PageBed b;
    b.section->setMeetings({meeting(QStringLiteral("M1"), 800000000 - 60), meeting(QStringLiteral("M2"), 800000000 - 120)});
    b.page->show();
    QListWidgetItem *row = b.row(QStringLiteral("Meeting M1"));
    ASSERT_TRUE(row);
    const QPointF at = b.page->list()->visualItemRect(row).center();
    const auto swipe = [&](int dx, int dy) {
        QWheelEvent wheel(at, b.page->list()->viewport()->mapToGlobal(at), QPoint(dx, dy), QPoint(dx, dy), Qt::NoButton, Qt::NoModifier,
                          Qt::ScrollUpdate, false);
        QCoreApplication::sendEvent(b.page->list()->viewport(), &wheel);
    };
    swipe(0, -400);   // scrolling down the list archives nothing
    swipe(-100, 0);
    QCoreApplication::processEvents();
    EXPECT_TRUE(b.changes.empty());
    swipe(-200, 0);
    QCoreApplication::processEvents();
    ASSERT_EQ(b.changes.size(), 1u);
    EXPECT_EQ(std::get<0>(b.changes.front()), QStringLiteral("M1"));
    EXPECT_EQ(std::get<1>(b.changes.front()).value(QStringLiteral("action")), QVariant(QStringLiteral("archive")));
}

namespace {

QByteArray browseItem(int id, double start, const char *extra)
{
    return QStringLiteral(R"({"id":%1,"source_id":1,"uid":"u%1","title":"Planning %1","starts_at":"%2","ends_at":"%3"%4})")
        .arg(id)
        .arg(UpcomingEvent::wireDate(Date(start)), UpcomingEvent::wireDate(Date(start + 1800)), QString::fromLatin1(extra))
        .toUtf8();
}

} // namespace

// The week's events and a series from the calendar store: the sidebar lists the series, the
// upcoming list groups events by day without markers, a series shows coming, running and past
// rows with "more" rows, and "Take notes" starts a capture for the shown event.
TEST(MeetingsPage, UpcomingEventsAndSeriesTimeline)
{
    PageBed b;
    ReadCache cache(b.folder.path());
    const double now = 800000000;
    const char *series = "11111111-2222-3333-4444-555555555555";
    QByteArray items;
    // Weekly occurrences: 20 coming, one running; and a marker.
    for (int i = 0; i < 21; ++i) {
        const QByteArray extra = QStringLiteral(R"(,"occurrence_id":"%1","series_id":"%2","identity_resolution":"resolved")")
                                     .arg(QUuid::createUuid().toString(QUuid::WithoutBraces), QString::fromLatin1(series))
                                     .toUtf8();
        items += browseItem(i + 1, now - 600 + 3600.0 * 7 * i, extra.constData()) + ",";
    }
    // An all-day entry of the series is never one of its occurrences.
    const QByteArray allDay = QStringLiteral(R"(,"title":"Offsite","is_all_day":true,"series_id":"%1","identity_resolution":"resolved")")
                                  .arg(QString::fromLatin1(series))
                                  .toUtf8();
    items += browseItem(98, now + 86400, allDay.constData()) + ",";
    items += browseItem(99, now + 7200, R"(,"title":"OOO")");
    // The calendar the occurrences come from is on: a series shows only counting calendars' events.
    const QByteArray body = "{\"items\":[" + items + "],\"series\":[{\"id\":\"" + series +
                            "\",\"title\":\"Weekly planning\"}],\"sources\":[{\"id\":1,\"name\":\"Work\",\"enabled\":true,"
                            "\"availability\":\"available\",\"sync_state\":\"ok\"}],\"connections\":[]}";
    UpcomingMeetingStore store(
        cache, [] { return QStringLiteral("https://one.example"); }, [now] { return Date(now); }, {}, {},
        [body](Date, Date, std::optional<QString>) -> QCoro::Task<QByteArray> { co_return body; });
    store.setOwner(QStringLiteral("U1"));
    runTask(store.load());

    MeetingsPage::Services p;
    p.now = [now] { return Date(now); };
    p.chatArchive = &b.chats;
    p.upcoming = &store;
    std::vector<UpcomingEvent> started;
    p.takeNotesFor = [&](const UpcomingEvent &e) { started.push_back(e); };
    std::function<void()> sessionChanged;
    p.observeSession = [&sessionChanged](QObject *, std::function<void()> changed) { sessionChanged = std::move(changed); };
    std::vector<app::Job> jobs;
    p.captureJobs = [&jobs] { return jobs; };
    p.serverIdentity = [] { return QStringLiteral("https://one.example"); };
    p.accountEmail = [] { return std::optional<QString>(QStringLiteral("u1@example.com")); };
    b.page = std::make_unique<MeetingsPage>(*b.section, p);

    QListWidget *collections = b.page->findChild<QListWidget *>(QStringLiteral("meetings.collections"));
    ASSERT_TRUE(collections);
    QStringList names;
    for (int i = 0; i < collections->count(); ++i)
        names << collections->item(i)->text();
    EXPECT_EQ(names, QStringList({"Past meetings", "Upcoming meetings", "Archived", "Recurring meetings", "Weekly planning"}));

    MeetingsCollection upcoming;
    upcoming.kind = MeetingsCollection::Kind::upcoming;
    b.section->setMeetingCollection(upcoming, false);
    QCoreApplication::processEvents();
    const QStringList rows = b.rowTexts();
    EXPECT_FALSE(rows.contains(QStringLiteral("OOO")));
    EXPECT_TRUE(rows.contains(QStringLiteral("Planning 1")));
    EXPECT_EQ(rows.front(), QStringLiteral("Sat, May 9"));
    // A clicked event shows; "Take notes" starts a capture for it.
    QListWidgetItem *first = b.row(QStringLiteral("Planning 1"));
    ASSERT_TRUE(first);
    // An event's row is the timeline's two-line text under the day's heading.
    EXPECT_EQ(b.page->list()->item(0)->data(ListCardDelegate::dayHeadingRole).toString(), QStringLiteral("Sat, May 9"));
    EXPECT_TRUE(first->data(ListCardDelegate::compactRole).toBool());
    EXPECT_EQ(first->data(ListCardDelegate::titleRole).toString(), QStringLiteral("Planning 1"));
    EXPECT_FALSE(first->data(ListCardDelegate::timeRole).toString().isEmpty());
    Q_EMIT b.page->list()->itemClicked(first);
    QCoreApplication::processEvents();
    ASSERT_TRUE(b.state->meetingsPlace().upcoming);
    auto *take = b.page->findChild<QPushButton *>(QStringLiteral("ostrel.meeting.upcoming.take-notes"));
    ASSERT_TRUE(take);
    take->click();
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started.front().id(), *b.state->meetingsPlace().upcoming);
    // Once that recording has ended and reached the service, the shown event offers its meeting.
    app::Job recorded;
    recorded.serverMeetingID = QStringLiteral("M-recorded");
    recorded.audioAccountIdentity = QStringLiteral("u1@example.com");
    recorded.audioServerIdentity = QStringLiteral("https://one.example");
    recorded.endedAt = Date(now);
    app::CaptureSelection selection;
    selection.selection = QStringLiteral("selected");
    selection.occurrenceID = started.front().occurrenceID->toString(QUuid::WithoutBraces);
    recorded.captureSelection = selection;
    jobs.push_back(recorded);
    ASSERT_TRUE(sessionChanged);
    sessionChanged();
    EXPECT_EQ(take->text(), QStringLiteral("View meeting"));

    MeetingsCollection weekly;
    weekly.kind = MeetingsCollection::Kind::series;
    weekly.id = QString::fromLatin1(series).toUpper();
    b.section->setMeetingCollection(weekly, false);
    b.section->setMeetings({meeting(QStringLiteral("M1"), now - 7 * 86400)});
    QCoreApplication::processEvents();
    // The series shows in its timeline: the soonest coming occurrences, the running one, the past.
    MeetingRecurringTimelineList *timeline = b.page->timeline();
    ASSERT_TRUE(timeline);
    EXPECT_FALSE(b.page->list()->isVisibleTo(b.page.get()));
    EXPECT_TRUE(timeline->isVisibleTo(b.page.get()));
    const auto titles = [](const std::vector<MeetingRecurringTimeline::Row> &rows) {
        QStringList out;
        for (const auto &row : rows)
            out << (row.isEvent() ? row.event().title : row.session().title);
        return out;
    };
    EXPECT_EQ(titles(timeline->inProgressRows()), QStringList({"Planning 1"}));
    EXPECT_EQ(titles(timeline->pastRows()), QStringList({"Meeting M1"}));
    for (const auto &row : timeline->input().timeline.upcoming)
        EXPECT_NE(row.isEvent() ? row.event().title : QString(), QStringLiteral("Offsite"));
    // A recorded meeting's row is the compact row text: its start beside the title, no day.
    {
        QWidget *saved = timeline->pastScrollArea()->widget()->findChild<QWidget *>(QStringLiteral("meeting:M1"));
        ASSERT_TRUE(saved);
        auto *text = saved->findChild<MeetingListText *>();
        ASSERT_TRUE(text);
        EXPECT_EQ(text->titleLabel()->accessibleName(), QStringLiteral("Meeting M1"));
        EXPECT_EQ(text->titleLabel()->font().pointSizeF(), Typography::font(MeetingListText::kTitlePointSize).pointSizeF());
        EXPECT_FALSE(text->timeLabel()->text().isEmpty());
        EXPECT_FALSE(text->timeLabel()->text().contains(QStringLiteral("May")));
    }
    // Five shown: days newest first, each day earliest first, so the soonest day is at the bottom.
    EXPECT_EQ(titles(timeline->upcomingRows()), QStringList({"Planning 4", "Planning 5", "Planning 6", "Planning 2", "Planning 3"}));
    const std::size_t coming = timeline->input().timeline.upcoming.size();
    ASSERT_GT(coming, 5u);

    // A wheel turn up at the top of the coming rows shows those already read, once a turn.
    b.page->show();
    QScrollArea *area = timeline->upcomingScrollArea();
    QCoreApplication::processEvents();
    // Shown scrolled to the bottom, where the soonest are.
    EXPECT_EQ(area->verticalScrollBar()->value(), area->verticalScrollBar()->maximum());
    EXPECT_GT(area->verticalScrollBar()->maximum(), 0);
    const auto wheelUp = [&] {
        area->verticalScrollBar()->setValue(0);
        QWheelEvent wheel(QPointF(20, 20), QPointF(20, 20), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(area->viewport(), &wheel);
        QCoreApplication::processEvents();
    };
    wheelUp();
    EXPECT_EQ(timeline->upcomingRows().size(), std::min<std::size_t>(coming, 20));
    wheelUp();
    EXPECT_EQ(timeline->upcomingRows().size(), std::min<std::size_t>(coming, 20));

    // A clicked occurrence of the series shows its detail.
    QWidget *row = area->widget()->findChild<QWidget *>(timeline->upcomingRows().back().id());
    ASSERT_TRUE(row);
    auto *pill = row->findChild<RowPillWidget *>();
    ASSERT_TRUE(pill);
    // The rows take no focus: the click gives it to the timeline, never to the hidden plain list,
    // so Up and Down go on from the clicked row.
    QApplication::setActiveWindow(b.page.get());
    collections->setFocus();
    ASSERT_TRUE(collections->hasFocus());
    QTest::mouseClick(pill, Qt::LeftButton, Qt::NoModifier, pill->rect().center());
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(b.state->meetingsPlace().upcoming, timeline->upcomingRows().back().event().id());
    EXPECT_TRUE(timeline->hasFocus());
    const QStringList keyRows = timeline->keyboardRowIDs();
    const auto clicked = keyRows.indexOf(QStringLiteral("event:") + timeline->upcomingRows().back().event().id());
    ASSERT_GT(clicked, 0);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(QStringLiteral("event:") + b.state->meetingsPlace().upcoming.value_or(QString()), keyRows.at(clicked - 1));
    // A recorded meeting's row hands the focus on the same way.
    collections->setFocus();
    QWidget *savedRow = timeline->pastScrollArea()->widget()->findChild<QWidget *>(QStringLiteral("meeting:M1"));
    ASSERT_TRUE(savedRow);
    QTest::mouseClick(savedRow, Qt::LeftButton, Qt::NoModifier, savedRow->rect().center());
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(b.state->meetingsPlace().meeting, QStringLiteral("M1"));
    EXPECT_TRUE(timeline->hasFocus());
    // Select All in a series: the timeline takes the keys, so Escape reaches the selection.
    collections->setFocus();
    b.page->selectAllRows();
    EXPECT_TRUE(timeline->hasFocus());

    // Back to the week's list: the plain list shows again.
    MeetingsCollection upcomingOnly;
    upcomingOnly.kind = MeetingsCollection::Kind::upcoming;
    b.section->setMeetingCollection(upcomingOnly, false);
    QCoreApplication::processEvents();
    EXPECT_TRUE(b.page->list()->isVisibleTo(b.page.get()));
    EXPECT_FALSE(timeline->isVisibleTo(b.page.get()));
}

// The upcoming list shows 20 events, then "Load more upcoming meetings": 15 more from what the
// store holds, and once all show, the store's next page first while it has one.
TEST(MeetingsPage, TheUpcomingListGrowsByFifteenAndReadsTheNextPageWhenAllShow)
{
    PageBed b;
    ReadCache cache(b.folder.path());
    const double now = 800000000;
    QByteArray first, second;
    for (int i = 1; i <= 25; ++i)
        first += (i > 1 ? "," : "") + browseItem(i, now + 3600 * i, "");
    for (int i = 26; i <= 60; ++i)
        second += (i > 26 ? "," : "") + browseItem(i, now + 3600 * i, "");
    auto asked = std::make_shared<QStringList>();
    auto store = std::unique_ptr<UpcomingMeetingStore>(new UpcomingMeetingStore(
        cache, [] { return QStringLiteral("https://one.example"); }, [now] { return Date(now); }, {}, {},
        [first, second, asked](Date, Date, std::optional<QString> cursor) -> QCoro::Task<QByteArray> {
            *asked << cursor.value_or(QStringLiteral("-"));
            if (!cursor)
                co_return "{\"items\":[" + first + "],\"next_cursor\":\"c2\",\"series\":[],\"sources\":[],\"connections\":[]}";
            co_return "{\"items\":[" + second + "],\"series\":[],\"sources\":[],\"connections\":[]}";
        }));
    store->setOwner(QStringLiteral("U1"));
    runTask(store->load());
    MeetingsPage::Services p;
    p.now = [now] { return Date(now); };
    p.chatArchive = &b.chats;
    p.upcoming = store.get();
    b.page = std::make_unique<MeetingsPage>(*b.section, p);
    MeetingsCollection upcoming;
    upcoming.kind = MeetingsCollection::Kind::upcoming;
    b.section->setMeetingCollection(upcoming, false);
    QCoreApplication::processEvents();
    const auto events = [&] {
        int n = 0;
        for (const QString &text : b.rowTexts())
            n += text.startsWith(QStringLiteral("Planning "));
        return n;
    };
    const auto more = [&] { return b.page->findChild<LoadMoreRow *>(QStringLiteral("meetings.list.loadMoreUpcoming")); };
    ASSERT_EQ(events(), 20);
    ASSERT_TRUE(more());
    EXPECT_EQ(more()->text(), QStringLiteral("Load more upcoming meetings"));
    more()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return events() == 25; }, 3000));
    EXPECT_EQ(*asked, QStringList{QStringLiteral("-")}) << "the held events showed without asking";
    ASSERT_TRUE(more()) << "the store still has a next page";
    more()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return events() == 50; }, 3000));
    EXPECT_EQ(*asked, (QStringList{QStringLiteral("-"), QStringLiteral("c2")}));
    ASSERT_TRUE(more()) << "10 more are held";
    more()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return events() == 60; }, 3000));
    EXPECT_FALSE(more()) << "everything shows and no page is left";
    // Choosing the collection again starts at 20.
    b.section->setMeetingCollection(MeetingsCollection{}, false);
    b.section->setMeetingCollection(upcoming, false);
    QCoreApplication::processEvents();
    EXPECT_EQ(events(), 20);
}

// "Meetings only" in the list header's filter menu leaves availability entries out of the
// upcoming events until it is turned off, or until the empty list's "Show all events" is
// clicked; turning it on moves the selection off an entry it hides. The sort menu is only for
// past and archived meetings, the filter menu never for the archive.
TEST(MeetingsPage, MeetingsOnlyHidesAvailabilityEntriesUntilAllEventsAreAsked)
{
    PageBed b;
    ReadCache cache(b.folder.path());
    const double now = 800000000;
    // The history has answered, with no meetings: the empty list speaks of the calendar.
    MeetingsSection::Services s;
    s.signedIn = [] { return true; };
    s.refreshHistory = [](std::function<void()> done) { done(); };
    s.history = [] { return MeetingsSection::HistorySnapshot{}; };
    b.section->setServices(s);
    b.section->reloadMeetings();
    QCoreApplication::processEvents();
    const auto storeOf = [&](const QByteArray &items) {
        const QByteArray body = "{\"items\":[" + items + "],\"series\":[],\"sources\":[],\"connections\":[]}";
        auto store = std::unique_ptr<UpcomingMeetingStore>(new UpcomingMeetingStore(
            cache, [] { return QStringLiteral("https://one.example"); }, [now] { return Date(now); }, {}, {},
            [body](Date, Date, std::optional<QString>) -> QCoro::Task<QByteArray> { co_return body; }));
        store->setOwner(QStringLiteral("U1"));
        runTask(store->load());
        return store;
    };
    const auto pageOver = [&](UpcomingMeetingStore &store) {
        MeetingsPage::Services p;
        p.now = [now] { return Date(now); };
        p.chatArchive = &b.chats;
        p.upcoming = &store;
        b.page = std::make_unique<MeetingsPage>(*b.section, p);
        MeetingsCollection upcoming;
        upcoming.kind = MeetingsCollection::Kind::upcoming;
        b.section->setMeetingCollection(upcoming, false);
        QCoreApplication::processEvents();
    };
    const auto meetingsOnly = [&]() -> const Command & {
        const auto &commands = b.page->filterMenu()->commands();
        EXPECT_EQ(commands.size(), 1u);
        return commands.front();
    };

    auto store = storeOf(browseItem(1, now + 3600, "") + "," + browseItem(2, now + 7200, R"(,"title":"OOO")"));
    pageOver(*store);
    auto *sort = b.page->findChild<DetailCommandMenu *>(QStringLiteral("meetings.list.sort"));
    ASSERT_TRUE(sort);
    EXPECT_TRUE(b.page->filterMenu()->isVisibleTo(b.page.get()));
    EXPECT_FALSE(sort->isVisibleTo(b.page.get()));
    EXPECT_EQ(b.page->filterMenu()->toolTip(), QStringLiteral("Meeting filters"));
    EXPECT_EQ(meetingsOnly().title, QStringLiteral("Meetings only"));
    EXPECT_EQ(meetingsOnly().subtitle, std::optional<QString>(QStringLiteral("Exclude all-day, OOO and WFH")));
    EXPECT_TRUE(meetingsOnly().checked) << "a new window starts with Meetings only on";
    EXPECT_FALSE(b.rowTexts().contains(QStringLiteral("OOO")));

    meetingsOnly().action();
    EXPECT_TRUE(b.page->showsAvailabilityEvents());
    EXPECT_TRUE(b.rowTexts().contains(QStringLiteral("OOO"))) << b.rowTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(meetingsOnly().checked);
    Q_EMIT b.page->list()->itemClicked(b.row(QStringLiteral("OOO")));
    QCoreApplication::processEvents();
    ASSERT_TRUE(b.state->meetingsPlace().upcoming);
    const QString hidden = *b.state->meetingsPlace().upcoming;
    meetingsOnly().action();
    ASSERT_TRUE(b.state->meetingsPlace().upcoming);
    EXPECT_NE(*b.state->meetingsPlace().upcoming, hidden) << "the selection left the hidden entry";
    EXPECT_FALSE(b.rowTexts().contains(QStringLiteral("OOO")));

    // Only availability entries: the empty list says why and offers them.
    auto onlyMarkers = storeOf(browseItem(3, now + 3600, R"(,"title":"WFH")"));
    pageOver(*onlyMarkers);
    auto *empty = b.page->findChild<QLabel *>(QStringLiteral("meetings.list.empty"));
    auto *showAll = b.page->findChild<QPushButton *>(QStringLiteral("meetings.list.empty.action"));
    ASSERT_TRUE(empty && showAll);
    EXPECT_TRUE(empty->text().startsWith(QStringLiteral("No upcoming meetings\nAll-day availability, OOO and WFH entries are hidden.")))
        << empty->text().toStdString();
    ASSERT_TRUE(showAll->isVisibleTo(b.page.get()));
    EXPECT_FALSE(b.page->list()->isVisibleTo(b.page.get())) << "the message takes the empty list's place";
    {
        // The offer sits right under the message it belongs to, not at the foot of the column.
        b.page->resize(1200, 800);
        b.page->show();
        QCoreApplication::processEvents();
        const int textBottom = empty->mapTo(b.page.get(), empty->rect().center()).y() + empty->heightForWidth(empty->width()) / 2;
        const int gap = showAll->mapTo(b.page.get(), QPoint(0, 0)).y() - textBottom;
        EXPECT_GE(gap, 0);
        EXPECT_LE(gap, 2 * empty->fontMetrics().height()) << "the action is " << gap << " px below its message";
        b.page->hide();
    }
    EXPECT_EQ(showAll->text(), QStringLiteral("Show all events"));
    showAll->click();
    EXPECT_TRUE(b.page->showsAvailabilityEvents());
    EXPECT_TRUE(b.rowTexts().contains(QStringLiteral("WFH")));
    EXPECT_TRUE(b.page->list()->isVisibleTo(b.page.get()));
    EXPECT_FALSE(empty->isVisibleTo(b.page.get()));
    EXPECT_FALSE(showAll->isVisibleTo(b.page.get())) << "not offered once they show";

    // The upcoming events are the plain list's: a search that matches none says so and offers
    // to clear it, as for meetings.
    b.section->setSearchText(QStringLiteral("zzz"));
    QCoreApplication::processEvents();
    EXPECT_FALSE(b.rowTexts().contains(QStringLiteral("WFH")));
    EXPECT_TRUE(empty->text().startsWith(QStringLiteral("No matching meetings"))) << empty->text().toStdString();
    ASSERT_TRUE(showAll->isVisibleTo(b.page.get()));
    EXPECT_EQ(showAll->text(), QStringLiteral("Clear search"));
    showAll->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(b.section->searchText(), QString());
    EXPECT_TRUE(b.rowTexts().contains(QStringLiteral("WFH")));

    b.section->setMeetingCollection(MeetingsCollection{}, true);
    QCoreApplication::processEvents();
    EXPECT_FALSE(b.page->filterMenu()->isVisibleTo(b.page.get()));
    sort = b.page->findChild<DetailCommandMenu *>(QStringLiteral("meetings.list.sort"));
    ASSERT_TRUE(sort);
    EXPECT_TRUE(sort->isVisibleTo(b.page.get()));

    // "All" lists recorded meetings and no calendar event; hiding availability entries there moves
    // a selected one to no event, not to an event of the upcoming collection.
    pageOver(*store);
    b.section->setMeetingCollection(MeetingsCollection{}, false);
    QCoreApplication::processEvents();
    meetingsOnly().action();
    ASSERT_TRUE(b.page->showsAvailabilityEvents());
    EXPECT_FALSE(b.rowTexts().contains(QStringLiteral("Planning 1")));
    EXPECT_FALSE(b.rowTexts().contains(QStringLiteral("OOO")));
    const auto ooo = std::find_if(store->events().begin(), store->events().end(),
                                  [](const UpcomingEvent &e) { return e.title == QStringLiteral("OOO"); });
    ASSERT_NE(ooo, store->events().end());
    b.section->selectUpcoming(ooo->id());
    QCoreApplication::processEvents();
    ASSERT_EQ(b.state->meetingsPlace().upcoming, std::optional<QString>(ooo->id()));
    meetingsOnly().action();
    EXPECT_EQ(b.state->meetingsPlace().upcoming, std::nullopt);
}

// The upcoming events follow the list's search (letter case aside), and an event that has ended
// since the store last read the calendar leaves the list at the next render.
TEST(MeetingsPage, UpcomingEventsFollowTheSearchAndLeaveOnceEnded)
{
    PageBed b;
    ReadCache cache(b.folder.path());
    double now = 800000000;
    const QByteArray body = "{\"items\":[" + browseItem(1, now - 600, R"(,"title":"Design review")") + ","
                            + browseItem(2, now + 3600, R"(,"title":"Budget")") + "," + browseItem(3, now + 7200, R"(,"title":"Team REVIEW")")
                            + "],\"series\":[],\"sources\":[],\"connections\":[]}";
    UpcomingMeetingStore store(
        cache, [] { return QStringLiteral("https://one.example"); }, [&now] { return Date(now); }, {}, {},
        [body](Date, Date, std::optional<QString>) -> QCoro::Task<QByteArray> { co_return body; });
    store.setOwner(QStringLiteral("U1"));
    runTask(store.load());
    MeetingsPage::Services p;
    p.now = [&now] { return Date(now); };
    p.chatArchive = &b.chats;
    p.upcoming = &store;
    b.page = std::make_unique<MeetingsPage>(*b.section, p);
    MeetingsCollection upcoming;
    upcoming.kind = MeetingsCollection::Kind::upcoming;
    b.section->setMeetingCollection(upcoming, false);
    QCoreApplication::processEvents();
    const auto listed = [&] {
        QStringList titles;
        for (const QString &title : {QStringLiteral("Design review"), QStringLiteral("Budget"), QStringLiteral("Team REVIEW")})
            if (b.rowTexts().contains(title))
                titles << title;
        return titles;
    };
    EXPECT_EQ(listed(), (QStringList{"Design review", "Budget", "Team REVIEW"}));

    b.section->setSearchText(QStringLiteral("review"));
    QCoreApplication::processEvents();
    EXPECT_EQ(listed(), (QStringList{"Design review", "Team REVIEW"})) << b.rowTexts().join(QLatin1Char('|')).toStdString();

    // The running review ends; nothing is read again, yet it is gone.
    now += 1800;
    b.section->setSearchText(QString());
    QCoreApplication::processEvents();
    EXPECT_EQ(listed(), (QStringList{"Budget", "Team REVIEW"}));
}

// A series' timeline from its occurrence stores: months of the service's calendar beyond the
// week, read in chunks; a wheel turn at the bottom shows 15 more past rows and asks the service
// for 15 more, and the past section keeps its order, newest first.
TEST(MeetingsPage, ASeriesTimelineReadsItsOccurrencesFromTheServiceAndPagesThePast)
{
    PageBed b;
    ReadCache cache(b.folder.file(QStringLiteral("cache")));
    const double now = 800000000;
    const char *series = "11111111-2222-3333-4444-555555555555";
    // Weekly, 30 weeks back and 12 ahead.
    std::vector<std::pair<double, QByteArray>> occurrences;
    for (int w = -30; w <= 12; ++w) {
        const QByteArray extra = QStringLiteral(R"(,"occurrence_id":"00000000-0000-4000-8000-%1","series_id":"%2","identity_resolution":"resolved")")
                                     .arg(w + 100, 12, 10, QLatin1Char('0'))
                                     .arg(QString::fromLatin1(series))
                                     .toUtf8();
        const double start = now - 3600 + 604800.0 * w;
        occurrences.emplace_back(start, browseItem(w + 100, start, extra.constData()));
    }
    std::vector<std::pair<Date, Date>> reads;
    MeetingsPage::Services p;
    p.now = [now] { return Date(now); };
    p.chatArchive = &b.chats;
    MeetingSeriesStore::Environment tasks;
    tasks.server = [] { return QStringLiteral("https://one.example"); };
    tasks.cache = &cache;
    tasks.fetch = [](QString, std::optional<QString>) -> QCoro::Task<QByteArray> { co_return QByteArray("[]"); };
    p.seriesTasks = tasks;
    p.accountUserID = [] { return std::optional<QString>(QStringLiteral("U1")); };
    p.seriesCalendar = [&](MeetingSeriesCalendarStore &store) {
        store.setCache(&cache);
        store.setNow([now] { return Date(now); });
        store.setServer([] { return QStringLiteral("https://one.example"); });
        store.setCalendar(GregorianCalendar(QStringLiteral("UTC")));
        store.setFetch([&](Date start, Date end, std::optional<QString>) -> QCoro::Task<QByteArray> {
            reads.emplace_back(start, end);
            QByteArray items;
            for (const auto &[at, item] : occurrences)
                if (Date(at) >= start && Date(at) < end)
                    items += (items.isEmpty() ? "" : ",") + item;
            co_return R"({"items":[)" + items +
                R"(],"sources":[{"id":1,"name":"Work","enabled":true,"availability":"available","sync_state":"ok"}],"connections":[]})";
        });
    };
    b.page = std::make_unique<MeetingsPage>(*b.section, p);
    MeetingsCollection weekly;
    weekly.kind = MeetingsCollection::Kind::series;
    weekly.id = QString::fromLatin1(series).toUpper();
    b.section->setMeetingCollection(weekly, false);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();

    MeetingSeriesCalendarStore *past = b.page->pastOccurrences();
    ASSERT_TRUE(past);
    EXPECT_TRUE(past->hasLoaded());
    EXPECT_FALSE(reads.empty());
    MeetingRecurringTimelineList *timeline = b.page->timeline();
    const auto pastRows = [&] {
        QStringList titles;
        for (const auto &row : timeline->pastRows())
            if (row.isEvent())
                titles << row.event().title;
        return titles;
    };
    QStringList shown = pastRows();
    ASSERT_EQ(shown.size(), 20);
    EXPECT_EQ(shown.front(), QStringLiteral("Planning 100"));   // ended half an hour ago
    EXPECT_EQ(shown.back(), QStringLiteral("Planning 81"));
    EXPECT_TRUE(timeline->input().hasMorePast);
    EXPECT_EQ(b.page->upcomingOccurrences()->visibleEvents().size(), 5u);

    // Nothing was chosen: once its calendar answered, the series opens on its nearest coming occurrence.
    QCoreApplication::processEvents();
    const auto opened = b.section->state().meetingsPlace().upcoming;
    ASSERT_TRUE(opened.has_value());
    const auto visible = b.page->upcomingOccurrences()->visibleEvents();
    const auto chosen = std::find_if(visible.begin(), visible.end(), [&](const UpcomingEvent &e) { return e.id() == *opened; });
    ASSERT_NE(chosen, visible.end());
    EXPECT_EQ(chosen->title, QStringLiteral("Planning 101"));
    QCoreApplication::processEvents();
    ASSERT_TRUE(b.page->shownDetail());
    EXPECT_EQ(b.page->shownDetail()->objectName(), QStringLiteral("ostrel.meeting.upcoming")) << "the occurrence's own detail";

    // A wheel turn at the bottom of the past rows shows 15 more and asks the service for more.
    b.page->show();
    QCoreApplication::processEvents();
    QScrollArea *pastArea = timeline->pastScrollArea();
    QScrollBar *bar = pastArea->verticalScrollBar();
    bar->setValue(bar->maximum());
    QWheelEvent wheel(QPointF(20, 20), QPointF(20, 20), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(pastArea->viewport(), &wheel);
    for (int i = 0; i < 4; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(past->countLimit(), 35u);
    shown = pastRows();
    ASSERT_EQ(shown.size(), 31) << "all 31 past weeks, within the 35 now shown";
    EXPECT_EQ(shown.back(), QStringLiteral("Planning 70"));
    EXPECT_FALSE(timeline->pastPageInFlight());

    // The series keeps how far its past was opened while the window lives.
    b.section->setMeetingCollection(MeetingsCollection{}, false);
    QCoreApplication::processEvents();
    b.section->setMeetingCollection(weekly, false);
    for (int i = 0; i < 4; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(pastRows().size(), 31);
    EXPECT_EQ(b.section->state().meetingsPlace().upcoming, opened) << "chosen anew, the series opens on its default row again";

    // The shown series chosen again: its own page, which stays while the rows are drawn again.
    b.section->setMeetingCollection(weekly, false);
    for (int i = 0; i < 4; ++i)
        QCoreApplication::processEvents();
    emit b.section->changed();
    QCoreApplication::processEvents();
    EXPECT_FALSE(b.section->state().meetingsPlace().upcoming.has_value());
    EXPECT_FALSE(b.section->state().meetingsPlace().meeting.has_value());
    ASSERT_TRUE(b.page->shownDetail());
    EXPECT_EQ(b.page->shownDetail()->objectName(), QStringLiteral("ostrel.meeting.series"));
}

// The series rows are ordered by dragging one onto another; Undo puts the order back, the next
// start shows the order kept, and another account neither sees it nor takes a drop made for it.
TEST(MeetingsPage, SeriesRowsAreOrderedByDragWithUndoAndTheOrderIsKeptPerAccount)
{
    if (!runsWithDragSession())
        return;
    PageBed b;
    ReadCache cache(b.folder.file(QStringLiteral("cache")));
    const double now = 800000000;
    const QByteArray body = R"({"items":[],"series":[{"id":"aaaaaaaa-0000-4000-8000-000000000001","title":"Alpha"},)"
                            R"({"id":"bbbbbbbb-0000-4000-8000-000000000002","title":"Beta"},)"
                            R"({"id":"cccccccc-0000-4000-8000-000000000003","title":"Gamma"}],"sources":[],"connections":[]})";
    UpcomingMeetingStore store(
        cache, [] { return QStringLiteral("https://one.example"); }, [now] { return Date(now); }, {}, {},
        [body](Date, Date, std::optional<QString>) -> QCoro::Task<QByteArray> { co_return body; });
    store.setOwner(QStringLiteral("U1"));
    runTask(store.load());
    QString account = QStringLiteral("scope-1");
    const auto makePage = [&] {
        MeetingsPage::Services p;
        p.now = [now] { return Date(now); };
        p.chatArchive = &b.chats;
        p.upcoming = &store;
        p.defaults = &b.defaults;
        p.accountScope = [&account] { return std::optional<QString>(account); };
        b.page = std::make_unique<MeetingsPage>(*b.section, p);
        b.page->resize(1200, 800);
        b.page->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(b.page.get()));
    };
    makePage();
    MeetingCollectionsList *list = b.page->collections();
    const auto series = [&] {
        QStringList names;
        for (int i = 0; i < list->count(); ++i)
            if (!list->item(i)->data(MeetingCollectionsList::kItemRole).toString().isEmpty())
                names << list->item(i)->text();
        return names;
    };
    const auto row = [&](const QString &name) {
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text() == name)
                return list->item(i);
        return static_cast<QListWidgetItem *>(nullptr);
    };
    // Drags the named row, as a person does, onto the upper (before) or lower (after) half of another.
    const auto drop = [&](const QString &moved, const QString &onto, bool after) {
        const QRect rect = list->visualItemRect(row(onto));
        const QPoint at(rect.center().x(), after ? rect.bottom() - 2 : rect.top() + 2);
        EXPECT_TRUE(dragFrom(list->viewport(), list->visualItemRect(row(moved)).center(), [&] {
            hover(list->viewport(), at);
            QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at);
        })) << "the drag's own loop ran";
        QCoreApplication::processEvents();
    };
    // The row data a drag of the list under the given order key carries.
    const auto rowData = [&](const QString &key, const QString &moved) {
        auto data = std::make_unique<QMimeData>();
        data->setData(QString::fromLatin1(organizerRowPasteboardType),
                      OrganizerRowReference{key, QStringLiteral("meeting-series"),
                                            row(moved)->data(MeetingCollectionsList::kItemRole).toString()}
                          .encoded());
        return data;
    };
    const QString key1 = QStringLiteral("organizerOrder.v1.scope-1.meeting-series");
    EXPECT_EQ(series(), QStringList({"Alpha", "Beta", "Gamma"}));
    EXPECT_EQ(row(QStringLiteral("Alpha"))->data(MeetingCollectionsList::kItemRole).toString(),
              QStringLiteral("remote:aaaaaaaa-0000-4000-8000-000000000001"));

    drop(QStringLiteral("Gamma"), QStringLiteral("Alpha"), false);
    EXPECT_EQ(series(), QStringList({"Gamma", "Alpha", "Beta"}));
    drop(QStringLiteral("Gamma"), QStringLiteral("Beta"), true);
    EXPECT_EQ(series(), QStringList({"Alpha", "Beta", "Gamma"}));
    drop(QStringLiteral("Alpha"), QStringLiteral("Beta"), true);
    EXPECT_EQ(series(), QStringList({"Beta", "Alpha", "Gamma"}));

    // The page's Undo (Ctrl+Z) takes back the last drop.
    QAction *undo = nullptr;
    for (QAction *action : b.page->findChildren<QAction *>())
        if (action->shortcut() == QKeySequence(QKeySequence::Undo))
            undo = action;
    ASSERT_TRUE(undo);
    undo->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(series(), QStringList({"Alpha", "Beta", "Gamma"}));
    b.page->organizerUndo()->redo();
    QCoreApplication::processEvents();
    EXPECT_EQ(series(), QStringList({"Beta", "Alpha", "Gamma"}));

    makePage();
    list = b.page->collections();
    EXPECT_EQ(series(), QStringList({"Beta", "Alpha", "Gamma"}));

    // Another account: its own (default) order, and a drop carrying the first account's key is refused.
    account = QStringLiteral("scope-2");
    makePage();
    list = b.page->collections();
    EXPECT_EQ(series(), QStringList({"Alpha", "Beta", "Gamma"}));
    EXPECT_FALSE(list->draggedReference(rowData(key1, QStringLiteral("Gamma")).get(), row(QStringLiteral("Alpha"))));
    EXPECT_TRUE(list->draggedReference(rowData(QStringLiteral("organizerOrder.v1.scope-2.meeting-series"), QStringLiteral("Gamma")).get(),
                                       row(QStringLiteral("Alpha"))));
}

// The sidebar's series are an organizer list: by name at first, by the activity of their
// meetings once a date sort is chosen, moved by the row menu with undo, kept per account.
TEST(MeetingsPage, SeriesRowsFollowTheirSortTheirMovesAndTheirActivity)
{
    PageBed b;
    ReadCache cache(b.folder.file(QStringLiteral("cache")));
    const double now = 800000000;
    const QString planning = QStringLiteral("11111111-2222-3333-4444-555555555555");
    const QString alpha = QStringLiteral("aaaaaaaa-2222-3333-4444-555555555555");
    const QByteArray body = "{\"items\":[" + browseItem(1, now + 600, "") + "],\"series\":[{\"id\":\"" + planning.toUtf8() +
                            "\",\"title\":\"Weekly planning\"},{\"id\":\"" + alpha.toUpper().toUtf8() +
                            "\",\"title\":\"Alpha sync\"}],\"sources\":[],\"connections\":[]}";
    UpcomingMeetingStore store(
        cache, [] { return QStringLiteral("https://one.example"); }, [now] { return Date(now); }, {}, {},
        [body](Date, Date, std::optional<QString>) -> QCoro::Task<QByteArray> { co_return body; });
    store.setOwner(QStringLiteral("U1"));
    runTask(store.load());

    std::optional<QString> scope = QStringLiteral("acct-1");
    const auto makePage = [&] {
        MeetingsPage::Services p;
        p.now = [now] { return Date(now); };
        p.chatArchive = &b.chats;
        p.upcoming = &store;
        p.defaults = &b.defaults;
        p.accountScope = [&] { return scope; };
        MeetingOrganizerActivity::Environment activity;
        activity.cache = &cache;
        activity.accountUserID = [] { return std::optional<QString>(QStringLiteral("U1")); };
        activity.currentScope = [&] { return scope; };
        p.organizerActivity = activity;
        b.page = std::make_unique<MeetingsPage>(*b.section, p);
        b.page->resize(1200, 800);
        b.page->show();
    };
    MeetingOut planned = meeting(QStringLiteral("M1"), now - 86400);
    planned.seriesID = planning;
    b.section->setMeetings({planned});
    makePage();
    QListWidget *collections = b.page->findChild<QListWidget *>(QStringLiteral("meetings.collections"));
    ASSERT_TRUE(collections);
    const auto seriesRows = [&] {
        QStringList out;
        for (int i = 0; i < collections->count(); ++i)
            if (collections->item(i)->data(Qt::UserRole + 3).toString().startsWith(QStringLiteral("series:")))
                out << collections->item(i)->text();
        return out;
    };
    EXPECT_EQ(seriesRows(), QStringList({"Alpha sync", "Weekly planning"}));
    ASSERT_TRUE(b.page->findChild<QWidget *>(QStringLiteral("meetings.collections.seriesHeader")));

    // Created date: the series with a meeting leads, the undated one follows.
    const QString list = QString::fromLatin1(MeetingsPage::kSeriesOrganizerList);
    OrganizerPreferences &organizer = *b.page->organizer();
    organizer.chooseSort(OrganizerSort::created, list, organizer.storageKey(list), b.page->organizerUndo());
    ASSERT_TRUE(QTest::qWaitFor([&] { return seriesRows() == QStringList({"Weekly planning", "Alpha sync"}); }, 5000));
    EXPECT_EQ(b.page->organizerActivity()->dates().count(MeetingOrganizerActivity::remoteKey(planning)), 1u);

    // "Move up" on the second row puts it first and makes the order the person's own.
    auto moves = b.page->seriesMoveCommands(QStringLiteral("series:") + alpha.toUpper());
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_TRUE(moves[0].enabled);
    EXPECT_FALSE(moves[1].enabled);
    moves[0].run();
    EXPECT_EQ(seriesRows(), QStringList({"Alpha sync", "Weekly planning"}));
    EXPECT_EQ(organizer.order(list).sort, OrganizerSort::custom);
    b.page->organizerUndo()->undo();
    EXPECT_EQ(seriesRows(), QStringList({"Weekly planning", "Alpha sync"}));
    b.page->organizerUndo()->redo();

    // Made again, the page keeps the order; another account has its own.
    makePage();
    collections = b.page->findChild<QListWidget *>(QStringLiteral("meetings.collections"));
    EXPECT_EQ(seriesRows(), QStringList({"Alpha sync", "Weekly planning"}));
    scope = QStringLiteral("acct-2");
    makePage();
    collections = b.page->findChild<QListWidget *>(QStringLiteral("meetings.collections"));
    EXPECT_EQ(b.page->organizer()->order(list).sort, OrganizerSort::alphabetical);
}

// The series' activity is read once each time one of its inputs moves, never because the
// sidebar is drawn again (its own dates arriving draw it again).
TEST(MeetingsPage, TheSeriesActivityIsReadOncePerInputChangeAndNotPerRedraw)
{
    PageBed b;
    ReadCache cache(b.folder.file(QStringLiteral("cache")));
    const double now = 800000000;
    const QString planning = QStringLiteral("11111111-2222-3333-4444-555555555555");
    const QByteArray body = "{\"items\":[" + browseItem(1, now + 600, "") + "],\"series\":[{\"id\":\"" + planning.toUtf8() +
                            "\",\"title\":\"Weekly planning\"}],\"sources\":[],\"connections\":[]}";
    UpcomingMeetingStore store(
        cache, [] { return QStringLiteral("https://one.example"); }, [now] { return Date(now); }, {}, {},
        [body](Date, Date, std::optional<QString>) -> QCoro::Task<QByteArray> { co_return body; });
    store.setOwner(QStringLiteral("U1"));
    runTask(store.load());

    int reads = 0;   // each pass asks for the account before it reads the cache
    MeetingsPage::Services p;
    p.now = [now] { return Date(now); };
    p.chatArchive = &b.chats;
    p.upcoming = &store;
    p.defaults = &b.defaults;
    p.accountScope = [] { return std::optional<QString>(QStringLiteral("acct-1")); };
    MeetingOrganizerActivity::Environment activity;
    activity.cache = &cache;
    activity.accountUserID = [&reads] {
        ++reads;
        return std::optional<QString>(QStringLiteral("U1"));
    };
    activity.currentScope = p.accountScope;
    // Read on the thread pool, held until the cache has moved below, so the pass is still running then.
    struct Gate {
        std::promise<void> open;
        std::shared_future<void> opened = open.get_future().share();
        ~Gate() { release(); }
        void release()
        {
            if (!released)
                open.set_value();
            released = true;
        }
        bool released = false;
    } gate;
    activity.localLinks = [opened = gate.opened](std::vector<UpcomingEvent>, QString, std::optional<QString>) {
        opened.wait();
        return MeetingOrganizerActivity::LocalLinks{};
    };
    p.organizerActivity = activity;
    MeetingOut planned = meeting(QStringLiteral("M1"), now - 86400);
    planned.seriesID = planning;
    b.section->setMeetings({planned});
    b.page = std::make_unique<MeetingsPage>(*b.section, p);
    b.page->resize(1200, 800);
    b.page->show();
    const QString list = QString::fromLatin1(MeetingsPage::kSeriesOrganizerList);
    const auto dated = [&] {
        return b.page->organizerActivity()->dates().count(MeetingOrganizerActivity::remoteKey(planning)) == 1;
    };
    EXPECT_EQ(reads, 0) << "by name, the series need no dates";

    // The sort moves; the cache moves too while the pass runs: the redraw its dates cause reads nothing.
    OrganizerPreferences &organizer = *b.page->organizer();
    QSignalSpy drawn(b.page->organizerActivity(), &MeetingOrganizerActivity::datesChanged);
    organizer.chooseSort(OrganizerSort::created, list, organizer.storageKey(list), b.page->organizerUndo());
    EXPECT_EQ(reads, 1);
    EXPECT_FALSE(dated()) << "the pass is still running";
    cache.write("[]", ReadCache::Kind::meetings, QStringLiteral("other"));
    gate.release();
    ASSERT_TRUE(QTest::qWaitFor(dated, 5000));
    QTest::qWait(50);
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(drawn.count(), 1);

    // The next change of the section sees the moved cache once; one that moves nothing reads nothing.
    b.section->setSearchText(QStringLiteral("plan"));
    EXPECT_EQ(reads, 2);
    b.section->setSearchText(QString());
    QTest::qWait(50);
    EXPECT_EQ(reads, 2);

    // Another list of meetings, and the page shown again after it was hidden, each read once.
    MeetingOut later = meeting(QStringLiteral("M2"), now - 3600);
    later.seriesID = planning;
    b.section->setMeetings({planned, later});
    EXPECT_EQ(reads, 3);
    b.page->hide();
    b.section->setMeetings({planned});
    EXPECT_EQ(reads, 3) << "a hidden page reads nothing";
    b.page->show();
    EXPECT_EQ(reads, 4);
    ASSERT_TRUE(QTest::qWaitFor(dated, 5000));
    QTest::qWait(50);
    EXPECT_EQ(reads, 4);
}

TEST(MeetingsPage, SelectAllGathersTheRowsForBulkCommandsAndEscapeOrAClickClearsThem)
{
    PageBed b;
    b.section->setMeetings({meeting(QStringLiteral("M1"), 800000000 - 60), meeting(QStringLiteral("M2"), 800000000 - 120),
                            meeting(QStringLiteral("M3"), 800000000 - 180)});
    EXPECT_FALSE(b.page->clearRowSelection()) << "nothing engaged: Escape stays with the window";
    b.page->selectAllRows();
    const CollectionSelectionState &all = b.page->rowSelection();
    EXPECT_TRUE(all.engaged);
    EXPECT_EQ(all.ids, (QSet<QString>{QStringLiteral("meeting:M1"), QStringLiteral("meeting:M2"), QStringLiteral("meeting:M3")}));
    // The anchor is the first row shown.
    const QString firstShown = b.rowTexts().filter(QStringLiteral("Meeting M")).value(0);
    EXPECT_EQ(all.anchor, QStringLiteral("meeting:") + firstShown.mid(8));
    auto *summary = b.page->findChild<ListSelectionSummary *>(QStringLiteral("meetings.selection.summary"));
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(b.page->shownDetail(), summary);
    EXPECT_EQ(summary->title(), QStringLiteral("3 meetings selected"));

    // A meeting leaving the list leaves the selection too.
    b.section->setMeetings({meeting(QStringLiteral("M1"), 800000000 - 60), meeting(QStringLiteral("M2"), 800000000 - 120)});
    EXPECT_EQ(b.page->rowSelection().ids.size(), 2u);
    EXPECT_EQ(summary->title(), QStringLiteral("2 meetings selected"));

    EXPECT_TRUE(b.page->clearRowSelection());
    EXPECT_FALSE(b.page->rowSelection().engaged);
    EXPECT_NE(b.page->shownDetail(), summary);

    // Delete asks once for all of them, then sends one delete at a time.
    b.page->selectAllRows();
    QAbstractButton *remove = nullptr;
    for (QAbstractButton *button : summary->findChildren<QAbstractButton *>())
        if (button->text() == QStringLiteral("Delete") || button->accessibleName() == QStringLiteral("Delete"))
            remove = button;
    ASSERT_NE(remove, nullptr);
    remove->click();
    EXPECT_EQ(b.confirmations, (std::vector<int>{2}));
    ASSERT_EQ(b.changes.size(), 1u);
    EXPECT_EQ(std::get<1>(b.changes.front()), (QVariantMap{{QStringLiteral("action"), QStringLiteral("delete")}}));

    // A click on a row ends the multiple selection.
    b.page->list()->setCurrentItem(b.row(QStringLiteral("Meeting M2")));
    EXPECT_FALSE(b.page->rowSelection().engaged);
}

// A row's marks: the spinner with its step, a failed meeting's warning, the dot of unread notes.
TEST(MeetingsPage, RowsCarryTheirMarksAndSayThemInTheirTooltips)
{
    std::function<void()> unreadChanged;
    QSet<QString> unread{QStringLiteral("M1"), QStringLiteral("M2")};
    PageBed b([&](MeetingsPage::Services &p) {
        p.unreadNotes = [&] { return unread; };
        p.observeUnreadNotes = [&](QObject *, std::function<void()> changed) { unreadChanged = std::move(changed); };
    });
    MeetingOut failed = meeting(QStringLiteral("M2"), 800000000 - 120);
    failed.status = MeetingStatus(QStringLiteral("failed"));
    MeetingOut queued = meeting(QStringLiteral("M3"), 800000000 - 180);
    queued.status = MeetingStatus(QStringLiteral("queued"));
    queued.hasAttachments = true;
    b.section->setMeetings({meeting(QStringLiteral("M1"), 800000000 - 60), failed, queued});
    const auto marks = [&](const char *title) {
        QListWidgetItem *item = b.row(QString::fromLatin1(title));
        EXPECT_NE(item, nullptr) << title;
        if (!item)
            return std::tuple<bool, bool, bool, bool, QString>{};
        return std::tuple{item->data(ListCardDelegate::unreadRole).toBool(), item->data(ListCardDelegate::warningRole).toBool(),
                          item->data(ListCardDelegate::progressRole).toBool(), item->data(ListCardDelegate::attachmentRole).toBool(),
                          item->toolTip()};
    };
    EXPECT_EQ(marks("Meeting M1"), std::tuple(true, false, false, false, QStringLiteral("New notes")));
    EXPECT_EQ(marks("Meeting M2"), std::tuple(false, true, false, false, QStringLiteral("Meeting needs a retry")));
    EXPECT_EQ(marks("Meeting M3"), std::tuple(false, false, true, true, QStringLiteral("Waiting to transcribe")));
    ASSERT_TRUE(unreadChanged);
    unread.clear();
    unreadChanged();
    EXPECT_EQ(marks("Meeting M1"), std::tuple(false, false, false, false, QString())) << "a read notice takes the dot away";
}

// The list is read again each minute: a meeting whose start the clock reaches joins it.
TEST(MeetingsPage, AMeetingJoinsTheListWhenTheMinuteClockReachesItsStart)
{
    Date now(800000000);
    PageBed b([&](MeetingsPage::Services &p) { p.now = [&] { return now; }; });
    b.section->setMeetings({meeting(QStringLiteral("M1"), 800000000 - 60), meeting(QStringLiteral("M2"), 800000000 + 30)});
    EXPECT_EQ(b.rowTexts().filter(QStringLiteral("Meeting M")), QStringList{QStringLiteral("Meeting M1")});
    now = Date(800000000 + 60);
    MinuteClock::shared().setNow(MinuteClock::shared().now().addSecs(60));
    EXPECT_EQ(b.rowTexts().filter(QStringLiteral("Meeting M")).size(), 2);
}

// The section's bulk changes and reloads reach what the page shows: the multiple selection ends
// when a change that keeps the rows is done, and an emptied outbox refreshes the series' items.
TEST(MeetingsPage, TheSectionsBulkChangesAndOutboxReachThePagesSelectionAndSeriesStore)
{
    test::TempFolder cacheFolder;
    ReadCache cache(cacheFolder.file(QStringLiteral("cache")));
    std::vector<QString> seriesFetches;
    PageBed b([&](MeetingsPage::Services &p) {
        MeetingSeriesStore::Environment env;
        env.server = [] { return QStringLiteral("https://ostrel.example"); };
        env.cache = &cache;
        env.fetch = [&](QString series, std::optional<QString>) -> QCoro::Task<QByteArray> {
            seriesFetches.push_back(series);
            co_return QByteArray("[]");
        };
        p.seriesTasks = env;
        p.accountUserID = [] { return std::optional<QString>(QStringLiteral("U1")); };
    });
    std::vector<MeetingOut> shown = {meeting(QStringLiteral("M1"), 800000000 - 60), meeting(QStringLiteral("M2"), 800000000 - 120)};
    b.section->setMeetings(shown);
    b.page->selectAllRows();
    ASSERT_TRUE(b.page->rowSelection().engaged);
    b.section->changeMeetings(shown, QStringLiteral("series"), QStringLiteral("S5"));
    while (!b.changes.empty()) {
        auto done = std::get<2>(b.changes.front());
        b.changes.pop_front();
        done({});
    }
    EXPECT_FALSE(b.page->rowSelection().engaged) << "linked meetings stay listed, the selection still ends";
    EXPECT_TRUE(b.page->rowSelection().ids.empty());

    const QString series = QStringLiteral("11111111-2222-3333-4444-555555555555");
    MeetingsCollection weekly;
    weekly.kind = MeetingsCollection::Kind::series;
    weekly.id = series;
    b.page->show();
    b.section->setMeetingCollection(weekly, false);
    b.section->setOnScreen(true);
    QCoreApplication::processEvents();
    ASSERT_NE(b.page->seriesStore(), nullptr);
    EXPECT_EQ(b.page->seriesStore()->series(), series);
    const std::size_t before = seriesFetches.size();
    b.center.post(QStringLiteral("ostrel.opsDrained"));
    QCoreApplication::processEvents();
    ASSERT_EQ(seriesFetches.size(), before + 1) << "the emptied outbox refreshes the shown series";
    EXPECT_EQ(seriesFetches.back(), series);
}

TEST(MeetingsPage, RetitleAsksTheWritingServiceAndSendsTheTitleOnlyWhereItIsAllowed)
{
    std::vector<QString> inputs;
    std::vector<std::pair<QString, OpFields>> sent;
    PageBed b([&](MeetingsPage::Services &p) {
        AIActionsModel::Services writing;
        writing.transform = [&inputs](QString action, QString text, std::optional<QString>) -> QCoro::Task<QString> {
            inputs.push_back(action + QLatin1Char('|') + text);
            co_return QStringLiteral("Q3 budget review");
        };
        p.titleWriting = writing;
        p.changeMeeting = [&sent](QString id, OpFields fields) -> QCoro::Task<> {
            sent.emplace_back(id, fields);
            co_return;
        };
    });
    MeetingOut listed = meeting(QStringLiteral("M1"), 800000000 - 3600);
    b.section->setMeetings({listed});
    b.state->setMeetingSelection(QStringLiteral("M1"));
    QCoreApplication::processEvents();
    ASSERT_EQ(b.fetches.size(), 1u);
    MeetingContent content;
    content.id = QStringLiteral("M1");
    content.title = listed.title;
    content.notes = QStringLiteral("Budget numbers for the quarter");
    b.fetches.front().second(content, nullptr);
    MeetingDocumentHeader *header = b.page->header();

    // The service has not said it takes titles: the title is plain text.
    EXPECT_TRUE(header->retitleTitle()->isHidden());
    b.section->finishRetitleCheck(b.section->beginRetitleCheck(), true);
    ASSERT_FALSE(header->retitleTitle()->isHidden());

    b.page->show();
    QApplication::setActiveWindow(b.page.get());
    QTest::qWait(30);
    header->retitleTitle()->setFocus();
    header->retitleTitle()->setSelection(0, 7);
    QCoreApplication::processEvents();
    ASSERT_TRUE(header->retitle()->panelVisible());
    auto *button = header->retitle()->panel()->findChild<DetailActionButton *>();
    ASSERT_TRUE(button);
    button->click();
    QTest::qWait(10);

    ASSERT_EQ(inputs.size(), 1u);
    EXPECT_EQ(inputs[0], QStringLiteral("title|# Meeting M1\n\nBudget numbers for the quarter"));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].first, QStringLiteral("M1"));
    EXPECT_EQ(sent[0].second["action"], "title");
    EXPECT_EQ(sent[0].second["title"], "Q3 budget review");
    EXPECT_EQ(sent[0].second["expected_title"], "Meeting M1");
    // Both the header and the listed row show the new title.
    EXPECT_EQ(header->content().title, QStringLiteral("Q3 budget review"));
    EXPECT_EQ(b.section->meetings()[0].title, QStringLiteral("Q3 budget review"));
    EXPECT_FALSE(b.page->retitle().pending());

    // A meeting still being processed, or one without notes to title from, offers nothing.
    listed.title = QStringLiteral("Q3 budget review");
    listed.status = MeetingStatus(QStringLiteral("processing"));
    b.section->setMeetings({listed});
    EXPECT_TRUE(header->retitleTitle()->isHidden());
    listed.status = MeetingStatus(QStringLiteral("complete"));
    b.section->setMeetings({listed});
    EXPECT_FALSE(header->retitleTitle()->isHidden());
    // A new ask of the service forgets the answer until it comes.
    b.section->beginRetitleCheck();
    EXPECT_TRUE(header->retitleTitle()->isHidden());
}

namespace {

// Stands in for the rich editor: keeps what it was last given.
class RecordingNotesEditor : public MeetingNotesEditor {
public:
    using MeetingNotesEditor::MeetingNotesEditor;
    void setInputs(const Inputs &in) override { inputs = in; }
    void flush() override { ++flushes; }
    void takeDropsOn(QWidget *host) override { dropHosts << host; }
    Inputs inputs;
    int flushes = 0;
    QList<QWidget *> dropHosts;
};

} // namespace

TEST(MeetingsPage, TheRichEditorsAreMadeOnceAMeetingShowsAndSaveByTheirDocument)
{
    int made = 0;
    std::vector<std::tuple<server::SaveKind, QString, QString>> saved;
    PageBed b([&](MeetingsPage::Services &p) {
        p.notesEditor = [&made](QWidget *parent) -> MeetingNotesEditor * {
            ++made;
            return new RecordingNotesEditor(parent);
        };
        p.detail.saveDocument = [&saved](server::SaveKind kind, const QString &id, const QString &text) {
            saved.emplace_back(kind, id, text);
            return true;
        };
        p.askContext = [](QString, QString) -> QCoro::Task<MeetingChatResult> { co_return MeetingChatResult{}; };
    });
    const auto open = [&](const QString &id, const QString &notes, const QString &mine) {
        b.state->setMeetingSelection(id);
        QCoreApplication::processEvents();
        ASSERT_FALSE(b.fetches.empty());
        MeetingContent content;
        content.id = id;
        content.title = QStringLiteral("Meeting ") + id;
        content.notes = notes;
        content.personalNotes = mine;
        content.transcript = QStringLiteral("**Ana** [0:01]: Hello");
        auto reply = std::move(b.fetches.back().second);
        b.fetches.clear();
        reply(content, nullptr);
    };
    b.section->setMeetings({meeting(QStringLiteral("M1"), 800000000 - 3600), meeting(QStringLiteral("M2"), 800000000 - 7200)});
    EXPECT_EQ(made, 0) << "no editor before a meeting shows";
    open(QStringLiteral("M1"), QStringLiteral("Summary one"), QStringLiteral("mine one"));
    ASSERT_EQ(made, 2);
    auto *summary = static_cast<RecordingNotesEditor *>(b.page->summaryEditor());
    auto *mine = static_cast<RecordingNotesEditor *>(b.page->personalNotesEditor());
    EXPECT_EQ(summary->inputs.markdown, QStringLiteral("Summary one"));
    EXPECT_EQ(summary->inputs.documentID, QStringLiteral("M1"));
    EXPECT_EQ(summary->inputs.saveKind, server::SaveKind::meetingNotes);
    EXPECT_TRUE(summary->inputs.onMeetingContext) << "a meeting with a transcript explains passages";
    EXPECT_EQ(mine->inputs.markdown, QStringLiteral("mine one"));
    EXPECT_EQ(mine->inputs.saveKind, server::SaveKind::meetingPersonalNotes);
    EXPECT_FALSE(mine->inputs.onMeetingContext);
    EXPECT_TRUE(b.page->findChild<QPlainTextEdit *>(QStringLiteral("meetings.detail.summary"))->isHidden());
    // Drops on the detail column go to the summary alone.
    EXPECT_EQ(summary->dropHosts, QList<QWidget *>{b.page->findChild<QWidget *>(QStringLiteral("meetings.detail"))});
    EXPECT_TRUE(mine->dropHosts.isEmpty());

    // Insert asks the summary's editor for the block, each choice under a new id.
    ASSERT_FALSE(b.page->insertMenu()->isHidden());
    const auto choose = [&](const QString &id) {
        for (const Command &c : b.page->insertMenu()->commands())
            if (c.id == id)
                c.action();
    };
    choose(QStringLiteral("table"));
    ASSERT_TRUE(summary->inputs.commandID);
    EXPECT_EQ(summary->inputs.commandName, QStringLiteral("table"));
    EXPECT_FALSE(mine->inputs.commandID);
    const QUuid first = *summary->inputs.commandID;
    choose(QStringLiteral("table"));
    EXPECT_NE(*summary->inputs.commandID, first);

    // An edit of the shown meeting goes to it.
    summary->inputs.onCommit(QStringLiteral("M1"), QStringLiteral("Summary one, edited"));
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0], std::make_tuple(server::SaveKind::meetingNotes, QStringLiteral("M1"), QStringLiteral("Summary one, edited")));
    EXPECT_EQ(b.page->detail().content()->notes, QStringLiteral("Summary one, edited"));
    // The listed meeting's attachment mark follows its summary.
    summary->inputs.onCommit(QStringLiteral("M1"), QStringLiteral("Summary one, edited\n\n![plan](https://ostrel.example/a.png)"));
    ASSERT_NE(b.row(QStringLiteral("Meeting M1")), nullptr);
    EXPECT_TRUE(b.row(QStringLiteral("Meeting M1"))->data(ListCardDelegate::attachmentRole).toBool());
    summary->inputs.onCommit(QStringLiteral("M1"), QStringLiteral("Summary one, edited"));
    EXPECT_FALSE(b.row(QStringLiteral("Meeting M1"))->data(ListCardDelegate::attachmentRole).toBool());
    saved.erase(saved.begin() + 1, saved.end());

    // After a switch the editor hands back the meeting it showed before: that one keeps the text,
    // the one shown now is untouched, and no stale plain field is saved over either.
    const auto onCommitOfM1 = mine->inputs.onCommit;
    open(QStringLiteral("M2"), QStringLiteral("Summary two"), QStringLiteral("mine two"));
    EXPECT_EQ(made, 2) << "the editors stay and take the next meeting";
    EXPECT_EQ(mine->inputs.documentID, QStringLiteral("M2"));
    onCommitOfM1(QStringLiteral("M1"), QStringLiteral("mine one, late"));
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[1], std::make_tuple(server::SaveKind::meetingPersonalNotes, QStringLiteral("M1"), QStringLiteral("mine one, late")));
    EXPECT_EQ(b.page->detail().content()->personalNotes, QStringLiteral("mine two"));
    EXPECT_GE(summary->flushes, 1) << "leaving a meeting asks the editors for their text";
    EXPECT_EQ(saved.size(), 2u);
}

// Long notes make the meeting's document scroll, with the action items below them; behind the
// transcript they take no room, so the transcript fits the window.
TEST(MeetingsPage, LongNotesScrollTheDocumentAndTakeNoRoomBehindTheTranscript)
{
    PageBed b([](MeetingsPage::Services &p) {
        p.notesEditor = [](QWidget *parent) -> MeetingNotesEditor * {
            auto *editor = new RecordingNotesEditor(parent);
            editor->setMinimumHeight(1600);
            return editor;
        };
    });
    b.page->resize(1100, 700);
    b.page->show();
    b.section->setMeetings({meeting(QStringLiteral("M1"), 800000000 - 3600)});
    b.state->setMeetingSelection(QStringLiteral("M1"));
    QCoreApplication::processEvents();
    ASSERT_FALSE(b.fetches.empty());
    MeetingContent content;
    content.id = QStringLiteral("M1");
    content.title = QStringLiteral("Review");
    content.notes = QStringLiteral("A long summary");
    content.transcript = QStringLiteral("**Ana** [0:01]: Hello");
    b.fetches.back().second(content, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(b.page.get()));
    QWidget *summary = b.page->summaryEditor();
    ASSERT_TRUE(summary && summary->isVisible());
    // The meeting's own review, not the capture document's.
    QScrollArea *scroll = nullptr;
    for (QScrollArea *area : b.page->findChildren<QScrollArea *>(QStringLiteral("meetings.review.scroll")))
        if (area->isAncestorOf(summary))
            scroll = area;
    ASSERT_TRUE(scroll);
    ASSERT_TRUE(QTest::qWaitFor([&] { return scroll->viewport()->height() > 300; }, 2000)) << scroll->viewport()->height();
    QTest::qWait(50);
    EXPECT_GE(summary->height(), 1600);
    EXPECT_GE(scroll->verticalScrollBar()->maximum(), 1600 - scroll->viewport()->height()) << "the document scrolls";
    auto *entry = b.page->findChild<QWidget *>(QStringLiteral("meetings.detail.entry"));
    ASSERT_TRUE(entry);
    EXPECT_GT(entry->mapToGlobal(QPoint()).y(), summary->mapToGlobal(QPoint()).y() + 1600) << "the action items follow the notes";
    const QList<QLabel *> labels = b.page->findChildren<QLabel *>();
    EXPECT_FALSE(std::any_of(labels.begin(), labels.end(), [](QLabel *l) { return l->isVisible() && l->text() == QStringLiteral("Summary"); }))
        << "no heading over the summary";
    auto *mine = b.page->findChild<QLabel *>(QStringLiteral("meeting.source.personal_note"));
    ASSERT_TRUE(mine && mine->isVisible());
    EXPECT_EQ(mine->text(), QStringLiteral("My notes"));
    EXPECT_EQ(mine->font().pointSizeF(), Typography::font(16).pointSizeF());
    EXPECT_EQ(mine->font().weight(), QFont::DemiBold);
    EXPECT_EQ(mine->contentsMargins().top(), 28) << "apart from the summary above";

    b.page->detail().setPane(MeetingDetailModel::Pane::transcript);
    QTest::qWait(50);
    auto *turns = b.page->findChild<QWidget *>(QStringLiteral("meetings.transcript"));
    ASSERT_TRUE(turns && turns->isVisible());
    EXPECT_LE(scroll->widget()->height(), scroll->viewport()->height() + 1) << "the notes behind stretch nothing";
    EXPECT_LE(turns->mapToGlobal(QPoint(0, turns->height())).y(), scroll->viewport()->mapToGlobal(QPoint(0, scroll->viewport()->height())).y() + 1)
        << "the transcript ends within the window";
}

TEST(MeetingsPage, AnActionItemMovedInTheListSendsTheNewOrder)
{
    std::vector<QStringList> orders;
    PageBed b([&](MeetingsPage::Services &p) {
        p.detail.cachedTasks = [](const QString &) {
            std::vector<TaskOut> tasks(3);
            for (int i = 0; i < 3; ++i) {
                tasks[i].id = QStringLiteral("T%1").arg(i + 1);
                tasks[i].title = tasks[i].id;
            }
            return tasks;
        };
        p.detail.reorderTasks = [&orders](const QStringList &ids, MeetingDetailModel::Reply) { orders.push_back(ids); };
    });
    b.section->setMeetings({meeting(QStringLiteral("M1"), 800000000 - 3600)});
    b.state->setMeetingSelection(QStringLiteral("M1"));
    QCoreApplication::processEvents();
    ASSERT_EQ(b.fetches.size(), 1u);
    MeetingContent content;
    content.id = QStringLiteral("M1");
    content.notes = QStringLiteral("Summary");
    b.fetches.front().second(content, nullptr);
    b.page->show();
    auto *card = b.page->findChild<MeetingTasksCard *>();
    ASSERT_TRUE(card && QTest::qWaitForWindowExposed(b.page.get()));
    ASSERT_EQ(card->shownRows(false), (QStringList{"T1", "T2", "T3"}));
    // The last row dragged by its grip above the first.
    ASSERT_NO_FATAL_FAILURE(dragRow(card, QStringLiteral("T3"), QStringLiteral("T1")));
    QCoreApplication::processEvents();
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0], (QStringList{QStringLiteral("T3"), QStringLiteral("T1"), QStringLiteral("T2")}));
    EXPECT_EQ(b.page->detail().meetingTasks().front().id, QStringLiteral("T3"));
    EXPECT_EQ(card->shownRows(false), (QStringList{"T3", "T1", "T2"}));
    EXPECT_FALSE(card->coordinator().draggingID());
}

TEST(MeetingsPage, CompletedActionItemsFoldOpenOnDemandAndCloseForTheNextMeeting)
{
    const auto task = [](const char *id, bool done, const char *parent = nullptr) {
        TaskOut t;
        t.id = QString::fromLatin1(id);
        t.title = t.id;
        t.done = done;
        if (parent)
            t.parentID = QString::fromLatin1(parent);
        return t;
    };
    // A finished parent with an open child, an open parent with a finished child, and an item
    // whose parent is not among the meeting's.
    const std::vector<TaskOut> tasks{task("P", true), task("C", false, "P"), task("O", false), task("D", true, "O"),
                                     task("X", false, "elsewhere")};
    std::vector<QStringList> orders;
    PageBed b([&](MeetingsPage::Services &p) {
        p.detail.cachedTasks = [&tasks](const QString &) { return tasks; };
        p.detail.reorderTasks = [&orders](const QStringList &ids, MeetingDetailModel::Reply) { orders.push_back(ids); };
    });
    b.section->setMeetings({meeting(QStringLiteral("M1"), 800000000 - 3600), meeting(QStringLiteral("M2"), 800000000 - 7200)});
    const auto show = [&](const char *id) {
        b.state->setMeetingSelection(QString::fromLatin1(id));
        QCoreApplication::processEvents();
        ASSERT_FALSE(b.fetches.empty());
        MeetingContent content;
        content.id = QString::fromLatin1(id);
        content.notes = QStringLiteral("Summary");
        auto reply = std::move(b.fetches.back().second);
        b.fetches.clear();
        reply(content, nullptr);
        QCoreApplication::processEvents();
    };
    ASSERT_NO_FATAL_FAILURE(show("M1"));
    b.page->show();
    auto *card = b.page->findChild<MeetingTasksCard *>();
    auto *completed = b.page->findChild<QWidget *>(QStringLiteral("meetings.detail.completedTasks"));
    auto *toggle = b.page->findChild<QToolButton *>(QStringLiteral("meetings.detail.completedToggle"));
    ASSERT_TRUE(card && completed && toggle && QTest::qWaitForWindowExposed(b.page.get()));
    EXPECT_EQ(card->shownRows(false), (QStringList{"O", "X"}));
    EXPECT_FALSE(toggle->isHidden());
    EXPECT_EQ(toggle->text(), QStringLiteral("Completed 2"));
    EXPECT_EQ(toggle->accessibleDescription(), QStringLiteral("Collapsed"));
    EXPECT_TRUE(completed->isHidden());
    EXPECT_TRUE(card->shownRows(true).isEmpty());

    toggle->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(toggle->accessibleDescription(), QStringLiteral("Expanded"));
    EXPECT_FALSE(completed->isHidden());
    EXPECT_EQ(card->shownRows(true), (QStringList{"P", "C", "D"})) << "the open child stays under its finished parent";
    EXPECT_TRUE(card->showsCompleted());
    // Only roots are dragged: the finished roots can be, the open child under one cannot.
    EXPECT_TRUE(card->handle(QStringLiteral("P"))->handleVisible());
    EXPECT_FALSE(card->handle(QStringLiteral("C"))->handleVisible());

    // A drop among the open rows sends every item, only the moved rows' places rearranged.
    ASSERT_NO_FATAL_FAILURE(dragRow(card, QStringLiteral("X"), QStringLiteral("O")));
    QCoreApplication::processEvents();
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0], (QStringList{"P", "C", "X", "D", "O"}));

    // A press on the child's grip moves nothing.
    ASSERT_NO_FATAL_FAILURE(dragRow(card, QStringLiteral("C"), QStringLiteral("P")));
    QCoreApplication::processEvents();
    EXPECT_EQ(orders.size(), 1u);

    ASSERT_NO_FATAL_FAILURE(show("M2"));
    EXPECT_EQ(toggle->accessibleDescription(), QStringLiteral("Collapsed")) << "another meeting starts folded";
    EXPECT_TRUE(completed->isHidden());
    toggle->click();
    toggle->click();
    EXPECT_TRUE(completed->isHidden());
    EXPECT_FALSE(card->showsCompleted());
}

TEST(MeetingsPage, WithoutFinishedActionItemsThereIsNoCompletedToggle)
{
    PageBed b([](MeetingsPage::Services &p) {
        p.detail.cachedTasks = [](const QString &) {
            TaskOut t;
            t.id = t.title = QStringLiteral("T1");
            return std::vector<TaskOut>{t};
        };
    });
    b.section->setMeetings({meeting(QStringLiteral("M1"), 800000000 - 3600)});
    b.state->setMeetingSelection(QStringLiteral("M1"));
    QCoreApplication::processEvents();
    ASSERT_FALSE(b.fetches.empty());
    MeetingContent content;
    content.id = QStringLiteral("M1");
    b.fetches.back().second(content, nullptr);
    auto *toggle = b.page->findChild<QToolButton *>(QStringLiteral("meetings.detail.completedToggle"));
    ASSERT_TRUE(toggle);
    EXPECT_TRUE(toggle->isHidden());
}

TEST(MeetingsPage, TheEntryRowSendsOneAddAtATimeWithItsDateAndPriorityAndKeepsThemWhenItFails)
{
    struct Add {
        QString title;
        std::optional<Date> due;
        std::int64_t priority;
        MeetingDetailModel::Reply reply;
    };
    std::vector<Add> adds;
    PageBed b([&](MeetingsPage::Services &p) {
        p.detail.cachedTasks = [](const QString &) { return std::vector<TaskOut>{}; };
        p.detail.addTask = [&adds](const QString &, const QString &title, std::optional<Date> due, std::int64_t priority,
                                   std::optional<QString>, std::optional<std::int64_t>, MeetingDetailModel::Reply reply) {
            adds.push_back({title, due, priority, std::move(reply)});
        };
    });
    b.section->setMeetings({meeting(QStringLiteral("M1"), 800000000 - 3600)});
    b.state->setMeetingSelection(QStringLiteral("M1"));
    QCoreApplication::processEvents();
    ASSERT_FALSE(b.fetches.empty());
    MeetingContent content;
    content.id = QStringLiteral("M1");
    b.fetches.back().second(content, nullptr);
    auto *capture = b.page->findChild<TaskInlineCapture *>(QStringLiteral("meetings.detail.entry"));
    auto *entry = b.page->findChild<QLineEdit *>(QStringLiteral("meetings.detail.newTask"));
    auto *error = b.page->findChild<QLabel *>(QStringLiteral("meetings.detail.addError"));
    ASSERT_TRUE(capture && entry && error);
    ASSERT_EQ(entry, capture->field()) << "the task pages' quick-add field";

    entry->setText(QStringLiteral("   "));
    QTest::keyClick(entry, Qt::Key_Return);
    EXPECT_TRUE(adds.empty()) << "blanks add nothing";

    // The pickers' choices go with the title; the title is not parsed for dates.
    const Date friday = Date::fromUnixSeconds(800000000 + 3 * 86400);
    Q_EMIT capture->dueSet(friday);
    Q_EMIT capture->prioritySet(3);
    EXPECT_EQ(capture->priorityButton()->text(), QStringLiteral("High"));
    EXPECT_NE(capture->dueButton()->text(), QStringLiteral("Due date"));
    entry->setText(QStringLiteral("  Book room tomorrow\t "));
    QTest::keyClick(entry, Qt::Key_Return);
    QTest::keyClick(entry, Qt::Key_Return);
    ASSERT_EQ(adds.size(), 1u) << "the second submit waits for the first";
    EXPECT_EQ(adds[0].title, QStringLiteral("Book room tomorrow"));
    EXPECT_EQ(adds[0].due, friday);
    EXPECT_EQ(adds[0].priority, 3);
    EXPECT_FALSE(entry->isEnabled());

    auto failed = std::move(adds[0].reply);
    failed(std::make_exception_ptr(std::runtime_error("offline")));
    EXPECT_TRUE(entry->isEnabled());
    EXPECT_FALSE(error->isHidden());
    EXPECT_EQ(error->text(), QStringLiteral("Couldn't add the task. Try again."));
    EXPECT_EQ(entry->text(), QStringLiteral("  Book room tomorrow\t ")) << "kept for another try";
    EXPECT_FALSE(b.page->detail().actionError()) << "the message is the entry row's alone";

    QTest::keyClick(entry, Qt::Key_Return);
    ASSERT_EQ(adds.size(), 2u);
    EXPECT_EQ(adds[1].due, friday) << "the date and priority are kept too";
    EXPECT_EQ(adds[1].priority, 3);
    EXPECT_TRUE(error->isHidden()) << "a new submit clears the message";
    auto took = std::move(adds[1].reply);
    took({});
    EXPECT_TRUE(entry->isEnabled());
    EXPECT_TRUE(entry->text().isEmpty());
    EXPECT_TRUE(error->isHidden());

    entry->setText(QStringLiteral("Next"));
    QTest::keyClick(entry, Qt::Key_Return);
    ASSERT_EQ(adds.size(), 3u);
    EXPECT_FALSE(adds[2].due) << "a taken add starts the next one afresh";
    EXPECT_EQ(adds[2].priority, 0);
}

TEST(MeetingsPage, ActionItemsAreGroupedByTopicInTheSummarysHeadingOrder)
{
    const auto task = [](const char *id, const char *topic) {
        TaskOut t;
        t.id = t.title = QString::fromLatin1(id);
        if (topic)
            t.meetingTopic = QString::fromLatin1(topic);
        return t;
    };
    const std::vector<TaskOut> tasks{task("b1", "Budget"), task("n1", nullptr), task("h1", "Hiring"), task("x1", "Extra"),
                                     task("b2", "Budget")};
    std::vector<QStringList> orders;
    PageBed b([&](MeetingsPage::Services &p) {
        p.detail.cachedTasks = [&tasks](const QString &) { return tasks; };
        p.detail.reorderTasks = [&orders](const QStringList &ids, MeetingDetailModel::Reply) { orders.push_back(ids); };
    });
    b.section->setMeetings({meeting(QStringLiteral("M1"), 800000000 - 3600)});
    b.state->setMeetingSelection(QStringLiteral("M1"));
    QCoreApplication::processEvents();
    ASSERT_FALSE(b.fetches.empty());
    MeetingContent content;
    content.id = QStringLiteral("M1");
    content.notes = QStringLiteral("## Hiring\nwho\n## Budget\nhow much\n## Hiring");
    b.fetches.back().second(content, nullptr);
    b.page->show();
    auto *card = b.page->findChild<MeetingTasksCard *>();
    ASSERT_TRUE(card && QTest::qWaitForWindowExposed(b.page.get()));
    ASSERT_EQ(card->shownRows(false), (QStringList{"# Hiring", "h1", "# Budget", "b1", "b2", "# Extra", "x1", "# Other action items", "n1"}));
    // A group of one root offers no drag.
    EXPECT_FALSE(card->handle(QStringLiteral("h1"))->handleVisible());
    EXPECT_TRUE(card->handle(QStringLiteral("b2"))->handleVisible());

    // Within a group a drop sends the new order of every item.
    ASSERT_NO_FATAL_FAILURE(dragRow(card, QStringLiteral("b2"), QStringLiteral("b1")));
    QCoreApplication::processEvents();
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0], (QStringList{"b2", "n1", "h1", "x1", "b1"}));

    // Dragged past its heading into another group, a row stops at the top of its own.
    QCoreApplication::processEvents();
    ASSERT_NO_FATAL_FAILURE(dragRow(card, QStringLiteral("b1"), QStringLiteral("h1"), -40));
    QCoreApplication::processEvents();
    ASSERT_EQ(orders.size(), 2u);
    EXPECT_EQ(orders[1], (QStringList{"b1", "n1", "h1", "x1", "b2"}));
    EXPECT_EQ(card->shownRows(false), (QStringList{"# Hiring", "h1", "# Budget", "b1", "b2", "# Extra", "x1", "# Other action items", "n1"}));
}

TEST(MeetingsPage, TheActionItemsHeaderCountsTheOpenOnesOrSaysCompleted)
{
    struct Case {
        std::vector<bool> done;
        bool none;
        std::optional<QString> count;
    };
    const std::vector<Case> cases{{{}, true, std::nullopt},
                                  {{false, true, false}, false, QStringLiteral("2 open")},
                                  {{true, true}, false, QStringLiteral("Completed")}};
    for (const Case &c : cases) {
        std::vector<TaskOut> tasks;
        for (std::size_t i = 0; i < c.done.size(); ++i) {
            TaskOut t;
            t.id = t.title = QStringLiteral("T%1").arg(i);
            t.done = c.done[i];
            tasks.push_back(t);
        }
        PageBed b([&tasks](MeetingsPage::Services &p) { p.detail.cachedTasks = [&tasks](const QString &) { return tasks; }; });
        b.section->setMeetings({meeting(QStringLiteral("M1"), 800000000 - 3600)});
        b.state->setMeetingSelection(QStringLiteral("M1"));
        QCoreApplication::processEvents();
        ASSERT_FALSE(b.fetches.empty());
        MeetingContent content;
        content.id = QStringLiteral("M1");
        b.fetches.back().second(content, nullptr);
        auto *count = b.page->findChild<QLabel *>(QStringLiteral("meetings.detail.taskCount"));
        auto *none = b.page->findChild<QLabel *>(QStringLiteral("meetings.detail.noTasks"));
        ASSERT_TRUE(count && none);
        EXPECT_EQ(!none->isHidden(), c.none) << c.done.size();
        EXPECT_EQ(count->isHidden(), !c.count) << c.done.size();
        EXPECT_EQ(c.count.value_or(QString()), c.count ? count->text() : QString());
    }
}

TEST(MeetingsPage, TheDetailLinksItsMeetingToOneOfTheServicesSeries)
{
    PageBed b;
    b.section->setOnScreen(true);
    MeetingOut listed = meeting(QStringLiteral("M1"), 800000000 - 3600);
    b.section->setMeetings({listed});
    b.state->setMeetingSelection(QStringLiteral("M1"));
    QCoreApplication::processEvents();
    ASSERT_FALSE(b.fetches.empty());
    MeetingContent content;
    content.id = QStringLiteral("M1");
    content.notes = QStringLiteral("Summary");
    b.fetches.back().second(content, nullptr);
    ASSERT_FALSE(b.choiceAnswers.empty());
    MeetingSeriesChoice weekly, retro;
    weekly.id = QStringLiteral("S1");
    weekly.title = QStringLiteral("Weekly");
    retro.id = QStringLiteral("S2");
    b.choiceAnswers.back()({weekly, retro});

    const auto entries = [&](QMenu &menu) {
        QStringList out;
        QMenu *link = nullptr;
        for (QAction *a : menu.actions())
            if (a->objectName() == QLatin1String("meetings.detail.linkSeries"))
                link = a->menu();
        if (!link)
            return out;
        for (QAction *a : link->actions())
            out << (a->isSeparator() ? QStringLiteral("--")
                                     : a->text() + (a->isChecked() ? QStringLiteral(" [x]") : QString()) +
                                           (a->isEnabled() ? QString() : QStringLiteral(" (off)")));
        return out;
    };
    auto menu = b.page->moreMenu();
    ASSERT_TRUE(menu);
    EXPECT_EQ(entries(*menu), (QStringList{"Not linked to a series (off)", "Weekly", "Untitled meeting"}));
    // Choosing a series sends it; while it is under way every entry is off.
    for (QAction *a : menu->actions())
        if (a->menu())
            a->menu()->actions()[1]->trigger();
    ASSERT_EQ(b.seriesLinks.size(), 1u);
    EXPECT_EQ(b.seriesLinks[0], std::make_pair(QStringLiteral("M1"), std::optional<QString>(QStringLiteral("S1"))));
    EXPECT_EQ(entries(*b.page->moreMenu()), (QStringList{"Not linked to a series (off)", "Weekly (off)", "Untitled meeting (off)"}));

    // Linked: its series checked and off, then "Remove from series".
    listed.seriesID = QStringLiteral("s1");
    b.linkReplies[0](listed, nullptr);
    // (This bed's list is read again at once, which ends the change.)
    EXPECT_FALSE(b.section->seriesLinkPending());
    EXPECT_EQ(entries(*b.page->moreMenu()), (QStringList{"Weekly [x] (off)", "Untitled meeting", "--", "Remove from series"}));
}

TEST(MeetingsPage, ASearchHitInTheTranscriptOpensItAtTheMatch)
{
    PageBed b;
    MeetingOut hit = meeting(QStringLiteral("M1"), 800000000 - 3600);
    hit.matchAt = QStringLiteral("0:05");
    b.section->setMeetings({meeting(QStringLiteral("M0"), 800000000 - 1800), hit});
    b.page->list()->setCurrentItem(b.row(QStringLiteral("Meeting M1")));
    QCoreApplication::processEvents();
    ASSERT_FALSE(b.fetches.empty());
    MeetingContent content;
    content.id = QStringLiteral("M1");
    content.notes = QStringLiteral("Summary");
    content.transcript = QStringLiteral("**Ana** [0:01]: Hello\n\n**Ben** [0:05]: The budget\n\n**Ana** [0:09]: Thanks");
    b.fetches.back().second(content, nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(b.page->detail().pane(), MeetingDetailModel::Pane::transcript);
    auto *turns = b.page->findChild<QListWidget *>(QStringLiteral("meetings.transcript"));
    ASSERT_EQ(turns->count(), 3);
    EXPECT_EQ(turns->currentRow(), 1);

    // A plain row opens on the notes.
    b.page->list()->setCurrentItem(b.row(QStringLiteral("Meeting M0")));
    QCoreApplication::processEvents();
    b.page->detail().setPane(MeetingDetailModel::Pane::notes);
    content.id = QStringLiteral("M0");
    b.fetches.back().second(content, nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(b.page->detail().pane(), MeetingDetailModel::Pane::notes);
}

// A divider moved in one launch leaves the columns at those widths in the next.
TEST(MeetingsPage, TheColumnWidthsAreKeptAcrossLaunches)
{
    test::TempFolder folder;
    UserDefaults defaults{folder.file(QStringLiteral("widths.json"))};
    const auto columns = [](MeetingsPage &page) -> QSplitter * {
        auto *row = page.findChild<app::AppSections *>();
        return row ? row->splitter() : nullptr;
    };
    QList<int> moved;
    {
        PageBed b([&](MeetingsPage::Services &p) { p.defaults = &defaults; });
        b.page->resize(1400, 800);
        b.page->show();
        QCoreApplication::processEvents();
        QSplitter *split = columns(*b.page);
        ASSERT_NE(split, nullptr);
        // Nothing saved yet: the sidebar and the list open at the page's own widths.
        EXPECT_TRUE(QTest::qWaitFor([&] { return split->sizes().mid(0, 2) == QList<int>({220, 280}); }, 1000))
            << split->sizes().value(0) << " " << split->sizes().value(1);
        split->setSizes({260, 420, 700});
        moved = split->sizes();
        ASSERT_NE(moved, (QList<int>{220, 300, 600}));
        // What a drag of the first divider reports.
        Q_EMIT split->splitterMoved(moved[0], 1);
    }
    PageBed again([&](MeetingsPage::Services &p) { p.defaults = &defaults; });
    again.page->resize(1400, 800);
    again.page->show();
    QCoreApplication::processEvents();
    QSplitter *split = columns(*again.page);
    ASSERT_NE(split, nullptr);
    const QList<int> restored = split->sizes();
    ASSERT_EQ(restored.size(), moved.size());
    for (int i = 0; i < moved.size(); ++i)
        EXPECT_NEAR(restored[i], moved[i], 2) << "column " << i;
}

TEST(MeetingsPage, TheListSortIsKeptAndAnUnknownStoredSortReadsAsNewest)
{
    test::TempFolder folder;
    UserDefaults defaults{folder.file(QStringLiteral("sort.json"))};
    defaults.set(QStringLiteral("meetingsSort"), QStringLiteral("sideways"));
    PageBed b([&](MeetingsPage::Services &p) { p.defaults = &defaults; });
    MeetingOut beta = meeting(QStringLiteral("M1"), 800000000 - 3600);
    beta.title = QStringLiteral("Beta");
    MeetingOut alpha = meeting(QStringLiteral("M2"), 800000000 - 3 * 86400);
    alpha.title = QStringLiteral("alpha");
    b.section->setMeetings({beta, alpha});
    EXPECT_EQ(b.rowTexts().filter(QRegularExpression(QStringLiteral("^(alpha|Beta)$"))), (QStringList{"Beta", "alpha"}));

    auto *sort = b.page->findChild<DetailCommandMenu *>(QStringLiteral("meetings.list.sort"));
    ASSERT_TRUE(sort);
    const auto command = [&](const QString &id) -> const Command * {
        for (const Command &c : sort->commands())
            if (c.id == id)
                return &c;
        return nullptr;
    };
    ASSERT_TRUE(command(QStringLiteral("newest")));
    EXPECT_TRUE(command(QStringLiteral("newest"))->checked);
    EXPECT_EQ(sort->toolTip(), QStringLiteral("Sort meetings \u00B7 Newest first")) << "the help names the order in use";
    ASSERT_TRUE(command(QStringLiteral("title")));
    command(QStringLiteral("title"))->action();
    EXPECT_EQ(defaults.string(QStringLiteral("meetingsSort")), QStringLiteral("title"));
    EXPECT_EQ(b.rowTexts(), (QStringList{"alpha", "Beta"})) << "case is ignored and no day headers";
    EXPECT_TRUE(command(QStringLiteral("title"))->checked);
    EXPECT_EQ(sort->toolTip(), QStringLiteral("Sort meetings \u00B7 Title"));
}

TEST(MeetingsPage, ShowTasksRevealsTheFirstOpenActionItemElseTheFirstDoneOne)
{
    std::vector<TaskOut> tasks(3);
    for (int i = 0; i < 3; ++i) {
        tasks[i].id = QStringLiteral("T%1").arg(i + 1);
        tasks[i].title = tasks[i].id;
        tasks[i].listID = 5;
    }
    tasks[0].done = true;
    PageBed b([&](MeetingsPage::Services &p) { p.detail.cachedTasks = [&tasks](const QString &) { return tasks; }; });
    const auto open = [&] {
        b.section->setMeetings({meeting(QStringLiteral("M1"), 800000000 - 3600)});
        b.state->setMeetingSelection(QStringLiteral("M1"));
        QCoreApplication::processEvents();
        MeetingContent content;
        content.id = QStringLiteral("M1");
        content.notes = QStringLiteral("Summary");
        auto reply = std::move(b.fetches.back().second);
        b.fetches.clear();
        reply(content, nullptr);
    };
    open();
    auto *show = b.page->findChild<QAbstractButton *>(QStringLiteral("meeting.action-items.open-tasks"));
    ASSERT_TRUE(show);
    show->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(b.state->displayedAppSection(), AppSection::tasks);
    EXPECT_EQ(b.state->tasksSelectedTaskID(), QStringLiteral("T2")) << "a done item before it is passed";

    for (TaskOut &t : tasks)
        t.done = true;
    b.state->switchSection(AppSection::meetings);
    b.page->detail().reload();
    QCoreApplication::processEvents();
    if (!b.fetches.empty())
        b.fetches.front().second(b.page->detail().content(), nullptr);
    show->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(b.state->tasksSelectedTaskID(), QStringLiteral("T1"));
}

TEST(MeetingsPage, WithoutMeetingsTheDetailOffersTakeNotesAndAWrittenNote)
{
    int takes = 0;
    bool available = true;
    bool fails = false;
    PageBed b([&](MeetingsPage::Services &p) {
        p.takeNotes = [&takes] { ++takes; };
        p.canTakeNotes = [&available] { return available; };
        p.createNote = [&fails]() -> QCoro::Task<QString> {
            if (fails)
                throw std::runtime_error("The outbox is full");
            co_return QStringLiteral("N1");
        };
    });
    b.section->setMeetings({});
    auto *take = b.page->findChild<QAbstractButton *>(QStringLiteral("meetings.detail.first.takeNotes"));
    auto *note = b.page->findChild<QPushButton *>(QStringLiteral("meetings.detail.first.writtenNote"));
    ASSERT_TRUE(take && note);
    // The design's buttons and search field beside the rounded ones, not Qt's bare ones.
    EXPECT_NE(qobject_cast<StyledButton *>(take), nullptr);
    auto *search = b.page->findChild<QLineEdit *>(QStringLiteral("meetings.search"));
    ASSERT_NE(search, nullptr);
    EXPECT_NE(qobject_cast<AppSearchField *>(search->parentWidget() ? search->parentWidget()->parentWidget() : nullptr), nullptr);
    EXPECT_FALSE(take->isHidden());
    EXPECT_FALSE(note->isHidden());
    take->click();
    EXPECT_EQ(takes, 1);
    available = false;
    b.section->setMeetings({});
    EXPECT_FALSE(take->isEnabled()) << "while a capture is busy";

    fails = true;
    note->click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(b.section->loadError());
    EXPECT_EQ(b.state->displayedAppSection(), AppSection::meetings);
    fails = false;
    note->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(b.state->displayedAppSection(), AppSection::notes);
    EXPECT_EQ(b.state->notesSelection(), QStringLiteral("N1"));

    // With meetings listed there is nothing to offer.
    b.state->switchSection(AppSection::meetings);
    b.section->setMeetings({meeting(QStringLiteral("M1"), 800000000 - 3600)});
    EXPECT_TRUE(take->isHidden());
    EXPECT_TRUE(note->isHidden());
}

// A capture starting or a policy forbidding it changes no list: both buttons still follow it.
TEST(MeetingsPage, TakeNotesButtonsFollowTheCaptureWithoutAListChange)
{
    bool available = true;
    std::function<void()> observed;
    PageBed b([&](MeetingsPage::Services &p) {
        p.takeNotes = [] {};
        p.canTakeNotes = [&available] { return available; };
        p.observeSession = [&observed](QObject *, std::function<void()> changed) { observed = std::move(changed); };
    });
    b.section->setMeetings({});
    auto *header = b.page->findChild<QAbstractButton *>(QStringLiteral("meetings.takeNotes"));
    auto *first = b.page->findChild<QAbstractButton *>(QStringLiteral("meetings.detail.first.takeNotes"));
    ASSERT_TRUE(header && first && observed);
    EXPECT_TRUE(header->isEnabled());
    EXPECT_TRUE(first->isEnabled());
    available = false;
    observed();
    EXPECT_FALSE(header->isEnabled());
    EXPECT_FALSE(first->isEnabled());
    available = true;
    observed();
    EXPECT_TRUE(header->isEnabled());
    EXPECT_TRUE(first->isEnabled());
}

// The list column at its narrowest still shows its whole title beside the header's controls.
TEST(MeetingsPage, TheListTitleStaysWholeInTheNarrowestListColumn)
{
    PageBed b([](MeetingsPage::Services &p) { p.takeNotes = [] {}; });
    b.section->setMeetings({});
    auto *title = b.page->findChild<QLabel *>(QStringLiteral("meetings.list.title"));
    ASSERT_TRUE(title);
    auto *column = b.page->findChild<QWidget *>(QStringLiteral("meetings.list.column"));
    ASSERT_TRUE(column && column->isAncestorOf(title));
    column->setFixedWidth(column->minimumWidth());
    column->show();
    QCoreApplication::processEvents();
    ASSERT_EQ(title->text(), QStringLiteral("Past meetings"));
    EXPECT_GE(title->width(), title->fontMetrics().horizontalAdvance(title->text()));
}

// Both columns are titled by the shared sidebar header: the page's own title over the
// collections, the collection's over the list with the controls at its trailing end.
TEST(MeetingsPage, BothColumnsAreTitledByTheSharedSidebarHeader)
{
    PageBed b([](MeetingsPage::Services &p) { p.takeNotes = [] {}; });
    b.section->setMeetings({});
    auto *sidebarTitle = b.page->findChild<QLabel *>(QStringLiteral("meetings.sidebar.title"));
    auto *listTitle = b.page->findChild<QLabel *>(QStringLiteral("meetings.list.title"));
    ASSERT_TRUE(sidebarTitle && listTitle);
    auto *sidebarHeader = qobject_cast<AppSidebarHeader *>(sidebarTitle->parentWidget());
    auto *listHeader = qobject_cast<AppSidebarHeader *>(listTitle->parentWidget());
    ASSERT_TRUE(sidebarHeader && listHeader);
    EXPECT_EQ(sidebarTitle->text(), QStringLiteral("Meetings"));
    EXPECT_EQ(sidebarTitle->font(), Typography::font(19, QFont::Bold));
    EXPECT_EQ(sidebarHeader->layout()->contentsMargins(), sidebarHeaderPadding(SidebarHeaderRole::app, true));
    EXPECT_EQ(listTitle->text(), QStringLiteral("Past meetings"));
    EXPECT_EQ(listTitle->font(), Typography::font(15, QFont::DemiBold));
    EXPECT_EQ(listHeader->layout()->contentsMargins(), sidebarHeaderPadding(SidebarHeaderRole::collection, false));
    for (const char *control : {"meetings.list.sort", "meetings.list.filter", "meetings.takeNotes"}) {
        auto *button = b.page->findChild<QAbstractButton *>(QLatin1String(control));
        ASSERT_TRUE(button) << control;
        EXPECT_TRUE(listHeader->isAncestorOf(button)) << control;
        EXPECT_FALSE(button->isHidden()) << control;
    }
    // Each header spans its column.
    EXPECT_EQ(sidebarHeader->parentWidget()->layout()->contentsMargins(), QMargins());
    EXPECT_EQ(listHeader->parentWidget()->layout()->contentsMargins(), QMargins());
}

// A microphone that comes after the page was made turns "Take notes" on: the page reads the
// microphone's state again when it shows and when the program becomes active, follows its
// changes, and while the button is off its help says why.
TEST(MeetingsPage, TakeNotesFollowsTheMicrophoneAndSaysWhyItIsOff)
{
    bool microphone = false;
    int refreshes = 0;
    std::function<void()> accessChanged;
    PageBed b([&](MeetingsPage::Services &p) {
        p.takeNotes = [] {};
        p.canTakeNotes = [&microphone] { return microphone; };
        p.takeNotesBlockedReason = [&microphone]() -> std::optional<QString> {
            return microphone ? std::nullopt : std::optional<QString>(QStringLiteral("Microphone access is off. Turn it on in Settings → Meetings."));
        };
        p.refreshCaptureAccess = [&refreshes] { ++refreshes; };
        p.observeCaptureAccess = [&accessChanged](QObject *, std::function<void()> changed) { accessChanged = std::move(changed); };
    });
    b.section->setMeetings({});
    auto *header = b.page->findChild<QAbstractButton *>(QStringLiteral("meetings.takeNotes"));
    auto *first = b.page->findChild<QAbstractButton *>(QStringLiteral("meetings.detail.first.takeNotes"));
    ASSERT_TRUE(header && first && accessChanged);
    for (QAbstractButton *button : {header, static_cast<QAbstractButton *>(first)}) {
        EXPECT_FALSE(button->isEnabled());
        EXPECT_EQ(button->toolTip(), QStringLiteral("Microphone access is off. Turn it on in Settings → Meetings."));
    }

    EXPECT_EQ(refreshes, 0);
    b.page->show();
    EXPECT_EQ(refreshes, 1) << "shown";
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(refreshes, 2) << "the program became active";
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_EQ(refreshes, 2);

    // The read found a microphone.
    microphone = true;
    accessChanged();
    for (QAbstractButton *button : {header, static_cast<QAbstractButton *>(first)}) {
        EXPECT_TRUE(button->isEnabled());
        EXPECT_EQ(button->toolTip(), QStringLiteral("Take notes"));
    }
    b.page->hide();
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(refreshes, 2) << "hidden, the page reads nothing";
}

// A meeting opened from the Calendar page offers the way back, named where the row has 680
// points; by its event the occurrence matches in any letter case. Without the Calendar page, or
// opened from the list, there is none.
TEST(MeetingsPage, AMeetingOpenedFromTheCalendarOffersTheWayBack)
{
    bool calendarOn = true;
    PageBed b([&](MeetingsPage::Services &p) { p.calendarAppEnabled = [&] { return calendarOn; }; });
    b.state->setCalendarAppEnabled(true);
    MeetingOut planned = meeting(QStringLiteral("M2"), 800000000 - 7200);
    planned.occurrenceID = QStringLiteral("OCC-A");
    b.section->setMeetings({meeting(QStringLiteral("M1"), 800000000 - 3600), planned});
    b.page->show();
    // Shows the meeting and answers its content when it is asked for.
    const auto open = [&](const QString &id) {
        const std::size_t asked = b.fetches.size();
        b.section->showMeeting(id);
        if (b.fetches.size() > asked) {
            MeetingContent content;
            content.id = id;
            content.title = QStringLiteral("Standup");
            b.fetches.back().second(content, nullptr);
        }
    };
    auto *back = b.page->findChild<DetailActionButton *>(QStringLiteral("meetings.detail.backToCalendar"));
    ASSERT_TRUE(back);

    b.section->openMeetingFromCalendar(QStringLiteral("M1"));
    ASSERT_FALSE(b.fetches.empty());
    {
        MeetingContent content;
        content.id = QStringLiteral("M1");
        b.fetches.back().second(content, nullptr);
    }
    EXPECT_TRUE(back->isVisible());
    back->click();
    EXPECT_EQ(b.state->displayedAppSection(), AppSection::calendar);

    b.state->switchSection(AppSection::meetings);
    calendarOn = false;
    open(QStringLiteral("M2"));
    open(QStringLiteral("M1"));
    EXPECT_FALSE(back->isVisible()) << "without the Calendar page";
    calendarOn = true;

    auto place = b.state->meetingsPlace();
    place.calendarTaskSourceID.reset();
    place.calendarMeetingOrigin = QStringLiteral("occ-a");
    b.state->setMeetingsPlace(place);
    open(QStringLiteral("M2"));
    EXPECT_TRUE(back->isVisible()) << "its event's occurrence, in another letter case";

    place = b.state->meetingsPlace();
    place.calendarMeetingOrigin.reset();
    b.state->setMeetingsPlace(place);
    open(QStringLiteral("M1"));
    EXPECT_FALSE(back->isVisible()) << "opened from the list";
}

// A failed meeting with the service's error says what it means and keeps the raw words under
// "Show details"; one without an error text shows neither.
TEST(MeetingsPage, AFailedMeetingShowsItsErrorWithTheRawTextUnderShowDetails)
{
    PageBed b;
    MeetingOut failed = meeting(QStringLiteral("M1"), 800000000 - 3600);
    failed.status = MeetingStatus(QStringLiteral("failed"));
    failed.error = QStringLiteral("enhance: upstream timed out after 120 s");
    MeetingOut silent = meeting(QStringLiteral("M2"), 800000000 - 7200);
    silent.status = MeetingStatus(QStringLiteral("failed"));
    b.section->setMeetings({failed, silent});
    b.page->show();
    const auto open = [&](const QString &id) {
        b.section->showMeeting(id);
        ASSERT_FALSE(b.fetches.empty());
        MeetingContent content;
        content.id = id;
        b.fetches.back().second(content, nullptr);
    };
    auto *message = b.page->findChild<QLabel *>(QStringLiteral("meetings.detail.failure.message"));
    auto *raw = b.page->findChild<QLabel *>(QStringLiteral("meetings.detail.failure.raw"));
    auto *details = b.page->findChild<QWidget *>(QStringLiteral("meetings.detail.failure.details"));
    ASSERT_TRUE(message && raw && details);

    open(QStringLiteral("M1"));
    EXPECT_TRUE(message->isVisible());
    EXPECT_FALSE(message->text().isEmpty());
    EXPECT_TRUE(details->isVisible());
    EXPECT_EQ(raw->text(), failed.error);
    EXPECT_TRUE(raw->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_TRUE(b.page->findChild<QPushButton *>(QStringLiteral("meetings.detail.retry"))->isVisible());

    open(QStringLiteral("M2"));
    EXPECT_FALSE(message->isVisible());
    EXPECT_FALSE(details->isVisible());
}

// A series answer's transcript source opens its meeting on the transcript at the cited turn,
// once that meeting's content is freshly loaded; a turn whose words changed since opens the
// transcript at no turn and says the source changed.
TEST(MeetingsPage, ASeriesAnswersTranscriptSourceOpensItsMeetingAtTheCitedTurn)
{
    const QString series = QStringLiteral("0B5E0F4A-1C2D-4E5F-8A9B-0C1D2E3F4A5B");
    const QString asked = QStringLiteral("2B5E0F4A-1C2D-4E5F-8A9B-0C1D2E3F4A5B");
    const QString cited = QStringLiteral("1B5E0F4A-1C2D-4E5F-8A9B-0C1D2E3F4A5B");
    for (const bool changed : {false, true}) {
        SCOPED_TRACE(changed ? "the turn changed since" : "the turn as quoted");
        QTemporaryDir root;
        std::optional<QString> scope = MeetingChatArchive::scopeFor(true, QStringLiteral("https://ostrel.test"), QStringLiteral("a@b.c"));
        MeetingChatArchive archive{root.path() + QStringLiteral("/meeting-chat"), [&] { return scope; }};
        std::deque<MeetingChatStore::Reply<SeriesAnswer>> answers;
        PageBed b([&](MeetingsPage::Services &p) {
            p.chatArchive = &archive;
            // Both runs given, or the store takes the service's.
            p.chatRuns.meeting = [](QString, QString, MeetingChatStore::History, MeetingAskMode, auto) { return MeetingChatStore::Cancel(); };
            p.chatRuns.series = [&](QString, QString, MeetingChatStore::History, auto reply) {
                answers.push_back(std::move(reply));
                return MeetingChatStore::Cancel();
            };
            p.verifySeriesSource = [](QString, SeriesSource source) -> QCoro::Task<SeriesSource> { co_return source; };
            p.isSignedIn = [] { return true; };
            p.accountUserID = [] { return std::optional<QString>(QStringLiteral("U1")); };
        });
        MeetingOut first = meeting(asked, 800000000 - 3600);
        first.seriesID = series;
        MeetingOut second = meeting(cited, 800000000 - 8 * 86400);
        second.seriesID = series;
        b.section->setMeetings({first, second});
        b.page->show();
        b.section->showMeeting(asked);
        ASSERT_FALSE(b.fetches.empty());
        MeetingContent content;
        content.id = asked;
        content.transcript = QStringLiteral("**Ana** [0:01]: Hello");
        b.fetches.back().second(content, nullptr);
        b.section->setQuestionScopeSeries(true);
        MeetingQuestionDock *dock = b.page->dock();
        const QString key = MeetingChatStore::seriesScopeKey(series);
        ASSERT_EQ(dock->key(), key);
        QCoreApplication::processEvents();

        auto *chat = b.page->findChild<MeetingChatStore *>();
        ASSERT_TRUE(chat);
        chat->ask(key, QStringLiteral("What did we decide?"), true, MeetingAskMode::question);
        ASSERT_EQ(answers.size(), 1u);
        const QString turnText = QStringLiteral("We ship on Friday.");
        SeriesSource source;
        source.meetingID = cited;
        source.meetingTitle = QStringLiteral("Week 1");
        source.startedAt = QStringLiteral("2026-01-05T10:00:00Z");
        source.sourceKind = SeriesSource::Kind::transcript;
        source.sourceID = cited;   // a transcript source is its meeting
        source.location = {0, 4, 1};
        source.version = QString(64, QLatin1Char('a'));
        source.text = QStringLiteral("Ship");
        source.turnTextSHA256 = QString::fromLatin1(QCryptographicHash::hash(turnText.toUtf8(), QCryptographicHash::Sha256).toHex());
        ASSERT_TRUE(source.isValid());
        SeriesAnswer answer;
        answer.answer = QStringLiteral("Friday.");
        answer.citations = {source};
        answers.front()(answer, nullptr);
        const auto messages = chat->conversation(key).messages;
        ASSERT_EQ(messages.size(), 1u);
        ASSERT_EQ(dock->sourceRows().size(), 1u);
        dock->sourceRows().front()->click();
        dock->sourceCard()->openButton()->click();
        QCoreApplication::processEvents();
        ASSERT_EQ(b.state->meetingsPlace().meeting, cited);
        ASSERT_EQ(b.fetches.back().first, cited);
        MeetingContent citedContent;
        citedContent.id = cited;
        // Said since as the answer quoted it, or changed.
        citedContent.transcript = QStringLiteral("**Ana** [0:01]: Hello there\n\n**Ben** [0:05]: ") + (changed ? QStringLiteral("We ship on Monday.") : turnText);
        b.fetches.back().second(citedContent, nullptr);
        QCoreApplication::processEvents();
        auto *turns = b.page->findChild<QListWidget *>(QStringLiteral("meetings.transcript"));
        ASSERT_TRUE(turns);
        EXPECT_TRUE(turns->isVisible()) << "on the transcript";
        auto *notice = b.page->findChild<AppDialogPresentation *>(QStringLiteral("meetings.series-notice"));
        if (changed) {
            EXPECT_FALSE(turns->currentItem()) << "no turn holds the cited words now";
            ASSERT_TRUE(notice && notice->isVisible()) << "the answer's source changed";
            EXPECT_EQ(notice->windowTitle(), QStringLiteral("This source changed. Ask again for current evidence."));
            notice->findChild<DialogActionButton *>()->click();
            QTest::qWait(20);
            EXPECT_FALSE(b.section->seriesDialogShown(MeetingsSection::SeriesDialog::sourceChanged));
            continue;
        }
        EXPECT_FALSE(notice && notice->isVisible());
        ASSERT_TRUE(turns->currentItem());
        EXPECT_TRUE(turns->currentItem()->text().contains(turnText)) << turns->currentItem()->text().toStdString();
    }
}

// A series' own page carries the question dock over the detail column: the launcher at the
// column's foot, the open panel sized by the column, the handle's drag and Escape as on a
// meeting, a question about the whole series, and a source opened from its answer that leads
// back to the series' page.
TEST(MeetingsPage, ASeriesPageCarriesTheQuestionDockAndTheWayBackToItsAnswer)
{
    const QString series = QStringLiteral("0B5E0F4A-1C2D-4E5F-8A9B-0C1D2E3F4A5B");
    const QString cited = QStringLiteral("1B5E0F4A-1C2D-4E5F-8A9B-0C1D2E3F4A5B");
    QTemporaryDir root;
    std::optional<QString> scope = MeetingChatArchive::scopeFor(true, QStringLiteral("https://ostrel.test"), QStringLiteral("a@b.c"));
    MeetingChatArchive archive{root.path() + QStringLiteral("/meeting-chat"), [&] { return scope; }};
    test::TempFolder cacheFolder;
    ReadCache cache(cacheFolder.file(QStringLiteral("cache")));
    std::deque<std::pair<QString, MeetingChatStore::Reply<SeriesAnswer>>> asked;
    PageBed b([&](MeetingsPage::Services &p) {
        p.chatArchive = &archive;
        p.chatRuns.meeting = [](QString, QString, MeetingChatStore::History, MeetingAskMode, auto) { return MeetingChatStore::Cancel(); };
        p.chatRuns.series = [&](QString seriesID, QString, MeetingChatStore::History, auto reply) {
            asked.emplace_back(seriesID, std::move(reply));
            return MeetingChatStore::Cancel();
        };
        p.verifySeriesSource = [](QString, SeriesSource source) -> QCoro::Task<SeriesSource> { co_return source; };
        p.isSignedIn = [] { return true; };
        p.accountUserID = [] { return std::optional<QString>(QStringLiteral("U1")); };
        MeetingSeriesStore::Environment env;
        env.server = [] { return QStringLiteral("https://ostrel.example"); };
        env.cache = &cache;
        env.fetch = [](QString, std::optional<QString>) -> QCoro::Task<QByteArray> { co_return QByteArray("[]"); };
        p.seriesTasks = env;
    });
    MeetingOut week = meeting(cited, 800000000 - 8 * 86400);
    week.seriesID = series;
    b.page->show();
    QApplication::setActiveWindow(b.page.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(b.page.get()));
    MeetingsCollection weekly;
    weekly.kind = MeetingsCollection::Kind::series;
    weekly.id = series;
    b.section->setMeetingCollection(weekly, false);
    b.section->setMeetings({week});
    QCoreApplication::processEvents();
    ASSERT_EQ(b.page->shownDetail()->objectName(), QStringLiteral("ostrel.meeting.series"));

    MeetingQuestionDock *dock = b.page->dock();
    QWidget *column = dock->parentWidget();
    ASSERT_TRUE(column && column->isAncestorOf(b.page->shownDetail())) << "laid over the column that shows the series";
    ASSERT_TRUE(dock->isVisible()) << "the series alone is something to ask about";
    const QString key = MeetingChatStore::seriesScopeKey(series);
    EXPECT_EQ(dock->key(), key);
    EXPECT_EQ(dock->geometry(), MeetingQuestionDock::frameIn(column->size(), false));

    // Return on the launcher opens it at once; the panel's height follows the column's.
    QTest::keyClick(dock->launcher(), Qt::Key_Return);
    ASSERT_TRUE(dock->isOpen());
    EXPECT_EQ(dock->geometry(), MeetingQuestionDock::frameIn(column->size(), true));
    b.page->resize(1200, 500);
    QCoreApplication::processEvents();
    ASSERT_EQ(column->height(), 500);
    EXPECT_EQ(dock->geometry(), MeetingQuestionDock::frameIn(column->size(), true));
    EXPECT_EQ(dock->geometry().height(), 340) << "0.68 of the column";
    const QRect open = dock->geometry();
    dock->dragHandle(40);
    EXPECT_EQ(dock->geometry(), open.translated(0, 40)) << "the panel follows its handle";
    dock->endHandleDrag(40, 40);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dock->geometry() == open; }, 2000)) << "and springs back";
    QTest::keyClick(dock->composer(), Qt::Key_Escape);
    EXPECT_FALSE(dock->isOpen());
    EXPECT_EQ(QApplication::focusWidget(), dock->launcher());
    ASSERT_TRUE(QTest::qWaitFor([&] { return dock->geometry() == MeetingQuestionDock::frameIn(column->size(), false); }, 2000));

    // A question on the series' page is about the whole series.
    QTest::keyClick(dock->launcher(), Qt::Key_Return);
    ASSERT_TRUE(dock->isOpen());
    QTest::keyClicks(dock->composer(), QStringLiteral("What did we decide?"));
    QTest::keyClick(dock->composer(), Qt::Key_Return);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked.front().first.compare(series, Qt::CaseInsensitive), 0);
    SeriesSource source;
    source.meetingID = cited;
    source.meetingTitle = QStringLiteral("Week 1");
    source.startedAt = QStringLiteral("2026-01-05T10:00:00Z");
    source.sourceKind = SeriesSource::Kind::transcript;
    source.sourceID = cited;
    source.location = {0, 4, 1};
    source.version = QString(64, QLatin1Char('a'));
    source.text = QStringLiteral("Ship");
    source.turnTextSHA256 = QString(64, QLatin1Char('b'));
    ASSERT_TRUE(source.isValid());
    SeriesAnswer answer;
    answer.answer = QStringLiteral("Friday.");
    answer.citations = {source};
    asked.front().second(answer, nullptr);
    QCoreApplication::processEvents();
    ASSERT_EQ(dock->sourceRows().size(), 1u);
    dock->sourceRows().front()->click();
    dock->sourceCard()->openButton()->click();
    QCoreApplication::processEvents();

    // The cited meeting opens, and keeps the way back to the series' page with its chat.
    ASSERT_EQ(b.state->meetingsPlace().meeting, cited);
    const auto &origin = b.section->questionSourceOrigin();
    ASSERT_TRUE(origin);
    EXPECT_FALSE(origin->meetingID) << "no meeting was open beside the answer";
    EXPECT_EQ(origin->seriesID, series);
    const auto stored = archive.meeting(cited).sourceReturn;
    ASSERT_TRUE(stored);
    EXPECT_FALSE(stored->meetingID);
    EXPECT_EQ(stored->seriesID, series);
    EXPECT_EQ(stored->pane, QStringLiteral("Notes"));
    EXPECT_FALSE(archive.meeting(cited).sourceReturn->title.isEmpty());
    MeetingContent citedContent;
    citedContent.id = cited;
    citedContent.transcript = QStringLiteral("**Ana** [0:01]: We ship on Friday.");
    ASSERT_FALSE(b.fetches.empty());
    b.fetches.back().second(citedContent, nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(b.page->shownDetail()->objectName(), QStringLiteral("meetings.detail"));
    EXPECT_FALSE(dock->isOpen()) << "the series' conversation closed as the meeting opened";
    EXPECT_EQ(dock->key(), key) << "the dock still reads the answer's series";

    // Back to the answer: the series' page again, its conversation open.
    QTest::keyClick(dock->launcher(), Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_FALSE(b.state->meetingsPlace().meeting);
    EXPECT_FALSE(b.section->questionSourceOrigin());
    EXPECT_EQ(b.page->shownDetail()->objectName(), QStringLiteral("ostrel.meeting.series"));
    EXPECT_EQ(dock->key(), key);
    EXPECT_TRUE(dock->isOpen());
}

TEST(MeetingsPage, CopyingTheNotesSaysCopiedForAMoment)
{
    std::vector<QString> copied;
    PageBed b([&](MeetingsPage::Services &p) { p.copyText = [&copied](const QString &text) { copied.push_back(text); }; });
    b.section->setMeetings({meeting(QStringLiteral("M1"), 800000000 - 3600)});
    b.state->setMeetingSelection(QStringLiteral("M1"));
    QCoreApplication::processEvents();
    MeetingContent content;
    content.id = QStringLiteral("M1");
    content.notes = QStringLiteral("Summary text");
    b.fetches.back().second(content, nullptr);
    const auto copyAction = [&](QMenu &menu) -> QAction * {
        for (QAction *a : menu.actions())
            if (a->text() == QLatin1String("Copy notes") || a->text() == QLatin1String("Copied"))
                return a;
        return nullptr;
    };
    auto menu = b.page->moreMenu();
    QAction *copy = copyAction(*menu);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->text(), QStringLiteral("Copy notes"));
    copy->trigger();
    EXPECT_EQ(copied, std::vector<QString>{QStringLiteral("Summary text")});
    EXPECT_EQ(copyAction(*b.page->moreMenu())->text(), QStringLiteral("Copied"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return copyAction(*b.page->moreMenu())->text() == QLatin1String("Copy notes"); }, 3000));
}

TEST(MeetingsPage, TheBulkSelectionEndsWithItsCollectionMeetingOrAccount)
{
    PageBed b;
    const int before = b.page->rowSelection().revision;
    b.page->selectAllRows();
    EXPECT_FALSE(b.page->rowSelection().engaged) << "nothing listed: nothing engaged";
    EXPECT_GT(b.page->rowSelection().revision, before);

    b.section->setMeetings({meeting(QStringLiteral("M1"), 800000000 - 60), meeting(QStringLiteral("M2"), 800000000 - 120)});
    b.page->selectAllRows();
    ASSERT_TRUE(b.page->rowSelection().engaged);
    b.state->setMeetingSelection(QStringLiteral("M2"));
    EXPECT_FALSE(b.page->rowSelection().engaged);
    EXPECT_TRUE(b.page->rowSelection().ids.empty());

    b.page->selectAllRows();
    ASSERT_TRUE(b.page->rowSelection().engaged);
    auto place = b.state->meetingsPlace();
    place.archived = true;
    b.state->setMeetingsPlace(place);
    EXPECT_FALSE(b.page->rowSelection().engaged);
    EXPECT_TRUE(b.page->rowSelection().ids.empty());
}

TEST(MeetingsPage, TheWritingMenuRewritesTheShownNotesOnlyOverTheTextItWasMadeFrom)
{
    std::vector<std::tuple<server::SaveKind, QString, QString>> saved;
    PageBed b([&](MeetingsPage::Services &p) {
        p.titleWriting = AIActionsModel::Services{};
        p.detail.saveDocument = [&saved](server::SaveKind kind, const QString &id, const QString &text) {
            saved.emplace_back(kind, id, text);
            return true;
        };
    });
    b.section->setMeetings({meeting(QStringLiteral("M1"), 800000000 - 3600)});
    b.state->setMeetingSelection(QStringLiteral("M1"));
    QCoreApplication::processEvents();
    ASSERT_EQ(b.fetches.size(), 1u);
    MeetingContent content;
    content.id = QStringLiteral("M1");
    content.title = QStringLiteral("Meeting M1");
    content.personalNotes = QStringLiteral("ship it friday maybe");
    b.fetches.front().second(content, nullptr);

    AIActionsButton *menu = b.page->writingMenu();
    ASSERT_TRUE(menu);
    EXPECT_FALSE(menu->isHidden());
    // Without a summary the menu works on the person's own notes.
    const AIActionsModel::Inputs inputs = menu->model().inputs();
    EXPECT_EQ(inputs.noteBody, QStringLiteral("ship it friday maybe"));
    EXPECT_EQ(inputs.feedbackKey, QStringLiteral("meeting:M1"));
    ASSERT_TRUE(inputs.onApply);
    const auto personal = b.page->findChild<QPlainTextEdit *>(QStringLiteral("meetings.detail.personalNotes"));

    // Notes typed after the action started are never overwritten.
    personal->setPlainText(QStringLiteral("ship it friday maybe, ask Ann"));
    EXPECT_THROW(inputs.onApply(QStringLiteral("concise"), QStringLiteral("Ship Friday."), QStringLiteral("ship it friday maybe")),
                 WritingChangeError);
    std::optional<WritingUndo> undo = inputs.onApply(QStringLiteral("concise"), QStringLiteral("Ship Friday; ask Ann."),
                                                     QStringLiteral("ship it friday maybe, ask Ann"));
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(saved.back(), std::make_tuple(server::SaveKind::meetingPersonalNotes, QStringLiteral("M1"), QStringLiteral("Ship Friday; ask Ann.")));
    EXPECT_EQ(personal->toPlainText(), QStringLiteral("Ship Friday; ask Ann."));
    ASSERT_TRUE(undo);
    runTask(undo->restore());
    EXPECT_EQ(std::get<2>(saved.back()), QStringLiteral("ship it friday maybe, ask Ann"));
    EXPECT_EQ(personal->toPlainText(), QStringLiteral("ship it friday maybe, ask Ann"));

    // The transcript has no writing menu.
    b.page->detail().setPane(MeetingDetailModel::Pane::transcript);
    EXPECT_TRUE(menu->isHidden());
}

TEST(MeetingsPage, TheInsertMenuNamesItselfFrom520PointsOn)
{
    PageBed b([](MeetingsPage::Services &p) { p.notesEditor = [](QWidget *parent) { return new RecordingNotesEditor(parent); }; });
    b.section->setMeetings({meeting(QStringLiteral("M1"), 800000000 - 3600)});
    b.state->setMeetingSelection(QStringLiteral("M1"));
    QCoreApplication::processEvents();
    ASSERT_EQ(b.fetches.size(), 1u);
    MeetingContent content;
    content.id = QStringLiteral("M1");
    b.fetches.front().second(content, nullptr);
    b.page->show();
    auto *body = b.page->findChild<QWidget *>(QStringLiteral("meetings.detail"));
    ASSERT_TRUE(body);
    body->resize(519, 600);
    EXPECT_EQ(b.page->insertMenu()->title(), QString());
    body->resize(520, 600);
    EXPECT_EQ(b.page->insertMenu()->title(), QStringLiteral("Insert"));
}

// The series page lists its meetings by day as the stored sort says, oldest or newest day first;
// meetings of one day keep their start order either way.
TEST(MeetingsPage, ASeriesPageListsItsMeetingsByDayInTheStoredOrder)
{
    const QString series = QStringLiteral("11111111-2222-3333-4444-555555555555");
    for (const char *sort : {"newest", "oldest"}) {
        SCOPED_TRACE(sort);
        test::TempFolder cacheFolder;
        ReadCache cache(cacheFolder.file(QStringLiteral("cache")));
        PageBed b([&](MeetingsPage::Services &p) {
            MeetingSeriesStore::Environment env;
            env.server = [] { return QStringLiteral("https://ostrel.example"); };
            env.cache = &cache;
            env.fetch = [](QString, std::optional<QString>) -> QCoro::Task<QByteArray> { co_return QByteArray("[]"); };
            p.seriesTasks = env;
            p.defaults = &b.defaults;
            p.now = [] { return Date(800000000); };
        });
        b.defaults.set(QString::fromLatin1(MeetingsPage::kSortKey), QString::fromLatin1(sort));
        std::vector<MeetingOut> meetings;
        // Two days: the second one's morning and afternoon, and the first one's noon.
        for (const auto &[id, at] : std::vector<std::pair<const char *, double>>{{"late-pm", 800000000 - 3600}, {"first", 800000000 - 86400 - 7200},
                                                                                  {"late-am", 800000000 - 6 * 3600}}) {
            MeetingOut m;
            m.id = QString::fromLatin1(id);
            m.title = m.id;
            m.status = MeetingStatus::complete;
            m.seriesID = series;
            m.startedAt = Date(at);
            meetings.push_back(m);
        }
        b.page->show();
        MeetingsCollection weekly;
        weekly.kind = MeetingsCollection::Kind::series;
        weekly.id = series;
        b.section->setMeetingCollection(weekly, false);
        b.section->setMeetings(meetings);
        QCoreApplication::processEvents();
        ASSERT_FALSE(b.section->state().meetingsPlace().meeting) << "the series page shows, no meeting";
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The rows in the order they were placed on the page.
        QStringList listed;
        for (QAbstractButton *row : b.page->findChildren<QAbstractButton *>())
            if (row->objectName().startsWith(QLatin1String("ostrel.meeting.series.meeting.")))
                listed << row->objectName().mid(30);
        EXPECT_EQ(listed, QString::fromLatin1(sort) == QLatin1String("oldest") ? (QStringList{"first", "late-am", "late-pm"})
                                                                              : (QStringList{"late-am", "late-pm", "first"}));
    }
}

// A series offers "Plan follow-ups" only while the Calendar page is on; the request names the
// series and its title.
TEST(MeetingsPage, ASeriesPlansItsFollowUpsOnlyWithTheCalendarPageOn)
{
    bool calendarOn = false;
    std::vector<std::pair<QString, QString>> planned;
    test::TempFolder cacheFolder;
    ReadCache cache(cacheFolder.file(QStringLiteral("cache")));
    PageBed b([&](MeetingsPage::Services &p) {
        MeetingSeriesStore::Environment env;
        env.server = [] { return QStringLiteral("https://ostrel.example"); };
        env.cache = &cache;
        env.fetch = [](QString, std::optional<QString>) -> QCoro::Task<QByteArray> { co_return QByteArray("[]"); };
        p.seriesTasks = env;
        p.accountUserID = [] { return std::optional<QString>(QStringLiteral("U1")); };
        p.planFollowUps = [&](const QString &seriesID, const QString &title) { planned.emplace_back(seriesID, title); };
        p.calendarAppEnabled = [&] { return calendarOn; };
    });
    const QString series = QStringLiteral("11111111-2222-3333-4444-555555555555");
    b.page->show();
    {
        // The upcoming meetings with none to choose ask for one.
        MeetingsCollection upcomingOnly;
        upcomingOnly.kind = MeetingsCollection::Kind::upcoming;
        b.section->setMeetingCollection(upcomingOnly, false);
        QCoreApplication::processEvents();
        auto *quiet = b.page->findChild<QuietStateView *>(QStringLiteral("meetings.detail.placeholder"));
        ASSERT_TRUE(quiet);
        EXPECT_EQ(b.page->shownDetail(), quiet);
        EXPECT_EQ(quiet->titleLabel()->text(), QStringLiteral("Select an upcoming meeting"));
        EXPECT_EQ(quiet->symbol(), QStringLiteral("calendar"));
    }
    const auto showSeries = [&] {
        MeetingsCollection none;
        none.kind = MeetingsCollection::Kind::upcoming;
        b.section->setMeetingCollection(none, false);
        MeetingsCollection weekly;
        weekly.kind = MeetingsCollection::Kind::series;
        weekly.id = series;
        b.section->setMeetingCollection(weekly, false);
        QCoreApplication::processEvents();
        return b.page->findChild<QAbstractButton *>(QStringLiteral("ostrel.meeting.series.plan-followups"));
    };
    QAbstractButton *plan = showSeries();
    ASSERT_TRUE(plan);
    EXPECT_FALSE(plan->isVisibleTo(b.page.get()));

    calendarOn = true;
    plan = showSeries();
    ASSERT_TRUE(plan);
    ASSERT_TRUE(plan->isVisibleTo(b.page.get()));
    plan->click();
    ASSERT_EQ(planned.size(), 1u);
    EXPECT_EQ(planned.front().first, series);
    EXPECT_FALSE(planned.front().second.isEmpty());
}

namespace {

// A card on its own, with every action written down.
struct CardBed {
    std::vector<std::pair<QString, std::string>> patches;   // task id, the body as JSON
    std::vector<QString> opened;
    std::vector<QString> toggled;
    int shownTasks = 0;
    int entryFocused = 0;
    // The host answers an action with new tasks before it is done with the one it was given.
    bool answersAtOnce = false;
    std::unique_ptr<MeetingTasksCard> card;

    explicit CardBed(std::vector<TaskOut> tasks)
    {
        MeetingTasksCard::Actions a;
        a.onPatch = [this](const TaskOut &t, const OpFields &body) { patches.emplace_back(t.id, body.dump()); };
        a.onOpen = [this](const TaskOut &t) {
            if (answersAtOnce)
                card->setTasks({}, std::nullopt);
            opened.push_back(t.id);
        };
        a.onToggle = [this](const TaskOut &t) { toggled.push_back(t.id); };
        a.onShowTasks = [this] { ++shownTasks; };
        a.focusEntry = [this] { ++entryFocused; };
        a.now = [] { return Date(800000000); };
        card = std::make_unique<MeetingTasksCard>(std::move(a));
        card->resize(600, 400);
        card->setTasks(std::move(tasks), std::nullopt);
        card->show();
    }
};

TaskOut cardTask(const char *id, const char *title, std::int64_t priority = 0)
{
    TaskOut t;
    t.id = QString::fromLatin1(id);
    t.title = QString::fromLatin1(title);
    t.priority = priority;
    return t;
}

} // namespace

TEST(MeetingTasksCard, ARowIsRenamedInPlaceAndReturnGoesOnToTheEntryRow)
{
    CardBed b({cardTask("a", "Draft agenda"), cardTask("b", "Book room")});
    b.card->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(b.card.get()));
    RowTitle *title = b.card->title(QStringLiteral("a"));
    ASSERT_TRUE(title);
    QTest::mouseClick(title->viewport(), Qt::LeftButton, {}, QPoint(10, 8));
    QCoreApplication::processEvents();
    ASSERT_TRUE(title->editing());
    EXPECT_EQ(b.card->editingID(), QStringLiteral("a")) << "the row being edited opens its strip";
    const auto pill = [&](const char *id) { return qobject_cast<RowPillWidget *>(b.card->row(QString::fromLatin1(id))); };
    ASSERT_TRUE(pill("a") && pill("b"));
    EXPECT_TRUE(pill("a")->selected()) << "the row with the strip is drawn selected";
    EXPECT_FALSE(pill("b")->selected());
    auto *strip = b.card->row(QStringLiteral("a"))->findChild<QWidget *>(QStringLiteral("meetings.detail.task.strip"));
    ASSERT_TRUE(strip);
    EXPECT_TRUE(strip->isVisible());
    QTest::keyClick(title, Qt::Key_End);
    QTest::keyClicks(title, QStringLiteral(" v2"));
    // Tasks arriving meanwhile do not take the field away from the typing.
    b.card->setTasks({cardTask("a", "Draft agenda"), cardTask("b", "Book room"), cardTask("c", "New")}, std::nullopt);
    EXPECT_EQ(b.card->title(QStringLiteral("a")), title);
    QTest::keyClick(title, Qt::Key_Return);
    QCoreApplication::processEvents();
    ASSERT_EQ(b.patches.size(), 1u);
    EXPECT_EQ(b.patches[0], std::make_pair(QStringLiteral("a"), std::string(R"({"title":"Draft agenda v2"})")));
    EXPECT_EQ(b.entryFocused, 1);
    EXPECT_EQ(b.card->shownRows(false), (QStringList{"a", "b", "c"})) << "the rows follow once the rename ends";

    // The row's box ticks its item.
    auto *box = b.card->row(QStringLiteral("b"))->findChild<QAbstractButton *>(QStringLiteral("meetings.detail.task.done"));
    ASSERT_TRUE(box);
    // Well after the last click: not a double click.
    QTest::qWait(QApplication::doubleClickInterval() + 100);
    QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
    QCoreApplication::processEvents();
    EXPECT_EQ(b.toggled, std::vector<QString>{"b"}) << box->geometry().width() << "x" << box->geometry().height() << " enabled " << box->isEnabled()
        << " visible " << box->isVisible() << " checked " << box->isChecked() << " under " << QApplication::widgetAt(box->mapToGlobal(box->rect().center()))->objectName().toStdString();

    // The strip's close button folds it.
    strip = b.card->row(QStringLiteral("a"))->findChild<QWidget *>(QStringLiteral("meetings.detail.task.strip"));
    ASSERT_TRUE(strip);
    strip->findChild<QAbstractButton *>(QStringLiteral("meetings.detail.task.close"))->click();
    EXPECT_FALSE(b.card->editingID());
    EXPECT_FALSE(strip->isVisible());
    EXPECT_FALSE(pill("a")->selected()) << "no strip, no selection";
}

TEST(MeetingTasksCard, AFinishedItemIsRenamedInTheCompletedSectionAndReturnStaysThere)
{
    TaskOut done = cardTask("d", "Send notes");
    done.done = true;
    CardBed b({cardTask("a", "Draft agenda"), done});
    b.card->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(b.card.get()));
    auto *toggle = b.card->findChild<QToolButton *>(QStringLiteral("meetings.detail.completedToggle"));
    ASSERT_TRUE(toggle);
    toggle->click();
    QCoreApplication::processEvents();
    ASSERT_EQ(b.card->shownRows(true), QStringList{"d"});
    RowTitle *title = b.card->title(QStringLiteral("d"));
    ASSERT_TRUE(title);
    QTest::mouseClick(title->viewport(), Qt::LeftButton, {}, QPoint(10, 8));
    QCoreApplication::processEvents();
    ASSERT_TRUE(title->editing());
    EXPECT_TRUE(qobject_cast<RowPillWidget *>(b.card->row(QStringLiteral("d")))->selected());
    QTest::keyClick(title, Qt::Key_End);
    QTest::keyClicks(title, QStringLiteral(" today"));
    QTest::keyClick(title, Qt::Key_Return);
    QCoreApplication::processEvents();
    ASSERT_EQ(b.patches.size(), 1u);
    EXPECT_EQ(b.patches[0], std::make_pair(QStringLiteral("d"), std::string(R"({"title":"Send notes today"})")));
    EXPECT_EQ(b.entryFocused, 0) << "a finished item adds no sibling: the focus stays off the entry row";
}

TEST(MeetingTasksCard, ThePickersSendTheirOneKeyPatches)
{
    // Seven is no priority: it reads and opens as none.
    TaskOut dated = cardTask("b", "Book room");
    dated.dueAt = Date::fromUnixSeconds(1740837600);
    CardBed b({cardTask("a", "Draft agenda", 7), dated});
    ASSERT_TRUE(QTest::qWaitForWindowExposed(b.card.get()));
    b.card->setEditingID(QStringLiteral("a"));
    auto *priority = b.card->row(QStringLiteral("a"))->findChild<StyledButton *>(QStringLiteral("meetings.detail.task.priority"));
    ASSERT_TRUE(priority && priority->isVisible());
    EXPECT_EQ(priority->title(), QStringLiteral("None"));
    priority->click();
    // The task pages' flag tiles, none to high, with the task's own checked.
    QPointer<TaskCapturePriorityPicker> flags = b.card->findChild<TaskCapturePriorityPicker *>(QStringLiteral("meetings.detail.task.priorityPicker"));
    ASSERT_TRUE(flags);
    ASSERT_EQ(flags->tiles().size(), 4u);
    std::vector<bool> checked;
    for (QAbstractButton *tile : flags->tiles())
        checked.push_back(tile->isChecked());
    EXPECT_EQ(checked, (std::vector<bool>{true, false, false, false}));
    flags->tiles()[3]->click();
    QCoreApplication::processEvents();
    ASSERT_EQ(b.patches.size(), 1u);
    EXPECT_EQ(b.patches[0], std::make_pair(QStringLiteral("a"), std::string(R"({"priority":3})")));
    EXPECT_TRUE(!flags || !flags->isVisible()) << "a choice closes the popover";

    // The due button opens the task pages' due picker.
    auto *due = b.card->row(QStringLiteral("a"))->findChild<StyledButton *>(QStringLiteral("meetings.detail.task.due"));
    ASSERT_TRUE(due);
    EXPECT_EQ(due->title(), QStringLiteral("Due date"));
    due->click();
    auto *picker = b.card->findChild<DuePickerPopover *>(QStringLiteral("meetings.detail.task.duePicker"));
    ASSERT_TRUE(picker);
    picker->close();

    // A date goes out in UTC to the second with the zone letter; a cleared one as null.
    EXPECT_EQ(MeetingTasksCard::duePatch(Date::fromUnixSeconds(1740837600.75)).dump(), R"({"due_at":"2025-03-01T14:00:00Z"})");
    EXPECT_EQ(MeetingTasksCard::duePatch(std::nullopt).dump(), R"({"due_at":null})");
    EXPECT_EQ(MeetingTasksCard::titlePatch(QStringLiteral("  as typed ")).dump(), R"({"title":"  as typed "})");
}

TEST(MeetingTasksCard, EveryItemDoneShowsAGreenCheckAndTheEntryRowClosesTheCard)
{
    TaskOut done = cardTask("d", "Send notes");
    done.done = true;
    CardBed b({done});
    auto *mark = b.card->findChild<QLabel *>(QStringLiteral("meetings.detail.tasksDone"));
    auto *count = b.card->findChild<QLabel *>(QStringLiteral("meetings.detail.taskCount"));
    ASSERT_TRUE(mark && count);
    EXPECT_TRUE(mark->isVisible());
    EXPECT_FALSE(mark->pixmap().isNull());
    EXPECT_EQ(count->text(), QStringLiteral("Completed"));
    b.card->setTasks({done, cardTask("a", "Draft agenda")}, std::nullopt);
    EXPECT_FALSE(mark->isVisible()) << "an open item shows the count instead";
    EXPECT_EQ(count->text(), QStringLiteral("1 open"));

    // The card pads its stack 8 to the sides, 20 above and 15 below; the host's entry row and
    // its error line are the stack's last rows.
    EXPECT_EQ(b.card->layout()->contentsMargins(), QMargins(8, 20, 8, 15));
    auto *entry = new QLineEdit;
    auto *error = new QLabel(QStringLiteral("Couldn't add the task. Try again."));
    b.card->setEntry(entry, error);
    QCoreApplication::processEvents();
    EXPECT_TRUE(b.card->isAncestorOf(entry));
    EXPECT_TRUE(b.card->isAncestorOf(error));
    EXPECT_GT(entry->mapTo(b.card.get(), QPoint()).y(), b.card->row(QStringLiteral("a"))->mapTo(b.card.get(), QPoint()).y());
}

TEST(MeetingTasksCard, OpenInTasksFromTheRowsMenuAndTheHeader)
{
    CardBed b({cardTask("a", "Draft agenda"), cardTask("b", "Book room")});
    QMenu menu;
    b.card->fillRowMenu(&menu, QStringLiteral("b"));
    ASSERT_FALSE(menu.actions().isEmpty());
    EXPECT_EQ(menu.actions().front()->text(), QStringLiteral("Open in Tasks"));
    menu.actions().front()->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(b.opened, std::vector<QString>{"b"});

    auto *header = b.card->findChild<QAbstractButton *>(QStringLiteral("meeting.action-items.open-tasks"));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->toolTip(), QStringLiteral("Open in Tasks"));
    header->click();
    EXPECT_EQ(b.shownTasks, 1);

    // Without items there is nothing to open.
    b.card->setTasks({}, std::nullopt);
    EXPECT_TRUE(header->isHidden());

    // The task handed out stays whole while the host replaces the card's tasks.
    b.card->setTasks({cardTask("c", "Call the venue")}, std::nullopt);
    b.answersAtOnce = true;
    QMenu again;
    b.card->fillRowMenu(&again, QStringLiteral("c"));
    again.actions().front()->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(b.opened, (std::vector<QString>{"b", "c"}));
    EXPECT_TRUE(b.card->shownRows(false).isEmpty());
}

TEST(MeetingTasksCard, SubtasksAreIndentedUnderTheirParentAndOnlyRootsAreCandidates)
{
    TaskOut parent = cardTask("p", "Plan");
    TaskOut child = cardTask("c", "Call");
    child.parentID = QStringLiteral("p");
    TaskOut other = cardTask("o", "Order");
    const TaskTree tree({parent, child, other});
    const auto rows = tree.visibleRows(tree.openTopLevelTasks(), {}, true);
    const auto groups = MeetingTasksCard::sectionGroups(rows, {QStringLiteral("p"), QStringLiteral("o")}, {parent, child, other}, std::nullopt);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].candidates, (std::vector<QString>{"p", "o"}));
    EXPECT_TRUE(groups[0].draggable(QStringLiteral("p")));
    EXPECT_FALSE(groups[0].draggable(QStringLiteral("c")));

    CardBed b({parent, child, other});
    ASSERT_TRUE(QTest::qWaitForWindowExposed(b.card.get()));
    const int parentLeft = b.card->title(QStringLiteral("p"))->mapTo(b.card.get(), QPoint()).x();
    const int childLeft = b.card->title(QStringLiteral("c"))->mapTo(b.card.get(), QPoint()).x();
    EXPECT_GE(childLeft - parentLeft, 20) << "a subtask stands indented under its parent";
}

// The plain list leads with the captures that did not finish and ends with a row that reads the
// next page of the past meetings.
TEST(MeetingsPage, UnfinishedCapturesLeadThePlainListAndLoadMoreReadsTheNextPage)
{
    PageBed b([](MeetingsPage::Services &p) {
        p.recoveryJob = [](const QString &id) -> std::optional<MeetingsPlainList::RecoveryJob> {
            if (id == QLatin1String("gone"))
                return std::nullopt;
            return MeetingsPlainList::RecoveryJob{id, id == QLatin1String("J1") ? std::optional<QString>(QStringLiteral("Standup")) : std::nullopt,
                                                  false, Date(800000000 - 600)};
        };
    });
    MeetingsSection::HistorySnapshot history{{meeting(QStringLiteral("M1"), 800000000 - 3600)}, true, {}};
    int pagesAsked = 0;
    MeetingsSection::Services s;
    s.signedIn = [] { return true; };
    s.accountUserID = [] { return std::optional<QString>(QStringLiteral("U1")); };
    s.recoveryJobs = [](std::optional<QString>) { return QStringList{QStringLiteral("J1"), QStringLiteral("gone"), QStringLiteral("J2")}; };
    s.showHistory = [](auto, auto, auto) {};
    s.refreshHistory = [](std::function<void()> done) { done(); };
    s.history = [&history] { return history; };
    s.loadMoreHistory = [&](std::function<void()> done) {
        ++pagesAsked;
        history = {{meeting(QStringLiteral("M1"), 800000000 - 3600), meeting(QStringLiteral("M0"), 800000000 - 7200)}, false, {}};
        done();
    };
    b.section->setServices(s);
    b.section->reloadMeetings();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    const QStringList rows = b.rowTexts();
    ASSERT_GE(rows.size(), 6) << rows.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(rows.mid(0, 3), (QStringList{QStringLiteral("Unfinished meetings"), QStringLiteral("Standup"), QStringLiteral("Untitled meeting")}));
    EXPECT_EQ(rows.mid(3, 2), (QStringList{QStringLiteral("Sat, May 9"), QStringLiteral("Meeting M1")}));
    auto *more = b.page->list()->findChild<LoadMoreRow *>(QStringLiteral("meetings.list.loadMore"));
    ASSERT_NE(more, nullptr);

    // An unfinished capture opens in the recording view, with no meeting chosen.
    b.page->list()->setCurrentItem(b.row(QStringLiteral("Untitled meeting")));
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(b.section->recoveryJobID(), QStringLiteral("J2"));
    EXPECT_EQ(b.section->mode(), MeetingsSection::DetailMode::recording);
    EXPECT_EQ(b.state->meetingsPlace().meeting, std::nullopt);

    more = b.page->list()->findChild<LoadMoreRow *>(QStringLiteral("meetings.list.loadMore"));
    ASSERT_NE(more, nullptr);
    more->click();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(pagesAsked, 1);
    EXPECT_TRUE(b.row(QStringLiteral("Meeting M0")));
    EXPECT_EQ(b.page->list()->findChild<LoadMoreRow *>(QStringLiteral("meetings.list.loadMore")), nullptr) << "no further page";

    // Another collection lists no unfinished captures.
    b.section->setMeetingCollection(MeetingsCollection{MeetingsCollection::Kind::upcoming, {}}, true);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(b.row(QStringLiteral("Unfinished meetings")));
}

// The commands a right-click or the selection summary offers: titles by count, and the changes
// refused while a listed meeting is still being processed.
TEST(MeetingsPage, RowCommandsFollowTheSelectionsCountAndProgress)
{
    PageBed b;
    b.section->setOnScreen(true);
    MeetingOut processing = meeting(QStringLiteral("P"), 800000000 - 180);
    processing.status = MeetingStatus(QStringLiteral("processing"));
    b.section->setMeetings({meeting(QStringLiteral("M1"), 800000000 - 60), meeting(QStringLiteral("M2"), 800000000 - 120), processing});
    const auto shape = [](const std::vector<Command> &commands) {
        QStringList out;
        for (const Command &c : commands)
            out << (c.separator ? QStringLiteral("-") : c.title + (c.enabled ? QString() : QStringLiteral(" (off)")));
        return out;
    };

    EXPECT_EQ(shape(b.page->rowCommands({QStringLiteral("meeting:M1")})),
              (QStringList{"Copy", "Export note…", "-", "Link to series (off)", "-", "Archive", "Delete"}));
    const std::vector<Command> two = b.page->rowCommands({QStringLiteral("meeting:M1"), QStringLiteral("meeting:M2")});
    EXPECT_EQ(shape(two), (QStringList{"Copy notes", "Export notes…", "-", "Link to series (off)", "-", "Archive", "Delete"}));
    EXPECT_EQ(two[3].help, QStringLiteral("Series from On this computer can't be linked here."));
    ASSERT_EQ(two[3].children.size(), 2u) << "the separator and Remove from series";

    ASSERT_FALSE(b.choiceAnswers.empty());
    MeetingSeriesChoice weekly;
    weekly.id = QStringLiteral("S1");
    weekly.title = QStringLiteral("Weekly sync");
    b.choiceAnswers.back()({weekly});
    const std::vector<Command> withProcessing =
        b.page->rowCommands({QStringLiteral("meeting:M1"), QStringLiteral("meeting:P")});
    EXPECT_EQ(shape(withProcessing),
              (QStringList{"Copy notes", "Export notes…", "-", "Link to series (off)", "-", "Archive (off)", "Delete (off)"}));
    const std::vector<Command> linkable = b.page->rowCommands({QStringLiteral("meeting:M1"), QStringLiteral("meeting:M2")});
    ASSERT_TRUE(linkable[3].enabled);
    ASSERT_EQ(linkable[3].children.front().title, QStringLiteral("Weekly sync"));
    linkable[3].children.front().action();
    ASSERT_EQ(b.changes.size(), 1u) << "one meeting at a time";
    EXPECT_EQ(std::get<0>(b.changes.front()), QStringLiteral("M1"));
    EXPECT_EQ(std::get<1>(b.changes.front()).value(QStringLiteral("series_id")), QVariant(QStringLiteral("S1")));
    EXPECT_FALSE(b.page->rowCommands({QStringLiteral("meeting:M1")}).front().enabled) << "busy meanwhile";
    std::get<2>(b.changes.front())({});
    b.changes.pop_front();
    ASSERT_EQ(b.changes.size(), 1u);
    std::get<2>(b.changes.front())({});
    QCoreApplication::processEvents();

    // Export hands every selected meeting on as one file.
    two[1].action();
    QCoreApplication::processEvents();
    ASSERT_EQ(b.delivered.size(), 1u);
    EXPECT_TRUE(b.delivered.front().second);
    EXPECT_TRUE(b.delivered.front().first.contains(QStringLiteral("# Meeting M1")));
    EXPECT_EQ(b.offeredNames, std::vector<QString>{QStringLiteral("Meetings.md")});
    EXPECT_TRUE(b.delivered.front().first.contains(QStringLiteral("# Meeting M2")));
}

// A right-click on a row of the engaged selection offers the commands for all of it and keeps it;
// on another row the selection ends, that meeting opens and the menu is its own. The chosen
// command runs once the menu has closed.
TEST(MeetingsPage, ARowsMenuActsOnTheSelectionItBelongsToOrOnItsMeetingAlone)
{
    PageBed b;
    b.page->show();
    b.section->setMeetings({meeting(QStringLiteral("M1"), 800000000 - 60), meeting(QStringLiteral("M2"), 800000000 - 120)});
    b.page->selectAllRows();
    b.section->setMeetings({meeting(QStringLiteral("M1"), 800000000 - 60), meeting(QStringLiteral("M2"), 800000000 - 120),
                            meeting(QStringLiteral("M3"), 800000000 - 180)});
    ASSERT_EQ(b.page->rowSelection().ids.size(), 2u);
    QListWidget *list = b.page->list();
    const auto menuOf = [&](const QString &title, const QString &pick = {}) {
        QListWidgetItem *item = b.row(title);
        return item ? contextMenuAt(list, list->visualItemRect(item).center(), pick) : QStringList();
    };

    const QStringList forTwo = menuOf(QStringLiteral("Meeting M2"), QStringLiteral("Export notes…"));
    EXPECT_TRUE(forTwo.contains(QStringLiteral("Copy notes"))) << forTwo.join(u'|').toStdString();
    EXPECT_TRUE(b.page->rowSelection().engaged) << "a row of the selection keeps it";
    EXPECT_TRUE(b.delivered.empty()) << "not before the menu has closed";
    ASSERT_TRUE(QTest::qWaitFor([&] { return b.delivered.size() == 1; }));
    EXPECT_TRUE(b.delivered.front().first.contains(QStringLiteral("# Meeting M1")));
    EXPECT_TRUE(b.delivered.front().first.contains(QStringLiteral("# Meeting M2")));

    const QStringList forOne = menuOf(QStringLiteral("Meeting M3"), QStringLiteral("Export note…"));
    EXPECT_TRUE(forOne.contains(QStringLiteral("Copy"))) << forOne.join(u'|').toStdString();
    EXPECT_FALSE(b.page->rowSelection().engaged);
    ASSERT_TRUE(QTest::qWaitFor([&] { return b.state->meetingsPlace().meeting == QStringLiteral("M3"); }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return b.delivered.size() == 2; }));
    EXPECT_TRUE(b.delivered.back().first.contains(QStringLiteral("# Meeting M3")));
    EXPECT_FALSE(b.delivered.back().first.contains(QStringLiteral("# Meeting M1")));
}

// The empty list's button does what its state offers, and the archive leads back out.
TEST(MeetingsPage, TheEmptyListsButtonAndTheArchivesWayBack)
{
    PageBed b;
    int refreshes = 0;
    MeetingsSection::Services s;
    s.signedIn = [] { return true; };
    s.accountUserID = [] { return std::optional<QString>(QStringLiteral("U1")); };
    s.showHistory = [](auto, auto, auto) {};
    s.refreshHistory = [&refreshes](std::function<void()> done) {
        ++refreshes;
        done();
    };
    s.history = [] { return MeetingsSection::HistorySnapshot{}; };
    s.queryMeetings = [](const MeetingsSection::MeetingsQuery &, auto reply) { reply({}, nullptr); };
    b.section->setServices(s);
    b.section->reloadMeetings();
    auto *action = b.page->findChild<QPushButton *>(QStringLiteral("meetings.list.empty.action"));
    auto *back = b.page->findChild<SidebarFooterButton *>(QStringLiteral("meetings.list.backToMeetings"));
    ASSERT_TRUE(action && back);
    EXPECT_TRUE(action->isHidden()) << "no meetings yet offers nothing";
    EXPECT_TRUE(back->isHidden());

    b.section->setLoadErrorText(QStringLiteral("offline"));
    ASSERT_FALSE(action->isHidden());
    EXPECT_EQ(action->text(), QStringLiteral("Try again"));
    const int before = refreshes;
    action->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(refreshes, before + 1);

    b.section->setSearchText(QStringLiteral("budget"));
    b.section->reloadMeetings();
    ASSERT_FALSE(action->isHidden());
    EXPECT_EQ(action->text(), QStringLiteral("Clear search"));
    action->click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(b.section->searchText().isEmpty());

    b.section->setMeetingCollection(MeetingsCollection{MeetingsCollection::Kind::upcoming, {}}, true);
    QCoreApplication::processEvents();
    ASSERT_FALSE(back->isHidden());
    QTest::mouseClick(back, Qt::LeftButton, {}, QPoint(5, 5));
    QCoreApplication::processEvents();
    EXPECT_FALSE(b.state->meetingsPlace().archived);
    EXPECT_EQ(b.state->meetingsPlace().collection.kind, MeetingsCollection::Kind::all);
    EXPECT_TRUE(back->isHidden());
}

// A transcript the service would not save is said in an alert, not in a line under the title;
// closing it forgets the failure.
TEST(MeetingsPage, AFailedTranscriptSaveIsSaidInAnAlertThatCloses)
{
    std::deque<MeetingDetailModel::Reply> saveReplies;
    PageBed b([&](MeetingsPage::Services &p) {
        p.detail.saveTranscript = [&](const QString &, const QString &, MeetingDetailModel::Reply reply) {
            saveReplies.push_back(std::move(reply));
        };
    });
    b.page->show();
    b.section->setMeetings({meeting(QStringLiteral("M1"), 800000000 - 600)});
    b.state->setMeetingSelection(QStringLiteral("M1"));
    QCoreApplication::processEvents();
    ASSERT_EQ(b.fetches.size(), 1u);
    MeetingContent content;
    content.id = QStringLiteral("M1");
    content.transcript = QStringLiteral("**Ana** [0:01]: Hello\n");
    b.fetches.back().second(content, nullptr);
    QCoreApplication::processEvents();
    b.page->detail().saveTranscript(QStringLiteral("**Ana** [0:01]: Hello there\n"));
    ASSERT_EQ(saveReplies.size(), 1u);
    saveReplies.front()(std::make_exception_ptr(std::runtime_error("disk full")));
    QCoreApplication::processEvents();
    auto *alert = b.page->findChild<AppDialogPresentation *>(QStringLiteral("meetings.transcript-error"));
    ASSERT_TRUE(alert && alert->isVisible());
    EXPECT_EQ(alert->windowTitle(), QStringLiteral("Couldn't save transcript"));
    auto *close = alert->findChild<DialogActionButton *>();
    ASSERT_TRUE(close);
    EXPECT_EQ(close->text(), QStringLiteral("Close"));
    QTest::mouseClick(close, Qt::LeftButton);
    QTest::qWait(20);
    EXPECT_FALSE(b.page->detail().transcriptError());
    EXPECT_EQ(b.page->detail().content()->transcript, QStringLiteral("**Ana** [0:01]: Hello\n")) << "the text before it is back";
}

// A series page's action item that could not be changed says so in the series' notice, keeps its
// checkbox off while the change is out, and the notice closes with OK.
TEST(MeetingsPage, AnActionItemThatCouldNotChangeSaysSoInTheSeriesNotice)
{
    test::TempFolder cacheFolder;
    ReadCache cache(cacheFolder.file(QStringLiteral("cache")));
    std::vector<std::pair<TaskOut, MeetingDetailModel::Reply>> changes;
    PageBed b([&](MeetingsPage::Services &p) {
        MeetingSeriesStore::Environment env;
        env.server = [] { return QStringLiteral("https://ostrel.example"); };
        env.cache = &cache;
        env.fetch = [](QString, std::optional<QString>) -> QCoro::Task<QByteArray> {
            co_return QByteArray(R"([{"id":"t1","title":"Send the deck","meeting_id":"m1"}])");
        };
        p.seriesTasks = env;
        p.accountUserID = [] { return std::optional<QString>(QStringLiteral("U1")); };
        p.detail.setTaskDone = [&](const TaskOut &task, bool, MeetingDetailModel::Reply reply) { changes.emplace_back(task, std::move(reply)); };
    });
    b.page->show();
    MeetingsCollection weekly;
    weekly.kind = MeetingsCollection::Kind::series;
    weekly.id = QStringLiteral("11111111-2222-3333-4444-555555555555");
    b.section->setMeetingCollection(weekly, false);
    QAbstractButton *check = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        check = b.page->findChild<QAbstractButton *>(QStringLiteral("ostrel.meeting.series.task-done"));
        return check && check->isVisible();
    }, 5000));
    check->click();
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes.front().first.id, QStringLiteral("t1"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    check = b.page->findChild<QAbstractButton *>(QStringLiteral("ostrel.meeting.series.task-done"));
    ASSERT_TRUE(check);
    EXPECT_FALSE(check->isEnabled()) << "its change is out";

    changes.front().second(std::make_exception_ptr(std::runtime_error("offline")));
    QCoreApplication::processEvents();
    auto *notice = b.page->findChild<AppDialogPresentation *>(QStringLiteral("meetings.series-notice"));
    ASSERT_TRUE(notice && notice->isVisible());
    EXPECT_EQ(notice->windowTitle(), QStringLiteral("Couldn't update this action item. Try again."));
    auto *ok = notice->findChild<DialogActionButton *>();
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->text(), QStringLiteral("OK"));
    QTest::mouseClick(ok, Qt::LeftButton);
    QTest::qWait(20);
    EXPECT_FALSE(b.section->seriesDialogShown(MeetingsSection::SeriesDialog::taskError));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    check = b.page->findChild<QAbstractButton *>(QStringLiteral("ostrel.meeting.series.task-done"));
    ASSERT_TRUE(check);
    EXPECT_TRUE(check->isEnabled());
}

// The meeting's document keeps where it was read, per meeting and pane, while the program runs:
// another meeting opens at its top, and coming back finds the place left.
TEST(MeetingsPage, EachMeetingAndPaneKeepsItsPlaceInTheDocument)
{
    SessionScrollMemory::setSharedOwner([] { return std::optional<QString>(QStringLiteral("scope")); });
    PageBed b;
    b.page->resize(900, 500);
    b.page->show();
    b.section->setMeetings({meeting(QStringLiteral("M1"), 800000000 - 3600), meeting(QStringLiteral("M2"), 800000000 - 7200)});
    QScrollArea *scroll = nullptr;
    for (QScrollArea *area : b.page->findChildren<QScrollArea *>(QStringLiteral("meetings.review.scroll")))
        if (area->window() == b.page.get() && area->widget() && area->widget()->findChild<QWidget *>(QStringLiteral("meetings.detail.document")))
            scroll = area;
    ASSERT_TRUE(scroll);
    // A long document.
    scroll->widget()->setMinimumHeight(4000);
    const auto open = [&](const char *id) {
        b.state->setMeetingSelection(QString::fromLatin1(id));
        QCoreApplication::processEvents();
        MeetingContent content;
        content.id = QString::fromLatin1(id);
        content.personalNotes = QStringLiteral("Notes of ") + content.id;
        content.transcript = QStringLiteral("**Ana** [0:01]: Hello");
        b.fetches.back().second(content, nullptr);
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    };
    QScrollBar *bar = scroll->verticalScrollBar();
    open("M1");
    ASSERT_GT(bar->maximum(), 1500);
    for (int i = 0; i < 3; ++i)
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    QCoreApplication::processEvents();
    const int readTo = bar->value();
    ASSERT_GT(readTo, 0);

    open("M2");
    EXPECT_EQ(bar->value(), 0) << "another meeting opens at its top";
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    QCoreApplication::processEvents();
    open("M1");
    EXPECT_EQ(bar->value(), readTo) << "the place left in it";
    b.page->detail().setPane(MeetingDetailModel::Pane::transcript);
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(bar->value(), 0) << "its transcript has a place of its own";
    b.page->detail().setPane(MeetingDetailModel::Pane::notes);
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(bar->value(), readTo);
    SessionScrollMemory::setSharedOwner([] { return std::optional<QString>(); });
}
