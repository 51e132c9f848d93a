/*
 * Works out when reminders fire next, compares the pending notices with the current task plans,
 * and keeps the pending table in memory and in a JSON file. nextFireDate() is the base of it all:
 * new notices take their date from it unless a one-off plan brings its own, and repeating ones
 * move on through it after firing. reconcileTaskReminders() changes nothing itself; it answers the
 * withdrawals and additions that bring a table in line with the plans. NoticeSchedule reads its
 * file once on construction, and its changing methods alter the table in memory first and then
 * write the whole of it. takeDue() hands over what has come due, and nextFire() tells the earliest
 * date left.
 */
#include "OstrelKit/Tasks/ReminderSchedule.h"

#include "OstrelKit/Base/AtomicFile.h"
#include "OstrelKit/Base/Json.h"
#include "OstrelKit/Base/JsonReader.h"
#include "OstrelKit/Base/SharedTexts.h"
#include "OstrelKit/Support/Log.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>

#include <algorithm>
#include <cmath>

namespace ostrel {

namespace {

using Components = ReminderStore::TriggerComponents;

// A missing hour or minute counts as 0, so a trigger without a time of day fires at midnight.
std::optional<Date> atMinute(const GregorianCalendar &calendar, Date day, const Components &c)
{
    return calendar.dateOnDay(day, c.hour.value_or(0), c.minute.value_or(0), 0);
}

} // namespace

// The components present choose the kind of trigger: a year makes it a single date, a day without
// a year makes it monthly, and the rest is weekly with a weekday or daily without. The answer lies
// strictly after `after`, so passing the moment a notice has just fired gives the following one.
std::optional<Date> nextFireDate(const Components &c, Date after, const GregorianCalendar &calendar)
{
    if (c.year) {
        // A single date at or before `after` has no successor, so the answer is none rather than a
        // later year.
        const auto date = calendar.date(*c.year, c.month.value_or(1), c.day.value_or(1), c.hour.value_or(0), c.minute.value_or(0));
        if (date && *date > after)
            return date;
        return std::nullopt;
    }
    const Date today = calendar.startOfDay(after);
    if (c.day) {
        // Monthly: the next month that has that day.
        const auto now = calendar.components(after);
        if (!now)
            return std::nullopt;
        for (int step = 0; step < 48; ++step) {
            // The month is counted from 0 so that division and remainder carry into the next year.
            // From November, step 3 gives 11 - 1 + 3 = 13, which is one year on and month 2,
            // February.
            const int month0 = now->month - 1 + step;
            const int year = now->year + month0 / 12;
            const int month = month0 % 12 + 1;
            const auto date = calendar.date(year, month, *c.day, c.hour.value_or(0), c.minute.value_or(0));
            if (!date)
                continue;
            // Reading the date back catches a day the month does not have, for instance if 31
            // April came out as 1 May.
            const auto got = calendar.components(*date);
            if (!got || got->day != *c.day || got->month != month)
                continue; // the 31st of a shorter month: skipped
            if (*date > after)
                return date;
        }
        return std::nullopt;
    }
    // Daily, or weekly on one weekday: at most eight days ahead.
    for (int step = 0; step < 9; ++step) {
        // Step 0 is today, whose time may still lie ahead. For a Monday 09:00 trigger asked on
        // Monday at 10:00, step 0 is already past, steps 1 to 6 are other weekdays, and step 7
        // gives next Monday.
        const auto day = calendar.addingDays(today, step);
        if (!day)
            return std::nullopt;
        if (c.weekday && calendar.weekday(*day) != *c.weekday)
            continue;
        const auto date = atMinute(calendar, *day, c);
        if (date && *date > after)
            return date;
    }
    return std::nullopt;
}

namespace {

// Whether a fire date worked out from the same components is still the next one: it lies ahead,
// closer than the shortest gap between two matching moments (a day, a week or 28 days, less an
// hour for clock changes).
bool isStillNext(Date date, const Components &c, Date now)
{
    if (date <= now)
        return false;
    // A dated trigger has just one matching moment, so if it lies ahead it is the next one.
    if (c.year)
        return true;
    const double gap = c.day ? 28 * 86400.0 : c.weekday ? 7 * 86400.0 : 86400.0;
    // A date further off than this could have another match before it. The limit is 82,800 seconds
    // (23 hours) for a daily trigger, so one due in 23.5 hours answers false; that merely makes
    // the caller work the date out in full.
    return date.secondsSince(now) <= gap - 3600.0;
}

} // namespace

// Builds the complete notice. Its identifier is the due prefix plus the task id, the form by which
// reconcileTaskReminders() finds it again in the pending table.
PendingNotice reminderNotice(const ReminderStore::TaskReminderPlan &plan, Date now, const GregorianCalendar &calendar)
{
    PendingNotice notice;
    notice.identifier = QLatin1String(ReminderStore::identifierPrefix) + plan.taskID;
    notice.title = plan.title;
    notice.body = plan.body;
    notice.category = QStringLiteral("TASK_DUE");
    notice.userInfo = {{QStringLiteral("taskID"), plan.taskID},
                       {QStringLiteral("dueAt"), plan.dueAt.toQDateTime().toUTC().toString(Qt::ISODate)}};
    notice.components = plan.components;
    notice.repeats = plan.repeats;
    // A one-off plan that brings its own date keeps it. Otherwise the date comes from the
    // components, and it stays absent when they have no match after `now`.
    notice.fireAt = !plan.repeats && plan.fireAt ? plan.fireAt : nextFireDate(plan.components, now, calendar);
    return notice;
}

// `plans` is keyed by the full notice identifier including the prefix, while `activeTasks` holds
// bare task ids. Pending notices with neither prefix pass through without entering the answer.
ReminderChanges reconcileTaskReminders(const std::vector<PendingNotice> &pending,
                                       const std::map<QString, ReminderStore::TaskReminderPlan> &plans,
                                       const std::set<QString> &activeTasks, Date now, const GregorianCalendar &calendar)
{
    const QLatin1String duePrefix(ReminderStore::identifierPrefix);
    const QLatin1String snoozePrefix(kTaskSnoozePrefix);
    ReminderChanges changes;
    // Points into `pending`, which must stay unchanged while this runs.
    std::map<QString, const PendingNotice *> existing;
    for (const PendingNotice &notice : pending) {
        if (notice.identifier.startsWith(duePrefix)) {
            if (plans.count(notice.identifier))
                existing[notice.identifier] = &notice;
            else
                changes.withdraw.push_back(notice.identifier);
        } else if (notice.identifier.startsWith(snoozePrefix)) {
            // Cutting off the prefix leaves the task id: "task-snooze-42" is looked up as "42".
            if (!activeTasks.count(notice.identifier.mid(snoozePrefix.size())))
                changes.withdraw.push_back(notice.identifier);
        }
    }
    for (const auto &[identifier, plan] : plans) {
        const auto found = existing.find(identifier);
        if (found != existing.end()) {
            const PendingNotice &old = *found->second;
            // Only the next fire date is worked out for a pending reminder; the whole notice only
            // when it has to be added.
            if (old.components && old.repeats == plan.repeats && old.title == plan.title && old.body == plan.body && old.fireAt) {
                // The common case, an unchanged trigger whose date is still the next one, needs no
                // calendar work at all.
                if (*old.components == plan.components && isStillNext(*old.fireAt, plan.components, now))
                    continue;
                // Reached when the components differ or the date is too far off for the quick
                // check. If the newly computed date is within a minute of the old one, the pending
                // notice is still kept.
                const auto next = nextFireDate(plan.components, now, calendar);
                if (next && std::abs(old.fireAt->secondsSince(*next)) < 60.0)
                    continue;
            }
        }
        // Reached for a new reminder and for one whose content or date has changed. The old one
        // needs no withdrawal, because adding replaces by identifier.
        changes.add.push_back(reminderNotice(plan, now, calendar));
    }
    return changes;
}

namespace {

// An absent component gets no key instead of a 0, since absence carries meaning: without a weekday
// the trigger is daily, and a 0 would be read back as a real value.
nlohmann::ordered_json componentsJson(const Components &c)
{
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    const auto put = [&](const char *key, const std::optional<int> &value) {
        if (value)
            out[key] = *value;
    };
    put("year", c.year);
    put("month", c.month);
    put("day", c.day);
    put("hour", c.hour);
    put("minute", c.minute);
    put("weekday", c.weekday);
    return out;
}

std::optional<int> optionalInt(const JsonNode &node)
{
    const auto value = node.optionalInteger();
    return value ? std::optional<int>(int(*value)) : std::nullopt;
}

} // namespace

NoticeSchedule::NoticeSchedule(QString directory) : m_path(QDir(directory).filePath(QString::fromLatin1(fileName)))
{
    QByteArray bytes;
    // Without a file, or when its bytes cannot be read, the table starts empty and nothing is set
    // aside.
    if (!QFileInfo::exists(m_path) || !readWholeFile(m_path, bytes))
        return;
    try {
        const JsonDocument document(bytes);
        const JsonNode root = document.root();
        if (root["format"].integer(0) != kFormat)
            root["format"].fail(QStringLiteral("unknown format"));
        // Thousands of reminders repeat the same category, keys and times of day: each text is
        // held once for the whole table.
        SharedTexts texts;
        const auto shared = [&texts](QString text) { return texts.take(std::move(text)); };
        root["pending"].forEach([&](const JsonNode &node) {
            PendingNotice notice;
            // The identifier tells notices apart, so sharing its text would gain nothing.
            notice.identifier = node["identifier"].string();
            notice.title = shared(node["title"].string());
            notice.body = shared(node["body"].string());
            notice.category = shared(node["category"].string());
            node["userInfo"].forEachMember([&](std::string_view key, const JsonNode &value) {
                notice.userInfo[shared(QString::fromUtf8(key.data(), qsizetype(key.size())))] = value.string();
            });
            const JsonNode trigger = node["components"];
            // A notice without components, such as a snooze, keeps them absent, and takeDue() then
            // removes it after firing.
            if (trigger.isObject())
                notice.components = Components{optionalInt(trigger["year"]), optionalInt(trigger["month"]),
                                               optionalInt(trigger["day"]), optionalInt(trigger["hour"]),
                                               optionalInt(trigger["minute"]), optionalInt(trigger["weekday"])};
            notice.repeats = node["repeats"].boolean();
            // The number is the interval since the reference date, as write() stores it.
            if (const auto fire = node["fireAt"].optionalNumber())
                notice.fireAt = Date(*fire);
            // An entry without an identifier could not be told apart for replacement or removal,
            // so it is left out.
            if (!notice.identifier.isEmpty())
                m_pending.push_back(std::move(notice));
        });
        // The table grows by doubling while it reads: the spare room would stay for the run.
        m_pending.shrink_to_fit();
    } catch (const JsonError &) {
        // Entries read before the error go too, so the table is either complete or empty. The file
        // is put aside because the next write() would replace it.
        m_pending.clear();
        keepFileAside(m_path);
        qCWarning(Log::app()) << "Pending notices did not read; the file was kept aside";
    }
}

// Writes the whole table anew. On failure it answers false and leaves the table in memory as it
// is, so a later successful write still carries the change.
bool NoticeSchedule::write() const
{
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const PendingNotice &notice : m_pending) {
        nlohmann::ordered_json item;
        item["identifier"] = notice.identifier.toStdString();
        item["title"] = notice.title.toStdString();
        item["body"] = notice.body.toStdString();
        item["category"] = notice.category.toStdString();
        nlohmann::ordered_json info = nlohmann::ordered_json::object();
        for (const auto &[key, value] : notice.userInfo)
            info[key.toStdString()] = value.toStdString();
        item["userInfo"] = std::move(info);
        if (notice.components)
            item["components"] = componentsJson(*notice.components);
        item["repeats"] = notice.repeats;
        // A notice that has no further date is written without the key and reads back the same
        // way.
        if (notice.fireAt)
            item["fireAt"] = notice.fireAt->timeIntervalSinceReferenceDate();
        list.push_back(std::move(item));
    }
    nlohmann::ordered_json root;
    root["format"] = kFormat;
    root["pending"] = std::move(list);
    try {
        // The directory may not exist before the first write.
        QDir().mkpath(QFileInfo(m_path).path());
        writeFileAtomically(m_path, QByteArray::fromStdString(root.dump()), 0600);
        return true;
    } catch (const FileWriteError &) {
        qCWarning(Log::app()) << "Pending notices could not be written";
        return false;
    }
}

