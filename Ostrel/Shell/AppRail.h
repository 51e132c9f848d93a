#pragma once

#include <QtCore/QVariantAnimation>

// The navigation rail at the left edge of the main window: the brand tile, one button per
// content section in the user's order (reorderable by dragging), then the invite, archive and
// account items. Clicks, Return and Space select; Tab shows keyboard focus; Ctrl held alone
// shows each item's digit.

#include "Ostrel/Shell/AppSection.h"
#include "Ostrel/Shell/RailDrag.h"
#include "Ostrel/Shell/RailAccountDropdown.h"
#include "Ostrel/Shell/RailHints.h"
#include "Ostrel/Shell/RailItemFace.h"
#include "OstrelKit/Auth/ProfileAvatarModel.h"

#include <QtCore/QPointer>

#include <vector>
#include <QtCore/QTimer>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QWidget>

#include <functional>
#include <map>
#include <optional>

class QVBoxLayout;

namespace ostrel {

class UserDefaults;
class AppRail;
class AvatarSettingsModel;
class ProfileAvatarWidget;
class WindowDragRegion;

// One section button of the rail. Reports clicks and drags to the rail, which keeps the order.
class RailSectionButton : public QAbstractButton {
    Q_OBJECT
public:
    RailSectionButton(AppRail &rail, AppSection section, QWidget *parent);
    AppSection section() const { return m_section; }
    QSize sizeHint() const override;
    bool hovered() const { return m_hovered; }
    RailItemMotion &motion() { return m_motion; }
    static constexpr double kPressedOpacity = 0.75;
    // The face's look as drawn: `look` with this item's press applied.
    RailItemLook shownLook(RailItemLook look) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    AppRail &m_rail;
    AppSection m_section;
    bool m_hovered = false;
    std::optional<QPointF> m_pressAt;
    bool m_didDrag = false;
    RailItemMotion m_motion{this};
};

// A utility button of the rail (invite, archive, account): the same face, muted at rest.
class RailUtilityButton : public QAbstractButton {
    Q_OBJECT
public:
    RailUtilityButton(QString symbol, QString title, std::optional<QString> caption, QWidget *parent);
    QSize sizeHint() const override;
    void setSelectedLook(bool selected);
    void setFocusVisible(bool visible);
    void setMutedAtRest(bool muted);
    // The colour of the face's icon and highlight; the label colour at 85 % unless set.
    void setTint(const DynamicColor &tint);
    void setTitle(const QString &title);
    QString title() const { return m_title; }
    RailItemMotion &motion() { return m_motion; }

protected:
    // The icon in the face's colour; a subclass may draw its own.
    virtual QPixmap iconPixmap(const QColor &faceColor) const;
    // Drawn over the face (a badge or a small progress mark).
    virtual void paintOverlay(QPainter &) {}
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool hovered() const { return m_hovered; }
    bool focusVisible() const { return m_focusVisible; }

private:
    QString m_symbol;
    QString m_title;
    std::optional<QString> m_caption;
    bool m_selected = false;
    bool m_hovered = false;
    bool m_focusVisible = false;
    bool m_mutedAtRest = true;
    std::optional<DynamicColor> m_tint;
    RailItemMotion m_motion{this};
};

// A utility button that opens a panel beside it. While the panel shows it is the button's child to
// assistive technologies: a popup window is no child of the application in their tree, so its
// rows could not be found from the window.
class RailMenuButton : public RailUtilityButton {
    Q_OBJECT
public:
    using RailUtilityButton::RailUtilityButton;
    void setPanel(RailAccountDropdown *panel);
    RailAccountDropdown *panel() const;
    // The last activation came from a key (Return or Space), not the pointer.
    bool activatedByKey() const { return m_keyActivation; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QPointer<RailAccountDropdown> m_panel;
    bool m_keyActivation = false;
};

// The account item: the account's avatar, 32 across on its circle, in the 66 by 60 cell over a
// rounded highlight that eases in and out over 0.14 seconds (at once with reduce motion). The
// whole cell takes clicks.
class RailAccountButton : public RailMenuButton {
    Q_OBJECT
public:
    static constexpr int kMilliseconds = 140;
    static constexpr int kAvatarSide = 32;
    RailAccountButton(ProfileAvatarModel::Services avatar, QWidget *parent);
    ProfileAvatarWidget *avatar() const { return m_avatar; }
    // Enabled, and open, hovered or focused while the rail shows focus.
    bool highlighted() const;
    MotionProgress &highlight() const { return *m_highlight; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ProfileAvatarWidget *m_avatar;
    MotionProgress *m_highlight;
    QColor m_avatarInk;
};

class AppRail : public QWidget {
    Q_OBJECT
public:
    // How the rail reads and saves the account's order on the service; either may be empty.
    struct Remote {
        // Calls back with the service's order (none when it holds none) or with ok false.
        std::function<void(std::function<void(bool ok, std::optional<QStringList> order)>)> fetch;
        std::function<void(const QStringList &order)> save;
    };

    // Where the account item's photo comes from.
    struct Account {
        // The shared photo model (none: the program's, when it has one); it is asked to reload
        // the profile when the item first shows and at every new session.
        std::function<AvatarSettingsModel *()> photos;
        // How the avatars load their photo; none: quietly never (no photo, the initials show).
        std::optional<ProfileAvatarModel::Services> avatar;
    };

