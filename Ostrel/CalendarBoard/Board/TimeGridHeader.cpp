/*
 * Draws the day headers, the all-day lane and the optional due row above the canvas's columns, and
 * turns pointer and keyboard into the model's actions. Geometry, painting and hit tests read the
 * canvas's spec, and reading it makes any layout still pending. The canvas's layout signals lead
 * to specChanged, which compares the new spec with the part copied at the last paint and repaints
 * only the columns that differ. Chips are named by day, index and row and looked up again when
 * used, because a new layout replaces the specs behind them. A press becomes a target of callbacks
 * for the drag handle, while keyboard and accessibility work on the list that stops() builds.
 */
#include "Ostrel/CalendarBoard/Board/TimeGridHeader.h"

#include "Ostrel/CalendarBoard/Board/CalendarDateNumber.h"
#include "Ostrel/Design/Icons.h"


#include "Ostrel/CalendarBoard/Board/TimeGridCanvas.h"
#include "Ostrel/Design/Typography.h"

#include "OstrelKit/Strings/Strings.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <algorithm>
#include <cmath>
#include <memory>

namespace ostrel::calendar {

namespace {
// Chips in a column start 22 pixels apart. The row heights and chipRect both derive from these two
// values, so the rows and the chips inside them stay in step.
constexpr double chipHeight = 20;
constexpr double chipSpacing = 2;

QFont headerFont(ContrastTextStyle style, QFont::Weight weight)
{
    return Typography::font(Typography::contrastFont(style, weight));
}
} // namespace

// Gives one name per header, empty ones included, because paintEvent indexes the result by day.
// With a width of 40 the room is 36: a single weekday 38 wide moves the whole row to the narrow
// form, and if a narrow name does not fit either, every name is empty.
QStringList weekdayNamesFitting(const std::vector<DayHeaderSpec> &headers, const QFontMetricsF &metrics, double width)
{
    // One form for the whole row: a row of short names with single letters among them reads badly.
    const double room = width - 4;
    // The form is a pointer to member, so one test serves both fields. A name exactly as wide as
    // the room still fits.
    const auto all = [&](QString DayHeaderSpec::*form) {
        return std::all_of(headers.begin(), headers.end(), [&](const DayHeaderSpec &h) { return metrics.horizontalAdvance(h.*form) <= room; });
    };
    QString DayHeaderSpec::*form = all(&DayHeaderSpec::weekday) ? &DayHeaderSpec::weekday
                                   : all(&DayHeaderSpec::narrowWeekday) ? &DayHeaderSpec::narrowWeekday
                                                                         : nullptr;
    QStringList names;
    for (const DayHeaderSpec &header : headers)
        names.append(form ? header.*form : QString());   // none: the number and the accessible name still say the day
    return names;
}

TimeGridHeader::TimeGridHeader(TasksCalendarModel &model, TimeGridCanvas &canvas, QWidget *parent)
    : QWidget(parent), GridStops(this), m_model(model), m_canvas(canvas)
{
    setObjectName(QStringLiteral("calendar.dayHeader"));
    setFocusPolicy(Qt::StrongFocus);
    // Hover needs moves without a button held: mouseMoveEvent sets the tooltip and the cursor from
    // them.
    setMouseTracking(true);
    // The cells follow the canvas's day width, which a resize of the canvas alone changes.
    canvas.installEventFilter(this);
    // What it draws is the canvas's layout, which a model change reaches once the canvas lays out
    // (reading it sooner would lay the grid out once per change).
    connect(&canvas, &TimeGridCanvas::laidOut, this, &TimeGridHeader::specChanged);
    // When both signals arrive for one layout, the second call only repeats the comparison; Qt
    // merges the update regions until the next paint.
    connect(&canvas, &TimeGridCanvas::rebuiltLater, this, &TimeGridHeader::specChanged);
    connect(&m_model.dayHighlight(), &CalendarDayHighlight::opacityChanged, this, &TimeGridHeader::highlightChanged);
}

namespace {

// Compares what paintEvent draws of a chip. The task counts only by its presence, which picks the
// title's font. Tooltip, accessible texts and the selected flag are not painted, so a change in
// them alone asks for no repaint. A field newly used in drawing a chip has to be added here, or
// its changes stay off the screen.
bool chipsAlike(const std::vector<LaneChipSpec> &a, const std::vector<LaneChipSpec> &b)
{
    // The form of std::equal with both ends makes lists of different length unequal instead of
    // reading past the shorter one.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const LaneChipSpec &x, const LaneChipSpec &y) {
        return x.title == y.title && x.timeText == y.timeText && x.fill == y.fill && x.bar == y.bar && x.outline == y.outline
               && x.opacity == y.opacity && x.icon == y.icon && x.task.has_value() == y.task.has_value();
    });
}

