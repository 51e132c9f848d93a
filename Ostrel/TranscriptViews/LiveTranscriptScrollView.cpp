#include "Ostrel/TranscriptViews/LiveTranscriptScrollView.h"

#include "Ostrel/Design/FocusRing.h"

#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/ButtonStyles.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Transcript/LiveTranscriptState.h"

#include <QtCore/QVariantAnimation>
#include <QtGui/QImage>
#include <QtGui/QPaintEvent>
#include <QtGui/QPainter>
#include <QtGui/QRegion>
#include <QtGui/QPainterPath>
#include <QtWidgets/QGraphicsDropShadowEffect>

#include <QtWidgets/QApplication>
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

namespace {
ButtonState latestButtonState(const QAbstractButton &button, const Appearance &appearance)
{
    ButtonState state;
    state.enabled = button.isEnabled();
    state.pressed = button.isDown();
    state.hovered = button.underMouse();
    state.windowInactive = button.window() && button.window()->isVisible() && !button.window()->isActiveWindow() &&
                           QApplication::platformName() != QStringLiteral("offscreen");
    state.appearance = appearance;
    return state;
}
} // namespace

void LiveTranscriptLatestButton::paintEvent(QPaintEvent *)
{
    const Appearance a = AppearanceMonitor::shared().current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The shadow effect draws from these pixels, so it fades with them.
    painter.setOpacity(m_fade->value());
    QPainterPath circle;
    circle.addEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    // The shared subtle solid look (soft fill, hairline, hover and press levels) over the text background.
    const ButtonSpec spec = ButtonStyles::subtleSolid({}, latestButtonState(*this, a));
    painter.fillPath(circle, SystemColors::color(SystemColor::textBackground, a));
    painter.fillPath(circle, spec.fill);
    if (spec.border && spec.borderWidth > 0) {
        painter.setPen(QPen(*spec.border, spec.borderWidth));
        painter.drawPath(circle);
    }
    const int side = 16;
    const QPixmap arrow = Icons::pixmap(QStringLiteral("arrow.down"), side,
                                        spec.foreground.value_or(SystemColors::color(SystemColor::label, a)), false, devicePixelRatioF());
    painter.drawPixmap(QPointF((width() - side) / 2.0, (height() - side) / 2.0 + m_arrowOffset), arrow);
    // Reached with Tab, it shows where the keys are, as every control does.
    if (hasFocus())
        FocusRing::paint(painter, this, QRectF(rect()), width() / 2.0);
}

namespace {

// The picture without an alpha channel, or a null image when it has a see-through pixel.
QImage opaquePicture(const QImage &image)
{
    if (image.isNull() || !image.hasAlphaChannel())
        return image;
    // Premultiplied or not, the alpha is the same byte: no copy to look at it.
    const bool direct = image.format() == QImage::Format_ARGB32 || image.format() == QImage::Format_ARGB32_Premultiplied;
    const QImage argb = direct ? image : image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            if (qAlpha(line[x]) != 255)
                return {};
    }
    return argb.convertToFormat(QImage::Format_RGB32);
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
    applyReduceMotion(AppearanceMonitor::shared().current().reduceMotion);
    // The desktop's setting can change during a meeting: the next scroll and button follow it.
    connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, this, [this] {
        if (!m_reduceMotionOverride)
            applyReduceMotion(AppearanceMonitor::shared().current().reduceMotion);
    });
    matchSurface();
}

void LiveTranscriptScrollView::setWidget(QWidget *widget)
{
    QScrollArea::setWidget(widget);
    matchSurface();
}

void LiveTranscriptScrollView::changeEvent(QEvent *event)
{
    QScrollArea::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        matchSurface();
}

void LiveTranscriptScrollView::matchSurface()
{
    // The page hands its surface down as the window brush. A plain colour fills the pane, so a
    // step of a follow scroll moves the painted pixels and repaints only the strip it uncovers.
    // A picture filled into the pane would start at the pane's corner, repeat down the
    // transcript and scroll with it: the viewport paints it instead, fixed where the page has it,
    // and the text moves over it (each step repaints the viewport: one copy of the picture and
    // the visible text). A see-through surface is left to the page under it.
    const QBrush surface = palette().brush(QPalette::Window);
    const bool picture = surface.style() == Qt::TexturePattern;
    if (!picture) {
        m_picture = QImage();
        m_givenPicture = 0;
    } else if (const QImage given = surface.textureImage(); given.cacheKey() != m_givenPicture) {
        m_givenPicture = given.cacheKey();
        m_picture = opaquePicture(given);
    }
    const bool flat = !picture && surface.isOpaque();
    viewport()->setAutoFillBackground(flat);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent, !m_picture.isNull());
    if (QWidget *pane = widget())
        pane->setAutoFillBackground(flat);
    viewport()->update();
}

QPoint LiveTranscriptScrollView::pictureOffset() const
{
    const QBrush surface = palette().brush(QPalette::Window);
    const QWidget *owner = this;
    while (owner->parentWidget() && !owner->isWindow() && owner->parentWidget()->palette().brush(QPalette::Window) == surface)
        owner = owner->parentWidget();
    return viewport()->mapTo(owner, QPoint(0, 0));
}

void LiveTranscriptScrollView::paintEvent(QPaintEvent *event)
{
    if (m_picture.isNull())
        return;
    QPainter painter(viewport());
    const QRect dirty = event->rect();
    const QPoint offset = pictureOffset();
    const qreal ratio = m_picture.devicePixelRatio();
    const QRectF placed(QPointF(-offset), m_picture.deviceIndependentSize());
    // Past the picture's edge (a column scrolled beyond the page's), the surface's colour.
    QColor colour = palette().color(QPalette::Window);
    colour.setAlpha(255);
    for (const QRect &r : QRegion(dirty).subtracted(QRegion(placed.toAlignedRect())))
        painter.fillRect(r, colour);
    const QRectF shown = placed.intersected(QRectF(dirty));
    if (!shown.isEmpty())
        painter.drawImage(shown, m_picture, QRectF((shown.topLeft() + QPointF(offset)) * ratio, shown.size() * ratio));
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
    m_reduceMotionOverride = reduceMotion;
    applyReduceMotion(reduceMotion);
}

void LiveTranscriptScrollView::applyReduceMotion(bool reduceMotion)
{
    m_follower.setReduceMotion(reduceMotion);
    m_latest->setReduceMotion(reduceMotion);
}

void LiveTranscriptScrollView::follow(LiveTranscriptState *state, const std::optional<QString> &contextID)
{
    disconnect(m_stateConnection);
    m_state = state;
    // Another capture: a scroll still waiting was for the one before.
    if (contextID != m_contextID)
        m_request.reset();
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