    AppRail(UserDefaults &defaults, Remote remote, QWidget *parent = nullptr);
    AppRail(UserDefaults &defaults, Remote remote, Account account, QWidget *parent = nullptr);
    ~AppRail() override;

    // Inputs from the window.
    void setSelection(AppSection section);
    void setCalendarAppEnabled(bool enabled);
    void setHelpVisible(bool visible);
    // The account the panel's header names (the last signed-in one while signed out).
    void setAccount(const QString &name, const QString &email);
    // The sign-in session changed: the avatars look again and the profile is reloaded.
    void sessionChanged();

    AppSection selection() const { return m_selection; }
    const std::vector<AppSection> &order() const { return m_order; }
    std::vector<AppSection> visibleOrder() const;
    bool showShortcutHints() const { return m_showHints; }
    // Where the keys really held are read: the window system's by default (an empty source
    // restores it).
    using HeldKeys = std::function<Qt::KeyboardModifiers()>;
    void setHeldKeys(HeldKeys source);
    // The hint badges fade in over 0.12 seconds and out over 0.1 (at once with reduce motion).
    static constexpr int kHintRevealMs = 120;
    static constexpr int kHintHideMs = 100;
    MotionProgress &hintFade() const { return *m_hintFade; }
    bool focusFromKeyboard() const { return m_focusFromKeyboard; }
    const RailDragState &drag() const { return m_drag; }
    // The items a drag passes slide a slot in 0.22 seconds; the released one springs home in 0.25.
    static constexpr int kSlideMs = 220;
    static constexpr int kSettleMs = 250;
    // The dragged item lifts (grows, shadows, fades a little) over 0.12 seconds as the drag begins.
    static constexpr int kLiftMs = 120;
    MotionProgress &lift() const { return *m_lift; }
    RailSectionButton *button(AppSection section) const;
    RailUtilityButton *archiveButton() const { return m_archive; }
    RailUtilityButton *inviteButton() const { return m_invite; }
    RailAccountButton *accountButton() const { return m_account; }
    RailAccountDropdown *accountPanel() const { return m_accountPanel; }
    WindowDragRegion *dragRegion() const { return m_dragRegion; }
    // Adds a widget above the invite item (the sync status and update items).
    void addStatusItem(QWidget *item);

    // Reads the cached order, then the account's; reports the result through orderLoaded.
    void loadOrder();

    static constexpr int kWidth = 76;

    // Used by the section buttons.
    bool isSelected(AppSection section) const { return !m_helpVisible && m_selection == section; }
    bool isHighlighted(AppSection section) const;
    void select(AppSection section);
    void dragChanged(AppSection section, double translation);
    void dragEnded(AppSection section);
    void setHovered(AppSection section, bool hovered);
    void layoutItems();
    void showIdentity();

Q_SIGNALS:
    // A section the user picked (click, Return, Space, accessibility action, archive, settings).
    void selectionRequested(AppSection section);
    void helpRequested();
    void accountRequested();
    void signOutRequested();
    void contactRequested();
    void invitesRequested();
    void orderLoaded(const QStringList &order);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void rebuildButtons();
    void persistOrder();
    void dropDragOfHiddenSection();
    void applyHintAction(RailHintAction action);
    void setHintsShown(bool shown);
    void resetHints();
    void setFocusFromKeyboard(bool on);
    AvatarSettingsModel *photos() const;
    void followPhotos();
    void showAvatarKey();
    void reloadProfile();

    UserDefaults &m_defaults;
    Remote m_remote;
    Account m_accountPorts;
    QPointer<AvatarSettingsModel> m_followedPhotos;
    bool m_profileAsked = false;
    AppSection m_selection = AppSection::meetings;
    bool m_calendarAppEnabled = false;
    bool m_helpVisible = false;
    std::vector<AppSection> m_order;
    std::optional<AppSection> m_hovered;
    RailDragState m_drag;
    // The released item while it springs into its slot.
    std::optional<AppSection> m_settling;
    // Each item's slide to its place while a drag runs or settles.
    std::map<AppSection, QPointer<QVariantAnimation>> m_slides;
    void placeItem(RailSectionButton *button, AppSection section, double y);
    RailHintMachine m_hints;
    bool m_showHints = false;
    bool m_focusFromKeyboard = false;
    bool m_tracking = false;
    QTimer m_hintReveal;
    HeldKeys m_heldKeys;
    MotionProgress *m_hintFade = nullptr;
    MotionProgress *m_lift = nullptr;
    int m_loadGeneration = 0;
    // The rail left the screen after a load: it asks again when it comes back.
    bool m_reloadOnShow = false;
    // Counts the orders the person made by dragging; a load's answer never undoes one.
    int m_orderEdits = 0;

    WindowDragRegion *m_dragRegion = nullptr;
    QWidget *m_items = nullptr;
    std::map<AppSection, QPointer<RailSectionButton>> m_buttons;
    QVBoxLayout *m_statusLayout = nullptr;
    std::vector<QPointer<QWidget>> m_statusItems;
    RailUtilityButton *m_invite = nullptr;
    RailUtilityButton *m_archive = nullptr;
    RailAccountButton *m_account = nullptr;
    RailAccountDropdown *m_accountPanel = nullptr;
};

} // namespace ostrel
