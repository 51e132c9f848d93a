#pragma once

// What the "On this computer" section of the calendar settings shows, from the switch, whether the
// desktop's calendar store answers, its calendars and the chosen ones: the setup row or the card,
// its subtitle and content, and the edits of the choice (all calendars, or the ticked ones).

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>
#include <vector>

namespace ostrel::settings {

struct DesktopCalendarOption {
    QString id;
    QString title;
    QString account;
    std::optional<QString> color;
    bool isDefault = false; // the person's own calendar, as the store names it
    friend bool operator==(const DesktopCalendarOption &, const DesktopCalendarOption &) = default;
};

struct DesktopCalendarSettingsView {
    enum class Form { setupRow, card };
    enum class Content { noCalendars, selection, accessOff, off };
    struct Row {
        DesktopCalendarOption calendar;
        bool ticked = false;
        friend bool operator==(const Row &, const Row &) = default;
    };
    Form form = Form::card;
    QString title;
    QString subtitle;
    QString enableLabel; // the setup row's button
    bool enableDisabled = false;
    QString stateText; // "On" or "Off" beside the card's switch
    Content content = Content::off;
    bool selectedMode = false; // "Selected calendars" rather than "All calendars"
    std::vector<Row> rows;     // only in the selected mode
    friend bool operator==(const DesktopCalendarSettingsView &, const DesktopCalendarSettingsView &) = default;
};

namespace DesktopCalendarSettings {

// `refused`: an asked-for access failed; the card then says so instead of offering Enable again.
DesktopCalendarSettingsView describe(bool enabled, bool authorized, bool enabling, const std::vector<DesktopCalendarOption> &calendars,
                                     const QStringList &watched, bool refused = false);
// "All calendars" empties the choice; "Selected calendars" ticks one calendar only: the person's
// own (the store's default) where the store names one, else the first.
QStringList chooseMode(bool selected, const std::vector<DesktopCalendarOption> &calendars);
// The choice with one box ticked (appended) or cleared (every occurrence removed); identifiers of
// calendars that are gone stay.
QStringList tick(const QStringList &watched, const QString &id, bool ticked);

} // namespace DesktopCalendarSettings
} // namespace ostrel::settings
