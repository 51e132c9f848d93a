#pragma once

// The payloads of queued changes that reach the service through the sync transport whole. The
// operation queue builds them; the transport reads the fields named here.

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <cstdint>
#include <optional>

namespace ostrel::server {

// One work-session change: `fields` is a JSON object of changed session fields in wire keys.
struct SessionMutation {
    QString scope;
    QString id;
    QString taskID;
    QString operationID;
    std::optional<std::int64_t> baseVersion;   // absent: the service does not know the session yet
    QByteArray fields;
    friend bool operator==(const SessionMutation &, const SessionMutation &) = default;
};

// One calendar event write: `fields` is the JSON body sent as it is.
struct EventMutation {
    QString scope;
    QString operationID;
    QByteArray fields;
    bool cancelCreate = false;
    friend bool operator==(const EventMutation &, const EventMutation &) = default;
};

// One queued content import (its record lives with the import queue).
struct ImportMutation;

} // namespace ostrel::server
