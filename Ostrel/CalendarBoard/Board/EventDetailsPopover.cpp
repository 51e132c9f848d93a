#include "Ostrel/CalendarBoard/Board/EventDetailsPopover.h"

#include "Ostrel/CalendarBoard/Board/TasksCalendarModel.h"
#include "Ostrel/CalendarBoard/Board/TasksCalendarView.h"
#include "Ostrel/CalendarBoard/Events/TaskCalendarEventDetails.h"
#include "Ostrel/Design/DesignAccessibility.h"
#include "Ostrel/Window/WindowEscapeDismissal.h"

#include <QtCore/QEvent>
#include <QtCore/QTimer>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHBoxLayout>

#include <algorithm>

namespace ostrel::calendar {

namespace {

constexpr int kCardMargin = 12;
constexpr int kCardPadding = 14;
constexpr int kCardRadius = 10;
constexpr int kArrowDepth = 8;
constexpr int kArrowHalf = 8;

class EventDetailsCard final : public QWidget {
public:
    enum class Arrow { none, leading, trailing };

    explicit EventDetailsCard(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("tasks.calendar.eventCard"));
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(kCardPadding, kCardPadding, kCardPadding, kCardPadding);
    }
    bool hasArrow() const { return m_arrow != Arrow::none; }
    void setArrow(Arrow arrow, int y)
    {
        m_arrowY = y;
        update();
        if (arrow == m_arrow)
            return;
        m_arrow = arrow;
        const int lead = kCardPadding + (arrow == Arrow::leading ? kArrowDepth : 0);
        const int trail = kCardPadding + (arrow == Arrow::trailing ? kArrowDepth : 0);
        layout()->setContentsMargins(lead, kCardPadding, trail, kCardPadding);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QRectF body = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        if (m_arrow == Arrow::leading)
            body.setLeft(body.left() + kArrowDepth);
        else if (m_arrow == Arrow::trailing)
            body.setRight(body.right() - kArrowDepth);
        QPainterPath shape;
        shape.addRoundedRect(body, kCardRadius, kCardRadius);
        if (m_arrow != Arrow::none) {
            const double edge = m_arrow == Arrow::leading ? body.left() : body.right();
            const double tip = m_arrow == Arrow::leading ? 0.5 : width() - 0.5;
            QPainterPath arrow;
            arrow.moveTo(edge, m_arrowY - kArrowHalf);
            arrow.lineTo(tip, m_arrowY);
            arrow.lineTo(edge, m_arrowY + kArrowHalf);
            arrow.closeSubpath();
            shape = shape.united(arrow);
        }
        painter.fillPath(shape, palette().color(QPalette::Window));
        painter.setPen(QPen(palette().color(QPalette::Mid), 1));
        painter.drawPath(shape);
    }

private:
    Arrow m_arrow = Arrow::none;
    int m_arrowY = 0;
};

// Gives the keyboard back to `back` once `sheet` hides (its own signals are cut as it goes).
class FocusBackAfter : public QObject {
public:
    FocusBackAfter(QWidget *sheet, QWidget *back) : QObject(back), m_back(back) { sheet->installEventFilter(this); }

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Hide) {
            if (m_back->isVisible())
                m_back->setFocus(Qt::PopupFocusReason);
            deleteLater();
        }
        return false;
    }

private:
    QWidget *m_back;
};

bool holds(const QWidget *container, const QWidget *widget)
{
    return container && widget && (widget == container || container->isAncestorOf(widget));
}

} // namespace

EventDetailsPopover::EventDetailsPopover(QWidget *host, TasksCalendarView *view)
    : QObject(host), m_host(host), m_view(view)
{
    m_host->installEventFilter(this);
    // The open card keeps beside its event as the calendar scrolls or is laid out again.
    connect(m_view, &TasksCalendarView::chosenEventMoved, this, &EventDetailsPopover::place);
    connect(&m_view->model(), &TasksCalendarModel::changed, this, &EventDetailsPopover::place);
}

