/*
 * Paints the month and year overviews and turns keys, clicks and accessibility actions on their
 * drawn elements into calls on the shared calendar model. A model change or a resize runs rebuild,
 * which takes a fresh spec of frames, colours and texts and derives the list of stops from it;
 * painting, hit tests, keyboard moves and spoken texts read those two. Stops are indices into the
 * spec, so both must be replaced together. A call to the model can bring its changed signal and
 * with it a rebuild, so nothing read from the spec by reference may be used after one.
 */
#include "Ostrel/CalendarBoard/Board/OverviewGrids.h"
#include "Ostrel/CalendarBoard/Board/CalendarAccessibility.h"
#include "Ostrel/CalendarBoard/Board/CalendarDateNumber.h"


#include "Ostrel/Design/FocusRing.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/ContrastForeground.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/Typography.h"
#include "OstrelKit/Calendar/CalendarFormat.h"
#include "OstrelKit/Strings/Strings.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPaintEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QApplication>
#include <QtWidgets/QToolTip>

#include <cmath>

namespace ostrel::calendar {

namespace {
QFont overviewFont(ContrastTextStyle style, QFont::Weight weight)
{
    return Typography::font(Typography::contrastFont(style, weight));
}
} // namespace

MonthGridWidget::MonthGridWidget(TasksCalendarModel &model, QWidget *parent) : QWidget(parent), GridStops(this), m_model(model)
{
    installCalendarAccessibility();
    setObjectName(QStringLiteral("calendar.monthGrid"));
    setFocusPolicy(Qt::StrongFocus);
    // Called at each rebuild, so a new appearance shows with the next one.
    appearance = [] { return AppearanceMonitor::shared().current(); };
    connect(&m_model, &TasksCalendarModel::changed, this, &MonthGridWidget::rebuild);
    connect(&m_model.dayHighlight(), &CalendarDayHighlight::opacityChanged, this, &MonthGridWidget::highlightChanged);
    m_numberClick.setSingleShot(true);
    m_numberClick.setInterval(QApplication::doubleClickInterval());
    // A click on a day number waits here for the double-click interval; a double click in that
    // time stops the timer and clears m_clickedDay. The exchange empties the day before openDate
    // runs, so one click opens it once.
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
    // Nothing is laid out while another mode shows; the last spec and its stops stay in place
    // together.
    if (m_model.viewMode() != CalendarViewMode::month)
        return;
    m_spec = monthSpec(m_model, QSizeF(width(), m_available), appearance(), now());
    // Set after the assignment above, which replaces the whole spec and this colour with it.
    m_spec.weekdayInk = ContrastForeground::color(this, false);
    m_stops.clear();
    m_cellStops.clear();
    // Each cell adds its stops in one run: the day, the chips that fit, then the more row.
    // m_cellStops records where each run starts. If the first cell has 2 chips that fit and hidden
    // entries, it takes stops 0 to 3 and the second cell starts at 4. neighbour depends on this
    // layout.
    for (std::size_t i = 0; i < m_spec.cells.size(); ++i) {
        const MonthCellSpec &cell = m_spec.cells[i];
        m_cellStops.push_back(int(m_stops.size()));
        m_stops.push_back(Stop{Stop::Kind::day, int(i), 0});
        // The same fit test as in paintEvent and chips, so the keyboard does not reach a chip that
        // is not drawn.
        for (std::size_t c = 0; c < cell.chips.size() && chipRect(cell, int(c)).bottom() <= cell.frame.bottom(); ++c)
            m_stops.push_back(Stop{Stop::Kind::chip, int(i), int(c)});
        if (cell.hidden > 0)
            m_stops.push_back(Stop{Stop::Kind::more, int(i), 0});
    }
    // A larger minimum can resize the widget and bring rebuild back through resizeEvent. The
    // layout takes width() and m_available but not height(), so at an unchanged width the second
    // pass asks for the same height and the chain ends.
    setMinimumHeight(int(std::ceil(m_spec.height)));
    update();
}

// Built from the day's time and not from the cell index, so a day that moves to another cell keeps
// its key. The prefixes keep a day's number, its chips and its more row apart; a chip is told by
// its place in the day.
QString MonthGridWidget::stopKey(int stop) const
{
    const Stop &s = m_stops[std::size_t(stop)];
    const QString day = QString::number(m_spec.cells[std::size_t(s.cell)].day.timeIntervalSinceReferenceDate(), 'f', 0);
    switch (s.kind) {
    case Stop::Kind::day: return QStringLiteral("day:") + day;
    case Stop::Kind::chip: return QStringLiteral("chip:%1:%2").arg(day).arg(s.chip);
    case Stop::Kind::more: return QStringLiteral("more:") + day;
    }
    return {};
}

QRectF MonthGridWidget::stopFrame(int stop) const
{
    const Stop &s = m_stops[std::size_t(stop)];
    const MonthCellSpec &cell = m_spec.cells[std::size_t(s.cell)];
    switch (s.kind) {
    case Stop::Kind::day: return numberRect(cell);
    case Stop::Kind::chip: return chipRect(cell, s.chip);
    // The more row takes the slot just after the last chip, where paintEvent draws it and the
    // mouse handlers test for it.
    case Stop::Kind::more: return chipRect(cell, int(cell.chips.size()));
    }
    return {};
}

QString MonthGridWidget::stopText(int stop, QAccessible::Text text) const
{
    const Stop &s = m_stops[std::size_t(stop)];
    const MonthCellSpec &cell = m_spec.cells[std::size_t(s.cell)];
    switch (s.kind) {
    case Stop::Kind::day:
        return text == QAccessible::Name ? cell.accessibleName : QString();
    case Stop::Kind::chip: {
        const MonthChipSpec &chip = cell.chips[std::size_t(s.chip)];
        switch (text) {
        case QAccessible::Name: return chip.accessibleName;
        case QAccessible::Value: return chip.accessibleValue;
        case QAccessible::Description: return chip.accessibleHint;
        default: return {};
        }
    }
    case Stop::Kind::more:
        // "+4 more" alone does not say which day it opens.
        return text == QAccessible::Name ? cell.moreText : text == QAccessible::Description ? cell.accessibleName : QString();
    }
    return {};
}

bool MonthGridWidget::stopSelected(int stop) const
{
    const Stop &s = m_stops[std::size_t(stop)];
    const MonthCellSpec &cell = m_spec.cells[std::size_t(s.cell)];
    // The kind is checked before the chip is looked up: a more stop carries chip index 0 even when
    // its cell has no chips.
    return s.kind == Stop::Kind::day ? cell.selected : s.kind == Stop::Kind::chip && cell.chips[std::size_t(s.chip)].selected;
}

void MonthGridWidget::doStopAction(int stop, const QString &action)
{
    if (action != QAccessibleActionInterface::pressAction())
        return;
    // Stop and day are copies, since the calls below can lead to a rebuild that clears m_stops and
    // replaces m_spec.
    const Stop s = m_stops[std::size_t(stop)];
    const Date day = m_spec.cells[std::size_t(s.cell)].day;
    if (s.kind == Stop::Kind::chip)
        activateChip(ChipRef{s.cell, s.chip});
    else
        m_model.openDate(day, CalendarViewMode::day);
}

// Up and Down walk the stops of a day before leaving it, then go a week away, which is seven
// cells. Up from the day number of cell 10 lands on the last stop of cell 3; Down from there
// returns to the day number of cell 10. Left and Right run on across the rows, from cell 7 to cell
// 6.
int MonthGridWidget::neighbour(int stop, int key) const
{
    const int cells = int(m_cellStops.size());
    // A cell's stops reach from its first to the next cell's first, or to the end of the list for
    // the last cell. The count is at least 1, as each cell has its day stop, so the clamp in
    // `across` stays within the cell: place 3 in a day with 2 stops becomes place 1.
    const auto count = [&](int cell) { return (cell + 1 < cells ? m_cellStops[std::size_t(cell + 1)] : int(m_stops.size())) - m_cellStops[std::size_t(cell)]; };
    const int cell = m_stops[std::size_t(stop)].cell;
    const int pos = stop - m_cellStops[std::size_t(cell)];
    // Left and right keep the place within the day where the neighbour has one.
    const auto across = [&](int to) { return to >= 0 && to < cells ? m_cellStops[std::size_t(to)] + std::min(pos, count(to) - 1) : -1; };
    switch (key) {
    case Qt::Key_Up:
        if (pos > 0)
            return stop - 1;
        return cell >= 7 ? m_cellStops[std::size_t(cell - 7)] + count(cell - 7) - 1 : -1;
    case Qt::Key_Down:
        if (pos + 1 < count(cell))
            return stop + 1;
        return cell + 7 < cells ? m_cellStops[std::size_t(cell + 7)] : -1;
    case Qt::Key_Left: return across(cell - 1);
    case Qt::Key_Right: return across(cell + 1);
    // Cells run in rows of seven: from cell 17, Home gives 17 - 3 = 14 and End gives 14 + 6 = 20.
    case Qt::Key_Home: return m_cellStops[std::size_t(cell - cell % 7)];
    case Qt::Key_End: return m_cellStops[std::size_t(std::min(cells - 1, cell - cell % 7 + 6))];
    default: return -1;
    }
}

int MonthGridWidget::firstStop() const
{
    const GregorianCalendar cal = m_model.calendar();
    // All cells are searched for the anchor date before today is tried; when the grid shows
    // neither, the first stop serves.
    for (const Date wanted : {m_model.anchorDate(), now()})
        for (std::size_t i = 0; i < m_spec.cells.size(); ++i)
            if (cal.isSameDay(m_spec.cells[i].day, wanted))
                return m_cellStops[i];
    return m_stops.empty() ? -1 : 0;
}

void MonthGridWidget::keyPressEvent(QKeyEvent *event)
{
    if (!handleStopKey(event))
        QWidget::keyPressEvent(event);
}

void MonthGridWidget::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    stopsFocusIn(event->reason());
}

