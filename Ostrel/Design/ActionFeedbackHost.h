#pragma once

#include "Ostrel/Design/NotificationCardContent.h"

#include <QtCore/QString>
#include <QtCore/QUuid>
#include <QtWidgets/QWidget>

#include <optional>
#include <vector>

namespace ostrel {

class ActionFeedbackStore;

// Shows the cards of a feedback store in the bottom trailing corner of the widget it is placed
// on, newest last; takes no room and no clicks while the store is empty. The pages under it find the store
// with storeFor().
class ActionFeedbackHost : public QWidget {
    Q_OBJECT
public:
    static constexpr int kEdgeInset = 18;
    static constexpr int kTrailingInset = 20;

    ActionFeedbackHost(QWidget *host, ActionFeedbackStore &store);

    ActionFeedbackStore &store() const { return m_store; }
    // The store of the nearest host above `widget` (the widget itself included), if any.
    static ActionFeedbackStore *storeFor(const QWidget *widget);
    // Empties the store when its owner is no longer the one last seen (a sign-out, another
    // account, the sync queue reset): those cards belong to data that is gone.
    void followOwner();
    // The in-app cards already on screen under the host widget come to the stack.
    void adoptShownCards();
    // A grid or list of items (a calendar's blocks, a panel's task rows) is content, not a page's
    // row of buttons: the stack keeps its corner over it rather than stepping away. A widget
    // inside such an area that is a form of its own (a card being typed in) says false.
    static void letCardsCover(QWidget *area, bool cover = true);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuild();
    void place();

    // What each card on screen was drawn from: a countdown that only ticks is set in place, so
    // a card published ten times a second does not rebuild the stack under the pointer.
    struct Shown {
        QUuid id;
        NotificationCardContent content;
        bool activating = false;
        class NotificationCard *card = nullptr;
    };
    bool updateInPlace();

    ActionFeedbackStore &m_store;
    std::optional<QString> m_owner;
    std::vector<Shown> m_shown;
};

} // namespace ostrel
