#pragma once

// When a page's task reads run: while the page is shown and needs them, every 30 seconds, and
// when the outbox, the saves or another part of the program announce a change under it. Shared
// by the pages that show tasks; the page answers its selection, its demand and whether the
// application is active. Main thread only.

#include "Ostrel/CalendarBoard/Tasks/TaskReadModel.h"
#include "Ostrel/CalendarBoard/Tasks/TaskWorkspaceReadDemand.h"
#include "OstrelKit/Base/NotificationCenter.h"

#include <QtCore/QObject>
#include <QtCore/QTimer>

#include <functional>
#include <optional>
#include <vector>

namespace ostrel {

class ForegroundReadActivity;

class TaskReadRefresh : public QObject {
    Q_OBJECT
public:
    struct Context {
        std::function<std::optional<TaskViewSelection>()> selection;
        // A list made on this device got its service id while it was the selection.
        std::function<void(const TaskViewSelection &)> select;
        std::function<TaskWorkspaceReadDemand()> demand;
        std::function<bool()> appActive;
        // Whether re-reads are allowed now (someone is at the program); the shared gate when none.
        ForegroundReadActivity *gate = nullptr;
    };

    static constexpr int kRefreshSeconds = 30;

    TaskReadRefresh(TaskReadModel &reads, Context context, QObject *parent = nullptr);
    ~TaskReadRefresh() override;

    bool shown() const { return m_shown; }
    // Starts (or stops) the reads, the refresh and the notices with the page.
    void setShown(bool shown);
    // The demand or the application's activity changed: reads again when anything is needed,
    // else the refresh stops.
    void restart();
    bool refreshing() const { return m_timer.isActive(); }

Q_SIGNALS:
    // A task made elsewhere was put among the rows without a read.
    void rowsChanged();

private:
    void tick();
    void observe(bool on);
    // The gate opened or closed: the refresh stops, or starts again one interval later.
    void gateChanged(bool allows);
    bool loops() const;

    TaskReadModel &m_reads;
    Context m_context;
    ForegroundReadActivity *m_gate = nullptr;
    bool m_shown = false;
    QTimer m_timer;
    std::vector<ScopedObserver> m_observers;
};

} // namespace ostrel
