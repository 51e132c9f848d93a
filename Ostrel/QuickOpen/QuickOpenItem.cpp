/*
 * Turns notes, meetings, tasks, calendar events and settings into quick-open rows of one shape,
 * and joins rows that stand for the same thing. Lists of records go through build, which makes the
 * rows, shares repeated tag texts and then derives the match keys. Calendar events go through
 * calendarItems, where an event with a known meeting takes that meeting's id and kind, so that
 * merge can fold it into the meeting's own row. The helper folds tells beforehand whether merge
 * would drop a row.
 */
#include "Ostrel/QuickOpen/QuickOpenItem.h"

#include "OstrelKit/Base/GregorianCalendar.h"
#include "OstrelKit/Base/SharedTexts.h"
#include "OstrelKit/Base/Uuid.h"
#include "OstrelKit/Calendar/TaskCalendarEventPage.h"
#include "OstrelKit/Navigation/QuickOpenMatch.h"
#include "OstrelKit/Settings/SettingsCatalog.h"
#include "OstrelKit/Strings/Strings.h"
#include "OstrelKit/Strings/TextLookup.h"

#include <QtCore/QStringList>

#include <algorithm>
#include <array>
#include <unordered_map>
#include <unordered_set>

namespace ostrel {

namespace {

using Strings::TextLookup;

const QString kJoin = QStringLiteral(" \u00B7 ");

// A corpus of thousands of records names a few hundred days: each day's texts are made once per
// build, the days of all its dates found through one calendar. The texts name the date's day
// only, so two instants of one local day share them.
class DayTexts {
public:
    // The value is the index into m_texts, so a new shape needs a larger array there as well as a
    // case in made.
    enum class Shape { updated, monthDay, due, created };

    // Gathers one date for each record, by the same choice the item makers use later: a task's due
    // date, or else its creation date. A date left out here would still get a text, but would be
    // formatted anew on each call.
    DayTexts(const std::vector<NoteOut> &notes, const std::vector<MeetingOut> &meetings, const std::vector<TaskOut> &tasks)
    {
        std::vector<Date> dates;
        dates.reserve(notes.size() + meetings.size() + tasks.size());
        for (const NoteOut &note : notes)
            dates.push_back(note.updatedAt);
        for (const MeetingOut &meeting : meetings)
            dates.push_back(meeting.startedAt);
        for (const TaskOut &task : tasks)
            dates.push_back(task.dueAt ? *task.dueAt : task.createdAt);
        // The answers are paired with the dates by position in the loop below.
        const auto days = m_calendar.dayNumbers(dates);
        m_days.reserve(days.size());
        // Keyed by the exact instant, so a lookup needs the same Date value. A repeated instant
        // keeps its first entry, which names the same day.
        for (std::size_t i = 0; i < dates.size(); ++i)
            m_days.emplace(dates[i].timeIntervalSinceReferenceDate(), days[i]);
    }

    // Looks up twice: instant to day, then day to text. Two notes updated at 09:00 and 17:00 on
    // one local day have two entries in m_days but one day number, so the second call returns the
    // text the first one stored.
    QString text(Shape shape, Date date)
    {
        const auto day = m_days.find(date.timeIntervalSinceReferenceDate());
        // A day the calendar could not place is formatted on its own.
        if (day == m_days.end() || day->second == 0)
            return made(shape, date);
        // One table for each shape, because the same day reads differently as a due date and as a
        // creation date.
        auto &texts = m_texts[std::size_t(shape)];
        const auto found = texts.find(day->second);
        if (found != texts.end())
            return found->second;
        return texts.emplace(day->second, made(shape, date)).first->second;
    }

private:
    QString made(Shape shape, Date date) const
    {
        switch (shape) {
        case Shape::updated: return Strings::Notes::updatedOnText(m_calendar.format(date, QStringLiteral("MMMd")));
        case Shape::monthDay: return m_calendar.format(date, QStringLiteral("MMMd"));
        case Shape::due: return Strings::App::dueDateText(date);
        case Shape::created: return Strings::Notes::createdOnText(m_calendar.format(date, QStringLiteral("MMMd")));
        }
        // Reached only by a value outside the enum.
        return {};
    }

