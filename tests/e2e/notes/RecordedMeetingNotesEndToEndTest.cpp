// A meeting of the desktop's calendar recorded as a person does it, on a private X server with a
// real Evolution Data Server and a private PulseAudio: the event with two guests opened under
// Upcoming meetings and preparation notes typed; the recording started from the meeting-starting
// card; more notes typed while it records; then stopped. The service's meeting holds all of the
// notes, and no conflicted copy is made. Signed out and in again, the event opens that meeting
// and shows its preparation.

#include "Ostrel/Recording/AppState.h"
#include "Ostrel/App/MainWindow.h"
#include "Ostrel/App/OstrelApp.h"
#include "Ostrel/Recording/RecordNudge.h"
#include "Ostrel/Capture/JobStore.h"
#include "Ostrel/Design/NotificationCard.h"
#include "Ostrel/Meetings/MeetingsPage.h"
#include "Ostrel/Meetings/UpcomingMeetingDetail.h"
#include "Ostrel/Meetings/MeetingsSection.h"
#include "Ostrel/Shell/SharedSignOut.h"
#include "OstrelKit/Auth/AuthClient.h"
#include "OstrelKit/Auth/SignOutCoordinator.h"
#include "Ostrel/App/WindowContent.h"
#include "OstrelKit/Calendar/UpcomingMeetingStore.h"
#include "OstrelKit/Saves/SaveHub.h"
#include "OstrelKit/Sync/OpHub.h"
#include "ScreenPointer.h"
#include "SoundServer.h"

#include "tests/e2e/notes/DesktopStoreLife.h"
#include "tests/e2e/notes/ProgramLife.h"
#include "tests/support/EventLoopWait.h"
#include "tests/support/StandInAccount.h"
#include "tests/support/StandInService.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/XvfbDisplay.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QStandardPaths>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPlainTextEdit>
#include <gtest/gtest.h>

#include <iostream>

namespace ostrel::test {
namespace {

// The parent test at the end builds a private set of servers and one home folder, then runs
// RecordedMeetingNotesLife.Run once for each step: sign-in, meeting, sign-out and again. The step,
// the account and the event's start time reach a life through environment variables. What one life
// leaves in the home folder, the calendar store or the service is the starting point of the next,
// so the order of the steps matters. The parent judges the notes by what the service returns, not
// by what the windows showed.
const QString kPrepared = QStringLiteral("Agenda: the budget");
const QString kDuring = QStringLiteral("Decided: ship on Friday");

// Looks at every widget of the program and passes over hidden ones with the same name, so a page
// kept but not shown is never typed into. Gives null when nothing matches, and callers therefore
// call it again until it finds one.
QWidget *visibleWidget(const QString &name)
{
    for (QWidget *w : QApplication::allWidgets())
        if (w->objectName() == name && w->isVisible())
            return w;
    return nullptr;
}

// Typed through the X server into `field`, at the end of its text.
void typeInto(QWidget *field, const QString &text)
{
    // An ASSERT inside a helper leaves only that helper. The wrapper here and around each call to
    // typeInto is what stops the caller too.
    ASSERT_NO_FATAL_FAILURE(clickOnScreen(field->mapToGlobal(field->rect().center())));
    // The click goes through the X server and comes back as an event, so focus arrives later. Keys
    // sent before it would go to whatever held the focus.
    ASSERT_TRUE(waitUntil([&] { return field->hasFocus(); }, 5000)) << "the click gave " << field->objectName().toStdString() << " no focus";
    // The click put the caret in the middle of the field, perhaps inside a word. Moving it to the
    // end keeps the text already there in one piece.
    ASSERT_NO_FATAL_FAILURE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+End")}));
    // "--" ends xdotool's options, so text that starts with a dash is still typed as text. At 40
    // ms a key, the 18 characters of kPrepared take about 0.7 seconds.
    ASSERT_NO_FATAL_FAILURE(xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), QStringLiteral("--"), text}));
}