void MonthGridWidget::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    stopsFocusOut();
}

void MonthGridWidget::highlightChanged()
{
    // Only selected cells show the flash, so a step of the fade repaints those and not the whole
    // grid. The extra point takes in the border.
    for (const MonthCellSpec &cell : m_spec.cells)
        if (cell.selected)
            update(cell.frame.toAlignedRect().adjusted(-1, -1, 1, 1));
}

void MonthGridWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    rebuild();
}

// The square around the day number. Painting, clicks and the keyboard ring all use it, so a change
// here moves all three.
QRectF MonthGridWidget::numberRect(const MonthCellSpec &cell) const
{
    return QRectF(cell.frame.left() + 5, cell.frame.top() + 5, 28, 28);
}

// Rows start 5 + 28 + 4 = 37 below the cell's top and repeat every 22. Chip 2 spans 81 to 99, so a
// cell 100 high has room for three. An index equal to the number of chips gives the more row.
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
        // Header i stands over cell i of the first week, which is where the weekend flag is read.
        // The size test covers an empty spec, as before the first rebuild.
        const QRectF header(i * columnWidth, 0, columnWidth, 36);
        // Shaded like the weekend column below it.
        if (std::size_t(i) < s.cells.size() && s.cells[std::size_t(i)].weekend)
            p.fillRect(header, s.weekendShade);
        p.setPen(s.weekdayInk);
        p.drawText(header, Qt::AlignCenter, s.weekdays.at(i));
    }
    QColor border = s.separator;
    border.setAlphaF(border.alphaF() * 0.5f);
    // The requested day's flash is read as it fades, without rebuilding the cells.
    QColor flash = s.flashAccent;
    // At full opacity the flash tints the cell by 7 percent; once it has faded to nothing, the
    // alpha test below skips the fill.
    flash.setAlphaF(float(0.07 * m_model.dayHighlight().opacity()));
    for (const MonthCellSpec &cell : s.cells) {
        // Its border reaches just past its frame.
        if (!cell.frame.adjusted(-1, -1, 1, 1).intersects(exposed))
            continue;
        // The fills are laid in a fixed order, outside month, weekend, flash, today, and a cell
        // may take several. Border, number and chips go on top.
        if (!cell.inMonth)
            p.fillRect(cell.frame, s.outsideShade);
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
        CalendarDateNumber{cell.number, Typography::font(11.5, cell.today ? QFont::Bold : QFont::Medium), number.width(),
                           cell.inMonth ? s.label : s.secondaryLabel, cell.today, s.accent, s.onAccent}
            .paint(p, number.topLeft());
        for (std::size_t c = 0; c < cell.chips.size(); ++c) {
            const MonthChipSpec &chip = cell.chips[c];
            const QRectF r = chipRect(cell, int(c));
            // Each row lies below the one before, so after the first chip that does not fit none
            // of the rest would.
            if (r.bottom() > cell.frame.bottom())
                break;
            // An event's chip is rounder than a task's or a session's.
            const double radius = chip.kind == MonthChipSpec::Kind::event ? 6 : 5;
            QPainterPath shape;
            shape.addRoundedRect(r, radius, radius);
            p.fillPath(shape, chip.fill);
            // An event's chip leads with its colour bar; a task's or a session's with its 9-point
            // icon inside 5 points of padding and 4 before the title.
            double textInset = 12;
            // The default inset of 12 is 5 of padding, the bar's 3 and a gap of 4.
            if (chip.icon.isEmpty()) {
                QPainterPath bar;
                bar.addRoundedRect(QRectF(r.left() + 5, r.center().y() - 5, 3, 10), 1, 1);
                p.fillPath(bar, chip.bar);
            } else {
                Icons::symbolIcon(chip.icon, chip.iconColor).paint(&p, QRectF(r.left() + 5, r.center().y() - 4.5, 9, 9).toRect());
                textInset = 5 + 9 + 4;
            }
            p.setPen(s.label);
            p.setFont(overviewFont(ContrastTextStyle::caption, chip.kind == MonthChipSpec::Kind::event ? QFont::Normal : QFont::Medium));
            const QRectF text = r.adjusted(textInset, 0, -5, 0);
            // The title is measured with the font just set on the painter, so it is cut to the
            // width it will really take.
            p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, QFontMetricsF(p.font()).elidedText(chip.title, Qt::ElideRight, text.width()));
        }
        if (cell.hidden > 0) {
            p.setPen(s.label);
            p.setFont(overviewFont(ContrastTextStyle::caption, QFont::Medium));
            p.drawText(chipRect(cell, int(cell.chips.size())).adjusted(5, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, cell.moreText);
        }
        if (cell.dropTarget) {
            p.setPen(QPen(s.dropOutline, 2));
            p.setBrush(Qt::NoBrush);
            // Pulled in by 1 so that the 2-point outline stays inside the cell, where the fills of
            // cells painted later do not reach it.
            p.drawRect(cell.frame.adjusted(1, 1, -1, -1));
        }
    }
    // Drawn last, so that no cell's fill covers the ring.
    paintStopRing(p);
}

