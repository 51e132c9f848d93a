#pragma once

// What one reading of a source produced: the candidates, the staged assets their bodies refer to,
// and the ids of the items to import.

#include "OstrelKit/Import/ImportCandidate.h"
#include "OstrelKit/Sync/SyncOp.h"

#include <QtCore/QSet>

#include <string>
#include <vector>

namespace ostrel {

struct ImportDraft {
    QString id;
    QString label;
    std::vector<SyncOp::ImportAsset> assets;
    std::vector<ImportCandidate> candidates;
    QSet<QString> selected;

    // A new draft with a fresh lower-case id, no assets and the initial selection: candidates
    // that are neither blocked nor warned, less those whose parent is missing or unselected.
    static ImportDraft make(const QString &label, std::vector<ImportCandidate> candidates);
    static QSet<QString> initialSelection(const std::vector<ImportCandidate> &candidates);

    static ImportDraft decode(const JsonNode &node);
    static ImportDraft decode(const QByteArray &json);
    nlohmann::ordered_json toJson() const;
    QByteArray encode() const;
    // The candidates as toJson writes them, as JSON text: for a saver that writes the same
    // candidates again and again as the selection and plan change.
    static std::string candidatesText(const std::vector<ImportCandidate> &candidates);
    // toJson's text with `candidatesText` in place of the candidates and `extra` members after them.
    std::string textWith(const std::string &candidatesText, const nlohmann::ordered_json &extra) const;
    friend bool operator==(const ImportDraft &, const ImportDraft &) = default;
};

} // namespace ostrel
