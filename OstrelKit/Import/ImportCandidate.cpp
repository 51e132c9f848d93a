#include "OstrelKit/Import/ImportCandidate.h"

#include "OstrelKit/Models/WireRead.h"

namespace ostrel {

ImportCandidate ImportCandidate::decode(const JsonNode &node)
{
    wire::requireObject(node);
    ImportCandidate candidate;
    readRequired(node["item"], candidate.item);
    std::vector<QString> warnings;
    readRequired(node["warnings"], warnings);
    candidate.warnings = QStringList(warnings.begin(), warnings.end());
    readRequired(node["blocked"], candidate.blocked);
    return candidate;
}

} // namespace ostrel
