/*
 * Closes a transient part on a plain Escape through an event filter on the application, which sees
 * a key press before the focused widget does. The filter acts just for widgets of its own window,
 * and while it is enabled and has a close action. closeFirst() does the same without an event, by
 * walking a widget tree.
 */
#include "Ostrel/Window/WindowEscapeDismissal.h"

#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>

namespace ostrel::app {

WindowEscapeDismissal::WindowEscapeDismissal(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(0, 0);
    qApp->installEventFilter(this);
}

WindowEscapeDismissal::~WindowEscapeDismissal() { qApp->removeEventFilter(this); }

bool WindowEscapeDismissal::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || !m_enabled || !m_close)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || widget->window() != window())
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    // Other modifier flags, such as the keypad's, do not count as held.
    const auto held = key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (key->key() != Qt::Key_Escape || held)
        return false;
    m_close();
    return true;
}

bool WindowEscapeDismissal::closeFirst(QWidget *root, QWidget *window)
{
    if (!root)
        return false;
    if (auto *d = qobject_cast<WindowEscapeDismissal *>(root); d && d->m_enabled && d->window() == window && d->m_close) {
        d->m_close();
        return true;
    }
    // Returns right after a close, which may have changed this list of children.
    for (QObject *child : root->children())
        if (auto *w = qobject_cast<QWidget *>(child); w && closeFirst(w, window))
            return true;
    return false;
}

void applyWindowMinimum(QWidget *window, int width, std::optional<int> minimumHeight)
{
    if (!window)
        return;
    // Without a height, the present minimum height stays.
    window->setMinimumSize(width, minimumHeight.value_or(window->minimumHeight()));
}

} // namespace ostrel::app

#include "moc_WindowEscapeDismissal.cpp"
