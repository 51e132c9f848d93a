#include "Ostrel/Notifications/NotificationManager.h"

#include "OstrelKit/Base/GregorianCalendar.h"
#include "OstrelKit/Base/OffThread.h"
#include "OstrelKit/Base/Paths.h"
#include "OstrelKit/Strings/Strings.h"
#include "OstrelKit/Tasks/TaskReminder.h"

#include <QtCore/QDateTime>
#include <QtCore/QPointer>

#include <algorithm>
#include <QtCore/QRegularExpression>
#include <QtCore/QUuid>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusPendingCallWatcher>
#include <QtDBus/QDBusPendingReply>

namespace ostrel {

namespace {

constexpr auto kNotificationsService = "org.freedesktop.Notifications";
constexpr auto kNotificationsPath = "/org/freedesktop/Notifications";
constexpr auto kNotificationsInterface = "org.freedesktop.Notifications";
// The desktop's name for a click on the notification itself.
constexpr auto kDefaultAction = "default";

// The buttons of each category, as the desktop's action list: identifier, title, ...
QStringList categoryActions(const QString &category)
{
    namespace S = ostrel::Strings;
    QStringList actions;
    if (category.isEmpty())
        return actions;
    actions << QString::fromLatin1(kDefaultAction) << QString();
    if (category == QLatin1String("TASK_DUE"))
        actions << QStringLiteral("MARK_TASK_DONE") << QStringLiteral("Mark done") << QStringLiteral("SNOOZE_TASK")
                << QStringLiteral("Snooze %1 min").arg(10) << QStringLiteral("POSTPONE_TASK") << QStringLiteral("Postpone to tomorrow");
    else if (category == QLatin1String("CAPTURE_PROBLEM"))
        actions << QStringLiteral("FIX_PERMISSIONS") << QStringLiteral("Fix\u2026");
    else if (category == QLatin1String("MEETING_ENDED") || category == QLatin1String("STILL_RECORDING"))
        actions << QStringLiteral("STOP_AND_PROCESS") << S::Meeting::stopAndSummarize() << QStringLiteral("KEEP_RECORDING")
                << S::Meeting::keepGoing();
    return actions;
}

// An instant in the full ISO 8601 form (date, "T", time to the second, zone); anything else is none.
std::optional<Date> isoInstant(const QVariant &value)
{
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    static const QRegularExpression form(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}(Z|[+-]\\d{2}:?\\d{2})$"));
    const QString text = value.toString();
    if (!form.match(text).hasMatch())
        return std::nullopt;
    const QDateTime parsed = QDateTime::fromString(text, Qt::ISODate);
    if (!parsed.isValid())
        return std::nullopt;
    return Date::fromQDateTime(parsed);
}

std::optional<QString> textValue(const QVariantMap &info, const char *key)
{
    const QVariant value = info.value(QString::fromLatin1(key));
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

template <typename Hook, typename... Args>
void runHook(const Hook &hook, Args &&...args)
{
    if (hook)
        hook(std::forward<Args>(args)...);
}

} // namespace

NotificationManager &NotificationManager::shared()
{
    static auto *manager = new NotificationManager(QDBusConnection::sessionBus());
    return *manager;
}

NotificationManager::NotificationManager(QDBusConnection bus, QObject *parent) : QObject(parent), m_bus(std::move(bus))
{
    m_fireTimer.setSingleShot(true);
    connect(&m_fireTimer, &QTimer::timeout, this, &NotificationManager::fireDue);
}

void NotificationManager::registerCategories()
{
    if (m_registered || !m_bus.isConnected())
        return;
    m_registered = true;
    // Signals only from the owner of the desktop's notification service, about our own ids.
    m_bus.connect(QString::fromLatin1(kNotificationsService), QString::fromLatin1(kNotificationsPath),
                  QString::fromLatin1(kNotificationsInterface), QStringLiteral("ActionInvoked"), this,
                  SLOT(actionInvoked(uint, QString)));
    m_bus.connect(QString::fromLatin1(kNotificationsService), QString::fromLatin1(kNotificationsPath),
                  QString::fromLatin1(kNotificationsInterface), QStringLiteral("NotificationClosed"), this,
                  SLOT(notificationClosed(uint, uint)));
    // Reminders that came due while the program was not running fire now, once.
    arm();
}

void NotificationManager::post(const QString &identifier, const QString &category, const QString &title,
                               const QString &body, const QVariantMap &userInfo)
{
    if (!m_bus.isConnected()) {
        runHook(onNoticeRefused, title, body);
        return;
    }
    QVariantMap hints{{QStringLiteral("desktop-entry"), QStringLiteral("ostrel")}};
    if (category.isEmpty())
        hints.insert(QStringLiteral("suppress-sound"), true);
    const auto replaced = m_idOf.find(identifier);
    const uint replaces = replaced == m_idOf.end() ? 0u : replaced->second;
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(kNotificationsService), QString::fromLatin1(kNotificationsPath),
                                                       QString::fromLatin1(kNotificationsInterface), QStringLiteral("Notify"));
    call << QStringLiteral("Ostrel") << replaces << QString() << title << body << categoryActions(category) << hints << -1;
    ++m_posting[identifier];
    m_withdrawnWhilePosting.erase(identifier);
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    const Posted posted{identifier, category, title, body, userInfo};
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, posted](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        if (--m_posting[posted.identifier] <= 0)
            m_posting.erase(posted.identifier);
        const QDBusPendingReply<uint> reply = *w;
        // Refused, or no notification service: the window shows it instead.
        if (reply.isError()) {
            runHook(onNoticeRefused, posted.title, posted.body);
            return;
        }
        const uint id = reply.value();
        if (m_withdrawnWhilePosting.count(posted.identifier)) {
            if (!m_posting.count(posted.identifier))
                m_withdrawnWhilePosting.erase(posted.identifier);
            closeShown(id);
            return;
        }
        // Two posts under one name crossed: the newer one stands alone.
        const auto old = m_idOf.find(posted.identifier);
        if (old != m_idOf.end() && old->second != id) {
            m_shown.erase(old->second);
            closeShown(old->second);
        }
        m_idOf[posted.identifier] = id;
        m_shown[id] = posted;
    });
}

