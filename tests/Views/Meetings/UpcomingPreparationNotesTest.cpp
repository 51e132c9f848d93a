/*
 * Checks the preparation notes first on their own, through injected ports, and then inside the
 * whole detail widget, through its action callbacks. Harness and HeldHistory supply the answers.
 * Their callbacks read flags and values when they are called, so a test changes the world between
 * two steps by setting a variable. The usual path is to show an event, let the event loop finish
 * the draft's or the history's read, act, and then look at the state, the widgets and what the
 * callbacks recorded. Reads and flushes are QCoro coroutines, so a check made before the event
 * loop has run sees the state in between.
 */
#include "Ostrel/Design/QuietControls.h"
#include "Ostrel/Design/ActionButtons.h"
// The upcoming meeting's notes section and take-notes button: notes reach the draft before a
// capture starts, a press with unsaved notes or after an account change does nothing, and the
// agenda goes in only while the meeting lies ahead.

#include "Ostrel/Design/ListNavigation.h"
#include "Ostrel/Design/SessionScroll.h"
#include "Ostrel/Design/Typography.h"
#include "Ostrel/Meetings/MeetingDocumentHeader.h"
#include "Ostrel/Meetings/MeetingReviewLayout.h"
#include "Ostrel/Meetings/UpcomingMeetingDetail.h"
#include "Ostrel/Meetings/UpcomingPreparationNotes.h"
#include "OstrelKit/Meetings/MeetingPreparationDrafts.h"
#include "tests/support/TempFolder.h"
#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Cache/ReadCache.h"

#include <QCoro/QCoroTimer>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QFrame>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <gtest/gtest.h>

using namespace ostrel;

