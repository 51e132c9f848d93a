/*
 * Turns calendar sources, the desktop's calendars and the stored choices into what a card of menus
 * shows. The path starts at form(), which either returns nothing or a snapshot holding the
 * filtered sources and the choices of the current scope. That snapshot then builds each calendar's
 * menu, while selection() supplies the matching read and write functions. The value 0 stands for
 * the desktop calendar throughout, and choices are looked up by calendar id.
 */
#include "Ostrel/Settings/CalendarCopyPreferences.h"

#include "OstrelKit/Strings/Strings.h"
#include "OstrelKit/Support/NaturalOrder.h"

#include <QtCore/QLocale>

#include <algorithm>
#include <memory>

namespace ostrel::settings {

std::vector<CalendarCopyMenuItem> CalendarCopyPreferencesForm::menuItems(const QString &calendarID) const
{
    std::vector<CalendarCopyMenuItem> items{{Strings::Settings::useDesktopCalendar(), 0}};
    for (const CalendarSourceOut &source : sources)
        items.push_back({sourceLabel(source), source.id});
    // A stored copy that is no longer offered still shows as the current choice.
    if (const auto stored = choices.find(calendarID); stored != choices.end()) {
        // With sources 3 and 5 and a stored choice of 7, the menu holds 0, 3, 5 and 7. Without the
        // extra entry no item would match the stored value.
        const bool offered = std::any_of(sources.begin(), sources.end(), [&](const CalendarSourceOut &s) { return s.id == stored->second; });
        if (!offered)
            items.push_back({Strings::App::connectedCalendarUnavailable(), stored->second});
    }
    return items;
}

QString CalendarCopyPreferencesForm::sourceLabel(const CalendarSourceOut &source)
{
    QStringList parts;
    if (!source.name.isEmpty())
        parts << source.name;
    // A missing name or email leaves no stray separator, since only the parts present are joined;
    // with neither, the label is empty.
    if (source.connection && !source.connection->email.isEmpty())
        parts << source.connection->email;
    return parts.join(QStringLiteral(" \u00B7 "));
}

QString CalendarCopyPreferencesForm::menuAccessibleName(const calendar::MacCalendarOption &calendar)
{
    return calendar.title + QStringLiteral(", ") + Strings::App::useConnectedCalendar();
}

CalendarCopyPreferences::CalendarCopyPreferences(Environment environment, std::vector<CalendarSourceOut> sources, bool loading, bool failed)
    : m_environment(std::move(environment)), m_sources(std::move(sources)), m_loading(loading), m_failed(failed)
{
}

std::vector<CalendarSourceOut> CalendarCopyPreferences::connectedCopies(const std::vector<CalendarSourceOut> &sources)
{
    std::vector<CalendarSourceOut> copies;
    for (const CalendarSourceOut &source : sources) {
        if (source.kind.rawValue() != QLatin1String("google") || !source.enabled || source.writable)
            continue;
        // An absent availability rules a source out, whereas an absent connection does not: the
        // next test looks only at a connection that exists.
        if (!source.availability || source.availability->rawValue() != QLatin1String("available"))
            continue;
        if (source.connection && source.connection->status.rawValue() != QLatin1String("active"))
            continue;
        copies.push_back(source);
    }
    const NaturalOrder order;
    // The stable sort keeps sources whose names compare equal in their incoming order, so their
    // menu entries don't swap places between redraws.
    std::stable_sort(copies.begin(), copies.end(), [&](const CalendarSourceOut &x, const CalendarSourceOut &y) { return order(x.name, y.name); });
    return copies;
}

std::optional<CalendarCopyPreferencesForm> CalendarCopyPreferences::form() const
{
    if (!m_environment.choices)
        return std::nullopt;
    const auto scope = m_environment.scope ? m_environment.scope() : std::nullopt;
    // Stored choices keep the card up when no copy qualifies any more, so they can be switched back.
    if (connectedCopies(m_sources).empty() && m_environment.choices->choices(scope).empty())
        return std::nullopt;
    const DesktopCalendars &desktop = m_environment.desktop;
    // Access is checked before the calendars are read; a missing function counts as no access.
    if (!desktop.authorized || !desktop.authorized())
        return std::nullopt;
    const auto calendars = desktop.readCalendars ? desktop.readCalendars() : std::nullopt;
    if (!calendars || calendars->empty())
        return std::nullopt;
    if (!scope)
        return std::nullopt;
    CalendarCopyPreferencesForm form;
    for (const calendar::MacCalendarOption &c : *calendars)
        form.calendars.push_back({c.id, c.title, c.account, std::nullopt});
    form.sources = connectedCopies(m_sources);
    form.choices = m_environment.choices->choices(scope);
    form.loading = m_loading;
    form.failed = m_failed;
    return form;
}

// Both functions hold copies of what they need, so they may outlive this object, but the store is
// held by plain pointer and must outlive them.
CalendarCopyPreferences::Selection CalendarCopyPreferences::selection(const QString &calendarID) const
{
    calendar::CalendarSourceChoice *store = m_environment.choices;
    const auto scopeOf = m_environment.scope;
    const auto captured = scopeOf ? scopeOf() : std::nullopt;
    Selection selection;
    selection.get = [store, captured, calendarID]() -> std::int64_t {
        if (!store)
            return 0;
        const auto choices = store->choices(captured);
        const auto it = choices.find(calendarID);
        return it == choices.end() ? 0 : it->second;
    };
    selection.set = [store, scopeOf, captured, calendarID](std::int64_t value) {
        // The scope is asked for again at write time and compared with the captured one. With no
        // scope function both sides are empty, so the write goes ahead.
        if (!store || (scopeOf ? scopeOf() : std::nullopt) != captured)
            return;
        // Choosing 0 passes an empty choice for the calendar, while 7 is passed on as 7.
        store->setChoices(value == 0 ? std::nullopt : std::optional<std::int64_t>(value), calendarID, captured);
    };
    return selection;
}

} // namespace ostrel::settings
