/*
 * Extracts text from picture and PDF bytes. The blocking functions do the work: pictures are
 * decoded under a pixel cap and recognised, while PDF pages give their own text or, lacking it,
 * are rendered and recognised the same way. The task functions run these on the global thread pool
 * and await the future. Unreadable input gives an empty string; failures inside the recogniser are
 * also reported and logged.
 */
#include "Platform/TextRecognition/MediaOCR.h"

#include "OstrelKit/Base/TextMeasure.h"
#include "OstrelKit/Support/FailureReporting.h"
#include "OstrelKit/Support/Log.h"
#include "Platform/Imaging/CappedImageReader.h"

#include <QCoro/QCoroFuture>
#include <QtCore/QPromise>
#include <QtCore/QTextBoundaryFinder>
#include <QtCore/QThreadPool>

#include <poppler-qt6.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <cmath>
#include <memory>

namespace ostrel::MediaOCR {
namespace {

class RecognitionError : public std::runtime_error {
public:
    explicit RecognitionError(const char *reason) : std::runtime_error(reason) {}
};

// A plain function handing back a future: GCC 12 destroys a lambda passed by value to a
// coroutine twice, so no lambda is ever a coroutine's parameter here.
template <typename T, typename Work> QFuture<T> offThread(Work work)
{
    // QPromise can only be moved; the shared pointer makes the job copyable and keeps the promise
    // alive until the job has finished.
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, work]() mutable {
        promise->addResult(work());
        promise->finish();
    });
    return future;
}

void reportFailure(const RecognitionError &error)
{
    FailureScope::shared().report(FailureOperation::mediaRead, error);
    qCCritical(Log::app(), "MediaOCR recognize failed: %s", error.what());
}

} // namespace

bool holdsAtLeast(const QString &text, qsizetype count)
{
    // A grapheme takes at least one UTF-16 unit, so a text with fewer units than count is refused
    // without a scan.
    if (text.size() < count)
        return false;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype seen = 0;
    // "e" followed by a combining accent has two units but one boundary after the start, so it
    // holds at least 1 and not 2.
    while (seen < count && finder.toNextBoundary() >= 0)
        ++seen;
    return seen >= count;
}

QString recognize(const QImage &image)
{
    if (image.isNull())
        return {};
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    if (gray.isNull()) {
        reportFailure(RecognitionError("the picture could not be converted"));
        return {};
    }
    tesseract::TessBaseAPI api;
    // The data path compiled into the library (Debian's tesseract-ocr-eng), unless TESSDATA_PREFIX says otherwise.
    if (api.Init(nullptr, "eng", tesseract::OEM_LSTM_ONLY) != 0) {
        reportFailure(RecognitionError("the English recognition data could not be loaded"));
        return {};
    }
    api.SetVariable("debug_file", "/dev/null");
    // One byte per pixel, as in the grey format above. The line length is passed separately
    // because QImage pads rows to four bytes: a row of 101 pixels takes 104.
    api.SetImage(gray.constBits(), gray.width(), gray.height(), 1, int(gray.bytesPerLine()));
    // Matches the 144 dots per inch at which pdfText() renders, and has to follow SetImage().
    api.SetSourceResolution(144);
    if (api.Recognize(nullptr) != 0) {
        reportFailure(RecognitionError("recognition did not finish"));
        api.End();
        return {};
    }
    QStringList lines;
    std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
    if (it) {
        do {
            // The text comes from new[], hence the array form of unique_ptr.
            std::unique_ptr<char[]> raw(it->GetUTF8Text(tesseract::RIL_TEXTLINE));
            // In a do-while loop, continue still evaluates Next(), so a line without text does not
            // stall the loop.
            if (!raw)
                continue;
            const QString line = QString::fromUtf8(raw.get()).trimmed();
            if (!line.isEmpty())
                lines.append(line);
        } while (it->Next(tesseract::RIL_TEXTLINE));
    }
    // The iterator points into the engine's results, so it goes before End() frees them.
    it.reset();
    api.End();
    return leadingGraphemes(lines.join(QLatin1Char('\n')), kMaxCharacters);
}

