#pragma once

#include <QtWidgets/QWidget>

namespace ostrel {

class AuthenticationFeedback;
class NotificationPermissionModel;
class QuietActionButton;

// The notifications row of the general settings: "Allow notifications" while nothing is known
// yet, the failure of a request in the shared feedback box, nothing otherwise. Checks again when shown
// and when the program becomes active.
class NotificationAccessSettings : public QWidget {
    Q_OBJECT
public:
    explicit NotificationAccessSettings(NotificationPermissionModel &model, QWidget *parent = nullptr);

    QuietActionButton *allowButton() const { return m_allow; }
    AuthenticationFeedback *errorBox() const { return m_errorBox; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void render();

    NotificationPermissionModel &m_model;
    QuietActionButton *m_allow = nullptr;
    AuthenticationFeedback *m_errorBox = nullptr;
};

} // namespace ostrel
