#include "Ostrel/CalendarBoard/DayReview/CalendarDayReview.h"

#include "Ostrel/Design/ActionFeedbackHost.h"
#include "Ostrel/Design/RebuildFocus.h"
#include "Ostrel/Design/AccessiblePopover.h"
#include "Ostrel/Design/AppSurface.h"
#include "Ostrel/CalendarBoard/DayReview/CalendarReviewDatePicker.h"
#include "Ostrel/Design/QuietControls.h"
#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/AppearanceTextColor.h"
#include "Ostrel/Design/CommandMenu.h"
#include "Ostrel/Design/ContrastForeground.h"
#include "Ostrel/Design/LineLimitedLabel.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/Typography.h"
#include "OstrelKit/Strings/Strings.h"

#include <QtCore/QDate>
#include <algorithm>
#include <QtCore/QMetaObject>
#include <QtCore/QTimer>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QVBoxLayout>
#include "OstrelKit/Strings/TextLookup.h"

namespace ostrel::calendar {

namespace {

QLabel *reviewLabel(const QString &value, double size, QFont::Weight weight, QWidget *parent, int lines = 0)
{
    auto *label = new QLabel(value, parent);
    label->setFont(Typography::font(size, weight));
    label->setWordWrap(lines != 1);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// A text in one of the design's styles, cut after `lines` lines when more than one is given; a
// caption takes the contrast-aware foreground, stronger with increased contrast.
QLabel *styledLabel(const QString &value, ContrastTextStyle style, QFont::Weight weight, QWidget *parent, int lines = 0,
                    bool muted = true)
{
    QLabel *label = lines > 1 ? new LineLimitedLabel(value, lines, parent) : new QLabel(value, parent);
    label->setFont(Typography::font(Typography::contrastFont(style, weight)));
    label->setWordWrap(lines != 1);
    label->setTextFormat(Qt::PlainText);
    if (muted && style == ContrastTextStyle::caption)
        followContrastForeground(label);
    return label;
}

QFrame *reviewDivider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    return line;
}

} // namespace

CalendarDayReview::CalendarDayReview(CalendarDayReviewModel &model, Callbacks callbacks, QWidget *parent)
    : QScrollArea(parent), m_model(model), m_callbacks(std::move(callbacks))
{
    setObjectName(QStringLiteral("calendar.day-review"));
    // Its rows and their menus are the summary's content: a notice keeps its corner over them.
    ActionFeedbackHost::letCardsCover(this);
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_inputs.model = &m_model;
    connect(&m_model, &CalendarDayReviewModel::changed, this, &CalendarDayReview::rebuild);
    // The warning's symbol is painted in the text colour of the appearance.
    connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, this, &CalendarDayReview::rebuild);
    rebuild();
}

void CalendarDayReview::setLeadWidget(QWidget *widget)
{
    m_lead = widget;
    rebuild();
}

void CalendarDayReview::setInputs(std::vector<TaskOut> tasks, std::vector<WorkSessionOut> sessions, bool canSchedule)
{
    m_inputs.tasks = std::move(tasks);
    m_inputs.sessions = std::move(sessions);
    m_inputs.canSchedule = canSchedule;
    rebuild();
}

void CalendarDayReview::setClock(std::function<Date()> now, std::function<GregorianCalendar()> calendar)
{
    m_now = std::move(now);
    m_calendar = std::move(calendar);
    rebuild();
}

CalendarDayReview::~CalendarDayReview()
{
    // A picker still open (or closing) goes with the review without calling back into it: its
    // date button and state are gone before the children are.
    for (QWidget *picker : findChildren<QWidget *>(QStringLiteral("calendar.day-summary.picker"), Qt::FindDirectChildrenOnly))
        disconnect(picker, &QObject::destroyed, this, nullptr);
}

