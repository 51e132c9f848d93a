/*
 * Checks which addresses of the editor's own schemes get an answer and which are refused. Local
 * image and media addresses are answered from files in the temporary store folders. A remote
 * address is first turned into a key, then answered from the cache folder or by a fetch whose
 * result is stored there. ManualFetch plays the service and Outcome counts the callbacks, so the
 * tests can tell a refusal, a failure and silence apart.
 */
#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Media/EditorSchemeAnswers.h"
#include "OstrelKit/Media/ImageRefs.h"
#include "OstrelKit/Media/MediaFolder.h"
#include "OstrelKit/Server/ServerSleep.h"
#include "tests/OstrelKit/Media/MediaFixture.h"
#include "tests/support/FakeServerNeighbours.h"

#include <QtCore/QFile>
#include <QtCore/QTimer>
#include <gtest/gtest.h>

namespace ostrel::test {
namespace {

// Names a page could ask for to reach past the store: each must be refused, whatever the scheme.
QStringList hostileHosts(const QString &outsideLink)
{
    // Several entries are dangerous only after decoding: %2e%2e becomes ".." after one pass,
    // %252e%252e after two. The long name has 304 characters, more than the 255 that common file
    // systems allow. The last entry is the caller's link, whose name is well formed.
    return {
        QStringLiteral(".."),
        QStringLiteral("."),
        QStringLiteral("%2e%2e"),
        QStringLiteral("%2E%2E"),
        QStringLiteral("%252e%252e"),
        QStringLiteral("..%2fsecret.pdf"),
        QStringLiteral("a%2fb.pdf"),
        QStringLiteral("a%5cb.pdf"),
        QStringLiteral("a%00.pdf"),
        QStringLiteral("%2fetc%2fpasswd"),
        QString(300, QLatin1Char('a')) + QStringLiteral(".pdf"),
        QStringLiteral("\uff0e\uff0e"),                       // fullwidth full stops
        QStringLiteral("a\u2215b.pdf"),                        // division slash
        QStringLiteral("\u0430bc.pdf"),                        // Cyrillic a
        outsideLink,
    };
}

// The base class is built first, so its temp folder exists when outsideFile is initialised. The
// link has the shape of an ordinary id: its name gives no reason to refuse it, and what counts is
// where it leads.
struct HostileFixture : MediaFolders {
    QString outsideFile = temp.file(QStringLiteral("secret.pdf"));
    QString link = QStringLiteral("12345678-1234-1234-1234-123456789abc");

