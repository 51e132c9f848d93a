#pragma once

// A large account's tasks and lists, for the tasks page's benches: `count` tasks spread over
// `lists` lists named "List 1" on, one in seven done, each with two tags.

#include "OstrelKit/Base/Date.h"
#include "OstrelKit/Models/TaskListOut.h"
#include "OstrelKit/Models/TaskOut.h"

#include <vector>

namespace ostrel::bench {

inline std::vector<TaskOut> largeAccountTasks(int count, int lists)
{
    std::vector<TaskOut> out;
    out.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        TaskOut t;
        t.id = QStringLiteral("6f1c2a4e-8b3d-4c5e-9a7f-%1").arg(i, 12, 10, QLatin1Char('0'));
        t.title = QStringLiteral("Follow up on the rollout plan %1").arg(i);
        t.listID = 1 + i % lists;
        t.createdAt = t.updatedAt = Date::fromUnixSeconds(1.7e9 + i);
        t.tags = {i % 3 ? QStringLiteral("work") : QStringLiteral("home"), QStringLiteral("tag-%1").arg(i % 40)};
        t.done = i % 7 == 0;
        out.push_back(std::move(t));
    }
    return out;
}

inline std::vector<TaskListOut> largeAccountLists(int lists)
{
    std::vector<TaskListOut> out;
    for (int i = 1; i <= lists; ++i) {
        TaskListOut l;
        l.id = i;
        l.name = QStringLiteral("List %1").arg(i);
        out.push_back(l);
    }
    return out;
}

} // namespace ostrel::bench
