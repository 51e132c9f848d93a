#include "OstrelKit/Auth/AuthEnvironment.h"

#include "OstrelKit/Base/InfoDictionary.h"

#include <QtCore/QSysInfo>

namespace ostrel {

AuthEnvironment AuthEnvironment::fromInfoDictionary()
{
    AuthEnvironment env;
    env.serverURL = [] {
        QString url = InfoDictionary::string(QString::fromLatin1(InfoDictionary::kServerURL)).value_or(QString());
        while (url.endsWith(QLatin1Char('/')))
            url.chop(1);
        return url;
    };
    env.webURL = [] { return InfoDictionary::string(QString::fromLatin1(InfoDictionary::kWebURL)).value_or(QString()); };
    env.build = InfoDictionary::string(QString::fromLatin1(InfoDictionary::kBuildVersion)).value_or(QString()).toLongLong();
    env.deviceName = [] {
        const QString name = QSysInfo::machineHostName();
        return name.isEmpty() ? QStringLiteral("Linux") : name;
    };
    return env;
}

} // namespace ostrel