namespace {

// The tests place their events relative to this instant, and the now callbacks return it as well,
// so whether a meeting lies ahead does not depend on the machine's clock.
const Date kNow = Date::fromUnixSeconds(1'800'000'000);

// The ports and the drafts capture this object's address. It therefore has to stay where it was
// built, and it has to outlive the drafts made from it; moving it would leave the callbacks
// pointing at the old object.
struct Harness {
    // Read anew through the port on each call. Changing it after show() stands for another account
    // signing in while the event is on the page.
    std::optional<QString> account = QStringLiteral("user-1");
    bool editorOnScreen = true;
    bool editorHandsOver = true;
    bool busy = false;
    // Holds the bodies whose write went through, in order. A write that throws leaves no entry.
    std::vector<QString> written;
    bool writeFails = false;
    int captures = 0;
    QString storedBody = QStringLiteral("stored");
    std::unique_ptr<UpcomingPreparationNotes> notes;

    Harness()
    {
        UpcomingPreparationNotes::Ports ports;
        ports.flushEditor = [this]() -> QCoro::Task<bool> {
            // A lambda's coroutine reaches its captures through the closure object, and that may
            // be gone when the coroutine wakes up. The local pointer lives in the coroutine frame,
            // so it can still be used after the sleep.
            Harness *self = this;
            // The pause makes the flush finish in a later turn of the event loop, so the press is
            // really suspended before it learns whether the text was handed over.
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
            co_return self->editorHandsOver;
        };
        ports.accountUserID = [this] { return account; };
        ports.captureBusy = [this] { return busy; };
        ports.captureAvailable = [] { return true; };
        ports.policyAllows = [] { return true; };
        ports.now = [] { return kNow; };
        ports.takeNotes = [this](const UpcomingEvent &) { ++captures; };
        notes = std::make_unique<UpcomingPreparationNotes>(std::move(ports));
    }

    // The draft answers to the document ID "occ-1", reads storedBody after a short pause and saves
    // into written. Tests that commit text have to name that same ID.
    std::shared_ptr<MeetingPreparationDraft> makeDraft()
    {
        return std::make_shared<MeetingPreparationDraft>(
            QStringLiteral("occ-1"), [this] { return account; },
            [this]() -> QCoro::Task<QString> {
                Harness *self = this;
                co_await QCoro::sleepFor(std::chrono::milliseconds(5));
                co_return QString(self->storedBody);
            },
            [this](const QString &body) {
                // Throwing is how this writer tells the draft that a save failed. It comes before
                // the push_back, so a failed body is not counted as written.
                if (writeFails)
                    throw std::runtime_error("disk full");
                written.push_back(body);
            },
            QString(), false);
    }

    // startsIn is in seconds from kNow, and 0 means a meeting that starts at this very moment.
    // Each call makes a new random occurrence ID, so two calls with the same arguments give two
    // different events.
    UpcomingEvent event(double startsIn, bool joinLink = false)
    {
        UpcomingEvent e;
        e.occurrenceID = QUuid::createUuid();
        e.title = QStringLiteral("Planning");
        e.startsAt = kNow.addingSeconds(startsIn);
        e.endsAt = e.startsAt.addingSeconds(1800);
        if (joinLink)
            e.rawJoinURL = QStringLiteral("https://zoom.us/j/123456789");
        return e;
    }
};

// Lets a draft's read finish, two seconds at most.
void settle(const std::shared_ptr<MeetingPreparationDraft> &draft)
{
    // The read ends through the event loop, so events have to be run here for the draft to leave
    // its loading state. A null draft returns at once. Running out of time does not fail the test
    // by itself; the caller's next checks have to notice it.
    QElapsedTimer clock;
    clock.start();
    while (draft && draft->isLoading() && clock.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}


// An occurrence's history whose first page is full and whose next one is empty; a fetch waits while
// `holding` is set.
struct HeldHistory {
    // Declared before the cache, whose path is built from it. Members are destroyed in reverse
    // order, so the cache goes away before its folder does.
    test::TempFolder folder;
    ReadCache cache{folder.file(QStringLiteral("cache"))};
    bool holding = false;
    // Counts the fetches that have begun, while answered counts those that got past the hold. With
    // 2 begun and 1 answered, the second page is waiting right now.
    int fetches = 0;
    int answered = 0;

    // The returned callbacks and the cache pointer refer to this object, so it has to outlive the
    // detail built from them. The tests declare it first for that reason.
    UpcomingMeetingDetail::Actions actions()
    {
        MeetingHistoryStore::Environment history;
        history.cache = &cache;
        history.fetch = [this](std::optional<MeetingHistoryStore::Cursor> cursor, std::optional<QString>,
                               std::optional<QString>) -> QCoro::Task<QByteArray> {
            HeldHistory *self = this;
            ++self->fetches;
            // The flag is looked at again about every 5 ms, so clearing it lets a waiting fetch go
            // on shortly afterwards, and not within the same call.
            while (self->holding)
                co_await QCoro::sleepFor(std::chrono::milliseconds(5));
            ++self->answered;
            // The first page is asked for without a cursor. Any request that carries one gets an
            // empty array, which ends the list.
            if (cursor)
                co_return QByteArray("[]");
            QByteArray page("[");
            // A page of exactly kFullPage rows is what makes the store offer more. The first arg()
            // fills both %1 places with the index. The day is 1 + i % 28, so row 0 falls on the
            // 1st, row 27 on the 28th and row 28 on the 1st again, and the date stays valid for
            // any page size.
            for (std::size_t i = 0; i < MeetingHistoryStore::kFullPage; ++i)
                page += (i ? "," : "") + QStringLiteral(R"({"id":"m%1","title":"Review %1","started_at":"2026-11-%2T10:00:00Z",)"
                                                        R"("occurrence_id":"6f1c2a4e-0000-4000-8000-00000000abcd"})")
                                             .arg(i)
                                             .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                                             .toUtf8();
            co_return page + "]";
        };
        UpcomingMeetingDetail::Actions actions;
        actions.accountUserID = [] { return std::optional<QString>(QStringLiteral("U1")); };
        actions.now = [] { return kNow; };
        actions.history = history;
        actions.openMeeting = [](const MeetingOut &) {};
        return actions;
    }

    // Carries the same occurrence UUID as the rows of the page, here in upper case and braces,
    // which QUuid reads as the same value. It is marked as resolved because a provisional event
    // asks for no history.
    static UpcomingEvent event()
    {
        UpcomingEvent event;
        event.title = QStringLiteral("Review");
        event.startsAt = kNow.addingSeconds(3600);
        event.endsAt = event.startsAt.addingSeconds(1800);
        event.occurrenceID = QUuid(QStringLiteral("{6F1C2A4E-0000-4000-8000-00000000ABCD}"));
        event.identityResolution = QStringLiteral("resolved");
        event.sourceID = 1;
        return event;
    }
};

} // namespace

// The steps build on one another and captures is a running total: after the account change it has
// to stay at 1, which means that the last press started nothing.
TEST(UpcomingPreparationNotes, TakeNotesWaitsForTheNotesAndTheAccount)
{
    Harness h;
    auto draft = h.makeDraft();
    h.notes->show(h.event(600), draft, h.account);
    // The read sleeps first and no events have run since the draft was made, so the loading state
    // is sure to be seen here.
    EXPECT_TRUE(draft->isLoading());
    EXPECT_FALSE(h.notes->takeNotesEnabled()) << "disabled while the draft loads";
    EXPECT_FALSE(h.notes->agendaEnabled());
    settle(draft);
    EXPECT_EQ(draft->body(), QStringLiteral("stored"));
    EXPECT_TRUE(h.notes->takeNotesEnabled());

    // The editor fails to hand over its text: the save failure row, and no capture.
    h.editorHandsOver = false;
    // The press awaits the flush and then gives up. It must also clear its pending state on this
    // path, or the button would stay blocked after one failure.
    runTask(h.notes->beginTakingNotes());
    EXPECT_EQ(h.captures, 0);
    EXPECT_TRUE(h.notes->showsSaveFailure());
    EXPECT_FALSE(h.notes->actionPending());

    h.editorHandsOver = true;
    runTask(h.notes->beginTakingNotes());
    // The second press succeeds without any reset in between, and its success also takes away the
    // failure row left by the first.
    EXPECT_EQ(h.captures, 1);
    EXPECT_FALSE(h.notes->showsSaveFailure());

    // Another account signed in since the page showed the event.
    h.account = QStringLiteral("user-2");
    runTask(h.notes->beginTakingNotes());
    EXPECT_EQ(h.captures, 1);

    // No draft at all (identity in conflict): the button still works; two absent accounts match.
    Harness none;
    none.account.reset();
    // A null draft has no read to wait for and no text to save, so the press can follow at once
    // without settle().
    none.notes->show(none.event(600), nullptr, std::nullopt);
    runTask(none.notes->beginTakingNotes());
    EXPECT_EQ(none.captures, 1);
}

TEST(UpcomingPreparationNotes, FailureRowsAndCommits)
{
    Harness h;
    auto draft = h.makeDraft();
    h.notes->show(h.event(600), draft, h.account);
    settle(draft);

    // A commit names the document it was typed for. Text from an editor that still holds another
    // event's notes therefore cannot overwrite the draft on show.
    h.notes->commit(QStringLiteral("another-document"), QStringLiteral("lost?"));
    EXPECT_EQ(draft->body(), QStringLiteral("stored")) << "a commit for another document is dropped";
    h.notes->commit(QStringLiteral("occ-1"), QStringLiteral("typed"));
    // The whole list is compared, so this also proves that the dropped commit above was not
    // written and that loading the draft did not write it back.
    EXPECT_EQ(h.written, (std::vector<QString>{QStringLiteral("typed")}));

    // The write throws, but the draft keeps the new text in memory. That is why retrySave() needs
    // no argument and can still deliver "typed more" once writing works again.
    h.writeFails = true;
    h.notes->commit(QStringLiteral("occ-1"), QStringLiteral("typed more"));
    EXPECT_TRUE(h.notes->showsSaveFailure());
    EXPECT_FALSE(h.notes->showsLoadFailure()) << "the draft holds text";
    h.writeFails = false;
    runTask(h.notes->retrySave());
    EXPECT_FALSE(h.notes->showsSaveFailure());
    EXPECT_EQ(h.written.back(), QStringLiteral("typed more"));

    // A failed read of a blank draft shows the load row; retry reads again.
    Harness failing;
    // The exception is thrown inside the coroutine after a sleep, so it reaches the draft as the
    // result of its awaited read and not as an error out of show(). The body is still blank, and
    // that makes it a load failure.
    auto blank = std::make_shared<MeetingPreparationDraft>(
        QStringLiteral("occ-2"), [&failing] { return failing.account; },
        []() -> QCoro::Task<QString> {
            co_await QCoro::sleepFor(std::chrono::milliseconds(1));
            throw std::runtime_error("offline");
        },
        [](const QString &) {}, QString(), false);
    failing.notes->show(failing.event(600), blank, failing.account);
    // A failed read also ends the loading state, so settle() returns here just as it does after a
    // good one.
    settle(blank);
    EXPECT_TRUE(failing.notes->showsLoadFailure());
}

TEST(UpcomingPreparationNotes, AgendaOnlyAheadAndButtonTexts)
{
    Harness h;
    auto draft = h.makeDraft();
    // The event starts ten minutes ahead and has a join link. The link is what turns the title
    // into "Join and take notes" and the icon into the video one.
    h.notes->show(h.event(600, true), draft, h.account);
    settle(draft);
    EXPECT_EQ(h.notes->placeholder(), QStringLiteral("Prep for your meeting"));
    EXPECT_EQ(h.notes->takeNotesTitle(), QStringLiteral("Join and take notes"));
    EXPECT_EQ(h.notes->takeNotesIcon(), QStringLiteral("video"));
    runTask(h.notes->insertAgenda());
    ASSERT_TRUE(h.notes->agendaInsert());
    EXPECT_EQ(h.notes->agendaInsert()->markdown, QStringLiteral("## Agenda\n\n- \n\n## Questions\n\n- \n"));
    // The text of two inserts is identical, so the ID is the one thing by which an editor can tell
    // a second request from the first.
    const QUuid first = h.notes->agendaInsert()->id;
    runTask(h.notes->insertAgenda());
    EXPECT_NE(h.notes->agendaInsert()->id, first) << "each insert is a new request";

    // Started already: no agenda, the other placeholder.
    h.notes->show(h.event(0), draft, h.account);
    // The event starts exactly at kNow. The limit counts as started: a meeting lies ahead only
    // while its start is later than now.
    EXPECT_FALSE(h.notes->liesAhead());
    EXPECT_FALSE(h.notes->agendaEnabled());
    EXPECT_EQ(h.notes->placeholder(), QStringLiteral("Add your notes…"));
    EXPECT_EQ(h.notes->takeNotesTitle(), QStringLiteral("Take notes"));
    EXPECT_EQ(h.notes->takeNotesIcon(), QStringLiteral("pencil.line"));
    // Whether show() keeps the earlier insert or drops it is left open, with a null UUID standing
    // for none. What counts is that insertAgenda() changes nothing once the meeting has started.
    const QUuid kept = h.notes->agendaInsert() ? h.notes->agendaInsert()->id : QUuid();
    runTask(h.notes->insertAgenda());
    EXPECT_EQ(h.notes->agendaInsert() ? h.notes->agendaInsert()->id : QUuid(), kept);

    // A capture already running keeps the button off.
    h.busy = true;
    // There is no new show() after busy was set, so the answer has to come from asking the port at
    // the time of the call and not from a stored state.
    EXPECT_FALSE(h.notes->takeNotesEnabled());
}

TEST(UpcomingPreparationNotes, TheDetailShowsAFailedReadAndTheFirstKeystrokeKeepsTheOldFile)
{
    test::TempFolder folder;
    // The file of a draft is named from the event and the account, so the test asks the store for
    // the path below and does not build it itself.
    const LocalMeetingPreparationStore local{folder.file(QStringLiteral("local-meeting-preparation")), QStringLiteral("https://ostrel.example")};
    const std::optional<QString> account = QStringLiteral("user-1");
    // The service has nothing for the event yet and keeps what it is sent.
    auto sent = std::make_shared<std::vector<QString>>();
    MeetingPreparationDrafts::Repository service;
    // An empty optional means that the service answered and has no body for the event, which is
    // different from a failed read.
    service.loadBody = [](QString) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
    // The shared pointer is captured by value, so the list lives as long as any copy of this
    // callback.
    service.save = [sent](const QString &, const QString &body) { sent->push_back(body); };
    auto drafts = std::make_shared<MeetingPreparationDrafts>(service, local, [account] { return account; });

    // The event has a local calendar ID and no occurrence ID, so its notes are looked for in the
    // local file as well as at the service.
    UpcomingEvent event;
    event.localEventID = QStringLiteral("cal-1:event-9");
    event.title = QStringLiteral("Design review");
    event.startsAt = kNow.addingSeconds(3600);
    event.endsAt = event.startsAt.addingSeconds(1800);
    // QFile creates a file but not its folders, so the directory has to exist before the damaged
    // file can be written.
    QDir().mkpath(local.directory);
    const QString path = local.filePath(event, *account);
    {
        // The inner block closes the file, which puts the bytes on disk before the draft reads
        // them.
        QFile damaged(path);
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
        // The byte c3 announces a two-byte UTF-8 character, but 28 cannot continue it. The file
        // opens well and still is not valid text, so the failure comes from its content and not
        // from access to it.
        damaged.write("old notes \xc3\x28 broken");
    }

    UpcomingMeetingDetail::Actions actions;
    actions.preparationDraft = [drafts](const UpcomingEvent &e) { return drafts->draft(e); };
    actions.accountUserID = [account] { return account; };
    actions.now = [] { return kNow; };
    actions.canTakeNotes = [] { return true; };
    UpcomingMeetingDetail detail(actions);
    // The detail has its own show() for events, which hides the one of QWidget. The base class has
    // to be named to put the widget itself on screen.
    detail.QWidget::show();
    detail.show(event, false, kNow);
    QElapsedTimer clock;
    clock.start();
    while (!detail.notes().draft()->loaded() && clock.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_TRUE(detail.notes().showsLoadFailure());
    // Its row: a medium caption beside the detail's "Try again" action with its icon.
    QWidget *loadRow = nullptr;
    // More than one label may carry this name, so the search takes the one that is shown.
    // isVisibleTo() looks at the hidden flags up to the detail and does not need the window to be
    // on the screen.
    for (QLabel *label : detail.findChildren<QLabel *>(QStringLiteral("ostrel.meeting.upcoming.failure")))
        if (label->isVisibleTo(&detail))
            loadRow = label->parentWidget();
    ASSERT_TRUE(loadRow) << "no load failure row shown";
    EXPECT_EQ(loadRow->findChild<QLabel *>()->font(), Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Medium)));
    auto *retry = loadRow->findChild<DetailActionButton *>(QStringLiteral("ostrel.meeting.upcoming.try-again"));
    ASSERT_TRUE(retry) << "a stand-in for the row's Try again";
    EXPECT_EQ(retry->iconName(), QStringLiteral("arrow.clockwise"));
    EXPECT_EQ(retry->title(), QStringLiteral("Try again"));
    EXPECT_EQ(detail.notesEditor()->placeholderText(), QStringLiteral("Prep for your meeting"));
    auto *agenda = detail.findChild<QAbstractButton *>(QStringLiteral("ostrel.meeting.my-notes.agenda"));
    ASSERT_TRUE(agenda);
    EXPECT_FALSE(agenda->isHidden());
    // The designed action button: icon and title in the subtle solid look, named by its help.
    auto *designed = qobject_cast<DetailActionButton *>(agenda);
    ASSERT_TRUE(designed) << "a stand-in for the agenda button";
    EXPECT_EQ(designed->title(), QStringLiteral("Add agenda template"));
    EXPECT_EQ(designed->iconName(), QStringLiteral("list.bullet"));
    EXPECT_EQ(agenda->accessibleName(), QStringLiteral("Add agenda template"));

    // Still writable: the first keystroke goes to the service, and the file is left as it was.
    QTest::keyClicks(detail.notesEditor(), QStringLiteral("a"));
    // Just the typed letter was sent: none of the unreadable old text was mixed into the new body,
    // and one keystroke caused one save.
    EXPECT_EQ(*sent, std::vector<QString>{QStringLiteral("a")});
    QFile kept(path);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // The file is read again from disk and compared byte for byte, so a rewrite with the bad bytes
    // replaced would be noticed too.
    EXPECT_EQ(kept.readAll(), QByteArray("old notes \xc3\x28 broken"));
    EXPECT_FALSE(detail.notes().showsLoadFailure()) << "the draft now holds text";
}

// The meetings recorded for the event's occurrence: asked for that occurrence only, each opens
// its meeting, a failed refresh keeps them with "Try again", and an event the service has not
// tied surely to an occurrence shows and asks nothing.
TEST(UpcomingMeetingDetail, NotesFromThisEventListTheOccurrencesMeetings)
{
    test::TempFolder folder;
    ReadCache cache(folder.file(QStringLiteral("cache")));
    // Each fetch adds its occurrence filter, so the length tells how often the service was asked
    // and the entries tell for what. The entry is added before the failure is thrown, so failed
    // requests count as well.
    std::vector<std::optional<QString>> asked;
    bool failing = false;
    MeetingHistoryStore::Environment history;
    history.cache = &cache;
    history.fetch = [&](std::optional<MeetingHistoryStore::Cursor>, std::optional<QString>,
                        std::optional<QString> occurrence) -> QCoro::Task<QByteArray> {
        asked.push_back(occurrence);
        if (failing)
            throw std::runtime_error("offline");
        co_return QByteArray(R"([{"id":"m1","title":"Design review","started_at":"2026-12-01T10:00:00Z",)"
                             R"("occurrence_id":"6f1c2a4e-0000-4000-8000-00000000abcd","personal_preview":"Ship it"}])");
    };
    std::vector<QString> opened;
    UpcomingMeetingDetail::Actions actions;
    actions.accountUserID = [] { return std::optional<QString>(QStringLiteral("U1")); };
    actions.now = [] { return kNow; };
    actions.history = history;
    actions.openMeeting = [&](const MeetingOut &m) { opened.push_back(m.id); };
    UpcomingMeetingDetail detail(actions);
    detail.QWidget::show();
    // The section is looked up before any event is shown. It exists from the start and is hidden
    // or shown later, so this pointer serves the whole test.
    auto *section = detail.findChild<QWidget *>(QStringLiteral("ostrel.meeting.upcoming.history"));
    ASSERT_TRUE(section);

    UpcomingEvent event;
    event.title = QStringLiteral("Design review");
    event.startsAt = kNow.addingSeconds(3600);
    event.endsAt = event.startsAt.addingSeconds(1800);
    event.occurrenceID = QUuid(QStringLiteral("{6F1C2A4E-0000-4000-8000-00000000ABCD}"));
    // The occurrence ID is already set at this point, which shows that having an ID is not enough
    // to ask for the history.
    event.identityResolution = QStringLiteral("provisional");
    detail.show(event, false, kNow);
    // Gives a request that was merely queued the chance to run, so the empty list below does not
    // pass just because it was looked at too early.
    QCoreApplication::processEvents();
    EXPECT_TRUE(asked.empty());
    EXPECT_TRUE(section->isHidden());

    event.identityResolution = QStringLiteral("resolved");
    event.sourceID = 1;
    // The occurrence is the same as before. Showing it again still has to notice the changed
    // identity fields and start the fetch that was withheld.
    detail.show(event, false, kNow);
    QElapsedTimer clock;
    clock.start();
    while (detail.history()->isLoading() && clock.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    ASSERT_EQ(asked.size(), 1u);
    // The event's UUID was built from upper case with braces, while the request has to carry it in
    // lower case without them.
    EXPECT_EQ(asked[0], QStringLiteral("6f1c2a4e-0000-4000-8000-00000000abcd"));
    EXPECT_FALSE(section->isHidden());
    ASSERT_EQ(detail.historyRows().size(), 1);
    QAbstractButton *row = detail.historyRows().front();
    QStringList texts;
    // Labels without text, such as one that holds only an icon, are left out. What remains is the
    // row's reading order: title, date, preview.
    for (QLabel *label : row->findChildren<QLabel *>())
        if (!label->text().isEmpty())
            texts << label->text();
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Design review"),
                                  GregorianCalendar::current().format(detail.history()->meetings().front().startedAt, QStringLiteral("yMMMdjmm")),
                                  QStringLiteral("Ship it")}));
    EXPECT_TRUE(texts.value(1).contains(QStringLiteral("2026"))) << "the date carries its year";
    EXPECT_EQ(row->toolTip(), QStringLiteral("Open meeting"));
    auto *arrow = row->findChild<QLabel *>(QStringLiteral("ostrel.meeting.upcoming.history.open"));
    ASSERT_TRUE(arrow);
    EXPECT_FALSE(arrow->pixmap().isNull()) << "the row says it opens";
    // Positions are valid only after the layout has run, so events are processed before the
    // geometry is compared.
    QCoreApplication::processEvents();
    int dividers = 0;
    // Counts the shown dividers that lie below the row. QRect::bottom() is the last line inside
    // the row, so a divider right under a row with bottom 49 has its top at 50 and passes.
    for (QFrame *divider : section->findChildren<QFrame *>(QStringLiteral("ostrel.meeting.upcoming.history.divider")))
        dividers += divider->isVisibleTo(&detail) && divider->geometry().top() >= row->geometry().bottom();
    EXPECT_EQ(dividers, 1) << "a divider follows the row";
    row->click();
    EXPECT_EQ(opened, std::vector<QString>{QStringLiteral("m1")});
    // The row is a real control: Tab reaches it, it shows a ring, Return opens the meeting.
    EXPECT_TRUE(row->focusPolicy() & Qt::TabFocus);
    // A widget has the keyboard focus only in the active window, so without this hasFocus() below
    // could fail for a reason that is not the row's.
    detail.activateWindow();
    // The picture is taken before the focus is set, so the focus is what makes the second picture
    // differ.
    const QImage plainRow = row->grab().toImage();
    row->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(row->hasFocus());
    EXPECT_NE(row->grab().toImage(), plainRow) << "no focus ring on the row";
    QTest::keyClick(row, Qt::Key_Return);
    // One entry comes from the click above and the second from Return. Both have to take the same
    // way to the meeting.
    EXPECT_EQ(opened, (std::vector<QString>{QStringLiteral("m1"), QStringLiteral("m1")})) << "Return does not open it";

    // The failure comes after a good load, so the store has rows to keep. The error has to end as
    // a visible message beside them and not clear the list.
    failing = true;
    runTask(detail.history()->refresh());
    QCoreApplication::processEvents();
    EXPECT_EQ(detail.historyRows().size(), 1);
    bool failureShown = false;
    // The text alone would not do, because the label may exist while it is hidden, so it also has
    // to be shown.
    for (QLabel *label : section->findChildren<QLabel *>())
        failureShown = failureShown || (label->text() == QStringLiteral("Couldn’t refresh this event’s notes. Try again.") &&
                                         label->isVisibleTo(&detail));
    EXPECT_TRUE(failureShown);
    // The failed-notes row uses the same object name for its own button. Searching below the
    // section finds the one that belongs to the history, which is of another button class and has
    // no icon.
    auto *tryAgain = section->findChild<QuietActionButton *>(QStringLiteral("ostrel.meeting.upcoming.try-again"));
    ASSERT_TRUE(tryAgain) << "Try again is not the design's button";
    EXPECT_EQ(tryAgain->title(), QStringLiteral("Try again"));
    EXPECT_TRUE(tryAgain->iconName().isEmpty());
}

