/*
 * Emits the shared JSON template code, as the empty argument drops extern.
 */
#include "OstrelKit/Base/Json.h"

OSTREL_JSON_INSTANCES()
