/*
 * Checks how an attachment's source string becomes previewable content and how that content is
 * shown, from resolving through the model to the PDF, audio and overlay widgets. Loads are
 * asynchronous: opening a preview returns at once and the result arrives when the event loop runs,
 * so the tests alternate direct calls with waits, and checks of the loading state come before the
 * first wait. Store folders, network functions, the media access state and the appearance override
 * belong to the whole process. The helpers therefore point them at temporary folders or in-memory
 * answers before a test resolves anything.
 */
#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/Motion.h"
#include "tests/Views/Design/AppearanceRestore.h"
#include "Ostrel/Design/QuietControls.h"
#include "Ostrel/Design/QuietStateView.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/MediaPreviewModel.h"
#include "Ostrel/Design/MediaPreviewOverlay.h"
#include "Ostrel/DesignMedia/AudioPreview.h"
#include "Ostrel/DesignMedia/PdfPreview.h"
#include "OstrelKit/Media/ImageStore.h"
#include "OstrelKit/Media/MediaAccess.h"
#include "OstrelKit/Media/MediaStore.h"
#include "OstrelKit/Media/RemoteImageCache.h"
#include "tests/support/EndlessChunkedPeer.h"

#include <QCoro/QCoroTimer>
#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtGui/QPainter>
#include <QtGui/QPdfWriter>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtMultimedia/QMediaPlayer>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QSlider>
#include <gtest/gtest.h>

#include <iostream>

namespace ostrel::test {

namespace {

// Encodes a solid red picture in memory. The buffer writes straight into the returned array, so no
// file is needed, and callers pass a larger size when the layout or the header matters.
QByteArray pngBytes(QSize size = QSize(4, 3))
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Builds a real PDF whose page count the tests can check against, with numbered text on each page.
QByteArray pdfBytes(int pages)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QPageSize::A5));
    QPainter painter(&writer);
    for (int i = 0; i < pages; ++i) {
        // The writer starts with its first page already open, so a new page is requested only from
        // the second round on: two pages take one call.
        if (i > 0)
            writer.newPage();
        painter.drawText(100, 100, QStringLiteral("Page %1").arg(i + 1));
    }
    // Ending the painter makes the writer finish the document. It has to happen before the return,
    // or the bytes would lack the closing part of the PDF.
    painter.end();
    return bytes;
}

// Runs the coroutine to its end by spinning a local event loop, so timers and network replies go
// on working while the test reads like sequential code. It sets no time limit of its own.
std::optional<MediaPreviewContent> resolveNow(const QString &src, bool allowNetwork = true)
{
    return QCoro::waitFor(MediaPreviewModel::resolve(src, allowNetwork));
}

// False both for an empty result and for content of another kind. Tests check it before std::get,
// which throws on the wrong alternative.
template <typename T> bool holds(const std::optional<MediaPreviewContent> &content)
{
    return content && std::holds_alternative<T>(*content);
}

// Network calls answered from memory, counted, optionally after a delay.
struct FakeNetwork {
    QHash<QString, QByteArray> uploads;
    QHash<QString, QByteArray> web;
    // Counts calls rather than successes: the counters rise before the delay and before the
    // lookup, so a fetch that finds nothing counts too.
    int uploadFetches = 0;
    int webFetches = 0;
    int delayMs = 0;
    // Copied by the member initializer, which runs before the constructor body replaces the
    // functions. The destructor can therefore put the earlier ones back.
    MediaPreviewModel::Network saved = MediaPreviewModel::network();

    FakeNetwork()
    {
        // The coroutine goes on reading this object after its delay, so a FakeNetwork has to
        // outlive the fetches it started.
        MediaPreviewModel::network().fetchUpload = [this](QString key) -> QCoro::Task<std::optional<QByteArray>> {
            ++uploadFetches;
            if (delayMs)
                co_await QCoro::sleepFor(std::chrono::milliseconds(delayMs));
            // Looked up after the delay, so an answer inserted while the fetch is waiting is still
            // found.
            if (!uploads.contains(key))
                co_return std::nullopt;
            co_return uploads.value(key);
        };
        MediaPreviewModel::network().fetchWeb = [this](QUrl url) -> QCoro::Task<std::optional<QByteArray>> {
            ++webFetches;
            if (delayMs)
                co_await QCoro::sleepFor(std::chrono::milliseconds(delayMs));
            if (!web.contains(url.toString()))
                co_return std::nullopt;
            co_return web.value(url.toString());
        };
    }
    ~FakeNetwork() { MediaPreviewModel::network() = saved; }
};

// Gives a test its own empty stores. The temporary directory is removed with this object, while
// the store paths stay set, so a test that touches the stores creates its own instance first.
struct MediaFolders {
    QTemporaryDir dir;
    MediaFolders()
    {
        ImageStore::folder().set(dir.filePath(QStringLiteral("images")));
        MediaStore::folder().set(dir.filePath(QStringLiteral("media")));
        RemoteImageCache::setDirectory(dir.filePath(QStringLiteral("remote")));
    }
};

} // namespace

