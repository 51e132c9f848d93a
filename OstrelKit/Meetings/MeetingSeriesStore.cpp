/*
 * Holds the task list of one owner, series and server, filled first from the cache and then from
 * the paged service. setScope binds the three, clears the list and restores cached bytes; refresh
 * then merges the pages, folds in pending changes, publishes through setTasks and writes the
 * cache. Every scope change or reset replaces m_epoch, which a suspended refresh compares after
 * each await to learn whether its result is still wanted. Until a scope is set, refresh and
 * restoreCached do nothing.
 */
#include "OstrelKit/Meetings/MeetingSeriesStore.h"

#include "OstrelKit/Base/Json.h"
#include "OstrelKit/Base/JsonReader.h"
#include "OstrelKit/Base/URLError.h"
#include "OstrelKit/Calendar/WorkSessionScope.h"
#include "OstrelKit/Server/ServerClient.h"
#include "OstrelKit/Support/AppIdentity.h"
#include "OstrelKit/Support/FriendlyError.h"
#include "OstrelKit/Sync/OpHub.h"

#include <QtCore/QPointer>

namespace ostrel {

namespace {

std::vector<TaskOut> decodeTasks(const QByteArray &bytes)
{
    const JsonDocument document(bytes);
    if (!document.root().isArray())
        document.root().fail(QStringLiteral("expected an array"));
    return document.root().list<TaskOut>([](const JsonNode &row) { return TaskOut::decode(row); });
}

} // namespace

MeetingSeriesStore::Environment MeetingSeriesStore::Environment::production()
{
    Environment env;
    // Read again on every call, so a changed server setting is noticed by hasScope and by a
    // refresh already under way.
    env.server = [] { return AppIdentity::serverURLString(); };
    env.cache = &ReadCache::shared();
    env.fetch = [](QString series, std::optional<QString> afterID) -> QCoro::Task<QByteArray> {
        // The client lives in the coroutine frame, so it outlasts the awaited request.
        const ServerClient client;
        co_return co_await client.seriesTasksData(std::move(series), std::move(afterID));
    };
    env.overlay = [](const QByteArray &json, const QString &key) { return OpHub::shared().foldPending(json, ReadCache::Kind::tasks, key); };
    return env;
}

MeetingSeriesStore::MeetingSeriesStore(Environment environment, QObject *parent)
    : QObject(parent), m_env(std::move(environment))
{
}

QSet<QString> MeetingSeriesStore::meetingIDs() const
{
    QSet<QString> ids;
    for (const TaskOut &task : m_tasks)
        if (task.meetingID)
            ids.insert(*task.meetingID);
    return ids;
}

QString MeetingSeriesStore::cacheKey() const
{
    // The server bound by setScope takes precedence, which keeps a scope's entries under one key
    // even if the setting changes.
    const QString server = m_ownerServer ? *m_ownerServer : m_env.server();
    return QStringLiteral("series-v2-") + WorkSessionScope::key(server, m_owner.value_or(QString())) + QLatin1Char('-') +
           m_series.value_or(QString());
}

bool MeetingSeriesStore::hasScope() const
{
    // False once the configured server differs from the bound one; setScope must then run again
    // before anything loads.
    return m_ownerServer && *m_ownerServer == m_env.server() && m_owner && m_series;
}

void MeetingSeriesStore::setTasks(std::vector<TaskOut> tasks)
{
    if (tasks == m_tasks)
        return;
    m_tasks = std::move(tasks);
    emit tasksChanged();
}

void MeetingSeriesStore::setLoading(bool loading)
{
    if (loading == m_isLoading)
        return;
    m_isLoading = loading;
    emit isLoadingChanged();
}

void MeetingSeriesStore::setError(std::exception_ptr error)
{
    // Signals on every call, even null over null, unlike the other two setters, which skip equal
    // values.
    m_error = std::move(error);
    emit errorChanged();
}

void MeetingSeriesStore::setScope(const std::optional<QString> &owner, const std::optional<QString> &series)
{
    if (m_owner == owner && m_series == series && m_ownerServer && *m_ownerServer == m_env.server())
        return;
    m_owner = owner;
    m_series = series;
    m_ownerServer = m_env.server();
    // The new epoch comes before the signals below, so a load of the old scope is already stale
    // when listeners run. Clearing the loading flag lets a new refresh start while that load is
    // still suspended.
    m_epoch = QUuid::createUuid();
    setTasks({});
    setError(nullptr);
    setLoading(false);
    restoreCached();
}

void MeetingSeriesStore::restoreCached()
{
    if (!hasScope() || !m_env.cache)
        return;
    const QString key = cacheKey();
    const std::optional<QByteArray> bytes = m_env.cache->data(ReadCache::Kind::tasks, key);
    if (!bytes)
        return;
    try {
        // The list is replaced only after decoding succeeds, so unreadable bytes leave the current
        // tasks in place.
        setTasks(decodeTasks(m_env.overlay ? m_env.overlay(*bytes, key) : *bytes));
    } catch (const std::exception &) {
        // An unreadable cache entry is only a missed head start.
    }
}

void MeetingSeriesStore::reset()
{
    m_owner.reset();
    m_series.reset();
    // Without a bound server the next setScope runs in full, even with the same owner and series.
    m_ownerServer.reset();
    m_epoch = QUuid::createUuid();
    setTasks({});
    setError(nullptr);
    setLoading(false);
}

QCoro::Task<void> MeetingSeriesStore::refresh()
{
    if (!hasScope() || m_isLoading || !m_env.fetch)
        co_return;
    const QUuid epoch = m_epoch;
    const QString server = m_env.server();
    setLoading(true);
    restoreCached();
    QPointer<MeetingSeriesStore> self(this);
    // The weak pointer is tested first because the store may be destroyed during an await; the
    // other values are locals of the coroutine frame.
    const auto current = [&] { return self && self->m_epoch == epoch && self->m_env.server() == server; };
    const QString series = *m_series;
    const QString key = cacheKey();
    std::optional<QString> cursor;
    QSet<QString> seen;
    // Raw objects are collected instead of decoded tasks, so fields that TaskOut does not read
    // still reach the cache. The first copy of a repeated id is kept.
    nlohmann::ordered_json kept = nlohmann::ordered_json::array();
    std::exception_ptr failure;
    try {
        for (;;) {
            QCoro::Task<QByteArray> fetching = m_env.fetch(series, cursor);
            const QByteArray page = co_await fetching;
            if (!current())
                break;
            const std::vector<TaskOut> decoded = decodeTasks(page);
            const nlohmann::ordered_json parsed = nlohmann::ordered_json::parse(page.constData(), page.constData() + page.size());
            if (parsed.is_array()) {
                for (const auto &object : parsed) {
                    if (!object.is_object())
                        continue;
                    const auto id = object.find("id");
                    if (id == object.end() || !id->is_string())
                        continue;
                    const QString text = QString::fromStdString(id->get<std::string>());
                    if (seen.contains(text))
                        continue;
                    seen.insert(text);
                    kept.push_back(object);
                }
            }
            // The last id of a full page becomes the cursor. Exactly 500 tasks cost a second
            // fetch, whose empty page ends the loop. Nothing is published before the final page,
            // so a failure midway keeps the earlier list.
            if (decoded.size() >= kFullPage) {
                const QString next = decoded.back().id;
                // A service that does not advance would page forever.
                if (cursor && *cursor == next)
                    throw URLError(URLError::badServerResponse);
                cursor = next;
                continue;
            }
            if (!current())
                break;
            const std::string compact = kept.dump();
            const QByteArray bytes(compact.data(), qsizetype(compact.size()));
            const QByteArray folded = m_env.overlay ? m_env.overlay(bytes, key) : bytes;
            std::vector<TaskOut> tasks = decodeTasks(folded);
            setTasks(std::move(tasks));
            if (m_env.cache)
                m_env.cache->write(folded, ReadCache::Kind::tasks, key);
            setError(nullptr);
            break;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // A cancellation ends the load without recording an error. A stale load touches neither flag,
    // since both now belong to the newer scope.
    if (failure && current() && !FriendlyError::isCancellation(failure))
        setError(failure);
    if (current())
        setLoading(false);
}

} // namespace ostrel

#include "moc_MeetingSeriesStore.cpp"
