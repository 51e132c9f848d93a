/*
 * Exercises the stores for media files and images, the reading of media references, the search for
 * attachments in Markdown, and the tickets that tell whether media access still holds. Tests that
 * touch the disk first build a set of temporary folders, which redirects the stores before
 * anything is written. They then follow a file through saving, loading and removal, including the
 * second removal that has to fail. The rules about names and Markdown need no folders and are
 * mostly tables. The ticket test uses a fake sign-in state and changes it to make a ticket lapse.
 */
#include "OstrelKit/Media/ImageStore.h"
#include "OstrelKit/Media/MediaAccess.h"
#include "OstrelKit/Media/MediaAttachments.h"
#include "OstrelKit/Media/MediaStore.h"
#include "OstrelKit/Base/NotificationCenter.h"
#include "tests/OstrelKit/Media/MediaFixture.h"
#include "tests/support/FakeServerNeighbours.h"

#include <QtCore/QFileInfo>
#include <gtest/gtest.h>

namespace ostrel::test {
namespace {

TEST(MediaStore, NameRulesTable)
{
    // 75 letters and the 5 characters of ".pdf0" make 80, the longest name allowed; the table adds
    // one more to cross the limit. The check after it stops the test if that sum ever changes.
    const QString eighty = QString(75, QLatin1Char('a')) + QStringLiteral(".pdf0");
    ASSERT_EQ(eighty.size(), 80);
    // A valid name is two pieces round a dot, made of ASCII letters, digits and hyphens in these
    // rows. Separators, spaces, percent signs and accented letters are refused, as are a leading
    // dot, two dots in a row and a third piece.
    const struct {
        QString name;
        bool valid;
    } cases[] = {
        {QStringLiteral("abc.pdf"), true},
        {QStringLiteral("ABC-1.PDF"), true},
        {QStringLiteral("abc.pdf."), true},   // a trailing dot leaves two pieces
        {eighty, true},
        {eighty + QLatin1Char('x'), false},
        {QString(), false},
        {QStringLiteral(".abc.pdf"), false},
        {QStringLiteral("a/b.pdf"), false},
        {QStringLiteral("a\\b.pdf"), false},
        {QStringLiteral("a..pdf"), false},
        {QStringLiteral("abc"), false},
        {QStringLiteral("a.b.c"), false},
        {QStringLiteral("caf\u00e9.pdf"), false},
        {QStringLiteral("a b.pdf"), false},
        {QStringLiteral("a%2e.pdf"), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MediaStore::isValidName(c.name), c.valid) << c.name.toStdString();
}

TEST(MediaStore, WritesReadsAndRemovesFilesByFreshNames)
{
    MediaFolders folders;
    const auto first = MediaStore::write(QByteArray("%PDF-1.4 test"), MediaKind::pdf);
    const auto second = MediaStore::write(QByteArray("%PDF-1.4 test"), MediaKind::pdf);
    // The bytes are not m4a data, yet the name ends in .m4a: the extension follows the kind passed
    // in, not the content.
    const auto audio = MediaStore::write(QByteArray("RIFF...."), MediaKind::audio);
    ASSERT_TRUE(first && second && audio);
    // Equal bytes still get separate names, so removing one file leaves the other in place.
    EXPECT_NE(*first, *second);
    EXPECT_EQ(first->size(), 40);
    EXPECT_TRUE(first->endsWith(QLatin1String(".pdf")));
    EXPECT_TRUE(audio->endsWith(QLatin1String(".m4a")));
    // Neither the group nor others may read a stored file.
    EXPECT_EQ(QFileInfo(MediaStore::fileURL(*first)).permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);

    const auto read = MediaStore::read(*first);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->data, QByteArray("%PDF-1.4 test"));
    EXPECT_EQ(read->mime, QStringLiteral("application/pdf"));

    MediaStore::remove(*first);
    EXPECT_FALSE(MediaStore::read(*first));
    // A valid name whose file is gone raises an error, while an invalid name is ignored. A caller
    // that may remove twice has to expect the first case.
    EXPECT_THROW(MediaStore::remove(*first), FileRemoveError);
    EXPECT_NO_THROW(MediaStore::remove(QStringLiteral("../x.pdf")));   // invalid: nothing happens
}

TEST(MediaKindsAndRefs, ExtensionsTypesAndReferences)
{
    EXPECT_EQ(MediaStore::mimeType(QStringLiteral("MP3")), QStringLiteral("audio/mpeg"));
    EXPECT_FALSE(MediaStore::mimeType(QStringLiteral("txt")));
    // MP4 counts as audio here, and `mov` belongs to no kind.
    EXPECT_EQ(MediaKinds::fromFileExtension(QStringLiteral("MP4")), MediaKind::audio);
    EXPECT_FALSE(MediaKinds::fromFileExtension(QStringLiteral("mov")));
    EXPECT_EQ(MediaKinds::linkTitle(MediaKind::pdf), QStringLiteral("ostrel:pdf"));
    // The kind has two spellings: "ostrel:pdf" as the title of a link and "document" for uploads.
    // They cannot stand in for each other.
    EXPECT_EQ(MediaKinds::uploadKind(MediaKind::pdf), QStringLiteral("document"));

    // The query is cut off before the extension is read, and case does not matter. A bare "pdf"
    // without a dot is also taken as an extension.
    EXPECT_EQ(MediaRefs::kind(QStringLiteral("minutes.PDF?download=1")), MediaKind::pdf);
    EXPECT_EQ(MediaRefs::kind(QStringLiteral("talk.m4a")), MediaKind::audio);
    EXPECT_EQ(MediaRefs::kind(QStringLiteral("pdf")), MediaKind::pdf);
    EXPECT_FALSE(MediaRefs::kind(QStringLiteral("notes.txt")));

    EXPECT_EQ(MediaRefs::localName(QStringLiteral("OSTREL-MEDIA://abc.pdf")), QStringLiteral("abc.pdf"));
    // Only a single valid name after the scheme is accepted. A further path piece is refused, and
    // so are percent escapes and the image scheme.
    EXPECT_FALSE(MediaRefs::localName(QStringLiteral("ostrel-media://abc.pdf/more")));
    EXPECT_FALSE(MediaRefs::localName(QStringLiteral("ostrel-media://%2e%2e")));
    EXPECT_FALSE(MediaRefs::localName(QStringLiteral("ostrel-image://abc.pdf")));
    EXPECT_TRUE(MediaRefs::isAppSchemeURL(QStringLiteral("Ostrel-Remote://images/x")));
    EXPECT_FALSE(MediaRefs::isAppSchemeURL(QStringLiteral("https://example.com")));
}

TEST(ImageStore, SavesByContentTypeAndLoadsByIDOnly)
{
    MediaFolders folders;
    const auto png = ImageStore::save(tinyPNG());
    const auto again = ImageStore::save(tinyPNG());
    // Saving does not ask whether the bytes are a picture: plain text is stored too and falls back
    // to `png`. Telling pictures apart is left to `isImage`.
    const auto text = ImageStore::save(QByteArray("not a picture"));
    ASSERT_TRUE(png && again && text);
    EXPECT_NE(png->id, again->id);
    EXPECT_EQ(png->ext, QStringLiteral("png"));
    EXPECT_EQ(text->ext, QStringLiteral("png"));
    EXPECT_TRUE(ImageStore::isImageID(png->id));
    // The extension comes from the leading bytes, and for JPEG it is spelled `jpeg`, not `jpg`.
    EXPECT_EQ(ImageStore::fileExtension(QByteArray::fromHex("ffd8ffe000104a46494600")), QStringLiteral("jpeg"));

    EXPECT_TRUE(ImageStore::isImage(tinyPNG()));
    EXPECT_FALSE(ImageStore::isImage(QByteArray("not a picture")));
    EXPECT_FALSE(ImageStore::isImage(QByteArray()));

    const auto loaded = ImageStore::load(png->id);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->data, tinyPNG());
    EXPECT_EQ(loaded->mime, QStringLiteral("image/png"));
    // Loading takes the bare id and finds the extension itself, so an id with ".png" added names
    // nothing.
    EXPECT_FALSE(ImageStore::load(png->id + QStringLiteral(".png")));
    EXPECT_FALSE(ImageStore::load(QStringLiteral("00000000-0000-0000-0000-000000000000")));

