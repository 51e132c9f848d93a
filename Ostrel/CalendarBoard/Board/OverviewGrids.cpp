#include "Ostrel/CalendarBoard/Board/OverviewGrids.h"


#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/Typography.h"

#include <QtGui/QMouseEvent>
#include <QtGui/QPaintEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QApplication>

#include <cmath>

namespace ostrel::calendar {

namespace {
QFont overviewFont(ContrastTextStyle style, QFont::Weight weight)
{
    return Typography::font(Typography::contrastFont(style, weight));
}
} // namespace

MonthGridWidget::MonthGridWidget(TasksCalendarModel &model, QWidget *parent) : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("calendar.monthGrid"));
    appearance = [] { return AppearanceMonitor::shared().current(); };
    connect(&m_model, &TasksCalendarModel::changed, this, &MonthGridWidget::rebuild);
    connect(&m_model.dayHighlight(), &CalendarDayHighlight::opacityChanged, this, &MonthGridWidget::highlightChanged);
    m_numberClick.setSingleShot(true);
    m_numberClick.setInterval(QApplication::doubleClickInterval());
    connect(&m_numberClick, &QTimer::timeout, this, [this] {
        if (const std::optional<Date> day = std::exchange(m_clickedDay, std::nullopt))
            m_model.openDate(*day, CalendarViewMode::day);
    });
}

void MonthGridWidget::setAvailableHeight(double height)
{
    m_available = height;
    rebuild();
}

void MonthGridWidget::rebuild()
{
    if (m_model.viewMode() != CalendarViewMode::month)
        return;
    m_spec = monthSpec(m_model, QSizeF(width(), m_available), appearance(), now());
    setMinimumHeight(int(std::ceil(m_spec.height)));
    update();
}

void MonthGridWidget::highlightChanged()
{
    for (const MonthCellSpec &cell : m_spec.cells)
        if (cell.selected)
            update(cell.frame.toAlignedRect().adjusted(-1, -1, 1, 1));
}

void MonthGridWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    rebuild();
}

QRectF MonthGridWidget::numberRect(const MonthCellSpec &cell) const
{
    return QRectF(cell.frame.left() + 5, cell.frame.top() + 5, 28, 28);
}

QRectF MonthGridWidget::chipRect(const MonthCellSpec &cell, int chip) const
{
    return QRectF(cell.frame.left() + 5, cell.frame.top() + 5 + 28 + 4 + chip * 22, cell.frame.width() - 10, 18);
}

