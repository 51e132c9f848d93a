/*
 * Shows a month as a grid of day cells and reports the chosen day through a callback. Arrow keys,
 * day clicks and the chevrons change the selected day or the shown month, and each change ends in
 * refresh, which rebuilds the whole grid from those two values. The selection and the shown month
 * are separate: paging leaves the selection alone, while arrow moves carry the month along. The
 * callback runs on "Today", on the confirm button, or, when a click chooses at once, on a click or
 * Return.
 */
#include "Ostrel/CalendarBoard/DayReview/CalendarReviewDatePicker.h"

#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/CalendarBoard/Board/CalendarPeriods.h"
#include "Ostrel/Design/AppPrimaryColor.h"
#include "Ostrel/Design/AppearanceTextColor.h"
#include "Ostrel/Design/DesignAccessibility.h"
#include "Ostrel/Design/FocusRing.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/QuietControls.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/Typography.h"
#include "OstrelKit/Strings/Strings.h"
#include "OstrelKit/Strings/TextLookup.h"

#include <QtCore/QDateTime>
#include <QtCore/QTimeZone>

#include <cmath>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

namespace ostrel::calendar {

namespace {

// With the 16 pixel margins on both sides, 312 leaves 280 for seven columns, so a column is 40
// wide and holds the 32 pixel cell with 4 to spare on either side.
constexpr int kWidth = 312;
constexpr int kCell = 32;

// One day of the grid: its number over the accent circle when selected, a dot when it is today.
class ReviewDayCell final : public QAbstractButton {
public:
    // The state is fixed at construction and has no setters: a changed selection or month shows
    // through new cells made by the grid's rebuild.
    ReviewDayCell(QString number, bool selected, bool inMonth, bool today, QWidget *parent)
        : QAbstractButton(parent), m_selected(selected), m_inMonth(inMonth), m_today(today)
    {
        setText(std::move(number));
        setFixedHeight(kCell);
        setMinimumWidth(kCell);
        // The grid keeps the keyboard focus; a click selects, the keys move.
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
        DesignAccessibility::setSelected(this, selected);
    }
    bool isSelected() const { return m_selected; }

protected:
    // The selection circle wins over the today dot, so a selected today shows no dot. The focus
    // ring needs three things at once: this cell is selected, the grid has the focus, and the
    // window is in keyboard navigation.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const Appearance a = Environment::appearance(this);
        const AppPrimaryColor &accent = AppPrimaryColor::shared();
        // The circle keeps its size and stays centred however wide the column gets: in a 40 pixel
        // cell it runs from x 4 to 36.
        const QRectF frame(width() / 2.0 - kCell / 2.0, 0, kCell, kCell);
        QColor ink = m_inMonth ? SystemColors::color(SystemColor::label, a)
                               : SystemAppearance::resolvedColor(SystemAppearance::secondaryLabel(), a);
        p.setPen(Qt::NoPen);
        if (m_selected) {
            p.setBrush(accent.accentColor().resolve(a));
            p.drawEllipse(frame);
            // The number now sits on the accent fill, so the month-dependent ink chosen above is
            // replaced by the colour meant for that fill.
            ink = accent.onAccentColor().resolve(a);
        } else if (m_today) {
            p.setBrush(accent.accentColor().resolve(a));
            p.drawEllipse(QRectF(frame.center().x() - 2, frame.bottom() - 4, 4, 4));
        }
        const QFont font = Typography::font(Typography::contrastFont(ContrastTextStyle::body, m_selected ? QFont::DemiBold : QFont::Normal));
        p.setFont(font);
        p.setPen(ink);
        // Digits of one width, centred in the frame: "11" sits as "20" does.
        const QFontMetricsF metrics(font);
        // Half of ascent minus descent below the centre puts the text's middle on the centre: with
        // ascent 12 and descent 4 the baseline lies 4 below it, and the line reaches 8 above and 8
        // below.
        const QPointF baseline(frame.center().x() - Typography::tabularAdvance(text(), metrics) / 2,
                               frame.center().y() + (metrics.ascent() - metrics.descent()) / 2);
        Typography::drawTabular(p, baseline, text(), metrics);
        // The grid's focus ring is drawn around the day the keys move.
        if (m_selected && parentWidget()->hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange))
            FocusRing::paint(p, this, frame.adjusted(1, 1, -1, -1), kCell / 2.0 - 1);
    }

private:
    bool m_selected;
    bool m_inMonth;
    bool m_today;
};