// The same rule for a day's header: the day itself, its accessible name and its selected flag are
// left out because none of them is drawn.
bool headersAlike(const DayHeaderSpec &a, const DayHeaderSpec &b)
{
    return a.weekday == b.weekday && a.narrowWeekday == b.narrowWeekday && a.number == b.number && a.today == b.today
           && a.overlapWarning == b.overlapWarning;
}

// A row is as high as its fullest column needs, so equal results before and after mean that the
// row keeps its height.
std::size_t tallestColumn(const std::vector<std::vector<LaneChipSpec>> &columns)
{
    std::size_t most = 0;
    for (const auto &column : columns)
        most = std::max(most, column.size());
    return most;
}

// The part of a grid's layout the header draws, without the grid's blocks.
TimeGridSpec headerPart(const TimeGridSpec &s)
{
    // A field that timeGridHeaderChange compares has to be copied here. Left at its default, it
    // would differ from the new spec and cause needless repaints.
    TimeGridSpec part;
    part.dayWidth = s.dayWidth;
    part.days = s.days;
    part.headers = s.headers;
    part.allDay = s.allDay;
    part.showsDueRow = s.showsDueRow;
    part.dueRow = s.dueRow;
    part.weekendColumns = s.weekendColumns;
    part.selectedColumn = s.selectedColumn;
    part.allDayTarget = s.allDayTarget;
    part.background = s.background;
    part.label = s.label;
    part.secondaryLabel = s.secondaryLabel;
    part.accent = s.accent;
    part.contrastAccent = s.contrastAccent;
    part.onAccent = s.onAccent;
    part.separator = s.separator;
    return part;
}

// Null stands for a day without a column in the list, which is kept apart from a day whose column
// is empty. The pointer holds only as long as the vector is unchanged.
template <typename T>
const T *at(const std::vector<T> &list, std::size_t i)
{
    return i < list.size() ? &list[i] : nullptr;
}

} // namespace

// An empty result means nothing to paint. Say one day has three lane chips and another has one:
// adding a second chip to the latter leaves the lane's height alone and returns just that day's
// column, while adding a fourth to the former makes the lane higher and returns the whole area.
QRegion timeGridHeaderChange(const TimeGridSpec &before, const TimeGridSpec &after, const QRect &whole)
{
    // What spans every column: the row heights, the shading, the colours and the drop outline.
    const bool sameFrame = before.dayWidth == after.dayWidth && before.days.size() == after.days.size()
                           && before.headers.size() == after.headers.size() && before.showsDueRow == after.showsDueRow
                           && tallestColumn(before.allDay) == tallestColumn(after.allDay)
                           && (!after.showsDueRow || tallestColumn(before.dueRow) == tallestColumn(after.dueRow))
                           && before.weekendColumns == after.weekendColumns && before.selectedColumn == after.selectedColumn
                           && before.allDayTarget == after.allDayTarget && before.background == after.background
                           && before.label == after.label && before.secondaryLabel == after.secondaryLabel
                           && before.accent == after.accent && before.contrastAccent == after.contrastAccent && before.onAccent == after.onAccent
                           && before.separator == after.separator;
    if (!sameFrame)
        return QRegion(whole);
    QRegion changed;
    const std::vector<std::vector<LaneChipSpec>> none;
    // Both specs have the same number of headers by now, so the index is valid in each. The chip
    // lists may still be shorter, hence the lookups through at().
    for (std::size_t i = 0; i < after.headers.size(); ++i) {
        const auto *lane = at(before.allDay, i), *laneAfter = at(after.allDay, i);
        const auto *due = at(before.dueRow, i), *dueAfter = at(after.dueRow, i);
        // A column present on one side only counts as a change, and this test comes first, so the
        // lists are dereferenced only when both exist. The due row is left out while hidden, since
        // its chips are not drawn then.
        const bool alike = headersAlike(before.headers[i], after.headers[i]) && (lane != nullptr) == (laneAfter != nullptr)
                           && (!lane || chipsAlike(*lane, *laneAfter)) && (!after.showsDueRow || ((due != nullptr) == (dueAfter != nullptr)
                                                                                               && (!due || chipsAlike(*due, *dueAfter))));
        if (alike)
            continue;
        changed += grid::columnPixels(double(i), after.dayWidth, whole.top(), whole.height()) & whole;
    }
    return changed;
}