void CalendarDayReview::setChoosingDate(bool choosing)
{
    if (m_choosingDate == choosing)
        return;
    m_choosingDate = choosing;
    if (m_dateButton)
        m_dateButton->setPresented(choosing);
    if (choosing) {
        // The picker: the reviewed day (today without one), confirmed with "Show day".
        // A window a screen reader lists, named as its button (a popup window is left out of the
        // program's windows); Escape closes it with the keyboard back on the button.
        auto *popover = new AccessiblePopover(this, Strings::App::chooseDate());
        popover->setObjectName(QStringLiteral("calendar.day-summary.picker"));
        popover->setAttribute(Qt::WA_DeleteOnClose);
        popover->setAnchor(m_dateButton);
        // On the popup surface with an edge, as the house's other popovers.
        AppSurface::applyPopup(popover);
        popover->setFrameShape(QFrame::StyledPanel);
        // The Calendar's colours, whichever page hosts the review.
        ostrel::Environment::set(popover, ostrel::Environment::appColorIdentity, int(AppColorIdentity::calendar));
        auto *column = new QVBoxLayout(popover);
        column->setContentsMargins(0, 0, 0, 0);
        CalendarReviewDatePicker::Inputs inputs;
        const Date day = m_model.date().value_or(m_now());
        inputs.selected = day;
        inputs.month = day;
        // "Today" reports the current moment, "Show day" the picked one; the popover closes first.
        inputs.onSelect = [this](Date chosen) { chooseDay(chosen); };
        inputs.confirmationTitle = Strings::App::showDay();
        inputs.selectsImmediately = false;
        inputs.calendar = m_calendar();
        inputs.now = m_now;
        column->addWidget(new CalendarReviewDatePicker(std::move(inputs), popover));
        connect(popover, &QObject::destroyed, this, [this, popover] {
            if (m_popover == popover) {
                m_popover = nullptr;
                setChoosingDate(false);
            }
        });
        m_popover = popover;
        popover->popUp(m_dateButton ? m_dateButton->mapToGlobal(QPoint(0, m_dateButton->height())) : mapToGlobal(QPoint()));
    } else if (m_popover) {
        QWidget *popover = std::exchange(m_popover, nullptr);
        popover->close();
    }
}

void CalendarDayReview::chooseDay(Date day)
{
    const bool keyboardInPicker = m_popover && m_popover->isActiveWindow();
    setChoosingDate(false);
    if (m_callbacks.onDay)
        m_callbacks.onDay(day);
    // The new day remakes the column, the button the popover would give the keyboard back to
    // with it: the keyboard goes to the new column's date button. Named the window's focus now,
    // while the popover still has the keyboard, so that the window, made active again, gives it
    // straight there (not to its first control on the way); and again after the popover's own
    // return.
    if (keyboardInPicker && m_dateButton)
        m_dateButton->setFocus(Qt::PopupFocusReason);
    if (keyboardInPicker)
        QTimer::singleShot(0, this, [self = QPointer<CalendarDayReview>(this)] {
            if (self && self->m_dateButton && self->m_dateButton->isVisible() && !self->m_popover)
                self->m_dateButton->setFocus(Qt::PopupFocusReason);
        });
}

void CalendarDayReview::stepDay(int days)
{
    if (const std::optional<Date> day = steppedReviewDay(m_model, days, m_calendar()); day && m_callbacks.onDay)
        m_callbacks.onDay(*day);
}

