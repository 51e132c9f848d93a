#pragma once

// What the benches that start the program share: a private home, a stored session, the sign-in
// check, where the window opens, and the processes it starts.

#include "OstrelKit/Auth/TokenStore.h"
#include "tests/support/StandInAccount.h"
#include "tests/support/StandInService.h"
#include "tests/support/TempFolder.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <algorithm>
#include <map>
#include <set>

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

// A process's command line, its arguments joined by spaces.
inline QByteArray commandLine(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray text = file.readAll();
    text.replace('\0', ' ');
    return text.trimmed();
}

// Every process below `root` (the web engine's zygotes, page and helper processes), with the root.
inline std::set<qint64> processTree(qint64 root)
{
    std::map<qint64, qint64> parents;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1)
            parents[pid] = fields[1].toLongLong();
    }
    std::set<qint64> tree{root};
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto &[pid, parent] : parents)
            if (tree.count(parent) && tree.insert(pid).second)
                grew = true;
    }
    return tree;
}

// The web engine's page process, which exists only while a page (the editor) is loaded.
inline bool hasPageProcess(const std::set<qint64> &tree)
{
    return std::any_of(tree.begin(), tree.end(), [](qint64 pid) { return commandLine(pid).contains("--type=renderer"); });
}

} // namespace ostrel::bench
