#include "OstrelKit/Base/NotificationCenter.h"

#include <gtest/gtest.h>

using namespace ostrel;

TEST(NotificationCenter, DeliversByNameAndSender)
{
    NotificationCenter center;
    int sender = 0, other = 0;
    QStringList seen;
    center.addObserver(QStringLiteral("ostrel.authChanged"), [&](const Notification &n) {
        seen << n.userInfo.value(QStringLiteral("who")).toString();
    });
    center.addObserver(QStringLiteral("ostrel.authChanged"), [&](const Notification &) { seen << QStringLiteral("filtered"); },
                       &sender);
    center.post(QStringLiteral("ostrel.authChanged"), &other, {{QStringLiteral("who"), QStringLiteral("a")}});
    center.post(QStringLiteral("ostrel.other"), &sender);
    center.post(QStringLiteral("ostrel.authChanged"), &sender, {{QStringLiteral("who"), QStringLiteral("b")}});
    EXPECT_EQ(seen, (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("filtered")}));
}

TEST(NotificationCenter, RemovalDuringDeliveryIsSafe)
{
    NotificationCenter center;
    QStringList calls;
    NotificationCenter::Token second = 0, self = 0;
    center.addObserver(QStringLiteral("n"), [&](const Notification &) {
        calls << QStringLiteral("first");
        center.removeObserver(second);   // removes a later observer of this same delivery
    });
    second = center.addObserver(QStringLiteral("n"), [&](const Notification &) { calls << QStringLiteral("second"); });
    self = center.addObserver(QStringLiteral("n"), [&](const Notification &) {
        calls << QStringLiteral("self");
        center.removeObserver(self);     // removes itself while running
        center.addObserver(QStringLiteral("n"), [&](const Notification &) { calls << QStringLiteral("added"); });
    });

    center.post(QStringLiteral("n"));
    EXPECT_EQ(calls, (QStringList{QStringLiteral("first"), QStringLiteral("self")}));
    calls.clear();
    center.post(QStringLiteral("n"));
    EXPECT_EQ(calls, (QStringList{QStringLiteral("first"), QStringLiteral("added")}));
}

TEST(NotificationCenter, ScopedObserverRemovesItself)
{
    NotificationCenter center;
    int count = 0;
    {
        ScopedObserver observer(center, QStringLiteral("n"), [&](const Notification &) { ++count; });
        center.post(QStringLiteral("n"));
        ScopedObserver moved = std::move(observer);
        center.post(QStringLiteral("n"));
    }
    center.post(QStringLiteral("n"));
    EXPECT_EQ(count, 2);
}
