#include "Ostrel/Design/ScrollObservation.h"

#include "Ostrel/Design/Motion.h"

#include <QtCore/QEasingCurve>
#include <QtCore/QPropertyAnimation>
#include <QtGui/QKeyEvent>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QAbstractScrollArea>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QTextEdit>
#include <algorithm>

namespace ostrel {

namespace {

// The scroll area a widget scrolls with: the nearest one whose viewport holds it.
QAbstractScrollArea *scrollAreaOf(QWidget *widget)
{
    for (QWidget *w = widget; w; w = w->parentWidget()) {
        if (auto *area = qobject_cast<QAbstractScrollArea *>(w))
            return area;
    }
    return nullptr;
}

bool isScrollingKey(int key)
{
    switch (key) {
    case Qt::Key_Space:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        return true;
    default:
        return false;
    }
}

} // namespace

NativeScrollObserver::NativeScrollObserver(QAbstractScrollArea *area) : QObject(area), m_widget(area)
{
    m_settled.setSingleShot(true);
    m_settled.setInterval(kSettleMs);
    connect(&m_settled, &QTimer::timeout, this, &NativeScrollObserver::finishUserScroll);
    QScrollBar *bar = area->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, &NativeScrollObserver::scheduleSample);
    connect(bar, &QScrollBar::rangeChanged, this, &NativeScrollObserver::scheduleSample);
    // Dragging the scroll bar is the user's live scroll.
    connect(bar, &QScrollBar::sliderPressed, this, &NativeScrollObserver::beginUserScroll);
    connect(bar, &QScrollBar::sliderReleased, this, &NativeScrollObserver::finishUserScroll);
    qApp->installEventFilter(this);
    scheduleSample();
}

QAbstractScrollArea *NativeScrollObserver::area() const
{
    // A checked cast: while the area is being destroyed it is no longer a scroll area.
    return qobject_cast<QAbstractScrollArea *>(m_widget.data());
}

NativeScrollObserver::~NativeScrollObserver()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

void NativeScrollObserver::updateConfiguration(Configuration configuration)
{
    if (configuration.identity != m_configuration.identity)
        m_lastGeometry.reset();
    m_configuration = std::move(configuration);
    if (!m_configuration.active) {
        m_settled.stop();
        m_userScrolling = false;
    }
    scheduleSample();
}

void NativeScrollObserver::scheduleSample()
{
    if (m_samplePending || !area())
        return;
    m_samplePending = true;
    QTimer::singleShot(0, this, &NativeScrollObserver::takeSample);
}

void NativeScrollObserver::takeSample()
{
    m_samplePending = false;
    // A view that is not on screen has no size to scroll in yet.
    if (!area() || !area()->isVisible() || !m_configuration.active)
        return;
    applyScrollRequest();
    emitViewport();
}

ScrollViewport NativeScrollObserver::viewport() const
{
    const QScrollBar *bar = area()->verticalScrollBar();
    const double viewportHeight = area()->viewport()->height();
    ScrollViewport v;
    // The bar's range is content minus viewport, in its own units; its page step is the viewport.
    const double page = bar->pageStep() > 0 ? bar->pageStep() : viewportHeight;
    v.contentHeight = bar->maximum() - bar->minimum() + page;
    v.offset = bar->value() - bar->minimum();
    v.visibleBottom = v.offset + page;
    v.viewportHeight = viewportHeight;
    return v;
}

void NativeScrollObserver::applyScrollRequest()
{
    const std::optional<AppScrollRequest> &request = m_configuration.request;
    if (!request || m_appliedRequest == request->id)
        return;
    // Without a size or content the request waits for a later sample.
    const ScrollViewport v = viewport();
    if (v.viewportHeight <= 0 || v.contentHeight <= 0)
        return;
    m_appliedRequest = request->id;
    QScrollBar *bar = area()->verticalScrollBar();
    const int maxOffset = std::max(0, bar->maximum() - bar->minimum());
    int target = maxOffset;
    if (const auto *offset = std::get_if<AppScrollRequest::Offset>(&request->destination))
        target = int(std::clamp(offset->y, 0.0, double(maxOffset)));
    target += bar->minimum();
    if (m_animation)
        m_animation->stop();
    // Already there: nothing to animate. A follower asks for the end on every change of what it
    // follows, mostly while already at the end, and an animation would tick for nothing.
    if (request->duration > 0 && target != bar->value()) {
        m_animatingRequest = request->id;
        auto *animation = new QPropertyAnimation(bar, "value", this);
        animation->setDuration(int(request->duration * 1000));
        animation->setEasingCurve(Motion::easeInEaseOut());
        animation->setStartValue(bar->value());
        animation->setEndValue(target);
        const QUuid id = request->id;
        connect(animation, &QPropertyAnimation::finished, this, [this, id] {
            if (m_animatingRequest == id) {
                m_animatingRequest.reset();
                scheduleSample();
            }
        });
        m_animation = animation;
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    } else {
        m_animatingRequest.reset();
        bar->setValue(target);
    }
}

