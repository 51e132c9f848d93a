/*
 * Paints a round avatar from a model that supplies the name and the decoded photo. The model's
 * change signal schedules a repaint, and painting asks the model for its current values, so the
 * widget keeps no copy of the photo. Show and hide events tell the model when the widget appears
 * and disappears. The constructor with live services also follows the shared session; the other
 * leaves calling sessionChanged to its owner.
 */
#include "Ostrel/Design/ProfileAvatarWidget.h"

#include "Ostrel/Design/DesignAccessibility.h"

#include "OstrelKit/Auth/AuthClient.h"
#include "OstrelKit/Auth/ProfileAvatarViewSpec.h"
#include "Platform/Avatar/AvatarImage.h"

#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

namespace ostrel {

namespace {

// The part of `image` that fills `target` when scaled to cover it, centred.
QRectF fillSource(const QSize &image, const QSizeF &target)
{
    // The larger ratio makes the image cover the target, and the excess on the other axis is
    // cropped. A 200 by 100 image in a 50 by 50 target has scale 0.5 and yields its middle 100 by
    // 100, from x 50. The image needs a nonzero width and height, since both are divisors.
    const qreal scale = std::max(target.width() / image.width(), target.height() / image.height());
    const QSizeF source(target.width() / scale, target.height() / scale);
    return QRectF(QPointF((image.width() - source.width()) / 2, (image.height() - source.height()) / 2), source);
}

} // namespace

QVariant ProfileAvatarWidget::decodeThumbnail(const QByteArray &bytes)
{
    const QImage image = AvatarImage::thumbnail(bytes);
    // An invalid variant marks a failed decode; paintEvent reads it back as a null image and so
    // asks for a look without a photo.
    return image.isNull() ? QVariant() : QVariant::fromValue(image);
}

ProfileAvatarWidget::ProfileAvatarWidget(QWidget *parent)
    : ProfileAvatarWidget(ProfileAvatarModel::live(&ProfileAvatarWidget::decodeThumbnail), parent)
{
    connect(&AuthClient::shared(), &AuthClient::sessionGenerationChanged, this, [this] { sessionChanged(); });
}

ProfileAvatarWidget::ProfileAvatarWidget(ProfileAvatarModel::Services services, QWidget *parent)
    : QWidget(parent), m_model(std::move(services))
{
    // Decorative: a screen reader reads the name beside it, not an unlabelled image.
    DesignAccessibility::setDecorative(this);
    setFocusPolicy(Qt::NoFocus);
    // Outside the circle the parent shows through.
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
    // A copy taken now: a later change of the widget's own font does not reach the initials, only
    // setInitialsFont does.
    m_font = font();
    connect(&m_model, &ProfileAvatarModel::changed, this, qOverload<>(&QWidget::update));
}

void ProfileAvatarWidget::setInitialsFont(const QFont &font)
{
    m_font = font;
    update();
}

void ProfileAvatarWidget::setForegroundColor(const QColor &color)
{
    m_color = color;
    update();
}

void ProfileAvatarWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_model.appear();
}

void ProfileAvatarWidget::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_model.disappear();
}

void ProfileAvatarWidget::paintEvent(QPaintEvent *)
{
    const QVariant shown = m_model.shownImage();
    const QImage photo = shown.value<QImage>();
    const ProfileAvatarViewSpec spec = ProfileAvatarViewSpec::make(m_model.name(), !photo.isNull());

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF area = QRectF(rect());
    if (spec.clipToCircle) {
        QPainterPath circle;
        circle.addEllipse(area);
        painter.setClipPath(circle);
    }

    switch (spec.content) {
    case ProfileAvatarViewSpec::Content::Photo:
        painter.drawImage(area, photo, fillSource(photo.size(), area.size()));
        break;
    case ProfileAvatarViewSpec::Content::Initials:
        painter.setFont(m_font);
        painter.setPen(m_color);
        painter.drawText(area, Qt::AlignCenter, spec.initials);
        break;
    case ProfileAvatarViewSpec::Content::Icon:
        paintPersonIcon(painter, area);
        break;
    }
}

// The kit names the "person" asset but ships no icon files yet, so the figure is drawn: a head
// and the shoulders below it, in the foreground colour.
void ProfileAvatarWidget::paintPersonIcon(QPainter &painter, const QRectF &area) const
{
    const qreal side = std::min(area.width(), area.height());
    const QPointF centre = area.center();
    const qreal head = side * 0.18;
    // The stroke grows with the icon but stays at least 1 wide: side 40 gives 2.4, while side 10
    // would give 0.6 and gets 1.
    QPen pen(m_color, std::max<qreal>(1.0, side * 0.06), Qt::SolidLine, Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QPointF(centre.x(), centre.y() - side * 0.1), head, head);
    const QRectF shoulders(centre.x() - side * 0.3, centre.y() + side * 0.12, side * 0.6, side * 0.5);
    // Angles are in sixteenths of a degree, counter-clockwise from three o'clock: the arc runs
    // from 20 to 160 degrees, the upper arch of the ellipse.
    painter.drawArc(shoulders, 20 * 16, 140 * 16);
}

} // namespace ostrel

#include "moc_ProfileAvatarWidget.cpp"
