/*
 * Holds the appearance the desktop asks for, read over D-Bus, and lays the user's mode and an
 * optional pinned appearance over it. Values arrive through the blocking reads of reload() or
 * through the portal's change signal; both routes end in apply() or applyAnimations(), which write
 * m_system. The entry points that alter state take current() beforehand and hand it to
 * emitIfChanged(), so listeners hear changed() only when the effective appearance differs.
 */
#include "Ostrel/Design/AppearanceMonitor.h"
#include "OstrelKit/Support/Log.h"

#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusError>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusReply>

namespace ostrel {

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kNamespace = QStringLiteral("org.freedesktop.appearance");
// The desktop's "reduce animation" switch: GNOME keeps it here, and its portal passes it on.
const QString kInterfaceNamespace = QStringLiteral("org.gnome.desktop.interface");
const QString kAnimationsKey = QStringLiteral("enable-animations");

// Read() of older portals wraps the value in one more variant.
QVariant unwrap(QVariant value)
{
    // Loops because variants can be nested; a plain value passes through untouched.
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

std::optional<RGB24> accentFrom(const QVariant &value)
{
    // QtDBus delivers a D-Bus structure as a still encoded QDBusArgument; a value of another type
    // counts as no accent.
    if (value.userType() != qMetaTypeId<QDBusArgument>())
        return std::nullopt;
    const QDBusArgument arg = value.value<QDBusArgument>();
    double r = -1, g = -1, b = -1;
    arg.beginStructure();
    arg >> r >> g >> b;
    arg.endStructure();
    // Values outside 0...1 mean the desktop has no accent colour.
    if (r < 0 || r > 1 || g < 0 || g > 1 || b < 0 || b > 1)
        return std::nullopt;
    auto c = [](double v) { return RGB24(ColorMath::roundChannel(v * 255)); };
    // Channels of 0.2, 0.4 and 1.0 become 51, 102 and 255, packed as 0x3366FF.
    return (c(r) << 16) | (c(g) << 8) | c(b);
}

} // namespace

AppearanceMonitor::AppearanceMonitor(QDBusConnection bus, QObject *parent) : QObject(parent), m_bus(std::move(bus))
{
    if (m_bus.isConnected()) {
        // QtDBus finds the slot's parameter types by name, and QDBusVariant has a name only once
        // registered: in the program nothing had used it yet, and connect() failed without a word.
        qRegisterMetaType<QDBusVariant>();
        // The slot is looked up by the text of its signature, so a change to settingChanged's
        // parameters must be repeated here. A failure is only logged, and the first read below
        // still takes place.
        if (!m_bus.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                           SLOT(settingChanged(QString,QString,QDBusVariant))))
            qCWarning(Log::app()) << "Desktop appearance changes will not be followed:" << m_bus.lastError().message();
    }
    reload();
}

AppearanceMonitor &AppearanceMonitor::shared()
{
    // Not deleted at exit, so widgets torn down late can still reach it. The first call does the
    // blocking portal reads.
    static AppearanceMonitor *instance = new AppearanceMonitor(QDBusConnection::sessionBus());
    return *instance;
}

Appearance AppearanceMonitor::current() const
{
    // A pinned appearance replaces everything, the mode included. Without one, the mode decides
    // only `dark`; contrast, accent and motion stay with the desktop.
    if (m_override)
        return *m_override;
    Appearance a = m_system;
    if (m_mode == SystemAppearance::Mode::light)
        a.dark = false;
    else if (m_mode == SystemAppearance::Mode::dark)
        a.dark = true;
    return a;
}

void AppearanceMonitor::setMode(SystemAppearance::Mode mode)
{
    const Appearance before = current();
    m_mode = mode;
    emitIfChanged(before);
}

void AppearanceMonitor::setOverride(std::optional<Appearance> appearance)
{
    // While an appearance is pinned, desktop changes still land in m_system but are not announced;
    // lifting the pin emits if the result then differs.
    const Appearance before = current();
    m_override = appearance;
    emitIfChanged(before);
}

std::optional<QVariant> AppearanceMonitor::read(const QString &nameSpace, const QString &key)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("ReadOne"));
    call << nameSpace << key;
    // Blocks for at most 2000 ms. A timeout is an error reply too and leads to the second call, so
    // one key can take twice as long.
    QDBusMessage reply = m_bus.call(call, QDBus::Block, 2000);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        // Portals before version 2 only have Read().
        call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Read"));
        call << nameSpace << key;
        reply = m_bus.call(call, QDBus::Block, 2000);
    }
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    return unwrap(reply.arguments().constFirst());
}

void AppearanceMonitor::reload()
{
    const Appearance before = current();
    m_portal = false;
    // Starts again from the defaults, so a key that no longer answers does not keep its old value.
    m_system = Appearance{};
    if (!m_bus.isConnected()) {
        emitIfChanged(before);
        return;
    }
    for (const QString &key : {QStringLiteral("color-scheme"), QStringLiteral("contrast"), QStringLiteral("accent-color")}) {
        const std::optional<QVariant> value = read(kNamespace, key);
        if (!value)
            continue;
        m_portal = true;
        apply(key, *value);
    }
    // One answered key is enough to count as a portal; with none, the animations key is not asked
    // for, which spares another wait.
    if (m_portal)
        if (const std::optional<QVariant> animations = read(kInterfaceNamespace, kAnimationsKey))
            applyAnimations(*animations);
    emitIfChanged(before);
}

void AppearanceMonitor::settingChanged(const QString &nameSpace, const QString &key, const QDBusVariant &value)
{
    const bool animations = nameSpace == kInterfaceNamespace && key == kAnimationsKey;
    if (nameSpace != kNamespace && !animations)
        return;
    const Appearance before = current();
    if (animations)
        applyAnimations(unwrap(value.variant()));
    else
        apply(key, unwrap(value.variant()));
    emitIfChanged(before);
}

void AppearanceMonitor::applyAnimations(const QVariant &value)
{
    // Only a true/false answer counts; animations off asks for less motion.
    if (value.userType() == QMetaType::Bool)
        m_system.reduceMotion = !value.toBool();
}

void AppearanceMonitor::apply(const QString &key, const QVariant &value)
{
    if (key == QStringLiteral("color-scheme")) {
        // 1 asks for dark; no preference, a wish for light and a value that is no number (read as
        // 0) all give light.
        m_system.dark = value.toUInt() == 1;
    } else if (key == QStringLiteral("contrast")) {
        m_system.highContrast = value.toUInt() == 1;
        m_system.increasedContrast = m_system.highContrast;
    } else if (key == QStringLiteral("accent-color")) {
        m_system.systemAccent = accentFrom(value);
    }
}

void AppearanceMonitor::emitIfChanged(const Appearance &before)
{
    if (!(current() == before))
        emit changed();
}

} // namespace ostrel

#include "moc_AppearanceMonitor.cpp"
