#pragma once

// What a guided import decided beyond its draft: the groups its items fall into (folders,
// notebooks, lists, projects) and which of them and which single items are wanted, one destination
// or one per group, whether completed tasks come along, the step it stands at, and once it started
// the parts it was cut into (kept so that a second start sends the same parts again). Saved with
// the draft as the account's import snapshot.

#include "OstrelKit/Import/GuidedImportSource.h"
#include "OstrelKit/Import/ImportDraft.h"

#include <map>
#include <optional>
#include <set>
#include <vector>

namespace ostrel {

namespace GuidedImportSources {
QString rawValue(GuidedImportSource source);
std::optional<GuidedImportSource> fromRawValue(const QString &raw);
// The lower-case extensions the source's file chooser offers; none where any file may be chosen.
std::optional<QStringList> fileExtensions(GuidedImportSource source);
// This desktop's own store a source reads (its notes app, its task lists), none for the others.
enum class DesktopStore { notes, taskLists };
std::optional<DesktopStore> desktopStore(GuidedImportSource source);
// Read through a service connection (Notion, Todoist) rather than from files or this desktop.
bool isConnected(GuidedImportSource source);
} // namespace GuidedImportSources

namespace GuidedImportSteps {
QString rawValue(GuidedImportStep step);
std::optional<GuidedImportStep> fromRawValue(const QString &raw);
} // namespace GuidedImportSteps

// The folder a file lies in for grouping: inside an archive its path within it, and a document
// bundle (".textbundle", ".textpack", ".rtfd") counts as a file of the folder that holds it.
QString importFolderPath(const QString &path);

struct GuidedImportPlan {
    struct Group {
        QString id;
        QString title;
        QString context;
        QString kind;
        static Group decode(const JsonNode &node);
        friend bool operator==(const Group &, const Group &) = default;
    };
    struct Origin {
        QString group;
        QStringList tags;
        std::optional<QString> list;
        std::optional<QString> category;
        std::optional<QString> folderTag; // the tag that only mirrors the item's folder
        static Origin decode(const JsonNode &node);
        friend bool operator==(const Origin &, const Origin &) = default;
    };
    struct Batch {
        std::optional<std::map<QString, QString>> noteKeys;
        QString id;
        QString operationID;
        std::vector<QString> keys;
        std::vector<SyncOp::ImportAsset> assets;
        friend bool operator==(const Batch &, const Batch &) = default;
    };

    GuidedImportSource source = GuidedImportSource::files;
    std::vector<Group> groups;             // by kind, title, id
    std::map<QString, Origin> origins;     // by item key
    std::set<QString> selectedGroups;
    std::map<QString, bool> choices;       // by item key
    bool singleDestination = false;
    QString destination;
    bool includeCompleted = false;
    GuidedImportStep step = GuidedImportStep::scope;
    std::optional<std::set<QString>> connectedSelection;
    std::set<QString> appleSelection;
    bool appleIncludedCompleted = false;
    std::optional<std::vector<Batch>> batches;
    std::optional<bool> cancellationRequested;
    std::optional<bool> previousSelectionApplied;
    std::optional<bool> reviewSelectionInitialized;

    // A fresh plan: every item's group and origin, its choice from the draft's selection, every
    // group chosen when asked.
    static GuidedImportPlan make(GuidedImportSource source, const ImportDraft &draft, bool selectAll);
    // Copies the draft's selection into the choices of the items the plan currently offers; the
    // others keep theirs for when their group or completed tasks come back.
    void refreshChoices(const ImportDraft &draft);
    // The draft as it will be imported: every item with its destination, list, category and
    // tags, and the selection the plan gives (children of unselected parents left out, unless
    // their parent was imported before).
    ImportDraft plannedDraft(const ImportDraft &draft, const QSet<QString> &previousTaskKeys) const;

    bool cancelling() const { return cancellationRequested.value_or(false); }
    static GuidedImportPlan decode(const JsonNode &node);
    nlohmann::ordered_json toJson() const;
    friend bool operator==(const GuidedImportPlan &, const GuidedImportPlan &) = default;
};

// The saved form: the draft's own keys, then the plan under "preparation" (absent when there is
// no plan; such a record comes back as a files import, every group chosen, at the review step).
struct GuidedImportSnapshot {
    ImportDraft draft;
    std::optional<GuidedImportPlan> plan;

    static GuidedImportSnapshot decode(const JsonNode &node);
    QByteArray encode() const;
    // encode's text for a draft and plan, with the draft's candidates given as
    // ImportDraft::candidatesText made them.
    static QByteArray encode(const ImportDraft &draft, const std::optional<GuidedImportPlan> &plan,
                             const std::string &candidatesText);
    friend bool operator==(const GuidedImportSnapshot &, const GuidedImportSnapshot &) = default;
};

} // namespace ostrel
