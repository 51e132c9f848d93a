#include "Ostrel/Meetings/MeetingReviewLayout.h"
#include "Ostrel/Design/Spacing.h"

#include "Ostrel/Meetings/MeetingQuestionDock.h"
#include "Ostrel/Design/AppSurfaces.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <QtCore/QEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace ostrel {

MeetingReviewLayout::MeetingReviewLayout(QWidget *toolbar, QWidget *document, QWidget *companion, QWidget *parent)
    : QWidget(parent), m_toolbar(toolbar), m_document(document), m_companion(companion)
{
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(Spacing::flush);
    stack->setSpacing(Spacing::none);
    // The toolbar gets the page's full width, not the column's.
    stack->addWidget(m_toolbar);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("meetings.review.scroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // Tab goes to the controls in the column; the area is no stop of its own, whatever the style.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setWidgetResizable(true);
    m_scroll->viewport()->setAutoFillBackground(false);
    auto *column = new QWidget(m_scroll);
    column->setAutoFillBackground(false);
    auto *centre = new QHBoxLayout(column);
    centre->setContentsMargins(kHorizontalPadding, kTopPadding, kHorizontalPadding, kBottomPadding);
    centre->setSpacing(Spacing::none);
    m_document->setParent(column);
    centre->addWidget(m_document, 1, Qt::AlignHCenter);
    m_scroll->setWidget(column);
    // The scroll area fills the widget it is given; the page's surface shows through it.
    column->setAutoFillBackground(false);
    // The column follows the viewport: 660 points at most, 28 in from each side below that.
    m_scroll->viewport()->installEventFilter(this);
    stack->addWidget(m_scroll, 1);
    if (m_companion) {
        m_companion->setParent(this);
        m_companion->installEventFilter(this);
        m_companion->raise();
        if (auto *dock = qobject_cast<MeetingQuestionDock *>(m_companion))
            connect(dock, &MeetingQuestionDock::frameChanged, this, &MeetingReviewLayout::placeCompanion);
    }
    setNotesMode(true);
}

int MeetingReviewLayout::documentWidth(int available)
{
    return std::clamp(available - 2 * kHorizontalPadding, 0, kMaxWidth);
}

void MeetingReviewLayout::setNotesMode(bool notesMode)
{
    m_notesMode = notesMode;
    const Qt::ScrollBarPolicy policy = notesMode ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
    m_scroll->setVerticalScrollBarPolicy(policy);
    m_scroll->setHorizontalScrollBarPolicy(policy);
}

void MeetingReviewLayout::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeCompanion();
    handSurface();
}

void MeetingReviewLayout::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        handSurface();
}

QImage MeetingReviewLayout::surfacePicture() const
{
    return AppSurfaces::wholeContentFill(this);
}

void MeetingReviewLayout::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QPainterPath shape;
    shape.addRect(QRectF(rect()));
    AppSurfaces::paintFill(painter, shape, this, AppSurfaceRole::content, Environment::colorIdentity(this));
}

void MeetingReviewLayout::handSurface()
{
    // What the column holds takes the page's surface as its window: the web editors draw it as
    // their own background (they cannot be see-through), so they sit on the page seamlessly.
    QWidget *viewport = m_scroll->viewport();
    if (size().isEmpty() || viewport->size().isEmpty())
        return;
    const QImage whole = surfacePicture();
    const qreal ratio = whole.devicePixelRatio();
    const QRect area(viewport->mapTo(this, QPoint(0, 0)), viewport->size());
    QImage behind((QSizeF(area.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    behind.setDevicePixelRatio(ratio);
    QColor surface = whole.pixelColor((QPointF(area.center()) * ratio).toPoint());
    surface.setAlpha(255);
    behind.fill(surface);
    {
        QPainter painter(&behind);
        painter.drawImage(QPointF(-area.topLeft()), whole);
    }
    QImage flat(behind.size(), behind.format());
    flat.setDevicePixelRatio(ratio);
    flat.fill(surface);
    QBrush window(surface);
    if (behind != flat) {
        window = QBrush(behind);
        window.setColor(surface);
    }
    QPalette palette = viewport->palette();
    const QBrush now = palette.brush(QPalette::Window);
    if (viewport->testAttribute(Qt::WA_SetPalette) && now.color() == surface && now.style() == window.style()
        && (window.style() != Qt::TexturePattern || now.textureImage() == behind))
        return;
    palette.setBrush(QPalette::Window, window);
    viewport->setPalette(palette);
}

bool MeetingReviewLayout::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize) {
        m_document->setFixedWidth(documentWidth(m_scroll->viewport()->width()));
        handSurface();
    }
    if (watched == m_companion
        && (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show || event->type() == QEvent::Hide))
        placeCompanion();
    return QWidget::eventFilter(watched, event);
}

void MeetingReviewLayout::placeCompanion()
{
    if (!m_companion)
        return;
    // The question dock sizes itself from the space under the toolbar.
    if (auto *dock = qobject_cast<MeetingQuestionDock *>(m_companion)) {
        const QRect space = m_scroll->geometry();
        dock->place(dock->frameInSpace(space.size()).translated(space.topLeft()));
        dock->raise();
        return;
    }
    // Over the bottom edge, centred: at least the reading column's width, at most the page's.
    const int page = width();
    const int width = std::min(std::max(m_companion->sizeHint().width(), documentWidth(page) + 2 * kHorizontalPadding), page);
    int height = m_companion->hasHeightForWidth() ? m_companion->heightForWidth(width) : m_companion->sizeHint().height();
    height = std::clamp(height, m_companion->minimumHeight(), std::min(m_companion->maximumHeight(), this->height()));
    m_companion->setGeometry((page - width) / 2, this->height() - height, width, height);
    m_companion->raise();
}

} // namespace ostrel

#include "moc_MeetingReviewLayout.cpp"