    HostileFixture()
    {
        writeFile(outsideFile, QByteArray("%PDF-1.4 secret"));
        // QFile::link creates no folders, so both must exist before the links are made.
        QDir().mkpath(images);
        QDir().mkpath(media);
        // Symbolic links inside both folders pointing out of them.
        QFile::link(outsideFile, QDir(media).filePath(link + QStringLiteral(".pdf")));
        QFile::link(outsideFile, QDir(images).filePath(link + QStringLiteral(".png")));
    }
};

TEST(EditorSchemes, LocalSchemesRefuseEveryHostileName)
{
    HostileFixture f;
    for (const QString &host : hostileHosts(f.link + QStringLiteral(".pdf"))) {
        for (const QString &scheme : {QStringLiteral("ostrel-media"), QStringLiteral("ostrel-image")}) {
            const QUrl url(scheme + QStringLiteral("://") + host);
            // Both functions get both schemes, so a name is also tried under the scheme that
            // belongs to the other function.
            EXPECT_FALSE(LocalSchemeAnswers::media(url)) << url.toString().toStdString();
            EXPECT_FALSE(LocalSchemeAnswers::image(url)) << url.toString().toStdString();
            // As a path after a harmless host, too.
            const QUrl pathUrl(scheme + QStringLiteral("://x/") + host);
            // A path can carry characters that QUrl does not take in a host, such as an encoded
            // slash, so here the name itself gets through to the function.
            EXPECT_FALSE(LocalSchemeAnswers::media(pathUrl));
            EXPECT_FALSE(LocalSchemeAnswers::image(pathUrl));
        }
    }
    // The links themselves, by their own ids.
    EXPECT_FALSE(LocalSchemeAnswers::image(QUrl(QStringLiteral("ostrel-image://") + f.link)));
    // Media addresses carry the extension and image addresses the bare id, so the two links are
    // asked for in different forms.
    EXPECT_FALSE(LocalSchemeAnswers::media(QUrl(QStringLiteral("ostrel-media://") + f.link + QStringLiteral(".pdf"))));
}

TEST(EditorSchemes, LocalSchemesAnswerStoredFilesOfAllowedTypesOnly)
{
    MediaFolders f;
    const auto image = ImageStore::save(tinyPNG());
    const auto pdf = MediaStore::write(QByteArray("%PDF-1.4 x"), MediaKind::pdf);
    ASSERT_TRUE(image && pdf);

    // The host alone picks the image; path, query and fragment after the id change nothing.
    const auto answer = LocalSchemeAnswers::image(QUrl(QStringLiteral("ostrel-image://") + image->id + QStringLiteral("/x?y=1#z")));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->mime, QStringLiteral("image/png"));
    EXPECT_EQ(answer->data, tinyPNG());
    const auto media = LocalSchemeAnswers::media(QUrl(QStringLiteral("ostrel-media://") + *pdf + QStringLiteral("/ignored")));
    ASSERT_TRUE(media);
    EXPECT_EQ(media->mime, QStringLiteral("application/pdf"));

