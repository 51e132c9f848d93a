#include "Ostrel/Archive/ArchivePage.h"
#include "OstrelKit/Cache/ReadCache.h"

#include "bench/BenchTiming.h"

#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>

// The archive page's first open, as the window does it: the cached lists read, the rows built and
// laid out, the service answering at once with the same lists. A large account's first page of
// archived meetings (100, what the service sends at 10,000 tasks / 2,000 meetings) and archived
// and deleted notes against a small one's (20 meetings, 5 notes each), and against a plain read
// and decode of the same cached bytes. Reports `open_vs_read` and `open_vs_small`.

namespace {

using namespace ostrel;

QByteArray meetingsJSON(int count)
{
    QByteArray out = "[";
    for (int i = 0; i < count; ++i) {
        if (i)
            out += ',';
        out += QStringLiteral(R"({"id":"m%1","title":"Meeting %1 sync with the design team","status":"done","archived":true,)"
                              R"("preview":"We went through the budget and the launch plan for %1","started_at":"2026-01-%2T10:00:00Z"})")
                   .arg(i)
                   .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                   .toUtf8();
    }
    return out + "]";
}

QByteArray notesJSON(int count, const char *flag)
{
    QByteArray out = "[";
    for (int i = 0; i < count; ++i) {
        if (i)
            out += ',';
        out += QStringLiteral(R"({"id":"n%1","title":"Note %1 planning","snippet":"Lorem ipsum dolor sit amet %1",)"
                              R"("tags":[],"category_ids":[],"%2":true,"created_at":"2026-01-05T10:00:00Z","updated_at":"2026-01-05T10:00:00Z"})")
                   .arg(i)
                   .arg(QLatin1String(flag))
                   .toUtf8();
    }
    return out + "]";
}

struct Account {
    explicit Account(int meetings, int notes)
        : cache(dir.filePath(QStringLiteral("cache"))), meetingBytes(meetingsJSON(meetings)),
          archivedBytes(notesJSON(notes, "archived")), deletedBytes(notesJSON(notes, "deleted")), rows(std::size_t(meetings + notes))
    {
        cache.write(meetingBytes, ReadCache::Kind::meetings, QStringLiteral("archived"));
        cache.write(archivedBytes, ReadCache::Kind::notes, QStringLiteral("archived"));
        cache.write(deletedBytes, ReadCache::Kind::notes, QStringLiteral("deleted"));
    }
    QTemporaryDir dir;
    ReadCache cache;
    QByteArray meetingBytes, archivedBytes, deletedBytes;
    std::size_t rows;
};

ArchiveModel::Ports ports(ReadCache &cache)
{
    ArchiveModel::Ports p;
    p.cachedArchivedMeetings = [&cache] {
        return cache.readList<MeetingOut>(ReadCache::Kind::meetings, QStringLiteral("archived")).value_or(std::vector<MeetingOut>{});
    };
    p.cachedArchivedNotes = [&cache] {
        return cache.readList<NoteOut>(ReadCache::Kind::notes, QStringLiteral("archived")).value_or(std::vector<NoteOut>{});
    };
    p.cachedDeletedNotes = [&cache] {
        return cache.readList<NoteOut>(ReadCache::Kind::notes, QStringLiteral("deleted")).value_or(std::vector<NoteOut>{});
    };
    // The service answers at once with what it sent last time.
    p.archivedMeetings = [get = p.cachedArchivedMeetings]() -> QCoro::Task<std::vector<MeetingOut>> { co_return get(); };
    p.archivedNotes = [get = p.cachedArchivedNotes]() -> QCoro::Task<std::vector<NoteOut>> { co_return get(); };
    p.deletedNotes = [get = p.cachedDeletedNotes]() -> QCoro::Task<std::vector<NoteOut>> { co_return get(); };
    return p;
}

// From the page's making to its rows laid out with the service's answers taken.
double firstOpen(Account &account)
{
    // A first open reads the files: no decoded memo from an earlier round.
    account.cache.reset();
    QElapsedTimer clock;
    clock.start();
    ArchivePage page(std::make_unique<ArchiveModel>(ports(account.cache)));
    page.resize(1300, 800);
    page.show();
    if (QGuiApplication::applicationState() != Qt::ApplicationActive)
        page.model().load();
    const auto laidOut = [&] {
        // The rows are the shared list cards, no longer push buttons: looked up by their name alone.
        const auto rows = page.findChildren<QWidget *>(QStringLiteral("ostrel.archive.row"));
        return !page.model().loading() && rows.size() == qsizetype(account.rows)
               && std::all_of(rows.begin(), rows.end(), [](QWidget *row) { return row->isVisible() && row->height() > 0; });
    };
    while (!laidOut() && clock.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    QCoreApplication::processEvents();
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    if (!laidOut())
        return -1;
    return seconds;
}

double plainRead(Account &account)
{
    account.cache.reset();
    QElapsedTimer clock;
    clock.start();
    benchmark::DoNotOptimize(account.cache.readList<MeetingOut>(ReadCache::Kind::meetings, QStringLiteral("archived"))->size());
    benchmark::DoNotOptimize(account.cache.readList<NoteOut>(ReadCache::Kind::notes, QStringLiteral("archived"))->size());
    benchmark::DoNotOptimize(account.cache.readList<NoteOut>(ReadCache::Kind::notes, QStringLiteral("deleted"))->size());
    return double(clock.nsecsElapsed()) / 1e9;
}

void BM_ArchiveFirstOpen(benchmark::State &state)
{
    Account small(20, 5);
    Account large(100, 20);
    double smallOpen = 0, largeOpen = 0, read = 0;
    for (auto _ : state) {
        smallOpen = bench::fastestSeconds(3, [&] { benchmark::DoNotOptimize(firstOpen(small)); });
        largeOpen = bench::fastestSeconds(3, [&] {
            if (firstOpen(large) < 0)
                state.SkipWithError("the rows never showed");
        });
        read = bench::fastestSeconds(3, [&] { plainRead(large); });
    }
    state.counters["open_ms_small"] = smallOpen * 1000.0;
    state.counters["open_ms_large"] = largeOpen * 1000.0;
    state.counters["read_ms_large"] = read * 1000.0;
    state.counters["open_vs_small"] = largeOpen / smallOpen;
    state.counters["open_vs_read"] = largeOpen / read;
}
BENCHMARK(BM_ArchiveFirstOpen)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace
