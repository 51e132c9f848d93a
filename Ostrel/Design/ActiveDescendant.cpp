/*
 * Tells assistive technology which row of a list is current while keyboard focus stays elsewhere.
 * The row is named first, then announced through Qt's accessibility event, then again as an AT-SPI
 * signal sent directly over D-Bus. The second step is skipped when the bridge's connection is not
 * up.
 */
#include "Ostrel/Design/ActiveDescendant.h"

#include "Ostrel/Design/DesignAccessibility.h"
#include "Ostrel/Design/FocusGuardedList.h"

#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusMetaType>
#include <QtDBus/QDBusObjectPath>
#include <QtDBus/QDBusVariant>
#include <QtGui/QAccessible>
#include <QtWidgets/QListWidget>

namespace ostrel::active_descendant {

// An AT-SPI object reference: the bus name of its program and its object path.
struct ObjectReference {
    QString service;
    QDBusObjectPath path;
};

QDBusArgument &operator<<(QDBusArgument &out, const ObjectReference &reference)
{
    // Fields go out in the order the reader takes them, string then object path, which gives the
    // D-Bus signature (so).
    out.beginStructure();
    out << reference.service << reference.path;
    out.endStructure();
    return out;
}

const QDBusArgument &operator>>(const QDBusArgument &in, ObjectReference &reference)
{
    in.beginStructure();
    in >> reference.service >> reference.path;
    in.endStructure();
    return in;
}

} // namespace ostrel::active_descendant

Q_DECLARE_METATYPE(ostrel::active_descendant::ObjectReference)

namespace ostrel {

void announceActiveDescendant(QListWidget *list)
{
    if (!list || !QAccessible::isActive() || list->currentRow() < 0)
        return;
    // Stays null when the list has some other accessible interface, and nothing is announced then.
    auto *rows = dynamic_cast<DesignAccessibility::ListRowsAccessible *>(QAccessible::queryAccessibleInterface(list));
    const int index = list->currentRow();
    QAccessibleInterface *row = rows ? rows->child(index) : nullptr;
    if (!row)
        return;
    nameRowBeforeFocus(list, index);
    QAccessibleEvent moved(list, QAccessible::ActiveDescendantChanged);
    moved.setChild(index);
    QAccessible::updateAccessibility(&moved);
    // Qt 6.4's AT-SPI bridge drops that event; the signal goes out on the bridge's own connection
    // (named "a11y"), so that it comes from the program a screen reader knows, with Qt's paths.
    QDBusConnection bus(QStringLiteral("a11y"));
    if (!bus.isConnected())
        return;
    using active_descendant::ObjectReference;
    // A static initializer, so the type is registered once, before the first value is marshalled.
    static const bool registered = (qDBusRegisterMetaType<ObjectReference>(), true);
    (void)registered;
    const QString prefix = QStringLiteral("/org/a11y/atspi/accessible/");
    const ObjectReference child{bus.baseService(), QDBusObjectPath(prefix + QString::number(QAccessible::uniqueId(row)))};
    const ObjectReference root{bus.baseService(), QDBusObjectPath(prefix + QStringLiteral("root"))};
    QDBusMessage signal = QDBusMessage::createSignal(prefix + QString::number(QAccessible::uniqueId(rows)),
                                                     QStringLiteral("org.a11y.atspi.Event.Object"), QStringLiteral("ActiveDescendantChanged"));
    // The argument order is fixed by AT-SPI: detail text, two integers, a variant, then the root
    // reference. For row 3 the integers are 3 and 0. The child is wrapped in QDBusVariant to
    // travel as a variant, while the root goes as a bare structure.
    signal << QString() << index << 0 << QVariant::fromValue(QDBusVariant(QVariant::fromValue(child))) << QVariant::fromValue(root);
    bus.send(signal);
}

} // namespace ostrel
