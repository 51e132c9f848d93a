#include "Ostrel/Transcript/LiveTranscriptState.h"
#include "Ostrel/TranscriptViews/LiveMeetingTranscriptView.h"
#include "Ostrel/TranscriptViews/LiveTranscriptScrollView.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEventLoop>
#include <QtCore/QTimer>
#include <QtGui/QImage>
#include <QtGui/QLinearGradient>
#include <QtGui/QPaintEvent>
#include <QtGui/QPainter>
#include <QtGui/QPalette>
#include <QtWidgets/QScrollBar>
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

// The page's surface as the meeting page hands it to what its column holds: a picture of the
// frosted background behind the column, drawn over the surface colour (every pixel opaque, in a
// format with alpha).
QPalette pageSurface(QSize size)
{
    QImage behind(size, QImage::Format_ARGB32_Premultiplied);
    behind.fill(QColor(236, 238, 242));
    {
        QPainter painter(&behind);
        QLinearGradient gradient(0, 0, size.width(), size.height());
        gradient.setColorAt(0, QColor(210, 222, 240));
        gradient.setColorAt(1, QColor(240, 226, 214));
        painter.fillRect(behind.rect(), gradient);
    }
    QPalette palette;
    QBrush window(behind);
    window.setColor(QColor(236, 238, 242));
    palette.setBrush(QPalette::Window, window);
    return palette;
}

// Sums the area the pane paints in the paints that follow a step of the scroll position.
class ScrollPaintMeter : public QObject {
public:
    ScrollPaintMeter(QWidget *pane, QScrollBar *bar) : m_pane(pane)
    {
        pane->installEventFilter(this);
        QObject::connect(bar, &QScrollBar::valueChanged, this, [this] {
            m_stepped = true;
            ++steps;
        });
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_pane && event->type() == QEvent::Paint && m_stepped) {
            m_stepped = false;
            for (const QRect &r : static_cast<QPaintEvent *>(event)->region())
                area += double(r.width()) * r.height();
        }
        return false;
    }
    double area = 0;
    int steps = 0;

private:
    QWidget *m_pane;
    bool m_stepped = false;
};

// The pane following new lines over the page's surface: the area painted per step of a follow
// scroll against the viewport's (1 when every frame repaints all of it). Over a picture it is
// about 1 by design: the picture stays where the page has it and the text moves over it, so each
// step paints the viewport again (one copy of the picture and the visible text); over a plain
// colour the step moves the painted pixels and the figure is small.
void BM_LiveTranscriptFollowScrollPaint(benchmark::State &state)
{
    double ratio = 0;
    int steps = 0;
    for (auto _ : state) {
        LiveTranscriptState transcript;
        transcript.setStatus(LiveTranscriptStatus::live);
        transcript.applySnapshot(meeting(300));
        QWidget page;
        page.setPalette(pageSurface(QSize(640, 800)));
        auto *view = new LiveTranscriptScrollView(&page);
        auto *pane = new LiveMeetingTranscriptView(&transcript);
        view->setWidget(pane);
        view->follow(&transcript, QStringLiteral("bench"));
        view->setGeometry(0, 0, 640, 800);
        page.resize(640, 800);
        page.show();
        QEventLoop settle;
        QTimer::singleShot(500, &settle, &QEventLoop::quit);
        settle.exec();

        ScrollPaintMeter meter(pane, view->verticalScrollBar());
        const std::int64_t first = std::int64_t(300) * 160000;
        QString text = QStringLiteral("and");
        int update = 0;
        QTimer lines;
        lines.setInterval(400);
        QObject::connect(&lines, &QTimer::timeout, [&] {
            // Each update wraps onto a new line or two, so the content grows and the pane follows.
            text += QStringLiteral(" meanwhile the notes page and the calendar page still wait for review %1").arg(++update);
            transcript.updateInterim(0, text, benchId(90000), first);
        });
        QEventLoop loop;
        QTimer::singleShot(4000, &loop, &QEventLoop::quit);
        lines.start();
        loop.exec();
        const QSize vp = view->viewport()->size();
        steps = meter.steps;
        ratio = meter.steps > 0 ? meter.area / (double(meter.steps) * vp.width() * vp.height()) : 0;
    }
    if (steps == 0)
        state.SkipWithError("the pane never scrolled");
    state.counters["scroll_steps"] = steps;
    state.counters["painted_vs_viewport"] = ratio;
}
BENCHMARK(BM_LiveTranscriptFollowScrollPaint)->Unit(benchmark::kMillisecond)->Iterations(1);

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
