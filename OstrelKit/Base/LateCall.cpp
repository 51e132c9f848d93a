/*
 * Delays a call by sending a private event through Qt's queue twice. post() parents a Carrier to
 * the context; its first event only posts the second, which destroys the carrier and runs the
 * call.
 */
#include "OstrelKit/Base/LateCall.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>

namespace ostrel::LateCall {

namespace {

const QEvent::Type kLateCall = QEvent::Type(QEvent::registerEventType());

// A child of the context: destroyed with it, and the event posted to it with it.
class Carrier : public QObject {
public:
    Carrier(QObject *context, std::function<void()> call) : QObject(context), m_call(std::move(call)) {}

    void postOnce() { QCoreApplication::postEvent(this, new QEvent(kLateCall), Qt::LowEventPriority - 1); }

    bool event(QEvent *event) override
    {
        if (event->type() != kLateCall)
            return QObject::event(event);
        if (m_hops++ == 0) {
            postOnce();
            return true;
        }
        // Moved to a local and the carrier deleted first, because the call may destroy the context
        // and, with it, its children.
        const std::function<void()> call = std::move(m_call);
        delete this;
        if (call)
            call();
        return true;
    }

private:
    std::function<void()> m_call;
    int m_hops = 0;
};

} // namespace

// Must be called on the context's thread, as Qt does not parent objects across threads.
void post(QObject *context, std::function<void()> call)
{
    if (!context || !call)
        return;
    (new Carrier(context, std::move(call)))->postOnce();
}

} // namespace ostrel::LateCall
