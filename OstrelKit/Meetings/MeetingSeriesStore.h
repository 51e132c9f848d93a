#pragma once

// The open action items of one meeting series for the signed-in account: the cached list at
// once, then every page from the service with the unsent task changes laid over it, published
// and cached for the next start. A scope change makes an older load's results stale. Main thread.

#include "OstrelKit/Cache/ReadCache.h"
#include "OstrelKit/Models/TaskOut.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QUuid>

#include <exception>
#include <functional>
#include <optional>
#include <vector>

namespace ostrel {

class MeetingSeriesStore : public QObject {
    Q_OBJECT
public:
    struct Environment {
        std::function<QString()> server;
        ReadCache *cache = nullptr;
        std::function<QCoro::Task<QByteArray>(QString series, std::optional<QString> afterID)> fetch;
        std::function<QByteArray(const QByteArray &json, const QString &cacheKey)> overlay;

        // The configured server, the shared read cache, the service and the shared outbox.
        static Environment production();
    };

    explicit MeetingSeriesStore(Environment environment, QObject *parent = nullptr);

    const std::vector<TaskOut> &tasks() const { return m_tasks; }
    bool isLoading() const { return m_isLoading; }
    const std::exception_ptr &error() const { return m_error; }
    const std::optional<QString> &owner() const { return m_owner; }
    const std::optional<QString> &series() const { return m_series; }
    const QUuid &epoch() const { return m_epoch; }
    QSet<QString> meetingIDs() const;
    QString cacheKey() const;

    void setScope(const std::optional<QString> &owner, const std::optional<QString> &series);
    void restoreCached();
    void reset();
    QCoro::Task<void> refresh();

    // A page of this many tasks is full: another page may follow.
    static constexpr std::size_t kFullPage = 500;

signals:
    void tasksChanged();
    void isLoadingChanged();
    void errorChanged();

private:
    bool hasScope() const;
    void setTasks(std::vector<TaskOut> tasks);
    void setLoading(bool loading);
    void setError(std::exception_ptr error);

    Environment m_env;
    std::vector<TaskOut> m_tasks;
    bool m_isLoading = false;
    std::exception_ptr m_error;
    std::optional<QString> m_owner;
    std::optional<QString> m_ownerServer;
    std::optional<QString> m_series;
    QUuid m_epoch = QUuid::createUuid();
};

} // namespace ostrel
