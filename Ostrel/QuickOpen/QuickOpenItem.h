#pragma once

// The vocabulary quick open shares with the calendar search, the settings window's type picker
// and the main window: one result, its kind, and the scopes a search is narrowed by.

#include "OstrelKit/Calendar/TaskCalendarEvent.h"
#include "OstrelKit/Models/MeetingOut.h"
#include "OstrelKit/Models/NoteOut.h"
#include "OstrelKit/Models/TaskOut.h"
#include "OstrelKit/Settings/SettingsDestination.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QUuid>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <variant>
#include <vector>

namespace ostrel {

enum class QuickOpenScope { all, note, task, meeting, calendar, setting };

namespace QuickOpenScopes {
inline constexpr QuickOpenScope allCases[] = {QuickOpenScope::all,     QuickOpenScope::note,     QuickOpenScope::task,
                                              QuickOpenScope::meeting, QuickOpenScope::calendar, QuickOpenScope::setting};
inline constexpr QuickOpenScope concrete[] = {QuickOpenScope::note, QuickOpenScope::task, QuickOpenScope::meeting,
                                              QuickOpenScope::calendar, QuickOpenScope::setting};
QString rawValue(QuickOpenScope scope);
// Exact, case-sensitive.
std::optional<QuickOpenScope> fromRawValue(const QString &raw);
QString title(QuickOpenScope scope);
} // namespace QuickOpenScopes

struct QuickOpenTypeFilter {
    std::set<QuickOpenScope> selected;

    static const QuickOpenTypeFilter &allTypes();
    QString label() const;
    QString summary() const;
    friend bool operator==(const QuickOpenTypeFilter &, const QuickOpenTypeFilter &) = default;
};

struct QuickOpenItem {
    // The event is held once however often the item is copied (the corpora copy each item a few
    // times): inline it would make every item of every kind four times its size.
    class Calendar {
    public:
        Calendar() = default;
        Calendar(calendar::TaskCalendarEvent event);
        const calendar::TaskCalendarEvent &event() const;
        friend bool operator==(const Calendar &a, const Calendar &b);

    private:
        std::shared_ptr<const calendar::TaskCalendarEvent> m_event;
    };
    struct Task {
        std::int64_t listID = 0;
        friend bool operator==(const Task &, const Task &) = default;
    };
    struct Setting {
        SettingsDestination destination = SettingsDestination::general;
        friend bool operator==(const Setting &, const Setting &) = default;
    };
    struct Meeting {
        friend bool operator==(const Meeting &, const Meeting &) = default;
    };
    struct Note {
        friend bool operator==(const Note &, const Note &) = default;
    };
    using Kind = std::variant<Calendar, Task, Setting, Meeting, Note>;

    QString id;
    Kind kind = Note{};
    QString title;
    QString subtitle;
    std::vector<QString> tags;
    std::optional<QUuid> occurrenceID;
    std::vector<QString> searchAliases;
    bool isCalendarResult = false;
    // matchText() as the matcher compares it, made where items are built and merged; empty:
    // made at each match. Derived from the item's texts, so no part of its value.
    struct MatchKey {
        QString text;
        friend bool operator==(const MatchKey &, const MatchKey &) { return true; }
    };
    MatchKey key;

    bool isNote() const { return std::holds_alternative<Note>(kind); }
    bool isMeeting() const { return std::holds_alternative<Meeting>(kind); }
    bool isTask() const { return std::holds_alternative<Task>(kind); }
    bool isCalendar() const { return std::holds_alternative<Calendar>(kind); }
    bool isSetting() const { return std::holds_alternative<Setting>(kind); }
    // The concrete scope that admits this kind.
    QuickOpenScope scope() const;

    QString kindTitle() const;
    QString symbolName() const;
    // The kind's title, then " · " and the subtitle unless it is empty or the kind's title.
    QString detailLine(const QString &subtitle) const;
    // The title and every alias, joined with one blank.
    QString searchText() const;
    bool matches(const std::set<QuickOpenScope> &scopes) const;

    // What the kit's matcher reads.
    QString matchText() const { return searchText(); }
    const QString &matchKey() const { return key.text; }
    void makeMatchKey();
    const std::vector<QString> &matchTags() const { return tags; }

    // The item of a settings row, built on the spot.
    static QuickOpenItem setting(SettingsDestination destination);
    // The target of the window's own "open this" requests and links.
    static QuickOpenItem target(Kind kind, const QString &id, const QString &title = {});

    friend bool operator==(const QuickOpenItem &, const QuickOpenItem &) = default;
};

namespace QuickOpenItems {
QString symbolName(SettingsDestination destination);

// Occurrence text read as a UUID; none when it is not one.
std::optional<QUuid> occurrence(const std::optional<QString> &text);

QuickOpenItem noteItem(const NoteOut &note);
QString taskSubtitle(const TaskOut &task);
// The local corpus: notes, meetings with their dates, open tasks.
std::vector<QuickOpenItem> localItems(const std::vector<NoteOut> &notes, const std::vector<MeetingOut> &meetings,
                                      const std::vector<TaskOut> &tasks);
// The service's hits: meetings with their match snippets, completed tasks kept.
std::vector<QuickOpenItem> searchItems(const std::vector<NoteOut> &notes, const std::vector<MeetingOut> &meetings,
                                       const std::vector<TaskOut> &tasks);

// One item per event: the meeting it belongs to when a meeting record carries its occurrence,
// else the event itself. Events not yet ended first (soonest first), then the ended ones (latest
// first), ties by id.
std::vector<QuickOpenItem> calendarItems(const std::vector<calendar::TaskCalendarEvent> &events,
                                         const std::vector<MeetingOut> &meetings,
                                         const std::map<QString, QString> &eventLinks, Date now);

// The service's calendar search answer as items: an event linked to a meeting stands for it once
// resolved to an occurrence. Throws when the answer is not an event page.
std::vector<QuickOpenItem> remoteCalendarItems(const QByteArray &body, Date now);

// Folds items with one id into the first, keeps the calendar's title on a calendar result, and
// drops calendar events standing behind a meeting of the same occurrence.
std::vector<QuickOpenItem> merge(std::vector<QuickOpenItem> items);
// Whether merge() would fold or drop any of the items.
bool folds(const std::vector<QuickOpenItem> &items);
} // namespace QuickOpenItems

} // namespace ostrel
