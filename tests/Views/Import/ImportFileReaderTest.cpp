/*
 * Runs the file reader on real files in a temporary folder and checks the draft it builds. A test
 * writes its input under one folder, reads the chosen paths, and then looks up candidates by key
 * to compare titles, bodies, tags, dates and warnings. Pictures and kept originals are staged in a
 * second folder, under the draft's id, where some tests open them again. A file that can't be used
 * becomes a blocked candidate with a warning, while a selection refused as a whole throws, and the
 * tests keep these two outcomes apart.
 */
#include "Ostrel/Import/ImportFileReader.h"
#include "OstrelKit/Import/ImportArchive.h"
#include "OstrelKit/Import/ImportCSV.h"
#include "OstrelKit/Import/GuidedImportPlan.h"
#include "OstrelKit/Import/GuidedImportReview.h"
#include "Platform/Imaging/HeifImagePlugin.h"
#include "OstrelKit/Support/FailureReporting.h"
#include "tests/support/TempFolder.h"

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtGui/QImage>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

namespace ostrel {
namespace {

// Staged files lie in a folder named after the draft's id, so a fixed id lets the tests build the
// path of an asset as staging, draft id and asset id.
const QString draftID = QStringLiteral("6f9619ff-8b86-d011-b42d-00c04fc964ff");

// The test framework builds a new fixture for each test, so files and staged assets of one test
// are not seen by another.
class ImportFileReaderTest : public ::testing::Test {
protected:
    // This has to be declared before root and staging: members are initialised in the order of
    // declaration, and both of them call temp.file().
    test::TempFolder temp;
    QString root = temp.file(QStringLiteral("chosen"));
    QString staging = temp.file(QStringLiteral("staging"));

    // Makes missing folders on the way, replaces a file that is already there and returns the full
    // path, which can go straight into read(). The open is checked with EXPECT because a function
    // that returns a value can't use the ASSERT macros.
    QString write(const QString &relative, const QByteArray &bytes)
    {
        const QString path = root + QLatin1Char('/') + relative;
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // A plain red picture whose bytes depend only on its size, so calling this again with the same
    // numbers gives the bytes to compare a stored copy with.
    static QByteArray png(int width, int height)
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::red);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }

    ImportDraft read(const QStringList &paths, bool obsidian = false)
    {
        return ImportFileReader::read(paths, draftID, staging, obsidian);
    }

    // The pointer leads into the draft passed in, so the draft must outlive it. Null means that no
    // candidate has exactly this key, which tests use both as a guard and to show that a file gave
    // no candidate of its own.
    static const ImportCandidate *find(const ImportDraft &draft, const QString &key)
    {
        for (const ImportCandidate &c : draft.candidates) {
            if (c.item.key == key)
                return &c;
        }
        return nullptr;
    }

    // Turns a refusal into its message so that it can be compared in one line. A read that
    // succeeds gives "(read)", which then shows up in the failed comparison; an exception of
    // another type passes through and fails the test.
    QString refusal(const QStringList &paths)
    {
        try {
            read(paths);
        } catch (const ImportCSV::Failure &failure) {
            return failure.message;
        }
        return QStringLiteral("(read)");
    }
};

TEST_F(ImportFileReaderTest, ReadsAFolderOfNotesAttachmentsAndLists)
{
    // Links are resolved from the note's own folder: "../images/a%20b.png" becomes "Vault/images/a
    // b.png" after decoding, while "../../x.png" climbs out of the vault to a file that isn't
    // there. The other links reach the same note in two spellings.
    write("Vault/Notes/Trip.md", "# Trip\n\n![photo](../images/a%20b.png \"t\") [gone](../../x.png) [o](<../Other Note.md>) [[Other Note]] #travel");
    write("Vault/images/a b.png", png(4, 3));
    write("Vault/Other Note.md", "Other body");
    write("Vault/tasks.csv", "type,title,due\ntask,Pay,2026-01-02\n");
    write("Vault/page.html", "<h1>Page</h1><p>x <img src=\"images/a b.png\"></p>");
    write("Vault/.hidden.md", "hidden");
    // The length is given so that the array holds exactly these seven bytes. 0xFF and 0xFE can't
    // occur in UTF-8, which makes the file unreadable as text.
    write("Vault/broken.md", QByteArray("\xff\xfe text", 7));
    QFile::link(root + "/Vault/Other Note.md", root + "/Vault/link.md");
    // The inner archive is just two bytes long. It is still reported as a nested archive and not
    // as a damaged one, while the note beside it is read.
    write("Vault/export.zip", ImportArchive::package({{QStringLiteral("In/Zipped.md"), "zipped"},
                                                      {QStringLiteral("In/inner.zip"), "PK"}}));

    const ImportDraft draft = read({root + "/Vault"});
    EXPECT_EQ(draft.id, draftID);
    EXPECT_EQ(draft.label, "Vault");

    const ImportCandidate *trip = find(draft, "Vault/Notes/Trip.md");
    const ImportCandidate *other = find(draft, "Vault/Other Note.md");
    ASSERT_TRUE(trip && other);
    EXPECT_EQ(trip->item.title, "Trip");
    // The first tag comes from "#travel" in the text, the second from the folders the file lies
    // in, in lower case: "Vault/Notes" gives "vault/notes".
    EXPECT_EQ(trip->item.tags, (QStringList{"travel", "vault/notes"}));
    // The picture's label is its file name, "a b.png", and not the "photo" written in the note.
    EXPECT_TRUE(trip->item.body.contains("![a b.png](ostrel-import://image-"));
    EXPECT_TRUE(trip->item.body.contains("[o](<ostrel://note/" + other->item.id + ">)"));
    EXPECT_TRUE(trip->item.body.contains("[Other Note](ostrel://note/" + other->item.id + ")"));
    EXPECT_EQ(trip->warnings, QStringList{"A local link or attachment could not be found: ../../x.png"});
    EXPECT_FALSE(find(draft, "Vault/images/a b.png"));  // taken as an attachment, no note of its own
    EXPECT_FALSE(find(draft, "Vault/.hidden.md"));
    EXPECT_FALSE(find(draft, "Vault/link.md"));

    const ImportCandidate *page = find(draft, "Vault/page.html");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->item.title, "Page");
    // The page carries a link to its kept original, told apart from ordinary links by the title
    // "ostrel:source".
    EXPECT_TRUE(page->item.body.contains("\"ostrel:source\")"));
    // Rows are counted with the header as row 1, so the first task of the table is row 2.
    EXPECT_TRUE(find(draft, "Vault/tasks.csv#row-2"));
    EXPECT_EQ(find(draft, "Vault/broken.md")->warnings, QStringList{"This file is not UTF-8 text. Save it as UTF-8 and try again."});
    EXPECT_TRUE(find(draft, "Vault/export.zip/In/Zipped.md"));
    EXPECT_EQ(find(draft, "Vault/export.zip/In/inner.zip")->warnings,
              QStringList{"Nested archives aren't imported. Extract this file and choose its folder."});

