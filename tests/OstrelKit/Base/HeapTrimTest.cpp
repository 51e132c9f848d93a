#include "OstrelKit/Base/HeapTrim.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Runs events until `done` holds or `limit` passes; says whether it held.
template <typename Done>
bool spinUntil(Done done, std::chrono::milliseconds limit)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < limit.count())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

void spinFor(std::chrono::milliseconds span)
{
    spinUntil([] { return false; }, span);
}

} // namespace

TEST(HeapTrim, TrimsOnceForEachQuietSpellAfterPokes)
{
    int trims = 0;
    ostrel::HeapTrim trim(400ms, [&] { ++trims; });
    spinFor(500ms);
    EXPECT_EQ(trims, 0) << "trimmed without a poke";

    // Pokes closer together than the quiet spell keep putting the trim off.
    for (int i = 0; i < 8; ++i) {
        trim.poke();
        spinFor(20ms);
    }
    EXPECT_EQ(trims, 0);
    ASSERT_TRUE(spinUntil([&] { return trims == 1; }, 5s));
    // Nothing changed since: it stays at one.
    spinFor(600ms);
    EXPECT_EQ(trims, 1);

    trim.poke();
    ASSERT_TRUE(spinUntil([&] { return trims == 2; }, 5s));
}