bool MonthGridWidget::event(QEvent *event)
{
    if (event->type() != QEvent::ToolTip)
        return QWidget::event(event);
    // A chip tells its event (or task) under the pointer; elsewhere no tip.
    const auto *help = static_cast<QHelpEvent *>(event);
    for (const ChipRef &ref : chips()) {
        const QRectF frame = chipFrame(ref);
        if (const MonthChipSpec *found = chip(ref); found && frame.contains(help->pos()) && !found->toolTip.isEmpty()) {
            // Passing the chip's frame makes the tip go away once the pointer leaves the chip.
            QToolTip::showText(help->globalPos(), found->toolTip, this, frame.toAlignedRect());
            return true;
        }
    }
    QToolTip::hideText();
    // Returned as handled but marked ignored, so that Qt can offer the request to the parent
    // widget.
    event->ignore();
    return true;
}

void MonthGridWidget::mousePressEvent(QMouseEvent *event)
{
    // A new press starts a new click: a flag left by a double click whose release never arrived
    // must not swallow this one's release.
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

// Null when the reference does not fit the present spec. The pointer leads into m_spec and holds
// only until the next rebuild.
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

// Shared by clicks and the press action. An event's chip selects the event together with the day
// of the cell it was chosen in, any other chip hands its task ID to the callback, and nothing
// happens if no callback is set.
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
    // The flag is read only for the left button, so the release of another button does not use it
    // up. It drops the release that ends a double click already acted on.
    if (event->button() != Qt::LeftButton || std::exchange(m_swallowRelease, false))
        return;
    const QPointF point = event->position();
    for (const MonthCellSpec &cell : m_spec.cells) {
        if (!cell.frame.contains(point))
            continue;
        // The cells lie next to each other in a vector, so the distance from the first gives the
        // index.
        const int cellIndex = int(&cell - m_spec.cells.data());
        if (numberRect(cell).contains(point)) {
            setCurrentStop(m_cellStops[std::size_t(cellIndex)], false);
            // Without a callback to create events there is no second meaning to wait for, and the
            // day opens at once. Otherwise the timer holds the click back until a double click is
            // ruled out.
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
                // Looks up the stop that stands for this chip. It becomes current before
                // activateChip runs, which can cause a rebuild that renumbers the stops.
                for (std::size_t i = 0; i < m_stops.size(); ++i)
                    if (m_stops[i].kind == Stop::Kind::chip && m_stops[i].cell == cellIndex && m_stops[i].chip == int(c))
                        setCurrentStop(int(i), false);
                activateChip(ChipRef{cellIndex, int(c)});
                return;
            }
        if (cell.hidden > 0 && chipRect(cell, int(cell.chips.size())).contains(point))
            m_model.openDate(cell.day, CalendarViewMode::day);
        // The first cell that contains the point takes the click, even if it hits nothing inside.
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
        // One round past the last chip tests the more row, which counts as an item only when
        // something is hidden.
        for (std::size_t c = 0; c <= cell.chips.size(); ++c)
            onItem = onItem || ((c < cell.chips.size() || cell.hidden > 0) && chipRect(cell, int(c)).contains(point));
        // The empty area takes a double click only on the Calendar page; the chips keep theirs.
        if (onNumber || (m_model.standalone() && !onItem)) {
            // Qt sends press, release, double click, release. The first release on a number has
            // started the timer, so it is stopped here; the second must be swallowed or it would
            // start the timer again and open the day as well.
            m_numberClick.stop();
            m_clickedDay.reset();
            m_swallowRelease = true;
            m_model.createEventOrOpenDay(cell.day);
        }
        return;
    }
}

