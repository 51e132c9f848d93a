#pragma once

// Widget pieces the Tasks section and the Calendar page build alike: a detail's links to the
// meeting or note a task came from, the banner of a task a calendar could not add (with its retry)
// and the create of a task typed into a calendar's empty slot.

#include "Ostrel/Design/OrganizerOrdering.h"
#include "OstrelKit/Base/Date.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <vector>

class QPushButton;
class QWidget;

namespace ostrel {

class TaskCalendarCreate;
class TaskDetailPane;
class TaskPanelModel;
namespace calendar {
class TasksCalendarModel;
}

namespace TaskPageParts {

// A detail's links open the meeting or note in the window `page` sits in, looked up when a link
// is clicked (a page never caches it).
void connectOriginLinks(QWidget *page, TaskDetailPane *detail);

// A hidden banner row named `name` with `text` and a "Try again" button named `name`.retry.
QWidget *makeRetryBanner(QWidget *parent, const QString &name, const QString &text, QPushButton *&retry);

// A task typed into a slot of `board`, or the failed one tried again: one creation at a time,
// queued through the outbox so that it also works offline; the board is told while it runs and
// `changed` after each step, both only while `page` lives.
void createAtCalendarTime(QWidget *page, TaskCalendarCreate &create, calendar::TasksCalendarModel &board, const QString &title,
                          Date due, std::function<void()> changed);

// The organizer list of the task tags (ids: a tag's text), shared by the sidebar and the pickers.
inline constexpr auto kTagsOrganizer = "task-tags";
// The tags in use as organizer items, dated from `dated` (one per tag of an open task, by id); a
// tag only done tasks carry is dated the distant past.
std::vector<OrganizerItem> tagOrganizerItems(const TaskPanelModel &model, const std::vector<OrganizerItem> &dated);
// The tag names a detail's picker offers: in the stored order of the organizer list "task-tags"
// (as counted without an organizer).
QStringList orderedTagNames(const TaskPanelModel &model, const std::vector<OrganizerItem> &dated, OrganizerPreferences *organizer);

} // namespace TaskPageParts

} // namespace ostrel
