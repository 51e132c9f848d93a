#include "Ostrel/CalendarBoard/Board/TasksCalendarView.h"

#include "Ostrel/CalendarBoard/Board/EventAnchor.h"
#include "Ostrel/CalendarBoard/Board/CalendarAccessibility.h"

#include "OstrelKit/Strings/Strings.h"
#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/ActionFeedbackHost.h"
#include "Ostrel/Design/AppearanceTextColor.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/ContrastForeground.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/SessionScroll.h"

#include "Ostrel/CalendarBoard/Events/CalendarEventCancellation.h"
#include "Ostrel/CalendarBoard/Events/CalendarEventEditor.h"
#include "Ostrel/CalendarBoard/Board/OverviewGrids.h"
#include "Ostrel/Design/Dialogs.h"
#include "Ostrel/Design/SmallViews.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/CalendarBoard/Board/TimeGridCanvas.h"
#include "Ostrel/CalendarBoard/Board/TimeGridHeader.h"
#include "Ostrel/Design/Typography.h"
#include "OstrelKit/Base/NotificationCenter.h"

#include <QtGui/QPainter>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtGui/QMoveEvent>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStackedWidget>

#include <algorithm>
#include <QtWidgets/QVBoxLayout>

#include <cmath>

namespace ostrel::calendar {

namespace {
// The period's title, cut in its middle when the week beside the list has no room for it.
class PeriodTitle final : public QLabel {
public:
    using QLabel::QLabel;
    void setFullText(const QString &text)
    {
        if (text == m_full)
            return;
        m_full = text;
        setAccessibleName(text);
        updateGeometry();
        fit();
    }
    QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(m_full) + 2, QLabel::sizeHint().height()}; }
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        fit();
    }

private:
    QString m_full;
    void fit() { setText(fontMetrics().elidedText(m_full, Qt::ElideMiddle, contentsRect().width())); }
};

// The bar above the calendar beside the tasks: its buttons in a row, the period's title over the
// whole bar, centred and kept 116 points clear of either side, so the buttons stay clickable.
class NavigationBar final : public QWidget {
public:
    using QWidget::QWidget;
    void setTitle(QWidget *title)
    {
        m_title = title;
        m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
        place();
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        place();
    }

private:
    void place()
    {
        if (!m_title || !layout())
            return;
        const QRect inner = contentsRect().marginsRemoved(layout()->contentsMargins());
        m_title->setGeometry(inner.adjusted(116, 0, -116, 0));
        m_title->raise();
    }
    QWidget *m_title = nullptr;
};

// "Lists" beside the period: the backward chevron and the title at 11 points semibold, 4 apart,
// 10 points beside and 5 above and below them, in the subtle solid look.
class ListsBackButton final : public StyledButton {
public:
    explicit ListsBackButton(QWidget *parent) : StyledButton(parent)
    {
        setLook(HeaderActionStyle::subtleSolid);
        setIconName(QStringLiteral("chevron.backward"));
        setTitle(Strings::App::lists());
        setToolTip(Strings::Tasks::backToLists());
        setAccessibleName(Strings::Tasks::backToLists());
        m_titleFont = Typography::font(11, QFont::DemiBold);
        m_iconPointSize = 11;
    }
    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(m_titleFont);
        return QSize(int(std::ceil(kPadX + iconSide() + kGap + metrics.horizontalAdvance(title()) + kPadX)),
                     int(std::ceil(kPadY + std::max(metrics.height(), iconSide()) + kPadY)));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ButtonSpec spec = currentSpec();
        QPainter painter(this);
        paintChrome(painter, spec);
        painter.setOpacity(spec.opacity * spec.labelOpacity);
        const QColor ink = labelColor(spec).value_or(Qt::black);
        const QFontMetricsF metrics(m_titleFont);
        const double side = iconSide();
        const double width = side + kGap + metrics.horizontalAdvance(title());
        double x = std::max(kPadX, (this->width() - width) / 2);
        paintLeading(painter, QRectF(x, (height() - side) / 2, side, side), iconColor(spec).value_or(ink));
        x += side + kGap;
        painter.setFont(m_titleFont);
        painter.setPen(ink);
        painter.drawText(QRectF(x, 0, this->width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, title());
    }

private:
    static constexpr double kPadX = 10;
    static constexpr double kPadY = 5;
    static constexpr double kGap = 4;
    double iconSide() const { return std::ceil(m_iconPointSize * 1.2); }
};

