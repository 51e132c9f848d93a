#include "OstrelKit/Sync/SyncOp.h"

#include <array>

namespace ostrel {

namespace {

constexpr std::array<std::string_view, SyncOp::kKindCount> kCaseNames = {
    "invitationEmail", "contentImport", "calendarEvent", "workSession", "noteCategoryCreate", "noteCategoryChange",
    "noteCategorize", "preparationCreate", "meetingChange", "noteCreate", "notePatch", "noteArchive", "noteRestore",
    "noteDelete", "taskCreate", "taskPatch", "taskTagChange", "taskDelete", "taskReorder", "notePromote",
    "taskListCreate", "taskListPatch", "taskListDelete", "vocabTermCreate", "vocabTermPatch", "vocabTermDelete",
};

bool fieldsHold(const QByteArray &fields, const char *member)
{
    const OpFields map = decodeFields(fields);
    return map.contains(member);
}

// Merges the members of `newer` over those of `older`; none when the result cannot be written.
std::optional<QByteArray> mergedFields(const QByteArray &older, const QByteArray &newer)
{
    OpFields merged = decodeFields(older);
    const OpFields update = decodeFields(newer);
    for (const auto &[key, value] : update.items())
        merged[key] = value;
    try {
        return QByteArray::fromStdString(merged.dump());
    } catch (const nlohmann::json::exception &) {
        return std::nullopt;
    }
}

} // namespace

QByteArray encodeFields(const OpFields &fields)
{
    if (!fields.is_object())
        return QByteArrayLiteral("{}");
    try {
        return QByteArray::fromStdString(fields.dump());
    } catch (const nlohmann::json::exception &) {
        return QByteArrayLiteral("{}");
    }
}

OpFields decodeFields(const QByteArray &bytes)
{
    OpFields parsed = OpFields::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object())
        return OpFields::object();
    return parsed;
}

std::string_view SyncOp::caseName(Kind kind)
{
    return kCaseNames[std::size_t(kind)];
}

std::optional<SyncOp::Kind> SyncOp::kindFromCaseName(std::string_view name)
{
    for (std::size_t i = 0; i < kCaseNames.size(); ++i) {
        if (kCaseNames[i] == name)
            return Kind(i);
    }
    return std::nullopt;
}

const SyncOp::ImportMutation *SyncOp::importMutation() const
{
    const auto *c = as<ContentImport>();
    return c ? &c->mutation : nullptr;
}

const SyncOp::EventMutation *SyncOp::eventMutation() const
{
    const auto *c = as<CalendarEvent>();
    return c ? &c->mutation : nullptr;
}

const SyncOp::SessionMutation *SyncOp::sessionMutation() const
{
    const auto *c = as<WorkSession>();
    return c ? &c->mutation : nullptr;
}

std::optional<QString> SyncOp::vocabTermID() const
{
    if (const auto *c = as<VocabTermCreate>())
        return c->id;
    if (const auto *c = as<VocabTermPatch>())
        return c->id;
    if (const auto *c = as<VocabTermDelete>())
        return c->id;
    return std::nullopt;
}

