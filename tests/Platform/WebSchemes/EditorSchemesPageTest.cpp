/*
 * Loads a real web engine page full of image addresses in the editor's own schemes and checks
 * which of them the scheme handlers let through. The fixture points the stores at temporary
 * folders and installs the handlers on a profile. The page then gets one image per address, and a
 * script polled from the test reports each as shown or broken, in the order the addresses were
 * given. Schemes have to be registered in main before the application object exists.
 */
#include "OstrelKit/Media/ImageRefs.h"
#include "OstrelKit/Media/ImageStore.h"
#include "OstrelKit/Media/MediaStore.h"
#include "OstrelKit/Media/RemoteImageCache.h"
#include "Platform/WebSchemes/EditorSchemeHandlers.h"
#include "Platform/WebSchemes/EditorSchemes.h"
#include "tests/support/FakeServerNeighbours.h"
#include "tests/support/TempFolder.h"

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QEventLoop>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QTimer>
#include <QtGui/QImage>
#include <QtWebEngineCore/QWebEnginePage>
#include <QtWebEngineCore/QWebEngineProfile>
#include <QtWebEngineCore/QWebEngineUrlRequestJob>
#include <QtWebEngineWidgets/QWebEngineView>
#include <QtWidgets/QApplication>
#include <gtest/gtest.h>

namespace ostrel::test {
namespace {

QByteArray pngOf(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "png");
    return bytes;
}

// Waits for the page's load, then runs a script and waits for its value.
QVariant runScript(QWebEnginePage &page, const QString &script)
{
    QVariant result;
    bool done = false;
    QEventLoop loop;
    page.runJavaScript(script, [&](const QVariant &value) {
        result = value;
        done = true;
        loop.quit();
    });
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    // Should the value arrive before the loop starts, its quit would have no effect and the wait
    // would last the full 20 seconds.
    if (!done)
        loop.exec();
    return result;
}

bool load(QWebEnginePage &page, const QString &html)
{
    bool ok = false;
    QEventLoop loop;
    // The loop is the connection's context, so the connection ends with it and a later load cannot
    // write to this call's variables.
    QObject::connect(&page, &QWebEnginePage::loadFinished, &loop, [&](bool success) {
        ok = success;
        loop.quit();
    });
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    page.setHtml(html, QUrl(QStringLiteral("https://editor.invalid/")));
    loop.exec();
    return ok;
}

// One <img> per source; the script reports each one's outcome once all have settled.
QString imagesPage(const QStringList &sources)
{
    QString html = QStringLiteral("<!doctype html><html><body>");
    // The number is filled in first and the address last. Addresses such as "%2e%2e" contain "%2",
    // which a later arg call would take for a place marker.
    for (int i = 0; i < sources.size(); ++i)
        html += QStringLiteral("<img id=\"i%1\" src=\"%2\">").arg(i).arg(sources[i].toHtmlEscaped());
    html += QStringLiteral("</body></html>");
    return html;
}

// An image that failed is also complete, but has no width; that tells broken from shown. The list
// follows document order, so its indexes match the sources.
const char *kSettleScript = R"((function() {
  return Array.from(document.images).map(function(i) { return i.complete ? (i.naturalWidth > 0 ? 'shown' : 'broken') : 'waiting'; });
})())";

QStringList outcomes(QWebEnginePage &page, int count)
{
    for (int round = 0; round < 200; ++round) {
        const QStringList states = runScript(page, QString::fromLatin1(kSettleScript)).toStringList();
        // The count is compared as well, because a script that gave no value yields an empty list,
        // which contains no "waiting" either.
        if (states.size() == count && !states.contains(QStringLiteral("waiting")))
            return states;
        QEventLoop wait;
        QTimer::singleShot(50, &wait, &QEventLoop::quit);
        wait.exec();
    }
    // After 200 rounds, at least ten seconds of pauses, the states are returned as they are, so an
    // image still waiting shows up in the caller's comparison.
    return runScript(page, QString::fromLatin1(kSettleScript)).toStringList();
}

// Member order matters: the paths are built from the folder above them, and members are destroyed
// in reverse, so the view goes before the page and the page before its profile.
struct PageFixture {
    TempFolder temp;
    FakeServerNeighbours fakes;
    QString images = temp.file(QStringLiteral("PendingImages"));
    QString media = temp.file(QStringLiteral("PendingMedia"));
    QString remote = temp.file(QStringLiteral("RemoteImageCache"));
    QString outside = temp.file(QStringLiteral("outside.png"));
    QWebEngineProfile profile;
    QWebEnginePage page{&profile};
    QWebEngineView view;
    int fetches = 0;
    QStringList fetchedKeys;

    PageFixture()
    {
        view.setPage(&page);
        ImageStore::folder().set(images);
        MediaStore::folder().set(media);
        RemoteImageCache::setDirectory(remote);
        // A valid picture next to the store folders: if a name got out of its folder, the image
        // would be shown and the test would notice.
        QFile file(outside);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(pngOf(5, 5));
        file.close();
        // Installing a handler does not hand over ownership; the profile deletes it as its parent.
        profile.installUrlSchemeHandler("ostrel-image", new LocalImageSchemeHandler(&profile));
        profile.installUrlSchemeHandler("ostrel-media", new LocalMediaSchemeHandler(&profile));
        // The remote fetch counts its calls and serves an HTML page: nothing of it may show.
        profile.installUrlSchemeHandler(
            "ostrel-remote", new RemoteImageSchemeHandler(&profile, [this](QString key, CancellationToken) -> QCoro::Task<SchemeAnswer> {
                ++fetches;
                fetchedKeys.append(key);
                co_return SchemeAnswer{QByteArray("<html><script>parent.pwned=1</script></html>"), QStringLiteral("text/html")};
            }));
        view.resize(800, 600);
        view.show();
    }
};