    // A file in the folder of a type a page could run (HTML, SVG) or an unknown one is not served.
    const QString id = QStringLiteral("aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee");
    for (const QString &ext : {QStringLiteral("svg"), QStringLiteral("html"), QStringLiteral("js")}) {
        MediaFolders::writeFile(QDir(f.images).filePath(id + QLatin1Char('.') + ext), "<svg onload='alert(1)'/>");
        EXPECT_FALSE(LocalSchemeAnswers::image(QUrl(QStringLiteral("ostrel-image://") + id))) << ext.toStdString();
        // An image is looked up by id without extension. Removing the file leaves one candidate
        // for the next round, so a refusal there belongs to the extension being tried.
        QFile::remove(QDir(f.images).filePath(id + QLatin1Char('.') + ext));
        MediaFolders::writeFile(QDir(f.media).filePath(QStringLiteral("page.") + ext), "<script>1</script>");
        EXPECT_FALSE(LocalSchemeAnswers::media(QUrl(QStringLiteral("ostrel-media://page.") + ext)));
    }
    EXPECT_FALSE(MediaFolder::isServableMediaType(QStringLiteral("text/html")));
    // SVG is refused although its type starts with "image/", so a check of the prefix alone would
    // not do.
    EXPECT_FALSE(MediaFolder::isServableMediaType(QStringLiteral("image/svg+xml")));
    EXPECT_TRUE(MediaFolder::isServableMediaType(QStringLiteral("video/mp4")));
    EXPECT_TRUE(MediaFolder::isServableMediaType(QStringLiteral("audio/mpeg")));
}

TEST(EditorSchemes, RemoteKeysStayOnePathWithinTheUploads)
{
    // The scheme matches in any case, and the key is host plus path without the query:
    // "audio/x.m4a?t=1" gives "audio/x.m4a".
    EXPECT_EQ(ImageRefs::remoteKey(QStringLiteral("OSTREL-REMOTE://images/abc/def.png")), QStringLiteral("images/abc/def.png"));
    EXPECT_EQ(ImageRefs::remoteKey(QStringLiteral("ostrel-remote://audio/x.m4a?t=1")), QStringLiteral("audio/x.m4a"));
    // One bad segment refuses the whole address; it is not cleaned up into a shorter key.
    // "images/../../api/notes" would otherwise climb out of the uploads to another part of the
    // service, and %3f would turn into the start of a query once decoded.
    for (const QString &text : {
             QStringLiteral("ostrel-image://images/a.png"), QStringLiteral("ostrel-remote:///a.png"),
             QStringLiteral("ostrel-remote://images/../../api/notes"), QStringLiteral("ostrel-remote://images/%2e%2e/x"),
             QStringLiteral("ostrel-remote://images/%252e%252e/x"), QStringLiteral("ostrel-remote://images/./x"),
             QStringLiteral("ostrel-remote://images//x"), QStringLiteral("ostrel-remote://images/a%5cb"),
             QStringLiteral("ostrel-remote://images/a%00b"), QStringLiteral("ostrel-remote://images/a%3fb"),
             QStringLiteral("ostrel-remote://images/\uff0e\uff0e/x"), QStringLiteral("ostrel-remote://%2e%2e/x"),
             QStringLiteral("https://example.com/api/uploads/x")}) {
        EXPECT_FALSE(ImageRefs::remoteKey(text)) << text.toStdString();
    }
}

TEST(ImageRefs, RewritesServiceUploadAddressesOnly)
{
    const QString id = QStringLiteral("0123abcd-0123-4567-89ab-0123456789ab");
    const QString key = QStringLiteral("images/") + id + QStringLiteral("/0badcafe.png");
    // Four addresses, of which the first two are rewritten whatever their host, port or
    // http/https. The third has its id cut from 36 to 35 characters and the fourth lies under
    // audio/, so both stay as they are, as do the brackets and quotes around them.
    const QString text = QStringLiteral("![a](https://svc.example/api/uploads/") + key + QStringLiteral(") and <http://h:8/api/uploads/")
        + key + QStringLiteral("> and 'https://h/api/uploads/images/") + id.left(35) + QStringLiteral("/0a.png'")
        + QStringLiteral(" and https://h/api/uploads/audio/") + id + QStringLiteral("/0a.png");
    const QString rewritten = ImageRefs::rewriteToRemoteScheme(text);
    EXPECT_EQ(rewritten, QStringLiteral("![a](ostrel-remote://") + key + QStringLiteral(") and <ostrel-remote://") + key
                             + QStringLiteral("> and 'https://h/api/uploads/images/") + id.left(35)
                             + QStringLiteral("/0a.png' and https://h/api/uploads/audio/") + id + QStringLiteral("/0a.png"));
    EXPECT_EQ(ImageRefs::remoteKey(QStringLiteral("ostrel-remote://") + key), key);
    EXPECT_EQ(ImageRefs::rewriteToRemoteScheme(QStringLiteral("no uploads here")), QStringLiteral("no uploads here"));
}

// A fetch the test finishes by hand.
struct ManualFetch {
    int calls = 0;
    QStringList keys;
    std::shared_ptr<QTimer> release = std::make_shared<QTimer>();
    SchemeAnswer result{tinyPNG(), QStringLiteral("image/png")};
    bool waitForRelease = false;

