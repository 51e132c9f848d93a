#include "OstrelKit/Base/Paths.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QMutex>

#include <cerrno>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace ostrel::Paths {

namespace {

struct Overrides {
    QMutex mutex;
    QString folderName = QStringLiteral("Ostrel");
    QString support, config, temp, shared;
};

Overrides &overrides()
{
    static Overrides o;
    return o;
}

QString fromEnv(const char *name)
{
    const QByteArray value = qgetenv(name);
    return value.isEmpty() ? QString() : QFile::decodeName(value);
}

QString xdgRoot(const char *envName, const char *fallbackBelowHome)
{
    QString root = fromEnv(envName);
    // The XDG rules ignore relative values.
    if (root.isEmpty() || !QDir::isAbsolutePath(root))
        root = QDir::homePath() + QLatin1Char('/') + QLatin1String(fallbackBelowHome);
    return QDir::cleanPath(root);
}

QString pick(QString Overrides::*field, const char *env, const std::function<QString()> &fallback)
{
    {
        QMutexLocker lock(&overrides().mutex);
        const QString value = overrides().*field;
        if (!value.isEmpty())
            return value;
    }
    const QString value = fromEnv(env);
    return value.isEmpty() ? fallback() : value;
}

void setField(QString Overrides::*field, const QString &value)
{
    QMutexLocker lock(&overrides().mutex);
    overrides().*field = value;
}

} // namespace

QString folderName()
{
    QMutexLocker lock(&overrides().mutex);
    return overrides().folderName;
}

void setFolderName(const QString &name)
{
    setField(&Overrides::folderName, name);
}

QString applicationSupportRoot()
{
    return xdgRoot("XDG_DATA_HOME", ".local/share");
}

bool ensurePrivateFolder(const QString &path)
{
    QDir dir(path);
    if (dir.exists())
        return true;
    if (!QDir().mkpath(path))
        return false;
    return ::chmod(QFile::encodeName(path).constData(), 0700) == 0;
}

QString supportFolder()
{
    const QString path = pick(&Overrides::support, "OSTREL_SUPPORT_DIR",
                              [] { return applicationSupportRoot() + QLatin1Char('/') + folderName(); });
    ensurePrivateFolder(path);
    return path;
}

QString configFolder()
{
    const QString path = pick(&Overrides::config, "OSTREL_CONFIG_DIR",
                              [] { return xdgRoot("XDG_CONFIG_HOME", ".config") + QLatin1Char('/') + folderName(); });
    ensurePrivateFolder(path);
    return path;
}

QString privateTempFolder()
{
    const QString path = pick(&Overrides::temp, "OSTREL_TEMP_DIR", [] {
        return QDir::tempPath() + QStringLiteral("/ostrel-") + QString::number(::getuid());
    });
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    // In a shared /tmp someone else may have made the folder first, or put a link there.
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return {};
    if ((st.st_mode & 0077) != 0 && ::chmod(native.constData(), 0700) != 0)
        return {};
    return path;
}

QString sharedContainerFolder()
{
    const QString path = pick(&Overrides::shared, "OSTREL_SHARED_DIR", [] {
        return applicationSupportRoot() + QLatin1Char('/') + folderName() + QStringLiteral("-Shared");
    });
    ensurePrivateFolder(path);
    return path;
}

QString sharedInboxFolder()
{
    const QString path = sharedContainerFolder() + QStringLiteral("/ShareInbox");
    ensurePrivateFolder(path);
    return path;
}

void setSupportFolderOverride(const QString &path) { setField(&Overrides::support, path); }
void setConfigFolderOverride(const QString &path) { setField(&Overrides::config, path); }
void setPrivateTempFolderOverride(const QString &path) { setField(&Overrides::temp, path); }
void setSharedContainerOverride(const QString &path) { setField(&Overrides::shared, path); }

void clearOverrides()
{
    QMutexLocker lock(&overrides().mutex);
    overrides().support.clear();
    overrides().config.clear();
    overrides().temp.clear();
    overrides().shared.clear();
}

} // namespace ostrel::Paths
