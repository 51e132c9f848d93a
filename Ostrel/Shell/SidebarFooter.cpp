/*
 * Draws a sidebar's footer button and reports its use through the clicked signal. The active flag
 * and the optional colours gather in m_input; setActive and setColors change it and then call
 * refresh, which asks currentColors for the icon and text colours under the appearance in force. A
 * change of appearance or of the primary colour runs the same refresh, so the widget stores no
 * resolved colours of its own.
 */
#include "Ostrel/Shell/SidebarFooter.h"

#include "Ostrel/Design/AppPrimaryColor.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/Typography.h"

#include <QtGui/QMouseEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>

namespace ostrel {

SidebarFooterButton::SidebarFooterButton(QString title, QString icon, bool compact, QWidget *parent)
    : RowPillWidget(RowPillWidget::Kind::pill, parent), m_icon(std::move(icon)), m_compact(compact)
{
    setCompact(compact);
    setLeadingGutter(0);
    setToolTip(title);
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
    // A button for the keyboard and assistive technology too: Tab stop, Space and Return, press.
    setOnTap([this] { Q_EMIT clicked(); });
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(8);
    m_iconLabel = new QLabel(this);
    row->addWidget(m_iconLabel);
    m_title = new QLabel(title, this);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(compact ? Typography::font(11.5, QFont::Normal) : Typography::font(14.5, QFont::Medium));
    m_title->setWordWrap(!compact);
    row->addWidget(m_title, 1);
    connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, this, &SidebarFooterButton::refresh);
    connect(&AppPrimaryColor::shared(), &AppPrimaryColor::selectionChanged, this, &SidebarFooterButton::refresh);
    refresh();
}

void SidebarFooterButton::setActive(bool active)
{
    m_input.active = active;
    setSelected(active);
    refresh();
}

void SidebarFooterButton::setColors(std::optional<QColor> icon, std::optional<QColor> text)
{
    m_input.iconColor = std::move(icon);
    m_input.textColor = std::move(text);
    refresh();
}

SidebarColors::FooterColors SidebarFooterButton::currentColors() const
{
    return SidebarColors::footer(m_input, AppearanceMonitor::shared().current());
}

// Renders the icon anew rather than tinting it, since the colour and the device pixel ratio go
// into the pixmap; the title needs only a new WindowText colour. Needs both labels, so the
// constructor calls it last.
void SidebarFooterButton::refresh()
{
    const SidebarColors::FooterColors colors = currentColors();
    m_iconLabel->setPixmap(Icons::pixmap(m_icon, m_compact ? 14 : 16, colors.icon, true, devicePixelRatioF()));
    QPalette p = m_title->palette();
    p.setColor(QPalette::WindowText, colors.text);
    m_title->setPalette(p);
}

void SidebarFooterButton::mouseReleaseEvent(QMouseEvent *event)
{
    // Only a left release inside the button counts, so dragging off it before letting go cancels
    // the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
}

void SidebarFooterButton::enterEvent(QEnterEvent *event)
{
    setHovered(true);
    RowPillWidget::enterEvent(event);
}

void SidebarFooterButton::leaveEvent(QEvent *event)
{
    setHovered(false);
    RowPillWidget::leaveEvent(event);
}

} // namespace ostrel

#include "moc_SidebarFooter.cpp"
