/*
 * Lets the user place one task on the calendar: a model keeps the draft start and length beside
 * the page's task, sessions and events, and a bar widget displays what follows from them. Choices
 * made in the widget go into the model's pick and set methods, which emit changed(); the widget
 * then redraws itself from a fresh spec() and keeps no copy of the draft. Nothing is saved here:
 * submit, cancel and retry leave as signals, and new state comes back through setDraft() and
 * setInputs(). Conflicts are worked out anew at each request, and their acceptance lasts only
 * while the start, the length and the conflicts found stay the same.
 */
#include "Ostrel/CalendarBoard/Planning/CalendarPlanningEditor.h"

#include "Ostrel/CalendarBoard/Planning/CalendarPlacementAvailability.h"
#include "Ostrel/CalendarBoard/Planning/CalendarPlacementTimePicker.h"
#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/AppFieldButton.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/AppearanceTextColor.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/SmallViews.h"
#include "Ostrel/Design/Typography.h"
#include "OstrelKit/Strings/Strings.h"

#include <QtCore/QDate>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include "Ostrel/CalendarBoard/DayReview/CalendarReviewDatePicker.h"
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QWidgetAction>

#include <algorithm>

namespace ostrel::calendar {

std::vector<Date> placementTimeSlots(Date selected, const GregorianCalendar &calendar)
{
    const auto parts = calendar.components(selected);
    // Stays -1 when the start has no components. That matches no slot, so the list then holds
    // quarter hours only.
    const int current = parts ? parts->hour * 60 + parts->minute : -1;
    std::vector<int> minutes;
    for (int m = 0; m < 1440; m += 15)
        minutes.push_back(m);
    // A start of 09:07 is minute 547, not a multiple of 15, and goes in between 540 and 555. A
    // start on a quarter hour is in the list already and must not be added twice.
    if (current >= 0 && current % 15 != 0)
        minutes.insert(std::upper_bound(minutes.begin(), minutes.end(), current), current);
    std::vector<Date> times;
    for (int m : minutes) {
        // The selected date itself is used, not one rebuilt with zero seconds, so the current
        // start can be found in the list by equality.
        if (m == current) {
            times.push_back(selected);
            continue;
        }
        // A wall time that the calendar can't place on this day gives no slot.
        if (const auto date = calendar.dateOnDay(selected, m / 60, m % 60, 0))
            times.push_back(*date);
    }
    // Around a clock change the order of wall minutes and of dates can differ, and two wall times
    // may give one date. unique() removes only neighbours, so the sort has to come first.
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());
    return times;
}

CalendarPlacementBarModel::CalendarPlacementBarModel(CalendarPlacementDraft draft, CalendarPlacementInputs inputs,
                                                     GregorianCalendar calendar, std::function<Date()> now, QObject *parent)
    : QObject(parent), m_draft(std::move(draft)), m_inputs(std::move(inputs)), m_calendar(std::move(calendar)), m_now(std::move(now))
{
    // Needs the members set above. A draft that arrives already accepted keeps its tick until
    // something in this key changes.
    m_acceptance = acceptanceKey();
}

std::set<QString> CalendarPlacementBarModel::conflictCodes() const
{
    // When a placed session is being moved, its own id is passed as the one to leave out, so that
    // its old time is not held against the new one.
    const std::optional<QString> excluded = m_draft.sessionEdit ? std::optional(m_draft.sessionEdit->baseline.id) : std::nullopt;
    return placementConflicts(m_inputs.task, m_draft.workSessionDraft(systemZone()), m_inputs.sessions, excluded);
}

// An empty result does not prove the time free while the events are loading or unavailable, which
// is why canSubmit() tests those two flags separately.
std::vector<TaskCalendarEvent> CalendarPlacementBarModel::overlapping() const
{
    return overlappingEvents(m_draft.workSessionDraft(systemZone()), m_inputs.events);
}

