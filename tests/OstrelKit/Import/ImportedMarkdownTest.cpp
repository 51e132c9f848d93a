// Markdown files into notes, and the size rules every imported item passes.

#include "OstrelKit/Import/ImportCandidateLimits.h"
#include "OstrelKit/Import/ImportedMarkdown.h"
#include "tests/support/TableTranslator.h"

#include <gtest/gtest.h>

namespace ostrel {
namespace {

using NoteExport::ImportedFile;

TEST(ImportedMarkdown, ReadsTagsAndTitle)
{
    // Tags from the front matter come first, then those in the body, in lower case and without
    // repeats: "Work", 'home', #Work and #plan give work, home, plan. Keys match in any case,
    // "..." closes the block as "---" does, and a plain value splits at spaces and commas. A block
    // that never closes stays in the body, and its `tags` line is not read.
    const struct {
        const char *markdown;
        std::optional<QString> folder;
        ImportedFile expected;
    } cases[] = {
        {"---\ntags: [\"Work\", 'home']\n---\n\n\nBody #Work #plan", std::nullopt, {"Body #Work #plan", {"work", "home", "plan"}}},
        {"---\ntitle: x\nTags:\n  - one\n  - \"#two\"\nother: y\n...\ntext", std::nullopt, {"text", {"one", "two"}}},
        {"---\ntag: a b,c\n---\nx", std::nullopt, {"x", {"a", "b", "c"}}},
        {"---\ntags: a\nno close\n#tag", std::nullopt, {"---\ntags: a\nno close\n#tag", {"tag"}}},
        {"# Heading\n#123 and a#b and x/#c (#paren)\n```\n#fenced\n```", QStringLiteral("work/sub"),
         {"# Heading\n#123 and a#b and x/#c (#paren)\n```\n#fenced\n```", {"paren", "work/sub"}}},
        {"#Dup #dup ##dup", std::nullopt, {"#Dup #dup ##dup", {"dup"}}},
        {"", std::nullopt, {"# Notes\n", {}}},
        {"\n\n![](a.png)", std::nullopt, {"# Notes\n\n\n\n![](a.png)", {}}},
    };
    // In the later rows #123 is no tag because it is all digits, and a#b and x/#c are none because
    // of what stands before the sign; an opening bracket is allowed there. Fenced text is skipped,
    // and the folder is added last. Where the text is empty or only an image, the trimmed title
    // becomes a heading above it, and the original blank lines stay.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.markdown);
        EXPECT_EQ(NoteExport::importedFile(QString::fromUtf8(c.markdown), QStringLiteral(" Notes "), c.folder), c.expected);
    }
}

TEST(ImportedMarkdown, LinksWikiNotes)
{
    // Keys are in lower case and may be a bare name or a path; the values are the ids that go into
    // the links.
    const std::map<QString, QString> targets = {{"plan", "id-1"}, {"projects/goals.md", "id-2"}};
    EXPECT_EQ(NoteExport::noteLinks("See [[Plan]] and [[Plan|the plan]] and [[Missing]]", targets),
              "See [Plan](ostrel://note/id-1) and [the plan](ostrel://note/id-1) and [[Missing]]");
    // Old/folder/plan is not in the map as a whole, so its last piece, plan, is tried and gives
    // id-1. The label keeps the path as it was written. The fenced link is left alone.
    EXPECT_EQ(NoteExport::noteLinks("[[Projects/Goals.md]] [[Old/folder/plan]]\n```\n[[Plan]]\n```", targets),
              "[Projects/Goals.md](ostrel://note/id-2) [Old/folder/plan](ostrel://note/id-1)\n```\n[[Plan]]\n```");
    // Targets and aliases lose spaces and tabs at their ends, and nothing else.
    EXPECT_EQ(NoteExport::noteLinks(QStringLiteral("[[ Plan\t|\tthe plan ]] [[\u00a0Plan]]"), targets),
              QStringLiteral("[the plan](ostrel://note/id-1) [[\u00a0Plan]]"));
    // A target is looked up whole, heading and all: one the map does not hold stays as written.
    EXPECT_EQ(NoteExport::noteLinks("[[Plan#Goals]] [[Plan#^b1|block]] [[Projects/Goals.md#Q1]] [[#Local]] [[Missing#x]]", targets),
              "[[Plan#Goals]] [[Plan#^b1|block]] [[Projects/Goals.md#Q1]] [[#Local]] [[Missing#x]]");
    // With the heading as part of the key, the links left alone above are now found:
    // Old/Goals.md#Q1 falls back to goals.md#q1. It does not work the other way, so plain Plan
    // finds nothing under plan#goals.
    const std::map<QString, QString> headed = {{"plan#goals", "id-1"}, {"goals.md#q1", "id-2"}};
    EXPECT_EQ(NoteExport::noteLinks("[[Plan#Goals|goals]] [[Old/Goals.md#Q1]] [[Plan]]", headed),
              "[goals](ostrel://note/id-1) [Old/Goals.md#Q1](ostrel://note/id-2) [[Plan]]");
}

TEST(ImportedMarkdown, ReadsFrontMatterFields)
{
    // The first `title` wins over the second, and the indented one belongs to `tags`, so it is
    // ignored. Keys are lowered, quotes go, and a colon inside a value survives. `tags` and
    // `empty` have no value on their own line and are left out.
    const std::map<QString, QString> expected = {{"title", "Alpha: plan"}, {"created", "2023-04-05"}, {"date modified", "x"}};
    EXPECT_EQ(NoteExport::frontMatterFields("---\ntitle: \"Alpha: plan\"\ncreated: 2023-04-05\ntags:\n  - a\n  title: nested\n"
                                            "Date Modified: x\ntitle: second\nempty:\n---\nbody"),
              expected);
    EXPECT_TRUE(NoteExport::frontMatterFields("---\ntitle: never closed\nbody").empty());
    EXPECT_TRUE(NoteExport::frontMatterFields("title: no front matter").empty());
}

TEST(ImportedMarkdown, TurnsFoldersIntoTags)
{
    // Letters are lowered and a run of spaces becomes one hyphen, so the two spaces in "Q1  Plans"
    // give q1-plans. The slash between folders stays.
    EXPECT_EQ(NoteExport::pathComponent("Work Notes/Q1  Plans"), QStringLiteral("work-notes/q1-plans"));
    // When nothing usable is left the result is unset, not an empty tag.
    EXPECT_EQ(NoteExport::pathComponent("//!!/..."), std::nullopt);
}

// The warnings are the catalogue's, shown in the person's language.
TEST(ImportCandidateLimits, AppliesTheServiceSizes)
{
    // The English sentences are the lookup keys. The checks below expect the replaced texts, so a
    // warning that skipped translation would fail.
    const test::TableTranslator translations({
        {QByteArray("Title only. The content is too large to copy as one note."), QStringLiteral("title only: translated")},
        {QByteArray("This item is too large to import. Export it as a file and import it separately."), QStringLiteral("too large: translated")},
    });
    // A body of exactly 2,000,000 characters is still kept, and with nothing to warn about the
    // metadata gets no `warnings` key.
    ImportItem item = ImportItem::make("k", "note", "T", QString(2'000'000, QLatin1Char('x')));
    auto c = importCandidateWithSourceStatus(item, {}, false);
    EXPECT_EQ(c.item.body.size(), 2'000'000);
    EXPECT_FALSE(c.item.sourceMetadata.count("warnings"));

    // One more character takes the body over the limit, and it is emptied whole rather than cut.
    // The title is measured in bytes: 1,400 characters of three bytes each make 4,200.
    item.body += QLatin1Char('x');
    item.title = QString(1400, QChar(0x20AC));  // 4,200 UTF-8 bytes
    item.tags = {QString(257, QLatin1Char('t'))};
    c = importCandidateWithSourceStatus(item, {"own"}, false);
    EXPECT_TRUE(c.item.body.isEmpty());
    EXPECT_EQ(c.item.sourceMetadata.at("content_status"), "title_only");
    // The order is fixed: the notice about the body, then the caller's own warnings, then the one
    // about size. The metadata holds the same texts joined by single spaces.
    EXPECT_EQ(c.warnings, (QStringList{"title only: translated", "own", "too large: translated"}));
    EXPECT_EQ(c.item.sourceMetadata.at("warnings"), c.warnings.join(' '));
    EXPECT_TRUE(c.blocked);
    // The caller's blocked flag is kept even when the item itself is within the limits.
    EXPECT_TRUE(importCandidateWithSourceStatus(ImportItem::make("k", "note", "T", ""), {}, true).blocked);
}

} // namespace
} // namespace ostrel

