/*
 * Sends list and tag edits through the write port, then brings the read model in line with the
 * answer. The writing coroutines return early when the port lacks the function they need, and hold
 * a QPointer to this object, since it can be destroyed while they wait. Creating, renaming or
 * deleting a list patches the lists in memory first and then reads them again, while saveList
 * relies on the reading alone. Tag changes take one turn at a time behind m_changingTag and also
 * rewrite the loaded tasks. The rename markers and the editor draft are plain state, announced
 * through changed().
 */
#include "Ostrel/Tasks/TaskListEditing.h"

#include "OstrelKit/Base/Cancellation.h"
#include "OstrelKit/Server/ServerError.h"
#include "OstrelKit/Support/FriendlyError.h"
#include "OstrelKit/Tasks/TaskTagName.h"

#include <QtCore/QPointer>

#include <algorithm>

namespace ostrel {

TaskListEditing::TaskListEditing(TaskWritePort port, TaskReadModel &reads, Context context, QObject *parent)
    : QObject(parent), m_port(std::move(port)), m_reads(reads), m_context(std::move(context))
{
}

QCoro::Task<bool> TaskListEditing::createList(QString name)
{
    // A name of nothing but spaces becomes empty here and is turned down before any request; "
    // Home " is sent as "Home".
    name = name.trimmed();
    if (name.isEmpty() || !m_port.createList)
        co_return false;
    QPointer<TaskListEditing> self(this);
    try {
        const TaskListOut list = co_await m_port.createList(name, ListDraft().icon, std::nullopt);
        if (!self)
            co_return false;
        // The lists may have been read again during the wait and already hold the new one, so it
        // is appended only when its id is absent.
        if (std::none_of(m_reads.lists().begin(), m_reads.lists().end(), [&](const TaskListOut &l) { return l.id == list.id; })) {
            std::vector<TaskListOut> lists = m_reads.lists();
            lists.push_back(list);
            m_reads.setLists(std::move(lists));
        }
    } catch (const std::exception &error) {
        // A cancelled request is no failure to report.
        if (self && !FriendlyError::isCancellation(error))
            m_reads.setLoadError(FriendlyError::message(error));
        co_return false;
    }
    co_await m_reads.readLists(true);
    co_return true;
}

void TaskListEditing::beginNewList()
{
    setEditingList(ListDraft());
}

void TaskListEditing::editList(std::int64_t id)
{
    // An id that the reads do not hold leaves the editor as it is.
    const auto it = std::find_if(m_reads.lists().begin(), m_reads.lists().end(), [id](const TaskListOut &l) { return l.id == id; });
    if (it != m_reads.lists().end())
        setEditingList(ListDraft::forList(*it));
}

void TaskListEditing::setEditingList(std::optional<ListDraft> draft)
{
    if (m_editingList == draft)
        return;
    m_editingList = std::move(draft);
    Q_EMIT changed();
}

QCoro::Task<bool> TaskListEditing::saveList(ListDraft draft)
{
    // Once this object is gone its members, m_reads included, may not be touched, so the pointer
    // is tested after the wait and before either outcome is handled.
    QPointer<TaskListEditing> self(this);
    std::exception_ptr failure;
    try {
        if (!draft.id) {
            if (!m_port.createList)
                co_return false;
            co_await m_port.createList(draft.name, draft.icon, draft.color);
        } else {
            if (!m_port.patchList)
                co_return false;
            nlohmann::ordered_json fields = nlohmann::ordered_json::object();
            fields["name"] = draft.name.toStdString();
            fields["icon"] = draft.icon.toStdString();
            // A draft without a colour sends an explicit null instead of leaving the key out, so
            // the patch states all three fields every time.
            fields["color"] = draft.color ? nlohmann::ordered_json(draft.color->toStdString()) : nlohmann::ordered_json(nullptr);
            co_await m_port.patchList(*draft.id, std::move(fields));
        }
    } catch (...) {
        // Kept for after the try block, so that one test of self covers success and failure alike.
        failure = std::current_exception();
    }
    if (!self)
        co_return false;
    if (failure) {
        if (!FriendlyError::isCancellation(failure)) {
            m_reads.setLoadError(FriendlyError::message(failure));
            // The editor closed when Save was pressed: offer what was typed again.
            if (!m_editingList)
                setEditingList(std::move(draft));
        }
        co_return false;
    }
    co_await m_reads.readLists(true);
    co_return true;
}

QCoro::Task<> TaskListEditing::renameList(std::int64_t id, QString name)
{
    if (!m_port.renameList)
        co_return;
    QPointer<TaskListEditing> self(this);
    co_await m_port.renameList(id, name);
    if (!self)
        co_return;
    // Shown at once; the read below brings the service's own copy.
    std::vector<TaskListOut> lists = m_reads.lists();
    // The lists are copied after the wait, not before it, so changes that arrived meanwhile are
    // kept. An id no longer among them changes nothing.
    for (TaskListOut &list : lists) {
        if (list.id == id)
            list.name = name;
    }
    m_reads.setLists(std::move(lists));
    co_await m_reads.readLists(true);
}

void TaskListEditing::setRenamingTaskListID(std::optional<std::int64_t> id)
{
    if (m_renamingTaskListID == id)
        return;
    m_renamingTaskListID = id;
    Q_EMIT changed();
}

void TaskListEditing::setRenamingTag(std::optional<QString> tag)
{
    if (m_renamingTag == tag)
        return;
    m_renamingTag = std::move(tag);
    Q_EMIT changed();
}

bool TaskListEditing::renameSelectedEntry()
{
    const std::optional<TaskViewSelection> current = selection();
    // A row already in rename mode, tag or list, keeps it: the key is then reported as unused.
    if (m_renamingTag || m_renamingTaskListID || !current)
        return false;
    if (current->kind == TaskViewSelection::Kind::tag) {
        setRenamingTag(current->tag);
        return true;
    }
    // A selected list can be missing from the reads; it has no entry to rename, so the key is not
    // used up.
    if (current->kind == TaskViewSelection::Kind::list
        && std::any_of(m_reads.lists().begin(), m_reads.lists().end(), [&](const TaskListOut &l) { return l.id == current->listID; })) {
        setRenamingTaskListID(current->listID);
        return true;
    }
    return false;
}

QCoro::Task<bool> TaskListEditing::deleteList(std::int64_t id)
{
    if (!m_port.deleteList)
        co_return false;
    QPointer<TaskListEditing> self(this);
    try {
        co_await m_port.deleteList(id);
    } catch (const std::exception &error) {
        // A cancelled delete is no failure to report.
        if (self && !FriendlyError::isCancellation(error))
            m_reads.setLoadError(FriendlyError::message(error));
        co_return false;
    }
    if (!self)
        co_return false;
    // The selection moves to today before the list leaves the reads, so that it does not point at
    // a list that is no longer there.
    const std::optional<TaskViewSelection> current = selection();
    if (current && current->kind == TaskViewSelection::Kind::list && current->listID == id)
        select(TaskViewSelection::today());
    std::vector<TaskListOut> lists;
    for (const TaskListOut &list : m_reads.lists()) {
        if (list.id != id)
            lists.push_back(list);
    }
    m_reads.setLists(std::move(lists));
    co_await m_reads.readLists(true);
    co_return true;
}

// --- tags -----------------------------------------------------------------------------------

void TaskListEditing::setChangingTag(bool changing)
{
    if (m_changingTag == changing)
        return;
    m_changingTag = changing;
    Q_EMIT changed();
}

QCoro::Task<bool> TaskListEditing::changeTag(QString from, std::optional<QString> to)
{
    // Only one tag change runs at a time; a second call returns false without sending anything.
    if (m_changingTag || !m_port.changeTag)
        co_return false;
    // Stays empty when the tag is to be removed, which also skips the name checks below.
    std::optional<QString> normal;
    if (to) {
        normal = TaskTagName::validated(*to);
        if (*normal == from)
            co_return false;
        // The tag being renamed is left out of the check, so that a tag stored with capitals
        // can take its own lower-case form.
        auto taken = [&](const std::vector<TaskOut> &tasks) {
            for (const TaskOut &task : tasks) {
                for (const QString &tag : task.tags) {
                    if (tag != from && tag.toLower() == *normal)
                        return true;
                }
            }
            return false;
        };
        // The index and the shown rows are held separately, so a name counts as taken when either
        // has it. This throws before the busy flag is set, so there is nothing to undo.
        if (taken(m_reads.index()) || taken(m_reads.rows().get()))
            throw TaskTagName::ValidationError(TaskTagName::ValidationError::duplicate);
    }
    QPointer<TaskListEditing> self(this);
    setChangingTag(true);
    // Remembered to notice a change of outbox generation during the request. Without a counter the
    // 0 is never compared.
    const std::int64_t generation = m_reads.port().outboxGeneration ? m_reads.port().outboxGeneration() : 0;
    try {
        co_await m_port.changeTag(from, normal);
    } catch (const ServerError &error) {
        if (self)
            setChangingTag(false);
        // A conflict reported by the service becomes the same error as the local check above, so
        // callers handle a taken name in one way.
        if (error.kind() == ServerError::Kind::http && error.status() == 409)
            throw TaskTagName::ValidationError(TaskTagName::ValidationError::duplicate);
        throw;
    } catch (...) {
        if (self)
            setChangingTag(false);
        throw;
    }
    // The service has taken the change by now, hence true although nobody is left to show it.
    if (!self)
        co_return true;
    // When the generation moved during the wait, the answer is not applied to the tasks in memory:
    // the caller gets a cancellation and tagChanged is not sent.
    if (m_reads.port().outboxGeneration && m_reads.port().outboxGeneration() != generation) {
        setChangingTag(false);
        throw CancelledError();
    }
    Q_EMIT tagChanged(from, normal);
    // A slot connected to tagChanged may have destroyed this object, so it is tested again before
    // the reads are edited.
    if (!self)
        co_return true;
    for (TaskOut &task : m_reads.index().edit())
        task.tags = TaskTagName::renaming(from, normal, task.tags);
    for (TaskOut &task : m_reads.rows().edit())
        task.tags = TaskTagName::renaming(from, normal, task.tags);
    const std::optional<TaskViewSelection> current = selection();
    // A selection on the old tag follows it to the new name, or falls back to today when the tag
    // was removed.
    if (current && current->kind == TaskViewSelection::Kind::tag && current->tag == from)
        select(normal ? TaskViewSelection::forTag(*normal) : TaskViewSelection::today());
    Q_EMIT changed();
    // The tag stays marked as changing until both readings are done, so another change cannot
    // start on tasks that are still being replaced.
    co_await m_reads.readAllTasks();
    if (!self)
        co_return true;
    co_await m_reads.readRows(true);
    if (self)
        setChangingTag(false);
    co_return true;
}

} // namespace ostrel
