#pragma once

// The text of images and PDFs for the service's text index of attachments: the text layer of
// each PDF page, and Tesseract's recognition for images and for PDF pages without a text layer.
// Capped in length, in pages rendered and in pixels; never shown to the user.

#include "OstrelKit/Media/MediaKind.h"

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtGui/QImage>

#include <optional>

namespace ostrel::MediaOCR {

inline constexpr qsizetype kMaxCharacters = 100000;   // user-perceived characters
inline constexpr int kMaxRenderedPages = 40;
inline constexpr double kRenderScale = 2.0;
inline constexpr qint64 kRenderPixelLimit = 40000000;

// Off the calling thread, on the global thread pool; never throw.
QCoro::Task<QString> textInImage(QByteArray data);
QCoro::Task<QString> textInPDF(QByteArray data);
// None for audio (without looking at the bytes); the PDF's text for a PDF.
QCoro::Task<std::optional<QString>> textIn(QByteArray data, MediaKind kind);

// Blocking: the recognised lines of one picture joined by "\n", "" when none.
QString recognize(const QImage &image);
// Blocking: the text of the image bytes ("" for no image, or one over the pixel cap).
QString imageText(const QByteArray &data);
// Blocking: each page's trimmed text layer and a line feed; pages without one are rendered at
// twice their size and recognised (at most 40 such pages, each under 40 million pixels).
QString pdfText(const QByteArray &data);

// Whether the text has at least `count` user-perceived characters, stopping once it does.
bool holdsAtLeast(const QString &text, qsizetype count);

} // namespace ostrel::MediaOCR