#include "OstrelKit/Import/ImportOriginals.h"
#include "OstrelKit/Base/Paths.h"
#include "OstrelKit/Base/Uuid.h"
#include "tests/support/TempFolder.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>

namespace ostrel {
namespace {

// Each download is a new folder under ImportDownloads, even of the same original.
TEST(ImportOriginals, KeepsEachLocalCopyInAFolderOfItsOwn)
{
    test::TempFolder temp;
    const QString link = QStringLiteral("ostrel-remote://sources/6F9619FF-8B86-D011-B42D-00C04FC964FF/report.docx");
    // With no name given, the file name comes from the end of the link.
    const QString first = ImportOriginals::keepLocalCopy("bytes", std::nullopt, link);
    const QString second = ImportOriginals::keepLocalCopy("bytes", std::nullopt, link);
    const QString downloads = Paths::supportFolder() + QStringLiteral("/ImportDownloads/");
    for (const QString &path : {first, second}) {
        ASSERT_TRUE(path.startsWith(downloads)) << path.toStdString();
        // What follows the downloads folder must be exactly two pieces, a UUID in upper case and
        // the file name.
        const QStringList parts = path.mid(downloads.size()).split(QLatin1Char('/'));
        ASSERT_EQ(parts.size(), 2);
        EXPECT_TRUE(Uuid::parse(parts[0]));
        EXPECT_EQ(parts[0], parts[0].toUpper());
        EXPECT_EQ(parts[1], "report.docx");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), "bytes");
    }
    // Both copies have the same file name, so only the folder keeps the second from overwriting
    // the first.
    EXPECT_NE(QFileInfo(first).path(), QFileInfo(second).path());
}