YearMonthTitle::YearMonthTitle(QWidget *parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setFont(Typography::font(15, QFont::DemiBold));
    setCursor(Qt::PointingHandCursor);
}

QSize YearMonthTitle::sizeHint() const
{
    // The 8 points match the 4 that paintEvent leaves free on each side: text 70.3 wide gives 71 +
    // 8 = 79.
    return QSize(int(std::ceil(QFontMetricsF(font()).horizontalAdvance(text()))) + 8, 22);
}

void YearMonthTitle::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Asked at each paint, so a changed colour needs no more than an update. The palette stands in
    // when no `ink` is set.
    const QColor color = ink ? ink() : palette().color(QPalette::WindowText);
    p.setPen(color);
    p.setFont(font());
    p.drawText(QRectF(rect()).adjusted(4, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter, text());
    // The house's ring, as on the days beside it.
    FocusRing::paintIfFocused(p, this, QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 5);
}

void YearMonthTitle::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        click();
        return;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
        // QAbstractButton would move focus on an arrow by itself; the signal leaves the choice of
        // target to the grid, which knows the months. Space still goes to the base class.
        Q_EMIT arrowPressed(event->key());
        return;
    default:
        QAbstractButton::keyPressEvent(event);
    }
}

YearGridWidget::YearGridWidget(TasksCalendarModel &model, QWidget *parent) : QWidget(parent), GridStops(this), m_model(model)
{
    installCalendarAccessibility();
    setObjectName(QStringLiteral("calendar.yearGrid"));
    setFocusPolicy(Qt::StrongFocus);
    appearance = [] { return AppearanceMonitor::shared().current(); };
    // The titles are made once as children of the grid and stay hidden until rebuild fills and
    // places them. As real widgets they take focus of their own and come before the days among the
    // accessible children.
    for (int i = 0; i < 12; ++i) {
        auto *title = new YearMonthTitle(this);
        title->setObjectName(QStringLiteral("calendar.yearMonthTitle.%1").arg(i + 1));
        title->ink = [this] { return m_spec.label; };
        title->hide();
        connect(title, &QAbstractButton::clicked, this, [this, i] {
            // The month is looked up at the click and not bound here, because the spec is still
            // empty when the titles are made.
            if (std::size_t(i) < m_spec.months.size())
                m_model.openDate(m_spec.months[std::size_t(i)].month, CalendarViewMode::month);
        });
        connect(title, &YearMonthTitle::arrowPressed, this, [this, i](int key) { titleArrow(i, key); });
        m_titles.push_back(title);
    }
    connect(&m_model, &TasksCalendarModel::changed, this, &YearGridWidget::rebuild);
}

