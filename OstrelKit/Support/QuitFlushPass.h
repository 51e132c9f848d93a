#pragma once

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QTimer>
#include <QtCore/QUuid>
#include <chrono>
#include <optional>

namespace ostrel {

// One pass of flushing unsent work before the program quits: "ostrelQuitFlush" is posted, every
// part with unsent work joins while it handles the notification and reports done when its work
// is safe; the pass ends when all have reported or at its deadline. Main thread only.
class QuitFlushPass : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kDeadline{800};

    static QuitFlushPass &shared();

    QCoro::Task<> run(std::chrono::milliseconds deadline = kDeadline);

    // Joins the pass that is running: its id, or none when no pass runs.
    std::optional<QUuid> join();
    // A participant's one report; an absent id or one of an ended pass does nothing.
    void participantDone(const std::optional<QUuid> &pass);
    // A participant still waiting for work on its way keeps the running pass at least this long.
    void extend(std::chrono::milliseconds atLeast);

    std::optional<QUuid> currentPass() const { return m_pass; }
    int participants() const { return m_participants; }

signals:
    void ended();

private:
    void end();
    void announce();

    std::optional<QUuid> m_pass;
    int m_participants = 0;
    QTimer *m_deadline = nullptr;
};

} // namespace ostrel
