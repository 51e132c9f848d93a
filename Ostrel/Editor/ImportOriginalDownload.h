#pragma once

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <functional>
#include <optional>

namespace ostrel::ImportOriginalDownload {

struct Hooks {
    // The stored file's bytes for an upload key; throws when they cannot be had.
    std::function<QCoro::Task<QByteArray>(QString key)> fetch;
    // The signed-in account's scope; a change while the flow runs ends it without writing.
    std::function<std::optional<QString>()> scope;
    // Where the user wants the file, offered under `suggestedName`; empty when they cancel.
    std::function<QString(const QString &suggestedName)> choosePath;
    // Tells a failed download, read or write (the notice's body).
    std::function<void(const QString &message)> reportFailure;
};

// Through the service, the session's scope, a save panel and a notification.
Hooks standardHooks();

// Downloads the stored source file of an import behind `link` into a local copy, then saves it
// where the user chooses, offered under the file-name part of `name` (else the link's own name);
// the local copy is removed however the flow ends. Answers the path written; empty when the link
// is no such link, the user cancelled, the account changed or a step failed (told).
QCoro::Task<QString> download(QString link, QString name, Hooks hooks);

} // namespace ostrel::ImportOriginalDownload
