#include "Ostrel/Capture/JobFile.h"
#include "Ostrel/Capture/JobStore.h"
#include "OstrelKit/Base/AtomicFile.h"
#include "OstrelKit/Base/NotificationCenter.h"
#include "tests/support/TempFolder.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <gtest/gtest.h>

#include <cmath>

namespace ostrel::capture {
namespace {

QStringList keysOf(const QByteArray &bytes) { return QJsonDocument::fromJson(bytes).object().keys(); }

const QByteArray kMinimalJob = R"({"id": "20240501-143005-0A1B2C3D", "startedAt": "2024-05-01T12:30:05Z",
  "attendees": [], "hadSystemAudio": false, "enhanced": false})";

QByteArray withKey(const char *key, const char *value)
{
    QByteArray out = kMinimalJob;
    out.chop(1);
    return out + ", \"" + key + "\": " + value + "}";
}

app::CaptureSelection selected(std::optional<QString> preparationBody)
{
    app::CaptureSelection s;
    s.selection = QStringLiteral("selected");
    s.title = QStringLiteral("Weekly sync");
    s.attendees = {QStringLiteral("ada@example.com")};
    s.calendarEventID = QStringLiteral("server:E1");
    s.scheduledEndAt = Date::fromUnixSeconds(1714570200);
    if (preparationBody)
        s.preparation = app::CapturePreparation{QStringLiteral("P1"), *preparationBody, QString()};
    return s;
}

TEST(JobFile, ReadsWhatItWritesAndLeavesOutWhatIsAbsent)
{
    app::Job job;
    job.id = QStringLiteral("20240501-143005-0A1B2C3D");
    job.startedAt = Date::fromUnixSeconds(1714566605.75); // the fraction is not written
    job.endedAt = Date::fromUnixSeconds(1714570000);
    job.pauseSpans = {{Date::fromUnixSeconds(1714567000), Date::fromUnixSeconds(1714567100)},
                      {Date::fromUnixSeconds(1714569000), std::nullopt}};
    job.systemAudioGaps = std::vector<app::SystemAudioGap>{{12.5, 14.0}, {30.25, std::nullopt}};
    job.outcome = app::CaptureOutcome::noConversation;
    job.discardRequested = true;
    job.discardReason = app::MeetingDiscardReason::tooShort;
    job.captureSelection = selected(QStringLiteral("# Agenda"));
    job.audioCleanupVersion = 2;
    job.liveCaptureID = Uuid::random();
    job.serverMeetingID = QStringLiteral("m-1");
    const QByteArray bytes = encodeJob(job);
    EXPECT_TRUE(bytes.contains("\"startedAt\": \"2024-05-01T12:30:05Z\"")) << bytes.constData();
    EXPECT_TRUE(bytes.contains("\"lostAt\": 12.5"));
    EXPECT_TRUE(bytes.contains("\"scheduled_end_at\""));
    EXPECT_FALSE(bytes.contains("null"));
    auto expected = job;
    expected.startedAt = Date::fromUnixSeconds(1714566605);
    EXPECT_EQ(decodeJob(bytes), expected);

    const auto minimal = decodeJob(kMinimalJob);
    EXPECT_FALSE(minimal.audioCleanupVersion || minimal.captureSelection || minimal.liveCaptureID ||
                 minimal.audioAccountIdentity || minimal.endedAt);
    EXPECT_EQ(decodeJob(withKey("failedStage", "\"upload\"")).failedStage, app::PipelineStage::transcribe);
}