// Being unable to schedule, or events still loading, blocks outright whether or not the box is
// ticked. Conflicts, overlapping events and calendars that could not be checked only need the
// user's acceptance. A past date is not tested here; spec() merely warns about it.
bool CalendarPlacementBarModel::canSubmit() const
{
    if (!m_inputs.canSchedule || m_inputs.eventsLoading)
        return false;
    if (!conflictCodes().empty() || !overlapping().empty() || m_inputs.eventsUnavailable)
        return m_draft.acceptedConflicts;
    return true;
}

// Keeps the draft's own length on offer when it is not one of the fixed ones: 50 is added and
// sorted in between 45 and 60, while 60 leaves the list as it is.
std::vector<int> CalendarPlacementBarModel::durationChoices(int minutes)
{
    std::vector<int> choices{15, 30, 45, 60, 90, 120, 180, 240, 480};
    if (std::find(choices.begin(), choices.end(), minutes) == choices.end()) {
        choices.push_back(minutes);
        std::sort(choices.begin(), choices.end());
    }
    return choices;
}

// Records what an acceptance applies to. Events enter with id and times but not title, so a
// renamed event keeps the tick and one that moves drops it.
CalendarPlacementBarModel::AcceptanceKey CalendarPlacementBarModel::acceptanceKey() const
{
    AcceptanceKey key{m_draft.start, m_draft.minutes, conflictCodes(), {}, m_inputs.eventsUnavailable};
    // The vector is compared in order, so the same events in another sequence also make a
    // different key.
    for (const TaskCalendarEvent &event : overlapping())
        key.events.emplace_back(event.id, event.startDate, event.endDate);
    return key;
}

// The common last step of changes to the draft or the inputs. With 30 minutes accepted, picking 45
// alters the key and clears the tick; picking 30 again leaves both alone.
void CalendarPlacementBarModel::afterChange()
{
    const AcceptanceKey key = acceptanceKey();
    if (!(key == m_acceptance)) {
        m_acceptance = key;
        // Cleared before changed() goes out, so the redraw it sets off already sees the acceptance
        // gone.
        m_draft.acceptedConflicts = false;
    }
    Q_EMIT changed();
}

void CalendarPlacementBarModel::setDraft(CalendarPlacementDraft draft)
{
    // An open date or time choice belongs to the task it was opened for. The comparison must come
    // before the move below, which overwrites the old id.
    if (draft.taskID != m_draft.taskID) {
        m_choosingDate = false;
        m_choosingTime = false;
    }
    // The new draft brings its own acceptedConflicts, which survives only if the start, length and
    // conflicts still equal the last key.
    m_draft = std::move(draft);
    afterChange();
}

// Fresh events or sessions can alter the conflicts without the user touching the draft, so an
// event that newly overlaps takes back an earlier tick.
void CalendarPlacementBarModel::setInputs(CalendarPlacementInputs inputs)
{
    m_inputs = std::move(inputs);
    afterChange();
}

// The choosing flags are not part of the acceptance key, so opening or closing a picker leaves the
// tick alone and afterChange() is not needed.
void CalendarPlacementBarModel::setChoosingDate(bool choosing)
{
    m_choosingDate = choosing;
    Q_EMIT changed();
}

void CalendarPlacementBarModel::setChoosingTime(bool choosing)
{
    m_choosingTime = choosing;
    Q_EMIT changed();
}

// Carries the wall-clock time over to the new day: a start on the 3rd at 14:30 moved to the 10th
// becomes the 10th at 14:30, with zero seconds. If the calendar can't supply the parts or place
// that time on the day, the old start stays, but the choice is closed all the same.
void CalendarPlacementBarModel::pickDay(Date day)
{
    if (const auto parts = m_calendar.components(m_draft.start))
        if (const auto start = m_calendar.dateOnDay(day, parts->hour, parts->minute, 0))
            m_draft.start = *start;
    // Set directly, not through setChoosingDate(), so that one pick sends one changed().
    m_choosingDate = false;
    afterChange();
}

void CalendarPlacementBarModel::pickTime(Date start)
{
    m_draft.start = start;
    m_choosingTime = false;
    afterChange();
}

// Stores the value as given, without a range check; the bar passes only entries of
// durationChoices().
void CalendarPlacementBarModel::pickMinutes(int minutes)
{
    m_draft.minutes = minutes;
    afterChange();
}

