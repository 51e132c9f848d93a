// The media module's entry: the previews and the text of attachments, over poppler, the media
// player and Tesseract (see Ostrel/Design/MediaModule.h).

#include "Ostrel/Design/MediaModule.h"
#include "Ostrel/Design/MediaPreviewModel.h"
#include "Ostrel/DesignMedia/AudioPreview.h"
#include "Ostrel/DesignMedia/PdfPreview.h"
#include "Platform/TextRecognition/MediaOCR.h"

#include <poppler-qt6.h>

namespace ostrel {
namespace {

// Gives no value when poppler cannot read the bytes. A document that needs a password still loads,
// but locked; pdfOpensUnlocked() tells the two apart.
std::optional<PreviewPdf> loadPreviewPdf(const QByteArray &bytes)
{
    std::unique_ptr<Poppler::Document> document = Poppler::Document::loadFromData(bytes);
    if (!document)
        return std::nullopt;
    document->setRenderHint(Poppler::Document::Antialiasing);
    document->setRenderHint(Poppler::Document::TextAntialiasing);
    // Read before the move below, which leaves the unique_ptr empty.
    const int pages = document->numPages();
    return PreviewPdf{std::shared_ptr<Poppler::Document>(std::move(document)), pages};
}

// Parses the bytes anew and drops the document on return.
bool pdfOpensUnlocked(const QByteArray &bytes)
{
    const std::unique_ptr<Poppler::Document> document = Poppler::Document::loadFromData(bytes);
    return document && !document->isLocked();
}

QWidget *makePdfPreview(const PreviewPdf &pdf, QWidget *parent)
{
    return new PdfPreview(pdf.document, parent);
}

QWidget *makeAudioPreview(const QString &filePath, const QString &name, QWidget *parent)
{
    return new AudioPreview(filePath, name, parent);
}

// Filled by position, so the order has to follow the members of MediaModule::Functions.
const MediaModule::Functions mediaModuleFunctions{loadPreviewPdf, makePdfPreview, makeAudioPreview, MediaOCR::textInImage,
                                                  MediaOCR::textInPDF, pdfOpensUnlocked};

} // namespace
} // namespace ostrel

// C linkage keeps the exported name unmangled, so it can be looked up by that name. The table is
// static: the caller must not free it.
extern "C" Q_DECL_EXPORT const ostrel::MediaModule::Functions *ostrelMediaFunctions()
{
    return &ostrel::mediaModuleFunctions;
}
