// The series page: the action-item card follows its store (loading, items, failure with
// "Try again"), checkboxes of tasks in flight are off, and previous meetings open.

#include "Ostrel/Meetings/MeetingSeriesOverview.h"
#include "Ostrel/Design/ListNavigation.h"
#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/QuietControls.h"
#include "Ostrel/Design/QuietStateView.h"
#include "Ostrel/Design/TaskDateColors.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Meetings/MeetingDocumentHeader.h"
#include "Ostrel/Meetings/MeetingReviewLayout.h"
#include "OstrelKit/Models/APIDate.h"
#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Server/ServerError.h"

#include "tests/Views/PopupSurfaceCheck.h"
#include "tests/support/TempFolder.h"

#include <QCoro/QCoroTimer>
#include <QtCore/QElapsedTimer>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtTest/QTest>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <gtest/gtest.h>

using namespace ostrel;

namespace {

// A store and its page wired to a server the test controls: each fetch is answered from `answer`,
// or fails while `offline` is set. Members are destroyed in reverse order, so the page goes before
// the store it was built on, and the store before the cache it has a pointer to. The fetch action
// captures `this`, so a bed must stay at the address where it was built.
struct OverviewBed {
    test::TempFolder folder{false};
    ReadCache cache{folder.file(QStringLiteral("cache"))};
    // One open task linked to a meeting and one done task, so a test can tell the filtered list
    // from the raw answer. Tests that need other fields replace this text before they refresh.
    QByteArray answer = R"([{"id":"t1","title":"Send the deck","meeting_id":"m1"},{"id":"t2","title":"Book room","done":true}])";
    // Read when a fetch wakes from its short sleep, not when it starts, so a change made in
    // between still counts for that fetch.
    bool offline = false;
    // Counted before the sleep and the offline check, so failed fetches are included.
    int fetches = 0;
    std::unique_ptr<MeetingSeriesStore> store;
    std::unique_ptr<MeetingSeriesOverview> page;
    std::vector<QString> opened;