// Series keys stored before the calendar kept Base64 padding still name the same series.
TEST(JobFile, StoredSeriesKeysReadInThePaddedForm)
{
    struct Case {
        const char *stored;
        QString read;
    };
    const Case cases[] = {
        {"WyJBMSIsInVpZDpYIl0", QStringLiteral("WyJBMSIsInVpZDpYIl0=")},
        {"WyJBMSIsInVpZDpYIl0=", QStringLiteral("WyJBMSIsInVpZDpYIl0=")},
        {"WyJBIiwiaSJd", QStringLiteral("WyJBIiwiaSJd")},
        {"WyJBIiwiaTEiXQ", QStringLiteral("WyJBIiwiaTEiXQ==")},
        {"not a key", QStringLiteral("not a key")},
    };
    for (const Case &c : cases) {
        const QByteArray selection = QByteArray(R"({"version": 1, "selection": "selected", "attendees": [], "local_series_key": ")")
                                     + c.stored + "\"}";
        const auto job = decodeJob(withKey("captureSelection", selection.constData()));
        ASSERT_TRUE(job.captureSelection) << c.stored;
        EXPECT_EQ(job.captureSelection->localSeriesKey, c.read) << c.stored;
    }
}

TEST(JobFile, RefusesFilesThatBreakItsForm)
{
    const std::vector<std::pair<const char *, QByteArray>> broken = {
        {"no attendees", R"({"id": "x", "startedAt": "2024-05-01T12:30:05Z", "hadSystemAudio": false, "enhanced": false})"},
        {"null attendees", R"({"id": "x", "startedAt": "2024-05-01T12:30:05Z", "attendees": null, "hadSystemAudio": false, "enhanced": false})"},
        {"fractional date", R"({"id": "x", "startedAt": "2024-05-01T12:30:05.250Z", "attendees": [], "hadSystemAudio": false, "enhanced": false})"},
        {"unknown outcome", withKey("outcome", "\"partial\"")},
        {"unknown discard reason", withKey("discardReason", "\"bored\"")},
        {"text flag", withKey("discardRequested", "\"yes\"")},
        {"gap without lostAt", withKey("systemAudioGaps", "[{\"restoredAt\": 3}]")},
        {"span without pausedAt", withKey("pauseSpans", "[{\"resumedAt\": \"2024-05-01T12:30:05Z\"}]")},
        {"not JSON", "{"},
    };
    for (const auto &[name, bytes] : broken)
        EXPECT_THROW(decodeJob(bytes), JobFileError) << name;
}

TEST(JobFile, ActiveDurationCountsPausesOnlyUpToTheEnd)
{
    const auto at = [](double s) { return Date(s); };
    struct Case {
        const char *name;
        std::vector<app::PauseSpan> spans;
        double expected;
    };
    const std::vector<Case> cases = {
        {"no pauses", {}, 100},
        {"open pause runs to the end", {{at(60), std::nullopt}}, 60},
        {"resumed after the end", {{at(90), at(150)}}, 90},
        {"starts after the end", {{at(120), at(130)}}, 100},
        {"longer than the capture", {{at(-50), at(100)}}, 0},
    };
    for (const auto &c : cases) {
        app::Job job;
        job.startedAt = at(0);
        job.endedAt = at(100);
        job.pauseSpans = c.spans;
        EXPECT_EQ(job.activeDuration(), c.expected) << c.name;
    }
    app::Job running;
    EXPECT_EQ(running.activeDuration(), std::nullopt);
}

struct Store : ::testing::Test {
    test::TempFolder temp;
    JobStore store{temp.path() + QStringLiteral("/recordings")};
    void SetUp() override { QDir().mkpath(store.directory()); }
    QString jobFile(const QString &id) const { return store.directory() + "/" + id + "/job.json"; }
    QByteArray read(const QString &path) const
    {
        QByteArray bytes;
        readWholeFile(path, bytes);
        return bytes;
    }
};

