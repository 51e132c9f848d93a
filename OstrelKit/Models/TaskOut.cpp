#include "OstrelKit/Models/TaskOut.h"

#include "OstrelKit/Models/WireRead.h"

namespace ostrel {

TaskOut TaskOut::decode(const JsonNode &node)
{
    wire::requireObject(node);
    TaskOut r;
    readField(node["completion_lifecycle_supported"], r.completionLifecycleSupported);
    readField(node["created_at"], r.createdAt);
    readField(node["defer_until"], r.deferUntil);
    readField(node["detail_md"], r.detailMD);
    readField(node["done"], r.done);
    readField(node["done_at"], r.doneAt, r.doneAtRaw);
    readField(node["due_at"], r.dueAt);
    readField(node["effort_estimate_minutes"], r.effortEstimateMinutes);
    readField(node["id"], r.id);
    readField(node["list_id"], r.listID);
    readField(node["meeting_id"], r.meetingID);
    readField(node["meeting_started_at"], r.meetingStartedAt);
    readField(node["meeting_title"], r.meetingTitle);
    readField(node["meeting_topic"], r.meetingTopic);
    readField(node["note_id"], r.noteID);
    readField(node["note_title"], r.noteTitle);
    readField(node["parent_id"], r.parentID);
    readField(node["priority"], r.priority);
    readField(node["recurrence"], r.recurrence);
    readField(node["sort_order"], r.sortOrder);
    readField(node["spawned_task_id"], r.spawnedTaskID);
    readField(node["tags"], r.tags);
    readField(node["title"], r.title);
    readField(node["today_sort_order"], r.todaySortOrder);
    std::optional<Date> updatedAt;
    readField(node["updated_at"], updatedAt, r.updatedAtRaw);
    r.updatedAt = updatedAt.value_or(r.createdAt);
    readField(node["work_session_changes"], r.workSessionChanges);
    readField(node["work_session_restore_skipped"], r.workSessionRestoreSkipped);
    return r;
}

} // namespace ostrel
