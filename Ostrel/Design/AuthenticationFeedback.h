#pragma once

// The feedback box of the sign-in controls, which other places share for the same look: an icon,
// a title and a message on a faint rounded plate, with an optional "Try again" link.

#include <QtGui/QColor>
#include <QtWidgets/QFrame>
#include <QtWidgets/QPushButton>

class QLabel;

namespace ostrel {

// A success or error message with its title, and an optional "Try again".
class AuthenticationFeedback : public QFrame {
    Q_OBJECT
public:
    explicit AuthenticationFeedback(QWidget *parent = nullptr);
    void setContent(const QString &title, const QString &message, bool isError, bool hasRetry);
    QString title() const;
    QString message() const;
    bool isError() const { return m_isError; }
    QColor iconColor() const { return m_iconColor; }
    QPushButton *retryButton() const { return m_retry; }

Q_SIGNALS:
    void retryRequested();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void recolor();

    QLabel *m_icon;
    QLabel *m_title;
    QLabel *m_message;
    QPushButton *m_retry;
    bool m_isError = true;
    QColor m_iconColor;
};

// A link-style button in the accent colour.
QPushButton *makeAuthenticationLink(const QString &text, QWidget *parent);

} // namespace ostrel
