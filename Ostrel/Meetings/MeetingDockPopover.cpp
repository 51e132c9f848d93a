/*
 * Hosts a card in a frameless popup placed against an anchor widget. An event filter on the card
 * keeps the two in step: hiding the card hides the popup, and a layout change places it again.
 * `dismissed` is emitted only for hides that did not start with the card.
 */
#include "Ostrel/Meetings/MeetingDockPopover.h"

#include "Ostrel/Design/AppSurface.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/SystemColors.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QScreen>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <utility>

namespace ostrel {

namespace {

constexpr int kAnchorGap = 6;
constexpr qreal kPopoverRadius = 10;

} // namespace

MeetingDockPopover::MeetingDockPopover(QWidget *card, QWidget *parent)
    : PopupWindow(Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint, parent), m_card(card)
{
    // The one-pixel margin leaves room for the border, and the fixed size constraint keeps the
    // window at the layout's size hint.
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(1, 1, 1, 1);
    v->setSizeConstraint(QLayout::SetFixedSize);
    card->setParent(this);
    v->addWidget(card);
    card->installEventFilter(this);
}

void MeetingDockPopover::usePopupSurface()
{
    if (m_popupSurface)
        return;
    m_popupSurface = true;
    AppSurface::applyPopup(this, AppSurface::PopupPainting::byPopup);
    update();
}

// QRect's bottom is its last row, hence the ones: an anchor on rows 100 to 119 puts the popup's
// top at 126, or its bottom at 93, with six rows free either way. When neither side fits, it stays
// below.
QRect MeetingDockPopover::placement(const QRect &anchorBounds, QSize size, const QRect &screen)
{
    QRect frame(QPoint(anchorBounds.left(), anchorBounds.bottom() + 1 + kAnchorGap), size);
    // Over the anchor when it does not fit under it and fits better above.
    if (frame.bottom() > screen.bottom() && anchorBounds.top() - kAnchorGap - size.height() >= screen.top())
        frame.moveBottom(anchorBounds.top() - 1 - kAnchorGap);
    if (frame.right() > screen.right())
        frame.moveRight(screen.right());
    // Checked after the right edge, so a popup wider than the screen keeps its left edge in view.
    if (frame.left() < screen.left())
        frame.moveLeft(screen.left());
    return frame;
}

void MeetingDockPopover::showAt(QWidget *anchor)
{
    m_anchor = anchor;
    // Asks whether the card itself was hidden, which works before the popup is shown.
    if (!m_card->isVisibleTo(this))
        return;
    prepareForm(anchor && anchor->screen() ? anchor->screen() : nullptr);
    place();
    show();
    raise();
}

void MeetingDockPopover::place()
{
    // Sized first, because the placement depends on the current size.
    adjustSize();
    if (!m_anchor)
        return;
    const QRect anchorBounds(m_anchor->mapToGlobal(QPoint(0, 0)), m_anchor->size());
    const QScreen *screen = m_anchor->screen();
    const QRect available = screen ? screen->availableGeometry() : QRect(anchorBounds.topLeft() - QPoint(10000, 10000), QSize(20000, 20000));
    setGeometry(placement(anchorBounds, size(), available));
}

bool MeetingDockPopover::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_card) {
        switch (event->type()) {
        case QEvent::HideToParent:
            // HideToParent comes only when the card is hidden explicitly, not when the popup
            // closes around it. `hide()` runs `hideEvent` before it returns, so the flag covers
            // just this hide.
            if (isVisible()) {
                m_quietHide = true;
                hide();
                m_quietHide = false;
            }
            break;
        // The filter runs before the card handles the event, so placing waits for the event loop
        // and checks visibility again.
        case QEvent::LayoutRequest:
            // A footer that changes (waiting, failed, an error) changes the card's height.
            if (isVisible())
                QMetaObject::invokeMethod(this, [this] { if (isVisible()) place(); }, Qt::QueuedConnection);
            break;
        default: break;
        }
    }
    return PopupWindow::eventFilter(watched, event);
}

void MeetingDockPopover::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = Environment::appearance(this);
    const qreal radius = translucentForm() ? kPopoverRadius : 0;
    QPainterPath shape;
    // The half-pixel inset centres the one-pixel border on the outermost pixels.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    if (m_popupSurface)
        AppSurface::paintPopup(p, shape, this);
    else
        p.fillPath(shape, SystemColors::color(SystemColor::windowBackground, appearance));
    p.setPen(QPen(SystemColors::color(SystemColor::separator, appearance), 1));
    p.drawPath(shape);
}

void MeetingDockPopover::hideEvent(QHideEvent *event)
{
    PopupWindow::hideEvent(event);
    if (!m_quietHide)
        Q_EMIT dismissed();
}

} // namespace ostrel

#include "moc_MeetingDockPopover.cpp"
