#pragma once

#include <QtCore/QString>
#include <cstdint>
#include <functional>

namespace ostrel {

// What the authentication client needs to know of the build and the machine: the service's
// address, the web app's address, the identity headers and the device name. The program's
// client takes them from the app and client identity; tests point them at the stand-in.
struct AuthEnvironment {
    std::function<QString()> serverURL;   // no trailing "/"
    std::function<QString()> webURL;
    QString platform;
    QString channel;
    std::int64_t build = 0;
    std::function<QString()> deviceName;

    static AuthEnvironment standard();
};

} // namespace ostrel
