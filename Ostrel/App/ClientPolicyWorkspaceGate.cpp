/*
 * Reads three conditions, and when their combined answer changes, disables the content widgets and
 * puts a screen over the window, or takes both away again. evaluate() makes the decision, apply()
 * carries it out, and flushThenPersist() saves pending work when the screen comes up after the
 * first evaluation. An event filter on the window and its children keeps the screen sized and on
 * top. Widgets are held through QPointer, so ones destroyed elsewhere are skipped.
 */
#include "Ostrel/App/ClientPolicyWorkspaceGate.h"

#include "Ostrel/Design/DesignAccessibility.h"

#include <QtCore/QEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMainWindow>

namespace ostrel::app {

ClientPolicyWorkspaceGate::ClientPolicyWorkspaceGate(QWidget *window, std::vector<QWidget *> content, Sources sources,
                                                     QObject *parent)
    : QObject(parent), m_window(window), m_sources(std::move(sources))
{
    for (QWidget *widget : content)
        m_content.emplace_back(widget);
    if (window) {
        window->installEventFilter(this);
        // Children present now get the filter here; later ones get it in eventFilter() on
        // ChildAdded.
        for (QObject *child : window->children())
            child->installEventFilter(this);
    }
    evaluate();
}

bool ClientPolicyWorkspaceGate::active(bool blocksWorkspace, bool captureBusy, bool resetInProgress)
{
    // A meeting in progress or a password reset is never interrupted.
    return blocksWorkspace && !captureBusy && !resetInProgress;
}

void ClientPolicyWorkspaceGate::evaluate()
{
    const bool now = active(m_sources.blocksWorkspace && m_sources.blocksWorkspace(),
                            m_sources.captureBusy && m_sources.captureBusy(),
                            m_sources.resetInProgress && m_sources.resetInProgress());
    // The first evaluation is applied even when it matches the initial `m_active`, but passes
    // `changed` as false, so a gate that starts out active shows its screen without running the
    // flush.
    const bool first = !m_evaluated;
    m_evaluated = true;
    if (!first && now == m_active)
        return;
    m_active = now;
    apply(now, !first);
}

void ClientPolicyWorkspaceGate::apply(bool active, bool changed)
{
    for (const QPointer<QWidget> &widget : m_content) {
        if (!widget)
            continue;
        widget->setEnabled(!active);
        widget->setAttribute(Qt::WA_TransparentForMouseEvents, active);
        // The screen covers it: a screen reader reads the screen alone.
        DesignAccessibility::setConcealed(widget, active);
    }
    if (!active) {
        // The QPointer turns null with the deletion, which lets the next activation build a new
        // screen.
        delete m_overlay;
        return;
    }
    if (m_window && m_sources.makeScreen && !m_overlay) {
        m_overlay = m_sources.makeScreen(m_window);
        m_overlay->setGeometry(coveredArea());
        m_overlay->show();
        m_overlay->raise();
    }
    if (!changed)
        return;
    // Coming up mid-edit: end the editing, then save what waits as a quit would.
    if (QWidget *focused = QApplication::focusWidget(); focused && (!m_overlay || !m_overlay->isAncestorOf(focused)))
        focused->clearFocus();
    flushThenPersist(this);
}

QCoro::Task<> ClientPolicyWorkspaceGate::flushThenPersist(QPointer<ClientPolicyWorkspaceGate> self)
{
    if (!self)
        co_return;
    // Copies: the pass may outlive the gate.
    const auto pass = self->m_sources.quitFlushPass;
    // Taken before the await, because `self` may be null once the pass ends.
    const auto persist = self->m_sources.persist;
    if (pass)
        co_await pass();
    if (persist)
        persist();
}

void ClientPolicyWorkspaceGate::applicationActivated()
{
    [](QPointer<ClientPolicyWorkspaceGate> self) -> QCoro::Task<> {
        // The copy keeps the callable alive in the coroutine frame while its task runs.
        const auto refresh = self ? self->m_sources.refreshPolicy : nullptr;
        if (refresh)
            co_await refresh();
    }(this);
}

QRect ClientPolicyWorkspaceGate::coveredArea() const
{
    // For a 1200 by 800 window with a visible 24-pixel menu bar at the top, bottom() is 23, so the
    // area starts at 24 and is 776 high.
    QRect area = m_window->rect();
    if (const auto *main = qobject_cast<const QMainWindow *>(m_window.data()))
        if (const QWidget *menus = main->menuWidget(); menus && menus->isVisible())
            area.setTop(menus->geometry().bottom() + 1);
    return area;
}

bool ClientPolicyWorkspaceGate::eventFilter(QObject *watched, QEvent *event)
{
    const auto *main = qobject_cast<const QMainWindow *>(m_window.data());
    const bool menus = main && watched == main->menuWidget();
    if ((watched == m_window || menus) && m_overlay
        && (event->type() == QEvent::Resize || event->type() == QEvent::Show || event->type() == QEvent::Hide))
        m_overlay->setGeometry(coveredArea());
    // Pieces of the window made later stack over what was there, and others raise themselves as
    // they lay out (the toolbar's search field, the notice cards): the screen goes back on top.
    if (watched == m_window && event->type() == QEvent::ChildAdded) {
        QObject *child = static_cast<QChildEvent *>(event)->child();
        child->installEventFilter(this);
        if (m_overlay && child != m_overlay)
            m_overlay->raise();
    }
    // Raising the screen sends it a ZOrderChange as well; leaving it out keeps the filter from
    // answering its own raise().
    if (event->type() == QEvent::ZOrderChange && m_overlay && watched != m_overlay && watched->parent() == m_window)
        m_overlay->raise();
    return QObject::eventFilter(watched, event);
}

} // namespace ostrel::app

#include "moc_ClientPolicyWorkspaceGate.cpp"