    OverviewBed()
    {
        MeetingSeriesStore::Environment env;
        env.server = [] { return QStringLiteral("https://ostrel.example"); };
        env.cache = &cache;
        env.fetch = [this](QString, std::optional<QString>) -> QCoro::Task<QByteArray> {
            // The lambda is a coroutine, and its captures live in the closure object rather than
            // in the coroutine frame. The pointer is copied into a local of the frame so that it
            // is still valid after the suspension, even if the closure is gone by then.
            OverviewBed *self = this;
            ++self->fetches;
            // The sleep forces a real suspension. Without it a fetch could finish inside the call
            // to `refresh()`, and the tests could not look at the page while it is loading.
            co_await QCoro::sleepFor(std::chrono::milliseconds(2));
            if (self->offline)
                throw ServerError::connectivity(nullptr);
            co_return QByteArray(self->answer);
        };
        store = std::make_unique<MeetingSeriesStore>(env);
        // The page is given a reference to the store, so the store has to exist first.
        page = std::make_unique<MeetingSeriesOverview>(*store);
    }
    // Reads the ids of the task rows from their object names, in child order. The prefix is 27
    // characters long, so "ostrel.meeting.series.task.t1" gives "t1"; its final dot keeps out
    // names such as "ostrel.meeting.series.task-title". A row handed to `deleteLater` remains a
    // child until its DeferredDelete event is delivered, which is why tests send those events
    // before they call this.
    QStringList rows() const
    {
        QStringList out;
        for (QWidget *w : page->actionItems()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            if (w->objectName().startsWith(QLatin1String("ostrel.meeting.series.task.")))
                out << w->objectName().mid(27);
        return out;
    }
};

// Runs the event loop until the store has stopped loading. It serves refreshes started by a button
// click, where the test holds no task to run. After two seconds it gives up without reporting
// anything, and the expectations that follow it then show the failure.
void whileLoading(const MeetingSeriesStore &store)
{
    QElapsedTimer clock;
    clock.start();
    while (store.isLoading() && clock.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

} // namespace

// Takes one store through three fetches in a row: one that succeeds, one that fails offline and a
// retry that succeeds. Each phase builds on the state the last one left, so their order matters.
TEST(MeetingSeriesOverview, TheCardFollowsItsStore)
{
    OverviewBed b;
    b.store->setScope(QStringLiteral("user-1"), QStringLiteral("series-A"));
    MeetingSeriesOverview::Inputs in;
    in.title = QStringLiteral("Weekly sync");
    MeetingOut past;
    past.id = QStringLiteral("m1");
    past.status = MeetingStatus::complete;
    past.startedAt = Date::now().addingSeconds(-86400);
    in.meetings = {past};
    // t1 is marked as pending before the store has fetched it; the row built later has to pick
    // this up.
    in.pendingTaskIDs = {QStringLiteral("t1")};
    in.openMeeting = [&b](const QString &id) { b.opened.push_back(id); };
    b.page->setInputs(in);
    // Nothing has been fetched yet, so an idle store without tasks reads as empty and not as
    // loading.
    EXPECT_EQ(b.page->placeholder()->text(), QStringLiteral("No open action items"));

    // The task is kept rather than run at once. The fetch is suspended in its sleep, so the next
    // two checks see the page in the middle of a refresh.
    auto loading = b.store->refresh();
    EXPECT_EQ(b.page->placeholder()->text(), QStringLiteral("Loading action items…"));
    EXPECT_EQ(b.page->refreshButton()->toolTip(), QStringLiteral("Refreshing action items…"));
    runTask(std::move(loading));
    // Delivers pending `deleteLater` requests, so that rows replaced by the refresh are not found
    // next to the new ones.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(b.rows(), QStringList{QStringLiteral("t1")}) << "done tasks never show";
    EXPECT_TRUE(b.page->placeholder()->isHidden());
    // One row is shown at this point, so the first checkbox found belongs to t1.
    auto *check = b.page->actionItems()->findChild<TaskCheckbox *>();
    ASSERT_TRUE(check);
    EXPECT_FALSE(check->isEnabled()) << "its change is in flight";

    // Set before the click, so the fetch that the refresh button starts ends in a connectivity
    // error.
    b.offline = true;
    b.page->refreshButton()->click();
    whileLoading(*b.store);
    EXPECT_FALSE(b.page->errorLabel()->isHidden());
    // The wording belongs to a connectivity failure with items already loaded: the error is shown
    // above the list and does not replace it.
    EXPECT_EQ(b.page->errorLabel()->text(), QStringLiteral("Showing saved action items. Changes sync when you're online."));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(b.rows(), QStringList{QStringLiteral("t1")}) << "the saved items stay";
    QAbstractButton *retry = b.page->retryButton();
    // The connection is back before the retry is clicked, so the same button that appeared with
    // the failure now leads to a good answer.
    b.offline = false;
    retry->click();
    whileLoading(*b.store);
    // One fetch from `refresh()`, one from the refresh button and one from the retry. A higher
    // number would mean that something else, such as `setScope` or `setInputs`, also fetches.
    EXPECT_EQ(b.fetches, 3);
    EXPECT_TRUE(b.page->errorLabel()->isHidden());

    // The row's object name ends in the meeting's id, which ties the click below to the id that
    // `openMeeting` receives.
    auto *meetingRow = b.page->previousMeetings()->findChild<QAbstractButton *>(QStringLiteral("ostrel.meeting.series.meeting.m1"));
    ASSERT_TRUE(meetingRow);
    meetingRow->click();
    EXPECT_EQ(b.opened, std::vector<QString>{QStringLiteral("m1")});
}

// Dates read as the user's locale writes them, and the rows carry their calendar and arrow icons.
// The muted texts are the shared secondary colour: the label at 0.65, at 0.85 in high contrast.
TEST(MeetingSeriesOverview, MutedTextsTakeTheSharedSecondaryColour)
{
    // Four looks are tried: light and dark, each with normal and high contrast.
    for (const bool dark : {false, true}) {
        for (const bool high : {false, true}) {
            const Appearance appearance = Appearance::named(dark, high);
            // Set before the bed is built, so the page takes its colours from this appearance from
            // the start.
            AppearanceMonitor::shared().setOverride(appearance);
            OverviewBed b;
            b.store->setScope(QStringLiteral("user-1"), QStringLiteral("series-A"));
            MeetingSeriesOverview::Inputs in;
            in.title = QStringLiteral("Weekly sync");
            b.page->setInputs(in);
            const QColor muted = b.page->placeholder()->palette().color(QPalette::WindowText);
            const std::string what = appearance.name().toStdString();
            EXPECT_EQ(muted, SystemAppearance::secondaryTextColor().resolve(appearance)) << what;
            // The tolerance leaves room for a colour channel of 8 bits: 0.65 * 255 = 165.75
            // becomes 166, and 166 / 255 is about 0.651.
            EXPECT_NEAR(muted.alphaF(), high ? 0.85 : 0.65, 0.005) << what;
            // `rgb()` reports the colour as opaque, so this compares red, green and blue alone;
            // the alpha was checked on the line before.
            EXPECT_EQ(muted.rgb(), SystemColors::color(SystemColor::label, appearance).rgb()) << what;
            // The empty section's caption takes the caption's contrast foreground.
            QLabel *hint = nullptr;
            // The caption is found by its text. If the wording changes, `hint` stays null and the
            // assertion after the loop reports it.
            for (QLabel *label : b.page->previousMeetings()->findChildren<QLabel *>())
                if (label->text() == QStringLiteral("Completed notes linked to this series will appear here."))
                    hint = label;
            ASSERT_TRUE(hint) << what;
            EXPECT_EQ(hint->palette().color(QPalette::WindowText), SystemAppearance::metadataLabel(appearance)) << what;
        }
    }
    // The monitor is shared by the whole process, so the override is lifted once the four looks
    // are done; otherwise later tests would run in dark high contrast.
    AppearanceMonitor::shared().setOverride(std::nullopt);
}

// Shows one instant in two locales. The same moment has to come out as 2:30 PM with the month
// first in en_US, and as 14:30 with the day first in de_DE.
TEST(MeetingSeriesOverview, DatesFollowTheLocaleAndRowsCarryTheirIcons)
{
    // The expected texts are UTF-8: they hold a middle dot, and the English time has a narrow
    // no-break space (U+202F) before PM. They are therefore read with `fromUtf8` below, while the
    // plain ASCII locale goes through `fromLatin1`.
    struct Case {
        const char *locale;
        const char *meetingDate;
        const char *link;
    };
    const Case cases[] = {
        {"en_US", "Wednesday, May 1, 2024, 2:30\u202FPM", "Meeting · May 1, 2024"},
        {"de_DE", "Mittwoch, 1. Mai 2024, 14:30", "Meeting · 1. Mai 2024"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.locale);
        OverviewBed b;
        // The task carries its meeting's start but no meeting title, so the link has to fall back
        // on "Meeting" and the date.
        b.answer = R"([{"id":"t1","title":"Send the deck","meeting_id":"m1","meeting_started_at":"2024-05-01T14:30:00Z"}])";
        b.store->setScope(QStringLiteral("user-1"), QStringLiteral("series-A"));
        MeetingSeriesOverview::Inputs in;
        in.title = QStringLiteral("Weekly sync");
        MeetingOut past;
        past.id = QStringLiteral("m1");
        past.status = MeetingStatus::complete;
        past.startedAt = Date::fromUnixSeconds(1714573800); // 2024-05-01 14:30 UTC
        in.meetings = {past};
        // Zone and locale are both fixed here, so the expected texts do not depend on the settings
        // of the machine that runs the test.
        in.calendar = GregorianCalendar(QStringLiteral("UTC"), 1, QString::fromLatin1(c.locale));
        b.page->setInputs(in);
        runTask(b.store->refresh());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        auto *date = b.page->findChild<QLabel *>(QStringLiteral("ostrel.meeting.series.meeting-date"));
        ASSERT_TRUE(date);
        EXPECT_EQ(date->text(), QString::fromUtf8(c.meetingDate));
        auto *link = b.page->findChild<QAbstractButton *>(QStringLiteral("ostrel.meeting.series.task-meeting"));
        ASSERT_TRUE(link);
        EXPECT_EQ(link->text(), QString::fromUtf8(c.link));
        for (const char *icon : {"ostrel.meeting.series.meeting-icon", "ostrel.meeting.series.meeting-arrow"}) {
            auto *label = b.page->findChild<QLabel *>(QString::fromLatin1(icon));
            ASSERT_TRUE(label) << icon;
            // A label can exist and still show nothing, so the pixmap itself is checked.
            EXPECT_FALSE(label->pixmap().isNull()) << icon;
        }
    }
}

// More meetings come from the list's foot, which spins while they load; an action item's title is
// a button across its whole column that opens the task.
TEST(MeetingSeriesOverview, TheFootLoadsMoreAndATitleOpensItsTask)
{
    OverviewBed b;
    b.store->setScope(QStringLiteral("user-1"), QStringLiteral("series-A"));
    MeetingSeriesOverview::Inputs in;
    in.title = QStringLiteral("Weekly sync");
    int loads = 0;
    std::vector<QString> openedTasks;
    // More pages exist but none is loading, which is the state where the foot is a button that can
    // be pressed.
    in.hasMore = true;
    in.loadMore = [&] { ++loads; };
    in.openTask = [&](const TaskOut &task) { openedTasks.push_back(task.id); };
    b.page->setInputs(in);
    // The page gets a size and is shown because the title's width is measured further down, and
    // that needs a finished layout.
    b.page->resize(700, 600);
    b.page->show();
    runTask(b.store->refresh());
    QCoreApplication::processEvents();

    auto *more = qobject_cast<LoadMoreRow *>(b.page->previousMeetings()->findChild<QAbstractButton *>(QStringLiteral("ostrel.meeting.series.load-more")));
    ASSERT_TRUE(more) << "the paged list's own foot";
    EXPECT_EQ(more->text(), QStringLiteral("Load more"));
    EXPECT_FALSE(more->loading());
    more->click();
    EXPECT_EQ(loads, 1);
    // Here the test plays the caller. Its `loadMore` does nothing but count, so the loading state
    // reaches the page through a second `setInputs`.
    in.loadingMore = true;
    b.page->setInputs(in);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Looked up again because the new inputs may have replaced the foot. The deferred deletes are
    // sent first so that an old foot is not the one found.
    more = qobject_cast<LoadMoreRow *>(b.page->previousMeetings()->findChild<QAbstractButton *>(QStringLiteral("ostrel.meeting.series.load-more")));
    ASSERT_TRUE(more);
    EXPECT_TRUE(more->loading());
    EXPECT_FALSE(more->isEnabled());

    auto *title = b.page->actionItems()->findChild<QAbstractButton *>(QStringLiteral("ostrel.meeting.series.task-title"));
    ASSERT_TRUE(title);
    QCoreApplication::processEvents();
    // A button fitted to its words would be little wider than they are. Words of 90 pixels, for
    // example, need a button of more than 180 here.
    EXPECT_GT(title->width(), 2 * title->fontMetrics().horizontalAdvance(title->text())) << "the whole column, not the words";
    // Three pixels from the right edge is far past the end of the words, so the click tests the
    // empty part of the button.
    QTest::mouseClick(title, Qt::LeftButton, {}, QPoint(title->width() - 3, title->height() / 2));
    EXPECT_EQ(openedTasks, std::vector<QString>{QStringLiteral("t1")});
}

// The page is a meeting review page: the series title as a read-only document header in the
// centred reading column without scroll bars, the card's insets, a refresh that turns while the
// store reads, a detail line that stacks when narrow, the due date in its own colour and each
// summary cut to four lines.
TEST(MeetingSeriesOverview, TheSeriesPageIsLaidOutAsAReviewPage)
{
    OverviewBed b;
    // Taken once and used for the due date, the meeting's start and the page's own clock, so
    // "overdue" cannot shift while the test runs.
    const Date now = Date::now();
    const QString due = microsecondTimestamp(now.addingSeconds(-86400));
    // The due date lies a day in the past, and the meeting title is long enough that date and link
    // no longer fit on one line once the page is narrow.
    b.answer = QByteArray(R"([{"id":"t1","title":"Send the deck","meeting_id":"m1","due_at":")") + due.toUtf8()
               + R"(","meeting_title":"Planning with the whole design team and the release managers"}])";
    b.store->setScope(QStringLiteral("user-1"), QStringLiteral("series-A"));
    MeetingSeriesOverview::Inputs in;
    in.title = QStringLiteral("Weekly sync");
    MeetingOut past;
    past.id = QStringLiteral("m1");
    past.status = MeetingStatus::complete;
    past.startedAt = now.addingSeconds(-3600);
    // Thirty times 32 characters makes 960, far more than four lines of the reading column can
    // hold, so the summary really has to be cut.
    for (int i = 0; i < 30; ++i)
        past.preview += QStringLiteral("We went through the plan again. ");
    in.meetings = {past};
    in.now = [now] { return now; };
    b.page->setInputs(in);
    b.page->resize(900, 700);
    b.page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(b.page.get()));

    MeetingReviewLayout *review = b.page->reviewLayout();
    ASSERT_TRUE(review);
    EXPECT_EQ(review->scrollArea()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(review->document()->width(), 660) << "the reading column, centred";
    EXPECT_EQ(b.page->header()->content().title, QStringLiteral("Weekly sync"));
    // No id and no callback for renaming, and no date either: the header is given a title and
    // nothing to change it with.
    EXPECT_TRUE(b.page->header()->content().retitleID.isEmpty());
    EXPECT_FALSE(b.page->header()->content().onRetitle) << "the series' title is not renamed here";
    EXPECT_FALSE(b.page->header()->content().date);
    EXPECT_EQ(b.page->card()->layout()->contentsMargins(), QMargins(26, 20, 26, 15));
    EXPECT_EQ(b.page->card()->layout()->spacing(), 12);
    EXPECT_TRUE(Environment::flag(b.page->retryButton(), QuietStateView::kQuietStateAction));

    // Held unfinished so that the refresh button can be seen busy, then run to its end to see it
    // stop.
    auto loading = b.store->refresh();
    EXPECT_TRUE(b.page->refreshButton()->busy());
    runTask(std::move(loading));
    EXPECT_FALSE(b.page->refreshButton()->busy());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();

    auto *dueLabel = b.page->findChild<QLabel *>(QStringLiteral("ostrel.meeting.series.task-due"));
    auto *link = b.page->findChild<QAbstractButton *>(QStringLiteral("ostrel.meeting.series.task-meeting"));
    ASSERT_TRUE(dueLabel && link);
    const Appearance appearance = Environment::appearance(b.page.get());
    // The expected colour is worked out from the date the store parsed, not from the one written
    // into the answer, so any rounding on the way through the text affects both sides alike.
    EXPECT_EQ(dueLabel->palette().color(QPalette::WindowText), dueDateColor(*b.store->tasks().front().dueAt, false, now).resolve(appearance));
    EXPECT_NE(dueLabel->palette().color(QPalette::WindowText), link->palette().color(QPalette::WindowText)) << "overdue reads apart";
    EXPECT_EQ(link->toolTip(), QStringLiteral("Open meeting"));
    EXPECT_EQ(dueLabel->geometry().center().y(), link->geometry().center().y()) << "side by side where they fit";
    b.page->resize(420, 700);
    QCoreApplication::processEvents();
    // At a width of 900 the column stopped at 660 although 900 - 56 = 844 would have fitted. At
    // 420 the limit no longer matters and the column is 364 wide.
    EXPECT_EQ(review->document()->width(), 420 - 56);
    // `bottom()` is the last row of pixels inside a rectangle. A label with top 0 and height 16
    // has bottom 15, so the link must start at 20 or lower, which leaves at least four free rows
    // between them.
    EXPECT_GE(link->geometry().top(), dueLabel->geometry().bottom() + 5) << "one under the other where they do not";
    EXPECT_LE(link->geometry().right(), link->parentWidget()->width());

    auto *summary = b.page->findChild<QWidget *>(QStringLiteral("ostrel.meeting.series.meeting-summary"));
    ASSERT_TRUE(summary);
    // The height has to match exactly: with a line spacing of 16 the summary is 64 high, so a
    // strip of a fifth line would fail too.
    EXPECT_EQ(summary->height(), 4 * summary->fontMetrics().lineSpacing()) << "four lines at most";
}

