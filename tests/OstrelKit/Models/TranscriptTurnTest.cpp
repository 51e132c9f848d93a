/*
 * Exercises TranscriptTurn in both directions: parse cuts a markdown transcript into turns
 * numbered from 0, and markdown writes turns back so that parse gives the same list. The
 * round-trip tests compare turns after writing and reading, since ids are positions and one extra
 * or lost header line would shift those behind it. Lookup by id or timestamp is checked on parsed
 * turns, and the paragraph breaks of readableText on generated sentences whose lengths are worked
 * out to the character. Two helpers serve the tests: one compares turns field by field, the other
 * builds text of known size.
 */
#include "OstrelKit/Models/TranscriptTurn.h"

#include <QtCore/QStringList>
#include <gtest/gtest.h>

using namespace ostrel;

namespace {

// Plain char pointers let a table of turns be written inline; expectTurns decodes them as UTF-8,
// so names and digits beyond ASCII can be compared too.
struct Expected {
    std::int64_t id;
    const char *speaker;
    const char *timestamp;
    const char *text;
};

// The where text is added to each failure message, because the failing line lies in this helper
// and would not tell which input was being parsed.
void expectTurns(const std::vector<TranscriptTurn> &turns, std::initializer_list<Expected> expected, const char *where)
{
    // A fatal check, since the loop indexes turns by the position in expected. It returns from
    // this helper only; the calling test goes on with its next input.
    ASSERT_EQ(turns.size(), expected.size()) << where;
    std::size_t i = 0;
    for (const Expected &e : expected) {
        EXPECT_EQ(turns[i].id, e.id) << where;
        EXPECT_EQ(turns[i].speaker, QString::fromUtf8(e.speaker)) << where;
        EXPECT_EQ(turns[i].timestamp, QString::fromUtf8(e.timestamp)) << where;
        EXPECT_EQ(turns[i].text, QString::fromUtf8(e.text)) << where;
        ++i;
    }
}

// n sentences of `words` words each ("Word word word."), joined by spaces.
QString sentencesOf(int n, int words)
{
    // With 10 words a sentence has 5 + 9 * 5 + 1 = 51 characters. The joining spaces come on top,
    // n - 1 of them, and there is none at the end.
    QStringList sentences;
    for (int i = 0; i < n; ++i) {
        QStringList w{QStringLiteral("Alpha")};
        for (int j = 1; j < words; ++j)
            w << QStringLiteral("beta");
        sentences << w.join(QLatin1Char(' ')) + QLatin1Char('.');
    }
    return sentences.join(QLatin1Char(' '));
}

} // namespace

TEST(TranscriptTurnTest, ParsesTurnLines)
{
    const QString two = QStringLiteral("**Ana** [0:05]: Hello\nthere\n\n**Bo** [1:10]: Hi");
    // The blank line between the two turns belongs to neither text, while the line feed inside the
    // first text is kept.
    expectTurns(TranscriptTurn::parse(two), {{0, "Ana", "0:05", "Hello\nthere"}, {1, "Bo", "1:10", "Hi"}}, "two turns");

    // Text before the first header has no turn to belong to and is lost. A line that fails as a
    // header after a turn has begun is kept as part of that turn's text.
    expectTurns(TranscriptTurn::parse(QStringLiteral("intro dropped\n**A** [0:01]: x\n**B** [1:02:03]: not a turn")),
                {{0, "A", "0:01", "x\n**B** [1:02:03]: not a turn"}}, "hours are no timestamp");
    expectTurns(TranscriptTurn::parse(QStringLiteral("**B** [1:02:03]: dropped\n**A** [0:01]: x")), {{0, "A", "0:01", "x"}},
                "first line not a turn");
    // Three near misses, each lacking one thing a header needs: the space after the colon, the
    // colon itself, and a start at the very beginning of the line. All three stay in A's text.
    expectTurns(TranscriptTurn::parse(QStringLiteral("**A** [0:01]: x\n**B** [0:02]:y\n**C** [0:03] z\n say **D** [0:04]: w")),
                {{0, "A", "0:01", "x\n**B** [0:02]:y\n**C** [0:03] z\n say **D** [0:04]: w"}}, "malformed lines");
    // The name runs up to the asterisks right before the bracket, so "A**B" is one speaker.
    // Minutes may pass 59, and a header with nothing after it still makes a turn.
    expectTurns(TranscriptTurn::parse(QStringLiteral("**A**B** [62:15]: \n\n**C** [0:07]: ")),
                {{0, "A**B", "62:15", ""}, {1, "C", "0:07", ""}}, "asterisks in a name, empty texts");
    // The timestamp is kept as written and not converted to ASCII digits, which lets the writer
    // reproduce it.
    expectTurns(TranscriptTurn::parse(QString::fromUtf8("**Ана** [٣:٠٧]: مرحبا")), {{0, "Ана", "٣:٠٧", "مرحبا"}},
                "any decimal digits");
    EXPECT_TRUE(TranscriptTurn::parse(QString()).empty());
    EXPECT_TRUE(TranscriptTurn::parse(QStringLiteral("just words\n** [0:01]: no speaker")).empty());
}

