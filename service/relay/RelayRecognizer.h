#pragma once

// Speech recognition of one audio channel of a live session with PocketSphinx. Audio is cut into
// utterances at pauses; each finished utterance yields its words with their sample positions.

#include <QtCore/QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct ps_decoder_s;
struct cmd_ln_s;

namespace ostrel::service::relay {

struct RecognizedWord {
    std::int64_t firstSample = 0;
    std::int64_t endSample = 0;
    std::string text;
};

class RelayRecognizer {
public:
    // Throws std::runtime_error when the model cannot be loaded.
    RelayRecognizer();
    ~RelayRecognizer();
    // Loads the model once ahead of the first speech, so a stream's first words do not wait for it.
    static void prepare();
    // How many decoders exist, in use or idle (each holds a model of tens of megabytes).
    static int decodersAlive();
    // How many decoders recognisers hold now (not idle in the pool).
    static int decodersInUse();
    // How long an utterance runs before it is ended anyway (30 s unless a test sets it).
    static void setLongestUtterance(std::int64_t samples);
    RelayRecognizer(const RelayRecognizer &) = delete;
    RelayRecognizer &operator=(const RelayRecognizer &) = delete;

    // Samples continuing the channel at `position`; a jump forward ends the utterance in progress.
    // Answers the words of utterances that ended.
    std::vector<RecognizedWord> feed(std::int64_t position, const std::int16_t *samples, std::size_t count);
    // Ends the utterance in progress.
    std::vector<RecognizedWord> flush();
    // Drops the utterance in progress unheard (its audio will be heard again, whole).
    void discard();

    // Where the samples already fed end.
    std::int64_t position() const { return m_position; }
    // The first sample of the utterance in progress, if one is.
    std::optional<std::int64_t> utteranceStart() const;
    // The running guess of the utterance in progress; empty when there is none.
    std::string partial();

private:
    std::vector<RecognizedWord> endUtterance();
    std::vector<RecognizedWord> decodeBuffered();

    cmd_ln_s *m_config = nullptr;
    ps_decoder_s *m_decoder = nullptr;
    std::int64_t m_position = -1;
    bool m_inUtterance = false;
    bool m_warmedUp = false;
    std::int64_t m_utteranceStart = 0;
    std::int64_t m_quietSamples = 0;
    std::vector<std::int16_t> m_utterance;     // the utterance's audio, from its start
    std::vector<std::int16_t> m_preroll;       // the quiet just before speech began
};

} // namespace ostrel::service::relay
