#pragma once

// The calendar accounts page of the settings window and of the first-run calendar step: the
// desktop's own calendars, the Google and Microsoft sections with each connected account and its
// calendars, subscribed calendar links with the link editor, the page's messages and (in the
// settings window) the calendar copies. Rebuilt from the model on every change; the disconnect
// and removal questions and the event-access sheet are shown exactly while the model holds them.

#include "Ostrel/Settings/AccountsSettingsModel.h"
#include "Ostrel/Design/Dialogs.h"
#include "Ostrel/Settings/CalendarCopyPreferences.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace ostrel {
class CalendarSyncAction;
class QuietActionButton;
class SettingsButton;
}

namespace ostrel::settings {

class AccountsSettingsForm : public QWidget {
    Q_OBJECT
public:
    // Asks a destructive question and answers whether the user confirmed; the default shows the
    // application's dialog.
    using Confirm = std::function<bool(QWidget *parent, const QString &title, const QString &message, const QString &action)>;

    explicit AccountsSettingsForm(AccountsSettingsModel *model, QWidget *parent = nullptr);
    void setConfirm(Confirm confirm) { m_confirm = std::move(confirm); }
    // Where "Open Google Calendar" goes; the default is the desktop's browser.
    void setOpenURL(std::function<void(const QUrl &)> open) { m_openURL = std::move(open); }
    // The "Calendar copies" card under the page's messages, reading the desktop's calendars.
    void addCalendarCopies(CalendarCopyPreferences::Environment environment);
    class CalendarCopyPreferencesCard *calendarCopies() const { return m_copies; }
    // The desktop's own calendars, first among the sources.
    void addDesktopSection(QWidget *section);
    // The event-access sheet while it is shown.
    AppDialogSheet *eventAccessSheet() const { return m_sheet; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void render();
    void renderSheet();
    void askPending();
    QWidget *providerSection(const QString &kind, const QString &provider, const QString &title, const QString &subtitle, bool offered);
    QWidget *accountGroup(const ConnectionOut &connection);
    QWidget *onboardingAccountRow(const ConnectionOut &connection);
    QWidget *linkGroup(const CalendarSourceOut &source);
    CalendarSyncAction *syncAction(const QString &name, const QString &title, std::optional<QString> accessibilityTitle, bool busy,
                                   bool disabled, std::function<void()> action, QWidget *parent);
    bool onboardingDisabled() const;
    void submitLink();
    void cancelLinkEditor();

    AccountsSettingsModel *m_model;
    Confirm m_confirm;
    std::function<void(const QUrl &)> m_openURL;
    QPointer<QWidget> m_desktop;
    QWidget *m_dynamic;
    QVBoxLayout *m_dynamicLayout;
    QLabel *m_signedOut;
    QWidget *m_loadErrorRow;
    QLabel *m_loadError;
    QLabel *m_status;
    QLabel *m_error;
    class CalendarCopyPreferencesCard *m_copies = nullptr;
    QVBoxLayout *m_root;
    QVBoxLayout *m_sourcesLayout;
    QPushButton *m_addLink;
    QWidget *m_editor;
    QLineEdit *m_linkName;
    QLineEdit *m_linkURL;
    QLabel *m_linkError;
    SettingsButton *m_subscribe;
    SettingsButton *m_cancelLink;
    QPointer<AppDialogSheet> m_sheet;
    // The focused "Sync now" of the column being made anew: taken along, not made again.
    QPointer<CalendarSyncAction> m_carriedSync;
    std::optional<CalendarEventAccessSelection> m_sheetFor;
    bool m_asking = false;
    bool m_editorShown = false;
    bool m_compact = false;
    bool m_shownOnce = false;
    // A change while hidden is drawn when the form is shown again.
    bool m_renderWaits = false;
};

} // namespace ostrel::settings
