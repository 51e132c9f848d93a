/*
 * Unpacks a signed update archive into a folder of its own and switches the install to it through
 * a symbolic link. unpack checks size and signature, writes the entries into a temporary folder
 * and renames that to the version's folder. activate then points the current link there, so it has
 * to follow unpack. Both prepare their result under a temporary name and rename it at the end, so
 * an unfinished result does not appear under the final name.
 */
#include "OstrelKit/Update/UpdateInstaller.h"

#include "OstrelKit/Update/UpdateSignature.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QUuid>

#include <zip.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace ostrel::update {

namespace {

[[noreturn]] void fail(UpdateError::Kind kind, const QString &message)
{
    throw UpdateError(kind, message);
}

// An entry name that stays inside the folder it unpacks into.
bool safeEntryName(const QByteArray &name)
{
    if (name.isEmpty() || name.startsWith('/') || name.contains('\\') || name.contains('\0'))
        return false;
    QByteArray trimmed = name;
    // One closing slash marks a folder and is dropped, so that it does not count as an empty
    // segment: "a/b/" passes, "a//b" and "a/../b" do not.
    if (trimmed.endsWith('/'))
        trimmed.chop(1);
    for (const QByteArray &segment : trimmed.split('/'))
        if (segment.isEmpty() || segment == "." || segment == "..")
            return false;
    return true;
}

struct ZipCloser {
    // Discarding suits an archive that is only read: nothing is written back, and the source it
    // owns is released with it.
    void operator()(zip_t *archive) const { zip_discard(archive); }
};
struct ZipFileCloser {
    void operator()(zip_file_t *file) const { zip_fclose(file); }
};

// budget is what the whole archive may still unpack to; it is passed by reference so that the
// entries draw on one sum.
void writeEntry(zip_t *archive, zip_uint64_t index, const QString &path, mode_t mode, qint64 &budget)
{
    const std::unique_ptr<zip_file_t, ZipFileCloser> entry(zip_fopen_index(archive, index, 0));
    if (!entry)
        fail(UpdateError::Kind::archiveContents, QStringLiteral("An entry of the update does not open."));
    // O_EXCL makes an existing file or link at this path an error, so two entries with the same
    // path fail the update. The process's umask can still take bits off mode.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd < 0)
        fail(UpdateError::Kind::install, QStringLiteral("The update could not write its files."));
    char buffer[64 * 1024];
    bool ok = true;
    for (;;) {
        const zip_int64_t n = zip_fread(entry.get(), buffer, sizeof buffer);
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0)
            break;
        // Counts the bytes that really come out, not the sizes the archive states, and does so
        // before they are written.
        budget -= n;
        if (budget < 0) {
            ok = false;
            break;
        }
        // write may take only part of the buffer or be interrupted by a signal; the loop goes on
        // from the first byte not yet written.
        for (zip_int64_t done = 0; done < n;) {
            const ssize_t written = ::write(fd, buffer + done, size_t(n - done));
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0) {
                ok = false;
                break;
            }
            done += written;
        }
        if (!ok)
            break;
    }
    // The calls stand before "&& ok" so that they run after a failure too; the other way round,
    // the descriptor would stay open. fsync also reports write errors that show up late.
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (!ok)
        fail(budget < 0 ? UpdateError::Kind::archiveContents : UpdateError::Kind::install,
             budget < 0 ? QStringLiteral("The update unpacks larger than allowed.")
                        : QStringLiteral("The update could not write its files."));
}

void unpackInto(zip_t *archive, const QString &folder)
{
    qint64 budget = UpdateInstaller::kMaxUnpackedBytes;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        // The raw name is asked for so that the check sees the stored bytes without a conversion
        // by libzip. A null name becomes an empty one, which the check refuses.
        const char *raw = zip_get_name(archive, zip_uint64_t(i), ZIP_FL_ENC_RAW);
        const QByteArray name = raw ? QByteArray(raw) : QByteArray();
        if (!safeEntryName(name))
            fail(UpdateError::Kind::archiveContents, QStringLiteral("The update holds a file outside its folder."));
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        zip_file_get_external_attributes(archive, zip_uint64_t(i), 0, &system, &attributes);
        // Archives made on Unix keep the file mode in the upper 16 bits: 0x81ED0000 gives octal
        // 100755, a regular file that may be run. Zero stands for no known mode and passes the
        // type check below.
        const mode_t unixMode = system == ZIP_OPSYS_UNIX ? mode_t(attributes >> 16) : 0;
        if (unixMode != 0 && !S_ISREG(unixMode) && !S_ISDIR(unixMode))
            fail(UpdateError::Kind::archiveContents, QStringLiteral("The update holds a link or a special file."));
        const QString path = folder + QLatin1Char('/') + QString::fromUtf8(name);
        if (name.endsWith('/') || S_ISDIR(unixMode)) {
            if (!QDir().mkpath(path))
                fail(UpdateError::Kind::install, QStringLiteral("The update could not make its folders."));
            continue;
        }
        // An archive need not list a folder before the files in it.
        if (!QDir().mkpath(QFileInfo(path).path()))
            fail(UpdateError::Kind::install, QStringLiteral("The update could not make its folders."));
        // Of the permissions only the execute bits count: any one of them gives 0755, none gives
        // 0644.
        writeEntry(archive, zip_uint64_t(i), path, (unixMode & 0111) ? 0755 : 0644, budget);
    }
}

} // namespace

