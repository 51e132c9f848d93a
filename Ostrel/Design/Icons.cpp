#include "Ostrel/Design/Icons.h"

#include <QtCore/QFile>
#include <QtCore/QHash>
#include <QtGui/QImage>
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

QPixmap pixmap(const QString &symbol, int side, const QColor &color, bool navigation, double dpr)
{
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
    return out;
}

std::optional<QIcon> menuIconImage(const QString &symbol, const std::optional<QColor> &tint)
{
    if (symbol.isEmpty() || !has(symbol) || !QFile::exists(resourcePath(symbol)))
        return std::nullopt;
    QIcon icon;
    for (double dpr : {1.0, 2.0})
        icon.addPixmap(pixmap(symbol, 16, tint.value_or(QColor(Qt::black)), false, dpr));
    icon.setIsMask(!tint.has_value());
    return icon;
}

} // namespace ostrel::Icons