void TimeGridHeader::specChanged()
{
    // A header with nothing to press takes no Tab stop.
    setFocusPolicy(stopCount() > 0 ? Qt::StrongFocus : Qt::NoFocus);
    const QSize hint = sizeHint();
    // The parent's layout is asked to run again only when the height really changed. Most chip
    // changes keep the row heights and need no more than a repaint.
    if (hint != m_drawnSize) {
        m_drawnSize = hint;
        updateGeometry();
    }
    const TimeGridSpec &now = m_canvas.spec();
    // The comparison is with what was last painted, not with the last layout signalled, so several
    // layouts between two paints are covered together. Standalone mode shifts the rows but is not
    // part of the spec, so a change of it repaints everything.
    const QRegion changed = m_drawnStandalone == m_model.standalone() ? timeGridHeaderChange(m_drawn, now, rect()) : QRegion(rect());
    if (changed.isEmpty())
        return;
    update(changed);
}

void TimeGridHeader::highlightChanged()
{
    const TimeGridSpec &s = m_canvas.spec();
    // Without a selected column paintEvent draws no flash, so a step of the fade changes nothing
    // here.
    if (!s.selectedColumn)
        return;
    // The day header row and the all-day lane carry the day's background; the due row does not.
    update(grid::columnPixels(*s.selectedColumn, s.dayWidth, 0, int(std::ceil(laneTop() + laneHeight()))));
}

// The cell's 44 pixels and a gap of 6 below, so 50. Standalone mode adds 24, of which headerCell
// puts 12 above the cell, making 74.
double TimeGridHeader::headerHeight() const
{
    return 44 + (m_model.standalone() ? 24 : 0) + 6;
}

double TimeGridHeader::laneTop() const
{
    return headerHeight();
}

static std::size_t tallest(const std::vector<std::vector<LaneChipSpec>> &columns)
{
    std::size_t most = 0;
    for (const auto &column : columns)
        most = std::max(most, column.size());
    return most;
}

double TimeGridHeader::laneHeight() const
{
    // Before the grid's first size its layout would be made at a width thrown away at once: one
    // lane until then.
    const std::size_t most = m_canvas.laidOutOnce() ? tallest(m_canvas.spec().allDay) : 0;
    // The minimum of 24 is exactly what one chip needs, so an empty lane is as high as a lane of
    // one: 28 with the last 4. Three chips give 3 * 22 + 2 + 4 = 72.
    return std::max(24.0, double(most) * (chipHeight + chipSpacing) + 2) + 4;
}

// Follows the lane's formula, but a hidden row takes no height at all, whereas an empty row that
// is shown keeps the height of one chip.
double TimeGridHeader::dueHeight() const
{
    if (!m_canvas.laidOutOnce() || !m_canvas.spec().showsDueRow)
        return 0;
    return std::max(24.0, double(tallest(m_canvas.spec().dueRow)) * (chipHeight + chipSpacing) + 2) + 4;
}

// A filter sees the resize before the canvas handles it. update() merely queues a paint, so the
// canvas has had the event by the time the cells are drawn. The event is passed on untouched.
bool TimeGridHeader::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &m_canvas && event->type() == QEvent::Resize)
        update();
    return QWidget::eventFilter(watched, event);
}

QSize TimeGridHeader::sizeHint() const
{
    // The extra pixel is the separator line at the bottom. Outside standalone mode, with one lane
    // and no due row, the height is 50 + 28 + 0 + 1 = 79.
    return QSize(600, int(headerHeight() + laneHeight() + dueHeight() + 1));
}

QRectF TimeGridHeader::headerCell(int day) const
{
    const double dw = m_canvas.spec().dayWidth;
    return QRectF(grid::gutter + day * dw, m_model.standalone() ? 12 : 0, dw, 44);
}

// Chips keep 2 pixels clear on both sides of the column, and a column narrower than 4 gives a
// width of 0 instead of a negative one. Outside standalone mode the lane's third chip has its top
// at 50 + 1 + 2 * 22 = 95. Painting, hit tests and stop frames share this rectangle and must go on
// doing so.
QRectF TimeGridHeader::chipRect(int day, int chip, bool dueRow) const
{
    const double dw = m_canvas.spec().dayWidth;
    const double top = (dueRow ? laneTop() + laneHeight() : laneTop()) + 1;
    return QRectF(grid::gutter + day * dw + 2, top + chip * (chipHeight + chipSpacing), std::max(0.0, dw - 4), chipHeight);
}

// Splits a chip's text room into title and time; a negative advance means that there is no time.
// The time is served first, with 4 pixels for the gap: room 100 and advance 30 give 66 and 34.
// With a room of 20 the time takes all of it and the title gets 0.
std::pair<double, double> laneChipTextWidths(double room, double timeAdvance)
{
    if (timeAdvance < 0 || room <= 0)
        return {std::max(0.0, room), 0.0};
    const double time = std::min(timeAdvance + 4, room);
    return {room - time, time};
}

namespace {
// Enough for several weeks of busy days; past it the cache starts again rather than grow.
constexpr std::size_t kMaxCachedTexts = 8192;
} // namespace

