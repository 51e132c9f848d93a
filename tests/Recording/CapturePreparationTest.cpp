// A chosen meeting's preparation document as a new capture takes it: the cached copy with its
// unsent edit, else the service's; nothing for events that have none to give.

#include "Ostrel/Recording/CapturePorts.h"
#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Cache/ReadCache.h"
#include "OstrelKit/Saves/PreparationStore.h"
#include "OstrelKit/Saves/SaveHub.h"
#include "OstrelKit/Sync/OpHub.h"
#include "tests/support/DispatchFakes.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

namespace ostrel::app {
namespace {

const QString kOccurrence = QStringLiteral("4f1c2b7a-6d1e-4c55-9a0b-0c2f6a1d9e33");

const QString kDocument = QStringLiteral("9B2D7C41-3E5A-4F60-8A1B-2C3D4E5F6A7B");

QByteArray document(const char *body, const char *version, const QString &id = kDocument, const QString &occurrence = kOccurrence)
{
    return QStringLiteral(R"({"id":"%4","occurrence_id":"%1","body_md":"%2","has_content":true,"title":"",)"
                          R"("initial_version":"v0","created_at":"2030-01-01T00:00:00Z","updated_at":"%3"})")
        .arg(occurrence, QString::fromLatin1(body), QString::fromLatin1(version), id)
        .toUtf8();
}

struct PreparationBed {
    ostrel::test::TempFolder folder{false};
    ReadCache cache{folder.file(QStringLiteral("read-cache"))};
    ostrel::test::ScriptedTransport transport;
    std::unique_ptr<OpHub> ops;
    std::unique_ptr<SaveHub> saves;
    int reads = 0;
    bool readFails = false;
    QString servedID = kDocument;
    QString servedOccurrence = kOccurrence;

