/*
 * Turns the anchor and stored view name given to setState into a title, a checked segment and
 * steps for the arrows, and passes choices on through signals alone. A click changes neither the
 * anchor nor the stored view here: the new period shows once the page answers with another
 * setState. The free functions hold the date rules, so the title and the arrows agree on where a
 * week begins. The widgets are built once, and resizing only moves them between one row and two
 * and refits the title.
 */
#include "Ostrel/CalendarBoard/Board/CalendarAppHeader.h"

#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/AppPrimaryColor.h"
#include "Ostrel/Design/DesignAccessibility.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/Typography.h"
#include "OstrelKit/Strings/Strings.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

namespace ostrel::calendar {

CalendarViewMode headerViewMode(const QString &savedView)
{
    // The title, the arrows and the checked segment all read the stored name through this
    // function, so an unknown name falls back to the same mode in each of them.
    return viewModeFromRaw(savedView).value_or(CalendarViewMode::week);
}

namespace {

// The days of the week holding `anchor`: its first day and its last (the day before its end).
std::optional<std::pair<Date, Date>> weekDays(Date anchor, const GregorianCalendar &calendar)
{
    const auto week = calendar.weekInterval(anchor);
    if (!week)
        return std::nullopt;
    // The interval ends at the first moment of the next week: 2 June to 9 June gives the days 2
    // and 8 June. If the step back fails, the end itself stands in.
    return std::pair(week->first, calendar.addingDays(week->second, -1).value_or(week->second));
}

QString weekRange(Date first, Date last, const GregorianCalendar &calendar)
{
    const auto a = calendar.components(first);
    const auto b = calendar.components(last);
    // The month is written once when both days share it, as in "Jun 2 – 8", and twice otherwise,
    // as in "Jun 30 – Jul 6". If either date has no components, it is written twice.
    const bool sameMonth = a && b && a->year == b->year && a->month == b->month;
    return calendar.format(first, QStringLiteral("MMMd")) + QStringLiteral(" \u2013 ")
        + calendar.format(last, sameMonth ? QStringLiteral("d") : QStringLiteral("MMMd"));
}

} // namespace

QString calendarHeaderTitle(CalendarViewMode mode, Date anchor, const GregorianCalendar &calendar)
{
    switch (mode) {
    case CalendarViewMode::year: return calendar.format(anchor, QStringLiteral("y"));
    case CalendarViewMode::month: return calendar.format(anchor, QStringLiteral("MMMMy"));
    case CalendarViewMode::day: return calendar.format(anchor, QStringLiteral("EEEEMMMMdy"));
    case CalendarViewMode::week:
        // The year is that of the week's last day, so 29 December 2025 to 4 January 2026 is titled
        // with 2026. A calendar that finds no week leaves the title empty.
        if (const auto days = weekDays(anchor, calendar))
            return weekRange(days->first, days->second, calendar) + QStringLiteral(", ") + calendar.format(days->second, QStringLiteral("y"));
        return {};
    }
    return {};
}

// The shorter form refreshTitle turns to when the full title does not fit: the month is
// abbreviated, the day loses its weekday and year, and the week loses its year. A year has nothing
// to drop and stays as it is.
QString calendarHeaderCompactTitle(CalendarViewMode mode, Date anchor, const GregorianCalendar &calendar)
{
    switch (mode) {
    case CalendarViewMode::year: return calendarHeaderTitle(mode, anchor, calendar);
    case CalendarViewMode::month: return calendar.format(anchor, QStringLiteral("MMMy"));
    case CalendarViewMode::day: return calendar.format(anchor, QStringLiteral("MMMd"));
    case CalendarViewMode::week:
        if (const auto days = weekDays(anchor, calendar))
            return weekRange(days->first, days->second, calendar);
        return {};
    }
    return {};
}

std::optional<Date> calendarHeaderShift(CalendarViewMode mode, Date anchor, int steps, const GregorianCalendar &calendar)
{
    // Month and year steps start from the first of the period, not from the anchor. From 31
    // January one month on, the step runs from 1 January to 1 February, so no day of the month has
    // to be shortened to fit.
    const auto parts = calendar.components(anchor);
    if (!parts)
        return std::nullopt;
    switch (mode) {
    case CalendarViewMode::year:
        // A year is stepped as twelve months: from 15 May 2025 with -1, 1 January 2025 goes back
        // to 1 January 2024.
        if (const auto start = calendar.date(parts->year, 1, 1))
            return calendar.addingMonths(*start, 12L * steps);
        return std::nullopt;
    case CalendarViewMode::month:
        if (const auto start = calendar.date(parts->year, parts->month, 1))
            return calendar.addingMonths(*start, steps);
        return std::nullopt;
    case CalendarViewMode::week:
        if (const auto week = calendar.weekInterval(anchor))
            return calendar.addingWeeks(week->first, steps);
        return std::nullopt;
    case CalendarViewMode::day: return calendar.addingDays(calendar.startOfDay(anchor), steps);
    }
    return std::nullopt;
}

namespace {

// One segment of the view switch: the mode's name, filled with the accent when it is current.
class ViewSegment : public QAbstractButton {
public:
    ViewSegment(const QString &title, QWidget *parent) : QAbstractButton(parent)
    {
        setText(title);
        setAccessibleName(title);
        setCheckable(true);
        // The check mark belongs to setState, which sets it on each segment in turn, so the
        // segments do not uncheck one another.
        setAutoExclusive(false);
        setFixedSize(63, 30);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        DesignAccessibility::setRole(this, QAccessible::RadioButton);
    }

protected:
    // Return chooses the view as Space does.
    void keyPressEvent(QKeyEvent *event) override
    {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
            // A held key clicks once. Its repeats are still swallowed here and do not reach the
            // base class.
            if (!event->isAutoRepeat())
                click();
            return;
        }
        QAbstractButton::keyPressEvent(event);
    }
    void paintEvent(QPaintEvent *) override
    {
        const Appearance appearance = Environment::appearance(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor label = DynamicColor::system(SystemColor::label).resolve(appearance);
        // Half a pixel inward, a line one unit wide covers whole pixels and is not cut at the
        // widget's edge.
        const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        if (isChecked()) {
            QPainterPath path;
            path.addRoundedRect(shape, 8, 8);
            painter.fillPath(path, AppPrimaryColor::shared().pairColor().withAlpha(0.11).resolve(appearance));
            // The accent fill is faint, at 11 % opacity, so increased contrast adds an outline to
            // mark the current view.
            if (appearance.increasedContrast) {
                QColor border = label;
                border.setAlphaF(0.55);
                painter.setPen(QPen(border, 1));
                painter.drawPath(path);
            }
        }
        if (hasFocus()) {
            painter.setPen(QPen(SystemColors::color(SystemColor::controlAccent, appearance), 2));
            painter.setBrush(Qt::NoBrush);
            // The ring's centre line lies 1.5 from the edge, so its stroke of 2 spans 0.5 to 2.5
            // and stays inside the widget. The radius shrinks from 8 to 7 with the inset.
            painter.drawRoundedRect(shape.adjusted(1, 1, -1, -1), 7, 7);
        }
        // The outline or the focus ring may have left its own pen, so the text colour is set after
        // both.
        painter.setPen(label);
        painter.setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::body, isChecked() ? QFont::DemiBold : QFont::Normal)));
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
};

