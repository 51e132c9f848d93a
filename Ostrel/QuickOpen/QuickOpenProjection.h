#pragma once

// The model behind the palette's result list: corpora rebuilt only when the item lists change,
// sections and rows rebuilt on every change of the query or the filter, and the selection.

#include "Ostrel/QuickOpen/QuickOpenRecents.h"
#include "OstrelKit/Settings/SettingsSearch.h"

#include <QtCore/QObject>

#include <functional>
#include <memory>

namespace ostrel {

class QuickOpenProjection : public QObject {
    Q_OBJECT
public:
    struct Row {
        QuickOpenItem item;
        QString subtitle;
        friend bool operator==(const Row &, const Row &) = default;
    };
    // An item of the held local corpus, as the matcher reads it: a partition points into that
    // corpus rather than copying thousands of items on every switch of kind or filter.
    struct ItemRef {
        const QuickOpenItem *item = nullptr;
        QString matchText() const { return item->matchText(); }
        const QString &matchKey() const { return item->matchKey(); }
        const std::vector<QString> &matchTags() const { return item->tags; }
    };

    static constexpr int kLocalLimit = 12;
    static constexpr int kServerLimit = 8;
    static constexpr int kSettingsLimit = 4;

    explicit QuickOpenProjection(std::function<void()> didBuildCorpus = {}, std::function<void()> didBuildRows = {},
                                 QObject *parent = nullptr);

    // Sections, in display order within `rows`.
    const std::vector<Row> &local() const { return m_local; }
    const std::vector<Row> &preferred() const { return m_preferred; }
    const std::vector<SettingsSearch::Match> &settings() const { return m_settings; }
    const std::vector<Row> &extra() const { return m_extra; }
    const std::vector<QuickOpenItem> &recent() const { return m_recent; }
    const std::vector<Row> &rows() const { return m_rows; }

    const std::optional<QString> &selectedID() const { return m_selectedID; }
    void setSelectedID(std::optional<QString> id);
    std::optional<Row> selectedRow() const;
    void moveSelection(int step);

    // Written directly by the palette; call partitionLocalCorpus() and rebuildRows() after.
    QString query;
    QuickOpenTypeFilter typeFilter = QuickOpenTypeFilter::allTypes();
    QuickOpenScope preferredType = QuickOpenScope::all;
    std::vector<QuickOpenRecents::Reference> references;
    bool updatesAvailable = false;

    const std::optional<QString> &owner() const { return m_owner; }
    void reset(const std::optional<QString> &owner);
    // Compared before anything is copied: an opening hands the same lists again. True when the
    // rows were built again (here and in `adopt`).
    bool update(const std::optional<QString> &owner, const std::vector<QuickOpenItem> &inputs,
                const std::vector<QuickOpenItem> &remoteInputs, const std::vector<QuickOpenItem> &resolvedInputs);
    // The corpora `update` builds from its three lists, built apart from any projection (on a pool
    // thread for a large account) and handed over whole by `adopt`, which compares nothing.
    struct Corpora {
        using Items = std::shared_ptr<const std::vector<QuickOpenItem>>;
        static Items none();
        std::vector<QuickOpenItem> remoteInputs, resolvedInputs;
        // Never null. Without hits or resolved recents the local and recent corpora are the merged
        // inputs, and those the inputs themselves when nothing folded: one list, not three copies.
        Items inputs = none(), local = none(), recent = none();
    };
    static Corpora corpora(std::vector<QuickOpenItem> inputs, std::vector<QuickOpenItem> remoteInputs,
                           std::vector<QuickOpenItem> resolvedInputs);
    // The same over inputs held elsewhere too: they are shared, not copied.
    static Corpora corpora(Corpora::Items inputs, std::vector<QuickOpenItem> remoteInputs,
                           std::vector<QuickOpenItem> resolvedInputs);
    bool adopt(const std::optional<QString> &owner, Corpora corpora);
    // Held, not copied: a kept build goes back in (and out to a pool thread) as a pointer.
    bool adopt(const std::optional<QString> &owner, std::shared_ptr<const Corpora> corpora);
    const std::shared_ptr<const Corpora> &sharedCorpora() const { return m_corpora; }
    void partitionLocalCorpus();
    void rebuildRows();
    std::vector<Row> rankedRows(const std::vector<QuickOpenItem> &items, int limit) const;

    // Read by tests and the bench.
    const std::vector<QuickOpenItem> &localCorpus() const { return *m_corpora->local; }
    const std::vector<ItemRef> &favoredLocalCorpus() const { return m_favored; }
    const std::vector<ItemRef> &remainingLocalCorpus() const { return m_remaining; }
    const std::vector<QuickOpenItem> &recentCorpus() const { return *m_corpora->recent; }
    const std::vector<QuickOpenItem> &remoteCorpus() const { return m_corpora->remoteInputs; }

Q_SIGNALS:
    void sectionsChanged();
    void selectionChanged();

private:
    std::optional<QuickOpenScope> preferredKind() const;

    std::function<void()> m_didBuildCorpus;
    std::function<void()> m_didBuildRows;
    std::optional<QString> m_owner;

    std::vector<Row> m_local, m_preferred, m_extra, m_rows;
    std::vector<SettingsSearch::Match> m_settings;
    std::vector<QuickOpenItem> m_recent;
    std::optional<QString> m_selectedID;

    // Never null; the remote corpus is its remote inputs.
    std::shared_ptr<const Corpora> m_corpora;
    // Point into the held local corpus; partitioned again whenever it is replaced.
    std::vector<ItemRef> m_scoped, m_favored, m_remaining;
    // Every type chosen and none favoured: the scoped corpus is the local one itself.
    bool m_scopedIsAll = false;
};

} // namespace ostrel
