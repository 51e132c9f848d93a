/*
 * Converts a candidate to and from JSON with the keys "item", "warnings" and "blocked"; decode and
 * toJson must agree on them.
 */
#include "OstrelKit/Import/ImportCandidate.h"

#include "OstrelKit/Models/WireRead.h"

namespace ostrel {

ImportCandidate ImportCandidate::decode(const JsonNode &node)
{
    ImportCandidate candidate;
    // The warnings are read into a std::vector first and then copied, in order, into the
    // QStringList that the candidate holds.
    std::vector<QString> warnings;
    wire::readObject(node,
                     wire::required("item", candidate.item),
                     wire::required("warnings", warnings),
                     wire::required("blocked", candidate.blocked));
    candidate.warnings = QStringList(warnings.begin(), warnings.end());
    return candidate;
}

nlohmann::ordered_json ImportCandidate::toJson() const
{
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const QString &warning : warnings)
        list.push_back(warning.toStdString());
    return {{"item", item.toJson()}, {"warnings", std::move(list)}, {"blocked", blocked}};
}

} // namespace ostrel