// Runs one table of sources through the resolver, with local files, inline data and web addresses
// side by side, and finally checks how many rows reached the network.
TEST(MediaPreviewResolve, SchemesAndFormats)
{
    MediaFolders folders;
    FakeNetwork network;
    const QByteArray png = pngBytes();
    const QString base64 = QString::fromLatin1(png.toBase64());

    // Local stores.
    const std::optional<ImageStore::Saved> saved = ImageStore::save(png);
    // Fatal, because the table below dereferences the saved id and both file names.
    ASSERT_TRUE(saved);
    const std::optional<QString> pdfName = MediaStore::write(pdfBytes(2), MediaKind::pdf);
    // These bytes are not playable, yet the table expects audio: the kind given when writing
    // decides the result, and resolving is not expected to decode the sound.
    const std::optional<QString> audioName = MediaStore::write(QByteArray("ID3 not really audio"), MediaKind::audio);
    ASSERT_TRUE(pdfName && audioName);
    network.web.insert(QStringLiteral("https://example.com/cat.png"), png);
    network.web.insert(QStringLiteral("https://example.com/doc.pdf"), pdfBytes(1));
    // The refused addresses have answers waiting in the fake as well. An empty result for them
    // therefore comes from the resolver's rules and not from a failed lookup.
    network.web.insert(QStringLiteral("http://example.com/cat.png"), png);

    enum class Want { none, image, pdf, audio };
    struct Case {
        QString src;
        bool allowNetwork;
        Want want;
    };
    // The order of the cat.png rows matters: the one without network follows the one that fetched
    // the picture, so it also shows that an earlier web success is not served again offline.
    const Case cases[] = {
        {QStringLiteral("data:image/png;base64,") + base64, true, Want::image},
        {QStringLiteral("data:image/png,") + base64, true, Want::none},   // no ";base64"
        {QStringLiteral("data:image/png;base64,") + base64.left(8) + QStringLiteral("\n") + base64.mid(8), true, Want::none},
        {QStringLiteral("data:image/png;base64") + base64, true, Want::none},   // no comma
        {QStringLiteral("ostrel-image://") + saved->id, true, Want::image},
        {QStringLiteral("ostrel-image://") + QUuid::createUuid().toString(QUuid::WithoutBraces).toLower(), true, Want::none},
        {QStringLiteral("ostrel-media://") + *pdfName, true, Want::pdf},
        {QStringLiteral("ostrel-media://") + *audioName, true, Want::audio},
        {QStringLiteral("https://example.com/cat.png"), true, Want::image},
        {QStringLiteral("https://example.com/cat.png"), false, Want::none},
        {QStringLiteral("https://example.com/doc.pdf"), true, Want::none},   // the web only gives images
        {QStringLiteral("http://example.com/cat.png"), true, Want::none},    // plain http off this machine
        {QStringLiteral("file:///etc/hostname"), true, Want::none},
        {QStringLiteral("no scheme at all"), true, Want::none},
    };
    for (const Case &c : cases) {
        // Names the failing row in the output. Only the first 60 characters are kept, as the
        // base64 sources are long.
        SCOPED_TRACE(c.src.left(60).toStdString());
        const std::optional<MediaPreviewContent> content = resolveNow(c.src, c.allowNetwork);
        switch (c.want) {
        case Want::none: EXPECT_FALSE(content.has_value()); break;
        case Want::image: EXPECT_TRUE(holds<PreviewImage>(content)); break;
        case Want::pdf:
            // A fatal failure ends the whole table, not just this row, but reading the page count
            // from the wrong alternative would throw. The stored PDF has two pages and the web one
            // has one, so the count also tells them apart.
            ASSERT_TRUE(holds<PreviewPdf>(content));
            EXPECT_EQ(std::get<PreviewPdf>(*content).pageCount(), 2);
            break;
        case Want::audio:
            ASSERT_TRUE(holds<PreviewAudio>(content));
            // Played in place, never copied.
            EXPECT_EQ(std::get<PreviewAudio>(*content).filePath, MediaStore::fileURL(*audioName));
            break;
        }
    }
    // Only the two https addresses were fetched with the network allowed (the PDF included).
    EXPECT_EQ(network.webFetches, 2);
}