void MonthGridWidget::paintEvent(QPaintEvent *event)
{
    const QRectF exposed(event->rect());
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const MonthSpec &s = m_spec;
    const double columnWidth = width() / 7.0;
    p.setFont(overviewFont(ContrastTextStyle::caption, QFont::Medium));
    for (int i = 0; i < s.weekdays.size(); ++i) {
        const QRectF header(i * columnWidth, 0, columnWidth, 36);
        // Shaded like the weekend column below it.
        if (std::size_t(i) < s.cells.size() && s.cells[std::size_t(i)].weekend)
            p.fillRect(header, s.weekendShade);
        p.setPen(s.secondaryLabel);
        p.drawText(header, Qt::AlignCenter, s.weekdays.at(i));
    }
    QColor border = s.separator;
    border.setAlphaF(border.alphaF() * 0.5f);
    // The requested day's flash is read as it fades, without rebuilding the cells.
    QColor flash = s.accent;
    flash.setAlphaF(float(0.07 * m_model.dayHighlight().opacity()));
    for (const MonthCellSpec &cell : s.cells) {
        // Its border reaches just past its frame.
        if (!cell.frame.adjusted(-1, -1, 1, 1).intersects(exposed))
            continue;
        if (cell.weekend)
            p.fillRect(cell.frame, s.weekendShade);
        if (cell.selected && flash.alpha() > 0)
            p.fillRect(cell.frame, flash);
        if (cell.today)
            p.fillRect(cell.frame, s.todayTint);
        p.setPen(QPen(border, 0.5));
        p.setBrush(Qt::NoBrush);
        p.drawRect(cell.frame);
        const QRectF number = numberRect(cell);
        p.setFont(Typography::font(11.5, cell.today ? QFont::Bold : QFont::Medium));
        if (cell.today) {
            p.setBrush(s.accent);
            p.setPen(Qt::NoPen);
            p.drawEllipse(number.adjusted(3, 3, -3, -3));
            p.setPen(Qt::white);
        } else {
            p.setPen(cell.inMonth ? s.label : s.secondaryLabel);
        }
        p.drawText(number, Qt::AlignCenter, cell.number);
        for (std::size_t c = 0; c < cell.chips.size(); ++c) {
            const MonthChipSpec &chip = cell.chips[c];
            const QRectF r = chipRect(cell, int(c));
            if (r.bottom() > cell.frame.bottom())
                break;
            QPainterPath shape;
            shape.addRoundedRect(r, 5, 5);
            p.fillPath(shape, chip.fill);
            if (chip.icon.isEmpty())
                p.fillRect(QRectF(r.left() + 5, r.center().y() - 5, 3, 10), chip.bar);
            else
                Icons::symbolIcon(chip.icon, chip.iconColor).paint(&p, QRectF(r.left() + 3, r.center().y() - 4.5, 9, 9).toRect());
            p.setPen(s.label);
            p.setFont(overviewFont(ContrastTextStyle::caption, chip.kind == MonthChipSpec::Kind::event ? QFont::Normal : QFont::Medium));
            const QRectF text = r.adjusted(12, 0, -5, 0);
            p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, QFontMetricsF(p.font()).elidedText(chip.title, Qt::ElideRight, text.width()));
        }
        if (cell.hidden > 0) {
            p.setPen(s.label);
            p.setFont(overviewFont(ContrastTextStyle::caption, QFont::Medium));
            p.drawText(chipRect(cell, int(cell.chips.size())).adjusted(5, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, cell.moreText);
        }
        if (cell.dropTarget) {
            p.setPen(QPen(s.accent, 2));
            p.setBrush(Qt::NoBrush);
            p.drawRect(cell.frame.adjusted(1, 1, -1, -1));
        }
    }
}

void MonthGridWidget::mousePressEvent(QMouseEvent *event)
{
    m_swallowRelease = false;
    QWidget::mousePressEvent(event);
}

std::vector<MonthGridWidget::ChipRef> MonthGridWidget::chips() const
{
    std::vector<ChipRef> refs;
    for (std::size_t i = 0; i < m_spec.cells.size(); ++i) {
        const MonthCellSpec &cell = m_spec.cells[i];
        // Only the chips the cell has room to draw.
        for (std::size_t c = 0; c < cell.chips.size() && chipRect(cell, int(c)).bottom() <= cell.frame.bottom(); ++c)
            refs.push_back(ChipRef{int(i), int(c)});
    }
    return refs;
}

const MonthChipSpec *MonthGridWidget::chip(const ChipRef &ref) const
{
    if (ref.cell < 0 || std::size_t(ref.cell) >= m_spec.cells.size())
        return nullptr;
    const MonthCellSpec &cell = m_spec.cells[std::size_t(ref.cell)];
    if (ref.chip < 0 || std::size_t(ref.chip) >= cell.chips.size())
        return nullptr;
    return &cell.chips[std::size_t(ref.chip)];
}

QRectF MonthGridWidget::chipFrame(const ChipRef &ref) const
{
    return chip(ref) ? chipRect(m_spec.cells[std::size_t(ref.cell)], ref.chip) : QRectF();
}

void MonthGridWidget::activateChip(const ChipRef &ref)
{
    const MonthChipSpec *found = chip(ref);
    if (!found)
        return;
    if (found->event) {
        const Date day = m_spec.cells[std::size_t(ref.cell)].day;
        m_model.selectEvent(*found->event, day);
    }
    else if (m_model.callbacks().onSelectTask)
        m_model.callbacks().onSelectTask(found->taskID);
}

void MonthGridWidget::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || std::exchange(m_swallowRelease, false))
        return;
    const QPointF point = event->position();
    for (const MonthCellSpec &cell : m_spec.cells) {
        if (!cell.frame.contains(point))
            continue;
        if (numberRect(cell).contains(point)) {
            if (!m_model.callbacks().onCreateEvent) {
                m_model.openDate(cell.day, CalendarViewMode::day);
                return;
            }
            m_clickedDay = cell.day;
            m_numberClick.start();
            return;
        }
        for (std::size_t c = 0; c < cell.chips.size(); ++c)
            if (chipRect(cell, int(c)).contains(point)) {
                activateChip(ChipRef{int(&cell - m_spec.cells.data()), int(c)});
                return;
            }
        if (cell.hidden > 0 && chipRect(cell, int(cell.chips.size())).contains(point))
            m_model.openDate(cell.day, CalendarViewMode::day);
        return;
    }
}

