// The record nudges' cards and what their buttons do.

#include "Ostrel/Recording/CaptureNudges.h"

#include "Ostrel/Recording/AppState.h"

#include <QtCore/QPointer>
#include "OstrelKit/Strings/TextLookup.h"

namespace ostrel::app {

// Without an isSignedIn callback the user counts as signed in here, whereas showCallNudge treats
// that case as signed out.
void CaptureNudges::showMeetingStartingNudge(const QString &headline, const QString &context, const std::optional<QString> &timing,
                                             const std::optional<QString> &calendarEventID, const std::optional<QUrl> &meetingURL)
{
    // Signed out, its start would be refused (after a consent sheet): offering it is a dead button.
    if (m_n.isSignedIn && !m_n.isSignedIn())
        return;
    NotificationCardContent notice;
    notice.headline = headline;
    notice.context = context;
    notice.timing = timing;
    notice.primaryLabel = meetingURL ? Strings::TextLookup::localizedText("Join and take notes") : Strings::TextLookup::localizedText("Take notes");
    notice.symbol = QStringLiteral("calendar");
    // The card can outlive the state, so its button holds a guarded pointer and tests it before
    // touching the neighbours. The event id and link are captured by value, since the reference
    // parameters may be gone by the time of the click.
    QPointer<AppState> self(&m_state);
    auto primary = [self, n = &m_n, calendarEventID, meetingURL] {
        // A start that is not possible now is refused by the request itself.
        if (self && !(n->isSignedIn && !n->isSignedIn()))
            self->requestCaptureStart(calendarEventID, false, meetingURL);
    };
    if (m_n.showRecordNudge)
        m_n.showRecordNudge(notice, primary, nullptr, nullptr, std::nullopt);
}

void CaptureNudges::showCallNudge(const std::optional<QString> &appName)
{
    // A missing callback counts as signed out, so no card appears then.
    auto signedIn = [this] { return m_n.isSignedIn && m_n.isSignedIn(); };
    if (!signedIn() || m_state.isCaptureBusy())
        return;
    // Takes down the notification for the same call, so that the user is not asked twice.
    if (m_n.removeNotifications)
        m_n.removeNotifications(QStringLiteral("call-detected"));
    NotificationCardContent notice;
    notice.headline = Strings::TextLookup::localizedText("Meeting detected");
    notice.context = appName && !appName->isEmpty() ? *appName : Strings::TextLookup::localizedText("A call is in progress");
    notice.primaryLabel = Strings::TextLookup::localizedText("Take notes");
    notice.symbol = QStringLiteral("waveform");
    QPointer<AppState> self(&m_state);
    // The neighbours are the state's own: valid while it lives.
    auto primary = [self, n = &m_n] {
        if (self && n->isSignedIn && n->isSignedIn() && !self->isCaptureBusy())
            self->requestCaptureStart(std::nullopt, false, std::nullopt);
    };
    if (m_n.showRecordNudge)
        m_n.showRecordNudge(notice, primary, nullptr, nullptr, std::nullopt);
}

void CaptureNudges::showMeetingEndingNudge(int seconds)
{
    // The automatic stop has to be armed, and a paused recording gets no card, since its silence
    // does not show that the meeting ended.
    if (m_state.phase().kind != AppPhase::Case::recording || m_state.isPaused() || !m_state.autoStopArmed())
        return;
    if (m_n.removeNotifications)
        m_n.removeNotifications(QStringLiteral("meeting-ended"));
    NotificationCardContent notice;
    notice.headline = Strings::TextLookup::localizedText("Meeting ended");
    const std::optional<QString> &title = m_state.activeMeetingTitle();
    notice.context = title && !title->isEmpty() ? *title : Strings::TextLookup::localizedText("Untitled meeting");
    notice.detail = Strings::TextLookup::localizedText("Stops and summarizes automatically");
    notice.primaryLabel = Strings::TextLookup::localizedText("Stop and Summarize");
    notice.secondary = {Strings::TextLookup::localizedText("Keep going")};
    // The same number goes into the card and to showRecordNudge as the countdown: with 30 seconds
    // both get 30. Change them together, or the time shown and the time counted would differ.
    notice.isTimedDefault = true;
    notice.defaultSeconds = seconds;
    notice.symbol = QStringLiteral("hourglass");
    QPointer<AppState> self(&m_state);
    auto primary = [self] {
        if (self)
            self->stopCapture();
    };
    // Keeping on goes through the state instead of merely closing the card, so the state learns of
    // the user's decision.
    auto secondary = [self] {
        if (self)
            self->keepRecording();
    };
    // Passes on both the start and the end of a hold, since the automatic stop waits in between.
    // The time comes from the replaceable clock when there is one, so it agrees with a test's
    // driven time.
    auto hold = [self, n = &m_n](bool held) {
        if (self && n->holdAutoStopVeto)
            n->holdAutoStopVeto(held, n->now ? n->now() : Date::now());
    };
    // Unlike the two cards that offer a start, this one passes a second action, a hold handler and
    // a countdown.
    if (m_n.showRecordNudge)
        m_n.showRecordNudge(notice, primary, secondary, hold, seconds);
}

} // namespace ostrel::app
