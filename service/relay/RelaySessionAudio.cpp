/*
 * Turns a session's two-channel live audio into stored words and coverage, the sample ranges that
 * need no further hearing. Live frames go through hear, which skips what was heard before, feeds
 * the channel's recognizer, stores finished words and then confirms coverage up to any utterance
 * still in progress. A jump in the stream cuts the run and leaves a gap in the coverage, and
 * hearCatchup reads that coverage to recognise just the gaps. The per-channel marks for run start,
 * heard and confirmed tie these paths together, so they have to be changed in step.
 */
#include "relay/RelaySessionAudio.h"

#include "live/LiveTranscript.h"

#include <algorithm>

namespace ostrel::service::relay {
namespace {

// For channel 1 and position 2 the sample starts at byte 4 * 2 + 2 = 10; bytes 34 12 (hex) there
// give 0x1234, and FF FF gives -1.
std::vector<std::int16_t> channelSamples(const std::uint8_t *pcm, std::size_t positions, int channel)
{
    // Per sample position: microphone then system sound, signed 16-bit little-endian each.
    std::vector<std::int16_t> out(positions);
    for (std::size_t i = 0; i < positions; ++i) {
        const std::uint8_t *at = pcm + 4 * i + 2 * std::size_t(channel);
        out[i] = std::int16_t(std::uint16_t(at[0]) | std::uint16_t(at[1]) << 8);
    }
    return out;
}

// The bounds are strict: 600 and -600 still count as silence, 601 as sound. An empty vector has no
// sound.
bool hasSound(const std::vector<std::int16_t> &samples)
{
    return std::any_of(samples.begin(), samples.end(), [](std::int16_t s) { return s > 600 || s < -600; });
}

Doc wordDoc(const QString &epochID, int channel, const RecognizedWord &word)
{
    Doc doc;
    // The id is new on each call, so audio heard twice would give two separate words. The callers
    // prevent that by trimming ranges first.
    doc["id"] = text(newLowerUuid());
    doc["epoch_id"] = text(epochID);
    doc["channel"] = channel;
    doc["first_sample"] = word.firstSample;
    doc["end_sample"] = word.endSample;
    doc["speaker"] = live::channelSpeaker(channel);
    doc["text"] = word.text;
    return doc;
}

} // namespace

bool RelaySessionAudio::storeWords(Store &store, const QString &epochID, int channel, const std::vector<RecognizedWord> &words)
{
    if (words.empty())
        return false;
    std::vector<Doc> docs;
    for (const RecognizedWord &word : words)
        docs.push_back(wordDoc(epochID, channel, word));
    live::addWords(store, m_sessionID, std::move(docs));
    return true;
}

// Coverage stops where an unfinished utterance starts. With a run from 0, confirmed to 16000,
// heard to 48000 and an utterance begun at 40000, it adds 16000 to 40000. A channel never heard
// has -1 here and adds nothing.
void RelaySessionAudio::confirm(Store &store, int channel)
{
    const auto c = std::size_t(channel);
    qint64 through = m_heardThrough[c];
    if (m_recognizers[c]) {
        if (const auto start = m_recognizers[c]->utteranceStart())
            through = std::min<qint64>(through, *start);
    }
    const qint64 from = std::max(m_runStart[c], m_confirmedThrough[c]);
    if (through > from)
        live::addCoverage(store, m_sessionID, channel, from, through);
    m_confirmedThrough[c] = std::max(m_confirmedThrough[c], through);
}

bool RelaySessionAudio::hear(Store &store, const QString &epochID, const audio::LiveAudioFrame &frame)
{
    bool stored = false;
    for (int channel = 0; channel < 2; ++channel) {
        const auto c = std::size_t(channel);
        qint64 start = frame.range.start;
        if (m_heardThrough[c] >= 0 && start < m_heardThrough[c])
            start = m_heardThrough[c];      // sent again after a reconnection: heard already
        // The whole frame was heard before; the other channel may still need it.
        if (start >= frame.range.end)
            continue;
        // The first frame of a channel lands here too, since its mark is -1. cutRun must come
        // before the marks move, because confirm measures the old run by them.
        if (start != m_heardThrough[c]) {
            // A jump: the stream left audio behind, which a catch-up brings.
            cutRun(store, channel);
            m_runStart[c] = start;
            m_confirmedThrough[c] = std::max(m_confirmedThrough[c], start);
        }
        // For a frame of 1000 to 2000 already heard to 1500, start is 1500, skip is 500 and
        // reading begins 2000 bytes in.
        const auto skip = std::size_t(start - frame.range.start);
        const auto samples = channelSamples(frame.pcm.data() + 4 * skip, std::size_t(frame.range.end - start), channel);
        // A channel that stays silent never loads a model.
        if (!m_recognizers[c] && hasSound(samples))
            m_recognizers[c] = std::make_unique<RelayRecognizer>();
        // The call stands left of the || so that it runs even when the other channel has stored
        // words; the other way round this channel's audio would go unfed.
        if (m_recognizers[c])
            stored = storeWords(store, epochID, channel, m_recognizers[c]->feed(start, samples.data(), samples.size())) || stored;
        // This moves on for silent channels as well, so their audio is confirmed without a
        // recognizer.
        m_heardThrough[c] = frame.range.end;
        confirm(store, channel);
    }
    return stored;
}

bool RelaySessionAudio::endRun(Store &store, const QString &epochID, int channel)
{
    bool stored = false;
    if (m_recognizers[std::size_t(channel)])
        stored = storeWords(store, epochID, channel, m_recognizers[std::size_t(channel)]->flush());
    confirm(store, channel);
    return stored;
}

// With audio heard to 48000 and an epoch starting at 80000, all three marks move to 80000. The
// stretch between stays out of the coverage, and the first frame at 80000 is not taken for another
// jump.
void RelaySessionAudio::beginEpoch(Store &store, qint64 firstSample)
{
    for (int channel = 0; channel < 2; ++channel) {
        const auto c = std::size_t(channel);
        if (m_heardThrough[c] < 0 || firstSample <= m_heardThrough[c])
            continue;   // the first epoch, or audio sent again from before: the run goes on
        cutRun(store, channel);
        m_runStart[c] = firstSample;
        m_heardThrough[c] = firstSample;
        m_confirmedThrough[c] = std::max(m_confirmedThrough[c], firstSample);
    }
}

void RelaySessionAudio::cutRun(Store &store, int channel)
{
    // confirm goes first because it reads where the utterance starts, which discard drops.
    confirm(store, channel);
    if (m_recognizers[std::size_t(channel)])
        m_recognizers[std::size_t(channel)]->discard();
}

// The heard marks stay as they are, so a later epoch still skips what this one heard.
bool RelaySessionAudio::finish(Store &store, const QString &epochID)
{
    bool stored = false;
    for (int channel = 0; channel < 2; ++channel)
        stored = endRun(store, epochID, channel) || stored;
    // Nothing is in progress now: the decoders go back for other streams (the session's own next
    // epoch takes one again), instead of staying with a session that has ended.
    for (auto &recognizer : m_recognizers)
        recognizer.reset();
    return stored;
}

void RelaySessionAudio::release(Store &store)
{
    for (int channel = 0; channel < 2; ++channel) {
        const auto c = std::size_t(channel);
        cutRun(store, channel);
        m_recognizers[c].reset();
        // The utterance cut off was neither stored nor confirmed: audio sent again from where the
        // confirmed audio ends is heard, whole.
        m_heardThrough[c] = std::min(m_heardThrough[c], m_confirmedThrough[c]);
    }
}

std::vector<Interim> RelaySessionAudio::interims()
{
    std::vector<Interim> out;
    for (int channel = 0; channel < 2; ++channel) {
        auto &recognizer = m_recognizers[std::size_t(channel)];
        if (!recognizer)
            continue;
        Interim interim;
        interim.channel = channel;
        interim.text = recognizer->partial();
        // Between utterances the recognizer's current position stands in for a start.
        interim.firstSample = recognizer->utteranceStart().value_or(recognizer->position());
        out.push_back(std::move(interim));
    }
    return out;
}

void RelaySessionAudio::hearCatchup(Store &store, const QString &epochID, qint64 first, qint64 end, const QByteArray &pcm)
{
    const QString &sessionID = m_sessionID;
    // An utterance the live stream left unfinished inside the range is heard here, whole.
    for (int channel = 0; channel < 2; ++channel) {
        const auto &recognizer = m_recognizers[std::size_t(channel)];
        if (recognizer && recognizer->utteranceStart() && *recognizer->utteranceStart() < end)
            cutRun(store, channel);
    }
    // Read after the cuts above, since these confirm audio that would otherwise be heard a second
    // time.
    const live::Coverage heard = live::coverageOf(store, sessionID);
    for (int channel = 0; channel < 2; ++channel) {
        // The parts of [first, end) this channel has not heard.
        std::vector<std::pair<qint64, qint64>> missing;
        // For a range of 0 to 100 with 20 to 40 and 60 to 120 heard, missing becomes 0 to 20 and
        // 40 to 60, and the cursor ends at 120, so no tail is added. The spans have to come in
        // ascending order.
        qint64 cursor = first;
        for (const auto &[a, b] : heard[std::size_t(channel)]) {
            if (b <= cursor || a >= end)
                continue;
            if (a > cursor)
                missing.emplace_back(cursor, a);
            cursor = std::max(cursor, b);
        }
        if (cursor < end)
            missing.emplace_back(cursor, end);
        std::vector<Doc> docs;
        for (const auto &[a, b] : missing) {
            // The buffer starts at first, so a stretch starting 100 positions later is read from
            // byte 400. pcm has to hold 4 * (end - first) bytes.
            const auto samples = channelSamples(reinterpret_cast<const std::uint8_t *>(pcm.constData()) + 4 * (a - first),
                                                std::size_t(b - a), channel);
            if (!hasSound(samples))
                continue;
            // Each stretch gets a recognizer of its own, apart from the live one, and is flushed
            // because no audio follows it.
            RelayRecognizer recognizer;
            auto words = recognizer.feed(a, samples.data(), samples.size());
            auto rest = recognizer.flush();
            words.insert(words.end(), rest.begin(), rest.end());
            for (const RecognizedWord &word : words)
                docs.push_back(wordDoc(epochID, channel, word));
        }
        if (!docs.empty())
            live::addWords(store, sessionID, std::move(docs));
        // Silent stretches are covered too, or they would count as missing the next time.
        live::addCoverage(store, sessionID, channel, first, end);
    }
}

} // namespace ostrel::service::relay