    // A file's times go as internet date-times in UTC, whatever the local zone.
    for (const auto &[instant, text] : {std::pair{Q_INT64_C(1709251198), "2024-02-29T23:59:58Z"},
                                        std::pair{Q_INT64_C(-86401), "1969-12-30T23:59:59Z"}}) {
        // Both rounds write the same file again and read it by itself, so the date is the one
        // thing that differs between them.
        const QString path = write("Dated.md", "dated");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // The time is set after the content is written, since writing would give the file a new
        // one. The second instant lies before 1970: -86401 seconds is one day and one second
        // before the start of that year, hence 23:59:59 on 30 December 1969.
        ASSERT_TRUE(file.setFileTime(QDateTime::fromSecsSinceEpoch(instant, Qt::UTC), QFileDevice::FileModificationTime));
        file.close();
        const ImportDraft dated = read({path});
        ASSERT_EQ(dated.candidates.size(), 1u);
        EXPECT_EQ(dated.candidates[0].item.sourceMetadata.at("updated"), text);
    }

    // One image record however often it is linked; every staged file lies in the draft's folder.
    EXPECT_EQ(std::count_if(draft.assets.begin(), draft.assets.end(), [](const auto &a) { return a.kind == "image"; }), 1);
    // The staged file is named by the asset's id and not by its file name, so two assets with the
    // same file name do not meet on disk.
    for (const SyncOp::ImportAsset &asset : draft.assets)
        EXPECT_TRUE(QFileInfo::exists(staging + "/" + draftID + "/" + asset.id)) << asset.filename.toStdString();
}

// Names written with combining accents (as some systems' archives and disks spell them) are the
// same names as their composed spelling in a link, and keys order by their composed form.
TEST_F(ImportFileReaderTest, KeysSpelledWithCombiningAccentsMatchComposedLinksAndOrderComposed)
{
    // The bytes CC 81 are the combining accent U+0301 after a plain "e". The link in Notes.md uses
    // %C3%A9 instead, the single character é, so a plain comparison of the two names would fail.
    const QString decomposed = QString::fromUtf8("Re\xCC\x81sume\xCC\x81");  // Résumé, accents apart
    write("Export/" + decomposed + ".png", png(4, 3));
    write("Export/" + decomposed + ".md", "# CV\n");
    write("Export/Rz.md", "# Rz\n");
    write("Export/Notes.md", "# Notes\n\n![cv](R%C3%A9sum%C3%A9.png) [embed](Missing%20\xC3\xA9.png)\n");

    const ImportDraft draft = read({root + "/Export"});
    const ImportCandidate *notes = find(draft, "Export/Notes.md");
    ASSERT_TRUE(notes);
    EXPECT_TRUE(notes->item.body.contains("ostrel-import://image-")) << notes->item.body.toStdString();
    // The warning shows the target as the note has it, with "%20" left undecoded, so that the
    // reader can find it in the text.
    EXPECT_EQ(notes->warnings, QStringList{QString::fromUtf8("A local link or attachment could not be found: Missing%20\xC3\xA9.png")});
    EXPECT_FALSE(find(draft, "Export/" + decomposed + ".png")) << "taken as the note's attachment";
    // Keys keep the spelling they had on disk and only their order goes by the composed form.
    // Compared as they stand, the plain "e" (U+0065) would put the accented name ahead of "Rz".
    QStringList keys;
    for (const ImportCandidate &c : draft.candidates)
        keys << c.item.key;
    // "Rz" before "Résumé": z (U+007A) comes before é (U+00E9).
    EXPECT_EQ(keys, (QStringList{"Export/Notes.md", "Export/Rz.md", "Export/" + decomposed + ".md"}));
}

// The label names the chosen files, cut to 256 characters, never inside a character.
TEST_F(ImportFileReaderTest, TheLabelIsCutToWholeCharacters)
{
    // A hundred names of 7 characters with ", " between them make 898 characters, well over the
    // limit. The cut at 256 falls after 28 full entries of 9 characters (252) and the first four
    // characters of the next, "n028".
    QStringList many;
    for (int i = 0; i < 100; ++i)
        many << write(QStringLiteral("n%1.md").arg(i, 3, 10, QLatin1Char('0')), "x");
    QStringList names;
    for (const QString &path : many)
        names << QFileInfo(path).fileName();
    EXPECT_EQ(read(many).label, names.join(QStringLiteral(", ")).left(256));

    // Three names of faces, 197 characters in all but more than 256 UTF-16 units.
    QString faces;
    // The four bytes are one character outside the basic plane, which takes two UTF-16 units in a
    // QString. Sixty of them are 60 characters but 120 units.
    for (int i = 0; i < 60; ++i)
        faces += QString::fromUtf8("\xF0\x9F\x98\x80");
    // The names have 65, 64 and 64 characters, with separators 197, so nothing may be cut. In
    // UTF-16 units the first two names and both separators take 253, so a cut at 256 units would
    // fall in the middle of a face.
    const QStringList wide{write(QStringLiteral("xx") + faces + QStringLiteral(".md"), "a"),
                           write(faces + QStringLiteral("y.md"), "b"), write(faces + QStringLiteral("z.md"), "c")};
    const QString label = read(wide).label;
    EXPECT_EQ(label, QStringLiteral("xx") + faces + QStringLiteral(".md, ") + faces + QStringLiteral("y.md, ") + faces + QStringLiteral("z.md"));
    // A label ending in a high surrogate would end in half a character.
    EXPECT_FALSE(label.back().isHighSurrogate());
}

