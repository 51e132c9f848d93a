// The hub's side of the fold: pending ops over fresh reads, one new op into the cached entries.

#include "OstrelKit/Sync/OpFold.h"
#include "OstrelKit/Sync/OpHub.h"

namespace ostrel {

namespace {

using Json = OpFold::Json;

Json parse(const QByteArray &bytes)
{
    Json value = Json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
    if (value.is_discarded() || !(value.is_object() || value.is_array()))
        return Json(Json::value_t::discarded);
    return value;
}

std::optional<QByteArray> serialise(const Json &value)
{
    try {
        return QByteArray::fromStdString(value.dump());
    } catch (const nlohmann::json::exception &) {
        return std::nullopt;
    }
}

// A created task whose fields lack its times, stamped now: the writer thread folds it in later.
SyncOp::TaskCreate stampedNow(const SyncOp::TaskCreate &create, Json &fields)
{
    bool stamped = false;
    for (const char *key : {"created_at", "updated_at"}) {
        const auto it = fields.find(key);
        if (it == fields.end() || !it->is_string()) {
            fields[key] = OpFold::nowStamp();
            stamped = true;
        }
    }
    return stamped ? SyncOp::TaskCreate{create.id, encodeFields(fields)} : create;
}

} // namespace

QByteArray OpHub::foldPending(const QByteArray &json, ReadCache::Kind kind, const QString &id)
{
    // Nothing pending (the usual case right after a sign-in): a long answer is handed on as it
    // came, without a walk over every row. Only today's list is rebuilt whatever is pending.
    const bool today = kind == ReadCache::Kind::tasks && id == QLatin1String("today");
    if (m_deferred.empty() && m_queue.empty() && !today)
        return json;
    if (kind == ReadCache::Kind::tasks) {
        if (auto folded = OpFold::foldTaskRows(json, id, {&m_deferred, &m_queue}))
            return *std::move(folded);
    }
    Json value = parse(json);
    if (value.is_discarded())
        return json;
    const QString kindName = ReadCache::rawValue(kind);
    bool changed = false;
    for (const auto *list : {&m_deferred, &m_queue}) {
        for (const SyncOp &op : *list)
            changed = OpFold::fold(op, kindName, id, value, false, *m_foldStore) || changed;
    }
    if (today && isListOfObjects(value)) {
        Json rebuilt = rebuildTodayRows(value, {});
        if (rebuilt != value) {
            value = std::move(rebuilt);
            changed = true;
        }
    }
    if (!changed)
        return json;
    return serialise(value).value_or(json);
}

void OpHub::applyLocally(const SyncOp &op)
{
    ReadCache *cache = readCache();
    if (!cache)
        return;
    if (const auto *c = op.as<SyncOp::TaskListCreate>())
        cache->write("[]", ReadCache::Kind::tasks, QString::number(c->tempID));
    // A new task changes only the lists it shows in, and a long one takes it without being parsed
    // whole: a quick add on a large account waits for neither.
    const auto *create = op.as<SyncOp::TaskCreate>();
    Json createFields = create ? OpFold::fieldsObject(create->fields) : Json();
    const std::vector<SyncOp> createOnly = create ? std::vector<SyncOp>{stampedNow(*create, createFields)} : std::vector<SyncOp>{};
    for (const auto &[kindName, key] : OpFold::targets(op, *m_foldStore)) {
        const auto kind = ReadCache::kindFromRawValue(kindName);
        if (!kind)
            continue;
        cache = readCache();
        // The change itself is in the outbox, flushed, and the task page folds the outbox into
        // every cached task list it reads: a list's copy here is replaced whole but not flushed (a
        // 10,000-task list's flush held the quick-added row for tens of milliseconds). The lists'
        // counts are the service's again with its next answer; their flush waited for the disk
        // on every quick add.
        const WriteDurability durability = *kind == ReadCache::Kind::tasks || *kind == ReadCache::Kind::taskLists
            ? WriteDurability::deferred
            : WriteDurability::synced;
        if (create && *kind == ReadCache::Kind::tasks) {
            if (!OpFold::createdTaskBelongs(createFields, key))
                continue;
            // Read, folded and written on the cache's writer thread: the row shows from the
            // outbox meanwhile, and every read of this list here waits for the write.
            cache->editInBackground(*kind, key, [createOnly, createFields, list = key, id = create->id](const QByteArray &bytes) {
                if (auto folded = OpFold::foldTaskRows(bytes, list, {&createOnly}))
                    return folded;
                Json value = parse(bytes);
                if (!OpFold::insertRow(OpFold::applyTaskFields(createFields, id), value, OpFold::createdTaskPlacement(createFields)))
                    return std::optional<QByteArray>();
                return serialise(value);
            }, durability);
            continue;
        }
        // Folds a change into this entry on the cache's writer thread, other entries read from `store`.
        const auto foldInBackground = [cache, k = *kind, name = kindName, list = key, durability](SyncOp change, OpFoldStore store) {
            cache->editInBackground(k, list, [change = std::move(change), name, list, store = std::move(store)](const QByteArray &bytes) {
                Json value = parse(bytes);
                if (value.is_discarded() || !OpFold::fold(change, name, list, value, true, store))
                    return std::optional<QByteArray>();
                return serialise(value);
            }, durability);
        };
        if (create && *kind == ReadCache::Kind::taskLists) {
            // A short file, but its rename over the old one waited for the disk here (hundreds of
            // milliseconds on a busy one) before the row showed. The count reads no other entry,
            // so the writer thread folds it with an empty store.
            foldInBackground(createOnly.front(), OpFoldStore());
            continue;
        }
        if (op.is<SyncOp::TaskPatch>() && *kind == ReadCache::Kind::taskLists) {
            // The counts read the task as it was from the cached lists: the writer thread stores
            // this edit before the lists' own, so their files still hold it.
            foldInBackground(op, OpFoldStore::inFolder(cache->directory()));
            continue;
        }
        if (op.is<SyncOp::TaskPatch>() && *kind == ReadCache::Kind::tasks) {
            // A completed task's check waited here for every cached list holding it to be parsed
            // and written; a patch of a task row reads no other entry.
            foldInBackground(op, OpFoldStore());
            continue;
        }
        if (*kind == ReadCache::Kind::noteCategories && !cache->data(*kind, key))
            cache->write("[]", *kind, key);
        const bool createsEntry = (op.is<SyncOp::NoteCreate>() && *kind == ReadCache::Kind::note
                                   && key == op.as<SyncOp::NoteCreate>()->id)
                                  || (op.is<SyncOp::PreparationCreate>() && *kind == ReadCache::Kind::preparation
                                      && key == op.as<SyncOp::PreparationCreate>()->occurrenceID);
        const auto bytes = cache->data(*kind, key);
        Json value = bytes ? parse(*bytes) : Json(Json::value_t::discarded);
        if (value.is_discarded()) {
            if (!createsEntry)
                continue;
            value = Json::object();
        }
        if (!OpFold::fold(op, kindName, key, value, true, *m_foldStore))
            continue;
        if (const auto out = serialise(value))
            cache->write(*out, *kind, key, durability);
    }
    if (const auto *c = op.as<SyncOp::TaskPatch>()) {
        const Json fields = OpFold::fieldsObject(c->fields);
        const auto done = fields.find("done");
        if (done != fields.end() && done->is_boolean())
            invalidateTaskPlanning({c->id});
    }
}

void OpHub::invalidateTaskPlanning(const QSet<QString> &taskIDs)
{
    ReadCache *cache = readCache();
    // Parsed, pruned and written on the cache's writer thread, after this op's own edits: a
    // completed task's check waited here for today's list. Every read of the list adds the
    // planned tasks it lacks, so only the removals are stored.
    if (cache && m_todayPruner) {
        if (TodayRows prune = m_todayPruner(taskIDs)) {
            cache->editInBackground(ReadCache::Kind::tasks, QStringLiteral("today"), [prune = std::move(prune)](const QByteArray &bytes) {
                const Json rows = parse(bytes);
                if (!isListOfObjects(rows))
                    return std::optional<QByteArray>();
                Json pruned = prune(rows);
                if (pruned == rows)
                    return std::optional<QByteArray>();
                return serialise(pruned);
            });
        }
    }
    bumpWorkSessionRevision();
    if (cache) {
        for (const QString &key : cache->ids(ReadCache::Kind::workSessionRange))
            cache->remove(ReadCache::Kind::workSessionRange, key);
    }
}

} // namespace ostrel