void YearGridWidget::rebuild()
{
    if (m_model.viewMode() != CalendarViewMode::year)
        return;
    m_spec = yearSpec(m_model, width(), appearance(), now());
    m_spec.weekdayInk = ContrastForeground::color(this, false);
    m_stops.clear();
    // Filler days get no stop, so keyboard, mouse and screen readers pass over them. Days are
    // added month by month, which keeps a month's stops in one run; Home, End and titleArrow
    // depend on that.
    for (std::size_t m = 0; m < m_spec.months.size(); ++m)
        for (std::size_t d = 0; d < m_spec.months[m].days.size(); ++d)
            if (!m_spec.months[m].days[d].filler)
                m_stops.push_back(Stop{int(m), int(d)});
    for (std::size_t i = 0; i < m_titles.size(); ++i) {
        YearMonthTitle *title = m_titles[i];
        if (i >= m_spec.months.size()) {
            title->hide();
            continue;
        }
        const YearMonthSpec &month = m_spec.months[i];
        title->setText(month.title);
        // The title is as wide as its text but ends at the month's right edge at the latest: a
        // month 200 wide starting at 20 puts it at 16, at most 204 wide, ending at 220.
        const QSize hint = title->sizeHint();
        // The label's inset lines its text up with the days below.
        title->setGeometry(int(month.frame.left()) - 4, int(month.frame.top()) - 1, std::min(hint.width(), int(month.frame.width()) + 4), hint.height());
        title->show();
        // When only the colour has changed, setting the same text and geometry does not repaint
        // the title.
        title->update();
    }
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
        p.setFont(overviewFont(ContrastTextStyle::badge, QFont::DemiBold));
        p.setPen(s.weekdayInk);
        // Seven columns share what six gaps of 2 leave: a month 208 wide gives (208 - 12) / 7 =
        // 28, so a column starts every 30.
        const double cellWidth = (month.frame.width() - 12) / 7;
        for (int i = 0; i < month.weekdays.size(); ++i)
            p.drawText(QRectF(origin.x() + i * (cellWidth + 2), origin.y() + 30, cellWidth, 14), Qt::AlignCenter, month.weekdays.at(i));
        for (const YearDaySpec &day : month.days) {
            if (day.filler)
                continue;
            // Day frames are relative to their month, so the month's origin is added here as it is
            // in stopFrame.
            const QRectF r = day.frame.translated(origin);
            // The 24-point number, then 2 points, then the 3-point dot.
            CalendarDateNumber{day.number, Typography::font(11.5, day.today ? QFont::Bold : QFont::Normal), 24, s.label, day.today,
                               s.accent, s.onAccent}
                .paint(p, QPointF(r.center().x() - 12, r.top()));
            if (day.dot) {
                p.setBrush(s.accent);
                p.setPen(Qt::NoPen);
                p.drawEllipse(QRectF(r.center().x() - 1.5, r.top() + 24 + 2, 3, 3));
            }
            if (day.dropTarget) {
                p.setBrush(Qt::NoBrush);
                p.setPen(QPen(s.dropOutline, 2));
                p.drawRoundedRect(r, 6, 6);
            }
        }
    }
    paintStopRing(p);
}

