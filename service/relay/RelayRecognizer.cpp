/*
 * Turns one channel's samples into words with sample positions. feed() sorts blocks into loud and
 * quiet, keeps recent quiet as a pre-roll, opens an utterance at a loud block and closes it after
 * a pause, at the length limit or on a jump in position. endUtterance() closes the decoder's
 * utterance, and decodeBuffered() then reads the decoder's segments. Decoders outlive their
 * recognisers: the constructor takes an idle one from a locked pool or loads a new one, and the
 * destructor gives it back.
 */
#include "relay/RelayRecognizer.h"

#include <pocketsphinx.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <stdexcept>

namespace ostrel::service::relay {
namespace {

constexpr std::int64_t kFrameSamples = 160;        // PocketSphinx frames: 10 ms at 16 kHz
constexpr std::int64_t kPrerollSamples = 4000;     // 0.25 s kept before the first loud sample
constexpr std::int64_t kPauseSamples = 12800;      // 0.8 s of quiet ends an utterance
// In samples, 480000 by default, and shared by every recogniser; atomic because it can be set
// while another thread is in feed().
std::atomic<std::int64_t> g_longestUtterance = 30 * 16000;
constexpr int kQuietPeak = 600;                    // of 32767: below this a block counts as quiet

// One sample beyond the threshold is enough: a block peaking at 600 is quiet, one at -601 is loud.
bool isLoud(const std::int16_t *samples, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        if (std::abs(int(samples[i])) > kQuietPeak)
            return true;
    }
    return false;
}

// "<s>", "</s>", "<sil>", "[NOISE]", "++breath++" are not words; "read(2)" is the word "read".
std::optional<std::string> spokenWord(const char *raw)
{
    if (raw == nullptr)
        return std::nullopt;
    std::string word(raw);
    if (word.empty() || word.front() == '<' || word.front() == '[' || word.front() == '+')
        return std::nullopt;
    if (const auto paren = word.find('('); paren != std::string::npos)
        word.erase(paren);
    if (word.empty())
        return std::nullopt;
    return word;
}

// Loading the model takes seconds on a busy machine, and each channel of a session and each
// catch-up needs a decoder: finished ones wait here for the next.
class IdleRecognizerDecoders {
public:
    // The warm-up flag travels with the decoder, so a reused one does not decode its first
    // utterance twice.
    struct Decoder {
        cmd_ln_s *config = nullptr;
        ps_decoder_s *decoder = nullptr;
        bool warmedUp = false;
    };
    ~IdleRecognizerDecoders()
    {
        for (const Decoder &d : m_idle)
            release(d);
    }
    std::optional<Decoder> take()
    {
        std::lock_guard lock(m_lock);
        if (m_idle.empty())
            return std::nullopt;
        const Decoder d = m_idle.back();
        m_idle.pop_back();
        return d;
    }
    // Whether a decoder was ever made.
    bool anyMade() const { return m_made.load(); }
    void made()
    {
        m_made = true;
        ++m_alive;
    }
    int alive() const { return m_alive.load(); }
    void give(const Decoder &d)
    {
        {
            // At most four decoders stay idle. A further one is freed after the lock's scope ends,
            // so other threads do not wait for that.
            std::lock_guard lock(m_lock);
            if (m_idle.size() < 4) {
                m_idle.push_back(d);
                return;
            }
        }
        release(d);
    }

private:
    void release(const Decoder &d)
    {
        ps_free(d.decoder);
        cmd_ln_free_r(d.config);
        --m_alive;
    }
    std::mutex m_lock;
    std::vector<Decoder> m_idle;
    std::atomic<bool> m_made = false;
    // Goes up in made() and down in release(), so it covers idle and lent decoders alike; m_made,
    // by contrast, never goes back to false.
    std::atomic<int> m_alive = 0;
};

IdleRecognizerDecoders g_idleRecognizerDecoders;
std::atomic<int> g_decodersInUse = 0;

} // namespace