void EventDetailsPopover::show(QWidget *details)
{
    QWidget *focus = QApplication::focusWidget();
    const bool focusInCard = holds(m_card, focus);
    close();
    if (focus && !focusInCard && focus->window() == m_host->window())
        m_returnFocus = focus;
    // Heard as the event's details, named by its title, when it takes the keyboard.
    if (auto *panel = qobject_cast<TaskCalendarEventDetails *>(details)) {
        DesignAccessibility::setRole(panel, QAccessible::Grouping);
        panel->setAccessibleName(panel->model().event().title);
    }
    auto *card = new EventDetailsCard(m_host);
    details->setParent(card);
    card->layout()->addWidget(details);
    card->installEventFilter(this);
    // Escape closes the details wherever the keyboard is in the window, as closing them does.
    auto *escape = new app::WindowEscapeDismissal(card);
    escape->setDismissEnabled(true);
    escape->setClose([panel = QPointer<QWidget>(details)] {
        if (auto *shown = qobject_cast<TaskCalendarEventDetails *>(panel.data()))
            shown->model().close();
    });
    m_card = card;
    place();
    card->show();
    card->raise();
    details->setFocus(Qt::PopupFocusReason);
}

void EventDetailsPopover::close()
{
    if (!m_card)
        return;
    QWidget *card = m_card;
    m_card = nullptr;
    for (auto *escape : card->findChildren<app::WindowEscapeDismissal *>())
        escape->setDismissEnabled(false);
    const bool hadFocus = holds(card, QApplication::focusWidget());
    // Nothing under the card takes the keyboard as it hides: what closed it may be about to open
    // a sheet (the editor), which must get the keyboard without the grid being read on the way.
    if (hadFocus)
        QApplication::focusWidget()->clearFocus();
    card->hide();
    // Its own callbacks may be on the stack.
    card->deleteLater();
    if (!hadFocus)
        return;
    // Once what closed the card has run: a sheet over the window keeps the keyboard, which comes
    // back here when the sheet goes; else the keyboard goes back where it was, unless something
    // took it meanwhile.
    QTimer::singleShot(0, this, [this, back = m_returnFocus] {
        QWidget *sheet = QApplication::activeModalWidget();
        if (sheet && sheet->window() != m_host->window()) {
            if (back)
                new FocusBackAfter(sheet, back);
            return;
        }
        if (!QApplication::focusWidget() && back && back->isVisible())
            back->setFocus(Qt::PopupFocusReason);
    });
}

void EventDetailsPopover::place()
{
    auto *card = static_cast<EventDetailsCard *>(m_card.data());
    if (!card)
        return;
    using Arrow = EventDetailsCard::Arrow;
    // Where the event is drawn now: the card follows it as the calendar scrolls.
    const QRect bounds = m_view->chosenEventBounds();
    const std::optional<QRect> anchor =
        bounds.isEmpty() ? std::nullopt : std::optional(QRect(m_host->mapFromGlobal(bounds.topLeft()), bounds.size()));
    // The arrow takes the same room on either side.
    QSize hint = card->sizeHint();
    if (anchor && !card->hasArrow())
        hint.rwidth() += kArrowDepth;
    const int hostWidth = m_host->width();
    const int hostHeight = m_host->height();
    const int width = std::min(hint.width(), std::max(0, hostWidth - 2 * kCardMargin));
    const int height = std::min(hint.height(), std::max(0, hostHeight - 2 * kCardMargin));
    const int lowest = std::max(kCardMargin, hostHeight - kCardMargin - height);
    const int rightmost = std::max(kCardMargin, hostWidth - kCardMargin - width);
    if (!anchor) {
        // Nothing drawn to point at (the event is not in the content shown): the top trailing corner.
        card->setArrow(Arrow::none, 0);
        card->setGeometry(rightmost, kCardMargin, width, height);
        return;
    }
    // Beside the event, after it where there is room, else before it, else on the roomier side.
    const QRect event = *anchor & m_host->rect();
    const int after = hostWidth - kCardMargin - event.right() - 1;
    const int before = event.left() - kCardMargin;
    const bool trailingSide = after >= width || (before < width && after >= before);
    const int x = std::clamp(trailingSide ? event.right() + 1 : event.left() - width, kCardMargin, rightmost);
    const int y = std::clamp(event.center().y() - height / 2, kCardMargin, lowest);
    const int arrowY = std::clamp(event.center().y() - y, kCardRadius + kArrowHalf,
                                  std::max(kCardRadius + kArrowHalf, height - kCardRadius - kArrowHalf));
    card->setArrow(trailingSide ? Arrow::leading : Arrow::trailing, arrowY);
    card->setGeometry(x, y, width, height);
}

bool EventDetailsPopover::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == m_host && event->type() == QEvent::Resize) || (watched == m_card && event->type() == QEvent::LayoutRequest))
        place();
    return QObject::eventFilter(watched, event);
}

} // namespace ostrel::calendar

#include "moc_EventDetailsPopover.cpp"