// A vault's embeds name pictures kept in its attachment folder; read as a folder or as a ZIP of
// it, each embed becomes the staged picture and the note carries no warning.
TEST_F(ImportFileReaderTest, VaultEmbedsFindTheirAttachments)
{
    const QByteArray orange = png(3, 3);
    // The three embeds are a plain one, one with a width after "|", and one whose picture doesn't
    // exist. The last is left out of the ZIP's copy of the note, which is why no warning is
    // expected there.
    write("Vault/Daily/Plan.md", "# Plan\n\n![[orange.png]] and ![[orange.png|200]] then ![[missing.png]]\n");
    write("Vault/attachments/orange.png", orange);
    const QString zip = write("Vault.zip", ImportArchive::package({{QStringLiteral("Vault/Daily/Plan.md"), "# Plan\n\n![[orange.png]]\n"},
                                                                  {QStringLiteral("Vault/attachments/orange.png"), orange}}));
    for (const auto &[path, key, warnings] :
         {std::tuple{root + "/Vault", QStringLiteral("Vault/Daily/Plan.md"), QStringList{"An Obsidian embed needs review: missing.png"}},
          std::tuple{zip, QStringLiteral("Vault.zip/Vault/Daily/Plan.md"), QStringList{}}}) {
        SCOPED_TRACE(key.toStdString());
        // The second argument reads the files as an Obsidian vault, which also changes the wording
        // of the warning for a picture that can't be found.
        const ImportDraft draft = read({path}, true);
        const ImportCandidate *plan = find(draft, key);
        ASSERT_TRUE(plan);
        EXPECT_EQ(plan->warnings, warnings);
        // The closing brackets are left off so that this covers both forms, with and without the
        // width.
        EXPECT_FALSE(plan->item.body.contains("![[orange.png"));
        EXPECT_TRUE(plan->item.body.contains("![orange.png](ostrel-import://image-"));
        // A picture used by a note becomes its attachment, so no candidate of its own may remain
        // for it.
        EXPECT_EQ(std::count_if(draft.candidates.begin(), draft.candidates.end(),
                                [](const ImportCandidate &c) { return c.item.key.endsWith("orange.png"); }),
                  0);
    }
}

// A vault read as its app shows it, from its folder or a ZIP of it, chosen as plain files: the
// title is the front matter's or the file's name, the front matter's dates stand, embeds find
// pictures kept in another folder, and a link to a heading reaches its note.
TEST_F(ImportFileReaderTest, ReadsAVaultAsItsAppShowsIt)
{
    const QByteArray pic = png(2, 2);
    // One map feeds both the folder and the ZIP, so the two reads below have the same content and
    // can be held to the same expectations.
    const std::map<QString, QByteArray> files = {
        {"Vault/.obsidian/app.json", "{}"},
        {"Vault/Projects/Alpha/Plan.md",
         "---\ntitle: Alpha plan\ncreated: 2023-04-05T10:00:00+02:00\nupdated: 2023-06-07 08:30:00Z\ntags: [work]\n---\n"
         "First sentence of the plan. More.\n\n## Goals\n\n![[pic.png]]\nSee [[Notes#Ideas]] and [[Notes#^b1|block]]."},
        {"Vault/Notes.md", "Plain first line\n\n## Ideas\n"},
        {"Vault/Headed.md", "# Headed\n\ntext"},
        {"Vault/Trip.textbundle/info.json", "{\"version\": 2}"},
        {"Vault/Trip.textbundle/text.md", "Pack the tent."},
        {"Vault/Assets/pic.png", pic},
    };
    for (const auto &[name, bytes] : files)
        write(name, bytes);
    // The ZIP is written beside the vault's folder and not inside it, or reading the folder would
    // take in the ZIP as well.
    const QString zip = write("Vault.zip", ImportArchive::package(files));
    // The keys of a ZIP's entries start with the archive's name, so the prefix is the one
    // difference between the two rounds.
    for (const auto &[path, prefix] : {std::pair{root + "/Vault", QStringLiteral("")}, std::pair{zip, QStringLiteral("Vault.zip/")}}) {
        SCOPED_TRACE(prefix.toStdString());
        // The Obsidian argument stays at its default of false, so the vault has to be recognised
        // from the chosen files themselves.
        const ImportDraft draft = read({path});
        const ImportCandidate *plan = find(draft, prefix + "Vault/Projects/Alpha/Plan.md");
        const ImportCandidate *notes = find(draft, prefix + "Vault/Notes.md");
        const ImportCandidate *headed = find(draft, prefix + "Vault/Headed.md");
        ASSERT_TRUE(plan && notes && headed);
        EXPECT_EQ(plan->item.title, "Alpha plan");
        // The front matter is gone from the body, and its title heads the text instead of the file
        // name "Plan". The embed has found its picture in "Vault/Assets", which is neither the
        // note's folder nor a parent of it.
        EXPECT_TRUE(plan->item.body.startsWith("# Alpha plan\n\nFirst sentence of the plan. More.\n\n## Goals\n\n![pic.png](ostrel-import://image-"))
            << plan->item.body.toStdString();
        // Dates are turned into UTC: 10:00 at +02:00 is 08:00Z. The second date has a space in
        // place of the "T" and is read just the same.
        EXPECT_EQ(plan->item.sourceMetadata.at("created"), "2023-04-05T08:00:00Z");
        EXPECT_EQ(plan->item.sourceMetadata.at("updated"), "2023-06-07T08:30:00Z");
        // Both links go to the note as a whole, without the heading or block. The text is the
        // target as written when there is no label, and the label after "|" when there is one.
        EXPECT_TRUE(plan->item.body.contains("See [Notes#Ideas](ostrel://note/" + notes->item.id + ") and [block](ostrel://note/" +
                                             notes->item.id + ")"));
        EXPECT_TRUE(plan->warnings.isEmpty()) << plan->warnings.join(' ').toStdString();
        EXPECT_EQ(notes->item.title, "Notes");
        // The heading "Ideas" comes after a line of text and so does not count as the opening one;
        // the file's name is put on top as the title.
        EXPECT_EQ(notes->item.body, "# Notes\n\nPlain first line\n\n## Ideas\n");
        EXPECT_EQ(headed->item.body, "# Headed\n\ntext");
        const ImportCandidate *trip = find(draft, prefix + "Vault/Trip.textbundle/text.md");
        ASSERT_TRUE(trip);
        // The title is taken from the bundle's folder, "Trip.textbundle", since the file inside
        // has the generic name "text.md".
        EXPECT_EQ(trip->item.body, "# Trip\n\nPack the tent.");
        // The picture is the note's, and the vault's settings are no notes.
        for (const ImportCandidate &c : draft.candidates) {
            EXPECT_FALSE(c.item.key.endsWith("pic.png"));
            EXPECT_FALSE(c.item.key.contains(".obsidian"));
        }
    }
}

