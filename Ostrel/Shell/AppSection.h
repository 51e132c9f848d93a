#pragma once

// The sections of the main window and the order the rail shows the movable ones in.

#include "Ostrel/Design/Environment.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <array>
#include <optional>
#include <vector>

namespace ostrel {

class UserDefaults;

enum class AppSection { meetings, tasks, notes, calendar, archive, settings };

namespace AppSections {
const std::array<AppSection, 6> &all();
QString rawValue(AppSection section);
// Exactly one of the six raw values; anything else (other capitals, blanks) is no section.
std::optional<AppSection> fromRaw(const QString &raw);
// The title of the section in menus.
QString menuTitle(AppSection section);
// The symbol the rail and the section's quiet state show.
QString symbol(AppSection section);
// The colour identity of the section's page; archive and settings have none.
std::optional<AppColorIdentity> colorIdentity(AppSection section);
} // namespace AppSections

namespace RailOrder {
inline constexpr auto kDefaultsKey = "railAppOrder";

// The four movable identifiers in their default order.
const QStringList &defaultIds();
// The stored text split at "," with empty pieces dropped (pieces are not trimmed).
QStringList split(const QString &stored);
QString join(const std::vector<AppSection> &order);

// Each of the four movable identifiers exactly once: first those of `stored` in their order
// (first occurrence wins), then the missing ones in default order.
QStringList normalized(const QStringList &stored);
QStringList visible(const QStringList &stored, bool calendarEnabled);
std::vector<AppSection> decode(const QStringList &ids);
std::vector<AppSection> defaultSections();
// The order stored under "railAppOrder", repaired, without the calendar when it is disabled.
std::vector<AppSection> storedSections(const UserDefaults &defaults, bool calendarEnabled);
} // namespace RailOrder

// Where the window landed after the last sign-in, while that landing may still be corrected.
struct SignInLanding {
    std::optional<QString> section;
    // Records and returns the first section of the order that is not the calendar: whether the
    // account has the calendar is not known yet right after a sign-in.
    QString begin(const QStringList &storedOrder);
    friend bool operator==(const SignInLanding &, const SignInLanding &) = default;
};

// The window restored the calendar before knowing the account has it, and shows tasks meanwhile.
struct CalendarLaunchRestore {
    bool pending = false;
    friend bool operator==(const CalendarLaunchRestore &, const CalendarLaunchRestore &) = default;
};

} // namespace ostrel
