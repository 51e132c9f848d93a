/*
 * Lays out and paints a clickable row by hand on top of QAbstractButton, which supplies the click,
 * pressed and focus behaviour. sizeHint() and paintEvent() share the constants and fonts below, so
 * a change to the spacing or order of parts in one must be made in the other. Painting places the
 * arrow and count from the right edge and leaves the title what remains, shortened with an
 * ellipsis if needed.
 */
#include "Ostrel/Import/ImportDestinationButton.h"

#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/ContrastForeground.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/FocusRing.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/RowChrome.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/Typography.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

namespace ostrel {

// Names of their own: the folder is compiled as one unit.
namespace {

constexpr int kDestPadH = 12;
constexpr int kDestPadV = 14;
constexpr int kDestGap = 12;
constexpr int kDestIcon = 13;
constexpr double kDestRadius = 8;

QFont destinationTitleFont() { return Typography::font(Typography::pointSize(ContrastTextStyle::body), QFont::Normal); }
QFont destinationCountFont() { return Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Normal)); }

} // namespace


ImportDestinationButton::ImportDestinationButton(const QString &title, const QString &count, bool task, QWidget *parent)
    : QAbstractButton(parent), m_count(count), m_task(task)
{
    setText(title);
    // The count is painted from m_count and is not part of text(), so a screen reader gets it
    // through this name: "Work" and "3 notes" give "Work, 3 notes".
    setAccessibleName(title + QStringLiteral(", ") + count);
    setFocusPolicy(Qt::StrongFocus);
    // Without this attribute Qt sends no hover events, and event() would never set m_hovered.
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize ImportDestinationButton::sizeHint() const
{
    const QFontMetrics title(destinationTitleFont());
    const QFontMetrics count(destinationCountFont());
    // The fixed parts add up to 86, so a title 100 wide and a count 40 wide ask for 226. With a
    // tallest part of 17 the height is 2 * 14 + 17 = 45.
    const int width = kDestPadH + kDestIcon + kDestGap + title.horizontalAdvance(text()) + kDestGap + count.horizontalAdvance(m_count) + kDestGap + kDestIcon + kDestPadH;
    return {width, 2 * kDestPadV + std::max({title.height(), count.height(), kDestIcon})};
}

QSize ImportDestinationButton::minimumSizeHint() const
{
    // Leaves out both texts, which gives 74 wide, so a layout may shrink the row below its title;
    // the height stays that of the full row.
    return {kDestPadH + kDestIcon + kDestGap + kDestGap + kDestIcon + kDestPadH, sizeHint().height()};
}

void ImportDestinationButton::keyPressEvent(QKeyEvent *event)
{
    // Return opens it as Space does.
    if (clickOnReturn(*this, event))
        return;
    QAbstractButton::keyPressEvent(event);
}

bool ImportDestinationButton::event(QEvent *event)
{
    if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave) {
        m_hovered = event->type() == QEvent::HoverEnter;
        update();
    }
    // Hover events still go on to the base class, as only the highlight is handled here.
    return QAbstractButton::event(event);
}

void ImportDestinationButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = Environment::appearance(this);
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(bounds, kDestRadius, kDestRadius);
    if (const QColor fill = hoverHighlightFill(m_hovered || isDown(), isEnabled(), std::nullopt, appearance); fill.alpha() > 0)
        p.fillPath(shape, fill);
    if (hasFocus())
        FocusRing::paint(p, this, bounds.adjusted(1, 1, -1, -1), kDestRadius);
    const QColor label = SystemColors::color(SystemColor::label, appearance);
    const QColor muted = SystemAppearance::secondaryLabel().resolve(appearance);
    const double dpr = devicePixelRatioF();
    const QRect inner = rect().adjusted(kDestPadH, kDestPadV, -kDestPadH, -kDestPadV);
    // For a row 45 high, inner runs from 14 to 30 with its centre at 22, so the 13 high icon
    // starts at 16 and leaves 2 free on both sides.
    const int iconTop = inner.center().y() - kDestIcon / 2;
    // The kind's symbol and the count strengthen with the interface contrast.
    p.drawPixmap(QPoint(inner.left(), iconTop), Icons::pixmap(m_task ? QStringLiteral("checklist") : QStringLiteral("folder"), kDestIcon,
                                                              ContrastForeground::color(this, true), false, dpr));
    p.drawPixmap(QPoint(inner.right() + 1 - kDestIcon, iconTop), Icons::pixmap(QStringLiteral("arrow.up.right"), kDestIcon, muted, false, dpr));
    const QFontMetrics countMetrics(destinationCountFont());
    const int countWidth = countMetrics.horizontalAdvance(m_count);
    // QRect::right() is the last pixel inside, hence the + 1. In a row 226 wide inner.right() is
    // 213, the arrow starts at 201 and the count must end at 189.
    const int countRight = inner.right() + 1 - kDestIcon - kDestGap;
    p.setFont(destinationCountFont());
    p.setPen(ContrastForeground::color(this, false));
    p.drawText(QRect(countRight - countWidth, inner.top(), countWidth, inner.height()), Qt::AlignVCenter | Qt::AlignLeft, m_count);
    const int titleLeft = inner.left() + kDestIcon + kDestGap;
    // Continuing that row, a count 40 wide starts at 149 and the title at 37, leaving 189 - 40 -
    // 12 - 37 = 100, just what sizeHint() allowed. In a narrower row the result could fall below
    // zero, so it stops at 0.
    const int titleWidth = std::max(0, countRight - countWidth - kDestGap - titleLeft);
    p.setFont(destinationTitleFont());
    p.setPen(label);
    p.drawText(QRect(titleLeft, inner.top(), titleWidth, inner.height()), Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetrics(destinationTitleFont()).elidedText(text(), Qt::ElideRight, titleWidth));
}

} // namespace ostrel
