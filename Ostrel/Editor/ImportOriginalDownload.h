#pragma once

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <functional>

namespace ostrel::ImportOriginalDownload {

struct Hooks {
    // The stored file's bytes for an upload key; throws when they cannot be had.
    std::function<QCoro::Task<QByteArray>(QString key)> fetch;
    // Where the user wants the file, offered under `suggestedName`; empty when they cancel.
    std::function<QString(const QString &suggestedName)> choosePath;
    std::function<void(const QString &message)> reportFailure;
};

// Through the service, a save panel and a message box.
Hooks standardHooks();

// Downloads the stored source file of an import behind `link` and saves it where the user
// chooses, offered under the file-name part of `name` (else the link's own name). Answers the
// path written; empty when the link is no such link, the user cancelled or a step failed (told).
QCoro::Task<QString> download(QString link, QString name, Hooks hooks);

} // namespace ostrel::ImportOriginalDownload
