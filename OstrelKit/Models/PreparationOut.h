#pragma once

// The preparation document of one calendar occurrence. Written into the read cache after a save.

#include "OstrelKit/Base/Date.h"
#include "OstrelKit/Base/JsonReader.h"
#include "OstrelKit/Models/WireRecord.h"
#include "OstrelKit/Models/WireWrite.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <tuple>

namespace ostrel {

struct PreparationOut {
    QString bodyMD;
    Date createdAt = Date::distantPast();
    bool hasContent = false;
    QString id;
    QString initialVersion;
    QString occurrenceID;
    QString title;
    Date updatedAt = Date::distantPast();
    QString updatedAtRaw;

    const QString &identity() const { return id; }
    static PreparationOut decode(const JsonNode &node);

    // The cached form: eight keys, no date formatted anew. `created_at` carries the initial
    // version text, so a document read back from the cache is created at that version's time.
    wire::OrderedJson toJson() const;
    QByteArray jsonData() const;

    auto wireFields() const
    {
        return std::tie(bodyMD, createdAt, hasContent, id, initialVersion, occurrenceID, title, updatedAt, updatedAtRaw);
    }
};

OSTREL_WIRE_RECORD(PreparationOut);

} // namespace ostrel
