/*
 * Resolves one entry symbol from the shared library beside the executable and keeps the function
 * table it returns for the rest of the process. Both text calls go through that table and give an
 * empty string when it is null.
 */
#include "Ostrel/Design/MediaModule.h"

#include "OstrelKit/Support/Log.h"
#include "OstrelKit/Support/ProgramModule.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>


namespace ostrel {

QString MediaModule::defaultPath()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("libostrel-media.so"));
}

namespace {

const MediaModule::Functions *loadMediaModule()
{
    // Loaded for the life of the process: the previews and documents it makes use its code.
    QString error;
    const auto entry = reinterpret_cast<MediaModule::Entry>(
        ProgramModule::entry(MediaModule::kEntry, MediaModule::defaultPath(), true, &error));
    if (!entry) {
        qCCritical(Log::app()).noquote() << "The media module" << error;
        return nullptr;
    }
    return entry();
}

} // namespace

const MediaModule::Functions *MediaModule::functions()
{
    // The function-local static runs the load once, even when several threads make the first call
    // together. A null result is kept as well, so a failed load is not tried again.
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
