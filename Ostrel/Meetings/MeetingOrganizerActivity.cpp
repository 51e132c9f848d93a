/*
 * Works out, for each series key, the latest creation and change dates among its unarchived
 * meetings. An update merges the cached history with the list's meetings, snapshots everything
 * into a numbered pass and starts a coroutine; that links meetings to local series, reads content
 * dates when sorting by update, and publishes the result. After each suspension the pass checks
 * that it is still the current one before it touches members. Links and content dates are kept
 * between passes and reused while what they were made from is unchanged.
 */
#include "Ostrel/Meetings/MeetingOrganizerActivity.h"

#include "Ostrel/Capture/JobStore.h"
#include "Ostrel/Meetings/MeetingLocalCaptureMembership.h"
#include "OstrelKit/Auth/AuthClient.h"
#include "OstrelKit/Base/JsonReader.h"
#include "OstrelKit/Models/APIDate.h"
#include "OstrelKit/Support/AppIdentity.h"
#include "OstrelKit/Sync/OpHub.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QUuid>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTimer>

#include <chrono>

namespace ostrel {

namespace {

// How many meetings a pass reads before it lets the window handle other events.
constexpr int kMeetingsPerTurn = 8;

Date later(Date a, Date b)
{
    return a < b ? b : a;
}

} // namespace

MeetingOrganizerActivity::ContentDates MeetingOrganizerActivity::ContentDates::decode(const QByteArray &json)
{
    const JsonDocument document(json);
    const JsonNode root = document.root();
    if (!root.isObject())
        root.fail(QStringLiteral("expected an object"));
    return ContentDates{root["notes_updated_at"].optionalString(), root["personal_notes_updated_at"].optionalString()};
}

MeetingOrganizerActivity::Environment MeetingOrganizerActivity::Environment::production()
{
    Environment e;
    e.cache = &ReadCache::shared();
    e.accountUserID = [] { return AuthClient::shared().accountUserID(); };
    e.accountEmail = [] { return AuthClient::shared().accountEmail(); };
    e.serverURL = [] { return AppIdentity::serverURLString(); };
    e.currentScope = [] { return OpHub::currentAccountScope(); };
    // Works only from its arguments and objects it creates or asks for here, not from the
    // activity, because it runs on a pool thread.
    e.localLinks = [](std::vector<UpcomingEvent> events, QString server, std::optional<QString> email) {
        LocalLinks links;
        const auto jobs = capture::JobStore().loadAll();
        const auto memberships = MeetingLocalCaptureMembership::memberships(jobs, events, server, email);
        for (auto it = memberships.begin(); it != memberships.end(); ++it)
            links[it.key()] = it.value().seriesKey;
        return links;
    };
    return e;
}

MeetingOrganizerActivity::MeetingOrganizerActivity(Environment environment, std::optional<DateMap> dates, QObject *parent)
    : QObject(parent)
    , m_environment(std::move(environment))
    , m_preview(dates.has_value())
    , m_dates(dates.value_or(DateMap{}))
{
}

// A suspended pass holds its own reference to this flag, so when it resumes it sees false and ends
// without reading the destroyed object.
MeetingOrganizerActivity::~MeetingOrganizerActivity()
{
    *m_alive = false;
}

QString MeetingOrganizerActivity::remoteKey(const QString &seriesID)
{
    // Lower case lets ids that differ only in case share one entry: "AB12" and "ab12" both give
    // "remote:ab12".
    return QStringLiteral("remote:") + seriesID.toLower();
}

QString MeetingOrganizerActivity::localKey(const QString &seriesKey)
{
    return QStringLiteral("local:") + seriesKey;
}

// A text that is missing or does not parse counts as no date, so the result is empty only when
// neither gives one.
std::optional<Date> MeetingOrganizerActivity::latestDate(const std::optional<QString> &a, const std::optional<QString> &b)
{
    const std::optional<Date> first = APIDate::parse(a);
    const std::optional<Date> second = APIDate::parse(b);
    if (first && second)
        return later(*first, *second);
    return first ? first : second;
}

MeetingOrganizerActivity::DateMap MeetingOrganizerActivity::seriesDates(const std::vector<MeetingOut> &meetings,
                                                                        const LocalLinks &localLinks,
                                                                        const std::map<QString, Date> &contentUpdates)
{
    DateMap out;
    for (const MeetingOut &meeting : meetings) {
        if (meeting.archived)
            continue;
        // A meeting can count under two keys, its service series and its linked desktop series;
        // with neither it is left out.
        std::vector<QString> keys;
        if (meeting.seriesID) {
            const QUuid uuid = QUuid::fromString(*meeting.seriesID);
            if (!uuid.isNull())
                keys.push_back(remoteKey(uuid.toString(QUuid::WithoutBraces)));
        }
        if (const auto link = localLinks.find(meeting.id); link != localLinks.end())
            keys.push_back(localKey(link->second));
        if (keys.empty())
            continue;
        const Date created = APIDate::parse(meeting.personalNotesInitialVersion).value_or(meeting.startedAt);
        const Date notesUpdated = APIDate::parse(meeting.notesUpdatedAt).value_or(created);
        const auto content = contentUpdates.find(meeting.id);
        // The change date is never before the creation date. With creation on 10 May, notes
        // updated on 8 May and content on 12 May it is 12 May; without the content date it is 10
        // May.
        const Date updated =
            later(later(notesUpdated, created), content == contentUpdates.end() ? Date::distantPast() : content->second);
        for (const QString &key : keys) {
            // A new entry starts at the distant past, so the first meeting's dates replace it.
            // Both fields keep the latest date, so a series' creation date is that of its newest
            // meeting.
            Dates &dates = out[key];
            dates.created = later(dates.created, created);
            dates.updated = later(dates.updated, updated);
        }
    }
    return out;
}

void MeetingOrganizerActivity::setDates(DateMap dates)
{
    if (dates == m_dates)
        return;
    m_dates = std::move(dates);
    Q_EMIT datesChanged();
}

void MeetingOrganizerActivity::stop()
{
    // Pass ids start at 1, so 0 matches no pass and a suspended one ends at its next check.
    m_work = 0;
    m_running = false;
    m_input.reset();
}

bool MeetingOrganizerActivity::current(const Pass &pass) const
{
    // The scope is asked for again because the stores can change account before the list sends a
    // new input.
    return m_work == pass.id && m_input && *m_input == pass.input
           && (!m_environment.currentScope || m_environment.currentScope() == pass.input.scope);
}

void MeetingOrganizerActivity::update(Input input)
{
    if (m_preview)
        return;
    if (m_input && *m_input == input)
        return;
    m_input = input;
    // Cancels before the early returns below, so a change to another sort or a sign-out leaves no
    // pass marked as running.
    m_work = 0;
    m_running = false;
    // Dates, links and content dates belong to one account, so they are dropped before anything of
    // the next one is computed. The scope is remembered even for other sorts, which otherwise
    // leave the dates as they are.
    if (input.scope != m_currentScope) {
        setDates({});
        m_localLinks.reset();
        m_contentRevision.reset();
        m_contentUpdates.clear();
        m_contentIDs.clear();
    }
    m_currentScope = input.scope;
    if (input.sort != OrganizerSort::created && input.sort != OrganizerSort::updated)
        return;
    const std::optional<QString> userID = m_environment.accountUserID ? m_environment.accountUserID() : std::nullopt;
    if (!input.scope || !userID) {
        setDates({});
        return;
    }

    // The cached history first; the list's own copies replace it.
    std::map<QString, MeetingOut> byID;
    if (m_environment.cache)
        for (MeetingOut &meeting : m_environment.cache->readList<MeetingOut>(ReadCache::Kind::meetings, QStringLiteral("history-") + *userID)
                                       .value_or(std::vector<MeetingOut>{}))
            byID[meeting.id] = std::move(meeting);
    for (const MeetingOut &meeting : input.meetings)
        byID[meeting.id] = meeting;
    Pass pass;
    QSet<QString> ids;
    pass.meetings.reserve(byID.size());
    for (auto &[id, meeting] : byID) {
        ids.insert(id);
        pass.meetings.push_back(std::move(meeting));
    }
    // The links are reused only for the same meetings and events; once reset, they stay empty
    // until a pass computes them again.
    if (ids != m_linkedIDs || input.events != m_linkEvents)
        m_localLinks.reset();
    m_linkedIDs = ids;
    m_linkEvents = input.events;
    // Content dates hold for one cache revision. On a match, meetings already read are skipped;
    // otherwise the pass starts with none.
    if (m_contentRevision && *m_contentRevision == input.contentRevision) {
        pass.content = m_contentUpdates;
        pass.contentIDs = m_contentIDs;
    }
    pass.server = m_environment.serverURL ? m_environment.serverURL() : QString();
    pass.email = m_environment.accountEmail ? m_environment.accountEmail() : std::nullopt;
    pass.links = m_localLinks;
    pass.input = std::move(input);
    pass.id = ++m_nextPass;
    // Set before run is called, since a QCoro task starts at once: sorted by creation and without
    // events it finishes before the call returns, and setting these later would leave the pass
    // marked as running.
    m_work = pass.id;
    m_running = true;
    run(std::move(pass));
}

QCoro::Task<> MeetingOrganizerActivity::run(Pass pass)
{
    const std::shared_ptr<bool> alive = m_alive;
    // The flag is tested first, because current reads members that are gone once it is false.
    const auto still = [&] { return *alive && current(pass); };

    LocalLinks links;
    if (!pass.input.events.empty()) {
        if (pass.links) {
            links = *pass.links;
        } else if (m_environment.localLinks) {
            auto compute = m_environment.localLinks;
            std::vector<UpcomingEvent> events = pass.input.events;
            QString server = pass.server;
            std::optional<QString> email = pass.email;
            QFuture<LocalLinks> future = QtConcurrent::run([compute, events, server, email] {
                return compute(events, server, email);
            });
            // The links go to the member only while the pass is current, so an outdated
            // computation cannot replace links reset for newer input.
            links = co_await future;
            if (still())
                m_localLinks = links;
        }
    }
    if (!still())
        co_return;

    const bool updatedSort = pass.input.sort == OrganizerSort::updated;
    std::map<QString, Date> content = pass.content;
    QSet<QString> contentIDs = pass.contentIDs;
    if (updatedSort) {
        QSet<QString> listed;
        if (m_environment.cache)
            for (const QString &id : m_environment.cache->ids(ReadCache::Kind::meetingContent))
                listed.insert(id);
        int read = 0;
        for (const MeetingOut &meeting : pass.meetings) {
            if (!still())
                co_return;
            // The cache lists its entries by file key, so the id is converted before the lookup.
            // Without a cache the list is empty, which keeps the pointer from being used below.
            if (!contentIDs.contains(meeting.id) && listed.contains(ReadCache::fileKey(meeting.id))) {
                if (const auto data = m_environment.cache->data(ReadCache::Kind::meetingContent, meeting.id)) {
                    const QByteArray bytes = *data;
                    QFuture<std::optional<Date>> future = QtConcurrent::run([bytes]() -> std::optional<Date> {
                        try {
                            const ContentDates dates = ContentDates::decode(bytes);
                            return latestDate(dates.notes, dates.personal);
                        } catch (...) {
                            // Cached content that will not decode dates nothing; the cache keeps it.
                            return std::nullopt;
                        }
                    });
                    const std::optional<Date> found = co_await future;
                    if (!still())
                        co_return;
                    if (found)
                        content[meeting.id] = *found;
                    else
                        content.erase(meeting.id);
                }
            }
            // A live change is applied even to a meeting read by an earlier pass, and the later
            // date wins: cached 09:00 with live 09:05 gives 09:05, while a live 08:50 changes
            // nothing.
            if (pass.input.content && pass.input.content->id == meeting.id) {
                if (const auto live = latestDate(pass.input.content->notes, pass.input.content->personal)) {
                    const auto it = content.find(meeting.id);
                    content[meeting.id] = later(*live, it == content.end() ? Date::distantPast() : it->second);
                }
            }
            // Meetings without cached content are marked too, so the next pass on this revision
            // does not look them up again.
            contentIDs.insert(meeting.id);
            if (++read % kMeetingsPerTurn == 0) {
                // A zero sleep returns to the event loop after the 8th, 16th and so on. A new
                // update may arrive there, hence the check that follows.
                co_await QCoro::sleepFor(std::chrono::milliseconds(0));
                if (!still())
                    co_return;
            }
        }
    }
    if (!still())
        co_return;
    if (updatedSort) {
        // Stored together and only by a completed pass, so the revision never stands beside partly
        // read dates.
        m_contentRevision = pass.input.contentRevision;
        m_contentUpdates = content;
        m_contentIDs = contentIDs;
    }
    // Cleared before the dates are published, because a slot on datesChanged may call update and
    // start a new pass, which clearing afterwards would cancel.
    m_running = false;
    m_work = 0;
    setDates(seriesDates(pass.meetings, links, updatedSort ? content : pass.content));
}

} // namespace ostrel

#include "moc_MeetingOrganizerActivity.cpp"
