#pragma once

// Reading an outbox file: every entry that decodes, also from a file that is truncated or
// damaged past some point, and whether the whole file was taken in.

#include "OstrelKit/Sync/SyncOp.h"

#include <QtCore/QByteArray>

#include <vector>

namespace ostrel::OpSalvage {

struct Result {
    std::vector<SyncOp> ops;
    bool wasArray = false;   // the file parsed as one JSON array
    bool complete = false;   // every entry of it was read
};

Result read(const QByteArray &bytes);

// The byte ranges of the top-level elements of a JSON array, as far as they are complete
// (used when the file as a whole does not parse).
std::vector<std::pair<qsizetype, qsizetype>> arrayElementSpans(const QByteArray &bytes);

} // namespace ostrel::OpSalvage
