// The relay's hearing of live sessions one after another, as a day of recordings brings them: a
// session that has ended keeps no speech decoder (each holds a model of tens of megabytes), and
// its next epoch after a pause hears again.

#include "Store.h"
#include "live/LiveStore.h"
#include "relay/RelayRecognizer.h"
#include "relay/RelaySessionAudio.h"
#include "tests/support/TempFolder.h"

#include <QtCore/QUuid>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace ostrel::test {
namespace {

using service::Store;
using service::relay::RelayRecognizer;
using service::relay::RelaySessionAudio;

// One second of a loud tone on the microphone and silence on the other channel, from `first`.
audio::LiveAudioFrame toneSecond(qint64 first, std::uint64_t sequence)
{
    audio::LiveAudioFrame frame;
    frame.sequence = sequence;
    frame.range.start = first;
    frame.range.end = first + 16000;
    frame.pcm.resize(16000 * 4);
    for (std::size_t i = 0; i < 16000; ++i) {
        const auto sample = std::int16_t(9000 * std::sin(2 * M_PI * 440 * double(i) / 16000));
        frame.pcm[4 * i] = std::uint8_t(std::uint16_t(sample) & 0xff);
        frame.pcm[4 * i + 1] = std::uint8_t(std::uint16_t(sample) >> 8);
    }
    return frame;
}

QString newSession(Store &store)
{
    service::live::SessionRow row;
    row.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    row.owner = QStringLiteral("owner");
    row.meetingID = QUuid::createUuid().toString(QUuid::WithoutBraces);
    row.captureID = QUuid::createUuid().toString(QUuid::WithoutBraces);
    row.state = QStringLiteral("live");
    service::live::saveSession(store, row);
    return row.id;
}

TEST(RelaySessionAudio, EndedSessionsGiveTheirDecodersBack)
{
    TempFolder folder;
    Store store(folder.path());
    service::live::ensureLiveTables(store);
    const QString epoch = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const int before = RelayRecognizer::decodersAlive();
    std::vector<std::unique_ptr<RelaySessionAudio>> sessions;
    for (int recording = 0; recording < 6; ++recording) {
        auto audio = std::make_unique<RelaySessionAudio>(newSession(store));
        for (std::uint64_t second = 0; second < 2; ++second)
            audio->hear(store, epoch, toneSecond(qint64(second) * 16000, second));
        ASSERT_TRUE(audio->holdsDecoders());
        audio->finish(store, epoch);
        EXPECT_FALSE(audio->holdsDecoders()) << "recording " << recording;
        // The relay keeps what it heard of every session, so that audio sent again is not heard twice.
        sessions.push_back(std::move(audio));
    }
    EXPECT_LE(RelayRecognizer::decodersAlive(), std::max(before, 1));

    // A pause closed the stream; the next epoch goes on from where it was heard and hears again.
    RelaySessionAudio &last = *sessions.back();
    last.beginEpoch(store, 2 * 16000);
    last.hear(store, epoch, toneSecond(2 * 16000, 2));
    EXPECT_TRUE(last.holdsDecoders());
    last.finish(store, epoch);
    const service::live::Coverage heard = service::live::coverageOf(store, last.sessionID());
    ASSERT_EQ(heard[0].size(), 1u);
    EXPECT_EQ(heard[0].front(), (std::pair<qint64, qint64>(0, 3 * 16000)));
}

// No stream resumed a dropped session in time: its decoders go back, and what they were in the
// middle of stays unheard, so the same audio sent again by a late resume is heard, not skipped.
TEST(RelaySessionAudio, AReleasedSessionHearsTheUtteranceItWasCutInAgain)
{
    TempFolder folder;
    Store store(folder.path());
    service::live::ensureLiveTables(store);
    const QString epoch = QUuid::createUuid().toString(QUuid::WithoutBraces);
    RelaySessionAudio audio(newSession(store));
    for (std::uint64_t second = 0; second < 2; ++second)
        audio.hear(store, epoch, toneSecond(qint64(second) * 16000, second));
    ASSERT_TRUE(audio.holdsDecoders());
    audio.release(store);
    EXPECT_FALSE(audio.holdsDecoders());
    const service::live::Coverage cut = service::live::coverageOf(store, audio.sessionID());
    EXPECT_TRUE(cut[0].empty() || cut[0].back().second < 16000) << "the tone still in progress is not confirmed";

    audio.beginEpoch(store, 0);
    for (std::uint64_t second = 0; second < 2; ++second)
        audio.hear(store, epoch, toneSecond(qint64(second) * 16000, second));
    EXPECT_TRUE(audio.holdsDecoders()) << "the audio sent again was skipped";
    audio.finish(store, epoch);
    const service::live::Coverage heard = service::live::coverageOf(store, audio.sessionID());
    ASSERT_EQ(heard[0].size(), 1u);
    EXPECT_EQ(heard[0].front(), (std::pair<qint64, qint64>(0, 2 * 16000)));
}

} // namespace
} // namespace ostrel::test
