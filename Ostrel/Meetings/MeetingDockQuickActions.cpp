/*
 * Shows the added buttons in one row when their hinted widths and gaps fit, and otherwise stacks
 * them. One width test decides both the height reported to a parent layout and the geometry set on
 * resize, so the reserved space matches the arrangement drawn.
 */
#include "Ostrel/Meetings/MeetingDockQuickActions.h"

#include <QtWidgets/QAbstractButton>

#include <algorithm>

namespace ostrel {

MeetingDockQuickActions::MeetingDockQuickActions(QWidget *parent) : QWidget(parent)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void MeetingDockQuickActions::add(QAbstractButton *button) { m_buttons.push_back(button); }

// Buttons 120 and 100 wide take 10 + 120 + 100 = 230, so a width of 230 fits and 229 does not.
bool MeetingDockQuickActions::fits(int width) const
{
    int taken = kAcross * (int(m_buttons.size()) - 1);
    for (QAbstractButton *b : m_buttons)
        taken += b->sizeHint().width();
    return taken <= width;
}

// Heights of 30 and 34 give 34 in a row, or 8 + 30 + 34 = 72 when stacked.
int MeetingDockQuickActions::heightForWidth(int width) const
{
    int tallest = 0, stacked = kDown * (int(m_buttons.size()) - 1);
    for (QAbstractButton *b : m_buttons) {
        tallest = std::max(tallest, b->sizeHint().height());
        stacked += b->sizeHint().height();
    }
    return fits(width) ? tallest : stacked;
}

QSize MeetingDockQuickActions::sizeHint() const
{
    int width = kAcross * (int(m_buttons.size()) - 1);
    for (QAbstractButton *b : m_buttons)
        width += b->sizeHint().width();
    return QSize(width, heightForWidth(width));
}

// Two buttons cannot share the widest one's width, so this height is the stacked one.
QSize MeetingDockQuickActions::minimumSizeHint() const
{
    int width = 0;
    for (QAbstractButton *b : m_buttons)
        width = std::max(width, b->sizeHint().width());
    return QSize(width, heightForWidth(width));
}

void MeetingDockQuickActions::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const bool side = fits(width());
    const int row = heightForWidth(width());
    int x = 0, y = 0;
    for (QAbstractButton *b : m_buttons) {
        // Limits a button wider than the widget to the widget's width.
        const QSize size(std::min(b->sizeHint().width(), width()), b->sizeHint().height());
        if (side) {
            b->setGeometry(x, (row - size.height()) / 2, size.width(), size.height());
            x += size.width() + kAcross;
        } else {
            b->setGeometry(0, y, size.width(), size.height());
            y += size.height() + kDown;
        }
    }
}

} // namespace ostrel

#include "moc_MeetingDockQuickActions.cpp"