TEST(EditorSchemesPage, APageGetsStoredFilesAndNothingForHostileNames)
{
    PageFixture f;
    const auto stored = ImageStore::save(pngOf(7, 3));
    ASSERT_TRUE(stored);
    // Stored ahead, so this key can be shown from the cache; the fetch above gives only HTML.
    RemoteImageCache::standard().store(QStringLiteral("images/abc/0a.png"), pngOf(4, 4));
    const QString link = QStringLiteral("12345678-1234-1234-1234-123456789abc");
    // A link can only be made in an existing folder, and nothing has been saved to the media
    // folder yet.
    QDir().mkpath(f.images);
    QDir().mkpath(f.media);
    ASSERT_TRUE(QFile::link(f.outside, QDir(f.images).filePath(link + QStringLiteral(".png"))));
    ASSERT_TRUE(QFile::link(f.outside, QDir(f.media).filePath(QStringLiteral("link.png"))));
    // The engine could draw this 9 by 9 picture, so a broken outcome means the handler withheld
    // it.
    QFile svg(QDir(f.images).filePath(QStringLiteral("aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee.svg")));
    ASSERT_TRUE(svg.open(QIODevice::WriteOnly));
    svg.write("<svg xmlns='http://www.w3.org/2000/svg' width='9' height='9'><rect width='9' height='9'/></svg>");
    svg.close();

    // The second address adds a path and a query to the id, and must still find the same file.
    const QStringList good = {
        QStringLiteral("ostrel-image://") + stored->id,
        QStringLiteral("ostrel-image://") + stored->id + QStringLiteral("/any/path?q=1"),
        QStringLiteral("ostrel-remote://images/abc/0a.png"),
    };
    // Covers parent folders written plainly, encoded once and encoded twice ("%252e" decodes to
    // "%2e"), full-width dots, encoded slashes, a backslash and a null character, an overlong
    // name, and links that lead out of the folder. The last key is well formed but not cached, so
    // it reaches the fetch and its HTML.
    const QStringList hostile = {
        QStringLiteral("ostrel-image://.."),
        QStringLiteral("ostrel-image://%2e%2e/outside.png"),
        QStringLiteral("ostrel-image://%252e%252e"),
        QStringLiteral("ostrel-image://") + link,
        QStringLiteral("ostrel-image://aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee"),
        QStringLiteral("ostrel-image://") + QString(200, QLatin1Char('a')),
        QStringLiteral("ostrel-image://\uff0e\uff0e"),
        QStringLiteral("ostrel-media://link.png"),
        QStringLiteral("ostrel-media://..%2foutside.png"),
        QStringLiteral("ostrel-media://%2e%2e%2foutside.png"),
        QStringLiteral("ostrel-media://a%5coutside.png"),
        QStringLiteral("ostrel-media://a%00.png"),
        QStringLiteral("ostrel-remote://images/%2e%2e/%2e%2e/api/notes"),
        QStringLiteral("ostrel-remote://images/../../outside.png"),
        QStringLiteral("ostrel-remote://images/new/page.png"),
    };
    ASSERT_TRUE(load(*f.view.page(), imagesPage(good + hostile)));
    const QStringList states = outcomes(*f.view.page(), int(good.size() + hostile.size()));
    // The loops below index by position: with three good addresses, the first refused one is at
    // index 3.
    ASSERT_EQ(states.size(), good.size() + hostile.size());
    for (int i = 0; i < good.size(); ++i)
        EXPECT_EQ(states[i], QStringLiteral("shown")) << good[i].toStdString();
    for (int i = 0; i < hostile.size(); ++i)
        EXPECT_EQ(states[good.size() + i], QStringLiteral("broken")) << hostile[i].toStdString();
    // The engine resolves dot segments of these URLs before they reach the handler
    // ("images/../../outside.png" arrives as "images/outside.png"), so what is fetched is always
    // one path below the uploads, and the HTML the fetch gave was refused every time.
    EXPECT_GE(f.fetches, 1);
    for (const QString &key : f.fetchedKeys) {
        EXPECT_TRUE(ImageRefs::isSafeKey(key)) << key.toStdString();
        EXPECT_TRUE(key.startsWith(QLatin1String("images/"))) << key.toStdString();
    }
    EXPECT_FALSE(runScript(*f.view.page(), QStringLiteral("window.pwned === 1")).toBool());
    // The refused answer must not stay in the cache either, or a later request could be served
    // from it.
    EXPECT_FALSE(QFile::exists(QDir(f.remote).filePath(QStringLiteral("images_new_page.png"))));
}

} // namespace
} // namespace ostrel::test

#if defined(OSTREL_ASAN)
// Chromium inside the web engine frees some objects through a base of another size; that is the
// engine's, not ours, and would stop every run.
extern "C" const char *__asan_default_options()
{
    // The sanitizer's runtime looks this function up by its unmangled name at start-up, before
    // main could set anything.
    return "new_delete_type_mismatch=0";
}
#endif

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Flags already given in the environment win; the defaults let the engine run without its
    // sandbox and without a GPU.
    if (qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").isEmpty())
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu");
    // The engine accepts custom schemes only before it is set up, and the attribute below also has
    // no effect once the application exists, so both come first.
    ostrel::EditorSchemes::registerEditorSchemes();
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