// Compares calendar days and not instants, so now() matches its day at any hour. The answer is -1
// for a date that has no stop, such as one in another year.
int YearGridWidget::stopOfDay(Date day) const
{
    const GregorianCalendar cal = m_model.calendar();
    for (std::size_t i = 0; i < m_stops.size(); ++i)
        if (cal.isSameDay(m_spec.months[std::size_t(m_stops[i].month)].days[std::size_t(m_stops[i].day)].day, day))
            return int(i);
    return -1;
}

QString YearGridWidget::stopKey(int stop) const
{
    const Stop &s = m_stops[std::size_t(stop)];
    // There is one kind of stop here, so the day's time serves as the key without a prefix.
    return QString::number(m_spec.months[std::size_t(s.month)].days[std::size_t(s.day)].day.timeIntervalSinceReferenceDate(), 'f', 0);
}

QRectF YearGridWidget::stopFrame(int stop) const
{
    const Stop &s = m_stops[std::size_t(stop)];
    const YearMonthSpec &month = m_spec.months[std::size_t(s.month)];
    return month.days[std::size_t(s.day)].frame.translated(month.frame.topLeft());
}

QString YearGridWidget::stopText(int stop, QAccessible::Text text) const
{
    if (text != QAccessible::Name)
        return {};
    const Stop &s = m_stops[std::size_t(stop)];
    const Date day = m_spec.months[std::size_t(s.month)].days[std::size_t(s.day)].day;
    return Strings::App::Keys::openDayTitle_key(formatDate(m_model.calendar(), day, QStringLiteral("yMMMMEEEEd")));
}

