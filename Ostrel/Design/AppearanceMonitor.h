#pragma once

#include "Ostrel/Design/Appearance.h"
#include "Ostrel/Design/SystemAppearance.h"

#include <QtCore/QObject>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusVariant>

namespace ostrel {

// The appearance the program draws in: the desktop portal's colour scheme, contrast and accent
// colour (org.freedesktop.appearance) and the desktop's animations switch (reduce motion while
// off), followed live, under the user's appearance mode. Without a portal: light, normal
// contrast, no desktop accent, full motion.
class AppearanceMonitor : public QObject {
    Q_OBJECT
public:
    explicit AppearanceMonitor(QDBusConnection bus, QObject *parent = nullptr);
    static AppearanceMonitor &shared();

    Appearance current() const;
    // What the desktop asks for, before the appearance mode.
    Appearance system() const { return m_system; }
    SystemAppearance::Mode mode() const { return m_mode; }
    void setMode(SystemAppearance::Mode mode);
    // Pins the appearance (pictures of the views, tests); nullopt follows the desktop again.
    void setOverride(std::optional<Appearance> appearance);
    bool portalAvailable() const { return m_portal; }

    // Reads the three settings again; called at construction.
    void reload();

signals:
    void changed();

private slots:
    void settingChanged(const QString &nameSpace, const QString &key, const QDBusVariant &value);

private:
    std::optional<QVariant> read(const QString &nameSpace, const QString &key);
    void apply(const QString &key, const QVariant &value);
    void applyAnimations(const QVariant &value);
    void emitIfChanged(const Appearance &before);

    QDBusConnection m_bus;
    bool m_portal = false;
    Appearance m_system;
    SystemAppearance::Mode m_mode = SystemAppearance::Mode::system;
    std::optional<Appearance> m_override;
};

} // namespace ostrel
