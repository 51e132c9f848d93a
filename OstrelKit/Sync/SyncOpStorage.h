#pragma once

// The stored JSON form of an op: an object whose one member names the case, holding the
// associated values by label ("_0" for the three unlabelled records), `fields` as Base64 text.

#include "OstrelKit/Base/JsonReader.h"
#include "OstrelKit/Sync/SyncOp.h"

#include <QtCore/QByteArray>

#include <stdexcept>
#include <string>
#include <vector>

namespace ostrel {

// An entry that cannot be read as an op; the whole entry is refused.
class StoredOpError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace SyncOpStorage {

// Appends the compact JSON of one op to `out`.
void append(std::string &out, const SyncOp &op);
QByteArray encode(const SyncOp &op);
// One JSON array of the ops, in order.
QByteArray encodeList(const std::vector<SyncOp> &ops);
// One array of `first` followed by `second`, without joining them first.
QByteArray encodeList(const std::vector<SyncOp> &first, const std::vector<SyncOp> &second);
// The same into `out`, whose room is kept from one call to the next.
void encodeListInto(std::string &out, const std::vector<SyncOp> &first, const std::vector<SyncOp> &second);

// Throws StoredOpError (or JsonError for a value of the wrong kind).
SyncOp decode(const JsonNode &entry);
SyncOp decode(const QByteArray &entryJson);

// The asset object, also the form the import records keep their assets in.
void appendAsset(std::string &out, const SyncOp::ImportAsset &asset);
SyncOp::ImportAsset decodeAsset(const JsonNode &node);

} // namespace SyncOpStorage
} // namespace ostrel