void NotificationManager::postNotice(const QString &title, const QString &body)
{
    post(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(), QString(), title, body, {});
}

void NotificationManager::postCaptureProblem(const QString &body)
{
    post(QStringLiteral("capture-problem"), QStringLiteral("CAPTURE_PROBLEM"), Strings::Capture::audioProblem(), body, {});
}

void NotificationManager::postStillRecording()
{
    post(QStringLiteral("still-recording"), QStringLiteral("STILL_RECORDING"), Strings::Meeting::stillGoing(),
         Strings::Meeting::looksLikeTheMeetingEndedSentence(), {});
}

void NotificationManager::removeNotifications(const QString &identifier)
{
    if (m_posting.count(identifier))
        m_withdrawnWhilePosting.insert(identifier);
    const auto found = m_idOf.find(identifier);
    if (found == m_idOf.end())
        return;
    const uint id = found->second;
    m_idOf.erase(found);
    m_shown.erase(id);
    closeShown(id);
}

void NotificationManager::closeShown(uint id)
{
    if (!m_bus.isConnected())
        return;
    QDBusMessage close = QDBusMessage::createMethodCall(QString::fromLatin1(kNotificationsService), QString::fromLatin1(kNotificationsPath),
                                                        QString::fromLatin1(kNotificationsInterface), QStringLiteral("CloseNotification"));
    close << id;
    m_bus.asyncCall(close);
}

bool NotificationManager::nudgeMeetingStarting(const QString &context, const std::optional<QString> &timing,
                                               const std::optional<QString> &calendarEventID, const std::optional<QUrl> &meetingURL)
{
    if (!onRecordNudge)
        return true;
    onRecordNudge(Strings::App::meetingStartingSoon(), context, timing, calendarEventID, meetingURL);
    return false;
}