DetailActionButton *weekButton(const QString &icon, const QString &help, QWidget *parent)
{
    auto *button = new DetailActionButton(icon, help, parent);
    button->setTone(ActionTone::neutral);
    button->setStyle(HeaderActionStyle::subtleSolid);
    button->setIconPointSize(13.5);
    button->setTitleInset(9);
    return button;
}

QScrollArea *scroller(QWidget *content, QWidget *parent)
{
    auto *area = new QScrollArea(parent);
    area->setWidget(content);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The grid inside takes the keyboard; the scroll area is no Tab stop of its own.
    area->setFocusPolicy(Qt::NoFocus);
    // Its blocks and days are the calendar's content: a notice keeps its corner over them.
    ActionFeedbackHost::letCardsCover(area);
    return area;
}
} // namespace

TasksCalendarView::TasksCalendarView(TasksCalendarModel &model, QWidget *parent) : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("calendar.view"));
    // Before the grids exist: an interface asked for sooner would be a plain widget's, and kept.
    installCalendarAccessibility();
    m_model.dayHighlight().reduceMotion = [] { return AppearanceMonitor::shared().current().reduceMotion; };
    // A change of the appearance repaints every part where it is; the overviews work their
    // colours out with their layout, so they lay out again (the time grid does so itself).
    connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, this, [this] {
        if (m_month)
            m_month->rebuild();
        if (m_year)
            m_year->rebuild();
        for (QWidget *child : findChildren<QWidget *>())
            child->update();
    });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The header block: beside the tasks the period's title and the week buttons over the status
    // rows; on the Calendar page only its status line.
    m_header = new QWidget(this);
    m_header->setObjectName(QStringLiteral("calendar.header"));
    auto *header = new QVBoxLayout(m_header);
    header->setSpacing(6);
    auto *bar = new NavigationBar(m_header);
    m_navigation = bar;
    auto *nav = new QHBoxLayout(m_navigation);
    nav->setContentsMargins(0, 0, 0, 0);
    nav->setSpacing(8);
    auto *back = new ListsBackButton(m_navigation);
    back->setObjectName(QStringLiteral("calendar.backToLists"));
    m_back = back;
    m_title = new PeriodTitle(m_navigation);
    m_title->setObjectName(QStringLiteral("calendar.title"));
    m_title->setFont(Typography::font(19, QFont::Bold));
    m_title->setAlignment(Qt::AlignCenter);
    auto *previous = weekButton(QStringLiteral("chevron.left"), Strings::Tasks::previousWeek(), m_navigation);
    previous->setObjectName(QStringLiteral("calendar.previous"));
    auto *today = weekButton(QStringLiteral("smallcircle.filled.circle"), Strings::Tasks::thisWeek(), m_navigation);
    today->setObjectName(QStringLiteral("calendar.thisWeek"));
    auto *next = weekButton(QStringLiteral("chevron.right"), Strings::Tasks::nextWeek(), m_navigation);
    next->setObjectName(QStringLiteral("calendar.next"));
    nav->addWidget(m_back);
    nav->addStretch(1);
    nav->addWidget(previous);
    nav->addWidget(today);
    nav->addWidget(next);
    bar->setTitle(m_title);
    connect(m_back, &QAbstractButton::clicked, this, [this] {
        if (m_model.callbacks().onExit)
            m_model.callbacks().onExit();
    });
    connect(previous, &QAbstractButton::clicked, this, [this] { m_model.shiftWeek(-1); });
    connect(next, &QAbstractButton::clicked, this, [this] { m_model.shiftWeek(1); });
    connect(today, &QAbstractButton::clicked, this, [this] { m_model.showToday(); });
    header->addWidget(m_navigation);

    auto *statusRow = new QWidget(m_header);
    auto *status = new QHBoxLayout(statusRow);
    status->setContentsMargins(0, 0, 0, 0);
    status->setSpacing(6);
    m_status = new QLabel(statusRow);
    m_status->setObjectName(QStringLiteral("calendar.status"));
    m_status->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Normal)));
    // Captions take the muted foreground; the buttons beside them keep the label colour.
    tintStatus();
    connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, m_status, [this] { tintStatus(); });
    m_retry = new QPushButton(Strings::Common::tryAgain(), statusRow);
    m_retry->setObjectName(QStringLiteral("calendar.tryAgain"));
    m_retry->setFlat(true);
    connect(m_retry, &QPushButton::clicked, this, [this] { m_model.requestRefresh(true); });
    status->addWidget(m_status);
    status->addWidget(m_retry);
    status->addStretch();
    header->addWidget(statusRow);

    m_accessRow = new QWidget(m_header);
    m_accessRow->setObjectName(QStringLiteral("calendar.accessRow"));
    auto *access = new QHBoxLayout(m_accessRow);
    access->setContentsMargins(0, 0, 0, 0);
    access->setSpacing(6);
    m_accessIcon = new QLabel(m_accessRow);
    m_accessIcon->setObjectName(QStringLiteral("calendar.accessRow.icon"));
    auto *accessText = new QLabel(Strings::App::calendarAccessIsOff(), m_accessRow);
    m_accessText = accessText;
    accessText->setObjectName(QStringLiteral("calendar.accessRow.text"));
    accessText->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Medium)));
    // Both rows take the contrast-aware foreground, which parts from the muted caption colour
    // in high contrast.
    tintStatus();
    paintAccessIcon();
    // After the text's own colour follows the appearance: the symbol takes the text's ink.
    connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, this, [this] {
        tintStatus();
        paintAccessIcon();
    });
    auto *openSettings = new QPushButton(Strings::App::openCalendarSettings(), m_accessRow);
    openSettings->setObjectName(QStringLiteral("calendar.openCalendarSettings"));
    openSettings->setFlat(true);
    openSettings->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::DemiBold)));
    // Only asks the window to open the accounts settings; nothing in the calendar changes.
    connect(openSettings, &QPushButton::clicked, this, [] { NotificationCenter::defaultCenter().post(QStringLiteral("ostrel.openConnections")); });
    access->addWidget(m_accessIcon);
    access->addWidget(accessText);
    access->addWidget(openSettings);
    access->addStretch();
    header->addWidget(m_accessRow);
    layout->addWidget(m_header);

    m_hint = new QLabel(Strings::App::nothingPlannedThisWeekChoose(), this);
    m_hint->setObjectName(QStringLiteral("calendar.nothingPlanned"));
    m_hint->setContentsMargins(16, 0, 16, 8);
    m_hint->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Normal)));
    followContrastForeground(m_hint);
    layout->addWidget(m_hint);

    m_stack = new QStackedWidget(this);
    m_year = new YearGridWidget(m_model);
    m_yearScroll = scroller(m_year, m_stack);
    m_month = new MonthGridWidget(m_model);
    m_monthScroll = scroller(m_month, m_stack);
    auto *week = new QWidget(m_stack);
    auto *weekLayout = new QVBoxLayout(week);
    weekLayout->setContentsMargins(0, 0, 0, 0);
    weekLayout->setSpacing(0);
    m_canvas = new TimeGridCanvas(m_model);
    m_dayHeader = new TimeGridHeader(m_model, *m_canvas);
    connect(m_canvas, &TimeGridCanvas::rebuiltLater, this, &TasksCalendarView::chosenEventMoved);
    // A day with hundreds of all-day items would otherwise make the window taller than any
    // screen: past half the view the lane scrolls on its own.
    m_headerScroll = scroller(m_dayHeader, week);
    m_headerScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_headerScroll->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    m_gridScroll = scroller(m_canvas, week);
    m_gridScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    weekLayout->addWidget(m_headerScroll);
    weekLayout->addWidget(m_gridScroll, 1);
    // The grid's top moves with the header above it and with the header block above the stack.
    m_weekPage = week;
    for (QWidget *w : {static_cast<QWidget *>(m_gridScroll), week})
        w->installEventFilter(this);
    m_stack->addWidget(m_yearScroll);
    m_stack->addWidget(m_monthScroll);
    m_stack->addWidget(week);
    layout->addWidget(m_stack, 1);
    m_stack->installEventFilter(this);

    // Each year, month, week and day keeps where it was scrolled for the session.
    m_yearMemory = new SessionScrollMarker(m_yearScroll, SessionScrollMemory::shared());
    m_monthMemory = new SessionScrollMarker(m_monthScroll, SessionScrollMemory::shared());
    m_gridMemory = new SessionScrollMarker(m_gridScroll, SessionScrollMemory::shared());
    connect(m_gridScroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, &TasksCalendarView::applyPendingScroll);
    for (QScrollArea *scroll : {m_gridScroll, m_headerScroll, m_monthScroll})
        for (QScrollBar *bar : {scroll->verticalScrollBar(), scroll->horizontalScrollBar()})
            connect(bar, &QScrollBar::valueChanged, this, &TasksCalendarView::chosenEventMoved);
    connect(&m_model, &TasksCalendarModel::changed, this, &TasksCalendarView::refreshChrome);
    connect(m_canvas, &TimeGridCanvas::laidOut, this, [this] {
        if (m_model.viewMode() == CalendarViewMode::week || m_model.viewMode() == CalendarViewMode::day) {
            m_dayHeader->updateGeometry();
            fitDayHeader();
        }
    });
    refreshChrome();
}

