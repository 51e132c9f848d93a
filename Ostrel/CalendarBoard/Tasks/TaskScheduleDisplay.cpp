/*
 * Keeps the latest edit of each schedule field per task and writes it over lists that may be older
 * than the edit. record stores a patch under a new revision; readMark notes which edits a starting
 * read could miss, and applied uses that mark when the list arrives. A patch ends in settle, which
 * keeps its values for reads already under way, or in rollback, whose keys tell restore which
 * fields to put back.
 */
#include "Ostrel/CalendarBoard/Tasks/TaskScheduleDisplay.h"

#include "OstrelKit/Models/APIDate.h"
#include "OstrelKit/Tasks/TaskListOrdering.h"

namespace ostrel {

namespace {

// Two levels of optional: the outer one is empty when the patch does not set the field (key
// absent, wrong type or unreadable date), the inner one when a null clears it. Mixing them up
// would turn an untouched date into a cleared one.
std::optional<TaskScheduleDisplay::DateEdit> dateEdit(const OpFields &fields, const char *key)
{
    const auto it = fields.find(key);
    if (it == fields.end())
        return std::nullopt;
    if (it->is_null())
        return TaskScheduleDisplay::DateEdit{};
    if (!it->is_string())
        return std::nullopt;
    const std::optional<Date> date = APIDate::parse(std::string_view(it->get_ref<const std::string &>()));
    if (!date)
        return std::nullopt;
    return TaskScheduleDisplay::DateEdit{*date};
}

template <typename T> bool applies(const std::optional<TaskScheduleDisplay::Field<T>> &field,
                                   const std::optional<TaskScheduleDisplay::ReadMark> &mark)
{
    if (!field)
        return false;
    if (field->pending)
        return true;
    // Decides whether the read could have missed a settled edit. For a mark of revision 5 with 4
    // pending, edit 6 applies (made after the read began) and edit 4 applies (still on its way
    // then), while edits 3 and 5 do not, as the list should hold them. Without a mark only pending
    // edits apply.
    return mark && (field->revision > mark->revision || mark->pending.contains(field->revision));
}

// Templates, not generic lambdas: Clang 14 refuses a generic lambda's second call with one type here.
template <typename Field> void settleScheduleField(std::optional<Field> &field, std::int64_t revision)
{
    // A newer edit of the same field carries a higher revision and must stay pending when the
    // older patch settles.
    if (field && field->revision == revision)
        field->pending = false;
}

template <typename Field>
void dropScheduleField(std::optional<Field> &field, std::int64_t revision, const QString &key, QSet<QString> &keys)
{
    // A field that a newer patch has since set is neither dropped nor reported, so the caller does
    // not put an old value over it.
    if (field && field->revision == revision) {
        field.reset();
        keys.insert(key);
    }
}

template <typename Field> void markPending(const std::optional<Field> &field, TaskScheduleDisplay::ReadMark &mark)
{
    if (field && field->pending)
        mark.pending.insert(field->revision);
}

} // namespace

std::optional<std::int64_t> TaskScheduleDisplay::record(const QString &taskID, const OpFields &fields, Date now)
{
    if (!fields.is_object())
        return std::nullopt;
    const std::optional<DateEdit> due = dateEdit(fields, "due_at");
    const std::optional<DateEdit> start = dateEdit(fields, "defer_until");
    std::optional<RuleEdit> recurrence;
    if (const auto it = fields.find("recurrence"); it != fields.end()) {
        if (it->is_null())
            recurrence = RuleEdit{};
        else if (it->is_string())
            recurrence = RuleEdit{QString::fromStdString(it->get<std::string>())};
    }
    std::optional<Completion> done;
    if (const auto it = fields.find("done"); it != fields.end() && it->is_boolean())
        done = Completion{it->get<bool>(), now};
    // Returns before the counter moves and before m_edits gets an entry for the task.
    if (!due && !start && !recurrence && !done)
        return std::nullopt;

    // All fields of one patch share a revision, and a later patch replaces only the fields it
    // names. If revision 1 sets due and start and revision 2 sets due, settle(1) touches only
    // start and rollback(1) returns only defer_until.
    const std::int64_t revision = ++m_revision;
    Edit &edit = m_edits[taskID];
    if (due)
        edit.due = Field<DateEdit>{*due, revision, true};
    if (start)
        edit.start = Field<DateEdit>{*start, revision, true};
    if (recurrence)
        edit.recurrence = Field<RuleEdit>{*recurrence, revision, true};
    if (done)
        edit.done = Field<Completion>{*done, revision, true};
    return revision;
}

TaskScheduleDisplay::ReadMark TaskScheduleDisplay::readMark() const
{
    // To be taken when a read starts, not when it lands: an edit settled in between has lost its
    // pending flag by then, and only the mark still tells that the read may have missed it.
    ReadMark mark{m_revision, {}};
    for (const Edit &edit : m_edits) {
        markPending(edit.due, mark);
        markPending(edit.start, mark);
        markPending(edit.recurrence, mark);
        markPending(edit.done, mark);
    }
    return mark;
}

std::vector<TaskOut> TaskScheduleDisplay::applied(std::vector<TaskOut> tasks, const std::optional<ReadMark> &since) const
{
    if (m_edits.isEmpty())
        return tasks;
    for (TaskOut &task : tasks) {
        const auto it = m_edits.constFind(task.id);
        if (it == m_edits.cend())
            continue;
        const Edit &edit = *it;
        if (applies(edit.due, since))
            task.dueAt = edit.due->value;
        if (applies(edit.start, since))
            task.deferUntil = edit.start->value;
        if (applies(edit.recurrence, since))
            task.recurrence = edit.recurrence->value;
        // Completion goes through markDone with the time the edit was recorded, not the time the
        // list is shown, so laying it over several lists gives the same moment.
        if (applies(edit.done, since))
            TaskListOrdering::markDone(task, edit.done->value.done, edit.done->value.at);
    }
    return tasks;
}

void TaskScheduleDisplay::settle(const QString &taskID, std::int64_t revision)
{
    const auto it = m_edits.find(taskID);
    if (it == m_edits.end())
        return;
    // Only the pending flag falls; the value stays for reads whose mark is older than this moment.
    settleScheduleField(it->due, revision);
    settleScheduleField(it->start, revision);
    settleScheduleField(it->recurrence, revision);
    settleScheduleField(it->done, revision);
}

QSet<QString> TaskScheduleDisplay::rollback(const QString &taskID, std::int64_t revision)
{
    QSet<QString> keys;
    const auto it = m_edits.find(taskID);
    if (it == m_edits.end())
        return keys;
    dropScheduleField(it->due, revision, QStringLiteral("due_at"), keys);
    dropScheduleField(it->start, revision, QStringLiteral("defer_until"), keys);
    dropScheduleField(it->recurrence, revision, QStringLiteral("recurrence"), keys);
    dropScheduleField(it->done, revision, QStringLiteral("done"), keys);
    return keys;
}

// `from` supplies the values to go back to, and `keys` is what rollback returned. Fields outside
// `keys` keep what the list has, including newer edits.
std::vector<TaskOut> TaskScheduleDisplay::restore(std::vector<TaskOut> tasks, const TaskOut &from, const QSet<QString> &keys)
{
    if (keys.isEmpty())
        return tasks;
    for (TaskOut &task : tasks) {
        if (task.id != from.id)
            continue;
        if (keys.contains(QStringLiteral("due_at")))
            task.dueAt = from.dueAt;
        if (keys.contains(QStringLiteral("defer_until")))
            task.deferUntil = from.deferUntil;
        if (keys.contains(QStringLiteral("recurrence")))
            task.recurrence = from.recurrence;
        // Completion is spread over three members, which must go back together or the flag and its
        // times would disagree.
        if (keys.contains(QStringLiteral("done"))) {
            task.done = from.done;
            task.doneAt = from.doneAt;
            task.doneAtRaw = from.doneAtRaw;
        }
    }
    return tasks;
}

} // namespace ostrel