// Does not go through afterChange(), because ticking the box changes nothing in the key.
void CalendarPlacementBarModel::setAccepted(bool accepted)
{
    m_draft.acceptedConflicts = accepted;
    Q_EMIT changed();
}

// Asks canSubmit() again, so a call that does not come from the enabled button obeys the same
// rule.
void CalendarPlacementBarModel::submit()
{
    if (canSubmit())
        Q_EMIT submitRequested();
}

// Steps back one level per call: an open date choice is closed first, then an open time choice,
// and only with neither open is the placement cancelled.
void CalendarPlacementBarModel::handleExit()
{
    if (m_choosingDate)
        setChoosingDate(false);
    else if (m_choosingTime)
        setChoosingTime(false);
    else
        Q_EMIT cancelRequested();
}

// Builds the whole display state from scratch and leaves the model unchanged, so it can be called
// as often as needed.
CalendarPlacementBarSpec CalendarPlacementBarModel::spec() const
{
    const bool editing = m_draft.sessionEdit.has_value();
    CalendarPlacementBarSpec spec;
    spec.title = editing ? Strings::App::rescheduleTask() : Strings::App::scheduleTask();
    spec.submitTitle = editing ? Strings::App::reschedule() : Strings::App::scheduleTask();
    spec.dateText = m_calendar.format(m_draft.start, QStringLiteral("yMMMd"));
    spec.dateAccessibleValue = m_calendar.format(m_draft.start, QStringLiteral("yMMMMEEEEd"));
    spec.timeText = m_calendar.format(m_draft.start, QStringLiteral("jmm"));
    spec.durationText = Strings::App::minutesText(m_draft.minutes);
    spec.durationChoices = durationChoices(m_draft.minutes);
    // Compared with the start of today, not with the present moment: at 15:00, a start at 09:00
    // the same day is not past, while 23:59 the day before is.
    spec.pastDate = m_draft.start < m_calendar.startOfDay(m_now());
    // Loading wins when both flags are set, so the checking text then appears without a retry
    // button.
    if (m_inputs.eventsLoading) {
        spec.eventsStatus = Strings::App::checkingCalendars();
    } else if (m_inputs.eventsUnavailable) {
        spec.eventsStatus = Strings::App::couldntCheckCalendarsRetryOr();
        spec.eventsStatusWarns = true;
        spec.showsRetry = true;
    }
    const std::set<QString> codes = conflictCodes();
    if (codes.count(kConflictBeforeTaskStart))
        spec.conflictLines << Strings::App::thisTimeIsBeforeThe();
    if (codes.count(kConflictAfterTaskDeadline))
        spec.conflictLines << Strings::App::thisTimeEndsAfterThe();
    if (codes.count(kConflictSessionOverlap))
        spec.conflictLines << Strings::App::thisTimeOverlapsAnotherWork();
    // Two overlapping events give two lines, each with its title, whereas overlapping work
    // sessions share the single line above.
    for (const TaskCalendarEvent &event : overlapping())
        spec.conflictLines << Strings::App::thisTimeOverlapsACalendarEvent(event.title);
    // Calendars that could not be checked bring up the checkbox even without a conflict line,
    // because canSubmit() asks for the tick in that case too.
    if (!spec.conflictLines.isEmpty() || m_inputs.eventsUnavailable)
        spec.checkboxTitle = editing ? Strings::App::useThisTime() : Strings::App::scheduleAtThisTime();
    spec.accepted = m_draft.acceptedConflicts;
    if (!m_inputs.canSchedule)
        spec.schedulingUnavailable = Strings::App::schedulingIsntAvailableOnThis();
    if (m_draft.failed)
        spec.failedText = Strings::App::couldntSaveThisChangeKeep();
    spec.canSubmit = canSubmit();
    return spec;
}