TEST(RecordedMeetingNotesLife, Run)
{
    // In a plain run of all tests the variable is unset and this test skips itself, as it needs
    // the servers the parent sets up.
    const QString step = lifeValue("OSTREL_RECORDED_LIFE");
    if (step.isEmpty())
        GTEST_SKIP() << "started by RecordedMeetingNotesEndToEnd only";
    const qint64 start = lifeValue("OSTREL_RECORDED_START").toLongLong();
    // The event is stored before the program starts, so it is there at the first read of the
    // calendars. Only this step adds it; the later lives find the same event.
    if (step == QLatin1String("meeting")) {
        const QString team = desktopstore::calendar(QStringLiteral("Team"), QStringLiteral("#3366cc"));
        // %1 appears three times and arg fills them all, so the stamp and the start are equal. The
        // end is 1800 seconds later, which makes a meeting of half an hour.
        desktopstore::put(team, false,
                          QStringLiteral("BEGIN:VEVENT\r\nUID:review-1\r\nDTSTAMP:%1\r\nDTSTART:%1\r\nDTEND:%2\r\nSUMMARY:Design review\r\n"
                                         "ORGANIZER;CN=Ann Lee:mailto:ann@example.com\r\n"
                                         "ATTENDEE;CN=Ann Lee;PARTSTAT=ACCEPTED:mailto:ann@example.com\r\n"
                                         "ATTENDEE;CN=Bo Chen;PARTSTAT=ACCEPTED:mailto:bo@example.com\r\nEND:VEVENT\r\n")
                              .arg(desktopstore::icsTime(start), desktopstore::icsTime(start + 1800)));
    }
    ProgramLife life;
    ASSERT_NO_FATAL_FAILURE(life.start(lifeValue("OSTREL_RECORDED_EMAIL"), lifeValue("OSTREL_RECORDED_PASSWORD"), QSize(1300, 860), false));
    app::MainWindow *window = life.window();
    // A widget has keyboard focus only while its window is the active one, and typeInto waits for
    // that focus.
    window->activateWindow();
    QApplication::setActiveWindow(window);
    // This life ends once the desktop calendars are switched on. The meeting step does not switch
    // them on again and depends on the choice having been kept.
    if (step == QLatin1String("sign-in")) {
        ASSERT_NO_FATAL_FAILURE(showDesktopCalendars(window));
        life.quit();
        return;
    }
    if (step == QLatin1String("sign-out")) {
        // Signed out as from the account menu: the confirmation answered, the purge waited for.
        SignOutCoordinator *signOut = SharedSignOut::shared();
        ASSERT_NE(signOut, nullptr);
        // Checked first, because the same list must be empty after the sign-out. Without a capture
        // to begin with, that later check would prove nothing.
        ASSERT_FALSE(capture::JobStore().loadAll().empty()) << "the recording left no capture here";
        signOut->request(SignOutCoordinator::Kind::SignOut);
        // The confirmation counts only once the coordinator has reached this phase, so it is
        // waited for before the answer is given.
        ASSERT_TRUE(waitUntil([&] { return signOut->phase().value == SignOutCoordinator::Phase::Case::ConfirmingIntent; }, 10000));
        signOut->confirmIntent();
        // Both conditions are needed: the account can already be signed out while the coordinator
        // is still at work, and the captures are counted only after it is idle.
        ASSERT_TRUE(waitUntil([&] { return !AuthClient::shared().isSignedIn() && signOut->phase() == SignOutCoordinator::Phase::idle(); }, 60000))
            << "the sign-out never ended";
        EXPECT_TRUE(capture::JobStore().loadAll().empty()) << "a capture outlived the sign-out";
        life.quit();
        return;
    }

    if (step == QLatin1String("again")) {
        // Signed in afresh after the sign-out: no capture here ties the event to its recording.
        ASSERT_TRUE(capture::JobStore().loadAll().empty());
        ASSERT_NO_FATAL_FAILURE(showDesktopCalendars(window));
    }
    // Upcoming meetings: the desktop's event, opened, and preparation notes typed.
    window->shell()->state().switchSection(AppSection::meetings);
    // Assigned inside the wait, since the page may not exist until the section has been switched
    // to.
    MeetingsPage *page = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (page = window->findChild<MeetingsPage *>()) != nullptr && page->isVisible(); }, 30000));
    UpcomingMeetingStore *upcoming = life.program().state().meetingStores().upcomingMeetings();
    ASSERT_NE(upcoming, nullptr);
    QString eventID;
    // The events load in the background, so the list is searched again on each look. The id stays
    // empty until the title turns up.
    ASSERT_TRUE(waitUntil([&] {
        for (const UpcomingEvent &e : upcoming->events())
            if (e.title == QLatin1String("Design review"))
                eventID = e.id();
        return !eventID.isEmpty();
    }, 60000)) << "the desktop's event is not among the upcoming meetings";
    window->shell()->meetings().selectUpcoming(eventID);
    UpcomingMeetingDetail *detail = nullptr;
    // The detail can be on screen before its editor takes input. Typing starts only when the
    // editor exists, is visible and is enabled.
    ASSERT_TRUE(waitUntil([&] {
        detail = page->findChild<UpcomingMeetingDetail *>(QStringLiteral("ostrel.meeting.upcoming"));
        return detail && detail->isVisible() && detail->notesEditor() && detail->notesEditor()->isVisible() && detail->notesEditor()->isEnabled();
    }, 30000)) << "the upcoming meeting never opened";
    if (step == QLatin1String("again")) {
        // The event opens its recorded meeting, and its preparation is back.
        auto *button = detail->findChild<QAbstractButton *>(QStringLiteral("ostrel.meeting.upcoming.take-notes"));
        ASSERT_TRUE(button);
        // The label is waited for and not read once, because the link to the recorded meeting may
        // arrive from the service after the detail has opened.
        EXPECT_TRUE(waitUntil([&] { return button->text() == QLatin1String("View meeting"); }, 30000))
            << "the recorded event offers " << button->text().toStdString();
        EXPECT_TRUE(waitUntil([&] { return detail->notesEditor()->toPlainText().contains(kPrepared); }, 30000))
            << "preparation: " << detail->notesEditor()->toPlainText().toStdString();
        life.quit();
        return;
    }
    ASSERT_NO_FATAL_FAILURE(typeInto(detail->notesEditor(), kPrepared));
    ASSERT_TRUE(waitUntil([&] { return detail->notesEditor()->toPlainText().contains(kPrepared); }, 10000));
    // An edit may sit in the operation queue or be on its way as a save, so both must be at rest.
    // Here it makes sure the preparation has been dealt with before the recording begins.
    const auto settled = [] { return OpHub::shared().queue().empty() && !SaveHub::shared().isSaving(); };
    ASSERT_TRUE(waitUntil(settled, 30000));

    // The meeting starts: its card offers the recording.
    QAbstractButton *record = nullptr;
    // The start lies 50 seconds after the parent set it, part of which has gone on signing in and
    // typing, so 150 seconds leaves ample room. The button is looked up afresh each time, as the
    // card may be replaced between looks.
    ASSERT_TRUE(waitUntil([&] {
        QWidget *panel = app::RecordNudge::shared().panel();
        auto *card = panel && panel->isVisible() ? panel->findChild<NotificationCard *>() : nullptr;
        record = card ? card->findChild<QAbstractButton *>(QStringLiteral("notification.primary")) : nullptr;
        return record && record->isVisible();
    }, 150000)) << "no meeting-starting card with a recording offer";
    ASSERT_NO_FATAL_FAILURE(life.startRecording(record));
    ASSERT_TRUE(life.program().state().activeJob().has_value());
    // Copied while the job is active; the capture notes are read by this id further down.
    const QString jobID = life.program().state().activeJob()->id;

    // More notes while it records, in the recording's notes.
    // The card was a window of its own: the person comes back to the main window.
    window->activateWindow();
    QApplication::setActiveWindow(window);
    // typeInto clicks at screen coordinates and needs focus, so the main window must really be
    // active again first.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window, 10000));
    QWidget *notes = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (notes = visibleWidget(QStringLiteral("meetings.capture.notes"))) != nullptr; }, 30000))
        << "no notes beside the recording";
    // Printed to help explain a failure: whether the notes were laid out with a usable size,
    // whether the rich editor was showing and where the focus was.
    std::cout << "notes-size: " << notes->width() << "x" << notes->height() << " rich: " << (visibleWidget(QStringLiteral("meetings.capture.richNotes")) != nullptr)
              << " focus: " << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : std::string("none")) << std::endl;
    // The leading space keeps the new words apart from any text already in the field. The checks
    // look for kDuring without it.
    ASSERT_NO_FATAL_FAILURE(typeInto(notes, QStringLiteral(" ") + kDuring));
    // Read from the capture store and not from the widget, which shows that the typed text was
    // kept with the job and not merely displayed.
    ASSERT_TRUE(waitUntil([&] { return capture::JobStore().loadCaptureNotes(jobID).contains(kDuring); }, 20000))
        << capture::JobStore().loadCaptureNotes(jobID).toStdString();
    std::cout << "capture-notes: " << capture::JobStore().loadCaptureNotes(jobID).toStdString() << std::endl;

    // Without this, a recording that had already ended would show up only as a confusing failure
    // while stopping it.
    ASSERT_EQ(life.program().state().phase().kind, app::AppPhase::Case::recording) << "the recording ended by itself";
    ASSERT_NO_FATAL_FAILURE(life.stopRecording());
    // Processed by the service, and the notes handed to the meeting.
    app::AppState &state = life.program().state();
    // An error or an empty conversation ends the wait as well, so the test does not sit out three
    // minutes. The phase is printed and not asserted; the parent decides by the meeting's content.
    ASSERT_TRUE(waitUntil([&] {
        const auto kind = state.phase().kind;
        return kind == app::AppPhase::Case::done || kind == app::AppPhase::Case::error || kind == app::AppPhase::Case::noConversation;
    }, 180000)) << "the recording was never processed";
    std::cout << "phase: " << int(state.phase().kind) << std::endl;
    ASSERT_TRUE(waitUntil(settled, 30000));
    // The queues can be empty for a moment between one operation and the next it causes. After a
    // second's pause they are checked again, so that the program does not quit with the handover
    // of the notes half done.
    QTest::qWait(1000);
    ASSERT_TRUE(waitUntil(settled, 30000));
    life.quit();
}

