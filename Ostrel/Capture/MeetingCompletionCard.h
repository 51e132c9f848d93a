#pragma once

// The "Your notes are ready" card: over the main window when the user was looking at it, else
// in a small floating panel in the screen's top-right corner. It counts the notice's 7 seconds
// down and draws nothing once its notice has ended.

#include "Ostrel/Capture/MeetingCompletionCenter.h"
#include "Ostrel/Design/NotificationCardContent.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>
#include <optional>


namespace ostrel {
class ActionFeedbackRegistration;
class NotificationCard;
}

namespace ostrel::capture {

// Progress left of a notice shown at `shownAt`: 1 down to 0 over its seven seconds.
double completionProgress(Date shownAt, Date now);

class MeetingCompletionCard : public QWidget {
    Q_OBJECT
public:
    MeetingCompletionCard(MeetingCompletionCenter &center, MeetingCompletionCenter::Notice notice, bool screenLevel,
                          QWidget *parent = nullptr);

    void activate();
    void close();
    // The notification card it shows.
    NotificationCard *card() const { return m_card; }

private:
    void refresh();

    QPointer<MeetingCompletionCenter> m_center;
    MeetingCompletionCenter::Notice m_notice;
    NotificationCard *m_card;
    QTimer m_ticker;
};

// Installs the center's panel: a card of each notice delivered away from the main window.
void installCompletionPanel(MeetingCompletionCenter &center);

// What the card of a notice says.
NotificationCardContent completionCardContent(const MeetingCompletionCenter::Notice &notice);

// The card of the current in-app notice, over the bottom trailing corner of the widget it is
// placed in (the main window's content); nothing otherwise. Under a window's feedback cards it
// joins their stack instead of drawing itself.
class MeetingCompletionOverlay : public QWidget {
    Q_OBJECT
public:
    MeetingCompletionOverlay(MeetingCompletionCenter &center, QWidget *host);
    ~MeetingCompletionOverlay() override;
    MeetingCompletionCard *card() const { return m_card; }
    // The published card, while the notice stands in the window's feedback stack.
    const ActionFeedbackRegistration *registration() const { return m_registration.get(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    void place();

    void publish();

    QPointer<MeetingCompletionCenter> m_center;
    QPointer<MeetingCompletionCard> m_card;
    std::optional<Uuid> m_shown;
    std::unique_ptr<ActionFeedbackRegistration> m_registration;
    QTimer m_ticker;
};

// What the main window keeps in step with the center: the account it announces for, the meeting
// whose notes are open (marked read while the window is in front), and reveal requests.
class MeetingCompletionObservers : public QObject {
    Q_OBJECT
public:
    MeetingCompletionObservers(MeetingCompletionCenter &center, std::function<void(const QString &meetingID)> onReveal,
                               QObject *parent = nullptr);

    // The first showing: reveal, scope and the open notes, once.
    void appear();
    void setOpenNotesID(const std::optional<QString> &id);
    void setOwner(const std::optional<QString> &owner);
    void setSignedIn(bool signedIn);
    void setRevealID(const std::optional<QString> &id);

private:
    void markOpenNotesRead();

    QPointer<MeetingCompletionCenter> m_center;
    std::function<void(const QString &)> m_onReveal;
    std::optional<QString> m_openNotesID;
    std::optional<QString> m_owner;
    bool m_signedIn = false;
    std::optional<QString> m_revealID;
    int m_revision = 0;
};

} // namespace ostrel::capture
