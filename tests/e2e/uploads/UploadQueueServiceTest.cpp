// The upload queue against the stand-in: a process that queued files and was killed with SIGKILL
// before they went out leaves them on disk, and the next process delivers each exactly once.

#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Media/ImageRefs.h"
#include "OstrelKit/Media/ImageStore.h"
#include "OstrelKit/Media/RemoteImageCache.h"
#include "OstrelKit/Media/UploadHub.h"
#include "OstrelKit/Server/ServerClient.h"
#include "OstrelKit/Server/ServerSleep.h"
#include "Platform/Imaging/ImagePreparation.h"
#include "tests/support/ChildTest.h"
#include "tests/support/ServerTestBed.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestScale.h"

#include <QtCore/QBuffer>
#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QProcess>
#include <QtGui/QImage>
#include <gtest/gtest.h>

#include <random>

namespace ostrel::test {
namespace {

using namespace std::chrono_literals;
using server::SaveKind;

// Keeps note bodies in memory in place of real documents. A replacement succeeds only for a known
// note whose body still contains the old reference; then each occurrence is changed. Otherwise the
// body stays as it is and the hub is told false.
class MemoryDocuments : public UploadDocuments {
public:
    std::map<QString, QString> bodies;   // note id -> body
    bool replaceReference(SaveKind kind, const QString &id, const QString &from, const QString &to) override
    {
        auto it = bodies.find(id);
        if (kind != SaveKind::note || it == bodies.end() || !it->second.contains(from))
            return false;
        it->second.replace(from, to);
        return true;
    }
};

// The documents pointer is borrowed, so the object has to outlive the hub; the tests ensure this
// by declaring it first.
UploadHub::Services serviceBacked(UploadDocuments *documents)
{
    UploadHub::Services s;
    s.transport = [] { return std::make_shared<ServerClient>(); };
    s.documents = [documents] { return documents; };
    s.prepareImage = ImagePreparation::prepare;
    // Ignores the requested pause and waits 20 ms, so retries run through quickly. The lambda
    // captures nothing, so the coroutine does not depend on the lambda object staying alive.
    s.pause = [](std::chrono::milliseconds) -> QCoro::Task<> { co_await server::sleepFor(20ms, {}); };
    return s;
}

// Size and colour both follow from the seed, so the images differ from each other. Seed 1 gives a
// width of 9 and the colour 0x9e3779: the unsigned product wraps at 32 bits, and the shift leaves
// 24 bits for red, green and blue.
QByteArray smallPNG(int seed)
{
    QImage image(8 + seed % 5, 6, QImage::Format_RGB32);
    image.fill(QColor::fromRgb(quint32(0xff000000u | (seed * 2654435761u >> 8))));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "png");
    return bytes;
}

// Returns silently when the time is up, so callers have to check the condition themselves
// afterwards. The short sleeps let the hub's asynchronous work go on between two checks.
void spinUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeoutMs)
        runTask(server::sleepFor(10ms, {}));
}

// The child's part: queue the listed images, announcing each, and wait to be killed.
TEST(UploadQueueChild, QueueUntilKilled)
{
    const QByteArray folder = qgetenv("OSTREL_UPLOAD_CHILD_FOLDER");
    // The child test is part of the same binary, so an ordinary run of all tests reaches it too;
    // without the folder variable it has nothing to do.
    if (folder.isEmpty())
        GTEST_SKIP() << "run by UploadQueueService only";
    FakeServerNeighbours fakes(QUrl(QString::fromUtf8(qgetenv("OSTREL_UPLOAD_CHILD_SERVER"))));
    fakes.auth->token = QString::fromUtf8(qgetenv("OSTREL_UPLOAD_CHILD_TOKEN"));
    // The folder setting belongs to the process, so the child has to repeat it with the same path
    // that the parent used when saving the images.
    ImageStore::folder().set(QDir(QString::fromUtf8(folder)).filePath(QStringLiteral("PendingImages")));
    MemoryDocuments documents;
    UploadHub hub(QString::fromUtf8(folder), serviceBacked(&documents));
    const QStringList ids = QString::fromUtf8(qgetenv("OSTREL_UPLOAD_CHILD_IDS")).split(QLatin1Char(','));
    for (const QString &id : ids) {
        hub.enqueue(id, QStringLiteral("png"), SaveKind::note, QStringLiteral("note-") + id, std::nullopt, false);
        // Printed only after enqueue has returned, so an announced id is a promise the parent can
        // hold the queue to. The flush is needed because output to a pipe is buffered and SIGKILL
        // would discard it.
        std::printf("queued %s\n", qPrintable(id));
        std::fflush(stdout);
        runTask(server::sleepFor(5ms, {}));
    }
    // Keeps the process alive after the last image, so that the kill hits a running hub even when
    // all ids were announced.
    runTask(server::sleepFor(60s, {}));
}