    // The function keeps a pointer to this object, so the ManualFetch must outlive the
    // RemoteSchemeRequests using it. The tests declare it first, which destroys it last.
    RemoteSchemeRequests::Fetch function()
    {
        // The cancellation token is ignored: a stopped fetch still runs to its end and returns
        // data, and RemoteSchemeRequests has to drop it.
        return [this](QString key, CancellationToken) -> QCoro::Task<SchemeAnswer> {
            ++calls;
            keys.append(key);
            // Without the wait nothing suspends, and the answer arrives before start returns. With
            // it, a test has 50 ms to act while the fetch is under way.
            if (waitForRelease)
                co_await server::sleepFor(std::chrono::milliseconds(50), {});
            co_return result;
        };
    }
};

// Counts instead of flags, so a callback that runs twice shows. The callbacks point to this
// object, which must live until its job has ended or been stopped.
struct Outcome {
    int answers = 0;
    int failures = 0;
    SchemeAnswer last;
    RemoteSchemeRequests::Task task()
    {
        return {[this](const SchemeAnswer &a) { ++answers; last = a; }, [this] { ++failures; }};
    }
};

void spinFor(int ms)
{
    runTask(server::sleepFor(std::chrono::milliseconds(ms), {}));
}

TEST(RemoteSchemeRequests, FetchesOnceThenServesFromTheCache)
{
    MediaFolders folders;
    FakeServerNeighbours fakes;
    ManualFetch fetch;
    RemoteSchemeRequests requests(fetch.function());
    const QUrl url(QStringLiteral("ostrel-remote://images/abc/0a.png"));

    Outcome first;
    requests.start(1, url, first.task());
    EXPECT_EQ(first.answers, 1);
    EXPECT_EQ(fetch.calls, 1);
    EXPECT_EQ(fetch.keys.value(0), QStringLiteral("images/abc/0a.png"));
    EXPECT_TRUE(QFile::exists(QDir(folders.remote).filePath(QStringLiteral("images_abc_0a.png"))));

    Outcome second;
    // A new job for the same address: the answer comes while fetch.calls stays at 1, so it was
    // read from the cache file.
    requests.start(2, url, second.task());
    EXPECT_EQ(second.answers, 1);
    EXPECT_EQ(second.last.mime, QStringLiteral("image/png"));
    EXPECT_EQ(fetch.calls, 1);

    Outcome refused;
    // Neither address gives a remote key, one for its encoded dots and one for its scheme. Both
    // fail before any fetch.
    requests.start(3, QUrl(QStringLiteral("ostrel-remote://images/%2e%2e/x")), refused.task());
    requests.start(4, QUrl(QStringLiteral("ostrel-media://a.pdf")), refused.task());
    EXPECT_EQ(refused.failures, 2);
    EXPECT_EQ(fetch.calls, 1);
    EXPECT_EQ(requests.runningJobs(), 0u);
}

TEST(RemoteSchemeRequests, StoppedRevokedOrScriptableFetchesDeliverNothing)
{
    MediaFolders folders;
    FakeServerNeighbours fakes;
    ManualFetch fetch;
    fetch.waitForRelease = true;
    RemoteSchemeRequests requests(fetch.function());

    Outcome stopped;
    requests.start(1, QUrl(QStringLiteral("ostrel-remote://images/a/1.png")), stopped.task());
    // A stopped job calls neither callback, while a revoked one reports a failure.
    requests.stop(1);
    Outcome revoked;
    requests.start(2, QUrl(QStringLiteral("ostrel-remote://images/a/2.png")), revoked.task());
    MediaAccess::invalidate();
    Outcome signedOut;
    // Started after the invalidate, so what fails this job is the change of generation that
    // follows.
    requests.start(3, QUrl(QStringLiteral("ostrel-remote://images/a/3.png")), signedOut.task());
    fakes.auth->generation = Uuid::random();
    // Three times the 50 ms of a fetch, so all three have returned by the time the counts are
    // read.
    spinFor(150);

    EXPECT_EQ(stopped.answers + stopped.failures, 0);
    EXPECT_EQ(revoked.answers, 0);
    EXPECT_EQ(revoked.failures, 1);
    EXPECT_EQ(signedOut.failures, 1);
    EXPECT_EQ(fetch.calls, 3);
    // The fetches did return a valid PNG. It must not reach the disk either, or a later request
    // would be served from the cache.
    EXPECT_TRUE(QDir(folders.remote).entryList(QDir::Files).isEmpty());

    // The service naming HTML (or anything outside the allow-list) is refused and not cached.
    fetch.result = SchemeAnswer{QByteArray("<script>alert(1)</script>"), QStringLiteral("text/html")};
    Outcome html;
    requests.start(4, QUrl(QStringLiteral("ostrel-remote://images/a/4.png")), html.task());
    spinFor(150);
    EXPECT_EQ(html.answers, 0);
    EXPECT_EQ(html.failures, 1);
    EXPECT_TRUE(QDir(folders.remote).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(requests.runningJobs(), 0u);
}

} // namespace
} // namespace ostrel::test