// The width is part of the key, so each new column width during a resize adds entries of its own,
// which is why the cache needs a limit. The result is returned by value and survives a later
// clearing.
QString ElidedTextCache::elided(const QString &text, const QFont &font, double width)
{
    Key key{text, font.key(), width};
    if (const auto it = m_elided.find(key); it != m_elided.end())
        return it->second;
    if (size() >= kMaxCachedTexts) {
        m_elided.clear();
        m_advances.clear();
    }
    QString shown = QFontMetricsF(font).elidedText(text, Qt::ElideRight, width);
    m_elided.emplace(std::move(key), shown);
    return shown;
}

double ElidedTextCache::advance(const QString &text, const QFont &font)
{
    // An advance does not depend on the room, so the key's width is a fixed 0. The separate map
    // keeps it from meeting a text elided to width 0.
    Key key{text, font.key(), 0};
    if (const auto it = m_advances.find(key); it != m_advances.end())
        return it->second;
    if (size() >= kMaxCachedTexts) {
        m_elided.clear();
        m_advances.clear();
    }
    const double width = QFontMetricsF(font).horizontalAdvance(text);
    m_advances.emplace(std::move(key), width);
    return width;
}

void TimeGridHeader::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const TimeGridSpec &s = m_canvas.spec();
    p.fillRect(rect(), s.background);
    const double dw = s.dayWidth;
    // The copy is made once per layout, not per frame: the due row of a large account holds a
    // task in each of its chips.
    if (const int layout = m_canvas.rebuilds(); layout != m_drawnLayout) {
        m_drawn = headerPart(s);
        m_drawnLayout = layout;
    }
    // Recorded at every paint, not only after a new layout, because the mode is read from the
    // model and not from the spec.
    m_drawnStandalone = m_model.standalone();
    for (int column : s.weekendColumns)
        p.fillRect(QRectF(grid::gutter + column * dw, 0, dw, height()), s.weekendShade);
    // The requested day's flash behind its day header and all-day lane, as the grid's column
    // draws it below them.
    if (const int flash = int(std::lround(18 * m_model.dayHighlight().opacity())); s.selectedColumn && flash > 0)
        p.fillRect(QRectF(grid::gutter + *s.selectedColumn * dw, 0, dw, laneTop() + laneHeight()),
                   QColor(s.contrastAccent.red(), s.contrastAccent.green(), s.contrastAccent.blue(), flash));
    // Set before the names are measured, since the metrics are taken from the painter's current
    // font. The loop sets it again for each cell because the number is painted in a font of its
    // own.
    p.setFont(headerFont(ContrastTextStyle::caption, QFont::Medium));
    const QStringList weekdays = weekdayNamesFitting(s.headers, QFontMetricsF(p.font()), dw);
    for (std::size_t i = 0; i < s.headers.size(); ++i) {
        const DayHeaderSpec &header = s.headers[i];
        const QRectF cell = headerCell(int(i));
        p.setPen(s.secondaryLabel);
        p.setFont(headerFont(ContrastTextStyle::caption, QFont::Medium));
        p.drawText(QRectF(cell.left(), cell.top(), cell.width(), 14), Qt::AlignCenter, weekdays.at(qsizetype(i)));
        // The badge starts 14 below the cell's top and is 32 high, so it ends 2 pixels below the
        // 44 of the cell, inside the gap of 6 that headerHeight leaves.
        const QRectF badge(cell.center().x() - 16, cell.top() + 14, 32, 32);
        CalendarDateNumber{header.number, Typography::font(15, header.today ? QFont::Bold : QFont::Medium), badge.width(), s.label,
                           header.today, s.accent, s.onAccent}
            .paint(p, badge.topLeft());
        if (header.overlapWarning) {
            // The design's symbol, not a font's glyph, which not every system has; on whole
            // pixels, so that it stays sharp.
            constexpr int side = 11;
            const QPoint at(int(std::lround(cell.right())) - 6 - side, int(std::lround(cell.center().y() - side / 2.0)));
            p.drawPixmap(QRect(at, QSize(side, side)),
                         Icons::pixmap(QStringLiteral("exclamationmark.triangle"), side, s.secondaryLabel, false, devicePixelRatioF()));
        }
    }
    p.setFont(headerFont(ContrastTextStyle::badge, QFont::Normal));
    p.setPen(s.secondaryLabel);
    p.drawText(QRectF(0, laneTop() + 3, 48, 14), Qt::AlignRight | Qt::AlignTop, Strings::App::allDay2());
    if (s.showsDueRow)
        p.drawText(QRectF(0, laneTop() + laneHeight() + 3, 48, 14), Qt::AlignRight | Qt::AlignTop, Strings::App::due());
    // This is the bounding box of the exposed region. When two distant columns changed, the chips
    // between them pass the test too, and Qt's clipping keeps them from being repainted.
    const QRectF exposed(event->rect());
    const QFont taskTitleFont = headerFont(ContrastTextStyle::caption, QFont::Medium);
    const QFont eventTitleFont = headerFont(ContrastTextStyle::caption, QFont::Normal);
    const QFont timeFont = headerFont(ContrastTextStyle::badge, QFont::Normal);
    const auto drawChips = [&](const std::vector<std::vector<LaneChipSpec>> &columns, bool due) {
        for (std::size_t day = 0; day < columns.size(); ++day)
            for (std::size_t c = 0; c < columns[day].size(); ++c) {
                const LaneChipSpec &chip = columns[day][c];
                const QRectF r = chipRect(int(day), int(c), due);
                // A busy day's due row holds far more chips than its height shows: each one's
                // text is measured and elided, so only those in the painted area are drawn.
                if (!r.intersects(exposed))
                    continue;
                // Applies to the fill, border, mark and text alike. It is set after the skip above
                // and put back to 1 at the loop's end, so no chip's opacity reaches the next chip
                // or the outline and ring drawn later.
                p.setOpacity(chip.opacity);
                QPainterPath shape;
                shape.addRoundedRect(r, 6, 6);
                p.fillPath(shape, chip.fill);
                if (chip.outline.isValid()) {
                    // Stroked inside the border: half a line in, so none of it lies beyond the chip.
                    QPainterPath border;
                    border.addRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 5.5, 5.5);
                    p.setPen(QPen(chip.outline, 1));
                    p.setBrush(Qt::NoBrush);
                    p.drawPath(border);
                }
                // A chip without a symbol has a bar 3 wide and its text starts at 12; a symbol is
                // 8 wide and moves the text to 17.
                if (chip.icon.isEmpty()) {
                    QPainterPath bar;
                    bar.addRoundedRect(QRectF(r.left() + 5, r.center().y() - 5, 3, 10), 1, 1);
                    p.fillPath(bar, chip.bar);
                } else
                    Icons::symbolIcon(chip.icon, chip.bar).paint(&p, QRectF(r.left() + 5, r.center().y() - 4, 8, 8).toRect());
                p.setPen(s.label);
                // The same font has to measure, elide and draw the title, or the time placed after
                // it would overlap it or stand too far off.
                const QFont &titleFont = chip.task ? taskTitleFont : eventTitleFont;
                p.setFont(titleFont);
                // A task's row: its symbol 5 in, then 4 apart the title and its time, each at its
                // own width; the room left over lies after them.
                const QRectF text = r.adjusted(chip.icon.isEmpty() ? 12 : 5 + 8 + 4, 0, -5, 0);
                const auto [titleWidth, timeWidth] =
                    laneChipTextWidths(text.width(), chip.timeText.isEmpty() ? -1 : m_texts.advance(chip.timeText, timeFont));
                const QString title = m_texts.elided(chip.title, titleFont, titleWidth);
                p.drawText(text.adjusted(0, 0, -timeWidth, 0), Qt::AlignLeft | Qt::AlignVCenter, title);
                if (timeWidth > 0) {
                    // The time follows the title but stops at the right edge. With text from 0 to
                    // 100 and a time 30 wide, timeWidth is 34: a title of 40 puts the time at 44,
                    // and one filling its 66 puts it at min(70, 70) = 70, ending at 100. The added
                    // 4 in the second term gives back the gap already counted in timeWidth.
                    const double after = std::min(text.left() + m_texts.advance(title, titleFont) + 4, text.right() - timeWidth + 4);
                    p.setFont(timeFont);
                    p.setPen(s.secondaryLabel);
                    p.drawText(QRectF(after, text.top(), timeWidth, text.height()), Qt::AlignLeft | Qt::AlignVCenter, chip.timeText);
                }
                p.setOpacity(1);
            }
    };
    drawChips(s.allDay, false);
    if (s.showsDueRow)
        drawChips(s.dueRow, true);
    // The target's x counts from the first day column, like the positions that pressChip sends to
    // the model, so the gutter is added here.
    if (s.allDayTarget) {
        const QRectF target(grid::gutter + s.allDayTarget->x() + 1, laneTop() + 1, dw - 2, laneHeight() - 6);
        QColor stroke = s.accent;
        stroke.setAlphaF(0.45f);
        QPen pen(stroke, 1);
        pen.setDashPattern({5, 4});
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(target, 6, 6);
    }
    p.fillRect(QRectF(0, height() - 1, width(), 1), s.separator);
    // Painted last, so that no chip or line covers the ring.
    paintStopRing(p);
}