TasksCalendarView::~TasksCalendarView()
{
    // The parts go after this: the keyboard moving on among them (a grid scrolling its stop into
    // view) must not reach this half-gone view.
    for (QObject *child : findChildren<QObject *>())
        child->disconnect(this);
}

QRect TasksCalendarView::chosenEventBounds() const
{
    const std::optional<QString> selected = m_model.selectedEventID();
    const std::optional<CalendarSearchSelection> &hit = m_model.searchSnapshot();
    if (!selected && !hit)
        return {};
    const GregorianCalendar calendar = m_model.calendar();
    const Date anchorDay = m_model.anchorDate();
    // The selection names one drawing of its event (its day); a search hit any drawing on the day shown.
    const auto chosen = [&](const TaskCalendarEvent &event, Date day) {
        if (selected)
            return TasksCalendarModel::eventSelectionKey(event, day) == *selected;
        return event.id == hit->event.id && calendar.isSameDay(day, anchorDay);
    };
    const CalendarViewMode mode = m_model.viewMode();
    if (mode == CalendarViewMode::week || mode == CalendarViewMode::day) {
        for (const GridItemSpec &item : m_canvas->spec().items)
            if (item.event && chosen(*item.event, item.day))
                return eventAnchorInView(*m_canvas, item.frame);
        const std::vector<Date> &days = m_canvas->spec().days;
        for (const TimeGridHeader::ChipRef &ref : m_dayHeader->chips()) {
            const LaneChipSpec *chip = m_dayHeader->chip(ref);
            if (chip && chip->event && std::size_t(ref.day) < days.size() && chosen(*chip->event, days[std::size_t(ref.day)]))
                return eventAnchorInView(*m_dayHeader, m_dayHeader->chipRect(ref.day, ref.chip, ref.dueRow));
        }
    } else if (mode == CalendarViewMode::month) {
        for (const MonthGridWidget::ChipRef &ref : m_month->chips()) {
            const MonthChipSpec *chip = m_month->chip(ref);
            if (chip && chip->event && chosen(*chip->event, m_month->spec().cells[std::size_t(ref.cell)].day))
                return eventAnchorInView(*m_month, m_month->chipFrame(ref));
        }
    }
    return {};
}