QString pickerText(const char *key) { return Strings::TextLookup::localizedText(key); }

} // namespace

// The weekday row and six weeks, holding the keyboard focus: arrows move the selection.
class ReviewDayGrid final : public QWidget {
public:
    explicit ReviewDayGrid(CalendarReviewDatePicker *picker) : QWidget(picker), m_picker(picker)
    {
        setObjectName(QStringLiteral("calendar.day-summary.picker.grid"));
        setFocusPolicy(Qt::StrongFocus);
        // Read as a group of days whose selected one has the keyboard.
        DesignAccessibility::setRole(this, QAccessible::Grouping);
        m_layout = new QGridLayout(this);
        m_layout->setContentsMargins(0, 0, 0, 0);
        m_layout->setHorizontalSpacing(0);
        m_layout->setVerticalSpacing(4);
    }
    // Makes all labels and cells anew from the days given. The first layout row takes the weekday
    // symbols, the following rows the days, seven to a row in list order, so the list must start
    // on the calendar's first weekday for the columns to agree.
    void rebuild(const std::vector<Date> &days, const CalendarReviewDatePicker::Inputs &inputs, Date selected, Date month, Date now)
    {
        // Taking an item from the layout does not delete its widget, so both are deleted here;
        // otherwise the old cells would stay as children of the grid.
        while (QLayoutItem *item = m_layout->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        const GregorianCalendar &calendar = inputs.calendar;
        const std::optional<GregorianCalendar::Components> shown = calendar.components(month);
        // The calendar's very short stand-alone weekday names, from its first weekday on.
        const QStringList weekdays = weekdaySymbols(calendar);
        for (int i = 0; i < 7 && i < weekdays.size(); ++i) {
            auto *symbol = new QLabel(weekdays.at(i), this);
            symbol->setObjectName(QStringLiteral("calendar.day-summary.weekday"));
            symbol->setAlignment(Qt::AlignCenter);
            symbol->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Medium)));
            followContrastForeground(symbol);
            // The day cells carry their full names: the letters above them are not read out.
            DesignAccessibility::setDecorative(symbol);
            m_layout->addWidget(symbol, 0, i);
        }
        for (std::size_t i = 0; i < days.size(); ++i) {
            const Date day = days[i];
            const std::optional<GregorianCalendar::Components> parts = calendar.components(day);
            const bool selectedDay = calendar.isSameDay(day, selected);
            // The year is compared too: a January grid can end in February, and the month number
            // alone would not tell one year's January from another's.
            const bool inMonth = parts && shown && parts->year == shown->year && parts->month == shown->month;
            auto *cell = new ReviewDayCell(parts ? QString::number(parts->day) : QString(), selectedDay, inMonth,
                                           calendar.isSameDay(day, now), this);
            cell->setObjectName(QStringLiteral("calendar.day-summary.day.") + CalendarReviewDatePicker::dayIdentifier(day, calendar));
            cell->setAccessibleName(calendar.format(day, QStringLiteral("yMMMMEEEEd")));
            QObject::connect(cell, &QAbstractButton::clicked, m_picker, [picker = m_picker, day] { picker->clickDay(day); });
            // Row 0 belongs to the weekday symbols, hence the added 1: index 9 goes to row 2,
            // column 2.
            m_layout->addWidget(cell, 1 + int(i / 7), int(i % 7));
            // Shown now, not a turn later as the layout would: the day the keys moved to is what
            // assistive technology hears at once.
            if (isVisible())
                cell->show();
            // Comes after the cell has its name, its place in the layout and, in a visible grid,
            // its show call, so the announced cell is complete.
            if (selectedDay)
                DesignAccessibility::announceCurrentRow(this, cell);
        }
    }

protected:
    void focusInEvent(QFocusEvent *event) override
    {
        QWidget::focusInEvent(event);
        announceSelected();
        update();
    }
    void focusOutEvent(QFocusEvent *event) override
    {
        QWidget::focusOutEvent(event);
        // The cells decide about the ring from the grid's focus, so the grid repaints, and its
        // cells with it, whenever focus comes or goes.
        update();
    }

private:
    void announceSelected()
    {
        for (auto *cell : findChildren<ReviewDayCell *>())
            if (cell->isSelected())
                DesignAccessibility::announceCurrentRow(this, cell);
    }