bool YearGridWidget::stopSelected(int) const
{
    return false;
}

void YearGridWidget::doStopAction(int stop, const QString &action)
{
    if (action != QAccessibleActionInterface::pressAction())
        return;
    const Stop s = m_stops[std::size_t(stop)];
    m_model.openDate(m_spec.months[std::size_t(s.month)].days[std::size_t(s.day)].day, CalendarViewMode::day);
}

// Left and Right follow the list across month ends, while Up and Down go seven days and stay
// within the month. Up from the 5th would reach the month before, so inMonth turns it into -1,
// which keyPressEvent reads as the way to a title.
int YearGridWidget::neighbour(int stop, int key) const
{
    const int month = m_stops[std::size_t(stop)].month;
    const GregorianCalendar cal = m_model.calendar();
    const Date day = m_spec.months[std::size_t(month)].days[std::size_t(m_stops[std::size_t(stop)].day)].day;
    const auto inMonth = [&](int candidate) { return candidate >= 0 && m_stops[std::size_t(candidate)].month == month ? candidate : -1; };
    switch (key) {
    case Qt::Key_Left: return stop > 0 ? stop - 1 : -1;
    case Qt::Key_Right: return stop + 1 < int(m_stops.size()) ? stop + 1 : -1;
    // If the calendar returns no date, value_or falls back to the same day and the cursor stays
    // where it is.
    case Qt::Key_Up: return inMonth(stopOfDay(cal.addingDays(day, -7).value_or(day)));
    case Qt::Key_Down: return inMonth(stopOfDay(cal.addingDays(day, 7).value_or(day)));
    case Qt::Key_Home: {
        int first = stop;
        while (first > 0 && m_stops[std::size_t(first - 1)].month == month)
            --first;
        return first;
    }
    case Qt::Key_End: {
        int last = stop;
        while (last + 1 < int(m_stops.size()) && m_stops[std::size_t(last + 1)].month == month)
            ++last;
        return last;
    }
    default: return -1;
    }
}

