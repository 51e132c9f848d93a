#pragma once

// Where a new event's composer draft of an account lies in the read cache, and the one operation
// that removes it; beside it the slot in which the open event editor asks to be consulted before
// the window navigates away from it. Main thread only.

#include "OstrelKit/Cache/ReadCache.h"

#include <QtCore/QString>
#include <QtCore/QUuid>

#include <functional>
#include <optional>

namespace ostrel::calendar {

class CalendarEventDraftStore {
public:
    CalendarEventDraftStore(ReadCache &cache, std::function<std::optional<QString>()> scope)
        : m_cache(&cache), m_scope(std::move(scope))
    {
    }

    static QString entryID(const QString &scope) { return QStringLiteral("event-composer-draft-") + scope; }
    // Removes the signed-in account's entry; nothing while signed out, a missing file is fine.
    void clear() const;

private:
    ReadCache *m_cache;
    std::function<std::optional<QString>()> m_scope;
};

// The open editor's identity and the handler that takes a navigation in its place. The editor
// that came on screen last holds it; an editor only ever clears its own registration.
class CalendarEventLeaveGuard {
public:
    using Navigation = std::function<void()>;
    using Handler = std::function<void(Navigation)>;

    static std::optional<QUuid> &owner();
    static Handler &handler();

    static void install(const QUuid &owner, Handler handler);
    // Clears the slot when `owner` still holds it.
    static void release(const QUuid &owner);
    // What the window does before leaving: hands the navigation to the editor, or runs it now.
    static void navigate(const Navigation &navigation);
};

} // namespace ostrel::calendar
