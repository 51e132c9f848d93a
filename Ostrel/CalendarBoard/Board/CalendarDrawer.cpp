#include "Ostrel/CalendarBoard/Board/CalendarDrawer.h"

#include "Ostrel/CalendarBoard/Board/CalendarDrawerResizeGrip.h"
#include "Ostrel/CalendarBoard/Board/CalendarTaskDragContext.h"
#include "Ostrel/Design/AppSurface.h"
#include "Ostrel/Design/DesignAccessibility.h"
#include "Ostrel/Design/Environment.h"

#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QAbstractScrollArea>
#include <QtWidgets/QApplication>
#include <QtWidgets/QGraphicsOpacityEffect>
#include <QtWidgets/QLayout>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QVBoxLayout>

namespace ostrel::calendar {

namespace {

// The panel's root: Tab and Shift-Tab on it move into its page; Escape that no view inside the
// page takes leaves the panel.
class CalendarDrawerPageView : public QWidget {
public:
    CalendarDrawerPageView(std::function<void()> onExit, std::function<void(bool)> onTab, QWidget *parent)
        : QWidget(parent), m_onExit(std::move(onExit)), m_onTab(std::move(onTab))
    {
        setObjectName(QStringLiteral("calendar.drawer.panel"));
        setFocusPolicy(Qt::ClickFocus);
        // When it holds the keyboard (the task's detail) it is read as the panel it is.
        DesignAccessibility::setRole(this, QAccessible::Pane);
        // The content surface without a colour identity; only what it holds takes the tasks'.
        AppSurface::apply(this, AppSurfaceRole::content)->setIdentity(std::optional<AppColorIdentity>());
    }

protected:
    bool event(QEvent *event) override
    {
        // Before QWidget's own focus chain handling, and only while this view has the focus.
        if (event->type() == QEvent::KeyPress && hasFocus()) {
            auto *key = static_cast<QKeyEvent *>(event);
            const Qt::KeyboardModifiers held = key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
            if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && !held) {
                m_onTab(key->key() == Qt::Key_Backtab || key->modifiers().testFlag(Qt::ShiftModifier));
                return true;
            }
        }
        return QWidget::event(event);
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Escape) {
            m_onExit();
            return;
        }
        QWidget::keyPressEvent(event);
    }
    // Shift-Tab from the page's first stop would leave the drawer for whatever precedes it in the
    // window: the panel itself takes the keyboard instead, and its own Shift-Tab goes on to the
    // page's last stop.
    bool focusNextPrevChild(bool next) override
    {
        QWidget *focus = QApplication::focusWidget();
        if (!next && focus && focus != this && isAncestorOf(focus)) {
            QWidget *before = focus->previousInFocusChain();
            while (before && before != focus && !isTabStop(before))
                before = before->previousInFocusChain();
            if (before && before != focus && before != this && !isAncestorOf(before)) {
                setFocus(Qt::BacktabFocusReason);
                return true;
            }
        }
        return QWidget::focusNextPrevChild(next);
    }

private:
    bool isTabStop(const QWidget *w) const
    {
        return (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy() && w->isVisibleTo(window()) && w->isEnabled();
    }

private:
    std::function<void()> m_onExit;
    std::function<void(bool)> m_onTab;
};

bool drawerHolds(const QWidget *view, const QWidget *container)
{
    return view && container && (view == container || container->isAncestorOf(view));
}

void collectDrawerScrollViews(QWidget *view, std::vector<QAbstractScrollArea *> &into)
{
    for (QObject *child : view->children()) {
        auto *widget = qobject_cast<QWidget *>(child);
        if (!widget || widget->isWindow())
            continue;
        if (auto *scroll = qobject_cast<QAbstractScrollArea *>(widget))
            into.push_back(scroll);   // its inside is not searched
        else
            collectDrawerScrollViews(widget, into);
    }
}

QWidget *makeDrawerHost(QWidget *parent, const char *name)
{
    auto *host = new QWidget(parent);
    host->setObjectName(QString::fromLatin1(name));
    auto *layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return host;
}

// The host's one content widget replaced; the old one goes on a later turn.
void replaceDrawerContent(QWidget *host, QWidget *content)
{
    QLayout *layout = host->layout();
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *old = item->widget(); old && old != content) {
            old->hide();
            old->deleteLater();
        }
        delete item;
    }
    if (content) {
        content->setParent(host);
        layout->addWidget(content);
        content->show();
    }
}

} // namespace

