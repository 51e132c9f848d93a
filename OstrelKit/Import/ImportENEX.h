#pragma once

// An Evernote export (".enex") into its notes: title, ENML content as written, tags, dates as
// exported and decoded resources. Converting the content is ImportHTML's work.

#include "OstrelKit/Base/Cancellation.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>
#include <vector>

namespace ostrel::ImportENEX {

struct Resource {
    QByteArray data;
    QString mime;
    QString name;
    friend bool operator==(const Resource &, const Resource &) = default;
};

struct Note {
    QString title;
    QString content;
    QStringList tags;
    QString created;
    QString updated;
    std::vector<Resource> resources;
    friend bool operator==(const Note &, const Note &) = default;
};

// Throws ImportCSV::Failure("This is not a valid Evernote ENEX export."). The bounds are the
// archive limits: one resource, and all resources together, decoded.
// A resource past its bound is refused while its data streams in, before it is decoded. Throws
// CancelledError once `cancel` is cancelled.
std::vector<Note> notes(const QByteArray &bytes, qint64 maximumResourceBytes = 52'428'800,
                        qint64 maximumTotalBytes = 262'144'000, const CancellationToken &cancel = {});

} // namespace ostrel::ImportENEX