// Covers the two ways an upload is kept: a picture comes back from the cache, whereas audio
// becomes a file in the previews folder that later previews reuse.
TEST(MediaPreviewResolve, RemoteUploadsAreCachedOrWrittenOnce)
{
    MediaFolders folders;
    FakeNetwork network;
    const QString imageKey = QStringLiteral("u1/photo.png");
    const QString audioKey = QStringLiteral("u1/voice.m4a");
    network.uploads.insert(imageKey, pngBytes());
    network.uploads.insert(audioKey, QByteArray("first bytes"));

    // An image is downloaded once; the second preview is served by the cache, even offline.
    EXPECT_TRUE(holds<PreviewImage>(resolveNow(QStringLiteral("ostrel-remote://") + imageKey)));
    // Resolved with the network off, so only a stored copy can answer. The fetch count staying at
    // 1 confirms it.
    EXPECT_TRUE(holds<PreviewImage>(resolveNow(QStringLiteral("ostrel-remote://") + imageKey, false)));
    EXPECT_EQ(network.uploadFetches, 1);

    // Audio goes to the previews folder under its last path component and is reused as it is.
    std::optional<MediaPreviewContent> audio = resolveNow(QStringLiteral("ostrel-remote://") + audioKey);
    ASSERT_TRUE(holds<PreviewAudio>(audio));
    const QString path = std::get<PreviewAudio>(*audio).filePath;
    EXPECT_EQ(path, QDir(MediaAccess::previewsDirectory()).filePath(QStringLiteral("ostrel-audio-voice.m4a")));
    // Changes the upload behind the same key, so that writing the file again would show. The file
    // still holding "first bytes" proves that the existing one was kept.
    network.uploads.insert(audioKey, QByteArray("second bytes"));
    audio = resolveNow(QStringLiteral("ostrel-remote://") + audioKey);
    ASSERT_TRUE(holds<PreviewAudio>(audio));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("first bytes"));
    EXPECT_FALSE(resolveNow(QStringLiteral("ostrel-remote://") + audioKey + QStringLiteral("x"), false).has_value());

    // Without a last component: a fresh random name each time; any name stays inside the folder.
    const auto fresh = MediaPreviewModel::makeContent(QByteArray("a"), MediaKind::audio, QStringLiteral("//"));
    // An empty hint and one made only of slashes both leave no last component. The two names must
    // differ, or one sound would take the other's place, and the missing extension is filled in as
    // .m4a.
    const auto again = MediaPreviewModel::makeContent(QByteArray("a"), MediaKind::audio, QString());
    ASSERT_TRUE(holds<PreviewAudio>(fresh) && holds<PreviewAudio>(again));
    EXPECT_NE(std::get<PreviewAudio>(*fresh).filePath, std::get<PreviewAudio>(*again).filePath);
    EXPECT_TRUE(std::get<PreviewAudio>(*fresh).filePath.endsWith(QStringLiteral(".m4a")));
    const QString folder = QFileInfo(MediaAccess::previewsDirectory()).absoluteFilePath();
    // The last components here are ".." and "...m4a". Used carelessly, the first would name the
    // parent folder, so the test compares the absolute folder and also requires a regular file.
    for (const QString &hint : {QStringLiteral("u1/.."), QStringLiteral("u1/../...m4a")}) {
        const auto content = MediaPreviewModel::makeContent(QByteArray("a"), MediaKind::audio, hint);
        ASSERT_TRUE(holds<PreviewAudio>(content));
        const QFileInfo info(std::get<PreviewAudio>(*content).filePath);
        EXPECT_EQ(info.absolutePath(), folder);
        EXPECT_TRUE(info.isFile());
    }
}

// Follows one model through overlapping loads. A token identifies a load, and a result is
// published only while its load is still the current one.
TEST(MediaPreviewModel, OpenRetryDismissAndStaleResults)
{
    MediaFolders folders;
    FakeNetwork network;
    // Keeps loads in flight long enough for the test to open, dismiss or lock in the meantime.
    network.delayMs = 30;
    const QString a = QStringLiteral("https://example.com/a.png");
    const QString b = QStringLiteral("https://example.com/b.png");
    network.web.insert(b, pngBytes());

    MediaPreviewModel model;
    // Until the newest load has answered (however slow the machine), then long enough for an
    // overtaken one to answer too.
    auto settle = [&model] {
        (void)QTest::qWaitFor([&model] { return !model.loading(); }, 10000);
        // Four times the fake network's 30 ms delay, so a late answer from an overtaken load would
        // have arrived by now and would show in the checks that follow.
        QTest::qWait(120);
    };

    model.open(a, QStringLiteral("A"));
    EXPECT_TRUE(model.isPresented());
    EXPECT_TRUE(model.loading());
    const qint64 tokenA = model.token();
    model.open(a, QStringLiteral("A"));   // already shown: nothing reloads
    EXPECT_EQ(model.token(), tokenA);

    model.open(b, QStringLiteral("B"));   // A's load finds itself overtaken and never publishes
    settle();
    EXPECT_TRUE(holds<PreviewImage>(model.content()));
    EXPECT_FALSE(model.failed());
    EXPECT_EQ(model.name(), QStringLiteral("B"));
    // Both opens happen before the event loop turns, so A's load finds itself replaced before it
    // reaches the network. Only B is fetched.
    EXPECT_EQ(network.webFetches, 1);

    // No answer is stored for A yet, so this load fails. The picture is added only before the
    // retry, which then has to fetch again to succeed.
    model.open(a, QStringLiteral("A"));
    settle();
    EXPECT_TRUE(model.failed());
    EXPECT_FALSE(model.loading());
    network.web.insert(a, pngBytes());
    model.retry();   // same source, same name, a new load
    EXPECT_TRUE(model.loading());
    EXPECT_EQ(model.name(), QStringLiteral("A"));
    settle();
    EXPECT_TRUE(holds<PreviewImage>(model.content()));

    // Dismissed while loading: hidden at once and stays so.
    model.dismiss();
    model.open(b, QString());
    model.dismiss();
    settle();
    EXPECT_FALSE(model.isPresented());
    EXPECT_FALSE(model.content().has_value());
    EXPECT_FALSE(model.loading());

    // Notes locked while loading: the late result is not published.
    model.open(b, QString());
    // The dropped result leaves the model untouched, loading flag included. Waiting for loading to
    // end would run into the ten-second limit here; the dismiss below is what ends the state.
    MediaAccess::invalidate();
    QTest::qWait(120);   // the load stays unanswered, so only a fixed wait fits here
    EXPECT_TRUE(model.loading());
    EXPECT_FALSE(model.content().has_value());
    model.dismiss();
}

