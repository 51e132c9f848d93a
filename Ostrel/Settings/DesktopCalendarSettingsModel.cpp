/*
 * Turns the state passed in into a view value, and a choice of calendars into the next choice,
 * without storing anything. The caller draws what describe returns and writes back the lists that
 * chooseMode and tick return. All three share one rule: an empty list of watched identifiers means
 * all calendars.
 */
#include "Ostrel/Settings/DesktopCalendarSettingsModel.h"

#include "OstrelKit/Strings/TextLookup.h"

#include <algorithm>

namespace ostrel::settings::DesktopCalendarSettings {
namespace {

QString text(const char *key) { return Strings::TextLookup::localizedText(key); }

} // namespace

DesktopCalendarSettingsView describe(bool enabled, bool authorized, bool enabling, const std::vector<DesktopCalendarOption> &calendars,
                                     const QStringList &watched, bool refused)
{
    DesktopCalendarSettingsView view;
    view.title = text("On this computer");
    if (!authorized && enabled && !refused) {
        // A first start: the switch is on by default while the store has not answered yet.
        view.form = DesktopCalendarSettingsView::Form::setupRow;
        view.subtitle = text("Use calendars already set up on this computer.");
        view.enableLabel = enabling ? text("Enabling\u2026") : text("Enable");
        view.enableDisabled = enabling;
        view.content = DesktopCalendarSettingsView::Content::accessOff;
        return view;
    }
    view.stateText = enabled ? text("On") : text("Off");
    int selected = 0;
    // Counts over the existing calendars, not over the watched list, so identifiers of vanished
    // calendars add nothing: with calendars a, b, c and watched a, x this gives 1 of 3.
    for (const DesktopCalendarOption &c : calendars)
        selected += watched.contains(c.id) ? 1 : 0;
    if (!enabled)
        view.subtitle = text("Not used by Ostrel");
    else if (!authorized)
        view.subtitle = text("Calendar access is off");
    else if (calendars.empty())
        view.subtitle = text("No calendars available");
    else if (watched.isEmpty())
        view.subtitle = text("All calendars on this computer");
    else
        view.subtitle = Strings::TextLookup::format("%lld of %lld calendars selected", {qint64(selected), qint64(calendars.size())});

    // Tests in the same order as the subtitle above, so that the two agree: the switch first, then
    // access, then an empty catalog. Change both chains together.
    if (!enabled)
        view.content = DesktopCalendarSettingsView::Content::off;
    else if (!authorized)
        view.content = DesktopCalendarSettingsView::Content::accessOff;
    else if (calendars.empty())
        view.content = DesktopCalendarSettingsView::Content::noCalendars;
    else
        view.content = DesktopCalendarSettingsView::Content::selection;
    // Follows the stored choice, not the rows. If each chosen calendar is gone the mode is still
    // selected, and the rows appear with no box ticked.
    view.selectedMode = !watched.isEmpty();
    if (view.content == DesktopCalendarSettingsView::Content::selection && view.selectedMode)
        for (const DesktopCalendarOption &c : calendars)
            view.rows.push_back({c, watched.contains(c.id)});
    return view;
}

QStringList chooseMode(bool selected, const std::vector<DesktopCalendarOption> &calendars)
{
    // With no calendars there is nothing to tick, so asking for the selected mode also gives the
    // empty list, which reads as all calendars.
    if (!selected || calendars.empty())
        return {};
    // By title a generated calendar ("Birthdays & Anniversaries") may come first.
    const auto own = std::find_if(calendars.begin(), calendars.end(), [](const DesktopCalendarOption &c) { return c.isDefault; });
    return {(own != calendars.end() ? *own : calendars.front()).id};
}

QStringList tick(const QStringList &watched, const QString &id, bool ticked)
{
    QStringList next = watched;
    // Chosen calendars that are gone stay in the list, never shown and never counted: only an
    // empty list means every calendar again.
    if (!ticked)
        next.removeAll(id);
    else if (!next.contains(id))
        next << id;
    return next;
}

} // namespace ostrel::settings::DesktopCalendarSettings
