/*
 * Picks the colours for priorities, due dates and tile tints as values that work out the actual
 * colour when they are resolved for an appearance.
 */
#include "Ostrel/Design/TaskDateColors.h"

#include "Ostrel/Design/SystemAppearance.h"

namespace ostrel {

namespace {

DynamicColor readable(SystemColor base)
{
    // The base is captured by value because the function runs long after this call has returned.
    return DynamicColor([base](const Appearance &appearance) {
        return SystemAppearance::readableColor(appearance, DynamicColor::system(base));
    });
}

} // namespace

std::optional<DynamicColor> taskPriorityColor(TaskPriority priority)
{
    switch (priority) {
    case TaskPriority::none: return std::nullopt;
    case TaskPriority::low: return DynamicColor::system(SystemColor::blue);
    case TaskPriority::medium: return readable(SystemColor::orange);
    case TaskPriority::high: return readable(SystemColor::red);
    }
    // Reached only by a value outside the enumeration, which then has no colour, like none.
    return std::nullopt;
}

DynamicColor dueDateColor(Date date, bool isDone, Date now)
{
    // A task due exactly now is not yet late, and a done task never turns red.
    if (!isDone && date < now)
        return readable(SystemColor::red);
    return SystemAppearance::secondaryTextColor();
}

DynamicColor adaptiveTint(SystemColor base, double dark, double light)
{
    return DynamicColor([=](const Appearance &appearance) {
        const QColor color = SystemColors::color(base, appearance);
        return appearance.dark ? mixColors(color, dark, QColor(Qt::white)) : mixColors(color, light, QColor(Qt::black));
    });
}

} // namespace ostrel
