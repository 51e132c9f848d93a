#include "OstrelKit/Auth/AuthLog.h"

Q_LOGGING_CATEGORY(lcAuthApp, "ostrel.app")