bool TasksCalendarView::dropTask(const CalendarTaskTransfer &transfer, QPoint global)
{
    const CalendarViewMode mode = m_model.viewMode();
    if (mode == CalendarViewMode::day || mode == CalendarViewMode::week) {
        // Only the part of the grid that is on screen takes the drop.
        if (!m_gridScroll->viewport()->rect().contains(m_gridScroll->viewport()->mapFromGlobal(global)))
            return false;
        const QPoint point = m_canvas->mapFromGlobal(global);
        return m_model.dropTaskOnGrid(transfer, point.x(), point.y());
    }
    const std::optional<Date> day = overviewDayAt(global);
    if (!day) {
        // Every drop attempt clears the outline.
        m_model.setOverviewDropDay(std::nullopt);
        return false;
    }
    return m_model.dropTaskOnOverview(transfer, *day);
}

void TasksCalendarView::hoverTask(std::optional<QPoint> global, const std::optional<CalendarTaskTransfer> &transfer)
{
    m_model.setOverviewDropDay(global ? overviewDayAt(*global) : std::nullopt);
    if (!transfer) {
        m_model.panelDragEnded();
        return;
    }
    const CalendarViewMode mode = m_model.viewMode();
    if (mode != CalendarViewMode::day && mode != CalendarViewMode::week)
        return;
    // Only the part of the grid that is on screen shows where the task would land.
    QWidget *viewport = m_gridScroll->viewport();
    if (!global || !viewport->isVisible() || !viewport->rect().contains(viewport->mapFromGlobal(*global))) {
        m_model.panelDragLeftGrid(*transfer);
        return;
    }
    const QPoint point = m_canvas->mapFromGlobal(*global);
    m_model.panelDragMovedOnGrid(*transfer, point.x(), point.y());
}

