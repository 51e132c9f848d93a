/*
 * Reads chosen files and folders into memory and turns them into an import draft of Markdown
 * notes, table rows and staged attachments. One Reader does one read; its steps share tables keyed
 * by slash-separated paths, chiefly the files still to convert, the files notes have attached and
 * the resulting candidates. The order is fixed: selection, archives, bundle check, rich-text
 * packages, conversion, assembly, each step working on the table as the last one left it. Trouble
 * within one archive or document mostly becomes a blocked entry, while selection trouble,
 * cancellation and the overall limits end the read with an exception.
 */
#include "Ostrel/Import/ImportFileReader.h"

#include "OstrelKit/Strings/Strings.h"

#include "OstrelKit/Base/TextMeasure.h"

#include "Ostrel/Design/MediaModule.h"
#include "OstrelKit/Import/ImportArchive.h"
#include "OstrelKit/Import/ImportAssetStore.h"
#include "OstrelKit/Import/ImportCSV.h"
#include "OstrelKit/Import/ImportCandidateLimits.h"
#include "OstrelKit/Import/ImportDOCX.h"
#include "OstrelKit/Import/ImportENEX.h"
#include "OstrelKit/Import/ImportHTML.h"
#include "OstrelKit/Import/ImportRTF.h"
#include "OstrelKit/Import/ImportedMarkdown.h"
#include "OstrelKit/Saves/NoteText.h"
#include "OstrelKit/Support/FailureReporting.h"

#include <QtCore/QBuffer>
#include <QtCore/QCryptographicHash>
#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QMimeDatabase>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QtCore/QRegularExpression>
#include <QtCore/QStringDecoder>
#include <QtCore/QTimeZone>
#include <QtCore/QUrl>
#include <QtGui/QImageReader>
#include <QtGui/QImageWriter>

#include <map>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>

