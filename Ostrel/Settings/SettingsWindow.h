#pragma once

// The settings section of the main window: the category sidebar beside a scrolling detail column
// (at most 660 wide) with the page title, the subtitle and the page. Takes the program's category
// and reveal requests through its model.

#include "Ostrel/Design/Motion.h"
#include "Ostrel/Design/NotificationCard.h"
#include "Ostrel/Design/SettingsPages.h"
#include "Ostrel/Window/AppNavigation.h"
#include "Ostrel/Window/SettingsWindowModel.h"
#include "OstrelKit/Base/NotificationCenter.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <memory>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace ostrel {

class SessionScrollMarker;
class SettingsSidebar;

class SettingsWindow : public QWidget {
    Q_OBJECT
public:
    struct Options {
        app::AppState *appState = nullptr;
        // The window's requests for a page and a row to show.
        app::WindowRequests *requests = nullptr;
        UserDefaults *defaults = nullptr;
        // The shell's collapse flag of this section's sidebar; none keeps the page's own.
        app::FlagBinding sidebarCollapsed;
    };
    explicit SettingsWindow(Options options, QWidget *parent = nullptr);
    ~SettingsWindow() override;

    SettingsWindowModel &model() { return *m_model; }
    SettingsSidebar *sidebar() const { return m_sidebar; }
    app::AppNavigation *navigation() const { return m_navigation; }
    QScrollArea *detail() const { return m_scroll; }
    QWidget *page() const { return m_page; }
    QLabel *pageTitle() const { return m_title; }
    // The toast on screen, in the detail's bottom trailing corner.
    NotificationCard *toastCard() const { return m_toastCard; }
    // The toast's coming and going: in with an ease-out of 0.2 seconds, out with an ease-in of
    // 0.25, fading and moving from the bottom edge; at once with reduce motion.
    static constexpr int kToastInMs = 200;
    static constexpr int kToastOutMs = 250;
    MotionProgress *toastMotion() const { return m_toastMotion; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildPage();
    void reportAnchors();
    void scrollTo(SettingsDestination destination);
    void applyReveal();
    void showToast();
    void placeToast();
    void dropToast();

    Options m_options;
    app::SettingsPageState m_state;
    std::unique_ptr<SettingsWindowModel> m_model;
    SettingsSidebar *m_sidebar = nullptr;
    app::AppNavigation *m_navigation = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_detailHost = nullptr;
    QPointer<NotificationCard> m_toastCard;
    QPointer<MotionProgress> m_toastMotion;
    QWidget *m_column = nullptr;
    QVBoxLayout *m_columnLayout = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
    QPointer<QWidget> m_page;
    std::optional<SettingsCategory> m_builtFor;
    SessionScrollMarker *m_scrollMarker = nullptr;
    std::vector<ScopedObserver> m_observers;
};

} // namespace ostrel
