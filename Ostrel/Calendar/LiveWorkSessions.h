#pragma once

#include "OstrelKit/Calendar/WorkSessionCommands.h"
#include "OstrelKit/Calendar/WorkSessionScope.h"
#include "OstrelKit/Calendar/WorkSessionStore.h"
#include "OstrelKit/Server/ServerClient.h"
#include "OstrelKit/Sync/OpHub.h"
#include "OstrelKit/Sync/OpHubDispatch.h"

#include <QCoro/QCoroTask>

namespace ostrel::calendar {

// What a calendar's live work-session services read and write through, kept as long as the
// calendar that plans with them.
struct LiveWorkSessions {
    ServerClient client;
    WorkSessionStore store{OpHub::shared(), OpHubDispatch::shared(), [] { return WorkSessionScope::current(); },
                           [](DateInterval range) -> QCoro::Task<QByteArray> {
                               const ServerClient client;
                               co_return co_await client.workSessionData(range.start, range.end);
                           }};
    WorkSessionCommands commands{OpHubDispatch::shared()};
};

} // namespace ostrel::calendar