TEST(ImportOriginals, NamesTheSavedFile)
{
    const QString link = QStringLiteral("ostrel-remote://sources/6F9619FF-8B86-D011-B42D-00C04FC964FF/report.docx");
    // Only the last piece of a given path is used. A name of ".." is passed over for the one in
    // the link, and when the link is empty too the fixed name is used.
    EXPECT_EQ(ImportOriginals::fileName(QStringLiteral("a/b/My report.docx"), link), "My report.docx");
    EXPECT_EQ(ImportOriginals::fileName(QStringLiteral(".."), link), "report.docx");
    EXPECT_EQ(ImportOriginals::fileName(std::nullopt, link), "report.docx");
    EXPECT_EQ(ImportOriginals::fileName(std::nullopt, QString()), "original.bin");
    EXPECT_EQ(ImportOriginals::fileName(QStringLiteral("bad\nname\u0007.txt"), link), "badname.txt");
    // At most 200 user-perceived characters...
    EXPECT_EQ(ImportOriginals::fileName(QString(250, QLatin1Char('n')), link), QString(200, QLatin1Char('n')));
    // ...and at most the file system's 255 bytes, cut within whole characters, extension kept.
    const QString cut = ImportOriginals::fileName(QString(150, QChar(0x20AC)) + QStringLiteral(".docx"), link);
    // 155 characters pass the first limit, but at three bytes each for the 150 the name would take
    // 455 bytes. The extension needs 5, which leaves 250 for the rest: 83 whole characters, 249
    // bytes, and 254 in total.
    EXPECT_EQ(cut, QString(83, QChar(0x20AC)) + QStringLiteral(".docx"));
}

} // namespace
} // namespace ostrel

namespace ostrel {
namespace {

TEST(ImportOriginals, RecognisesOriginalLinks)
{
    const QString id = QStringLiteral("6f1c2a4e-0b7d-4c55-9e2a-1d3b5c7e9f01");
    // The scheme matches in any case and the doubled slash shrinks to one, so the key has a single
    // spelling.
    EXPECT_EQ(ImportOriginals::originalKey("OSTREL-REMOTE://sources/" + id + "//report.v2.pdf"), "sources/" + id + "/report.v2.pdf");
    // Refused are letters outside ASCII, two dots in a row, and a foreign scheme. Unlike the
    // scheme, the word `sources` must be in lower case.
    for (const QString &bad : {"ostrel-remote://sources/" + id + "/r\u00e9sum\u00e9.pdf", "ostrel-remote://sources/" + id + "/a..b.pdf",
                               "ostrel-remote://Sources/" + id + "/a.pdf", "https://sources/" + id + "/a.pdf"})
        EXPECT_FALSE(ImportOriginals::isOriginalLink(bad)) << bad.toStdString();
}

} // namespace
} // namespace ostrel