    // A stored file whose extension names no type reads as PNG.
    const QString odd = QStringLiteral("11111111-2222-3333-4444-555555555555");
    // The file is written past the store, because saving would not give it such an extension. It
    // is still found by its id.
    MediaFolders::writeFile(QDir(folders.images).filePath(odd + QStringLiteral(".zzq")), tinyPNG());
    ASSERT_TRUE(ImageStore::load(odd));
    EXPECT_EQ(ImageStore::load(odd)->mime, QStringLiteral("image/png"));

    ImageStore::remove(png->id, png->ext);
    EXPECT_FALSE(ImageStore::load(png->id));
    EXPECT_THROW(ImageStore::remove(png->id, png->ext), FileRemoveError);
}

TEST(MediaAttachments, ImagesAndAttachmentLinksOutsideCode)
{
    // An image counts unless its mark is escaped; a plain link counts only with the exact title
    // "ostrel:pdf". A fence closes only on a line with nothing after the marks and at least as
    // many of them: "``` more" does not close three, nor "~~~" four. A code span may run over a
    // line break, but two backticks that never close are ordinary text, so the image after them
    // counts.
    const struct {
        const char *markdown;
        bool expected;
    } cases[] = {
        {"", false},
        {"see ![alt](a.png) here", true},
        {"see \\![alt](a.png) here", false},
        {"![alt](<my pic.png> 'Title')", true},
        {"[minutes](ostrel-media://abc.pdf \"ostrel:pdf\")", true},
        {"[minutes](ostrel-media://abc.pdf \"pdf\")", false},
        {"[minutes](ostrel-media://abc.pdf)", false},
        {"![minutes](ostrel-media://abc.pdf \"ostrel:pdf\")", true},
        {"```\n![a](a.png)\n```", false},
        {"```swift\n![a](a.png)\n```", false},
        {"```\n``` more\n![a](a.png)\n```", false},
        {"~~~~\ntext\n~~~\n![a](a.png)", false},
        {"  ```\n![a](a.png)\n\t```\n", false},
        {"```\ncode\n```\n![a](a.png)", true},
        {"`![a](a.png)`", false},
        {"``![a](a.\npng)``", false},
        {"``\n![a](a.png)", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MediaAttachments::hasAttachments(QString::fromUtf8(c.markdown)), c.expected) << c.markdown;
}

TEST(MediaAccess, TicketsLapseOnInvalidateSignOutAndCancellation)
{
    FakeServerNeighbours fakes;
    int posted = 0;
    // The observer's callback refers to `posted`, which is declared first and so outlives it.
    ScopedObserver observer(NotificationCenter::defaultCenter(), QString::fromLatin1(kMediaAccessInvalidatedNotification),
                            [&](const Notification &) { ++posted; });
    // With no change in between, asking again gives an equal ticket, so tickets can be compared.
    const MediaAccess first = MediaAccess::current();
    EXPECT_EQ(first, MediaAccess::current());
    EXPECT_TRUE(first.isCurrent());

    CancellationSource cancelled;
    cancelled.cancel();
    // A cancelled token makes the answer false even though the ticket itself was still current
    // just before.
    EXPECT_FALSE(first.isCurrent(cancelled.token()));

    // One call sends exactly one notification and ends the tickets handed out earlier. They do not
    // recover, so a new one has to be fetched.
    MediaAccess::invalidate();
    EXPECT_EQ(posted, 1);
    EXPECT_FALSE(first.isCurrent());
    const MediaAccess second = MediaAccess::current();
    EXPECT_TRUE(second.isCurrent());

    // Nothing is called on `MediaAccess` here. The ticket is checked against the sign-in state
    // when asked, so a new generation is enough to end it.
    fakes.auth->generation = Uuid::random();   // a sign-out
    EXPECT_FALSE(second.isCurrent());
}

} // namespace
} // namespace ostrel::test
