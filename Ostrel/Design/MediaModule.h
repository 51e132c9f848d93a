#pragma once

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <optional>

class QWidget;

namespace ostrel {

struct PreviewPdf;

// What needs poppler, the media player or Tesseract (PDF and audio previews, the text of
// attachments) lives in a module beside the program, loaded the first time one of them is asked
// for: those libraries cost a start a tenth of a second or more, and most starts use none of them.
namespace MediaModule {

struct Functions {
    // None for bytes that are no PDF.
    std::optional<PreviewPdf> (*loadPdf)(const QByteArray &bytes);
    QWidget *(*pdfPreview)(const PreviewPdf &pdf, QWidget *parent);
    QWidget *(*audioPreview)(const QString &filePath, const QString &name, QWidget *parent);
    // Off the calling thread; never throw.
    QCoro::Task<QString> (*textInImage)(QByteArray data);
    QCoro::Task<QString> (*textInPDF)(QByteArray data);
    // True when the bytes open as a PDF that is not password protected.
    bool (*pdfOpensUnlocked)(const QByteArray &bytes);
};

inline constexpr auto kEntry = "ostrelMediaFunctions";
using Entry = const Functions *(*)();

// "libostrel-media.so" in the program's folder.
QString defaultPath();

// The module's functions: those of a process that links them (the tests), else the module's,
// loaded on the first call. Null when it does not load (logged once).
const Functions *functions();

// The text of attachments through the module; "" when it is missing.
QCoro::Task<QString> textInImage(QByteArray data);
QCoro::Task<QString> textInPDF(QByteArray data);

} // namespace MediaModule
} // namespace ostrel
