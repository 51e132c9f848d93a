#pragma once

// The panel that opens from the meeting session control: names the meeting, says what the
// capture is doing or what went wrong, reminds the user to ask for consent while recording and
// offers the actions that fit the moment. It never changes the app state itself: every action is
// the caller's.

#include "Ostrel/Capture/MeetingSessionStatus.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QWidget>

#include <functional>

namespace ostrel {
class AppDialogPresentation;
class UserDefaults;
} // namespace ostrel

namespace ostrel::capture {

struct MeetingSessionActions {
    std::function<void()> onPause;
    std::function<void()> onStop;
    std::function<void()> onDiscard;
    std::function<void()> onOpen;
    std::function<void()> onRetry;
    std::function<void()> onSettings;
    std::function<void()> onDismiss;
};

// The buttons a status offers, top to bottom.
struct SessionPopoverAction {
    enum class Id { cancel, pause, stop, discard, retry, settings, dismiss };
    Id id;
    QString title;
    QString symbol;
    QString objectName;
    friend bool operator==(const SessionPopoverAction &, const SessionPopoverAction &) = default;
};
std::vector<SessionPopoverAction> sessionPopoverActions(const MeetingSessionStatus &status);

// The consent reminder box: the sentence, "Copy consent message" (reading "Copied" for a
// moment) and, after its first showing, "Dismiss".
class MeetingSessionConsentNotice : public QWidget {
    Q_OBJECT
public:
    MeetingSessionConsentNotice(bool copied, bool allowsDismissal, std::function<void()> onCopy, std::function<void()> onDismiss,
                                QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

class MeetingSessionPopover : public QWidget {
    Q_OBJECT
public:
    static constexpr auto kConsentDismissed = "meetingConsentNoticeDismissed";
    static constexpr auto kConsentSeen = "meetingConsentNoticeSeen";

    // `write` puts the consent message on the clipboard and says whether it could (the desktop's
    // clipboard by default); `defaults` keeps the reminder's two flags (the standard ones by default).
    MeetingSessionPopover(MeetingSessionStatus status, MeetingSessionActions actions, std::function<void()> dismissPopover,
                          UserDefaults *defaults = nullptr, std::function<bool(const QString &)> write = {},
                          QWidget *parent = nullptr);

    void setStatus(const MeetingSessionStatus &status);
    const MeetingSessionStatus &status() const { return m_status; }
    bool consentCopied() const { return m_consentCopied; }
    bool showsConsentReminder() const;
    bool canDismissConsent() const { return m_canDismissConsent; }
    void copyConsentMessage();
    void dismissConsent();
    // "Discard meeting" only asks; the dialog's destructive button discards and closes the popover.
    void askToDiscard();
    AppDialogPresentation *discardConfirmation() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void rebuild();
    void setConsentCopied(bool copied);

    MeetingSessionStatus m_status;
    MeetingSessionActions m_actions;
    std::function<void()> m_dismissPopover;
    UserDefaults *m_defaults;
    std::function<bool(const QString &)> m_write;
    bool m_consentCopied = false;
    bool m_canDismissConsent = false;
    bool m_reminderOnScreen = false;
    // A child, named, so a test can read how long "Copied" has left.
    QTimer m_copiedReset{this};
    QWidget *m_content = nullptr;
    QPointer<AppDialogPresentation> m_confirmation;
};

} // namespace ostrel::capture
