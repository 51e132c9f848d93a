#include "Platform/Imaging/HeifImageHandler.h"

#include <QtCore/QIODevice>
#include <QtCore/QSize>
#include <QtCore/QVariant>
#include <QtGui/QImage>

#include "OstrelKit/Support/ProgramModule.h"
#include "Platform/Imaging/HeifDecoderModule.h"

#include <QtCore/QCoreApplication>

#include <dlfcn.h>

#include <atomic>

namespace ostrel {
namespace {

// Pictures come from outside: a file larger than this is not read into memory at all.
constexpr qint64 kMaximumFileBytes = 256 * 1024 * 1024;

// The whole file without moving the device (option() may be asked before read()).
QByteArray peekAll(QIODevice *device)
{
    if (!device || device->size() > kMaximumFileBytes)
        return {};
    if (device->isSequential())
        return device->peek(kMaximumFileBytes);
    const qint64 at = device->pos();
    QByteArray data = device->readAll();
    device->seek(at);
    return data;
}

} // namespace

bool HeifImageHandler::canRead(QIODevice *device)
{
    if (!device)
        return false;
    const QByteArray head = device->peek(32);
    // Every HEIF file opens with its file-type box: other pictures are told apart here, without
    // loading the decoder.
    if (head.size() < 12 || head.mid(4, 4) != "ftyp")
        return false;
    const HeifDecoderModule::Functions *decoder = HeifDecoderModule::functions();
    return decoder && decoder->canRead(head);
}

bool HeifImageHandler::canRead() const
{
    if (!canRead(device()))
        return false;
    setFormat("heic");
    return true;
}

bool HeifImageHandler::read(QImage *image)
{
    const HeifDecoderModule::Functions *decoder = HeifDecoderModule::functions();
    if (!decoder)
        return false;
    QImage out = decoder->decode(peekAll(device()));
    if (out.isNull())
        return false;
    device()->readAll();
    *image = std::move(out);
    return true;
}

bool HeifImageHandler::supportsOption(ImageOption option) const
{
    return option == Size;
}

QVariant HeifImageHandler::option(ImageOption option) const
{
    if (option != Size)
        return {};
    const HeifDecoderModule::Functions *decoder = HeifDecoderModule::functions();
    if (!decoder)
        return {};
    const QSize size = decoder->size(peekAll(device()));
    return size.isValid() ? QVariant(size) : QVariant();
}

QString HeifDecoderModule::defaultPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/libostrel-heif.so");
}

namespace {
std::atomic<bool> heifDecoderLoaded{false};
} // namespace

const HeifDecoderModule::Functions *HeifDecoderModule::functions()
{
    // Kept for the life of the process, like every module of the program.
    static const Functions *const loadedFunctions = [] {
        QString error;
        const auto entry = reinterpret_cast<Entry>(ProgramModule::entry(kEntry, defaultPath(), true, &error));
        if (!entry) {
            qWarning("the HEIF module %s", qPrintable(error));
            return static_cast<const Functions *>(nullptr);
        }
        heifDecoderLoaded = true;
        return entry();
    }();
    return loadedFunctions;
}

bool HeifDecoderModule::loaded()
{
    return heifDecoderLoaded || dlsym(RTLD_DEFAULT, kEntry) != nullptr;
}

} // namespace ostrel
