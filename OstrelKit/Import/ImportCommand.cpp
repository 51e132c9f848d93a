/*
 * Builds an import request and carries it between memory and JSON: decode reads the members that
 * toJson writes, and encode dumps toJson to bytes, so a member added to one side needs its
 * counterpart on the other.
 */
#include "OstrelKit/Import/ImportCommand.h"

#include "OstrelKit/Base/Uuid.h"
#include "OstrelKit/Models/WireRead.h"

namespace ostrel {

ImportCommand ImportCommand::make(const QString &action, const QString &label, std::vector<ImportItem> items)
{
    return {Uuid::random().lowercaseString(), action, label, std::move(items), std::nullopt};
}

ImportCommand ImportCommand::decode(const JsonNode &node)
{
    ImportCommand command;
    wire::readObject(node,
                     wire::required("operation_id", command.operationID),
                     wire::required("action", command.action),
                     wire::required("label", command.label),
                     wire::required("items", command.items),
                     wire::field("note_keys", command.noteKeys));
    return command;
}

nlohmann::ordered_json ImportCommand::toJson() const
{
    using Json = nlohmann::ordered_json;
    Json list = Json::array();
    for (const ImportItem &item : items)
        list.push_back(item.toJson());
    Json out = {{"operation_id", operationID.toStdString()}, {"action", action.toStdString()},
                {"label", label.toStdString()}, {"items", std::move(list)}};
    // Written only when set, and an empty map counts as set: it goes out as {} while an absent one
    // leaves the member out, so the two stay distinct in the text.
    if (noteKeys) {
        Json keys = Json::object();
        for (const auto &[k, v] : *noteKeys)
            keys[k.toStdString()] = v.toStdString();
        out["note_keys"] = std::move(keys);
    }
    return out;
}

QByteArray ImportCommand::encode() const
{
    return QByteArray::fromStdString(toJson().dump());
}

} // namespace ostrel