public:

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // An arrow is keyboard navigation, as Tab is: the ring shows from then on.
        if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down || event->key() == Qt::Key_Left || event->key() == Qt::Key_Right)
            window()->setAttribute(Qt::WA_KeyboardFocusChange);
        switch (event->key()) {
        case Qt::Key_Up: m_picker->moveSelection(-7); return;
        case Qt::Key_Down: m_picker->moveSelection(7); return;
        // In a right-to-left layout the columns are mirrored and the next day lies to the left, so
        // Left adds a day there and Right takes one off.
        case Qt::Key_Left: m_picker->moveSelection(layoutDirection() == Qt::RightToLeft ? 1 : -1); return;
        case Qt::Key_Right: m_picker->moveSelection(layoutDirection() == Qt::RightToLeft ? -1 : 1); return;
        // Return chooses the selected day only in the one-click mode. Otherwise the event is
        // ignored below and travels up to the parent widgets.
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (m_picker->m_inputs.selectsImmediately) {
                if (m_picker->m_inputs.onSelect)
                    m_picker->m_inputs.onSelect(m_picker->m_selected);
                return;
            }
            break;
        default: break;
        }
        // Not taken: it passes on to the popover.
        event->ignore();
    }

private:
    CalendarReviewDatePicker *m_picker;
    QGridLayout *m_layout = nullptr;
};

// The selection and month are read from m_inputs, not from the parameter, which has been moved
// from by then. That relies on m_inputs being declared before them in the class.
CalendarReviewDatePicker::CalendarReviewDatePicker(Inputs inputs, QWidget *parent)
    : QWidget(parent), m_inputs(std::move(inputs)), m_selected(m_inputs.selected), m_month(m_inputs.month)
{
    setObjectName(QStringLiteral("calendar.day-summary.picker.content"));
    setFixedWidth(kWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);

    auto *header = new QHBoxLayout;
    header->setSpacing(4);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("calendar.day-summary.picker.month"));
    m_title->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::body, QFont::DemiBold)));
    header->addWidget(m_title);
    header->addStretch(1);
    // Builds one header button; the sign of months gives the direction, and buttons appear in the
    // order of the calls.
    const auto chevron = [this, header](const QString &icon, const char *help, const QString &name, int months) {
        auto *button = new DetailActionButton(icon, pickerText(help), this);
        button->setObjectName(name);
        button->setTone(ActionTone::neutral);
        button->setStyle(HeaderActionStyle::subtleSolid);
        button->setIconPointSize(13.5);
        connect(button, &QAbstractButton::clicked, this, [this, months] { moveMonth(months); });
        header->addWidget(button);
    };
    chevron(QStringLiteral("chevron.left"), "Previous month", QStringLiteral("calendar.day-summary.picker.previous"), -1);
    chevron(QStringLiteral("chevron.right"), "Next month", QStringLiteral("calendar.day-summary.picker.next"), 1);
    column->addLayout(header);

    m_grid = new ReviewDayGrid(this);
    column->addWidget(m_grid);

    auto *footer = new QHBoxLayout;
    auto *today = new QuietActionButton(Strings::App::today(), std::nullopt, ActionTone::neutral, this);
    today->setObjectName(QStringLiteral("calendar.day-summary.today"));
    // The current moment, at once, whatever a click would do.
    connect(today, &QAbstractButton::clicked, this, [this] {
        if (m_inputs.onSelect)
            m_inputs.onSelect(m_inputs.now());
    });
    footer->addWidget(today);
    footer->addSpacing(8);
    footer->addStretch(1);
    // The confirm button exists only in the two-step mode, where clicks and arrows merely move the
    // selection until it is pressed.
    if (!m_inputs.selectsImmediately) {
        auto *confirm = new DetailActionButton(QStringLiteral("checkmark"), m_inputs.confirmationTitle, this);
        confirm->setObjectName(QStringLiteral("calendar.day-summary.show"));
        confirm->setTitle(m_inputs.confirmationTitle);
        confirm->setTone(ActionTone::neutral);
        confirm->setStyle(HeaderActionStyle::primary);
        confirm->setIconPointSize(13.5);
        connect(confirm, &QAbstractButton::clicked, this, [this] {
            if (m_inputs.onSelect)
                m_inputs.onSelect(m_selected);
        });
        footer->addWidget(confirm);
    }
    column->addLayout(footer);
    // Must come last: refresh writes to the title label and the grid, which have to exist by now.
    refresh();
}