void CalendarDayReview::rebuild()
{
    // A task's menu open in the column would go with it: the redraw waits until it closes.
    if (QWidget *shown = widget()) {
        const QList<DetailCommandMenu *> menus = shown->findChildren<DetailCommandMenu *>();
        if (std::any_of(menus.begin(), menus.end(), [](const DetailCommandMenu *menu) { return menu->showing(); })) {
            m_rebuildPending = true;
            return;
        }
    }
    m_rebuildPending = false;
    // The column is made anew: the keyboard stays on the control it was on (a day step, a new
    // day or an error would otherwise drop it out of the review).
    const RebuildFocus focus = RebuildFocus::take(widget());
    // And the reader stays where they scrolled to: a new column would start at its top.
    const int scrolled = verticalScrollBar()->value();
    m_inputs.calendar = m_calendar();
    m_inputs.now = m_now();
    m_content = dayReviewContent(m_inputs);

    auto *column = new QWidget(this);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(20);
    // Taken into the new column before the old one goes.
    if (m_lead)
        layout->addWidget(m_lead);
    layout->addWidget(reviewLabel(Strings::App::daySummary(), 15, QFont::DemiBold, column));

    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    auto *previous = new DetailActionButton(QStringLiteral("chevron.left"), Strings::App::reviewPreviousDay(), column);
    previous->setObjectName(QStringLiteral("calendar.day-summary.previous"));
    connect(previous, &QAbstractButton::clicked, this, [this] { stepDay(-1); });
    m_dateButton = new DetailActionButton(QStringLiteral("calendar"), Strings::App::chooseDate(), column);
    m_dateButton->setObjectName(QStringLiteral("calendar.day-summary.date"));
    m_dateButton->setTitle(m_content.dateButtonTitle);
    m_dateButton->setAccessibleDescription(m_inputs.calendar.format(m_model.date().value_or(m_inputs.now), QStringLiteral("yMMMMEEEEd")));
    m_dateButton->setPresented(m_choosingDate);
    // A second press on the button closes the open picker there.
    connect(m_dateButton, &QAbstractButton::clicked, this, [this] { setChoosingDate(!m_choosingDate); });
    auto *next = new DetailActionButton(QStringLiteral("chevron.right"), Strings::App::reviewNextDay(), column);
    next->setObjectName(QStringLiteral("calendar.day-summary.next"));
    connect(next, &QAbstractButton::clicked, this, [this] { stepDay(1); });
    header->addWidget(previous);
    header->addStretch(1);
    header->addWidget(m_dateButton);
    header->addStretch(1);
    header->addWidget(next);
    layout->addLayout(header);

    if (m_content.dateLine)
        layout->addWidget(styledLabel(*m_content.dateLine, ContrastTextStyle::body, QFont::Normal, column));
    if (m_content.day && m_content.showsSummary()) {
        auto *summary = new QVBoxLayout;
        summary->setSpacing(12);
        if (m_content.unknownNotice)
            summary->addWidget(styledLabel(*m_content.unknownNotice, ContrastTextStyle::caption, QFont::Medium, column));
        if (!m_content.conflicts.empty()) {
            auto *heading = new QHBoxLayout;
            heading->setSpacing(6);
            auto *symbol = new QLabel(column);
            symbol->setObjectName(QStringLiteral("calendar.day-review.overlapping.icon"));
            QLabel *title = styledLabel(Strings::App::overlappingPlans(), ContrastTextStyle::body, QFont::Medium, column);
            symbol->setPixmap(Icons::pixmap(QStringLiteral("exclamationmark.triangle"), 13, title->palette().color(QPalette::WindowText), false,
                                            devicePixelRatioF()));
            heading->addWidget(symbol);
            heading->addWidget(title, 1);
            summary->addLayout(heading);
            for (const DayReviewConflict &conflict : m_content.conflicts) {
                auto *pair = new QVBoxLayout;
                pair->setSpacing(3);
                pair->addWidget(styledLabel(conflict.first, ContrastTextStyle::caption, QFont::Medium, column, 2));
                pair->addWidget(styledLabel(conflict.second, ContrastTextStyle::caption, QFont::Medium, column, 2));
                summary->addLayout(pair);
            }
            summary->addWidget(styledLabel(Strings::App::moveATaskSessionOn(), ContrastTextStyle::caption, QFont::Medium, column));
        }
        layout->addLayout(summary);
    }
    layout->addWidget(reviewDivider(column));

    auto *calendarSection = new QVBoxLayout;
    calendarSection->setSpacing(10);
    calendarSection->addWidget(styledLabel(Strings::App::onTheCalendar(), ContrastTextStyle::body, QFont::Medium, column));
    if (m_content.items.empty())
        calendarSection->addWidget(styledLabel(Strings::App::noEventsOrPlannedTasks(), ContrastTextStyle::caption, QFont::Medium, column));
    for (const DayReviewItem &item : m_content.items) {
        auto *line = new QHBoxLayout;
        line->setSpacing(12);
        line->setContentsMargins(0, 4, 0, 4);
        QLabel *title = styledLabel(item.title, ContrastTextStyle::body, QFont::Normal, column, 2);
        title->setObjectName(QStringLiteral("calendar.day-review.item.") + item.id);
        line->addWidget(title, 1);
        QLabel *time = styledLabel(item.timeLabel, ContrastTextStyle::caption, QFont::Medium, column, 1, false);
        time->setObjectName(QStringLiteral("calendar.day-review.item.time.") + item.id);
        // The foreground of a chosen row's icon: the label colour (the review rebuilds on a switch).
        QPalette ink = time->palette();
        ink.setColor(QPalette::WindowText, ContrastForeground::color(time, true, true));
        time->setPalette(ink);
        line->addWidget(time, 0, Qt::AlignTop);
        calendarSection->addLayout(line);
    }
    layout->addLayout(calendarSection);
    layout->addWidget(reviewDivider(column));

    const auto taskList = [&](const std::vector<DayReviewTaskCommands> &tasks) {
        auto *list = new QVBoxLayout;
        list->setSpacing(0);
        list->setContentsMargins(-8, 0, -8, 0);
        for (const DayReviewTaskCommands &entry : tasks) {
            auto *row = new QHBoxLayout;
            row->setSpacing(0);
            QWidget *taskRow = m_callbacks.row ? m_callbacks.row(entry.task) : nullptr;
            if (!taskRow)
                taskRow = reviewLabel(entry.task.title, 13, QFont::Normal, column);
            taskRow->setParent(column);
            row->addWidget(taskRow, 1, Qt::AlignTop);
            auto *menu = new DetailCommandMenu(QStringLiteral("ellipsis"), Strings::TextLookup::localizedText("Review %1").arg(entry.task.title), column);
            menu->setActionEnabled(entry.enabled);
            menu->setEnabled(entry.enabled);
            const TaskOut task = entry.task;
            const auto command = [](const QString &title, const QString &icon, std::function<void()> action) {
                Command c;
                c.title = title;
                c.id = title;
                c.icon = icon;
                c.action = std::move(action);
                return c;
            };
            const Command later = command(Strings::App::continueTomorrow(), QStringLiteral("arrow.right"), [this, task] {
                if (m_callbacks.onReview)
                    m_callbacks.onReview(task, true);
            });
            const Command schedule = command(entry.scheduleTitle, QStringLiteral("calendar.badge.clock"), [this, id = task.id] {
                if (m_callbacks.onSchedule)
                    m_callbacks.onSchedule(id);
            });
            const Command backlog = command(Strings::App::backToBacklog(), QStringLiteral("list.bullet"), [this, task] {
                if (m_callbacks.onReview)
                    m_callbacks.onReview(task, false);
            });
            menu->setCommands({later, schedule, Command::separatorLine(), backlog});
            // Queued: a command chosen from the menu runs on the button it came from first.
            connect(menu, &DetailCommandMenu::presentationChanged, this, [this](bool showing) {
                if (!showing && m_rebuildPending)
                    QMetaObject::invokeMethod(this, [this] { if (m_rebuildPending) rebuild(); }, Qt::QueuedConnection);
            });
            row->addWidget(menu, 0, Qt::AlignTop);
            list->addLayout(row);
        }
        return list;
    };
    layout->addWidget(styledLabel(Strings::App::tasksDueThisDay(), ContrastTextStyle::body, QFont::Medium, column));
    if (m_content.dueTasks.empty()) {
        QLabel *none = styledLabel(Strings::App::noTaskDeadlines(), ContrastTextStyle::caption, QFont::Medium, column);
        none->setObjectName(QStringLiteral("calendar.day-review.noDeadlines"));
        layout->addWidget(none);
    }
    layout->addLayout(taskList(m_content.dueTasks));
    if (!m_content.unfinishedTasks.empty()) {
        layout->addWidget(reviewDivider(column));
        layout->addWidget(styledLabel(Strings::App::unfinishedTasks(), ContrastTextStyle::body, QFont::Medium, column));
        layout->addLayout(taskList(m_content.unfinishedTasks));
    }
    if (m_content.error) {
        QLabel *error = styledLabel(*m_content.error, ContrastTextStyle::body, QFont::Normal, column);
        error->setObjectName(QStringLiteral("calendar.day-review.error"));
        // The system red of the appearance, legible on its surface in light and dark.
        followTextColor(error, SystemColor::red);
        layout->addWidget(error);
    }
    layout->addStretch(1);
    // The new column goes in beside the old one and takes the keyboard before the old one (and
    // the buttons it held) goes: a focused control hidden or taken out first hands the keyboard
    // to the window's next control on the way, which a screen reader announces.
    if (!m_holder) {
        m_holder = new QWidget;
        auto *holding = new QVBoxLayout(m_holder);
        holding->setContentsMargins(0, 0, 0, 0);
        holding->setSpacing(0);
        setWidget(m_holder);
    }
    QWidget *old = std::exchange(m_column, column);
    m_holder->layout()->addWidget(column);
    // Shown now (a layout shows it only later): a hidden control cannot take the keyboard.
    column->show();
    focus.restore(old, column);
    if (old) {
        m_holder->layout()->removeWidget(old);
        old->hide();
        // Out of the review at once (a press in it may be what redrew), gone later.
        old->setParent(nullptr);
        old->deleteLater();
    }
    verticalScrollBar()->setValue(scrolled);
}

} // namespace ostrel::calendar

#include "moc_CalendarDayReview.cpp"
