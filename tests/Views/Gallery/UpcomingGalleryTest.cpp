/*
 * Renders the upcoming list, past meetings, series pages and calendar status sections under each
 * appearance and saves every view as a PNG in the gallery folder. The images are not compared with
 * anything: the test fails when a folder or file cannot be written or a status is absent. Scene
 * wires stores and widgets around a fixed clock, and its fetches are answered with JSON built in
 * memory. The test leads one scene per appearance through its views in order, and flags on that
 * scene, read when a fetch runs, turn the answers into empty lists or failures.
 */
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/DesignSystem.h"
#include "Ostrel/Meetings/MeetingsPage.h"
#include "Ostrel/Shell/UpcomingMeetingStatus.h"
#include "Ostrel/Meetings/UpcomingMeetingDetail.h"
#include "Ostrel/Meetings/MeetingsSection.h"
#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "OstrelKit/Cache/ReadCache.h"
#include "OstrelKit/Calendar/UpcomingMeetingStore.h"

#include "tests/support/TempFolder.h"

#include <QtCore/QDir>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QVBoxLayout>
#include <gtest/gtest.h>

namespace ostrel::test {

namespace {

QString upcomingGalleryDir()
{
    // A variable that is unset and one that is set to nothing both fall back to the folder
    // compiled in through the macro, so a run can send the images elsewhere without a rebuild.
    const QByteArray overridden = qgetenv("OSTREL_GALLERY_DIR");
    return overridden.isEmpty() ? QStringLiteral(OSTREL_GALLERY_DIR) : QString::fromUtf8(overridden);
}

// In seconds. The store, the page and the series calendar all take this as the present moment, so
// which meeting is running does not depend on the day of the run.
constexpr double kNow = 800000000;

// A week of events in 60 series with long titles, one of them running now.
QByteArray browsePage()
{
    QByteArray items, series;
    for (int s = 0; s < 60; ++s) {
        // The number is padded to twelve digits, so series 7 ends in 000000000007 and the text
        // keeps the shape of a UUID. The test below names series by ids of this form, so a change
        // here has to be made there too.
        const QString id = QStringLiteral("00000000-0000-4000-8000-%1").arg(s, 12, 10, QLatin1Char('0'));
        const QString title = s % 3 == 0 ? QStringLiteral("Quarterly cross-team planning and roadmap alignment review %1").arg(s)
                                         : QStringLiteral("Weekly sync %1").arg(s);
        series += (s ? "," : "") + QStringLiteral(R"({"id":"%1","title":"%2"})").arg(id, title).toUtf8();
        for (int w = 0; w < 2; ++w) {
            // Each series has two half-hour events. Series 0 has its first from kNow - 900 to kNow
            // + 900, which makes it the one in progress, and its second three days and one hour
            // later. The last event of the page, s = 59 and w = 1, starts just under eight days
            // after kNow.
            const double start = kNow - 900 + 3600.0 * (s * 2 + w) + (w ? 86400 * 3 : 0);
            // The first arg fills both places marked %1 with s * 2 + w + 1, which runs from 1 to
            // 120 without repeats. The call with several strings then fills %2 to %6 in one pass,
            // so their order must follow the numbers in the template. Occurrence ids are random
            // and differ from one answer to the next.
            items += (items.isEmpty() ? "" : ",") +
                     QStringLiteral(R"({"id":%1,"source_id":1,"uid":"u%1","title":"%2","starts_at":"%3","ends_at":"%4",)"
                                    R"("attendees":["Ana","Bo"],"location":"Room 4","occurrence_id":"%5","series_id":"%6",)"
                                    R"("identity_resolution":"resolved","join_url":"https://zoom.us/j/1"})")
                         .arg(s * 2 + w + 1)
                         .arg(title, UpcomingEvent::wireDate(Date(start)), UpcomingEvent::wireDate(Date(start + 1800)),
                              QUuid::createUuid().toString(QUuid::WithoutBraces), id)
                         .toUtf8();
        }
    }
    return "{\"items\":[" + items + "],\"series\":[" + series +
           R"(],"sources":[{"id":1,"name":"Work","enabled":true,"availability":"available","sync_state":"ok"}],"connections":[]})";
}

// Series 0 meets weekly, months back and ahead, in a calendar the service reads.
QByteArray seriesPage(Date start, Date end)
{
    QByteArray items;
    // Each occurrence lasts an hour, and the one for w = 0 began 1800 seconds before kNow, so it
    // is half over at the present moment.
    for (int w = -30; w <= 12; ++w) {
        const double at = kNow - 1800 + 604800.0 * w;
        // The range is half open: an occurrence starting exactly at start is returned and one
        // starting exactly at end is not, so two adjoining ranges do not both hold it.
        if (Date(at) < start || !(Date(at) < end))
            continue;
        // Adding 100 keeps the number between 70 and 112, since a minus sign would spoil the
        // digits of the id. The id depends on the week alone, so an occurrence keeps it in
        // whichever range it is asked for.
        items += (items.isEmpty() ? "" : ",") +
                 QStringLiteral(R"({"source_id":1,"uid":"weekly","title":"Weekly sync 0","starts_at":"%1","ends_at":"%2",)"
                                R"("occurrence_id":"00000000-0000-4000-9000-%3","series_id":"00000000-0000-4000-8000-000000000000",)"
                                R"("identity_resolution":"resolved"})")
                     .arg(UpcomingEvent::wireDate(Date(at)), UpcomingEvent::wireDate(Date(at + 3600)))
                     .arg(w + 100, 12, 10, QLatin1Char('0'))
                     .toUtf8();
    }
    return R"({"items":[)" + items +
           R"(],"sources":[{"id":1,"name":"Work","enabled":true,"availability":"available","sync_state":"ok"}],"connections":[]})";
}

// Members are destroyed in reverse order, so the page, section and window state go before the
// stores, cache and folder they were handed. Lambdas made in the constructor capture this, so a
// Scene has to stay where it was built.
struct Scene {
    TempFolder folder;
    UserDefaults defaults{folder.file(QStringLiteral("defaults.json"))};
    NotificationCenter center;
    MeetingChatArchive chats{QString(), [] { return std::optional<QString>(); }};
    ReadCache cache{folder.path()};
    // The fetch ignores the range it is asked for and answers with the whole browse page.
    UpcomingMeetingStore store{cache, [] { return QStringLiteral("https://gallery.example"); }, [] { return Date(kNow); },
                               {}, {},
                               [](Date, Date, std::optional<QString>) -> QCoro::Task<QByteArray> { co_return browsePage(); }};
    // This and the two flags below are read when a fetch runs, so a test sets them before it
    // chooses the series they are meant to affect.
    int seriesTaskCount = 200;
    bool seriesTasksFail = false;
    bool occurrencesFail = false;
    std::unique_ptr<WindowState> state;
    std::unique_ptr<MeetingsSection> section;
    std::unique_ptr<MeetingsPage> page;

    Scene()
    {
        WindowState::Environment env;
        env.signedIn = [] { return true; };
        env.defaults = &defaults;
        state = std::make_unique<WindowState>(env);
        state->contentShown();
        section = std::make_unique<MeetingsSection>(*state, center);
        MeetingsSection::Services s;
        s.signedIn = [] { return true; };
        s.accountUserID = [] { return std::optional<QString>(QStringLiteral("U1")); };
        section->setServices(s);
        // The owner matches the account id that the section and the page report. The load is run
        // to its end before the page is built, so the first picture already has events to show.
        store.setOwner(QStringLiteral("U1"));
        runTask(store.load());
        MeetingsPage::Services p;
        p.now = [] { return Date(kNow); };
        p.chatArchive = &chats;
        p.upcoming = &store;
        p.takeNotesFor = [](const UpcomingEvent &) {};
        p.accountUserID = [] { return std::optional<QString>(QStringLiteral("U1")); };
        p.defaults = &defaults;
        p.accountScope = [] { return std::optional<QString>(QStringLiteral("gallery-scope")); };
        MeetingPreparationDrafts::Repository repository;
        repository.cachedBody = [](const QString &) { return std::optional<QString>(QStringLiteral("## Agenda\n\n- Budget\n- Hiring plan\n")); };
        repository.loadBody = [](QString) -> QCoro::Task<std::optional<QString>> {
            co_return std::optional<QString>(QStringLiteral("## Agenda\n\n- Budget\n- Hiring plan\n"));
        };
        repository.save = [](const QString &, const QString &) {};
        p.preparation = std::make_shared<MeetingPreparationDrafts>(
            repository, LocalMeetingPreparationStore::standard(folder.file(QStringLiteral("prep")), QStringLiteral("https://gallery.example")),
            p.accountUserID);
        MeetingSeriesStore::Environment tasks;
        tasks.server = [] { return QStringLiteral("https://gallery.example"); };
        tasks.cache = &cache;
        // A failure wins over the count, which is not looked at once the fetch throws. Due dates
        // repeat every nine tasks, so task 10 is due one day after kNow, just as task 1 is. The
        // tasks belong to meeting M1, the id of the past meeting that the test lists for the
        // timeline.
        tasks.fetch = [this](QString, std::optional<QString>) -> QCoro::Task<QByteArray> {
            if (seriesTasksFail)
                throw std::runtime_error("unavailable");
            QByteArray out = "[";
            for (int i = 0; i < seriesTaskCount; ++i)
                out += (i ? "," : "") + QStringLiteral(R"({"id":"t%1","title":"Follow up on item %1 from the planning review","meeting_id":"M1","due_at":"%2"})")
                                            .arg(i, 3, 10, QLatin1Char('0'))
                                            .arg(UpcomingEvent::wireDate(Date(kNow + 86400.0 * (i % 9))))
                                            .toUtf8();
            co_return out + "]";
        };
        p.seriesTasks = tasks;
        p.seriesCalendar = [this](MeetingSeriesCalendarStore &calendar) {
            calendar.setCache(&cache);
            calendar.setNow([] { return Date(kNow); });
            calendar.setServer([] { return QStringLiteral("https://gallery.example"); });
            calendar.setFetch([this](Date start, Date end, std::optional<QString>) -> QCoro::Task<QByteArray> {
                if (occurrencesFail)
                    throw std::runtime_error("unavailable");
                co_return seriesPage(start, end);
            });
        };
        page = std::make_unique<MeetingsPage>(*section, p);
        page->resize(1200, 760);
        page->show();
    }
    QImage grab()
    {
        // The wait runs the event loop, where pending fetches, layouts and repaints get their
        // turn. Without it the picture could show a view that is still loading.
        QTest::qWait(100);
        return page->grab().toImage();
    }
};

} // namespace

TEST(Gallery, RendersUpcomingMeetingsAndSeriesInEveryAppearance)
{
    QDir dir(upcomingGalleryDir());
    ASSERT_TRUE(dir.mkpath(QStringLiteral(".")));
    AppearanceMonitor &monitor = AppearanceMonitor::shared();
    for (const Appearance &appearance : Appearance::all()) {
        // Override and palette are set before the Scene exists, so its widgets are built under
        // this appearance and not switched to it afterwards. A new Scene each time also keeps
        // choices, flags and cached reads out of the next round.
        monitor.setOverride(appearance);
        qApp->setPalette(DesignSystem::palette(appearance));
        const QString name = appearance.name();
        Scene scene;
        MeetingsCollection upcoming;
        upcoming.kind = MeetingsCollection::Kind::upcoming;
        scene.section->setMeetingCollection(upcoming, false);
        ASSERT_TRUE(scene.grab().save(dir.filePath(QStringLiteral("meetings-upcoming-%1.png").arg(name))));
        scene.section->selectUpcoming(scene.store.events().front().id());
        ASSERT_TRUE(scene.grab().save(dir.filePath(QStringLiteral("meetings-upcoming-detail-%1.png").arg(name))));

        // Past meetings: day headings and uniform cards, a long title cut, a search snippet.
        MeetingsCollection all;
        all.kind = MeetingsCollection::Kind::all;
        scene.section->setMeetingCollection(all, false);
        std::vector<MeetingOut> history;
        for (int i = 0; i < 6; ++i) {
            MeetingOut m;
            m.id = QStringLiteral("P%1").arg(i);
            m.title = i == 1 ? QStringLiteral("Quarterly cross-team planning and roadmap alignment review with every department lead")
                             : QStringLiteral("Weekly sync %1").arg(i);
            m.status = MeetingStatus(QStringLiteral("complete"));
            // Integer division puts the meetings in pairs: 0 and 1 lie zero and one hour back, 2
            // and 3 a day plus two and three hours, 4 and 5 two days plus four and five hours.
            // That gives the list several day headings with more than one card.
            m.startedAt = Date(kNow - 86400.0 * (i / 2) - 3600.0 * i);
            if (i == 2)
                m.matchSnippet = QStringLiteral("…we agreed to move the launch review to Thursday and ask design for the final screens…");
            history.push_back(m);
        }
        scene.section->setMeetings(history);
        ASSERT_TRUE(scene.grab().save(dir.filePath(QStringLiteral("meetings-list-%1.png").arg(name))));

        MeetingsCollection series;
        series.kind = MeetingsCollection::Kind::series;
        series.id = QStringLiteral("00000000-0000-4000-8000-000000000000");
        // A series opens on its nearest occurrence; chosen again, it shows its own page.
        const auto overview = [&](const MeetingsCollection &collection) {
            scene.section->setMeetingCollection(collection, false);
            // The occurrences arrive through the event loop, so the first choice needs this pause
            // to settle before the second one is made.
            QTest::qWait(100);
            scene.section->setMeetingCollection(collection, false);
        };
        overview(series);
        ASSERT_TRUE(scene.grab().save(dir.filePath(QStringLiteral("meetings-series-overview-%1.png").arg(name))));
        // Starts exactly a week before kNow, which falls half an hour into the occurrence for w =
        // -1 in the series calendar.
        MeetingOut past;
        past.id = QStringLiteral("M1");
        past.title = QStringLiteral("Quarterly cross-team planning and roadmap alignment review 0");
        past.status = MeetingStatus(QStringLiteral("complete"));
        past.startedAt = Date(kNow - 7 * 86400);
        scene.section->setMeetings({past});
        ASSERT_TRUE(scene.grab().save(dir.filePath(QStringLiteral("meetings-series-timeline-%1.png").arg(name))));


        MeetingsCollection empty;
        empty.kind = MeetingsCollection::Kind::series;
        // No event in either page carries this series id. The past meetings are emptied as well,
        // because the section was last given the one from the timeline.
        empty.id = QStringLiteral("99999999-0000-4000-8000-000000000000");
        scene.section->setMeetingCollection(empty, false);
        scene.section->setMeetings({});
        ASSERT_TRUE(scene.grab().save(dir.filePath(QStringLiteral("meetings-series-empty-%1.png").arg(name))));

        // The calendar cannot be read: each section says so and offers "Try again".
        scene.occurrencesFail = true;
        MeetingsCollection failing;
        failing.kind = MeetingsCollection::Kind::series;
        // This series has not been chosen before in the scene, so there is no earlier view of it
        // to fall back on when the read fails.
        failing.id = QStringLiteral("00000000-0000-4000-8000-000000000001");
        scene.section->setMeetingCollection(failing, false);
        ASSERT_TRUE(scene.grab().save(dir.filePath(QStringLiteral("meetings-series-failed-%1.png").arg(name))));

        // The overview of series with no action items, and of one whose read fails.
        scene.occurrencesFail = false;
        for (const bool failingTasks : {false, true}) {
            // The two rounds use different series, so the failing one does not start from the
            // empty answer just read for the other.
            scene.seriesTaskCount = 0;
            scene.seriesTasksFail = failingTasks;
            MeetingsCollection other;
            other.kind = MeetingsCollection::Kind::series;
            other.id = failingTasks ? QStringLiteral("00000000-0000-4000-8000-000000000003") : QStringLiteral("00000000-0000-4000-8000-000000000002");
            overview(other);
            ASSERT_TRUE(scene.grab().save(dir.filePath(
                QStringLiteral("meetings-series-overview-%1-%2.png").arg(failingTasks ? QStringLiteral("error") : QStringLiteral("none"), name))));
        }

        // Every kind of the calendars' status section, as the sync popover shows it.
        QWidget statuses;
        statuses.setAutoFillBackground(true);
        auto *column = new QVBoxLayout(&statuses);
        for (const UpcomingCalendarState state :
             {UpcomingCalendarState::ready, UpcomingCalendarState::checking, UpcomingCalendarState::stale, UpcomingCalendarState::offline,
              UpcomingCalendarState::failed, UpcomingCalendarState::reconnect, UpcomingCalendarState::disconnected,
              UpcomingCalendarState::partial, UpcomingCalendarState::unselected, UpcomingCalendarState::syncing}) {
            const auto status = upcomingCalendarStatus(state, true);
            ASSERT_TRUE(status);
            // The parent widget owns each section and stands on the stack, so they are all freed
            // at the end of this round.
            column->addWidget(new UpcomingMeetingStatus(*status, false, [] {}, [] {}, &statuses));
        }
        statuses.resize(320, statuses.sizeHint().height());
        statuses.show();
        QTest::qWait(50);
        ASSERT_TRUE(statuses.grab().toImage().save(dir.filePath(QStringLiteral("calendar-status-kinds-%1.png").arg(name))));
    }
    // The monitor is shared by the whole process, so an override left in place would carry over
    // into tests that run later.
    monitor.setOverride(std::nullopt);
}

} // namespace ostrel::test
