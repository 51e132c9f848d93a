#pragma once

#include <QtCore/QString>
#include <cstdint>
#include <functional>

namespace ostrel {

// What the authentication client needs to know of the build and the machine: the service's
// address, the web app's address, the identity headers and the device name. The program fills
// it from its app and client identity; tests set it directly.
struct AuthEnvironment {
    std::function<QString()> serverURL;   // no trailing "/"
    std::function<QString()> webURL;
    QString platform = QStringLiteral("linux");
    QString channel = QStringLiteral("release");
    std::int64_t build = 0;
    std::function<QString()> deviceName;

    // From the information keys (QSTServerURL, QSTWebURL, CFBundleVersion) and the host name.
    static AuthEnvironment fromInfoDictionary();
};

} // namespace ostrel