QString SyncOp::logDescription() const
{
    // Identifiers and counts only: titles, bodies, tag names, addresses and codes stay out of logs.
    const QString name = QString::fromLatin1(caseName().data(), qsizetype(caseName().size()));
    auto with = [&](const QString &inner) { return name + QLatin1Char('(') + inner + QLatin1Char(')'); };
    auto idOnly = [&](const QString &id) { return with(QStringLiteral("id: ") + id); };
    return std::visit(
        [&](const auto &c) -> QString {
            using C = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<C, InvitationEmail>)
                return with(QStringLiteral("requestID: ") + c.requestID);
            else if constexpr (std::is_same_v<C, ContentImport>)
                return with(c.mutation.operationID);
            else if constexpr (std::is_same_v<C, CalendarEvent>)
                return with(QStringLiteral("operationID: ") + c.mutation.operationID);
            else if constexpr (std::is_same_v<C, WorkSession>)
                return with(QStringLiteral("id: %1, operationID: %2").arg(c.mutation.id, c.mutation.operationID));
            else if constexpr (std::is_same_v<C, NoteCategorize>)
                return with(QStringLiteral("noteID: %1, categoryID: %2, included: %3")
                                .arg(c.noteID, c.categoryID, c.included ? QStringLiteral("true") : QStringLiteral("false")));
            else if constexpr (std::is_same_v<C, PreparationCreate>)
                return with(QStringLiteral("id: %1, occurrenceID: %2").arg(c.id, c.occurrenceID));
            else if constexpr (std::is_same_v<C, NoteArchive>)
                return with(QStringLiteral("id: %1, archived: %2").arg(c.id, c.archived ? QStringLiteral("true") : QStringLiteral("false")));
            else if constexpr (std::is_same_v<C, NoteDelete>)
                return with(QStringLiteral("id: %1, permanent: %2").arg(c.id, c.permanent ? QStringLiteral("true") : QStringLiteral("false")));
            else if constexpr (std::is_same_v<C, TaskTagChange>)
                return with(c.to ? QStringLiteral("rename") : QStringLiteral("remove"));
            else if constexpr (std::is_same_v<C, TaskReorder>)
                return with(QStringLiteral("count: %1, today: %2").arg(c.ids.size()).arg(c.today ? QStringLiteral("true") : QStringLiteral("false")));
            else if constexpr (std::is_same_v<C, NotePromote>)
                return with(QStringLiteral("noteID: %1, titles: %2").arg(c.noteID).arg(c.titles.size()));
            else if constexpr (std::is_same_v<C, TaskListCreate>)
                return with(QStringLiteral("tempID: %1").arg(c.tempID));
            else if constexpr (std::is_same_v<C, TaskListPatch> || std::is_same_v<C, TaskListDelete>)
                return with(QStringLiteral("id: %1").arg(c.id));
            else
                return idOnly(c.id);
        },
        m_payload);
}

