// The zone link replaced under a running watcher: the default zone follows and the change is
// posted once; a link rewritten to the same zone posts nothing.

#include "Platform/TimeZone/TimeZoneWatcher.h"
#include "OstrelKit/Base/NotificationCenter.h"
#include "tests/support/TempFolder.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <unicode/timezone.h>

using namespace ostrel;

namespace {

void relink(const QString &link, const QString &target)
{
    // Replaced the way the time-date service does it: a new link moved over the old one.
    const QString fresh = link + QStringLiteral(".new");
    QFile::remove(fresh);
    ASSERT_TRUE(QFile::link(target, fresh));
    ASSERT_EQ(::rename(fresh.toLocal8Bit().constData(), link.toLocal8Bit().constData()), 0);
}

QString defaultZone()
{
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    icu::UnicodeString id;
    zone->getID(id);
    std::string text;
    id.toUTF8String(text);
    return QString::fromStdString(text);
}

} // namespace

TEST(TimeZoneWatcher, FollowsTheReplacedZoneLink)
{
    test::TempFolder folder;
    const QString zoneinfo = folder.file(QStringLiteral("zoneinfo"));
    QDir().mkpath(zoneinfo + QStringLiteral("/Europe"));
    QDir().mkpath(zoneinfo + QStringLiteral("/America"));
    for (const QString &name : {QStringLiteral("Europe/Berlin"), QStringLiteral("America/New_York")}) {
        QFile file(zoneinfo + QLatin1Char('/') + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const QString link = folder.file(QStringLiteral("localtime"));
    relink(link, zoneinfo + QStringLiteral("/Europe/Berlin"));

    std::unique_ptr<icu::TimeZone> before(icu::TimeZone::createDefault());
    TimeZoneWatcher watcher(link, false);
    EXPECT_EQ(watcher.linkedZone(), QStringLiteral("Europe/Berlin"));
    int posted = 0;
    ScopedObserver observer(NotificationCenter::defaultCenter(), QString::fromLatin1(TimeZoneWatcher::kChangedNotification),
                            [&](const Notification &) { ++posted; });

    relink(link, zoneinfo + QStringLiteral("/America/New_York"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return posted > 0; }, 5000));
    EXPECT_EQ(defaultZone(), QStringLiteral("America/New_York"));

    // The same zone written again: nothing to tell.
    relink(link, zoneinfo + QStringLiteral("/America/New_York"));
    QTest::qWait(400);
    EXPECT_EQ(posted, 1);
    icu::TimeZone::setDefault(*before);
}
