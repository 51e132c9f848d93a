#pragma once

// The accessibility bus's status ("IsEnabled", "ScreenReaderEnabled"), kept here and read again
// without blocking: asked for asynchronously and followed through its change signal, so that no
// caller on the window's thread waits on the bus (its launcher may be slow to start, or hang).

#include <QtCore/QObject>
#include <QtDBus/QDBusConnection>

class QDBusPendingCallWatcher;

namespace ostrel::platform {

class AccessibilityStatus : public QObject {
    Q_OBJECT
public:
    // Asks `bus` at once; the answer comes later.
    explicit AccessibilityStatus(const QDBusConnection &bus, QObject *parent = nullptr);
    // The session bus's status, made on first use.
    static AccessibilityStatus &session();

    // False until the bus has answered, and when nothing answers.
    bool desktopEnabled() const { return m_desktopEnabled; }
    bool screenReaderEnabled() const { return m_screenReaderEnabled; }
    // Whether the bus has answered (or failed to) since this object was made.
    bool answered() const { return m_answered; }
    // Qt's always-on switch (QT_LINUX_ACCESSIBILITY_ALWAYS_ON), the desktop's switch or a
    // running screen reader.
    bool assistiveTechnologyRequested() const;

    // Asks again (the person may have switched it in a program that sends no signal).
    void refresh();

Q_SIGNALS:
    // A status changed, or the first answer came.
    void changed();

private Q_SLOTS:
    void propertiesChanged(const QString &interface, const QVariantMap &values, const QStringList &invalidated);

private:
    void answer(QDBusPendingCallWatcher *watcher);
    void settle(bool desktop, bool screenReader);

    QDBusConnection m_bus;
    bool m_desktopEnabled = false;
    bool m_screenReaderEnabled = false;
    bool m_answered = false;
};

} // namespace ostrel::platform
