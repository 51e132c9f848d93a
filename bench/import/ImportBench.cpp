/*
 * Times three import paths against plain baselines measured in the same run and reports each cost
 * as a ratio of the two. The reading benchmark writes notes and pictures to a temporary folder,
 * then compares the import reader with a bare read and decode of that folder. The two search
 * benchmarks feed generated candidates to a view model through a stubbed environment, wait until
 * it is no longer busy, and only then time the queries. Each result keeps the fastest sample, so
 * the custom counters carry the comparison rather than the library's own time column.
 */
#include "Ostrel/Import/ImportFileReader.h"
#include "Ostrel/Import/ImportPage.h"
#include "Ostrel/Import/ImportViewModel.h"
#include "bench/BenchTiming.h"

#include <QtCore/QBuffer>
#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtGui/QImage>
#include <QtGui/QImageReader>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <benchmark/benchmark.h>

#include <random>

// BM_ImportRead: the file reader over a vault of 3,000 Markdown notes and 1,000 PNG pictures (and a
// tenth of that)
// against reading the same files and decoding the same pictures (the least any reader does).
// BM_ImportReviewSearch: the review's search typed key by key over 10,000 entries against a
// plain substring scan of their titles.

namespace {

using namespace ostrel;

// The root path is initialised from dir, so dir must stay declared first. The folder is deleted
// with the object, which therefore has to outlive every read of it.
struct Vault {
    QTemporaryDir dir;
    QString root = dir.path() + QStringLiteral("/Vault");
    explicit Vault(int notes)
    {
        // Integer division: 3,000 notes give 1,000 pictures and 300 give 100.
        const int pictures = notes / 3;
        QDir().mkpath(root + QStringLiteral("/pictures"));
        for (int i = 0; i < pictures; ++i) {
            // Each picture its own, so that each is staged.
            QImage image(64, 48, QImage::Format_RGB32);
            // The index itself is the colour: picture 999 is 0x3e7, so red 0, green 3, blue 231.
            // PNG is lossless, so files stay distinct for any index below 2^24.
            image.fill(QColor::fromRgb(QRgb(0xff000000u | unsigned(i))));
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
            QFile file(root + QStringLiteral("/pictures/p%1.png").arg(i));
            file.open(QIODevice::WriteOnly);
            file.write(png);
        }
        for (int i = 0; i < notes; ++i) {
            QFile file(root + QStringLiteral("/n%1.md").arg(i));
            file.open(QIODevice::WriteOnly);
            QByteArray body = QStringLiteral("# Note %1\n\nSome text about the project, with a list:\n\n- one\n- two\n").arg(i).toUtf8();
            // Note i links picture i, so the first third of the notes reference each picture
            // exactly once and the rest are text only.
            if (i < pictures)
                body += QStringLiteral("\n![](pictures/p%1.png)\n").arg(i).toUtf8();
            file.write(body);
        }
    }
};


// Byte counts, picture widths and text lengths go into one total that is handed to DoNotOptimize,
// so the compiler cannot drop the reading or decoding whose time the caller takes.
double plainReadAndDecode(const QString &root)
{
    std::size_t total = 0;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        file.open(QIODevice::ReadOnly);
        const QByteArray bytes = file.readAll();
        total += std::size_t(bytes.size());
        if (file.fileName().endsWith(QLatin1String(".png"))) {
            QBuffer buffer;
            buffer.setData(bytes);
            QImageReader reader(&buffer);
            // Calling read() decodes all the pixels; the reader's size() could be answered from
            // the header and would make the baseline too cheap.
            total += std::size_t(reader.read().width());
        } else {
            // Turning the bytes into UTF-16 text counts as part of the least work for a note.
            total += std::size_t(QString::fromUtf8(bytes).size());
        }
    }
    benchmark::DoNotOptimize(total);
    return 0;
}

} // namespace

