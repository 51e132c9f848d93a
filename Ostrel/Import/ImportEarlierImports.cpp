#include "Ostrel/Import/ImportEarlierImports.h"

#include "Ostrel/Import/ConnectedImportSession.h"
#include "Ostrel/Import/ImportViewModel.h"
#include "OstrelKit/Cache/ReadCache.h"
#include "OstrelKit/Server/ImportReplies.h"
#include "OstrelKit/Server/ServerError.h"
#include "OstrelKit/Support/FailureReporting.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtCore/QThreadPool>

#include <algorithm>

namespace ostrel {

namespace {

std::optional<QString> entryMetadata(const ImportReceipt::Entry &entry, const QString &key)
{
    if (!entry.sourceMetadata)
        return std::nullopt;
    const auto found = entry.sourceMetadata->find(key);
    if (found == entry.sourceMetadata->end())
        return std::nullopt;
    return found->second;
}

// The names one file has across the ways of choosing it: "Vault.zip/Vault/a.md", and the ZIP
// of a folder's contents "Vault.zip/a.md", are the file "Vault/a.md" of the chosen folder.
QStringList keyForms(const QString &key)
{
    QStringList forms{key};
    const QString path = key.section(QLatin1Char('#'), 0, 0);
    const QString rest = key.mid(path.size());
    QStringList parts = path.split(QLatin1Char('/'));
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        if (!parts[i].endsWith(QLatin1String(".zip"), Qt::CaseInsensitive))
            continue;
        QStringList stemmed = parts;
        stemmed[i].chop(4);
        if (!stemmed[i].isEmpty())
            forms.append(stemmed.join(QLatin1Char('/')) + rest);
        parts.removeAt(i);
        forms.append(parts.join(QLatin1Char('/')) + rest);
        break;
    }
    return forms;
}

// Files and vaults are read by the same reader: a vault's ZIP chosen as files is that vault.
bool readFromFiles(const QString &app)
{
    return app == GuidedImportSources::rawValue(GuidedImportSource::files) ||
           app == GuidedImportSources::rawValue(GuidedImportSource::obsidian);
}

} // namespace

bool ImportEarlierImports::isPreviousKey(const QString &key) const
{
    const QStringList forms = keyForms(key);
    return std::any_of(forms.cbegin(), forms.cend(), [&](const QString &form) { return m_previousKeys.contains(form); });
}

std::optional<QString> ImportEarlierImports::previousNoteID(const QString &key) const
{
    for (const QString &form : keyForms(key)) {
        const auto found = m_previousNoteIDs.constFind(form);
        if (found != m_previousNoteIDs.cend())
            return *found;
    }
    return std::nullopt;
}

void ImportEarlierImports::clearSets()
{
    for (QSet<QString> *set : {&m_previousKeys, &m_previousTaskKeys, &m_previousSourceIDs, &m_previousFolders,
                               &m_previousContainers, &m_previousGroups, &m_previousCandidates})
        set->clear();
    m_previousNoteIDs.clear();
}

void ImportEarlierImports::clear()
{
    ++m_revision;
    m_provenance.clear();
    clearSets();
    m_resolvedSource.reset();
    m_resolvedIDs.clear();
    m_resolvedContainers.clear();
    // A read still under way belongs to the last account.
    m_fetching = false;
    ++m_request;
}

bool ImportEarlierImports::isPreviousImport(const ImportReceipt::Entry &entry) const
{
    if (entry.currentAvailable == false || entry.currentArchived.value_or(false))
        return false;
    if (entry.state != QLatin1String("imported") && entry.state != QLatin1String("protected")
        && entry.state != QLatin1String("duplicate"))
        return false;
    const std::optional<QString> app = entryMetadata(entry, QStringLiteral("import_app"));
    if (m_model.source() && app && *app == GuidedImportSources::rawValue(*m_model.source()))
        return true;
    if (m_model.source() && app && readFromFiles(*app) && readFromFiles(GuidedImportSources::rawValue(*m_model.source())))
        return true;
    if (!m_model.source() && !app)
        return true;
    // Items recorded before the app was written name their origin under "source".
    const std::optional<QString> origin = entryMetadata(entry, QStringLiteral("source"));
    if (!origin)
        return false;
    QString expected;
    if (m_model.source() == GuidedImportSource::notes)
        expected = QStringLiteral("apple-notes");
    else if (m_model.source() == GuidedImportSource::reminders)
        expected = QStringLiteral("apple-reminders");
    return *origin == expected;
}

