// The Word and Evernote readers.

#include "OstrelKit/Import/ImportCSV.h"
#include "OstrelKit/Import/ImportDOCX.h"
#include "OstrelKit/Import/ImportENEX.h"

#include <gtest/gtest.h>

namespace ostrel {
namespace {

// Goes with a conversion that dropped something, such as a link's target or a picture. The next
// message means that no text was converted at all.
const QString losses = QStringLiteral("Some Word layout or links may differ. The original file is kept.");
const QString notConverted =
    QStringLiteral("This document contains tracked changes or embedded objects. Only the original file will be imported.");

// Builds the smallest package the converter accepts. The body goes in as it stands, so a caller
// can pass broken XML on purpose. The relationships part exists just when rels is given, which
// also covers documents without one.
std::map<QString, QByteArray> package(const QByteArray &body, const QByteArray &rels = {})
{
    std::map<QString, QByteArray> files = {
        {QStringLiteral("[Content_Types].xml"), "<Types/>"},
        {QStringLiteral("word/document.xml"),
         "<?xml version=\"1.0\"?><w:document xmlns:w=\"w\" xmlns:a=\"a\" xmlns:r=\"r\"><w:body>" + body + "</w:body></w:document>"}};
    if (!rels.isEmpty())
        files[QStringLiteral("word/_rels/document.xml.rels")] = "<Relationships>" + rels + "</Relationships>";
    return files;
}

ImportDOCX::Result docx(const QByteArray &body, const QByteArray &rels = {})
{
    return ImportDOCX::convert(package(body, rels), [](const QString &path) -> std::optional<QString> {
        if (path.endsWith(QLatin1String("missing.png")))
            return std::nullopt;
        return QStringLiteral("![](%1)").arg(path);
    });
}

// Takes a callable so that it serves the Word and the Evernote reader alike; both report a refusal
// as ImportCSV::Failure.
QString refusal(const std::function<void()> &read)
{
    try {
        read();
    } catch (const ImportCSV::Failure &failure) {
        return failure.message;
    }
    return QStringLiteral("(read)");
}

TEST(ImportDOCX, ConvertsParagraphsAndTables)
{
    // A heading style wins over list numbering, and Heading10 must not be taken for Heading1. In
    // tables, paragraphs of one cell are joined by a space, a pipe is escaped, and a short row is
    // padded to the width of the first. A nested table is flattened to its text, which counts as a
    // loss.
    const struct {
        const char *body;
        const char *markdown;
        bool lossy;
    } cases[] = {
        {"<w:p><w:r><w:t>One</w:t></w:r></w:p><w:p><w:r><w:t>Two</w:t></w:r></w:p>", "One\n\nTwo", false},
        {"<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/><w:numPr/></w:pPr><w:r><w:t>Title</w:t></w:r></w:p>", "# Title", false},
        {"<w:p><w:pPr><w:pStyle w:val=\"Heading10\"/></w:pPr><w:r><w:t>Plain</w:t></w:r></w:p>", "Plain", false},
        {"<w:p><w:pPr><w:numPr/></w:pPr><w:r><w:t>Item</w:t></w:r></w:p>", "- Item", false},
        // Bold and italic runs; Word splits a phrase into runs, and a paragraph mark's bold is no text's.
        {"<w:p><w:pPr><w:rPr><w:b/></w:rPr></w:pPr><w:r><w:rPr><w:b/></w:rPr><w:t xml:space=\"preserve\">Bold </w:t></w:r>"
         "<w:r><w:rPr><w:b w:val=\"true\"/></w:rPr><w:t>words</w:t></w:r><w:r><w:t xml:space=\"preserve\"> and </w:t></w:r>"
         "<w:r><w:rPr><w:i/><w:b w:val=\"0\"/></w:rPr><w:t>slanted</w:t></w:r><w:r><w:t xml:space=\"preserve\"> then </w:t></w:r>"
         "<w:r><w:rPr><w:rStyle w:val=\"Strong\"/></w:rPr><w:t>strong</w:t></w:r></w:p><w:p><w:pPr><w:rPr><w:b/></w:rPr></w:pPr><w:r><w:t>plain</w:t></w:r></w:p>",
         "**Bold words** and *slanted* then **strong**\n\nplain", false},
        // Lists made by list styles, their items line by line.
        {"<w:p><w:pPr><w:pStyle w:val=\"ListBullet\"/></w:pPr><w:r><w:t>one</w:t></w:r></w:p>"
         "<w:p><w:pPr><w:pStyle w:val=\"List Bullet 2\"/></w:pPr><w:r><w:t>two</w:t></w:r></w:p>"
         "<w:p><w:pPr><w:pStyle w:val=\"ListNumber\"/></w:pPr><w:r><w:t>first</w:t></w:r></w:p>"
         "<w:p><w:r><w:t>After</w:t></w:r></w:p>",
         "- one\n- two\n1. first\n\nAfter", false},
        {"<w:p><w:r><w:t>a</w:t><w:tab/><w:t>b</w:t><w:br/><w:t>c</w:t></w:r></w:p>", "a\tb\nc", false},
        // A paragraph's tab stops are no tabs of its text.
        {"<w:p><w:r><w:t>One</w:t></w:r></w:p><w:p><w:pPr><w:tabs><w:tab w:val=\"left\" w:pos=\"720\"/></w:tabs></w:pPr>"
         "<w:r><w:t>a</w:t><w:tab/><w:t>b</w:t></w:r></w:p>", "One\n\na\tb", false},
        {"<w:p><w:r><w:instrText>HYPERLINK</w:instrText></w:r></w:p>", "", false},
        // A document's text stays text: no link, emphasis, code or markup is made of it.
        {"<w:p><w:r><w:t>Pay at [your bank](https://e.com/x) **now** `c` ~~s~~ &lt;b&gt;x_y\\</w:t></w:r></w:p>",
         "Pay at \\[your bank\\](https://e.com/x) \\*\\*now\\*\\* \\`c\\` \\~\\~s\\~\\~ &lt;b>x\\_y\\\\", false},
        {"<w:p><w:r><w:rPr><w:b/></w:rPr><w:t>*starred*</w:t></w:r></w:p>", "**\\*starred\\***", false},
        {"<w:tbl><w:tr><w:tc><w:p><w:r><w:t>H1</w:t></w:r></w:p><w:p><w:r><w:t>more</w:t></w:r></w:p></w:tc>"
         "<w:tc><w:p><w:r><w:t>a|b</w:t></w:r></w:p></w:tc></w:tr>"
         "<w:tr><w:tc><w:p><w:r><w:t>x</w:t></w:r></w:p></w:tc></w:tr></w:tbl>",
         "| H1 more | a\\|b |\n| --- | --- |\n| x |  |", false},
        {"<w:tbl><w:tr><w:tc><w:tbl><w:tr><w:tc><w:p><w:r><w:t>inner</w:t></w:r></w:p></w:tc></w:tr></w:tbl></w:tc></w:tr></w:tbl>",
         "| inner |\n| --- |", true},
        {"<w:p><w:hyperlink r:id=\"rId9\"><w:r><w:t>link text</w:t></w:r></w:hyperlink></w:p>", "link text", true},
        {"<w:p><w:r><w:drawing><a:blip r:embed=\"rId1\"/></w:drawing></w:r></w:p>", "![](word/media/image1.png)", false},
        {"<w:p><w:r><w:drawing><a:blip r:embed=\"rId2\"/></w:drawing></w:r></w:p>", "", true},
        {"<w:p><w:r><w:drawing><a:blip r:embed=\"rId3\"/></w:drawing></w:r></w:p>", "", true},
    };
    // rId1 resolves relative to the word folder, giving word/media/image1.png. rId2 lies outside
    // the package and rId3 is turned down by the callback, so both pictures vanish with a warning.
    // The rId9 used by the hyperlink case is not defined here, and its text survives all the same.
    const QByteArray rels = "<Relationship Id=\"rId1\" Target=\"media/image1.png\"/>"
                            "<Relationship Id=\"rId2\" Target=\"https://x/y.png\" TargetMode=\"External\"/>"
                            "<Relationship Id=\"rId3\" Target=\"media/missing.png\"/>";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.body);
        const auto result = docx(c.body, rels);
        EXPECT_EQ(result.markdown, QString::fromUtf8(c.markdown));
        // The whole list is compared, so an unexpected warning on a lossless case fails as well.
        EXPECT_EQ(result.warnings, c.lossy ? QStringList{losses} : QStringList{});
    }
}