// Lists the lane's chips first, then the due row's if shown, each day by day. These are indices
// and not pointers, so a reference kept over a new layout is harmless, though it may then name
// another chip.
std::vector<TimeGridHeader::ChipRef> TimeGridHeader::chips() const
{
    const TimeGridSpec &s = m_canvas.spec();
    std::vector<ChipRef> refs;
    for (bool due : {false, true}) {
        const auto &columns = due ? s.dueRow : s.allDay;
        if (due && !s.showsDueRow)
            continue;
        for (std::size_t day = 0; day < columns.size(); ++day)
            for (std::size_t c = 0; c < columns[day].size(); ++c)
                refs.push_back(ChipRef{int(day), int(c), due});
    }
    return refs;
}

// Gives null for a reference that no longer fits the layout, including one into a due row now
// hidden. The pointer leads into the canvas's spec, so do not keep it across anything that can
// cause a new layout.
const LaneChipSpec *TimeGridHeader::chip(const ChipRef &ref) const
{
    const TimeGridSpec &s = m_canvas.spec();
    const auto &columns = ref.dueRow ? s.dueRow : s.allDay;
    if ((ref.dueRow && !s.showsDueRow) || ref.day < 0 || std::size_t(ref.day) >= columns.size() || ref.chip < 0
        || std::size_t(ref.chip) >= columns[std::size_t(ref.day)].size())
        return nullptr;
    return &columns[std::size_t(ref.day)][std::size_t(ref.chip)];
}

