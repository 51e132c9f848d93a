// Calendar sources (connected and subscribed), event access, calendar search and event writes.
// Sources and events are empty until a test seeds them or a subscription is added.

#include "routes/CalendarTables.h"
#include "ServiceClock.h"
#include "routes/UploadTables.h"

#include <QtCore/QDateTime>
#include <QtCore/QUrlQuery>
#include <QtCore/QUuid>

#include <algorithm>
#include <map>

namespace ostrel::service {
namespace {

using Json = Doc;

// Objects of one source file are built in the order they stand, so this table exists before the
// registrars further down are constructed. Keep it above them.
const DocumentTable sourceTable_{QStringLiteral("calendar_sources")};
const DocumentTable &sourceTable() { return sourceTable_; }

const DocumentTable eventWriteTable_{QStringLiteral("calendar_event_writes")};
const DocumentTable &eventWriteTable() { return eventWriteTable_; }

// One event as read from a link, before storeLinkEvents() turns it into a stored document. `start`
// stays empty when DTSTART is absent or unreadable; `end` is filled in at END:VEVENT whenever a
// start is known. `allDay` follows DTSTART alone.
struct LinkEvent {
    QString uid;
    QString title;
    std::optional<QDateTime> start;
    std::optional<QDateTime> end;
    bool allDay = false;
};

// "20250115" (a day), "20250115T090000Z" or a local "20250115T090000" (read as UTC here).
std::optional<QDateTime> icsTime(const QString &value, bool &day)
{
    // The length alone decides: "20250115" has eight characters, so it becomes midnight UTC of
    // that day with `day` true. `day` is set even when the value then fails to parse.
    day = value.size() == 8;
    // left(15) cuts "20250115T090000Z" to "20250115T090000", so one pattern reads both the UTC and
    // the local form.
    const QDateTime parsed = day ? QDateTime(QDate::fromString(value, QStringLiteral("yyyyMMdd")), QTime(0, 0), Qt::UTC)
                                 : QDateTime::fromString(value.left(15), QStringLiteral("yyyyMMdd'T'HHmmss"));
    if (!parsed.isValid())
        return std::nullopt;
    // Parsing without a zone gives a time in the machine's own zone. Rebuilding it from its date
    // and time keeps the digits: 09:00 in the text is 09:00 UTC on any machine, where toUTC()
    // would shift it.
    return QDateTime(parsed.date(), parsed.time(), Qt::UTC);
}

// The VEVENTs of an iCalendar text: name, uid and times; an event without a readable start is
// kept without times (the feed leaves it out).
std::vector<LinkEvent> readIcsEvents(const QByteArray &data)
{
    // iCalendar folds long lines: a line that begins with a space or tab continues the one before,
    // and only that one character is dropped. "SUMMARY:Team" followed by "  meeting" (two spaces)
    // joins to "SUMMARY:Team meeting". This must be done before properties are read, or a folded
    // value would be cut short.
    QStringList lines;
    for (const QString &raw : QString::fromUtf8(data).split(QLatin1Char('\n'))) {
        QString line = raw;
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // Without the isEmpty() test, a text whose first line starts with a blank would reach for
        // the back of an empty list.
        if ((line.startsWith(QLatin1Char(' ')) || line.startsWith(QLatin1Char('\t'))) && !lines.isEmpty())
            lines.back() += line.mid(1);
        else
            lines.push_back(line);
    }
    std::vector<LinkEvent> events;
    // Holds a value only between BEGIN:VEVENT and END:VEVENT, so the calendar's own header and its
    // time zone blocks, which have a DTSTART too, are passed over. An event the text breaks off
    // before its END is dropped.
    std::optional<LinkEvent> current;
    for (const QString &line : lines) {
        if (line == QLatin1String("BEGIN:VEVENT")) {
            current = LinkEvent{};
            continue;
        }
        if (!current)
            continue;
        if (line == QLatin1String("END:VEVENT")) {
            // Done at the end of the event because DTSTART and DTEND may come in either order. A
            // missing and an unreadable DTEND are treated alike: an all-day event gets one day, a
            // timed one an hour, so 09:00 ends at 10:00.
            if (current->start && !current->end)
                current->end = current->allDay ? current->start->addDays(1) : current->start->addSecs(3600);
            events.push_back(std::move(*current));
            // A moved-from optional still counts as holding a value; without the reset, lines
            // between two events would be read into the old one.
            current.reset();
            continue;
        }
        // Splitting at the first colon keeps later ones in the value: "SUMMARY:Plan: part 2" gives
        // the title "Plan: part 2".
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon < 0)
            continue;
        // Parameters are cut off with the semicolon: "DTSTART;VALUE=DATE:20250115" has the name
        // DTSTART. The value's length, not its VALUE parameter, then tells a day from a time, and
        // a TZID is ignored.
        const QString name = line.left(colon).section(QLatin1Char(';'), 0, 0).toUpper();
        const QString value = line.mid(colon + 1);
        bool day = false;
        if (name == QLatin1String("SUMMARY"))
            current->title = value;
        else if (name == QLatin1String("UID"))
            current->uid = value;
        else if (name == QLatin1String("DTSTART")) {
            // icsTime() sets `day` through its reference, so it has to run before `allDay` is
            // copied from it.
            current->start = icsTime(value, day);
            current->allDay = day;
        } else if (name == QLatin1String("DTEND"))
            current->end = icsTime(value, day);
    }
    return events;
}

// Events of a subscription link that points at a file uploaded to this stand-in; the stand-in
// reaches nothing outside itself. Nullopt when the link cannot be read.
std::optional<std::vector<LinkEvent>> readLinkEvents(RouteContext &ctx, const QString &link)
{
    const QUrl url(link, QUrl::StrictMode);
    // Host and port are compared with the service's own base address. port() gives -1 for an
    // address that names none, so two addresses without a port match.
    const QUrl self(ctx.baseUrl);
    if (!url.isValid() || url.host() != self.host() || url.port() != self.port() || !url.path().startsWith(QLatin1String("/files/")))
        return std::nullopt;
    // "/files/" is seven characters, so the path "/files/abc" looks up the token "abc".
    QSqlQuery q = ctx.store.exec(QStringLiteral("SELECT data FROM uploads WHERE token = ?"), {url.path().mid(7)});
    if (!q.next())
        return std::nullopt;
    // A file without any VEVENT gives an empty list, not nullopt: the link counts as read, and
    // storing that list clears the source's events.
    return readIcsEvents(q.value(0).toByteArray());
}

// The text is in UTC and ends in "Z", so reading it back gives the same instant. Fractions of a
// second are dropped.
QString isoText(const QDateTime &time)
{
    return time.toUTC().toString(Qt::ISODate);
}

// Replaces the source's events: one statement removes the old ones, ids come from a sequence, so
// the cost grows with the number of events, not with its square.
void storeLinkEvents(Store &store, const QString &owner, qint64 sourceID, const std::vector<LinkEvent> &events)
{
    const int count = int(events.size());
    // Removal, numbering and inserts share one transaction, so that the source is not left with
    // its old events gone and the new ones half written.
    store.writeTransaction([&] {
        // The source is known only inside the JSON document, hence json_extract. Events of the
        // owner's other sources stay.
        store.exec(QStringLiteral("DELETE FROM calendar_events WHERE owner = ? AND json_extract(doc, '$.source_id') = ?"),
                   {owner, sourceID});
        // Reserves the whole run of ids in one call: with three events and a first id of 41 they
        // get 41, 42 and 43. Each sync numbers its events anew, so an event id does not outlast a
        // sync; the uid from the link does.
        const qint64 first = store.nextNumber(QStringLiteral("calendar_events"), count);
        for (int i = 0; i < count; ++i) {
            const qint64 id = first + i;
            const LinkEvent &link = events[std::size_t(i)];
            Json event;
            event["id"] = id;
            event["source_id"] = sourceID;
            // The fallback counts the position among all events of the link, from one: an untitled
            // third event is "Event 3" even if the first two have titles.
            event["title"] = text(link.title.isEmpty() ? QStringLiteral("Event %1").arg(i + 1) : link.title);
            if (!link.uid.isEmpty())
                event["uid"] = text(link.uid);
            // Both times are written or neither. An event with only an end is therefore stored
            // without times, and feedItem() leaves it out.
            if (link.start && link.end) {
                event["starts_at"] = text(isoText(*link.start));
                event["ends_at"] = text(isoText(*link.end));
                event["is_all_day"] = link.allDay;
            }
            calendarEventTable().put(store, owner, QString::number(id), event);
        }
    });
}

// A stored event as the range feed gives it, or nothing for one without times or cancelled.
std::optional<Json> feedItem(const Json &event, const std::map<qint64, Json> &sources)
{
    // Browse, upcoming and search all pass their events through here, so this one test keeps
    // untimed and cancelled events out of all three.
    if (!event.value("starts_at", Json()).is_string() || !event.value("ends_at", Json()).is_string()
        || event.value("status", Json("")) == "cancelled")
        return std::nullopt;
    const qint64 sourceID = event.value("source_id", qint64(0));
    const auto source = sources.find(sourceID);
    // An event whose source is unknown, or whose source names no kind, is treated as "google" and
    // so comes out editable below.
    const Json kind = source != sources.end() ? source->second.value("kind", Json("google")) : Json("google");
    Json item = event;
    item["uid"] = event.value("uid", Json("stand-in-" + std::to_string(event.value("id", qint64(0)))));
    item["title"] = event.value("title", Json(""));
    item["source_name"] = source != sources.end() ? source->second.value("name", Json("")) : Json("");
    item["source_kind"] = kind;
    item["is_all_day"] = event.value("is_all_day", false);
    // Goes by the kind alone. Whether the account has granted event management is answered
    // separately, by calendarSourceAccess().
    item["can_edit"] = kind != "ics";
    return item;
}

// A weekly (or every n days) meeting of a test account: one stored event per occurrence, each
// with its own occurrence identity and the series' identity, resolved as the service ties them.
const ControlRouteRegistrar recurringSeed([](Router &router, Store &) {
    router.add("POST", QStringLiteral("/__test__/calendar/recurring"), [](RouteContext &ctx) {
        const auto body = jsonObjectBody(ctx);
        if (!body || !isText(*body, "owner") || !isText(*body, "title") || !isText(*body, "first_start"))
            return unprocessable(QStringLiteral("owner, title and first_start are required"));
        const QDateTime first = QDateTime::fromString(qtext((*body)["first_start"]), Qt::ISODate);
        // A missing count falls back to 0 and is refused by the range check below, so it is in
        // effect required; the interval and the duration have usable defaults, 7 days and 30
        // minutes.
        const qint64 count = body->value("count", qint64(0));
        const qint64 every = body->value("every_days", qint64(7));
        const qint64 minutes = body->value("duration_minutes", qint64(30));
        if (!first.isValid() || count < 1 || count > 5000 || every < 1 || minutes < 1)
            return unprocessable(QStringLiteral("first_start, count, every_days or duration_minutes out of range"));
        // The route is not wrapped in authed(), so the owner comes from the body and gets its
        // "user:" prefix here.
        const QString owner = QStringLiteral("user:") + qtext((*body)["owner"]);
        // A given series_id is kept, so several calls can seed one series; otherwise each call
        // makes a series of its own.
        const QString seriesID = body->contains("series_id") && isText(*body, "series_id")
            ? qtext((*body)["series_id"]) : QUuid::createUuid().toString(QUuid::WithoutBraces);
        Json sourceID = (*body)["source_id"].is_number_integer() ? (*body)["source_id"] : Json();
        // Filled inside the transaction's lambda by reference and sent afterwards, which is why it
        // and `sourceID` are declared outside.
        Json occurrences = Json::array();
        ctx.store.writeTransaction([&] {
            // A calendar of the account's own that the series stands in, when one is named.
            if (sourceID.is_null() && isText(*body, "source_name")) {
                // Reached only without an integer source_id; a given id wins over source_name. The
                // new source has no "connection", and calendarSourceAccess() goes by that, not by
                // "writable": it reports the events as changeable.
                const qint64 id = ctx.store.nextNumber(QStringLiteral("calendar_sources"));
                Json source;
                source["id"] = id;
                source["name"] = (*body)["source_name"];
                source["kind"] = "google";
                source["enabled"] = true;
                source["is_primary"] = true;
                source["writable"] = false;   // a provider's calendar, not one the service keeps itself
                source["sync_state"] = "ok";
                source["last_synced_at"] = nullptr;
                source["last_error"] = nullptr;
                sourceTable().put(ctx.store, owner, QString::number(id), source);
                sourceID = id;
            }
            const qint64 firstID = ctx.store.nextNumber(QStringLiteral("calendar_events"), count);
            for (qint64 i = 0; i < count; ++i) {
                // Counted from the first start, not from the previous one: with every_days 7,
                // occurrence 2 begins 14 days after `first`.
                const QDateTime start = first.addDays(i * every);
                const QString occurrence = QUuid::createUuid().toString(QUuid::WithoutBraces);
                Json event;
                event["id"] = firstID + i;
                // Numbered from 0 in each call: the third occurrence of series "abc" has the uid
                // "abc-2". The occurrence id, by contrast, is random.
                event["uid"] = text(seriesID + QStringLiteral("-") + QString::number(i));
                event["title"] = (*body)["title"];
                event["starts_at"] = text(isoText(start));
                event["ends_at"] = text(isoText(start.addSecs(minutes * 60)));
                event["is_all_day"] = false;
                event["occurrence_id"] = text(occurrence);
                event["series_id"] = text(seriesID);
                event["identity_resolution"] = "resolved";
                // Left out rather than stored as null, so that readers such as feedItem() get
                // their default of 0.
                if (!sourceID.is_null())
                    event["source_id"] = sourceID;
                calendarEventTable().put(ctx.store, owner, QString::number(firstID + i), event);
                occurrences.push_back({{"id", firstID + i}, {"occurrence_id", text(occurrence)}, {"starts_at", event["starts_at"]}});
            }
        });
        return jsonReply(200, Json{{"series_id", text(seriesID)}, {"source_id", sourceID}, {"occurrences", occurrences}});
    });
});

// What a connected calendar lets the program do with its events, as the service works it out:
// ready once its account granted event management, else its owner or writer may still grant it.
void addEventAccess(RouteContext &ctx, Json &source)
{
    // A subscription, or a source without a connection object, is left as it is. The caller can
    // tell by the missing "event_access".
    const auto connection = source.find("connection");
    if (source.value("kind", Json("")) == "ics" || connection == source.end() || !connection->is_object())
        return;
    static const DocumentTable connections{QStringLiteral("connections")};
    // A connection without an id looks up key "0". If no account is found, `manages` stays false
    // and the answer is "consent_required", not an error.
    const auto account = connections.get(ctx.store, ctx.owner, QString::number(connection->value("id", qint64(0))));
    bool manages = false;
    if (account)
        for (const Json &capability : account->value("capabilities", Json::array()))
            manages = manages || capability == "calendar_manage_events";
    Json access;
    // The grant decides the state and the four "can" values together, while the role depends only
    // on "is_primary": a primary calendar without the grant is "owner" with nothing allowed yet.
    access["state"] = manages ? "ready" : "consent_required";
    access["calendar_role"] = source.value("is_primary", false) ? "owner" : "writer";
    access["can_edit"] = manages;
    access["can_cancel"] = manages;
    access["can_create"] = manages;
    access["can_respond"] = manages;
    access["conference_types"] = Json::array();
    source["event_access"] = access;
}

const RouteRegistrar calendarRoutes([](Router &router, Store &store) {
    // The tables have to exist before a request is served. Uploads are among them because
    // readLinkEvents() queries that table to resolve a subscription's link.
    sourceTable().ensure(store);
    calendarEventTable().ensure(store);
    eventWriteTable().ensure(store);
    ensureUploads(store);

    // Wrapped in storingRead() because this GET writes: it moves a queued sync forward.
    router.add("GET", QStringLiteral("/api/calendar/sources"), storingRead(authed([](RouteContext &ctx) {
        Json list = Json::array();
        for (Json &source : sourceTable().all(ctx.store, ctx.owner)) {
            // A connected calendar's queued sync finishes on the read after the one that saw it.
            const auto kind = source.find("kind");
            const auto state = source.find("sync_state");
            const auto id = source.find("id");
            if (kind != source.end() && kind->is_string() && *kind != "ics" && state != source.end() && state->is_string()
                && *state == "pending" && id != source.end() && id->is_number_integer()) {
                // The sync route sets the counter to 0. The first read stores 1 and still answers
                // "pending"; the second finds 1, sets the state to "ok" and puts the counter back
                // to 0.
                const int reads = source.contains("pending_reads") && source["pending_reads"].is_number_integer() ? source["pending_reads"].get<int>() : 0;
                if (reads < 1) {
                    source["pending_reads"] = reads + 1;
                } else {
                    source["pending_reads"] = 0;
                    source["sync_state"] = "ok";
                    source["last_synced_at"] = nextStampText();
                }
                // Stored before the reply is shaped below: the record keeps its counter, which the
                // client does not see, and does not take in "event_access", which is worked out
                // afresh on each read.
                sourceTable().put(ctx.store, ctx.owner, QString::number(source.value("id", qint64(0))), source);
            }
            source.erase("pending_reads");
            if (source.value("kind", Json("")) != "ics")
                source["event_access"] = calendarSourceAccess(ctx, source);
            list.push_back(std::move(source));
        }
        return jsonReply(200, list);
    })));

    // One window of the account's calendars in pages of 100 events. Subscribed sources hold every
    // event of their link, so a source that read its link covers any window.
    router.add("GET", QStringLiteral("/api/calendar/browse"), authed([](RouteContext &ctx) {
        const QUrlQuery &query = ctx.request.query;
        const QDateTime start = QDateTime::fromString(query.queryItemValue(QStringLiteral("start"), QUrl::FullyDecoded), Qt::ISODate);
        const QDateTime end = QDateTime::fromString(query.queryItemValue(QStringLiteral("end"), QUrl::FullyDecoded), Qt::ISODate);
        // An empty window, with end equal to start, is refused as well.
        if (!start.isValid() || !end.isValid() || !(end > start))
            return unprocessable(QStringLiteral("start and end are required"));
        // Starts true so that a first request without a cursor passes; only toLongLong() can clear
        // it.
        bool numeric = true;
        const QString cursor = query.queryItemValue(QStringLiteral("cursor"), QUrl::FullyDecoded);
        const qsizetype offset = cursor.isEmpty() ? 0 : cursor.toLongLong(&numeric);
        if (!numeric || offset < 0)
            return unprocessable(QStringLiteral("unknown cursor"));
        Json sources = Json::array();
        // A synced source covers its sync horizon, a year either side of now, and at least the
        // window asked for, whole seconds outward (the client's window has fractions the query
        // text drops). One answer's coverage then holds for the neighbouring windows too, as
        // the hosted service's does.
        const QDateTime now = ServiceClock::now();
        // The earlier of the two bounds wins: a window from last week is covered from 366 days
        // ago, one from three years ago from a second before its own start.
        const QString coveredFrom = std::min(start.addSecs(-1), now.addDays(-366)).toString(Qt::ISODate);
        const QString coveredTo = std::max(end.addSecs(1), now.addDays(366)).toString(Qt::ISODate);
        const std::string nowText = nextStampText();
        for (const Json &stored : sourceTable().all(ctx.store, ctx.owner)) {
            // Only a stored error text marks a source as failed; a missing "last_error" counts as
            // synced. A failed source has no coverage and no sync time, yet its events are still
            // listed below.
            const bool synced = stored.value("last_error", Json()).is_null();
            sources.push_back({{"id", stored.value("id", Json())}, {"name", stored.value("name", Json(""))}, {"enabled", stored.value("enabled", true)},
                               {"availability", "available"}, {"sync_state", synced ? "ok" : "error"},
                               // Synced as it is read: a synced source's data is never stale here.
                               {"last_synced_at", synced ? Json(nowText) : Json()}, {"connection_id", nullptr},
                               {"coverage_start", synced ? Json(text(coveredFrom)) : Json()},
                               {"coverage_end", synced ? Json(text(coveredTo)) : Json()}});
        }
        // feedItem() looks up each event's source by id; the map spares a store read per event.
        std::map<qint64, Json> sourcesByID;
        // The key is read before the document moves: the assignment's right side goes first.
        for (Json &stored : sourceTable().all(ctx.store, ctx.owner)) {
            const qint64 id = stored.value("id", qint64(0));
            sourcesByID[id] = std::move(stored);
        }
        // The events that overlap the window, in a fixed order so that cursors stay meaningful.
        std::vector<Json> events;
        for (const Json &stored : calendarEventTable().all(ctx.store, ctx.owner)) {
            std::optional<Json> item = feedItem(stored, sourcesByID);
            if (!item)
                continue;
            // Read with milliseconds allowed, since stored times need not come from isoText(),
            // which writes whole seconds.
            const QDateTime starts = QDateTime::fromString(qtext((*item)["starts_at"]), Qt::ISODateWithMs);
            const QDateTime ends = QDateTime::fromString(qtext((*item)["ends_at"]), Qt::ISODateWithMs);
            // Touching is not overlapping: for a window from 09:00 to 10:00, an event from 08:30
            // to 09:00 is out and one from 09:59 to 10:30 is in.
            if (starts.isValid() && ends.isValid() && starts < end && ends > start)
                events.push_back(std::move(*item));
        }
        // Ordered by id, not by time, so the client must sort for display. A cursor is a plain
        // offset into this list.
        std::stable_sort(events.begin(), events.end(), [](const Json &a, const Json &b) {
            return a.value("id", qint64(0)) < b.value("id", qint64(0));
        });
        const qsizetype pageSize = 100;
        Json page;
        page["items"] = Json::array();
        // An offset past the last event gives an empty page, not an error.
        for (qsizetype i = offset; i < qsizetype(events.size()) && i < offset + pageSize; ++i)
            page["items"].push_back(events[std::size_t(i)]);
        // The meeting series the page's occurrences belong to, first appearance first.
        Json series = Json::array();
        std::vector<std::string> seenSeries;
        for (const Json &item : page["items"]) {
            // Only series with an occurrence on this page are listed, so one that spans two pages
            // appears on both. Its title is "series_title", else that of its first occurrence
            // here.
            const Json &id = item.value("series_id", Json());
            if (!id.is_string() || std::find(seenSeries.begin(), seenSeries.end(), id.get<std::string>()) != seenSeries.end())
                continue;
            seenSeries.push_back(id.get<std::string>());
            series.push_back({{"id", id}, {"title", item.value("series_title", item.value("title", Json("")))}});
        }
        page["series"] = std::move(series);
        page["sources"] = sources;
        page["connections"] = Json::array();
        // With 250 events the cursors are "100" and "200", then null. With exactly 200, the page
        // at offset 100 already answers null, because 200 is not less than 200.
        page["next_cursor"] = offset + pageSize < qsizetype(events.size()) ? Json(std::to_string(offset + pageSize)) : Json();
        return jsonReply(200, page);
    }));

    // The meetings of the account's calendars that have not ended and start within the next
    // `hours` (1 to 24), earliest first; events a test seeded with "starts_at" and "ends_at".
    router.add("GET", QStringLiteral("/api/calendar/upcoming"), authed([](RouteContext &ctx) {
        // Unlike the browse cursor, `hours` has no default: a missing value fails toInt() and is
        // refused.
        bool numeric = false;
        const int hours = ctx.request.query.queryItemValue(QStringLiteral("hours")).toInt(&numeric);
        if (!numeric || hours < 1 || hours > 24)
            return unprocessable(QStringLiteral("hours must be 1 to 24"));
        const QDateTime now = ServiceClock::now();
        const QDateTime horizon = now.addSecs(qint64(hours) * 3600);
        std::map<qint64, Json> sourcesByID;
        for (Json &stored : sourceTable().all(ctx.store, ctx.owner)) {
            const qint64 id = stored.value("id", qint64(0));
            sourcesByID[id] = std::move(stored);
        }
        // Each event as the calendar pages send it (its calendar, occurrence and series included).
        std::vector<std::pair<QDateTime, Json>> found;
        for (const Json &event : calendarEventTable().all(ctx.store, ctx.owner)) {
            std::optional<Json> item = feedItem(event, sourcesByID);
            if (!item)
                continue;
            const QDateTime start = QDateTime::fromString(qtext((*item)["starts_at"]), Qt::ISODateWithMs);
            const QDateTime end = QDateTime::fromString(qtext((*item)["ends_at"]), Qt::ISODateWithMs);
            // At 10:00 with hours=2, a meeting from 09:30 to 10:30 is listed because it still
            // runs, one that starts at 12:00 exactly is too, and one that ended at 10:00 is not.
            if (!start.isValid() || !end.isValid() || end <= now || start > horizon)
                continue;
            found.emplace_back(start, std::move(*item));
        }
        // Compares the parsed instants, so the way a time is written does not matter. Meetings
        // with the same start keep the store's order.
        std::stable_sort(found.begin(), found.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        Json list = Json::array();
        for (auto &entry : found)
            list.push_back(std::move(entry.second));
        return jsonReply(200, list);
    }));

    router.add("POST", QStringLiteral("/api/calendar/sources"), authed([](RouteContext &ctx) {
        // Only the start is compared, so a charset after the type is accepted.
        if (!ctx.request.header("content-type").startsWith("application/x-www-form-urlencoded"))
            return unprocessable(QStringLiteral("form body expected"));
        const QUrlQuery form = formFields(ctx.request.body);
        const QString name = form.queryItemValue(QStringLiteral("name"), QUrl::FullyDecoded);
        const QString link = form.queryItemValue(QStringLiteral("ics_url"), QUrl::FullyDecoded);
        if (name.isEmpty() || link.isEmpty())
            return unprocessable(QStringLiteral("name and ics_url are required"));
        const qint64 id = ctx.store.nextNumber(QStringLiteral("calendar_sources"));
        // An unreadable link does not refuse the subscription. The source is stored with its
        // error, the answer is still 201 with "synced" false, and the sync route can try the link
        // again later.
        const auto events = readLinkEvents(ctx, link);
        Json source;
        source["id"] = id;
        source["name"] = text(name);
        source["kind"] = "ics";
        source["enabled"] = true;
        source["ics_url"] = text(link);
        source["last_error"] = events ? Json(nullptr) : Json("could not fetch the calendar link");
        sourceTable().put(ctx.store, ctx.owner, QString::number(id), source);
        Json added;
        added["id"] = id;
        added["name"] = text(name);
        added["synced"] = events.has_value();
        if (events) {
            storeLinkEvents(ctx.store, ctx.owner, id, *events);
            added["events"] = events->size();
        } else {
            added["error"] = "could not fetch the calendar link";
        }
        return jsonReply(201, added);
    }));

    router.add("PATCH", QStringLiteral("/api/calendar/sources/{id}"), authed([](RouteContext &ctx) {
        const auto body = jsonObjectBody(ctx);
        // Looked up before the body is judged, so an unknown source answers 404 whatever was sent.
        auto source = sourceTable().get(ctx.store, ctx.owner, ctx.param(QStringLiteral("id")));
        if (!source)
            return notFound();
        if (!body || !(*body)["enabled"].is_boolean())
            return unprocessable(QStringLiteral("enabled is required"));
        (*source)["enabled"] = (*body)["enabled"];
        // put() gets the whole document, so it must be the one just read with the single value
        // changed; nothing else from the body is taken over.
        sourceTable().put(ctx.store, ctx.owner, ctx.param(QStringLiteral("id")), *source);
        return HttpResponse::empty(204);
    }));

    router.add("DELETE", QStringLiteral("/api/calendar/sources/{id}"), authed([](RouteContext &ctx) {
        // remove() tells whether there was something to delete, so a second DELETE of the same
        // source answers 404.
        return sourceTable().remove(ctx.store, ctx.owner, ctx.param(QStringLiteral("id"))) ? HttpResponse::empty(204) : notFound();
    }));

    // Subscriptions sync during the request; connected calendars are queued for the next sync.
    router.add("POST", QStringLiteral("/api/calendar/sources/{id}/sync"), authed([](RouteContext &ctx) {
        const auto source = sourceTable().get(ctx.store, ctx.owner, ctx.param(QStringLiteral("id")));
        if (!source)
            return notFound();
        Json result;
        if (source->value("kind", std::string()) != "ics") {
            Json queued = *source;
            queued["sync_state"] = "pending";
            // Starts the count again: a source that is synced while still pending needs two more
            // reads of the list to become "ok".
            queued["pending_reads"] = 0;
            sourceTable().put(ctx.store, ctx.owner, ctx.param(QStringLiteral("id")), queued);
            result["queued"] = true;
            return jsonReply(202, result);
        }
        const auto events = readLinkEvents(ctx, qtext(source->value("ics_url", Json(""))));
        // Returns before storeLinkEvents(), so a failed sync keeps the events of the last good
        // one.
        if (!events)
            return errorResponse(502, QStringLiteral("could not fetch the calendar link"));
        storeLinkEvents(ctx.store, ctx.owner, source->value("id", qint64(0)), *events);
        result["synced"] = true;
        result["events"] = events->size();
        return jsonReply(200, result);
    }));

    router.add("GET", QStringLiteral("/api/calendar/events/{id}/access"), authed([](RouteContext &ctx) {
        const auto event = calendarEventTable().get(ctx.store, ctx.owner, ctx.param(QStringLiteral("id")));
        if (!event)
            return notFound();
        // The source may be absent here; calendarSourceAccess() accepts that and answers
        // "read_only".
        const auto source = sourceTable().get(ctx.store, ctx.owner, QString::number(event->value("source_id", 0)));
        return jsonReply(200, calendarSourceAccess(ctx, source));
    }));

    router.add("GET", QStringLiteral("/api/calendar/search"), authed([](RouteContext &ctx) {
        // One event page: the matching events as the calendar feed writes them.
        const QString q = ctx.request.query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded);
        std::map<qint64, Json> sourcesByID;
        for (Json &stored : sourceTable().all(ctx.store, ctx.owner)) {
            const qint64 id = stored.value("id", qint64(0));
            sourcesByID[id] = std::move(stored);
        }
        Json items = Json::array();
        // An empty search text is contained in every title and would match all events, so it is
        // answered with an empty page instead.
        if (!q.isEmpty()) {
            for (const Json &stored : calendarEventTable().all(ctx.store, ctx.owner)) {
                // Matches the stored title alone, ignoring case, before feedItem() drops cancelled
                // and untimed events.
                if (!qtext(stored.value("title", Json(""))).contains(q, Qt::CaseInsensitive))
                    continue;
                if (std::optional<Json> item = feedItem(stored, sourcesByID))
                    items.push_back(std::move(*item));
            }
        }
        Json page;
        page["items"] = std::move(items);
        page["sources"] = Json::array();
        page["connections"] = Json::array();
        // The matches all go out in one page, however many there are.
        page["next_cursor"] = Json();
        return jsonReply(200, page);
    }));
});

} // namespace