std::optional<Date> TasksCalendarView::overviewDayAt(QPoint global)
{
    const CalendarViewMode mode = m_model.viewMode();
    const bool overview = mode == CalendarViewMode::month || mode == CalendarViewMode::year;
    QScrollArea *scroll = mode == CalendarViewMode::month ? m_monthScroll : m_yearScroll;
    if (!m_model.standalone() || !m_model.isActive() || !overview || !scroll->isVisible()) {
        // No overview in sight: its cells have left the view.
        showOverviewCells({});
        return std::nullopt;
    }
    // A day of the month or year overview counts only where it is in sight in its scroll area,
    // whose viewport is the space the cells' frames are measured in.
    QWidget *viewport = scroll->viewport();
    m_dropFrames.report(viewport, std::nullopt);
    std::vector<std::pair<Date, QRectF>> cells;
    const auto measure = [&](Date day, const QRectF &frame, const QWidget *in, QPointF offset) {
        const QPointF origin = QPointF(in->mapTo(viewport, QPoint(0, 0))) + offset;
        cells.emplace_back(day, frame.translated(origin));
    };
    if (mode == CalendarViewMode::month) {
        for (const MonthCellSpec &cell : m_month->spec().cells)
            measure(cell.day, cell.frame, m_month, {});
    } else {
        for (const YearMonthSpec &month : m_year->spec().months)
            for (const YearDaySpec &day : month.days)
                if (!day.filler)
                    measure(day.day, day.frame, m_year, month.frame.topLeft());
    }
    showOverviewCells(cells);
    std::vector<Date> days;
    days.reserve(cells.size());
    for (const auto &cell : cells)
        days.push_back(cell.first);
    return m_dropFrames.dayAt(QPointF(global), days);
}

void TasksCalendarView::showOverviewCells(const std::vector<std::pair<Date, QRectF>> &cells)
{
    const bool same = cells.size() == m_overviewCells.size()
        && std::equal(cells.begin(), cells.end(), m_overviewCells.begin(),
                      [](const auto &cell, const auto &shown) { return cell.first == shown->day(); });
    if (same) {
        for (std::size_t i = 0; i < cells.size(); ++i)
            m_overviewCells[i]->measured(cells[i].second);
        return;
    }
    // Another month or year: its cells come into view and are measured, then the old ones leave.
    std::vector<std::unique_ptr<CalendarOverviewDropFrame>> shown;
    shown.reserve(cells.size());
    for (const auto &[day, frame] : cells) {
        shown.push_back(std::make_unique<CalendarOverviewDropFrame>(day, m_dropFrames));
        shown.back()->appeared();
        shown.back()->measured(frame);
    }
    for (const auto &old : m_overviewCells)
        old->disappeared();
    m_overviewCells = std::move(shown);
}