// Silence as a WAV file: 8 kHz, mono, 16 bits.
static QByteArray silentWav(int seconds)
{
    // The size of the sample data: 60 seconds give 8000 * 2 * 60 = 960000 bytes. The headers below
    // depend on it, so it is worked out first.
    const quint32 rate = 8000, bytes = rate * 2 * quint32(seconds);
    QByteArray out;
    // WAV numbers are little-endian, so the lowest byte goes out first whatever the machine's own
    // byte order is.
    const auto u32 = [&](quint32 v) { for (int i = 0; i < 4; ++i) out.append(char((v >> (8 * i)) & 0xff)); };
    const auto u16 = [&](quint16 v) { out.append(char(v & 0xff)); out.append(char(v >> 8)); };
    out.append("RIFF");
    // The RIFF size leaves out its own first 8 bytes. What remains is 4 for "WAVE", 24 for the
    // format chunk and 8 for the data chunk's header, 36 in total, plus the samples.
    u32(36 + bytes);
    out.append("WAVEfmt ");
    u32(16);
    // The field order is fixed by the format: PCM, one channel, sample rate, bytes per second,
    // bytes per frame, bits per sample. With one 16-bit channel a frame takes 2 bytes, hence rate
    // * 2.
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    out.append("data");
    u32(bytes);
    out.append(QByteArray(int(bytes), '\0'));
    return out;
}

// The player's position is a control a keyboard reaches: the arrow and page keys seek.
TEST(AudioPreview, TheKeyboardSeeksThroughTheRecording)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("voice.wav"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(silentWav(60));
    // Closing flushes the samples to disk before the player opens the same path.
    file.close();
    AudioPreview preview(path, QStringLiteral("voice.wav"));
    preview.resize(520, 140);
    preview.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));
    QSlider *position = preview.positionSlider();
    // The length becomes known only after the backend has read the file. The recording lasts 60000
    // ms, so a maximum above 50000 means it has loaded; a machine without a working backend skips
    // the test instead of failing it.
    if (!QTest::qWaitFor([&] { return position->maximum() > 50000; }, 20000))
        GTEST_SKIP() << "this machine's media backend could not read the file";
    EXPECT_TRUE(position->focusPolicy() & Qt::TabFocus);
    position->setFocus(Qt::TabFocusReason);
    QTest::keyClick(position, Qt::Key_Right);
    // Seeking takes effect asynchronously, so the position is polled. The bounds are loose on
    // purpose: they show that an arrow key moves a little and a page key much further, without
    // fixing the exact steps.
    EXPECT_TRUE(QTest::qWaitFor([&] { return preview.player()->position() >= 4000; }, 5000)) << preview.player()->position();
    QTest::keyClick(position, Qt::Key_PageUp);
    EXPECT_TRUE(QTest::qWaitFor([&] { return preview.player()->position() >= 30000; }, 5000)) << preview.player()->position();
    QTest::keyClick(position, Qt::Key_Home);
    EXPECT_TRUE(QTest::qWaitFor([&] { return preview.player()->position() < 1000; }, 5000)) << preview.player()->position();
}

TEST(MediaPreviewModel, EscapeClosesOnlyWhilePresented)
{
    QWidget window;
    window.show();
    QApplication::setActiveWindow(&window);
    window.setFocus();
    MediaPreviewModel model;
    // Only observes: it returns false, so the window still handles the key. The count tells
    // whether Escape travelled as far as the window.
    struct Seen : QObject {
        int escapes = 0;
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(e)->key() == Qt::Key_Escape)
                ++escapes;
            return false;
        }
    } seen;
    window.installEventFilter(&seen);

    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_EQ(seen.escapes, 1);   // nothing presented: the window gets it
    // This source cannot be resolved, but opening presents the preview at once, and that is enough
    // for the model to start catching Escape.
    model.open(QStringLiteral("file:///nothing"), QString());
    EXPECT_TRUE(model.escapeMonitorInstalled());
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_FALSE(model.isPresented());
    // The count is still 1 because the model took the key before the window's filter could see it.
    // Its monitor is gone after closing, so the window gets Escape again.
    EXPECT_EQ(seen.escapes, 1);   // swallowed
    EXPECT_FALSE(model.escapeMonitorInstalled());
}

namespace {

// A view of pages 100 x 200 points in a 524 x 624 box: the first page fits at scale 2.5.
class FakeSurface : public PdfViewSurface {
public:
    double scale = 1;
    QSizeF bounds{524, 624};
    int pages = 3;
    QSizeF page{200, 200};
    std::vector<int> visible{0};
    double scaleFactor() const override { return scale; }
    // Announces the change as a real view would, which is how the model learns the new scale. It
    // does not clamp, so staying within the maximum is left to the model and can be tested.
    void setScaleFactor(double s) override
    {
        scale = s;
        emit stateChanged();
    }
    double maxScaleFactor() const override { return 5; }
    QSizeF boundsSize() const override { return bounds; }
    int pageCount() const override { return pages; }
    QSizeF pageSize(int) const override { return page; }
    std::vector<int> visiblePages() const override { return visible; }
    std::optional<int> currentPage() const override { return pages ? std::optional<int>(0) : std::nullopt; }
};

} // namespace

