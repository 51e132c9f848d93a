#pragma once

// The guard every undo of a writing change runs through, whatever page made the change: after
// the focused editor's pending typing, the body runs only while the account and the outbox
// generation captured with the change still hold; otherwise the undo ends with a cancellation,
// so it never reaches into another account's data or an earlier generation of the queue.

#include <QCoro/QCoroTask>
#include <QtCore/QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace ostrel {

struct AccountScopeProbe {
    std::function<std::optional<QString>()> accountScope;
    std::function<std::int64_t()> outboxGeneration;
    // Hands the focused note editor's pending typing to its page; none when nothing needs it.
    std::function<QCoro::Task<>()> flushEditor;

    // The signed-in account, the operation queue's generation and the focused editor.
    static AccountScopeProbe live();
};

// True after the flush when the account and generation still hold; the step callers that keep
// their undo body inline await.
QCoro::Task<bool> accountScopeStillCurrent(std::optional<QString> scope, std::int64_t generation, AccountScopeProbe probe);

QCoro::Task<> runIfAccountScopeUnchanged(std::optional<QString> scope, std::int64_t generation,
                                         std::function<QCoro::Task<>()> body, AccountScopeProbe probe);

} // namespace ostrel