namespace {

// The bar's warnings: the system orange, darkened 40 % toward black outside dark appearances.
QColor placementWarningColor(const Appearance &appearance)
{
    const QColor orange = SystemColors::color(SystemColor::orange, appearance);
    if (appearance.dark)
        return orange;
    // Only red, green and blue are scaled, so a component of 1.0 becomes 0.6 and the opacity
    // stays.
    return QColor::fromRgbF(orange.redF() * 0.6f, orange.greenF() * 0.6f, orange.blueF() * 0.6f, orange.alphaF());
}

// Applies the colour at once and again after each appearance change. The widget is the
// connection's context, so Qt drops the connection with it; apply should touch only things that
// live as long as the widget.
void followWarningColor(QWidget *widget, std::function<void(QColor)> apply)
{
    const auto update = [widget, apply = std::move(apply)] { apply(placementWarningColor(Environment::appearance(widget))); };
    update();
    QObject::connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, widget, update);
}

void setTextColor(QLabel *label, const QColor &color)
{
    // Starts from the label's own palette so that its other roles are kept. WindowText is the role
    // a QLabel paints its text with.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

// A caption in the muted foreground of its role (a warning sets its own colour instead).
QLabel *placementCaption(QWidget *parent, const QString &name, bool muted = true)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Medium)));
    if (muted)
        followMutedTextColor(label);
    return label;
}

QPushButton *fieldButton(QWidget *parent, const QString &name, const QString &accessibleName, const QString &symbol)
{
    auto *button = new AppFieldButton(symbol, parent);
    button->setObjectName(name);
    button->setAccessibleName(accessibleName);
    return button;
}

// The hairline between the header, the content and the footer, in the separator colour.
QFrame *placementDivider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setObjectName(QStringLiteral("calendar.placement.divider"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setFixedHeight(1);
    return line;
}

QWidget *fieldColumn(QWidget *parent, const QString &label, QWidget *field)
{
    auto *column = new QWidget(parent);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    QLabel *title = placementCaption(column, QString());
    title->setText(label);
    layout->addWidget(title);
    // The layout makes the column the field's parent, whatever parent it was created with.
    layout->addWidget(field);
    return column;
}

} // namespace

