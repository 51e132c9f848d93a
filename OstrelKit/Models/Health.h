/*
 * Holds the health report as plain values, filled by decode and exposed together by wireFields.
 */
#pragma once

// The service's health report.

#include "OstrelKit/Base/Date.h"
#include "OstrelKit/Base/JsonReader.h"
#include "OstrelKit/Models/AuthReplies.h"
#include "OstrelKit/Models/WireRecord.h"

#include <QtCore/QString>

#include <cstdint>
#include <map>
#include <optional>
#include <tuple>
#include <vector>

namespace ostrel {

struct Health {
    // A std::map sorts by key and holds a key once, so the order of the reply is not kept. Look up
    // with find, since operator[] adds a missing key.
    std::map<QString, std::int64_t> calendarSync;
    bool db = false;
    std::map<QString, bool> features;
    std::map<QString, QString> featuresUnmet;
    QString oauth;
    OAuthProviders oauthProviders;
    bool ok = false;
    QString s3;
    bool s3Configured = false;

    static Health decode(const JsonNode &node);
    auto wireFields() const { return std::tie(calendarSync, db, features, featuresUnmet, oauth, oauthProviders, ok, s3, s3Configured); }
};

OSTREL_WIRE_RECORD(Health);

} // namespace ostrel
