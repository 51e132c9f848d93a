#include "Ostrel/Design/Icons.h"

#include <QtCore/QCache>
#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QHash>
#include <QtGui/QGuiApplication>
#include <QtGui/QIconEngine>
#include <QtGui/QImage>
#include <QtGui/QPalette>
#include <QtGui/QPainter>
#include <QtSvg/QSvgRenderer>

static void initIconResources() { Q_INIT_RESOURCE(ostrel_icons); }

namespace ostrel::Icons {

namespace {

const QHash<QString, QString> &index()
{
    static const QHash<QString, QString> map = [] {
        QHash<QString, QString> m;
        for (const auto &[symbol, icon] : table())
            m.insert(symbol, icon);
        return m;
    }();
    return map;
}

QImage render(const QString &path, QSize size, const QColor &color)
{
    // The icons draw in "currentColor", which the SVG renderer does not know: make it black, then
    // tint the drawn shape.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QSvgRenderer renderer(file.readAll().replace("currentColor", "#000000"));
    if (!renderer.isValid())
        return {};
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Keep the icon's aspect ratio, centred.
    const QSizeF natural = renderer.defaultSize().isEmpty() ? QSizeF(size) : QSizeF(renderer.defaultSize());
    const double scale = std::min(size.width() / natural.width(), size.height() / natural.height());
    const QSizeF drawn = natural * scale;
    renderer.render(&painter, QRectF(QPointF((size.width() - drawn.width()) / 2, (size.height() - drawn.height()) / 2), drawn));
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), color);
    return image;
}

} // namespace

const std::vector<std::pair<QString, QString>> &table()
{
    static const std::vector<std::pair<QString, QString>> entries = {
#include "Ostrel/Design/IconTable.inc"
    };
    return entries;
}

bool has(const QString &symbol) { return index().contains(symbol); }

QString resourcePath(const QString &symbol, bool navigation)
{
    static const bool loaded = (initIconResources(), true);
    (void)loaded;
    return QStringLiteral(":/icons/%1/%2.svg").arg(navigation ? QStringLiteral("bold") : QStringLiteral("regular"), symbol);
}

namespace {
// Everything that changes the drawn picture; the appearance reaches it only through the colour.
struct DrawnKey {
    QString symbol;
    int side;
    quint64 color;
    bool navigation;
    double dpr;
    bool operator==(const DrawnKey &) const = default;
};

size_t qHash(const DrawnKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.symbol, key.side, key.color, key.navigation, key.dpr);
}

// Views draw the same few icons on every paint (a palette's rows on every letter), and parsing
// and rendering an SVG each time showed in typing; bounded by the pixels kept.
QCache<DrawnKey, QPixmap> &drawn()
{
    // Emptied while the application still stands: pixmaps outlive it badly.
    static auto *cache = [] {
        auto *made = new QCache<DrawnKey, QPixmap>(4 * 1024 * 1024);
        qAddPostRoutine([] { drawn().clear(); });
        return made;
    }();
    return *cache;
}
} // namespace

QPixmap pixmap(const QString &symbol, int side, const QColor &color, bool navigation, double dpr)
{
    const DrawnKey key{symbol, side, quint64(color.rgba64()), navigation, dpr};
    if (const QPixmap *kept = drawn().object(key))
        return *kept;
    const QSize size(qMax(1, int(side * dpr)), qMax(1, int(side * dpr)));
    QImage image;
    if (has(symbol))
        image = render(resourcePath(symbol, navigation), size, color);
    if (image.isNull()) {
#ifndef NDEBUG
        image = QImage(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(255, 0, 255));
#else
        return {};
#endif
    }
    QPixmap out = QPixmap::fromImage(image);
    out.setDevicePixelRatio(dpr);
    drawn().insert(key, new QPixmap(out), qMax<qsizetype>(1, qsizetype(size.width()) * size.height() * 4));
    return out;
}

namespace {
// Draws the symbol at the size asked for, when first asked: menus and styles make icons well
// before they show (if ever), and drawing SVGs for each of them would hold up the start.
class SymbolIconEngine final : public QIconEngine {
public:
    SymbolIconEngine(QString symbol, std::optional<QColor> tint) : m_symbol(std::move(symbol)), m_tint(std::move(tint)) {}
    QIconEngine *clone() const override { return new SymbolIconEngine(m_symbol, m_tint); }
    QString key() const override { return QStringLiteral("ostrel.symbol"); }
    QString iconName() override { return m_symbol; }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State) override
    {
        const int side = qMax(1, qMin(size.width(), size.height()));
        const QColor color = m_tint.value_or(
            QGuiApplication::palette().color(mode == QIcon::Disabled ? QPalette::Disabled : QPalette::Active, QPalette::ButtonText));
        const auto key = std::make_pair(side, color.rgba());
        for (const auto &[made, drawn] : m_drawn)
            if (made == key)
                return drawn;
        const QPixmap drawn = Icons::pixmap(m_symbol, side, color);
        m_drawn.emplace_back(key, drawn);
        return drawn;
    }
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QPixmap drawn = pixmap(rect.size() * dpr, mode, state);
        drawn.setDevicePixelRatio(dpr);
        const QSizeF logical = drawn.deviceIndependentSize();
        painter->drawPixmap(QPointF(rect.x() + (rect.width() - logical.width()) / 2, rect.y() + (rect.height() - logical.height()) / 2), drawn);
    }

private:
    QString m_symbol;
    std::optional<QColor> m_tint;
    std::vector<std::pair<std::pair<int, QRgb>, QPixmap>> m_drawn;
};
} // namespace

QIcon symbolIcon(const QString &symbol, const std::optional<QColor> &tint)
{
    return QIcon(new SymbolIconEngine(symbol, tint));
}

std::optional<QIcon> menuIconImage(const QString &symbol, const std::optional<QColor> &tint)
{
    if (symbol.isEmpty() || !has(symbol) || !QFile::exists(resourcePath(symbol)))
        return std::nullopt;
    // Only some desktops colour a mask icon themselves; drawn in the palette's text colour when
    // painted, an untinted one stays readable on every menu background, high contrast included.
    QIcon icon = symbolIcon(symbol, tint);
    icon.setIsMask(!tint.has_value());
    return icon;
}

} // namespace ostrel::Icons
