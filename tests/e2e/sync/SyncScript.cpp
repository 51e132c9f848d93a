/*
 * Builds a repeatable run of mixed edits, pushes them through the operation queue and the save
 * hub, and compares the service with what was accepted. Ids and titles are computed from the
 * change index and the run's seed or prefix, so a second process can rebuild the same change
 * without stored state. A caller opens the stores, applies changes in index order, marks the
 * accepted ones, drains, then checks. Those marks are shared state: they choose which record an
 * edit goes to, so applying, finding and checking a change must see the same earlier marks.
 */
#include "tests/e2e/sync/SyncScript.h"

#include <QCoro/QCoroTimer>
#include <QtCore/QElapsedTimer>

#include "OstrelKit/Models/MeetingOut.h"
#include "OstrelKit/Models/NoteCategoryOut.h"
#include "OstrelKit/Models/NoteOut.h"
#include "OstrelKit/Models/TaskListOut.h"
#include "OstrelKit/Models/TaskOut.h"
#include "OstrelKit/Server/ServerClient.h"
#include "OstrelKit/Server/ServerError.h"

#include <QtCore/QUuid>
#include <QtTest/QTest>

#include <map>

namespace ostrel::test {

namespace {

OpFields titleFields(const QString &title)
{
    OpFields fields = OpFields::object();
    fields["title"] = title.toStdString();
    return fields;
}

// Both apply and present build the create from these fields. A key added in one place only would
// make present miss an op that is in fact queued.
OpFields taskFields(const QString &title, std::int64_t listID)
{
    OpFields fields = OpFields::object();
    fields["title"] = title.toStdString();
    fields["list_id"] = listID;
    return fields;
}

bool holds(const std::vector<SyncOp> &ops, const SyncOp &op)
{
    return std::find(ops.begin(), ops.end(), op) != ops.end();
}

// A pending patch of `id` that carries `title` (patches of one record merge while they queue).
template <typename Patch> bool holdsTitle(const std::vector<SyncOp> &ops, const QString &id, const QString &title)
{
    for (const SyncOp &op : ops) {
        const auto *patch = op.as<Patch>();
        if (!patch || patch->id != id)
            continue;
        const OpFields fields = decodeFields(patch->fields);
        // The key is tested before it is read, because a pending patch need not carry a title.
        if (fields.contains("title") && fields["title"] == title.toStdString())
            return true;
    }
    return false;
}

} // namespace

// Each change starts as not accepted, with one slot per change, so valid indices run from 0 to
// total - 1. The marks live in memory only; a new process has to set them again before edits can
// find their targets.
SyncScript::SyncScript(std::uint64_t seed, int total, std::int64_t listID, QString prefix)
    : m_seed(seed), m_total(total), m_listID(listID), m_prefix(std::move(prefix)), m_accepted(std::size_t(total), false)
{
}

// A version 5 UUID is a hash of its input, so the same seed, prefix, kind and index give the same
// id in each process. Changing the name pattern or the namespace would cut a restarted run off
// from the records it queued earlier.
QString SyncScript::id(const char *what, int index) const
{
    static const QUuid space = QUuid::fromString(QString::fromUtf8("6f1c1d0e-2b7a-4a53-9b8e-7d3c0a9e5f21"));
    return QUuid::createUuidV5(space, QString::fromUtf8("%1/%2/%3/%4").arg(m_seed).arg(m_prefix, QString::fromLatin1(what)).arg(index))
        .toString(QUuid::WithoutBraces)
        .toLower();
}

// Walks backwards, so the nearest accepted create wins. For the note title at index 9 the
// candidates are 8 and then 0: if 8 was refused, the edit goes to note 0.
int SyncScript::target(Kind create, int index) const
{
    for (int j = index - 1; j >= 0; --j) {
        if (kind(j) == create && accepted(j))
            return j;
    }
    return -1;
}

// Called with the total, this gives the title expected at the end of the run. With changes 7 and
// 15 in the script and 15 refused, index 23 still yields the title of 7; with neither accepted it
// is the start title.
QString SyncScript::meetingTitleBefore(int index) const
{
    const int j = target(Kind::meetingTitle, index);
    return j < 0 ? meetingStartTitle() : meetingTitle(j);
}

// The expected title is derived from the accepted marks, so marking an earlier rename after this
// op was queued would produce a different op and present would no longer find it.
SyncOp SyncScript::meetingChange(int index) const
{
    OpFields fields = OpFields::object();
    fields["action"] = "title";
    fields["title"] = meetingTitle(index).toStdString();
    fields["expected_title"] = meetingTitleBefore(index).toStdString();
    return SyncOp::MeetingChange{meetingID(), QByteArray::fromStdString(fields.dump())};
}

// The lambdas hold raw pointers to the cache, hubs and transport. Returning the stores by value is
// fine, since moving a smart pointer leaves its object where it is, but replacing one of these
// members later would leave the lambdas with the old address.
SyncScript::Stores SyncScript::open(const QString &folder)
{
    Stores stores;
    stores.cache = std::make_unique<ReadCache>(folder + QString::fromUtf8("/read-cache"));
    ReadCache *cache = stores.cache.get();
    stores.transport = std::make_shared<ServerClient>();
    const ServerClient *transport = stores.transport.get();
    // The two hubs refer to each other, so one link has to be filled in late. The operation hub
    // reads this shared slot at call time: it gets null until the save hub exists and its address
    // is stored below.
    auto saves = std::make_shared<SaveHub *>(nullptr);
    OpHub::Environment ops;
    ops.directory = folder;
    ops.readCache = [cache] { return cache; };
    ops.transport = [transport]() -> const SyncTransport * { return transport; };
    ops.saveHub = [saves] { return *saves; };
    stores.hub = std::make_unique<OpHub>(std::move(ops));
    OpHub *hub = stores.hub.get();
    SaveHub::Environment env;
    env.directory = folder;
    env.readCache = [cache] { return cache; };
    env.opHub = [hub] { return hub; };
    env.transport = [transport]() -> const SyncTransport * { return transport; };
    // The attempt number is ignored and the wait stays at 10 ms, which keeps failed body saves
    // from using up the 60 s that the drains allow.
    env.retryDelay = [](int) { return std::chrono::milliseconds(10); };
    stores.saves = std::make_unique<SaveHub>(std::move(env));
    *saves = stores.saves.get();
    return stores;
}

// An edit with no accepted target queues nothing and returns normally, so the caller sees it as
// accepted. The functions present and check follow the same rule by treating such an edit as
// having no effect.
void SyncScript::apply(int index, Stores &stores)
{
    OpHub &hub = *stores.hub;
    switch (kind(index)) {
    case Kind::noteCreate:
        hub.queueOpStrictly(SyncOp::NoteCreate{id("note", index)});
        break;
    case Kind::noteTitle:
        if (const int j = target(Kind::noteCreate, index); j >= 0)
            hub.queueOpStrictly(SyncOp::NotePatch{id("note", j), encodeFields(titleFields(noteTitle(index)))});
        break;
    case Kind::taskCreate:
        hub.queueOpStrictly(SyncOp::TaskCreate{id("task", index), encodeFields(taskFields(name("task-", index), m_listID))});
        break;
    case Kind::taskTitle:
        if (const int j = target(Kind::taskCreate, index); j >= 0)
            hub.queueOpStrictly(SyncOp::TaskPatch{id("task", j), encodeFields(titleFields(taskTitle(index)))});
        break;
    case Kind::categoryCreate:
        hub.queueOpStrictly(SyncOp::NoteCategoryCreate{id("category", index), name("category-", index)});
        break;
    case Kind::listCreate:
        // The temporary id is negative and unique to the index, for example -6 for index 5. It
        // stands in until the drain learns the id given by the service.
        hub.queueOpStrictly(SyncOp::TaskListCreate{-(index + 1), id("list", index), name("list-", index), QString::fromUtf8("list"), std::nullopt});
        break;
    case Kind::noteBody:
        if (const int j = target(Kind::noteCreate, index); j >= 0) {
            if (!stores.saves->save(body(index), SaveHub::Kind::note, id("note", j), std::nullopt,
                                    stores.saves->builtInWriter(SaveHub::Kind::note, id("note", j))))
                throw std::runtime_error("the body was not kept");
        }
        break;
    case Kind::meetingTitle:
        hub.queueOpStrictly(meetingChange(index));
        break;
    }
}

// Looks at pending work only, so it has to be asked before a drain removes the op. It suits the
// last change made before a kill: an older title may already have been merged away by a newer
// title for the same record.
bool SyncScript::present(int index, const Stores &stores) const
{
    const std::vector<SyncOp> ops = stores.hub->allPending();
    switch (kind(index)) {
    case Kind::noteCreate:
        return holds(ops, SyncOp::NoteCreate{id("note", index)});
    case Kind::noteTitle: {
        const int j = target(Kind::noteCreate, index);
        // With no target there was nothing to keep, so the change counts as present; otherwise a
        // restarted run would wait for an op that apply never queues.
        return j < 0 || holdsTitle<SyncOp::NotePatch>(ops, id("note", j), noteTitle(index));
    }
    case Kind::taskCreate:
        return holds(ops, SyncOp::TaskCreate{id("task", index), encodeFields(taskFields(name("task-", index), m_listID))});
    case Kind::taskTitle: {
        const int j = target(Kind::taskCreate, index);
        return j < 0 || holdsTitle<SyncOp::TaskPatch>(ops, id("task", j), taskTitle(index));
    }
    case Kind::categoryCreate:
        return holds(ops, SyncOp::NoteCategoryCreate{id("category", index), name("category-", index)});
    case Kind::listCreate:
        return holds(ops, SyncOp::TaskListCreate{-(index + 1), id("list", index), name("list-", index), QString::fromUtf8("list"), std::nullopt});
    case Kind::noteBody: {
        const int j = target(Kind::noteCreate, index);
        return j < 0 || stores.saves->newestContent(SaveHub::Kind::note, id("note", j)) == body(index);
    }
    case Kind::meetingTitle:
        return holds(ops, meetingChange(index));
    }
    return false;
}

QCoro::Task<> SyncScript::drainAll(Stores &stores)
{
    // A plain stand-in of the drain: one op at a time, oldest first, head removed after its answer.
    OpHub &hub = *stores.hub;
    const ServerClient client;
    // Puts deferred ops back into the one queue before clearing the deferred list. In the opposite
    // order they would be gone before they could be collected.
    hub.setQueue(hub.allPending());
    hub.setDeferred({});
    while (!hub.queue().empty()) {
        // A copy, not a reference: the typed pointers below point into it and are used across the
        // awaits, while the hub's own queue may be replaced.
        const SyncOp head = hub.queue().front();
        std::vector<SyncOp> rest(hub.queue().begin() + 1, hub.queue().end());
        if (const auto *c = head.as<SyncOp::NoteCreate>()) {
            co_await client.createNote(c->id);
        } else if (const auto *c = head.as<SyncOp::NotePatch>()) {
            co_await client.patchNote(c->id, decodeFields(c->fields), std::nullopt);
        } else if (const auto *c = head.as<SyncOp::TaskCreate>()) {
            const OpFields f = decodeFields(c->fields);
            co_await client.createTask(QString::fromStdString(f["title"].get<std::string>()), f["list_id"].get<std::int64_t>(),
                                       std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                       c->id, std::nullopt, std::nullopt);
        } else if (const auto *c = head.as<SyncOp::TaskPatch>()) {
            co_await client.patchTask(c->id, decodeFields(c->fields), std::nullopt);
        } else if (const auto *c = head.as<SyncOp::NoteCategoryCreate>()) {
            co_await client.createNoteCategory(c->id, c->name);
        } else if (const auto *c = head.as<SyncOp::TaskListCreate>()) {
            const TaskListOut list = co_await client.createTaskList(c->name, c->icon, c->color, c->clientKey);
            // Later ops may still name the list by its temporary id. They are rewritten before the
            // queue is stored, so that a task meant for list -6 is sent with the real id.
            rest = SyncOp::remapTaskList(rest, c->tempID, list.id);
        } else if (const auto *c = head.as<SyncOp::MeetingChange>()) {
            co_await client.sendMeetingChange(c->id, c->fields);
        }
        // The head leaves the queue only after its request succeeded. If the request throws, this
        // line is not reached and the op is still first in line for the next drain.
        hub.setQueue(std::move(rest));
        if (!hub.persist())
            throw std::runtime_error("the outbox could not be written");
    }
    // Bodies go last because they belong to notes whose creates were in the queue just emptied.
    stores.saves->flushAll();
    // Waits while running the event loop, which the saves need in order to progress, and gives up
    // after 60 s.
    if (!QTest::qWaitFor([&] { return stores.saves->pendingIDs(SaveHub::Kind::note).isEmpty(); }, 60000))
        throw std::runtime_error("the saved bodies did not go out");
}

QCoro::Task<> SyncScript::drainThroughDispatcher(Stores &stores)
{
    // The dispatcher is kept in the stores, so a second drain reuses it instead of attaching
    // another one to the same hub.
    if (!stores.dispatch)
        stores.dispatch = std::make_unique<OpHubDispatch>(*stores.hub);
    OpHub &hub = *stores.hub;
    QElapsedTimer clock;
    clock.start();
    // A running pass also keeps the loop going, so an empty queue alone does not end it while the
    // last answer is being handled. The limit is 240 s for the whole drain, not for one op.
    while ((!hub.queue().empty() || !hub.deferred().empty() || hub.draining()) && clock.elapsed() < 240000) {
        if (!hub.draining())
            stores.dispatch->dispatcher().retryNow();
        co_await QCoro::sleepFor(std::chrono::milliseconds(20));
    }
    if (!hub.queue().empty() || !hub.deferred().empty())
        throw std::runtime_error("the drain did not empty the outbox");
    stores.saves->flushAll();
    if (!QTest::qWaitFor([&] { return stores.saves->pendingIDs(SaveHub::Kind::note).isEmpty(); }, 60000))
        throw std::runtime_error("note bodies were not saved");
}

// First replays the accepted marks into the expected end state, then reads the service.
// Differences are collected rather than thrown, but a failed request outside the note loop ends
// the check with its exception.
QCoro::Task<QStringList> SyncScript::check() const
{
    QStringList problems;
    const ServerClient client;
    std::map<QString, QString> noteTitles, noteBodies, taskTitles;
    std::set<QString> notes, tasks;
    int lists = 0;
    std::set<QString> categories;
    // Ascending order matters: a later accepted title or body overwrites the earlier one in the
    // maps, just as the last edit should win on the service.
    for (int i = 0; i < m_total; ++i) {
        if (!accepted(i))
            continue;
        switch (kind(i)) {
        case Kind::noteCreate:
            notes.insert(id("note", i));
            noteTitles[id("note", i)] = QString();
            break;
        case Kind::noteTitle:
            if (const int j = target(Kind::noteCreate, i); j >= 0)
                noteTitles[id("note", j)] = noteTitle(i);
            break;
        case Kind::taskCreate:
            tasks.insert(id("task", i));
            taskTitles[id("task", i)] = name("task-", i);
            break;
        case Kind::taskTitle:
            if (const int j = target(Kind::taskCreate, i); j >= 0)
                taskTitles[id("task", j)] = taskTitle(i);
            break;
        case Kind::categoryCreate:
            categories.insert(name("category-", i));
            break;
        case Kind::listCreate:
            ++lists;
            break;
        case Kind::noteBody:
            if (const int j = target(Kind::noteCreate, i); j >= 0)
                noteBodies[id("note", j)] = body(i);
            break;
        // Nothing to collect here, since meetingTitleBefore finds the last accepted rename by
        // itself.
        case Kind::meetingTitle:
            break;
        }
    }
    const QString meetingTitle = (co_await client.fetchStatus(meetingID())).title;
    if (meetingTitle != meetingTitleBefore(m_total))
        problems << QString::fromUtf8("the meeting has title '%1', expected '%2'").arg(meetingTitle, meetingTitleBefore(m_total));
    // Refused creates are looked up too, to catch a note that reached the service although its
    // change was reported as failed. For those, a ServerError is the expected result.
    for (int i = 0; i < m_total; ++i) {
        if (kind(i) != Kind::noteCreate)
            continue;
        const QString note = id("note", i);
        try {
            const NoteOut got = co_await client.fetchNote(note);
            if (!notes.count(note)) {
                problems << QString::fromUtf8("note %1 was not accepted but exists").arg(i);
                continue;
            }
            // The title is compared only for notes without an accepted body. Once a body was
            // accepted, the body alone decides.
            if (got.title != noteTitles[note] && !noteBodies.count(note))
                problems << QString::fromUtf8("note %1 has title '%2', expected '%3'").arg(i).arg(got.title, noteTitles[note]);
            if (noteBodies.count(note) && got.bodyMD != noteBodies[note])
                problems << QString::fromUtf8("note %1 has body '%2', expected '%3'").arg(i).arg(got.bodyMD.value_or(QString()), noteBodies[note]);
        } catch (const ServerError &error) {
            if (notes.count(note))
                problems << QString::fromUtf8("note %1 is missing (%2)").arg(i).arg(error.status());
        }
    }
    const auto serviceTasks = co_await client.listTasks(QString::number(m_listID), std::nullopt, std::nullopt, std::nullopt, false);
    std::map<QString, int> seen;
    for (const TaskOut &task : serviceTasks) {
        if (!task.title.startsWith(m_prefix))
            continue;
        // Counts copies by id, so that the loop over accepted tasks can tell a lost task (0) from
        // one listed twice (2).
        ++seen[task.id];
        if (!tasks.count(task.id))
            problems << QString::fromUtf8("task %1 was not accepted but exists").arg(task.id);
        else if (task.title != taskTitles[task.id])
            problems << QString::fromUtf8("task %1 has title '%2', expected '%3'").arg(task.id, task.title, taskTitles[task.id]);
    }
    for (const QString &task : tasks) {
        if (seen[task] != 1)
            problems << QString::fromUtf8("task %1 is there %2 times").arg(task).arg(seen[task]);
    }
    // The service assigns list ids, so lists are matched by name prefix and compared by number. A
    // create that was sent twice shows up as one list too many.
    int serviceLists = 0;
    for (const TaskListOut &list : co_await client.listTaskLists()) {
        if (list.name.startsWith(m_prefix + QString::fromUtf8("list-")))
            ++serviceLists;
    }
    if (serviceLists != lists)
        problems << QString::fromUtf8("%1 task lists on the service, %2 accepted").arg(serviceLists).arg(lists);
    // A multiset keeps repeated names, so a category created twice differs from the expected set.
    // The message prints only the sizes, which can be equal when the names differ.
    std::multiset<QString> serviceCategories;
    for (const NoteCategoryOut &category : co_await client.listNoteCategories()) {
        if (category.name.startsWith(m_prefix))
            serviceCategories.insert(category.name);
    }
    if (serviceCategories != std::multiset<QString>(categories.begin(), categories.end()))
        problems << QString::fromUtf8("%1 note categories on the service, %2 accepted").arg(serviceCategories.size()).arg(categories.size());
    co_return problems;
}

} // namespace ostrel::test