void MonthGridWidget::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPointF point = event->position();
    for (const MonthCellSpec &cell : m_spec.cells) {
        if (!cell.frame.contains(point))
            continue;
        const bool onNumber = numberRect(cell).contains(point);
        bool onItem = false;
        for (std::size_t c = 0; c <= cell.chips.size(); ++c)
            onItem = onItem || ((c < cell.chips.size() || cell.hidden > 0) && chipRect(cell, int(c)).contains(point));
        // The empty area takes a double click only on the Calendar page; the chips keep theirs.
        if (onNumber || (m_model.standalone() && !onItem)) {
            m_numberClick.stop();
            m_clickedDay.reset();
            m_swallowRelease = true;
            m_model.createEventOrOpenDay(cell.day);
        }
        return;
    }
}

YearGridWidget::YearGridWidget(TasksCalendarModel &model, QWidget *parent) : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("calendar.yearGrid"));
    appearance = [] { return AppearanceMonitor::shared().current(); };
    connect(&m_model, &TasksCalendarModel::changed, this, &YearGridWidget::rebuild);
}

void YearGridWidget::rebuild()
{
    if (m_model.viewMode() != CalendarViewMode::year)
        return;
    m_spec = yearSpec(m_model, width(), appearance(), now());
    setMinimumHeight(int(std::ceil(m_spec.height)));
    update();
}

void YearGridWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    rebuild();
}

void YearGridWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const YearSpec &s = m_spec;
    for (const YearMonthSpec &month : s.months) {
        const QPointF origin = month.frame.topLeft();
        p.setPen(s.label);
        p.setFont(Typography::font(15, QFont::DemiBold));
        p.drawText(QRectF(origin, QSizeF(month.frame.width(), 20)), Qt::AlignLeft | Qt::AlignVCenter, month.title);
        p.setFont(overviewFont(ContrastTextStyle::badge, QFont::DemiBold));
        p.setPen(s.secondaryLabel);
        const double cellWidth = (month.frame.width() - 12) / 7;
        for (int i = 0; i < month.weekdays.size(); ++i)
            p.drawText(QRectF(origin.x() + i * (cellWidth + 2), origin.y() + 30, cellWidth, 14), Qt::AlignCenter, month.weekdays.at(i));
        for (const YearDaySpec &day : month.days) {
            if (day.filler)
                continue;
            const QRectF r = day.frame.translated(origin);
            const QRectF number(r.center().x() - 12, r.top(), 24, 22);
            p.setFont(Typography::font(11.5, day.today ? QFont::Bold : QFont::Normal));
            if (day.today) {
                p.setBrush(s.accent);
                p.setPen(Qt::NoPen);
                p.drawEllipse(number.adjusted(1, 0, -1, 0));
                p.setPen(Qt::white);
            } else {
                p.setPen(s.label);
            }
            p.drawText(number, Qt::AlignCenter, day.number);
            if (day.dot) {
                p.setBrush(s.accent);
                p.setPen(Qt::NoPen);
                p.drawEllipse(QRectF(r.center().x() - 1.5, r.bottom() - 4, 3, 3));
            }
            if (day.dropTarget) {
                p.setBrush(Qt::NoBrush);
                p.setPen(QPen(s.accent, 2));
                p.drawRoundedRect(r, 6, 6);
            }
        }
    }
}

void YearGridWidget::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPointF point = event->position();
    for (const YearMonthSpec &month : m_spec.months) {
        if (!month.frame.contains(point))
            continue;
        if (QRectF(month.frame.topLeft(), QSizeF(month.frame.width(), 20)).contains(point)) {
            m_model.openDate(month.month, CalendarViewMode::month);
            return;
        }
        for (const YearDaySpec &day : month.days)
            if (!day.filler && day.frame.translated(month.frame.topLeft()).contains(point)) {
                m_model.openDate(day.day, CalendarViewMode::day);
                return;
            }
    }
}

} // namespace ostrel::calendar

#include "moc_OverviewGrids.cpp"
