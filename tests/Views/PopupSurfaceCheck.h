#pragma once

// Whether a popover stands on the popup surface where its content leaves it bare: along the inside
// of its padding, it must show what the popup surface paints there (with the picture switched on,
// the window's picture where it lies behind the popover), not a flat colour of its own.

#include "Ostrel/Design/AppSurface.h"
#include "Ostrel/Design/AppSurfaces.h"
#include "Ostrel/Design/FrostedSurface.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QScreen>
#include <QtTest/QTest>
#include <QtWidgets/QWidget>

#include <QtCore/QStringList>

#include <cstdlib>
#include <optional>

namespace ostrel::test {

// Switches the picture on with a photograph (it changes across the window, so a flat fill shows)
// and puts the settings back afterwards.
struct PopupPictureOn {
    FrostedAppearance::Selection before = FrostedSettings::shared().selection();
    PopupPictureOn()
    {
        FrostedSettings::shared().setEnabled(true);
        FrostedSettings::shared().setBackground(FrostedAppearance::Background::lake);
    }
    ~PopupPictureOn()
    {
        FrostedSettings::shared().setEnabled(before.enabled);
        FrostedSettings::shared().setBackground(before.background);
    }
};

// The points `inset` inside the popover's edge, every 9 points, whose shown colour is not the
// popup surface's; "flat" when the surface itself is flat there and could not tell them apart.
inline QString offPopupSurface(QWidget &popup, int inset)
{
    QTest::qWait(50);
    const QImage shown = popup.screen()->grabWindow(popup.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    QImage surface(popup.size(), QImage::Format_RGB32);
    {
        QPainter painter(&surface);
        QPainterPath shape;
        shape.addRect(QRectF(popup.rect()));
        AppSurface::paintPopup(painter, shape, &popup);
    }
    const QRect r = popup.rect().adjusted(inset, inset, -inset, -inset);
    if (surface.pixelColor(r.topLeft()) == surface.pixelColor(r.bottomRight()))
        return QStringLiteral("flat");
    QList<QPoint> points;
    for (int x = r.left(); x <= r.right(); x += 9)
        points << QPoint(x, r.top()) << QPoint(x, r.bottom());
    for (int y = r.top() + 9; y < r.bottom(); y += 9)
        points << QPoint(r.left(), y) << QPoint(r.right(), y);
    int off = 0;
    QString first;
    for (const QPoint at : points) {
        const QColor a = shown.pixelColor(at), b = surface.pixelColor(at);
        if (std::abs(a.red() - b.red()) > 2 || std::abs(a.green() - b.green()) > 2 || std::abs(a.blue() - b.blue()) > 2) {
            if (!off++)
                first = QStringLiteral("%1,%2").arg(at.x()).arg(at.y());
        }
    }
    return off ? QStringLiteral("%1 of %2 points, first at %3").arg(off).arg(points.size()).arg(first) : QString();
}

// The sides of a popover whose outermost points show no edge: at the middle of each side, the
// colour at the edge is that of the surface three points inside. Empty when every side has one.
inline QString sidesWithoutEdge(QWidget &popup)
{
    QTest::qWait(50);
    const QImage shown = popup.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const int w = shown.width(), h = shown.height();
    const struct {
        const char *side;
        QPoint edge, inside;
    } sides[] = {{"left", {0, h / 2}, {3, h / 2}},
                 {"right", {w - 1, h / 2}, {w - 4, h / 2}},
                 {"top", {w / 2, 0}, {w / 2, 3}},
                 {"bottom", {w / 2, h - 1}, {w / 2, h - 4}}};
    QStringList bare;
    for (const auto &s : sides) {
        const QColor a = shown.pixelColor(s.edge), b = shown.pixelColor(s.inside);
        if (std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < 12)
            bare << QString::fromLatin1(s.side);
    }
    return bare.join(QLatin1Char(' '));
}

// The points of `region` (its own coordinates) where what `window` shows is not the fill of
// `role` with `identity` (frosted as `frostedRole`), as the region would paint it; empty when every point shows it.
inline QString offRegionSurface(QWidget &window, QWidget &region, AppSurfaceRole role, const QList<QPoint> &points,
                                std::optional<AppSurfaceRole> frostedRole = std::nullopt,
                                std::optional<AppColorIdentity> identity = std::nullopt)
{
    QTest::qWait(50);
    const QImage shown = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QImage surface(region.size(), QImage::Format_RGB32);
    {
        QPainter painter(&surface);
        QPainterPath shape;
        shape.addRect(QRectF(region.rect()));
        AppSurfaces::paintFill(painter, shape, &region, role, identity, frostedRole);
    }
    QStringList off;
    for (const QPoint at : points) {
        const QColor a = shown.pixelColor(region.mapTo(&window, at)), b = surface.pixelColor(at);
        if (std::abs(a.red() - b.red()) > 2 || std::abs(a.green() - b.green()) > 2 || std::abs(a.blue() - b.blue()) > 2)
            off << QStringLiteral("%1,%2 shows %3 for %4").arg(at.x()).arg(at.y()).arg(a.name(), b.name());
    }
    return off.join(QStringLiteral("; "));
}

} // namespace ostrel::test
