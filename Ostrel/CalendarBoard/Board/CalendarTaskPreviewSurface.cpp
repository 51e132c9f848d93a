#include "Ostrel/CalendarBoard/Board/CalendarTaskPreviewSurface.h"

#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/DesignAccessibility.h"
#include "Ostrel/Design/RowTitle.h"

#include <QtCore/QEvent>
#include <QtGui/QPixmap>
#include <QtWidgets/QGraphicsDropShadowEffect>
#include <QtWidgets/QLabel>

#include <algorithm>

namespace ostrel::calendar {

int CalendarTaskPreviewSurface::cardWidth(int pageWidth)
{
    return std::min(std::max(pageWidth - 24, 120), 320);
}

std::optional<QRect> CalendarTaskPreviewSurface::cardFrame(const QRect &bounds, QPoint pointer)
{
    if (!bounds.contains(pointer))
        return std::nullopt;
    const int width = cardWidth(bounds.width());
    // Upper-left corner 12 points right of and below the pointer, then kept inside; on a page
    // narrower or lower than the card its right and top edges stay in sight.
    int x = pointer.x() + 12;
    int y = pointer.y() + 12;
    x = std::max(x, bounds.x());
    x = std::min(x, bounds.x() + bounds.width() - width);
    y = std::min(y, bounds.y() + bounds.height() - cardHeight);
    y = std::max(y, bounds.y());
    return QRect(x, y, width, cardHeight);
}

CalendarTaskPreviewSurface::CalendarTaskPreviewSurface(QWidget *page) : QWidget(page)
{
    setObjectName(QStringLiteral("calendar.tasks.dragPreview"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    m_imageView = new QLabel(this);
    m_imageView->setObjectName(QStringLiteral("calendar.tasks.dragCard"));
    m_imageView->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_imageView->setScaledContents(false);
    m_imageView->hide();
    // The shadow makes the card float: black at 0.28, 3 points down, softened as a 6-point blur
    // radius is elsewhere (a Gaussian of 3 points, half the radius). Qt's radius is the whole
    // reach of its blur, about 4.5 times that Gaussian's deviation: 14 draws the same edge.
    auto *shadow = new QGraphicsDropShadowEffect(m_imageView);
    shadow->setColor(QColor(0, 0, 0, int(0.28 * 255)));
    shadow->setBlurRadius(14);
    shadow->setOffset(0, 3);
    m_imageView->setGraphicsEffect(shadow);
    // The card only echoes the pointer's drag: assistive technology reads the row and the drop.
    DesignAccessibility::setDecorative(this);
    DesignAccessibility::setDecorative(m_imageView);
    m_makeImage = [](const QString &title, QSize size, const Appearance &appearance) {
        return renderAppearanceImage(title, appearance, size.width(), size.height());
    };
    if (page) {
        page->installEventFilter(this);
        setGeometry(page->rect());
    }
    connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, this, &CalendarTaskPreviewSurface::relayout);
    raise();
    show();
}

void CalendarTaskPreviewSurface::setTitle(std::optional<QString> title)
{
    m_title = std::move(title);
    relayout();
}

void CalendarTaskPreviewSurface::setScreenPoint(std::optional<QPoint> point)
{
    m_screenPoint = point;
    relayout();
}

void CalendarTaskPreviewSurface::setMakeImage(MakeImage makeImage)
{
    m_makeImage = std::move(makeImage);
    m_imageKey.clear();
    relayout();
}

bool CalendarTaskPreviewSurface::cardVisible() const { return !m_imageView->isHidden(); }

QRect CalendarTaskPreviewSurface::cardGeometry() const { return m_imageView->geometry(); }

bool CalendarTaskPreviewSurface::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget()) {
        if (event->type() == QEvent::Resize) {
            setGeometry(parentWidget()->rect());
            relayout();
        } else if (event->type() == QEvent::ChildAdded) {
            // Stays above whatever the page adds later.
            raise();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CalendarTaskPreviewSurface::relayout()
{
    if (!m_title || !m_screenPoint) {
        m_imageView->hide();
        return;
    }
    const std::optional<QRect> frame = cardFrame(rect(), mapFromGlobal(*m_screenPoint));
    if (!frame) {
        m_imageView->hide();
        return;
    }
    const Appearance appearance = Environment::appearance(this);
    const QString key = *m_title + QLatin1Char('|') + QString::number(double(frame->width()), 'f', 1) + QLatin1Char('|') + appearance.name();
    if (key != m_imageKey) {
        m_imageKey = key;
        const QImage image = m_makeImage ? m_makeImage(*m_title, frame->size(), appearance) : QImage();
        m_imageView->setPixmap(image.isNull() ? QPixmap() : QPixmap::fromImage(image));
        ++m_imagesDrawn;
    }
    m_imageView->setGeometry(*frame);
    raise();
    m_imageView->show();
}

} // namespace ostrel::calendar

#include "moc_CalendarTaskPreviewSurface.cpp"