TEST(PdfViewerModel, FitZoomAndPages)
{
    // Declared before the model, so the surface outlives the model that is attached to it.
    FakeSurface view;
    PdfViewerModel model;
    model.attach(&view);
    // The first mirror takes the view's own scale as the reference, not yet fitted.
    EXPECT_FALSE(model.fitting());
    EXPECT_DOUBLE_EQ(model.fitScale(), 1);
    EXPECT_EQ(model.pageCount(), 3);

    model.fit();
    // The fit leaves 24 points free in each direction: 524 x 624 becomes 500 x 600, and over a 200
    // x 200 page that gives 2.5 and 3. The smaller one wins, so the whole page stays visible.
    EXPECT_DOUBLE_EQ(model.fitScale(), 2.5);   // min(500/200, 600/200)
    EXPECT_TRUE(model.fitting());
    EXPECT_EQ(model.percent(), 100);

    model.zoomOut();   // the fit is the floor
    EXPECT_EQ(model.percent(), 100);
    EXPECT_TRUE(model.fitting());
    std::vector<int> percents;
    for (int i = 0; i < 3; ++i) {
        model.zoomIn();
        percents.push_back(model.percent());
    }
    // Percentages are relative to the fit, not to the view's own scale. Each step multiplies by
    // 1.25: 1.25, 1.5625 and 1.953 show as 125, 156 and 195.
    EXPECT_EQ(percents, (std::vector<int>{125, 156, 195}));
    EXPECT_FALSE(model.fitting());
    model.zoomIn();
    model.zoomIn();
    // After three steps the scale is about 4.88, and a fourth would give 6.1, so it stops at 5.
    // One step back divides by 1.25 and lands on 4.
    EXPECT_DOUBLE_EQ(view.scale, 5);   // the view's maximum
    model.zoomOut();
    EXPECT_DOUBLE_EQ(view.scale, 4);

    // Zoomed: a resize keeps the scale; fitted: a resize fits again.
    view.bounds = QSizeF(1024, 1024);
    model.refitIfFitting();
    EXPECT_DOUBLE_EQ(view.scale, 4);
    model.fit();
    // 1024 - 24 leaves 1000 points, and 1000 / 200 = 5. The narrower box below leaves 200 x 400,
    // where the width decides and the scale becomes 1.
    EXPECT_DOUBLE_EQ(view.scale, 5);
    view.bounds = QSizeF(224, 424);
    model.refitIfFitting();
    EXPECT_DOUBLE_EQ(view.scale, 1);

    // Too small a view, or an empty page: not fitted.
    view.bounds = QSizeF(20, 500);
    // A width of 20 is less than the 24 points kept free, so no positive scale exists and the old
    // one stays.
    model.fit();
    EXPECT_DOUBLE_EQ(view.scale, 1);
    view.bounds = QSizeF(500, 500);
    // The box alone would allow a fit of 2.38 here. The zero width must be caught before it is
    // used as a divisor.
    view.page = QSizeF(0, 100);
    model.fit();
    EXPECT_DOUBLE_EQ(view.scale, 1);

    // The page is the first one in view.
    view.visible = {2, 1};
    // Changing the fake's fields notifies nobody, so the signal is sent by hand. The model takes
    // the first entry of the list, 2, and not the smallest.
    emit view.stateChanged();
    EXPECT_EQ(model.page(), 2);
}