bool NoticeSchedule::add(std::vector<PendingNotice> notices)
{
    if (notices.empty())
        return true;
    // Room for exactly what may come, not a doubled table.
    m_pending.reserve(m_pending.size() + notices.size());
    for (PendingNotice &notice : notices) {
        // A replacement keeps its place in the table. When two notices of one call share an
        // identifier, the second replaces the first.
        const auto same = std::find_if(m_pending.begin(), m_pending.end(),
                                       [&](const PendingNotice &p) { return p.identifier == notice.identifier; });
        if (same != m_pending.end())
            *same = std::move(notice);
        else
            m_pending.push_back(std::move(notice));
    }
    return write();
}

// When nothing matches, it answers true without touching the file.
bool NoticeSchedule::remove(const std::set<QString> &identifiers)
{
    const auto before = m_pending.size();
    std::erase_if(m_pending, [&](const PendingNotice &p) { return identifiers.count(p.identifier) > 0; });
    return before == m_pending.size() || write();
}

std::vector<QString> NoticeSchedule::removeWithPrefixes(const std::vector<QString> &prefixes)
{
    // `gone` catches an identifier that matches several prefixes or occurs twice, while `ordered`
    // keeps the answer in table order. Removal waits until the loop is over, because it changes
    // the table being walked.
    std::set<QString> gone;
    std::vector<QString> ordered;
    for (const PendingNotice &notice : m_pending)
        for (const QString &prefix : prefixes)
            if (notice.identifier.startsWith(prefix) && gone.insert(notice.identifier).second)
                ordered.push_back(notice.identifier);
    remove(gone);
    return ordered;
}