CalendarDrawer::CalendarDrawer(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("calendar.drawer"));
    m_board = makeDrawerHost(this, "calendar.drawer.board");
    m_sidebar = makeDrawerHost(this, "calendar.drawer.sidebar");
    QPointer<CalendarDrawer> self(this);
    m_panel = new CalendarDrawerPageView(
        [self] {
            if (self && self->onExit)
                self->onExit();
        },
        [self](bool backward) {
            if (self)
                self->tab(backward);
        },
        this);
    const char *names[] = {"calendar.drawer.tasks", "calendar.drawer.detail", "calendar.drawer.review", "calendar.drawer.event"};
    auto *pages = new QVBoxLayout(m_panel);
    pages->setContentsMargins(0, 0, 0, 0);
    pages->setSpacing(0);
    for (std::size_t i = 0; i < m_hosts.size(); ++i) {
        m_hosts[i] = makeDrawerHost(m_panel, names[i]);
        // The task panel, the task's detail and the day's summary are the tasks' own.
        if (Page(i) != Page::event)
            Environment::set(m_hosts[i], Environment::appColorIdentity, int(AppColorIdentity::tasks));
        m_hosts[i]->hide();
        pages->addWidget(m_hosts[i]);
    }
    m_grip = new CalendarDrawerResizeGrip(m_panel);
    connect(m_grip, &CalendarDrawerResizeGrip::widthChanged, this, [this](double width) {
        if (onWidthChosen)
            onWidthChosen(width);
    });
    m_grip->hide();
    m_panel->installEventFilter(this);
    for (QWidget *region : {m_board, m_sidebar, m_panel})
        region->hide();
}

CalendarDrawer::~CalendarDrawer() = default;

void CalendarDrawer::setBoard(QWidget *board)
{
    replaceDrawerContent(m_board, board);
}

void CalendarDrawer::setSidebar(QWidget *sidebar)
{
    replaceDrawerContent(m_sidebar, sidebar);
}

void CalendarDrawer::setPage(Page page, QWidget *content)
{
    replaceDrawerContent(m_hosts[std::size_t(page)], content);
}

bool CalendarDrawer::isPageActive(Page page) const
{
    return Environment::flag(m_hosts[std::size_t(page)], Environment::appActive, true);
}

CalendarDrawer::Page CalendarDrawer::chosenPage(const State &state)
{
    if (state.eventPresented)
        return Page::event;
    if (state.detailPresented)
        return Page::detail;
    if (state.reviewPresented)
        return Page::review;
    return Page::tasks;
}

void CalendarDrawer::setTaskDrag(CalendarTaskDragContext *drag)
{
    if (m_drag)
        disconnect(m_drag, nullptr, this, nullptr);
    m_drag = drag;
    if (!drag)
        return;
    drag->occludingView = m_panel;
    connect(drag, &CalendarTaskDragContext::revealsBoardChanged, this, &CalendarDrawer::layoutRegions);
}

bool CalendarDrawer::revealing() const
{
    return m_drag ? m_drag->revealsBoard() : m_state.revealingBoard;
}

void CalendarDrawer::update(const State &state)
{
    const Page page = chosenPage(state);
    const bool wasPresented = m_state.presented;
    const Page oldPage = m_selected;
    // Whether the keyboard goes with a closing panel: a control outside it keeps the keyboard.
    QWidget *const heldBefore = QApplication::focusWidget();
    const bool keyboardInPanel = !heldBefore || drawerHolds(heldBefore, m_panel);
    if (wasPresented && !(state.presented && page == oldPage))
        recordPage(oldPage);
    const bool focusDue = state.presented && (!wasPresented || page != oldPage);
    // A page the panel opens on starts afresh; one come back to inside the open panel gets its
    // keyboard back.
    if (state.presented && !wasPresented)
        m_pageFocus[std::size_t(page)] = nullptr;
    const bool boardGetsFocus = wasPresented && !state.presented && keyboardInPanel;
    // The control that opened the panel gets the keyboard back: on the board, or beside the drawer
    // (the page header's "New event").
    QWidget *focus = QApplication::focusWidget();
    if (state.presented && !wasPresented && focus && focus->window() == window() && !drawerHolds(focus, m_panel))
        m_boardFocus = focus;
    // The panel going with the keyboard on it (its own view, holding the detail's place): let go
    // first, or the toolkit hands it to the window's next control before the opener gets it back.
    if (boardGetsFocus && drawerHolds(focus, m_panel))
        focus->clearFocus();
    m_state = state;
    m_selected = page;
    namePanel();
    for (std::size_t i = 0; i < m_hosts.size(); ++i) {
        const bool shown = state.presented && i == std::size_t(page);
        // A hidden page reads the app as inactive; the shown one inherits what is around it.
        if (shown)
            Environment::clear(m_hosts[i], Environment::appActive);
        else if (m_hosts[i]->property(Environment::appActive) != QVariant(false))
            Environment::set(m_hosts[i], Environment::appActive, false);
        m_hosts[i]->setVisible(shown);
    }
    layoutRegions();
    if (boardGetsFocus && m_boardFocus && m_boardFocus->window() == window() && m_boardFocus->isVisible())
        m_boardFocus->setFocus(Qt::OtherFocusReason);
    else if (boardGetsFocus && !QApplication::focusWidget() && isActiveWindow()) {
        // The opener is gone: the owner's choice or the board takes the keyboard, which would
        // otherwise be nowhere.
        QWidget *fallback = fallbackFocus ? fallbackFocus() : nullptr;
        if (!fallback || !fallback->isVisible() || fallback->window() != window())
            fallback = firstFocusableView(m_board, false);
        if (fallback)
            fallback->setFocus(Qt::OtherFocusReason);
    }
    if (focusDue) {
        QPointer<CalendarDrawer> self(this);
        QTimer::singleShot(0, this, [self, page] {
            if (self)
                self->focusPage(page);
        });
    }
}

