#pragma once

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QtCore/QObject>

#include <functional>
#include <memory>

namespace ostrel::app {

// A long step of the capture life cycle running on the main thread: others can await its end or
// cancel it (cancellation is a flag the body checks where it may stop).
class AppTask : public QObject {
    Q_OBJECT
public:
    using Body = std::function<QCoro::Task<>(std::shared_ptr<AppTask>)>;

    // Starts the body at once (it runs up to its first suspension before this returns).
    static std::shared_ptr<AppTask> start(Body body);

    void cancel() { m_cancelled = true; }
    bool isCancelled() const { return m_cancelled; }
    bool isFinished() const { return m_finished; }
    // Resumes when the body has ended (at once when it has).
    QCoro::Task<> finished();

Q_SIGNALS:
    void ended();

private:
    static QCoro::Task<> drive(std::shared_ptr<AppTask> self, Body body);
    bool m_cancelled = false;
    bool m_finished = false;
};

} // namespace ostrel::app