TEST(UploadQueueService, SurvivesSIGKILLBetweenQueueingAndDeliveryAndDeliversOnce)
{
    const int rounds = testRounds(3, 40);
    // The seed is printed and can be set through the environment, so the kill points of a failed
    // run can be repeated.
    const unsigned seed = qEnvironmentVariableIsSet("OSTREL_UPLOAD_KILL_SEED")
        ? unsigned(qEnvironmentVariableIntValue("OSTREL_UPLOAD_KILL_SEED")) : std::random_device{}();
    std::printf("upload kill seed %u, %d rounds\n", seed, rounds);
    std::mt19937 random(seed);
    ServerTestBed bed;

    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(round);
        TempFolder temp;
        const QString folder = temp.path();
        ImageStore::folder().set(QDir(folder).filePath(QStringLiteral("PendingImages")));
        RemoteImageCache::setDirectory(QDir(folder).filePath(QStringLiteral("RemoteImageCache")));
        QStringList ids;
        MemoryDocuments documents;
        for (int i = 0; i < 6; ++i) {
            const auto saved = ImageStore::save(smallPNG(round * 10 + i));
            ASSERT_TRUE(saved && saved->ext == QStringLiteral("png"));
            ids.append(saved->id);
            // The closing bracket matters later: the check on the delivered body cuts off exactly
            // one last character to get the bare reference.
            documents.bodies[QStringLiteral("note-") + saved->id] = QStringLiteral("![](ostrel-image://") + saved->id + QStringLiteral(")");
        }
        // Nothing the child sends gets through: each upload hangs, then its connection drops.
        bed.service.injectFault("POST", QStringLiteral("/api/uploads/image"),
                                QJsonObject{{QStringLiteral("delay_ms"), 30000}, {QStringLiteral("drop"), true}}, 1000);

        QProcess child;
        QProcessEnvironment env = ostrel::test::childTestEnvironment();
        env.insert(QStringLiteral("OSTREL_UPLOAD_CHILD_FOLDER"), folder);
        env.insert(QStringLiteral("OSTREL_UPLOAD_CHILD_SERVER"), bed.service.baseUrl().toString());
        env.insert(QStringLiteral("OSTREL_UPLOAD_CHILD_TOKEN"), bed.account.accessToken);
        env.insert(QStringLiteral("OSTREL_UPLOAD_CHILD_IDS"), ids.join(QLatin1Char(',')));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=UploadQueueChild.*")});
        ASSERT_TRUE(child.waitForStarted(10000));
        // Picks a kill point from 1 to 6 announcements, so at least one image is queued in each
        // round.
        const int killAfter = std::uniform_int_distribution<int>(1, int(ids.size()))(random);
        QStringList announced;
        QElapsedTimer timer;
        timer.start();
        while (announced.size() < killAfter && timer.elapsed() < 60000) {
            child.waitForReadyRead(200);
            while (child.canReadLine()) {
                const QString line = QString::fromUtf8(child.readLine()).trimmed();
                // The child's test runner writes to the same output, so other lines are skipped.
                // The prefix is 7 characters long, and the rest of the line is the id.
                if (line.startsWith(QLatin1String("queued ")))
                    announced.append(line.mid(7));
            }
        }
        // Lines read together can run past the chosen point; every one announced was queued.
        ASSERT_GE(announced.size(), killAfter);
        child.kill();   // SIGKILL
        // The child must be gone before the faults are cleared, or it could still deliver an
        // upload itself, and before a second hub opens the same folder.
        ASSERT_TRUE(child.waitForFinished(10000));
        bed.service.clearFaults();

        // Requests from the child may already have been counted, so later checks use the
        // difference from this number.
        const int before = bed.received("POST", QStringLiteral("/api/uploads/image"));
        // The new hub edits a copy; the original bodies remain for comparing notes that were never
        // queued.
        MemoryDocuments restarted = documents;
        UploadHub hub(folder, serviceBacked(&restarted));
        hub.loadIfNeeded();
        // Recorded before resume, because delivered entries leave the queue.
        QStringList queued;
        for (const UploadEntry &e : hub.entries())
            queued.append(e.id);
        // The check goes one way only. The child can die between queueing an image and announcing
        // it, so with 3 announced the queue may hold 4, and then 4 uploads are expected.
        for (const QString &id : announced)
            EXPECT_TRUE(queued.contains(id)) << "lost " << id.toStdString();
        hub.resume();
        spinUntil([&] { return hub.pendingCount() == 0 && !hub.isUploading(); }, 60000);
        EXPECT_EQ(hub.pendingCount(), 0);
        // Equality covers both directions: a lost entry gives too few requests and a repeated one
        // too many.
        EXPECT_EQ(bed.received("POST", QStringLiteral("/api/uploads/image")) - before, queued.size());

        // Each queued note now refers to an upload the service holds; the others are untouched.
        for (const QString &id : ids) {
            const QString body = restarted.bodies[QStringLiteral("note-") + id];
            if (!queued.contains(id)) {
                EXPECT_EQ(body, documents.bodies[QStringLiteral("note-") + id]);
                continue;
            }
            const qsizetype at = body.indexOf(QLatin1String("ostrel-remote://"));
            ASSERT_GE(at, 0) << body.toStdString();
            const std::optional<QString> key = ImageRefs::remoteKey(body.mid(at, body.size() - at - 1));
            ASSERT_TRUE(key) << body.toStdString();
            EXPECT_TRUE(key->startsWith(QLatin1String("images/")));
            // Reading the image back shows that the key in the note leads to stored data, not just
            // that a request was counted.
            const auto fetched = runTask(ServerClient().fetchUpload(*key));
            EXPECT_EQ(fetched.mime, QStringLiteral("image/png"));
        }
        // A second resume has nothing left to send.
        hub.resume();
        // Leaves time for an unwanted request to arrive; counting right after resume could miss
        // it.
        runTask(server::sleepFor(100ms, {}));
        EXPECT_EQ(bed.received("POST", QStringLiteral("/api/uploads/image")) - before, queued.size());
    }
}

