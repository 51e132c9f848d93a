#include "Ostrel/Design/LiveAnnouncer.h"

#include "Ostrel/Design/DesignAccessibility.h"

#include <QtGui/QAccessible>
#include <QtCore/QEvent>

namespace ostrel {

LiveAnnouncer::LiveAnnouncer(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("design.liveAnnouncer"));
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Kept on screen (a reader passes over what is hidden) at one pixel that paints nothing.
    setGeometry(0, 0, 1, 1);
    DesignAccessibility::setRole(this, QAccessible::StatusBar);
}

void LiveAnnouncer::announce(const QString &text)
{
    if (text.isEmpty())
        return;
    m_last = text;
    if (accessibleName() != text) {
        setAccessibleName(text);
        return;
    }
    // The same words again are news again: the name is sent as changed though it is not.
    QAccessibleEvent changed(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
}

void LiveAnnouncer::clear()
{
    m_last.clear();
    if (!accessibleName().isEmpty())
        setAccessibleName(QString());
}

bool LiveAnnouncer::event(QEvent *event)
{
    // Whatever lays out its parent, it stays at its corner and above the content.
    if (event->type() == QEvent::Show || event->type() == QEvent::ParentChange)
        raise();
    return QWidget::event(event);
}

} // namespace ostrel
