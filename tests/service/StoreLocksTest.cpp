// Another process must keep seeing the stand-in's readers while it adds connections: SQLite's
// locks are the only thing keeping a second program from removing the log they write to.

#include "Store.h"
#include "tests/support/TempFolder.h"

#include <QtCore/QDir>
#include <QtCore/QFile>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace ostrel;
using namespace ostrel::service;

namespace {

// Whether another process would be refused a write lock on SQLite's shared-lock bytes. Asked from a
// child: closing a descriptor of the file here would itself drop this process's locks.
bool readersHoldTheDatabase(const QString &path)
{
    const QByteArray encoded = QFile::encodeName(path);
    const pid_t child = ::fork();
    if (child == 0) {
        const int fd = ::open(encoded.constData(), O_RDWR | O_CLOEXEC);
        struct flock probe {};
        probe.l_type = F_WRLCK;
        probe.l_whence = SEEK_SET;
        probe.l_start = 0x40000000 + 2;   // SQLite's shared range, after its pending and reserved bytes
        probe.l_len = 510;
        if (fd < 0 || ::fcntl(fd, F_GETLK, &probe) != 0)
            ::_exit(2);
        ::_exit(probe.l_type == F_UNLCK ? 1 : 0);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return false;
    return WEXITSTATUS(status) == 0;
}

} // namespace

TEST(StoreLocks, AConnectionOpenedBesideOthersKeepsTheirLocks)
{
    test::TempFolder folder;
    const QString database = QDir(folder.path()).filePath(QStringLiteral("service.sqlite"));
    Store first(folder.path());
    first.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS t (v INTEGER)"));
    first.exec(QStringLiteral("INSERT INTO t VALUES (1)"));
    first.exec(QStringLiteral("SELECT count(*) FROM t")).next();
    ASSERT_TRUE(readersHoldTheDatabase(database)) << "a connection in WAL mode holds a shared lock";

    Store second(folder.path());
    second.exec(QStringLiteral("SELECT count(*) FROM t")).next();
    EXPECT_TRUE(readersHoldTheDatabase(database)) << "opening a second connection dropped the first one's lock";

    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(database).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}