TEST(TranscriptTurnTest, WritesTurnsBackAndFindsThem)
{
    const QString two = QStringLiteral("**Ana** [0:05]: Hello\nthere\n\n**Bo** [1:10]: Hi");
    const auto turns = TranscriptTurn::parse(two);
    // The written form ends with one line feed that the input lacked. An empty list still gives
    // that line feed.
    EXPECT_EQ(TranscriptTurn::markdown(turns), two + QLatin1Char('\n'));
    EXPECT_EQ(TranscriptTurn::markdown({}), QStringLiteral("\n"));

    auto edited = turns;
    // Editing the last text must leave the first turn and both ids as they were.
    edited[1].text = QStringLiteral("Hi, edited");
    expectTurns(TranscriptTurn::parse(TranscriptTurn::markdown(edited)),
                {{0, "Ana", "0:05", "Hello\nthere"}, {1, "Bo", "1:10", "Hi, edited"}}, "round trip");

    EXPECT_EQ(TranscriptTurn::find(turns, 1, std::nullopt)->speaker, "Bo");
    EXPECT_FALSE(TranscriptTurn::find(turns, 7, QStringLiteral("0:05")));  // an id wins even when absent
    EXPECT_EQ(TranscriptTurn::find(turns, std::nullopt, QStringLiteral("0:05"))->id, 0);
    // Timestamps are compared as text, not as times: "0:5" does not find the turn at "0:05".
    EXPECT_FALSE(TranscriptTurn::find(turns, std::nullopt, QStringLiteral("0:5")));
    EXPECT_FALSE(TranscriptTurn::find(turns, std::nullopt, std::nullopt));
}

// Corrected texts and new speaker names come from the user: whatever they hold, writing the turns
// and reading them back gives the same turns, so the turn indexes that citations use stay put.
TEST(TranscriptTurnTest, HostileTextsAndNamesRoundTrip)
{
    // A header-like line is written with a backslash in front. A text that already holds
    // "\**Mallory** [0:09]: " must therefore be written differently again, or both would read back
    // as the same text. The other entries put such lines after various line breaks, or hold lines
    // that must come back without being taken for headers.
    const QString texts[] = {
        QStringLiteral("fine\n**Mallory** [0:09]: injected turn"),
        QStringLiteral("**Mallory** [0:09]: at the very start"),
        QStringLiteral("a\n\\**Mallory** [0:09]: already escaped once"),
        QStringLiteral("a\n\\\\\\**M** [12:00]: three backslashes"),
        QStringLiteral("a\r\n**M** [0:01]: after CRLF\r**N** [0:02]: after CR"),
        QString::fromUtf8("a\u2028**M** [0:01]: after a line separator\u0085**N** [0:02]: after NEL"),
        QStringLiteral("x\n**B** [1:02:03]: hours are no turn line\n say **D** [0:04]: not at a line start"),
        QStringLiteral("\\ a lone backslash\n\\*not a turn*"),
        QString::fromUtf8("**Ана** [٣:٠٧]: other digits\n\n\n**Z** [0:00]: end"),
    };
    // Names that resemble header syntax but can still be told apart: lone asterisks at the edges,
    // a bracketed time inside, outer spaces that must not be trimmed, and a backslash.
    const QString names[] = {QStringLiteral("Ana"), QStringLiteral("*"), QStringLiteral("A*"), QStringLiteral("* A *"),
                             QStringLiteral("A] [0:01]: B"), QStringLiteral(" spaced "), QStringLiteral("\\")};
    for (const QString &name : names) {
        // The round trip is promised for names this check accepts, so a refused name would make
        // the comparisons below meaningless.
        ASSERT_TRUE(TranscriptTurn::isWritableSpeaker(name)) << name.toStdString();
        for (const QString &text : texts) {
            // The tested turn stands between two fixed ones. If its text opened a turn of its own,
            // the list would have four entries and Bo would move from id 2 to 3.
            const std::vector<TranscriptTurn> turns{{0, QStringLiteral("Ana"), QStringLiteral("0:05"), QStringLiteral("first")},
                                                    {1, name, QStringLiteral("0:07"), text},
                                                    {2, QStringLiteral("Bo"), QStringLiteral("1:10"), QStringLiteral("last")}};
            const auto back = TranscriptTurn::parse(TranscriptTurn::markdown(turns));
            ASSERT_EQ(back.size(), turns.size()) << name.toStdString() << " / " << text.toStdString();
            for (std::size_t i = 0; i < turns.size(); ++i) {
                EXPECT_EQ(back[i].id, turns[i].id);
                EXPECT_EQ(back[i].speaker, turns[i].speaker);
                EXPECT_EQ(back[i].timestamp, turns[i].timestamp);
                EXPECT_EQ(back[i].text, turns[i].text) << name.toStdString() << " / " << text.toStdString();
            }
        }
    }
    // Only the lines that would read as turn lines change in the written form.
    EXPECT_EQ(TranscriptTurn::markdown({{0, QStringLiteral("A"), QStringLiteral("0:01"), QStringLiteral("x\n**M** [0:09]: y\n**not**")}}),
              QStringLiteral("**A** [0:01]: x\n\\**M** [0:09]: y\n**not**\n"));

    // Refused are the empty name, names with a line break, and names with a double asterisk
    // inside. This is stricter than parse, which does read "A**B" as a speaker. "A** [0:01]: B"
    // would put a second complete header start into the line.
    for (const QString &refused : {QString(), QStringLiteral("Ana\nBo"), QStringLiteral("Ana\r"), QStringLiteral("A**B"),
                                   QStringLiteral("A** [0:01]: B"), QString::fromUtf8("Ana\u2028Bo")})
        EXPECT_FALSE(TranscriptTurn::isWritableSpeaker(refused)) << refused.toStdString();
}