    PreparationBed()
    {
        OpHub::Environment opEnv;
        opEnv.directory = folder.path();
        opEnv.readCache = [this] { return &cache; };
        ops = std::make_unique<OpHub>(std::move(opEnv));
        SaveHub::Environment env;
        env.directory = folder.path();
        env.readCache = [this] { return &cache; };
        env.opHub = [this] { return ops.get(); };
        env.transport = [this]() -> const SyncTransport * { return &transport; };
        saves = std::make_unique<SaveHub>(std::move(env));
    }
    std::unique_ptr<PreparationStore> store()
    {
        return std::make_unique<PreparationStore>(cache, *saves, *ops, [] { return std::optional<QString>(QStringLiteral("user-1")); },
                                                  [this](QString occurrenceID) { return read(this, occurrenceID); });
    }
    std::optional<CapturePreparation> load(UpcomingEvent event)
    {
        const auto preparations = store();
        return runTask(CaptureMeetings::loadPreparation(*preparations, std::move(event)));
    }
    static QCoro::Task<QByteArray> read(PreparationBed *self, QString occurrenceID)
    {
        ++self->reads;
        if (self->readFails)
            throw std::runtime_error("offline");
        EXPECT_EQ(occurrenceID, kOccurrence);
        co_return document("Agenda from the service", "v2", self->servedID, self->servedOccurrence);
    }
};

UpcomingEvent meeting(std::optional<QString> occurrence, std::optional<QString> resolution = std::nullopt)
{
    UpcomingEvent event;
    event.uid = QStringLiteral("e1");
    event.title = QStringLiteral("Planning");
    if (occurrence)
        event.occurrenceID = QUuid(*occurrence);
    event.identityResolution = std::move(resolution);
    return event;
}

TEST(CapturePreparation, TheCachedCopyWithItsEditElseTheServicesElseNone)
{
    PreparationBed bed;
    // Nothing to ask for: no occurrence, or an identity in conflict.
    EXPECT_EQ(bed.load(meeting(std::nullopt)), std::nullopt);
    EXPECT_EQ(bed.load(meeting(kOccurrence, QStringLiteral("conflict"))), std::nullopt);
    EXPECT_EQ(bed.reads, 0);

    // A failed load starts the capture without it.
    bed.readFails = true;
    EXPECT_EQ(bed.load(meeting(kOccurrence.toUpper())), std::nullopt);
    EXPECT_EQ(bed.reads, 1);

    // Loaded from the service (the occurrence is looked up in lower case), then kept.
    bed.readFails = false;
    EXPECT_EQ(bed.load(meeting(kOccurrence.toUpper())),
              (CapturePreparation{kDocument, QStringLiteral("Agenda from the service"), QStringLiteral("v2")}));
    EXPECT_EQ(bed.reads, 2);

    // An edit not yet sent is what the capture takes, without asking the service.
    bed.store()->save(kOccurrence, QStringLiteral("Agenda, edited offline"));
    const auto edited = bed.load(meeting(kOccurrence));
    ASSERT_TRUE(edited);
    EXPECT_EQ(edited->bodyMD, QStringLiteral("Agenda, edited offline"));
    EXPECT_EQ(bed.reads, 2);
}

// Only a document of the meeting's own occurrence, with a document identity, goes with the
// capture (and on to the service as its context).
TEST(CapturePreparation, ADocumentOfAnotherOccurrenceOrWithoutAnIdentityIsLeftOut)
{
    const struct {
        const char *what;
        QString id;
        QString occurrence;
        bool taken;
    } cases[] = {
        {"its own occurrence, in upper case", kDocument, kOccurrence.toUpper(), true},
        {"another occurrence", kDocument, QStringLiteral("0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d"), false},
        {"an identity that is no UUID", QStringLiteral("p1"), kOccurrence, false},
    };
    for (const auto &c : cases) {
        PreparationBed bed;
        bed.servedID = c.id;
        bed.servedOccurrence = c.occurrence;
        EXPECT_EQ(bed.load(meeting(kOccurrence)).has_value(), c.taken) << c.what;
    }
}

} // namespace
TEST(CapturePreparation, ADesktopOccurrenceIsRememberedWithItsSeries)
{
    UpcomingEvent desktop;
    desktop.localEventID = QStringLiteral("cal-1:event-7");
    desktop.localSeriesKey = QStringLiteral("cal-1:series-3");
    desktop.startsAt = Date::fromUnixSeconds(1'800'000'000);
    desktop.endsAt = desktop.startsAt.addingSeconds(1800);
    const auto local = CaptureMeetings::forUpcomingEvent(desktop, std::nullopt);
    EXPECT_EQ(local.calendarEventID, desktop.localEventID);
    EXPECT_EQ(local.localEventOccurrenceID, desktop.id());
    EXPECT_EQ(local.localSeriesKey, desktop.localSeriesKey);

    UpcomingEvent service;
    service.occurrenceID = QUuid::createUuid();
    service.identityResolution = QStringLiteral("resolved");
    const auto remote = CaptureMeetings::forUpcomingEvent(service, std::nullopt);
    EXPECT_EQ(remote.calendarEventID, QStringLiteral("server:") + service.id());
    EXPECT_FALSE(remote.localEventOccurrenceID);
    EXPECT_FALSE(remote.localSeriesKey);
}

// A capture started without a chosen meeting offers the meetings happening now in the order its
// sources gave them (the service's store, its calendar, then the desktop's), each once (its first
// occurrence), none all-day, none over, none starting more than ten minutes ahead.
// Whatever the sources' order, the meetings happening now come by start, then by identity.
TEST(CapturePreparation, TheMeetingsHappeningNowComeByStartThenIdentity)
{
    const Date now = Date::fromUnixSeconds(1'800'000'000);
    const auto service = [&](const char *occurrence, double startsIn, double endsIn) {
        UpcomingEvent e;
        e.occurrenceID = QUuid(QString::fromLatin1(occurrence));
        e.identityResolution = QStringLiteral("resolved");
        e.startsAt = now.addingSeconds(startsIn);
        e.endsAt = now.addingSeconds(endsIn);
        return e;
    };
    UpcomingEvent desktop;
    desktop.localEventID = QStringLiteral("cal-1:event-7");
    desktop.startsAt = now.addingSeconds(-1200);
    desktop.endsAt = now.addingSeconds(600);
    UpcomingEvent allDay = service("00000000-0000-4000-8000-000000000009", -3600, 80000);
    allDay.isAllDay = true;
    const UpcomingEvent later = service("00000000-0000-4000-8000-000000000002", 300, 3600);
    const UpcomingEvent tieB = service("00000000-0000-4000-8000-00000000000b", -600, 1800);
    const UpcomingEvent tieA = service("00000000-0000-4000-8000-00000000000a", -600, 1800);
    const std::vector<UpcomingEvent> events = {
        later, tieB, allDay, service("00000000-0000-4000-8000-000000000003", 700, 3600) /* too far ahead */,
        service("00000000-0000-4000-8000-000000000004", -3600, 0) /* over */, tieA, later, desktop};

    QStringList ids;
    for (const UpcomingEvent &e : CaptureMeetings::currentMeetings(events, now))
        ids << e.id();
    EXPECT_EQ(ids, (QStringList{desktop.id(), tieA.id(), tieB.id(), later.id()}));
}

} // namespace ostrel::app
