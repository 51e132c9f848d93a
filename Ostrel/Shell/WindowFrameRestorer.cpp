/*
 * Puts a window back where it was last left and keeps that place stored as it changes. The
 * constructor applies the stored frame if it passes the checks, then watches the window; each move
 * or resize restarts a short timer, and its timeout writes the geometry into the stored location.
 */
#include "Ostrel/Shell/WindowFrameRestorer.h"

#include "OstrelKit/Base/UserDefaults.h"
#include "OstrelKit/Navigation/LastLocation.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QWidget>

#include <cmath>

namespace ostrel {

namespace {
constexpr auto kLastLocationKey = "lastLocation";

// Reads x, y, width and height in that order, as numbersOf writes them. {10.4, 20.6, 800, 600}
// gives a rectangle at 10, 21; a width or height of exactly 200 is refused.
std::optional<QRect> rectFrom(const std::vector<double> &numbers)
{
    if (numbers.size() != 4)
        return std::nullopt;
    // This must come before the size test: NaN <= 200 is false, so a NaN would pass it and reach
    // lround.
    for (double n : numbers)
        if (!std::isfinite(n))
            return std::nullopt;
    const double w = numbers[2];
    const double h = numbers[3];
    if (w <= 200 || h <= 200)
        return std::nullopt;
    return QRect(int(std::lround(numbers[0])), int(std::lround(numbers[1])), int(std::lround(w)), int(std::lround(h)));
}

std::vector<double> numbersOf(const QRect &r)
{
    return {double(r.x()), double(r.y()), double(r.width()), double(r.height())};
}
} // namespace

WindowFrameRestorer::WindowFrameRestorer(QWidget &window, UserDefaults &defaults, QObject *parent)
    : QObject(parent), m_window(window), m_defaults(defaults)
{
    if (const auto frame = frameToRestore(defaults, availableScreens()))
        window.setGeometry(*frame);
    m_save.setSingleShot(true);
    m_save.setInterval(kSettleMs);
    // The window is held by reference, so it must still exist when the timer fires.
    connect(&m_save, &QTimer::timeout, this, [this] { saveFrame(m_defaults, m_window.geometry()); });
    window.installEventFilter(this);
}

std::vector<QRect> WindowFrameRestorer::availableScreens()
{
    std::vector<QRect> out;
    for (const QScreen *screen : QGuiApplication::screens())
        out.push_back(screen->availableGeometry());
    return out;
}

std::optional<QRect> WindowFrameRestorer::frameToRestore(const UserDefaults &defaults, const std::vector<QRect> &screens)
{
    std::optional<QRect> frame;
    if (const auto json = defaults.string(QString::fromLatin1(kLastLocationKey)))
        if (const auto location = LastLocation::fromJson(json->toUtf8()); location && location->windowFrame)
            frame = rectFrom(*location->windowFrame);
    if (!frame)
        return std::nullopt;
    // Any overlap with a screen's usable area will do; the frame is then applied unchanged.
    for (const QRect &screen : screens)
        if (screen.intersects(*frame))
            return frame;
    return std::nullopt;
}

void WindowFrameRestorer::saveFrame(UserDefaults &defaults, const QRect &frame)
{
    const QString key = QString::fromLatin1(kLastLocationKey);
    LastLocation location;
    // The stored location is read first so that its other fields survive; without a readable one,
    // a default location is used.
    if (const auto json = defaults.string(key))
        if (const auto stored = LastLocation::fromJson(json->toUtf8()))
            location = *stored;
    location.windowFrame = numbersOf(frame);
    defaults.set(key, QString::fromUtf8(location.toJson()));
}

bool WindowFrameRestorer::eventFilter(QObject *watched, QEvent *event)
{
    // Starting a running timer begins its wait anew, so a long drag is saved once, after it
    // settles.
    if (watched == &m_window && (event->type() == QEvent::Move || event->type() == QEvent::Resize) &&
        m_window.isVisible() && !(m_window.windowState() & (Qt::WindowMinimized | Qt::WindowFullScreen)))
        m_save.start();
    // The event is only observed; returning true would keep it from the window.
    return false;
}

} // namespace ostrel

#include "moc_WindowFrameRestorer.cpp"
