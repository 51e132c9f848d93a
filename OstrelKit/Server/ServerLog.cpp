/*
 * Defines the log category "app", which ServerError::logged writes to.
 */
#include "OstrelKit/Server/ServerLog.h"

Q_LOGGING_CATEGORY(ostrelAppLog, "app")
