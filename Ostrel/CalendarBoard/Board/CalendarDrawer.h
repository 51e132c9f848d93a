#pragma once

// The calendar's three regions in one widget: a sources sidebar at the leading edge, the board,
// and a panel at the trailing edge showing one of four pages (task list, detail, day review,
// event). Every page's widget lives as long as the drawer and is only detached when hidden, so
// its state survives; the panel keeps each page's scroll offsets and moves focus into a page as
// it opens and back to the board as it closes. The widths come from `calendarDrawerLayout`.

#include "Ostrel/CalendarBoard/Board/CalendarDrawerGeometry.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

class QAbstractScrollArea;

namespace ostrel::calendar {

class CalendarDrawerResizeGrip;
class CalendarTaskDragContext;

class CalendarDrawer : public QWidget {
    Q_OBJECT
public:
    enum class Page { tasks = 0, detail = 1, review = 2, event = 3 };

    struct State {
        bool presented = false;
        bool detailPresented = false;
        bool reviewPresented = false;
        bool eventPresented = false;
        bool revealingBoard = false;   // ignored while a task drag context is set: it decides
        double width = kDrawerDefaultWidth;
        bool hasSidebar = false;
        // Pages of a fixed width of their own (the event pages) offer no grip.
        bool resizable = true;
    };

    explicit CalendarDrawer(QWidget *parent = nullptr);
    ~CalendarDrawer() override;

    // The regions' content; the drawer takes ownership. A page's earlier content is deleted
    // (later, as its own callbacks may be on the stack).
    void setBoard(QWidget *board);
    void setSidebar(QWidget *sidebar);
    void setPage(Page page, QWidget *content);
    QWidget *page(Page page) const { return m_hosts[std::size_t(page)]; }
    // Only the page the open panel shows reads the app as active; the others read it as not.
    bool isPageActive(Page page) const;

    // The owner's one entry: which page is wanted, whether the panel is open, how wide.
    void update(const State &state);
    using QWidget::update;
    const State &state() const { return m_state; }
    Page selectedPage() const { return m_selected; }
    // Event before detail before day review before task list.
    static Page chosenPage(const State &state);

    // The drag of a task out of the panel: while it reveals the board, a narrow window shows the
    // board with the panel transparent over it; the panel is the drag's occluding view.
    void setTaskDrag(CalendarTaskDragContext *drag);

    QWidget *panelView() const { return m_panel; }
    QWidget *board() const { return m_board; }
    QWidget *sidebar() const { return m_sidebar; }
    CalendarDrawerResizeGrip *grip() const { return m_grip; }
    const std::optional<CalendarWorkspaceGeometry> &allocation() const { return m_allocation; }

    // The first view that may take focus, depth first, descendants before the view itself;
    // hidden views and disabled controls never.
    static QWidget *firstFocusableView(QWidget *in, bool backward);

    // What the panel is heard as while it holds the keyboard on a page: this property of the
    // page's content, else the content's accessible name.
    static constexpr const char *kPageName = "calendarDrawerPageName";

    // Told on a later turn of the event loop, once per change.
    std::function<void(bool)> onBoardVisibilityChange;
    std::function<void(bool)> onSidebarInlineAvailabilityChange;
    std::function<void()> onExit;
    // Where the keyboard goes when the panel closes with it and the control that opened the panel
    // is gone; without one, the board's first control.
    std::function<QWidget *()> fallbackFocus;
    // The grip's choice, for the owner to store and hand back through `update`.
    std::function<void(double)> onWidthChosen;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void layoutRegions();
    void recordPage(Page page);
    void restoreScroll(Page page);
    void focusPage(Page page, int retries = 2);
    void reportVisibility();
    void tab(bool backward);
    void namePanel();
    bool revealing() const;

    QWidget *m_board = nullptr;
    QWidget *m_sidebar = nullptr;
    QWidget *m_panel = nullptr;
    std::array<QWidget *, 4> m_hosts{};
    CalendarDrawerResizeGrip *m_grip = nullptr;
    State m_state;
    Page m_selected = Page::tasks;
    QPointer<CalendarTaskDragContext> m_drag;
    std::optional<CalendarWorkspaceGeometry> m_allocation;
    std::map<int, std::vector<std::pair<QPointer<QAbstractScrollArea>, QPoint>>> m_positions;
    QPointer<QWidget> m_boardFocus;
    // Where the keyboard was on each page when another page took the panel's place.
    std::array<QPointer<QWidget>, 4> m_pageFocus{};
    std::optional<std::pair<bool, bool>> m_lastVisibility;
    std::optional<std::pair<bool, bool>> m_pendingVisibility;
    bool m_visibilityScheduled = false;
};

} // namespace ostrel::calendar
