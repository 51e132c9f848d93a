/*
 * Registers one accessibility factory with Qt that recognises the four painted calendar widgets by
 * class name and wraps each in an accessible table under a fixed name. For other objects it
 * answers null, which leaves them to Qt's remaining factories.
 */
#include "Ostrel/CalendarBoard/Board/CalendarAccessibility.h"

#include "Ostrel/CalendarBoard/Board/OverviewGrids.h"
#include "Ostrel/CalendarBoard/Board/TimeGridCanvas.h"
#include "Ostrel/CalendarBoard/Board/TimeGridHeader.h"

#include <QtGui/QAccessible>

namespace ostrel::calendar {

namespace {

QAccessibleInterface *factory(const QString &className, QObject *object)
{
    // The casts below are static, so this check and the class name are what make them valid. Qt
    // also asks with the names of an object's base classes, so a subclass of a grid is matched
    // too.
    if (!object || !object->isWidgetType())
        return nullptr;
    auto *widget = static_cast<QWidget *>(object);
    if (className == QLatin1String("ostrel::calendar::MonthGridWidget"))
        return gridStopsAccessible(widget, static_cast<MonthGridWidget *>(widget), QAccessible::Table, QStringLiteral("Month"));
    if (className == QLatin1String("ostrel::calendar::YearGridWidget"))
        return gridStopsAccessible(widget, static_cast<YearGridWidget *>(widget), QAccessible::Table, QStringLiteral("Year"));
    if (className == QLatin1String("ostrel::calendar::TimeGridCanvas"))
        return gridStopsAccessible(widget, static_cast<TimeGridCanvas *>(widget), QAccessible::Table, QStringLiteral("Calendar"));
    if (className == QLatin1String("ostrel::calendar::TimeGridHeader"))
        return gridStopsAccessible(widget, static_cast<TimeGridHeader *>(widget), QAccessible::Table, QStringLiteral("Days"));
    return nullptr;
}

} // namespace

void installCalendarAccessibility()
{
    // The flag has no lock, so calls belong on one thread.
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(factory);
}

} // namespace ostrel::calendar