void RelayRecognizer::setLongestUtterance(std::int64_t samples)
{
    g_longestUtterance = samples;
}

RelayRecognizer::RelayRecognizer()
{
    if (auto decoder = g_idleRecognizerDecoders.take()) {
        m_config = decoder->config;
        m_decoder = decoder->decoder;
        m_warmedUp = decoder->warmedUp;
        ++g_decodersInUse;
        return;
    }
    const std::string model = OSTREL_POCKETSPHINX_MODELDIR "/en-us";
    m_config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", (model + "/en-us").c_str(), "-lm",
                           (model + "/en-us.lm.bin").c_str(), "-dict", (model + "/cmudict-en-us.dict").c_str(), "-logfn",
                           "/dev/null", nullptr);
    if (m_config == nullptr)
        throw std::runtime_error("speech recognition: the model's settings were refused");
    m_decoder = ps_init(m_config);
    if (m_decoder == nullptr) {
        // The destructor does not run when the constructor throws, so the settings are freed here.
        cmd_ln_free_r(m_config);
        throw std::runtime_error("speech recognition: the model does not load");
    }
    g_idleRecognizerDecoders.made();
    ++g_decodersInUse;
}

int RelayRecognizer::decodersAlive()
{
    return g_idleRecognizerDecoders.alive();
}

int RelayRecognizer::decodersInUse()
{
    return g_decodersInUse.load();
}

void RelayRecognizer::prepare()
{
    if (g_idleRecognizerDecoders.anyMade())
        return;
    RelayRecognizer first;   // its decoder waits with the idle ones
}

RelayRecognizer::~RelayRecognizer()
{
    // The decoder's next holder starts an utterance of its own, which PocketSphinx refuses while
    // one is still open.
    if (m_inUtterance)
        ps_end_utt(m_decoder);
    g_idleRecognizerDecoders.give({m_config, m_decoder, m_warmedUp});
    --g_decodersInUse;
}

std::optional<std::int64_t> RelayRecognizer::utteranceStart() const
{
    return m_inUtterance ? std::optional(m_utteranceStart) : std::nullopt;
}

std::vector<RecognizedWord> RelayRecognizer::feed(std::int64_t position, const std::int16_t *samples, std::size_t count)
{
    std::vector<RecognizedWord> out;
    // m_position is -1 until the first call, which may therefore start anywhere. After that any
    // mismatch ends the utterance, and the pre-roll goes too because it no longer adjoins the new
    // samples.
    if (m_position >= 0 && position != m_position) {
        out = endUtterance();
        m_preroll.clear();
    }
    m_position = position;
    // Blocks of 10 ms: each is quiet or loud as a whole.
    for (std::size_t at = 0; at < count; at += std::size_t(kFrameSamples)) {
        const std::size_t n = std::min<std::size_t>(std::size_t(kFrameSamples), count - at);
        const std::int16_t *block = samples + at;
        const bool loud = isLoud(block, n);
        if (!m_inUtterance && loud) {
            m_inUtterance = true;
            m_quietSamples = 0;
            // The utterance starts where the pre-roll does: a loud block at 20000 after 4000 quiet
            // samples gives 16000. The block itself is added below.
            m_utteranceStart = m_position - std::int64_t(m_preroll.size());
            m_utterance = m_preroll;
            m_preroll.clear();
            ps_start_utt(m_decoder);
            ps_process_raw(m_decoder, m_utterance.data(), m_utterance.size(), FALSE, FALSE);
        }
        if (m_inUtterance) {
            m_utterance.insert(m_utterance.end(), block, block + n);
            ps_process_raw(m_decoder, block, n, FALSE, FALSE);
            // A loud block restarts the count, so a pause is 80 full quiet blocks in a row (80 *
            // 160 = 12800).
            m_quietSamples = loud ? 0 : m_quietSamples + std::int64_t(n);
        } else {
            m_preroll.insert(m_preroll.end(), block, block + n);
            if (m_preroll.size() > std::size_t(kPrerollSamples))
                m_preroll.erase(m_preroll.begin(), m_preroll.end() - kPrerollSamples);
        }
        m_position += std::int64_t(n);
        // Tested after each block, so one call can end several utterances. The length limit can
        // cut in mid-speech; the next loud block then opens a new utterance with an empty
        // pre-roll, and no sample is heard twice.
        if (m_inUtterance && (m_quietSamples >= kPauseSamples || std::int64_t(m_utterance.size()) >= g_longestUtterance.load())) {
            auto words = endUtterance();
            out.insert(out.end(), words.begin(), words.end());
        }
    }
    return out;
}

