#pragma once

#include "OstrelKit/Base/Date.h"
#include "OstrelKit/Media/MediaKind.h"
#include "OstrelKit/Server/Neighbours/SaveHub.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <optional>
#include <vector>

namespace ostrel {

// The raw values of the saved documents' kinds, as the upload queue file stores them.
QString saveKindRawValue(server::SaveKind kind);
std::optional<server::SaveKind> saveKindFromRawValue(const QString &raw);

// One file waiting for upload, tied to the document that refers to it.
struct UploadEntry {
    QString id;
    QString ext;
    QString kind;    // raw value of the document's kind
    QString docID;
    std::optional<QString> media;   // "pdf" or "audio"; absent for an image
    std::optional<bool> needsText;
    // Runs that ended with every attempt failed, and when the next may start: a file that keeps
    // failing is tried less and less often and shows as failing, instead of being sent again at
    // every resume.
    int failedRuns = 0;
    std::optional<Date> retryAfter;

    std::optional<MediaKind> mediaKind() const;
    // "ostrel-media://<id>.<ext>" for PDF and audio, "ostrel-image://<id>" for an image.
    QString localReference() const;
    QString storedName() const { return id + QLatin1Char('.') + ext; }

    friend bool operator==(const UploadEntry &, const UploadEntry &) = default;
};

// The recognised text of an uploaded file, waiting for the file's reference and its text.
struct UploadTextEntry {
    QString id;
    std::optional<QString> ref;
    std::optional<QString> text;

    friend bool operator==(const UploadTextEntry &, const UploadTextEntry &) = default;
};

// A deletion of a local copy, due once the editors had time to take the new reference.
struct UploadDeletion {
    QString id;
    QString ext;
    std::optional<QString> media;
    Date due;

    friend bool operator==(const UploadDeletion &, const UploadDeletion &) = default;
};

// The queue files: JSON arrays, one object per element. Reading keeps every element that reads
// and counts the ones that do not; a file that is no JSON array reads as nothing, unreadable.
template <typename T> struct SalvagedList {
    std::vector<T> items;
    int unreadable = 0;    // elements skipped
    bool wholeFileUnreadable = false;
};
SalvagedList<UploadEntry> readUploadEntries(const QByteArray &bytes);
SalvagedList<UploadTextEntry> readUploadTextEntries(const QByteArray &bytes);
SalvagedList<UploadDeletion> readUploadDeletions(const QByteArray &bytes);
QByteArray writeUploadEntries(const std::vector<UploadEntry> &entries);
QByteArray writeUploadTextEntries(const std::vector<UploadTextEntry> &entries);
QByteArray writeUploadDeletions(const std::vector<UploadDeletion> &deletions);

} // namespace ostrel
