#pragma once

// Notes made from outside the main window: text from the capture panel, the clipboard or a
// capture link, and images the share helper leaves in the shared inbox. A note exists on this
// machine at once (queued, its body kept by the saver) and is announced; an inbox file is
// deleted only once its note's body is durable, and input that could not be kept is reported.

#include "OstrelKit/Media/ImageStore.h"
#include "OstrelKit/Models/NoteOut.h"

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QString>

#include <functional>
#include <optional>

namespace ostrel {

class ShareIntake {
public:
    // Large enough for any screenshot or photo the share helper hands over.
    static constexpr qint64 kMaxImageBytes = 64 * 1024 * 1024;

    struct Services {
        QString inboxFolder;
        // A new queued note; throws when the outbox cannot be written.
        std::function<NoteOut()> createLocalNote;
        // Hands the body to the saver; true when it is durable.
        std::function<bool(const QString &noteID, const QString &markdown)> saveBody;
        std::function<bool(const QByteArray &data)> isImage;
        std::function<std::optional<ImageStore::Saved>(const QByteArray &data)> storeImage;
        std::function<void(const ImageStore::Saved &image)> dropImage;
        std::function<void(const ImageStore::Saved &image, const QString &noteID)> enqueueUpload;
        std::function<void(const NoteOut &note)> noteCreated;
        std::function<void(const QString &noteID)> revealNote;
        std::function<void(const QString &title, const QString &body)> postNotice;

        // The program's own: the outbox, saver, image store, upload queue, notification centre.
        static Services live(std::function<void(const QString &noteID)> revealNote,
                             std::function<void(const QString &title, const QString &body)> postNotice);
    };

    explicit ShareIntake(Services services) : m_services(std::move(services)) {}

    // False only when a note was due and could not be kept (blank text is not a failure).
    bool captureNote(const QString &text, bool open);
    // False when the import stopped. A refused or unstorable file stays in the inbox; once the
    // note's body is kept, or when no note could be kept for a stored picture, the file goes.
    bool importSharedImage(const QString &fileName, const std::optional<QString> &title);
    // A capture of this inbox file ended without a note.
    void discardSharedImage(const QString &fileName) const { removeInboxEntry(fileName); }
    // Removes what a capture that never ended (the program stopped or crashed) left in the inbox:
    // entries last changed before `before`, sparing younger ones that a share may be handing over now.
    // Returns how many went.
    int sweepInbox(const QDateTime &before) const;
    // How old an inbox entry must be before the start-up sweep takes it.
    static constexpr qint64 kSweepAgeSeconds = 10 * 60;

    // "# <title>\n\n![](ostrel-image://<id>)\n"
    static QString imageNoteMarkdown(const QString &title, const QString &imageID);
    // The bytes of a plain file directly inside the inbox: no links followed, nothing else read.
    static std::optional<QByteArray> readInboxFile(const QString &inbox, const QString &name, qint64 maxBytes);

private:
    void removeInboxEntry(const QString &fileName) const;

    Services m_services;
};

} // namespace ostrel