// Builds the widgets once and leaves changing texts, visibility and the submit state to render().
// The model is only pointed to, not owned, and has to outlive the bar.
CalendarPlacementBar::CalendarPlacementBar(CalendarPlacementBarModel *model, QWidget *parent) : QFrame(parent), m_model(model)
{
    setObjectName(QStringLiteral("calendar.placement.editor"));
    setFixedWidth(420);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    setFrameShape(QFrame::StyledPanel);
    // A press anywhere else in the window cancels the placement.
    new SheetDismissBoundary(this, [model] { Q_EMIT model->cancelRequested(); });
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(20, 20, 20, 20);
    header->setSpacing(12);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("calendar.placement.title"));
    m_title->setFont(Typography::font(16, QFont::DemiBold));
    // A QLabel takes no focus by default, and the title must accept it to serve as the focus
    // proxy.
    m_title->setFocusPolicy(Qt::StrongFocus);
    // Focus given to the bar rests on its title, not in a field.
    setFocusProxy(m_title);
    header->addWidget(m_title);
    header->addStretch(1);
    auto *close = new DetailActionButton(QStringLiteral("xmark"), Strings::Common::close(), this);
    close->setObjectName(QStringLiteral("calendar.placement.close"));
    connect(close, &QAbstractButton::clicked, m_model, &CalendarPlacementBarModel::cancelRequested);
    header->addWidget(close);
    root->addLayout(header);
    root->addWidget(placementDivider(this));

    // Created without a parent; the scroll area takes ownership in setWidget() below.
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(16);
    auto *taskBlock = new QVBoxLayout;
    taskBlock->setSpacing(4);
    m_taskTitle = new QLabel(content);
    m_taskTitle->setObjectName(QStringLiteral("calendar.placement.task"));
    m_taskTitle->setWordWrap(true);
    m_taskTitle->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::rowTitle, QFont::Medium)));
    m_listName = new QLabel(content);
    m_listName->setObjectName(QStringLiteral("calendar.placement.list"));
    m_listName->setWordWrap(true);
    m_listName->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::metadata, QFont::Normal)));
    followMutedTextColor(m_listName);
    taskBlock->addWidget(m_taskTitle);
    taskBlock->addWidget(m_listName);
    column->addLayout(taskBlock);

    m_date = fieldButton(content, QStringLiteral("calendar.placement.date"), Strings::App::date(), QStringLiteral("calendar"));
    m_time = fieldButton(content, QStringLiteral("calendar.placement.time"), Strings::App::startTime(), QStringLiteral("clock"));
    m_duration = fieldButton(content, QStringLiteral("calendar.placement.duration"), Strings::App::duration(),
                             QStringLiteral("chevron.down"));
    auto *fields = new QVBoxLayout;
    fields->setSpacing(12);
    fields->addWidget(fieldColumn(content, Strings::App::date(), m_date));
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(fieldColumn(content, Strings::App::startTime(), m_time), 1);
    row->addWidget(fieldColumn(content, Strings::App::duration(), m_duration), 1);
    fields->addLayout(row);
    column->addLayout(fields);

    // The past date's warning: its symbol and text in the warning colour.
    m_past = new QWidget(content);
    m_past->setObjectName(QStringLiteral("calendar.placement.past"));
    auto *past = new QHBoxLayout(m_past);
    past->setContentsMargins(0, 0, 0, 0);
    past->setSpacing(6);
    auto *pastSymbol = new QLabel(m_past);
    pastSymbol->setObjectName(QStringLiteral("calendar.placement.past.symbol"));
    QLabel *pastText = placementCaption(m_past, QStringLiteral("calendar.placement.past.text"), false);
    pastText->setText(Strings::App::thisDateIsInThe());
    // The symbol is a pixmap with the colour drawn in, so it has to be made again for a new
    // appearance, not just recoloured.
    followWarningColor(m_past, [pastSymbol, pastText](QColor color) {
        setTextColor(pastText, color);
        pastSymbol->setPixmap(Icons::pixmap(QStringLiteral("exclamationmark.triangle"), 12, color, false, pastSymbol->devicePixelRatioF()));
    });
    past->addWidget(pastSymbol, 0, Qt::AlignTop);
    past->addWidget(pastText, 1);
    column->addWidget(m_past);
    // Left unmuted because render() sets its colour on each pass, muted or as a warning.
    m_eventsStatus = placementCaption(content, QStringLiteral("calendar.placement.events"), false);
    column->addWidget(m_eventsStatus);
    m_retry = new DetailActionButton(QStringLiteral("arrow.clockwise"), Strings::Common::tryAgain(), content);
    m_retry->setObjectName(QStringLiteral("calendar.placement.retry"));
    m_retry->setTitle(Strings::Common::tryAgain());
    connect(m_retry, &QAbstractButton::clicked, m_model, &CalendarPlacementBarModel::retryRequested);
    column->addWidget(m_retry, 0, Qt::AlignLeft);
    m_conflicts = new QWidget(content);
    m_conflicts->setObjectName(QStringLiteral("calendar.placement.conflicts"));
    auto *conflicts = new QVBoxLayout(m_conflicts);
    conflicts->setContentsMargins(0, 0, 0, 0);
    conflicts->setSpacing(4);
    // The lines have a layout of their own, so render() can empty it without touching the checkbox
    // below.
    m_conflictLines = new QVBoxLayout;
    m_conflictLines->setSpacing(4);
    conflicts->addLayout(m_conflictLines);
    m_accept = new QCheckBox(m_conflicts);
    m_accept->setObjectName(QStringLiteral("calendar.placement.accept"));
    // toggled fires for changes made in code as well as for clicks, so render() blocks it while
    // copying the model's state.
    connect(m_accept, &QCheckBox::toggled, m_model, &CalendarPlacementBarModel::setAccepted);
    conflicts->addWidget(m_accept);
    column->addWidget(m_conflicts);
    m_unavailable = placementCaption(content, QStringLiteral("calendar.placement.unavailable"));
    column->addWidget(m_unavailable);
    m_failed = placementCaption(content, QStringLiteral("calendar.placement.failed"));
    column->addWidget(m_failed);
    column->addStretch(1);

    auto *scroll = new QScrollArea(this);
    scroll->setWidget(content);
    // The content follows the viewport's width, which lets the wrapped captions break there;
    // sideways scrolling is switched off.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setMaximumHeight(440);
    // In a column taller than the bar, the room left over goes below the fields, not between the
    // title and the task.
    root->addWidget(scroll, 1);
    root->addStretch(0);
    root->addWidget(placementDivider(this));

    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(20, 20, 20, 20);
    auto *cancel = new DetailActionButton(QStringLiteral("xmark"), Strings::Common::cancel(), this);
    cancel->setObjectName(QStringLiteral("calendar.placement.cancel"));
    cancel->setTitle(Strings::Common::cancel());
    connect(cancel, &QAbstractButton::clicked, m_model, &CalendarPlacementBarModel::cancelRequested);
    footer->addWidget(cancel);
    footer->addStretch(1);
    // Has no title yet: render() supplies it, since the wording differs between a new placement
    // and a move.
    m_submit = new DetailActionButton(QStringLiteral("calendar"), QString(), this);
    m_submit->setObjectName(QStringLiteral("calendar.placement.submit"));
    m_submit->setStyle(HeaderActionStyle::primaryHeader);
    connect(m_submit, &QAbstractButton::clicked, m_model, &CalendarPlacementBarModel::submit);
    footer->addWidget(m_submit);
    root->addLayout(footer);

    // menu.exec() runs its own event loop and returns only once the menu has closed, so the local
    // menu is still alive whenever the lambda that holds it by reference is called.
    connect(m_date, &QPushButton::clicked, this, [this] {
        m_model->setChoosingDate(true);
        QMenu menu(this);
        // A click (or Return) on a day picks it at once; "Today" picks the current moment.
        CalendarReviewDatePicker::Inputs inputs;
        inputs.selected = m_model->draft().start;
        inputs.month = m_model->draft().start;
        inputs.onSelect = [this, &menu](Date day) {
            m_model->pickDay(day);
            menu.close();
        };
        inputs.confirmationTitle = Strings::App::showDay();
        inputs.selectsImmediately = true;
        inputs.calendar = GregorianCalendar::current();
        auto *picker = new CalendarReviewDatePicker(std::move(inputs), &menu);
        picker->setObjectName(QStringLiteral("calendar.placement.datePicker"));
        auto *action = new QWidgetAction(&menu);
        // The action takes ownership of the picker and itself belongs to the menu, so both go when
        // the menu leaves scope.
        action->setDefaultWidget(picker);
        menu.addAction(action);
        menu.exec(m_date->mapToGlobal(QPoint(0, m_date->height())));
        // Still set if the menu closed without a pick. After pickDay() it is already clear, and
        // the test saves a needless changed().
        if (m_model->choosingDate())
            m_model->setChoosingDate(false);
    });
    // Follows the same course as the date button: raise the flag, run the menu, and lower the flag
    // afterwards if no time was picked.
    connect(m_time, &QPushButton::clicked, this, [this] {
        m_model->setChoosingTime(true);
        QMenu menu(this);
        auto *picker = new CalendarPlacementTimePicker(m_model->draft().start, GregorianCalendar::current(), [this, &menu](Date time) {
            m_model->pickTime(time);
            menu.close();
        }, &menu);
        auto *action = new QWidgetAction(&menu);
        action->setDefaultWidget(picker);
        menu.addAction(action);
        // The keyboard starts on the current start, not on the popover's frame.
        picker->setFocus(Qt::PopupFocusReason);
        menu.exec(m_time->mapToGlobal(QPoint(0, m_time->height())));
        if (m_model->choosingTime())
            m_model->setChoosingTime(false);
    });
    auto *durations = new QMenu(m_duration);
    m_duration->setMenu(durations);
    // Filled again at each opening, because a draft length outside the fixed list, such as 50,
    // adds an entry that disappears once another length is picked.
    connect(durations, &QMenu::aboutToShow, this, [this, durations] {
        durations->clear();
        // The loop runs over a member of the temporary spec, and binding to that member keeps the
        // whole spec alive until the loop ends.
        for (int minutes : m_model->spec().durationChoices) {
            QAction *item = durations->addAction(Strings::App::minutesText(minutes));
            connect(item, &QAction::triggered, m_model, [this, minutes] { m_model->pickMinutes(minutes); });
        }
    });

    connect(m_model, &CalendarPlacementBarModel::changed, this, &CalendarPlacementBar::render);
    // The colour of the events status is set inside render(), so a new appearance needs a pass
    // even though the model has not changed.
    connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, this, &CalendarPlacementBar::render);
    // The model sends no changed() for its initial state, so the first pass is made by hand.
    render();
    m_title->setFocus();
}

