// A key typed into the notes' editor to its frame painted in the window, against the same key
// typed into a bare web view holding a plain editable page of the same text, measured in the same
// run (offscreen). The editor's side carries what a commit costs on a large account: each pause
// past the page's debounce commits the text, which SaveHub saves over a read cache holding 5,000
// notes in its all-notes list, between the keys, as a person types.

#include "Ostrel/Design/WebEngineEnvironment.h"
#include "Ostrel/EditorWeb/EditorWebView.h"
#include "Ostrel/EditorWeb/SteadyNativeCaret.h"
#include "Ostrel/EditorWeb/VeskEditor.h"
#include "OstrelKit/Cache/ReadCache.h"
#include "OstrelKit/Saves/SaveHub.h"
#include "bench/BenchBars.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QJsonObject>
#include <QtCore/QPointer>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWebEngineCore/QWebEnginePage>
#include <QtWebEngineWidgets/QWebEngineView>
#include <QtQuickWidgets/QQuickWidget>
#include <QtWidgets/QApplication>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using namespace ostrel;

constexpr int kKeys = 24;
// Past the page's debounce of a commit (120 ms), so that each key commits before the next.
constexpr int kKeyGapMs = 160;

// Ends the paints of one widget: the application hands every event through here.
class EchoApplication : public QApplication {
public:
    using QApplication::QApplication;
    QPointer<QWidget> watched;
    qint64 lastPaintEnd = -1;
    QElapsedTimer clock;
    QEventLoop *waiting = nullptr;

    // The frame before the key: the echo is the first paint that shows another one.
    QImage before;

    bool notify(QObject *receiver, QEvent *event) override
    {
        const bool paint = event->type() == QEvent::Paint && watched && receiver == watched.data();
        const bool done = QApplication::notify(receiver, event);
        if (paint && waiting) {
            const qint64 at = clock.nsecsElapsed();
            if (auto *view = qobject_cast<QQuickWidget *>(watched.data()); view && view->grabFramebuffer() != before) {
                lastPaintEnd = at;
                waiting->quit();
            }
        }
        return done;
    }
};

EchoApplication *echoApp() { return static_cast<EchoApplication *>(QCoreApplication::instance()); }

void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

template <typename Pred> bool spinUntil(Pred done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms)
        spin(5);
    return done();
}

QString noteText()
{
    static const char *words[] = {"plan", "review", "budget", "launch", "notes", "travel", "quarter", "hiring", "design", "call"};
    QString text = QStringLiteral("# Left open\n\n");
    for (int i = 0; i < 1000; ++i) {
        text += QString::fromLatin1(words[(i * 7) % 10]);
        text += (i % 12 == 11) ? QStringLiteral(".\n\n") : QStringLiteral(" ");
    }
    return text + QStringLiteral("end");
}

QByteArray notesList(const QString &openID)
{
    QByteArray json = "[";
    for (int i = 0; i < 5000; ++i) {
        const QString id = i == 2500 ? openID : QStringLiteral("6f1c2a4e-8b3d-4c5e-9a7f-%1").arg(i, 12, 10, QLatin1Char('0'));
        json += QStringLiteral(R"(%1{"id":"%2","title":"Note %3 about the rollout plan","snippet":"design review design hiring invoice notes report roadmap research launch travel release notes travel quarter release report call hiring meeting","category_ids":["c%4"],"tags":[],"pinned":false,"locked":false,"has_attachments":false,"created_at":"2026-12-01T10:00:00Z","updated_at":"2026-12-0%5T10:00:00Z"})")
                    .arg(i ? QStringLiteral(",") : QString(), id)
                    .arg(i)
                    .arg(i % 50)
                    .arg(1 + i % 9)
                    .toUtf8();
    }
    return json + "]";
}

// Milliseconds from each key's moment to the end of the first paint of `input` that shows a new
// frame (the key's). The keys fall due `kKeyGapMs` apart, as a person presses them: a key due while
// the program is still busy goes in when it is free, and that wait counts.
std::vector<double> typeKeys(QWidget *input, int keys)
{
    EchoApplication *app = echoApp();
    app->watched = input;
    std::vector<double> echoes;
    const qint64 first = app->clock.nsecsElapsed() + 50 * 1000000LL;
    for (int i = 0; i < keys; ++i) {
        const qint64 due = first + qint64(i) * kKeyGapMs * 1000000LL;
        const qint64 early = (due - app->clock.nsecsElapsed()) / 1000000;
        if (early > 0) {
            QEventLoop wait;
            QTimer::singleShot(int(early), Qt::PreciseTimer, &wait, &QEventLoop::quit);
            wait.exec();
        }
        if (auto *view = qobject_cast<QQuickWidget *>(input))
            app->before = view->grabFramebuffer();
        app->lastPaintEnd = -1;
        QTest::keyClick(input, char('a' + i % 26));
        QEventLoop loop;
        app->waiting = &loop;
        QTimer::singleShot(2000, &loop, &QEventLoop::quit);
        if (app->lastPaintEnd < 0)
            loop.exec();
        app->waiting = nullptr;
        echoes.push_back(app->lastPaintEnd >= 0 ? double(app->lastPaintEnd - due) / 1e6 : 2000.0);
    }
    app->watched = nullptr;
    return echoes;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

SaveHub::Writer answeringWriter()
{
    return [](QString, std::optional<QString>) -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("v-next"); };
}

} // namespace

