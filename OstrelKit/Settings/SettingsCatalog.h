#pragma once

// The vocabulary of the settings window: its pages, the rows the rest of the program can address
// by name, and the request that opens the window at one of them.

#include "OstrelKit/Settings/SettingsDestination.h"

#include <QtCore/QString>
#include <QtCore/QUuid>

#include <optional>
#include <vector>

namespace ostrel {

// The pages of the settings window, in their declared order. `accounts` and `calendars` show the
// same page; no destination belongs to `accounts`.
enum class SettingsCategory { general, appearance, profile, accounts, meetings, vocabulary, calendars, notes, imports };

namespace SettingsCatalog {

const std::vector<SettingsCategory> &allCategories();
const std::vector<SettingsDestination> &allDestinations();

QString rawValue(SettingsCategory category);
QString rawValue(SettingsDestination destination);
// Exact raw values only ("Profile" and "accounts" name no destination).
std::optional<SettingsCategory> categoryFromRawValue(const QString &raw);
std::optional<SettingsDestination> destinationFromRawValue(const QString &raw);

QString title(SettingsCategory category);
std::optional<QString> subtitle(SettingsCategory category);
QString title(SettingsDestination destination);

SettingsCategory category(SettingsDestination destination);
// The category whose whole page the destination stands for; set for seven destinations.
std::optional<SettingsCategory> pageCategory(SettingsDestination destination);
// The page-root destination of a category: `accounts` uses `calendars`, `notes` has none.
std::optional<SettingsDestination> pageDestination(SettingsCategory category);
// Quick open can flip these two without opening the window.
bool hasQuickToggle(SettingsDestination destination);
// "Settings › <category title>".
QString breadcrumb(SettingsDestination destination);

// The key a page's scroll position and title anchor go by: the raw value, "calendars" for
// `accounts`.
QString pageKey(SettingsCategory category);

} // namespace SettingsCatalog

// A one-shot request to open the settings at one row. A fresh id per request makes two requests
// for the same row different values.
struct SettingsRevealRequest {
    QUuid id;
    SettingsDestination destination = SettingsDestination::general;

    static SettingsRevealRequest make(SettingsDestination destination) { return {QUuid::createUuid(), destination}; }
    friend bool operator==(const SettingsRevealRequest &, const SettingsRevealRequest &) = default;
};

} // namespace ostrel
