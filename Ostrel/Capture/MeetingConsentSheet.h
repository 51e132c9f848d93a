#pragma once

// The consent sheet shown before an account's first recording on this computer, the copyable
// message for the other participants, and the presenter that ties the sheet to the gate.

#include "Ostrel/Capture/MeetingConsentGate.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QDialog>

#include <functional>

class QLabel;

namespace ostrel {
class DialogActionButton;
class QuietActionButton;
}

namespace ostrel::capture {

// Puts text on the desktop's clipboard; false when it could not be read back.
bool copyToDesktopClipboard(const QString &text);

// The message with its copy button; "Copied" shows for two seconds after a copy.
class MeetingConsentMessage : public QWidget {
    Q_OBJECT
public:
    // `write` puts text on the clipboard and says whether it could; the desktop's by default.
    explicit MeetingConsentMessage(QWidget *parent = nullptr, std::function<bool(const QString &)> write = {});
    static QString text();
    void copyMessage();
    bool copied() const { return m_copied; }
    bool copyFailed() const { return m_copyFailed; }
    QuietActionButton *copyButton() const { return m_copy; }

private:
    void refresh();

    std::function<bool(const QString &)> m_write;
    bool m_copied = false;
    bool m_copyFailed = false;
    QTimer m_reset;
    QuietActionButton *m_copy;
    QLabel *m_confirmation;
    QLabel *m_failure;
};

class MeetingConsentSheet : public QDialog {
    Q_OBJECT
public:
    MeetingConsentSheet(bool joiningMeeting, std::function<void()> onCancel, std::function<void()> onStart,
                        QWidget *parent = nullptr);
    QString startTitle() const;
    MeetingConsentMessage *message() const { return m_message; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void reject() override;

private:
    std::function<void()> m_onCancel;
    std::function<void()> m_onStart;
    DialogActionButton *m_start;
    MeetingConsentMessage *m_message;
};

// "Remember to get everyone's consent." with a button that opens the message in a popup.
class MeetingConsentReminder : public QWidget {
    Q_OBJECT
public:
    explicit MeetingConsentReminder(QWidget *parent = nullptr);
    void togglePresented();
    bool presented() const { return m_popup && m_popup->isVisible(); }
    QWidget *popup() const { return m_popup; }

private:
    QWidget *m_button;
    QPointer<QWidget> m_popup;
};

// Shows the sheet whenever the gate holds a request, over the window `parent` gives; runs the
// approved start once the sheet has closed, and revalidates on every sign-in change.
void installConsentPresentation(MeetingConsentGate &gate, std::function<QWidget *()> parent);

} // namespace ostrel::capture
