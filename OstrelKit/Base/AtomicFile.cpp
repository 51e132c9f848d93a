/*
 * Replaces a file's content by writing a hidden temporary file beside it and renaming that over
 * the target, so a reader sees either the old content or the new. Two helpers read a file whole
 * and move an unreadable one aside. Before its main steps the writer asks injectedFailure()
 * whether to fail; the injector and the count of calls under way are shared by all threads under
 * g_faultMutex.
 */
#include "OstrelKit/Base/AtomicFile.h"

#include <QtCore/QDateTime>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QUuid>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <condition_variable>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace ostrel {

namespace {

std::mutex g_faultMutex;
std::condition_variable g_faultsIdle;
AtomicFileFaults::Injector g_injector;
// Injector calls under way. Raised under the same lock that copies the injector, so set() cannot
// miss a call that has already taken the old one.
int g_faultCalls = 0;

bool injectedFailure(const char *step, const QString &tempPath)
{
    // Called outside the lock: an injector that waits (a slow disk) holds up no other thread's
    // write. set() waits for the calls under way, so none outlives what it was given.
    AtomicFileFaults::Injector injector;
    {
        std::lock_guard lock(g_faultMutex);
        if (!g_injector)
            return false;
        injector = g_injector;
        ++g_faultCalls;
    }
    const bool failed = injector(step, tempPath);
    {
        std::lock_guard lock(g_faultMutex);
        --g_faultCalls;
    }
    g_faultsIdle.notify_all();
    return failed;
}

QString errnoText(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

} // namespace

// what() carries the file name alone; the full path is kept in the path member.
FileWriteError::FileWriteError(const QString &p, const QString &r)
    : std::runtime_error(QStringLiteral("cannot write %1: %2").arg(QFileInfo(p).fileName(), r).toStdString()),
      path(p), reason(r)
{
}

// On return no call to the previous injector is running. An injector must not call this itself,
// since it would wait for its own call to end.
void AtomicFileFaults::set(Injector injector)
{
    std::unique_lock lock(g_faultMutex);
    g_injector = std::move(injector);
    g_faultsIdle.wait(lock, [] { return g_faultCalls == 0; });
}

void AtomicFileFaults::clear()
{
    set({});
}

void writeFileAtomically(const QString &path, const QByteArray &data, mode_t mode, WriteDurability durability)
{
    // For /d/auth.json the temporary name is /d/.auth.json.tmp- and 12 random hex digits. It has
    // to be in the target's folder, because rename() does not work across file systems.
    const QFileInfo target(path);
    const QString dir = target.absolutePath();
    const QString tempPath = dir + QLatin1Char('/') + QLatin1Char('.') + target.fileName() + QStringLiteral(".tmp-")
        + QUuid::createUuid().toString(QUuid::Id128).left(12);
    const QByteArray tempNative = QFile::encodeName(tempPath);

    // O_EXCL: never write through a file or link someone else put there.
    const int fd = ::open(tempNative.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd < 0)
        throw FileWriteError(path, errnoText(errno));

    // Only for use while fd is open, and it does not return. Callers build the reason from errno
    // before the call, as close() and unlink() may change errno.
    auto fail = [&](const QString &reason) {
        ::close(fd);
        ::unlink(tempNative.constData());
        throw FileWriteError(path, reason);
    };

    // The umask can only narrow the mode at creation; set it exactly now, before any byte lands.
    if (::fchmod(fd, mode) != 0)
        fail(errnoText(errno));

    if (injectedFailure("write", tempPath))
        fail(QStringLiteral("injected write failure"));
    const char *p = data.constData();
    qsizetype left = data.size();
    // write() may take fewer bytes than asked: of 10 bytes it may take 4, and the next round sends
    // the other 6. Empty data skips the loop and leaves an empty file.
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(errnoText(errno));
        }
        p += n;
        left -= n;
    }
    if (injectedFailure("sync", tempPath))
        fail(QStringLiteral("injected sync failure"));
    // The data must reach the disk before the rename does; otherwise a crash could leave the new
    // name on incomplete content.
    if (durability == WriteDurability::synced) {
        if (injectedFailure("flush", tempPath))
            fail(QStringLiteral("injected flush failure"));
        if (::fsync(fd) != 0)
            fail(errnoText(errno));
    }
    // The descriptor is given up even if close() fails, so from here on failures remove the
    // temporary file themselves instead of calling fail().
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(tempNative.constData());
        throw FileWriteError(path, errnoText(err));
    }
    if (injectedFailure("rename", tempPath)) {
        ::unlink(tempNative.constData());
        throw FileWriteError(path, QStringLiteral("injected rename failure"));
    }
    if (::rename(tempNative.constData(), QFile::encodeName(path).constData()) != 0) {
        const int err = errno;
        ::unlink(tempNative.constData());
        throw FileWriteError(path, errnoText(err));
    }
    if (durability == WriteDurability::deferred)
        return;
    // Make the rename itself durable.
    const int dirFd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder that cannot be opened is not an error, as the new content is already in place.
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
}

bool readWholeFile(const QString &path, QByteArray &out)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // readAll() returns what it got before an error, so on false `out` may hold part of the file.
    out = file.readAll();
    return file.error() == QFileDevice::NoError;
}

QString keepFileAside(const QString &path)
{
    if (!QFileInfo::exists(path))
        return {};
    // PurgeManifest::standard() finds these copies by the ".corrupt-" part of the name; change
    // both together.
    const QString aside = path + QStringLiteral(".corrupt-") + QString::number(QDateTime::currentMSecsSinceEpoch());
    if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(aside).constData()) != 0)
        return {};
    return aside;
}

} // namespace ostrel