int YearGridWidget::firstStop() const
{
    // The anchor day wins over today; if neither is among the months shown, the first day in the
    // list serves.
    for (const Date wanted : {m_model.anchorDate(), now()})
        if (const int stop = stopOfDay(wanted); stop >= 0)
            return stop;
    return m_stops.empty() ? -1 : 0;
}

// The stop is set before the focus: with none current, stopsFocusIn would choose firstStop and
// scroll there. Negative values are dropped here, so titleArrow can pass on a failed search.
void YearGridWidget::focusDay(int stop)
{
    if (stop < 0)
        return;
    setCurrentStop(stop);
    setFocus(Qt::OtherFocusReason);
}

// Down enters the month at its first day; Up takes the stop before that, the last day of the
// previous month. With the months of a common year listed from January, March begins at stop 31 +
// 28 = 59, so Up from its title gives 58, the 28th of February. Left and Right go from title to
// title.
void YearGridWidget::titleArrow(int month, int key)
{
    const auto firstOf = [&](int m) {
        for (std::size_t i = 0; i < m_stops.size(); ++i)
            if (m_stops[i].month == m)
                return int(i);
        return -1;
    };
    switch (key) {
    case Qt::Key_Down: focusDay(firstOf(month)); break;
    case Qt::Key_Up:
        if (month > 0)
            focusDay(firstOf(month) - 1);
        break;
    case Qt::Key_Left:
        if (month > 0)
            m_titles[std::size_t(month - 1)]->setFocus(Qt::OtherFocusReason);
        break;
    case Qt::Key_Right:
        // Bounded by the months in the spec and not by the titles, since rebuild hides the titles
        // beyond them.
        if (std::size_t(month + 1) < m_spec.months.size())
            m_titles[std::size_t(month + 1)]->setFocus(Qt::OtherFocusReason);
        break;
    default: break;
    }
}

void YearGridWidget::keyPressEvent(QKeyEvent *event)
{
    // Up from a month's first week and down from its last reach the titles.
    const int stop = currentStop();
    // Must come before handleStopKey, which takes an arrow even when neighbour answers -1. Down
    // from the 28th of a 31-day month has no neighbour, so the target is the next month's title;
    // Up in the first week goes to the month's own. Down from the last month finds no title, and
    // the key is taken without effect.
    if (stop >= 0 && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        && (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) && neighbour(stop, event->key()) < 0) {
        const int month = m_stops[std::size_t(stop)].month;
        const int target = event->key() == Qt::Key_Up ? month : month + 1;
        if (std::size_t(target) < m_titles.size() && std::size_t(target) < m_spec.months.size())
            m_titles[std::size_t(target)]->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (!handleStopKey(event))
        QWidget::keyPressEvent(event);
}

void YearGridWidget::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    stopsFocusIn(event->reason());
}

void YearGridWidget::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    stopsFocusOut();
}

void YearGridWidget::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPointF point = event->position();
    // Runs the same press action as the keyboard and assistive technology. The stop becomes
    // current first, and the loop is left right after the action, since opening a day can rebuild
    // the list being walked.
    for (std::size_t i = 0; i < m_stops.size(); ++i)
        if (stopFrame(int(i)).contains(point)) {
            setCurrentStop(int(i), false);
            doStopAction(int(i), QAccessibleActionInterface::pressAction());
            return;
        }
}

} // namespace ostrel::calendar

#include "moc_OverviewGrids.cpp"
