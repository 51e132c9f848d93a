#include "Ostrel/Transcript/LiveTranscriptState.h"
#include "Ostrel/TranscriptViews/LiveMeetingTranscriptView.h"
#include "Ostrel/TranscriptViews/LiveTranscriptScrollView.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEventLoop>
#include <QtCore/QTimer>
#include <benchmark/benchmark.h>

#include <ctime>

using namespace ostrel;
using namespace ostrel::transcript;

namespace {

Uuid benchId(int n)
{
    return *Uuid::parse(QStringLiteral("00000000-0000-0000-0000-%1").arg(n, 12, 10, QLatin1Char('0')));
}

// Finished turns of alternating speakers, each a few lines long, as a meeting's page holds them.
live::LiveSnapshot meeting(int turns)
{
    live::LiveSnapshot s;
    s.state = QStringLiteral("live");
    s.revision = 1;
    s.coverage = {{}, {}};
    const QString text = QStringLiteral("so the plan for the next release is to finish the import review first and then "
                                        "look again at the calendar page where the week grid still takes too long");
    for (int i = 0; i < turns; ++i)
        s.turns.push_back({benchId(i + 1), benchId(90000), 0, std::int64_t(i) * 160000, std::int64_t(i) * 160000 + 150000,
                           i % 2 ? QStringLiteral("Speaker 1") : QStringLiteral("You"), text + QStringLiteral(" %1").arg(i), 1});
    return s;
}

double cpuNow()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// The pane shown and following the latest words while the service's interim updates arrive four
// times a second, a word more each and now and then a line more, for `seconds` of real time: the
// CPU seconds the program spent (layout, painting, the follower's scrolls and their animations).
double liveSeconds(int turns, double seconds)
{
    LiveTranscriptState state;
    state.setStatus(LiveTranscriptStatus::live);
    state.applySnapshot(meeting(turns));
    LiveTranscriptScrollView view;
    auto *pane = new LiveMeetingTranscriptView(&state);
    view.setWidget(pane);
    view.follow(&state, QStringLiteral("bench"));
    view.resize(640, 800);
    view.show();
    QEventLoop settle;
    QTimer::singleShot(500, &settle, &QEventLoop::quit);
    settle.exec();

    const std::int64_t first = std::int64_t(turns) * 160000;
    QString text = QStringLiteral("and");
    int update = 0;
    QTimer interims;
    interims.setInterval(250);
    QObject::connect(&interims, &QTimer::timeout, [&] {
        if (++update % 24 == 0)
            text = QStringLiteral("and");
        text += update % 6 == 5 ? QStringLiteral(" meanwhile the notes page and the calendar page") : QStringLiteral(" word");
        state.updateInterim(0, text, benchId(90000), first);
    });
    QEventLoop loop;
    QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
    const double begin = cpuNow();
    interims.start();
    loop.exec();
    return cpuNow() - begin;
}

// Late in a meeting (300 finished turns) against early (10): a share of a core each, and how
// much the later costs more.
void BM_LiveTranscriptPaneLive(benchmark::State &state)
{
    constexpr double kSeconds = 6.0;
    double early = 0;
    double late = 0;
    for (auto _ : state) {
        early = liveSeconds(10, kSeconds);
        late = liveSeconds(300, kSeconds);
    }
    state.counters["early_core_share"] = early / kSeconds;
    state.counters["late_core_share"] = late / kSeconds;
    state.counters["late_vs_early"] = early > 0 ? late / early : 0;
}
BENCHMARK(BM_LiveTranscriptPaneLive)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
