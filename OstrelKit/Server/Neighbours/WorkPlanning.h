#pragma once

// What the server client needs of the calendar writes and work planning: the account scope key,
// the check of a returned work session and the two per-account switches it writes.

#include <QtCore/QString>

#include <exception>
#include <optional>

namespace ostrel {
struct WorkSessionOut;
}

namespace ostrel::server {

class WorkSessionFailure : public std::exception {
public:
    enum class Kind { signedOut, invalidSession, missingSession, busy, scopeChanged, persistence };
    explicit WorkSessionFailure(Kind kind) : kind(kind) {}
    const char *what() const noexcept override;
    Kind kind;
};

class WorkPlanning {
public:
    virtual ~WorkPlanning() = default;

    // The account scope key of the signed-in account; none when signed out.
    virtual std::optional<QString> currentScope() const = 0;
    // Throws WorkSessionFailure(invalidSession) unless the session is usable for that change.
    virtual void validate(const WorkSessionOut &session, const QString &sessionID, const QString &taskID) const = 0;
    virtual void setWorkCalendarBlocking(const QString &scope, bool enabled) = 0;
    virtual void setCalendarEventEditing(const QString &scope, bool enabled) = 0;
};

} // namespace ostrel::server