// ---- the parent ----

TEST(RecordedMeetingNotesEndToEnd, PreparationAndRecordingNotesEndInTheRecordedMeeting)
{
    // These tools belong to the machine and not to the build, so a machine without them skips the
    // test and does not fail it.
    if (!XvfbDisplay::available() || QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "needs Xvfb and xdotool";
    audio::test::SoundServer sound;
    ASSERT_TRUE(sound.isRunning()) << "no private PulseAudio daemon could be started";
    TempFolder home{false};
    makeLifeHome(home);
    // Used on both sides: the service is started with the relay arguments, and each life is given
    // the authority file to check the relay against.
    const TestCertificates certificates = TestCertificates::make(home.path());
    StandInService service(home.file(QStringLiteral("service")), certificates.relayArguments());
    ASSERT_TRUE(service.isRunning());
    const QString base = service.baseUrl().toString();
    const StandInAccount account = StandInAccount::signUp(service, QStringLiteral("recorded@example.com"), QStringLiteral("recorded password 1"));
    ASSERT_FALSE(account.accessToken.isEmpty());
    // Set before the first life. The lives are pointed at this same service for their feature
    // flags, so they read the flag from here.
    service.request("PUT", QStringLiteral("/__test__/analytics/flags/ostrel-calendar-app"), R"({"enabled":true})");
    DesktopStoreBus bus(home);
    XvfbDisplay display;
    ASSERT_TRUE(display.isRunning());
    // The lambda below captures this by reference and reads it at each call. The sign-in life
    // therefore gets 0, which it does not use, and the later ones get the real start.
    qint64 start = 0;
    const auto life = [&](const QString &step) {
        QProcessEnvironment env = bus.environment(base);
        // A fixed time zone makes the lives independent of the machine's own.
        env.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"), display.name());
        env.insert(QStringLiteral("PULSE_SERVER"), QString::fromStdString(sound.address()));
        env.insert(QStringLiteral("OSTREL_INFO_OSTREL_LIVE_RELAY_AUTHORITY"), certificates.authorityFile);
        env.insert(QStringLiteral("OSTREL_INFO_OSTREL_FEATURE_FLAGS_HOST"), base);
        env.insert(QStringLiteral("OSTREL_INFO_OSTREL_FEATURE_FLAGS_PROJECT_TOKEN"), QStringLiteral("otk_recorded_meeting"));
        env.insert(QStringLiteral("OSTREL_RECORDED_LIFE"), step);
        env.insert(QStringLiteral("OSTREL_RECORDED_EMAIL"), account.email);
        env.insert(QStringLiteral("OSTREL_RECORDED_PASSWORD"), account.password);
        env.insert(QStringLiteral("OSTREL_RECORDED_START"), QString::number(start));
        return runLife(env, QStringLiteral("RecordedMeetingNotesLife.Run"), step);
    };
    life(QStringLiteral("sign-in"));
    // Time to open it and write the preparation before it starts.
    start = QDateTime::currentSecsSinceEpoch() + 50;
    const QString out = life(QStringLiteral("meeting"));

    const auto api = [&](const QString &path) { return QUrl(base + path); };
    QString meetingID;
    // The title is the event's summary, so finding it also shows that the recording was tied to
    // the event.
    for (const QJsonValue &m : callService("GET", api(QStringLiteral("/api/meetings")), account.accessToken).toArray())
        if (m.toObject().value(QStringLiteral("title")).toString() == QLatin1String("Design review"))
            meetingID = m.toObject().value(QStringLiteral("id")).toString();
    ASSERT_FALSE(meetingID.isEmpty()) << out.toStdString();
    const QJsonObject content = callService("GET", api(QStringLiteral("/api/meetings/") + meetingID + QStringLiteral("/content")),
                                            account.accessToken).toObject();
    // Both texts must be in the one field: notes typed while recording must neither replace the
    // preparation nor end up in another place.
    const QString personal = content.value(QStringLiteral("personal_notes")).toString();
    EXPECT_TRUE(personal.contains(kPrepared)) << personal.toStdString();
    EXPECT_TRUE(personal.contains(kDuring)) << personal.toStdString();
    // Goes through all of the account's notes, since a conflicted copy would be a note of its own
    // and would not show in the meeting's content.
    for (const QJsonValue &n : callService("GET", api(QStringLiteral("/api/notes")), account.accessToken).toArray())
        EXPECT_FALSE(n.toObject().value(QStringLiteral("title")).toString().contains(QStringLiteral("conflicted copy")))
            << n.toObject().value(QStringLiteral("title")).toString().toStdString();

    // Signed out and in again: the event still leads to its recording, with its preparation.
    life(QStringLiteral("sign-out"));
    life(QStringLiteral("again"));
}

} // namespace
} // namespace ostrel::test