// A full page of meetings offers "Load more", which shows its progress while the next page loads.
TEST(UpcomingMeetingDetail, LoadMoreShowsProgressWhileTheNextPageLoads)
{
    // Declared before the detail, so it is destroyed after it; the detail's callbacks point into
    // this object.
    HeldHistory pages;
    UpcomingMeetingDetail detail(pages.actions());
    detail.QWidget::show();
    const UpcomingEvent event = HeldHistory::event();
    detail.show(event, false, kNow);
    // Both conditions are needed: isLoading() is also false before a load has begun, while
    // hasMore() proves that the full first page has arrived.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !detail.history()->isLoading() && detail.history()->hasMore(); }, 3000));
    LoadMoreRow *more = detail.historyMore();
    ASSERT_TRUE(more && more->isVisibleTo(&detail));
    EXPECT_FALSE(more->loading());
    EXPECT_EQ(detail.historyRows().size(), int(MeetingHistoryStore::kFullPage));

    // Set before the click, so the second fetch is stopped before it can answer. The first one has
    // already finished and is not touched.
    pages.holding = true;
    more->click();
    // Waits until the second request has really reached the fetch. From here on it is held, and
    // the loading state cannot end between the checks.
    ASSERT_TRUE(QTest::qWaitFor([&] { return pages.fetches == 2; }, 2000));
    EXPECT_TRUE(detail.history()->isLoading());
    EXPECT_TRUE(more->loading()) << "the row shows its progress";
    EXPECT_TRUE(more->isVisibleTo(&detail));
    pages.holding = false;
    // The held fetch wakes at its next look at the flag and returns an empty page. That ends the
    // load and leaves nothing more to offer, so the row goes away.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !detail.history()->isLoading(); }, 2000));
    EXPECT_FALSE(more->loading());
    EXPECT_FALSE(more->isVisibleTo(&detail)) << "an empty next page ends the list";
}