// The page's plain buttons are controls a person reaches with the keyboard: a previous meeting,
// an action item's title and its meeting link each take Tab, show the ring and press on Return;
// the meeting row is named by its date.
TEST(MeetingSeriesOverview, ItsPlainButtonsTakeTheKeyboard)
{
    OverviewBed b;
    b.store->setScope(QStringLiteral("user-1"), QStringLiteral("series-A"));
    // This is 2027-01-15 08:00 UTC. The meeting starts an hour earlier, at 07:00 on the same day,
    // which is where the 2027 in the row's name comes from.
    const Date now = Date::fromUnixSeconds(1'800'000'000);
    MeetingSeriesOverview::Inputs in;
    in.title = QStringLiteral("Weekly sync");
    in.now = [now] { return now; };
    in.calendar = GregorianCalendar(QStringLiteral("UTC"), 0, QStringLiteral("en_US"));
    MeetingOut past;
    past.id = QStringLiteral("m1");
    past.status = MeetingStatus::complete;
    past.startedAt = now.addingSeconds(-3600);
    in.meetings = {past};
    std::vector<QString> openedTasks;
    in.openMeeting = [&b](const QString &id) { b.opened.push_back(id); };
    in.openTask = [&](const TaskOut &task) { openedTasks.push_back(task.id); };
    b.page->setInputs(in);
    b.page->resize(700, 600);
    b.page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(b.page.get()));
    runTask(b.store->refresh());
    QCoreApplication::processEvents();

    auto *row = b.page->previousMeetings()->findChild<QAbstractButton *>(QStringLiteral("ostrel.meeting.series.meeting.m1"));
    auto *title = b.page->actionItems()->findChild<QAbstractButton *>(QStringLiteral("ostrel.meeting.series.task-title"));
    auto *link = b.page->actionItems()->findChild<QAbstractButton *>(QStringLiteral("ostrel.meeting.series.task-meeting"));
    ASSERT_TRUE(row && title && link);
    EXPECT_FALSE(row->accessibleName().isEmpty()) << "the meeting row has no name";
    EXPECT_TRUE(row->accessibleName().contains(QStringLiteral("2027"))) << row->accessibleName().toStdString();
    // `presses` is a function because the count is read before and after the key press. The
    // meeting row and the meeting link both end in `openMeeting` and share one list, so the test
    // looks at the increase and not at the total.
    struct Case {
        const char *what;
        QAbstractButton *button;
        std::function<std::size_t()> presses;
    };
    const Case cases[] = {
        {"meeting row", row, [&] { return b.opened.size(); }},
        {"task title", title, [&] { return openedTasks.size(); }},
        {"meeting link", link, [&] { return b.opened.size(); }},
    };
    // A widget has focus only inside the active window, so the `hasFocus` checks depend on this.
    b.page->activateWindow();
    for (const Case &c : cases) {
        EXPECT_TRUE(c.button->focusPolicy() & Qt::TabFocus) << c.what;
        // Focus is taken away before the first picture, so that picture has no ring and differs
        // from the second one if a ring is drawn.
        c.button->clearFocus();
        QCoreApplication::processEvents();
        const QImage plain = c.button->grab().toImage();
        // The reason given is the one a Tab press would give, so a button that treats mouse and
        // keyboard focus differently acts as it would for the keyboard.
        c.button->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(c.button->hasFocus()) << c.what;
        EXPECT_NE(c.button->grab().toImage(), plain) << "no focus ring on the " << c.what;
        const std::size_t before = c.presses();
        QTest::keyClick(c.button, Qt::Key_Return);
        EXPECT_EQ(c.presses(), before + 1) << "Return did not press the " << c.what;
    }
}

