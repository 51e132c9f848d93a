/*
 * Builds a scrolling column of start times, one button per slot, and reports the chosen time
 * through the callback. The constructor creates the rows in slot order, remembers the one equal to
 * the current start and makes it the focus proxy, so focus given to the picker lands there. Each
 * row paints itself, and the arrow keys move the focus between sibling rows, which in turn scrolls
 * the list to follow. Centring waits for the show event, because it needs laid-out rows.
 */
#include "Ostrel/CalendarBoard/Planning/CalendarPlacementTimePicker.h"

#include "Ostrel/CalendarBoard/Planning/CalendarPlanningEditor.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/DesignAccessibility.h"
#include "Ostrel/Design/FocusRing.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/SmallViews.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/Typography.h"
#include "OstrelKit/Strings/Strings.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace ostrel::calendar {

namespace {

constexpr double kCheckSize = 11;

// One offered time: the popover row, its time in digits of one width, the current start tinted
// and checked.
class TimeRow : public PopoverRowButton {
public:
    TimeRow(const QString &time, bool selected, std::function<void()> action, QWidget *parent)
        : PopoverRowButton(time, std::move(action), nullptr, false, parent), m_selected(selected)
    {
        setFocusPolicy(Qt::StrongFocus);
        setFixedHeight(std::max(30, sizeHint().height()));
        DesignAccessibility::setSelected(this, selected);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ButtonSpec spec = currentSpec();
        const Appearance appearance = AppearanceMonitor::shared().current();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF frame(rect());
        // Painted from the bottom up: the selection tint, then the button's own fill, then the
        // text and check mark, so the fill of a selected row lies over its tint.
        if (m_selected) {
            QColor tint = SystemColors::color(SystemColor::label, appearance);
            tint.setAlphaF(0.06f);
            QPainterPath shape;
            shape.addRoundedRect(frame, 8, 8);
            painter.fillPath(shape, tint);
        }
        QPainterPath hover;
        hover.addRoundedRect(frame, spec.cornerRadius, spec.cornerRadius);
        painter.fillPath(hover, spec.fill);
        const QColor color = labelColor(spec).value_or(Qt::black);
        painter.setOpacity(spec.labelOpacity);
        painter.setFont(m_titleFont);
        painter.setPen(color);
        const QFontMetricsF metrics(m_titleFont);
        // Centres the text by its ascent and descent: in a row 30 high with ascent 12 and descent
        // 4 the baseline is 15 + 4 = 19, so the text runs from 7 to 23.
        const double baseline = frame.center().y() + (metrics.ascent() - metrics.descent()) / 2;
        Typography::drawTabular(painter, QPointF(8, baseline), title(), metrics);
        if (m_selected) {
            const QRectF check(frame.right() - 8 - kCheckSize, frame.center().y() - kCheckSize / 2, kCheckSize, kCheckSize);
            Icons::symbolIcon(QStringLiteral("checkmark"), color).paint(&painter, check.toRect());
        }
        // Back to full strength, or the focus ring would fade with the label.
        painter.setOpacity(1);
        FocusRing::paintIfFocused(painter, this, frame, 8);
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        // Up and Down walk the times, as in a list.
        if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
            // The children come in the order the constructor made them, which is the order of the
            // slots. At the first or last row the focus stays put: there is no wrap, and the key
            // is not passed on to the scroll area.
            const QList<TimeRow *> rows = parentWidget()->findChildren<TimeRow *>(Qt::FindDirectChildrenOnly);
            const qsizetype next = rows.indexOf(this) + (event->key() == Qt::Key_Down ? 1 : -1);
            if (next >= 0 && next < rows.size())
                rows[next]->setFocus(Qt::OtherFocusReason);
            return;
        }
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            click();
            return;
        }
        PopoverRowButton::keyPressEvent(event);
    }

    void focusInEvent(QFocusEvent *event) override
    {
        PopoverRowButton::focusInEvent(event);
        // The row sits inside a content widget and a viewport, so the scroll area is found by
        // walking up. With zero margins the list moves only as far as needed to show the row.
        for (QWidget *w = parentWidget(); w; w = w->parentWidget())
            if (auto *scroll = qobject_cast<QScrollArea *>(w)) {
                scroll->ensureWidgetVisible(this, 0, 0);
                break;
            }
    }

private:
    bool m_selected;
};

} // namespace

CalendarPlacementTimePicker::CalendarPlacementTimePicker(Date selected, const GregorianCalendar &calendar,
                                                         std::function<void(Date)> onSelect, QWidget *parent)
    : QWidget(parent)
{
    setFixedWidth(200);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *heading = new QLabel(Strings::App::startTime(), this);
    heading->setObjectName(QStringLiteral("calendar.placement.timePicker.title"));
    heading->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::body, QFont::Medium)));
    heading->setContentsMargins(12, 12, 12, 12);
    column->addWidget(heading);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("calendar.placement.timePicker"));
    m_scroll->setFixedSize(200, 280);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(true);
    // The rows take the keyboard; the scroll area takes no stop of its own.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    column->addWidget(m_scroll);
    auto *content = new QWidget(m_scroll);
    auto *rows = new QVBoxLayout(content);
    rows->setContentsMargins(6, 6, 6, 6);
    rows->setSpacing(1);
    for (const Date time : placementTimeSlots(selected, calendar)) {
        const QString shown = calendar.format(time, QStringLiteral("jmm"));
        const bool isSelected = time == selected;
        // Time and callback are copied into the lambda, since the loop variable and the
        // constructor's parameter are gone when a row is clicked.
        auto *row = new TimeRow(shown, isSelected, [onSelect, time] {
            if (onSelect)
                onSelect(time);
        }, content);
        row->setObjectName(QStringLiteral("calendar.placement.timePicker.row"));
        row->setAccessibleName(shown);
        rows->addWidget(row);
        m_rows.push_back(row);
        if (isSelected)
            m_selectedRow = row;
    }
    rows->addStretch(1);
    m_scroll->setWidget(content);
    // Has to follow setWidget(), which turns the content's background filling on by itself.
    content->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    if (m_selectedRow)
        setFocusProxy(m_selectedRow);
}

void CalendarPlacementTimePicker::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    centreSelected();
}

void CalendarPlacementTimePicker::centreSelected()
{
    if (!m_selectedRow)
        return;
    // Sizes and positions are settled now, as the row's place and the scroll bar's range are read
    // just below.
    m_scroll->widget()->adjustSize();
    if (QLayout *layout = m_scroll->widget()->layout())
        layout->activate();
    const QRect row(m_selectedRow->mapTo(m_scroll->widget(), QPoint()), m_selectedRow->size());
    QScrollBar *bar = m_scroll->verticalScrollBar();
    // Puts the row's middle at the middle of the viewport: at 1000 in a viewport 280 high the
    // value is 1000 - 140 = 860. A row near the top, at 20, would give -120 and is held at the
    // minimum.
    bar->setValue(std::clamp(row.center().y() - m_scroll->viewport()->height() / 2, bar->minimum(), bar->maximum()));
}

} // namespace ostrel::calendar

#include "moc_CalendarPlacementTimePicker.cpp"
