#pragma once

// Cancelling one event, one occurrence or a whole series of a connected calendar: the
// confirmation, the queued cancellation (or the host's own submit), and the write followed until
// the calendar confirms the deletion or it settles in a state that needs the user. Main thread.

#include "Ostrel/CalendarBoard/Events/ShownWork.h"
#include "OstrelKit/Models/CalendarEventEditContext.h"
#include "OstrelKit/Models/CalendarEventWrite.h"
#include "OstrelKit/Sync/SyncOp.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace ostrel::calendar {

class CalendarEventCancellationModel : public QObject {
    Q_OBJECT
public:
    struct Inputs {
        CalendarEventEditContext context;
        // The host's own cancel: (context, notify guests); throws when refused.
        std::function<QString(const CalendarEventEditContext &, bool)> onSubmit;
        std::function<void()> onClose;
    };
    struct Services {
        std::function<std::optional<QString>()> accountScope;
        std::function<QString(const CalendarEventEditContext &, bool)> queueCancel;   // throws when nothing was queued
        std::function<QCoro::Task<std::vector<CalendarEventWrite>>()> eventWrites;
        std::function<std::vector<SyncOp::EventMutation>()> pendingMutations;
        std::function<std::optional<QString>(const SyncOp::EventMutation &)> failureOf;
        std::function<QCoro::Task<>(double seconds)> sleep;
        std::function<void()> postEventsChanged;
    };

    CalendarEventCancellationModel(Inputs inputs, Services services = {}, QObject *parent = nullptr);

    const CalendarEventEditContext &context() const { return m_inputs.context; }
    const std::optional<QString> &operation() const { return m_operation; }
    const std::optional<QString> &state() const { return m_state; }
    bool failed() const { return m_failed; }
    bool changes() const { return m_changes; }
    int passes() const { return m_passes; }

    bool series() const;
    bool notifyGuests() const;
    bool mayCancel() const;
    QString title() const;          // "Cancel series" or "Cancel event"
    QString explanation() const;
    QString statusLine() const;
    bool showsChangesButton() const { return m_state != QLatin1String("deleted"); }

    void confirmCancellation();
    void close();
    void setChanges(bool shown);
    // The following form on screen or gone: starts or stops the follow task.
    void appear();
    void disappear();

Q_SIGNALS:
    void changed();

private:
    void restartFollowing();
    static QCoro::Task<> follow(QPointer<CalendarEventCancellationModel> self, std::uint64_t generation);

    Inputs m_inputs;
    Services m_services;
    std::optional<QString> m_operation;
    std::optional<QString> m_state;
    bool m_failed = false;
    bool m_changes = false;
    int m_passes = 0;
    ShownWork m_following;
};

} // namespace ostrel::calendar
