// The record nudges: offering to record when a meeting starts or a call is detected, and to stop
// when the recorded meeting seems to have ended.

#include "Ostrel/Recording/AppState.h"

#include <QtCore/QPointer>
#include "OstrelKit/Strings/TextLookup.h"

namespace ostrel::app {

// Puts a start offer on a nudge card. Nothing changes in the recording state until the button is
// pressed; the press hands the event id and link, captured by value, to requestCaptureStart as a
// non-manual start.
void AppState::showMeetingStartingNudge(const QString &headline, const QString &context, const std::optional<QString> &timing,
                                        const std::optional<QString> &calendarEventID, const std::optional<QUrl> &meetingURL)
{
    NotificationCardContent notice;
    notice.headline = headline;
    notice.context = context;
    notice.timing = timing;
    // The same link chooses the label and goes into the start request, so the card promises "Join"
    // just when there is a link to pass on.
    notice.primaryLabel = meetingURL ? Strings::TextLookup::localizedText("Join and take notes") : Strings::TextLookup::localizedText("Take notes");
    notice.symbol = QStringLiteral("calendar");
    // The card's callbacks can run after this object is destroyed. The QPointer is null by then,
    // which turns a late press into a no-op.
    QPointer<AppState> self(this);
    auto primary = [self, calendarEventID, meetingURL] {
        // A start that is not possible now is refused by the request itself.
        if (self)
            self->requestCaptureStart(calendarEventID, false, meetingURL);
    };
    if (m_n.showRecordNudge)
        m_n.showRecordNudge(notice, primary, nullptr, nullptr, std::nullopt);
}

// Offers nothing while signed out or while a capture is busy. A sign-in hook that is not installed
// counts as signed out.
void AppState::showCallNudge(const std::optional<QString> &appName)
{
    auto signedIn = [this] { return m_n.isSignedIn && m_n.isSignedIn(); };
    if (!signedIn() || isCaptureBusy())
        return;
    if (m_n.removeNotifications)
        m_n.removeNotifications(QStringLiteral("call-detected"));
    NotificationCardContent notice;
    notice.headline = Strings::TextLookup::localizedText("Meeting detected");
    notice.context = appName && !appName->isEmpty() ? *appName : Strings::TextLookup::localizedText("A call is in progress");
    notice.primaryLabel = Strings::TextLookup::localizedText("Take notes");
    notice.symbol = QStringLiteral("waveform");
    QPointer<AppState> self(this);
    // The card may stay up while the user signs out or another recording starts, so both
    // conditions are tested again at the press.
    auto primary = [self] {
        if (self && self->m_n.isSignedIn && self->m_n.isSignedIn() && !self->isCaptureBusy())
            self->requestCaptureStart(std::nullopt, false, std::nullopt);
    };
    if (m_n.showRecordNudge)
        m_n.showRecordNudge(notice, primary, nullptr, nullptr, std::nullopt);
}

void AppState::showMeetingEndingNudge(int seconds)
{
    // The question makes sense just for a running, unpaused recording whose auto-stop is still
    // armed; in other states the call does nothing.
    if (m_phase.kind != AppPhase::Case::recording || m_isPaused || !m_autoStopArmed)
        return;
    if (m_n.removeNotifications)
        m_n.removeNotifications(QStringLiteral("meeting-ended"));
    NotificationCardContent notice;
    notice.headline = Strings::TextLookup::localizedText("Meeting ended");
    notice.context = m_activeMeetingTitle && !m_activeMeetingTitle->isEmpty() ? *m_activeMeetingTitle : Strings::TextLookup::localizedText("Untitled meeting");
    notice.detail = Strings::TextLookup::localizedText("Stops and summarizes automatically");
    notice.primaryLabel = Strings::TextLookup::localizedText("Stop and Summarize");
    notice.secondary = {Strings::TextLookup::localizedText("Keep going")};
    notice.isTimedDefault = true;
    // The same count goes to the card and to the hook below: with 30, both are given 30 seconds.
    notice.defaultSeconds = seconds;
    notice.symbol = QStringLiteral("hourglass");
    QPointer<AppState> self(this);
    auto primary = [self] {
        if (self)
            self->stopCapture();
    };
    auto secondary = [self] {
        if (self)
            self->keepRecording();
    };
    // Passes on both the start (true) and the end (false) of a hold, each with the current time.
    auto hold = [self](bool held) {
        if (self && self->m_n.holdAutoStopVeto)
            self->m_n.holdAutoStopVeto(held, self->now());
    };
    if (m_n.showRecordNudge)
        m_n.showRecordNudge(notice, primary, secondary, hold, seconds);
}

} // namespace ostrel::app