void TasksCalendarView::setClock(std::function<Date()> now)
{
    m_canvas->now = now;
    m_month->now = now;
    m_year->now = now;
    m_canvas->rebuild();
    m_month->rebuild();
    m_year->rebuild();
}

void TasksCalendarView::tintStatus()
{
    QPalette palette = m_status->palette();
    palette.setColor(QPalette::WindowText, ContrastForeground::color(m_status, false));
    m_status->setPalette(palette);
    if (m_accessText) {
        QPalette access = m_accessText->palette();
        access.setColor(QPalette::WindowText, ContrastForeground::color(m_accessText, false));
        m_accessText->setPalette(access);
    }
}

void TasksCalendarView::refreshChrome()
{
    const bool standalone = m_model.standalone();
    m_navigation->setVisible(!standalone);
    // The Calendar page's line has only its sides padded, and the page's own background.
    m_header->layout()->setContentsMargins(18, standalone ? 0 : 16, 18, standalone ? 0 : 10);
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(!standalone);
    m_back->setVisible(bool(m_model.callbacks().onExit));
    static_cast<PeriodTitle *>(m_title)->setFullText(m_model.title());
    // Beside the tasks: the failure with its retry, else the loading line; on the Calendar page
    // only its status line.
    std::optional<QString> text;
    bool retry = false;
    if (standalone) {
        text = m_model.statusLine();
    } else if (const std::optional<QString> error = m_model.loadErrorMessage()) {
        text = error;
        retry = true;
    } else if (m_model.isLoading()) {
        text = Strings::App::loadingConnectedCalendarsEllipsis();
    }
    m_status->setText(text.value_or(QString()));
    // The Calendar page's line is set in medium weight, the rows beside the tasks in regular.
    m_status->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::caption, standalone ? QFont::Medium : QFont::Normal)));
    tintStatus();
    m_status->parentWidget()->setVisible(bool(text));
    m_retry->setVisible(retry);
    m_hint->setVisible(m_model.showsNothingPlannedHint());
    m_accessRow->setVisible(m_model.showsCalendarAccessRow());
    m_header->setVisible(!standalone || text);
    syncTimeReview();
    syncEventSheets();
    updateScrollMemory();
    if (const auto &request = m_model.gridScrollRequest(); request && request->id != m_appliedScroll) {
        m_appliedScroll = request->id;
        m_gridHasScrolled = true;
        m_pendingScroll = request->offset;
        applyPendingScroll();
    }
    switch (m_model.viewMode()) {
    case CalendarViewMode::year:
        m_stack->setCurrentIndex(0);
        m_year->rebuild();
        break;
    case CalendarViewMode::month:
        m_stack->setCurrentIndex(1);
        m_month->setAvailableHeight(m_monthScroll->viewport()->height());
        break;
    case CalendarViewMode::week:
    case CalendarViewMode::day:
        m_stack->setCurrentIndex(2);
        // A layout still to come fits the header when it lands: measuring now would make it.
        if (!m_canvas->layoutPending()) {
            m_dayHeader->updateGeometry();
            fitDayHeader();
        }
        break;
    }
}

void TasksCalendarView::updateScrollMemory()
{
    const bool standalone = m_model.standalone();
    const CalendarViewMode mode = m_model.viewMode();
    const Date start = m_model.currentPeriod().range.start;
    const QPointF top(0, 0);
    m_yearMemory->update({yearScrollKey(standalone, yearInterval(m_model.anchorDate(), m_model.calendar()).start), true, true, top},
                         mode == CalendarViewMode::year);
    m_monthMemory->update({monthScrollKey(standalone, start), true, true, top}, mode == CalendarViewMode::month);
    // A search reveal waiting to scroll wins over the remembered place; the grid picks its own
    // first place.
    const bool timed = mode == CalendarViewMode::week || mode == CalendarViewMode::day;
    m_gridMemory->update({timed ? timeGridScrollKey(standalone, mode, start) : QString(), true, !m_model.hasSearchSnapshot(), std::nullopt},
                         timed);
}

