#pragma once

// The import model's record of earlier imports of the account, as the service keeps it, and what
// it says of the chosen source: which items, lists, folders, pages and groups came in before.
// Part of the model, which owns it; main thread only.

#include "OstrelKit/Import/GuidedImportPlan.h"
#include "OstrelKit/Import/ImportReceipt.h"

#include <QCoro/QCoroTask>
#include <QtCore/QHash>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace ostrel {

class ImportViewModel;

class ImportEarlierImports {
public:
    explicit ImportEarlierImports(ImportViewModel &model) : m_model(model) {}

    // Reads the cached record, refreshes it from the service and applies it: what was imported
    // before is marked and left out of the selection. One read at a time.
    QCoro::Task<> load();
    // The earlier imports of the chosen source, worked out again from the record.
    void refresh();
    // Another account: nothing of the last one's record stays, and a read under way is dropped.
    void clear();

    bool isPreviousImport(const ImportReceipt::Entry &entry) const;
    // The key, or the same file chosen another way (its folder, a ZIP of it), was imported before.
    bool isPreviousKey(const QString &key) const;
    bool importedBefore(const ImportCandidate &candidate) const { return isPreviousKey(candidate.item.key); }
    const QSet<QString> &previousKeys() const { return m_previousKeys; }
    const QSet<QString> &previousTaskKeys() const { return m_previousTaskKeys; }
    // The note an earlier import made from this key (or the same file chosen another way).
    std::optional<QString> previousNoteID(const QString &key) const;
    // A whole choice of the scope step was imported before (a page of a connected account).
    bool alreadyImported(const QString &choiceID) const;
    // A choice of the scope step holds content imported before.
    bool previouslyImported(const QString &choiceID, const QString &title, const QString &context) const;
    // Leaves out of copies of the draft and plan what earlier imports brought in (and subtasks
    // whose parent is then left out).
    void apply(ImportDraft &draft, GuidedImportPlan &plan) const;
    // Bumped whenever the sets are worked out again.
    std::uint64_t revision() const { return m_revision; }

private:
    // The desktop lists that hold tasks imported before, asked of the desktop's task store.
    void resolveDesktopContainers();
    void clearSets();
    // The account, the import and the source are still those of the latest load.
    bool current(const std::optional<QString> &scope) const;

    ImportViewModel &m_model;
    std::vector<ImportReceipt::Entry> m_provenance;
    QSet<QString> m_previousKeys, m_previousTaskKeys, m_previousSourceIDs, m_previousFolders, m_previousContainers,
        m_previousGroups, m_previousCandidates;
    QHash<QString, QString> m_previousNoteIDs;
    bool m_fetching = false;
    std::uint64_t m_revision = 0;
    std::uint64_t m_request = 0;
    std::uint64_t m_loadGeneration = 0;
    std::optional<GuidedImportSource> m_loadSource;
    // The desktop lists that hold tasks imported before, worked out for one source and its ids.
    std::optional<GuidedImportSource> m_resolvedSource;
    QSet<QString> m_resolvedIDs, m_resolvedContainers;
};

} // namespace ostrel
