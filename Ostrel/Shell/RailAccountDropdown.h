#pragma once

// The panel the rail's account button opens: a header naming the account, then Settings, Help,
// Contact us and Sign out, the same rows whoever is signed in. Every row closes the panel before
// its action runs. Up and Down walk the rows, wrapping; the focused row is tinted only while the
// rows are walked with the keyboard.
//
// It floats beside the button without taking the window's activation: opened with the pointer,
// the window keeps the keyboard until the first key, which moves it into the panel and is handled
// there. Escape anywhere closes it; so do a press outside it, the window closing and the program
// losing the desktop's focus.

#include "Ostrel/Design/PopupWindow.h"
#include "OstrelKit/Auth/ProfileAvatarModel.h"

#include <QtCore/QPointer>
#include <QtCore/QStringList>

#include <functional>
#include <optional>

namespace ostrel {

class ProfileAvatarWidget;

class RailAccountDropdown : public PopupWindow {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> account, settings, help, contact, signOut;
    };

    static constexpr int kWidth = 232;

    // `avatar`: how the header's photo loads.
    RailAccountDropdown(Actions actions, ProfileAvatarModel::Services avatar, QWidget *parent = nullptr);

    // The row ids, top to bottom; each row's object name is "ostrel.account." and its id.
    static const QStringList &focusOrder();
    // The row a walk reaches from `focused` (an unknown id counts as the first row).
    static QString walked(const QString &focused, bool down);
    // The header's name line: the name, else the catalogue's words.
    static QString headerTitle(const QString &name);

    void setAccount(const QString &name, const QString &email);
    void setAvatarKey(const std::optional<QString> &key);
    QString name() const { return m_name; }
    QString email() const { return m_email; }
    ProfileAvatarWidget *headerAvatar() const { return m_avatar; }

    // Opens beside the anchor, growing upward from 10 above its bottom, kept 8 inside the
    // anchor's window and screen. From the keyboard it takes the keyboard and the header row is
    // tinted at once; from the pointer the window keeps it.
    void open(QWidget *anchor, bool fromKeyboard);
    // Closes; with `restoreFocus`, a panel that had the keyboard gives it back to the window's
    // control that had it before.
    void dismiss(bool restoreFocus);
    // The point for the panel's top-left corner (y growing downward) beside `anchor`.
    static QPoint placement(const QRect &anchor, const QSize &size, const QRect &allowed);
    // The drawn panel on the screen, without the margin its shadow takes.
    QRect cardGeometry() const;

    bool keyboardNavigation() const { return m_keyboardNavigation; }
    void setKeyboardNavigation(bool on);
    QString focusedRow() const;
    void moveFocus(bool down);

Q_SIGNALS:
    void shownChanged(bool shown);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void reposition();
    // Whether a click may give the panel the keyboard (the desktop focuses a window it clicks).
    void setTakesKeyboard(bool takes);
    QMargins shadowMargins() const;
    void stopWatching();

    Actions m_actions;
    QString m_name;
    QString m_email;
    bool m_keyboardNavigation = false;
    ProfileAvatarWidget *m_avatar = nullptr;
    QPointer<QWidget> m_anchor;
    QPointer<QWidget> m_watchedWindow;
    QPointer<QWidget> m_previousFocus;
    bool m_watching = false;
};

} // namespace ostrel