static void BM_EditorKeyEcho(benchmark::State &state)
{
    echoApp()->clock.start();
    const QString text = noteText();
    const QString noteID = QStringLiteral("5b0f3c3e-9a51-4d2e-8f3a-1c7b2e4d6a90");
    QTemporaryDir folder;
    ReadCache cache(folder.filePath(QStringLiteral("read-cache")));
    cache.write(notesList(noteID), ReadCache::Kind::notes, QStringLiteral("all"));
    SaveHub::Environment env;
    env.directory = folder.path();
    env.readCache = [&cache] { return &cache; };
    env.notify = [](const QString &, const QString &) {};
    env.secrets.save = [](const QString &, const QString &) { return true; };
    env.secrets.read = [](const QString &) -> std::optional<QString> { return std::nullopt; };
    env.secrets.remove = [](const QString &) {};
    SaveHub hub(std::move(env));
    int commits = 0;

    // The editor as the notes page holds it, each commit saved (made first: it registers the
    // program's schemes, which the engine takes only before its first page).
    VeskEditor editor;
    editor.resize(720, 480);
    bool focused = false;
    QObject::connect(editor.webView(), &EditorWebView::messagePosted, &editor, [&](const QJsonValue &body) {
        if (body.toObject().value(QStringLiteral("type")).toString() == QStringLiteral("focus"))
            focused = true;
    });
    EditorInputs inputs;
    inputs.markdown = text;
    inputs.documentID = noteID;
    inputs.onCommit = [&](QString id, QString markdown) {
        ++commits;
        hub.save(markdown, SaveHub::Kind::note, id, false, answeringWriter());
    };
    editor.setInputs(inputs, {});
    editor.show();

    // The floor: a plain editable page, its caret steady as the editor's, the caret at the end.
    std::unique_ptr<QWebEngineView> bare;
    bool bareReady = false;
    {
        const SteadyNativeCaret steady;
        bare = std::make_unique<QWebEngineView>();
        QObject::connect(bare->page(), &QWebEnginePage::loadFinished, bare.get(), [&](bool) { bareReady = true; });
        QString html = text.toHtmlEscaped();
        html.replace(QStringLiteral("\n\n"), QStringLiteral("</p><p>"));
        bare->setHtml(QStringLiteral("<html><body style='font: 17px sans-serif; margin: 32px'><div id=e contenteditable><p>%1</p></div>"
                                     "</body></html>")
                          .arg(html));
    }
    bare->resize(720, 480);
    bare->show();
    if (!spinUntil([&] { return bareReady && editor.coordinator()->ready() && editor.coordinator()->generation() >= 1; }, 60000)) {
        state.SkipWithError(bareReady ? "the editor's page never became ready" : "the bare page never loaded");
        return;
    }
    bare->setFocus();
    bare->page()->runJavaScript(QStringLiteral("var e = document.getElementById('e'); e.focus();"
                                               "var r = document.createRange(); r.selectNodeContents(e); r.collapse(false);"
                                               "getSelection().removeAllRanges(); getSelection().addRange(r);"));
    editor.activateWindow();
    editor.webView()->setFocus();
    editor.webView()->pageView()->evaluate(QStringLiteral("window.vesk.editor.commands.focus('end')"));
    if (!spinUntil([&] { return focused; }, 10000)) {
        state.SkipWithError("the editor never took the keyboard");
        return;
    }
    spin(500);

    double echo = 0, floor = 0;
    for (auto _ : state) {
        // Alternately, so that a busy moment of the machine falls on both.
        std::vector<double> echoes, floors;
        for (int round = 0; round < 2; ++round) {
            const auto f = typeKeys(bare->focusProxy(), kKeys / 2);
            floors.insert(floors.end(), f.begin(), f.end());
            editor.webView()->setFocus();
            const auto e = typeKeys(editor.webView()->focusProxy(), kKeys / 2);
            echoes.insert(echoes.end(), e.begin(), e.end());
            bare->setFocus();
            spin(300);
        }
        echo = median(echoes);
        floor = median(floors);
    }
    std::fprintf(stderr, "editor key echo: median %.1f ms (floor %.1f ms), %d commits\n", echo, floor, commits);
    state.counters["echo_ms"] = echo;
    state.counters["floor_ms"] = floor;
    state.counters["commits"] = commits;
    if (commits == 0)
        state.SkipWithError("no commit reached the saves: the editor's side did not carry them");
    // The editor's key to its frame over the bare view's (bar: <= 2; measured 1.2-1.6 in a release
    // build, 3.2-3.3 when each commit rewrote the cached list whole). The sanitized build's checks
    // slow the commit's work about tenfold and the engine not at all: 3.4-3.7 there, 30 before.
#if defined(OSTREL_ASAN)
    constexpr double bar = 8;
#else
    constexpr double bar = 2;
#endif
    bench::holdAtMost(state, "ratio", echo / std::max(floor, 0.1), bar);
}
BENCHMARK(BM_EditorKeyEcho)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu");
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
    ostrel::WebEngineEnvironment::prepare();
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    EchoApplication app(argc, argv);
    // The editor page's resources, also from a static library (nothing else here names them).
    Q_INIT_RESOURCE(editor_page);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return ostrel::bench::barBroken() ? 1 : 0;
}

#if defined(OSTREL_ASAN)
// Chromium inside the web engine frees some objects through a base of another size; that is the
// engine's, not ours.
extern "C" const char *__asan_default_options()
{
    return "new_delete_type_mismatch=0";
}
#endif
