/*
 * Checks that RTF bytes become the expected Markdown, in two steps: ImportRTF::runs parses the
 * bytes into runs, and ImportRTF::markdown writes those runs out. Pictures leave through a stage
 * callback that takes bytes and a name and returns the Markdown to put in their place; attachments
 * known only by name also need a lookup callback that supplies their bytes. Refusals arrive as
 * ImportCSV::Failure, the exception type shared with the CSV importer, and cancellation as
 * CancelledError. The later tests feed damaged, deeply nested and constantly reformatted input to
 * pin down where reading ends in a refusal.
 */
#include "OstrelKit/Import/ImportCSV.h"
#include "OstrelKit/Import/ImportRTF.h"

#include <gtest/gtest.h>

namespace ostrel {
namespace {

// Runs both steps with a stage callback that never fails. When staged is given, each picture is
// logged as name:hex, so binary bytes can be compared as plain text; null means no log is kept.
QString convert(const char *rtf, QStringList *staged = nullptr)
{
    return ImportRTF::markdown(ImportRTF::runs(QByteArray(rtf)), [staged](const QByteArray &bytes, const QString &name) {
        if (staged)
            staged->append(name + QLatin1Char(':') + QString::fromLatin1(bytes.toHex()));
        return QStringLiteral("![](ostrel-import://image-%1)").arg(name);
    });
}

TEST(ImportRTF, WritesRunsAsMarkdown)
{
    const struct {
        const char *rtf;
        const char *markdown;
    } cases[] = {
        {R"rtf({\rtf1\ansi{\fonttbl{\f0 Helvetica;}}{\colortbl;\red0\green0\blue0;}\f0 Plain text\par Next line})rtf", "Plain text\n\nNext line"},
        {"{\\rtf1 One\\\nTwo\\line three\\par Four}", "One\n\nTwo\nthree\n\nFour"},
        {R"rtf({\rtf1 A {\b bold} word})rtf", "A **bold** word"},
        {R"rtf({\rtf1 {\b\i both}})rtf", "***both***"},
        {R"rtf({\rtf1 {\b\strike gone}})rtf", "~~**gone**~~"},
        {R"rtf({\rtf1 \b on\b0  off})rtf", "**on** off"},
        {R"rtf({\rtf1 \b one\par two\plain  three})rtf", "**one**\n\n**two** three"},
        {R"rtf({\rtf1 {\field{\*\fldinst{HYPERLINK "https://example.com/a"}}{\fldrslt{\b site}}}})rtf", "[**site**](https://example.com/a)"},
        {R"rtf({\rtf1 {\field{\*\fldinst HYPERLINK "file:///etc/passwd"}{\fldrslt local}}})rtf", "local"},
        {R"rtf({\rtf1 {\field{\*\fldinst HYPERLINK "https://e.com/(x)"}{\fldrslt paren}}})rtf", "paren"},
        {R"rtf({\rtf1\ansi caf\'e9 \'93q\'94 \u8364? euro\uc2\u8212 ab!})rtf", "caf\u00e9 \u201cq\u201d \u20ac euro\u2014!"},
        {R"rtf({\rtf1 a\{b\}c\\d\tab e{\*\unknown hidden}f})rtf", "a{b}c\\\\d\tef"},
        // A document's text stays text: no link, emphasis, code or markup is made of it.
        {R"rtf({\rtf1 Pay at [your bank](https://e.com/x) **now** `c` ~~s~~ <b>x_y})rtf",
         "Pay at \\[your bank\\](https://e.com/x) \\*\\*now\\*\\* \\`c\\` \\~\\~s\\~\\~ &lt;b>x\\_y"},
        {R"rtf({\rtf1 {\field{\*\fldinst{HYPERLINK "https://example.com/a"}}{\fldrslt{\b [1]*}}}})rtf",
         "[**\\[1\\]\\***](https://example.com/a)"},
        {R"rtf({\rtf1 {\info{\title Hidden}}Shown})rtf", "Shown"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(convert(c.rtf), QString::fromUtf8(c.markdown)) << c.rtf;
}

TEST(ImportRTF, StagesPicturesAndRefusesWhatItCannotRead)
{
    QStringList staged;
    // The same picture is present twice, as PNG in \shppict and as a metafile in \nonshppict. Only
    // the first may be staged, otherwise the note would show it two times.
    EXPECT_EQ(convert(R"rtf({\rtf1 Before {\*\shppict{\pict\pngblip\picw1\pich1 89504e47}}{\nonshppict{\pict\wmetafile8 0102}} after})rtf", &staged),
              "Before ![](ostrel-import://image-image.png) after");
    EXPECT_EQ(staged, QStringList{"image.png:89504e47"});

    // A staging failure does not stop the walk; the last one fails the note.
    int calls = 0;
    // Parsing stays outside the try block, so a failure caught below can only come from staging.
    const auto runs = ImportRTF::runs(R"rtf({\rtf1 {\pict\pngblip 01}{\pict\jpegblip 02}})rtf");
    try {
        ImportRTF::markdown(runs, [&](const QByteArray &, const QString &) -> QString {
            throw ImportCSV::Failure(QStringLiteral("failure %1").arg(++calls));
        });
        ADD_FAILURE() << "no failure";
    } catch (const ImportCSV::Failure &failure) {
        // Number 2 shows both that the second picture was still offered after the first one
        // failed, and that the later failure is the one reported.
        EXPECT_EQ(failure.message, "failure 2");
    }

    EXPECT_THROW(ImportRTF::runs("plain text, not rich"), ImportCSV::Failure);
    QByteArray deep("{\\rtf1 ");
    // The groups are opened and never closed. Nesting this deep has to end in a refusal, whereas
    // the shallow unclosed group below is accepted.
    deep += QByteArray(100000, '{');
    EXPECT_THROW(ImportRTF::runs(deep), ImportCSV::Failure);
    // Unbalanced input keeps what was read.
    EXPECT_EQ(convert(R"rtf({\rtf1 {\b cut)rtf"), "**cut**");
}

// A package's document marks each attachment with one "¬" after its graphic group, written raw or
// escaped: the attachment is linked where it stood and the mark is not kept as text.
TEST(ImportRTF, APackagesAttachmentMarkIsNotText)
{
    // Knows a single attachment by its exact name, spaces included; for other names it answers
    // that there are no bytes.
    const auto lookup = [](const QString &name) -> std::optional<QByteArray> {
        return name == QStringLiteral("Pasted Graphic.png") ? std::optional<QByteArray>("png") : std::nullopt;
    };
    const auto stage = [](const QByteArray &, const QString &name) { return QStringLiteral("![](ostrel-import://%1)").arg(name); };
    // In code page 1252 the byte 0xAC is "¬". The first one directly follows the graphic group and
    // is dropped; the second stands in ordinary text and must survive as U+00AC.
    const QByteArray raw = "{\\rtf1\\ansi\\ansicpg1252 Offer\\\n{{\\NeXTGraphic Pasted Graphic.png \\width640 \\height480 "
                           "\\appleattachmentpadding0 \\appleembedtype0 \\appleaqc\n}\xac}\\\nend \xac kept}";
    EXPECT_EQ(ImportRTF::markdown(ImportRTF::runs(raw), stage, lookup),
              QStringLiteral("Offer\n\n![](ostrel-import://Pasted Graphic.png)\n\nend \u00ac kept"));
    const QByteArray escaped = R"rtf({\rtf1\ansi a {{\NeXTGraphic Pasted Graphic.png \width1}\'ac} b})rtf";
    EXPECT_EQ(ImportRTF::markdown(ImportRTF::runs(escaped), stage, lookup), QStringLiteral("a ![](ostrel-import://Pasted Graphic.png) b"));
}

// Damaged documents: every cut and every flipped byte of a document with each construct the reader
// knows reads or refuses with its message.
TEST(ImportRTF, DamagedDocumentsReadOrRefuse)
{
    const QByteArray seed(R"rtf({\rtf1\ansi\uc1{\fonttbl{\f0 A;}}{\b\i x\'e9\u8364?}{\field{\*\fldinst HYPERLINK "https://a.b/"}{\fldrslt y}}{\*\shppict{\pict\pngblip 8950}}{\NeXTGraphic a.png \width1}\par\~\-z})rtf");
    // Swallows only ImportCSV::Failure. Another exception type would leave the lambda and fail the
    // test, which is how an unplanned error shows up.
    auto attempt = [](const QByteArray &bytes) {
        try {
            ImportRTF::markdown(ImportRTF::runs(bytes), [](const QByteArray &, const QString &name) { return name; },
                                [](const QString &) { return std::optional<QByteArray>("bytes"); });
        } catch (const ImportCSV::Failure &) {
        }
    };
    // The intact seed is checked first, so the damage below starts from a document that is really
    // read in full. The stage callback returns the bare name, hence "image.png" and "a.png" side
    // by side in the result.
    EXPECT_EQ(ImportRTF::markdown(ImportRTF::runs(seed), [](const QByteArray &, const QString &name) { return name; },
                                  [](const QString &) { return std::optional<QByteArray>("bytes"); }),
              QString::fromUtf8("***x\u00e9\u20ac***[y](https://a.b/)image.pnga.png\n\n\u00a0z"));
    for (qsizetype cut = 0; cut <= seed.size(); ++cut)
        attempt(seed.left(cut));
    for (qsizetype at = 0; at < seed.size(); ++at) {
        // These are the characters that steer the parser: group braces, the escape, the hex quote,
        // a sign and a digit for numeric parameters, then the two extreme byte values.
        for (const char c : {'{', '}', '\\', '\'', '-', '9', '\0', '\xff'}) {
            QByteArray damaged = seed;
            damaged[at] = c;
            attempt(damaged);
        }
    }
}

// A change of format at every character: runs up to the bound, then a refusal with the
// catalogue's message, not a run per change without end.
TEST(ImportRTF, FormatChangesPastTheBoundAreRefused)
{
    // Builds one run per character: bold is switched on before even positions and off before odd
    // ones, so three characters give "\b x\b0 x\b x" and three runs.
    const auto alternating = [](std::size_t characters) {
        QByteArray rtf = "{\\rtf1 ";
        for (std::size_t i = 0; i < characters; ++i)
            rtf += i % 2 ? "\\b0 x" : "\\b x";
        return rtf + "}";
    };
    // Exactly at the bound the document is still accepted, with no runs merged or lost.
    EXPECT_EQ(ImportRTF::runs(alternating(ImportRTF::maximumRuns)).size(), ImportRTF::maximumRuns);
    try {
        ImportRTF::runs(alternating(3 * ImportRTF::maximumRuns));
        ADD_FAILURE() << "read";
    } catch (const ImportCSV::Failure &failure) {
        EXPECT_EQ(failure.message, QStringLiteral("This rich text file changes its formatting too often to be imported."));
    }
    CancellationSource cancelled;
    cancelled.cancel();
    // Ten runs are far from the bound, so the token alone accounts for the exception.
    EXPECT_THROW(ImportRTF::runs(alternating(10), cancelled.token()), CancelledError);
}

} // namespace
} // namespace ostrel