// Returns 42 consecutive days, enough for the longest case: a 31-day month that starts in the last
// column needs 6 + 31 = 37 cells, thus six rows.
std::vector<Date> CalendarReviewDatePicker::gridDays(Date month, const GregorianCalendar &calendar)
{
    const std::optional<GregorianCalendar::Components> parts = calendar.components(month);
    // Falls back to the given instant itself when the month's first day can't be worked out.
    const Date first = parts ? calendar.date(parts->year, parts->month, 1).value_or(month) : month;
    // A calendar made with no first weekday takes its locale's: the week that holds the day says.
    int firstWeekday = calendar.firstWeekday();
    if (firstWeekday < 1 || firstWeekday > 7) {
        const std::optional<std::pair<Date, Date>> week = calendar.weekInterval(first);
        firstWeekday = week ? calendar.weekday(week->first) : 1;
    }
    // Counts the leading days taken from the previous month; adding 7 keeps the remainder from
    // going negative. With weekday 1 and first weekday 2 it is (1 - 2 + 7) % 7 = 6, and with both
    // equal it is 0.
    const int offset = (calendar.weekday(first) - firstWeekday + 7) % 7;
    const Date start = calendar.addingDays(first, -offset).value_or(first);
    std::vector<Date> days;
    days.reserve(42);
    // A day the calendar can't compute is left out, so the result may hold fewer than 42 days.
    for (int i = 0; i < 42; ++i)
        if (const std::optional<Date> day = calendar.addingDays(start, i))
            days.push_back(*day);
    return days;
}

// Because the instant is written in UTC, the text can differ from the local date: at UTC+2,
// midnight of 5 May is 22:00 on 4 May and gives the 4th. Treat it as a key for the cell, not as a
// date to display.
QString CalendarReviewDatePicker::dayIdentifier(Date day, const GregorianCalendar &calendar)
{
    const Date midnight = calendar.startOfDay(day);
    return QDateTime::fromSecsSinceEpoch(qint64(std::floor(midnight.unixSeconds())), QTimeZone::utc()).toString(QStringLiteral("yyyy-MM-dd"));
}

// Leaves everything as it was when the calendar can't compute the target day. No choice is
// reported from here, even in the one-click mode; that takes Return or a click.
void CalendarReviewDatePicker::moveSelection(int days)
{
    const std::optional<Date> moved = m_inputs.calendar.addingDays(m_selected, days);
    if (!moved)
        return;
    // The display follows the selection into the next or previous month.
    m_selected = *moved;
    m_month = *moved;
    refresh();
}

// Pages the display only. When the selected day is not among the 42 days then shown, no cell is
// drawn as selected, yet the confirm button still reports that day.
void CalendarReviewDatePicker::moveMonth(int months)
{
    if (const std::optional<Date> moved = m_inputs.calendar.addingMonths(m_month, months)) {
        m_month = *moved;
        refresh();
    }
}

void CalendarReviewDatePicker::clickDay(Date day)
{
    // A day of the neighbouring month is selected in place: the month shown stays.
    m_selected = day;
    refresh();
    if (m_inputs.selectsImmediately) {
        if (m_inputs.onSelect)
            m_inputs.onSelect(day);
    } else {
        // The cells take no focus themselves, so the grid gets it here and the arrow keys go on
        // from the clicked day.
        m_grid->setFocus(Qt::MouseFocusReason);
    }
}

// Brings the title, the grid's accessible name and the cells in line with the selection and month;
// whoever changes either must call it. The current time is asked for anew each time, so the today
// mark is as fresh as the last refresh.
void CalendarReviewDatePicker::refresh()
{
    m_title->setText(m_inputs.calendar.format(m_month, QStringLiteral("MMMMy")));
    m_grid->setAccessibleName(m_title->text());
    // The member is a plain QWidget pointer because the grid class is defined in this source file;
    // the constructor assigns nothing else to it, which the cast depends on.
    static_cast<ReviewDayGrid *>(m_grid)->rebuild(gridDays(m_month, m_inputs.calendar), m_inputs, m_selected, m_month, m_inputs.now());
}

// Focus goes to the grid on every show, so the arrow keys work without a click first.
void CalendarReviewDatePicker::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_grid->setFocus(Qt::PopupFocusReason);
}

} // namespace ostrel::calendar

#include "moc_CalendarReviewDatePicker.cpp"
