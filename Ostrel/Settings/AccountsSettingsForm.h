#pragma once

// The calendar accounts page: Google accounts and their calendars with sync state, connect and
// reconnect through the consent page, event access, disconnect, subscribed calendar links and the
// link editor. Draws the model and forwards the user's actions; asks before disconnecting or
// removing.

#include "Ostrel/Settings/AccountsSettingsModel.h"
#include "Ostrel/Settings/CalendarCopyPreferences.h"

#include <QtWidgets/QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace ostrel::settings {

class AccountsSettingsForm : public QWidget {
    Q_OBJECT
public:
    // Answers whether the user confirmed; the default asks in a message box.
    using Confirm = std::function<bool(QWidget *parent, const QString &title, const QString &message, const QString &action)>;

    explicit AccountsSettingsForm(AccountsSettingsModel *model, QWidget *parent = nullptr);
    void setConfirm(Confirm confirm) { m_confirm = std::move(confirm); }
    // The "Calendar copies" card under the connected calendars, reading the desktop's calendars.
    void addCalendarCopies(CalendarCopyPreferences::Environment environment);
    class CalendarCopyPreferencesCard *calendarCopies() const { return m_copies; }
    // The desktop's own calendars, shown above the connected accounts.
    void addDesktopSection(QWidget *section);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void render();
    QWidget *accountCard(const ConnectionOut &connection);
    QWidget *sourceRow(const CalendarSourceOut &source, bool link);

    AccountsSettingsModel *m_model;
    Confirm m_confirm;
    QLabel *m_signedOut;
    QLabel *m_loadError;
    QLabel *m_status;
    QLabel *m_error;
    QPushButton *m_connectGoogle;
    QWidget *m_accounts;
    QVBoxLayout *m_accountsLayout;
    class CalendarCopyPreferencesCard *m_copies = nullptr;
    QWidget *m_links;
    QVBoxLayout *m_linksLayout;
    QPushButton *m_addLink;
    QWidget *m_editor;
    QLineEdit *m_linkName;
    QLineEdit *m_linkURL;
    QLabel *m_linkError;
    QPushButton *m_subscribe;
};

} // namespace ostrel::settings