// With the picture switched on the action-items card is frosted like the page around it.
TEST(MeetingSeriesOverview, TheCardIsFrostedWhileThePictureIsOn)
{
    // Declared before the bed, so it is in force when the page is built and ends after the page is
    // gone.
    test::PopupPictureOn picture;
    OverviewBed b;
    b.store->setScope(QStringLiteral("user-1"), QStringLiteral("series-A"));
    MeetingSeriesOverview::Inputs in;
    in.title = QStringLiteral("Weekly sync");
    b.page->setInputs(in);
    b.page->resize(900, 700);
    b.page->show();
    QWidget *card = b.page->findChild<QWidget *>(QStringLiteral("ostrel.meeting.series.action-items"));
    ASSERT_TRUE(card);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(b.page.get()));
    const int w = card->width(), h = card->height();
    // The sample points lie four or five pixels from the edges; a card that has not been laid out
    // would put them on top of each other or outside.
    ASSERT_GT(h, 20);
    // Samples near the left and right edges at half height and near the middle of the bottom edge.
    // A card of 600 by 200 is read at (4, 100), (595, 100) and (300, 195).
    EXPECT_EQ(test::offRegionSurface(*b.page, *card, AppSurfaceRole::meetingCard, {QPoint(4, h / 2), QPoint(w - 5, h / 2), QPoint(w / 2, h - 5)}),
              QString());
}
