#include "live/LiveTranscript.h"

#include <algorithm>

namespace ostrel::service::live {
namespace {

constexpr qint64 kSampleRate = 16000;
constexpr qint64 kLongestSilence = 2 * kSampleRate;

std::string timestamp(qint64 sample)
{
    const qint64 seconds = std::max<qint64>(sample, 0) / kSampleRate;
    const qint64 s = seconds % 60;
    return std::to_string(seconds / 60) + ':' + (s < 10 ? "0" : "") + std::to_string(s);
}

} // namespace

const char *channelSpeaker(int channel)
{
    return channel == 0 ? "You" : "Speaker 1";
}

std::string transcriptMarkdown(std::vector<Doc> words)
{
    std::stable_sort(words.begin(), words.end(), [](const Doc &a, const Doc &b) {
        return std::pair(a.value("first_sample", qint64(0)), a.value("channel", 0)) <
               std::pair(b.value("first_sample", qint64(0)), b.value("channel", 0));
    });
    struct Turn {
        int channel = 0;
        std::string speaker;
        qint64 first = 0;
        qint64 end = 0;
        std::string text;
    };
    std::vector<Turn> turns;
    for (const Doc &word : words) {
        const std::string said = word.value("text", std::string());
        if (said.empty())
            continue;
        const int channel = word.value("channel", 0);
        std::string speaker = word.value("speaker", std::string());
        if (speaker.empty())
            speaker = channelSpeaker(channel);
        const qint64 first = word.value("first_sample", qint64(0));
        const qint64 end = word.value("end_sample", first);
        Turn *last = turns.empty() ? nullptr : &turns.back();
        if (last && last->channel == channel && last->speaker == speaker && first - last->end <= kLongestSilence) {
            last->text += ' ' + said;
            last->end = std::max(last->end, end);
            continue;
        }
        turns.push_back({channel, speaker, first, end, said});
    }
    std::string markdown;
    for (const Turn &turn : turns)
        markdown += (markdown.empty() ? "" : "\n\n") + ("**" + turn.speaker + "** [" + timestamp(turn.first) + "]: " + turn.text);
    return markdown.empty() ? markdown : markdown + '\n';
}

} // namespace ostrel::service::live
