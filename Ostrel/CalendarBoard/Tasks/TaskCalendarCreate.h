#pragma once

// A task typed into an empty calendar slot: due then, with priority 0, in the quick-add target
// list (the lists are read first when there is none yet). A creation that did not go through is
// kept for the account that started it until the next one succeeds, so the page can offer it
// again. Shared by the pages whose calendar board takes new tasks. Main thread only.

#include "Ostrel/CalendarBoard/Tasks/TaskPorts.h"
#include "Ostrel/CalendarBoard/Tasks/TaskReadModel.h"
#include "OstrelKit/Base/Date.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace ostrel {

class TaskCalendarCreate : public QObject {
    Q_OBJECT
public:
    struct Failed {
        QString title;
        Date date;
    };

    // `targetListID` names the list a new task goes to, none while the lists do not say.
    TaskCalendarCreate(const TaskWorkspacePort &workspace, TaskReadModel &reads,
                       std::function<std::optional<std::int64_t>()> targetListID, QObject *parent = nullptr);
    ~TaskCalendarCreate() override;

    // `inFlight` is told while it runs.
    QCoro::Task<> create(QString title, Date date, std::function<void(bool)> inFlight);
    const std::optional<Failed> &failed() const { return m_failed; }

Q_SIGNALS:
    void changed();

private:
    const TaskWorkspacePort &m_workspace;
    TaskReadModel &m_reads;
    std::function<std::optional<std::int64_t>()> m_targetListID;
    std::optional<Failed> m_failed;
};

} // namespace ostrel