static void BM_ImportRead(benchmark::State &state)
{
    Vault v(int(state.range(0)));
    // Outlives all the rounds, so deleting the staged files is not part of any timed sample.
    QTemporaryDir staging;
    const double plain = bench::fastestSeconds(3, [&] { plainReadAndDecode(v.root); });
    // Larger than any real sample, so the first measurement always replaces it.
    double fastest = 1e9;
    std::size_t candidates = 0;
    int round = 0;
    for (auto _ : state) {
        // The fastest of three, as the plain reading; each into a staging folder of its own, so that
        // every round writes every picture.
        fastest = std::min(fastest, bench::fastestSeconds(3, [&] {
            const QString root = staging.path() + QStringLiteral("/round%1").arg(++round);
            const ImportDraft draft = ImportFileReader::read({v.root}, QStringLiteral("6f9619ff-8b86-d011-b42d-00c04fc964ff"),
                                                             root, false);
            candidates = draft.candidates.size();
        }));
    }
    state.counters["candidates"] = double(candidates);
    state.counters["read_ms"] = fastest * 1000.0;
    state.counters["plain_ms"] = plain * 1000.0;
    // The reader over reading and decoding the same bytes (bar: <= 3).
    state.counters["vs_read_decode"] = fastest / plain;
}
// The bar is for 3,000 notes and 1,000 pictures; the small vault shows how the cost grows.
BENCHMARK(BM_ImportRead)->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

