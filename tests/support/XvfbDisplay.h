#pragma once

// A private X server (Xvfb) for one test: real windows, focus and XTest input without the
// desktop's display. Stopped with the object.

#include <QtCore/QProcess>
#include <QtCore/QSize>
#include <QtCore/QString>

namespace ostrel::test {

class XvfbDisplay {
public:
    explicit XvfbDisplay(QSize screen = {1400, 1000});
    ~XvfbDisplay();
    XvfbDisplay(const XvfbDisplay &) = delete;
    XvfbDisplay &operator=(const XvfbDisplay &) = delete;

    static bool available();
    bool isRunning() const { return !m_name.isEmpty(); }
    // ":N", for DISPLAY.
    const QString &name() const { return m_name; }

private:
    QProcess m_server;
    QString m_name;
};

} // namespace ostrel::test
