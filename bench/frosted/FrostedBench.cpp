// The cost of frosted surfaces: a window of the notes page's shape (a rail, a sidebar, a list of
// 5,000 notes over the content surface) painted whole, with the user's own picture as a frosted
// background against the same window with frosted surfaces off. Counter `ratio` = frosted / plain.
// And what the built-in pictures keep once painted: the heap held after the window's first paint
// with a built-in background, and after every background's tile of the chooser was painted and
// closed, and after the window was resized through other sizes and back, each over the bytes of
// one window-sized picture (`held_over_window`, `tiles_held_over_window`,
// `resized_held_over_window`).

#include "Ostrel/Design/AppSurfaces.h"
#include "Ostrel/Design/CustomBackgroundStore.h"
#include "Ostrel/Design/FrostedSurface.h"
#include "Ostrel/Settings/FrostedAppearanceSettings.h"
#include "OstrelKit/Base/UserDefaults.h"

#include <QtCore/QBuffer>
#include <QtCore/QEventLoop>
#include <QtCore/QTimer>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImageWriter>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QListWidget>
#include <benchmark/benchmark.h>

#include <chrono>
#include <malloc.h>

namespace {

using namespace ostrel;

class Surface : public QWidget {
public:
    Surface(AppSurfaceRole role, QWidget *parent) : QWidget(parent), m_role(role) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        QPainterPath shape;
        shape.addRect(QRectF(rect()));
        AppSurfaces::paintFill(p, shape, this, m_role, AppColorIdentity::notes);
    }

private:
    AppSurfaceRole m_role;
};

struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<FrostedSettings> settings;
    std::unique_ptr<QWidget> window;

    Fixture()
    {
        QImage photo(3000, 2000, QImage::Format_RGB32);
        QPainter painter(&photo);
        QLinearGradient g(0, 0, 3000, 2000);
        g.setColorAt(0, QColor(40, 90, 160));
        g.setColorAt(1, QColor(230, 190, 120));
        painter.fillRect(photo.rect(), g);
        painter.end();
        const QString path = dir.filePath(QStringLiteral("photo.jpg"));
        photo.save(path, "jpeg", 90);
        const QString id = CustomBackgroundStore::store(CustomBackgroundStore::prepare(path), CustomBackgroundStore::folderPath());
        FrostedSettings::shared().setCustomImage(id, QStringLiteral("photo.jpg"));
        FrostedSettings::shared().setBackground(FrostedAppearance::Background::custom);

        window = std::make_unique<QWidget>();
        auto *row = new QHBoxLayout(window.get());
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        auto *rail = new Surface(AppSurfaceRole::rail, window.get());
        rail->setFixedWidth(72);
        row->addWidget(rail);
        auto *sidebar = new Surface(AppSurfaceRole::navigationSidebar, window.get());
        sidebar->setFixedWidth(260);
        row->addWidget(sidebar);
        auto *content = new Surface(AppSurfaceRole::content, window.get());
        auto *contentLayout = new QHBoxLayout(content);
        auto *list = new QListWidget(content);
        list->setFrameShape(QFrame::NoFrame);
        list->viewport()->setAutoFillBackground(false);
        list->setAttribute(Qt::WA_TranslucentBackground);
        for (int i = 0; i < 5000; ++i)
            list->addItem(QStringLiteral("Note %1 — planning, follow-ups and the week ahead").arg(i));
        contentLayout->addWidget(list);
        row->addWidget(content, 1);
        window->resize(1180, 988);
        window->show();
        QApplication::processEvents();
    }
};

// Made on first use, gone before the application is.
std::unique_ptr<Fixture> g_fixture;
Fixture &fixture()
{
    if (!g_fixture)
        g_fixture = std::make_unique<Fixture>();
    return *g_fixture;
}

double paintOnce()
{
    QImage target(fixture().window->size(), QImage::Format_ARGB32_Premultiplied);
    const auto start = std::chrono::steady_clock::now();
    fixture().window->render(&target);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_FrostedWindowPaint(benchmark::State &state)
{
    double frosted = 0, plain = 0;
    for (auto _ : state) {
        FrostedSettings::shared().setEnabled(true);
        const double f = paintOnce();
        FrostedSettings::shared().setEnabled(false);
        const double p = paintOnce();
        frosted += f;
        plain += p;
        state.SetIterationTime(f + p);
    }
    state.counters["frosted_ms"] = frosted * 1000 / double(state.iterations());
    state.counters["plain_ms"] = plain * 1000 / double(state.iterations());
    state.counters["ratio"] = plain > 0 ? frosted / plain : 0;
}
BENCHMARK(BM_FrostedWindowPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

std::size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

void BM_FrostedPicturesHeld(benchmark::State &state)
{
    using FrostedAppearance::Background;
    const double windowBytes = double(fixture().window->width()) * fixture().window->height() * 4;
    double held = 0, tilesHeld = 0, resizedHeld = 0;
    int run = 0;
    for (auto _ : state) {
        // A background of its own each run: nothing painted before is kept for it yet.
        const Background background = run++ % 2 == 0 ? Background::lake : Background::dunes;
        FrostedSettings::shared().setEnabled(true);
        FrostedSettings::shared().setBackground(background);
        QImage target(fixture().window->size(), QImage::Format_ARGB32_Premultiplied);
        const std::size_t before = heapInUse();
        fixture().window->render(&target);
        held += double(heapInUse() - before);

        const std::size_t beforeTiles = heapInUse();
        {
            QWidget chooser;
            auto *row = new QHBoxLayout(&chooser);
            for (Background b : {Background::sunny, Background::rainy, Background::nighttime, Background::lake, Background::dunes,
                                 Background::forest, Background::arches, Background::facade, Background::concrete})
                row->addWidget(new BackgroundChoiceButton(b, false, &chooser));
            chooser.resize(1100, 120);
            QImage tiles(chooser.size(), QImage::Format_ARGB32_Premultiplied);
            chooser.render(&tiles);
        }
        tilesHeld += double(heapInUse()) - double(beforeTiles);

        // The window resized through four sizes and back, then left a while as a person leaves
        // it after a resize: the pictures of the sizes it had are not kept.
        const QSize original = fixture().window->size();
        const std::size_t beforeResize = heapInUse();
        for (const QSize &size : {QSize(1100, 900), QSize(1000, 800), QSize(1200, 950), QSize(1050, 860), original}) {
            fixture().window->resize(size);
            QImage frame(size, QImage::Format_ARGB32_Premultiplied);
            fixture().window->render(&frame);
        }
        QEventLoop settle;
        QTimer::singleShot(3500, &settle, &QEventLoop::quit);
        settle.exec();
        fixture().window->render(&target);
        resizedHeld += double(heapInUse()) - double(beforeResize);
        // The next run's first paint starts from a window that holds no picture of its own.
        FrostedSettings::shared().setEnabled(false);
        fixture().window->render(&target);
    }
    state.counters["held_mb"] = held / double(state.iterations()) / 1e6;
    state.counters["held_over_window"] = held / double(state.iterations()) / windowBytes;
    state.counters["tiles_held_over_window"] = tilesHeld / double(state.iterations()) / windowBytes;
    state.counters["resized_held_over_window"] = resizedHeld / double(state.iterations()) / windowBytes;
}
BENCHMARK(BM_FrostedPicturesHeld)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    // Our own folders: the bench never touches the user's settings or pictures.
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_fixture.reset();
    return 0;
}