static void BM_ImportReviewSearch(benchmark::State &state)
{
    static const char *words[] = {"Weekly", "report", "planning", "budget", "review", "design", "notes", "customer",
                                  "call", "roadmap", "hiring", "launch", "retro", "Quarterly", "sync", "draft"};
    // A fixed seed, and plain remainders instead of a library distribution, give the same titles
    // on every run.
    std::mt19937 rng(50);
    std::vector<ImportCandidate> list;
    std::vector<QString> titles;
    for (int i = 0; i < 10000; ++i) {
        QString title;
        // The remainder is 0 to 4, so a title has 3 to 7 words; the space goes before every word
        // but the first.
        for (int w = 0, n = 3 + int(rng() % 5); w < n; ++w)
            title += (w ? QStringLiteral(" ") : QString()) + QString::fromLatin1(words[rng() % 16]);
        ImportCandidate c;
        c.item = ImportItem::make(QStringLiteral("n%1.md").arg(i), QStringLiteral("note"), title, QString());
        c.item.sourceMetadata[QStringLiteral("file")] = QStringLiteral("Vault/n%1.md").arg(i);
        titles.push_back(title);
        list.push_back(std::move(c));
    }
    ImportViewModel::Environment env;
    env.scopeProvider = [] { return std::optional<QString>(QStringLiteral("bench")); };
    // The stub ignores its paths and returns the prepared candidates, so "/bench" is never opened.
    // It captures its own copy of the list.
    env.readFiles = [list](const QStringList &, const QString &, bool, const CancellationToken &) { return ImportDraft::make(QStringLiteral("bench"), list); };
    ImportViewModel model(env);
    model.readFiles({QStringLiteral("/bench")}, false);
    // The candidates are ready to search once busy() turns false. Events are processed meanwhile
    // on this thread, and the short sleep keeps the wait from spinning; none of it is timed.
    while (model.busy()) {
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
    const QString typed = QStringLiteral("quarterly review");
    const double plain = bench::fastestSeconds(5, [&] {
        // One query per typed character, 16 in all. The tenth is "quarterly " with its trailing
        // space, so a title that ends in "Quarterly" drops out there.
        for (qsizetype n = 1; n <= typed.size(); ++n) {
            const QString query = typed.left(n);
            std::size_t hits = 0;
            for (const QString &title : titles)
                hits += title.contains(query, Qt::CaseInsensitive) ? 1 : 0;
            benchmark::DoNotOptimize(hits);
        }
    });
    double fastest = 1e9;
    for (auto _ : state) {
        fastest = std::min(fastest, bench::fastestSeconds(1, [&] {
            for (qsizetype n = 1; n <= typed.size(); ++n) {
                auto matches = model.review().reviewMatches(typed.left(n));
                benchmark::DoNotOptimize(matches.data());
            }
        }));
    }
    state.counters["entries"] = double(titles.size());
    // A sample covers the whole typed text, so 32 ms would be 2 ms per keystroke. The ratio below
    // needs no such division, as both sides ran the same 16 queries.
    state.counters["ms_per_keystroke"] = fastest * 1000.0 / double(typed.size());
    // Per keystroke over the plain scan (bar: <= 3).
    state.counters["vs_plain_scan"] = fastest / plain;
}
BENCHMARK(BM_ImportReviewSearch)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// The review's list as a person types a search over 10,000 rows: the page refills and lays out
// its rows on each keystroke. The baseline fills a plain list of the same size with the same
// titles and lays it out, in the same run.
static void BM_ImportReviewListKeystroke(benchmark::State &state)
{
    static const char *words[] = {"Weekly", "report", "planning", "budget", "review", "design", "notes", "customer",
                                  "call", "roadmap", "hiring", "launch", "retro", "Quarterly", "sync", "draft"};
    std::mt19937 rng(51);
    std::vector<ImportCandidate> list;
    QStringList titles;
    for (int i = 0; i < 10000; ++i) {
        QString title;
        for (int w = 0, n = 3 + int(rng() % 5); w < n; ++w)
            title += (w ? QStringLiteral(" ") : QString()) + QString::fromLatin1(words[rng() % 16]);
        ImportCandidate c;
        c.item = ImportItem::make(QStringLiteral("n%1.md").arg(i), QStringLiteral("note"), title, QString());
        c.item.sourceMetadata[QStringLiteral("file")] = QStringLiteral("Vault/n%1.md").arg(i);
        titles << title;
        list.push_back(std::move(c));
    }
    ImportViewModel::Environment env;
    env.scopeProvider = [] { return std::optional<QString>(QStringLiteral("bench")); };
    env.readFiles = [list](const QStringList &, const QString &, bool, const CancellationToken &) { return ImportDraft::make(QStringLiteral("bench"), list); };
    ImportViewModel model(env);
    // The chooser callback returns no files, so no dialog can block the run. The page is declared
    // after the model and so is destroyed before it.
    ImportPage page(model, [](QWidget *, const ImportPage::ChooserRequest &) { return QStringList{}; });
    page.resize(900, 800);
    page.show();
    model.readFiles({QStringLiteral("/bench")}, false);
    while (model.busy()) {
        QApplication::processEvents();
        QThread::msleep(1);
    }
    // One more pass lets the page handle events still queued when the model stopped being busy,
    // before its children are looked up.
    QApplication::processEvents();
    auto *search = page.findChild<QLineEdit *>(QStringLiteral("ostrel.import.review.search"));
    auto *rows = page.findChild<QListWidget *>(QStringLiteral("import.review.list"));
    // The children are found by object name alone; if either name changes, the benchmark ends with
    // an error instead of using a null pointer.
    if (!search || !rows) {
        state.SkipWithError("no review list");
        return;
    }
    // Typing "t", "ti", "tit" and clearing: the last shows all 10,000 again.
    const QStringList typed{QStringLiteral("r"), QStringLiteral("re"), QStringLiteral("rev"), QString()};
    // Pending events run first, then the layout is forced at once and the last row's rectangle is
    // asked for, so that layout cost falls inside the sample. Both lists go through this same
    // step.
    const auto settle = [](QListWidget *view) {
        QApplication::processEvents();
        view->doItemsLayout();
        benchmark::DoNotOptimize(view->visualItemRect(view->item(view->count() - 1)));
    };
    QListWidget plain;
    plain.setResizeMode(QListView::Adjust);
    plain.setUniformItemSizes(false);
    // The same size as the review's list, so both lay their rows out in equal space.
    plain.resize(rows->size());
    plain.show();
    const double baseline = bench::fastestSeconds(3, [&] {
        for (const QString &query : typed) {
            plain.clear();
            for (const QString &title : titles)
                if (title.contains(query, Qt::CaseInsensitive))
                    plain.addItem(title);
            settle(&plain);
        }
    });
    double fastest = 1e9;
    for (auto _ : state) {
        fastest = std::min(fastest, bench::fastestSeconds(1, [&] {
            for (const QString &query : typed) {
                // QLineEdit signals a change only when the text differs. Each query differs from
                // the one before, and the final clearing makes "r" a change again on the next
                // pass.
                search->setText(query);
                settle(rows);
            }
        }));
    }
    state.counters["rows"] = double(titles.size());
    state.counters["ms_per_keystroke"] = fastest * 1000.0 / double(typed.size());
    state.counters["plain_ms_per_keystroke"] = baseline * 1000.0 / double(typed.size());
    // The review's rows over plain rows of the same titles.
    state.counters["vs_plain_list"] = fastest / baseline;
}
BENCHMARK(BM_ImportReviewListKeystroke)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
