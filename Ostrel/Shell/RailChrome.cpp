/*
 * Draws the small fixed pieces of the window's rail: the icon of each section, the brand tile, a
 * hover card beside or below a button, and a corner piece that continues the rail's fill around a
 * rounded panel. Icons and tile are stateless functions that take the appearance as an argument,
 * while the two widgets read the shared appearance when they paint. A hover card is created hidden
 * by attach, which also puts an event filter on the button; that filter then drives showFor,
 * dismiss and hide. One fade value per card sets its opacity, and the card is hidden when that
 * value settles at 0.
 */
#include "Ostrel/Shell/RailChrome.h"
#include "Ostrel/Shell/RailItemFace.h"

#include "Ostrel/Design/AppPrimaryColor.h"
#include "Ostrel/Design/AppSurfaces.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/FrostedSurface.h"
#include "Ostrel/Design/ColorTokens.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/Motion.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/Typography.h"

#include <QtCore/QEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtSvg/QSvgRenderer>
#include <QtWidgets/QAbstractButton>

#include <cmath>

namespace ostrel {

namespace {

// Renders a one-colour SVG of the resources at `side` points, filled with `color`.
QPixmap railTemplateImage(const QString &resource, double side, const QColor &color, double dpr)
{
    QSvgRenderer svg(resource);
    // Rounded up to whole pixels: 18 points at a ratio of 1.25 is 22.5, so the image is 23 pixels
    // wide.
    const int px = int(std::ceil(side * dpr));
    QPixmap image(px, px);
    image.fill(Qt::transparent);
    // A resource that can't be read gives a blank transparent square, so callers need no null
    // check.
    if (!svg.isValid())
        return image;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Scaled to fit, aspect kept, centred.
    QSizeF size = svg.defaultSize();
    size.scale(px, px, Qt::KeepAspectRatio);
    svg.render(&painter, QRectF((px - size.width()) / 2, (px - size.height()) / 2, size.width(), size.height()));
    // SourceIn keeps the alpha just drawn and takes the colour from the fill, so the SVG's own
    // colours don't matter, only its coverage.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), color);
    painter.end();
    // Set after the drawing, because the sizes above are in raw pixels; set earlier, the painter
    // would scale them a second time.
    image.setDevicePixelRatio(dpr);
    return image;
}

} // namespace

// ---- artwork -------------------------------------------------------------------------------

std::optional<QString> RailAppArtwork::imageName(AppSection section)
{
    switch (section) {
    case AppSection::notes:
        return QStringLiteral("RizozedUrovUvudi");
    case AppSection::tasks:
        return QStringLiteral("ZaroruvArezEderu");
    case AppSection::meetings:
        return QStringLiteral("ZivozivOruvEzizorad");
    case AppSection::calendar:
        return QStringLiteral("DudadirUzudArididad");
    case AppSection::archive:
    case AppSection::settings:
        // These two have no artwork. The empty result makes drawsArtwork false and keeps their
        // tint at the label colour even when selected.
        break;
    }
    return std::nullopt;
}

// Names the icon for a section drawn without artwork. The default branch matters as well: sections
// that have artwork come here under increased contrast.
QString RailAppArtwork::fallback(AppSection section)
{
    switch (section) {
    case AppSection::archive:
        return QStringLiteral("archivebox");
    case AppSection::settings:
        return QStringLiteral("gearshape");
    default:
        return QStringLiteral("app.") + AppSections::rawValue(section);
    }
}

bool RailAppArtwork::drawsArtwork(AppSection section, const Appearance &appearance)
{
    return imageName(section).has_value() && !appearance.increasedContrast;
}

QColor RailAppArtwork::tint(AppSection section, bool selected, const Appearance &appearance)
{
    // This asks for imageName, not drawsArtwork, so a selected section that has artwork keeps the
    // primary colour under increased contrast, when its fallback icon is drawn.
    if (!selected || !imageName(section))
        return SystemColors::color(SystemColor::label, appearance);
    return AppPrimaryColor::shared().pairColor().resolve(appearance);
}

QPixmap RailAppArtwork::pixmap(AppSection section, bool selected, const Appearance &appearance, double devicePixelRatio)
{
    const QColor color = tint(section, selected, appearance);
    // drawsArtwork has already checked that imageName holds a value, which the dereference below
    // relies on.
    if (drawsArtwork(section, appearance))
        return railTemplateImage(QStringLiteral(":/shell/%1.svg").arg(*imageName(section)), RailItemFace::kArtwork, color, devicePixelRatio);
    return Icons::pixmap(fallback(section), 18, color, true, devicePixelRatio);
}

// ---- brand tile ----------------------------------------------------------------------------

QColor RailBrandTile::fill(const Appearance &appearance)
{
    return appearance.dark ? QColor(52, 56, 62) : QColor(Qt::white);
}

void RailBrandTile::paint(QPainter &painter, const QRectF &area, const Appearance &appearance)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Centred across the area but aligned to its top, so extra height stays empty below the tile.
    const QRectF tile(area.center().x() - kSide / 2.0, area.top(), kSide, kSide);
    QPainterPath shape;
    shape.addRoundedRect(tile, 10, 10);
    // A soft shadow: black at 0.08 in all, 1 point down, spread over about 2 points.
    for (int i = 2; i >= 0; --i) {
        QPainterPath blur;
        blur.addRoundedRect(tile.adjusted(-i, -i, i, i).translated(0, 1), 10 + i, 10 + i);
        // Each of the three layers gets alpha int(6.8) = 6. They overlap near the tile and only
        // the widest reaches the rim, which makes the edge fade.
        painter.fillPath(blur, QColor(0, 0, 0, int(0.08 * 255 / 3)));
    }
    painter.fillPath(shape, fill(appearance));
    QSvgRenderer mark(QStringLiteral(":/shell/OstrelBrandMark.svg"));
    QSizeF size = mark.defaultSize();
    // Fits the mark inside 20 by 26 with its aspect kept; one of the two sides may come out
    // smaller, hence the centring below.
    size.scale(20, 26, Qt::KeepAspectRatio);
    mark.render(&painter, QRectF(tile.center().x() - size.width() / 2, tile.center().y() - size.height() / 2, size.width(),
                                 size.height()));
    painter.restore();
}