bool NotificationManager::nudgeCall(const std::optional<QString> &appName)
{
    if (!onCallNudge)
        return true;
    onCallNudge(appName);
    return false;
}

bool NotificationManager::nudgeMeetingEnding(int seconds)
{
    if (!onMeetingEnding)
        return true;
    onMeetingEnding(seconds);
    return false;
}

void NotificationManager::route(const QString &action, const QString &category, const QVariantMap &userInfo)
{
    route(action, Delivered{QString(), category, QString(), QString(), userInfo});
}

void NotificationManager::route(const QString &action, const Delivered &delivered)
{
    const QString &category = delivered.category;
    const QVariantMap &userInfo = delivered.userInfo;
    const std::optional<QString> taskID = textValue(userInfo, "taskID");
    if (action == QLatin1String("MARK_TASK_DONE")) {
        if (taskID) {
            runHook(onMarkTaskDone, *taskID);
            runHook(onRevealTask, *taskID);
        }
    } else if (action == QLatin1String("SNOOZE_TASK")) {
        if (taskID)
            snoozeTask(delivered, *taskID);
    } else if (action == QLatin1String("POSTPONE_TASK")) {
        if (taskID)
            runHook(onPostponeTask, *taskID, isoInstant(userInfo.value(QStringLiteral("dueAt"))));
    } else if (action == QLatin1String("FIX_PERMISSIONS")) {
        runHook(onCaptureProblem);
    } else if (action == QLatin1String("KEEP_RECORDING")) {
        runHook(onKeepRecording);
    } else if (action == QLatin1String("STOP_AND_PROCESS")) {
        runHook(onStopAndProcess);
    } else if (action == QLatin1String(kDefaultAction)) {
        if (category == QLatin1String("NOTES_READY")) {
            if (const std::optional<QString> meetingID = textValue(userInfo, "meetingID"))
                runHook(onOpenMeeting, *meetingID);
        } else if (category == QLatin1String("TASK_DUE")) {
            if (taskID)
                runHook(onRevealTask, *taskID);
            else
                runHook(onOpenTasks);
        } else if (category == QLatin1String("CAPTURE_PROBLEM")) {
            runHook(onCaptureProblem);
        }
    }
}

void NotificationManager::actionInvoked(uint id, const QString &action)
{
    const auto found = m_shown.find(id);
    if (found == m_shown.end())
        return;
    const Posted posted = found->second;
    route(action, posted);
}

void NotificationManager::notificationClosed(uint id, uint)
{
    const auto found = m_shown.find(id);
    if (found == m_shown.end())
        return;
    const auto byName = m_idOf.find(found->second.identifier);
    if (byName != m_idOf.end() && byName->second == id)
        m_idOf.erase(byName);
    m_shown.erase(found);
}

NoticeSchedule &NotificationManager::schedule()
{
    if (!m_schedule)
        m_schedule = std::make_unique<NoticeSchedule>(m_scheduleDirectory.isEmpty() ? Paths::supportFolder() : m_scheduleDirectory);
    return *m_schedule;
}

NotificationManager::TaskReminderSight NotificationManager::taskReminderSight(const std::vector<TaskOut> &tasks, Date at,
                                                                             const GregorianCalendar &calendar)
{
    ReminderStore &store = ReminderStore::shared();
    std::set<QString> ids;
    for (const TaskOut &task : tasks)
        ids.insert(task.id);
    store.prune(ids);
    const auto lookup = [&store](const QString &id) { return store.reminder(id); };
    TaskReminderSight sight;
    sight.plans = ReminderStore::plans(tasks, lookup, at, calendar);
    for (const TaskOut &task : tasks) {
        const auto reminder = store.reminder(task.id);
        if (!task.done && !(reminder && reminder->muted))
            sight.active.insert(task.id);
    }
    return sight;
}