TEST_F(Store, CreateWritesTheRecordAndTheStartingNotes)
{
    // A capture without a meeting keeps its manual selection, for the service's capture context.
    const auto manual = store.create(Date::now(), app::CaptureSelection{}, QString());
    EXPECT_TRUE(JobStore::isJobID(manual.id)) << manual.id.toStdString();
    EXPECT_EQ(keysOf(read(jobFile(manual.id))),
              (QStringList{"attendees", "audioCleanup", "captureSelection", "enhanced", "hadSystemAudio", "id",
                           "linkedCaptureNotes", "startedAt"}));
    EXPECT_EQ(manual.captureSelection, app::CaptureSelection{});
    EXPECT_FALSE(QFile::exists(store.directory() + "/" + manual.id + "/capture-notes.md"));
    auto reread = manual;
    reread.startedAt = Date::fromUnixSeconds(std::floor(manual.startedAt.unixSeconds())); // whole seconds on disk
    EXPECT_EQ(store.load(manual.id), reread);

    const auto meeting = store.create(Date::now(), selected(QString()), QString());
    EXPECT_EQ(keysOf(read(jobFile(meeting.id))),
              (QStringList{"attendees", "audioCleanup", "calendarEventID", "captureSelection", "enhanced",
                           "hadSystemAudio", "id", "linkedCaptureNotes", "startedAt", "title"}));
    EXPECT_TRUE(QFile::exists(store.directory() + "/" + meeting.id + "/capture-notes.md")); // empty, but there
    EXPECT_EQ(meeting.attendees, QStringList{"ada@example.com"});

    const auto noted = store.create(Date::now(), selected(QStringLiteral("# Agenda")), QStringLiteral("typed"));
    EXPECT_EQ(store.loadCaptureNotes(noted.id), QStringLiteral("typed"));
    QFile::remove(store.directory() + "/" + noted.id + "/capture-notes.md");
    EXPECT_EQ(store.loadCaptureNotes(noted.id), QStringLiteral("# Agenda")); // the preparation instead
    EXPECT_EQ(store.loadCaptureNotes(QStringLiteral("20240501-143005-FFFFFFFF")), QString());
}

// A view refreshed every second loads its capture each time: the record is read from disk only
// when the file changed, whoever wrote it, and a removed one is gone at once.
TEST_F(Store, LoadReadsARecordAgainOnlyOnceItsFileHasChanged)
{
    auto job = store.create(Date::fromUnixSeconds(1714566605), app::CaptureSelection{}, QString());
    const auto before = JobStore::recordReads();
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(store.load(job.id));
    EXPECT_EQ(JobStore::recordReads(), before + 1);

    job.title = QStringLiteral("Renamed here!");
    store.save(job);
    EXPECT_EQ(JobStore(store.directory()).load(job.id)->title, job.title);

    // Another writer, of the same length, right away.
    job.title = QStringLiteral("Renamed there");
    writeFileAtomically(jobFile(job.id), encodeJob(job));
    EXPECT_EQ(store.load(job.id)->title, job.title);
    EXPECT_EQ(JobStore::recordReads(), before + 3);

    QFile::remove(jobFile(job.id));
    EXPECT_EQ(store.load(job.id), std::nullopt);
}

TEST_F(Store, LoadAllSkipsWhatIsNotAJobNewestFirst)
{
    const auto older = store.create(Date::fromUnixSeconds(1714566605), app::CaptureSelection{}, QString());
    const auto newer = store.create(Date::fromUnixSeconds(1714570000), app::CaptureSelection{}, QString());
    QFile stray(store.directory() + "/stray.txt");
    ASSERT_TRUE(stray.open(QIODevice::WriteOnly));
    stray.close();
    QDir().mkpath(store.directory() + "/20240101-000000-00000000");
    QDir().mkpath(store.directory() + "/20240101-000000-11111111");
    writeFileAtomically(jobFile("20240101-000000-11111111"), R"({"id": "20240101-000000-11111111"})");
    const auto all = store.loadAll();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].id, newer.id);
    EXPECT_EQ(all[1].id, older.id);
}

TEST_F(Store, IdsThatAreNotJobIdsNeverBecomePaths)
{
    QDir().mkpath(temp.path() + "/victim");
    for (const QString &id : {QStringLiteral("../victim"), QStringLiteral(".."), QStringLiteral("a/b"), QString(),
                              QStringLiteral("20240501-143005-0a1b2c3d"), QStringLiteral("20240501-143005-0A1B2C3D/..")}) {
        EXPECT_EQ(store.load(id), std::nullopt) << id.toStdString();
        EXPECT_FALSE(store.folderExists(id));
        store.remove(id);
        EXPECT_THROW(store.saveCaptureNotes(QStringLiteral("x"), id), std::exception);
        app::Job job;
        job.id = id;
        EXPECT_THROW(store.save(job), std::exception);
    }
    EXPECT_TRUE(QDir(temp.path() + "/victim").exists());
}