void TimeGridHeader::activateChip(const ChipRef &ref)
{
    if (const LaneChipSpec *found = chip(ref))
        activate(*found, ref.day);
}

void TimeGridHeader::activate(const LaneChipSpec &chip, int day)
{
    const TimeGridSpec &s = m_canvas.spec();
    // An event is opened for the day of the column it was pressed in, so the day must lie within
    // the layout. A task goes to the callback, which may be unset; then the press does nothing.
    if (chip.event && std::size_t(day) < s.days.size()) {
        m_model.selectEvent(*chip.event, s.days[std::size_t(day)]);
    }
    else if (chip.task && m_model.callbacks().onSelectTask)
        m_model.callbacks().onSelectTask(chip.task->id);
}

std::optional<TimeGridHeader::ChipRef> TimeGridHeader::chipRefAt(QPointF point) const
{
    for (const ChipRef &ref : chips())
        if (chipRect(ref.day, ref.chip, ref.dueRow).contains(point))
            return ref;
    return std::nullopt;
}

// QRectF counts its edges as inside, so a point exactly between two cells belongs to the earlier
// day. The gap below the cells belongs to none.
std::optional<int> TimeGridHeader::headerCellAt(QPointF point) const
{
    const TimeGridSpec &s = m_canvas.spec();
    for (std::size_t i = 0; i < s.headers.size(); ++i)
        if (headerCell(int(i)).contains(point))
            return int(i);
    return std::nullopt;
}

// The callbacks run later, possibly after a new layout, so they capture the reference and a copy
// of the task, never the pressed pointer.
void TimeGridHeader::pressChip(const ChipRef &ref, QPoint global)
{
    const LaneChipSpec *pressed = chip(ref);
    if (!pressed)
        return;
    CalendarTaskDragHandle::Target target;
    // Only a task's chip in the lane moves, and none while planning.
    target.enabled = pressed->task.has_value() && !ref.dueRow && !m_model.planning();
    target.contains = [this, ref](QPoint at) { return chipRefAt(mapFromGlobal(QPointF(at))) == ref; };
    // The keyboard's place moves to the chip before it is activated, so that the arrow keys go on
    // from the chip clicked.
    target.click = [this, ref] {
        const std::vector<Stop> &all = stops();
        for (std::size_t i = 0; i < all.size(); ++i)
            if (all[i].day == ref.day && all[i].chip == ref.chip && all[i].dueRow == ref.dueRow)
                setCurrentStop(int(i));
        activateChip(ref);
    };
    if (target.enabled) {
        const TaskOut task = *pressed->task;
        // The callbacks are separate closures, so what they share lives behind shared pointers:
        // whether a drag has begun and the last x it reported.
        auto began = std::make_shared<bool>(false);
        auto last = std::make_shared<double>(0);
        target.begin = [began](QPoint) { *began = true; };
        target.change = [this, task, last](QPoint at) {
            *last = mapFromGlobal(QPointF(at)).x() - grid::gutter;
            m_model.allDayDragChanged(task, *last);
        };
        // The end brings no position, so the last reported x decides. Clearing the flag first
        // keeps a later cancel from telling the model about a drag already ended.
        target.end = [this, task, last, began] {
            *began = false;
            m_model.allDayDragEnded(task, *last);
        };
        // The model hears of a cancel only if a drag had begun, and just once, as the exchange
        // clears the flag while reading it. A press given up before that leaves the model alone.
        target.cancel = [this, began] {
            if (std::exchange(*began, false))
                m_model.allDayDragCancelled();
        };
    }
    m_handle.press(global, std::move(target));
}