TEST(PdfPreview, ToolbarShortcutsAndPages)
{
    const QByteArray two = pdfBytes(2);
    auto document = MediaPreviewModel::makeContent(two, MediaKind::pdf, QStringLiteral("doc.pdf"));
    ASSERT_TRUE(holds<PreviewPdf>(document));
    QWidget window;
    window.resize(600, 700);
    auto *preview = new PdfPreview(std::get<PreviewPdf>(*document).document, &window);
    preview->resize(600, 700);
    window.show();
    QApplication::setActiveWindow(&window);
    // Lets the pending show and layout events run, so the pages have their real size and the first
    // fit has happened before it is checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(preview->model().fitting());
    EXPECT_EQ(preview->percentText(), QStringLiteral("100%"));
    EXPECT_EQ(preview->pageText(), QStringLiteral("1 of 2"));
    // The Fit button is disabled while the page already fits, and one zoom step enables it.
    EXPECT_FALSE(preview->findChild<DetailActionButton *>(QStringLiteral("pdfFit"))->spec().buttonEnabled);

    preview->pagesView()->setFocus();
    QTest::keyClick(preview->pagesView(), Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_EQ(preview->percentText(), QStringLiteral("125%"));
    EXPECT_TRUE(preview->findChild<DetailActionButton *>(QStringLiteral("pdfFit"))->spec().buttonEnabled);
    QTest::keyClick(preview->pagesView(), Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(preview->percentText(), QStringLiteral("100%"));

    // Zoomed in, the second page can fill the view.
    QTest::keyClick(preview->pagesView(), Qt::Key_Plus, Qt::ControlModifier);
    // Pages are counted from 0 here and from 1 in the text, so index 1 reads "2 of 2".
    preview->pagesView()->goToPage(1);
    EXPECT_EQ(preview->pageText(), QStringLiteral("2 of 2"));

    auto one = MediaPreviewModel::makeContent(pdfBytes(1), MediaKind::pdf, QStringLiteral("one.pdf"));
    ASSERT_TRUE(holds<PreviewPdf>(one));
    PdfPreview single(std::get<PreviewPdf>(*one).document);
    // With a single page there is nothing to turn to, so the page text stays empty.
    EXPECT_TRUE(single.pageText().isEmpty());
}

// The toolbar's numbers keep digits of one width: turning from page 1 to page 8 of 12 leaves the
// page text, and so the toolbar, as wide as it was.
TEST(PdfPreview, TheToolbarsDigitsKeepOneWidth)
{
    auto document = MediaPreviewModel::makeContent(pdfBytes(12), MediaKind::pdf, QStringLiteral("twelve.pdf"));
    ASSERT_TRUE(holds<PreviewPdf>(document));
    PdfPreview preview(std::get<PreviewPdf>(*document).document);
    preview.resize(600, 700);
    preview.show();
    QCoreApplication::processEvents();
    auto *page = preview.findChild<QLabel *>(QStringLiteral("pdfPage"));
    auto *toolbar = preview.findChild<QWidget *>(QStringLiteral("pdfToolbar"));
    ASSERT_TRUE(page && toolbar);
    // Both texts, "1 of 12" and "8 of 12", have the same number of characters. A change in width
    // can therefore come only from the digit itself.
    ASSERT_EQ(preview.pageText(), QStringLiteral("1 of 12"));
    const int pageWidth = page->sizeHint().width();
    const int toolbarWidth = toolbar->width();
    preview.pagesView()->goToPage(7);
    // A changed label is laid out in a later event, so the widths are measured only after the
    // events have run.
    QCoreApplication::processEvents();
    ASSERT_EQ(preview.pageText(), QStringLiteral("8 of 12"));
    EXPECT_EQ(page->sizeHint().width(), pageWidth) << "the digits are not of one width";
    EXPECT_EQ(toolbar->width(), toolbarWidth);
}

// The PDF preview a card shows (the card itself, or inside it).
static PdfPreview *pdfIn(QWidget *card)
{
    // A null card gives null. Otherwise the card itself is tried first, and its children are
    // searched only when it is not a PDF preview.
    auto *preview = qobject_cast<PdfPreview *>(card);
    return preview || !card ? preview : card->findChild<PdfPreview *>();
}

// The PDF card opened over the window takes the keyboard at once: its zoom keys work without a
// click into the pages first, and Escape still closes the preview.
TEST(MediaPreviewOverlay, PdfCardTakesTheKeyboardOnOpen)
{
    MediaFolders folders;
    const std::optional<QString> name = MediaStore::write(pdfBytes(2), MediaKind::pdf);
    ASSERT_TRUE(name);
    QWidget window;
    window.resize(800, 600);
    MediaPreviewModel model;
    auto *overlay = new MediaPreviewOverlay(&window, model);
    window.show();
    QApplication::setActiveWindow(&window);
    model.open(QStringLiteral("ostrel-media://") + *name, QString());
    // Polls for up to about a second, and stops early once the PDF card is up. The assertion after
    // the loop reports a timeout.
    for (int i = 0; i < 100 && overlay->card() != MediaPreviewCard::pdf; ++i)
        QTest::qWait(10);
    ASSERT_EQ(overlay->card(), MediaPreviewCard::pdf);
    PdfPreview *preview = pdfIn(overlay->cardWidget());
    ASSERT_NE(preview, nullptr);
    QCoreApplication::processEvents();
    ASSERT_EQ(preview->percentText(), QStringLiteral("100%"));

    QWidget *focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    EXPECT_TRUE(preview->isAncestorOf(focused)) << focused->objectName().toStdString();
    // Sent to whichever widget holds the focus, as a real key press would be, so the shortcut
    // works only if opening the card moved the focus into it.
    QTest::keyClick(focused, Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_EQ(preview->percentText(), QStringLiteral("125%"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(preview->percentText(), QStringLiteral("100%"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(model.isPresented());
}

// Zoomed in, the pages reach the PDF card's corners: the card is cut to its rounded corners there
// (radius 8), while the page shows just inside them.
TEST(MediaPreviewOverlay, ThePdfCardKeepsItsRoundedCorners)
{
    MediaFolders folders;
    const std::optional<QString> name = MediaStore::write(pdfBytes(1), MediaKind::pdf);
    ASSERT_TRUE(name);
    QWidget window;
    window.resize(800, 600);
    MediaPreviewModel model;
    auto *overlay = new MediaPreviewOverlay(&window, model);
    window.show();
    QApplication::setActiveWindow(&window);
    model.open(QStringLiteral("ostrel-media://") + *name, QString());
    // Also waits for the fade to finish: a half-transparent card would mix with the backdrop and
    // spoil the lightness measured below.
    ASSERT_TRUE(QTest::qWaitFor([&] { return overlay->card() == MediaPreviewCard::pdf && Motion::opacity(overlay) == 1.0; }, 2000));
    PdfPreview *preview = pdfIn(overlay->cardWidget());
    ASSERT_NE(preview, nullptr);
    QCoreApplication::processEvents();
    // Five steps multiply the scale by about 3 unless the view's maximum stops it earlier. The
    // page is then larger than the card and reaches its edges.
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(preview->pagesView(), Qt::Key_Equal, Qt::ControlModifier);
    preview->pagesView()->verticalScrollBar()->setValue(40);
    QCoreApplication::processEvents();
    const QImage shown = window.grab().toImage();
    const QRect card = overlay->cardWidget()->geometry();
    ASSERT_EQ(card.topLeft(), QPoint(48, 48));
    // Lightness runs from 0 to 255, so above 240 is the white page and below 128 is the dim
    // backdrop showing through a cut corner.
    const auto lightness = [&](QPoint at) { return QColor(shown.pixel(at)).lightness(); };
    EXPECT_GT(lightness(card.topLeft() + QPoint(12, 12)), 240) << "the page reaches the corner";
    EXPECT_LT(lightness(card.topLeft()), 128) << "the corner is cut away";
    // With radius 8 the corner's arc is centred at (8, 8). The point (1, 1) is almost 10 away and
    // so outside it, while (10, 0) lies beyond the arc on the straight edge.
    EXPECT_LT(lightness(card.topLeft() + QPoint(1, 1)), 128);
    EXPECT_GT(lightness(card.topLeft() + QPoint(10, 0)), 240) << "the edge runs straight past the corner";
    model.dismiss();
}

// The overlay and its card ease in and out over 0.12 s (at once under reduce motion); while it
// fades out nothing is presented any more, so clicks already reach the window below.
TEST(MediaPreviewOverlay, FadesInAndOutWithItsCard)
{
    AppearanceRestore restore;
    forEachMotion([](bool reduce) {
        QWidget window;
        window.resize(800, 600);
        MediaPreviewModel model;
        auto *overlay = new MediaPreviewOverlay(&window, model);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        model.open(QStringLiteral("file:///nothing"), QString());
        EXPECT_TRUE(overlay->isVisible());
        if (reduce) {
            EXPECT_EQ(Motion::opacity(overlay), 1.0);
        } else {
            EXPECT_LT(Motion::opacity(overlay), 1.0);
            ASSERT_TRUE(QTest::qWaitFor([&] { return Motion::opacity(overlay) == 1.0; }, 1000));
        }
        // Gives the load time to fail, so the card remembered next is the settled failure card and
        // not a loading card about to be replaced.
        QTest::qWait(50);
        // A QPointer turns null when its widget is deleted, so it can still be asked after the
        // overlay has dropped the card.
        QPointer<QWidget> card = overlay->cardWidget();
        ASSERT_TRUE(card);
        model.dismiss();
        // With reduced motion the overlay may be hidden at once, so the state during the fade is
        // checked only when there is one.
        if (!reduce) {
            EXPECT_TRUE(overlay->isVisible()) << "gone without its fade";
            EXPECT_TRUE(overlay->testAttribute(Qt::WA_TransparentForMouseEvents));
            EXPECT_TRUE(card);
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return !overlay->isVisible(); }, 1000));
        QTest::qWait(20);
        EXPECT_FALSE(card) << "the card outlived its overlay";

        // Opened again while it fades out: it comes back whole.
        model.open(QStringLiteral("file:///nothing"), QString());
        model.dismiss();
        model.open(QStringLiteral("file:///nothing"), QString());
        // Longer than the 0.12 s fade, so a fade-out left running would have hidden the overlay by
        // now. The mouse attribute must be cleared as well, or clicks would still pass through the
        // reopened preview.
        QTest::qWait(200);
        EXPECT_TRUE(overlay->isVisible());
        EXPECT_EQ(Motion::opacity(overlay), 1.0);
        EXPECT_FALSE(overlay->testAttribute(Qt::WA_TransparentForMouseEvents));
        model.dismiss();
    });
}

TEST(MediaPreviewOverlay, CardsAndBackdropClicks)
{
    using Card = MediaPreviewCard;
    // The arguments are presented, content and failed. Not being presented wins even when content
    // is there; without content, the failure flag decides between the loading and the failure
    // card.
    EXPECT_EQ(mediaPreviewCard(false, PreviewImage{}, false), Card::none);
    EXPECT_EQ(mediaPreviewCard(true, std::nullopt, false), Card::loading);
    EXPECT_EQ(mediaPreviewCard(true, std::nullopt, true), Card::failure);
    EXPECT_EQ(mediaPreviewCard(true, PreviewAudio{}, false), Card::audio);

    QWidget window;
    window.resize(800, 600);
    MediaPreviewModel model;
    auto *overlay = new MediaPreviewOverlay(&window, model);
    window.show();
    EXPECT_FALSE(overlay->isVisible());   // nothing presented: every click reaches the window

    const QByteArray png = pngBytes(QSize(2000, 1000));
    model.open(QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64()), QString());
    EXPECT_TRUE(overlay->isVisible());
    // Even inline data resolves through the event loop, so the loading card is what shows right
    // after opening.
    EXPECT_EQ(overlay->card(), Card::loading);
    QTest::qWait(50);
    ASSERT_EQ(overlay->card(), Card::image);
    // The card keeps 48 pixels free on each side: 800 - 96 = 704 and 600 - 96 = 504. The picture
    // is twice as wide as it is high, so the card does not shrink to the picture's shape.
    EXPECT_EQ(overlay->cardWidget()->geometry(), QRect(48, 48, 704, 504));

    // On the picture: nothing; on the dim backdrop: closed.
    QTest::mouseClick(overlay->cardWidget(), Qt::LeftButton, {}, overlay->cardWidget()->rect().center());
    EXPECT_TRUE(model.isPresented());
    // The point (10, 10) lies within the 48 pixel margin, so it hits the overlay beside the card.
    QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_FALSE(model.isPresented());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !overlay->isVisible(); }, 1000));

    model.open(QStringLiteral("file:///nothing"), QString());
    QTest::qWait(50);
    ASSERT_EQ(overlay->card(), Card::failure);
    auto *retry = overlay->findChild<QAbstractButton *>(QStringLiteral("mediaPreviewRetry"));
    ASSERT_NE(retry, nullptr);
    const qint64 before = model.token();
    retry->click();
    // Retrying starts a new load with a higher token. The loading card is back within the click
    // itself, before the event loop runs again.
    EXPECT_GT(model.token(), before);
    EXPECT_EQ(overlay->card(), Card::loading);
    model.dismiss();
}

// Opening and failing are the house quiet state, drawn dark over the dim backdrop, with the quiet
// "Try again" button; a click beside its texts is a click on the backdrop and closes the preview.
TEST(MediaPreviewOverlay, LoadingAndFailureAreTheQuietStateOnTheBackdrop)
{
    // The window is made light so that the dark label colour checked below can come only from the
    // overlay's own choice.
    AppearanceMonitor::shared().setOverride(Appearance::light());
    QWidget window;
    window.resize(800, 600);
    MediaPreviewModel model;
    auto *overlay = new MediaPreviewOverlay(&window, model);
    window.show();
    model.open(QStringLiteral("file:///nothing"), QString());
    EXPECT_EQ(overlay->card(), MediaPreviewCard::loading);
    auto *loading = qobject_cast<QuietStateView *>(overlay->cardWidget());
    ASSERT_TRUE(loading);
    EXPECT_TRUE(loading->loading());
    EXPECT_EQ(loading->symbol(), QStringLiteral("doc.text"));
    EXPECT_EQ(loading->placement(), QuietStateView::Placement::detail);
    EXPECT_EQ(loading->titleLabel()->text(), QStringLiteral("Opening the attachment\u2026"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return overlay->card() == MediaPreviewCard::failure; }, 2000));

    auto *failure = qobject_cast<QuietStateView *>(overlay->cardWidget());
    ASSERT_TRUE(failure);
    EXPECT_FALSE(failure->loading());
    EXPECT_EQ(failure->symbol(), QStringLiteral("doc"));
    EXPECT_EQ(failure->titleLabel()->text(), QStringLiteral("Couldn't open this attachment"));
    EXPECT_EQ(failure->bodyLabel()->text(), QStringLiteral("Try opening it again. If it still won't open, add the file again."));
    EXPECT_EQ(failure->titleLabel()->palette().color(QPalette::WindowText),
              SystemColors::color(SystemColor::label, Appearance::darkAppearance()))
        << "dark over the backdrop in a light window";
    auto *retry = qobject_cast<QuietActionButton *>(overlay->findChild<QAbstractButton *>(QStringLiteral("mediaPreviewRetry")));
    ASSERT_TRUE(retry);
    EXPECT_EQ(retry->title(), QStringLiteral("Try again"));

    // The test click goes directly to the widget it is given, so the topmost child at the point is
    // looked up first and the point is translated into its coordinates. Without a child there, the
    // overlay itself receives it.
    QWidget *beside = overlay->childAt(120, 120);
    QTest::mouseClick(beside ? beside : overlay, Qt::LeftButton, {}, (beside ? beside : overlay)->mapFrom(overlay, QPoint(120, 120)));
    EXPECT_FALSE(model.isPresented()) << "beside the texts is the backdrop";
    // The override is shared by the process, and later tests would otherwise inherit the light
    // appearance.
    AppearanceMonitor::shared().setOverride(std::nullopt);
}

