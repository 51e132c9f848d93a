#include "OstrelKit/Base/Paths.h"

#include "tests/support/TempFolder.h"

#include <QtCore/QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace ostrel;

namespace {
mode_t entryModeOf(const QString &path)
{
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 0777;
}
}

TEST(Paths, FollowsXdgAndOverrides)
{
    test::TempFolder dir(false);
    const QByteArray previous = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.path()));
    EXPECT_EQ(Paths::applicationSupportRoot(), dir.path());
    EXPECT_EQ(Paths::supportFolder(), dir.path() + QStringLiteral("/Ostrel"));
    EXPECT_EQ(entryModeOf(Paths::supportFolder()), mode_t(0700));
    // The share inbox stands beside the support folder, not inside an overridden one.
    Paths::setSupportFolderOverride(dir.file(QStringLiteral("elsewhere")));
    EXPECT_EQ(Paths::supportFolder(), dir.file(QStringLiteral("elsewhere")));
    EXPECT_EQ(Paths::sharedInboxFolder(), dir.path() + QStringLiteral("/Ostrel-Shared/ShareInbox"));
    Paths::clearOverrides();
    qputenv("XDG_DATA_HOME", "relative/ignored");
    EXPECT_TRUE(Paths::applicationSupportRoot().endsWith(QStringLiteral("/.local/share")));
    qputenv("XDG_DATA_HOME", previous);
}

TEST(Paths, PrivateTempFolderIsOursAndClosed)
{
    test::TempFolder dir(false);
    const QString path = dir.file(QStringLiteral("ostrel-tmp"));
    Paths::setPrivateTempFolderOverride(path);
    EXPECT_EQ(Paths::privateTempFolder(), path);
    EXPECT_EQ(entryModeOf(path), mode_t(0700));

    ::chmod(QFile::encodeName(path).constData(), 0777);
    EXPECT_EQ(Paths::privateTempFolder(), path);
    EXPECT_EQ(entryModeOf(path), mode_t(0700));

    // A link planted where the folder should be is refused.
    const QString link = dir.file(QStringLiteral("planted"));
    ASSERT_TRUE(QFile::link(dir.path(), link));
    Paths::setPrivateTempFolderOverride(link);
    EXPECT_TRUE(Paths::privateTempFolder().isEmpty());

    // So is a folder someone else owns (only root can set that up here).
    if (::getuid() == 0) {
        const QString foreign = dir.file(QStringLiteral("foreign"));
        ASSERT_EQ(::mkdir(QFile::encodeName(foreign).constData(), 0700), 0);
        ASSERT_EQ(::chown(QFile::encodeName(foreign).constData(), 65534, 65534), 0);
        Paths::setPrivateTempFolderOverride(foreign);
        EXPECT_TRUE(Paths::privateTempFolder().isEmpty());
    }
    Paths::clearOverrides();
}