// A next page still loading when another event is chosen, one with no past meetings: the history
// goes away with the row, and nothing keeps turning its spinner (it woke the program 12 times a
// second for as long as the window stayed open).
TEST(UpcomingMeetingDetail, AnotherEventChosenWhileTheNextPageLoadsLeavesNoSpinnerTurning)
{
    HeldHistory pages;
    UpcomingMeetingDetail detail(pages.actions());
    detail.QWidget::show();
    const UpcomingEvent event = HeldHistory::event();
    detail.show(event, false, kNow);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !detail.history()->isLoading() && detail.history()->hasMore(); }, 3000));
    LoadMoreRow *more = detail.historyMore();
    ASSERT_TRUE(more && more->isVisible());

    pages.holding = true;
    more->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return pages.fetches == 2; }, 2000));
    EXPECT_TRUE(more->spinning()) << "the next page loads";

    // A copy that loses its occurrence ID and its resolution, which leaves no occurrence to ask
    // the history about.
    UpcomingEvent other = event;
    other.title = QStringLiteral("Lunch");
    other.occurrenceID.reset();
    other.identityResolution = QStringLiteral("unresolved");
    detail.show(other, false, kNow);
    // Checked right after show(), without running events: the second fetch is still held, so the
    // store has to drop the old load by itself and must not wait for its answer.
    EXPECT_FALSE(detail.history()->isLoading());
    EXPECT_FALSE(more->isVisible()) << "no past meetings for this event";
    EXPECT_FALSE(more->spinning()) << "the spinner of a load that ended, on a hidden row";

    // Now the late answer arrives for a history that is no longer shown. It must not bring the row
    // or its spinner back.
    pages.holding = false;
    ASSERT_TRUE(QTest::qWaitFor([&] { return pages.answered == 2; }, 2000));
    // answered is raised just before the page is returned, so the code that awaits the fetch may
    // still have to run. The short wait lets it finish before the last check.
    QTest::qWait(20);
    EXPECT_FALSE(more->spinning());
}