std::optional<UpdateInstaller::Placement> UpdateInstaller::placementOf(const QString &program)
{
    // <root>/versions/<version>/<program path>, seen through the real path of the program.
    const QString real = QFileInfo(program).canonicalFilePath();
    // With /opt/ostrel/versions/1.5.0/bin/ostrel the root is /opt/ostrel and the program path
    // bin/ostrel. The last match is taken, so a folder named versions further up does no harm. An
    // empty root is refused.
    const int marker = int(real.lastIndexOf(QStringLiteral("/versions/")));
    if (real.isEmpty() || marker <= 0)
        return std::nullopt;
    const QString root = real.left(marker);
    // 10 is the length of "/versions/".
    const QString rest = real.mid(marker + 10);
    const int slash = int(rest.indexOf(QLatin1Char('/')));
    // Both the version and the path after it must hold something.
    if (slash <= 0 || slash == rest.size() - 1)
        return std::nullopt;
    // A matching path is not enough: activate switches versions through this link, so a tree
    // without it does not count as a placement.
    if (!QFileInfo(root + QStringLiteral("/current")).isSymLink())
        return std::nullopt;
    return Placement{root, rest.mid(slash + 1)};
}

QString UpdateInstaller::versionFolder(const QString &version) const
{
    return m_root + QStringLiteral("/versions/") + version;
}

QString UpdateInstaller::currentLink() const
{
    return m_root + QStringLiteral("/current");
}

void UpdateInstaller::unpack(const UpdateItem &item, const QByteArray &archive, const QByteArray &publicKey) const
{
    if (archive.size() != item.length || archive.size() > kMaxArchiveBytes)
        fail(UpdateError::Kind::archiveSignature, QStringLiteral("The update's size is not the one the feed gave."));
    // Nothing is unpacked before the archive's signature holds.
    if (!verifyEd25519(publicKey, archive, item.signature))
        fail(UpdateError::Kind::archiveSignature, QStringLiteral("The update's signature is not valid."));

    zip_error_t error;
    zip_error_init(&error);
    // The 0 leaves the bytes with the caller; libzip reads them in place, so archive must outlive
    // zip.
    zip_source_t *source = zip_source_buffer_create(archive.constData(), zip_uint64_t(archive.size()), 0, &error);
    if (!source)
        fail(UpdateError::Kind::archiveContents, QStringLiteral("The update does not open."));
    const std::unique_ptr<zip_t, ZipCloser> zip(zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error));
    zip_error_fini(&error);
    if (!zip) {
        // A successful open hands the source to the archive; after a failed one it still has to be
        // freed here.
        zip_source_free(source);
        fail(UpdateError::Kind::archiveContents, QStringLiteral("The update is not a readable archive."));
    }

    const QString versions = m_root + QStringLiteral("/versions");
    if (!QDir().mkpath(versions))
        fail(UpdateError::Kind::install, QStringLiteral("The update could not make its folders."));
    // Made beside the target so that the later rename stays within one folder, with a random name
    // to keep separate runs apart.
    const QString partial = versions + QStringLiteral("/.partial-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (!QDir().mkdir(partial))
        fail(UpdateError::Kind::install, QStringLiteral("The update could not make its folders."));
    try {
        unpackInto(zip.get(), partial);
        const QString target = versionFolder(item.version);
        const QString current = QFileInfo(currentLink()).symLinkTarget();
        // Removing the folder that the current link leads to would take away the version in use.
        // The exists test matters when neither path exists: both canonical paths are then empty
        // and would compare equal.
        if (QFileInfo(current).canonicalFilePath() == QFileInfo(target).canonicalFilePath() && QFileInfo::exists(target))
            fail(UpdateError::Kind::install, QStringLiteral("That version is already running."));
        // rename does not replace a folder that still has files in it, so a leftover copy has to
        // go first.
        if (QFileInfo::exists(target) && !QDir(target).removeRecursively())
            fail(UpdateError::Kind::install, QStringLiteral("An older copy of the update could not be removed."));
        if (::rename(QFile::encodeName(partial).constData(), QFile::encodeName(target).constData()) != 0)
            fail(UpdateError::Kind::install, QStringLiteral("The update could not be put in place."));
    } catch (...) {
        // Clears the temporary folder after any exception, then passes the same one on.
        QDir(partial).removeRecursively();
        throw;
    }
}

void UpdateInstaller::activate(const QString &version) const
{
    if (!QFileInfo(versionFolder(version)).isDir())
        fail(UpdateError::Kind::install, QStringLiteral("The update is not unpacked."));
    const QByteArray temporary = QFile::encodeName(m_root + QStringLiteral("/.current-") +
                                                   QUuid::createUuid().toString(QUuid::WithoutBraces));
    // A relative target is resolved from the folder holding the link, so the link still fits when
    // the whole root is moved.
    const QByteArray relative = QFile::encodeName(QStringLiteral("versions/") + version);
    if (::symlink(relative.constData(), temporary.constData()) != 0)
        fail(UpdateError::Kind::install, QStringLiteral("The update could not be switched on."));
    // rename replaces the old link in one step, so current leads to either the old or the new
    // version; removing the link first would leave a moment with none.
    if (::rename(temporary.constData(), QFile::encodeName(currentLink()).constData()) != 0) {
        ::unlink(temporary.constData());
        fail(UpdateError::Kind::install, QStringLiteral("The update could not be switched on."));
    }
}

} // namespace ostrel::update