// ---- tooltip -------------------------------------------------------------------------------

namespace {
// Shared by sizeHint, which reserves the room, and paintEvent, which places the text; the two must
// use the same values or text runs over the padding.
constexpr double kTipPadX = 9;
constexpr double kTipPadY = 4.5;
constexpr double kTipSpacing = 6;
constexpr double kTipLineSpacing = 3;

QFont tipTitleFont() { return Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Medium)); }
QFont tipDetailFont() { return Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Normal)); }
QFont tipShortcutFont() { return Typography::font(Typography::contrastFont(ContrastTextStyle::badge, QFont::Medium)); }

// The button's dynamic property that holds its card as a plain QObject pointer; attach writes it
// and attached reads it back.
const char *const kTooltipProperty = "ostrelRailTooltip";

// Shows and hides the attached card as the pointer enters and leaves its target.
class RailTooltipHover : public QObject {
public:
    // Being a child of the target, the filter lives no longer than the target, so a raw target
    // pointer is enough. The card belongs to the window and can go first, hence the QPointer.
    RailTooltipHover(QAbstractButton *target, RailTooltip *tip) : QObject(target), m_target(target), m_tip(tip) {}

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // After a second attach the earlier filter stays installed on the button; once its card is
        // deleted it does nothing here.
        if (!m_tip)
            return false;
        switch (event->type()) {
        case QEvent::Enter:
            m_tip->showFor(m_target);
            break;
        case QEvent::Leave:
            m_tip->dismiss();
            break;
        case QEvent::Hide:
        case QEvent::MouseButtonPress:
            // Hidden at once, without the fade. After a press the card stays away until the
            // pointer enters again.
            m_tip->hide();
            break;
        default:
            break;
        }
        // The filter only observes; returning true would keep the button from getting its own
        // events.
        return false;
    }

private:
    QAbstractButton *m_target;
    QPointer<RailTooltip> m_tip;
};
} // namespace

RailTooltip::RailTooltip(QString title, std::optional<QString> shortcut, std::optional<QString> detail, Placement placement,
                         double targetWidth, QWidget *parent)
    : QWidget(parent), m_title(std::move(title)), m_shortcut(std::move(shortcut)), m_detail(std::move(detail)),
      m_placement(placement), m_targetWidth(targetWidth), m_fade(new MotionProgress(this, 1))
{
    setObjectName(QStringLiteral("ostrel.tooltip"));
    connect(m_fade, &MotionProgress::settled, this, [this](double target) {
        // dismiss only starts the fade, so the actual hiding happens here; settling at 1 leaves
        // the card up.
        if (target == 0)
            hide();
    });
    // Without this a card lying under the pointer would take it from the button, whose Leave would
    // then dismiss the card.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    // Sized when it shows: measuring the text loads its font, which the window's start does not need.
    hide();
}

QPointF RailTooltip::offset(Placement placement, double targetWidth)
{
    // Measured from the target's top-left corner: a trailing card for a 44 wide target starts at x
    // = 52, the other placement 34 below the target's top.
    return placement == Placement::trailing ? QPointF(targetWidth + 8, 0) : QPointF(0, 34);
}

