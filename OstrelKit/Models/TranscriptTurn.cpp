/*
 * Converts between a transcript's markdown text and a list of turns, and breaks long turns into
 * paragraphs for reading. parse finds the turn lines with a regular expression and takes what lies
 * between two of them as the text of the first; markdown writes the same form back. Text that
 * itself looks like a turn line is escaped on writing and unescaped on reading, so both sides must
 * change together. The compiled patterns are kept per thread and let go of the text after each
 * use.
 */
#include "OstrelKit/Models/TranscriptTurn.h"

#include "OstrelKit/Base/TextMeasure.h"

#include <QtCore/QLocale>
#include <QtCore/QStringList>

#include <unicode/ubrk.h>
#include <unicode/uloc.h>
#include <unicode/uregex.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace ostrel {

namespace {

// ICU's regular expressions: `\d` is any Unicode decimal digit, `.` stops at every line end and
// `^` in multi-line mode starts after each of them, as the transcript form expects.
constexpr char16_t kTurnLine[] = u"(?m)^\\*\\*(.+?)\\*\\* \\[(\\d+:\\d{2})\\]: ";
// A text line that would read as a turn line once its leading backslashes are gone: writing adds
// one backslash at its start, reading takes one away.
constexpr char16_t kEscapable[] = u"(?m)^(?=\\\\*\\*\\*.+?\\*\\* \\[\\d+:\\d{2}\\]: )";
// Takes just the first backslash; the lookahead demands that the rest still leads to a turn line,
// so other backslashes in a text are left alone.
constexpr char16_t kEscaped[] = u"(?m)^\\\\(?=\\\\*\\*\\*.+?\\*\\* \\[\\d+:\\d{2}\\]: )";

struct RegexCloser {
    void operator()(URegularExpression *regex) const { uregex_close(regex); }
};
struct BreakCloser {
    void operator()(UBreakIterator *iterator) const { ubrk_close(iterator); }
};

// The length -1 means that the pattern ends at its null character, and the multi-line flag is in
// the pattern itself. The patterns are constants, so a failure is a programming error and throws.
std::unique_ptr<URegularExpression, RegexCloser> compile(const char16_t *source)
{
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError{};
    std::unique_ptr<URegularExpression, RegexCloser> compiled(uregex_open(source, -1, 0, &parseError, &status));
    if (U_FAILURE(status))
        throw std::logic_error("transcript pattern does not compile");
    return compiled;
}

// One compiled pattern per thread: a pattern object is not safe to share.
URegularExpression *turnLinePattern()
{
    thread_local const auto pattern = compile(kTurnLine);
    return pattern.get();
}

// Lends out the string's own buffer, which is valid only while the string lives unchanged. ICU
// counts in UTF-16 units as QString does, so match offsets serve directly as string indexes.
const UChar *utf16(const QString &text)
{
    return reinterpret_cast<const UChar *>(text.utf16());
}

// Where `regex` matches in `text`, in order.
std::vector<int32_t> matchStarts(URegularExpression *regex, const QString &text)
{
    std::vector<int32_t> starts;
    UErrorCode status = U_ZERO_ERROR;
    uregex_setText(regex, utf16(text), int32_t(text.size()), &status);
    while (U_SUCCESS(status) && uregex_findNext(regex, &status))
        starts.push_back(uregex_start(regex, 0, &status));
    UErrorCode resetStatus = U_ZERO_ERROR;
    uregex_setText(regex, u"", 0, &resetStatus);
    return starts;
}

// Adds one backslash to each line that would read as a turn line: **Ann** [0:05]: becomes \**Ann**
// [0:05]:, and a line that already has one backslash gets a second, so reading can restore both
// exactly.
QString escapeTurnLines(const QString &text)
{
    if (!text.contains(QLatin1String("**")))
        return text;
    thread_local const auto pattern = compile(kEscapable);
    QString out = text;
    const auto starts = matchStarts(pattern.get(), text);
    // Goes from the last match to the first, because an insertion shifts all later offsets: with
    // starts 0 and 20, inserting at 0 first would move the second line to 21.
    for (auto it = starts.rbegin(); it != starts.rend(); ++it)
        out.insert(*it, QLatin1Char('\\'));
    return out;
}

QString unescapeTurnLines(const QString &text)
{
    // The run of backslashes in a match ends right before an asterisk, so a text without that pair
    // cannot match and skips the regular expression.
    if (!text.contains(QLatin1String("\\*")))
        return text;
    thread_local const auto pattern = compile(kEscaped);
    QString out = text;
    const auto starts = matchStarts(pattern.get(), text);
    for (auto it = starts.rbegin(); it != starts.rend(); ++it)
        out.remove(*it, 1);
    return out;
}

// The same characters at which the dot of the turn pattern stops; a speaker name holding one could
// not be read back.
bool isLineBreak(QChar c)
{
    switch (c.unicode()) {
    case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x85: case 0x2028: case 0x2029: return true;
    default: return false;
    }
}

// Splits by the sentence rules of the default locale, trims each piece and drops blank ones. If
// ICU cannot open an iterator, the whole text comes back as one piece, which readableText then
// leaves unbroken.
QStringList sentences(const QString &text)
{
    QStringList out;
    UErrorCode status = U_ZERO_ERROR;
    const QByteArray locale = QLocale().name().toUtf8();
    std::unique_ptr<UBreakIterator, BreakCloser> it(
        ubrk_open(UBRK_SENTENCE, locale.constData(), utf16(text), int32_t(text.size()), &status));
    if (U_FAILURE(status))
        return {text};
    int32_t start = ubrk_first(it.get());
    for (int32_t end = ubrk_next(it.get()); end != UBRK_DONE; start = end, end = ubrk_next(it.get())) {
        const QString sentence = text.mid(start, end - start).trimmed();
        if (!sentence.isEmpty())
            out.push_back(sentence);
    }
    return out;
}

constexpr qsizetype kLongText = 701;       // characters from which a one-line text is broken up
constexpr qsizetype kMinSentences = 4;
// A paragraph is closed once it reaches this length, so it is a lower bound that all but the last
// paragraph meet.
constexpr qsizetype kParagraphLength = 420;

} // namespace

