#include "Ostrel/Design/AccessiblePopover.h"

#include "Ostrel/Design/DesignAccessibility.h"

#include <QtCore/QTimer>
#include <QtGui/QCloseEvent>
#include <QtGui/QCursor>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>

#include <algorithm>

namespace ostrel {

AccessiblePopover::AccessiblePopover(QWidget *owner, const QString &name, QAccessible::Role role)
    : QFrame(owner, Qt::Tool | Qt::FramelessWindowHint), m_ownerWindow(owner ? owner->window() : nullptr)
{
    setWindowTitle(name);
    setAccessibleName(name);
    DesignAccessibility::setRole(this, role);
}

AccessiblePopover::~AccessiblePopover()
{
    watch(false);
}

void AccessiblePopover::popUp(const QPoint &globalTopLeft)
{
    m_returnFocus = m_ownerWindow ? m_ownerWindow->focusWidget() : nullptr;
    adjustSize();
    // Whole on the screen it opens on: under a control near the right edge it moves in.
    QPoint at = globalTopLeft;
    const QScreen *screen = QGuiApplication::screenAt(globalTopLeft);
    if (!screen && m_ownerWindow)
        screen = m_ownerWindow->screen();
    if (screen) {
        const QRect room = screen->availableGeometry();
        at.setX(std::max(room.left(), std::min(at.x(), room.right() + 1 - frameGeometry().width())));
    }
    move(at);
    show();
    raise();
    activateWindow();
    watch(true);
}

void AccessiblePopover::watch(bool on)
{
    if (on == m_watching)
        return;
    m_watching = on;
    if (on) {
        qApp->installEventFilter(this);
        if (m_ownerWindow)
            m_ownerWindow->installEventFilter(this);
        return;
    }
    if (qApp)
        qApp->removeEventFilter(this);
    if (m_ownerWindow)
        m_ownerWindow->removeEventFilter(this);
}

bool AccessiblePopover::event(QEvent *event)
{
    // The keyboard went to another window (of this program or another): the popover is done, and
    // the keyboard stays where it went.
    // A press on the anchor takes the keyboard to its window first: that press is the anchor's
    // (a second click closes the popover there, and must not open it again).
    if (event->type() == QEvent::WindowDeactivate && isVisible() && !pointerOnAnchor())
        closeLeavingKeyboard();
    return QFrame::event(event);
}

bool AccessiblePopover::pointerOnAnchor() const
{
    return m_anchor && m_anchor->isVisible() && m_anchor->rect().contains(m_anchor->mapFromGlobal(QCursor::pos()));
}

void AccessiblePopover::closeLeavingKeyboard()
{
    m_keepKeyboard = true;
    close();
    m_keepKeyboard = false;
}

bool AccessiblePopover::eventFilter(QObject *watched, QEvent *event)
{
    if (!isVisible())
        return QFrame::eventFilter(watched, event);
    if (watched == m_ownerWindow.data()) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Hide:
        case QEvent::Close: close(); break;
        default: break;
        }
        return QFrame::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::ApplicationDeactivate: closeLeavingKeyboard(); break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        // The press still goes where it was aimed, as a click beside a menu does.
        // The window pressed takes the keyboard itself.
        auto *widget = qobject_cast<QWidget *>(watched);
        const bool onAnchor = widget && m_anchor && (widget == m_anchor || m_anchor->isAncestorOf(widget));
        if (widget && widget->window() != this && !onAnchor)
            closeLeavingKeyboard();
        break;
    }
    default: break;
    }
    return QFrame::eventFilter(watched, event);
}

void AccessiblePopover::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Cancel)) {
        close();
        return;
    }
    QFrame::keyPressEvent(event);
}

void AccessiblePopover::closeEvent(QCloseEvent *event)
{
    QFrame::closeEvent(event);
    if (!event->isAccepted())
        return;
    watch(false);
    // Closed with the keyboard in it (Escape, a choice): the keyboard goes back to the window it was
    // opened from, once it is hidden, to the control that opened it (the one it was on before when
    // that control is gone), unless a choice put it elsewhere in that window.
    if (!m_keepKeyboard && isActiveWindow() && m_ownerWindow) {
        QPointer<QWidget> target = m_ownerWindow->focusWidget();
        if (target == m_returnFocus && m_anchor && m_anchor->window() == m_ownerWindow && m_anchor->isVisible()
            && m_anchor->isEnabled() && (m_anchor->focusPolicy() & Qt::TabFocus))
            target = m_anchor;
        else if (!target)
            target = m_returnFocus;
        QTimer::singleShot(0, m_ownerWindow, [owner = m_ownerWindow, target, returned = m_keyboardReturned] {
            if (!owner || !owner->isVisible())
                return;
            if (QWidget *active = QApplication::activeWindow(); active && active != owner)
                return;
            owner->activateWindow();
            if (target && target->window() == owner && target->isVisible() && target->isEnabled()) {
                target->setFocus(Qt::PopupFocusReason);
                if (returned)
                    returned(target);
            }
        });
    }
}

} // namespace ostrel

#include "moc_AccessiblePopover.cpp"
