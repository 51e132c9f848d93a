/*
 * Draws the product wordmark in the picture that suits the appearance, light or dark. The resource
 * is chosen afresh at each paint, so a change of appearance needs no more than a repaint, and the
 * application's window icon stands in when no picture can be drawn.
 */
#include "Ostrel/Design/LoginWelcomeWordmark.h"

#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/DesignAccessibility.h"
#include "Ostrel/Design/Environment.h"

#include <QtCore/QFile>
#include <QtGui/QPainter>
#include <QtSvg/QSvgRenderer>
#include <QtWidgets/QApplication>

namespace ostrel {

LoginWelcomeWordmark::LoginWelcomeWordmark(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("loginWelcomeWordmark"));
    setFixedSize(110, 31);
    // The product name itself, never translated; read as the picture it is.
    setAccessibleName(QStringLiteral("Ostrel"));
    DesignAccessibility::setRole(this, QAccessible::Graphic);
    connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, this, qOverload<>(&QWidget::update));
}

QString LoginWelcomeWordmark::resourceFor(bool dark)
{
    return dark ? QStringLiteral(":/brand/AuthWelcome-wordmark-dark.svg") : QStringLiteral(":/brand/AuthWelcome-wordmark-light.svg");
}

QString LoginWelcomeWordmark::shownResource() const
{
    const QString name = resourceFor(Environment::appearance(this).dark);
    return QFile::exists(name) ? name : QString();
}

void LoginWelcomeWordmark::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QString resource = shownResource();
    QSizeF size;
    QSvgRenderer svg;
    // A resource that exists but does not load as SVG falls through to the icon as well.
    if (!resource.isEmpty() && svg.load(resource)) {
        size = svg.defaultSize();
        // The picture keeps its proportions and is centred: one of 220 x 31 shrinks to 110 x 15.5
        // and starts 7.75 below the top edge.
        size.scale(QSizeF(this->size()), Qt::KeepAspectRatio);
        svg.render(&painter, QRectF(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size));
        return;
    }
    const QIcon icon = QApplication::windowIcon();
    icon.paint(&painter, rect(), Qt::AlignCenter);
}

} // namespace ostrel

#include "moc_LoginWelcomeWordmark.cpp"
