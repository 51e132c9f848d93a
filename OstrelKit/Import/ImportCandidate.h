#pragma once

// An item as it is proposed to the user: its warnings, and whether it can be imported at all.

#include "OstrelKit/Import/ImportItem.h"

namespace ostrel {

struct ImportCandidate {
    ImportItem item;
    QStringList warnings;
    bool blocked = false;

    static ImportCandidate decode(const JsonNode &node);
    nlohmann::ordered_json toJson() const;
    friend bool operator==(const ImportCandidate &, const ImportCandidate &) = default;
};

} // namespace ostrel