std::vector<PendingNotice> NoticeSchedule::takeDue(Date now, const GregorianCalendar &calendar)
{
    std::vector<PendingNotice> due;
    bool changed = false;
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        // A notice due exactly at `now` is taken; one without a date stays in the table and is
        // passed over.
        if (!it->fireAt || *it->fireAt > now) {
            ++it;
            continue;
        }
        // Copied before the entry moves on, so the caller sees the date that came due and not the
        // following one.
        due.push_back(*it);
        changed = true;
        if (it->repeats && it->components) {
            // Counted from `now`, not from the old date, so missed rounds collapse into one. A
            // daily 09:00 notice missed for three days and taken at 10:00 fires once and moves to
            // 09:00 tomorrow.
            it->fireAt = nextFireDate(*it->components, now, calendar);
            ++it;
        } else {
            // erase() answers the following entry, so the iterator must not be advanced again
            // here.
            it = m_pending.erase(it);
        }
    }
    // One write after the loop covers all the changes, and none happens when nothing was due.
    if (changed)
        write();
    return due;
}

// Gives none when no notice has a date. The date may lie in the past if a notice came due and
// takeDue() has not run since.
std::optional<Date> NoticeSchedule::nextFire() const
{
    std::optional<Date> next;
    for (const PendingNotice &notice : m_pending)
        if (notice.fireAt && (!next || *notice.fireAt < *next))
            next = notice.fireAt;
    return next;
}

} // namespace ostrel
