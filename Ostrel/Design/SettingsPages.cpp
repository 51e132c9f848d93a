/*
 * Keeps one table from category to page maker, and folds the category through shared() before each
 * access, so that registering, removing, testing and making agree on the key.
 */
#include "Ostrel/Design/SettingsPages.h"

#include <map>

namespace ostrel::SettingsPages {

namespace {
std::map<SettingsCategory, Maker> &makers()
{
    static std::map<SettingsCategory, Maker> table;
    return table;
}
SettingsCategory shared(SettingsCategory c) { return c == SettingsCategory::accounts ? SettingsCategory::calendars : c; }
} // namespace

void registerPage(SettingsCategory category, Maker maker)
{
    makers()[shared(category)] = std::move(maker);
}

void unregisterPage(SettingsCategory category)
{
    makers().erase(shared(category));
}

bool has(SettingsCategory category)
{
    return makers().count(shared(category)) > 0;
}

QWidget *make(SettingsCategory category, const SettingsPageContext &context)
{
    const auto it = makers().find(shared(category));
    // A maker registered empty also yields nullptr: calling an empty std::function would throw.
    return it == makers().end() || !it->second ? nullptr : it->second(context);
}

} // namespace ostrel::SettingsPages
