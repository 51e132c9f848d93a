/*
 * Decides whether an undo may still run by comparing a captured account scope and outbox
 * generation with the values read now. runIfAccountScopeUnchanged() awaits
 * accountScopeStillCurrent(), which flushes first and reads second, and then awaits the body or
 * throws.
 */
#include "Ostrel/Editor/WritingUndoGuard.h"

#include "Ostrel/Editor/EditorPageView.h"
#include "Ostrel/Editor/VeskEditorCoordinator.h"
#include "OstrelKit/Base/Cancellation.h"
#include "OstrelKit/Sync/OpHub.h"

namespace ostrel {

AccountScopeProbe AccountScopeProbe::live()
{
    AccountScopeProbe probe;
    probe.accountScope = [] { return OpHub::currentAccountScope(); };
    probe.outboxGeneration = [] { return OpHub::shared().generation(); };
    probe.flushEditor = []() -> QCoro::Task<> {
        if (VeskEditorCoordinator *editor = VeskEditorCoordinator::focusedEditor())
            co_await editor->flushForHost();
    };
    return probe;
}

// A probe without readers yields no scope and generation 0, so the check then holds just for a
// capture of nullopt and 0.
QCoro::Task<bool> accountScopeStillCurrent(std::optional<QString> scope, std::int64_t generation, AccountScopeProbe probe)
{
    // The flush's outcome is not examined: the checks below see the state after it.
    if (probe.flushEditor)
        co_await probe.flushEditor();
    const std::optional<QString> now = probe.accountScope ? probe.accountScope() : std::nullopt;
    const std::int64_t current = probe.outboxGeneration ? probe.outboxGeneration() : 0;
    co_return now == scope && current == generation;
}

QCoro::Task<> runIfAccountScopeUnchanged(std::optional<QString> scope, std::int64_t generation,
                                         std::function<QCoro::Task<>()> body, AccountScopeProbe probe)
{
    const bool current = co_await accountScopeStillCurrent(scope, generation, std::move(probe));
    // Throwing lets the awaiting caller tell a skipped body from a finished one.
    if (!current)
        throw CancelledError();
    co_await body();
}

} // namespace ostrel