void CalendarDrawer::recordPage(Page page)
{
    QWidget *host = m_hosts[std::size_t(page)];
    std::vector<QAbstractScrollArea *> scrolls;
    collectDrawerScrollViews(host, scrolls);
    auto &stored = m_positions[int(page)];
    stored.clear();
    for (QAbstractScrollArea *scroll : scrolls)
        stored.emplace_back(scroll, QPoint(scroll->horizontalScrollBar()->value(), scroll->verticalScrollBar()->value()));
    QWidget *focus = QApplication::focusWidget();
    m_pageFocus[std::size_t(page)] = drawerHolds(focus, host) ? focus : nullptr;
    if (drawerHolds(focus, host))
        focus->clearFocus();
}

void CalendarDrawer::restoreScroll(Page page)
{
    // The page lays out first, so its scroll ranges are those of its content.
    QWidget *host = m_hosts[std::size_t(page)];
    if (QLayout *layout = host->layout())
        layout->activate();
    for (const auto &[scroll, point] : m_positions[int(page)]) {
        if (!scroll)
            continue;
        if (auto *area = qobject_cast<QScrollArea *>(scroll.data()); area && area->widget() && area->widget()->layout())
            area->widget()->layout()->activate();
        scroll->horizontalScrollBar()->setValue(point.x());
        scroll->verticalScrollBar()->setValue(point.y());
    }
}

