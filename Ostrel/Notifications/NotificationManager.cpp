#include "Ostrel/Notifications/NotificationManager.h"

#include "OstrelKit/Strings/Strings.h"

#include <QtCore/QDateTime>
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

NotificationManager::NotificationManager(QDBusConnection bus, QObject *parent) : QObject(parent), m_bus(std::move(bus)) {}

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
}

void NotificationManager::post(const QString &identifier, const QString &category, const QString &title,
                               const QString &body, const QVariantMap &userInfo)
{
    if (!m_bus.isConnected())
        return;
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
    const Posted posted{identifier, category, userInfo};
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, posted](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        if (--m_posting[posted.identifier] <= 0)
            m_posting.erase(posted.identifier);
        const QDBusPendingReply<uint> reply = *w;
        // Refused or no notification service: the notice is lost, as the desktop decided.
        if (reply.isError())
            return;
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
    onRecordNudge(QStringLiteral("Meeting starting soon"), context, timing, calendarEventID, meetingURL);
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
    const std::optional<QString> taskID = textValue(userInfo, "taskID");
    if (action == QLatin1String("MARK_TASK_DONE")) {
        if (taskID) {
            runHook(onMarkTaskDone, *taskID);
            runHook(onRevealTask, *taskID);
        }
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
    // "SNOOZE_TASK" belongs to the task reminders, which this program does not schedule yet.
}

void NotificationManager::actionInvoked(uint id, const QString &action)
{
    const auto found = m_shown.find(id);
    if (found == m_shown.end())
        return;
    const Posted posted = found->second;
    route(action, posted.category, posted.userInfo);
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

} // namespace ostrel