// Anything before the first turn line is dropped, and a text without turn lines gives no turns.
// Minutes may run past 59, but there is no hour part: [75:30] matches and [1:15:30] does not.
std::vector<TranscriptTurn> TranscriptTurn::parse(const QString &transcript)
{
    std::vector<TranscriptTurn> turns;
    if (transcript.isEmpty())
        return turns;
    URegularExpression *regex = turnLinePattern();
    UErrorCode status = U_ZERO_ERROR;
    uregex_setText(regex, utf16(transcript), int32_t(transcript.size()), &status);

    struct Match {
        int32_t start, end, speakerStart, speakerEnd, timeStart, timeEnd;
    };
    std::vector<Match> matches;
    while (U_SUCCESS(status) && uregex_findNext(regex, &status)) {
        Match m{};
        m.start = uregex_start(regex, 0, &status);
        m.end = uregex_end(regex, 0, &status);
        m.speakerStart = uregex_start(regex, 1, &status);
        m.speakerEnd = uregex_end(regex, 1, &status);
        m.timeStart = uregex_start(regex, 2, &status);
        m.timeEnd = uregex_end(regex, 2, &status);
        matches.push_back(m);
    }
    // The pattern holds a pointer to the text; leave it pointing at nothing.
    UErrorCode resetStatus = U_ZERO_ERROR;
    uregex_setText(regex, u"", 0, &resetStatus);
    // A failure during the search gives no turns at all rather than the first few.
    if (U_FAILURE(status))
        return {};

    turns.reserve(matches.size());
    for (std::size_t i = 0; i < matches.size(); ++i) {
        const Match &m = matches[i];
        // The text runs to the next turn line or to the end. In "**Ann** [0:05]: Hi", a blank
        // line, then Bob's turn, the first match ends at 16 and the second starts at 20, so the
        // four characters between are "Hi" and two line ends, which trimming removes.
        const int32_t textEnd = i + 1 < matches.size() ? matches[i + 1].start : int32_t(transcript.size());
        // The id is the position in this parse, counted from 0, so it holds only as long as no
        // turn is added or removed before it.
        turns.push_back(TranscriptTurn{
            .id = std::int64_t(i),
            .speaker = transcript.mid(m.speakerStart, m.speakerEnd - m.speakerStart),
            .timestamp = transcript.mid(m.timeStart, m.timeEnd - m.timeStart),
            .text = unescapeTurnLines(transcript.mid(m.end, textEnd - m.end).trimmed()),
        });
    }
    return turns;
}

// Turns are parted by a blank line and the result ends in one line end, even for an empty list.
// Speaker and timestamp are written as they are; only the text is escaped, so names should pass
// isWritableSpeaker first.
QString TranscriptTurn::markdown(const std::vector<TranscriptTurn> &turns)
{
    QStringList lines;
    lines.reserve(qsizetype(turns.size()));
    for (const TranscriptTurn &turn : turns)
        lines.push_back(QStringLiteral("**") + turn.speaker + QStringLiteral("** [") + turn.timestamp
                        + QStringLiteral("]: ") + escapeTurnLines(turn.text));
    return lines.join(QStringLiteral("\n\n")) + QLatin1Char('\n');
}

bool TranscriptTurn::isWritableSpeaker(const QString &name)
{
    return !name.isEmpty() && !name.contains(QLatin1String("**")) && std::none_of(name.begin(), name.end(), isLineBreak);
}

// An id decides alone: if no turn has it, the result is empty and the timestamp is not tried.
// Several turns can share a timestamp, and then the first one wins.
std::optional<TranscriptTurn> TranscriptTurn::find(const std::vector<TranscriptTurn> &turns,
                                                   std::optional<std::int64_t> id,
                                                   const std::optional<QString> &timestamp)
{
    if (id) {
        for (const TranscriptTurn &turn : turns) {
            if (turn.id == *id)
                return turn;
        }
        return std::nullopt;
    }
    if (timestamp) {
        for (const TranscriptTurn &turn : turns) {
            if (turn.timestamp == *timestamp)
                return turn;
        }
    }
    return std::nullopt;
}

// Returns the text unchanged if it already has a line feed, is shorter than 701 characters as a
// reader counts them, or has fewer than four sentences. Otherwise it regroups the sentences,
// joined by single spaces, into paragraphs.
QString TranscriptTurn::readableText(const QString &text)
{
    if (text.contains(QLatin1Char('\n')) || graphemeCount(text) < kLongText)
        return text;
    const QStringList pieces = sentences(text);
    if (pieces.size() < kMinSentences)
        return text;

    QStringList paragraphs;
    QStringList current;
    qsizetype length = 0;
    for (const QString &sentence : pieces) {
        current.push_back(sentence);
        // The extra 1 stands for the joining space. Sentences of 150 characters add up to 151, 302
        // and 453, so the third closes the paragraph, and five of them give paragraphs of three
        // and two.
        length += graphemeCount(sentence) + 1;
        if (length >= kParagraphLength) {
            paragraphs.push_back(current.join(QLatin1Char(' ')));
            current.clear();
            length = 0;
        }
    }
    // The sentences left over form a last paragraph, however short.
    if (!current.isEmpty())
        paragraphs.push_back(current.join(QLatin1Char(' ')));
    return paragraphs.join(QStringLiteral("\n\n"));
}

} // namespace ostrel
