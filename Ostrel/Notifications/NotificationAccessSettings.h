#pragma once

#include <QtWidgets/QWidget>

class QLabel;

namespace ostrel {

class NotificationPermissionModel;
class QuietActionButton;

// The notifications row of the general settings: "Allow notifications" while nothing is known
// yet, the failure of a request in a small error box, nothing otherwise. Checks again when shown
// and when the program becomes active.
class NotificationAccessSettings : public QWidget {
    Q_OBJECT
public:
    explicit NotificationAccessSettings(NotificationPermissionModel &model, QWidget *parent = nullptr);

    QuietActionButton *allowButton() const { return m_allow; }
    QWidget *errorBox() const { return m_errorBox; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void render();

    NotificationPermissionModel &m_model;
    QuietActionButton *m_allow = nullptr;
    QWidget *m_errorBox = nullptr;
    QLabel *m_errorText = nullptr;
};

} // namespace ostrel
