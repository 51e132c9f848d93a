/*
 * Holds a task as a plain value, with optional members where no value must stay distinct from zero
 * or an empty text. decode fills it, identity returns its id, and wireFields exposes the members
 * in declaration order. The update time is the one member that decode derives, so code that needs
 * to know what was sent has to look at the raw text beside it.
 */
#pragma once

// One task as the service returns it (lists, creation and change replies, cached copies).

#include "OstrelKit/Base/Date.h"
#include "OstrelKit/Base/JsonReader.h"
#include "OstrelKit/Models/Utf8Text.h"
#include "OstrelKit/Models/WireRecord.h"
#include "OstrelKit/Models/WorkSessionOut.h"

#include <QtCore/QString>

#include <cstdint>
#include <optional>
#include <tuple>
#include <vector>

namespace ostrel {

struct TaskOut {
    bool completionLifecycleSupported = false;
    Date createdAt = Date::distantPast();
    std::optional<Date> deferUntil;
    Utf8Text detailMD;  // the notes, most of a task list's text: converted only where shown
    bool done = false;
    std::optional<Date> doneAt;
    // Filled from the same key as doneAt.
    QString doneAtRaw;
    std::optional<Date> dueAt;
    // No estimate is distinct from an estimate of 0 minutes.
    std::optional<std::int64_t> effortEstimateMinutes;
    QString id;
    std::int64_t listID = 0;
    std::optional<QString> meetingID;
    std::optional<Date> meetingStartedAt;
    std::optional<QString> meetingTitle;
    std::optional<QString> meetingTopic;
    std::optional<QString> noteID;
    std::optional<QString> noteTitle;
    std::optional<QString> parentID;
    std::int64_t priority = 0;
    std::optional<QString> recurrence;
    std::int64_t sortOrder = 0;
    std::optional<QString> spawnedTaskID;
    std::vector<QString> tags;
    QString title;
    // Read from a key of its own, so the order for today can differ from sortOrder.
    std::int64_t todaySortOrder = 0;
    Date updatedAt = Date::distantPast();  // createdAt when missing or unreadable
    QString updatedAtRaw;
    std::vector<WorkSessionOut> workSessionChanges;
    std::int64_t workSessionRestoreSkipped = 0;

    const QString &identity() const { return id; }
    static TaskOut decode(const JsonNode &node);
    // Has to list every member: one that is added to the struct but not here is left out by
    // whatever works through this tuple. The references are valid only while the task lives.
    auto wireFields() const
    {
        return std::tie(completionLifecycleSupported, createdAt, deferUntil, detailMD, done, doneAt, doneAtRaw, dueAt,
                        effortEstimateMinutes, id, listID, meetingID, meetingStartedAt, meetingTitle, meetingTopic,
                        noteID, noteTitle, parentID, priority, recurrence, sortOrder, spawnedTaskID, tags, title,
                        todaySortOrder, updatedAt, updatedAtRaw, workSessionChanges, workSessionRestoreSkipped);
    }
};

OSTREL_WIRE_RECORD(TaskOut);

} // namespace ostrel
