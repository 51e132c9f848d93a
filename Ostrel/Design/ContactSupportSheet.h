#pragma once

#include "Ostrel/Design/Dialogs.h"

#include <QCoro/QCoroTask>
#include <QtCore/QUrl>
#include <functional>
#include <optional>

class QLabel;

namespace ostrel {
class QuietActionButton;
}

namespace ostrel {

// The service's support mailbox.
QString supportEmailAddress();
// "mailto:" the support address, with the subject "Question about <title>" when a title is given.
QUrl supportMailURL(const std::optional<QString> &articleTitle);
// Opens a mail link with the desktop's mail program (through `open` when given); false when none is
// set for mailto links (the desktop's opener would otherwise report a start it cannot carry out as
// success). The desktop is asked without blocking the caller's thread.
QCoro::Task<bool> openMailLink(QUrl url, std::function<bool(const QUrl &)> open = {});

// The state of the support sheet: what the copy and e-mail buttons did last.
struct ContactSupportState {
    bool copied = false;
    bool emailFailed = false;
    // The status line: the failure wins over the copy confirmation; a single space keeps its height.
    QString statusText() const;
    bool statusAccessible() const { return copied || emailFailed; }
};

// Shows the support address with a copy button, and opens the user's mail program on a mailto
// link through the desktop (no shell). Return presses "Email us", Escape "Close".
class ContactSupportSheet : public QWidget {
    Q_OBJECT
public:
    using OpenEmail = std::function<bool(const QUrl &)>;
    ContactSupportSheet(std::optional<QString> articleTitle, OpenEmail openEmail = {}, QWidget *parent = nullptr);

    const ContactSupportState &state() const { return m_state; }
    QuietActionButton *copyButton() const { return m_copy; }
    QWidget *emailButton() const { return m_email; }
    void copyAddress();
    // With the given opener the answer shows at once; with the desktop's, once the desktop answers.
    void openEmail();

signals:
    void closeRequested();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void showEmailAnswer(bool opened);
    void refresh();
    // Body and status in the contrast foreground of the appearance now.
    void applyForeground();

    std::optional<QString> m_articleTitle;
    OpenEmail m_openEmail;
    ContactSupportState m_state;
    quint64 m_emailAttempts = 0;
    QLabel *m_body = nullptr;
    QLabel *m_status;
    QuietActionButton *m_copy;
    QWidget *m_email = nullptr;
};

// Opens the sheet over `window`, window-modal, for as long as it is shown; both the rail and the
// help footer present it this way. The sheet goes with its dialog when closed. "Email us", the
// default action, has the keyboard first, so Return presses it.
ContactSupportSheet *presentContactSupport(QWidget *window, std::optional<QString> articleTitle,
                                           ContactSupportSheet::OpenEmail openEmail = {});

} // namespace ostrel