void TimeGridHeader::pressHeaderCell(int day, QPoint global)
{
    CalendarTaskDragHandle::Target target;
    // A header cell can be clicked but not dragged. The day and the means to open it are checked
    // when the click comes, since either can change after the press.
    target.enabled = false;
    target.contains = [this, day](QPoint at) { return headerCellAt(mapFromGlobal(QPointF(at))) == day; };
    target.click = [this, day] {
        const TimeGridSpec &s = m_canvas.spec();
        if (std::size_t(day) < s.headers.size() && (m_model.standalone() || m_model.callbacks().onReviewDay))
            m_model.openOrReviewDay(s.headers[std::size_t(day)].day);
    };
    m_handle.press(global, std::move(target));
}

void TimeGridHeader::mousePressEvent(QMouseEvent *event)
{
    // A right press or a Control-click is not the handle's: it reaches what is under it.
    if (event->button() != Qt::LeftButton || CalendarTaskDragHandle::passesThrough(*event))
        return QWidget::mousePressEvent(event);
    const QPoint global = event->globalPosition().toPoint();
    if (const std::optional<ChipRef> ref = chipRefAt(event->position()))
        return pressChip(*ref, global);
    if (const std::optional<int> day = headerCellAt(event->position()))
        return pressHeaderCell(*day, global);
    m_handle.forgetIdleEscape();
    // The base class ignores the event, so a press on the gutter or between chips goes on to the
    // parent widget.
    QWidget::mousePressEvent(event);
}

void TimeGridHeader::mouseMoveEvent(QMouseEvent *event)
{
    if (m_handle.move(event->globalPosition().toPoint()))
        return;
    const std::optional<ChipRef> ref = chipRefAt(event->position());
    const LaneChipSpec *over = ref ? chip(*ref) : nullptr;
    setToolTip(over ? over->toolTip : QString());
    // The same condition that enables dragging in pressChip. Keep the two alike, so that the drag
    // cursor shows only where a drag can start.
    if (over && over->task && !ref->dueRow && !m_model.planning())
        setCursor(CalendarTaskDragHandle::cursor(true, false));
    else
        unsetCursor();
}

void TimeGridHeader::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_handle.release(event->globalPosition().toPoint()))
        QWidget::mouseReleaseEvent(event);
}

void TimeGridHeader::hideEvent(QHideEvent *event)
{
    // A drag whose lane leaves the screen is given up.
    m_handle.hidden();
    QWidget::hideEvent(event);
}

// Builds the list day by day: the header if it can be pressed, the lane's chips, then the due
// row's. In standalone mode a first day with two lane chips and one due chip takes stops 0 to 3,
// and the next day's header is stop 4.
const std::vector<TimeGridHeader::Stop> &TimeGridHeader::stops() const
{
    const TimeGridSpec &s = m_canvas.spec();
    const bool standalone = m_model.standalone();
    const bool review = bool(m_model.callbacks().onReviewDay);
    // The mode and the review callback decide whether headers are stops and can change without a
    // new layout, so the cache is checked against them as well as the layout count.
    if (m_stopsLayout == m_canvas.rebuilds() && m_stopsStandalone == standalone && m_stopsReview == review)
        return m_stops;
    m_stopsLayout = m_canvas.rebuilds();
    m_stopsStandalone = standalone;
    m_stopsReview = review;
    m_stops.clear();
    for (std::size_t d = 0; d < s.headers.size(); ++d) {
        if (standalone || review)
            m_stops.push_back(Stop{int(d), -1, false});
        if (d < s.allDay.size())
            for (std::size_t c = 0; c < s.allDay[d].size(); ++c)
                m_stops.push_back(Stop{int(d), int(c), false});
        if (s.showsDueRow && d < s.dueRow.size())
            for (std::size_t c = 0; c < s.dueRow[d].size(); ++c)
                m_stops.push_back(Stop{int(d), int(c), true});
    }
    return m_stops;
}

// The key names a place and not a task: the third day's first lane chip is "lane:2:0", whatever it
// shows. As in the other stop methods, the index must be below stopCount(); it is not checked
// here.
QString TimeGridHeader::stopKey(int stop) const
{
    const Stop &s = stops()[std::size_t(stop)];
    if (s.chip < 0)
        return QStringLiteral("head:%1").arg(s.day);
    return QStringLiteral("%1:%2:%3").arg(s.dueRow ? QStringLiteral("due") : QStringLiteral("lane")).arg(s.day).arg(s.chip);
}

