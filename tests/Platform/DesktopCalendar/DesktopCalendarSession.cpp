// GLib's headers name members "signals", which Qt defines as a keyword.
#ifdef signals
#undef signals
#include <libecal/libecal.h>
#define signals Q_SIGNALS
#else
#include <libecal/libecal.h>
#endif

#include "tests/Platform/DesktopCalendar/DesktopCalendarSession.h"

#include <QtCore/QDir>
#include <QtCore/QThread>
#include <QtCore/QUuid>

#include <stdexcept>

namespace ostrel::test {

DesktopCalendarSession::Environment::Environment()
{
    // The activated services inherit the bus daemon's environment.
    for (const char *name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        const QString path = home.filePath(QString::fromLatin1(name));
        QDir().mkpath(path);
        qputenv(name, path.toUtf8());
    }
    qputenv("GSETTINGS_BACKEND", "memory");
    qputenv("GIO_USE_VFS", "local");
}

DesktopCalendarSession &DesktopCalendarSession::shared()
{
    static DesktopCalendarSession session;
    return session;
}

DesktopCalendarSession::DesktopCalendarSession()
{
    GError *error = nullptr;
    if (GDBusConnection *bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error)) {
        g_dbus_connection_set_exit_on_close(bus, FALSE);
        g_object_unref(bus);
    }
    g_clear_error(&error);
    m_registry = e_source_registry_new_sync(nullptr, &error);
    if (!m_registry) {
        const std::string message = error ? error->message : "no registry";
        g_clear_error(&error);
        throw std::runtime_error("the calendar store did not start: " + message);
    }
}

DesktopCalendarSession::~DesktopCalendarSession()
{
    if (m_registry)
        g_object_unref(m_registry);
}

namespace {

QString addCollection(ESourceRegistry *registry, const char *extensionName, const QString &title, const QString &color)
{
    const QByteArray uid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUtf8();
    GError *error = nullptr;
    ESource *source = e_source_new_with_uid(uid.constData(), nullptr, &error);
    e_source_set_display_name(source, title.toUtf8().constData());
    e_source_set_parent(source, "local-stub");
    auto *extension = static_cast<ESourceBackend *>(e_source_get_extension(source, extensionName));
    e_source_backend_set_backend_name(extension, "local");
    if (!color.isEmpty())
        e_source_selectable_set_color(E_SOURCE_SELECTABLE(extension), color.toUtf8().constData());
    const bool ok = e_source_registry_commit_source_sync(registry, source, nullptr, &error);
    g_object_unref(source);
    if (!ok) {
        const std::string message = error ? error->message : "";
        g_clear_error(&error);
        throw std::runtime_error("the collection was not made: " + message);
    }
    // The registry's own copy shows up once the service announced it.
    for (int i = 0; i < 200; ++i) {
        if (ESource *made = e_source_registry_ref_source(registry, uid.constData())) {
            g_object_unref(made);
            break;
        }
        g_main_context_iteration(nullptr, FALSE);
        QThread::msleep(10);
    }
    return QString::fromUtf8(uid);
}

} // namespace

QString DesktopCalendarSession::addCalendar(const QString &title, const QString &color)
{
    return addCollection(m_registry, E_SOURCE_EXTENSION_CALENDAR, title, color);
}

QString DesktopCalendarSession::addTaskList(const QString &title)
{
    return addCollection(m_registry, E_SOURCE_EXTENSION_TASK_LIST, title, {});
}

void DesktopCalendarSession::add(const QString &collectionID, bool tasks, const QString &component)
{
    ESource *source = e_source_registry_ref_source(m_registry, collectionID.toUtf8().constData());
    if (!source)
        throw std::runtime_error("no such collection");
    GError *error = nullptr;
    EClient *client = nullptr;
    // The factory learns of a collection just made a moment after this registry does.
    for (int attempt = 0; !client && attempt < 50; ++attempt) {
        if (attempt > 0) {
            g_clear_error(&error);
            QThread::msleep(100);
        }
        client = e_cal_client_connect_sync(source, tasks ? E_CAL_CLIENT_SOURCE_TYPE_TASKS : E_CAL_CLIENT_SOURCE_TYPE_EVENTS,
                                           static_cast<guint32>(-1), nullptr, &error);
    }
    g_object_unref(source);
    if (!client) {
        const std::string message = error ? error->message : "";
        g_clear_error(&error);
        throw std::runtime_error("the collection did not open: " + message);
    }
    ICalComponent *made = i_cal_component_new_from_string(component.toUtf8().constData());
    // An occurrence with its own RECURRENCE-ID is stored as a change of that one occurrence.
    bool ok = false;
    ICalProperty *recurrence = made ? i_cal_component_get_first_property(made, I_CAL_RECURRENCEID_PROPERTY) : nullptr;
    if (recurrence) {
        g_object_unref(recurrence);
        ok = e_cal_client_modify_object_sync(E_CAL_CLIENT(client), made, E_CAL_OBJ_MOD_THIS, E_CAL_OPERATION_FLAG_NONE,
                                             nullptr, &error);
    } else if (made) {
        ok = e_cal_client_create_object_sync(E_CAL_CLIENT(client), made, E_CAL_OPERATION_FLAG_NONE, nullptr, nullptr, &error);
    }
    const std::string message = error ? error->message : "unreadable component";
    g_clear_error(&error);
    if (made)
        g_object_unref(made);
    g_object_unref(client);
    if (!ok)
        throw std::runtime_error("the entry was not stored: " + message);
}

void DesktopCalendarSession::removeCollection(const QString &id)
{
    ESource *source = e_source_registry_ref_source(m_registry, id.toUtf8().constData());
    if (!source)
        return;
    e_source_remove_sync(source, nullptr, nullptr);
    g_object_unref(source);
}

} // namespace ostrel::test
