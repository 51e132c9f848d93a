#include "OstrelKit/Auth/AuthFailureReport.h"

#include <mutex>

namespace ostrel {
namespace {
std::mutex g_mutex;
AuthFailureSink g_sink;
} // namespace

void setAuthFailureSink(AuthFailureSink sink)
{
    std::lock_guard lock(g_mutex);
    g_sink = std::move(sink);
}

void reportAuthFailure(AuthFailureOperation operation, const QString &error, const char *file, int line,
                       const QString &route)
{
    AuthFailureSink sink;
    {
        std::lock_guard lock(g_mutex);
        sink = g_sink;
    }
    if (sink)
        sink(AuthFailure{operation, error, route, file, line});
}

} // namespace ostrel
