#pragma once

#include "OstrelKit/Base/GregorianCalendar.h"
#include "OstrelKit/Models/TaskListOut.h"
#include "OstrelKit/Models/TaskOut.h"

#include <optional>
#include <vector>

namespace ostrel::test {

inline TaskOut task(const QString &id, const QString &title = {}, std::optional<QString> parent = std::nullopt)
{
    // Made in order: the manual order is the order of making.
    static std::int64_t made = 0;
    TaskOut t;
    t.id = id;
    t.sortOrder = ++made;
    t.title = title.isEmpty() ? id : title;
    t.parentID = std::move(parent);
    t.listID = 1;
    return t;
}

inline TaskListOut list(std::int64_t id, const QString &name, std::optional<QString> systemKey = std::nullopt)
{
    TaskListOut l;
    l.id = id;
    l.name = name;
    l.systemKey = std::move(systemKey);
    return l;
}

// A fixed zone so that day boundaries do not depend on the machine.
inline GregorianCalendar berlin() { return GregorianCalendar(QStringLiteral("Europe/Berlin"), 2, QStringLiteral("en_US")); }

inline Date at(int year, int month, int day, int hour, int minute = 0)
{
    return *berlin().date(year, month, day, hour, minute);
}

} // namespace ostrel::test