// Returning without passing Escape on leaves the event accepted, so it does not travel to the
// parent widget as well.
void CalendarPlacementBar::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        m_model->handleExit();
        return;
    }
    QFrame::keyPressEvent(event);
}

// Writes the full spec on each pass, so nothing from an earlier state lingers. An optional text
// shows its label when present, and hides and empties it when absent.
void CalendarPlacementBar::render()
{
    const CalendarPlacementBarSpec spec = m_model->spec();
    m_title->setText(spec.title);
    // The name of the sheet or window it is shown in.
    setWindowTitle(spec.title);
    m_taskTitle->setText(m_model->inputs().task.title);
    m_listName->setVisible(m_model->inputs().listName.has_value());
    m_listName->setText(m_model->inputs().listName.value_or(QString()));
    m_date->setText(spec.dateText);
    m_date->setAccessibleDescription(spec.dateAccessibleValue);
    m_time->setText(spec.timeText);
    m_time->setAccessibleDescription(spec.timeText);
    m_duration->setText(spec.durationText);
    m_duration->setAccessibleDescription(spec.durationText);
    m_past->setVisible(spec.pastDate);
    m_eventsStatus->setVisible(spec.eventsStatus.has_value());
    m_eventsStatus->setText(spec.eventsStatus.value_or(QString()));
    // "Checking calendars…" reads muted; the calendars that could not be checked, as a warning.
    const Appearance appearance = Environment::appearance(m_eventsStatus);
    setTextColor(m_eventsStatus, spec.eventsStatusWarns ? placementWarningColor(appearance) : SystemAppearance::metadataLabel(appearance));
    m_retry->setVisible(spec.showsRetry);
    // takeAt() returns null once the layout is empty. A layout item does not own its widget, so
    // the two are deleted separately.
    while (QLayoutItem *item = m_conflictLines->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const QString &line : spec.conflictLines) {
        QLabel *label = placementCaption(m_conflicts, QStringLiteral("calendar.placement.conflict"));
        label->setText(line);
        m_conflictLines->addWidget(label);
    }
    // Lines made anew come after the checkbox among the block's children: a screen reader would
    // read the acceptance before what it accepts.
    m_accept->raise();
    // Depends on the checkbox title and not on the lines, so the block also appears when the
    // calendars could not be checked and no line exists.
    m_conflicts->setVisible(spec.checkboxTitle.has_value());
    m_accept->setText(spec.checkboxTitle.value_or(QString()));
    {
        // Without the blocker, a tick cleared by the model would come back through toggled and
        // setAccepted() as another changed(), and start a second render() inside this one.
        const QSignalBlocker block(m_accept);
        m_accept->setChecked(spec.accepted);
    }
    m_unavailable->setVisible(spec.schedulingUnavailable.has_value());
    m_unavailable->setText(spec.schedulingUnavailable.value_or(QString()));
    m_failed->setVisible(spec.failedText.has_value());
    m_failed->setText(spec.failedText.value_or(QString()));
    m_submit->setTitle(spec.submitTitle);
    m_submit->setToolTip(spec.submitTitle);
    m_submit->setAccessibleName(spec.submitTitle);
    m_submit->setActionEnabled(spec.canSubmit);
}

} // namespace ostrel::calendar

#include "moc_CalendarPlanningEditor.cpp"