// The page's frame: "Back to Calendar" only for an event opened from the calendar, the consent
// reminder under "Take notes" (which joins the call itself: no separate "Join"), the whole
// stale notice, and the scroll place kept per event once its notes are there.
TEST(UpcomingMeetingDetail, OffersTheWayBackTheConsentReminderAndKeepsItsPlacePerEvent)
{
    test::TempFolder folder;
    const LocalMeetingPreparationStore local{folder.file(QStringLiteral("local-meeting-preparation")), QStringLiteral("https://ostrel.example")};
    const std::optional<QString> account = QStringLiteral("user-1");
    auto drafts = std::make_shared<MeetingPreparationDrafts>(MeetingPreparationDrafts::Repository{}, local, [account] { return account; });
    // The owner is set through a static function and so holds beyond this detail. Scroll places
    // need an owner to be kept for, and the last line of the test sets it back to none.
    SessionScrollMemory::setSharedOwner([] { return std::optional<QString>(QStringLiteral("scope-1")); });
    // The events have no occurrence ID, so id() has to tell them apart by the local event ID.
    // Apart from that they differ only in the join link.
    const auto eventNamed = [](const char *id, bool joinLink) {
        UpcomingEvent e;
        e.localEventID = QString::fromLatin1(id);
        e.title = QStringLiteral("Design review");
        e.startsAt = kNow.addingSeconds(3600);
        e.endsAt = e.startsAt.addingSeconds(1800);
        e.attendees = {QStringLiteral("Ada Lovelace"), QStringLiteral("Grace Hopper")};
        if (joinLink)
            e.rawJoinURL = QStringLiteral("https://zoom.us/j/123456789");
        return e;
    };
    const UpcomingEvent fromCalendar = eventNamed("cal-1:a", true);
    const UpcomingEvent other = eventNamed("cal-1:b", false);
    int returns = 0;
    UpcomingMeetingDetail::Actions actions;
    actions.preparationDraft = [drafts](const UpcomingEvent &e) { return drafts->draft(e); };
    actions.accountUserID = [account] { return account; };
    actions.now = [] { return kNow; };
    actions.canTakeNotes = [] { return true; };
    actions.returnToCalendar = [&] { ++returns; };
    actions.openedFromCalendar = [&](const UpcomingEvent &e) { return e.id() == fromCalendar.id(); };
    UpcomingMeetingDetail detail(actions);
    // The low height makes the page taller than its frame, and without that the scroll bar would
    // have no range to test.
    detail.resize(420, 140);
    detail.QWidget::show();

    const auto shownTo = [&](const char *name) {
        auto *w = detail.findChild<QWidget *>(QString::fromLatin1(name));
        return w && w->isVisibleTo(&detail);
    };
    // The second argument decides about the saved-details notice: it is true here, and the notice
    // is gone when the other event is shown with false.
    detail.show(fromCalendar, true, kNow);
    settle(detail.notes().draft());
    ASSERT_TRUE(shownTo("ostrel.meeting.back-calendar"));
    auto *back = detail.findChild<QAbstractButton *>(QStringLiteral("ostrel.meeting.back-calendar"));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->toolTip(), QStringLiteral("Back to Calendar"));
    back->click();
    EXPECT_EQ(returns, 1);
    // The page's parts 24 apart; in the header, the actions 16 under the document header.
    const auto edge = [&](const char *name, bool bottomEdge) {
        // Gives the upper or lower edge of a named widget in the detail's coordinates. The lower
        // edge is top plus height, one past the last line, so two touching widgets are 0 apart and
        // a difference of 24 is pure space.
        auto *w = detail.findChild<QWidget *>(QString::fromLatin1(name));
        if (!w) {
            ADD_FAILURE() << "no " << name;
            // ADD_FAILURE() records the failure without leaving the lambda, so a value has to be
            // returned. This one lies far off the page, and the test can go on to report the other
            // edges.
            return -1000;
        }
        return w->mapTo(&detail, QPoint(0, bottomEdge ? w->height() : 0)).y();
    };
    const auto top = [&](const char *name) { return edge(name, false); };
    const auto bottom = [&](const char *name) { return edge(name, true); };
    EXPECT_EQ(top("ostrel.meeting.upcoming.header") - bottom("ostrel.meeting.back-calendar"), 24);
    EXPECT_EQ(top("ostrel.meeting.upcoming.take-notes") - bottom("ostrel.meeting.upcoming.header"), 16);
    EXPECT_EQ(top("ostrel.meeting.upcoming.consent") - bottom("ostrel.meeting.upcoming.take-notes"), 6);
    EXPECT_EQ(top("ostrel.meeting.upcoming.saved") - bottom("ostrel.meeting.upcoming.consent"), 24);
    EXPECT_TRUE(shownTo("ostrel.meeting.upcoming.consent"));
    auto *saved = detail.findChild<QLabel *>(QStringLiteral("ostrel.meeting.upcoming.saved"));
    ASSERT_TRUE(saved && saved->isVisibleTo(&detail));
    EXPECT_EQ(saved->text(), QStringLiteral("Showing saved event details. Check Calendar for updates."));
    EXPECT_EQ(saved->font(), Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Normal)))
        << "the notice is a caption";
    // The page is a review page (no scroll bars, as on a transcript) and its header the recorded
    // meeting's document header: the title, the time line, the attendees.
    auto *review = detail.findChild<MeetingReviewLayout *>();
    EXPECT_TRUE(review && !review->notesMode() && detail.scrollArea() == review->scrollArea()) << "not a review page";
    auto *header = detail.findChild<MeetingDocumentHeader *>();
    ASSERT_TRUE(header) << "a stand-in for the document header";
    EXPECT_EQ(header->content().title, QStringLiteral("Design review"));
    EXPECT_EQ(header->content().date, fromCalendar.startsAt);
    EXPECT_EQ(header->content().attendees, (QStringList{QStringLiteral("Ada Lovelace"), QStringLiteral("Grace Hopper")}));
    // Both fields are left unset: an event that has not taken place has no recorded length, and
    // its title cannot be edited from this page.
    EXPECT_FALSE(header->content().duration);
    EXPECT_FALSE(header->content().onRetitle);
    // Take notes: the header's primary action, with the video icon for a joinable event.
    auto *take = detail.findChild<DetailActionButton *>(QStringLiteral("ostrel.meeting.upcoming.take-notes"));
    ASSERT_TRUE(take) << "a stand-in for the take-notes button";
    EXPECT_EQ(take->title(), QStringLiteral("Join and take notes"));
    EXPECT_EQ(take->iconName(), QStringLiteral("video"));
    EXPECT_EQ(take->toolTip(), QStringLiteral("Join and take notes"));
    // The look is a variant, and std::get throws when it holds another alternative. The first test
    // guards the second, so a wrong look is a failed check and not an exception.
    EXPECT_TRUE(std::holds_alternative<HeaderActionStyle>(take->look()) &&
                std::get<HeaderActionStyle>(take->look()) == HeaderActionStyle::primaryHeader);
    EXPECT_EQ(take->focusPolicy() & Qt::TabFocus, Qt::TabFocus);

    // Scrolled down on one event, another starts at the top, and the first comes back where it was.
    QScrollBar *bar = detail.scrollArea()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 40) << "the page must be taller than its frame";
    // triggerAction() moves the bar by its own step and emits actionTriggered, as a user's
    // scrolling does, which a plain setValue() would not.
    for (int i = 0; i < 3; ++i)
        bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    QCoreApplication::processEvents();
    // The length of a step depends on the bar, so the place reached is read back and not worked
    // out.
    const int place = bar->value();
    ASSERT_GT(place, 0);
    detail.show(other, false, kNow);
    settle(detail.notes().draft());
    QCoreApplication::processEvents();
    // The same button as before, found once and still valid: showing another event changes its
    // title and icon and does not replace it.
    EXPECT_EQ(take->title(), QStringLiteral("Take notes"));
    EXPECT_EQ(take->iconName(), QStringLiteral("pencil.line"));
    EXPECT_FALSE(shownTo("ostrel.meeting.back-calendar"));
    EXPECT_FALSE(saved->isVisibleTo(&detail));
    // This event has no remembered place. It must not take over the position of the one shown
    // before it, although both share the same scroll bar.
    EXPECT_EQ(bar->value(), 0);
    detail.show(fromCalendar, true, kNow);
    settle(detail.notes().draft());
    // A scroll bar cuts its value down to its range, so the old place can return only when the
    // page has its full height again. Running events twice gives both the layout and the return to
    // the place their turn.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->value(), place);
    SessionScrollMemory::setSharedOwner([] { return std::optional<QString>(); });
}