void CalendarDrawer::focusPage(Page page, int retries)
{
    if (!m_state.presented || page != m_selected)
        return;
    restoreScroll(page);
    QWidget *host = m_hosts[std::size_t(page)];
    if (!host->window() || host->window() != window() || !host->isVisible())
        return;
    if (page == Page::detail) {
        namePanel();
        m_panel->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (QWidget *back = m_pageFocus[std::size_t(page)]; back && host->isAncestorOf(back) && back->isVisibleTo(host) && back->isEnabled()) {
        back->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (QWidget *first = firstFocusableView(host, false)) {
        first->setFocus(Qt::TabFocusReason);
        return;
    }
    // A page that made its widgets again in this turn shows them on the next one.
    if (retries > 0) {
        QPointer<CalendarDrawer> self(this);
        QTimer::singleShot(0, this, [self, page, retries] {
            if (self)
                self->focusPage(page, retries - 1);
        });
    }
}

void CalendarDrawer::namePanel()
{
    // The panel holding the keyboard (the detail's place, a Shift-Tab from a page's first control)
    // is heard by what its page shows, never by a page it showed before.
    QWidget *host = m_hosts[std::size_t(m_selected)];
    QWidget *content = host->layout() && host->layout()->count() ? host->layout()->itemAt(0)->widget() : nullptr;
    QString name = content ? content->property(kPageName).toString() : QString();
    if (name.isEmpty() && content)
        name = content->accessibleName();
    m_panel->setAccessibleName(name);
}

void CalendarDrawer::tab(bool backward)
{
    QWidget *host = m_hosts[std::size_t(m_selected)];
    if (!host->window())
        return;
    if (QWidget *view = firstFocusableView(host, backward))
        view->setFocus(backward ? Qt::BacktabFocusReason : Qt::TabFocusReason);
}

QWidget *CalendarDrawer::firstFocusableView(QWidget *in, bool backward)
{
    if (!in || in->isHidden())
        return nullptr;
    if (!in->isEnabled())
        return nullptr;   // a disabled widget, and everything in it
    std::vector<QWidget *> children;
    for (QObject *child : in->children())
        if (auto *widget = qobject_cast<QWidget *>(child); widget && !widget->isWindow())
            children.push_back(widget);
    // In the order they are drawn: rows top to bottom, and side by side in a row leading to
    // trailing; a header a page takes in after its own rows were made still comes first. Made
    // by insertion, as views of a row need not share a top.
    const auto drawnBefore = [](const QWidget *a, const QWidget *b) {
        const QRect ga = a->geometry(), gb = b->geometry();
        if (ga.bottom() < gb.top() || gb.bottom() < ga.top())
            return ga.top() < gb.top();
        return ga.left() < gb.left();
    };
    std::vector<QWidget *> drawn;
    for (QWidget *child : children) {
        auto at = drawn.begin();
        while (at != drawn.end() && !drawnBefore(child, *at))
            ++at;
        drawn.insert(at, child);
    }
    children = std::move(drawn);
    if (backward)
        std::reverse(children.begin(), children.end());
    for (QWidget *child : children)
        if (QWidget *found = firstFocusableView(child, backward))
            return found;
    return in->focusPolicy() & Qt::TabFocus ? in : nullptr;
}

void CalendarDrawer::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutRegions();
}

bool CalendarDrawer::eventFilter(QObject *watched, QEvent *event)
{
    // The grip follows the panel's height.
    if (watched == m_panel && event->type() == QEvent::Resize)
        m_grip->setGeometry(0, 0, CalendarDrawerResizeGrip::kWidth, m_panel->height());
    return QWidget::eventFilter(watched, event);
}

void CalendarDrawer::layoutRegions()
{
    const double w = std::max(0, width());
    const bool reveal = revealing();
    const CalendarDrawerLayout layout = calendarDrawerLayout(w, m_state.presented, m_state.width, m_state.hasSidebar, reveal);
    const CalendarWorkspaceGeometry &g = layout.geometry;
    const int h = height();
    // Heights follow the drawer on every pass; widths and what is attached only when they change.
    m_sidebar->setGeometry(0, 0, int(g.sidebar), h);
    m_sidebar->setVisible(g.sidebar > 0);
    m_board->setGeometry(int(g.sidebar), 0, int(g.board), h);
    m_board->setVisible(g.board > 0);
    m_panel->setGeometry(int(w - layout.panelWidth), 0, int(layout.panelWidth), h);
    m_panel->setVisible(layout.panelAttached);
    if (layout.panelTransparent != bool(m_panel->graphicsEffect())) {
        if (layout.panelTransparent) {
            auto *clear = new QGraphicsOpacityEffect(m_panel);
            clear->setOpacity(0);
            m_panel->setGraphicsEffect(clear);
        } else {
            m_panel->setGraphicsEffect(nullptr);
        }
        m_panel->setAttribute(Qt::WA_TransparentForMouseEvents, layout.panelTransparent);
    }
    m_panel->raise();
    // A panel at its own width can be resized; one covering the window cannot.
    const bool resizable = m_state.resizable && layout.panelAttached && !layout.panelTransparent && layout.panelWidth <= kDrawerWidest;
    m_grip->setVisible(resizable);
    if (resizable) {
        m_grip->setWidth(clampDrawerWidth(m_state.width));
        m_grip->setGeometry(0, 0, CalendarDrawerResizeGrip::kWidth, h);
        m_grip->raise();
    }

    if (m_allocation == g)
        return;
    m_allocation = g;
    if (w <= 0)
        return;
    m_pendingVisibility = std::pair(layout.boardVisible, layout.sidebarFits);
    if (m_visibilityScheduled)
        return;
    m_visibilityScheduled = true;
    QPointer<CalendarDrawer> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->reportVisibility();
    });
}

void CalendarDrawer::reportVisibility()
{
    if (!m_pendingVisibility)
        return;
    m_visibilityScheduled = false;
    const auto now = *m_pendingVisibility;
    m_pendingVisibility.reset();
    const auto before = std::exchange(m_lastVisibility, now);
    if ((!before || before->first != now.first) && onBoardVisibilityChange)
        onBoardVisibilityChange(now.first);
    if ((!before || before->second != now.second) && onSidebarInlineAvailabilityChange)
        onSidebarInlineAvailabilityChange(now.second);
}

} // namespace ostrel::calendar

#include "moc_CalendarDrawer.cpp"
