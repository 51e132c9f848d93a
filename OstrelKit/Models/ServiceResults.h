/*
 * Declares four plain value types that hold replies and do no work on them. decode builds one from
 * a JSON node, and wireFields lends its members out as a tuple of const references, so that tuple
 * must not outlive the record. None of the four refers to another.
 */
#pragma once

// Small results of the service: AI text transformations, elaboration, link previews and
// invitation e-mail delivery.

#include "OstrelKit/Base/Date.h"
#include "OstrelKit/Base/JsonReader.h"
#include "OstrelKit/Models/WireRecord.h"

#include <QtCore/QString>

#include <cstdint>
#include <map>
#include <optional>
#include <tuple>
#include <vector>

namespace ostrel {

struct TransformResult {
    QString action;
    QString result;

    static TransformResult decode(const JsonNode &node);
    auto wireFields() const { return std::tie(action, result); }
};

struct Elaboration {
    // Starts as false, so an elaboration counts as grounded only after something has said so.
    bool grounded = false;
    QString result;

    static Elaboration decode(const JsonNode &node);
    auto wireFields() const { return std::tie(grounded, result); }
};

struct LinkPreviewOut {
    QString description;
    QString faviconURL;
    QString imageURL;
    // Starts as false too: a default-made record must not pass for a good preview.
    bool ok = false;
    QString siteName;
    QString title;
    QString url;

    static LinkPreviewOut decode(const JsonNode &node);
    auto wireFields() const { return std::tie(description, faviconURL, imageURL, ok, siteName, title, url); }
};

struct EmailDeliveryOut {
    QString status;

    static EmailDeliveryOut decode(const JsonNode &node);
    auto wireFields() const { return std::tie(status); }
};

OSTREL_WIRE_RECORD(TransformResult);
OSTREL_WIRE_RECORD(Elaboration);
OSTREL_WIRE_RECORD(LinkPreviewOut);
OSTREL_WIRE_RECORD(EmailDeliveryOut);

} // namespace ostrel