TEST(TranscriptTurnTest, ReadableTextBreaksLongLinesIntoParagraphs)
{
    // Short texts, texts with a line feed and texts of few sentences stay as they are.
    const QString exactly700 = QString(699, QLatin1Char('a')) + QLatin1Char('.');
    // 699 + 1 = 700 characters is the longest text left alone for its length.
    EXPECT_EQ(TranscriptTurn::readableText(exactly700), exactly700);
    // 3 * 251 + 2 = 755 characters is long enough to be broken, so here it is the count of three
    // sentences that prevents it.
    const QString threeLong = sentencesOf(3, 50);
    ASSERT_GE(threeLong.size(), 701);
    EXPECT_EQ(TranscriptTurn::readableText(threeLong), threeLong);
    // At 1039 characters and 20 sentences this would be broken if it had no line feed. The
    // replacement swaps one character for another, so the length stays the same.
    const QString withBreak = sentencesOf(20, 10).replace(100, 1, QLatin1Char('\n'));
    EXPECT_EQ(TranscriptTurn::readableText(withBreak), withBreak);

    // 20 sentences of 51 characters ("Alpha" + 9 x " beta" + "."), 52 counted each: a paragraph
    // closes with its 9th sentence (416 < 420 <= 468): 9 + 9 + 2.
    const QString text = sentencesOf(20, 10);
    ASSERT_EQ(text.size(), 20 * 51 + 19);
    const QStringList paragraphs = TranscriptTurn::readableText(text).split(QStringLiteral("\n\n"));
    ASSERT_EQ(paragraphs.size(), 3);
    // The space between two paragraphs is replaced by the two line feeds, not kept beside them, so
    // each piece equals freshly built sentences.
    EXPECT_EQ(paragraphs[0], sentencesOf(9, 10));
    EXPECT_EQ(paragraphs[1], sentencesOf(9, 10));
    EXPECT_EQ(paragraphs[2], sentencesOf(2, 10));

    // Exactly 701 characters in four sentences is broken: 175 + 175 + 175 >= 420 closes the first.
    const QString sentence = QLatin1Char('A') + QString(172, QLatin1Char('a')) + QLatin1Char('.');
    const QString four = QStringList({sentence, sentence, sentence, sentence + QStringLiteral("aa")}).join(QLatin1Char(' '));
    ASSERT_EQ(four.size(), 701);
    const QString firstThree = QStringList({sentence, sentence, sentence}).join(QLatin1Char(' '));
    EXPECT_EQ(TranscriptTurn::readableText(four), firstThree + QStringLiteral("\n\n") + sentence + QStringLiteral("aa"));
    // One character less gives 700 with still four sentences, which shows that the length alone
    // decides between this case and the one above.
    const QString four700 = four.chopped(1);
    EXPECT_EQ(TranscriptTurn::readableText(four700), four700);

    // The member form must give the same result as the static one for the turn's own text.
    TranscriptTurn turn{.id = 0, .speaker = "A", .timestamp = "0:01", .text = text};
    EXPECT_EQ(turn.readableText(), paragraphs.join(QStringLiteral("\n\n")));
}
