#pragma once

// The panel the rail's account button opens: a header naming the account, then Settings, Help,
// Contact us and Sign out, the same rows whoever is signed in. Every row closes the panel before
// its action runs. Up and Down walk the rows, wrapping; the focused row is tinted only while the
// rows are walked with the keyboard.

#include "Ostrel/Design/PopupWindow.h"

#include <QtCore/QStringList>

#include <functional>

namespace ostrel {

class RailAccountDropdown : public PopupWindow {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> account, settings, help, contact, signOut;
    };

    static constexpr int kWidth = 232;

    explicit RailAccountDropdown(Actions actions, QWidget *parent = nullptr);

    // The row ids, top to bottom; each row's object name is "ostrel.account." and its id.
    static const QStringList &focusOrder();
    // The row a walk reaches from `focused` (an unknown id counts as the first row).
    static QString walked(const QString &focused, bool down);
    // The header's name line: the name, else the catalogue's words.
    static QString headerTitle(const QString &name);

    void setAccount(const QString &name, const QString &email);
    QString name() const { return m_name; }
    QString email() const { return m_email; }

    // Opens beside the anchor, growing upward from 10 above its bottom, kept 8 inside the
    // anchor's window and screen. From the keyboard the header row is tinted at once.
    void open(QWidget *anchor, bool fromKeyboard);
    // The point for the panel's top-left corner (y growing downward) beside `anchor`.
    static QPoint placement(const QRect &anchor, const QSize &size, const QRect &allowed);

    bool keyboardNavigation() const { return m_keyboardNavigation; }
    void setKeyboardNavigation(bool on);
    QString focusedRow() const;
    void moveFocus(bool down);

Q_SIGNALS:
    void shownChanged(bool shown);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    Actions m_actions;
    QString m_name;
    QString m_email;
    bool m_keyboardNavigation = false;
};

} // namespace ostrel
