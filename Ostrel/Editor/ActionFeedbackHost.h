#pragma once

#include <QtCore/QString>
#include <QtWidgets/QWidget>

#include <optional>

namespace ostrel {

class ActionFeedbackStore;

// Shows the cards of a feedback store over the bottom of the widget it is placed on, newest
// last; takes no room and no clicks while the store is empty. The pages under it find the store
// with storeFor().
class ActionFeedbackHost : public QWidget {
    Q_OBJECT
public:
    static constexpr int kInset = 16;

    ActionFeedbackHost(QWidget *host, ActionFeedbackStore &store);

    ActionFeedbackStore &store() const { return m_store; }
    // The store of the nearest host above `widget` (the widget itself included), if any.
    static ActionFeedbackStore *storeFor(const QWidget *widget);
    // Empties the store when its owner is no longer the one last seen (a sign-out, another
    // account, the sync queue reset): those cards belong to data that is gone.
    void followOwner();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuild();
    void place();

    ActionFeedbackStore &m_store;
    std::optional<QString> m_owner;
};

} // namespace ostrel
