// Calendars, task lists and entries put into the desktop's calendar store through libecal, the
// library its calendar programs use. GLib's headers name struct members after Qt's keyword
// macros, which the forced printers header has defined by now.
#undef signals
#undef slots
#undef emit
#include <libecal/libecal.h>

#include "tests/e2e/notes/DesktopStoreLife.h"

#include <QtCore/QDateTime>
#include <QtCore/QThread>
#include <QtCore/QUuid>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace ostrel::test::desktopstore {
namespace {

// One registry for the life of the child: GIO keeps its bus connection as long anyway.
ESourceRegistry *registry()
{
    // The static is filled in on the first call. If making it throws, C++ leaves it unset, so the
    // next call tries again.
    static ESourceRegistry *shared = [] {
        GError *error = nullptr;
        ESourceRegistry *made = e_source_registry_new_sync(nullptr, &error);
        if (!made) {
            // The text is copied out before the error that owns it is freed.
            const std::string message = error ? error->message : "no registry";
            g_clear_error(&error);
            throw std::runtime_error("the calendar store did not start: " + message);
        }
        return made;
    }();
    return shared;
}

// Finds a collection by its display name or makes one, and returns its uid either way. Thus a
// later process can ask for "Team" by title alone and get the calendar an earlier one made. A
// found collection keeps its own color, as the color given is used only on creation.
QString collection(const char *extensionName, const QString &title, const QString &color)
{
    GList *sources = e_source_registry_list_sources(registry(), extensionName);
    QString found;
    for (GList *item = sources; item && found.isEmpty(); item = item->next) {
        auto *source = static_cast<ESource *>(item->data);
        if (QString::fromUtf8(e_source_get_display_name(source)) == title)
            found = QString::fromUtf8(e_source_get_uid(source));
    }
    // The list holds a reference to each source, so both go together; the uid was copied into a
    // QString before this.
    g_list_free_full(sources, g_object_unref);
    if (!found.isEmpty())
        return found;
    const QByteArray uid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUtf8();
    GError *error = nullptr;
    ESource *source = e_source_new_with_uid(uid.constData(), nullptr, &error);
    e_source_set_display_name(source, title.toUtf8().constData());
    e_source_set_parent(source, "local-stub");
    // The extension belongs to the source and is not released separately. Its name decides whether
    // the source is a calendar or a task list.
    auto *extension = static_cast<ESourceBackend *>(e_source_get_extension(source, extensionName));
    e_source_backend_set_backend_name(extension, "local");
    if (!color.isEmpty())
        e_source_selectable_set_color(E_SOURCE_SELECTABLE(extension), color.toUtf8().constData());
    const bool ok = e_source_registry_commit_source_sync(registry(), source, nullptr, &error);
    g_object_unref(source);
    if (!ok) {
        const std::string message = error ? error->message : "";
        g_clear_error(&error);
        throw std::runtime_error("the collection was not made: " + message);
    }
    // The registry's own copy shows once the service announced it.
    for (int i = 0; i < 500; ++i) {
        // Up to 500 rounds of 10 ms, about five seconds. The lookup returns a new reference,
        // dropped at once because only the presence matters.
        if (ESource *made = e_source_registry_ref_source(registry(), uid.constData())) {
            g_object_unref(made);
            break;
        }
        // Lets pending GLib callbacks run without blocking when there are none.
        g_main_context_iteration(nullptr, FALSE);
        QThread::msleep(10);
    }
    return QString::fromUtf8(uid);
}

// Opens the collection as an event or task client. The caller owns the returned reference and must
// release it; failure throws, so null is never returned.
EClient *connect(const QString &collectionID, bool tasks)
{
    ESource *source = e_source_registry_ref_source(registry(), collectionID.toUtf8().constData());
    if (!source)
        throw std::runtime_error("no such collection");
    GError *error = nullptr;
    EClient *client = nullptr;
    // The factory learns of a collection just made a moment after this registry does.
    for (int attempt = 0; !client && attempt < 50; ++attempt) {
        if (attempt > 0) {
            // GLib wants an empty error pointer on entry, so the last attempt's error is freed
            // before the next. The final one survives the loop for the message below.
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
    return client;
}

} // namespace

QString calendar(const QString &title, const QString &color) { return collection(E_SOURCE_EXTENSION_CALENDAR, title, color); }

QString taskList(const QString &title) { return collection(E_SOURCE_EXTENSION_TASK_LIST, title, {}); }

// Stores one component, choosing between create and modify. A second put of "review-1" finds the
// uid and modifies it, while a first put creates it.
void put(const QString &collectionID, bool tasks, const QString &component)
{
    EClient *client = connect(collectionID, tasks);
    ICalComponent *made = i_cal_component_new_from_string(component.toUtf8().constData());
    if (!made) {
        g_object_unref(client);
        throw std::runtime_error("unreadable component");
    }
    GError *error = nullptr;
    ICalComponent *stored = nullptr;
    // No error is collected here: a failed lookup simply counts as not existing.
    const bool exists = e_cal_client_get_object_sync(E_CAL_CLIENT(client), i_cal_component_get_uid(made), nullptr, &stored, nullptr, nullptr);
    if (stored)
        g_object_unref(stored);
    // After the release below, this pointer serves only as a yes or no. A RECURRENCE-ID means one
    // occurrence of a series is changed, not the whole.
    ICalProperty *recurrence = i_cal_component_get_first_property(made, I_CAL_RECURRENCEID_PROPERTY);
    if (recurrence)
        g_object_unref(recurrence);
    const bool ok = exists || recurrence
                        ? e_cal_client_modify_object_sync(E_CAL_CLIENT(client), made, recurrence ? E_CAL_OBJ_MOD_THIS : E_CAL_OBJ_MOD_ALL,
                                                          E_CAL_OPERATION_FLAG_NONE, nullptr, &error)
                        : e_cal_client_create_object_sync(E_CAL_CLIENT(client), made, E_CAL_OPERATION_FLAG_NONE, nullptr, nullptr, &error);
    // Copied first, so that everything can be released before the throw.
    const std::string message = error ? error->message : "";
    g_clear_error(&error);
    g_object_unref(made);
    g_object_unref(client);
    if (!ok)
        throw std::runtime_error("the entry was not stored: " + message);
}

// With no recurrence id and the "all" mode, a repeating entry goes with its whole series.
void remove(const QString &collectionID, bool tasks, const QString &uid)
{
    EClient *client = connect(collectionID, tasks);
    GError *error = nullptr;
    const bool ok = e_cal_client_remove_object_sync(E_CAL_CLIENT(client), uid.toUtf8().constData(), nullptr, E_CAL_OBJ_MOD_ALL,
                                                    E_CAL_OPERATION_FLAG_NONE, nullptr, &error);
    const std::string message = error ? error->message : "";
    g_clear_error(&error);
    g_object_unref(client);
    if (!ok)
        throw std::runtime_error("the entry was not removed: " + message);
}

// The Z is a quoted literal, so the time must already be in UTC: 0 gives 19700101T000000Z.
QString icsTime(qint64 unixSeconds)
{
    return QDateTime::fromSecsSinceEpoch(unixSeconds, Qt::UTC).toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
}

} // namespace ostrel::test::desktopstore