// A Markdown file's title heads its body, where the notes take their titles from, unless the body
// opens with a heading of its own, written with "#" or underlined: then that heading is the title,
// and the preview shows it once.
TEST_F(ImportFileReaderTest, AMarkdownBodyOpeningWithAHeadingKeepsItAsItsTitle)
{
    // In the first three cases the title differs from the file name, so it can only come from the
    // heading. "draft-2.md" has "---" as an underline on its second line, which must not be taken
    // for front matter, while "Front.md" has it on the first line and loses that block.
    const struct {
        const char *name, *text, *title, *body, *preview;
    } cases[] = {
        {"draft-1.md", "Launch plan\n===========\n\nSteps first.\n", "Launch plan", "Launch plan\n===========\n\nSteps first.\n", "Steps first."},
        {"draft-2.md", "Budget\n---\n\nNumbers.", "Budget", "Budget\n---\n\nNumbers.", "Numbers."},
        {"draft-3.md", "\n## Trip\n\nPack.", "Trip", "\n## Trip\n\nPack.", "Pack."},
        {"Groceries.md", "Oat milk\nEggs\n", "Groceries", "# Groceries\n\nOat milk\nEggs\n", "Oat milk\nEggs"},
        {"Front.md", "---\ntitle: Plan\n---\nPlan\n====\nBody line\n", "Plan", "Plan\n====\nBody line\n", "Body line"},
        {"Empty.md", "\n\n", "Empty", "# Empty\n", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromLatin1(c.name);
        // The file is read by itself, so its key is the bare file name without the "titles"
        // folder.
        const ImportDraft draft = read({write("titles/" + name, c.text)});
        const ImportCandidate *found = find(draft, name);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->item.title, QString::fromLatin1(c.title));
        EXPECT_EQ(found->item.body, QString::fromUtf8(c.body));
        // The preview leaves out the heading that serves as title, whether it was in the file or
        // put there by the reader. For "Empty.md" nothing remains.
        EXPECT_EQ(GuidedImportFocusSummary::previewTextOf(found->item), QString::fromUtf8(c.preview));
    }
}

// Text files saved with Windows (or old Mac) line ends read as the same files with plain ones: a
// carriage return is never a title, and front matter and an opening heading are still seen.
TEST_F(ImportFileReaderTest, ReadsTextFilesWithOtherLineEndsAsTheirPlainSelves)
{
    // The texts use plain line ends, and the variants are made from them below, so both copies
    // differ in nothing else.
    const struct {
        const char *name;
        const char *plain;
        const char *title;
    } cases[] = {
        {"Kickoff.md", "\n# Kickoff meeting\n\nAgenda.\n", "Kickoff meeting"},
        {"Front.md", "---\ntitle: Plan\n---\nBody line\n", "Plan"},
        {"Plain.md", "First line\nSecond\n", "Plain"},
        {"Old.txt", "Old title\nNext line\n", "Old title"},
    };
    for (const auto &c : cases) {
        // ending[1] tells the two apart: for "\r\n" it is the line feed, for "\r" it is the
        // terminating zero and so false.
        for (const char *ending : {"\r\n", "\r"}) {
            SCOPED_TRACE(std::string(c.name) + (ending[1] ? " CRLF" : " CR"));
            QByteArray other(c.plain);
            other.replace("\n", ending);
            const QString name = QString::fromLatin1(c.name);
            // The copies lie in separate folders under the same file name. "Plain.md" takes its
            // title from that name, so renaming a copy would change the result for a reason other
            // than its line ends.
            const ImportDraft plainDraft = read({write("plain/" + name, c.plain)});
            const ImportDraft otherDraft = read({write(QString::fromLatin1(ending[1] ? "crlf/" : "cr/") + name, other)});
            const ImportCandidate *plain = find(plainDraft, name);
            const ImportCandidate *found = find(otherDraft, name);
            ASSERT_TRUE(plain && found);
            EXPECT_EQ(plain->item.title, QString::fromLatin1(c.title));
            // Title and body are compared with those of the plain copy, so a carriage return left
            // anywhere in either would show here.
            EXPECT_EQ(found->item.title, plain->item.title);
            EXPECT_EQ(found->item.body, plain->item.body);
        }
    }
}

