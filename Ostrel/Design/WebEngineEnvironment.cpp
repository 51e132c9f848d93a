#include "Ostrel/Design/WebEngineEnvironment.h"

#include <QtCore/QByteArray>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

namespace ostrel::WebEngineEnvironment {

namespace {

void setUnlessSet(const char *name, const QByteArray &value)
{
    if (!qEnvironmentVariableIsSet(name))
        qputenv(name, value);
}

// Qt knows the program's folder only once the application exists.
QString programFolder()
{
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
}

} // namespace

void prepare()
{
    // The spelling dictionaries, converted from Debian's hunspell lists at build time: beside an
    // installed program, else in the build folder.
    const QString besideProgram = QDir(programFolder()).filePath(QStringLiteral("qtwebengine_dictionaries"));
    const QString dictionaries = QDir(besideProgram).exists() ? besideProgram : QStringLiteral(OSTREL_SPELLING_DICTIONARIES);
    setUnlessSet("QTWEBENGINE_DICTIONARIES_PATH", QFile::encodeName(dictionaries));
    // With it the engine's pages are read by assistive technology exactly while Qt's accessibility
    // is active, however late a screen reader starts; without it never.
    setUnlessSet("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY", "1");
    // The engine sets this itself as it starts: already there, its value is replaced in place and
    // the table stays where readers look.
    setUnlessSet("force_s3tc_enable", "true");
}

} // namespace ostrel::WebEngineEnvironment
