#pragma once

// A notice card that a page shows in the window: instead of drawing it in place, the page holds a
// registration that publishes the card into the window's feedback store, so it stands in the
// window's corner with the other cards for as long as the registration lives.

#include "Ostrel/Design/ActionFeedbackStore.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <functional>
#include <memory>
#include <optional>

namespace ostrel {

class ActionFeedbackRegistration : public QObject {
    Q_OBJECT
public:
    struct Card {
        NotificationCardContent content;
        std::optional<int> remaining;
        std::optional<double> progress;
        std::optional<QString> accessibilityID;
        // The card's button (by its action identifier) and its close button.
        std::function<void(const QString &)> activate;
        std::function<void()> dismiss;
    };

    // Takes the store's owner now: after a sign-out or a queue reset this card stays out.
    explicit ActionFeedbackRegistration(ActionFeedbackStore &store, QObject *parent = nullptr);
    // The card leaves the store on the next turn of the event loop.
    ~ActionFeedbackRegistration() override;

    // Publishes on the next turn of the event loop, so the store never changes while the page is
    // being updated; only the last of several updates in one turn publishes.
    void update(Card card);
    // The published card's id, the same for the registration's life.
    const QUuid &id() const { return m_id; }

private:
    void publish(int revision);

    QPointer<ActionFeedbackStore> m_store;
    QUuid m_id = QUuid::createUuid();
    std::optional<QString> m_context;
    int m_revision = 0;
    Card m_card;
    // Read by the published functions, which may outlive the registration in the store.
    std::shared_ptr<bool> m_active = std::make_shared<bool>(true);
};

} // namespace ostrel