// An event already recorded opens its meeting from the header's button; it offers no second
// recording of the same meeting there. Another event still takes notes.
TEST(UpcomingMeetingDetail, AnEventAlreadyRecordedOpensItsMeetingInsteadOfTakingNotes)
{
    // The meeting began ten minutes ago and goes on for another thirty, so it is under way. It has
    // no join link, which is why the plain "Take notes" title is expected further down.
    const auto eventNamed = [](const char *id) {
        UpcomingEvent e;
        e.localEventID = QString::fromLatin1(id);
        e.title = QStringLiteral("Design review");
        e.startsAt = kNow.addingSeconds(-600);
        e.endsAt = kNow.addingSeconds(1800);
        return e;
    };
    const UpcomingEvent recorded = eventNamed("cal-1:recorded");
    const UpcomingEvent fresh = eventNamed("cal-1:fresh");
    std::vector<QString> opened;
    int captures = 0;
    UpcomingMeetingDetail::Actions actions;
    actions.accountUserID = [] { return std::optional<QString>(QStringLiteral("user-1")); };
    actions.now = [] { return kNow; };
    actions.canTakeNotes = [] { return true; };
    actions.takeNotes = [&](const UpcomingEvent &) { ++captures; };
    // Answers by the event's ID and not with a constant, so that the same callback can send one
    // event to its meeting and the other to a new recording.
    actions.recordedMeeting = [&](const UpcomingEvent &e) {
        return e.id() == recorded.id() ? std::optional<QString>(QStringLiteral("M1")) : std::nullopt;
    };
    actions.openRecordedMeeting = [&](const QString &id) { opened.push_back(id); };
    UpcomingMeetingDetail detail(actions);
    detail.resize(420, 300);
    detail.QWidget::show();
    auto *button = detail.findChild<DetailActionButton *>(QStringLiteral("ostrel.meeting.upcoming.take-notes"));
    ASSERT_TRUE(button);

    detail.show(recorded, false, kNow);
    EXPECT_EQ(button->title(), QStringLiteral("View meeting"));
    EXPECT_TRUE(button->isEnabled());
    button->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(opened, std::vector<QString>{QStringLiteral("M1")});

    detail.show(fresh, false, kNow);
    EXPECT_EQ(button->title(), QStringLiteral("Take notes"));
    button->click();
    // Taking notes is a coroutine, so the capture may start in a later turn of the event loop and
    // is waited for.
    EXPECT_TRUE(QTest::qWaitFor([&] { return captures == 1; }, 2000));
    // The button served the recorded event just before. The count stays at 1, which shows that its
    // press no longer opens that meeting.
    EXPECT_EQ(opened.size(), 1u);
}