TEST(ImportDOCX, KeepsOnlyTheOriginalOfRevisedDocuments)
{
    for (const char *mark : {"w:ins", "w:del", "w:object", "w:altChunk", "w:txbxContent"}) {
        // The mark sits in the second paragraph, after ordinary text. That text must disappear
        // too: a half-converted document could pass for a complete one.
        const QByteArray body = QByteArray("<w:p><w:r><w:t>kept?</w:t></w:r></w:p><w:p><") + mark + "/></w:p>";
        const auto result = docx(body);
        EXPECT_EQ(result.markdown, "") << mark;
        EXPECT_EQ(result.warnings, QStringList{notConverted}) << mark;
    }
}

TEST(ImportDOCX, RefusesWhatIsNoWordDocument)
{
    // The document part is still there; the missing content types part alone makes this no Word
    // document. The callback can stay empty because these packages hold no picture.
    auto noTypes = package("<w:p/>");
    noTypes.erase(QStringLiteral("[Content_Types].xml"));
    EXPECT_EQ(refusal([&] { ImportDOCX::convert(noTypes, {}); }), "This is not a Word document.");
    EXPECT_EQ(refusal([&] { docx("<w:p><w:t>unclosed</w:p>"); }), "The Word document contains invalid XML.");
    // Internal entities could expand a small package without bound: a document type is refused.
    auto bomb = package("<w:p/>");
    // Expanded, this is 3 * 10 * 10 = 300 characters, far too little to trip a size limit, so the
    // refusal has to come from the declaration itself.
    bomb[QStringLiteral("word/document.xml")] =
        "<?xml version=\"1.0\"?><!DOCTYPE d [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]>"
        "<w:document><w:body><w:p><w:r><w:t>&b;&b;&b;</w:t></w:r></w:p></w:body></w:document>";
    EXPECT_EQ(refusal([&] { ImportDOCX::convert(bomb, {}); }), "The Word document contains invalid XML.");
}

