/*
 * Builds zip archives in memory and checks which ones the import reader accepts, which it refuses,
 * and with which message. RawZip writes entries whose names, sizes and checksums can be set
 * freely, so an archive can contradict itself. The reader's output is compared as a map from path
 * to bytes, and the packaging function is checked by reading its result back.
 */
#include "OstrelKit/Import/ImportArchive.h"
#include "OstrelKit/Import/ImportCSV.h"
#include "tests/OstrelKit/Import/RawZip.h"

#include <gtest/gtest.h>

#include <functional>

namespace ostrel {
namespace {

using test::RawZip;

// Turns a Failure into its message, so tables can compare plain strings. An accepted archive gives
// "(read)", which matches no expected message; an exception of an unrelated type escapes and fails
// the calling test.
QString refusal(const QByteArray &archive)
{
    try {
        ImportArchive::entries(archive);
    } catch (const ImportCSV::Failure &failure) {
        return failure.message;
    }
    return QStringLiteral("(read)");
}

const QString unsafe = QStringLiteral("This archive contains unsafe or conflicting paths.");

TEST(ImportArchive, RefusesHostileArchives)
{
    struct Case {
        const char *name;
        std::function<RawZip()> make;
        QString message;
    };
    // 52'428'801 is 50 * 1024 * 1024 + 1, the smallest size over the limit. The first size case
    // stores 16 bytes and merely declares that number; the second declares 10 bytes but expands to
    // it, and is expected to fail with the message for the archive's total.
    const Case cases[] = {
        {"absolute path", [] { return RawZip().file("/etc/passwd", "x"); }, unsafe},
        {"parent component", [] { return RawZip().file("notes/../../escape.md", "x"); }, unsafe},
        {"leading parent", [] { return RawZip().file("../escape.md", "x"); }, unsafe},
        {"dot component", [] { return RawZip().file("a/./b.md", "x"); }, unsafe},
        {"backslash", [] { return RawZip().file("a\\..\\b.md", "x"); }, unsafe},
        {"drive colon", [] { return RawZip().file("C:/b.md", "x"); }, unsafe},
        {"symbolic link", [] { return RawZip().symlink("link.md", "/etc/passwd"); }, unsafe},
        {"case conflict", [] { return RawZip().file("Note.md", "a").file("note.md", "b"); }, unsafe},
        {"case conflict of folders", [] { return RawZip().file("Dir/", "").file("dir/", ""); }, unsafe},
        {"bad checksum", [] {
             RawZip zip;
             zip.file("a.md", "hello");
             // Flipping one bit of the stored checksum leaves the data itself intact, so nothing
             // but the comparison can fail.
             zip.entries.back().crc ^= 1;
             return zip;
         }, QStringLiteral("A file in this archive failed its integrity check.")},
        {"declared over 50 MB", [] { return RawZip().zeros("big.bin", 16, 52'428'801); },
         QStringLiteral("A file in this archive is larger than 50 MB.")},
        {"expands past its declared size", [] { return RawZip().zeros("bomb.bin", 52'428'801, 10); },
         QStringLiteral("The expanded archive exceeds 250 MB.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(refusal(c.make().bytes()), c.message);
    }
}

TEST(ImportArchive, CountsEveryEntryTowardTheLimit)
{
    RawZip exactly;
    for (int i = 0; i < 4999; ++i)
        exactly.file(QStringLiteral("n/%1.md").arg(i), "");
    // This entry is left out of the result but still counts: 4999 + 1 = 5000 is accepted with 4999
    // files returned, and the next one makes 5001.
    exactly.file("__MACOSX/._0.md", "");
    EXPECT_EQ(ImportArchive::entries(exactly.bytes()).size(), 4999u);
    exactly.file("one-more.md", "");
    EXPECT_EQ(refusal(exactly.bytes()), QStringLiteral("This archive has too many files."));
}

TEST(ImportArchive, ReadsRealFilesOnly)
{
    const QString decomposed = QStringLiteral("Cafe\u0301.md");
    RawZip zip;
    zip.file("notes/", "")
        .file("notes/a..b.md", "two dots in a name")
        .file("notes//empty-component.md", "kept")
        .file("notes/.hidden.md", "skipped")
        .file("__MACOSX/notes/._a.md", "skipped")
        .file(decomposed, "accent")
        .zeros("exactly-50MB.bin", 52'428'800);
    const auto files = ImportArchive::entries(zip.bytes());
    // Of seven entries, the folder, the dot file and the __MACOSX one are left out.
    ASSERT_EQ(files.size(), 4u);
    EXPECT_EQ(files.at(QStringLiteral("notes/a..b.md")), "two dots in a name");
    EXPECT_EQ(files.at(QStringLiteral("notes//empty-component.md")), "kept");
    // The name went in as "e" plus a combining accent and comes out under the single composed
    // character, so a lookup by the decomposed spelling would miss.
    EXPECT_EQ(files.at(QStringLiteral("Caf\u00e9.md")), "accent");
    EXPECT_EQ(files.at(QStringLiteral("exactly-50MB.bin")).size(), 52'428'800);
}

TEST(ImportArchive, DamagedBytesFailWithoutCrashing)
{
    EXPECT_THROW(ImportArchive::entries("not a zip at all"), ArchiveReadError);
    QByteArray cut = RawZip().file("a.md", "hello").bytes();
    // A zip keeps its directory at the end, so this cut damages the index, not the stored text.
    cut.chop(10);
    EXPECT_ANY_THROW(ImportArchive::entries(cut));
}

TEST(ImportArchive, PackagesWhatItReadsBack)
{
    const std::map<QString, QByteArray> files = {{QStringLiteral("b/second.txt"), QByteArray(40'000, 'x')},
                                                 {QStringLiteral("a.rtf"), "{\\rtf1 hello}"}};
    const QByteArray archive = ImportArchive::package(files);
    EXPECT_EQ(ImportArchive::entries(archive), files);
    EXPECT_EQ(ImportArchive::package(files), archive);  // fixed times: the same files give the same bytes
    try {
        ImportArchive::package({{QStringLiteral("big"), QByteArray(52'428'801, '\0')}});
        // FAIL() returns from the test, so a package made without an exception can't pass
        // unnoticed.
        FAIL() << "an oversized file was packaged";
    } catch (const ImportCSV::Failure &failure) {
        EXPECT_EQ(failure.message, QStringLiteral("The original package is too large."));
    }
}

} // namespace
} // namespace ostrel