// The shortcut stands beside the text block, so it adds to the width but raises the height only if
// it is taller. With title and detail each 15 high, the text takes 15 + 3 + 15 = 33 and the card
// 42, before the shadow's room.
QSize RailTooltip::sizeHint() const
{
    const QFontMetricsF title(tipTitleFont());
    double textWidth = title.horizontalAdvance(m_title);
    double textHeight = title.height();
    if (m_detail) {
        const QFontMetricsF detail(tipDetailFont());
        textWidth = std::max(textWidth, detail.horizontalAdvance(*m_detail));
        textHeight += kTipLineSpacing + detail.height();
    }
    double width = textWidth;
    double height = textHeight;
    if (m_shortcut) {
        const QFontMetricsF shortcut(tipShortcutFont());
        width += kTipSpacing + shortcut.horizontalAdvance(*m_shortcut);
        height = std::max(height, shortcut.height());
    }
    // The card at its natural size, with room around it for the shadow.
    return QSize(int(std::ceil(width + 2 * kTipPadX)) + 2 * kShadow, int(std::ceil(height + 2 * kTipPadY)) + 2 * kShadow);
}

void RailTooltip::showFor(QWidget *target)
{
    QWidget *host = target->window();
    // The card must be a child of the window to lie over the rail's neighbours and to use the
    // coordinates mapTo gives. setParent also hides the widget, so a moved card fades in from
    // nothing.
    if (parentWidget() != host)
        setParent(host);
    resize(sizeHint());
    const QPointF shift = offset(m_placement, m_targetWidth);
    QPoint anchor = target->mapTo(host, QPoint(0, 0));
    QPoint at;
    // The shadow's room is left out of the height: a 40 high target and a 30 high card give a
    // shift of 5, and a taller card starts above the target.
    if (m_placement == Placement::trailing) {
        // Vertically centred on the target.
        at = anchor + QPoint(int(shift.x()), (target->height() - (height() - 2 * kShadow)) / 2);
    } else {
        at = anchor + QPoint(0, int(shift.y()));
    }
    // So far the point is the visible card's corner; the widget begins kShadow further up and
    // left.
    move(at - QPoint(kShadow, kShadow));
    raise();
    // A hidden card fades in from nothing, also after a plain hide() cut a fade short.
    if (isHidden())
        m_fade->moveTo(0, {}, false);
    show();
    m_fade->moveTo(1, Motion::easeOut(kFadeMs), !Motion::reduced(this));
}

void RailTooltip::dismiss()
{
    if (isHidden())
        return;
    // With reduced motion the value goes to 0 without animation; otherwise the card stays visible
    // while it fades.
    m_fade->moveTo(0, Motion::easeIn(kFadeMs), !Motion::reduced(this));
}

double RailTooltip::shownOpacity() const
{
    return m_fade->value();
}

void RailTooltip::attach(QAbstractButton *target, QString title, std::optional<QString> shortcut, Placement placement)
{
    // A button has one card at a time; deleteLater lets an event still being handled by the old
    // one finish.
    if (RailTooltip *old = attached(target))
        old->deleteLater();
    auto *tip = new RailTooltip(std::move(title), std::move(shortcut), std::nullopt, placement, target->width(), target->window());
    target->setProperty(kTooltipProperty, QVariant::fromValue(static_cast<QObject *>(tip)));
    // The card is the window's child, not the button's, so without this it would outlive its
    // button.
    QObject::connect(target, &QObject::destroyed, tip, &QObject::deleteLater);
    target->installEventFilter(new RailTooltipHover(target, tip));
}

RailTooltip *RailTooltip::attached(const QWidget *target)
{
    // A button without the property yields an empty variant, hence a null result.
    return qobject_cast<RailTooltip *>(target->property(kTooltipProperty).value<QObject *>());
}

