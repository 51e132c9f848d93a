#pragma once

// The service's record of one queued calendar event write, in its two stored forms: the object
// form the service answers with (and the per-write cache file), and the keyed form of the
// account's write list.

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include "OstrelKit/Base/Json.h"
#include "OstrelKit/Models/CalendarEventDraft.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace ostrel {

struct CalendarEventWrite {
    std::int64_t id = 0;
    QString operationID;
    std::int64_t sourceID = 0;
    QString objectID;
    std::optional<QString> providerEventID;
    QString state;
    std::int64_t version = 1;
    std::optional<bool> projectionPending;
    QByteArray request;

    // Throws WorkSessionFailure(invalidSession) for a record that breaks the reading rules;
    // nlohmann's parse error for bytes that are not JSON.
    static CalendarEventWrite fromJsonData(const QByteArray &bytes);
    static std::optional<CalendarEventWrite> read(const QByteArray &bytes);
    QByteArray jsonData() const;

    // The keyed form of the write list.
    nlohmann::ordered_json keyed() const;
    static std::optional<CalendarEventWrite> fromKeyed(const nlohmann::ordered_json &object);
    static QByteArray encodeList(const std::vector<CalendarEventWrite> &writes);
    static std::vector<CalendarEventWrite> decodeList(const QByteArray &bytes);

    // Of two accounts of one write, the one to keep (ties keep `a`): callers pass the service's
    // newer account first, so a cached one wins only by a higher version or a further state.
    static CalendarEventWrite latest(const CalendarEventWrite &a, const std::optional<CalendarEventWrite> &b);
    static int stateRank(const QString &state);

    bool isOutstanding() const;
    bool needsRecovery() const;
    bool isCreate() const;
    // While a synced write's effect is not yet in the service's event reads; false in other states.
    std::optional<bool> awaitsProjection() const;
    // The request's "fields" read as a draft; absent when the request holds none.
    std::optional<CalendarEventDraft> requestedDraft() const;
    // The requested start for lists of pending writes: a medium date for a date-only request, a
    // medium date with a short time otherwise; absent when the request names neither or an
    // impossible day. `timeZone` is an IANA id ("" for the system's), `locale` an ICU id.
    std::optional<QString> displayStart(const QString &timeZone, const QString &locale) const;

    friend bool operator==(const CalendarEventWrite &, const CalendarEventWrite &) = default;
};

} // namespace ostrel
