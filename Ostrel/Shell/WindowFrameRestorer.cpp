#include "Ostrel/Shell/WindowFrameRestorer.h"

#include "OstrelKit/Base/UserDefaults.h"
#include "OstrelKit/Navigation/LastLocation.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace ostrel {

namespace {
constexpr auto kLastLocationKey = "lastLocation";

std::optional<QRect> rectFrom(const std::vector<double> &numbers)
{
    if (numbers.size() != 4)
        return std::nullopt;
    for (double n : numbers)
        if (!std::isfinite(n))
            return std::nullopt;
    const double w = std::abs(numbers[2]);
    const double h = std::abs(numbers[3]);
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
    connect(&m_save, &QTimer::timeout, this, [this] { saveFrame(m_defaults, m_window.geometry(), availableScreens()); });
    window.installEventFilter(this);
}

std::vector<QRect> WindowFrameRestorer::availableScreens()
{
    std::vector<QRect> out;
    for (const QScreen *screen : QGuiApplication::screens())
        out.push_back(screen->availableGeometry());
    return out;
}

QString WindowFrameRestorer::screenSetupKey(const std::vector<QRect> &screens)
{
    std::vector<QRect> sorted = screens;
    std::sort(sorted.begin(), sorted.end(), [](const QRect &a, const QRect &b) {
        return std::make_tuple(a.left(), a.top(), a.width(), a.height()) <
               std::make_tuple(b.left(), b.top(), b.width(), b.height());
    });
    QStringList parts;
    for (const QRect &r : sorted)
        parts << QStringLiteral("%1,%2,%3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    return parts.join(QLatin1Char(';'));
}

std::optional<QRect> WindowFrameRestorer::frameToRestore(const UserDefaults &defaults, const std::vector<QRect> &screens)
{
    std::optional<QRect> frame;
    if (const auto kept = defaults.dictionary(QString::fromLatin1(kFramesByScreenSetupKey))) {
        const auto it = kept->find(screenSetupKey(screens));
        if (it != kept->end())
            if (const auto *list = it->second.get<DefaultsArray>()) {
                std::vector<double> numbers;
                for (const DefaultsValue &v : *list) {
                    if (const auto *d = v.get<double>())
                        numbers.push_back(*d);
                    else if (const auto *i = v.get<std::int64_t>())
                        numbers.push_back(double(*i));
                }
                frame = rectFrom(numbers);
            }
    }
    if (!frame)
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

void WindowFrameRestorer::saveFrame(UserDefaults &defaults, const QRect &frame, const std::vector<QRect> &screens)
{
    const QString key = QString::fromLatin1(kLastLocationKey);
    LastLocation location;
    if (const auto json = defaults.string(key))
        if (const auto stored = LastLocation::fromJson(json->toUtf8()))
            location = *stored;
    location.windowFrame = numbersOf(frame);
    defaults.set(key, QString::fromUtf8(location.toJson()));

    DefaultsMap kept = defaults.dictionary(QString::fromLatin1(kFramesByScreenSetupKey)).value_or(DefaultsMap{});
    DefaultsArray numbers;
    for (double n : numbersOf(frame))
        numbers.emplace_back(n);
    kept.insert_or_assign(screenSetupKey(screens), DefaultsValue(numbers));
    defaults.set(QString::fromLatin1(kFramesByScreenSetupKey), DefaultsValue(kept));
}

bool WindowFrameRestorer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &m_window && (event->type() == QEvent::Move || event->type() == QEvent::Resize) &&
        m_window.isVisible() && !(m_window.windowState() & (Qt::WindowMinimized | Qt::WindowFullScreen)))
        m_save.start();
    return false;
}

} // namespace ostrel

#include "moc_WindowFrameRestorer.cpp"
