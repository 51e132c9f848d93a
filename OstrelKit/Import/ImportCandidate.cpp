#include "OstrelKit/Import/ImportCandidate.h"

#include "OstrelKit/Models/WireRead.h"

namespace ostrel {

ImportCandidate ImportCandidate::decode(const JsonNode &node)
{
    ImportCandidate candidate;
    std::vector<QString> warnings;
    wire::readObject(node,
                     wire::required("item", candidate.item),
                     wire::required("warnings", warnings),
                     wire::required("blocked", candidate.blocked));
    candidate.warnings = QStringList(warnings.begin(), warnings.end());
    return candidate;
}

} // namespace ostrel
