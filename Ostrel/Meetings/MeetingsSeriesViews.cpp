/*
 * Draws a chosen meeting series in the meetings section: its timeline in place of the plain list,
 * and its overview in the detail. The section's followers say which series is shown; that scopes
 * and loads an upcoming and a past occurrence store, whose changes make the page render its list
 * again. A render goes from renderTimeline(), which gathers events, saved meetings and load
 * status, through renderTimelineRows(), which turns them into the list's input and callbacks, to
 * autoSelectRow(), which may open a default row. Callbacks outlive the call that made them, so
 * most guard the objects they reach with QPointer or by using this as the timer's context. Changes
 * that rebuild rows are mostly queued with a zero timer, so that a row is not replaced inside its
 * own click.
 */
#include "Ostrel/Meetings/MeetingsSeriesViews.h"

#include "Ostrel/Design/AppPrimaryColor.h"
#include "Ostrel/Design/CommandMenu.h"
#include "Ostrel/Design/DelayedProgressView.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/RowChrome.h"
#include "Ostrel/Design/Spacing.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Meetings/MeetingListText.h"
#include "Ostrel/Meetings/MeetingRecurringTimelineList.h"
#include "Ostrel/Meetings/MeetingSeriesOverview.h"
#include "Ostrel/Meetings/MeetingsSection.h"
#include "OstrelKit/Calendar/UpcomingMeetingStore.h"
#include "OstrelKit/Meetings/MeetingProcessingLabel.h"
#include "OstrelKit/Meetings/MeetingTimelineEvents.h"
#include "OstrelKit/Meetings/MeetingsListSources.h"
#include "OstrelKit/Meetings/MeetingsPlainList.h"
#include "OstrelKit/Strings/TextLookup.h"

#include <QtCore/QPointer>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

#include <limits>
#include <utility>