    // Used for both the day numbers and the month-and-day texts, so that the two agree on where a
    // day begins.
    const GregorianCalendar m_calendar = GregorianCalendar::current();
    // Seconds since the reference date, to local day number.
    std::unordered_map<double, std::int64_t> m_days;
    // For each shape, day number to finished text.
    std::array<std::unordered_map<std::int64_t, QString>, 4> m_texts;
};

// A due date wins over the creation date, and a creation date of distantPast counts as none. An
// open task shows the date alone, possibly empty. A done task puts the completed text in front,
// and the separator appears only when a date follows it.
QString taskSubtitleWith(const TaskOut &task, DayTexts &days)
{
    QString date;
    if (task.dueAt)
        date = days.text(DayTexts::Shape::due, *task.dueAt);
    else if (task.createdAt != Date::distantPast())
        date = days.text(DayTexts::Shape::created, task.createdAt);
    if (!task.done)
        return date;
    return date.isEmpty() ? Strings::Tasks::completed() : Strings::Tasks::completed() + kJoin + date;
}

// Makes no match key: build adds it afterwards, and an item from the public noteItem goes without.
QuickOpenItem noteItemWith(const NoteOut &note, DayTexts &days)
{
    QuickOpenItem item;
    item.id = note.id;
    item.kind = QuickOpenItem::Note{};
    item.title = note.displayTitle();
    item.subtitle = days.text(DayTexts::Shape::updated, note.updatedAt);
    item.tags = note.tags;
    return item;
}

// With preferSnippet the row shows the text that matched the search, falling back to the start day
// when the meeting carries no snippet. An occurrence text that does not parse leaves the item
// without an occurrence.
QuickOpenItem meetingItem(const MeetingOut &meeting, bool preferSnippet, DayTexts &days)
{
    QuickOpenItem item;
    item.id = meeting.id;
    item.kind = QuickOpenItem::Meeting{};
    item.title = meeting.title;
    item.subtitle = preferSnippet && meeting.matchSnippet ? *meeting.matchSnippet : days.text(DayTexts::Shape::monthDay, meeting.startedAt);
    item.occurrenceID = QuickOpenItems::occurrence(meeting.occurrenceID);
    return item;
}

QuickOpenItem taskItem(const TaskOut &task, DayTexts &days)
{
    QuickOpenItem item;
    item.id = task.id;
    item.kind = QuickOpenItem::Task{task.listID};
    item.title = task.title;
    item.subtitle = taskSubtitleWith(task, days);
    item.tags = task.tags;
    return item;
}

// Rows come out as notes, meetings, then tasks, each group in its given order. The search flag has
// two effects: meetings may show their snippet, and done tasks are kept. Two notes, one meeting
// and three tasks, one of them done, give five rows without it and six with it.
std::vector<QuickOpenItem> build(const std::vector<NoteOut> &notes, const std::vector<MeetingOut> &meetings,
                                 const std::vector<TaskOut> &tasks, bool search)
{
    DayTexts days(notes, meetings, tasks);
    std::vector<QuickOpenItem> out;
    out.reserve(notes.size() + meetings.size() + tasks.size());
    for (const NoteOut &note : notes)
        out.push_back(noteItemWith(note, days));
    for (const MeetingOut &meeting : meetings)
        out.push_back(meetingItem(meeting, search, days));
    for (const TaskOut &task : tasks) {
        if (search || !task.done)
            out.push_back(taskItem(task, days));
    }
    // The tags name the same few texts thousands of times, and the corpus outlives the lists it
    // was built from: each is held once (the day texts already are).
    SharedTexts held;
    for (QuickOpenItem &item : out) {
        for (QString &tag : item.tags)
            held.share(tag);
        item.makeMatchKey();
    }
    return out;
}

} // namespace

// fromRawValue searches these same strings, so no two scopes may share one.
QString QuickOpenScopes::rawValue(QuickOpenScope scope)
{
    switch (scope) {
    case QuickOpenScope::all: return QStringLiteral("all");
    case QuickOpenScope::note: return QStringLiteral("note");
    case QuickOpenScope::task: return QStringLiteral("task");
    case QuickOpenScope::meeting: return QStringLiteral("meeting");
    case QuickOpenScope::calendar: return QStringLiteral("calendar");
    case QuickOpenScope::setting: return QStringLiteral("setting");
    }
    return {};
}

// The comparison is exact and case-sensitive: "note" is found, while "Note" or an unknown word
// gives nullopt. A scope missing from allCases could not be read back.
std::optional<QuickOpenScope> QuickOpenScopes::fromRawValue(const QString &raw)
{
    for (QuickOpenScope scope : allCases) {
        if (rawValue(scope) == raw)
            return scope;
    }
    return std::nullopt;
}

// Names for the filter, mostly plural; a single row's name comes from kindTitle.
QString QuickOpenScopes::title(QuickOpenScope scope)
{
    switch (scope) {
    case QuickOpenScope::all: return TextLookup::localizedText("All types");
    case QuickOpenScope::note: return TextLookup::localizedText("Notes");
    case QuickOpenScope::task: return TextLookup::localizedText("Tasks");
    case QuickOpenScope::meeting: return TextLookup::localizedText("Meetings");
    case QuickOpenScope::calendar: return TextLookup::localizedText("Calendar");
    case QuickOpenScope::setting: return TextLookup::localizedText("Settings");
    }
    return {};
}

// Built once, on first use. label compares a selection with it to recognise that everything is
// chosen.
const QuickOpenTypeFilter &QuickOpenTypeFilter::allTypes()
{
    static const QuickOpenTypeFilter filter{
        std::set<QuickOpenScope>(std::begin(QuickOpenScopes::concrete), std::end(QuickOpenScopes::concrete))};
    return filter;
}

// The full selection is tested before the count, so it reads "All types" and not a number.
// Otherwise nothing chosen gives "Choose types", {note} gives "Notes", and {note, task} gives "2
// types".
QString QuickOpenTypeFilter::label() const
{
    if (*this == allTypes())
        return TextLookup::localizedText("All types");
    if (selected.empty())
        return TextLookup::localizedText("Choose types");
    if (selected.size() == 1)
        return QuickOpenScopes::title(*selected.begin());
    return TextLookup::format("%lld types", {qint64(selected.size())});
}

// Walks the concrete list and not the set, so the titles follow that list's order. An empty
// selection gives an empty string.
QString QuickOpenTypeFilter::summary() const
{
    QStringList titles;
    for (QuickOpenScope scope : QuickOpenScopes::concrete) {
        if (selected.count(scope))
            titles << QuickOpenScopes::title(scope);
    }
    return titles.join(QStringLiteral(", "));
}

// The event is held as shared and const, so it cannot be changed through one holder while another
// reads it.
QuickOpenItem::Calendar::Calendar(calendar::TaskCalendarEvent event)
    : m_event(std::make_shared<const calendar::TaskCalendarEvent>(std::move(event)))
{
}

// With no event held, returns one blank event that lives for the whole program, so the reference
// is valid in that case too.
const calendar::TaskCalendarEvent &QuickOpenItem::Calendar::event() const
{
    static const calendar::TaskCalendarEvent none;
    return m_event ? *m_event : none;
}

// The pointer test spares a comparison of all the event's fields when both sides share one event.
// Separate but equal events still compare equal, and so do two values that hold none.
bool operator==(const QuickOpenItem::Calendar &a, const QuickOpenItem::Calendar &b)
{
    return a.m_event == b.m_event || a.event() == b.event();
}

// The numbers are the positions of the alternatives in Kind: reordering them there changes scopes
// here without a compile error. An alternative added at the end would pass for a note until it
// gets its own case.
QuickOpenScope QuickOpenItem::scope() const
{
    switch (kind.index()) {
    case 0: return QuickOpenScope::calendar;
    case 1: return QuickOpenScope::task;
    case 2: return QuickOpenScope::setting;
    case 3: return QuickOpenScope::meeting;
    default: return QuickOpenScope::note;
    }
}

QString QuickOpenItem::kindTitle() const
{
    switch (scope()) {
    case QuickOpenScope::calendar: return TextLookup::localizedText("Calendar");
    case QuickOpenScope::task: return TextLookup::localizedText("Task");
    case QuickOpenScope::setting: return TextLookup::localizedText("Setting");
    case QuickOpenScope::meeting: return TextLookup::localizedText("Meeting");
    default: return TextLookup::localizedText("Note");
    }
}

QString QuickOpenItem::symbolName() const
{
    switch (scope()) {
    case QuickOpenScope::calendar: return QStringLiteral("app.calendar");
    case QuickOpenScope::task: return QStringLiteral("app.tasks");
    // std::get throws when another alternative is held, so this rests on index 2 in scope() being
    // Setting.
    case QuickOpenScope::setting: return QuickOpenItems::symbolName(std::get<Setting>(kind).destination);
    case QuickOpenScope::meeting: return QStringLiteral("app.meetings");
    default: return QStringLiteral("app.notes");
    }
}

// Avoids saying the kind twice: a row of kind "Task" with the subtitle "Task", or with none, gives
// "Task", while the subtitle "5 May" gives "Task · 5 May".
QString QuickOpenItem::detailLine(const QString &rowSubtitle) const
{
    const QString kindText = kindTitle();
    if (rowSubtitle.isEmpty() || rowSubtitle == kindText)
        return kindText;
    return kindText + kJoin + rowSubtitle;
}

// The key is a derived copy and does not follow the item's texts by itself: whatever changes them
// later must call this again, as merge does.
void QuickOpenItem::makeMatchKey()
{
    key.text = QuickOpenMatch::key(matchText());
}

// The title followed by each alias after a space: "Weekly sync" with the alias "Standup" gives
// "Weekly sync Standup". This keeps a merged row findable under the titles it absorbed.
QString QuickOpenItem::searchText() const
{
    if (searchAliases.empty())
        return title;
    QString out = title;
    for (const QString &alias : searchAliases)
        out += QLatin1Char(' ') + alias;
    return out;
}

// The scope all in the set lets everything through; an empty set lets nothing through.
bool QuickOpenItem::matches(const std::set<QuickOpenScope> &scopes) const
{
    return scopes.count(QuickOpenScope::all) || scopes.count(scope());
}

// The prefix keeps a setting's id apart from record ids, which merge compares as plain text. No
// match key is made here.
QuickOpenItem QuickOpenItem::setting(SettingsDestination destination)
{
    QuickOpenItem item;
    item.id = QStringLiteral("setting:") + SettingsCatalog::rawValue(destination);
    item.kind = Setting{destination};
    item.title = SettingsCatalog::title(destination);
    item.subtitle = SettingsCatalog::breadcrumb(destination);
    return item;
}

// Carries just id, kind and title; subtitle, tags and match key keep their defaults.
QuickOpenItem QuickOpenItem::target(Kind kind, const QString &id, const QString &title)
{
    QuickOpenItem item;
    item.id = id;
    item.kind = std::move(kind);
    item.title = title;
    return item;
}

QString QuickOpenItems::symbolName(SettingsDestination destination)
{
    using D = SettingsDestination;
    // No default label, so a compiler with switch warnings on points out a destination that was
    // added but not placed here. The return below covers values outside the enum.
    switch (destination) {
    case D::general:
    case D::automaticChecks:
    case D::automaticDownloads:
    case D::analytics:
    case D::startup:
    case D::notifications: return QStringLiteral("slider.horizontal.3");
    case D::appearance: return QStringLiteral("paintpalette");
    case D::meetings:
    case D::microphone:
    case D::systemAudio:
    case D::speakerNames:
    case D::meetingReminders:
    case D::callDetection:
    case D::callCooldown:
    case D::autoStop:
    case D::troubleshooting: return QStringLiteral("waveform");
    case D::calendars: return QStringLiteral("calendar");
    case D::notes: return QStringLiteral("note.text");
    case D::vocabulary:
    case D::vocabularyImport: return QStringLiteral("character.book.closed");
    case D::imports: return QStringLiteral("square.and.arrow.down");
    case D::profile:
    case D::email:
    case D::name:
    case D::password:
    case D::googleSignIn:
    case D::usage:
    case D::devices:
    case D::signOut: return QStringLiteral("person.crop.circle");
    }
    return QStringLiteral("slider.horizontal.3");
}

// Absent and unreadable text both give nullopt, so a malformed id acts as no link to an occurrence
// and not as an error.
std::optional<QUuid> QuickOpenItems::occurrence(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    // Only the 36-character form: QUuid also reads braces and ignores what follows the UUID.
    const std::optional<Uuid> uuid = Uuid::parse(*text);
    if (!uuid)
        return std::nullopt;
    return uuid->qUuid();
}

// Sets up a calendar and day tables for a single note; for a whole list, localItems does that
// once.
QuickOpenItem QuickOpenItems::noteItem(const NoteOut &note)
{
    DayTexts days({note}, {}, {});
    return noteItemWith(note, days);
}

QString QuickOpenItems::taskSubtitle(const TaskOut &task)
{
    DayTexts days({}, {}, {task});
    return taskSubtitleWith(task, days);
}

std::vector<QuickOpenItem> QuickOpenItems::localItems(const std::vector<NoteOut> &notes,
                                                      const std::vector<MeetingOut> &meetings,
                                                      const std::vector<TaskOut> &tasks)
{
    return build(notes, meetings, tasks, false);
}

std::vector<QuickOpenItem> QuickOpenItems::searchItems(const std::vector<NoteOut> &notes,
                                                       const std::vector<MeetingOut> &meetings,
                                                       const std::vector<TaskOut> &tasks)
{
    return build(notes, meetings, tasks, true);
}

// An event becomes a meeting row when its occurrence is found among the given meetings or, failing
// that, when eventLinks names a meeting for its id. An event without an occurrence stays a
// calendar row even if it has a link.
std::vector<QuickOpenItem> QuickOpenItems::calendarItems(const std::vector<calendar::TaskCalendarEvent> &events,
                                                         const std::vector<MeetingOut> &meetings,
                                                         const std::map<QString, QString> &eventLinks, Date now)
{
    // The most recently started meeting of an occurrence names it.
    std::vector<const MeetingOut *> byStart;
    byStart.reserve(meetings.size());
    for (const MeetingOut &meeting : meetings)
        byStart.push_back(&meeting);
    // Ascending order together with insert_or_assign makes the latest start win: of two meetings
    // of one occurrence at 09:00 and 10:00, the second overwrites the first. The sort is stable,
    // so with equal starts the one later in the input wins.
    std::stable_sort(byStart.begin(), byStart.end(), [](const MeetingOut *a, const MeetingOut *b) { return a->startedAt < b->startedAt; });
    std::map<QUuid, QString> byOccurrence;
    for (const MeetingOut *meeting : byStart) {
        if (auto uuid = QuickOpenItems::occurrence(meeting->occurrenceID))
            byOccurrence.insert_or_assign(*uuid, meeting->id);
    }
    std::vector<const calendar::TaskCalendarEvent *> ordered;
    ordered.reserve(events.size());
    for (const auto &event : events)
        ordered.push_back(&event);
    // Events not yet over come first, the earliest start leading; past ones follow, the latest
    // start leading. At 12:00, events of 8-9, 15-16, 10-11 and 11-13 come out as 11-13, 15-16,
    // 10-11, 8-9. One that ends exactly now still counts as open. The id settles equal starts, as
    // std::sort keeps no input order.
    std::sort(ordered.begin(), ordered.end(), [now](const auto *a, const auto *b) {
        const bool aOpen = !(a->endDate < now), bOpen = !(b->endDate < now);
        if (aOpen != bOpen)
            return aOpen;
        if (!(a->startDate == b->startDate))
            return aOpen ? a->startDate < b->startDate : b->startDate < a->startDate;
        return a->id < b->id;
    });
    const GregorianCalendar calendar = GregorianCalendar::current();
    std::vector<QuickOpenItem> out;
    out.reserve(ordered.size());
    for (const auto *event : ordered) {
        QuickOpenItem item;
        item.occurrenceID = event->resolvedOccurrence();
        std::optional<QString> meetingID;
        // Only an event resolved to an occurrence stands for a meeting.
        if (item.occurrenceID) {
            if (auto found = byOccurrence.find(*item.occurrenceID); found != byOccurrence.end())
                meetingID = found->second;
            else if (auto linked = eventLinks.find(event->id); linked != eventLinks.end())
                meetingID = linked->second;
        }
        // Taking the meeting's own id is what lets merge recognise the two rows as one. An event
        // without a meeting gets a prefixed id, so it cannot collide with a record whose id has
        // the same text.
        if (meetingID) {
            item.id = *meetingID;
            item.kind = QuickOpenItem::Meeting{};
        } else {
            item.id = QStringLiteral("calendar:") + event->id;
            item.kind = QuickOpenItem::Calendar{*event};
        }
        item.title = event->title;
        QStringList parts{calendar.format(event->startDate, QStringLiteral("yMMMd")),
                          event->isAllDay ? Strings::TextLookup::localizedText("All-day")
                                          : calendar.format(event->startDate, QStringLiteral("jmm")),
                          event->sourceName};
        // Drops empty parts so that no separator is left dangling: a date and a time with an empty
        // source name give "date · time".
        parts.removeAll(QString());
        item.subtitle = parts.join(kJoin);
        // Tells merge that this title and subtitle replace those of the row it is folded into.
        item.isCalendarResult = true;
        item.makeMatchKey();
        out.push_back(std::move(item));
    }
    return out;
}

// No meeting list is passed on, so the links from the page alone can turn an event into a meeting
// row. An event's link is filed under the id calendarEvent gave it, the one calendarItems looks
// up.
std::vector<QuickOpenItem> QuickOpenItems::remoteCalendarItems(const QByteArray &body, Date now)
{
    const GregorianCalendar calendar = GregorianCalendar::current();
    calendar::TaskCalendarEventPage page = calendar::TaskCalendarEventPage::decode(body);
    std::vector<calendar::TaskCalendarEvent> events;
    events.reserve(page.items.size());
    std::map<QString, QString> links;
    for (const calendar::TaskCalendarEventPage::Item &item : page.items) {
        calendar::TaskCalendarEvent event = calendar::calendarEvent(item, calendar);
        if (item.linkedMeetingID)
            links.emplace(event.id, *item.linkedMeetingID);   // the first item of an event stays
        events.push_back(std::move(event));
    }
    return calendarItems(events, {}, links, now);
}

namespace {

// The occurrences that have a meeting row in the list, as upper-case text without braces.
// standsBehindMeeting must write its ids the same way, or no lookup would match.
std::unordered_set<QString> meetingOccurrences(const std::vector<QuickOpenItem> &items)
{
    std::unordered_set<QString> out;
    for (const QuickOpenItem &item : items) {
        if (item.isMeeting() && item.occurrenceID)
            out.insert(item.occurrenceID->toString(QUuid::WithoutBraces).toUpper());
    }
    return out;
}

// True for a calendar row whose occurrence also has a meeting row. Such rows have different ids,
// so comparing ids alone would leave both in the list. A calendar row without an occurrence is
// never hidden.
bool standsBehindMeeting(const QuickOpenItem &item, const std::unordered_set<QString> &occurrences)
{
    return item.isCalendar() && item.occurrenceID && occurrences.count(item.occurrenceID->toString(QUuid::WithoutBraces).toUpper());
}

} // namespace

// Uses merge's own two conditions, a hidden calendar row or a repeated id, and stops at the first
// hit. The two methods must change together: false here means that merge would return the same
// rows in the same order.
bool QuickOpenItems::folds(const std::vector<QuickOpenItem> &items)
{
    const auto occurrences = meetingOccurrences(items);
    std::unordered_set<QString> ids;
    ids.reserve(items.size());
    for (const QuickOpenItem &item : items) {
        if (standsBehindMeeting(item, occurrences) || !ids.insert(item.id).second)
            return true;
    }
    return false;
}

// The first row of an id keeps its place, kind and tags; later ones add only texts and a missing
// occurrence. Meeting m1 "Sync" followed by a calendar result m1 "Weekly sync" gives one row
// titled "Weekly sync" with the aliases "Weekly sync" and "Sync", so searchText still contains
// both names.
std::vector<QuickOpenItem> QuickOpenItems::merge(std::vector<QuickOpenItem> items)
{
    // Gathered before the loop, which moves items out of the list. It also lets a calendar row be
    // dropped when its meeting comes later.
    const auto occurrences = meetingOccurrences(items);
    std::vector<QuickOpenItem> out;
    out.reserve(items.size());
    std::unordered_map<QString, std::size_t> position;
    position.reserve(items.size());
    // Positions in out. One may occur twice when several rows fold into it, which merely makes the
    // same key again.
    std::vector<std::size_t> folded;
    for (QuickOpenItem &item : items) {
        if (standsBehindMeeting(item, occurrences))
            continue;
        const auto found = position.find(item.id);
        if (found == position.end()) {
            position.emplace(item.id, out.size());
            out.push_back(std::move(item));
            continue;
        }
        QuickOpenItem &first = out[found->second];
        folded.push_back(found->second);
        if (first.title != item.title)
            first.searchAliases.push_back(item.title);
        // The calendar's wording wins whichever row came first: a calendar result already in place
        // keeps its title, and one that arrives later takes over, with the old title kept as an
        // alias. Among several calendar results of one id, the last one's texts stay.
        if (item.isCalendarResult) {
            first.searchAliases.push_back(first.title);
            first.title = item.title;
            first.subtitle = item.subtitle;
            first.isCalendarResult = true;
        }
        // Fills a gap only: an occurrence the first row already has is not replaced.
        if (!first.occurrenceID)
            first.occurrenceID = item.occurrenceID;
    }
    // A folded item's texts changed: its key follows (an item that had none keeps none).
    for (const std::size_t at : folded) {
        if (!out[at].matchKey().isEmpty())
            out[at].makeMatchKey();
    }
    return out;
}

} // namespace ostrel
