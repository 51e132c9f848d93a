#pragma once

// One turn of a meeting transcript in its Markdown form: a line
// "**Speaker** [m:ss]: text", the text running on to the next such line.

#include <QtCore/QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace ostrel {

struct TranscriptTurn {
    std::int64_t id = 0;  // position in the parsed text, from 0
    QString speaker;      // untrimmed
    QString timestamp;    // "3:07", "62:15"
    QString text;         // trimmed at both ends; inner line breaks stay

    const std::int64_t &identity() const { return id; }

    // Turns in text order; text before the first turn line is dropped. A text line that reads as
    // a turn line but starts with backslashes loses one of them (see markdown()).
    static std::vector<TranscriptTurn> parse(const QString &transcript);
    // Turns separated by one blank line, with a final line feed ("\n" for no turns). A text line
    // that would read as a turn line (after any backslashes) gets one more backslash in front,
    // so parse(markdown(turns)) gives the same turns and the turn indexes stay put.
    static QString markdown(const std::vector<TranscriptTurn> &turns);
    // A speaker name markdown() can write and parse() reads back as written: not empty, no line
    // break, no "**".
    static bool isWritableSpeaker(const QString &name);
    // By id when one is given (the timestamp is then not consulted), else by exact timestamp.
    static std::optional<TranscriptTurn> find(const std::vector<TranscriptTurn> &turns, std::optional<std::int64_t> id,
                                              const std::optional<QString> &timestamp);
    // A long one-line text broken into paragraphs of whole sentences for reading.
    static QString readableText(const QString &text);
    QString readableText() const { return readableText(text); }
};

} // namespace ostrel
