#include "Ostrel/Design/PopupWindow.h"

#include "Platform/Compositor/DesktopCompositor.h"
#include "Platform/Compositor/DesktopTaskbar.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>

namespace ostrel {

PopupWindow::PopupWindow(Qt::WindowFlags flags, QWidget *parent) : QWidget(parent, flags | Qt::Window)
{
    applyForm(true);
}

bool PopupWindow::prepareForm(const QScreen *screen)
{
    const bool translucent = DesktopCompositor::isActive(screen ? screen : QGuiApplication::primaryScreen());
    if (translucent == m_translucent || isVisible())
        return m_translucent;
    // The surface's alpha channel is fixed when the native window is made.
    if (testAttribute(Qt::WA_WState_Created))
        destroy(true, true);
    applyForm(translucent);
    Q_EMIT formChanged(translucent);
    return translucent;
}

void PopupWindow::applyForm(bool translucent)
{
    m_translucent = translucent;
    setAttribute(Qt::WA_TranslucentBackground, translucent);
    // Set along with translucency, and not cleared with it.
    setAttribute(Qt::WA_NoSystemBackground, translucent);
}

void PopupWindow::showEvent(QShowEvent *event)
{
    // Sent before the native window is mapped.
    DesktopTaskbar::keepOff(windowHandle());
    QWidget::showEvent(event);
}

bool PopupWindow::inOpaqueForm(const QWidget *widget)
{
    const auto *popup = widget ? qobject_cast<const PopupWindow *>(widget->window()) : nullptr;
    return popup && !popup->m_translucent;
}

} // namespace ostrel

#include "moc_PopupWindow.cpp"
