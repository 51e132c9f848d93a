#pragma once

// The round profile picture at the head of the account pane and the button that changes it: a
// pencil badge while hovered or focused (when a change is possible), a veil with a spinner while a
// photo is saved, and "Remove photo" in its context menu when a photo is stored.

#include <QtWidgets/QAbstractButton>

#include <functional>
#include <optional>

namespace ostrel {

class ProfileAvatarWidget;
class DelayedProgressView;

class AccountAvatarEditor : public QAbstractButton {
    Q_OBJECT
public:
    // `avatar` draws the picture; without one the running program's.
    explicit AccountAvatarEditor(ProfileAvatarWidget *avatar = nullptr, QWidget *parent = nullptr);

    void setState(const QString &name, const std::optional<QString> &key, bool busy, bool available);
    void setActions(std::function<void()> choose, std::function<void()> remove);

    // The badge shows while (hovered or focused), enabled, available and not busy.
    static bool editHint(bool hovered, bool focused, bool enabled, bool available, bool busy);
    bool badgeVisible() const;
    bool busy() const { return m_busy; }
    bool offersRemove() const { return m_key.has_value(); }
    bool removeEnabled() const { return m_key && !m_busy && m_available; }
    // What the context menu's item does (nothing when it is absent or disabled).
    void triggerRemove();
    QSize sizeHint() const override { return {48, 48}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void refresh();

    ProfileAvatarWidget *m_avatar;
    DelayedProgressView *m_spinner;
    std::function<void()> m_choose;
    std::function<void()> m_remove;
    std::optional<QString> m_key;
    bool m_busy = false;
    bool m_available = false;
    bool m_hovered = false;
};

} // namespace ostrel
