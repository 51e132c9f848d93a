#pragma once

// What the settings window holds and how it takes the program's requests: the shown category,
// the reveal in progress (scroll to its row once that row is laid out, highlight 1.8 seconds) and
// the toast in the corner. QtCore only; the window renders it.

#include "Ostrel/Window/SettingsPageState.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QTimer>

namespace ostrel {

class SettingsWindowModel : public QObject {
    Q_OBJECT
public:
    static constexpr int kHighlightMilliseconds = 1800;

    // `state` outlives the model (the shell keeps it while the section is shown).
    SettingsWindowModel(app::SettingsPageState &state, QObject *parent = nullptr);

    // The shown category (none reads as general); `accounts` is shown as `calendars`.
    SettingsCategory category() const { return m_state.category.value_or(SettingsCategory::general); }
    const std::optional<SettingsRevealRequest> &reveal() const { return m_state.reveal; }
    const std::optional<app::SettingsPageState::SyncToast> &toast() const { return m_state.syncToast; }
    // The last change of the toast is animated: a toast presented, or one whose time ran out.
    // Dismissals and clearing (a category change, sign-in changes, leaving) are not.
    bool toastChangeAnimated() const { return m_toastAnimated; }
    bool sidebarCollapsed() const { return m_state.sidebarCollapsed(); }
    // "settings:category:" + the page key; scroll memory is off while a reveal is pending.
    QString scrollKey() const;
    bool restoresScroll() const { return !m_state.reveal; }

    // The sidebar's selection.
    void select(SettingsCategory category);
    // The window came on screen: a pending reveal first, then a pending category request.
    void appeared();
    void disappeared();
    // The page left the window for another section: shown again, it starts as a new page would.
    void leftWindow();
    void authChanged();
    // The page of `laidOut` has been laid out with these anchors. A reveal whose row is not among
    // them ends here: the page shows all it will, and a reveal left pending would keep the scroll
    // memory off for good.
    void anchorsReported(const QSet<SettingsDestination> &mounted, SettingsCategory laidOut);
    void applyRevealRequest(const SettingsRevealRequest &request);
    void takeCategoryRequest(SettingsCategory category);

    void showCalendarSynced(const QString &text, bool plural);
    void showConnectionFailed(const QString &text);
    void presentToast(const NotificationCardContent &content, int seconds);
    void dismissToast();

signals:
    void categoryChanged();
    void revealChanged();
    // Scroll the detail so the destination's view stands at the top (no animation).
    void scrollRequested(SettingsDestination destination);
    void sidebarCollapsedChanged();
    void toastChanged();

private:
    void setCategory(SettingsCategory category);
    void setReveal(std::optional<SettingsRevealRequest> reveal);
    void revealIfMounted(const QSet<SettingsDestination> &mounted);
    void observeRequests();

    void setToast(std::optional<app::SettingsPageState::SyncToast> toast, bool animated);

    app::SettingsPageState &m_state;
    QTimer m_highlight;
    bool m_toastAnimated = false;
};

} // namespace ostrel