TEST(UploadQueueService, AFailingServiceIsBackedOffAndShown)
{
    ServerTestBed bed;
    TempFolder temp;
    ImageStore::folder().set(temp.file(QStringLiteral("PendingImages")));
    RemoteImageCache::setDirectory(temp.file(QStringLiteral("RemoteImageCache")));
    const auto saved = ImageStore::save(smallPNG(1));
    MemoryDocuments documents;
    documents.bodies[QStringLiteral("n")] = QStringLiteral("ostrel-image://") + saved->id;
    bed.fail("POST", QStringLiteral("/api/uploads/image"), 503, {}, 5);
    UploadHub hub(temp.path(), serviceBacked(&documents));
    hub.enqueue(saved->id, saved->ext, SaveKind::note, QStringLiteral("n"), std::nullopt, false);
    // Ends when the hub stops trying, not when it succeeds: the entry stays in the queue and is
    // counted as failing.
    spinUntil([&] { return !hub.isUploading(); }, 30000);
    EXPECT_EQ(bed.received("POST", QStringLiteral("/api/uploads/image")), 5);
    EXPECT_EQ(hub.failingCount(), 1);
    hub.resume();   // backing off: nothing is sent
    runTask(server::sleepFor(100ms, {}));
    EXPECT_EQ(bed.received("POST", QStringLiteral("/api/uploads/image")), 5);
    // The note keeps its local reference, since no upload succeeded that could replace it.
    EXPECT_EQ(documents.bodies[QStringLiteral("n")], QStringLiteral("ostrel-image://") + saved->id);
}

} // namespace
} // namespace ostrel::test
