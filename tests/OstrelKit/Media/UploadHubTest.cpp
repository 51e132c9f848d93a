#include "OstrelKit/Auth/PurgeManifest.h"
#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Base/NotificationCenter.h"
#include "OstrelKit/Media/UploadHub.h"
#include "OstrelKit/Server/ServerSleep.h"
#include "tests/OstrelKit/Media/MediaFixture.h"
#include "tests/OstrelKit/Media/UploadFakes.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QTimer>
#include <gtest/gtest.h>

namespace ostrel::test {
namespace {

using namespace std::chrono_literals;
using server::SaveKind;

void spinUntil(const std::function<bool()> &done, int timeoutMs = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeoutMs)
        runTask(server::sleepFor(5ms, {}));
}

struct HubFixture : MediaFolders {
    std::shared_ptr<FakeUploadTransport> transport = std::make_shared<FakeUploadTransport>();
    FakeDocuments documents;
    std::vector<std::chrono::milliseconds> pauses;
    Date clock = Date(800000000);
    QStringList rewrites;
    ScopedObserver observer{NotificationCenter::defaultCenter(), QString::fromLatin1(kImageRewrittenNotification),
                            [this](const Notification &n) {
                                rewrites.append(n.userInfo.value(QStringLiteral("from")).toString() + QStringLiteral(" -> ")
                                                + n.userInfo.value(QStringLiteral("to")).toString());
                            }};

