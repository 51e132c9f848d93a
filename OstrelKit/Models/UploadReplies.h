#pragma once

// The answers of the upload requests: a stored file, its description, its extracted text and
// the address it is fetched from.

#include "OstrelKit/Base/JsonReader.h"
#include "OstrelKit/Models/WireRecord.h"

#include <QtCore/QString>

#include <cstdint>
#include <optional>
#include <tuple>

namespace ostrel {

struct UploadCreated {
    QString key;
    std::optional<QString> originalKey;

    static UploadCreated decode(const JsonNode &node);
    auto wireFields() const { return std::tie(key, originalKey); }
};

struct UploadMeta {
    std::optional<QString> contentType;
    QString key;
    std::optional<QString> kind;  // the service's word, not an enumeration
    std::optional<QString> originalKey;
    std::optional<std::int64_t> sizeBytes;

    static UploadMeta decode(const JsonNode &node);
    auto wireFields() const { return std::tie(contentType, key, kind, originalKey, sizeBytes); }
};

struct UploadText {
    std::int64_t chars = 0;
    QString key;

    static UploadText decode(const JsonNode &node);
    auto wireFields() const { return std::tie(chars, key); }
};

struct UploadURL {
    QString url;

    static UploadURL decode(const JsonNode &node);
    auto wireFields() const { return std::tie(url); }
};

OSTREL_WIRE_RECORD(UploadCreated);
OSTREL_WIRE_RECORD(UploadMeta);
OSTREL_WIRE_RECORD(UploadText);
OSTREL_WIRE_RECORD(UploadURL);

} // namespace ostrel
