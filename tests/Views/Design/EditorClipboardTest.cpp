/*
 * Drives completeCopy with a pasteboard and an image resolver held in memory, so the tests decide
 * when the page's HTML, a picture or another program's write arrives. A payload goes in, the copy
 * may wait for the page's token and for its pictures, and any finished item lands in the fake's
 * list, where it is counted. The change counter is the state both sides share: a copy that sees it
 * move while its pictures load must drop its result.
 */
#include "Ostrel/Design/EditorClipboard.h"

#include <QCoro/QCoroTimer>
#include <QtCore/QElapsedTimer>
#include <QtCore/QMimeData>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <gtest/gtest.h>
#include <memory>

namespace ostrel::test {

namespace {

struct FakePasteboard : EditorPasteboard {
    std::optional<QString> currentHtml;
    qint64 changes = 0;
    // Takes ownership of the raw pointer passed to write, so the items stay readable until the
    // board goes.
    std::vector<std::unique_ptr<QMimeData>> written;
    std::optional<QString> html() const override { return currentHtml; }
    qint64 changeCount() const override { return changes; }
    void write(QMimeData *item) override
    {
        ++changes;
        written.emplace_back(item);
    }
    void pageCopies(const QString &token)
    {
        ++changes;
        // The markup stays after the copy that needed it: once T1 is here, a later wait for T2
        // finds HTML with the wrong token.
        currentHtml = QStringLiteral("<p data-ostrel-copy=\"%1\"><img src=\"ostrel-image://x\"></p>").arg(token);
    }
};

EditorClipboardPayload payload(int images, std::optional<QString> token)
{
    EditorClipboardPayload p;
    for (int i = 0; i < images; ++i)
        p.images << QStringLiteral("ostrel-image://img-%1").arg(i);
    // One marker for one image is the consistent case; a test overrides this to make the two
    // disagree.
    p.markers = images;
    p.clipboardToken = std::move(token);
    p.html = QStringLiteral("<p>copied</p>");
    p.text = QStringLiteral("copied");
    return p;
}

// Images resolve after `delayMs`, each to a 2 x 2 picture; the sources asked are kept.
void fakeImages(EditorClipboard &clipboard, QStringList &asked, int delayMs)
{
    clipboard.resolveImage = [&asked, delayMs](QString src, bool) -> QCoro::Task<std::optional<QImage>> {
        asked << src;
        if (delayMs)
            co_await QCoro::sleepFor(std::chrono::milliseconds(delayMs));
        QImage image(2, 2, QImage::Format_RGB32);
        image.fill(Qt::blue);
        co_return image;
    };
}

} // namespace

TEST(EditorClipboard, WaitsForThePagesCopyThenCarriesTheImages)
{
    EditorClipboard clipboard;
    QStringList asked;
    fakeImages(clipboard, asked, 0);
    FakePasteboard board;

    // No images, then two images with one marker: both copies end before the resolver is asked, so
    // both lists stay empty.
    QCoro::waitFor(clipboard.completeCopy(payload(0, std::nullopt), board, true));
    auto mismatched = payload(2, std::nullopt);
    mismatched.markers = 1;
    QCoro::waitFor(clipboard.completeCopy(mismatched, board, true));
    EXPECT_TRUE(board.written.empty());
    EXPECT_TRUE(asked.isEmpty());

    // The page's HTML arrives 300 ms later: found, images resolved in order, one item written.
    QTimer::singleShot(300, [&] { board.pageCopies(QStringLiteral("T1")); });
    QElapsedTimer timer;
    timer.start();
    QCoro::waitFor(clipboard.completeCopy(payload(2, QStringLiteral("T1")), board, true));
    // The clock starts just after the 300 ms timer is armed, hence the 20 ms of slack.
    EXPECT_GE(timer.elapsed(), 280);
    EXPECT_EQ(asked, (QStringList{QStringLiteral("ostrel-image://img-0"), QStringLiteral("ostrel-image://img-1")}));
    ASSERT_EQ(board.written.size(), 1u);
    EXPECT_TRUE(board.written[0]->hasImage());
    EXPECT_EQ(board.written[0]->text(), QStringLiteral("copied"));

    // Never arrives (another token on the clipboard): gives up after about a second.
    timer.restart();
    QCoro::waitFor(clipboard.completeCopy(payload(1, QStringLiteral("T2")), board, true));
    EXPECT_GE(timer.elapsed(), EditorClipboard::kWaitForPageMs - 20);
    EXPECT_LT(timer.elapsed(), 3000);
    EXPECT_EQ(board.written.size(), 1u);

    // Without a token the images resolve at once.
    QCoro::waitFor(clipboard.completeCopy(payload(1, std::nullopt), board, false));
    EXPECT_EQ(board.written.size(), 2u);
}

TEST(EditorClipboard, NothingNewerIsOverwritten)
{
    EditorClipboard clipboard;
    QStringList asked;
    fakeImages(clipboard, asked, 60);
    FakePasteboard board;

    // A second copy while the first loads: only the second writes.
    auto first = clipboard.completeCopy(payload(2, std::nullopt), board, true);
    // At 20 ms the first copy is still waiting for its pictures, which take 60 ms, when the second
    // one starts.
    QTest::qWait(20);
    QCoro::waitFor(clipboard.completeCopy(payload(1, std::nullopt), board, true));
    // Waiting for the superseded copy to end gives a late write the chance to show up in the
    // count.
    QCoro::waitFor(std::move(first));
    EXPECT_EQ(board.written.size(), 1u);

    // Another program writes while the images load.
    QTimer::singleShot(30, [&] { ++board.changes; });
    QCoro::waitFor(clipboard.completeCopy(payload(1, std::nullopt), board, true));
    EXPECT_EQ(board.written.size(), 1u);
}

} // namespace ostrel::test
