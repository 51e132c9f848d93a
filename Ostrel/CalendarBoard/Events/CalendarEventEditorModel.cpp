/*
 * Holds the state behind one event editor: the draft, the chosen calendar, and the flags that
 * decide between form, guest review, notice and queued status. Edits pass through setDraft, which
 * tells the host and emits changed() for the view to read everything again. Opening loads
 * calendars, submit hands the draft to the host or the outbox, and a polling loop then follows the
 * queued write by its operation ID. The coroutines hold a weak pointer and compare a generation
 * counter after each wait, so a newer run, hiding, closing or deletion ends the older one. Leaving
 * goes through requestLeave and close, which run the held navigation last.
 */
#include "Ostrel/CalendarBoard/Events/CalendarEventEditorModel.h"

#include "OstrelKit/Base/ContinuousSleep.h"

#include "Ostrel/CalendarBoard/Events/CalendarEventDraftStore.h"
#include "OstrelKit/Calendar/TaskCalendarEvent.h"
#include "OstrelKit/Base/NotificationCenter.h"
#include "OstrelKit/Calendar/CalendarEventCommands.h"
#include "OstrelKit/Calendar/CalendarEventAccessRequest.h"
#include "OstrelKit/Calendar/CalendarEventDates.h"
#include "OstrelKit/Calendar/CalendarEventEditingPolicy.h"
#include "OstrelKit/Calendar/WorkSessionScope.h"
#include "OstrelKit/Models/APIDate.h"
#include "OstrelKit/Server/ServerClient.h"
#include "OstrelKit/Strings/Strings.h"
#include "OstrelKit/Sync/OpHub.h"
#include "OstrelKit/Sync/OpHubDispatch.h"

#include <QtCore/QTimeZone>
#include <QtCore/QTimer>

#include <QCoro/QCoroTimer>

#include <algorithm>

