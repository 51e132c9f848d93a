/*
 * Builds a task from a JSON object in two steps: one call pairs every key with its member, then
 * the update time is settled from what that call has read. The keys done_at and updated_at each
 * fill a date and a raw text member at once.
 */
#include "OstrelKit/Models/TaskOut.h"

#include "OstrelKit/Models/WireRead.h"

namespace ostrel {

TaskOut TaskOut::decode(const JsonNode &node)
{
    TaskOut r;
    // Kept as an optional outside the record, because the member is a plain Date and could not
    // show that no date was read.
    std::optional<Date> updatedAt;
    wire::readObject(node,
                     wire::field("completion_lifecycle_supported", r.completionLifecycleSupported),
                     wire::field("created_at", r.createdAt),
                     wire::field("defer_until", r.deferUntil),
                     wire::field("detail_md", r.detailMD),
                     wire::field("done", r.done),
                     wire::field("done_at", r.doneAt, r.doneAtRaw),
                     wire::field("due_at", r.dueAt),
                     wire::field("effort_estimate_minutes", r.effortEstimateMinutes),
                     wire::field("id", r.id),
                     wire::field("list_id", r.listID),
                     wire::field("meeting_id", r.meetingID),
                     wire::field("meeting_started_at", r.meetingStartedAt),
                     wire::field("meeting_title", r.meetingTitle),
                     wire::field("meeting_topic", r.meetingTopic),
                     wire::field("note_id", r.noteID),
                     wire::field("note_title", r.noteTitle),
                     wire::field("parent_id", r.parentID),
                     wire::field("priority", r.priority),
                     wire::field("recurrence", r.recurrence),
                     wire::field("sort_order", r.sortOrder),
                     wire::field("spawned_task_id", r.spawnedTaskID),
                     wire::field("tags", r.tags),
                     wire::field("title", r.title),
                     wire::field("today_sort_order", r.todaySortOrder),
                     wire::field("updated_at", updatedAt, r.updatedAtRaw),
                     wire::field("work_session_changes", r.workSessionChanges),
                     wire::field("work_session_restore_skipped", r.workSessionRestoreSkipped));
    // Has to follow the read, which sets createdAt. A task created at 09:00 with no usable update
    // time gets 09:00 here as well, while updatedAtRaw is left as it was read.
    r.updatedAt = updatedAt.value_or(r.createdAt);
    return r;
}
OSTREL_WIRE_RECORD_DEFINE(TaskOut)

} // namespace ostrel
