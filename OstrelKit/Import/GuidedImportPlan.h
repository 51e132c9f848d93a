#pragma once

// What a guided import decided beyond its draft: the source it reads, the parts it was cut into
// once it started (kept so that a second start sends the same parts again) and whether the user
// asked to stop it. Saved with the draft as the account's import snapshot.

#include "OstrelKit/Import/GuidedImportSource.h"
#include "OstrelKit/Import/ImportDraft.h"

#include <map>
#include <optional>
#include <vector>

namespace ostrel {

namespace GuidedImportSources {
QString rawValue(GuidedImportSource source);
std::optional<GuidedImportSource> fromRawValue(const QString &raw);
// The name shown for the source.
QString displayName(GuidedImportSource source);
} // namespace GuidedImportSources

struct GuidedImportPlan {
    struct Batch {
        std::optional<std::map<QString, QString>> noteKeys;
        QString id;
        QString operationID;
        std::vector<QString> keys;
        std::vector<SyncOp::ImportAsset> assets;
        friend bool operator==(const Batch &, const Batch &) = default;
    };
    GuidedImportSource source = GuidedImportSource::files;
    std::optional<std::vector<Batch>> batches;
    std::optional<bool> cancellationRequested;

    bool cancelling() const { return cancellationRequested.value_or(false); }
    static GuidedImportPlan decode(const JsonNode &node);
    nlohmann::ordered_json toJson() const;
    friend bool operator==(const GuidedImportPlan &, const GuidedImportPlan &) = default;
};

// The saved form: {"draft", "plan"} with a plan, else the draft alone.
struct GuidedImportSnapshot {
    ImportDraft draft;
    std::optional<GuidedImportPlan> plan;

    static GuidedImportSnapshot decode(const JsonNode &node);
    QByteArray encode() const;
    friend bool operator==(const GuidedImportSnapshot &, const GuidedImportSnapshot &) = default;
};

} // namespace ostrel
