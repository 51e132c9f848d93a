#include "OstrelKit/Base/LateCall.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtCore/QStringList>

#include <gtest/gtest.h>

#include <memory>

using namespace ostrel;

namespace {

// Stands in for a widget taking its repaint: Qt posts those at low priority.
class Repaintee : public QObject {
public:
    explicit Repaintee(QStringList &log) : m_log(log) {}
    bool event(QEvent *event) override
    {
        if (event->type() != QEvent::UpdateRequest)
            return QObject::event(event);
        m_log << QStringLiteral("repaint");
        return true;
    }

private:
    QStringList &m_log;
};

// Rounds of posted events as the loop takes them: each takes only what was posted before it began.
void turnLoop()
{
    for (int round = 0; round < 4; ++round)
        QCoreApplication::sendPostedEvents();
}

} // namespace

// Queued before the command's own render and the repaint that render asks for, the late call
// still runs after both.
TEST(LateCall, RunsAfterQueuedCallsAndTheRepaintTheyAskFor)
{
    QStringList log;
    QObject context;
    Repaintee widget(log);
    LateCall::post(&context, [&] { log << QStringLiteral("late"); });
    QMetaObject::invokeMethod(
        &context,
        [&] {
            log << QStringLiteral("render");
            QCoreApplication::postEvent(&widget, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
        },
        Qt::QueuedConnection);
    EXPECT_TRUE(log.isEmpty()) << "nothing runs before the loop turns";
    turnLoop();
    EXPECT_EQ(log, (QStringList{QStringLiteral("render"), QStringLiteral("repaint"), QStringLiteral("late")}));
}

TEST(LateCall, IsDroppedWithItsContext)
{
    int calls = 0;
    auto context = std::make_unique<QObject>();
    LateCall::post(context.get(), [&] { ++calls; });
    context.reset();
    turnLoop();
    EXPECT_EQ(calls, 0);
    // The call may end its own context.
    auto *owner = new QObject;
    LateCall::post(owner, [&] {
        ++calls;
        delete owner;
    });
    turnLoop();
    EXPECT_EQ(calls, 1);
}
