/*
 * Describes the settings window in two constant tables and answers questions about its pages and
 * rows from them. An enum value is the index into its table, so titles, raw values and categories
 * are direct lookups, while the reverse search from a raw value walks the list of all values.
 * Pages and rows are tied together by their raw values: a page finds its root row by looking up
 * its page key among the destinations. Titles go through the text lookup at each call and are not
 * stored here.
 */
#include "OstrelKit/Settings/SettingsCatalog.h"

#include "OstrelKit/Strings/TextLookup.h"

namespace ostrel::SettingsCatalog {

namespace {

using C = SettingsCategory;
using D = SettingsDestination;
using Strings::TextLookup;

// Exactly one of `title` and `fixedTitle` is set in a row; title() tests `title` first and reads
// `fixedTitle` only when it is null.
struct DestinationRow {
    const char *raw;
    const char *title;   // catalogue key; nullptr for fixed English text in `fixedTitle`
    const char *fixedTitle;
    C category;
};

// Declared order; the category column is the window's one destination-to-category table.
constexpr DestinationRow kDestinations[] = {
    {"general", "General", nullptr, C::general},
    {"appearance", "Appearance", nullptr, C::appearance},
    {"automaticChecks", "Automatically check for updates", nullptr, C::general},
    {"automaticDownloads", "Automatically download and install updates", nullptr, C::general},
    {"analytics", "Usage analytics and crash reports", nullptr, C::general},
    {"startup", "Start Ostrel at login", nullptr, C::general},
    {"notifications", "Manage notifications\u2026", nullptr, C::general},
    {"meetings", "Meetings", nullptr, C::meetings},
    {"microphone", "Microphone", nullptr, C::meetings},
    {"systemAudio", "System audio", nullptr, C::meetings},
    {"speakerNames", "Speaker names", nullptr, C::meetings},
    {"meetingReminders", "Notify when a meeting starts", nullptr, C::meetings},
    {"callDetection", "Detect calls and offer to take notes", nullptr, C::meetings},
    {"callCooldown", "Time between call reminders", nullptr, C::meetings},
    {"autoStop", "Stop automatically when the meeting ends", nullptr, C::meetings},
    {"troubleshooting", "Troubleshooting", nullptr, C::meetings},
    {"calendars", "Calendar", nullptr, C::calendars},
    {"notes", "Export", nullptr, C::notes},
    {"vocabulary", "Vocabulary", nullptr, C::vocabulary},
    {"vocabularyImport", "Import names", nullptr, C::vocabulary},
    {"imports", nullptr, "Import", C::imports},
    {"profile", "Your account", nullptr, C::profile},
    {"email", "Email", nullptr, C::profile},
    {"name", "Name", nullptr, C::profile},
    {"password", "Password", nullptr, C::profile},
    {"googleSignIn", "Google", nullptr, C::profile},
    {"usage", "Usage", nullptr, C::profile},
    {"devices", "Signed-in devices", nullptr, C::profile},
    {"signOut", "Sign out", nullptr, C::profile},
};
// Guards the number of rows, not their order. A row must also stand at its enum position:
// `imports` is enumerator 20 and so must be row 20, or lookups would answer with a neighbour's
// data.
static_assert(std::size(kDestinations) == 29);

// Indexed by SettingsCategory, so the rows follow the enum's order, and a new category needs a row
// here as well as an entry in allCategories(). A null subtitle means the page has none.
struct CategoryRow {
    const char *raw;
    const char *title;
    const char *subtitle;
};

constexpr CategoryRow kCategories[] = {
    {"general", "General", nullptr},
    {"appearance", "Appearance", nullptr},
    {"profile", "Your account", nullptr},
    {"accounts", "Calendar", nullptr},
    {"meetings", "Meetings", nullptr},
    {"vocabulary", "Vocabulary", "Help Ostrel spell names, acronyms, and terms correctly."},
    {"calendars", "Calendar", "Connect your calendars and choose what Ostrel uses for your schedule and meeting reminders."},
    {"notes", "Notes", nullptr},
    {"imports", nullptr, nullptr},
};

// The index is not checked: `d` must be a declared enumerator, not a number cast from outside.
const DestinationRow &row(D d) { return kDestinations[std::size_t(d)]; }

} // namespace

const std::vector<SettingsCategory> &allCategories()
{
    static const std::vector<C> all{C::general, C::appearance, C::profile, C::accounts, C::meetings,
                                    C::vocabulary, C::calendars, C::notes, C::imports};
    return all;
}

const std::vector<SettingsDestination> &allDestinations()
{
    static const std::vector<D> all = [] {
        std::vector<D> v;
        // Row numbers become enumerators, so the list follows the table in content and order.
        // SettingsSearch relies on that order to break ties.
        for (std::size_t i = 0; i < std::size(kDestinations); ++i)
            v.push_back(D(i));
        return v;
    }();
    return all;
}

QString rawValue(SettingsCategory category) { return QString::fromLatin1(kCategories[std::size_t(category)].raw); }
QString rawValue(SettingsDestination destination) { return QString::fromLatin1(row(destination).raw); }

std::optional<SettingsCategory> categoryFromRawValue(const QString &raw)
{
    // The comparison is case-sensitive and an unknown or empty text ends in nullopt. Raw values
    // are unique within the table, so the first hit is the only one.
    for (C c : allCategories())
        if (rawValue(c) == raw)
            return c;
    return std::nullopt;
}

std::optional<SettingsDestination> destinationFromRawValue(const QString &raw)
{
    for (D d : allDestinations())
        if (rawValue(d) == raw)
            return d;
    return std::nullopt;
}

QString title(SettingsCategory category)
{
    // A null key occurs only in the `imports` row, and it must be tested before the lookup.
    const char *key = kCategories[std::size_t(category)].title;
    // The import page's title is fixed English text.
    return key ? TextLookup::localizedText(key) : QStringLiteral("Import");
}

std::optional<QString> subtitle(SettingsCategory category)
{
    // A missing subtitle is nullopt rather than an empty string, so the caller can tell that there
    // is no line to show.
    const char *key = kCategories[std::size_t(category)].subtitle;
    return key ? std::optional<QString>(TextLookup::localizedText(key)) : std::nullopt;
}

QString title(SettingsDestination destination)
{
    const DestinationRow &r = row(destination);
    return r.title ? TextLookup::localizedText(r.title) : QString::fromUtf8(r.fixedTitle);
}

SettingsCategory category(SettingsDestination destination) { return row(destination).category; }

// Narrower than category(): `microphone` belongs to the meetings category but gives nullopt here,
// because it is one row on that page. `notes` also falls to the default, since that destination is
// the "Export" row and not the page.
std::optional<SettingsCategory> pageCategory(SettingsDestination destination)
{
    switch (destination) {
    case D::general: return C::general;
    case D::appearance: return C::appearance;
    case D::meetings: return C::meetings;
    case D::calendars: return C::calendars;
    case D::vocabulary: return C::vocabulary;
    case D::imports: return C::imports;
    case D::profile: return C::profile;
    default: return std::nullopt;
    }
}

std::optional<SettingsDestination> pageDestination(SettingsCategory category)
{
    // Must come before the lookup: "notes" is also a destination's raw value, so the search below
    // would find the export row and pass it off as the page root.
    if (category == C::notes)
        return std::nullopt;
    // For the remaining categories the page key equals a destination's raw value. `accounts`
    // becomes "calendars" and so ends at D::calendars.
    return destinationFromRawValue(pageKey(category));
}

bool hasQuickToggle(SettingsDestination destination)
{
    return destination == D::meetingReminders || destination == D::callDetection;
}

// Names the page, not the row: `microphone` and `meetings` give the same breadcrumb.
QString breadcrumb(SettingsDestination destination)
{
    return TextLookup::localizedText("Settings") + QStringLiteral(" \u203A ") + title(category(destination));
}

QString pageKey(SettingsCategory category)
{
    return category == C::accounts ? QStringLiteral("calendars") : rawValue(category);
}

} // namespace ostrel::SettingsCatalog