namespace ostrel {

namespace {

QString seriesText(const char *key)
{
    return Strings::TextLookup::localizedText(key);
}

} // namespace

// Wires the views to the section and renders nothing itself: the first load comes when the
// followers name a series.
MeetingsSeriesViews::MeetingsSeriesViews(MeetingsSection &section, Services services, Page page, MeetingRecurringTimelineList &timeline,
                                         GregorianCalendar calendar, QObject *parent)
    : QObject(parent), m_section(section), m_services(std::move(services)), m_page(std::move(page)), m_timeline(timeline),
      m_calendar(std::move(calendar))
{
    // The two stores are made together or not at all, so the rest of the class tests
    // m_pastOccurrences alone to know that both exist.
    if (m_services.seriesCalendar) {
        m_upcomingOccurrences = std::make_unique<MeetingSeriesCalendarStore>(MeetingTimelineSection::upcoming, 5);
        m_pastOccurrences = std::make_unique<MeetingSeriesCalendarStore>(MeetingTimelineSection::past, 20);
        m_services.seriesCalendar(*m_upcomingOccurrences);
        m_services.seriesCalendar(*m_pastOccurrences);
        // A load publishes several values at once: the list is made again once for them.
        m_occurrencesChanged.setSingleShot(true);
        // A zero interval fires once control is back in the event loop. Starting a timer that is
        // already waiting only restarts it, so three changed signals in a row give one
        // renderList().
        m_occurrencesChanged.setInterval(0);
        connect(&m_occurrencesChanged, &QTimer::timeout, this, [this] { m_page.renderList(); });
        for (MeetingSeriesCalendarStore *store : {m_upcomingOccurrences.get(), m_pastOccurrences.get()})
            connect(store, &MeetingSeriesCalendarStore::changed, &m_occurrencesChanged, qOverload<>(&QTimer::start));
    }
    // The section says when a series' timeline is to be read; views gone since read nothing.
    m_section.followers().setSeriesCalendars([self = QPointer<MeetingsSeriesViews>(this)](const std::optional<MeetingsCollection> &series) {
        // The callback is held by the followers, which belong to the section and may outlive these
        // views.
        if (!self)
            return;
        // m_shownSeries is what lets refresh() load, so clearing it also stops refreshes while no
        // series is shown.
        if (series)
            self->showCalendars(*series);
        else
            self->m_shownSeries.clear();   // a series shown again starts from its first page
    });
    // The map from saved meetings to local series is kept between renders, so the section has to
    // say when it must be worked out again.
    m_section.setLocalCaptureLinks([self = QPointer<MeetingsSeriesViews>(this)] {
        if (self)
            self->refreshLocalCaptureLinks();
    });
}

MeetingsSeriesViews::~MeetingsSeriesViews() = default;

// Makes the overview and the store it reads, and hands the section a port to that store. Returns
// null when there is no task service; no overview exists then, and renderOverview() must not be
// called. Meant to be called once: a second call would replace the store the first overview was
// built on.
MeetingSeriesOverview *MeetingsSeriesViews::makeOverview(QWidget *parent)
{
    if (!m_services.seriesTasks)
        return nullptr;
    m_seriesStore = std::make_unique<MeetingSeriesStore>(*m_services.seriesTasks);
    m_seriesOverview = new MeetingSeriesOverview(*m_seriesStore, parent);
    // The section's reloads and bulk changes scope and refresh the store shown here.
    const QPointer<MeetingSeriesStore> store(m_seriesStore.get());
    // The port's functions are kept by the section, whose life is not tied to the store's. Each
    // holds a QPointer and does nothing to a store that is gone.
    MeetingsSection::SeriesStorePort port;
    port.setScope = [store](std::optional<QString> owner, std::optional<QString> series) {
        if (store)
            store->setScope(owner, series);
    };
    port.restoreCached = [store] {
        if (store)
            store->restoreCached();
    };
    port.refresh = [store, section = QPointer<MeetingsSection>(&m_section)](std::function<void()> done) {
        // A caller waiting on the refresh must still hear that it ended, so done runs at once when
        // there is nothing left to read.
        if (!store || !section) {
            done();
            return;
        }
        // The section is the context of the wait: if it goes before the refresh ends, done is not
        // called.
        QCoro::connect(store->refresh(), section.data(), [done] { done(); });
    };
    m_section.setSeriesStore(std::move(port));
    return m_seriesOverview;
}

// Reads both sides of the shown series again from the start; load(true) is what asks for a further
// page. Does nothing without the stores or while no series is shown.
void MeetingsSeriesViews::refresh()
{
    if (m_pastOccurrences && !m_shownSeries.isEmpty())
        for (MeetingSeriesCalendarStore *store : {m_upcomingOccurrences.get(), m_pastOccurrences.get()})
            store->load(false);
}

// Fills and shows the timeline for a series and returns true, or hides it and returns false for a
// place that has none, which leaves the list to the caller. An archived place has no timeline even
// when its collection is a series.
bool MeetingsSeriesViews::renderTimeline()
{
    const auto place = m_section.state().meetingsPlace();
    const auto kind = place.collection.kind;
    if (place.archived || kind == MeetingsCollection::Kind::all || kind == MeetingsCollection::Kind::upcoming) {
        m_timeline.hide();
        return false;
    }
    // Taken once for the whole pass, so that the events' split into past and upcoming, the filter
    // on begun meetings and the list's own clock agree on the same moment.
    const Date now = m_services.now ? m_services.now() : Date::now();
    UpcomingMeetingStore *store = m_services.upcoming;
    const bool local = kind == MeetingsCollection::Kind::localSeries;
    MeetingRecurringTimeline::Key key;
    key.now = now;
    // One side's answer is enough to leave the fallback below. From then on the general upcoming
    // store no longer supplies events, though its sources still filter them.
    const bool fromStores = m_pastOccurrences && (m_upcomingOccurrences->hasLoaded() || m_pastOccurrences->hasLoaded());
    if (fromStores) {
        const std::optional<QString> owner = m_services.accountUserID ? m_services.accountUserID() : std::nullopt;
        // A local series is known by its text key and a service series by its UUID, so one of
        // these two is set and the other is empty. The stores are asked with the same triple
        // prepareCalendars() scoped them to.
        const std::optional<QUuid> series = local ? std::nullopt : std::optional<QUuid>(QUuid::fromString(place.collection.id));
        const std::optional<QString> localSeries = local ? std::optional<QString>(place.collection.id) : std::nullopt;
        for (MeetingSeriesCalendarStore *calendar : {m_upcomingOccurrences.get(), m_pastOccurrences.get()})
            for (UpcomingEvent &e : calendar->events(owner, series, localSeries))
                key.events.push_back(std::move(e));
    } else if (store) {
        // The fallback while neither series store has answered: the series' members are picked out
        // of the events already held for the whole section.
        std::vector<UpcomingEvent> members;
        for (const UpcomingEvent &e : local ? store->recurringEvents() : store->events()) {
            // A local key must match exactly. A service series counts only once its identity is
            // resolved, and its id is compared as text without braces and without regard to case:
            // toString() writes lower case, so a place id of "3F2A…" still matches "3f2a…".
            const bool member = local ? e.localSeriesKey == place.collection.id
                                      : e.identityResolution == QLatin1String("resolved") && e.seriesID &&
                                            e.seriesID->toString(QUuid::WithoutBraces).compare(place.collection.id, Qt::CaseInsensitive) == 0;
            if (member)
                members.push_back(e);
        }
        // Until the series' own stores answer, its sides hold what they will hold then: timed
        // occurrences of each side's default window, all of them.
        for (const MeetingTimelineSection section : {MeetingTimelineSection::upcoming, MeetingTimelineSection::past})
            for (UpcomingEvent &e : timelineEvents(members, now, std::numeric_limits<std::size_t>::max(), std::nullopt, section, m_calendar))
                key.events.push_back(std::move(e));
    }
    {
        // A service series keeps the occurrences of the calendars that still count; both kinds
        // follow the list's search.
        MeetingsListSources::SeriesInput shown;
        // The events are moved out here and come back filtered below; between the two, key.events
        // holds nothing to rely on.
        shown.collected = std::move(key.events);
        shown.localSeries = local;
        shown.search = m_section.searchText();
        if (store) {
            shown.sourcesLoaded = store->hasLoaded();
            shown.sources = store->sources();
            shown.connections = store->connections();
        }
        key.events = MeetingsListSources::seriesEvents(shown);
    }
    if (kind == MeetingsCollection::Kind::series) {
        // The series' meetings that have begun and are not live, as the plain list takes them.
        MeetingsPlainList::Input listed;
        // The filter below returns positions in this very list, so the meetings are read back from
        // listed and not from the section.
        listed.meetings = m_section.meetings();
        listed.collection = MeetingsPlainList::Collection::series;
        listed.seriesID = place.collection.id;
        listed.now = now;
        for (const std::size_t i : MeetingsPlainList::visibleMeetings(listed))
            key.sessions.push_back(listed.meetings[i]);
    }
    if (local) {
        for (const MeetingOut &meeting : m_section.meetings()) {
            // Membership comes from the map refreshLocalCaptureLinks() filled. If that has not run
            // for this series, no saved meeting is found here and the timeline shows events alone.
            const auto member = m_localMemberships.constFind(meeting.id);
            if (member == m_localMemberships.cend() || member->seriesKey != place.collection.id)
                continue;
            key.sessions.push_back(meeting);
            // A capture can belong to the series without a known occurrence. It is still listed as
            // a session, just without a link to an event.
            if (member->eventID)
                key.links[meeting.id] = *member->eventID;
        }
    }
    UpcomingMeetingRows::SeriesStatus status;
    if (m_pastOccurrences && m_pastOccurrences->hasSeries()) {
        status.known = true;
        // Loading is reported for a side's first read alone. With hasLoaded() true and loading()
        // true, as in a refresh, this gives false and the rows stay as they are.
        status.upcomingLoading = m_upcomingOccurrences->loading() && !m_upcomingOccurrences->hasLoaded();
        status.upcomingFailed = m_upcomingOccurrences->failed();
        status.pastLoading = m_pastOccurrences->loading() && !m_pastOccurrences->hasLoaded();
        status.pastFailed = m_pastOccurrences->failed();
        status.incomplete = m_upcomingOccurrences->incomplete() || m_pastOccurrences->incomplete();
        // The service may hold occurrences beyond those read.
        status.moreUpcoming = status.morePast = true;
    }
    // And the history older meetings.
    status.morePast = status.morePast || (kind == MeetingsCollection::Kind::series && m_section.canLoadMore());
    renderTimelineRows(key, status);
    return true;
}

// Adds the small marks at the end of a saved row, in a fixed order: progress or failure, then
// unread notes, then attachments. Progress and failure exclude each other, and progress wins when
// a processing label exists.
void MeetingsSeriesViews::addStatusAccessories(QHBoxLayout &slot, const MeetingOut &meeting, QWidget *parent) const
{
    const Appearance a = Environment::appearance(parent);
    const double dpr = parent->devicePixelRatioF();
    // Sets what the marks share. They ignore the mouse, so a click on a mark reaches the row below
    // and opens it like a click anywhere else.
    const auto mark = [&](QWidget *w, const QString &help) {
        w->setToolTip(help);
        w->setAccessibleName(help);
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
        slot.addWidget(w, 0, Qt::AlignVCenter);
    };
    if (const std::optional<QString> label = meetingProcessingLabel(meeting.status, meeting.stages)) {
        auto *spinner = new DelayedProgressView(std::chrono::milliseconds(0), true, parent);
        spinner->setObjectName(QStringLiteral("row.progress"));
        spinner->setFixedSize(13, 13);
        mark(spinner, *label);
    } else if (meeting.status == MeetingStatus::failed) {
        auto *warning = new QLabel(parent);
        warning->setObjectName(QStringLiteral("row.warning"));
        warning->setPixmap(Icons::pixmap(QStringLiteral("exclamationmark.triangle"), 13, SystemColors::color(SystemColor::red, a), false, dpr));
        mark(warning, seriesText("Meeting needs a retry"));
    }
    const QSet<QString> unread = m_services.unreadNotes ? m_services.unreadNotes() : QSet<QString>();
    // An unread id counts only for a complete meeting, so one that is being processed again shows
    // its spinner without a dot.
    if (unread.contains(meeting.id) && meeting.status == MeetingStatus::complete) {
        // The pixmap is sized in device pixels and painted in logical ones: at a ratio of 2 it is
        // 14 by 14 pixels, while the ellipse is still drawn as 7 by 7.
        QPixmap dot(QSize(7, 7) * dpr);
        dot.setDevicePixelRatio(dpr);
        dot.fill(Qt::transparent);
        QPainter paint(&dot);
        paint.setRenderHint(QPainter::Antialiasing);
        paint.setPen(Qt::NoPen);
        paint.setBrush(AppPrimaryColor::shared().pairColor().resolve(a));
        paint.drawEllipse(QRectF(0, 0, 7, 7));
        // Painting ends before the label takes its copy of the pixmap.
        paint.end();
        auto *label = new QLabel(parent);
        label->setObjectName(QStringLiteral("row.unread"));
        label->setPixmap(dot);
        mark(label, seriesText("New notes"));
    }
    if (meeting.hasAttachments) {
        auto *clip = new QLabel(parent);
        clip->setObjectName(QStringLiteral("row.attachments"));
        clip->setPixmap(Icons::pixmap(QStringLiteral("paperclip"), 11, SystemAppearance::metadataLabel(a), false, dpr));
        mark(clip, seriesText("Has attachments"));
    }
}

// Builds the card of one saved meeting; the timeline calls it through input.savedRow. The
// callbacks keep the meeting's id and not the reference, since they run long after this call.
QWidget *MeetingsSeriesViews::savedRow(const MeetingOut &meeting, bool divider, QWidget *parent)
{
    auto *card = new RowPillWidget(RowPillWidget::Kind::listCard, parent);
    card->setObjectName(QStringLiteral("meeting:") + meeting.id);
    auto *v = new QVBoxLayout(card);
    v->setContentsMargins(Spacing::flush);
    // The compact row: the day is on the heading above, so the row gives the time and the length.
    const QString title = meeting.title.isEmpty() ? seriesText("Untitled meeting") : meeting.title;
    // A meeting with no end has no length, and the row then shows its time alone.
    const std::optional<QString> duration =
        meeting.endedAt ? UpcomingMeetingRows::listDuration(meeting.endedAt->secondsSince(meeting.startedAt)) : std::nullopt;
    auto *text = new MeetingListText(title, UpcomingMeetingRows::listTime(meeting.startedAt, false, m_calendar), duration, 3, card);
    addStatusAccessories(*text->statusSlot(), meeting, card);
    v->addWidget(text);
    const auto place = m_section.state().meetingsPlace();
    const QString id = meeting.id;
    // The bulk selection knows rows by their prefixed name, such as "meeting:42", while the open
    // meeting is the bare id, "42". The second test serves a page that offers no bulk selection.
    card->setSelected(m_page.rowSelected ? m_page.rowSelected(QStringLiteral("meeting:") + id) : m_page.currentMeeting() == id);
    card->setDivider(divider);
    card->setFocusPolicy(Qt::NoFocus);
    card->setOnTap([this, id] {
        // The keys are read during the click. By the time the queued function runs they may have
        // been released, and a Shift click would pass for a plain one.
        const Qt::KeyboardModifiers modifiers = QGuiApplication::keyboardModifiers() & (Qt::ShiftModifier | Qt::ControlModifier);
        // The rows are made again by the change: not inside the row's own click.
        QTimer::singleShot(0, this, [this, id, modifiers] {
            // A click with Shift or Control changes the bulk selection and leaves the open meeting
            // alone.
            if (modifiers && m_page.rowClicked) {
                m_page.rowClicked(QStringLiteral("meeting:") + id, modifiers);
                return;
            }
            // A plain click ends a bulk selection and opens the row alone.
            if (m_page.clearRowSelection)
                m_page.clearRowSelection();
            // A click on the row that is already open does not open it again, but still brings the
            // focus back to the list.
            if (m_page.currentMeeting() != id)
                m_section.openMeetingRow(id);
            m_page.focusList();
        });
    });
    auto *menu = new ListSelectionContextMenu(card);
    menu->prepare = [this] { m_page.focusList(); };
    // Asked when the menu needs them, not when the row is built: the meeting may have left the
    // page since, and the menu is then empty.
    menu->commands = [this, id] {
        return m_page.knowsMeeting(id) ? m_page.rowCommands({QStringLiteral("meeting:") + id}) : std::vector<Command>{};
    };
    return card;
}

// Opens the timeline's default row when a series is shown with nothing chosen. It runs on every
// timeline render and relies on m_autoSelectedFor to act once per offer.
void MeetingsSeriesViews::autoSelectRow(const MeetingRecurringTimeline &shown)
{
    const auto place = m_section.state().meetingsPlace();
    const std::optional<QString> row = shown.initialRowID();
    // Settled means that one of the stores has loaded for exactly this account and series, or has
    // failed, so waiting longer is not required. Without the stores it stays false and no row is
    // opened by itself.
    bool settled = false;
    if (m_upcomingOccurrences && m_pastOccurrences) {
        const bool local = place.collection.kind == MeetingsCollection::Kind::localSeries;
        const std::optional<QString> owner = m_services.accountUserID ? m_services.accountUserID() : std::nullopt;
        const std::optional<QUuid> series = local ? std::nullopt : std::optional<QUuid>(QUuid::fromString(place.collection.id));
        const std::optional<QString> localSeries = local ? std::optional<QString>(place.collection.id) : std::nullopt;
        for (const MeetingSeriesCalendarStore *store : {m_upcomingOccurrences.get(), m_pastOccurrences.get()})
            settled = settled || store->isLoaded(owner, series, localSeries) || store->failed();
    }
    // Runs when the default row or the calendars' readiness changes, not on every redraw: a row
    // the user left stays left until the series has something new to offer.
    const QString seen = place.collection.key() + QLatin1Char('|') + row.value_or(QString()) + (settled ? QStringLiteral("|ready") : QString());
    // For collection key K and default row "meeting:7", the first pass records "K|meeting:7". When
    // a store answers, the text becomes "K|meeting:7|ready", which counts as new and gets its one
    // try; later redraws with the same text stop here.
    if (seen == m_autoSelectedFor)
        return;
    // Recorded before the checks below, so an offer held back by an open meeting or a recording is
    // spent: the row does not open by itself when the meeting is closed later.
    m_autoSelectedFor = seen;
    // A capture under way keeps the detail column.
    if (!row || !settled || place.meeting || place.upcoming || m_section.mode() == MeetingsSection::DetailMode::recording)
        return;
    // After this pass: choosing draws the list again.
    QTimer::singleShot(0, this, [this, id = *row, collection = place.collection.key()] {
        // The place is read again, because the user may have chosen a row, left the series or
        // begun recording between the queueing and this run.
        const auto now = m_section.state().meetingsPlace();
        if (now.collection.key() != collection || now.meeting || now.upcoming || m_section.mode() == MeetingsSection::DetailMode::recording)
            return;
        // The prefixes are cut by length: "event:" is 6 characters and "meeting:" is 8.
        if (id.startsWith(QLatin1String("event:")))
            m_section.selectUpcoming(id.mid(6));
        else if (id.startsWith(QLatin1String("meeting:")))
            m_section.openMeetingRow(id.mid(8));
    });
}

// Turns the gathered timeline into the list's input: a cut past, the selection, the row callbacks
// and the loaders for each side. It also hides the plain list, since the timeline stands in for
// it.
void MeetingsSeriesViews::renderTimelineRows(const MeetingRecurringTimeline::Key &key, const UpcomingMeetingRows::SeriesStatus &status)
{
    const auto place = m_section.state().meetingsPlace();
    const MeetingRecurringTimeline timeline(key);
    // Counted before the past is cut to its window, because hasMorePast compares the two: with 45
    // past rows and 20 shown there are more to reveal without asking anyone.
    const std::size_t pastCount = timeline.past.size();
    MeetingRecurringTimelineList::Input input;
    // The list keeps its own window of the coming rows; the past is paged here.
    input.timeline = timeline.limited(timeline.upcoming.size(), pastShown());
    input.contextID = place.collection.key();
    autoSelectRow(input.timeline);
    if (place.upcoming)
        input.selection = QStringLiteral("event:") + *place.upcoming;
    else if (place.meeting)
        input.selection = *place.meeting;
    // The ids here mirror input.selection above: an occurrence carries the "event:" prefix and a
    // saved meeting is its bare id. Anything without the prefix is therefore taken as a meeting,
    // and a row that is already open is left alone.
    input.select = [this](const std::optional<QString> &id) {
        if (!id)
            return;
        QTimer::singleShot(0, this, [this, id = *id] {
            if (id.startsWith(QLatin1String("event:"))) {
                if (m_section.state().meetingsPlace().upcoming != id.mid(6))
                    m_section.selectUpcoming(id.mid(6));
            } else if (m_section.state().meetingsPlace().meeting != id) {
                m_section.openMeetingRow(id);
            }
        });
    };
    input.onEvent = [this](const UpcomingEvent &event) {
        if (m_page.clearRowSelection)
            m_page.clearRowSelection();
        // Choosing the occurrence that is already open is skipped; clearing the bulk selection and
        // taking the focus still happen.
        if (m_section.state().meetingsPlace().upcoming != event.id())
            m_section.selectUpcoming(event.id());
        // The rows are buttons that take no focus: the list takes it, so Up and Down go on from here.
        m_page.focusList();
    };
    // A right-click on an occurrence: the commands of the selection it belongs to, else its own;
    // an unselected occurrence becomes the open one (after the menu shows: that rebuilds the rows).
    input.selectionCommands = [this](const UpcomingEvent &event) {
        const QString rowID = QStringLiteral("event:") + event.id();
        const CollectionSelectionState &selection = m_page.rowSelection();
        if (selection.engaged && selection.ids.contains(rowID))
            return m_page.rowCommands(selection.ids);
        return m_page.rowCommands({rowID});
    };
    input.prepareSelectionContext = [this](const UpcomingEvent &event) {
        m_page.focusList();
        const CollectionSelectionState &selection = m_page.rowSelection();
        if (selection.engaged && selection.ids.contains(QStringLiteral("event:") + event.id()))
            return;
        QTimer::singleShot(0, this, [this, id = event.id()] {
            m_page.clearRowSelection();
            if (m_section.state().meetingsPlace().upcoming != id)
                m_section.selectUpcoming(id);
        });
    };
    if (m_page.rowSelected)
        input.selectionContains = m_page.rowSelected;
    input.onModifiedClick = m_page.rowClicked;
    input.onSelectionRows = m_page.timelineRows;
    input.savedRow = [this](const MeetingOut &meeting, bool divider, QWidget *parent) {
        return savedRow(meeting, divider, parent);
    };
    input.upcomingLoading = status.upcomingLoading;
    input.upcomingFailed = status.upcomingFailed;
    input.pastLoading = status.pastLoading;
    input.pastFailed = status.pastFailed;
    input.incomplete = status.incomplete;
    // Either source of past rows is enough: the past store's occurrences or the section's saved
    // meetings.
    input.pastReady = (m_pastOccurrences && m_pastOccurrences->hasLoaded()) || m_section.hasLoadedMeetings();
    // The loaders below can be waiting while the views and their stores are destroyed, so they
    // reach them through QPointer.
    const QPointer<MeetingSeriesCalendarStore> upcoming(m_upcomingOccurrences.get());
    const QPointer<MeetingSeriesCalendarStore> past(m_pastOccurrences.get());
    const QPointer<MeetingsSeriesViews> self(this);
    // Copied out of status, which is a reference to the caller's local and is gone when the
    // loaders run.
    const bool known = status.known;
    if (known) {
        input.onLoadUpcoming = [upcoming, self](CancellationToken cancel) -> QCoro::Task<void> {
            // Copied into the frame: the function holding the captures may go while it waits.
            const QPointer<MeetingsSeriesViews> views = self;
            if (upcoming)
                co_await upcoming->load(false, std::move(cancel));
            // The side's events may name the occurrences the captures were made for.
            if (views)
                views->refreshLocalCaptureLinks();
        };
        // A request for more that comes while a load is running is dropped; the reader can ask
        // again once it ends.
        input.onMoreUpcoming = [upcoming]() -> QCoro::Task<void> {
            if (upcoming && !upcoming->loading())
                co_await upcoming->load(true);
        };
    }
    // Offered even when the stores have no series, since the past also holds saved meetings. Those
    // are reloaded first, then the past occurrences if there are any to read, and the capture
    // links last, because they depend on the events.
    input.onLoadPast = [past, self, known](CancellationToken cancel) -> QCoro::Task<void> {
        const QPointer<MeetingsSeriesViews> views = self;
        if (views)
            views->m_section.reloadMeetings();
        if (known && past)
            co_await past->load(false, std::move(cancel));
        if (views)
            views->refreshLocalCaptureLinks();
    };
    input.hasMoreUpcoming = status.moreUpcoming;
    input.hasMorePast = pastCount > pastShown() || status.morePast;
    input.onMorePast = [past, self, known]() -> QCoro::Task<void> {
        if (!self)
            co_return;
        // The window grows before anything is awaited, so past rows already in memory appear with
        // the render below while older ones are still being read. The count is stored for this
        // account and series alone.
        self->m_pastShown[self->pastShownKey()] = self->pastShown() + kOccurrencePage;
        // A service series pages its saved meetings from the history as well; a local series has
        // its captures matched from the meetings already listed.
        if (self->m_section.state().meetingsPlace().collection.kind == MeetingsCollection::Kind::series)
            self->m_section.loadMoreHistory();
        self->m_page.renderList();
        if (known && past && !past->loading())
            co_await past->load(true);
    };
    m_page.hideList();
    // The list gets the same moment the rows were split by, not a later reading of the clock.
    m_timeline.setNow(key.now);
    m_timeline.setInput(std::move(input));
    m_timeline.show();
}

// Begins showing a series. The capture links are worked out before the loads start, so that a
// render in between already lists the local captures.
void MeetingsSeriesViews::showCalendars(const MeetingsCollection &collection)
{
    m_shownSeries = collection.key();
    refreshLocalCaptureLinks();
    prepareCalendars(collection);
}

// Rebuilds the map from saved meeting to local series. It goes by the section's current place and
// not by an argument, so the place must have moved to the series first. The map is cleared before
// the early return, so links of a series left behind never show up in another one.
void MeetingsSeriesViews::refreshLocalCaptureLinks()
{
    m_localMemberships.clear();
    const auto place = m_section.state().meetingsPlace();
    UpcomingMeetingStore *store = m_services.upcoming;
    if (place.collection.kind != MeetingsCollection::Kind::localSeries || !store || !m_services.captureJobs)
        return;
    // Both event lists are searched, since a capture may have been made for an occurrence held in
    // either.
    std::vector<UpcomingEvent> known = store->events();
    for (const UpcomingEvent &e : store->recurringEvents())
        known.push_back(e);
    m_localMemberships = MeetingLocalCaptureMembership::memberships(
        m_services.captureJobs(), known, m_services.serverIdentity ? m_services.serverIdentity() : QString(),
        m_services.accountEmail ? m_services.accountEmail() : std::nullopt);
}

// Points both stores at a series and starts their first page.
void MeetingsSeriesViews::prepareCalendars(const MeetingsCollection &collection)
{
    if (!m_pastOccurrences)
        return;
    const bool local = collection.kind == MeetingsCollection::Kind::localSeries;
    // At most one of these is set. A service id that does not parse as a UUID leaves both empty,
    // and the stores are then scoped to no series rather than to a null id.
    std::optional<QUuid> series;
    std::optional<QString> localSeries;
    if (local)
        localSeries = collection.id;
    else if (const QUuid id = QUuid::fromString(collection.id); collection.kind == MeetingsCollection::Kind::series && !id.isNull())
        series = id;
    const std::optional<QString> owner = m_services.accountUserID ? m_services.accountUserID() : std::nullopt;
    for (MeetingSeriesCalendarStore *store : {m_upcomingOccurrences.get(), m_pastOccurrences.get()}) {
        // The reader and the scope go in before the load, so that it asks for this series and not
        // the one shown before. A service series passes no local reader, which replaces one left
        // by an earlier local series.
        store->setLocal(local && m_services.seriesLocalReader ? m_services.seriesLocalReader(collection.id) : std::nullopt);
        store->setScope(owner, series, localSeries);
        store->load(false);
    }
}

// Names the past window by account and series: scope "a" and collection key "k" give "a-k", and no
// scope gives "-k". Coming back to a series finds the length it was left at, and another account
// starts afresh.
QString MeetingsSeriesViews::pastShownKey() const
{
    const std::optional<QString> scope = m_services.accountScope ? m_services.accountScope() : std::nullopt;
    return scope.value_or(QString()) + QLatin1Char('-') + m_section.state().meetingsPlace().collection.key();
}

// How many past rows to show: kFirstPastRows until onMorePast has stored a larger count for this
// key.
std::size_t MeetingsSeriesViews::pastShown() const
{
    return m_pastShown.value(pastShownKey(), kFirstPastRows);
}

// Empties the overview's store as the detail leaves it; the overview widget itself stays. Harmless
// when no overview was made.
void MeetingsSeriesViews::leaveOverview()
{
    if (m_seriesStore)
        m_seriesStore->reset();
}

// Gathers what the overview shows and passes it on in one go. Needs an overview from
// makeOverview(), and runs again after each change to a task, since the inputs are a snapshot.
void MeetingsSeriesViews::renderOverview()
{
    const auto place = m_section.state().meetingsPlace();
    const QString seriesID = place.collection.id;
    // The section scopes and reads the store as the overview opens; this only shows it.
    MeetingSeriesOverview::Inputs in;
    in.title = seriesText("Untitled series");
    if (const std::optional<QString> title = m_page.seriesTitle(place.collection.key()))
        in.title = *title;
    // Ids are compared without regard to case, as the service and the place may write the same
    // UUID differently.
    for (const MeetingOut &meeting : m_section.meetings())
        if (meeting.seriesID && meeting.seriesID->compare(seriesID, Qt::CaseInsensitive) == 0)
            in.meetings.push_back(meeting);
    // Any sort value other than "oldest" passes false for the oldest-first order.
    in.meetings = MeetingRecurringTimeline::sessionsByDay(std::move(in.meetings), m_page.sortRaw() == QLatin1String("oldest"), m_calendar);
    in.calendar = m_calendar;
    in.openMeeting = [this](const QString &meetingID) { m_section.showMeeting(meetingID); };
    in.hasMore = m_section.canLoadMore();
    in.loadingMore = m_section.loadingMore();
    in.loadMore = [this] {
        // Not inside the row's own click: the page is made again with the next page.
        QTimer::singleShot(0, this, [this] {
            // The detail is rendered straight after the request, so that in.loadingMore is read
            // again while the page is on its way.
            m_section.loadMoreHistory();
            m_page.renderDetail();
        });
    };
    in.openTask = [this](const TaskOut &task) {
        // Not inside the row's own click: the section switch makes pages.
        QTimer::singleShot(0, this, [this, task] {
            m_section.state().revealTask(task.id, task.listID ? std::optional<std::int64_t>(task.listID) : std::nullopt);
        });
    };
    // The action is left unset unless the service exists and the calendar app is reported as
    // enabled. The title is copied into it, because in is moved away at the end.
    if (m_services.planFollowUps && m_services.calendarAppEnabled && m_services.calendarAppEnabled())
        in.planFollowUps = [this, seriesID, title = in.title] { m_services.planFollowUps(seriesID, title); };
    in.pendingTaskIDs = m_seriesPendingTasks;
    in.pendingCreates = m_services.pendingTaskCreates;
    in.now = m_services.now;
    // Sends the opposite of the task's current state and keeps its id pending until the answer. A
    // second click on a pending task does nothing, so two opposite changes cannot cross.
    in.toggleTask = [this](const TaskOut &task) {
        if (!m_services.setTaskDone || m_seriesPendingTasks.contains(task.id))
            return;
        // Marked before the service is called: if it answered at once, the removal would otherwise
        // come first and the task would stay pending.
        m_seriesPendingTasks.insert(task.id);
        QPointer<MeetingsSeriesViews> self(this);
        const QString id = task.id;
        // The answer belongs to the sign-in it was asked under. If the epoch has moved on by then,
        // it is dropped without touching the page.
        const int epoch = m_section.state().authEpoch();
        m_services.setTaskDone(task, !task.done, [self, id, epoch](std::exception_ptr error) {
            if (!self || self->m_section.state().authEpoch() != epoch)
                return;
            self->m_seriesPendingTasks.remove(id);
            // A failed change keeps the items as they were and says so.
            if (error)
                self->m_section.showSeriesDialog(MeetingsSection::SeriesDialog::taskError);
            else if (self->m_seriesStore)
                self->m_seriesStore->restoreCached();
            self->m_page.renderDetail();
        });
        // Rendered at once, so that the task shows as pending without waiting for the answer.
        m_page.renderDetail();
    };
    m_seriesOverview->setInputs(std::move(in));
}

// Finds the event behind the chosen occurrence in the series' own stores. Despite its name,
// place.upcoming may hold the id of a past occurrence, so both are searched, the upcoming one
// first. Gives nothing outside a series, in the archive, without the stores, or when neither holds
// the id.
std::optional<UpcomingEvent> MeetingsSeriesViews::occurrence(const WindowState::MeetingsPlace &place) const
{
    const auto kind = place.collection.kind;
    const bool local = kind == MeetingsCollection::Kind::localSeries;
    if (!place.upcoming || place.archived || !m_pastOccurrences || (kind != MeetingsCollection::Kind::series && !local))
        return std::nullopt;
    const std::optional<QString> owner = m_services.accountUserID ? m_services.accountUserID() : std::nullopt;
    const std::optional<QUuid> series = local ? std::nullopt : std::optional<QUuid>(QUuid::fromString(place.collection.id));
    const std::optional<QString> localSeries = local ? std::optional<QString>(place.collection.id) : std::nullopt;
    for (MeetingSeriesCalendarStore *calendar : {m_upcomingOccurrences.get(), m_pastOccurrences.get()})
        for (UpcomingEvent &e : calendar->events(owner, series, localSeries))
            if (e.id() == *place.upcoming)
                return std::move(e);
    return std::nullopt;
}

} // namespace ostrel

#include "moc_MeetingsSeriesViews.cpp"
