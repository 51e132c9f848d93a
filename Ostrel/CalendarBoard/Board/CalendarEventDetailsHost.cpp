#include "Ostrel/CalendarBoard/Board/CalendarEventDetailsHost.h"

#include "Ostrel/CalendarBoard/Events/TaskCalendarEventDetails.h"

#include <QtCore/QTimer>
#include <QtCore/QUuid>
#include <QtGui/QDesktopServices>

namespace ostrel::calendar {

CalendarEventDetailsHost::CalendarEventDetailsHost(TasksCalendarModel *model, std::function<std::optional<QString>()> owner,
                                                   Panel panel, QWidget *panelParent)
    : QObject(panelParent), m_model(model), m_owner(std::move(owner)), m_panel(std::move(panel)), m_panelParent(panelParent)
{
    connect(m_model, &TasksCalendarModel::changed, this, &CalendarEventDetailsHost::follow);
}

void CalendarEventDetailsHost::closeAndClear()
{
    m_open = false;
    m_shownEvent.reset();
    if (m_panel.close)
        m_panel.close();
    m_model->clearEventSelection();
    if (m_model->hasSearchSnapshot())
        m_model->setSearchSnapshot(std::nullopt);
}

void CalendarEventDetailsHost::open(const TaskCalendarEvent &event)
{
    QPointer<CalendarEventDetailsHost> self(this);
    TaskCalendarEventDetailsModel::Owner owner;
    owner.onClose = [self] {
        if (self)
            self->closeAndClear();
    };
    // The calendar view hosts the editor and the cancellation in its own sheets.
    owner.onEdit = [self](const CalendarEventEditContext &context) {
        if (self)
            self->m_model->setEventEditorContext(context);
    };
    owner.onCancelEvent = [self](const CalendarEventEditContext &context) {
        if (self)
            self->m_model->setEventCancellationContext(context);
    };
    TaskCalendarEventDetails::Actions actions;
    actions.openURL = [](const QUrl &url) { QDesktopServices::openUrl(url); };
    // Each meeting action closes the details first; it runs after the click that asked for it,
    // since closing deletes the panel that is handling that click.
    const auto closingFirst = [self](std::function<void()> action) {
        return [self, action] {
            QTimer::singleShot(0, self, [self, action] {
                if (!self)
                    return;
                self->closeAndClear();
                action();
            });
        };
    };
    if (m_meeting.takeNotes && (event.macEventID || event.upcomingEvent())) {
        actions.onTakeNotes = closingFirst([take = m_meeting.takeNotes, event] { take(event); });
        actions.canTakeNotes = m_meeting.canTakeNotes ? m_meeting.canTakeNotes() : true;
    }
    if (const std::optional<UpcomingEvent> upcoming = event.upcomingEvent(); m_meeting.openScheduledMeeting && upcoming)
        actions.onOpenMeeting = closingFirst([open = m_meeting.openScheduledMeeting, e = *upcoming] { open(e); });
    const std::optional<QUuid> series = event.meetingIdentity ? event.meetingIdentity->resolvedSeriesID() : std::nullopt;
    if (m_meeting.planFollowUps && series)
        actions.onPlanFollowUps = closingFirst([plan = m_meeting.planFollowUps, id = series->toString(QUuid::WithoutBraces),
                                                title = event.title] { plan(id, title); });
    m_open = true;
    m_shownEvent = event;
    m_panel.show(new TaskCalendarEventDetails(event, {}, std::move(owner), std::move(actions), m_panelParent));
}

void CalendarEventDetailsHost::choose(const TaskCalendarEvent &event, Date day)
{
    m_chosenEvent = event;
    // Chosen again while its details are open: they are made again, with what is offered now.
    if (m_open && m_openedSelection == TasksCalendarModel::eventSelectionKey(event, day)) {
        open(event);
        return;
    }
    m_model->selectEvent(event, day);
}

std::optional<TaskCalendarEvent> CalendarEventDetailsHost::searchedEventShown() const
{
    // A search hit of this account on the day shown opens its details without a click.
    const std::optional<CalendarSearchSelection> &hit = m_model->searchSnapshot();
    if (!hit || !m_model->isActive() || hit->owner != (m_owner ? m_owner() : std::nullopt))
        return std::nullopt;
    const GregorianCalendar calendar = m_model->calendar();
    const Date day = calendar.startOfDay(m_model->anchorDate());
    const Date next = calendar.addingDays(day, 1).value_or(day.addingSeconds(86400));
    const bool onDay = calendar.isSameDay(hit->event.startDate, day) || (hit->event.startDate < next && hit->event.endDate > day);
    return onDay ? std::optional(hit->event) : std::nullopt;
}

void CalendarEventDetailsHost::follow()
{
    std::optional<QString> selected = m_model->selectedEventID();
    const std::optional<TaskCalendarEvent> searched = selected ? std::nullopt : searchedEventShown();
    if (searched)
        selected = QStringLiteral("search:") + m_model->searchSnapshot()->id.toString(QUuid::WithoutBraces);
    // A popover reads false while its host or the program is inactive, or once nothing is chosen.
    if (m_panel.followsSelection && (!selected || !m_model->isActive())) {
        m_openedSelection.reset();
        if (m_open) {
            m_open = false;
            if (m_panel.close)
                m_panel.close();
        }
        return;
    }
    if (selected == m_openedSelection) {
        // The open event changed elsewhere (renamed or moved in another calendar program): the
        // details, and what their actions hand on, show it as it is now.
        if (m_open && selected && m_shownEvent && !searched) {
            const QString eventID = selected->left(selected->lastIndexOf(QLatin1Char('@')));
            for (const TaskCalendarEvent &event : m_model->periodEvents())
                if (event.id == eventID && event.id == m_shownEvent->id && !(event == *m_shownEvent)) {
                    open(event);
                    return;
                }
        }
        return;
    }
    m_openedSelection = selected;
    if (!selected)
        return;
    if (searched) {
        open(*searched);
        return;
    }
    const QString eventID = selected->left(selected->lastIndexOf(QLatin1Char('@')));
    for (const TaskCalendarEvent &event : m_model->periodEvents()) {
        if (event.id == eventID) {
            open(event);
            return;
        }
    }
    if (m_chosenEvent && m_chosenEvent->id == eventID)
        open(*m_chosenEvent);
}

} // namespace ostrel::calendar
