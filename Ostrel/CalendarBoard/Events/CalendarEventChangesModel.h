#pragma once

// The pending calendar changes of the signed-in account: changes still in the outbox that the
// service does not list yet, and the service's write records that are not final, with the
// actions that fit each (retry, stop retrying, cancel a queued create, recover on the service).
// Records are read again every 3 seconds while one is still being sent. Main thread only.

#include "Ostrel/CalendarBoard/Events/ShownWork.h"
#include "OstrelKit/Models/CalendarEventWrite.h"
#include "OstrelKit/Sync/SyncOp.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <vector>

namespace ostrel::calendar {

class CalendarEventChangesModel : public QObject {
    Q_OBJECT
public:
    struct Inputs {
        std::function<QCoro::Task<std::vector<CalendarEventWrite>>()> read;
        std::function<QCoro::Task<>(CalendarEventWrite, QString)> recoverAction;
        bool canRetry = false;
        std::optional<std::vector<SyncOp::EventMutation>> localMutationsOverride;
        std::function<void()> onClose;
    };
    struct Services {
        std::function<std::optional<QString>()> accountScope;
        std::function<std::vector<SyncOp::EventMutation>()> pendingMutations;
        std::function<std::optional<QString>(const SyncOp::EventMutation &)> failureOf;
        std::function<void(const QString &)> retryQueued;
        std::function<void(const QString &)> stopQueued;           // throws when it cannot
        std::function<void(const QString &)> cancelQueuedCreate;   // throws when it cannot
        std::function<QCoro::Task<>(double seconds)> sleep;
        std::function<void()> postEventsChanged;
        // Calls back on every change of the outbox while `context` lives.
        std::function<void(QObject *context, std::function<void()> changed)> watchOutbox;
        QString timeZone;   // "" for the system's
        QString locale;     // "" for the process's
    };

    // One listed change as the panel shows it.
    struct Row {
        QString key;   // the operation id of a local change, the record id of a write
        bool local = false;
        QString title;
        std::optional<QString> subtitle;
        QString status;
        bool cancelQueuedCreate = false;
        bool retry = false;
        bool retryEnabled = false;
        std::optional<QString> stopTitle;   // "Stop retrying" or "Cancel pending event"
        bool openInCalendar = false;
        std::optional<QString> footnote;
        friend bool operator==(const Row &, const Row &) = default;
    };

    CalendarEventChangesModel(Inputs inputs, Services services = {}, QObject *parent = nullptr);

    const std::vector<CalendarEventWrite> &writes() const { return m_writes; }
    bool failed() const { return m_failed; }
    bool busy() const { return m_busy > 0; }
    bool showsEmptyNotice() const;
    std::vector<CalendarEventWrite> visibleWrites() const;
    std::vector<SyncOp::EventMutation> localMutations() const;
    std::vector<Row> rows() const;
    int reads() const { return m_reads; }

    static QString fallbackTitle(const QByteArray &command);
    std::optional<QString> changeSubtitle(const QByteArray &command) const;

    void appear();
    void disappear();
    void refresh();
    void close();
    // Row actions by the row's key.
    void retryLocal(const QString &operationID);
    void stopLocal(const QString &operationID);
    void cancelLocalCreate(const QString &operationID);
    void recover(const CalendarEventWrite &write, const QString &action);

Q_SIGNALS:
    void changed();

private:
    void restartPolling();
    static QCoro::Task<bool> loadWrites(QPointer<CalendarEventChangesModel> self);
    static QCoro::Task<> poll(QPointer<CalendarEventChangesModel> self, std::uint64_t generation);
    static QCoro::Task<> runRefresh(QPointer<CalendarEventChangesModel> self);
    static QCoro::Task<> runRecover(QPointer<CalendarEventChangesModel> self, CalendarEventWrite write, QString action);

    Inputs m_inputs;
    Services m_services;
    std::vector<CalendarEventWrite> m_writes;
    bool m_failed = false;
    int m_busy = 0;
    int m_reads = 0;
    ShownWork m_polling;
};

} // namespace ostrel::calendar