// An export with a stray "<" and page text that looks like Markdown, and the export's dates; its
// title heads the body, where the note's title is read from.
TEST_F(ImportFileReaderTest, ReadsEvernoteTextAsTextWithItsDates)
{
    // The first line holds a "<" that opens no tag, and the second has brackets and stars that
    // would turn into a link and emphasis if they were copied as they are.
    const QString path = write("Export.enex",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><en-export><note><title>Book notes: Deep Work</title><content><![CDATA["
        "<en-note><div>one < two and more</div><div>[x](https://evil.example) *stars*</div></en-note>]]></content>"
        "<created>20200102T030405Z</created><updated>20210607T080910Z</updated></note></en-export>");
    const ImportDraft draft = read({path});
    ASSERT_EQ(draft.candidates.size(), 1u);
    const ImportItem &item = draft.candidates[0].item;
    EXPECT_EQ(item.title, "Book notes: Deep Work");
    // The "<" comes out as an entity, the brackets and stars with backslashes, and the two blocks
    // as separate paragraphs. Without the backslashes the text of the page would become an active
    // link.
    EXPECT_EQ(item.body, "# Book notes: Deep Work\n\none &lt; two and more\n\n\\[x\\](https://evil.example) \\*stars\\*");
    // The dates as the export writes them.
    EXPECT_EQ(item.sourceMetadata.at("created"), "20200102T030405Z");
    EXPECT_EQ(item.sourceMetadata.at("updated"), "20210607T080910Z");
}

// A notebook exported as the desktop app writes it: a table and a numbered list keep their form,
// and a file chosen by itself gives no folder, so each note is grouped by its first tag (the
// file's name is no folder of the notes).
TEST_F(ImportFileReaderTest, EvernoteNotebookExportGroupsByTagsAndKeepsTablesAndNumbers)
{
    // The first note has two tags, a list and a table; the second has one tag and no updated
    // element. The file lies in a folder "Evernote", which must not become the notes' folder
    // either.
    const QString path = write("Evernote/Work Projects.enex",
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
        "<!DOCTYPE en-export SYSTEM \"http://xml.evernote.com/pub/evernote-export4.dtd\">\n"
        "<en-export export-date=\"20240301T101500Z\" application=\"Evernote\" version=\"10.80.2\">\n"
        "  <note>\n    <title>Launch plan</title>\n    <created>20240210T090000Z</created>\n"
        "    <updated>20240211T093000Z</updated>\n    <tag>marketing</tag>\n    <tag>q2</tag>\n"
        "    <note-attributes>\n      <author>Ana</author>\n    </note-attributes>\n"
        "    <content>\n      <![CDATA[<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>"
        "<!DOCTYPE en-note SYSTEM \"http://xml.evernote.com/pub/enml2.dtd\"><en-note><div>Steps:</div>"
        "<ol><li><div>Draft the brief</div></li><li><div>Book the venue</div></li></ol>"
        "<table style=\"border-collapse: collapse;\"><colgroup><col/><col/></colgroup><tbody>"
        "<tr><td><div>Task</div></td><td><div>Owner</div></td></tr>"
        "<tr><td><div>Press kit</div></td><td><div>Ana</div></td></tr></tbody></table></en-note>]]>\n"
        "    </content>\n  </note>\n"
        "  <note>\n    <title>Budget</title>\n    <created>20240212T090000Z</created>\n    <tag>finance</tag>\n"
        "    <content><![CDATA[<en-note><div>Total 1200</div></en-note>]]></content>\n  </note>\n</en-export>\n");
    const ImportDraft draft = read({path});
    ASSERT_EQ(draft.candidates.size(), 2u);
    // List items become numbered paragraphs, and the first row of the table becomes the header
    // that a Markdown table needs.
    EXPECT_EQ(draft.candidates[0].item.body,
              "# Launch plan\n\nSteps:\n\n1. Draft the brief\n\n2. Book the venue\n\n"
              "| Task | Owner |\n| --- | --- |\n| Press kit | Ana |");
    EXPECT_EQ(draft.candidates[0].item.tags, (QStringList{"marketing", "q2"}));
    EXPECT_EQ(draft.candidates[1].item.sourceMetadata.at("created"), "20240212T090000Z");
    // The entry is there with an empty value; at() would throw if the key were missing altogether.
    EXPECT_EQ(draft.candidates[1].item.sourceMetadata.at("updated"), "") << "a note without the element";
    for (const ImportCandidate &c : draft.candidates) {
        // With neither a folder nor a category recorded, the plan built below has the tags left to
        // group by.
        EXPECT_FALSE(c.item.sourceMetadata.contains("folder")) << c.item.title.toStdString();
        EXPECT_FALSE(c.item.sourceMetadata.contains("category")) << c.item.title.toStdString();
    }
    const GuidedImportPlan plan = GuidedImportPlan::make(GuidedImportSource::evernote, draft, true);
    // The first note has the tags "marketing" and "q2" and goes under the first alone, so two
    // groups come out and not three. The titles are sorted because their order is not what this
    // test is about.
    QStringList titles;
    for (const GuidedImportPlan::Group &group : plan.groups)
        titles << group.title;
    titles.sort();
    EXPECT_EQ(titles, (QStringList{"finance", "marketing"}));
}

// A Bear export holding a note and its copy: the copy is marked and starts unchosen; a note of
// the same title with other text, and the original, do not.
TEST_F(ImportFileReaderTest, ACopyInsideOneExportIsMarkedAsTheSameNote)
{
    // The same bytes go into the archive twice under different names. The note in "Old" shares the
    // title but not the text, so a comparison by title alone would mark it wrongly.
    const QByteArray groceries = "# Groceries\n\n- [ ] oat milk\n- [ ] eggs\n\n#shopping\n";
    const QString zip = write("Bear Export.zip", ImportArchive::package({{QStringLiteral("Groceries copy.md"), groceries},
                                                                          {QStringLiteral("Groceries.md"), groceries},
                                                                          {QStringLiteral("Old/Groceries.md"), "# Groceries\n\n- [x] bread\n"},
                                                                          {QStringLiteral("Packing.md"), "# Packing\n\n- passport\n"}}));
    const ImportDraft draft = read({zip});
    const ImportCandidate *copy = find(draft, "Bear Export.zip/Groceries copy.md");
    const ImportCandidate *original = find(draft, "Bear Export.zip/Groceries.md");
    ASSERT_TRUE(copy && original);
    // "Groceries copy.md" sorts before "Groceries.md", since a space comes before a full stop.
    // Simply marking the later of two equal notes would therefore pick the original.
    EXPECT_EQ(copy->warnings, QStringList{"Same note as “Groceries.md” in this import. Choose it to bring in both."});
    EXPECT_FALSE(draft.selected.contains(copy->item.id));
    // Unchosen is not blocked: the user can still choose the copy, as the warning says.
    EXPECT_FALSE(copy->blocked);
    for (const char *key : {"Bear Export.zip/Groceries.md", "Bear Export.zip/Old/Groceries.md", "Bear Export.zip/Packing.md"}) {
        SCOPED_TRACE(key);
        ASSERT_TRUE(find(draft, key));
        EXPECT_TRUE(find(draft, key)->warnings.isEmpty());
        EXPECT_TRUE(draft.selected.contains(find(draft, key)->item.id));
    }
}

// A refused file is offered as a blocked entry but is not named as what the import brings in.
TEST_F(ImportFileReaderTest, TheLabelLeavesOutFilesThatWereRefused)
{
    // The header "name,notes" has neither the type nor the title column that the accepted table
    // below starts with, so the table is refused while the other two files are read.
    const QString refused = write("Refused.csv", "name,notes\nx,y\n");
    const QString notes = write("Notes.md", "# Notes");
    const QString tasks = write("Tasks.csv", "type,title\ntask,Pay\n");
    const ImportDraft draft = read({refused, notes, tasks});
    EXPECT_EQ(draft.label, "Notes.md, Tasks.csv");
    ASSERT_TRUE(find(draft, "Refused.csv"));
    EXPECT_TRUE(find(draft, "Refused.csv")->blocked);
    // When the refused file is the only one there is nothing else to name, so the label falls back
    // to it and does not stay empty.
    EXPECT_EQ(read({refused}).label, "Refused.csv");
}

// A page chosen by itself shows the pictures saved beside it, and nothing from outside its folder.
TEST_F(ImportFileReaderTest, AChosenPageTakesThePicturesBesideIt)
{
    // Of the six pictures the first two can be taken. The others lead out of the folder, through a
    // symbolic link, to a file that is no picture, and to the network.
    write("Site/page.html", "<h1>Page</h1><img src=\"pic.png\"><img src=\"sub/b%20c.png\"><img src=\"../secret.png\">"
                            "<img src=\"link.png\"><img src=\"notes.txt\"><img src=\"https://x.example/r.png\">");
    write("Site/pic.png", png(2, 2));
    write("Site/sub/b c.png", png(3, 2));
    write("Site/notes.txt", "text");
    write("secret.png", png(2, 2));
    // The link lies inside the page's folder, but its target does not. Going by the path alone
    // would let the file outside in.
    QFile::link(root + "/secret.png", root + "/Site/link.png");
    const ImportDraft draft = read({root + "/Site/page.html"});
    ASSERT_EQ(draft.candidates.size(), 1u);
    const ImportCandidate &page = draft.candidates[0];
    EXPECT_EQ(page.item.body.count("](ostrel-import://image-"), 2) << page.item.body.toStdString();
    EXPECT_TRUE(page.item.body.contains("![pic.png]("));
    EXPECT_TRUE(page.item.body.contains("![b c.png]("));
    // Four pictures are left out, but the page carries one warning for them together.
    EXPECT_EQ(page.warnings, QStringList{"Some images are missing or remote. They were not downloaded."});
    EXPECT_EQ(std::count_if(draft.assets.begin(), draft.assets.end(), [](const auto &a) { return a.kind == "image"; }), 2);
}

// Rich text is turned into Markdown with bold kept as "**" and \par as a break between paragraphs.
// As not every format can survive this, the original is staged as well and linked at the end of
// the body.
TEST_F(ImportFileReaderTest, ReadsRichTextWithItsOriginalKept)
{
    // A raw string keeps the backslashes of the RTF codes as they are.
    const QString path = write(QStringLiteral("Letter.rtf"), R"rtf({\rtf1\ansi{\fonttbl{\f0 Helvetica;}}\f0 {\b Dear} team,\par see you})rtf");
    const ImportDraft draft = read({path});
    ASSERT_EQ(draft.candidates.size(), 1u);
    const ImportCandidate &c = draft.candidates[0];
    EXPECT_FALSE(c.blocked);
    EXPECT_EQ(c.warnings, QStringList{"Check rich text formatting. The original file is kept."});
    EXPECT_TRUE(c.item.body.startsWith(QStringLiteral("**Dear** team,\n\nsee you\n\n"))) << c.item.body.toStdString();
    ASSERT_EQ(draft.assets.size(), 1u);
    EXPECT_EQ(draft.assets[0].mime, "application/rtf");
    EXPECT_TRUE(c.item.body.contains(draft.assets[0].placeholderLink()));
}

// A package is a folder: TXT.rtf (else any RTF inside) with its pictures beside it; the whole
// folder is kept as a ZIP.
TEST_F(ImportFileReaderTest, ReadsRichTextPackagesWithTheirAttachments)
{
    // The picture is named inside the text by \NeXTGraphic, so its place between the paragraphs is
    // known and is checked below. The other two packages have no "TXT.rtf": one holds another RTF
    // file, the other none.
    write("Offer.rtfd/TXT.rtf", R"rtf({\rtf1\ansi{\fonttbl{\f0 Helvetica;}}\f0 {\b Offer} letter\par {{\NeXTGraphic photo.png \width640}}\par end})rtf");
    write("Offer.rtfd/photo.png", png(4, 3));
    write("Other.rtfd/Letter.rtf", R"rtf({\rtf1\ansi Second letter})rtf");
    write("Empty.rtfd/notes.txt", "no document here");
    const ImportDraft draft = read({root + "/Offer.rtfd", root + "/Other.rtfd", root + "/Empty.rtfd"});
    // One candidate per package: the files inside a package are not offered separately.
    ASSERT_EQ(draft.candidates.size(), 3u);

    const ImportCandidate *offer = find(draft, "Offer.rtfd");
    ASSERT_TRUE(offer);
    EXPECT_FALSE(offer->blocked);
    // The title is the first line of the text without the bold marks that the body has.
    EXPECT_EQ(offer->item.title, "Offer letter");
    EXPECT_EQ(offer->warnings, QStringList{"Check rich text formatting and attachments. The original package is kept as a ZIP."});
    const auto image = std::find_if(draft.assets.begin(), draft.assets.end(), [](const auto &a) { return a.kind == "image"; });
    const auto zip = std::find_if(draft.assets.begin(), draft.assets.end(), [](const auto &a) { return a.filename == "Offer.rtfd.zip"; });
    ASSERT_NE(image, draft.assets.end());
    ASSERT_NE(zip, draft.assets.end());
    EXPECT_EQ(zip->mime, "application/zip");
    const QString body = offer->item.body;
    // The id in the link is compared with that of the staged image, so the body points to a record
    // that exists. The blank lines show the picture as a paragraph of its own.
    EXPECT_TRUE(body.startsWith("**Offer** letter\n\n![photo.png](ostrel-import://image-" + image->id + ")\n\nend\n\n")) << body.toStdString();
    EXPECT_TRUE(body.endsWith("[Offer.rtfd.zip](" + zip->placeholderLink() + " \"ostrel:source\")")) << body.toStdString();
    // The kept ZIP holds the package's files under their paths inside it.
    QFile staged(staging + "/" + draftID + "/" + zip->id);
    ASSERT_TRUE(staged.open(QIODevice::ReadOnly));
    const auto entries = ImportArchive::entries(staged.readAll());
    // The two entries are "TXT.rtf" and "photo.png", without the package's folder in front of
    // their names.
    EXPECT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries.at("photo.png"), png(4, 3));
    // The package's picture is no note of its own.
    EXPECT_FALSE(find(draft, "Offer.rtfd/photo.png"));

    // With no "TXT.rtf" in the package, the one other RTF file, "Letter.rtf", supplies the text.
    EXPECT_TRUE(find(draft, "Other.rtfd")->item.body.startsWith("Second letter\n\n"));
    EXPECT_TRUE(find(draft, "Empty.rtfd")->blocked);
    EXPECT_EQ(find(draft, "Empty.rtfd")->warnings, QStringList{"This rich text package has no document."});
}

// Pictures of a package that cannot be staged are each reported as they fail; the walk goes on and
// the last failure then fails the note, which is reported too.
TEST_F(ImportFileReaderTest, EachRichTextAttachmentThatFailsIsReported)
{
    // Both pictures exist but hold plain text. Two of them are needed to show that the first
    // failure does not end the walk through the document.
    write("Broken.rtfd/TXT.rtf",
          R"rtf({\rtf1\ansi one {{\NeXTGraphic a.png \width64}} two {{\NeXTGraphic b.png \width64}} three})rtf");
    write("Broken.rtfd/a.png", "not a picture");
    write("Broken.rtfd/b.png", "not one either");
    // The vector is static so that the observer, a lambda without captures, can reach it. It then
    // outlives the test, which is why it is cleared before use.
    static std::vector<FailureOperation> reports;
    reports.clear();
    FailureScope::shared().update(11, true);
    FailureScope::setDeliveryObserverForTesting([](FailureOperation operation, const FailureDetails &, const QString &) {
        reports.push_back(operation);
    });
    const ImportDraft draft = read({root + "/Broken.rtfd"});
    // The observer and the scope are shared by the whole process, so both are put back right after
    // the read, ahead of the checks, where a failed ASSERT would leave the test early.
    FailureScope::setDeliveryObserverForTesting({});
    FailureScope::shared().update(0, false);
    const ImportCandidate *broken = find(draft, "Broken.rtfd");
    ASSERT_TRUE(broken);
    EXPECT_TRUE(broken->blocked);
    // Three reports are expected: one for "a.png", one for "b.png" and one for the note, which
    // fails with the last of them.
    EXPECT_EQ(reports, std::vector<FailureOperation>(3, FailureOperation::importRead));
}

// HEIC photos are converted to JPEG no longer than 2,048 pixels, and the photo itself is kept.
TEST_F(ImportFileReaderTest, ConvertsHeicPhotosToJpeg)
{
    // The plugin gives Qt its HEIC decoder and must be in place before the photo is read.
    HeifImagePlugin::install();
    QFile fixture(QStringLiteral(OSTREL_FIXTURES_DIR "/images/flat-6000x4000.heic"));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    const ImportDraft draft = read({write("Photo.heic", fixture.readAll())});
    ASSERT_EQ(draft.candidates.size(), 1u);
    EXPECT_FALSE(draft.candidates[0].blocked) << draft.candidates[0].warnings.join(' ').toStdString();
    // The converted picture comes first and the photo as it was second. The checks by position
    // below rely on that order.
    ASSERT_EQ(draft.assets.size(), 2u);
    EXPECT_EQ(draft.assets[0].kind, "image");
    EXPECT_EQ(draft.assets[0].mime, "image/jpeg");
    EXPECT_EQ(draft.assets[1].kind, "source");
    EXPECT_EQ(draft.assets[1].mime, "image/heic");
    const QImage jpeg(staging + "/" + draftID + "/" + draft.assets[0].id, "JPEG");
    // The photo measures 6000 by 4000. The longer side is brought down to 2048, and the shorter
    // follows as 4000 × 2048 / 6000 = 1365.3, which gives 1365.
    EXPECT_EQ(jpeg.size(), QSize(2048, 1365));
}

// One bad file must not spoil the rest of the selection: the archive and the picture become
// blocked entries with their reason, while the note beside them is read and chosen.
TEST_F(ImportFileReaderTest, TurnsBadFilesIntoBlockedEntries)
{
    // The archive is packed under a harmless name and the name is then overwritten in the bytes.
    // The replacement changes each place where the name occurs, so the archive's directory and its
    // entry still agree.
    QByteArray unsafe = ImportArchive::package({{QStringLiteral("aa/escape.md"), "x"}});
    unsafe.replace("aa/escape.md", "../escape.md");  // same length: the archive stays readable
    // The picture is a single pixel high, so it has far fewer pixels than the photo accepted in
    // the test above. It is the length of its side that is refused.
    const QStringList paths = {write("unsafe.zip", unsafe), write("wide.png", png(40'001, 1)), write("ok.md", "fine")};
    const ImportDraft draft = read(paths);
    EXPECT_EQ(find(draft, "unsafe.zip")->warnings, QStringList{"This archive contains unsafe or conflicting paths."});
    EXPECT_EQ(find(draft, "wide.png")->warnings, QStringList{"This image is too large to import safely."});
    EXPECT_TRUE(find(draft, "unsafe.zip")->blocked);
    EXPECT_TRUE(find(draft, "ok.md"));
    EXPECT_EQ(draft.selected.size(), 1);
    // These are checked as the places where "../escape.md" would land if it were followed from the
    // chosen folder or the staging folder, or written without its dots.
    EXPECT_FALSE(QFileInfo::exists(temp.path() + "/escape.md"));
    EXPECT_FALSE(QFileInfo::exists(root + "/escape.md"));
}

// These cases concern the selection as a whole: read() throws and no draft comes back, in contrast
// to the blocked entries of the test above.
TEST_F(ImportFileReaderTest, RefusesTheSelection)
{
    const QString note = write("a/Notes.md", "a");
    QFile::link(note, root + "/chosen-link.md");
    EXPECT_EQ(refusal({root + "/chosen-link.md"}), "Choose the original file instead of a symbolic link.");
    // Files chosen one by one are keyed by their bare name, so "a/Notes.md" and "b/Notes.md" would
    // both be "Notes.md" and could not be told apart.
    EXPECT_EQ(refusal({note, write("b/Notes.md", "b")}), "Two selected files have the same path. Import their folders separately.");
    // 52,428,801 bytes is 50 × 1024 × 1024 plus one, so the file is a single byte over the limit
    // for one file.
    EXPECT_EQ(refusal({write("big.md", QByteArray(52'428'801, 'x'))}), "Choose up to 250 MB, with no file larger than 50 MB.");
    EXPECT_EQ(refusal({write("other.bin", "x")}), "No supported notes or tasks were found in these files.");
    // An empty selection gives the same message as one with no supported file in it.
    EXPECT_EQ(refusal({}), "No supported notes or tasks were found in these files.");
    // A chosen file that cannot be read ends the read with the system's reason, not a partial import.
    EXPECT_EQ(refusal({write("ok.md", "fine"), root + "/gone.md"}), QString::fromLocal8Bit(std::strerror(ENOENT)));
}

// Calls makeAsset() directly, without a file to read. It returns the Markdown link for the body
// and adds the asset's record to the vector passed in, so the test can check both the text and the
// list.
TEST_F(ImportFileReaderTest, StagesAssetsByKind)
{
    std::vector<SyncOp::ImportAsset> assets;
    using ImportFileReader::AssetMode;
    const QByteArray image = png(4, 3);
    const QString first = ImportFileReader::makeAsset(image, "[draft]\nplan.png", std::nullopt, AssetMode::embed, draftID, staging, assets);
    // The same bytes under the same name give the same link and add no second record, which is why
    // two assets are counted below after three calls.
    const QString second = ImportFileReader::makeAsset(image, "[draft]\nplan.png", std::nullopt, AssetMode::embed, draftID, staging, assets);
    EXPECT_EQ(first, second);
    // The name's brackets are dropped and its line break becomes a space, as either could break
    // the Markdown link whose label it becomes.
    EXPECT_TRUE(first.startsWith("![draft plan.png](ostrel-import://image-"));
    // In source mode the content is kept without being shown, so plain text is accepted. The link
    // gets the title that marks a kept original.
    const QString text = ImportFileReader::makeAsset("plain", "notes.txt", std::nullopt, AssetMode::source, draftID, staging, assets);
    EXPECT_TRUE(text.endsWith(" \"ostrel:source\")"));
    ASSERT_EQ(assets.size(), 2u);
    EXPECT_EQ(assets[0].mime, "image/png");
    EXPECT_EQ(assets[1].mime, "application/octet-stream");
    // The bytes start like a PDF, but the rest is no document. To be embedded, a file has to be
    // readable, so a right beginning and a matching name are not enough.
    EXPECT_THROW(ImportFileReader::makeAsset("%PDF-1.4 broken", "x.pdf", std::nullopt, AssetMode::embed, draftID, staging, assets),
                 ImportCSV::Failure);
    // The same goes for pictures: the name ends in ".png", but the content can't be read as an
    // image, so the call throws.
    EXPECT_THROW(ImportFileReader::makeAsset("not an image", "x.png", std::nullopt, AssetMode::embed, draftID, staging, assets),
                 ImportCSV::Failure);
}

} // namespace
} // namespace ostrel