std::vector<RecognizedWord> RelayRecognizer::flush()
{
    return endUtterance();
}

// m_position and the pre-roll stay as they are, so feeding the audio again from an earlier
// position counts as a jump.
void RelayRecognizer::discard()
{
    if (!m_inUtterance)
        return;
    m_inUtterance = false;
    ps_end_utt(m_decoder);
    m_utterance.clear();
}

std::string RelayRecognizer::partial()
{
    if (!m_inUtterance)
        return {};
    std::int32_t score = 0;
    const char *hyp = ps_get_hyp(m_decoder, &score);
    // The text belongs to the decoder, so the caller gets a copy.
    return hyp ? std::string(hyp) : std::string();
}

std::vector<RecognizedWord> RelayRecognizer::endUtterance()
{
    if (!m_inUtterance)
        return {};
    m_inUtterance = false;
    ps_end_utt(m_decoder);
    // The decoder's noise and level estimate starts cold and the first utterance comes out
    // badly; once it has heard one, that utterance is decoded again.
    if (!m_warmedUp) {
        m_warmedUp = true;
        ps_start_utt(m_decoder);
        ps_process_raw(m_decoder, m_utterance.data(), m_utterance.size(), FALSE, FALSE);
        ps_end_utt(m_decoder);
    }
    // Must precede the clear: the buffer's size gives the utterance's end, to which word positions
    // are clamped.
    auto words = decodeBuffered();
    m_utterance.clear();
    return words;
}

std::vector<RecognizedWord> RelayRecognizer::decodeBuffered()
{
    std::vector<RecognizedWord> out;
    const std::int64_t end = m_utteranceStart + std::int64_t(m_utterance.size());
    std::optional<int> base;
    // ps_seg_next() frees the iterator when it runs out, so leaving this loop early would need
    // ps_seg_free().
    for (ps_seg_t *seg = ps_seg_iter(m_decoder); seg != nullptr; seg = ps_seg_next(seg)) {
        int first = 0, last = 0;
        ps_seg_frames(seg, &first, &last);
        // Taken before the word filter, since the first segment is often silence and still marks
        // the utterance's start.
        if (!base)
            base = first;     // frames count from the decoder's start, not from the utterance's
        const auto word = spokenWord(ps_seg_word(seg));
        if (!word)
            continue;
        RecognizedWord w;
        // With a start of 16000, base 100 and frames 120 to 149, the word spans 16000 + 20 * 160 =
        // 19200 to 16000 + 50 * 160 = 24000; `last` is inclusive, hence the + 1. The clamps keep a
        // word inside the utterance and at least one sample long. They need a non-empty utterance,
        // which holds because feed() appends the loud block that opened it.
        w.firstSample = std::clamp<std::int64_t>(m_utteranceStart + (first - *base) * kFrameSamples, m_utteranceStart, end - 1);
        w.endSample = std::clamp<std::int64_t>(m_utteranceStart + (last + 1 - *base) * kFrameSamples, w.firstSample + 1, end);
        w.text = *word;
        out.push_back(std::move(w));
    }
    return out;
}

} // namespace ostrel::service::relay
