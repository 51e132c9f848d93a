#pragma once

// The import model's view of the service's import list: the account's past imports for the
// history, whether the service offers imports at all, and whether it takes an import in parts.
// Part of the model, which owns it; main thread only.

#include "OstrelKit/Import/ImportReceipt.h"

#include <QCoro/QCoroTask>

#include <vector>

namespace ostrel {

class ImportViewModel;

class ImportServiceList {
public:
    explicit ImportServiceList(ImportViewModel &model) : m_model(model) {}

    // The account's past imports: the read cache's until the service's list arrives, then the
    // service's with what was cached since; latest first.
    std::vector<ImportReceipt> historyReceipts() const;
    // Asks the service for the import list: its imports replace the cached ones (and are cached),
    // and its answer says whether an import may go in several parts.
    QCoro::Task<> loadHistory();
    // Whether the service said it takes an import in parts; false until it said so, so a large
    // import offline or before the first answer is held back rather than queued for a service
    // that may refuse it.
    bool supportsBatching() const { return m_supportsBatching; }
    bool serverAvailable() const { return m_serverAvailable; }
    bool unsupported() const { return m_unsupported; }
    // Another account: nothing the service said for the last one stays.
    void reset();

private:
    ImportViewModel &m_model;
    bool m_supportsBatching = false;
    bool m_serverAvailable = false;
    bool m_unsupported = false;
};

} // namespace ostrel