void TasksCalendarView::applyPendingScroll()
{
    // A grid just switched to may not have its height yet: the offset waits for the range.
    QScrollBar *bar = m_gridScroll->verticalScrollBar();
    if (!m_pendingScroll || (bar->maximum() < *m_pendingScroll && m_canvas->height() < 24 * m_model.hourHeight()))
        return;
    bar->setValue(int(*m_pendingScroll));
    m_pendingScroll.reset();
}

void TasksCalendarView::fitDayHeader()
{
    const int wanted = m_dayHeader->sizeHint().height();
    const int limit = std::max(80, height() / 2);
    m_headerScroll->setFixedHeight(std::min(wanted, limit));
}

void TasksCalendarView::syncTimeReview()
{
    const std::optional<CalendarEventTimeProposal> &proposal = m_model.eventTimeProposal();
    if (m_timeReviewSheet && (!proposal || m_timeReviewProposal != proposal->id)) {
        QDialog *gone = m_timeReviewSheet;
        m_timeReviewSheet = nullptr;
        m_timeReview = nullptr;
        gone->disconnect();
        gone->hide();
        gone->deleteLater();
    }
    if (!proposal || m_timeReviewSheet)
        return;
    // A sheet over the window: while it is open the shown period cannot move under it, which
    // would drop the proposal and whatever was typed into its editor.
    m_timeReviewProposal = proposal->id;
    QPointer<TasksCalendarView> self(this);
    const QUuid id = proposal->id;
    const auto close = [self, id] {
        if (self && self->m_model.eventTimeProposal() && self->m_model.eventTimeProposal()->id == id)
            self->m_model.closeEventTimeProposal();
    };
    auto *review = new CalendarEventTimeReview(proposal->event, proposal->range, close, m_reviewServices);
    auto *sheet = new AppDialogSheet(review, this);
    // Escape or the window's close: the editor asks before its unsaved work goes.
    sheet->setDismissRequest([review = QPointer<CalendarEventTimeReview>(review), close] {
        if (review && review->editor())
            review->editor()->model().requestLeave();
        else
            close();
    });
    // A press in the window under it asks the editor, once there is one, as the editor sheet does;
    // a message alone has nothing to lose and closes.
    new SheetDismissBoundary(sheet, [review = QPointer<CalendarEventTimeReview>(review), close] {
        if (review && review->editor())
            review->editor()->model().requestLeave();
        else
            close();
    });
    connect(sheet, &QDialog::finished, this, close);
    m_timeReview = review;
    m_timeReviewSheet = sheet;
    sheet->open();
    review->setFocus();
}

QDialog *TasksCalendarView::eventEditorSheet() const
{
    return m_editorSheet;
}

QDialog *TasksCalendarView::eventCancellationSheet() const
{
    return m_cancelSheet;
}