void NativeScrollObserver::emitViewport()
{
    if (!m_configuration.active || !area())
        return;
    const ScrollViewport current = viewport();
    if (m_lastGeometry == current)
        return;
    const ScrollViewport previous = m_lastGeometry.value_or(current);
    m_lastGeometry = current;
    m_configuration.geometry(previous, current, m_userScrolling && !m_animatingRequest);
}

void NativeScrollObserver::beginUserScroll()
{
    if (!m_configuration.active)
        return;
    if (m_animatingRequest) {
        // Stops where it is; its completion then finds another request (none) and does nothing.
        m_animatingRequest.reset();
        if (m_animation)
            m_animation->stop();
    }
    if (!m_userScrolling) {
        m_userScrolling = true;
        m_configuration.scrolling(true);
    }
}

void NativeScrollObserver::finishUserScroll()
{
    if (!m_userScrolling)
        return;
    emitViewport();
    m_userScrolling = false;
    m_configuration.scrolling(false);
}

bool NativeScrollObserver::eventFilter(QObject *watched, QEvent *event)
{
    // Every object of the main thread passes here: the event is looked at before its receiver.
    if (event->type() == QEvent::Show && watched == m_widget.data()) {
        // Back on screen: what was asked while it was hidden is carried out now.
        scheduleSample();
        return false;
    }
    if (event->type() == QEvent::Hide && watched == m_widget.data()) {
        // A view that goes away mid-scroll may never see the end of it (a held scroll bar's
        // release goes elsewhere): its scrolling ends here, said once.
        if (m_userScrolling) {
            m_settled.stop();
            m_userScrolling = false;
            m_configuration.scrolling(false);
        }
        // Taken off the page (not a minimised window): shown again, it starts afresh and carries
        // out the current request once more.
        if (!event->spontaneous()) {
            m_appliedRequest.reset();
            m_lastGeometry.reset();
            m_animatingRequest.reset();
            if (m_animation)
                m_animation->stop();
        }
        return false;
    }
    if (event->type() == QEvent::Resize && area() && watched == area()->viewport()) {
        // A content that fits keeps the bar's range at zero, which then says nothing of the resize.
        scheduleSample();
        return false;
    }
    if (event->type() != QEvent::Wheel && event->type() != QEvent::KeyPress)
        return false;
    QAbstractScrollArea *observed = area();
    if (!observed || !m_configuration.active || !watched->isWidgetType())
        return false;
    auto *widget = static_cast<QWidget *>(watched);
    bool qualifies = false;
    if (event->type() == QEvent::Wheel) {
        // Counted once, at the widget under the pointer, and only when no inner scroll area
        // sits between it and this one.
        const auto *wheel = static_cast<QWheelEvent *>(event);
        QWidget *window = widget->window();
        if (window != observed->window())
            return false;
        QWidget *under = window->childAt(window->mapFromGlobal(wheel->globalPosition().toPoint()));
        if (!under)
            under = window;
        qualifies = widget == under && scrollAreaOf(under) == observed;
    } else if (event->type() == QEvent::KeyPress) {
        QWidget *focus = QApplication::focusWidget();
        qualifies = widget == focus && focus && isScrollingKey(static_cast<QKeyEvent *>(event)->key())
                    && (focus == observed || observed->isAncestorOf(focus)) && !qobject_cast<QLineEdit *>(focus)
                    && !(focus != observed && (qobject_cast<QTextEdit *>(focus) || qobject_cast<QPlainTextEdit *>(focus)));
    }
    if (qualifies) {
        beginUserScroll();
        m_settled.start();
        scheduleSample();
    }
    return false;
}

AppScrollObservation::AppScrollObservation(QAbstractScrollArea *area, NativeScrollObserver::Geometry geometry,
                                           NativeScrollObserver::Scrolling scrolling)
    : QObject(area), m_observer(new NativeScrollObserver(area)), m_geometry(std::move(geometry)),
      m_scrolling(std::move(scrolling))
{
    apply();
}

AppScrollObservation::~AppScrollObservation()
{
    if (m_userScrolling && m_scrolling)
        m_scrolling(false);
}

void AppScrollObservation::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    apply();
    if (!active && m_userScrolling) {
        m_userScrolling = false;
        m_scrolling(false);
    }
}

void AppScrollObservation::setIdentity(std::optional<QString> identity)
{
    m_identity = std::move(identity);
    apply();
}

void AppScrollObservation::apply()
{
    NativeScrollObserver::Configuration c;
    c.active = m_active;
    c.identity = m_identity;
    c.geometry = m_geometry;
    QPointer<AppScrollObservation> self(this);
    c.scrolling = [self](bool scrolling) {
        if (!self)
            return;
        self->m_userScrolling = scrolling;
        self->m_scrolling(scrolling);
    };
    m_observer->updateConfiguration(std::move(c));
}

} // namespace ostrel

#include "moc_ScrollObservation.cpp"
