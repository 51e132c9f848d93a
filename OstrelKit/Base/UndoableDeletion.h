#pragma once

#include "OstrelKit/Base/Uuid.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <functional>
#include <map>
#include <optional>

namespace ostrel::app {

// Deletions that wait 5 seconds for an undo: the items vanish from the lists at once, and the
// page's commit actions run only when no further deletion came in that window. Pending
// deletions belong to the account scope they were made in and are dropped, never committed,
// when it changes. Main thread only.
class UndoableDeletion : public QObject {
    Q_OBJECT
public:
    using Commit = std::function<QCoro::Task<>()>;
    using Completion = std::function<QCoro::Task<>(std::exception_ptr)>;
    using Scope = std::function<std::optional<QString>()>;
    using Sleep = std::function<QCoro::Task<>(double seconds)>;

    struct Entry {
        QSet<QString> hiddenIDs;
        Commit commit;
    };

    explicit UndoableDeletion(Scope scope, Sleep sleep = {}, QObject *parent = nullptr);

    QSet<QString> pendingIDs() const;
    bool hasPending() const;
    int pendingCount() const;

    // False (and nothing hidden) when nobody is signed in.
    bool schedule(const QString &key, const QSet<QString> &hiddenIDs, Commit commit, Completion completion);
    // The undo: true when something was pending.
    bool cancelPending();
    void clear();

    static constexpr double kWindowSeconds = 5;

Q_SIGNALS:
    void changed();

private:
    bool scopeMatches() const;
    QCoro::Task<> runTimer(Uuid token, Completion completion);
    QCoro::Task<> commitPending(Completion completion);
    void setToken(Uuid token);

    std::map<QString, Entry> m_entries;
    QSet<QString> m_committingIDs;
    std::optional<QString> m_owner;
    Uuid m_token = Uuid::random();
    Scope m_scope;
    Sleep m_sleep;
};

} // namespace ostrel::app