// The switch's track behind its four segments.
class ViewSwitch : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor track = DynamicColor::system(SystemColor::label).resolve(Environment::appearance(this));
        track.setAlphaF(0.06);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 8, 8);
        // The segments are children of this widget, so they paint after the track and over it.
        painter.fillPath(path, track);
    }
};

// "Today": the header's look with a title and no symbol.
class TextHeaderButton : public DetailActionButton {
public:
    using DetailActionButton::DetailActionButton;

protected:
    bool showsLeading() const override { return false; }
};

DetailActionButton *headerButton(const QString &icon, const QString &help, const QString &title, QWidget *parent)
{
    // An empty icon name picks the button without a symbol, as "Today" needs. The arrows pass an
    // empty title instead and show only their symbol.
    auto *button = icon.isEmpty() ? new TextHeaderButton(icon, help, parent) : new DetailActionButton(icon, help, parent);
    button->setTone(ActionTone::neutral);
    button->setStyle(HeaderActionStyle::subtleSolid);
    button->setIconPointSize(13.5);
    button->setTitleInset(9);
    if (!title.isEmpty())
        button->setTitle(title);
    return button;
}

} // namespace

CalendarAppHeader::CalendarAppHeader(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("calendar.header"));

    m_navigation = new QWidget(this);
    auto *nav = new QHBoxLayout(m_navigation);
    nav->setContentsMargins(0, 0, 0, 0);
    nav->setSpacing(8);
    auto *previous = headerButton(QStringLiteral("chevron.left"), Strings::App::previousPeriod(), QString(), m_navigation);
    previous->setObjectName(QStringLiteral("calendar.previous"));
    auto *today = headerButton(QString(), Strings::App::today(), Strings::App::today(), m_navigation);
    today->setObjectName(QStringLiteral("calendar.today"));
    auto *next = headerButton(QStringLiteral("chevron.right"), Strings::App::nextPeriod(), QString(), m_navigation);
    next->setObjectName(QStringLiteral("calendar.next"));
    nav->addWidget(previous);
    nav->addWidget(today);
    nav->addWidget(next);
    // The buttons keep their natural size, which leaves the spare width of the row to the title.
    m_navigation->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    const auto step = [this](int steps) {
        // The members are read at the click, so the step starts from the latest setState. Where
        // the calendar cannot step, nothing is emitted and the page stays put.
        if (const auto anchor = calendarHeaderShift(headerViewMode(m_savedView), m_anchor, steps, m_calendar))
            Q_EMIT anchorChosen(*anchor);
    };
    connect(previous, &QAbstractButton::clicked, this, [step] { step(-1); });
    connect(next, &QAbstractButton::clicked, this, [step] { step(1); });
    // This sends the current moment, while the arrows send the start of a period; a receiver that
    // needs midnight must work it out.
    connect(today, &QAbstractButton::clicked, this, [this] { Q_EMIT anchorChosen(Date::now()); });

    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("calendar.pageTitle"));
    m_title->setFont(Typography::font(19, QFont::Bold));
    // Clicks on the title pass through to the header beneath it.
    m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Ignored keeps the text's own width out of the layout. The label's width is then the room
    // left over, which refreshTitle measures against, and a long title cannot push the buttons
    // aside.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    m_switch = new ViewSwitch(this);
    m_switch->setObjectName(QStringLiteral("calendar.viewSwitch"));
    m_switch->setAccessibleName(Strings::App::calendarView());
    // A group a screen reader names as the keyboard enters it; a plain container is skipped.
    DesignAccessibility::setRole(m_switch, QAccessible::Grouping);
    // Four segments of 63 without spacing make 252, so this size and the segments' size must
    // change together.
    m_switch->setFixedSize(252, 30);
    auto *segments = new QHBoxLayout(m_switch);
    segments->setContentsMargins(0, 0, 0, 0);
    segments->setSpacing(0);
    // The order here is the order on screen. The entries hold addresses of the strings, not
    // copies.
    const std::pair<CalendarViewMode, const QString *> modes[] = {
        {CalendarViewMode::day, &Strings::App::day()},
        {CalendarViewMode::week, &Strings::App::week()},
        {CalendarViewMode::month, &Strings::App::month()},
        {CalendarViewMode::year, &Strings::App::year()},
    };
    for (const auto &[mode, title] : modes) {
        auto *segment = new ViewSegment(*title, m_switch);
        // setState finds the current segment by the end of this name, so the raw view name must
        // stay last, after a dot.
        segment->setObjectName(QStringLiteral("calendar.mode.") + rawName(mode));
        segments->addWidget(segment);
        m_segments.push_back(segment);
        // Also the current one: the page hears the choice again.
        connect(segment, &QAbstractButton::clicked, this, [this, mode = mode] {
            // The stored view is still the old one here, so the title keeps its period until
            // setState. The click has also flipped this segment's own check mark, and setState
            // puts all the marks right again.
            refreshTitle();
            Q_EMIT viewChosen(rawName(mode));
        });
    }

    m_actions = new QWidget(this);
    auto *actions = new QHBoxLayout(m_actions);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(8);
    m_planTasks = headerButton(QStringLiteral("checklist"), Strings::App::planTasks(), Strings::App::planTasks(), m_actions);
    m_planTasks->setObjectName(QStringLiteral("calendar.drawer.toggle"));
    auto *newEvent = headerButton(QStringLiteral("plus"), Strings::App::newEvent(), Strings::App::newEvent(), m_actions);
    newEvent->setStyle(HeaderActionStyle::primaryHeader);
    newEvent->setObjectName(QStringLiteral("calendar.new-event"));
    actions->addWidget(m_planTasks);
    actions->addWidget(newEvent);
    m_actions->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(m_planTasks, &QAbstractButton::clicked, this, &CalendarAppHeader::drawerToggleRequested);
    connect(newEvent, &QAbstractButton::clicked, this, &CalendarAppHeader::newEventRequested);

    m_rows = new QVBoxLayout(this);
    m_rows->setContentsMargins(18, 12, 18, 12);
    m_rows->setSpacing(10);
    // Gives the widgets a first layout before any resize. At Qt's default size the header is
    // narrower than the threshold, so it starts in two rows.
    arrange();
}