QString imageText(const QByteArray &data)
{
    const CappedImageReader::Decoded decoded = CappedImageReader::decode(data);
    if (decoded.refusal == CappedImageReader::Refusal::tooManyPixels)
        qCInfo(Log::app(), "MediaOCR skipped a picture of %d x %d pixels", decoded.headerSize.width(),
               decoded.headerSize.height());
    return decoded.image ? recognize(*decoded.image) : QString();
}

QString pdfText(const QByteArray &data)
{
    std::unique_ptr<Poppler::Document> document = Poppler::Document::loadFromData(data);
    // A locked document still needs a password, so it counts as having no text.
    if (!document || document->isLocked())
        return {};
    document->setPaperColor(Qt::white);
    QString text;
    int rendered = 0;
    for (int index = 0; index < document->numPages(); ++index) {
        // Ends the loop once the cap is reached, which spares the remaining pages; the exact cut
        // is made at the end.
        if (holdsAtLeast(text, kMaxCharacters))
            break;
        std::unique_ptr<Poppler::Page> page = document->page(index);
        if (!page)
            break;
        // A null rectangle means the whole page.
        const QString own = page->text(QRectF()).trimmed();
        if (!own.isEmpty()) {
            text += own + QLatin1Char('\n');
            continue;
        }
        // Skips only the rendering: later pages with a text layer are still collected.
        if (rendered >= kMaxRenderedPages)
            continue;
        // Counted before the size checks, so a page refused for its size also uses up one of the
        // renders.
        ++rendered;
        const QSizeF points = page->pageSizeF();
        // Written as negated comparisons so that a NaN size is refused too.
        if (!(points.width() > 1) || !(points.height() > 1))
            continue;
        const double w = std::floor(points.width() * kRenderScale);
        const double h = std::floor(points.height() * kRenderScale);
        // A page of 595 x 842 points becomes 1190 x 1684, about 2 million pixels, and passes; one
        // of 3200 x 3200 becomes 6400 x 6400, 40.96 million, and is skipped before any memory is
        // taken for it.
        if (!(w > 0) || !(h > 0) || !(w * h < double(kRenderPixelLimit)))
            continue;
        const QImage image = page->renderToImage(72.0 * kRenderScale, 72.0 * kRenderScale);
        if (image.isNull())
            continue;
        const QString recognised = recognize(image);
        if (!recognised.isEmpty())
            text += recognised + QLatin1Char('\n');
    }
    return leadingGraphemes(text, kMaxCharacters);
}

// Plain functions around one coroutine that only awaits: no lambda ever captures a coroutine's
// parameter (GCC 12 gets the lifetime of such a capture wrong).
static QCoro::Task<QString> awaited(QFuture<QString> future)
{
    co_return co_await future;
}

// Not a coroutine itself: the job is queued during the call, and it holds its own copy of the byte
// array.
QCoro::Task<QString> textInImage(QByteArray data)
{
    return awaited(offThread<QString>([data] { return imageText(data); }));
}

QCoro::Task<QString> textInPDF(QByteArray data)
{
    return awaited(offThread<QString>([data] { return pdfText(data); }));
}

static QCoro::Task<std::optional<QString>> awaitedOptional(QFuture<QString> future)
{
    co_return std::optional<QString>(co_await future);
}

static QCoro::Task<std::optional<QString>> noText()
{
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> textIn(QByteArray data, MediaKind kind)
{
    // Audio gives nullopt, while a document without readable text gives an empty string, so
    // callers can tell the two apart.
    if (kind == MediaKind::audio)
        return noText();
    return awaitedOptional(offThread<QString>([data] { return pdfText(data); }));
}

} // namespace ostrel::MediaOCR
