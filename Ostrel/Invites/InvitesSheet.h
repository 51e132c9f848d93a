#pragma once

// The invitations sheet: send an invitation by e-mail, or share a ready invitation message with
// its link. All data and service work belong to its model; the sheet lays the state out.

#include "Ostrel/Invites/InvitesModel.h"
#include "OstrelKit/Base/ContinuousTimer.h"
#include "OstrelKit/Base/NotificationCenter.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QDialog>
#include <QtGui/QIcon>
#include <QtWidgets/QPushButton>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QMenu;

namespace ostrel {

class AppTextField;
class DialogActionButton;
class QuietActionButton;

class ForegroundReadActivity;
class StyledButton;

// "Share invite…": a menu with "Copy link" (the bare link on the clipboard) and "Send by e-mail…"
// (the message handed to the mail program). Tells its owner when it closed, what was shared, and
// when sharing failed.
class InvitationSharingControl : public QPushButton {
    Q_OBJECT
public:
    // Where the button's and the menu's symbols come from; a symbol that does not load is nullopt.
    using IconSource = std::function<std::optional<QIcon>(const QString &symbol)>;
    explicit InvitationSharingControl(QWidget *parent = nullptr, IconSource icons = {});
    void setPayload(std::optional<InvitesModel::SharePayload> payload);
    void setAllowed(bool allowed);
    QMenu *menu() const { return m_menu; }
    // Never narrower than the title plus room for the icon and padding, never lower than 36.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    std::function<void()> onClosed;
    std::function<void(bool copied)> onShared;
    std::function<void()> onFailure;
    // How a mail address is opened; the desktop's by default.
    std::function<bool(const QUrl &)> openMail;

protected:
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void refresh();
    void openMenu();

    std::optional<InvitesModel::SharePayload> m_payload;
    bool m_allowed = true;
    bool m_inert = false;
    QMenu *m_menu = nullptr;
};

class InvitesSheet : public QWidget {
    Q_OBJECT
public:
    InvitesSheet(InvitesModel *model, std::function<void()> dismiss, NotificationCenter &center,
                 ForegroundReadActivity *foreground, QWidget *parent = nullptr);
    ~InvitesSheet() override;

    InvitesModel &model() { return *m_model; }
    QLineEdit *emailField() const { return m_email; }
    DialogActionButton *sendButton() const { return m_send; }
    QLabel *statusLine() const { return m_status; }
    QLabel *title() const { return m_title; }
    QLabel *introduction() const { return m_intro; }
    InvitationSharingControl *shareControl() const { return m_share; }
    QLabel *shareOutcome() const { return m_shareOutcome; }
    QuietActionButton *shareRetry() const { return m_shareRetry; }
    QuietActionButton *doneButton() const { return m_done; }
    void submit();

    static constexpr int kWidth = 500;
    static constexpr int kPollMs = 5000;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void render();

    InvitesModel *m_model;
    std::function<void()> m_dismiss;
    ForegroundReadActivity *m_foreground;
    QLabel *m_title = nullptr;
    QLabel *m_intro = nullptr;
    AppTextField *m_emailBox = nullptr;
    QLineEdit *m_email = nullptr;
    DialogActionButton *m_send = nullptr;
    QLabel *m_status = nullptr;
    InvitationSharingControl *m_share = nullptr;
    QLabel *m_shareOutcome = nullptr;
    QuietActionButton *m_shareRetry = nullptr;
    QuietActionButton *m_done = nullptr;
    // Counts through a suspend: on waking the next read is not a whole interval away.
    ContinuousTimer m_poll;
    std::vector<ScopedObserver> m_observers;
    bool m_opened = false;
};

// Presents the sheet over `window`: Escape, Done and a click into the window behind close it.
class InvitesSheetPresenter : public QDialog {
    Q_OBJECT
public:
    InvitesSheetPresenter(InvitesModel::Services services, NotificationCenter &center, QWidget *window);
    InvitesSheet *sheet() const { return m_sheet; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    InvitesSheet *m_sheet = nullptr;
    QPointer<QWidget> m_window;
};

} // namespace ostrel
