/*
 * Painted items reach their window and accessible parent through the host widget, and both answers
 * turn null once it is gone.
 */
#include "Ostrel/Design/PaintedItemAccessible.h"

#include <QtGui/QWindow>

namespace ostrel {

QWindow *PaintedItemAccessible::window() const
{
    // Also null while the host's top-level widget has no native window.
    return m_host ? m_host->window()->windowHandle() : nullptr;
}

QAccessibleInterface *PaintedItemAccessible::parent() const
{
    return m_host ? QAccessible::queryAccessibleInterface(m_host) : nullptr;
}

void *PaintedItemAccessible::interface_cast(QAccessible::InterfaceType type)
{
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
}

PaintedItemChildren::~PaintedItemChildren()
{
    // Qt's registry holds the interfaces, so clearing the map alone would leave them registered.
    for (const auto &[index, id] : m_ids)
        QAccessible::deleteAccessibleInterface(id);
}

int PaintedItemChildren::indexOf(const QAccessibleInterface *child) const
{
    for (const auto &[index, id] : m_ids)
        if (QAccessible::accessibleInterface(id) == child)
            return index;
    return -1;
}

} // namespace ostrel