namespace ostrel::calendar {

namespace {

// Compared as an exact string with the conference types a calendar's event access lists.
const QString kMeet = QStringLiteral("hangoutsMeet");

// No context means a new event, which is never a series.
bool isSeries(const std::optional<CalendarEventEditContext> &context)
{
    return context && context->scope == QLatin1String("series");
}

bool hasMeet(const std::vector<QString> &types)
{
    return std::find(types.begin(), types.end(), kMeet) != types.end();
}

} // namespace

// Starts with the draft equal to its baseline, so a fresh editor has nothing to save. No calendar
// is read here; that waits for appear().
CalendarEventEditorModel::CalendarEventEditorModel(Inputs inputs, Services services, QObject *parent)
    : QObject(parent), m_inputs(std::move(inputs)), m_services(std::move(services))
{
    // Must come first: the default draft below calls now(), and the outbox subscription calls
    // watchOutbox, both of which may have been left empty by the caller.
    fillServices();
    if (!m_inputs.initialDraft)
        m_inputs.initialDraft = CalendarEventDraft::defaultDraft(QString(), m_services.now(), std::nullopt,
                                                                 QString::fromUtf8(QTimeZone::systemTimeZoneId()));
    m_draft = *m_inputs.initialDraft;
    m_baseline = m_draft;
    // Every host passes 0; a caller that names a calendar starts on it, and the load keeps it only
    // when it may receive the event.
    m_sourceID = m_inputs.context ? m_inputs.context->sourceID : m_inputs.initialSourceID;
    // hasUnsavedChanges compares against this as well as the baseline draft; runLoad moves it once
    // the calendars are known.
    m_startingSourceID = m_sourceID;
    QStringList guests;
    for (const QString &guest : m_draft.guests)
        guests << guest;
    // The same comma that parseGuests splits on, so the shown text parses back to the draft's
    // guests.
    m_guestText = guests.join(QStringLiteral(", "));
    // The status rows read the queued mutation, so they follow the outbox.
    m_services.watchOutbox(this, [this] {
        // Before a write is queued there is no status to refresh, and after closing no view should
        // be driven any more.
        if (m_operationID && !m_closed)
            Q_EMIT changed();
    });
    m_editingObserver = ScopedObserver(NotificationCenter::defaultCenter(), QString::fromLatin1(CalendarEventEditingPolicy::changedNotification),
                                       [this](const Notification &) { editingSwitchChanged(); });
}

// Reacts to the editing switch. An editor that opened while editing was off skipped its load, so
// turning the switch on has to run the opening now; in the other cases a repaint is enough, since
// isEditingEnabled is read afresh each time.
void CalendarEventEditorModel::editingSwitchChanged()
{
    if (m_closed)
        return;
    if (m_visible && m_openedWithoutEditing && isEditingEnabled()) {
        m_openedWithoutEditing = false;
        startOpening();
        return;
    }
    Q_EMIT changed();
}

// The guard's callback must not stay installed for a deleted editor; close() and disappear()
// release it too, but deletion can come without either.
CalendarEventEditorModel::~CalendarEventEditorModel()
{
    CalendarEventLeaveGuard::release(m_owner);
}

// Fills only the services the caller left empty, so one can be replaced while the rest keep their
// defaults. openURL gets no default, which is why openInCalendar checks it.
void CalendarEventEditorModel::fillServices()
{
    Services &s = m_services;
    if (!s.now)
        s.now = [] { return Date::now(); };
    if (!s.accountScope)
        s.accountScope = [] { return OpHub::currentAccountScope(); };
    if (!s.editingEnabled)
        s.editingEnabled = [] { return CalendarEventEditingPolicy::isEnabled(); };
    if (!s.calendarSources)
        s.calendarSources = []() -> QCoro::Task<std::vector<CalendarSourceOut>> { co_return co_await ServerClient().listCalendarSources(); };
    if (!s.queueWrite)
        s.queueWrite = [](const CalendarEventDraft &draft, std::int64_t sourceID, const std::optional<CalendarEventEditContext> &context,
                          bool notify) {
            return CalendarEventCommands(OpHubDispatch::shared()).writeCalendarEvent(draft, sourceID, context, std::nullopt, false, notify);
        };
    if (!s.pendingMutations)
        s.pendingMutations = [] { return CalendarEventCommands(OpHubDispatch::shared()).pendingCalendarEventWrites(); };
    if (!s.failureOf)
        s.failureOf = [](const SyncOp::EventMutation &m) { return CalendarEventCommands(OpHubDispatch::shared()).calendarEventFailure(m); };
    if (!s.storedWrite)
        s.storedWrite = [](const QString &id) { return CalendarEventCommands(OpHubDispatch::shared()).calendarEventWrite(id); };
    if (!s.retryQueued)
        s.retryQueued = [](const QString &id) { CalendarEventCommands(OpHubDispatch::shared()).retryCalendarEventWrite(id); };
    if (!s.cancelQueuedCreate)
        s.cancelQueuedCreate = [](const QString &id) { CalendarEventCommands(OpHubDispatch::shared()).cancelPendingCalendarEventCreate(id); };
    if (!s.eventWrites)
        s.eventWrites = []() -> QCoro::Task<std::vector<CalendarEventWrite>> { co_return co_await ServerClient().calendarEventWrites(); };
    if (!s.recover)
        s.recover = [](CalendarEventWrite write, QString action) -> QCoro::Task<CalendarEventWrite> {
            co_return co_await ServerClient().recoverCalendarEventWrite(std::move(write), std::move(action));
        };
    // The pauses between reads count time the computer spends suspended.
    if (!s.sleep)
        s.sleep = [](double seconds) { return sleepContinuously(std::chrono::milliseconds(qint64(seconds * 1000))); };
    if (!s.postEventsChanged)
        s.postEventsChanged = [] { NotificationCenter::defaultCenter().post(QString::fromLatin1(calendarEventsChangedNotification)); };
    if (!s.watchOutbox)
        s.watchOutbox = [](QObject *context, std::function<void()> changed) {
            QObject::connect(&OpHub::shared(), &OpHub::queueChanged, context, changed);
            QObject::connect(&OpHub::shared(), &OpHub::failuresChanged, context, changed);
        };
    if (!s.postOpenConnections)
        s.postOpenConnections = [] { NotificationCenter::defaultCenter().post(QStringLiteral("ostrel.openConnections")); };
    if (!s.requestEventAccess)
        s.requestEventAccess = [](std::int64_t id) { CalendarEventAccessRequest::record(WorkSessionScope::current(), id); };
}

// ---- Derived values ------------------------------------------------------------------------

std::vector<CalendarSourceOut> CalendarEventEditorModel::creatableSources() const
{
    // Keeps the order of m_sources, because runLoad falls back to the first entry as the default
    // calendar.
    std::vector<CalendarSourceOut> result;
    for (const CalendarSourceOut &source : m_sources) {
        // A calendar marked writable is a local one the service owns; only provider calendars
        // whose event access allows creating receive new events.
        if (source.kind == CalendarKind::google && source.enabled && !source.writable && source.eventAccess && source.eventAccess->canCreate)
            result.push_back(source);
    }
    return result;
}

// For a new event the answer depends on the chosen calendar, so it changes with setSourceID. For
// an existing one it comes from the context, and a locked time or a conference already attached
// rules it out.
bool CalendarEventEditorModel::canAddGoogleMeet() const
{
    if (!m_inputs.context) {
        for (const CalendarSourceOut &source : creatableSources()) {
            if (source.id == m_sourceID)
                return hasMeet(source.eventAccess->conferenceTypes);
        }
        return false;
    }
    const CalendarEventEditContext &context = *m_inputs.context;
    if (!context.timeEditable || context.hasConference)
        return false;
    return hasMeet(context.access.conferenceTypes);
}

// Decides the button titles, whether the review step comes before submit, and whether guests are
// notified. An event that had guests still needs review after the field is cleared, because those
// people are losing the invitation.
bool CalendarEventEditorModel::needsGuestReview() const
{
    if (isSeries(m_inputs.context))
        return true;
    if (!m_guestText.trimmed().isEmpty())
        return true;
    if (!m_inputs.context)
        return false;
    return !m_inputs.context->draft.guests.empty();
}

// The override wins over everything. Otherwise a new event asks the live policy, while an existing
// event uses the flag that came with its context.
bool CalendarEventEditorModel::isEditingEnabled() const
{
    if (m_inputs.editingEnabledOverride)
        return *m_inputs.editingEnabledOverride;
    if (!m_inputs.context)
        return m_services.editingEnabled();
    return m_inputs.context->editingEnabled;
}

// An existing event always keeps its form. For a new one, editing being off shows the notice at
// once, but missing calendars count only after loading ends; otherwise the notice would flash
// while the list is still empty.
bool CalendarEventEditorModel::showsUnavailable() const
{
    if (m_inputs.context)
        return false;
    if (!isEditingEnabled())
        return true;
    if (m_loading)
        return false;
    return creatableSources().empty();
}

// The gate for the form, the leave dialog and submit alike. A failed save keeps it false until an
// edit clears m_saveFailed, and a calendar ID of 0 means that none could be chosen.
bool CalendarEventEditorModel::canSave() const
{
    if (m_loading || m_saveFailed || m_sourceID <= 0 || !m_draft.isValid())
        return false;
    if (!m_inputs.context) {
        const auto sources = creatableSources();
        if (std::none_of(sources.begin(), sources.end(), [&](const CalendarSourceOut &s) { return s.id == m_sourceID; }))
            return false;
    } else if (!m_inputs.context->access.canEdit) {
        return false;
    }
    return isEditingEnabled();
}

// Compares values, not whether something was touched: typing a title and deleting it again leaves
// nothing to save.
bool CalendarEventEditorModel::hasUnsavedChanges() const
{
    return m_draft != m_baseline || m_sourceID != m_startingSourceID;
}

QString CalendarEventEditorModel::title() const
{
    if (isSeries(m_inputs.context))
        return Strings::App::editSeriesDetails();
    return m_inputs.context ? Strings::App::editEvent() : Strings::App::newEvent();
}

// Follows the same test as primaryAction, so the button names what pressing it will do.
QString CalendarEventEditorModel::primaryTitle() const
{
    if (needsGuestReview())
        return Strings::App::reviewGuests();
    return m_inputs.context ? Strings::Common::save() : Strings::App::createEvent();
}

QString CalendarEventEditorModel::confirmGuestsTitle() const
{
    if (needsGuestReview())
        return m_inputs.context ? Strings::App::sendUpdate() : Strings::App::sendInvite();
    return m_inputs.context ? Strings::Common::save() : Strings::App::createEvent();
}

QString CalendarEventEditorModel::leaveMessage() const
{
    return canSave() ? Strings::App::saveYourEventOrDiscard() : Strings::App::addATitleAndChoose();
}

QString CalendarEventEditorModel::leaveSaveTitle() const
{
    return needsGuestReview() ? Strings::App::reviewAndSave() : Strings::Common::save();
}

QString CalendarEventEditorModel::unavailableMessage() const
{
    // A failed load leaves the calendar list unproven, so it is reported before the advice to
    // connect a calendar.
    if (m_failed)
        return Strings::App::couldntLoadEventDetailsTry();
    return isEditingEnabled() ? Strings::App::connectGoogleCalendarInSettings() : Strings::App::eventCreationIsUnavailableIn();
}

GregorianCalendar CalendarEventEditorModel::eventCalendar() const
{
    return CalendarEventDates::eventCalendar(m_draft);
}

Date CalendarEventEditorModel::startValue() const
{
    return CalendarEventDates::startValue(m_draft, m_services.now());
}

Date CalendarEventEditorModel::endValue() const
{
    return CalendarEventDates::endValue(m_draft, m_services.now());
}

QString CalendarEventEditorModel::sourceLabel(const CalendarSourceOut &source)
{
    // The dot separates the name from the account's address; without an address it would trail.
    const QString email = source.connection ? source.connection->email : QString();
    return email.isEmpty() ? source.name : source.name + QStringLiteral(" \u00B7 ") + email;
}

// Splits on commas, trims, and drops blank pieces: "ann, , bob," gives "ann" and "bob". Order and
// duplicates are kept, and the form of an address is not checked.
std::vector<QString> CalendarEventEditorModel::parseGuests(const QString &text)
{
    std::vector<QString> guests;
    for (const QString &piece : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString trimmed = piece.trimmed();
        if (!trimmed.isEmpty())
            guests.push_back(trimmed);
    }
    return guests;
}

// ---- Edits and their handlers ------------------------------------------------------------

void CalendarEventEditorModel::setDraft(CalendarEventDraft draft)
{
    // An equal draft ends here without a signal, so a control that writes back the value it was
    // just given does not start another round of changed().
    if (draft == m_draft)
        return;
    m_draft = std::move(draft);
    draftChanged();
}

// Edits a copy, so that setDraft can still compare old with new and skip an edit that changed
// nothing.
void CalendarEventEditorModel::editDraft(const std::function<void(CalendarEventDraft &)> &edit)
{
    CalendarEventDraft copy = m_draft;
    edit(copy);
    setDraft(std::move(copy));
}

// An edit gives the user another try after a failed save, so the flag is cleared before the host
// and the view hear of the change.
void CalendarEventEditorModel::draftChanged()
{
    m_saveFailed = false;
    if (m_inputs.onDraftChanged)
        m_inputs.onDraftChanged(m_draft, m_sourceID);
    Q_EMIT changed();
}

// Resets the conference choice to "keep" when a Meet link cannot be added. It waits for a
// finished, successful load: until then a new event has no calendars to check, and the rule would
// wipe a choice that may prove valid.
void CalendarEventEditorModel::applyConferenceRule()
{
    if (!m_loading && !m_failed && !canAddGoogleMeet())
        editDraft([](CalendarEventDraft &d) { d.conference = QStringLiteral("keep"); });
}

void CalendarEventEditorModel::setSourceID(std::int64_t sourceID)
{
    if (sourceID == m_sourceID)
        return;
    // Set before the rule runs, because canAddGoogleMeet looks up the calendar by this ID.
    m_sourceID = sourceID;
    applyConferenceRule();
    if (m_inputs.onDraftChanged)
        m_inputs.onDraftChanged(m_draft, m_sourceID);
    Q_EMIT changed();
}

void CalendarEventEditorModel::setLoading(bool loading)
{
    if (loading == m_loading)
        return;
    // Set before the rule as well, since applyConferenceRule does nothing while loading is true.
    m_loading = loading;
    applyConferenceRule();
    Q_EMIT changed();
}

// The raw text is stored beside the parsed guests, so spaces and commas survive while the user
// types.
void CalendarEventEditorModel::setGuestText(const QString &text)
{
    if (text == m_guestText)
        return;
    m_guestText = text;
    editDraft([&](CalendarEventDraft &d) { d.guests = parseGuests(text); });
    // Going from "ann" to "ann," leaves the parsed guests equal, so setDraft stays silent. The
    // flag and the signal are therefore handled here too, as needsGuestReview and the field read
    // the raw text.
    m_saveFailed = false;
    Q_EMIT changed();
}

void CalendarEventEditorModel::setMore(bool more)
{
    if (more == m_more)
        return;
    m_more = more;
    Q_EMIT changed();
}

void CalendarEventEditorModel::setTitleFocused(bool focused)
{
    if (focused == m_titleFocused)
        return;
    m_titleFocused = focused;
    Q_EMIT changed();
}

void CalendarEventEditorModel::setStart(Date start)
{
    editDraft([&](CalendarEventDraft &d) { CalendarEventDates::setStart(d, start, m_services.now()); });
}

void CalendarEventEditorModel::setEnd(Date end)
{
    editDraft([&](CalendarEventDraft &d) { CalendarEventDates::setEnd(d, end, m_services.now()); });
}

// Switches between timed and all-day. Turning it on remembers the timed range; turning it off
// restores that range exactly if the days were not touched, and otherwise puts the remembered
// times of day on the days now chosen.
void CalendarEventEditorModel::setAllDay(bool allDay)
{
    if (allDay == m_draft.isAllDay)
        return;
    const Date now = m_services.now();
    const GregorianCalendar calendar = eventCalendar();
    CalendarEventDraft copy = m_draft;
    if (allDay) {
        // A start that cannot be parsed becomes now, and a missing end becomes 30 minutes after
        // the start.
        const Date start = APIDate::parse(copy.startsAt).value_or(now);
        Date end = APIDate::parse(copy.endsAt).value_or(start.addingSeconds(1800));
        // An end before the start would remember a backwards range; keep it at the start.
        if (end < start)
            end = start;
        // Remembered with the real end, before the second is taken off for the day count: 22:00 to
        // midnight is stored as such, while the all-day version sees 23:59:59 and covers one day.
        m_previousTimedRange = std::make_pair(start, end);
        // One second back keeps an event ending at midnight off the next day.
        copy.setAllDay(start, std::max(start, end.addingSeconds(-1)), calendar);
        setDraft(std::move(copy));
        Q_EMIT changed();
        return;
    }
    if (m_previousTimedRange) {
        const auto &[start, end] = *m_previousTimedRange;
        // The draft's end date is the day after the last day. A meeting on 4 May from 10:00 to
        // 11:00 becomes start 4 May, end 5 May, so the remembered last day is moved on by one
        // before comparing.
        const std::optional<Date> dayAfter = calendar.addingDays(std::max(start, end.addingSeconds(-1)), 1);
        // Both dates still match what the remembered range produces, so the days were not changed
        // and the exact times can return.
        if (copy.startDate && *copy.startDate == CalendarEventDates::dateOnlyString(start, calendar) && copy.endDate && dayAfter
            && *copy.endDate == CalendarEventDates::dateOnlyString(*dayAfter, calendar)) {
            copy.startsAt = utcSecondsText(start);
            copy.endsAt = utcSecondsText(end);
            copy.isAllDay = false;
            copy.startDate.reset();
            copy.endDate.reset();
            setDraft(std::move(copy));
            return;
        }
    }
    // From here the days were changed, or there is no remembered range. The chosen days stay; only
    // times of day are added.
    const Date firstDay = CalendarEventDates::parseDateOnly(copy.startDate, calendar).value_or(now);
    const Date lastDay = CalendarEventDates::endValue(copy, now);
    // Used when the event was all-day from the start: 9:00 to 9:30.
    int startHour = 9, startMinute = 0, endHour = 9, endMinute = 30;
    if (m_previousTimedRange) {
        std::tie(startHour, startMinute) = CalendarEventDates::timeOfDay(m_previousTimedRange->first, calendar);
        std::tie(endHour, endMinute) = CalendarEventDates::timeOfDay(m_previousTimedRange->second, calendar);
    }
    const Date start = calendar.dateOnDay(firstDay, startHour, startMinute, 0).value_or(firstDay);
    const Date end = calendar.dateOnDay(lastDay, endHour, endMinute, 0).value_or(start.addingSeconds(1800));
    copy.startsAt = utcSecondsText(start);
    // Keeps the end at least a minute after the start. If 22:00 to 01:00 was remembered and the
    // event now covers a single day, 01:00 falls before 22:00, and the end becomes 22:01.
    copy.endsAt = utcSecondsText(std::max(end, start.addingSeconds(60)));
    copy.isAllDay = false;
    copy.startDate.reset();
    copy.endDate.reset();
    setDraft(std::move(copy));
}

// ---- Opening and loading -------------------------------------------------------------------

void CalendarEventEditorModel::appear()
{
    if (m_closed)
        return;
    // Set before anything starts, because restartStatus runs only for a visible editor.
    m_visible = true;
    QPointer<CalendarEventEditorModel> self(this);
    // The guard can call back after the editor is gone. The weak pointer notices that, and the
    // navigation then proceeds, since nothing is left to ask about.
    CalendarEventLeaveGuard::install(m_owner, [self](CalendarEventLeaveGuard::Navigation navigation) {
        if (self)
            self->requestLeave(std::move(navigation));
        else if (navigation)
            navigation();
    });
    startOpening();
    // Hiding stopped the status loop; an editor shown again with a queued write has to take it up
    // anew.
    if (m_operationID)
        restartStatus();
}

void CalendarEventEditorModel::disappear()
{
    m_visible = false;
    CalendarEventLeaveGuard::release(m_owner);
    // Suspended opening and status runs see the new numbers when they resume, and stop. The load
    // has its own counter, so a read in progress still stores its calendars, though the title is
    // not focused afterwards.
    ++m_openingGeneration;
    ++m_statusGeneration;
}

void CalendarEventEditorModel::startOpening()
{
    runOpening(QPointer<CalendarEventEditorModel>(this), ++m_openingGeneration);
}

// Takes a weak pointer, not the object, because the editor may be deleted while the load is
// awaited.
QCoro::Task<> CalendarEventEditorModel::runOpening(QPointer<CalendarEventEditorModel> self, std::uint64_t generation)
{
    if (!self->isEditingEnabled()) {
        // Lets editingSwitchChanged know that the load was skipped and has to run once editing is
        // allowed.
        self->m_openedWithoutEditing = true;
        self->setLoading(false);
        co_return;
    }
    self->m_openedWithoutEditing = false;
    co_await runLoad(self);
    // The wait may have outlived the editor, its visibility or this opening. The pointer is tested
    // first, since the other checks read through it.
    if (!self || self->m_openingGeneration != generation || self->m_closed)
        co_return;
    self->setTitleFocused(!self->showsUnavailable());
}

// Starts only the load. Its new generation makes a read still in progress discard its result.
void CalendarEventEditorModel::retryLoad()
{
    runLoad(QPointer<CalendarEventEditorModel>(this));
}

QCoro::Task<> CalendarEventEditorModel::runLoad(QPointer<CalendarEventEditorModel> self)
{
    // Captured before the read and compared after it, to notice an account switch in between.
    const std::optional<QString> scope = self->m_services.accountScope();
    // The newest load wins: an older one finds a higher number after its wait and leaves the state
    // alone.
    const std::uint64_t generation = ++self->m_loadGeneration;
    const auto overtaken = [&self, generation] { return !self || self->m_loadGeneration != generation; };
    // Written directly, because setLoading returns early if loading is already true, and the
    // cleared failure must still reach the view.
    self->m_loading = true;
    self->m_failed = false;
    Q_EMIT self->changed();
    std::optional<std::vector<CalendarSourceOut>> read;
    try {
        // Calendars come from the given list, then the host's reader, then, for a new event only,
        // the service. An existing event with neither of the first two reads nothing and keeps
        // m_sources as it was.
        if (self->m_inputs.initialSources) {
            read = *self->m_inputs.initialSources;
        } else if (self->m_inputs.readSources) {
            // The copy lives in the coroutine's frame, so the callable outlasts an editor deleted
            // during the wait.
            auto reader = self->m_inputs.readSources;
            read = co_await reader();
        } else if (!self->m_inputs.context) {
            auto reader = self->m_services.calendarSources;
            read = co_await reader();
        }
    } catch (...) {
        if (overtaken())
            co_return;
        // Set before loading ends, so that applyConferenceRule sees the failure and leaves the
        // conference choice alone.
        self->m_failed = true;
        self->setLoading(false);
        co_return;
    }
    if (overtaken())
        co_return;
    if (self->m_services.accountScope() != scope) {
        // Calendars of another account never reach this editor.
        if (self->m_inputs.onClose)
            self->m_inputs.onClose();
        // onClose may have deleted the editor.
        if (self)
            self->setLoading(false);
        co_return;
    }
    if (read)
        self->m_sources = std::move(*read);
    if (!self->m_inputs.context) {
        const auto creatable = self->creatableSources();
        // Checked against the calendars that can receive events, not the whole list. If the
        // current one is not among them, the first that can is taken, or 0 when there is none,
        // which canSave refuses.
        const bool kept = std::any_of(creatable.begin(), creatable.end(), [&](const CalendarSourceOut &s) { return s.id == self->m_sourceID; });
        if (!kept)
            self->setSourceID(creatable.empty() ? 0 : creatable.front().id);
    }
    // A calendar picked by the load is not the user's edit, so it becomes the starting one and
    // does not by itself raise the leave dialog.
    self->m_startingSourceID = self->m_sourceID;
    self->setLoading(false);
    Q_EMIT self->changed();
}

// ---- Saving ----------------------------------------------------------------------------------

void CalendarEventEditorModel::primaryAction()
{
    if (m_loading || !canSave())
        return;
    // With guests, this press only opens the review; the draft is not submitted until that step is
    // confirmed.
    if (needsGuestReview())
        setReviewingGuests(true);
    else
        submit();
}

void CalendarEventEditorModel::setReviewingGuests(bool reviewing)
{
    if (reviewing == m_reviewingGuests)
        return;
    m_reviewingGuests = reviewing;
    Q_EMIT changed();
}

// Sends the draft down one of two paths: the host's onSubmit, which ends the work here, or the
// outbox, whose operation ID starts the status display. canSave is asked again because the state
// can change while the guest review is open.
void CalendarEventEditorModel::submit()
{
    if (!canSave())
        return;
    const bool notify = needsGuestReview();
    QPointer<CalendarEventEditorModel> self(this);
    if (m_inputs.onSubmit) {
        try {
            m_inputs.onSubmit(m_draft, m_sourceID, m_inputs.context, notify);
        } catch (...) {
            if (!self)
                return;
            // Going back to the form matters here: the failure is shown there, and an edit there
            // makes saving possible again.
            m_saveFailed = true;
            m_reviewingGuests = false;
            Q_EMIT changed();
            return;
        }
        if (m_inputs.onQueued)
            m_inputs.onQueued();
        if (self && m_closeAfterSave)
            close(false);
        return;
    }
    QString operation;
    try {
        operation = m_services.queueWrite(m_draft, m_sourceID, m_inputs.context, notify);
    } catch (...) {
        m_saveFailed = true;
        m_reviewingGuests = false;
        Q_EMIT changed();
        return;
    }
    // From here on the editor counts as queued: the outbox watcher emits changes, the status loop
    // can run, and requestLeave closes without asking.
    m_operationID = operation;
    m_reviewingGuests = false;
    Q_EMIT changed();
    // Copied now because the host callbacks below may delete the editor, and the notification is
    // still to go out at the end.
    auto post = m_services.postEventsChanged;
    if (m_inputs.onQueued)
        m_inputs.onQueued();
    // Reached with the flag set when the save came from the leave dialog; close then runs the
    // navigation that was held for it.
    if (self && m_closeAfterSave)
        close(false);
    if (self && m_visible && !m_closed)
        restartStatus();
    if (post)
        post();
}

// ---- Leaving ---------------------------------------------------------------------------------

void CalendarEventEditorModel::setConfirmLeaving(bool confirm)
{
    if (confirm == m_confirmLeaving)
        return;
    m_confirmLeaving = confirm;
    Q_EMIT changed();
}

// Holds the navigation until the outcome is known: close runs it, keepEditing drops it. A write
// already queued, or a draft without changes, has nothing to lose and closes at once.
void CalendarEventEditorModel::requestLeave(Navigation navigation)
{
    m_pendingNavigation = std::move(navigation);
    if (m_operationID || !hasUnsavedChanges()) {
        close(false);
        return;
    }
    setConfirmLeaving(true);
}

void CalendarEventEditorModel::keepEditing()
{
    m_pendingNavigation = nullptr;
    // Without this, a later ordinary save from the form would close the editor.
    m_closeAfterSave = false;
    setConfirmLeaving(false);
}

void CalendarEventEditorModel::saveFromLeaveDialog()
{
    if (!canSave())
        return;
    setConfirmLeaving(false);
    // Set before submitting, since submit reads it. With guests the review comes in between, and
    // the flag and the held navigation wait until it is confirmed.
    m_closeAfterSave = true;
    if (needsGuestReview())
        setReviewingGuests(true);
    else
        submit();
}

// Ends the editor once; later calls return at the top. With discard set, onDiscard is called if
// the host gave one, and onClose otherwise.
void CalendarEventEditorModel::close(bool discard)
{
    if (m_closed)
        return;
    CalendarEventLeaveGuard::release(m_owner);
    // Moved to a local, because the member may no longer exist when the navigation runs after the
    // host's callback.
    Navigation navigation = std::move(m_pendingNavigation);
    m_pendingNavigation = nullptr;
    m_confirmLeaving = false;
    // Set before the callback, so a host that calls close again from inside it gets no second
    // round.
    m_closed = true;
    ++m_openingGeneration;
    ++m_statusGeneration;
    // The host may delete this editor in its callback; nothing of it is read afterwards.
    const std::function<void()> done = discard && m_inputs.onDiscard ? m_inputs.onDiscard : m_inputs.onClose;
    if (done)
        done();
    if (navigation)
        navigation();
}

std::optional<std::int64_t> CalendarEventEditorModel::eventAccessConnection() const
{
    // After a failed load the list says nothing about access, so no connection is suggested.
    if (!showsUnavailable() || m_failed)
        return std::nullopt;
    // A connected account's calendar that cannot take new events yet: its event access is where
    // that changes. An enabled calendar first.
    std::optional<std::int64_t> found;
    for (const CalendarSourceOut &source : m_sources) {
        if (source.kind != CalendarKind::google || source.writable || !source.connection)
            continue;
        // The first enabled calendar ends the search; a disabled one is only remembered, and the
        // first of those is used if no enabled one follows.
        if (source.enabled)
            return source.connection->id;
        if (!found)
            found = source.connection->id;
    }
    return found;
}

void CalendarEventEditorModel::openCalendarSettings()
{
    // Everything the navigation needs is copied now, because it runs after close, when the editor
    // may already be deleted.
    auto post = m_services.postOpenConnections;
    auto request = m_services.requestEventAccess;
    const std::optional<std::int64_t> connection = eventAccessConnection();
    requestLeave([post, request, connection] {
        // The request is recorded before the notification is posted, so the code that handles the
        // notification can already find it.
        if (connection && request)
            request(*connection);
        if (post)
            post();
    });
}

// ---- Status of the queued write -----------------------------------------------------------

std::optional<SyncOp::EventMutation> CalendarEventEditorModel::queuedMutation() const
{
    if (!m_operationID)
        return std::nullopt;
    // Finds nothing once the outbox has let go of the operation; the status then rests on m_write
    // alone.
    for (const SyncOp::EventMutation &mutation : m_services.pendingMutations()) {
        if (mutation.operationID == *m_operationID)
            return mutation;
    }
    return std::nullopt;
}

// Builds the status rows from two sources: the local outbox, through m_localFailure and the queued
// mutation, and m_write, the record the status loop last found. A local failure decides the status
// line even when a record exists.
CalendarEventEditorModel::StatusView CalendarEventEditorModel::statusView() const
{
    StatusView view;
    // Only "conflict" keeps its own wording; other local reasons, such as the "unavailable" set in
    // this class, read as failed.
    if (m_localFailure)
        view.statusLine = *m_localFailure == QLatin1String("conflict") ? Strings::App::calendarWriteStatusText(QStringLiteral("conflict"))
                                                                       : Strings::App::calendarWriteStatusText(QStringLiteral("failed"));
    else
        view.statusLine = Strings::App::calendarWriteStatusText(m_write ? m_write->state : QStringLiteral("waiting"));
    const QString state = m_write ? m_write->state : QString();
    view.openInCalendar = state == QLatin1String("conflict");
    view.retry = m_localFailure || state == QLatin1String("failed") || state == QLatin1String("paused");
    if (!m_write) {
        // Offered only while no write record is known, and not for a mutation that is already a
        // cancellation.
        if (const auto mutation = queuedMutation(); mutation && !mutation->cancelCreate) {
            // The last argument turns parse exceptions off: malformed bytes give a value that is
            // not an object, and the cancel option stays hidden.
            const nlohmann::json fields =
                nlohmann::json::parse(mutation->fields.constData(), mutation->fields.constData() + mutation->fields.size(), nullptr, false);
            view.cancelQueuedCreate = fields.is_object() && fields.contains("action") && fields["action"] == "create";
        }
    }
    const bool attention = state == QLatin1String("failed") || state == QLatin1String("paused") || state == QLatin1String("conflict")
                           || state == QLatin1String("cancel_pending");
    if (m_write && (attention || state == QLatin1String("pending"))) {
        // A paused create offers to cancel the event. A paused edit, or a create in conflict,
        // offers to stop retrying.
        const bool cancelsCreate = m_write->isCreate() && state != QLatin1String("conflict");
        view.stopTitle = cancelsCreate ? Strings::App::cancelPendingEvent() : Strings::App::stopRetrying();
        view.stopNote = cancelsCreate ? Strings::App::ifGoogleAlreadyCreatedThis()
                                      : Strings::App::changesAlreadySavedToThe();
    }
    return view;
}

void CalendarEventEditorModel::openInCalendar()
{
    if (!m_services.openURL)
        return;
    if (m_inputs.context && m_inputs.context->providerURL)
        m_services.openURL(*m_inputs.context->providerURL);
    else
        m_services.openURL(webCalendarURL());
}

// Without a write record the operation is retried in the local queue; once there is one, the
// server is asked to retry it.
void CalendarEventEditorModel::retrySync()
{
    if (!m_operationID)
        return;
    if (!m_write) {
        m_services.retryQueued(*m_operationID);
        restartStatus();
        return;
    }
    recoverWrite(*m_write, QStringLiteral("retry"));
}

void CalendarEventEditorModel::cancelQueuedCreate()
{
    if (!m_operationID)
        return;
    try {
        m_services.cancelQueuedCreate(*m_operationID);
    } catch (...) {
        // statusView shows this as failed with a retry. The next status pass replaces it with
        // whatever the outbox reports.
        m_localFailure = QStringLiteral("unavailable");
        Q_EMIT changed();
        return;
    }
    restartStatus();
    Q_EMIT changed();
}

void CalendarEventEditorModel::stopRetrying()
{
    if (m_write)
        recoverWrite(*m_write, QStringLiteral("discard"));
}

void CalendarEventEditorModel::recoverWrite(const CalendarEventWrite &write, const QString &action)
{
    runRecover(QPointer<CalendarEventEditorModel>(this), write, action);
}

QCoro::Task<> CalendarEventEditorModel::runRecover(QPointer<CalendarEventEditorModel> self, CalendarEventWrite write, QString action)
{
    // Both are copied before the wait, so the request can finish and the other views be told even
    // if the editor is deleted meanwhile.
    auto recover = self->m_services.recover;
    auto post = self->m_services.postEventsChanged;
    try {
        CalendarEventWrite updated = co_await recover(std::move(write), std::move(action));
        if (self) {
            self->m_write = std::move(updated);
            // Polling has usually stopped in the states that offer recovery, so it must be started
            // again to follow the updated write.
            self->restartStatus();
            Q_EMIT self->changed();
        }
        if (post)
            post();
    } catch (...) {
        if (self) {
            // m_write is left as it was, so another retry takes the same route to the server.
            self->m_localFailure = QStringLiteral("unavailable");
            Q_EMIT self->changed();
        }
    }
}

void CalendarEventEditorModel::restartStatus()
{
    // Raised even when no new loop starts, which is how a running loop is told to stop.
    const std::uint64_t generation = ++m_statusGeneration;
    if (m_visible && !m_closed && m_operationID)
        runStatus(QPointer<CalendarEventEditorModel>(this), generation);
}

// Polls until the write settles, needs the user, or this run is replaced. Each pass reads the
// local failure, then the server's list, then the stored copy. restartStatus has checked that the
// operation ID is set.
QCoro::Task<> CalendarEventEditorModel::runStatus(QPointer<CalendarEventEditorModel> self, std::uint64_t generation)
{
    const std::optional<QString> scope = self->m_services.accountScope();
    const QString operation = *self->m_operationID;
    auto current = [&] { return self && self->m_statusGeneration == generation; };
    double delay = 2;
    while (current()) {
        // After an account switch the operation belongs to someone else's queue, so polling ends
        // before another read.
        if (self->m_services.accountScope() != scope)
            co_return;
        ++self->m_statusPasses;
        // Worked out anew in each pass, so a failure that a retry has cleared disappears from the
        // view.
        self->m_localFailure.reset();
        if (const auto mutation = self->queuedMutation())
            self->m_localFailure = self->m_services.failureOf(*mutation);
        std::optional<CalendarEventWrite> found;
        try {
            auto reader = self->m_services.eventWrites;
            const std::vector<CalendarEventWrite> writes = co_await reader();
            if (!current())
                co_return;
            for (const CalendarEventWrite &write : writes) {
                if (write.operationID == operation) {
                    found = write;
                    break;
                }
            }
        } catch (...) {
            // A failed read does not end the loop; with the run still current, it falls back to
            // the stored write below.
            if (!current())
                co_return;
        }
        // Covers both a failed read and a list without this operation. If nothing is stored
        // either, m_write becomes empty and the status reads as waiting.
        if (!found)
            found = self->m_services.storedWrite(operation);
        self->m_write = found;
        Q_EMIT self->changed();
        // Handlers of changed() can close, restart or delete the editor, so the pointer is tested
        // again before further use.
        if (!current())
            co_return;
        const QString state = found ? found->state : QString();
        // The write has reached its end, so other views are told to read their events again.
        if (state == QLatin1String("synced") || state == QLatin1String("deleted")) {
            self->m_services.postEventsChanged();
            co_return;
        }
        if (state == QLatin1String("abandoned") || self->m_localFailure)
            co_return;
        // These wait for a decision by the user, and retrySync or stopRetrying starts the loop
        // again. States such as "pending" and "cancel_pending" keep polling.
        if (found && (state == QLatin1String("failed") || state == QLatin1String("paused") || state == QLatin1String("conflict")))
            co_return;
        auto sleep = self->m_services.sleep;
        try {
            co_await sleep(delay);
        } catch (...) {
            // an interrupted wait only polls sooner; the loop re-checks its state
        }
        // Waits grow from 2 s to 3.2 s, 5.12 s and so on; after about 53.7 s the next would be
        // 85.9 s, so it is held at 60 s from then on.
        delay = std::min(delay * 1.6, 60.0);
    }
}

} // namespace ostrel::calendar

#include "moc_CalendarEventEditorModel.cpp"