// Exports carry a document type that names an external DTD, so this reader has to accept one where
// the Word reader refuses it. Entities declared inside it are still refused.
const char *enexHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                       "<!DOCTYPE en-export SYSTEM \"http://xml.evernote.com/pub/evernote-export3.dtd\">";

// Supplies the root element around the notes. Cases that need a missing root start from enexHead
// directly.
QByteArray enex(const QByteArray &notes)
{
    return QByteArray(enexHead) + "<en-export>" + notes + "</en-export>";
}

TEST(ImportENEX, ReadsNotesAndResources)
{
    // Inside CDATA the inner document is plain text to the outer parser, so its own declaration
    // and its &amp; must come out unchanged, while the &amp; in the title is decoded.
    const QByteArray content = "<![CDATA[<?xml version=\"1.0\"?><!DOCTYPE en-note SYSTEM \"x\"><en-note>Hi &amp; bye</en-note>]]>";
    // The tag outside a note is ignored, and a note opened inside another replaces the one begun,
    // so "Dropped" yields nothing. Line breaks and stray characters such as "*" in the base64 data
    // are skipped: "aGVs", a break and "bG8=" decode to "hello".
    const auto notes = ImportENEX::notes(enex(
        "<tag>outside</tag>"
        "<note><title>Dropped</title>"
        "<note><title>A &amp; B</title><content>" + content + "</content><created>20240101T120000Z</created>"
        "<tag>b</tag><tag>a</tag><tag>b</tag>"
        "<resource><data encoding=\"base64\">aGVs\nbG8=\n</data><mime>image/png</mime>"
        "<resource-attributes><file-name>photo.png</file-name></resource-attributes></resource>"
        "<resource><data>*aGk=*</data></resource></note></note>"));
    ASSERT_EQ(notes.size(), 1u);
    const ImportENEX::Note &note = notes[0];
    EXPECT_EQ(note.title, "A & B");
    EXPECT_EQ(note.content, "<?xml version=\"1.0\"?><!DOCTYPE en-note SYSTEM \"x\"><en-note>Hi &amp; bye</en-note>");
    // Tags keep their file order and their duplicates; sorting or merging them is not done at this
    // stage.
    EXPECT_EQ(note.tags, (QStringList{"b", "a", "b"}));
    EXPECT_EQ(note.created, "20240101T120000Z");
    // An absent date is an empty string, and a present one is handed on as written, not parsed.
    EXPECT_EQ(note.updated, "");
    ASSERT_EQ(note.resources.size(), 2u);
    EXPECT_EQ(note.resources[0], (ImportENEX::Resource{"hello", "image/png", "photo.png"}));
    // Without a type the field stays empty, but a missing file name is replaced by "attachment",
    // so a resource has a name to be stored under.
    EXPECT_EQ(note.resources[1], (ImportENEX::Resource{"hi", "", "attachment"}));
}

