// Whole-text saves of one key go out one at a time, a newer waiting text replacing an older one.

#include "Ostrel/Meetings/SerialTextSaves.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace ostrel::test {
namespace {

struct Sent {
    QString key, text;
    SerialTextSaves::Reply done;
};

TEST(SerialTextSaves, ALaterTextWaitsForTheOneOnItsWayAndTheNewestWins)
{
    std::vector<Sent> sent;
    SerialTextSaves saves([&](const QString &key, const QString &text, SerialTextSaves::Reply done) { sent.push_back({key, text, std::move(done)}); });
    QStringList replies;
    const auto reply = [&](const char *name) {
        return [&replies, name](std::exception_ptr error) { replies << QString::fromLatin1(name) + (error ? QStringLiteral(":failed") : QString()); };
    };

    saves.save(QStringLiteral("m1"), QStringLiteral("corrected"), reply("a"));
    saves.save(QStringLiteral("m1"), QStringLiteral("corrected, renamed"), reply("b"));
    saves.save(QStringLiteral("m1"), QStringLiteral("corrected, renamed twice"), reply("c"));
    saves.save(QStringLiteral("m2"), QStringLiteral("other meeting"), reply("d"));
    ASSERT_EQ(sent.size(), 2u) << "one save of m1 on its way, m2's beside it";
    EXPECT_EQ(sent[0].text, QStringLiteral("corrected"));
    EXPECT_EQ(sent[1].key, QStringLiteral("m2"));

    sent[0].done(nullptr);
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[2].text, QStringLiteral("corrected, renamed twice")) << "the newest waiting text goes, once";
    sent[2].done(std::make_exception_ptr(std::runtime_error("offline")));
    sent[1].done(nullptr);
    EXPECT_EQ(replies, QStringList({"a", "b:failed", "c:failed", "d"}));

    // Nothing waits any more: the next save goes out at once.
    saves.save(QStringLiteral("m1"), QStringLiteral("again"), reply("e"));
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[3].text, QStringLiteral("again"));
}

} // namespace
} // namespace ostrel::test
