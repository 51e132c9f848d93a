/*
 * Keeps reminder settings per task in a JSON file and turns the current tasks into notification
 * plans. ReminderStore loads the file into m_cache on first use and answers from it afterwards; an
 * edit changes a copy of the table and passes it to write, which replaces the cache and then
 * rewrites the whole file. The public instance methods hold m_lock throughout, while table and
 * write take no lock and rely on their caller having it. plans is static and uses none of this
 * state, getting its settings through a callback.
 */
#include "OstrelKit/Tasks/TaskReminder.h"

#include "OstrelKit/Base/AtomicFile.h"
#include "OstrelKit/Base/Paths.h"
#include "OstrelKit/Strings/Strings.h"
#include "OstrelKit/Support/Log.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>

#include "OstrelKit/Base/Json.h"

namespace ostrel {

// These words are stored in the file and also shown in summaries. Changing one would make existing
// entries that use it unreadable, and table drops those.
QString TaskReminder::rawValue(Repeat repeat)
{
    switch (repeat) {
    case Repeat::none: return QStringLiteral("none");
    case Repeat::daily: return QStringLiteral("daily");
    case Repeat::weekly: return QStringLiteral("weekly");
    case Repeat::monthly: return QStringLiteral("monthly");
    }
    return {};
}

std::optional<TaskReminder::Repeat> TaskReminder::repeatFromRaw(const QString &raw)
{
    for (Repeat r : {Repeat::none, Repeat::daily, Repeat::weekly, Repeat::monthly}) {
        if (raw == rawValue(r))
            return r;
    }
    return std::nullopt;
}

QString TaskReminder::title(Repeat repeat)
{
    switch (repeat) {
    case Repeat::none: return QStringLiteral("Never");
    case Repeat::daily: return QStringLiteral("Daily");
    case Repeat::weekly: return QStringLiteral("Weekly");
    case Repeat::monthly: return QStringLiteral("Monthly");
    }
    return {};
}

const std::vector<std::pair<std::int64_t, QString>> &TaskReminder::leadChoices()
{
    static const std::vector<std::pair<std::int64_t, QString>> choices{
        {0, QStringLiteral("At due time")},      {5, QStringLiteral("5 min before")},  {10, QStringLiteral("10 min before")},
        {30, QStringLiteral("30 min before")},   {60, QStringLiteral("1 hour before")}, {1440, QStringLiteral("1 day before")}};
    return choices;
}

QString TaskReminder::leadTitle(std::int64_t m)
{
    if (m <= 0)
        return QStringLiteral("At due time");
    // Days are tested before hours because every multiple of 1440 is also one of 60. So 2880 gives
    // "2 days before", 120 gives "2 hours before" and 90 stays "90 min before".
    if (m % 1440 == 0)
        return m == 1440 ? QStringLiteral("1 day before") : QString::number(m / 1440) + QStringLiteral(" days before");
    if (m % 60 == 0)
        return m == 60 ? QStringLiteral("1 hour before") : QString::number(m / 60) + QStringLiteral(" hours before");
    return QString::number(m) + QStringLiteral(" min before");
}

QString TaskReminder::summary() const
{
    if (muted)
        return QStringLiteral("No reminder");
    QString text = leadTitle(leadMinutes);
    if (repeatRule != Repeat::none)
        text += QStringLiteral(" \u00B7 ") + rawValue(repeatRule);
    return text;
}

ReminderStore::ReminderStore(QString directory)
    : m_directory(std::move(directory))
{
}

QString ReminderStore::defaultDirectory()
{
    return Paths::supportFolder();
}

ReminderStore &ReminderStore::shared()
{
    // Allocated once and never deleted, so no destructor runs at exit while other code may still
    // use the store.
    static ReminderStore *store = new ReminderStore(defaultDirectory());
    return *store;
}

// Entries are read one by one: a damaged entry is dropped, the others kept. A file that is no
// JSON object at all is moved aside before anything can overwrite it.
QHash<QString, TaskReminder> &ReminderStore::table()
{
    // The returned reference points into m_cache, so it is valid only while the caller holds the
    // lock and the cache is not replaced.
    if (m_cache)
        return *m_cache;
    QHash<QString, TaskReminder> loaded;
    const QString path = QDir(m_directory).filePath(QString::fromLatin1(fileName));
    QByteArray bytes;
    if (QFileInfo::exists(path) && readWholeFile(path, bytes)) {
        // The final false turns parse exceptions off: malformed text gives a discarded value,
        // which fails the object test just as a valid array would.
        const auto json = nlohmann::json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
        if (!json.is_object()) {
            keepFileAside(path);
        } else {
            for (const auto &[id, value] : json.items()) {
                if (!value.is_object())
                    continue;
                const auto lead = value.find("leadMinutes"), repeat = value.find("repeatRule"), muted = value.find("muted");
                // Types are checked before get, which throws on a mismatch. An entry needs all
                // three fields; a lead written as 5.0 is not an integer and drops the entry.
                if (lead == value.end() || !lead->is_number_integer() || repeat == value.end() || !repeat->is_string()
                    || muted == value.end() || !muted->is_boolean())
                    continue;
                const auto rule = TaskReminder::repeatFromRaw(QString::fromStdString(repeat->get<std::string>()));
                if (!rule)
                    continue;
                loaded.insert(QString::fromStdString(id), TaskReminder{lead->get<std::int64_t>(), *rule, muted->get<bool>()});
            }
        }
    }
    // An empty result is cached too, so a missing file is looked for only once.
    m_cache = std::move(loaded);
    return *m_cache;
}

void ReminderStore::write(QHash<QString, TaskReminder> newTable)
{
    // The cache is replaced before the file is touched, so a setting applies for this run even if
    // the write fails.
    m_cache = std::move(newTable);
    QDir().mkpath(m_directory);
    // Starts as an object so that an empty table is written as {}. A default value would be
    // written as null, which the next load would move aside as damaged.
    nlohmann::json json = nlohmann::json::object();
    for (auto it = m_cache->cbegin(); it != m_cache->cend(); ++it) {
        json[it.key().toStdString()] = {{"leadMinutes", it->leadMinutes},
                                        {"repeatRule", TaskReminder::rawValue(it->repeatRule).toStdString()},
                                        {"muted", it->muted}};
    }
    try {
        writeFileAtomically(QDir(m_directory).filePath(QString::fromLatin1(fileName)), QByteArray::fromStdString(json.dump()));
    } catch (const FileWriteError &error) {
        // Kept in memory for this run only: the next launch would not have them.
        qCWarning(Log::app()).noquote() << "Task reminder settings could not be written:" << error.reason;
    }
}

std::optional<TaskReminder> ReminderStore::reminder(const QString &taskID)
{
    std::lock_guard guard(m_lock);
    const auto &t = table();
    const auto it = t.constFind(taskID);
    // Returns a copy, so the caller keeps nothing that depends on the lock.
    return it == t.cend() ? std::nullopt : std::optional<TaskReminder>(*it);
}

void ReminderStore::setReminder(const std::optional<TaskReminder> &reminder, const QString &taskID)
{
    std::lock_guard guard(m_lock);
    // Plain auto makes this a copy of the table, not a reference; QHash shares its data until the
    // first change.
    auto t = table();
    // Default settings are stored as no entry at all, so reminder returns none for them and
    // callers supply the default.
    if (!reminder || reminder->isDefault())
        t.remove(taskID);
    else
        t.insert(taskID, *reminder);
    write(std::move(t));
}

void ReminderStore::removeReminder(const QString &taskID)
{
    std::lock_guard guard(m_lock);
    auto t = table();
    // An id without an entry causes no file write.
    if (t.remove(taskID))
        write(std::move(t));
}

void ReminderStore::moveReminder(const QString &from, const QString &to)
{
    std::lock_guard guard(m_lock);
    auto t = table();
    const auto it = t.constFind(from);
    if (it == t.cend())
        return;
    // Copied out first, because removing the entry invalidates the iterator. An entry already
    // stored under the new id is replaced.
    const TaskReminder setting = *it;
    t.remove(from);
    t.insert(to, setting);
    write(std::move(t));
}

// Drops settings of tasks not named in keeping; an empty set clears the whole table. The file is
// rewritten only if the size changed.
void ReminderStore::prune(const std::set<QString> &keeping)
{
    std::lock_guard guard(m_lock);
    auto t = table();
    const auto before = t.size();
    t.removeIf([&](const auto &entry) { return !keeping.count(entry.key()); });
    if (t.size() != before)
        write(std::move(t));
}

void ReminderStore::reset()
{
    std::lock_guard guard(m_lock);
    // Set to an empty table rather than to none, which would make the next call read the file
    // again.
    m_cache = QHash<QString, TaskReminder>{};
}

std::map<QString, ReminderStore::TaskReminderPlan> ReminderStore::plans(
    const std::vector<TaskOut> &tasks, const std::function<std::optional<TaskReminder>(const QString &)> &reminder, Date now,
    const GregorianCalendar &calendar)
{
    std::map<QString, TaskReminderPlan> out;
    for (const TaskOut &task : tasks) {
        if (task.done || !task.dueAt)
            continue;
        const TaskReminder setting = reminder(task.id).value_or(TaskReminder{});
        if (setting.muted)
            continue;
        // The trigger's fields come from this instant, not from the due time. Due Tuesday 00:10
        // with a 30-minute lead fires Monday at 23:40, so a weekly repeat falls on Mondays.
        const Date fire = task.dueAt->addingSeconds(-double(setting.leadMinutes) * 60.0);
        const auto c = calendar.components(fire);
        if (!c)
            continue;
        TriggerComponents trigger;
        switch (setting.repeatRule) {
        case TaskReminder::Repeat::none:
            // Only one-off reminders are dropped once their time has passed; a repeating one still
            // has later occurrences. The continue leaves the switch and moves on to the next task.
            if (fire <= now)
                continue;
            trigger = {c->year, c->month, c->day, c->hour, c->minute, std::nullopt};
            break;
        case TaskReminder::Repeat::daily:
            // With just the hour and minute set, the trigger matches every day; the weekly and
            // monthly cases narrow it by weekday or day of the month.
            trigger.hour = c->hour;
            trigger.minute = c->minute;
            break;
        case TaskReminder::Repeat::weekly:
            trigger.weekday = c->weekday;
            trigger.hour = c->hour;
            trigger.minute = c->minute;
            break;
        case TaskReminder::Repeat::monthly:
            trigger.day = c->day;
            trigger.hour = c->hour;
            trigger.minute = c->minute;
            break;
        }
        // A lead of a day or more adds the month and day, since a time alone would not say which
        // day is meant.
        const QString due = calendar.format(*task.dueAt, setting.leadMinutes < 1440 ? QStringLiteral("jmm") : QStringLiteral("MMMdjmm"));
        QString body = setting.leadMinutes > 0 ? QCoreApplication::translate("TaskReminder", "Due %1").arg(due) : due;
        if (setting.repeatRule != TaskReminder::Repeat::none)
            body += QCoreApplication::translate("TaskReminder", " \u00B7 repeats %1 until done").arg(TaskReminder::rawValue(setting.repeatRule));
        const QString id = QLatin1String(identifierPrefix) + task.id;
        // The key is the prefix plus the task id, so task 42 is filed as "task-due-42" and a
        // repeated id keeps the later plan. taskTitle stays as it is, while the shown title falls
        // back to a fixed text when empty. fireAt is set for one-offs only, as a repeating plan
        // has no single instant.
        out[id] = TaskReminderPlan{task.id, task.title, task.title.isEmpty() ? Strings::Notif::taskDue() : task.title, body,
                                   *task.dueAt, trigger, setting.repeatRule != TaskReminder::Repeat::none,
                                   setting.repeatRule == TaskReminder::Repeat::none ? std::optional<Date>(fire) : std::nullopt};
    }
    return out;
}

} // namespace ostrel