std::optional<QByteArray> SyncOp::remapListID(const QByteArray &fields, std::int64_t from, std::int64_t to)
{
    OpFields parsed = OpFields::parse(fields.constData(), fields.constData() + fields.size(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object())
        return std::nullopt;
    const auto it = parsed.find("list_id");
    if (it == parsed.end() || !it->is_number_integer() || it->get<std::int64_t>() != from)
        return std::nullopt;
    *it = to;
    try {
        return QByteArray::fromStdString(parsed.dump());
    } catch (const nlohmann::json::exception &) {
        return std::nullopt;
    }
}

std::vector<SyncOp> SyncOp::remapTaskList(const std::vector<SyncOp> &ops, std::int64_t from, std::int64_t to)
{
    if (from == to)
        return ops;
    std::vector<SyncOp> out;
    out.reserve(ops.size());
    for (const SyncOp &op : ops) {
        if (const auto *c = op.as<TaskCreate>()) {
            const auto fields = remapListID(c->fields, from, to);
            out.push_back(fields ? SyncOp(TaskCreate{c->id, *fields}) : op);
        } else if (const auto *c = op.as<TaskPatch>()) {
            const auto fields = remapListID(c->fields, from, to);
            out.push_back(fields ? SyncOp(TaskPatch{c->id, *fields}) : op);
        } else if (const auto *c = op.as<TaskListPatch>(); c && c->id == from) {
            out.push_back(TaskListPatch{to, c->fields});
        } else if (const auto *c = op.as<TaskListDelete>(); c && c->id == from) {
            out.push_back(TaskListDelete{to});
        } else {
            out.push_back(op);
        }
    }
    return out;
}

std::vector<SyncOp> SyncOp::remapCategory(const std::vector<SyncOp> &ops, const QString &from, const QString &to,
                                          const QString &key)
{
    std::vector<SyncOp> out;
    out.reserve(ops.size());
    for (const SyncOp &op : ops) {
        if (const auto *c = op.as<NoteCategorize>(); c && c->categoryID == from)
            out.push_back(NoteCategorize{c->noteID, to, key, c->included});
        else if (const auto *c = op.as<NoteCategoryChange>(); c && c->id == from)
            out.push_back(NoteCategoryChange{to, c->fields});
        else
            out.push_back(op);
    }
    return out;
}

std::vector<SyncOp> SyncOp::prunePromotions(const std::vector<SyncOp> &ops, const QString &noteID,
                                            const QSet<QString> &titles, bool keepHead)
{
    std::vector<SyncOp> out;
    out.reserve(ops.size());
    for (std::size_t i = 0; i < ops.size(); ++i) {
        const auto *c = ops[i].as<NotePromote>();
        if (!c || c->noteID != noteID || (keepHead && i == 0)) {
            out.push_back(ops[i]);
            continue;
        }
        QStringList remaining;
        for (const QString &title : c->titles) {
            if (!titles.contains(title))
                remaining.append(title);
        }
        if (remaining.isEmpty())
            continue;
        if (remaining.size() == c->titles.size())
            out.push_back(ops[i]);
        else
            out.push_back(NotePromote{c->noteID, remaining, c->listID});
    }
    return out;
}

SyncOp::CoalesceResult SyncOp::coalesce(const SyncOp &op, const std::vector<SyncOp> &pending, bool headInFlight)
{
    CoalesceResult result{pending, std::nullopt, {}};
    const Merge merge = coalesceInto(result.queue, op, headInFlight);
    result.forgetNoteID = merge.forgetNoteID;
    result.forgetTaskIDs = merge.forgetTaskIDs;
    return result;
}

SyncOp::Merge SyncOp::coalesceInto(std::vector<SyncOp> &queue, const SyncOp &op, bool headInFlight)
{
    // Most changes append or replace the last op: done in place, so a long queue is not copied.
    const std::vector<SyncOp> &pending = queue;
    auto appended = [&] {
        queue.push_back(op);
        return Merge{Merge::Change::appended, true, std::nullopt, {}};
    };
    auto isProtected = [&](std::size_t index) { return headInFlight && index == 0; };
    // A merge needs a last op that is not the op being sent.
    const bool lastIsFree = !pending.empty() && !isProtected(pending.size() - 1);
    auto replaceLast = [&](SyncOp replacement) {
        const bool changed = !(queue.back() == replacement);
        queue.back() = std::move(replacement);
        return Merge{Merge::Change::replacedLast, changed, std::nullopt, {}};
    };
    // The deletes rebuild the list: `kept` becomes the queue.
    auto rebuilt = [&](std::vector<SyncOp> kept, std::optional<QString> forgetNoteID, QStringList forgetTaskIDs) {
        const bool changed = kept != queue;
        queue = std::move(kept);
        return Merge{Merge::Change::rebuilt, changed, std::move(forgetNoteID), std::move(forgetTaskIDs)};
    };
    // Patches of the same record: the newer members win over the older ones.
    auto mergePatch = [&]<typename Case>(const Case &newer) -> Merge {
        if (!lastIsFree)
            return appended();
        const auto *last = pending.back().as<Case>();
        if (!last || last->id != newer.id)
            return appended();
        if constexpr (std::is_same_v<Case, TaskPatch>) {
            if (fieldsHold(last->fields, "completion_at") || fieldsHold(last->fields, "undo_completion_at"))
                return appended();
        }
        const auto merged = mergedFields(last->fields, newer.fields);
        if (!merged)
            return appended();
        return replaceLast(Case{newer.id, *merged});
    };

    switch (op.kind()) {
    case Kind::notePatch:
        return mergePatch(*op.as<NotePatch>());
    case Kind::taskPatch: {
        const auto &patch = *op.as<TaskPatch>();
        // A completion (or its undo) is its own step on the service: never folded into a neighbour.
        if (fieldsHold(patch.fields, "completion_at") || fieldsHold(patch.fields, "undo_completion_at"))
            return appended();
        return mergePatch(patch);
    }
    case Kind::taskListPatch: {
        const auto &patch = *op.as<TaskListPatch>();
        if (!lastIsFree)
            return appended();
        const auto *last = pending.back().as<TaskListPatch>();
        if (!last || last->id != patch.id)
            return appended();
        const auto merged = mergedFields(last->fields, patch.fields);
        return merged ? replaceLast(TaskListPatch{patch.id, *merged}) : appended();
    }
    case Kind::vocabTermPatch:
        return mergePatch(*op.as<VocabTermPatch>());
    case Kind::taskReorder: {
        const auto &reorder = *op.as<TaskReorder>();
        if (lastIsFree) {
            if (const auto *last = pending.back().as<TaskReorder>(); last && last->today == reorder.today)
                return replaceLast(op);
        }
        return appended();
    }
    case Kind::notePromote: {
        const auto &promote = *op.as<NotePromote>();
        if (!lastIsFree)
            return appended();
        const auto *last = pending.back().as<NotePromote>();
        if (!last || last->noteID != promote.noteID || last->listID != promote.listID)
            return appended();
        QStringList titles = last->titles;
        for (const QString &title : promote.titles) {
            if (!titles.contains(title))
                titles.append(title);
        }
        return replaceLast(NotePromote{promote.noteID, titles, promote.listID});
    }
    case Kind::noteDelete: {
        const QString &id = op.as<NoteDelete>()->id;
        std::vector<SyncOp> kept;
        bool droppedCreate = false;
        for (std::size_t i = 0; i < pending.size(); ++i) {
            const SyncOp &old = pending[i];
            std::optional<QString> noteID;
            if (const auto *c = old.as<NoteCategorize>())
                noteID = c->noteID;
            else if (const auto *c = old.as<NoteCreate>())
                noteID = c->id;
            else if (const auto *c = old.as<NotePatch>())
                noteID = c->id;
            else if (const auto *c = old.as<NoteArchive>())
                noteID = c->id;
            else if (const auto *c = old.as<NoteRestore>())
                noteID = c->id;
            else if (const auto *c = old.as<NotePromote>())
                noteID = c->noteID;
            if (noteID == id && !isProtected(i)) {
                droppedCreate = droppedCreate || old.is<NoteCreate>();
                continue;
            }
            kept.push_back(old);
        }
        // A note that never reached the service needs no delete.
        if (!droppedCreate)
            kept.push_back(op);
        return rebuilt(std::move(kept), id, {});
    }
    case Kind::taskDelete: {
        const QString &id = op.as<TaskDelete>()->id;
        std::vector<SyncOp> kept;
        bool droppedCreate = false;
        for (std::size_t i = 0; i < pending.size(); ++i) {
            const SyncOp &old = pending[i];
            const auto *create = old.as<TaskCreate>();
            const auto *patch = old.as<TaskPatch>();
            if (((create && create->id == id) || (patch && patch->id == id)) && !isProtected(i)) {
                droppedCreate = droppedCreate || create;
                continue;
            }
            if (const auto *reorder = old.as<TaskReorder>(); reorder && reorder->ids.contains(id)) {
                QStringList ids = reorder->ids;
                ids.removeAll(id);
                if (!ids.isEmpty())
                    kept.push_back(TaskReorder{ids, reorder->today});
                continue;
            }
            kept.push_back(old);
        }
        if (!droppedCreate)
            kept.push_back(op);
        return rebuilt(std::move(kept), std::nullopt, {id});
    }
    case Kind::taskListDelete: {
        const std::int64_t id = op.as<TaskListDelete>()->id;
        std::vector<SyncOp> kept;
        bool droppedCreate = false;
        for (std::size_t i = 0; i < pending.size(); ++i) {
            const SyncOp &old = pending[i];
            const auto *create = old.as<TaskListCreate>();
            const auto *patch = old.as<TaskListPatch>();
            if (((create && create->tempID == id) || (patch && patch->id == id)) && !isProtected(i)) {
                droppedCreate = droppedCreate || create;
                continue;
            }
            kept.push_back(old);
        }
        std::vector<SyncOp> remaining;
        QStringList forgetTaskIDs;
        for (std::size_t i = 0; i < kept.size(); ++i) {
            if (const auto *create = kept[i].as<TaskCreate>()) {
                const OpFields fields = decodeFields(create->fields);
                const auto it = fields.find("list_id");
                if (it != fields.end() && it->is_number_integer() && it->get<std::int64_t>() == id) {
                    forgetTaskIDs.append(create->id);
                    // The head keeps going out, but the list itself will be deleted.
                    if (!(headInFlight && i == 0))
                        continue;
                }
            }
            remaining.push_back(kept[i]);
        }
        if (!(droppedCreate && id < 0))
            remaining.push_back(op);
        return rebuilt(std::move(remaining), std::nullopt, std::move(forgetTaskIDs));
    }
    case Kind::vocabTermDelete: {
        const QString &id = op.as<VocabTermDelete>()->id;
        std::vector<SyncOp> kept;
        bool droppedCreate = false;
        for (std::size_t i = 0; i < pending.size(); ++i) {
            const SyncOp &old = pending[i];
            const auto *create = old.as<VocabTermCreate>();
            const auto *patch = old.as<VocabTermPatch>();
            if (((create && create->id == id) || (patch && patch->id == id)) && !isProtected(i)) {
                droppedCreate = droppedCreate || create;
                continue;
            }
            kept.push_back(old);
        }
        if (!droppedCreate)
            kept.push_back(op);
        return rebuilt(std::move(kept), std::nullopt, {});
    }
    default:
        return appended();
    }
}

} // namespace ostrel