void CalendarAppHeader::setState(Date anchor, const QString &savedView, bool drawerPresented, const GregorianCalendar &calendar)
{
    m_anchor = anchor;
    m_savedView = savedView;
    m_calendar = calendar;
    m_planTasks->setPresented(drawerPresented);
    // The drawer it shows or hides: read as expanded or not, as the look says.
    DesignAccessibility::setExpanded(m_planTasks, drawerPresented);
    const QString current = rawName(headerViewMode(savedView));
    // The dot makes the whole last part match: "calendar.mode.week" ends in ".week". setChecked
    // does not emit clicked, so setting the marks sends no viewChosen back to the page.
    for (QAbstractButton *segment : m_segments)
        segment->setChecked(segment->objectName().endsWith(QLatin1Char('.') + current));
    refreshTitle();
}

void CalendarAppHeader::refreshTitle()
{
    const CalendarViewMode mode = headerViewMode(m_savedView);
    const QString full = calendarHeaderTitle(mode, m_anchor, m_calendar);
    // Screen readers get the full title even when a shortened one is drawn.
    m_title->setAccessibleName(full);
    QFont font = Typography::font(19, QFont::Bold);
    const int room = m_title->width();
    QString shown = full;
    // A width of zero means there is no room to measure yet, so the full title stays. Each call
    // starts from the full title and size, so a widened header gets both back.
    if (room > 0 && QFontMetrics(font).horizontalAdvance(full) > room) {
        shown = calendarHeaderCompactTitle(mode, m_anchor, m_calendar);
        // Down to 80 % of its size before it is cut.
        const int wanted = QFontMetrics(font).horizontalAdvance(shown);
        // With 220 of room for a text of 250 the font shrinks to 0.88 of its size. With 150 the
        // ratio would be 0.6, so it stops at 0.8 and the label cuts the rest.
        if (wanted > room)
            font.setPointSizeF(font.pointSizeF() * std::max(0.8, double(room) / wanted));
    }
    m_title->setFont(font);
    m_title->setText(shown);
}

