#pragma once

// Notes written out as files: one UTF-8 file per note, Markdown or plain text, named from the
// note's title made safe for a file name and unique in the folder, each written atomically.

#include "OstrelKit/Models/NoteOut.h"

#include <QCoro/QCoroTask>
#include <QtCore/QString>

#include <functional>
#include <optional>
#include <vector>

namespace ostrel::NoteFileExport {

// The name a single note's export proposes: from the title its body shows (the stored title can
// lag behind what was just typed), else the stored title.
QString suggestedName(const QString &storedTitle, const QString &body, const QString &extension);
QString contents(const QString &markdown, const std::vector<QString> &tags, bool asPlainText);

// The bytes of a picture a note shows by its upload key ("images/<id>/<hex>.png"), none when they
// cannot be had.
using PictureFetch = std::function<QCoro::Task<std::optional<QByteArray>>(QString key)>;

struct WithPictures {
    QString markdown;
    int missing = 0;
};
// The Markdown with every picture of the service copied into "attachments" beside the file in
// `folder` and linked there relatively; a picture that cannot be had keeps its address and counts
// as missing.
QCoro::Task<WithPictures> withPictures(QString markdown, QString folder, PictureFetch fetch);

struct Sources {
    // The list's first page, then each further page after the oldest unpinned note held (its
    // updated-at text and id): the service answers a page at a time.
    std::function<QCoro::Task<std::vector<NoteOut>>()> listNotes;
    std::function<QCoro::Task<std::vector<NoteOut>>(QString before, QString beforeID)> listPage;
    std::function<std::optional<std::vector<NoteOut>>()> cachedList;
    std::function<std::optional<QString>(const QString &id)> pendingContent;
    std::function<QCoro::Task<NoteOut>(QString id)> fetchNote;
    std::function<std::optional<NoteOut>(const QString &id)> cachedNote;
    std::function<bool(const QString &id)> isUnlocked;
    std::function<void(const std::exception_ptr &)> reportFailure;
    PictureFetch fetchPicture;
};

struct Outcome {
    int exported = 0;
    int failed = 0;
    int skipped = 0;
    int missingPictures = 0;
    QString title;
    QString body;
};

// Every note of the list into `folder`; the outcome carries the notice to post.
QCoro::Task<Outcome> exportAll(QString folder, bool asPlainText, Sources sources);
// One note to `path`; throws when it cannot be written.
void writeNote(const QString &path, const QString &markdown, const std::vector<QString> &tags, bool asPlainText);

} // namespace ostrel::NoteFileExport