void ImportEarlierImports::refresh()
{
    ++m_revision;
    clearSets();
    for (const ImportReceipt::Entry &entry : m_provenance) {
        if (!isPreviousImport(entry))
            continue;
        for (const QString &form : keyForms(entry.key)) {
            m_previousKeys.insert(form);
            // The first entry of a key names its note.
            if (entry.kind == QLatin1String("note") && !m_previousNoteIDs.contains(form))
                m_previousNoteIDs.insert(form, entry.id);
        }
        if (entry.kind == QLatin1String("task"))
            m_previousTaskKeys.insert(entry.key);
        if (const auto id = entryMetadata(entry, QStringLiteral("source_id")))
            m_previousSourceIDs.insert(*id);
        if (const auto folder = entryMetadata(entry, QStringLiteral("folder")))
            m_previousFolders.insert(*folder);
        std::optional<QString> container = entryMetadata(entry, QStringLiteral("container_id"));
        if (!container && m_model.source() == GuidedImportSource::todoist)
            container = entryMetadata(entry, QStringLiteral("project_id"));
        if (container)
            m_previousContainers.insert(*container);
    }
    // A task moved to another list, or recorded without its list, still marks the list it is in now.
    if (m_resolvedSource == m_model.source() && m_resolvedIDs == m_previousSourceIDs)
        m_previousContainers.unite(m_resolvedContainers);
    if (m_model.plan())
        for (const auto &[key, origin] : m_model.plan()->origins)
            if (isPreviousKey(key))
                m_previousGroups.insert(origin.group);
    if (m_model.draft())
        for (const ImportCandidate &c : m_model.draft()->candidates)
            if (isPreviousKey(c.item.key))
                m_previousCandidates.insert(c.item.id);
}

void ImportEarlierImports::apply(ImportDraft &draft, GuidedImportPlan &plan) const
{
    for (const ImportCandidate &c : draft.candidates)
        if (isPreviousKey(c.item.key))
            draft.selected.remove(c.item.id);
    // A subtask whose parent is neither chosen nor imported before is left out too, four levels deep.
    for (int pass = 0; pass < 4; ++pass) {
        QSet<QString> allowed = m_previousTaskKeys;
        for (const ImportCandidate &c : draft.candidates)
            if (draft.selected.contains(c.item.id))
                allowed.insert(c.item.key);
        for (const ImportCandidate &c : draft.candidates)
            if (c.item.parentKey && !allowed.contains(*c.item.parentKey))
                draft.selected.remove(c.item.id);
    }
    plan.refreshChoices(draft);
    plan.previousSelectionApplied = true;
}

QCoro::Task<> ImportEarlierImports::load()
{
    const std::optional<QString> scope = m_model.scope();
    if (!scope)
        co_return;
    QPointer<ImportViewModel> self(&m_model);
    // What this load is for; a load that joins the read under way makes the read its own.
    m_loadGeneration = m_model.generation();
    m_loadSource = m_model.source();
    if (m_model.environment().cache) {
        const auto cached = m_model.environment().cache->read<ImportProvenance>(ReadCache::Kind::importProvenance, *scope);
        m_provenance = cached ? cached->items : std::vector<ImportReceipt::Entry>{};
    }
    // One read at a time; a load that finds one under way goes on with the record as cached, and
    // the read under way applies what the service says.
    if (m_model.environment().provenanceRead && !m_fetching) {
        m_fetching = true;
        const std::uint64_t request = ++m_request;
        const auto read = m_model.environment().provenanceRead;
        std::optional<std::vector<ImportReceipt::Entry>> fetched;
        bool refused = false;
        try {
            fetched = co_await read();
        } catch (const ServerError &error) {
            FailureScope::shared().report(FailureOperation::importWrite, error);
            refused = error.kind() == ServerError::Kind::http && (error.status() == 401 || error.status() == 403);
        } catch (const std::exception &error) {
            FailureScope::shared().report(FailureOperation::importWrite, error);
        }
        if (!self || m_request != request)
            co_return;
        m_fetching = false;
        if (m_model.scope() != scope)
            co_return;
        // An answer that lands after the import or the source moved on is no one's: it is
        // neither cached nor applied.
        if (fetched && current(scope)) {
            ImportProvenance provenance;
            provenance.items = std::move(*fetched);
            try {
                if (m_model.environment().cache)
                    m_model.environment().cache->replace(provenance.encode(), ReadCache::Kind::importProvenance, *scope);
            } catch (const std::exception &error) {
                FailureScope::shared().report(FailureOperation::importWrite, error);
            }
            m_provenance = std::move(provenance.items);
        } else if (refused) {
            // Refused for this account: nothing counts as imported before.
            m_provenance.clear();
            if (m_model.environment().cache)
                m_model.environment().cache->remove(ReadCache::Kind::importProvenance, *scope);
        }
    }
    if (!self || !current(scope))
        co_return;
    refresh();
    m_model.scopeStep().dropImportedChoices();
    m_model.reapplyPreviousSelection();
    emit m_model.changed();
    resolveDesktopContainers();
}