// Three outcomes: a connected calendar gets what addEventAccess() works out from the account's
// capabilities; one without a connection object is "ready" with the role "owner"; a subscription
// or an absent source is "read_only".
Doc calendarSourceAccess(RouteContext &ctx, const std::optional<Doc> &source)
{
    Doc access;
    bool writable = false;
    if (source && source->value("kind", Doc("")) != "ics") {
        const auto connection = source->find("connection");
        if (connection != source->end() && connection->is_object()) {
            // addEventAccess() writes into the document it is given, so it works on a copy and the
            // caller's source stays unchanged.
            Doc withAccess = *source;
            addEventAccess(ctx, withAccess);
            if (withAccess.contains("event_access"))
                return withAccess["event_access"];
        } else {
            // A calendar of the account's own that a test seeded: its events may be changed.
            writable = true;
        }
    }
    access["state"] = writable ? "ready" : "read_only";
    access["calendar_role"] = writable ? "owner" : "reader";
    access["can_edit"] = writable;
    access["can_cancel"] = writable;
    access["can_create"] = writable;
    // False even when the events may be changed: replying to an invitation is offered only through
    // a connected account.
    access["can_respond"] = false;
    access["conference_types"] = Doc::array();
    return access;
}

// Looks only among the current caller's sources; another account's id gives nullopt.
std::optional<Doc> calendarSource(RouteContext &ctx, qint64 sourceID)
{
    return sourceTable().get(ctx.store, ctx.owner, QString::number(sourceID));
}

const DocumentTable &calendarEventTable()
{
    // Built on the first call. Registrars in other source files may run before this file's own
    // objects are set up, and a static inside the function is ready for them too.
    static const DocumentTable table(QStringLiteral("calendar_events"));
    return table;
}

} // namespace ostrel::service
