#include "Ostrel/TranscriptViews/LiveTranscriptScrollView.h"

#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Transcript/LiveTranscriptState.h"

#include <QtCore/QVariantAnimation>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QGraphicsDropShadowEffect>
#include <QtWidgets/QScrollBar>

#include <utility>
#include "OstrelKit/Strings/TextLookup.h"

namespace ostrel::transcript {

// --- LiveTranscriptLatestButton ----------------------------------------------------------------

LiveTranscriptLatestButton::LiveTranscriptLatestButton(QWidget *parent) : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("ostrel.meeting.live-transcript.latest"));
    setToolTip(Strings::TextLookup::localizedText("Show latest speech"));
    setAccessibleName(Strings::TextLookup::localizedText("Show latest speech"));
    setFixedSize(36, 36);
    setCursor(Qt::PointingHandCursor);
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(QColor(0, 0, 0, 46));
    shadow->setBlurRadius(12);
    shadow->setOffset(0, 2);
    setGraphicsEffect(shadow);
    m_settle = new QVariantAnimation(this);
    m_settle->setDuration(360);
    m_settle->setEasingCurve(QEasingCurve::OutBack);
    connect(m_settle, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_arrowOffset = value.toDouble();
        update();
    });
    m_fade = new MotionProgress(this);
    connect(m_fade, &MotionProgress::settled, this, [this](double value) {
        if (value <= 0)
            hide();
    });
}

void LiveTranscriptLatestButton::setShown(bool shown)
{
    // A fading-out button takes no clicks: what lies under it gets them.
    setAttribute(Qt::WA_TransparentForMouseEvents, !shown);
    if (shown && isHidden()) {
        show();
        raise();
    }
    m_fade->moveTo(shown ? 1 : 0, Motion::easeOut(kFadeMs), !m_reduceMotion);
}

void LiveTranscriptLatestButton::showEvent(QShowEvent *event)
{
    QAbstractButton::showEvent(event);
    m_settle->stop();
    m_arrowOffset = 0;
    if (m_reduceMotion)
        return;
    m_arrowOffset = -3;
    m_settle->setStartValue(-3.0);
    m_settle->setEndValue(0.0);
    // Settles just after the button has appeared.
    QTimer::singleShot(0, m_settle, [animation = m_settle] { animation->start(); });
}

bool LiveTranscriptLatestButton::hitButton(const QPoint &pos) const
{
    const QPointF centre = QRectF(rect()).center();
    const QPointF d = QPointF(pos) - centre;
    return d.x() * d.x() + d.y() * d.y() <= 18.0 * 18.0;
}

void LiveTranscriptLatestButton::paintEvent(QPaintEvent *)
{
    const Appearance a = AppearanceMonitor::shared().current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The shadow effect draws from these pixels, so it fades with them.
    painter.setOpacity(m_fade->value());
    QPainterPath circle;
    circle.addEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    QColor fill = SystemColors::color(SystemColor::textBackground, a);
    if (isDown())
        fill = fill.darker(a.dark ? 80 : 110);
    else if (underMouse())
        fill = fill.darker(a.dark ? 90 : 104);
    painter.fillPath(circle, fill);
    painter.setPen(QPen(SystemColors::color(SystemColor::separator, a), 1));
    painter.drawPath(circle);
    const int side = 16;
    const QPixmap arrow = Icons::pixmap(QStringLiteral("arrow.down"), side, SystemColors::color(SystemColor::label, a), false,
                                        devicePixelRatioF());
    painter.drawPixmap(QPointF((width() - side) / 2.0, (height() - side) / 2.0 + m_arrowOffset), arrow);
}

namespace {

// The same brush without an alpha channel when its picture has no see-through pixel (else the
// brush itself).
QBrush opaqueCopy(const QBrush &brush)
{
    if (brush.style() != Qt::TexturePattern)
        return brush;
    const QImage image = brush.textureImage();
    if (image.isNull() || !image.hasAlphaChannel())
        return brush;
    // Premultiplied or not, the alpha is the same byte: no copy to look at it.
    const bool direct = image.format() == QImage::Format_ARGB32 || image.format() == QImage::Format_ARGB32_Premultiplied;
    const QImage argb = direct ? image : image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            if (qAlpha(line[x]) != 255)
                return brush;
    }
    QBrush opaque(argb.convertToFormat(QImage::Format_RGB32));
    opaque.setColor(brush.color());
    return opaque;
}

} // namespace

// --- LiveTranscriptScrollView ------------------------------------------------------------------