    UploadHub::Services services(std::chrono::milliseconds deleteDelay = 50ms)
    {
        UploadHub::Services s;
        s.transport = [this] { return std::static_pointer_cast<SyncTransport>(transport); };
        s.documents = [this] { return &documents; };
        s.prepareImage = [](const QByteArray &data, int, qint64) { return PreparedImage{data, QStringLiteral("image/png"), std::nullopt}; };
        s.pause = [this](std::chrono::milliseconds delay) -> QCoro::Task<> {
            pauses.push_back(delay);
            co_return;
        };
        s.now = [this] { return clock; };
        s.deleteDelay = deleteDelay;
        return s;
    }
    std::unique_ptr<UploadHub> hub(std::chrono::milliseconds deleteDelay = 50ms)
    {
        return std::make_unique<UploadHub>(temp.path(), services(deleteDelay));
    }
};

TEST(UploadHub, UploadRewritesTheDocumentTellsEditorsAndDeletesTheCopyLater)
{
    HubFixture f;
    const auto saved = ImageStore::save(tinyPNG());
    ASSERT_TRUE(saved);
    const QString local = QStringLiteral("ostrel-image://") + saved->id;
    f.documents.bodies[{SaveKind::note, QStringLiteral("n1")}] = QStringLiteral("![](") + local + QStringLiteral(")");

    auto hub = f.hub();
    // The upload may end inside the enqueue when its image is prepared at once: the queue is read
    // as each change is told.
    int mostPending = 0;
    QObject::connect(hub.get(), &UploadHub::changed, [&] { mostPending = std::max(mostPending, hub->pendingCount()); });
    hub->enqueue(saved->id, saved->ext, SaveKind::note, QStringLiteral("n1"), std::nullopt, true);
    EXPECT_EQ(mostPending, 1);
    spinUntil([&] { return !hub->isUploading(); });

    ASSERT_EQ(f.transport->uploads.size(), 1u);
    EXPECT_EQ(f.transport->uploads[0].data, tinyPNG());
    const QString remote = QStringLiteral("ostrel-remote://images/1/0a.png");
    const QString body = f.documents.bodies[{SaveKind::note, QStringLiteral("n1")}];
    EXPECT_EQ(body, QStringLiteral("![](") + remote + QStringLiteral(")"));
    EXPECT_EQ(f.rewrites, QStringList{local + QStringLiteral(" -> ") + remote});
    EXPECT_EQ(hub->pendingCount(), 0);
    // The remote cache holds what was sent; the text waits for its recognised text.
    EXPECT_TRUE(QFile::exists(QDir(f.remote).filePath(QStringLiteral("images_1_0a.png"))));
    ASSERT_EQ(hub->textEntries().size(), 1u);
    EXPECT_EQ(hub->textEntries()[0].ref, remote);
    hub->setText(QStringLiteral("words"), saved->id);
    spinUntil([&] { return hub->textEntries().empty(); });
    ASSERT_EQ(f.transport->texts.size(), 1u);
    EXPECT_EQ(f.transport->texts[0], std::pair(remote, QStringLiteral("words")));

    // The deletion is on disk until it is done.
    EXPECT_EQ(hub->pendingDeletions().size(), 1u);
    EXPECT_TRUE(QFile::exists(ImageStore::fileURL(saved->id, saved->ext)));
    f.clock = f.clock.addingSeconds(1);
    spinUntil([&] { return hub->pendingDeletions().empty(); });
    EXPECT_FALSE(QFile::exists(ImageStore::fileURL(saved->id, saved->ext)));
    EXPECT_EQ(f.transport->uploads.size(), 1u);
}

TEST(UploadHub, DelayedDeletionSurvivesARestart)
{
    HubFixture f;
    const auto pdf = MediaStore::write(QByteArray("%PDF-1.4"), MediaKind::pdf);
    ASSERT_TRUE(pdf);
    const QString id = pdf->section(QLatin1Char('.'), 0, 0);
    const QString local = QStringLiteral("ostrel-media://") + *pdf;
    f.documents.bodies[{SaveKind::taskDetail, QStringLiteral("t1")}] = QStringLiteral("[doc](") + local + QStringLiteral(" \"ostrel:pdf\")");
    {
        auto hub = f.hub(120s);
        hub->enqueue(id, QStringLiteral("pdf"), SaveKind::taskDetail, QStringLiteral("t1"), MediaKind::pdf, false);
        spinUntil([&] { return !hub->isUploading(); });
        ASSERT_EQ(f.transport->uploads.size(), 1u);
        EXPECT_EQ(f.transport->uploads[0].kind, QStringLiteral("document"));
        EXPECT_EQ(f.transport->uploads[0].filename, *pdf);
        EXPECT_EQ(f.transport->uploads[0].mime, QStringLiteral("application/pdf"));
        EXPECT_EQ(hub->pendingDeletions().size(), 1u);
    }   // the process ends before the two minutes are over
    EXPECT_TRUE(MediaStore::read(*pdf));
    f.clock = f.clock.addingSeconds(121);
    auto next = f.hub(120s);
    next->resume();
    spinUntil([&] { return next->pendingDeletions().empty(); });
    EXPECT_FALSE(MediaStore::read(*pdf));
}

TEST(UploadHub, FailingUploadPausesThenBacksOffAndShows)
{
    HubFixture f;
    const auto saved = ImageStore::save(tinyPNG());
    f.documents.bodies[{SaveKind::note, QStringLiteral("n1")}] = QStringLiteral("ostrel-image://") + saved->id;
    auto hub = f.hub();
    f.transport->failures = 5;
    hub->enqueue(saved->id, saved->ext, SaveKind::note, QStringLiteral("n1"), std::nullopt, false);
    spinUntil([&] { return !hub->isUploading(); });
    EXPECT_EQ(f.transport->calls, 5);
    EXPECT_EQ(f.pauses, (std::vector<std::chrono::milliseconds>{3s, 6s, 9s, 12s}));
    EXPECT_EQ(hub->pendingCount(), 1);
    EXPECT_EQ(hub->failingCount(), 1);
    ASSERT_EQ(hub->entries()[0].failedRuns, 1);
    EXPECT_EQ(hub->entries()[0].retryAfter, f.clock.addingSeconds(60));

    // A resume before the back-off is over sends nothing; the state is on disk.
    hub->resume();
    spinUntil([&] { return !hub->isUploading(); }, 200);
    EXPECT_EQ(f.transport->calls, 5);
    hub.reset();
    auto reloaded = f.hub();
    reloaded->resume();
    EXPECT_FALSE(reloaded->isUploading());
    EXPECT_EQ(reloaded->failingCount(), 1);

    // Failing again doubles the wait; once it goes through, the entry is gone.
    f.clock = f.clock.addingSeconds(61);
    f.transport->failures = 5;
    reloaded->resume();
    spinUntil([&] { return !reloaded->isUploading(); });
    EXPECT_EQ(reloaded->entries()[0].failedRuns, 2);
    EXPECT_EQ(reloaded->entries()[0].retryAfter, f.clock.addingSeconds(120));
    f.clock = f.clock.addingSeconds(121);
    f.transport->failures = 4;   // four failures and a success in one run
    reloaded->resume();
    spinUntil([&] { return !reloaded->isUploading(); });
    EXPECT_EQ(reloaded->pendingCount(), 0);
    EXPECT_EQ(reloaded->failingCount(), 0);
    EXPECT_EQ(UploadHub::retryDelay(30), std::chrono::seconds(3600));
    // Every attempt, in every run and after the restart, sent the file under one key: a copy the
    // service took before its answer was lost is not stored twice.
    EXPECT_EQ(f.transport->keys, QStringList(f.transport->calls, QStringLiteral("upload-") + saved->id.toLower()));
}

TEST(UploadHub, UnreadableElementsAreSetAsideAndTheRestKept)
{
    HubFixture f;
    QFile file(QDir(f.temp.path()).filePath(QStringLiteral("pending-uploads.json")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"([{"id":"a","ext":"png","kind":"note","docID":"n1","needsText":true},)"
               R"({"id":"b","ext":"png","kind":"note"},)"
               R"({"id":"c","ext":"pdf","kind":"note","docID":"n2","media":"pdf","extra":1}])");
    file.close();
    f.transport->failures = 1000;
    auto hub = f.hub();
    hub->loadIfNeeded();
    ASSERT_EQ(hub->entries().size(), 2u);
    EXPECT_EQ(hub->entries()[0].id, QStringLiteral("a"));
    EXPECT_EQ(hub->entries()[0].needsText, true);
    EXPECT_EQ(hub->entries()[1].media, QStringLiteral("pdf"));
    EXPECT_FALSE(hub->entries()[1].needsText);
    const QStringList aside = QDir(f.temp.path()).entryList({QStringLiteral("pending-uploads.json.*")}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    QFile kept(QDir(f.temp.path()).filePath(aside[0]));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_TRUE(kept.readAll().contains("\"b\""));
    // Signing out deletes the kept copy with the queue.
    EXPECT_TRUE(PurgeManifest::standard(f.temp.path(), false, false).files.contains(QDir(f.temp.path()).filePath(aside[0])));
    // The readable ones are already back on disk.
    auto again = f.hub();
    again->loadIfNeeded();
    EXPECT_EQ(again->entries(), hub->entries());

    // Not JSON at all: nothing to keep, the file is kept aside all the same.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("[{\"id\":");
    file.close();
    auto broken = f.hub();
    broken->loadIfNeeded();
    EXPECT_TRUE(broken->entries().empty());
    EXPECT_EQ(QDir(f.temp.path()).entryList({QStringLiteral("pending-uploads.json.*")}, QDir::Files).size(), 2);
}

TEST(UploadHub, QueueRulesTable)
{
    HubFixture f;
    f.transport->failures = 1000;   // nothing leaves the queue here
    auto hub = f.hub();
    // Enqueueing an id again leaves one entry, the new one, last, with one empty text entry.
    hub->enqueue(QStringLiteral("x"), QStringLiteral("png"), SaveKind::note, QStringLiteral("n1"), std::nullopt, true);
    hub->enqueue(QStringLiteral("y"), QStringLiteral("png"), SaveKind::note, QStringLiteral("n1"), std::nullopt, true);
    hub->queueText(QStringLiteral("x"), QStringLiteral("ostrel-remote://images/x/1.png"), std::nullopt);
    hub->enqueue(QStringLiteral("x"), QStringLiteral("png"), SaveKind::note, QStringLiteral("n1"), std::nullopt, false);
    // Missing files leave the queue with no upload.
    spinUntil([&] { return !hub->isUploading(); });
    EXPECT_TRUE(hub->entries().empty());
    EXPECT_EQ(f.transport->calls, 0);
    ASSERT_EQ(hub->textEntries().size(), 2u);
    EXPECT_EQ(hub->textEntries()[1].id, QStringLiteral("x"));   // without needsText, the text entry stays

    // setText for an id without a text entry changes nothing.
    hub->setText(QStringLiteral("t"), QStringLiteral("nobody"));
    EXPECT_EQ(hub->textEntries().size(), 2u);

    // A text with a reference and no text, lost to a quit, is dropped by the next process.
    hub.reset();
    auto next = f.hub();
    next->resume();
    ASSERT_EQ(next->textEntries().size(), 1u);
    EXPECT_EQ(next->textEntries()[0].id, QStringLiteral("y"));

    // Locking drops a document's queued files and their texts, and nothing of another kind.
    const auto a = ImageStore::save(tinyPNG());
    const auto b = ImageStore::save(tinyPNG());
    next->enqueue(a->id, a->ext, SaveKind::note, QStringLiteral("doc"), std::nullopt, true);
    next->enqueue(b->id, b->ext, SaveKind::taskDetail, QStringLiteral("doc"), std::nullopt, true);
    next->dropLocked(SaveKind::note, QStringLiteral("doc"));
    spinUntil([&] { return !next->isUploading(); });
    ASSERT_EQ(next->entries().size(), 1u);
    EXPECT_EQ(next->entries()[0].id, b->id);
    EXPECT_TRUE(QFile::exists(ImageStore::fileURL(a->id, a->ext)));   // the locked note keeps its copy
}

TEST(UploadHub, AnEntryWithoutADocumentStaysQueuedAndIsAnnounced)
{
    HubFixture f;
    const auto saved = ImageStore::save(tinyPNG());
    auto hub = f.hub();
    hub->enqueue(saved->id, saved->ext, SaveKind::note, QStringLiteral("gone"), std::nullopt, false);
    spinUntil([&] { return !hub->isUploading(); });
    EXPECT_EQ(f.transport->uploads.size(), 1u);
    EXPECT_EQ(f.rewrites.size(), 1);
    EXPECT_EQ(hub->pendingCount(), 1);
    EXPECT_TRUE(QFile::exists(ImageStore::fileURL(saved->id, saved->ext)));
    // A second start while a run is under way makes one upload.
    auto other = ImageStore::save(tinyPNG());
    f.documents.bodies[{SaveKind::note, QStringLiteral("n")}] = QStringLiteral("ostrel-image://") + other->id;
    hub->enqueue(other->id, other->ext, SaveKind::note, QStringLiteral("n"), std::nullopt, false);
    hub->resume();
    hub->resume();
    spinUntil([&] { return !hub->isUploading(); });
    EXPECT_EQ(f.transport->uploads.size(), 2u);
}

// Signed out (no transport, or none installed at all), nothing is sent and nothing counts as a
// failed run; the first resume with a transport sends the file and the waiting text.
TEST(UploadHub, WithoutATransportFilesAndTextsWaitForOne)
{
    for (const bool installed : {true, false}) {
        SCOPED_TRACE(installed ? "transport function answering none" : "no transport function");
        HubFixture f;
        const auto saved = ImageStore::save(tinyPNG());
        f.documents.bodies[{SaveKind::note, QStringLiteral("n1")}] = QStringLiteral("ostrel-image://") + saved->id;
        bool signedIn = false;
        UploadHub::Services services = f.services();
        services.transport = nullptr;
        if (installed)
            services.transport = [&] { return signedIn ? std::static_pointer_cast<SyncTransport>(f.transport) : nullptr; };
        auto hub = std::make_unique<UploadHub>(f.temp.path(), services);
        hub->enqueue(saved->id, saved->ext, SaveKind::note, QStringLiteral("n1"), std::nullopt, false);
        hub->queueText(QStringLiteral("older"), QStringLiteral("ostrel-remote://images/7/0a.png"), QStringLiteral("words"));
        spinUntil([&] { return !hub->isUploading() && hub->submittingText().isEmpty(); });
        EXPECT_EQ(hub->pendingCount(), 1);
        EXPECT_EQ(hub->failingCount(), 0);
        EXPECT_TRUE(f.pauses.empty());
        EXPECT_EQ(hub->textEntries().size(), 1u);
        EXPECT_EQ(f.transport->calls, 0);

        signedIn = true;
        if (!installed) {
            hub.reset();
            services.transport = [&] { return std::static_pointer_cast<SyncTransport>(f.transport); };
            hub = std::make_unique<UploadHub>(f.temp.path(), services);
        }
        hub->resume();
        spinUntil([&] { return !hub->isUploading() && hub->textEntries().empty(); });
        EXPECT_EQ(f.transport->uploads.size(), 1u);
        EXPECT_EQ(hub->pendingCount(), 0);
        ASSERT_EQ(f.transport->texts.size(), 1u);
        EXPECT_EQ(f.transport->texts[0].second, QStringLiteral("words"));
    }
}

} // namespace
} // namespace ostrel::test
