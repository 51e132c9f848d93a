/*
 * Turns the candidates of one import into a draft with a starting selection, and writes and reads
 * that draft as JSON. make computes the selection and then takes the candidates over; decode reads
 * the members that toJson writes. textWith builds the text of toJson around candidates already
 * written by candidatesText, so both must keep the same member order. The selection holds item
 * ids, while parent links go by item key.
 */
#include "OstrelKit/Import/ImportDraft.h"

#include "OstrelKit/Base/Uuid.h"
#include "OstrelKit/Models/WireRead.h"
#include "OstrelKit/Sync/SyncOpStorage.h"

#include <QtCore/QHash>

namespace ostrel {

QSet<QString> ImportDraft::initialSelection(const std::vector<ImportCandidate> &candidates)
{
    QSet<QString> selected;
    QHash<QString, const ImportCandidate *> byKey;
    for (const ImportCandidate &candidate : candidates) {
        if (!candidate.blocked && candidate.warnings.isEmpty())
            selected.insert(candidate.item.id);
        // With duplicate keys the first candidate stands as the parent for the children naming
        // that key. The pointers stay valid because the vector is not changed here.
        if (!byKey.contains(candidate.item.key))
            byKey.insert(candidate.item.key, &candidate);
    }
    // Deselection moves down one level per pass when children come before their parents.
    for (int pass = 0; pass < 4; ++pass) {
        // Example: child A, its parent B, and B's parent C, blocked, in that order. The first pass
        // drops B but keeps A, whose parent was still selected; the second drops A.
        for (const ImportCandidate &candidate : candidates) {
            if (!candidate.item.parentKey)
                continue;
            const ImportCandidate *parent = byKey.value(*candidate.item.parentKey);
            if (!parent || !selected.contains(parent->item.id))
                selected.remove(candidate.item.id);
        }
    }
    return selected;
}

ImportDraft ImportDraft::make(const QString &label, std::vector<ImportCandidate> candidates)
{
    ImportDraft draft;
    draft.id = Uuid::random().lowercaseString();
    draft.label = label;
    // The selection must be taken before the next line moves the candidates away.
    draft.selected = initialSelection(candidates);
    draft.candidates = std::move(candidates);
    return draft;
}

ImportDraft ImportDraft::decode(const JsonNode &node)
{
    ImportDraft draft;
    std::vector<QString> selected;
    wire::readObject(node,
                     wire::required("id", draft.id),
                     wire::required("label", draft.label),
                     wire::custom("assets", [&](const JsonNode &value) {
                         if (!value.isArray())
                             value.fail(QStringLiteral("required value is missing"));
                         value.forEach([&](const JsonNode &asset) { draft.assets.push_back(SyncOpStorage::decodeAsset(asset)); });
                     }),
                     wire::required("candidates", draft.candidates),
                     wire::required("selected", selected));
    // An id listed twice collapses into one entry.
    draft.selected = QSet<QString>(selected.begin(), selected.end());
    return draft;
}

ImportDraft ImportDraft::decode(const QByteArray &json)
{
    const JsonDocument document(json);
    return decode(document.root());
}

namespace {

nlohmann::ordered_json candidateList(const std::vector<ImportCandidate> &candidates)
{
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const ImportCandidate &candidate : candidates)
        list.push_back(candidate.toJson());
    return list;
}

nlohmann::ordered_json assetList(const std::vector<SyncOp::ImportAsset> &assets)
{
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const SyncOp::ImportAsset &asset : assets) {
        // Parsing back what appendAsset wrote keeps an asset's JSON form in SyncOpStorage, which
        // decodes it too.
        std::string text;
        SyncOpStorage::appendAsset(text, asset);
        list.push_back(nlohmann::ordered_json::parse(text));
    }
    return list;
}

nlohmann::ordered_json selectionList(const QSet<QString> &selected)
{
    // A QSet has no fixed order; sorting makes equal selections give equal text.
    QStringList ids(selected.begin(), selected.end());
    ids.sort();
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const QString &id : ids)
        list.push_back(id.toStdString());
    return list;
}

} // namespace

nlohmann::ordered_json ImportDraft::toJson() const
{
    return {{"id", id.toStdString()}, {"label", label.toStdString()}, {"assets", assetList(assets)},
            {"candidates", candidateList(candidates)}, {"selected", selectionList(selected)}};
}

std::string ImportDraft::candidatesText(const std::vector<ImportCandidate> &candidates)
{
    return candidateList(candidates).dump();
}

std::string ImportDraft::textWith(const std::string &candidatesText, const nlohmann::ordered_json &extra) const
{
    // The same text as one dump of the whole object: its members in toJson's order, no spaces.
    const nlohmann::ordered_json head = {{"id", id.toStdString()}, {"label", label.toStdString()}, {"assets", assetList(assets)}};
    nlohmann::ordered_json tail = {{"selected", selectionList(selected)}};
    // An extra member named "selected" would replace the selection here.
    for (const auto &[key, value] : extra.items())
        tail[key] = value;
    std::string text = head.dump();
    // Takes off head's closing brace so that more members can follow.
    text.pop_back();
    text += ",\"candidates\":";
    text += candidatesText;
    text += ',';
    // Starting at index 1 skips tail's opening brace; its closing brace ends the whole object.
    text.append(tail.dump(), 1);
    return text;
}

QByteArray ImportDraft::encode() const
{
    return QByteArray::fromStdString(toJson().dump());
}

} // namespace ostrel