TEST_F(Store, SaveNeverRecreatesADeletedCaptureAndDeleteAlwaysAnnouncesIt)
{
    QStringList removed;
    const auto token = NotificationCenter::defaultCenter().addObserver(
        captureJobRemovedNotification, [&](const Notification &n) { removed << n.userInfo.value("id").toString(); });
    auto job = store.create(Date::now(), app::CaptureSelection{}, QString());
    store.remove(job.id);
    EXPECT_FALSE(store.folderExists(job.id));
    job.title = QStringLiteral("late save");
    EXPECT_THROW(store.save(job), std::exception);
    EXPECT_FALSE(store.folderExists(job.id));
    store.remove(job.id); // no folder: announced all the same
    EXPECT_EQ(removed, (QStringList{job.id, job.id}));
    EXPECT_THROW(store.saveCaptureNotes(QStringLiteral("x"), job.id), std::system_error);
    NotificationCenter::defaultCenter().removeObserver(token);
}

TEST_F(Store, CaptureNotesThatWillNotReadAreKeptAsideBeforeTheFirstEdit)
{
    auto job = store.create(Date::now(), app::CaptureSelection{}, QString());
    const QString folder = temp.path() + QStringLiteral("/recordings/") + job.id;
    const QString notes = folder + QStringLiteral("/capture-notes.md");
    // A notes path that cannot be read as a file, holding what was written before.
    QDir().remove(notes);
    ASSERT_TRUE(QDir().mkpath(notes));
    {
        QFile inner(notes + QStringLiteral("/earlier.md"));
        ASSERT_TRUE(inner.open(QIODevice::WriteOnly));
        inner.write("earlier notes");
    }
    EXPECT_EQ(store.loadCaptureNotes(job.id), QString());
    store.saveCaptureNotes(QStringLiteral("typed now"), job.id);
    EXPECT_EQ(store.loadCaptureNotes(job.id), QStringLiteral("typed now"));
    EXPECT_EQ(QFileInfo(notes).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
    const QStringList aside = QDir(folder).entryList({QStringLiteral("capture-notes.md.corrupt-*")}, QDir::AllEntries | QDir::NoDotAndDotDot);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/") + aside.front() + QStringLiteral("/earlier.md")));
}

TEST_F(Store, RecoveryListsCapturesWhoseNotesWereNotLinked)
{
    const auto make = [&](std::optional<app::CaptureOutcome> outcome, const QString &notes,
                          std::optional<QString> linked, bool live) {
        auto job = store.create(Date::now(), app::CaptureSelection{}, notes);
        job.outcome = outcome;
        job.linkedCaptureNotes = linked;
        if (live) {
            job.liveCaptureID = Uuid::random();
            job.serverMeetingID = QStringLiteral("m");
        }
        store.save(job);
        return job;
    };
    const auto linked = make(app::CaptureOutcome::complete, "notes", QStringLiteral("notes"), false);
    const auto unlinked = make(app::CaptureOutcome::complete, "notes", QStringLiteral("older"), false);
    const auto blank = make(app::CaptureOutcome::failed, " \n\t", std::nullopt, false);
    const auto blankLive = make(app::CaptureOutcome::failed, " \n", std::nullopt, true);
    const auto current = make(std::nullopt, "typing", std::nullopt, false);
    EXPECT_FALSE(store.needsRecovery(linked, std::nullopt));
    EXPECT_TRUE(store.needsRecovery(unlinked, std::nullopt));
    EXPECT_FALSE(store.needsRecovery(blank, std::nullopt));
    EXPECT_TRUE(store.needsRecovery(blankLive, std::nullopt));
    EXPECT_TRUE(store.needsRecovery(current, std::nullopt));
    EXPECT_FALSE(store.needsRecovery(current, current.id));
    EXPECT_EQ(store.recoveryJobs(current.id).size(), 2u);
}

} // namespace
} // namespace ostrel::capture
