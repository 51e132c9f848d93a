#include "Platform/Autostart/LoginItem.h"

#include "OstrelKit/Base/AtomicFile.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "OstrelKit/Support/FailureReporting.h"
#include "OstrelKit/Support/Log.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QStandardPaths>
#include <stdexcept>

namespace ostrel {

namespace {
const QString kUserEnabled = QStringLiteral("loginItemUserEnabled");
const QString kDefaultCompleted = QStringLiteral("loginItemDefaultCompletedV2");
const QString kDefaultApplied = QStringLiteral("loginItemDefaultApplied");

// Exec= quoting of the desktop entry format: the path in double quotes, with \ " ` $ escaped.
QString quotedExec(const QString &path)
{
    QString escaped;
    for (QChar c : path) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$'))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}
} // namespace

LoginItemRegistration::LoginItemRegistration(UserDefaults &defaults, Service service) : m_defaults(defaults), m_service(std::move(service)) {}

LoginItemRegistration &LoginItemRegistration::shared()
{
    static LoginItemRegistration *instance = new LoginItemRegistration(
        UserDefaults::standard(),
        autostartService(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/autostart"),
                         QCoreApplication::applicationFilePath()));
    return *instance;
}

LoginItemRegistration::Service LoginItemRegistration::autostartService(const QString &folder, const QString &executable)
{
    const QString file = QDir(folder).filePath(QStringLiteral("com.corvinta.ostrel.desktop"));
    Service s;
    s.readStatus = [file, executable] {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            return Status::notRegistered;
        const QString text = QString::fromUtf8(f.readAll());
        if (text.contains(QStringLiteral("\nHidden=true")) || text.contains(QStringLiteral("\nX-GNOME-Autostart-enabled=false")))
            return Status::notRegistered;
        return text.contains(QStringLiteral("Exec=") + quotedExec(executable)) ? Status::enabled : Status::notFound;
    };
    s.registerItem = [folder, file, executable] {
        if (!QDir().mkpath(folder))
            throw std::runtime_error("the autostart folder could not be created");
        const QString entry = QStringLiteral("[Desktop Entry]\nType=Application\nName=Ostrel\nExec=%1\n"
                                             "X-GNOME-Autostart-enabled=true\nTerminal=false\n")
                                  .arg(quotedExec(executable));
        writeFileAtomically(file, entry.toUtf8(), 0644);
    };
    s.unregisterItem = [file] {
        if (QFile::exists(file) && !QFile::remove(file))
            throw std::runtime_error("the autostart entry could not be removed");
    };
    return s;
}

LoginItemRegistration::Status LoginItemRegistration::status()
{
    if (!m_cached)
        m_cached = m_service.readStatus();
    return *m_cached;
}

void LoginItemRegistration::refresh()
{
    m_cached.reset();
    m_cached = m_service.readStatus();
}

void LoginItemRegistration::report(const char *message, const QString &error)
{
    qCCritical(Log::app(), message, qUtf8Printable(error));
    FailureScope::shared().report(FailureOperation::loginItem, std::current_exception());
}

bool LoginItemRegistration::setEnabled(bool enabled)
{
    m_defaults.set(kUserEnabled, enabled);
    try {
        if (enabled)
            m_service.registerItem();
        else
            m_service.unregisterItem();
    } catch (const std::exception &e) {
        report("login item change failed: %s", QString::fromUtf8(e.what()));
    }
    refresh();
    return status() == Status::enabled;
}

void LoginItemRegistration::applyDefault(bool registerByDefault)
{
    if (!registerByDefault)
        return;
    if (m_defaults.boolValue(kUserEnabled) == false)
        return;
    if (m_defaults.boolValue(kDefaultCompleted) == true)
        return;
    if (m_defaults.boolValue(kDefaultApplied) == true && !m_defaults.value(kUserEnabled)) {
        m_defaults.set(kDefaultCompleted, true);
        return;
    }
    refresh();
    if (status() == Status::notRegistered) {
        try {
            m_service.registerItem();
        } catch (const std::exception &e) {
            report("default login item registration failed: %s", QString::fromUtf8(e.what()));
        }
    }
    refresh();
    if (status() == Status::enabled || status() == Status::requiresApproval)
        m_defaults.set(kDefaultCompleted, true);
}

} // namespace ostrel