// With no capture stored here (a sign-out removed them), the service says which meeting recorded
// the desktop's event: the header then opens it. An answer that comes after another event showed
// is not that event's.
TEST(UpcomingMeetingDetail, AnEventTheServiceRecordedOpensItsMeetingWithoutACaptureHere)
{
    const auto eventNamed = [](const char *id) {
        UpcomingEvent e;
        e.localEventID = QString::fromLatin1(id);
        e.title = QStringLiteral("Design review");
        e.startsAt = kNow.addingSeconds(-600);
        e.endsAt = kNow.addingSeconds(1800);
        return e;
    };
    const UpcomingEvent recorded = eventNamed("cal-1:recorded");
    const UpcomingEvent fresh = eventNamed("cal-1:fresh");
    std::vector<std::pair<QString, QString>> asked;
    std::vector<QString> opened;
    // The service's answering time for the requests that start after it is set, which lets the
    // test have an older answer arrive after a newer one.
    int delayMs = 30;
    UpcomingMeetingDetail::Actions actions;
    actions.accountUserID = [] { return std::optional<QString>(QStringLiteral("user-1")); };
    actions.now = [] { return kNow; };
    actions.canTakeNotes = [] { return true; };
    actions.takeNotes = [](const UpcomingEvent &) {};
    // Nothing is found here, so a "View meeting" title in this part can come only from the
    // service's answer.
    actions.recordedMeeting = [](const UpcomingEvent &) { return std::optional<QString>(); };
    // A QCoro task runs up to its first suspension as soon as it is called, so the ID and the
    // delay are read at that moment. The event and the owner are taken by value and stay valid in
    // the coroutine frame.
    actions.serviceRecordedMeeting = [&](UpcomingEvent e, QString owner) -> QCoro::Task<std::optional<QString>> {
        asked.emplace_back(e.id(), owner);
        const bool ours = e.id() == recorded.id();
        co_await QCoro::sleepFor(std::chrono::milliseconds(delayMs));
        co_return ours ? std::optional<QString>(QStringLiteral("M7")) : std::nullopt;
    };
    actions.openRecordedMeeting = [&](const QString &id) { opened.push_back(id); };
    UpcomingMeetingDetail detail(actions);
    detail.resize(420, 300);
    detail.QWidget::show();
    auto *button = detail.findChild<DetailActionButton *>(QStringLiteral("ostrel.meeting.upcoming.take-notes"));
    ASSERT_TRUE(button);

    detail.show(recorded, false, kNow);
    EXPECT_EQ(button->title(), QStringLiteral("Take notes")) << "the service has not answered yet";
    ASSERT_TRUE(QTest::qWaitFor([&] { return button->title() == QStringLiteral("View meeting"); }, 2000)) << button->title().toStdString();
    button->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(opened, std::vector<QString>{QStringLiteral("M7")});
    // Shown again (a refresh of the same event): the answer stands and nothing is asked again.
    detail.show(recorded, false, kNow);
    // No events have run since show(), so the title comes from the answer already held and not
    // from a new one.
    EXPECT_EQ(button->title(), QStringLiteral("View meeting"));
    EXPECT_EQ(asked.size(), 1u);

    detail.show(fresh, false, kNow);
    EXPECT_EQ(button->title(), QStringLiteral("Take notes"));
    // The recorded event's slow answer lands while the fresh one shows.
    delayMs = 200;
    // This request begins with the 200 ms delay. The delay is lowered right afterwards, so the
    // fresh event's request, begun second, is answered first.
    detail.show(recorded, false, kNow);
    delayMs = 10;
    detail.show(fresh, false, kNow);
    // Longer than the slow answer's 200 ms, so that answer has arrived by now. Had it been
    // accepted, the title would be "View meeting".
    QTest::qWait(400);
    EXPECT_EQ(button->title(), QStringLiteral("Take notes"));
    // The four are recorded, fresh, recorded and fresh. Showing the same event twice in a row
    // added none, while coming back to it after another one asked again.
    EXPECT_EQ(asked.size(), 4u);
    EXPECT_EQ(asked.front(), std::make_pair(recorded.id(), QStringLiteral("user-1")));

    // Looked up before its recording existed, recorded here, then the captures gone with a
    // sign-out and in of the same account: the service is asked again and has the meeting.
    UpcomingMeetingDetail::Actions later = actions;
    // The meeting this computer knows of. Setting it stands for a finished recording, and clearing
    // it stands for the captures lost with a sign-out.
    std::optional<QString> here;
    int answers = 0;
    later.recordedMeeting = [&](const UpcomingEvent &) { return here; };
    later.serviceRecordedMeeting = [&](UpcomingEvent, QString) -> QCoro::Task<std::optional<QString>> {
        // The first request finds nothing and the later ones find the meeting, since answers is
        // raised before it is compared: 1 gives no meeting, 2 gives M9.
        co_return ++answers > 1 ? std::optional<QString>(QStringLiteral("M9")) : std::nullopt;
    };
    UpcomingMeetingDetail again(later);
    again.resize(420, 300);
    again.QWidget::show();
    auto *take = again.findChild<DetailActionButton *>(QStringLiteral("ostrel.meeting.upcoming.take-notes"));
    ASSERT_TRUE(take);
    again.show(fresh, false, kNow);
    // Lets the empty first answer arrive, so the detail has a "no meeting" in hand that could
    // wrongly be kept later.
    QTest::qWait(50);
    EXPECT_EQ(take->title(), QStringLiteral("Take notes"));
    here = QStringLiteral("M9");
    again.show(fresh, false, kNow);
    // The local recording counts at once, with no wait for the service.
    EXPECT_EQ(take->title(), QStringLiteral("View meeting"));
    here.reset();
    again.show(fresh, false, kNow);
    ASSERT_TRUE(QTest::qWaitFor([&] { return take->title() == QStringLiteral("View meeting"); }, 2000)) << take->title().toStdString();
    // One request came before the recording and one after the captures were gone. While the
    // meeting was known here, nothing was asked, and the early empty answer was not used again.
    EXPECT_EQ(answers, 2);

    // The same in one window as a person does it: the recording ends while its event stays open
    // (the page only says that a capture ended; the event is not shown again), then the sign-out
    // and in show it again.
    answers = 0;
    // The counter was set back as well, so this new window gets the empty first answer just as the
    // one before it did.
    here.reset();
    UpcomingMeetingDetail window(later);
    window.resize(420, 300);
    window.QWidget::show();
    auto *windowTake = window.findChild<DetailActionButton *>(QStringLiteral("ostrel.meeting.upcoming.take-notes"));
    ASSERT_TRUE(windowTake);
    window.show(fresh, false, kNow);
    QTest::qWait(50);
    // The empty answer has to be in before the recording appears, or the rest would not show that
    // a held answer is given up.
    ASSERT_EQ(answers, 1);
    here = QStringLiteral("M9");
    // Looks up the recording again for the event already on the page. There is no show() here, so
    // this call alone has to notice that the earlier empty answer is out of date.
    window.refreshTakeNotes();
    EXPECT_EQ(windowTake->title(), QStringLiteral("View meeting"));
    here.reset();
    window.show(fresh, false, kNow);
    EXPECT_TRUE(QTest::qWaitFor([&] { return windowTake->title() == QStringLiteral("View meeting"); }, 2000))
        << windowTake->title().toStdString();
    EXPECT_EQ(answers, 2);
}