QRectF TimeGridHeader::stopFrame(int stop) const
{
    const Stop &s = stops()[std::size_t(stop)];
    return s.chip < 0 ? headerCell(s.day) : chipRect(s.day, s.chip, s.dueRow);
}

QString TimeGridHeader::stopText(int stop, QAccessible::Text text) const
{
    const Stop &s = stops()[std::size_t(stop)];
    if (s.chip < 0) {
        const DayHeaderSpec &header = m_canvas.spec().headers[std::size_t(s.day)];
        if (text == QAccessible::Name)
            return header.accessibleName;
        // The warning over the day is read with it.
        if (text == QAccessible::Description && header.overlapWarning)
            return Strings::App::overlappingPlans();
        return {};
    }
    const LaneChipSpec *found = chip(ChipRef{s.day, s.chip, s.dueRow});
    if (!found)
        return {};
    switch (text) {
    case QAccessible::Name: return found->accessibleName;
    case QAccessible::Value: return found->accessibleValue;
    // Qt's AT-SPI bridge passes no value text on (only a number): a task chip's description
    // carries its due date or "All-day", which it would otherwise never say.
    case QAccessible::Description: return found->accessibleHint.isEmpty() && found->task ? found->accessibleValue : found->accessibleHint;
    default: return {};
    }
}

// Headers that cannot be pressed are offered as read-only items, and those that can are already
// stops, so each day is exposed exactly once.
int TimeGridHeader::readOnlyCount() const
{
    if (m_model.standalone() || m_model.callbacks().onReviewDay)
        return 0;
    return int(m_canvas.spec().headers.size());
}

QString TimeGridHeader::readOnlyText(int item, QAccessible::Text text) const
{
    const std::vector<DayHeaderSpec> &headers = m_canvas.spec().headers;
    if (text != QAccessible::Name || item < 0 || std::size_t(item) >= headers.size())
        return {};
    return headers[std::size_t(item)].accessibleName;
}

bool TimeGridHeader::stopSelected(int stop) const
{
    const Stop &s = stops()[std::size_t(stop)];
    if (s.chip >= 0) {
        const LaneChipSpec *found = chip(ChipRef{s.day, s.chip, s.dueRow});
        return found && found->selected;
    }
    return m_canvas.spec().headers[std::size_t(s.day)].selected;
}

void TimeGridHeader::doStopAction(int stop, const QString &action)
{
    if (action != QAccessibleActionInterface::pressAction())
        return;
    // A copy, because the action may change the model and so rebuild the list that stops() refers
    // to.
    const Stop s = stops()[std::size_t(stop)];
    if (s.chip >= 0)
        activateChip(ChipRef{s.day, s.chip, s.dueRow});
    else
        m_model.openOrReviewDay(m_canvas.spec().headers[std::size_t(s.day)].day);
}

// Up and down stay within the day and give -1 at its ends. This relies on stops() keeping each
// day's stops together.
int TimeGridHeader::neighbour(int stop, int key) const
{
    const std::vector<Stop> &all = stops();
    const int day = all[std::size_t(stop)].day;
    switch (key) {
    case Qt::Key_Up: return stop > 0 && all[std::size_t(stop - 1)].day == day ? stop - 1 : -1;
    case Qt::Key_Down: return stop + 1 < int(all.size()) && all[std::size_t(stop + 1)].day == day ? stop + 1 : -1;
    case Qt::Key_Left:
    case Qt::Key_Right: {
        // The same place in the neighbouring day's column, or its last.
        int place = 0;
        // Counts the stops of the same day before this one, which is its place in the column.
        for (int i = stop - 1; i >= 0 && all[std::size_t(i)].day == day; --i)
            ++place;
        const int to = day + (key == Qt::Key_Left ? -1 : 1);
        int best = -1;
        int seen = 0;
        // From place 2, a neighbouring day with only two stops gives its second, since best keeps
        // the last one seen. A day with no stops, or one outside the grid, leaves -1.
        for (std::size_t i = 0; i < all.size(); ++i)
            if (all[i].day == to) {
                best = int(i);
                if (seen++ == place)
                    break;
            }
        return best;
    }
    default: return -1;
    }
}

void TimeGridHeader::keyPressEvent(QKeyEvent *event)
{
    // A press or drag in progress, before or after the threshold, is given up.
    if (event->key() == Qt::Key_Escape && m_handle.escape())
        return;
    // Stop keys come after the handle's Escape, and only keys that neither of them takes reach the
    // base class.
    if (!handleStopKey(event))
        QWidget::keyPressEvent(event);
}

void TimeGridHeader::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    stopsFocusIn(event->reason());
}

void TimeGridHeader::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    stopsFocusOut();
}

} // namespace ostrel::calendar

#include "moc_TimeGridHeader.cpp"
