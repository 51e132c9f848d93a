// Test control: fills one account with many records at once (lists, nested tasks, notes in
// categories, meetings with transcripts, work sessions and calendar events), the same on every
// run, so benches and a local run can try the program on a large account.

#include "routes/CalendarTables.h"
#include "ServiceClock.h"
#include "routes/MeetingTables.h"
#include "routes/NoteTables.h"
#include "routes/TaskTables.h"

#include <QtCore/QDateTime>

#include <cstdio>

namespace ostrel::service {
namespace {

const DocumentTable seedCategoryTable{QStringLiteral("note_categories")};
const DocumentTable seedSessionTable{QStringLiteral("work_sessions")};
const DocumentTable seedSourceTable{QStringLiteral("calendar_sources")};

struct SeedCounts {
    qint64 taskLists = 20;
    qint64 tasks = 10000;
    qint64 noteCategories = 50;
    qint64 notes = 5000;
    qint64 meetings = 2000;
    qint64 workSessions = 2500;
    qint64 events = 2500;
};

// A small deterministic generator: the same account on every run.
struct SeedRandom {
    quint64 state;
    quint64 next()
    {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return state >> 33;
    }
    qint64 below(qint64 n) { return n > 0 ? qint64(next() % quint64(n)) : 0; }
};

const char *const kSeedWords[] = {"plan", "review", "budget", "launch", "design", "call", "draft", "meeting", "roadmap",
                                  "hiring", "release", "notes", "customer", "invoice", "travel", "report", "sprint",
                                  "retro", "quarter", "migration", "backlog", "onboarding", "research", "demo"};
constexpr qint64 kSeedWordCount = qint64(sizeof kSeedWords / sizeof *kSeedWords);

std::string seedWords(SeedRandom &random, int count)
{
    std::string out;
    for (int i = 0; i < count; ++i) {
        if (i)
            out += ' ';
        out += kSeedWords[random.below(kSeedWordCount)];
    }
    return out;
}

// Markdown of about `bytes` bytes: headed paragraphs of words.
// The body opens with the note's title as its heading, as the program writes notes.
std::string seedBody(SeedRandom &random, const std::string &title, qint64 bytes)
{
    std::string out = "# " + title + "\n\n";
    while (qint64(out.size()) < bytes) {
        out += seedWords(random, 12);
        out += random.below(4) == 0 ? ".\n\n" : ". ";
    }
    return out;
}

// Seeded records carry ids of the shape the service gives (the program refuses work sessions and
// other records whose ids are not UUIDs); the kind keeps each table's ids apart.
std::string seedID(unsigned kind, qint64 index)
{
    char id[64];
    std::snprintf(id, sizeof id, "5eed%04x-0000-4000-8000-%012llx", kind, static_cast<unsigned long long>(index));
    return id;
}

std::string seedStamp(const QDateTime &at)
{
    return text(at.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz000Z")));
}

std::optional<SeedCounts> seedCounts(const JsonBody &body)
{
    SeedCounts counts;
    const std::pair<const char *, qint64 *> fields[] = {
        {"task_lists", &counts.taskLists}, {"tasks", &counts.tasks}, {"note_categories", &counts.noteCategories},
        {"notes", &counts.notes}, {"meetings", &counts.meetings}, {"work_sessions", &counts.workSessions},
        {"events", &counts.events}};
    for (const auto &[key, field] : fields) {
        if (!body.contains(key))
            continue;
        if (!body[key].is_number_integer())
            return std::nullopt;
        *field = body[key].get<qint64>();
        if (*field < 0 || *field > 100000)
            return std::nullopt;
    }
    if (counts.tasks > 0 && counts.taskLists < 1)
        return std::nullopt;
    return counts;
}

void seedAccount(Store &store, const QString &owner, const SeedCounts &counts, const QDateTime &now)
{
    SeedRandom random{0x5eed};
    std::vector<qint64> listIDs;
    for (qint64 i = 0; i < counts.taskLists; ++i) {
        const qint64 id = nextTaskListId(store);
        Doc list;
        list["id"] = id;
        list["name"] = "List " + std::to_string(i + 1) + " " + seedWords(random, 1);
        list["icon"] = "list";
        list["color"] = nullptr;
        list["sort_order"] = 100 + i;
        list["system_key"] = nullptr;
        list["open_count"] = 0;
        taskListTable().put(store, owner, QString::number(id), list);
        listIDs.push_back(id);
    }

    // Three levels: every fourth task is a top-level one, the next two its children, the third a
    // grandchild.
    std::string parent, child;
    for (qint64 i = 0; i < counts.tasks; ++i) {
        const std::string id = seedID(1, i);
        Doc task;
        task["id"] = id;
        task["title"] = seedWords(random, 2 + int(random.below(5)));
        task["detail_md"] = random.below(3) == 0 ? seedWords(random, 20) : std::string();
        const bool done = random.below(5) == 0;
        task["done"] = done;
        task["done_at"] = done ? Doc(seedStamp(now.addSecs(-3600 * random.below(2000)))) : Doc();
        task["due_at"] = random.below(2) == 0 ? Doc(seedStamp(now.addSecs(3600 * (random.below(24 * 120) - 24 * 30)))) : Doc();
        task["defer_until"] = nullptr;
        task["list_id"] = listIDs[std::size_t((i / 4) % qint64(listIDs.size()))];
        task["meeting_id"] = nullptr;
        task["note_id"] = nullptr;
        const int level = int(i % 4) == 0 ? 0 : int(i % 4) == 3 ? 2 : 1;
        task["parent_id"] = level == 0 ? Doc() : Doc(level == 1 ? parent : child);
        task["priority"] = random.below(4);
        task["recurrence"] = level == 0 && random.below(20) == 0 ? Doc("FREQ=WEEKLY") : Doc();
        task["sort_order"] = i;
        task["today_sort_order"] = 0;
        Doc tags = Doc::array();
        for (qint64 t = random.below(3); t > 0; --t)
            tags.push_back(kSeedWords[random.below(kSeedWordCount)]);
        task["tags"] = tags;
        task["effort_estimate_minutes"] = nullptr;
        task["created_at"] = seedStamp(now.addSecs(-60 * (counts.tasks - i)));
        task["updated_at"] = task["created_at"];
        taskTable().put(store, owner, qtext(id), task);
        if (level == 0)
            parent = id;
        else if (level == 1)
            child = id;
    }

    std::vector<std::string> categoryIDs, categoryKeys;
    for (qint64 i = 0; i < counts.noteCategories; ++i) {
        const std::string id = seedID(2, i);
        Doc category;
        category["id"] = id;
        category["name"] = "Category " + std::to_string(i + 1);
        category["key"] = "category " + std::to_string(i + 1);
        category["note_count"] = 0;
        category["deleted"] = false;
        category["created_at"] = seedStamp(now.addDays(-400));
        category["updated_at"] = category["created_at"];
        seedCategoryTable.put(store, owner, qtext(id), category);
        categoryIDs.push_back(id);
        categoryKeys.push_back(category["key"].get<std::string>());
    }

    for (qint64 i = 0; i < counts.notes; ++i) {
        const std::string id = seedID(3, i);
        Doc note;
        note["id"] = id;
        const std::string title = seedWords(random, 2 + int(random.below(4)));
        note["title"] = title;
        note["body_md"] = seedBody(random, title, 1024 + random.below(19 * 1024));
        // Filed as the categories' own route files a note: by id, and by key among its tags.
        const std::size_t filedIn = categoryIDs.empty() ? 0 : std::size_t(i % qint64(categoryIDs.size()));
        note["tags"] = categoryIDs.empty() ? Doc::array() : Doc::array({categoryKeys[filedIn]});
        note["category_ids"] = categoryIDs.empty() ? Doc::array() : Doc::array({categoryIDs[filedIn]});
        note["meeting_id"] = nullptr;
        note["pinned"] = i < 5;
        note["locked"] = false;
        note["archived"] = false;
        note["deleted"] = false;
        note["created_at"] = seedStamp(now.addSecs(-600 * (counts.notes - i)));
        storeNote(store, owner, std::move(note));
    }

    for (qint64 i = 0; i < counts.meetings; ++i) {
        const std::string id = seedID(4, i);
        Doc meeting;
        meeting["id"] = id;
        meeting["title"] = seedWords(random, 3);
        meeting["status"] = "done";
        meeting["started_at"] = seedStamp(now.addSecs(-3600 * 4 * (counts.meetings - i)));
        meeting["archived"] = i % 10 == 0;
        meeting["series_id"] = nullptr;
        meeting["series_version"] = 1;
        meeting["notes"] = "## Summary\n\n" + seedWords(random, 40);
        meeting["notes_updated_at"] = meeting["started_at"];
        meeting["personal_notes"] = "";
        meeting["personal_notes_updated_at"] = meeting["started_at"];
        std::string transcript;
        for (int line = 0; line < 40; ++line)
            transcript += "Speaker " + std::to_string(1 + line % 3) + ": " + seedWords(random, 15) + "\n";
        meeting["transcript"] = transcript;
        meeting["stages"] = Doc::array();
        meetingTable().put(store, owner, qtext(id), meeting);
    }

    // Work sessions and events around today, half an hour each, a few a day.
    for (qint64 i = 0; i < counts.workSessions; ++i) {
        const std::string id = seedID(5, i);
        const QDateTime start = now.addDays(i / 8 - counts.workSessions / 16).addSecs(3600 * (8 + i % 8));
        Doc session;
        session["id"] = id;
        session["task_id"] = counts.tasks > 0 ? Doc(seedID(1, (i * 4) % counts.tasks)) : Doc(seedID(1, 0));
        session["starts_at"] = seedStamp(start);
        session["ends_at"] = seedStamp(start.addSecs(1800));
        session["time_zone"] = "UTC";
        session["state"] = "planned";
        session["conflict_overrides"] = Doc::array();
        session["version"] = 1;
        session["created_at"] = seedStamp(now);
        session["updated_at"] = seedStamp(now);
        seedSessionTable.put(store, owner, qtext(id), session);
    }
    // The events are in a connected calendar of the account's own: the calendar feed names each
    // event's calendar, and a page with an event of none does not read.
    qint64 calendarID = 0;
    if (counts.events > 0) {
        calendarID = store.nextNumber(QStringLiteral("calendar_sources"));
        Doc source;
        source["id"] = calendarID;
        source["name"] = "Calendar";
        source["kind"] = "google";
        source["enabled"] = true;
        source["is_primary"] = true;
        source["writable"] = false;
        source["sync_state"] = "ok";
        source["last_synced_at"] = nullptr;
        source["last_error"] = nullptr;
        seedSourceTable.put(store, owner, QString::number(calendarID), source);
    }
    const qint64 firstEvent = counts.events > 0 ? store.nextNumber(QStringLiteral("calendar_events"), counts.events) : 0;
    for (qint64 i = 0; i < counts.events; ++i) {
        const qint64 id = firstEvent + i;
        const QDateTime start = now.addDays(i / 6 - counts.events / 12).addSecs(3600 * (9 + i % 6) + 900);
        Doc event;
        event["id"] = id;
        event["source_id"] = calendarID;
        event["uid"] = seedID(6, i);
        event["title"] = seedWords(random, 3);
        event["starts_at"] = seedStamp(start);
        event["ends_at"] = seedStamp(start.addSecs(2700));
        event["is_all_day"] = false;
        event["status"] = "confirmed";
        calendarEventTable().put(store, owner, QString::number(id), event);
    }
}

const ControlRouteRegistrar accountSeedRoutes([](Router &router, Store &) {
    // {"owner":"<user id>"} with optional counts ("tasks", "task_lists", "notes",
    // "note_categories", "meetings", "work_sessions", "events"); answers what it made.
    router.add("POST", QStringLiteral("/__test__/seed/account"), [](RouteContext &ctx) {
        const auto body = jsonObjectBody(ctx);
        if (!body || !isText(*body, "owner"))
            return unprocessable(QStringLiteral("owner is required"));
        const auto counts = seedCounts(*body);
        if (!counts)
            return unprocessable(QStringLiteral("counts are whole numbers from 0 to 100000, with a list for any task"));
        const QString owner = QStringLiteral("user:") + qtext((*body)["owner"]);
        const QDateTime now = ServiceClock::now();
        ctx.store.writeTransaction([&] { seedAccount(ctx.store, owner, *counts, now); });
        Doc made;
        made["task_lists"] = counts->taskLists;
        made["tasks"] = counts->tasks;
        made["note_categories"] = counts->noteCategories;
        made["notes"] = counts->notes;
        made["meetings"] = counts->meetings;
        made["work_sessions"] = counts->workSessions;
        made["events"] = counts->events;
        return jsonReply(200, made);
    });
});

} // namespace
} // namespace ostrel::service