namespace {

// Stands in for the rich editor: keeps its inputs and answers flushes as told.
class FakeRichNotes : public MeetingNotesEditor {
public:
    using MeetingNotesEditor::MeetingNotesEditor;
    // Keeps the latest inputs as a whole. A test reads them to see what the page asked of the
    // editor, and calls their onCommit to act as if text had been typed.
    void setInputs(const Inputs &in) override { inputs = in; }
    void flush() override {}
    // Answers without suspending. A false result stands for an editor that cannot confirm that its
    // text was handed over.
    QCoro::Task<bool> flushForHost() override
    {
        ++flushes;
        co_return handsOver;
    }
    Inputs inputs;
    int flushes = 0;
    bool handsOver = true;
};

} // namespace

// The preparation is written in the rich editor when the program has one: it shows the draft,
// its commits reach the draft for its own document only, the agenda goes in as an insertion, and
// a flush the editor cannot vouch for keeps the capture from starting.
TEST(UpcomingMeetingDetail, ThePreparationIsWrittenInTheRichEditor)
{
    test::TempFolder folder;
    const LocalMeetingPreparationStore local{folder.file(QStringLiteral("local-meeting-preparation")), QStringLiteral("https://ostrel.example")};
    const std::optional<QString> account = QStringLiteral("user-1");
    auto drafts = std::make_shared<MeetingPreparationDrafts>(MeetingPreparationDrafts::Repository{}, local, [account] { return account; });
    UpcomingEvent event;
    event.localEventID = QStringLiteral("cal-1:rich");
    event.title = QStringLiteral("Design review");
    event.startsAt = kNow.addingSeconds(3600);
    event.endsAt = event.startsAt.addingSeconds(1800);
    int made = 0;
    int captures = 0;
    FakeRichNotes *rich = nullptr;
    UpcomingMeetingDetail::Actions actions;
    actions.preparationDraft = [drafts](const UpcomingEvent &e) { return drafts->draft(e); };
    actions.accountUserID = [account] { return account; };
    actions.now = [] { return kNow; };
    actions.canTakeNotes = [] { return true; };
    actions.takeNotes = [&](const UpcomingEvent &) { ++captures; };
    // The raw pointer is only for looking inside. The editor gets a Qt parent, which deletes it,
    // so the pointer is good for as long as that parent lives.
    actions.notesEditor = [&](QWidget *parent) -> MeetingNotesEditor * {
        ++made;
        return rich = new FakeRichNotes(parent);
    };
    UpcomingMeetingDetail detail(actions);
    detail.resize(600, 500);
    detail.QWidget::show();
    // Putting the empty page on screen does not call the factory; the first event shown does.
    EXPECT_EQ(made, 0) << "made before any notes show";
    detail.show(event, false, kNow);
    settle(detail.notes().draft());
    ASSERT_EQ(made, 1);
    ASSERT_EQ(detail.richNotesEditor(), rich);
    EXPECT_TRUE(rich->isVisibleTo(&detail));
    EXPECT_FALSE(detail.notesEditor()->isVisibleTo(&detail)) << "the plain field shows beside the rich one";
    EXPECT_EQ(rich->objectName(), QStringLiteral("ostrel.meeting.my-notes.editor"));
    const auto draft = detail.notes().draft();
    // The event has only a local ID, yet the draft still has a document ID. The editor has to be
    // given exactly this string, because its commits are matched against it.
    EXPECT_EQ(rich->inputs.documentID, draft->occurrenceID());
    EXPECT_EQ(rich->inputs.markdown, draft->body());
    EXPECT_EQ(rich->inputs.placeholder, QStringLiteral("Prep for your meeting"));
    EXPECT_EQ(rich->inputs.accessibleName, QStringLiteral("My notes"));
    EXPECT_EQ(rich->inputs.saveKind, server::SaveKind::preparation);
    EXPECT_FALSE(rich->inputs.allowsRemoteRequests) << "an event the service does not know";
    EXPECT_FALSE(rich->inputs.insertID);

    ASSERT_TRUE(rich->inputs.onCommit);
    // Calls the page's own callback, so the check covers the way from the editor to the draft,
    // including the comparison of the document IDs.
    rich->inputs.onCommit(QStringLiteral("another-document"), QStringLiteral("lost"));
    EXPECT_NE(draft->body(), QStringLiteral("lost"));
    rich->inputs.onCommit(draft->occurrenceID(), QStringLiteral("Questions for Ada"));
    EXPECT_EQ(draft->body(), QStringLiteral("Questions for Ada"));

    runTask(detail.notes().insertAgenda());
    // The flush comes before the insertion, so text that was typed and not yet committed reaches
    // the draft first.
    EXPECT_EQ(rich->flushes, 1) << "the agenda waits for the typed notes";
    ASSERT_TRUE(detail.notes().agendaInsert());
    // The editor learns of the agenda through new inputs. The ID has to be that of the request, so
    // that one request can be told from the next.
    EXPECT_EQ(rich->inputs.insertID, detail.notes().agendaInsert()->id);
    EXPECT_EQ(rich->inputs.insertMarkdown, QStringLiteral("## Agenda\n\n- \n\n## Questions\n\n- \n"));

    // The same event and draft are used for both presses. Only the editor's answer changes, so it
    // alone decides between the failure row and the capture.
    rich->handsOver = false;
    runTask(detail.notes().beginTakingNotes());
    EXPECT_EQ(captures, 0);
    EXPECT_TRUE(detail.notes().showsSaveFailure());
    rich->handsOver = true;
    runTask(detail.notes().beginTakingNotes());
    EXPECT_EQ(captures, 1);

    UpcomingEvent other = event;
    other.localEventID = QStringLiteral("cal-1:other");
    detail.show(other, false, kNow);
    settle(detail.notes().draft());
    EXPECT_EQ(made, 1) << "one editor serves every event";
    // The one editor has to be given the new document's ID. With the old one still in place, text
    // typed for this event would be dropped as belonging to another document.
    EXPECT_EQ(rich->inputs.documentID, detail.notes().draft()->occurrenceID());
}