bool ImportEarlierImports::current(const std::optional<QString> &scope) const
{
    return m_model.scope() == scope && m_model.generation() == m_loadGeneration && m_model.source() == m_loadSource;
}

void ImportEarlierImports::resolveDesktopContainers()
{
    if (m_model.source() != GuidedImportSource::notes && m_model.source() != GuidedImportSource::reminders)
        return;
    const GuidedImportSource source = *m_model.source();
    const QSet<QString> ids = m_previousSourceIDs;
    const auto apply = [](ImportViewModel &m, GuidedImportSource source, const QSet<QString> &ids, const QSet<QString> &lists) {
        ImportEarlierImports &e = m.earlier();
        e.m_resolvedSource = source;
        e.m_resolvedIDs = ids;
        e.m_resolvedContainers = lists;
        if (lists.isEmpty())
            return;
        ++e.m_revision;
        e.m_previousContainers.unite(lists);
        emit m.changed();
    };
    // Notebooks are named by the notes themselves; only the task lists are asked.
    if (source == GuidedImportSource::notes || ids.isEmpty() || !m_model.environment().desktopTaskListsHolding) {
        apply(m_model, source, ids, {});
        return;
    }
    const std::uint64_t generation = m_model.generation();
    const std::optional<QString> scope = m_model.scope();
    QPointer<ImportViewModel> self(&m_model);
    QThreadPool::globalInstance()->start([self, holding = m_model.environment().desktopTaskListsHolding, ids, generation, scope, source, apply] {
        QSet<QString> lists;
        try {
            lists = holding(ids);
        } catch (const std::exception &) {
            // A store that does not answer marks nothing.
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, ids, lists, generation, scope, source, apply] {
                if (!self || self->generation() != generation || self->scope() != scope || self->source() != source)
                    return;
                apply(*self, source, ids, lists);
            },
            Qt::QueuedConnection);
    });
}

// Bear's notes are never choices of their own here: its app, which would list them, has no Linux
// version, and a Bear export is read and reviewed as files. Its rules stay for a draft of it.
bool ImportEarlierImports::alreadyImported(const QString &choiceID) const
{
    if (m_model.source() == GuidedImportSource::bear)
        return m_previousCandidates.contains(choiceID);
    if (m_model.source() == GuidedImportSource::notion && m_model.environment().connected && m_model.environment().connected->loaded())
        return m_previousSourceIDs.contains(choiceID);
    return false;
}

bool ImportEarlierImports::previouslyImported(const QString &choiceID, const QString &title, const QString &context) const
{
    if (m_model.source() == GuidedImportSource::bear)
        return m_previousSourceIDs.contains(choiceID) || m_previousCandidates.contains(choiceID);
    if (m_model.source() == GuidedImportSource::notes)
        return m_previousContainers.contains(choiceID) || m_previousFolders.contains(context + QLatin1Char('/') + title)
               || m_previousGroups.contains(choiceID);
    if (m_model.source() == GuidedImportSource::notion)
        return m_previousSourceIDs.contains(choiceID) || m_previousGroups.contains(choiceID);
    return m_previousContainers.contains(choiceID) || m_previousGroups.contains(choiceID);
}

} // namespace ostrel