TEST(ImportENEX, RefusesWhatIsNoExport)
{
    const QString message = QStringLiteral("This is not a valid Evernote ENEX export.");
    const QByteArray bomb = "<?xml version=\"1.0\"?><!DOCTYPE en-export [<!ENTITY a \"aaaaaaaaaaaaaaaa\">"
                            "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">]><en-export><note><title>&b;&b;</title></note></en-export>";
    // In order: no note at all, no export root, a note left open, and data that can't be base64,
    // since one character carries 6 bits and a byte needs 8. The last expands to just 2 * 8 * 16 =
    // 256 characters, so it is the entities that are refused, not their size.
    const QByteArray cases[] = {
        enex(""),
        QByteArray(enexHead) + "<note><title>x</title></note>",
        enex("<note><title>x</title>"),
        enex("<note><resource><data>A</data></resource></note>"),
        bomb,
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(refusal([&] { ImportENEX::notes(cases[i]); }), message) << i;
}

TEST(ImportENEX, BoundsResourceBytes)
{
    // The bounds are those of archives (50 MB each, 250 MB together), scaled down here.
    auto resource = [](int bytes) { return "<resource><data>" + QByteArray(bytes, 'x').toBase64() + "</data></resource>"; };
    // Both bounds are inclusive: two resources of 100 reach the limit of 100 apiece and 200
    // together. Decoded bytes are counted, since 100 bytes take 136 characters in base64 and would
    // otherwise be refused.
    EXPECT_NO_THROW(ImportENEX::notes(enex("<note>" + resource(100) + resource(100) + "</note>"), 100, 200));
    EXPECT_THROW(ImportENEX::notes(enex("<note>" + resource(101) + "</note>"), 100, 200), ImportCSV::Failure);
    // No single resource is too large here, and neither note alone passes 200. The sum 100 + 100 +
    // 1 = 201 does, so the total runs across the notes of the file.
    EXPECT_THROW(ImportENEX::notes(enex("<note>" + resource(100) + "</note><note>" + resource(100) + resource(1) + "</note>"), 100, 200),
                 ImportCSV::Failure);
}

} // namespace
} // namespace ostrel
