#pragma once

#include "Ostrel/CalendarBoard/Planning/CalendarSessionEditing.h"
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

    // Reads and edits of the signed-in account's sessions through these services, which must
    // outlive what is returned.
    CalendarSessionEditing editing()
    {
        CalendarSessionEditing e;
        e.scope = [] { return WorkSessionScope::current(); };
        e.read = [this](const QString &id) -> std::optional<WorkSessionOut> {
            const std::optional<QString> scope = WorkSessionScope::current();
            return scope ? commands.workSession(*scope, id) : std::nullopt;
        };
        e.state = [this](const QString &id) { return store.syncState(id); };
        e.write = [this](const QString &id, const WorkSessionDraft &timing) {
            WorkSessionEdit edit;
            edit.timing = timing;
            return commands.editWorkSession(id, edit);
        };
        e.writeState = [this](const QString &id, const WorkSessionEdit &edit) { return commands.editWorkSession(id, edit); };
        return e;
    }
};

} // namespace ostrel::calendar
