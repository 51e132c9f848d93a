#pragma once

// What the benches that start the program share: a private home, a stored session, the sign-in
// check and where the window opens.

#include "OstrelKit/Auth/TokenStore.h"
#include "tests/support/StandInAccount.h"
#include "tests/support/StandInService.h"
#include "tests/support/TempFolder.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

namespace ostrel::bench {

// Every folder the program and its helpers write under `home`, none of the machine's own.
inline void usePrivateHome(const test::TempFolder &home)
{
    for (const char *name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        const QString path = home.file(QString::fromLatin1(name));
        QDir().mkpath(path);
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv(name, path.toUtf8());
    }
    qputenv("HOME", home.path().toUtf8());
}

// A support folder holding the account's session, as after an earlier sign-in.
inline QString supportFolderWithSession(const test::TempFolder &home, const QString &name, const test::StandInAccount &account)
{
    const QString support = home.file(name);
    QDir().mkpath(support);
    TokenStore::Stored session;
    session.refreshToken = account.refreshToken;
    session.userID = account.userID;
    TokenStore::FileStorage(support + QStringLiteral("/auth.json")).save(session);
    return support;
}

// Whether the stand-in has been sent a request with an access token since its log was cleared:
// only a program that found its session and refreshed it has one.
inline bool sawSignedInRequest(test::StandInService &service)
{
    for (const auto &value : service.receivedRequests()) {
        const QJsonObject headers = value.toObject().value(QStringLiteral("headers")).toObject();
        for (auto it = headers.begin(); it != headers.end(); ++it)
            if (it.key().compare(QLatin1String("authorization"), Qt::CaseInsensitive) == 0
                && it.value().toString().startsWith(QLatin1String("Bearer ")))
                return true;
    }
    return false;
}

// The window opens where it was left: the next start opens `location`.
inline void leaveWindowAt(const QString &configFolder, const QJsonObject &location)
{
    QFile file(configFolder + QStringLiteral("/defaults.json"));
    QJsonObject root;
    if (file.open(QIODevice::ReadOnly))
        root = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    QJsonObject values = root.value(QStringLiteral("values")).toObject();
    values.insert(QStringLiteral("lastLocation"),
                  QJsonObject{{QStringLiteral("type"), QStringLiteral("string")},
                              {QStringLiteral("value"), QString::fromUtf8(QJsonDocument(location).toJson(QJsonDocument::Compact))}});
    root.insert(QStringLiteral("values"), values);
    if (!root.contains(QStringLiteral("version")))
        root.insert(QStringLiteral("version"), 1);
    QDir().mkpath(configFolder);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(QJsonDocument(root).toJson(QJsonDocument::Compact));
}

} // namespace ostrel::bench
