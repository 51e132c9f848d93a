// The stand-in's processed transcript as the meeting page reads it: the relay's words, stored in
// any order, come back as speaker turns in the Markdown turn form, with "You" for the microphone.

#include "live/LiveTranscript.h"
#include "OstrelKit/Models/TranscriptTurn.h"

#include <gtest/gtest.h>

using namespace ostrel;
using ostrel::service::Doc;

namespace {

Doc word(int channel, double seconds, const char *text, const char *speaker = nullptr)
{
    const auto first = qint64(seconds * 16000);
    Doc doc{{"channel", channel}, {"first_sample", first}, {"end_sample", first + 8000}, {"text", text}};
    doc["speaker"] = speaker ? speaker : service::live::channelSpeaker(channel);
    return doc;
}

struct Shown {
    QString speaker, timestamp, text;
    friend bool operator==(const Shown &, const Shown &) = default;
    friend std::ostream &operator<<(std::ostream &out, const Shown &s)
    {
        return out << s.speaker.toStdString() << " [" << s.timestamp.toStdString() << "] " << s.text.toStdString();
    }
};

std::vector<Shown> turnsOf(const std::string &markdown)
{
    std::vector<Shown> shown;
    for (const TranscriptTurn &t : TranscriptTurn::parse(QString::fromStdString(markdown)))
        shown.push_back({t.speaker, t.timestamp, t.text});
    return shown;
}

TEST(LiveTranscript, WordsBecomeSpeakerTurnsThePageParses)
{
    // Stored out of order: the relay writes each channel as it confirms it.
    const std::vector<Doc> words{
        word(1, 4.0, "sounds"), word(0, 0.5, "shall"), word(0, 1.0, "we"), word(1, 4.6, "good"),
        word(0, 1.6, "start"),
        // The other channel spoke in between: a new turn of the same speaker.
        word(0, 6.0, "first"), word(0, 6.5, "item"),
        // Over two seconds of silence: another turn.
        word(0, 75.0, "budget"),
        // A name the relay learned for the far side.
        word(1, 76.0, "agreed", "Maria Silva"),
    };
    const std::string markdown = service::live::transcriptMarkdown(words);
    EXPECT_EQ(turnsOf(markdown), (std::vector<Shown>{
                                     {"You", "0:00", "shall we start"},
                                     {"Speaker 1", "0:04", "sounds good"},
                                     {"You", "0:06", "first item"},
                                     {"You", "1:15", "budget"},
                                     {"Maria Silva", "1:16", "agreed"},
                                 }));
    // The form the page writes back after an edit, so an edit changes only what was edited.
    std::vector<TranscriptTurn> parsed = TranscriptTurn::parse(QString::fromStdString(markdown));
    EXPECT_EQ(TranscriptTurn::markdown(parsed).toStdString(), markdown);
}

TEST(LiveTranscript, NoWordsIsNoTranscript)
{
    EXPECT_EQ(service::live::transcriptMarkdown({}), "");
    EXPECT_EQ(service::live::transcriptMarkdown({word(0, 1, "")}), "");
}

} // namespace