LiveTranscriptScrollView::LiveTranscriptScrollView(QWidget *parent) : QScrollArea(parent)
{
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_latest = new LiveTranscriptLatestButton(this);
    m_latest->hide();
    connect(m_latest, &QAbstractButton::clicked, &m_follower, &LiveTranscriptScrollFollower::pressLatest);

    // The observer reports the geometry and the reader's own scrolling, and carries out the
    // follower's scrolls to the end.
    m_observer = new NativeScrollObserver(this);
    configureObserver();

    connect(&m_follower, &LiveTranscriptScrollFollower::scrollToEnd, this, &LiveTranscriptScrollView::scrollToEnd);
    connect(&m_follower, &LiveTranscriptScrollFollower::followingChanged, this, [this] {
        if (m_follower.showsLatestButton() != m_latest->isShown())
            m_latest->setShown(m_follower.showsLatestButton());
    });
    m_follower.setReduceMotion(AppearanceMonitor::shared().current().reduceMotion);
    m_latest->setReduceMotion(AppearanceMonitor::shared().current().reduceMotion);
    keepPaneOpaque();
}

void LiveTranscriptScrollView::changeEvent(QEvent *event)
{
    QScrollArea::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        keepPaneOpaque();
}

void LiveTranscriptScrollView::keepPaneOpaque()
{
    // The meeting page hands its surface down as a picture in a format with alpha, every pixel
    // opaque: the pane filled with it counts as see-through, and each step of a follow scroll
    // repaints the whole viewport. The same picture without alpha shows the same and lets the
    // scroll move the painted pixels, repainting only the strip it uncovers.
    QPalette own = viewport()->palette();
    const QBrush window = opaqueCopy(palette().brush(QPalette::Window));
    if (own.brush(QPalette::Window) == window && viewport()->testAttribute(Qt::WA_SetPalette))
        return;
    own.setBrush(QPalette::Window, window);
    viewport()->setPalette(own);
}

void LiveTranscriptScrollView::configureObserver()
{
    NativeScrollObserver::Configuration c;
    c.active = m_active;
    c.identity = m_contextID;
    c.request = m_request;
    c.geometry = [this](const ScrollViewport &previous, const ScrollViewport &current, bool byUser) {
        const auto geometry = [](const ScrollViewport &v) {
            return ScrollGeometry{v.contentHeight, v.visibleBottom, v.offset, v.viewportHeight};
        };
        m_follower.geometryChanged(geometry(previous), geometry(current), byUser);
    };
    c.scrolling = [this](bool scrolling) { m_follower.userScrollingChanged(scrolling); };
    m_observer->updateConfiguration(std::move(c));
}

void LiveTranscriptScrollView::setReduceMotion(bool reduceMotion)
{
    m_follower.setReduceMotion(reduceMotion);
    m_latest->setReduceMotion(reduceMotion);
}

void LiveTranscriptScrollView::follow(LiveTranscriptState *state, const std::optional<QString> &contextID)
{
    disconnect(m_stateConnection);
    m_state = state;
    m_follower.setContextID(contextID);
    m_contextID = contextID;
    if (state)
        m_stateConnection = connect(state, &LiveTranscriptState::changed, this, &LiveTranscriptScrollView::followState);
    followState();
    configureObserver();
}

void LiveTranscriptScrollView::followState()
{
    const bool active = m_state && isOngoing(m_state->presentation());
    if (m_state)
        m_follower.setRevision(m_state->displayRevision());
    if (active != m_active) {
        m_active = active;
        const bool wasScrolling = m_observer->userScrolling();
        m_follower.setActive(active);
        configureObserver();
        // Turned off during the reader's scroll: the scroll has ended for the follower.
        if (!active && wasScrolling)
            m_follower.userScrollingChanged(false);
    }
}

bool LiveTranscriptScrollView::isAtEnd() const
{
    const QScrollBar *bar = verticalScrollBar();
    return bar->value() >= bar->maximum() - 1;
}

void LiveTranscriptScrollView::scrollToEnd(double seconds)
{
    m_request = AppScrollRequest::toBottom(std::max(0.0, seconds));
    configureObserver();
}

void LiveTranscriptScrollView::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    placeButton();
}

void LiveTranscriptScrollView::placeButton()
{
    const QRect area = viewport()->geometry();
    m_latest->move(area.center().x() - m_latest->width() / 2, area.y() + area.height() - kButtonLift - m_latest->height());
}

} // namespace ostrel::transcript

#include "moc_LiveTranscriptScrollView.cpp"
