#include "Ostrel/Design/MediaModule.h"

#include "OstrelKit/Support/Log.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QLibrary>

#include <dlfcn.h>

namespace ostrel {

QString MediaModule::defaultPath()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("libostrel-media.so"));
}

namespace {

const MediaModule::Functions *loadMediaModule()
{
    // A process that links the media views (the tests) has the entry already.
    if (auto entry = reinterpret_cast<MediaModule::Entry>(dlsym(RTLD_DEFAULT, MediaModule::kEntry)))
        return entry();
    // Loaded for the life of the process: the previews and documents it makes use its code.
    QLibrary library(MediaModule::defaultPath());
    if (!library.load()) {
        qCCritical(Log::app()).noquote() << "The media module did not load:" << library.errorString();
        return nullptr;
    }
    const auto entry = reinterpret_cast<MediaModule::Entry>(library.resolve(MediaModule::kEntry));
    if (!entry) {
        qCCritical(Log::app()).noquote() << "The media module has no entry:" << library.fileName();
        return nullptr;
    }
    return entry();
}

} // namespace

const MediaModule::Functions *MediaModule::functions()
{
    static const Functions *const loaded = loadMediaModule();
    return loaded;
}

QCoro::Task<QString> MediaModule::textInImage(QByteArray data)
{
    if (const Functions *module = functions())
        co_return co_await module->textInImage(std::move(data));
    co_return QString();
}

QCoro::Task<QString> MediaModule::textInPDF(QByteArray data)
{
    if (const Functions *module = functions())
        co_return co_await module->textInPDF(std::move(data));
    co_return QString();
}

} // namespace ostrel
