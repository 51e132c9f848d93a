// Hostile and broken files read beside a sound note: each bad file becomes one blocked entry with
// its message, the note stays in the draft, and nothing is written outside the staging folder.

#include "Ostrel/Import/ImportFileReader.h"
#include "OstrelKit/Import/ImportArchive.h"
#include "OstrelKit/Import/ImportCSV.h"
#include "tests/OstrelKit/Import/RawZip.h"
#include "tests/support/TempFolder.h"

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtGui/QImage>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include <unistd.h>

namespace ostrel {
namespace import_bad_input {

// The reader puts what it stages in a folder of this name below the staging folder; the check on
// stray files builds its path from it.
const QString draft = QStringLiteral("0b3c1f7e-2a4d-4e5f-8a9b-1c2d3e4f5a6b");

// A one-page PDF; with `encrypt` it carries a standard security handler whose user key matches no
// password, so it opens only with one.
QByteArray pdf(bool encrypt)
{
    // Objects are numbered from 1 by their place here: catalog, pages, page, and the security
    // handler as 4 when it is added. The references such as 2 0 R and 4 0 R depend on that order.
    QList<QByteArray> objects = {"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Kids[3 0 R]/Count 1>>",
                                 "<</Type/Page/Parent 2 0 R/MediaBox[0 0 10 10]>>"};
    const QByteArray key = QByteArray(32, '\x5a').toHex();
    if (encrypt)
        objects.append("<</Filter/Standard/V 1/R 2/O<" + key + ">/U<" + QByteArray(32, '\x13').toHex() + ">/P -4>>");
    QByteArray out = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        // Noted before the object is written, since the cross-reference table lists the byte at
        // which each object starts.
        offsets.append(out.size());
        out += QByteArray::number(i + 1) + " 0 obj" + objects[i] + "endobj\n";
    }
    const qsizetype xref = out.size();
    // The table has one entry more than there are objects, for the free object 0: 4 without
    // encryption and 5 with it. Entries have a fixed length of 20 bytes, which is why offsets are
    // padded to ten digits and a space precedes the newline.
    out += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype offset : offsets)
        out += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer<</Size " + QByteArray::number(objects.size() + 1) + "/Root 1 0 R";
    if (encrypt)
        out += "/Encrypt 4 0 R";
    out += "/ID[<" + key.left(32) + "><" + key.left(32) + ">]>>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

QByteArray widePng()
{
    // Just 40,001 pixels in all, so it is the length of one side that makes this image too large,
    // not its area or its file size.
    QImage image(40'001, 1, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QStringList filesUnder(const QString &folder)
{
    QStringList files;
    // Hidden and system entries are included so that a dot file or a dangling link left by the
    // reader would be listed too. A folder that doesn't exist gives an empty list.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(it.next());
    files.sort();
    return files;
}

TEST(ImportBadInput, EachBadFileIsBlockedWithItsMessage)
{
    using test::RawZip;
    const QString unsafe = QStringLiteral("This archive contains unsafe or conflicting paths.");
    struct Case {
        const char *name;
        // A function rather than the bytes, so that a case's file is built when its turn comes.
        std::function<QByteArray()> bytes;
        QString message;
    };
    // In rows.csv the header has two columns and the record three; the header counts as row 1,
    // hence row 2 in the message. The order of the cases doesn't matter, as each gets a folder of
    // its own.
    const Case cases[] = {
        {"escape.zip", [] { return RawZip().file("notes/../../escape.md", "x").bytes(); }, unsafe},
        {"absolute.zip", [] { return RawZip().file("/tmp/escape.md", "x").bytes(); }, unsafe},
        {"link.zip", [] { return RawZip().symlink("link.md", "/etc/passwd").bytes(); }, unsafe},
        {"many.zip", [] {
             RawZip zip;
             // The files are empty, so their number alone can be the reason for the refusal.
             for (int i = 0; i < 5001; ++i)
                 zip.file(QStringLiteral("n/%1.md").arg(i), "");
             return zip.bytes();
         }, QStringLiteral("This archive has too many files.")},
        {"crc.zip", [] {
             RawZip zip;
             zip.file("a.md", "hello");
             // Flips one bit of the recorded checksum and leaves the content as it was, so the two
             // no longer agree.
             zip.entries.back().crc ^= 1;
             return zip.bytes();
         }, QStringLiteral("A file in this archive failed its integrity check.")},
        {"bomb.enex", [] {
             // a is 16 characters, b is 16 of those (256) and c is 16 of those (4,096), so a title
             // of four c would expand to 16,384 characters from a file of a few hundred bytes.
             return QByteArray("<?xml version=\"1.0\"?><!DOCTYPE en-export [<!ENTITY a \"aaaaaaaaaaaaaaaa\">"
                               "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
                               "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]>"
                               "<en-export><note><title>&c;&c;&c;&c;</title></note></en-export>");
         }, QStringLiteral("This is not a valid Evernote ENEX export.")},
        {"bomb.docx", [] {
             // Here the text would expand to just 2 x 8 x 10 = 160 characters, so the package is
             // refused however small the expansion is.
             return ImportArchive::package(
                 {{QStringLiteral("[Content_Types].xml"), "<Types/>"},
                  {QStringLiteral("word/document.xml"),
                   "<?xml version=\"1.0\"?><!DOCTYPE d [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">]>"
                   "<w:document xmlns:w=\"w\"><w:body><w:p><w:r><w:t>&b;&b;</w:t></w:r></w:p></w:body></w:document>"}});
         }, QStringLiteral("The Word document contains invalid XML.")},
        {"quote.csv", [] { return QByteArray("type,title\nnote,\"open\n"); }, QStringLiteral("A quoted CSV field is unfinished.")},
        {"rows.csv", [] { return QByteArray("type,title\nnote,a,b\n"); },
         QStringLiteral("CSV row 2 has a different number of columns.")},
        {"latin1.md", [] { return QByteArray("caf\xe9 au lait"); },
         QStringLiteral("This file is not UTF-8 text. Save it as UTF-8 and try again.")},
        {"wide.png", widePng, QStringLiteral("This image is too large to import safely.")},
        {"locked.pdf", [] { return pdf(true); }, QStringLiteral("This PDF is damaged or password protected.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        test::TempFolder temp;
        const QString chosen = temp.file(QStringLiteral("chosen"));
        const QString staging = temp.file(QStringLiteral("staging"));
        QDir().mkpath(chosen);
        const auto write = [&](const QString &name, const QByteArray &bytes) {
            QFile file(chosen + QLatin1Char('/') + name);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(bytes);
            return file.fileName();
        };
        const QStringList paths = {write(QString::fromUtf8(c.name), c.bytes()), write(QStringLiteral("sound.md"), "# Sound\n\nbody")};
        // Taken before the read, so that the difference afterwards is what the reader wrote,
        // anywhere in the temporary folder.
        const QStringList before = filesUnder(temp.path());

        const ImportDraft read = ImportFileReader::read(paths, draft, staging, false);
        const ImportCandidate *bad = nullptr;
        const ImportCandidate *sound = nullptr;
        for (const ImportCandidate &candidate : read.candidates) {
            // The key of a file chosen directly is its name. Both pointers lead into
            // read.candidates and hold as long as read does.
            if (candidate.item.key == QString::fromUtf8(c.name))
                bad = &candidate;
            else if (candidate.item.key == QLatin1String("sound.md"))
                sound = &candidate;
        }
        // Ends the test if either entry is missing, as both pointers are followed below.
        ASSERT_TRUE(bad && sound);
        EXPECT_EQ(read.candidates.size(), 2u);
        EXPECT_TRUE(bad->blocked);
        EXPECT_EQ(bad->warnings, QStringList{c.message});
        EXPECT_FALSE(sound->blocked);
        EXPECT_EQ(sound->item.title, "Sound");
        EXPECT_EQ(read.selected.size(), 1);

        // Whatever the reader wrote lies in the draft's staging folder.
        for (const QString &file : filesUnder(temp.path())) {
            if (!before.contains(file)) {
                EXPECT_TRUE(file.startsWith(staging + QLatin1Char('/') + draft + QLatin1Char('/'))) << file.toStdString();
            }
        }
    }
}

TEST(ImportBadInput, ASoundPdfIsKeptWhereALockedOneIsBlocked)
{
    // The locked case above is blocked for its lock: the same PDF unlocked imports.
    test::TempFolder temp;
    const QString path = temp.file(QStringLiteral("open.pdf"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(pdf(false));
    file.close();
    const ImportDraft read = ImportFileReader::read({path}, draft, temp.file(QStringLiteral("staging")), false);
    ASSERT_EQ(read.candidates.size(), 1u);
    EXPECT_FALSE(read.candidates[0].blocked);
    ASSERT_EQ(read.assets.size(), 1u);
    EXPECT_EQ(read.assets[0].mime, "application/pdf");
}

TEST(ImportBadInput, AChosenSymbolicLinkRefusesTheSelection)
{
    test::TempFolder temp;
    const QString note = temp.file(QStringLiteral("note.md"));
    QFile file(note);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.close();
    const QString link = temp.file(QStringLiteral("link.md"));
    ASSERT_TRUE(QFile::link(note, link));
    const QString staging = temp.file(QStringLiteral("staging"));
    try {
        // note.md is an ordinary file, yet the link beside it stops the whole read: an exception
        // instead of a blocked entry, and no file staged for either.
        ImportFileReader::read({note, link}, draft, staging, false);
        ADD_FAILURE() << "read";
    } catch (const ImportCSV::Failure &failure) {
        EXPECT_EQ(failure.message, "Choose the original file instead of a symbolic link.");
    }
    EXPECT_TRUE(filesUnder(staging).isEmpty());
}

// A file of the chosen folder flips between itself and a link to a secret outside while the folder
// is read again and again: the secret is never read.
TEST(ImportBadInput, AFileSwappedForALinkWhileReadingIsNotFollowed)
{
    test::TempFolder temp;
    const QString folder = temp.file(QStringLiteral("vault"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString secret = temp.file(QStringLiteral("secret.md"));
    {
        QFile file(secret);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("SECRET-OUTSIDE");
    }
    for (int i = 0; i < 20; ++i) {
        QFile file(folder + QStringLiteral("/n%1.md").arg(i));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("plain note");
    }
    // rename replaces its target in one step, so once flip.md exists the name is there at every
    // moment, as a plain file or as a link.
    const QByteArray flipping = QFile::encodeName(folder + QStringLiteral("/flip.md"));
    const QByteArray plain = QFile::encodeName(folder + QStringLiteral("/plain.tmp"));
    const QByteArray link = QFile::encodeName(folder + QStringLiteral("/link.tmp"));
    std::atomic<bool> stop{false};
    // Changes the folder while the main thread reads it. The lambda refers to locals of the test,
    // so the thread must be joined before they go.
    std::thread flipper([&] {
        while (!stop) {
            {
                QFile file(QString::fromUtf8(plain));
                if (file.open(QIODevice::WriteOnly))
                    file.write("plain");
            }
            ::rename(plain.constData(), flipping.constData());
            ::symlink(QFile::encodeName(secret).constData(), link.constData());
            ::rename(link.constData(), flipping.constData());
        }
    });
    int leaked = 0;
    // A run that meets the link may end in a Failure; that is allowed, since what counts is that
    // the secret's text reaches no candidate.
    for (int run = 0; run < 200; ++run) {
        try {
            const ImportDraft read = ImportFileReader::read({folder}, draft, temp.file(QStringLiteral("staging")), false);
            for (const ImportCandidate &c : read.candidates)
                leaked += c.item.body.contains(QLatin1String("SECRET-OUTSIDE")) ? 1 : 0;
        } catch (const ImportCSV::Failure &) {
        }
    }
    // Set before the join, or the loop in the other thread would not end.
    stop = true;
    flipper.join();
    EXPECT_EQ(leaked, 0);
}

// A folder inside the chosen one flips between itself and a link to a folder outside while the
// chosen folder is read again and again: nothing of the folder outside is read.
TEST(ImportBadInput, AFolderSwappedForALinkWhileReadingIsNotFollowed)
{
    test::TempFolder temp;
    const QString folder = temp.file(QStringLiteral("vault"));
    const QString outside = temp.file(QStringLiteral("outside"));
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/inner")));
    ASSERT_TRUE(QDir().mkpath(outside));
    {
        QFile file(outside + QStringLiteral("/secret.md"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("SECRET-OUTSIDE");
    }
    for (int i = 0; i < 20; ++i) {
        QFile file(folder + QStringLiteral("/inner/n%1.md").arg(i));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("plain note");
    }
    const QByteArray inner = QFile::encodeName(folder + QStringLiteral("/inner"));
    const QByteArray aside = QFile::encodeName(folder + QStringLiteral("/inner.real"));
    const QByteArray link = QFile::encodeName(folder + QStringLiteral("/inner.link"));
    // Made once and then moved about by renames. The loop renames the real folder to inner.real,
    // puts the link in its place as inner, then undoes both steps in reverse, so each round starts
    // from the same state.
    ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(), link.constData()), 0);
    std::atomic<bool> stop{false};
    std::thread flipper([&] {
        while (!stop) {
            ::rename(inner.constData(), aside.constData());
            ::rename(link.constData(), inner.constData());
            // Gives the reader a chance to run while inner is the link; the yield at the end of
            // the loop does so while it is the real folder.
            std::this_thread::yield();
            ::rename(inner.constData(), link.constData());
            ::rename(aside.constData(), inner.constData());
            std::this_thread::yield();
        }
    });
    // read counts the folder's own notes. Without it, a reader that failed on each run would also
    // leak nothing and pass.
    int leaked = 0, read = 0;
    for (int run = 0; run < 300; ++run) {
        try {
            const ImportDraft draftRead = ImportFileReader::read({folder}, draft, temp.file(QStringLiteral("staging")), false);
            for (const ImportCandidate &c : draftRead.candidates) {
                leaked += c.item.body.contains(QLatin1String("SECRET-OUTSIDE")) ? 1 : 0;
                read += c.item.body.contains(QLatin1String("plain note")) ? 1 : 0;
            }
        } catch (const ImportCSV::Failure &) {
        }
    }
    stop = true;
    flipper.join();
    EXPECT_EQ(leaked, 0);
    EXPECT_GT(read, 0) << "the folder's own notes are read";
}

// Word packages inside an export, each inflating to 40 MB: together they draw on the selection's
// one 250 MB allowance, so the later ones are refused before they inflate.
TEST(ImportBadInput, WordPackagesInAnArchiveShareOneInflationBudget)
{
    test::TempFolder temp;
    test::RawZip word;
    word.file(QStringLiteral("[Content_Types].xml"), "<Types/>");
    // 40u << 20 is 41,943,040 zero bytes, which pack into little, so the limit met here is the one
    // on the expanded size.
    word.zeros(QStringLiteral("word/document.xml"), 40u << 20);
    const QByteArray package = word.bytes();
    test::RawZip outer;
    // Eight packages of 40 MB make 320 MB. Six come to 240 and fit in 250; the seventh would bring
    // 280, so at least the last two are refused.
    for (int i = 0; i < 8; ++i)
        outer.file(QStringLiteral("w%1.docx").arg(i), package);
    const QString path = temp.file(QStringLiteral("export.zip"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(outer.bytes());
    file.close();
    const ImportDraft read = ImportFileReader::read({path}, draft, temp.file(QStringLiteral("staging")), false);
    int refusedForSize = 0;
    for (const ImportCandidate &c : read.candidates) {
        // A package within the allowance is blocked as well, since zeros are not a Word document,
        // so the size message is counted apart.
        EXPECT_TRUE(c.blocked);
        refusedForSize += c.warnings.contains(QStringLiteral("The expanded archive exceeds 250 MB.")) ? 1 : 0;
    }
    EXPECT_EQ(read.candidates.size(), 8u);
    EXPECT_GE(refusedForSize, 2);
}

TEST(ImportBadInput, ACancelledReadStops)
{
    test::TempFolder temp;
    const QString note = temp.file(QStringLiteral("note.html"));
    QFile file(note);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<p>x</p>");
    file.close();
    CancellationSource source;
    // Cancelled before the read begins, so the outcome doesn't depend on timing: the token must
    // stop even a single small file.
    source.cancel();
    EXPECT_THROW(ImportFileReader::read({note}, draft, temp.file(QStringLiteral("staging")), false, source.token()), CancelledError);
}

} // namespace import_bad_input
} // namespace ostrel
