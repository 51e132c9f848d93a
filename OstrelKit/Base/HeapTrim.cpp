/*
 * Restarts a single-shot timer at each poke, so a burst of notices from any thread ends in one
 * trim on the application's thread once the interval passes undisturbed.
 */
#include "OstrelKit/Base/HeapTrim.h"

#include <QCoreApplication>
#include <QThread>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace ostrel {

HeapTrim::HeapTrim(std::chrono::milliseconds quiet, Trim trim, QObject *parent)
    : QObject(parent), m_trim(trim ? std::move(trim) : Trim(&HeapTrim::trimAllocator))
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(quiet);
    connect(&m_timer, &QTimer::timeout, this, [this] { m_trim(); });
}

void HeapTrim::poke()
{
    m_timer.start();
}

void HeapTrim::notice()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    const auto poke = [] {
        // Runs only on the application's thread, directly or through the queued call below,
        // because a timer must be started from the thread it lives on.
        static HeapTrim *shared = new HeapTrim(std::chrono::seconds(5), {}, QCoreApplication::instance());
        shared->poke();
    };
    if (QThread::currentThread() == app->thread())
        poke();
    else
        QMetaObject::invokeMethod(app, poke, Qt::QueuedConnection);
}

void HeapTrim::trimAllocator()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace ostrel
