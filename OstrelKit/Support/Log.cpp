#include "OstrelKit/Support/Log.h"

namespace ostrel::Log {

// Function-local statics: created once, on first use, safely from any thread.
const QLoggingCategory &app()
{
    static const QLoggingCategory category("com.corvinta.ostrel.app");
    return category;
}

const QLoggingCategory &audio()
{
    static const QLoggingCategory category("com.corvinta.ostrel.audio");
    return category;
}

const QLoggingCategory &pipeline()
{
    static const QLoggingCategory category("com.corvinta.ostrel.pipeline");
    return category;
}

const QLoggingCategory &calendar()
{
    static const QLoggingCategory category("com.corvinta.ostrel.calendar");
    return category;
}

} // namespace ostrel::Log
