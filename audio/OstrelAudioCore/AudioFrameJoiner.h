/*
 * Blocks of either source go into append, which returns whatever became ready, in the order it
 * must be handled. Within one epoch the blocks of a source must follow each other without gap or
 * overlap.
 */
#pragma once

// Lines up the reference (render) and microphone (capture) tracks sample by sample and cuts them
// into the 160-sample frame pairs the echo canceller takes.

#include "audio/OstrelAudioCore/AudioProcessingTypes.h"

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

namespace ostrel::audio {

struct AudioFrameEmission {
    // Both vectors hold one frame of the same length, and startSample applies to both.
    struct Pair {
        std::int64_t startSample;
        std::vector<float> render;
        std::vector<float> capture;
    };
    // Capture samples that got no render partner, of any length, with the reason.
    struct Bypass {
        std::int64_t startSample;
        std::vector<float> capture;
        AudioCleanupFailure reason;
    };
    // Marks the end of a continuous run; samples emitted later do not continue the earlier ones.
    struct Reset {
        AudioCleanupFailure reason;
    };
    std::variant<Pair, Bypass, Reset> value;
};

class AudioFrameJoiner {
public:
    enum class Source { render, capture };
    std::vector<AudioFrameEmission> append(Source source, std::uint64_t epoch, std::int64_t startSample,
                                           const std::vector<float> &samples);
    std::vector<AudioFrameEmission> finish(AudioCleanupFailure reason);

private:
    struct Track {
        std::vector<float> samples;
        std::size_t offset = 0;
        // Timeline position of samples[0], which may already be consumed; the next unread sample
        // is at start + offset.
        std::int64_t start = 0;
        // Where the next block must start; empty until a block has been queued, so the first one
        // may start anywhere.
        std::optional<std::int64_t> expected;
        std::size_t available() const { return samples.size() - offset; }
        void append(std::int64_t blockStart, const std::vector<float> &block);
    };
    void finishInto(std::vector<AudioFrameEmission> &out, AudioCleanupFailure reason);

    Track m_render;
    Track m_capture;
    std::optional<std::uint64_t> m_epoch;
};

} // namespace ostrel::audio