namespace ostrel::ImportFileReader {

namespace {

using ImportCSV::Failure;

const QString limitsMessage = Strings::App::chooseUpTo250Mb();
const QString untitled = Strings::App::untitledNote();

// Looks only at the last path component, so a dot in a folder name does not count:
// "Trip.rtfd/photo" has no extension. The result is lower case, as the sets below hold it:
// "a/Photo.JPG" gives "jpg" and "notes.tar.gz" gives "gz".
QString extensionOf(const QString &key)
{
    const QString last = key.section(QLatin1Char('/'), -1);
    const qsizetype dot = last.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : last.mid(dot + 1).toLower();
}

QString lastComponent(const QString &key)
{
    return key.section(QLatin1Char('/'), -1);
}

// The dot counts only behind the last slash: "v1.2/readme" stays whole, "v1.2/readme.md" loses
// ".md". A name that is nothing but an extension, such as ".md", comes back empty; convert() uses
// the untitled name if the text gives no title either.
QString withoutExtension(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
    return dot > slash + 0 && dot >= 0 ? name.left(dot) : name;
}

QString composed(const QString &text)
{
    return text.normalized(QString::NormalizationForm_C);
}

// File keys as texts compare: a name spelled with combining accents (as archives made on some
// systems write it) is the same key as its composed spelling, and keys order by the Unicode
// scalars of their composed form.
struct KeyOrder {
    // QString's own order compares UTF-16 units, where an emoji's surrogates (D83D and on) sort
    // before U+FF5E; by scalars it sorts after. Equality under this order is what makes two
    // spellings collide in m_files, so a lookup must go through the map, not through ==.
    bool operator()(const QString &a, const QString &b) const { return scalarLess(composed(a), composed(b)); }
};

// Files with other extensions are passed over without an entry. Archives stay in the set although
// expandArchives() has opened the outer ones: an archive inside an archive reaches convert() this
// way and is refused there by name instead of vanishing.
const QSet<QString> &supported()
{
    static const QSet<QString> set = {"md", "markdown", "txt", "csv", "html", "htm", "docx", "enex", "rtf", "rtfd", "zip",
                                      "textpack", "textbundle", "pdf", "png", "jpg", "jpeg", "gif", "webp", "heic", "heif"};
    return set;
}

// What can be shown inside a note. The set also decides the asset mode of an attachment, and which
// files count as a note's companions in convertAll().
const QSet<QString> &embeddable()
{
    static const QSet<QString> set = {"pdf", "png", "jpg", "jpeg", "gif", "webp", "heic", "heif"};
    return set;
}

bool isText(const QString &ext)
{
    return ext == QLatin1String("md") || ext == QLatin1String("markdown") || ext == QLatin1String("txt");
}

// Unix seconds to "YYYY-MM-DDTHH:MM:SSZ", always in UTC. Times before 1970 work too: -1 gives
// 1969-12-31T23:59:59Z.
QString internetDate(qint64 seconds)
{
    // By the civil calendar: converting and formatting through QDateTime cost more than reading
    // the file does.
    qint64 days = seconds / 86400;
    // Division in C++ rounds towards zero, so a negative time leaves a negative remainder; the
    // remainder is moved into the day before. For -1 that makes rest 86399 and days -1.
    qint64 rest = seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    // Counts from 1 March of year 0 instead of 1 January 1970. With years that begin in March the
    // leap day is the last day of its year, so it shifts no month.
    days += 719468;
    // An era is 400 years, 146097 days, after which the calendar repeats. Taking off 146096 first
    // makes negative days round down: day -1 becomes -146097 / 146097 = -1, the era before, so
    // dayOfEra stays within 0 to 146096.
    const qint64 era = (days >= 0 ? days : days - 146096) / 146097;
    const qint64 dayOfEra = days - era * 146097;
    // Takes the leap days out so that a division by 365 gives the year. For 1 January 1970 days is
    // 719468, era 4 and dayOfEra 135080: (135080 - 92 + 3 - 0) / 365 = 369, which leaves dayOfYear
    // 306.
    const qint64 yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const qint64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // From March on, each five months hold 153 days, so month and day follow in whole numbers. Day
    // 306 gives shifted 10, day 306 - 306 + 1 = 1 and month 10 - 9 = 1. January and February
    // belong to the next calendar year: 369 + 1600 + 1 = 1970.
    const qint64 shifted = (5 * dayOfYear + 2) / 153;
    const qint64 day = dayOfYear - (153 * shifted + 2) / 5 + 1;
    const qint64 month = shifted < 10 ? shifted + 3 : shifted - 9;
    const qint64 year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    if (year < 0 || year > 9999)
        return QString::asprintf("%04lld-%02lld-%02lldT%02lld:%02lld:%02lldZ", year, month, day, rest / 3600,
                                 rest / 60 % 60, rest % 60);
    // Every file's two dates: formatting by hand costs a tenth of what a format string does.
    char text[20];
    // Writes from the last digit back and pads with zeros. Digits beyond the given width would be
    // dropped, which is why years outside 0 to 9999 have left by the branch above.
    const auto put = [&text](int at, qint64 value, int digits) {
        for (int i = digits - 1; i >= 0; --i, value /= 10)
            text[at + i] = char('0' + value % 10);
    };
    put(0, year, 4);
    text[4] = '-';
    put(5, month, 2);
    text[7] = '-';
    put(8, day, 2);
    text[10] = 'T';
    put(11, rest / 3600, 2);
    text[13] = ':';
    put(14, rest / 60 % 60, 2);
    text[16] = ':';
    put(17, rest % 60, 2);
    text[19] = 'Z';
    // The buffer holds exactly the 20 characters and no terminator, so the length has to be given.
    return QString::fromLatin1(text, 20);
}

// Accepts UTF-8 only. The stateless decoder treats a sequence cut off at the end as an error
// instead of waiting for more. The test for NUL catches UTF-16 text without a mark, whose Latin
// letters would pass as valid UTF-8 with a NUL beside each.
QString decodeText(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(bytes);
    if (decoder.hasError() || text.contains(QChar(0)))
        throw Failure(Strings::App::thisFileIsNotUtf());
    // U+FEFF is no whitespace to the patterns used later; left in place it would stand before an
    // opening "#" and hide the heading from them.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

// Good for one run(): the tables, m_total and the inflate budget are filled along the way and
// nowhere reset, so a second run would collide with the first one's files and count their bytes
// again.
class Reader {
public:
    Reader(const QString &draftID, const std::optional<QString> &staging, bool obsidian, const CancellationToken &cancel)
        : m_draftID(draftID), m_staging(staging), m_obsidian(obsidian), m_cancel(cancel)
    {
    }

    // Archives are opened first, so that bundles and rich-text packages inside them are found by
    // the next two steps. Bundles are checked before conversion, because a refused one takes its
    // files out of the table; packages are folded into one entry each, so that their parts are not
    // converted singly.
    ImportDraft run(const QStringList &paths)
    {
        QStringList names;
        for (const QString &path : paths) {
            select(path);
            names.append(QFileInfo(path).fileName());
        }
        // Names without their folders, the same form as the keys of files chosen singly. They must
        // be set before convertAll(), which asks whether a picture was chosen by itself.
        m_chosenNames = QSet<QString>(names.begin(), names.end());
        expandArchives();
        checkBundles();
        gatherPackages();
        convertAll();
        // convertAll() looks at the count before each file, so what the last file added is only
        // caught here.
        if (m_candidates.size() > ImportCSV::maximumCandidates)
            throw Failure(Strings::App::thisSelectionHasTooManyItems());
        return assemble(names);
    }

private:
    // Selection: plain reads (a file truncated meanwhile must not take the program down), bounded
    // before and after reading.
    void select(const QString &path)
    {
        // The link test comes before the existence test: exists() follows links, so a dangling
        // link would otherwise be reported as a missing file instead of as a link.
        const QFileInfo info(path);
        if (info.isSymLink())
            throw Failure(Strings::App::chooseTheOriginalFileInstead());
        // A chosen item that cannot be looked at ends the read with the system's reason.
        if (!info.exists())
            throw Failure(QString::fromLocal8Bit(std::strerror(ENOENT)));
        if (info.isDir()) {
            const QString root = info.absoluteFilePath();
            // A vault keeps its settings in a hidden folder, which the walk does not list.
            if (QFileInfo(root + QStringLiteral("/.obsidian")).isDir())
                m_vaultRoots.insert(info.fileName());
            const Descriptor folder(::open(QFile::encodeName(root).constData(), kFolderFlags));
            if (folder.fd >= 0)
                walk(QDir(root), folder.fd, root, info.fileName());
            return;
        }
        // The key of a file chosen singly is its bare name. Its folder is remembered only after
        // the file was taken, for the pictures that besideChosenFile() looks up next to an HTML
        // page.
        addFile(info, info.fileName());
        m_chosenFolders[info.fileName()] = info.absolutePath();
    }

    // Closes a descriptor when it goes.
    struct Descriptor {
        int fd;
        explicit Descriptor(int descriptor) : fd(descriptor) {}
        // A copy would close the same number twice, and by then the number may belong to another
        // open file.
        Descriptor(const Descriptor &) = delete;
        Descriptor &operator=(const Descriptor &) = delete;
        ~Descriptor()
        {
            if (fd >= 0)
                ::close(fd);
        }
    };
    // A link or anything that is no folder makes the open fail, so a descriptor obtained with
    // these flags is a real folder.
    static constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer, and O_NOCTTY keeps a terminal
    // from becoming the program's own. The flags do not shut special files out altogether:
    // addOpenedFile() still checks the type of what was opened.
    static constexpr int kFileFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;

    // `folder`: the descriptor of `dir`, opened from its parent's without following a link. What
    // the walk lists is opened by its name in that folder, never by its path, so a folder on the
    // way swapped for a link meanwhile leads nowhere outside the chosen one.
    void walk(const QDir &dir, int folder, const QString &root, const QString &rootName)
    {
        // Hidden entries are not listed; links are skipped, never followed.
        const QFileInfoList entries = dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
        for (const QFileInfo &entry : entries) {
            // Checked for each entry, so a large folder can be left midway, also deep in the
            // recursion.
            m_cancel.throwIfCancelled();
            if (entry.isSymLink())
                continue;
            if (entry.isDir()) {
                // Opened relative to the parent's descriptor, which stays open while the recursion
                // runs below it. A folder that cannot be opened is passed over with all it holds.
                const Descriptor inner(::openat(folder, QFile::encodeName(entry.fileName()).constData(), kFolderFlags));
                if (inner.fd >= 0)
                    walk(QDir(entry.absoluteFilePath()), inner.fd, root, rootName);
            } else if (entry.isFile()) {
                // The key is the chosen folder's name plus the path below it, the + 1 skipping the
                // slash: for root "/data/Notes" the file "/data/Notes/Work/a.md" becomes
                // "Notes/Work/a.md".
                const QString key = rootName + QLatin1Char('/') + entry.absoluteFilePath().mid(root.size() + 1);
                // The result goes over unchecked, negative or not: addOpenedFile() reads errno
                // from this very call and takes over closing the descriptor.
                addOpenedFile(key, ::openat(folder, QFile::encodeName(entry.fileName()).constData(), kFileFlags));
            }
        }
    }

    // The real place of an open file, from the descriptor itself (the kernel's absolute path).
    static QString openedPath(int fd)
    {
        char link[40];
        std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        // readlink() neither ends the text with a NUL nor tells when it was cut. A result that
        // fills the buffer may therefore be incomplete, and the call is made again with twice the
        // room: a path of exactly 512 bytes takes a second round with 1024.
        QByteArray target(512, Qt::Uninitialized);
        for (;;) {
            const ssize_t length = ::readlink(link, target.data(), std::size_t(target.size()));
            if (length < 0)
                return QString();
            if (length < target.size()) {
                target.truncate(length);
                return QFile::decodeName(target);
            }
            target.resize(target.size() * 2);
        }
    }

    // A file by its path. `inside`: the chosen folder it must still be in once it is open.
    void addFile(const QFileInfo &info, const QString &key, const std::optional<QString> &inside = std::nullopt)
    {
        if (info.isSymLink() || !info.isFile())
            return;
        // What was listed may have been swapped since, for a link or a FIFO: the file is opened
        // without following a link and without blocking, and what is open is what is checked.
        const int fd = ::open(QFile::encodeName(info.absoluteFilePath()).constData(), kFileFlags);
        if (fd >= 0 && inside) {
            // The canonical path has its links resolved, as the kernel's path of the open file
            // has, so the two can be compared as texts. It is empty when the folder is gone. The
            // slash added for the comparison keeps "/data/Pages2/x.png" from counting as inside
            // "/data/Pages".
            const QString root = QFileInfo(*inside).canonicalFilePath();
            if (root.isEmpty() || !openedPath(fd).startsWith(root + QLatin1Char('/'))) {
                ::close(fd);
                return;
            }
        }
        addOpenedFile(key, fd);
    }

    // A file opened as above (`opened`, closed here; nothing when negative).
    void addOpenedFile(const QString &key, int opened)
    {
        // Taken before anything else can change errno. The value means something only when the
        // descriptor is negative, so callers must do nothing that sets errno between their open
        // and this call.
        const int openError = errno;
        const Descriptor file(opened);
        if (file.fd < 0) {
            // A link put in its place, or a socket, is left out as links and special files are;
            // any other file that cannot be opened ends the read rather than vanish from it.
            if (openError == ELOOP || openError == ENXIO)
                return;
            throw Failure(QString::fromLocal8Bit(std::strerror(openError)));
        }
        // The type, size and times of what is open, in one call; the times as instants:
        // QFileInfo's are local ones, and each conversion makes the C library look at the zone
        // file again.
        struct statx status {};
        // The empty path with AT_EMPTY_PATH asks about the descriptor itself, not about a name
        // that may point elsewhere by now. stx_mask tells which fields the file system filled in:
        // type and size are required, while the two times may be missing.
        if (::statx(file.fd, "", AT_EMPTY_PATH, STATX_TYPE | STATX_SIZE | STATX_BTIME | STATX_MTIME, &status) != 0 ||
            !(status.stx_mask & STATX_TYPE) || !S_ISREG(status.stx_mode) || !(status.stx_mask & STATX_SIZE))
            return;
        ::fcntl(file.fd, F_SETFL, ::fcntl(file.fd, F_GETFL) & ~O_NONBLOCK);
        const qint64 size = qint64(status.stx_size);
        // Checked before any memory is taken. The sum is kept in 64 bits. With 5000 files in the
        // table the next one ends the read.
        if (size < 0 || size > ImportArchive::maximumFileBytes || m_total + size > ImportArchive::maximumTotalBytes ||
            m_files.size() > 4999)
            throw Failure(limitsMessage);
        // One byte past the bound tells a file that grew since its size was taken. Read in steps:
        // asking for the whole bound at once would reserve 50 MB for every small file.
        const qint64 bound = ImportArchive::maximumFileBytes + 1;
        // One byte more than the size leaves room to see the end: for a 1000-byte file the buffer
        // is 1001, the first read gives 1000 and the second gives 0, with no resize in between.
        QByteArray bytes(std::min(size + 1, bound), Qt::Uninitialized);
        qint64 filled = 0;
        for (;;) {
            // A full buffer means the file is longer than it was when measured. It grows in steps
            // of 64 KB up to the bound, where reading stops; the bound lies one byte past the
            // limit, so the check after the loop then refuses the file.
            if (filled == bytes.size()) {
                if (filled == bound)
                    break;
                bytes.resize(std::min<qint64>(filled + (1 << 16), bound));
            }
            const ssize_t got = ::read(file.fd, bytes.data() + filled, std::size_t(bytes.size() - filled));
            // A signal interrupted the call before it read anything; asking again loses nothing.
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                throw Failure(QString::fromLocal8Bit(std::strerror(errno)));
            if (got == 0)
                break;
            filled += got;
        }
        // Cuts off the part of the buffer that was not read into, which holds uninitialised
        // memory.
        bytes.truncate(filled);
        // Counts the bytes really read, not the size reported earlier, so files that grew
        // meanwhile still fall under the total.
        m_total += bytes.size();
        if (bytes.size() > ImportArchive::maximumFileBytes || m_total > ImportArchive::maximumTotalBytes)
            throw Failure(Strings::App::theSelectedFilesExceed250());
        // Keys are bare names for singly chosen files, so "a.md" from two folders collides, as do
        // two spellings of one accented name. Overwriting would lose one of the files without a
        // word.
        if (m_files.count(key))
            throw Failure(Strings::App::twoSelectedFilesHaveThe());
        m_files[key] = bytes;
        std::map<QString, QString> &dates = m_dates[key];
        dates.clear();
        // The birth time is there only where the file system keeps one; without it the note gets
        // no "created" date from the file.
        if (status.stx_mask & STATX_BTIME)
            dates[QStringLiteral("created")] = internetDate(status.stx_btime.tv_sec);
        if (status.stx_mask & STATX_MTIME)
            dates[QStringLiteral("updated")] = internetDate(status.stx_mtime.tv_sec);
    }

    // For what is refused before conversion. These entries are kept apart from m_candidates:
    // assemble() puts them behind the others and does not drop them as attachments. The kind
    // "unknown" keeps them out of the search for copies and of note links.
    void failure(const QString &key, const QString &message)
    {
        ImportItem item = ImportItem::make(key, QStringLiteral("unknown"), lastComponent(key), QString());
        m_failures.push_back({std::move(item), {message}, true});
    }

    // A Failure carries a text made for the user in its message; other exceptions only have
    // what().
    static QString describe(const std::exception &error)
    {
        if (const auto *invalid = dynamic_cast<const Failure *>(&error))
            return invalid->message;
        return QString::fromStdString(error.what());
    }

    // Replaces each archive by its files, keyed below the archive's own key: "a.md" in "Trip.zip"
    // becomes "Trip.zip/a.md". One level is opened; the archives found inside are not in the list
    // of keys and stay packed.
    void expandArchives()
    {
        // Collected first, because the loop below erases from and adds to the table it would be
        // walking.
        QStringList keys;
        for (const auto &[key, bytes] : m_files) {
            const QString ext = extensionOf(key);
            if (ext == QLatin1String("zip") || ext == QLatin1String("textpack"))
                keys.append(key);
        }
        for (const QString &key : keys) {
            const QByteArray bytes = m_files[key];
            m_files.erase(key);
            QStringList stored;
            try {
                QStringList hidden;
                // The budget is handed on from archive to archive, so many small archives cannot
                // together unpack more than one large one could.
                for (auto &[path, data] : ImportArchive::entries(bytes, m_inflateBudget, &hidden)) {
                    const QString inner = key + QLatin1Char('/') + path;
                    // Two entries of one archive whose names differ only in how an accent is
                    // spelled count as the same key here and fail the archive.
                    if (m_files.count(inner) || m_total + data.size() > ImportArchive::maximumTotalBytes)
                        throw Failure(Strings::App::theExpandedFilesExceed250());
                    m_total += data.size();
                    m_files[inner] = std::move(data);
                    stored.append(inner);
                }
                // A vault's hidden settings folder marks the folder holding it as a vault.
                for (const QString &path : hidden) {
                    // The parts before ".obsidian" name the vault's folder:
                    // "Notes/.obsidian/app.json" in "Vault.zip" marks "Vault.zip/Notes", and
                    // ".obsidian/app.json" marks "Vault.zip" itself.
                    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
                    const qsizetype at = parts.indexOf(QStringLiteral(".obsidian"));
                    if (at >= 0)
                        m_vaultRoots.insert((QStringList{key} + parts.mid(0, at)).join(QLatin1Char('/')));
                }
            } catch (const std::exception &error) {
                // The archive is offered as one blocked entry; nothing of it stays in the import.
                for (const QString &inner : stored)
                    m_files.erase(inner);
                // The error stays with this archive: the loop goes on with the next one and the
                // other chosen files are not affected.
                FailureScope::shared().report(FailureOperation::importRead, error);
                failure(key, describe(error));
            }
        }
    }

    // Searches from the end, so the innermost bundle wins: "Trip.textpack/Trip.textbundle/text.md"
    // gives "Trip.textpack/Trip.textbundle", the folder that holds info.json and the text.
    // packageRoot() searches the other way round.
    static std::optional<QString> bundleRoot(const QString &key)
    {
        const QStringList parts = key.split(QLatin1Char('/'));
        for (qsizetype i = parts.size() - 1; i >= 0; --i) {
            const QString ext = extensionOf(parts[i]);
            if (ext == QLatin1String("textbundle") || ext == QLatin1String("textpack"))
                return parts.mid(0, i + 1).join(QLatin1Char('/'));
        }
        return std::nullopt;
    }

    // A bundle passes with version 1 or 2, a known text type and exactly one text file directly in
    // its root. Otherwise it becomes one blocked entry.
    void checkBundles()
    {
        std::set<QString> roots;
        for (const auto &[key, bytes] : m_files) {
            if (auto root = bundleRoot(key))
                roots.insert(*root);
        }
        for (const QString &root : roots) {
            // Stays 0, and so refuses the bundle, when info.json is missing, cannot be parsed or
            // has no whole number as version: 2.0 is taken as 2, 1.5 is not taken. A missing type,
            // by contrast, counts as Markdown.
            int version = 0;
            QString type = QStringLiteral("net.daringfireball.markdown");
            if (const auto info = m_files.find(root + QStringLiteral("/info.json")); info != m_files.end()) {
                const QJsonDocument json = QJsonDocument::fromJson(info->second);
                if (json.isObject()) {
                    const QJsonValue v = json.object().value(QStringLiteral("version"));
                    if (v.isDouble() && v.toDouble() == double(v.toInt()))
                        version = v.toInt();
                    const QJsonValue t = json.object().value(QStringLiteral("type"));
                    if (t.isString())
                        type = t.toString();
                }
            }
            // Only files whose parent is the root itself count, such as "text.md" or "text.txt".
            // With none there is nothing to import, and with two it is not clear which one is the
            // note.
            int textFiles = 0;
            for (const auto &[key, bytes] : m_files) {
                if (key.section(QLatin1Char('/'), 0, -2) == root && lastComponent(key).startsWith(QLatin1String("text.")) &&
                    isText(extensionOf(key)))
                    ++textFiles;
            }
            static const QSet<QString> types = {"net.daringfireball.markdown", "public.plain-text", "public.utf8-plain-text"};
            if ((version == 1 || version == 2) && types.contains(type) && textFiles == 1)
                continue;
            // The entry alone is not enough: the bundle's files must leave the table too, or
            // convertAll() would still import its text as a note.
            failure(root, Strings::App::thisTextbundleHasAnUnsupported());
            const QString prefix = root + QLatin1Char('/');
            for (auto it = m_files.begin(); it != m_files.end();)
                it = it->first.startsWith(prefix) ? m_files.erase(it) : std::next(it);
        }
    }

    // A rich-text package is a folder: its path up to the first component named "*.rtfd".
    static std::optional<QString> packageRoot(const QString &key)
    {
        // Searches from the front, so a package inside a package stays part of the outer one.
        const QStringList parts = key.split(QLatin1Char('/'));
        for (qsizetype i = 0; i < parts.size(); ++i) {
            if (extensionOf(parts[i]) == QLatin1String("rtfd"))
                return parts.mid(0, i + 1).join(QLatin1Char('/'));
        }
        return std::nullopt;
    }

    // The files of each package leave the file table; the package stays as one entry of its own.
    void gatherPackages()
    {
        // A plain file named "x.rtfd" counts as a root as well. Nothing lies below it, so its
        // package is empty and convertPackage() refuses it for want of a document.
        std::set<QString> roots;
        for (const auto &[key, bytes] : m_files) {
            if (auto root = packageRoot(key))
                roots.insert(*root);
        }
        for (const QString &root : roots) {
            std::map<QString, QByteArray> package;
            const QString prefix = root + QLatin1Char('/');
            for (auto it = m_files.begin(); it != m_files.end();) {
                if (it->first.startsWith(prefix)) {
                    package[it->first.mid(prefix.size())] = std::move(it->second);
                    it = m_files.erase(it);
                } else {
                    ++it;
                }
            }
            // Paths in the package are relative to its root, as the document refers to its
            // attachments. The empty entry in m_files only makes convertAll() come by; the content
            // is read from m_packages.
            m_packages[root] = std::move(package);
            m_files[root] = QByteArray();
        }
    }

    void convertPackage(const QString &key, ImportItem &item, QStringList &warnings)
    {
        const auto found = m_packages.find(key);
        if (found == m_packages.end())
            throw Failure(QStringLiteral("This rich text package has no document."));
        const std::map<QString, QByteArray> &package = found->second;
        // "TXT.rtf" is the usual name of a package's main document. Failing that, the first file
        // in name order with the extension "rtf" is taken.
        auto document = package.find(QStringLiteral("TXT.rtf"));
        if (document == package.end())
            document = std::find_if(package.begin(), package.end(),
                                    [](const auto &entry) { return extensionOf(entry.first) == QLatin1String("rtf"); });
        if (document == package.end())
            throw Failure(QStringLiteral("This rich text package has no document."));
        // Data embedded in the RTF goes to the first function to be staged. The second one looks
        // up attachments that the text only names, among the files of the package; a name that is
        // not there gives no data.
        const QString markdown = ImportRTF::markdown(
            ImportRTF::runs(document->second, m_cancel),
            [&](const QByteArray &data, const QString &name) { return stageRichTextAttachment(data, name); },
            [&](const QString &name) -> std::optional<QByteArray> {
                const auto entry = package.find(name);
                return entry == package.end() ? std::nullopt : std::optional<QByteArray>(entry->second);
            });
        // Packs everything again, including files the text does not mention, and links the ZIP
        // below the text, so nothing of the package is lost where the conversion is incomplete.
        const QByteArray zip = ImportArchive::package(package);
        item.body = markdown + QStringLiteral("\n\n") +
                    stage(zip, lastComponent(key) + QStringLiteral(".zip"), QStringLiteral("application/zip"), AssetMode::source);
        warnings << QStringLiteral("Check rich text formatting and attachments. The original package is kept as a ZIP.");
    }

    // Finds the note that a folder of attachments belongs to: for "Export/Trip/photo.png" it looks
    // for "Export/Trip.md", ".markdown" and ".html". A key without a folder has no such note.
    bool hasFolderNote(const QString &key) const
    {
        const QString folder = key.section(QLatin1Char('/'), 0, -2);
        if (folder.isEmpty())
            return false;
        for (const char *ext : {".md", ".markdown", ".html"}) {
            if (m_files.count(folder + QLatin1String(ext)))
                return true;
        }
        return false;
    }

    // Goes through the table in key order and decides which files become entries of their own.
    // Files that belong to a note, a bundle or a vault are passed over here and come in only
    // through the text that refers to them.
    void convertAll()
    {
        // A copy of the keys, because an HTML page may add the pictures beside it to m_files
        // during the loop. Pictures added that way are not in this list, so they do not become
        // notes.
        QStringList keys;
        for (const auto &[key, bytes] : m_files)
            keys.append(key);
        for (const QString &key : keys) {
            if (!m_files.count(key))
                continue;
            const QString ext = extensionOf(key);
            // A note earlier in the order may have attached the file already: "a.md" takes "b.png"
            // before the loop gets there. In the opposite order, "a.png" before "z.md", the
            // picture is converted first and assemble() drops it.
            if (!supported().contains(ext) || m_attached.contains(key))
                continue;
            // In a vault only the text files are notes. Pictures and PDFs come in through the
            // embeds and links of those notes.
            if (inVault(key) && !isText(ext))
                continue;
            // Of a bundle only its text file is a note; text files among its assets are
            // attachments as well.
            if ((key.contains(QLatin1String(".textbundle/")) || key.contains(QLatin1String(".textpack/"))) &&
                (!isText(ext) || key.contains(QLatin1String("/assets/"))))
                continue;
            // A picture in a note's companion folder does not become a note, even when the note
            // does not refer to it.
            if (embeddable().contains(ext) && !m_chosenNames.contains(key) && hasFolderNote(key))
                continue;
            // Not a folder but a plain file with this extension: checkBundles() has found no text
            // in it and already listed it as refused, so an entry here would be the second.
            if (ext == QLatin1String("textbundle"))
                continue;
            m_cancel.throwIfCancelled();
            // Many files of many rows each: the selection as a whole is bounded too.
            if (m_candidates.size() > ImportCSV::maximumCandidates)
                throw Failure(Strings::App::thisSelectionHasTooManyItems());
            try {
                convert(key, ext);
            } catch (const CancelledError &) {
                // Cancelling ends the whole read; it must not be listed below as one more
                // unreadable file.
                throw;
            } catch (const std::exception &error) {
                // Becomes a blocked entry under the file's own key, so the user sees which file
                // failed while the rest goes on.
                FailureScope::shared().report(FailureOperation::importRead, error);
                ImportItem item = ImportItem::make(key, QStringLiteral("unknown"), lastComponent(key), QString());
                m_candidates.push_back({std::move(item), {describe(error)}, true});
            }
        }
    }

    QString stage(const QByteArray &bytes, const QString &name, const std::optional<QString> &mime, AssetMode mode)
    {
        return makeAsset(bytes, name, mime, mode, m_draftID, m_staging, m_assets);
    }

    // Each attachment that cannot be staged is reported as it fails; the walk goes on, and the
    // last such failure then fails the note.
    QString stageRichTextAttachment(const QByteArray &data, const QString &name)
    {
        try {
            return stage(data, name, std::nullopt, modeFor(name));
        } catch (const CancelledError &) {
            throw;
        } catch (const std::exception &error) {
            FailureScope::shared().report(FailureOperation::importRead, error);
            throw;
        }
    }

    // Judged by the name alone; makeAsset() then checks the content and throws when an embedded
    // file does not hold what its name says.
    static AssetMode modeFor(const QString &name)
    {
        return embeddable().contains(extensionOf(name)) ? AssetMode::embed : AssetMode::source;
    }

    // Ends either in one candidate for the file or, for ENEX and CSV, in as many as the file
    // holds; those two branches add theirs and return. An exception leaves no candidate here, and
    // convertAll() adds a blocked one.
    void convert(const QString &key, const QString &ext)
    {
        // A reference into the table, which may grow during conversion. Insertions into a std::map
        // leave it valid, while erasing this key would not.
        const QByteArray &bytes = m_files.at(key);
        ImportItem item = ImportItem::make(key, QStringLiteral("note"), withoutExtension(lastComponent(key)), QString());
        // Only files read from disk have dates; for one out of an archive the lookup makes an
        // empty entry, and dates can still come from front matter.
        item.sourceMetadata = m_dates[key];
        item.sourceMetadata[QStringLiteral("file")] = key;
        item.sourceMetadata[QStringLiteral("format")] = ext;
        QStringList warnings;

        if (isText(ext)) {
            // Line ends written elsewhere: a carriage return would stand as a line of its own.
            const QString text = decodeText(bytes).replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
            const auto imported = NoteExport::importedFile(text, item.title, folderTag(key));
            item.body = imported.body;
            item.tags = imported.tags;
            // Plain text takes its title from its own beginning and keeps its links as they are;
            // titles from front matter, dates and attachments are for Markdown only.
            if (ext != QLatin1String("txt")) {
                // A bundle's text file is always "text.md": the bundle's name is the file's.
                if (const auto root = bundleRoot(key))
                    item.title = withoutExtension(lastComponent(*root));
                // The title must be settled before this call, which writes it into the body as a
                // heading. The links follow last, on the body in its final shape.
                markdownTitleAndDates(text, item);
                warnings += resolveLinks(item.body, key);
            } else if (const QString title = NoteTitle::from(item.body); !title.isEmpty()) {
                item.title = title;
            }
        } else if (ext == QLatin1String("html") || ext == QLatin1String("htm")) {
            // Pictures are looked up as the converter meets them. The page itself is linked below
            // the text as a source file, since Markdown cannot hold all of its layout.
            const auto result = ImportHTML::convert(decodeText(bytes), [&](const QString &source, const std::optional<QString> &) {
                return htmlImage(source, key);
            }, m_cancel);
            item.body = result.markdown + QStringLiteral("\n\n") + stage(bytes, lastComponent(key), QStringLiteral("text/html"), AssetMode::source);
            warnings += result.warnings;
        } else if (ext == QLatin1String("docx")) {
            // A Word file is a ZIP and is unpacked within the same budget as the chosen archives.
            // The entries must outlive the conversion, because the function given to it reads
            // pictures from them.
            const auto entries = ImportArchive::entries(bytes, m_inflateBudget);
            const auto result = ImportDOCX::convert(entries, [&](const QString &path) -> std::optional<QString> {
                const auto found = entries.find(path);
                if (found == entries.end())
                    return std::nullopt;
                try {
                    // A picture that cannot be staged is left out and the document still comes in,
                    // unlike RTF, where a failed attachment fails the whole note.
                    return stage(found->second, lastComponent(path), std::nullopt, AssetMode::embed);
                } catch (const std::exception &) {
                    return std::nullopt;
                }
            });
            item.body = result.markdown + QStringLiteral("\n\n") +
                        stage(bytes, lastComponent(key),
                              QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document"), AssetMode::source);
            warnings += result.warnings;
        } else if (ext == QLatin1String("rtf")) {
            const QString markdown = ImportRTF::markdown(ImportRTF::runs(bytes, m_cancel), [&](const QByteArray &data, const QString &name) {
                return stageRichTextAttachment(data, name);
            });
            warnings << QStringLiteral("Check rich text formatting. The original file is kept.");
            item.body = markdown + QStringLiteral("\n\n") + stage(bytes, lastComponent(key), QStringLiteral("application/rtf"), AssetMode::source);
        } else if (ext == QLatin1String("rtfd")) {
            convertPackage(key, item, warnings);
        } else if (ext == QLatin1String("enex")) {
            convertEvernote(key, bytes);
            return;
        } else if (ext == QLatin1String("csv")) {
            // Times without a zone can only be read in some zone, so the system's is handed over.
            for (ImportCandidate &candidate : ImportCSV::candidates(decodeText(bytes), key, QTimeZone::systemTimeZone(), m_cancel))
                m_candidates.push_back(std::move(candidate));
            return;
        } else if (ext == QLatin1String("zip") || ext == QLatin1String("textpack")) {
            // Only archives inside archives get here; the message asks to extract them first.
            throw Failure(Strings::App::nestedArchivesArentImportedExtract());
        } else {
            // A picture or PDF by itself becomes a note whose body is just the embedded file, with
            // the file's name as title.
            item.body = stage(bytes, lastComponent(key), std::nullopt, AssetMode::embed);
            // Embedding turns such a picture into a JPEG, possibly a smaller one, so the original
            // is kept beside it as a source file.
            if (ext == QLatin1String("heic") || ext == QLatin1String("heif"))
                item.body += QStringLiteral("\n\n") + stage(bytes, lastComponent(key), std::nullopt, AssetMode::source);
        }
        // Converted documents are titled by their text where it yields a title, and otherwise keep
        // the file name.
        if (ext == QLatin1String("html") || ext == QLatin1String("htm") || ext == QLatin1String("docx") || ext == QLatin1String("rtf") ||
            ext == QLatin1String("rtfd")) {
            if (const QString title = NoteTitle::from(item.body); !title.isEmpty())
                item.title = title;
        }
        if (item.title.isEmpty())
            item.title = untitled;
        m_candidates.push_back({std::move(item), warnings, false});
    }

    // The folders of a file become its tag, without the archive's name and without bundle or
    // package folders. "Vault.zip/Work/Plans/a.md" gives "Work/Plans",
    // "Notes/Trip.textbundle/text.md" gives "Notes"; a file directly in an archive, or chosen
    // singly, has none.
    static std::optional<QString> folderTag(const QString &key)
    {
        QStringList parts = key.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        if (!parts.isEmpty())
            parts.removeLast();
        // Everything up to the archive nearest the file goes, the archive's name included.
        for (qsizetype i = parts.size() - 1; i >= 0; --i) {
            const QString ext = extensionOf(parts[i]);
            if (ext == QLatin1String("zip") || ext == QLatin1String("textpack")) {
                parts = parts.mid(i + 1);
                break;
            }
        }
        // Cut before the first bundle or package: from there on the folders are inside a document
        // and were not made by the user to sort notes.
        for (qsizetype i = 0; i < parts.size(); ++i) {
            const QString ext = extensionOf(parts[i]);
            if (ext == QLatin1String("textbundle") || ext == QLatin1String("rtfd")) {
                parts = parts.mid(0, i);
                break;
            }
        }
        if (parts.isEmpty())
            return std::nullopt;
        return NoteExport::pathComponent(parts.join(QLatin1Char('/')));
    }

    // A link with a scheme (web, mail, or an asset link already made). QUrl alone is not the
    // test: it refuses an asset link's host, a digest longer than a DNS label.
    static bool hasScheme(const QString &target)
    {
        // A target with a backslash is no address even if it starts like one: "C:\pics\a.png" must
        // count as a local path, so that resolveLinks() warns about it instead of passing it over
        // as a web link.
        static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.\\-]*:"));
        return scheme.match(target).hasMatch() && !target.contains(QLatin1Char('\\'));
    }

    // Resolves a link against the folder of the file that holds it, by text alone and without
    // touching the disk. From "Notes/Work/a.md" the target "../img/My%20Photo.png" becomes
    // "Notes/img/My Photo.png". Only a file of the table can come out, so a link cannot reach
    // anything that was not chosen.
    std::optional<QString> resolveLocalPath(const QString &target, const QString &key) const
    {
        if (hasScheme(target))
            return std::nullopt;
        if (target.startsWith(QLatin1Char('/')) || target.contains(QLatin1Char('\\')))
            return std::nullopt;
        const QString decoded = QUrl::fromPercentEncoding(target.toUtf8());
        QStringList parts = key.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        if (!parts.isEmpty())
            parts.removeLast();
        for (const QString &part : decoded.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
            if (part == QLatin1String("..")) {
                // The link climbs out of the selection; there is no folder left to take away.
                if (parts.isEmpty())
                    return std::nullopt;
                parts.removeLast();
            } else if (part != QLatin1String(".")) {
                parts.append(part);
            }
        }
        // The key as the table holds it, which may be spelled otherwise than the link.
        const auto found = m_files.find(parts.join(QLatin1Char('/')));
        if (found == m_files.end())
            return std::nullopt;
        // The table's spelling, not the link's: m_attached and the note paths in linkNotes()
        // compare keys exactly and would miss the other one.
        return found->first;
    }

    std::optional<QString> htmlImage(const QString &source, const QString &key)
    {
        auto resolved = resolveLocalPath(source, key);
        if (!resolved)
            resolved = besideChosenFile(source, key);
        if (!resolved)
            return std::nullopt;
        // Marked before staging, so a picture that cannot be staged does not turn up as an entry
        // of its own either; the page just comes in without it.
        m_attached.insert(*resolved);
        try {
            return stage(m_files.at(*resolved), lastComponent(*resolved), std::nullopt, AssetMode::embed);
        } catch (const std::exception &) {
            return std::nullopt;
        }
    }

    bool inVault(const QString &key) const
    {
        if (m_obsidian)
            return true;
        // The slash keeps "Vault2/a.md" from counting as part of the vault "Vault".
        return std::any_of(m_vaultRoots.cbegin(), m_vaultRoots.cend(),
                           [&](const QString &root) { return key.startsWith(root + QLatin1Char('/')); });
    }

    // A Markdown file's title is its front matter's, else its file name, as the app that wrote
    // it shows; it heads the body, where the notes take their titles from. Front-matter dates
    // stand before the file's own.
    static void markdownTitleAndDates(const QString &text, ImportItem &item)
    {
        // Read from the full text of the file, not from the body already taken out of it.
        const std::map<QString, QString> fields = NoteExport::frontMatterFields(text);
        // A body that opens with a heading, marked by "#" or underlined, has its title already; the
        // notes take their titles from their bodies, so any other body is headed by the file's title.
        static const QRegularExpression headingFirst(
            QStringLiteral("^\\s*(?:#{1,6}[ \t]+\\S|[^\n]*\\S[^\n]*\n {0,3}(?:=+|-+)[ \t]*(?:\n|$))"));
        // Empty means no heading has to be added. Only a title given in the front matter, just
        // below, then still applies.
        QString title = headingFirst.match(item.body).hasMatch() ? QString() : item.title.trimmed();
        if (const auto given = fields.find(QStringLiteral("title")); given != fields.end() && !given->second.trimmed().isEmpty())
            title = given->second.trimmed().replace(QLatin1Char('\r'), QLatin1Char(' '));
        // Both sides go through NoteTitle::from, so they are compared as the notes would show
        // them, without regard to case. A body that already opens with the title is not given it
        // twice. A blank body becomes the heading alone.
        if (!title.isEmpty() &&
            NoteTitle::from(item.body).compare(NoteTitle::from(QStringLiteral("# ") + title), Qt::CaseInsensitive) != 0)
            item.body = QStringLiteral("# ") + title + (containsNonWhitespace(item.body) ? QStringLiteral("\n\n") + item.body : QStringLiteral("\n"));
        if (const QString derived = NoteTitle::from(item.body); !derived.isEmpty())
            item.title = derived;
        // Several names stand for the same date, and their order is their rank: "created" is tried
        // before "date". The first one that can be read wins.
        static const std::pair<const char *, const char *> dateKeys[] = {
            {"created", "created"},      {"date created", "created"}, {"created_at", "created"}, {"creation date", "created"},
            {"date", "created"},         {"updated", "updated"},      {"modified", "updated"},   {"date modified", "updated"},
            {"updated_at", "updated"},   {"last modified", "updated"}};
        std::set<QString> set;
        for (const auto &[key, meaning] : dateKeys) {
            const auto found = fields.find(QString::fromLatin1(key));
            // Marked as set only once a date was read: with "created: soon" and "date: 2024-05-01"
            // the second still counts. If none can be read, the file's own date stays.
            if (found == fields.end() || set.count(QString::fromLatin1(meaning)))
                continue;
            if (const auto when = frontMatterDate(found->second)) {
                item.sourceMetadata[QString::fromLatin1(meaning)] = *when;
                set.insert(QString::fromLatin1(meaning));
            }
        }
    }

    // "2024-05-01", "2024-05-01 09:30" or an ISO date-time, local unless it names its zone.
    static std::optional<QString> frontMatterDate(const QString &value)
    {
        QDateTime when;
        // The length test keeps a value with a time out of this branch, where the time would be
        // lost. The day begins at local midnight and is stored in UTC: two hours ahead of it,
        // "2024-05-01" is written as 2024-04-30T22:00:00Z.
        if (const QDate day = QDate::fromString(value, Qt::ISODate); day.isValid() && value.size() == 10)
            when = day.startOfDay();
        else
            when = QDateTime::fromString(QString(value).replace(QLatin1Char(' '), QLatin1Char('T')), Qt::ISODateWithMs);
        if (!when.isValid())
            return std::nullopt;
        return internetDate(when.toSecsSinceEpoch());
    }

    // An HTML page chosen by itself shows the pictures saved beside it: an image file in its
    // folder or below, read as a chosen file is (no link followed, the same bounds), never
    // anything outside that folder.
    std::optional<QString> besideChosenFile(const QString &source, const QString &key)
    {
        // Known only for files chosen singly. A page from a folder or archive has its pictures in
        // the table already, where resolveLocalPath() finds them.
        const auto folder = m_chosenFolders.find(key);
        if (folder == m_chosenFolders.end() || hasScheme(source) || source.startsWith(QLatin1Char('/')) ||
            source.contains(QLatin1Char('\\')))
            return std::nullopt;
        // The query goes first, as saved pages may carry one: "img/a.png?v=2" means "img/a.png".
        // Decoding comes before splitting, so "%2E%2E" is seen as ".." by the loop below, and an
        // encoded slash separates parts like any other.
        const QStringList parts = QUrl::fromPercentEncoding(source.section(QLatin1Char('?'), 0, 0).toUtf8()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
        QStringList kept;
        for (const QString &part : parts) {
            // Refuses to climb and also refuses hidden files and folders, which the walk through a
            // chosen folder leaves out too.
            if (part == QLatin1String("..") || (part.startsWith(QLatin1Char('.')) && part != QLatin1String(".")))
                return std::nullopt;
            if (part != QLatin1String("."))
                kept.append(part);
        }
        const QString relative = kept.join(QLatin1Char('/'));
        const QString ext = extensionOf(relative);
        // Only pictures are fetched this way, no PDFs. A name already in the table would make
        // addOpenedFile() throw.
        if (relative.isEmpty() || !embeddable().contains(ext) || ext == QLatin1String("pdf") || m_files.count(relative))
            return std::nullopt;
        try {
            // The page's key has no folder, so the relative path is just what resolveLocalPath()
            // makes of a plain link to the picture; a second mention is then found in the table
            // and not read again.
            addFile(QFileInfo(folder->second + QLatin1Char('/') + relative), relative, folder->second);
        } catch (const std::exception &) {
            return std::nullopt;
        }
        // addFile() returns without a word when the file is missing, is a link or lies outside the
        // folder, so the table tells whether it was read.
        if (!m_files.count(relative))
            return std::nullopt;
        return relative;
    }

    // Replaces links to files of the selection by links to staged assets and returns a warning for
    // each one that leads nowhere. A file that is found but cannot be staged throws, and the whole
    // note is then blocked.
    QStringList resolveLinks(QString &body, const QString &key)
    {
        QStringList warnings;
        if (inVault(key)) {
            // Captures the target without its display part: "![[photo.png|300]]" gives
            // "photo.png".
            static const QRegularExpression embed(QStringLiteral("!\\[\\[([^\\]|]+)(?:\\|[^\\]]*)?\\]\\]"));
            std::vector<QRegularExpressionMatch> matches;
            for (auto it = embed.globalMatch(body); it.hasNext();)
                matches.push_back(it.next());
            // From the last match to the first, as each replacement changes the length of the text
            // and would shift the places of all matches behind it.
            for (auto m = matches.rbegin(); m != matches.rend(); ++m) {
                const QString target = m->captured(1);
                const QString name = target.section(QLatin1Char('#'), 0, 0);
                std::optional<QString> resolved = resolveLocalPath(name, key);
                if (!resolved) {
                    // A vault embed may give only a file's name, wherever the file lies. The
                    // search covers the keys under the same first component as the note and wants
                    // whole path parts at the end: "photo.png" finds "Vault/img/photo.png" but not
                    // "Vault/img/myphoto.png".
                    const QString root = composed(key.contains(QLatin1Char('/')) ? key.section(QLatin1Char('/'), 0, 0) : QString());
                    const QString wanted = QLatin1Char('/') + composed(name);
                    QStringList found;
                    for (const auto &[candidate, bytes] : m_files) {
                        const QString spelled = composed(candidate);
                        if (spelled.startsWith(root + QLatin1Char('/')) && (spelled == root + wanted || spelled.endsWith(wanted)))
                            found.append(candidate);
                    }
                    // With two files of that name it cannot be told which one is meant; the embed
                    // then stays as it is, with a warning.
                    if (found.size() == 1)
                        resolved = found.front();
                }
                // A note embedded in another is no attachment. It is left in the text for review.
                if (!resolved || isText(extensionOf(*resolved))) {
                    warnings.append(QStringLiteral("An Obsidian embed needs review: ") + target);
                    continue;
                }
                const QString link = stage(m_files.at(*resolved), lastComponent(*resolved), std::nullopt, modeFor(*resolved));
                body.replace(m->capturedStart(), m->capturedLength(), link);
                m_attached.insert(*resolved);
            }
        }
        // Runs after the embeds, whose new asset links it meets again and passes over because they
        // have a scheme. The target is captured with or without angle brackets, and a quoted title
        // may follow it.
        static const QRegularExpression link(
            QStringLiteral("!?\\[[^\\]]*\\]\\((?:<([^>]+)>|([^\\s)]+))(?:\\s+\"[^\"]*\")?\\)"));
        static const QSet<QString> noteFiles = {"md", "markdown", "txt", "html", "htm"};
        std::vector<QRegularExpressionMatch> matches;
        for (auto it = link.globalMatch(body); it.hasNext();)
            matches.push_back(it.next());
        for (auto m = matches.rbegin(); m != matches.rend(); ++m) {
            const QString target = m->capturedStart(1) >= 0 ? m->captured(1) : m->captured(2);
            if (const auto resolved = resolveLocalPath(target, key)) {
                // Links between notes stay until linkNotes(), which needs the finished candidates
                // and their ids.
                if (noteFiles.contains(extensionOf(*resolved)))
                    continue;
                const QString asset = stage(m_files.at(*resolved), lastComponent(*resolved), std::nullopt, modeFor(*resolved));
                // Replaces the whole link, label included; the new one is labelled with the file's
                // name.
                body.replace(m->capturedStart(), m->capturedLength(), asset);
                // The file now belongs to this note: "Plan.docx" linked from "Notes.md" is an
                // attachment and no longer a note of its own.
                m_attached.insert(*resolved);
                continue;
            }
            if (hasScheme(target) || target.startsWith(QLatin1Char('#')))
                continue;
            warnings.append(QStringLiteral("A local link or attachment could not be found: ") + target);
        }
        warnings.removeDuplicates();
        // The matches were taken back to front and in two passes; sorting gives the warnings an
        // order that does not depend on that.
        std::sort(warnings.begin(), warnings.end(), KeyOrder());
        return warnings;
    }

    void convertEvernote(const QString &key, const QByteArray &bytes)
    {
        // Counts notes with the same content in this file, so that each still gets a key of its
        // own.
        QHash<QString, int> seen;
        for (const ImportENEX::Note &note : ImportENEX::notes(bytes, ImportArchive::maximumFileBytes, ImportArchive::maximumTotalBytes, m_cancel)) {
            QHash<QString, QString> links;
            QStringList attachmentWarnings;
            for (const ImportENEX::Resource &resource : note.resources) {
                // The note's text refers to its attachments by the MD5 of their data, so the links
                // are kept under that digest for the converter to look up.
                const QString digest = QString::fromLatin1(QCryptographicHash::hash(resource.data, QCryptographicHash::Md5).toHex());
                const bool embed = resource.mime.startsWith(QLatin1String("image/")) || resource.mime == QLatin1String("application/pdf");
                try {
                    links.insert(digest, stage(resource.data, resource.name, resource.mime.isEmpty() ? std::nullopt : std::optional(resource.mime),
                                               embed ? AssetMode::embed : AssetMode::source));
                } catch (const std::exception &error) {
                    // One bad attachment costs only itself: the note comes in with a warning.
                    FailureScope::shared().report(FailureOperation::importRead, error);
                    attachmentWarnings.append(QStringLiteral("An attachment could not be read: ") + resource.name);
                }
            }
            const auto converted = ImportHTML::convert(note.content, [&](const QString &hash, const std::optional<QString> &) -> std::optional<QString> {
                const auto found = links.constFind(hash);
                if (found == links.cend())
                    return std::nullopt;
                return *found;
            }, m_cancel);
            // The key rests on the note's title, creation time and content, not on its place in
            // the file, so the same note in a later export gets the same digest. The NUL between
            // the parts keeps "ab" + "c" apart from "a" + "bc".
            const QByteArray material = note.title.toUtf8() + '\0' + note.created.toUtf8() + '\0' + note.content.toUtf8();
            const QString digest = QString::fromLatin1(QCryptographicHash::hash(material, QCryptographicHash::Sha256).toHex());
            // Identical notes are numbered in file order: the first key ends in "-0", the next in
            // "-1".
            const int counter = seen.value(digest, 0);
            seen[digest] = counter + 1;
            // The export's title heads the body, where notes take their titles from: the first
            // line of the text ("Key ideas") is no title of the note.
            QString body = converted.markdown;
            const QString title = note.title.trimmed().replace(QLatin1Char('\n'), QLatin1Char(' '));
            if (!title.isEmpty() && NoteTitle::from(body).compare(NoteTitle::from(QStringLiteral("# ") + title), Qt::CaseInsensitive) != 0)
                body = QStringLiteral("# ") + title + (containsNonWhitespace(body) ? QStringLiteral("\n\n") + body : QStringLiteral("\n"));
            ImportItem item = ImportItem::make(key + QLatin1Char('#') + digest + QLatin1Char('-') + QString::number(counter),
                                               QStringLiteral("note"), note.title.isEmpty() ? untitled : note.title, body);
            item.tags = note.tags;
            item.sourceMetadata[QStringLiteral("file")] = key;
            item.sourceMetadata[QStringLiteral("format")] = QStringLiteral("enex");
            // As the export writes them ("20240101T120000Z"); the review and the service read that form.
            item.sourceMetadata[QStringLiteral("created")] = note.created;
            item.sourceMetadata[QStringLiteral("updated")] = note.updated;
            // An encrypted passage cannot be read here, so the whole note is blocked rather than
            // imported with a gap.
            if (note.content.toLower().contains(QLatin1String("<en-crypt"))) {
                m_candidates.push_back({std::move(item), {Strings::App::unlockThisNoteInEvernote()}, true});
            } else {
                m_candidates.push_back({std::move(item), converted.warnings + attachmentWarnings, false});
            }
        }
    }

    ImportDraft assemble(const QStringList &names)
    {
        std::vector<ImportCandidate> kept;
        for (ImportCandidate &candidate : m_candidates) {
            // Catches files that were converted before a later note attached them.
            if (!m_attached.contains(candidate.item.key))
                kept.push_back(std::move(candidate));
        }
        // Refusals alone still make a draft, so that the user can see the reasons.
        if (kept.empty() && m_failures.empty())
            throw Failure(Strings::App::noSupportedNotesOrTasks());
        // After the attachments are gone, so none of them can count as the original, and before
        // the source status is worked out, which takes the warnings into account.
        markCopies(kept);
        std::vector<ImportCandidate> all;
        for (ImportCandidate &candidate : kept)
            all.push_back(importCandidateWithSourceStatus(std::move(candidate.item), candidate.warnings, candidate.blocked));
        for (ImportCandidate &candidate : m_failures)
            all.push_back(importCandidateWithSourceStatus(std::move(candidate.item), candidate.warnings, candidate.blocked));
        // The label names what is imported: a chosen file that gave only refusals stays out of
        // it (and of the history made from it), unless nothing else was chosen.
        QStringList named;
        for (const QString &name : names) {
            // An entry belongs to a chosen name if its key is the name, lies below it, or follows
            // it with "#", as the notes of an ENEX file do. With "Trip.zip" and an unreadable
            // "old.docx" the label is just "Trip.zip".
            const bool gives = std::any_of(all.cbegin(), all.cend(), [&](const ImportCandidate &c) {
                const QString &key = c.item.key;
                return !c.blocked && (key == name || key.startsWith(name + QLatin1Char('/')) || key.startsWith(name + QLatin1Char('#')));
            });
            if (gives)
                named.append(name);
        }
        ImportDraft draft = ImportDraft::make((named.isEmpty() ? names : named).join(QStringLiteral(", ")), std::move(all));
        // Whole characters: a cut inside a surrogate pair would send a broken name.
        draft.label = leadingGraphemes(draft.label, 256);
        // Must be the id under which the assets were staged, in place of whatever the draft was
        // made with.
        draft.id = m_draftID;
        draft.assets = m_assets;
        linkNotes(draft);
        return draft;
    }

    // Notes of the same title and text in one selection (an export's "Groceries.md" and
    // "Groceries copy.md") are one note: the copies say so and, like every candidate with a
    // warning, start unchosen. The original is the one with the shortest key, then the first.
    static void markCopies(std::vector<ImportCandidate> &candidates)
    {
        std::map<std::pair<QString, QString>, std::vector<std::size_t>> same;
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            const ImportItem &item = candidates[i].item;
            // Blank bodies are not compared: two empty notes would be copies of each other by
            // their title alone.
            if (item.kind == QLatin1String("note") && !candidates[i].blocked && containsNonWhitespace(item.body))
                same[{item.title, item.body.trimmed()}].push_back(i);
        }
        for (const auto &[content, indices] : same) {
            if (indices.size() < 2)
                continue;
            // Equal key lengths fall back on the position in the list, so the choice is the same
            // each time.
            const std::size_t original = *std::min_element(indices.begin(), indices.end(), [&](std::size_t a, std::size_t b) {
                const QString &ka = candidates[a].item.key, &kb = candidates[b].item.key;
                return ka.size() != kb.size() ? ka.size() < kb.size() : a < b;
            });
            const QString title = lastComponent(candidates[original].item.key);
            for (const std::size_t i : indices)
                if (i != original)
                    candidates[i].warnings.append(Strings::App::sameNoteInThisImportText(title));
        }
    }

    // [[Note#Heading]] and [[Note#^block]] name a place in a note: each such target found in the
    // notes joins the link targets as the note it names.
    static void addHeadingTargets(const ImportDraft &draft, std::map<QString, QString> &targets)
    {
        static const QRegularExpression wiki(QStringLiteral("\\[\\[([^\\[\\]|]+)(?:\\|([^\\[\\]]+))?\\]\\]"));
        // Tries the whole name, then the last part of a path, both in lower case: "Work/Plans" is
        // found as "plans" if there is no target under the full name.
        const auto noteOf = [&](const QString &name) -> std::optional<QString> {
            if (const auto found = targets.find(name.toLower()); found != targets.end())
                return found->second;
            const QStringList pieces = name.split(QLatin1Char('/'), Qt::SkipEmptyParts);
            if (!pieces.isEmpty())
                if (const auto found = targets.find(NoteExport::trimBlanks(pieces.last()).toLower()); found != targets.end())
                    return found->second;
            return std::nullopt;
        };
        std::map<QString, QString> added;
        for (const ImportCandidate &c : draft.candidates) {
            if (c.item.kind != QLatin1String("note") || !c.item.body.contains(QLatin1String("[[")))
                continue;
            for (auto it = wiki.globalMatch(c.item.body); it.hasNext();) {
                const QString target = NoteExport::trimBlanks(it.next().captured(1));
                const qsizetype hash = target.indexOf(QLatin1Char('#'));
                // Leaves out targets without "#", and those that begin with it, which name a place
                // in the same note. For "[[Plans#May]]" the target "plans#may" is added with the
                // id of "plans", so the link leads to the note as a whole.
                if (hash <= 0 || targets.count(target.toLower()))
                    continue;
                if (const auto id = noteOf(NoteExport::trimBlanks(target.left(hash))))
                    added.emplace(target.toLower(), *id);
            }
        }
        // merge() keeps entries that are already there, so a real note name is not displaced by a
        // heading target.
        targets.merge(added);
    }

    // Turns links between notes into links by note id, in two forms: wiki links by name and
    // Markdown links by path. It has to run last, when the candidates are final.
    void linkNotes(ImportDraft &draft) const
    {
        std::map<QString, QStringList> names;
        std::map<QString, QString> paths;
        for (const ImportCandidate &c : draft.candidates) {
            if (c.item.kind != QLatin1String("note") || c.blocked)
                continue;
            const QString stem = withoutExtension(lastComponent(c.item.key)).toLower();
            names[stem].append(c.item.id);
            // Entered once if title and file name agree. Twice under the same name, the note would
            // look ambiguous and be dropped from the unique names.
            if (c.item.title.toLower() != stem)
                names[c.item.title.toLower()].append(c.item.id);
            paths[c.item.key] = c.item.id;
        }
        std::map<QString, QString> unique;
        for (const auto &[name, ids] : names) {
            // A name shared by two notes is not linked at all, as it cannot be told which one is
            // meant. Links by path still work for both.
            if (ids.size() == 1)
                unique[name] = ids.front();
        }
        addHeadingTargets(draft, unique);
        // The lookbehind leaves pictures out; those are attachments and were dealt with in
        // resolveLinks().
        static const QRegularExpression link(QStringLiteral("(?<!!)\\[[^\\]]*\\]\\((?:<([^>]+)>|([^\\s)]+))\\)"));
        for (ImportCandidate &c : draft.candidates) {
            if (c.item.kind != QLatin1String("note"))
                continue;
            QString body = NoteExport::noteLinks(c.item.body, unique);
            std::vector<QRegularExpressionMatch> matches;
            for (auto it = link.globalMatch(body); it.hasNext();)
                matches.push_back(it.next());
            for (auto m = matches.rbegin(); m != matches.rend(); ++m) {
                const int group = m->capturedStart(1) >= 0 ? 1 : 2;
                const auto resolved = resolveLocalPath(m->captured(group), c.item.key);
                if (!resolved)
                    continue;
                const auto found = paths.find(*resolved);
                // Only the target is exchanged and the label stays: "[the plan](Work/Plan.md)"
                // keeps "the plan" and points to the note's id.
                if (found != paths.end())
                    body.replace(m->capturedStart(group), m->capturedLength(group), QStringLiteral("ostrel://note/") + found->second);
            }
            c.item.body = body;
            // The warnings are copied into the item's metadata, so they stay with the note itself
            // and not only with the candidate.
            if (!c.warnings.isEmpty())
                c.item.sourceMetadata[QStringLiteral("warnings")] = c.warnings.join(QLatin1Char(' '));
        }
    }

    QString m_draftID;
    std::optional<QString> m_staging;
    bool m_obsidian;
    CancellationToken m_cancel;
    // What every archive of the selection may inflate together, Word packages inside one included.
    std::int64_t m_inflateBudget = ImportArchive::maximumTotalBytes;
    // Path to content, the table all steps work on. Up to conversion files are also taken out of
    // it; from then on it only grows.
    std::map<QString, QByteArray, KeyOrder> m_files;
    std::map<QString, std::map<QString, QString>, KeyOrder> m_dates;
    // Bytes read from disk plus bytes unpacked. Nothing is taken off again, so an archive counts
    // with both its packed and its unpacked size.
    qint64 m_total = 0;
    std::map<QString, std::map<QString, QByteArray>> m_packages;
    // Keys of files some note has taken in; their own candidates are skipped or dropped. Compared
    // exactly, so only keys as m_files spells them belong here.
    QSet<QString> m_attached;
    QSet<QString> m_chosenNames;
    // Roots of vaults found in the selection (a folder or archive holding ".obsidian").
    QSet<QString> m_vaultRoots;
    // The disk folder of each file chosen by itself, by its key.
    std::map<QString, QString> m_chosenFolders;
    std::vector<SyncOp::ImportAsset> m_assets;
    std::vector<ImportCandidate> m_failures;
    std::vector<ImportCandidate> m_candidates;
};

} // namespace

// Checks or converts the bytes for their mode, stages them, lists the asset once and returns the
// Markdown that refers to it. Throws a Failure when an embedded file cannot be used; nothing has
// been staged by then.
QString makeAsset(const QByteArray &input, const QString &name, const std::optional<QString> &givenMime, AssetMode mode,
                  const QString &draftID, const std::optional<QString> &stagingDirectory,
                  std::vector<SyncOp::ImportAsset> &assets)
{
    const QString ext = extensionOf(name);
    QString mime = givenMime.value_or(QString());
    if (mime.isEmpty()) {
        // Goes by the extension alone and does not look at the content, hence the made-up file
        // name. An unknown extension gives the general binary type.
        const QMimeType type = QMimeDatabase().mimeTypeForFile(QStringLiteral("x.") + ext, QMimeDatabase::MatchExtension);
        mime = type.isValid() && !type.isDefault() ? type.name() : QStringLiteral("application/octet-stream");
        // The desktop's type database files ".heic" under HEIF; the service tells the two apart.
        if (ext == QLatin1String("heic"))
            mime = QStringLiteral("image/heic");
    }
    QByteArray bytes = input;
    QString kind;
    if (mode == AssetMode::embed && (ext == QLatin1String("pdf") || mime == QLatin1String("application/pdf"))) {
        // Opening PDFs is the media module's work. Without the module a PDF cannot be checked and
        // is refused with the same message as a damaged or locked one.
        const MediaModule::Functions *media = MediaModule::functions();
        if (!media || !media->pdfOpensUnlocked(bytes))
            throw Failure(Strings::App::thisPdfIsDamagedOr());
        kind = QStringLiteral("document");
        mime = QStringLiteral("application/pdf");
    } else if (mode == AssetMode::embed) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        if (!reader.canRead())
            throw Failure(Strings::App::thisImageCannotBeDecoded());
        // The size comes from the header; no pixel is decoded before both checks.
        const QSize size = reader.size();
        // A small file can claim a huge picture. 8000 x 6000 is 48 million pixels and passes,
        // 10000 x 6000 is 60 million and does not. The product is taken in 64 bits, as 40000 x
        // 40000 is more than 32 signed bits hold.
        if (size.width() < 1 || size.height() < 1 || size.width() > 40'000 || size.height() > 40'000 ||
            qint64(size.width()) * size.height() > 50'000'000)
            throw Failure(Strings::App::thisImageIsTooLarge2());
        static const QSet<QString> webTypes = {"image/jpeg", "image/png", "image/gif", "image/webp"};
        // The four web types are kept byte for byte; others, such as HEIC, are decoded and written
        // anew as JPEG.
        if (!webTypes.contains(mime)) {
            // Applies the orientation noted in the file while decoding, because the JPEG is
            // written from the decoded pixels.
            reader.setAutoTransform(true);
            // In megabytes. At four bytes a pixel, the 50 million pixels allowed above need about
            // 191 and fit.
            reader.setAllocationLimit(256);
            const int longer = std::max(size.width(), size.height());
            // Shrinks so that the longer side is 2048 and the proportions stay: 4000 x 3000
            // becomes 2048 x 1536. Smaller pictures are not enlarged.
            if (longer > 2048)
                reader.setScaledSize(size.scaled(2048, 2048, Qt::KeepAspectRatio));
            const QImage image = reader.read();
            if (image.isNull())
                throw Failure(Strings::App::thisImageCannotBeDecoded());
            QByteArray jpeg;
            QBuffer out(&jpeg);
            out.open(QIODevice::WriteOnly);
            QImageWriter writer(&out, "jpeg");
            writer.setQuality(90);
            if (!writer.write(image))
                throw Failure(Strings::App::thisImageCouldNotBe());
            // The reader's buffer points at these bytes, so the reader must not be used from here
            // on.
            bytes = jpeg;
            mime = QStringLiteral("image/jpeg");
        }
        // Measured on what will be staged, 20 MB at most: for a converted picture that is the
        // JPEG, not the original.
        if (bytes.size() > 20'971'520)
            throw Failure(Strings::App::thisImageExceedsThe20());
        kind = QStringLiteral("image");
    } else {
        static const QSet<QString> kept = {"application/vnd.openxmlformats-officedocument.wordprocessingml.document",
                                           "application/rtf", "text/rtf", "text/html", "application/zip", "image/heic", "image/heif"};
        // A source file is only kept, not shown. Types outside the list are stored as plain
        // binary, a CSV or a linked archive of another kind among them.
        if (!kept.contains(mime))
            mime = QStringLiteral("application/octet-stream");
        kind = QStringLiteral("source");
    }
    const QString id = ImportAssetStore::stage(bytes, draftID, stagingDirectory);
    // The same content may be mentioned several times in one import; it is listed once per kind,
    // under the name it came with first.
    const bool known = std::any_of(assets.cbegin(), assets.cend(), [&](const SyncOp::ImportAsset &a) { return a.id == id && a.kind == kind; });
    if (!known)
        assets.push_back({id, name, kind, mime, std::nullopt});
    QString display = name;
    // A bracket in the name could end the link's label too early, and a line break could split the
    // link.
    display.remove(QLatin1Char('[')).remove(QLatin1Char(']')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QString target = QStringLiteral("ostrel-import://") + kind + QLatin1Char('-') + id;
    if (kind == QLatin1String("image"))
        return QStringLiteral("![") + display + QStringLiteral("](") + target + QLatin1Char(')');
    // Files that are not pictures become ordinary links, and the quoted title tells PDFs
    // ("ostrel:pdf") from source files ("ostrel:source"). The link pattern in resolveLinks()
    // accepts such a title.
    return QLatin1Char('[') + display + QStringLiteral("](") + target + QStringLiteral(" \"ostrel:") +
           (kind == QLatin1String("document") ? QStringLiteral("pdf") : QStringLiteral("source")) + QStringLiteral("\")");
}

// Makes a fresh Reader for each call, so nothing carries over from one import to the next. Returns
// a complete draft or throws; there is no partial result.
ImportDraft read(const QStringList &paths, const QString &draftID, const std::optional<QString> &stagingDirectory, bool obsidian,
                 const CancellationToken &cancel)
{
    return Reader(draftID, stagingDirectory, obsidian, cancel).run(paths);
}

} // namespace ostrel::ImportFileReader