void TasksCalendarView::syncEventSheets()
{
    auto drop = [](QPointer<QDialog> &sheet) {
        if (!sheet)
            return;
        // Its own close action may be on the stack; its dismissal no longer speaks for the model.
        QDialog *gone = sheet;
        sheet = nullptr;
        gone->disconnect();
        gone->hide();
        gone->deleteLater();
    };
    auto present = [this](QWidget *content, QPointer<QDialog> &sheet, bool cancelling) {
        auto *dialog = new AppDialogSheet(content, this);
        // The editor asks before its unsaved work goes.
        if (auto *editor = qobject_cast<CalendarEventEditor *>(content)) {
            dialog->setDismissRequest([editor] { editor->model().requestLeave(); });
            dialog->dismissOnPressBehind();
        }
        const std::uint64_t revision = cancelling ? m_model.eventCancellationRevision() : m_model.eventEditorRevision();
        // Escape or the window's close dismisses the sheet: that clears its context, unless a
        // newer one has been stored since.
        connect(dialog, &QDialog::finished, this, [this, cancelling, revision] {
            if (cancelling ? m_model.eventCancellationRevision() != revision : m_model.eventEditorRevision() != revision)
                return;
            if (cancelling)
                m_model.setEventCancellationPresented(false);
            else
                m_model.setEventEditorPresented(false);
        });
        sheet = dialog;
        dialog->open();
    };
    // The editor first, the cancellation second, each rebuilt when a new context is stored.
    if (m_editorSheet && m_editorSheetRevision != m_model.eventEditorRevision())
        drop(m_editorSheet);
    if (m_model.eventEditorContext() && !m_editorSheet) {
        m_editorSheetRevision = m_model.eventEditorRevision();
        CalendarEventEditorModel::Inputs inputs;
        inputs.context = m_model.eventEditorContext();
        inputs.initialDraft = m_model.eventEditorContext()->draft;
        QPointer<TasksCalendarView> self(this);
        const std::uint64_t revision = m_editorSheetRevision;
        inputs.onClose = [self, revision] {
            if (self && self->m_model.eventEditorRevision() == revision)
                self->m_model.setEventEditorContext(std::nullopt);
        };
        present(new CalendarEventEditor(std::move(inputs)), m_editorSheet, false);
    }
    if (m_cancelSheet && m_cancelSheetRevision != m_model.eventCancellationRevision())
        drop(m_cancelSheet);
    if (m_model.eventCancellationContext() && !m_cancelSheet) {
        m_cancelSheetRevision = m_model.eventCancellationRevision();
        CalendarEventCancellationModel::Inputs inputs;
        inputs.context = *m_model.eventCancellationContext();
        QPointer<TasksCalendarView> self(this);
        const std::uint64_t revision = m_cancelSheetRevision;
        inputs.onClose = [self, revision] {
            if (self && self->m_model.eventCancellationRevision() == revision)
                self->m_model.setEventCancellationContext(std::nullopt);
        };
        present(new CalendarEventCancellation(std::move(inputs)), m_cancelSheet, true);
    }
}

void TasksCalendarView::scrollOnce()
{
    // The first measured grid opens at 08:00, or an hour above a searched event, once in the
    // view's life.
    if (m_gridHasScrolled || m_gridScroll->viewport()->height() <= 0 || !m_gridScroll->isVisible())
        return;
    m_gridHasScrolled = true;
    m_gridScroll->verticalScrollBar()->setValue(int(firstScrollHour(m_model.searchSnapshot(), m_model.calendar()) * m_model.hourHeight()));
}

int TasksCalendarView::firstScrollHour(const std::optional<CalendarSearchSelection> &search, const GregorianCalendar &calendar)
{
    if (!search)
        return 8;
    const auto parts = calendar.components(search->event.startDate);
    return std::max(0, (parts ? parts->hour : 0) - 1);
}

// The symbol is a picture in its text's ink: drawn again when the appearance or the palette changes.
void TasksCalendarView::paintAccessIcon()
{
    if (!m_accessIcon || !m_accessText)
        return;
    m_accessIcon->setPixmap(Icons::pixmap(QStringLiteral("calendar.badge.exclamationmark"), 11,
                                          m_accessText->palette().color(QPalette::WindowText), false, devicePixelRatioF()));
}

void TasksCalendarView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && m_accessIcon)
        paintAccessIcon();
}

void TasksCalendarView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    refreshChrome();
    scrollOnce();
}

void TasksCalendarView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitDayHeader();
    if (m_model.viewMode() == CalendarViewMode::month)
        m_month->setAvailableHeight(m_monthScroll->viewport()->height());
    scrollOnce();
}

void TasksCalendarView::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    reportTimeGridBoundary();
}

bool TasksCalendarView::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if ((type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show)
        && (watched == m_gridScroll || watched == m_stack || watched == m_weekPage))
        reportTimeGridBoundary();
    return QWidget::eventFilter(watched, event);
}

void TasksCalendarView::reportTimeGridBoundary()
{
    if (!m_gridScroll->isVisibleTo(this))
        return;
    // The divider is the row just above the grid, measured in the host that holds the view.
    QWidget *host = parentWidget() ? parentWidget() : this;
    const int top = m_gridScroll->mapTo(host, QPoint(0, 0)).y() - 1;
    if (std::exchange(m_reportedBoundary, top) == top)
        return;
    if (const auto &report = m_model.callbacks().onTimeGridBoundaryChange)
        report(top);
}

} // namespace ostrel::calendar

#include "moc_TasksCalendarView.cpp"
