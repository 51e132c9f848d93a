#include "Platform/DesktopSettings/SoundSettings.h"

#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QString>

namespace ostrel::platform {

void openSoundSettings()
{
    // The desktop's own sound panel when there is one, else the sound server's mixer.
    if (const QString centre = QStandardPaths::findExecutable(QStringLiteral("gnome-control-center")); !centre.isEmpty())
        QProcess::startDetached(centre, {QStringLiteral("sound")});
    else if (const QString mixer = QStandardPaths::findExecutable(QStringLiteral("pavucontrol")); !mixer.isEmpty())
        QProcess::startDetached(mixer, {});
}

} // namespace ostrel::platform