void CalendarAppHeader::arrange()
{
    const QMargins margins = m_rows->contentsMargins();
    // The threshold applies to the width inside the margins: with 18 on either side, a header 1080
    // wide has 1044 and takes two rows, and one row begins at 1086.
    const bool compact = width() - margins.left() - margins.right() < kWideMinimum;
    // m_compact starts out false, so without m_arranged a header that is wide from the start would
    // never be laid out.
    if (m_arranged && compact == m_compact)
        return;
    m_arranged = true;
    m_compact = compact;
    // Take the rows apart and lay the same widgets out again.
    for (QBoxLayout *row : {m_first, m_second}) {
        if (!row)
            continue;
        // takeAt hands over the layout item. Deleting it frees the item or the spacer but not the
        // widget, which still belongs to its parent.
        while (row->count() > 0)
            delete row->takeAt(0);
        // removeItem takes the row out of the column without freeing it, so the delete that
        // follows is needed.
        m_rows->removeItem(row);
        delete row;
    }
    m_first = new QHBoxLayout;
    m_first->setSpacing(12);
    m_first->addWidget(m_navigation);
    // The stretch of 1 gives the title all the width the other items leave.
    m_first->addWidget(m_title, 1);
    // One row has no second layout. The pointer must be null, or the next pass would go through
    // the row just deleted.
    m_second = nullptr;
    if (!compact) {
        m_first->addSpacing(12);
        m_first->addWidget(m_switch);
        m_first->addWidget(m_actions);
        m_rows->addLayout(m_first);
    } else {
        m_first->addSpacing(8);
        m_second = new QHBoxLayout;
        m_second->addWidget(m_switch);
        // The stretch keeps the view switch at the left and the actions at the right.
        m_second->addStretch(1);
        m_second->addSpacing(8);
        m_second->addWidget(m_actions);
        m_rows->addLayout(m_first);
        m_rows->addLayout(m_second);
    }
}

void CalendarAppHeader::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A resize that stays on one side of the threshold returns early from arrange, but the title
    // is fitted again each time.
    arrange();
    refreshTitle();
}

void CalendarAppHeader::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The divider's colour is looked up while painting, so a repaint is enough to follow a new
    // palette or style.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        update();
}

void CalendarAppHeader::paintEvent(QPaintEvent *)
{
    // The divider along the bottom edge, over the padding.
    QPainter painter(this);
    QColor divider = DynamicColor::system(SystemColor::separator).resolve(Environment::appearance(this));
    painter.fillRect(QRectF(0, height() - 1, width(), 1), divider);
}

} // namespace ostrel::calendar

#include "moc_CalendarAppHeader.cpp"
