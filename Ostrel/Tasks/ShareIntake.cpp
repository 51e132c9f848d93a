/*
 * Turns text and shared images into notes, reaching the outbox, saver, image store and notices
 * through the functions in m_services. Text goes from a new note to a saved body to an
 * announcement; an image is first read from the inbox, checked and stored, and only then gets a
 * note whose Markdown points at the stored copy. The inbox entry is unlinked after the body is
 * saved, or after the stored copy has been dropped again. Inbox entries are reached through an
 * open folder descriptor and a single-part name, so a name cannot lead out of that folder.
 */
#include "Ostrel/Tasks/ShareIntake.h"

#include "OstrelKit/Strings/Strings.h"

#include "OstrelKit/Saves/NoteText.h"

#include <QtCore/QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace ostrel {

namespace {

constexpr auto kFailedNoteTitle = "Couldn't capture note";
constexpr auto kFailedImageTitle = "Couldn't capture image";

// Owns one open file descriptor and closes it on every way out of the calling function, early
// returns included. A failed open is held as a negative number and not closed.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // A copy would close the same number twice, and the second close could hit a descriptor opened
    // in between.
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }

private:
    int m_fd;
};

// Accepts a name that stands for one entry of a folder: "a.png" passes, while "", "..", "a/b" and
// a name with a NUL inside do not. The C calls would cut a name at its NUL and act on a different
// entry.
bool isSingleName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") && !name.contains(QLatin1Char('/'))
        && !name.contains(QChar(u'\0'));
}

} // namespace

QString ShareIntake::imageNoteMarkdown(const QString &title, const QString &imageID)
{
    return QStringLiteral("# ") + title + QStringLiteral("\n\n![](") + ImageStore::scheme() + QStringLiteral("://") + imageID
        + QStringLiteral(")\n");
}

std::optional<QByteArray> ShareIntake::readInboxFile(const QString &inbox, const QString &name, qint64 maxBytes)
{
    if (inbox.isEmpty() || !isSingleName(name))
        return std::nullopt;
    const Descriptor folder(::open(QFile::encodeName(inbox).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid())
        return std::nullopt;
    // The name is opened inside the inbox itself, refusing a link, so nothing outside is read.
    const Descriptor file(::openat(folder.get(), QFile::encodeName(name).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!file.valid())
        return std::nullopt;
    // Type and size are asked of the descriptor already open, so they belong to the file that is
    // read below. O_NONBLOCK keeps the open from waiting on a FIFO, which the regular-file test
    // then refuses.
    struct stat info {};
    if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > maxBytes)
        return std::nullopt;
    QByteArray data;
    data.reserve(qsizetype(info.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(file.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        if (n == 0)
            break;
        data.append(buffer, n);
        // The file may grow after fstat, so the limit is tested again as bytes arrive; at most one
        // buffer beyond it is ever held.
        if (data.size() > maxBytes)
            return std::nullopt;
    }
    return data;
}

bool ShareIntake::captureNote(const QString &text, bool open)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return true;
    const QString title = NoteTitle::from(trimmed);
    NoteOut note;
    try {
        note = m_services.createLocalNote();
    } catch (const std::exception &) {
        m_services.postNotice(QString::fromLatin1(kFailedNoteTitle), title);
        return false;
    }
    if (!m_services.saveBody(note.id, trimmed)) {
        m_services.postNotice(QString::fromLatin1(kFailedNoteTitle), title);
        return false;
    }
    // The created note does not know the text yet, so the announced copy is given its title,
    // snippet and body here.
    NoteOut copy = note;
    copy.title = title;
    copy.snippet = NoteSnippet::from(trimmed);
    copy.bodyMD = trimmed;
    m_services.noteCreated(copy);
    if (open)
        m_services.revealNote(note.id);
    m_services.postNotice(Strings::App::noteCaptured(), title);
    return true;
}

void ShareIntake::removeInboxEntry(const QString &fileName) const
{
    if (m_services.inboxFolder.isEmpty() || !isSingleName(fileName))
        return;
    // Removes the entry itself (a link, never what it points at), inside the inbox only.
    const Descriptor folder(::open(QFile::encodeName(m_services.inboxFolder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.valid())
        ::unlinkat(folder.get(), QFile::encodeName(fileName).constData(), 0);
}

int ShareIntake::sweepInbox(const QDateTime &before) const
{
    if (m_services.inboxFolder.isEmpty())
        return 0;
    const Descriptor folder(::open(QFile::encodeName(m_services.inboxFolder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid())
        return 0;
    // closedir also closes the descriptor its listing was opened on. The listing gets a duplicate,
    // so folder stays usable for fstatat and unlinkat and is closed once by its owner.
    DIR *listing = ::fdopendir(::dup(folder.get()));
    if (!listing)
        return 0;
    int removed = 0;
    // Both sides are whole seconds and an equal time is kept: with a cutoff of 12:00:00.900, an
    // entry changed at 12:00:00.500 counts as 12:00:00 and stays.
    const qint64 cutoff = before.toSecsSinceEpoch();
    while (const dirent *entry = ::readdir(listing)) {
        const QString name = QFile::decodeName(entry->d_name);
        struct stat info {};
        if (!isSingleName(name) || ::fstatat(folder.get(), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        // Folders are not the share helper's; links and files are removed as entries, never followed.
        if (S_ISDIR(info.st_mode) || info.st_mtime >= cutoff)
            continue;
        if (::unlinkat(folder.get(), entry->d_name, 0) == 0)
            ++removed;
    }
    ::closedir(listing);
    return removed;
}

bool ShareIntake::importSharedImage(const QString &fileName, const std::optional<QString> &title)
{
    const std::optional<QByteArray> data = readInboxFile(m_services.inboxFolder, fileName, kMaxImageBytes);
    const QString noteTitle = title && !title->isEmpty() ? *title : Strings::App::sharedImage();
    // What the intake refuses (a link, a folder, too large, not a picture) or cannot store ends
    // the import quietly and stays in the inbox untouched.
    if (!data || !m_services.isImage(*data))
        return false;
    const std::optional<ImageStore::Saved> image = m_services.storeImage(*data);
    if (!image)
        return false;
    const QString markdown = imageNoteMarkdown(noteTitle, image->id);
    NoteOut note;
    bool kept = false;
    // A throw from createLocalNote and a false from saveBody both end with kept false, so one
    // branch below cleans up for either.
    try {
        note = m_services.createLocalNote();
        kept = m_services.saveBody(note.id, markdown);
    } catch (const std::exception &) {
        kept = false;
    }
    if (!kept) {
        // The stored copy would only be an orphan; the picture itself is still where it was shared from.
        m_services.dropImage(*image);
        removeInboxEntry(fileName);
        m_services.postNotice(QString::fromLatin1(kFailedImageTitle), noteTitle);
        return false;
    }
    // Only now that the note's body is durable may the shared file go.
    removeInboxEntry(fileName);
    // The upload names the note it belongs to, so it is queued once that note exists with its body
    // saved.
    m_services.enqueueUpload(*image, note.id);
    NoteOut copy = note;
    copy.title = noteTitle;
    m_services.noteCreated(copy);
    m_services.revealNote(note.id);
    m_services.postNotice(Strings::App::imageCaptured(), noteTitle);
    return true;
}

} // namespace ostrel
