#pragma once

// The selections of the window's sections that the shell keeps, records in its history and
// restores: small values the section pages read and write.

#include "Ostrel/Shell/AppSection.h"

#include <QtCore/QString>

#include <cstdint>
#include <optional>

namespace ostrel {

// The list chosen in the tasks sidebar.
struct TaskListSelection {
    enum class Kind { list, tag, today, calendar };
    Kind kind = Kind::today;
    std::int64_t listID = 0;
    QString tag;

    static TaskListSelection today() { return {}; }
    static TaskListSelection calendar() { return {Kind::calendar, 0, {}}; }
    static TaskListSelection list(std::int64_t id) { return {Kind::list, id, {}}; }
    static TaskListSelection tagged(QString name) { return {Kind::tag, 0, std::move(name)}; }
    // The saved form: "today", "calendar", "list:<id>", "tag:<name>".
    QString key() const;
    static std::optional<TaskListSelection> fromKey(const QString &key);
    friend bool operator==(const TaskListSelection &a, const TaskListSelection &b)
    {
        return a.kind == b.kind && (a.kind != Kind::list || a.listID == b.listID) && (a.kind != Kind::tag || a.tag == b.tag);
    }
};

// Which notes the notes list shows.
struct NoteScope {
    enum class Kind { tag, active, archived, deleted, untagged };
    Kind kind = Kind::active;
    QString tag;
    friend bool operator==(const NoteScope &a, const NoteScope &b)
    {
        return a.kind == b.kind && (a.kind != Kind::tag || a.tag == b.tag);
    }
};

enum class NotesSidebarMode { notes, library };
enum class MeetingDetailPane { notes, transcript };

// The collection chosen in the meetings sidebar.
struct MeetingsCollection {
    enum class Kind { series, localSeries, all, upcoming };
    Kind kind = Kind::all;
    QString id;
    // The saved form: "series:<UUID>", "mac-series:<key>", "all", "upcoming".
    QString key() const;
    static std::optional<MeetingsCollection> fromKey(const QString &key);
    friend bool operator==(const MeetingsCollection &a, const MeetingsCollection &b)
    {
        return a.kind == b.kind && ((a.kind != Kind::series && a.kind != Kind::localSeries) || a.id == b.id);
    }
};

// One place of the back and forward history.
struct NavSnapshot {
    AppSection section = AppSection::meetings;
    std::optional<QString> meeting;
    MeetingsCollection meetingCollection;
    std::optional<QString> upcomingMeeting;
    std::optional<QString> calendarMeetingOrigin;
    std::optional<QString> calendarTaskSourceID;
    bool meetingArchived = false;
    MeetingDetailPane pane = MeetingDetailPane::notes;
    std::optional<TaskListSelection> tasksList;
    std::optional<QString> task;
    std::optional<QString> note;
    NoteScope notesPlace;
    NotesSidebarMode notesTab = NotesSidebarMode::notes;
    QString notesLibraryLevel = QStringLiteral("index");

    friend bool operator==(const NavSnapshot &, const NavSnapshot &) = default;
};

} // namespace ostrel