void RailTooltip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Applies to everything drawn below, so shadow, fill and text fade together.
    painter.setOpacity(m_fade->value());
    const Appearance a = AppearanceMonitor::shared().current();
    const QRectF card = QRectF(rect()).adjusted(kShadow, kShadow, -kShadow, -kShadow);
    QPainterPath shape;
    shape.addRoundedRect(card, 7, 7);
    // A soft shadow: black at 0.18, 2 points down, spread over about 6 points.
    for (int i = 6; i >= 1; --i) {
        QPainterPath blur;
        // The widest layer grows by 3 and sits 2 lower, reaching 5 below the card; kShadow has to
        // leave at least that much room or the shadow is cut off.
        blur.addRoundedRect(card.adjusted(-i / 2.0, -i / 2.0 + 2, i / 2.0, i / 2.0 + 2), 7 + i / 2.0, 7 + i / 2.0);
        painter.fillPath(blur, QColor(0, 0, 0, int(0.18 * 255 / 6)));
    }
    painter.fillPath(shape, SystemColors::color(SystemColor::windowBackground, a));
    // The border lies inside the card's edge.
    QPainterPath border;
    // A 1 wide pen straddles its path, so an inset of 0.5 keeps the whole line inside, and the
    // radius shrinks from 7 to 6.5 to stay parallel to the edge.
    border.addRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), 6.5, 6.5);
    painter.setPen(QPen(SystemColors::color(SystemColor::separator, a), 1));
    painter.drawPath(border);

    const QColor label = SystemColors::color(SystemColor::label, a);
    painter.setPen(label);
    const QFontMetricsF titleMetrics(tipTitleFont());
    double textHeight = titleMetrics.height();
    // Optional because QFontMetricsF has no default constructor and the font is needed only when
    // there is a detail.
    std::optional<QFontMetricsF> detailMetrics;
    if (m_detail) {
        detailMetrics.emplace(tipDetailFont());
        textHeight += kTipLineSpacing + detailMetrics->height();
    }
    const double left = card.left() + kTipPadX;
    double top = card.center().y() - textHeight / 2;
    painter.setFont(tipTitleFont());
    // drawText takes the baseline, so the ascent is added to the line's top.
    painter.drawText(QPointF(left, top + titleMetrics.ascent()), m_title);
    if (m_detail) {
        top += titleMetrics.height() + kTipLineSpacing;
        painter.setFont(tipDetailFont());
        painter.drawText(QPointF(left, top + detailMetrics->ascent()), *m_detail);
    }
    if (m_shortcut) {
        const QFontMetricsF shortcut(tipShortcutFont());
        painter.setFont(tipShortcutFont());
        // Aligned to the right padding and centred on the card by itself, so it doesn't line up
        // with the title when there is a detail.
        const double x = card.right() - kTipPadX - shortcut.horizontalAdvance(*m_shortcut);
        painter.drawText(QPointF(x, card.center().y() - shortcut.height() / 2 + shortcut.ascent()), *m_shortcut);
    }
}

// ---- inner corner --------------------------------------------------------------------------

ChromeInnerCorner::ChromeInnerCorner(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ostrel.chrome.innerCorner"));
    setFixedSize(kSide, kSide);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    // The piece is rendered anew on every paint, so a change of appearance, frosting or primary
    // colour needs no more than an update.
    connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, this, qOverload<>(&QWidget::update));
    connect(&FrostedSettings::shared(), &FrostedSettings::changed, this, qOverload<>(&QWidget::update));
    connect(&AppPrimaryColor::shared(), &AppPrimaryColor::selectionChanged, this, qOverload<>(&QWidget::update));
}

void ChromeInnerCorner::setIdentity(std::optional<AppColorIdentity> identity)
{
    if (m_identity == identity)
        return;
    m_identity = identity;
    update();
}

QImage ChromeInnerCorner::render() const
{
    const double ratio = devicePixelRatioF();
    const int px = int(std::ceil(kSide * ratio));
    QImage image(px, px, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // Set before the painter opens, so the drawing below is in points whatever the screen's ratio.
    image.setDevicePixelRatio(ratio);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath square;
    square.addRect(QRectF(0, 0, kSide, kSide));
    AppSurfaces::paintFill(painter, square, this, AppSurfaceRole::rail, m_identity);
    // The circle of the panel's corner, centred on the square's bottom-right point, is cut away.
    painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    // DestinationOut looks only at the alpha of what is drawn; black serves because it is opaque.
    painter.setBrush(Qt::black);
    painter.setPen(Qt::NoPen);
    // Keeps just the wedge at the top left. With a side of 10 the centre is (10, 10): the corner
    // (0, 0) lies 14.1 away and stays, while (5, 5) lies 7.1 away and is cleared.
    painter.drawEllipse(QRectF(0, 0, 2 * kSide, 2 * kSide));
    return image;
}

void ChromeInnerCorner::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The rail's fill is laid over the window: a wider or taller window changes this piece of it.
    if (window() == m_window)
        return;
    // The widget may be shown again under another window; the old one is let go first, so resizes
    // are followed on the current window alone.
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window();
    if (m_window != this)
        m_window->installEventFilter(this);
}

bool ChromeInnerCorner::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Resize)
        update();
    // The resize is passed on, since the window still has to handle it itself.
    return QWidget::eventFilter(watched, event);
}

void ChromeInnerCorner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), render());
}

} // namespace ostrel

#include "moc_RailChrome.cpp"
