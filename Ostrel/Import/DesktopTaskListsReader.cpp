/*
 * Turns the tasks of the desktop's calendar store into an import draft. open() yields the store
 * that the other functions work on, lists() offers its task lists for choosing, and read() takes
 * the chosen ones, converts their tasks to snapshots and those to candidates. A store or list that
 * cannot be read ends in one common ImportCSV::Failure, while a readable selection without items
 * gets a message of its own.
 */
#include "Ostrel/Import/DesktopTaskListsReader.h"

#include "OstrelKit/Import/ImportCSV.h"
#include "OstrelKit/Strings/AppTexts.h"
#include "OstrelKit/Strings/TextLookup.h"
#include "Platform/DesktopCalendar/DesktopCalendarBackend.h"

#include <algorithm>

namespace ostrel::DesktopTaskListsReader {
namespace {

using platform::DesktopCalendar;
using platform::DesktopCollectionKind;
using platform::DesktopTask;

[[noreturn]] void unavailable()
{
    throw ImportCSV::Failure(
        Strings::TextLookup::localizedText(
            "The desktop’s task lists couldn’t be read. Check that Evolution Data Server is installed, then try again."));
}

// Composed form, so that an accented letter stored as one code point or as letter plus accent
// sorts the same.
QString plain(const QString &text) { return text.normalized(QString::NormalizationForm_C); }

DesktopReminderSnapshot snapshot(const DesktopTask &task, const DesktopCalendar &list)
{
    DesktopReminderSnapshot s;
    s.id = task.id;
    s.title = task.title.value_or(QString());
    s.body = task.notes.value_or(QString());
    // The link goes below the notes after a blank line, or stands alone as the body when there are
    // no notes.
    if (task.url)
        s.body += (s.body.isEmpty() ? QString() : QStringLiteral("\n\n")) + *task.url;
    s.list = list.title;
    s.account = list.account;
    s.completed = task.completed;
    s.completionDate = task.completionDate;
    if (task.due)
        s.due = DesktopReminderDue{task.due->year, task.due->month,  task.due->day,     task.due->hour,
                                   task.due->minute, task.due->second, task.due->timeZone, task.due->utc};
    s.priority = task.priority;
    s.recurring = task.recurring;
    s.locationAlarm = task.locationAlarm;
    s.created = task.created;
    s.updated = task.updated;
    s.containerID = task.listID;
    return s;
}

} // namespace

// Never returns null: a store that cannot be created or opened throws instead. The backend's error
// text is not passed on.
Backend open()
{
    QString error;
    Backend store = platform::DesktopCalendarModule::create(&error);
    if (!store || !store->open(&error))
        unavailable();
    return store;
}

std::vector<TaskList> lists(platform::DesktopCalendarBackend &store)
{
    std::vector<TaskList> out;
    for (const DesktopCalendar &list : store.collections(DesktopCollectionKind::tasks))
        out.push_back({list.id, list.title, list.account});
    // Compares path, then title, then id by code point, without locale rules: "Work" comes before
    // "home", as W is 87 and h is 104. The id settles the order of lists that share path and
    // title.
    std::stable_sort(out.begin(), out.end(), [](const TaskList &a, const TaskList &b) {
        const auto key = [](const TaskList &l) { return std::tuple(plain(l.path).toUcs4(), plain(l.title).toUcs4(), plain(l.id).toUcs4()); };
        return key(a) < key(b);
    });
    return out;
}

// Tasks the store does not know are skipped, and several tasks of one list yield its id once.
QSet<QString> listsHolding(platform::DesktopCalendarBackend &store, const QSet<QString> &taskIDs)
{
    QSet<QString> out;
    for (const QString &id : taskIDs)
        if (std::optional<QString> list = store.listOfTask(id))
            out.insert(*list);
    return out;
}

ImportDraft read(platform::DesktopCalendarBackend &store, const std::vector<TaskList> &chosen, bool includeCompleted,
                 const QTimeZone &zone)
{
    // A set, so a list chosen twice counts once in the size check below. With three distinct lists
    // chosen and one gone, 2 < 3 and the read fails. Only the ids are used from the choice; titles
    // and accounts come from the store as it is now.
    QSet<QString> ids;
    for (const TaskList &list : chosen)
        ids.insert(list.id);
    std::vector<DesktopCalendar> kept;
    for (const DesktopCalendar &list : store.collections(DesktopCollectionKind::tasks))
        if (ids.contains(list.id))
            kept.push_back(list);
    // A chosen list that is gone fails the whole read, as does an empty choice.
    if (kept.empty() || kept.size() < static_cast<std::size_t>(ids.size()))
        unavailable();
    QStringList keptIDs;
    for (const DesktopCalendar &list : kept)
        keptIDs << list.id;
    // The flag tells a failed query from lists that merely hold no tasks, which lead to the "no
    // items" message further down.
    bool ok = false;
    const std::vector<DesktopTask> tasks = store.tasks(keptIDs, &ok);
    if (!ok)
        unavailable();
    std::vector<DesktopReminderSnapshot> snapshots;
    for (const DesktopTask &task : tasks) {
        // Skipped before the emptiness check, so a selection holding only completed tasks also
        // ends in that message unless they are included.
        if (task.completed && !includeCompleted)
            continue;
        const auto list = std::find_if(kept.begin(), kept.end(), [&](const DesktopCalendar &l) { return l.id == task.listID; });
        snapshots.push_back(snapshot(task, *list));
    }
    // Ordering by id makes the draft independent of the order in which the store returns its
    // tasks.
    std::sort(snapshots.begin(), snapshots.end(), [](const auto &a, const auto &b) { return a.id < b.id; });
    if (snapshots.empty())
        throw ImportCSV::Failure(Strings::TextLookup::localizedText(
            "No items were found in this selection. Choose other folders or lists, or include completed reminders."));
    std::vector<ImportCandidate> candidates;
    for (const DesktopReminderSnapshot &s : snapshots)
        candidates.push_back(DesktopReminderConversion::candidate(s, zone));
    // Named by its source, whichever lists were chosen, so the history reads the same for every run.
    return ImportDraft::make(Strings::App::importSourceTitle(GuidedImportSource::reminders), std::move(candidates));
}

} // namespace ostrel::DesktopTaskListsReader