void NotificationManager::syncTaskReminders(const std::vector<TaskOut> &tasks)
{
    ++m_taskReminderGeneration;
    const Date at = now();
    const GregorianCalendar calendar = GregorianCalendar::current();
    applyTaskReminders(taskReminderSight(tasks, at, calendar), at, calendar);
}

QCoro::Task<> NotificationManager::syncTaskRemindersOffThread(std::vector<TaskOut> tasks)
{
    QPointer<NotificationManager> self(this);
    const std::uint64_t generation = ++m_taskReminderGeneration;
    const Date at = now();
    const GregorianCalendar calendar = GregorianCalendar::current();
    // The list is freed on the pool too.
    auto work = [held = std::make_shared<std::vector<TaskOut>>(std::move(tasks)), at, calendar]() mutable {
        TaskReminderSight sight = taskReminderSight(*held, at, calendar);
        held.reset();
        return sight;
    };
    const TaskReminderSight sight = co_await offThread(std::move(work));
    if (!self || generation != self->m_taskReminderGeneration)
        co_return;
    self->applyTaskReminders(sight, at, calendar);
}

void NotificationManager::applyTaskReminders(const TaskReminderSight &sight, Date at, const GregorianCalendar &calendar)
{
    NoticeSchedule &table = schedule();
    ReminderChanges changes = reconcileTaskReminders(table.pending(), sight.plans, sight.active, at, calendar);
    table.remove(std::set<QString>(changes.withdraw.begin(), changes.withdraw.end()));
    table.add(std::move(changes.add));
    arm();
}

void NotificationManager::snoozeTask(const Delivered &delivered, const QString &taskID)
{
    PendingNotice notice;
    notice.identifier = QLatin1String(kTaskSnoozePrefix) + taskID;
    notice.title = delivered.title;
    notice.body = delivered.body;
    notice.category = delivered.category;
    for (auto it = delivered.userInfo.begin(); it != delivered.userInfo.end(); ++it)
        if (it.value().typeId() == QMetaType::QString)
            notice.userInfo[it.key()] = it.value().toString();
    notice.fireAt = now().addingSeconds(kTaskSnoozeSeconds);
    schedule().add({std::move(notice)});
    arm();
}

void NotificationManager::withdrawTaskReminders()
{
    ++m_taskReminderGeneration;
    const std::vector<QString> prefixes{QLatin1String(ReminderStore::identifierPrefix), QLatin1String(kTaskSnoozePrefix)};
    schedule().removeWithPrefixes(prefixes);
    // Delivered reminders go too: their titles are the old account's and their buttons would act
    // on whoever signs in next.
    std::vector<QString> delivered;
    for (const auto &entry : m_idOf)
        for (const QString &prefix : prefixes)
            if (entry.first.startsWith(prefix))
                delivered.push_back(entry.first);
    for (const auto &entry : m_posting)
        for (const QString &prefix : prefixes)
            if (entry.first.startsWith(prefix))
                delivered.push_back(entry.first);
    for (const QString &identifier : delivered)
        removeNotifications(identifier);
    arm();
}

void NotificationManager::fireDue()
{
    const auto due = schedule().takeDue(now(), GregorianCalendar::current());
    for (const PendingNotice &notice : due) {
        QVariantMap info;
        for (const auto &[key, value] : notice.userInfo)
            info.insert(key, value);
        post(notice.identifier, notice.category, notice.title, notice.body, info);
    }
    arm();
}

void NotificationManager::arm()
{
    const auto next = schedule().nextFire();
    if (!next) {
        m_fireTimer.stop();
        return;
    }
    // At most a minute between looks at the wall clock: a suspend or a clock change is noticed
    // within that minute.
    const double seconds = std::clamp(next->secondsSince(now()), 0.0, 60.0);
    m_fireTimer.start(std::chrono::milliseconds(qint64(seconds * 1000.0)));
}

} // namespace ostrel

#include "moc_NotificationManager.cpp"