// A note can name a picture on the web that never ends: its preview stops at the picture's
// bound, and the program's memory stays near it (it grew by gigabytes).
TEST(MediaPreviewResolve, AnEndlessWebPictureStopsAtItsBound)
{
    // The first 33 bytes of a PNG are its 8-byte signature and the complete 25-byte header chunk.
    // The answer thus begins like a proper 64 x 64 picture, and only the length of the body gives
    // it away.
    const QByteArray png = pngBytes(QSize(64, 64));
    // A PNG's first bytes, then filler, on every connection it is offered.
    EndlessChunkedPeer peer(qint64(1) << 30, {"image/png", png.left(33), '\x7f', true});

    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    ASSERT_TRUE(clear.open(QIODevice::WriteOnly));
    clear.write("5");   // resets the resident high-water mark
    // Closing flushes the buffered write, so the reset takes effect before the baseline is read.
    clear.close();
    const qint64 before = statusKiB("VmRSS:");
    // No fake network is installed here, so the bytes travel over a real connection. Reaching the
    // bound gives no content at all, not a partial picture.
    EXPECT_FALSE(resolveNow(peer.url(QStringLiteral("/endless.png")).toString(), true).has_value());
    // Uses the peak and not the current size, since memory already released would hide the growth.
    // Both readings are in KiB, hence the factor 1024.
    const qint64 peakGrowth = (statusKiB("VmHWM:") - before) * 1024;
    std::cout << "endless web picture: " << peer.sent() / (1 << 20) << " MiB sent, peak resident growth "
              << peakGrowth / (1 << 20) << " MiB" << std::endl;
    // The peer counts what it has sent, which includes bytes still in the socket buffers when the
    // reader stops. The extra 16 MiB leaves room for those.
    EXPECT_LT(peer.sent(), MediaPreviewModel::kMaxWebPictureBytes + (qint64(16) << 20));
    // The sanitizer keeps freed blocks resident for a while, so each copy the growing body left
    // behind counts (about 190 MiB here; the whole gigabyte without the bound).
    EXPECT_LT(peakGrowth, qint64(256) << 20);
}

} // namespace ostrel::test
