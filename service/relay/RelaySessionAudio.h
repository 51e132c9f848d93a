#pragma once

// What the relay has heard of one live session: a recognizer per channel and how far each
// channel has been heard and confirmed. Epochs come and go; this outlives them, so audio sent
// again after a reconnection is not heard twice.

#include "live/LiveStore.h"
#include "relay/RelayRecognizer.h"

#include "audio/OstrelAudioCore/LiveAudioFrame.h"

#include <array>
#include <memory>

namespace ostrel::service::relay {

struct Interim {
    int channel = 0;
    std::string text;
    qint64 firstSample = 0;
};

class RelaySessionAudio {
public:
    explicit RelaySessionAudio(QString sessionID) : m_sessionID(std::move(sessionID)) {}
    const QString &sessionID() const { return m_sessionID; }

    // Hears the part of a live frame not heard before; stores finished words and the coverage
    // that is final (audio before an utterance still in progress). True when words were stored.
    bool hear(Store &store, const QString &epochID, const audio::LiveAudioFrame &frame);
    // Ends the utterances in progress, confirms everything heard and gives the decoders back.
    bool finish(Store &store, const QString &epochID);
    // No stream resumed the session in time: a resume now starts past what the decoders were in the
    // middle of, so the runs are cut as a jump cuts them and the decoders go back.
    void release(Store &store);
    // A new live epoch starting at `firstSample`: past what was heard, the stream has jumped.
    void beginEpoch(Store &store, qint64 firstSample);
    // The running guesses of utterances in progress.
    std::vector<Interim> interims();
    bool holdsDecoders() const { return m_recognizers[0] || m_recognizers[1]; }

    // Hears audio the live stream left behind: [first, end) with 4 bytes per sample position;
    // only parts no channel heard before are recognised. Confirms the whole range.
    void hearCatchup(Store &store, const QString &epochID, qint64 first, qint64 end, const QByteArray &pcm);

private:
    bool storeWords(Store &store, const QString &epochID, int channel, const std::vector<RecognizedWord> &words);
    void confirm(Store &store, int channel);
    // Ends the live run of a channel: its utterance is recognised and all it heard confirmed.
    bool endRun(Store &store, const QString &epochID, int channel);
    // Leaves the live run of a channel cut off: the audio before its unfinished utterance is
    // confirmed, the utterance dropped, so a catch-up hears that stretch whole and once.
    void cutRun(Store &store, int channel);

    QString m_sessionID;
    std::array<std::unique_ptr<RelayRecognizer>, 2> m_recognizers;
    std::array<qint64, 2> m_heardThrough{-1, -1};
    std::array<qint64, 2> m_confirmedThrough{-1, -1};
    std::array<qint64, 2> m_runStart{0, 0};           // where the current contiguous run of hearing began
};

} // namespace ostrel::service::relay
