/*
 * Turns the palette's state into the plain values its view draws. The checks for an empty panel go
 * in order: no type chosen, no rows for a blank query, a search still running, then one that
 * failed or matched nothing. Each of these returns early with a state and its texts; past them,
 * the projection's sections become lines. Nothing is written back to the palette, so a spec is a
 * snapshot that has to be made again after a change.
 */
#include "Ostrel/QuickOpen/QuickOpenPanelSpec.h"

#include "OstrelKit/Strings/TextLookup.h"

#include <cmath>

namespace ostrel {

namespace {

using Strings::TextLookup;

// The subtitle comes apart from the item because a result found by a tag shows that tag in place
// of the item's own subtitle. With nothing selected, no row is active.
QuickOpenPanelSpec::Line rowLine(const QuickOpenItem &item, const QString &subtitle, const std::optional<QString> &selected)
{
    QuickOpenPanelSpec::Line line;
    line.kind = QuickOpenPanelSpec::Line::Kind::row;
    line.text = item.title;
    // A settings result reads where the setting lives, without the kind before it.
    line.detail = item.isSetting() ? subtitle : item.detailLine(subtitle);
    line.tooltip = item.title + QLatin1Char('\n') + subtitle;
    line.symbol = item.symbolName();
    line.item = item;
    line.active = selected && *selected == item.id;
    return line;
}

QuickOpenPanelSpec::Line header(const QString &text)
{
    QuickOpenPanelSpec::Line line;
    line.kind = QuickOpenPanelSpec::Line::Kind::header;
    line.text = text;
    return line;
}

} // namespace

QString QuickOpenPanelSpec::typeButtonHelp(const QuickOpenTypeFilter &filter)
{
    return TextLookup::localizedText("Search type") + QStringLiteral(" \u00B7 ") + filter.label();
}

QString QuickOpenPanelSpec::typeButtonValue(const QuickOpenTypeFilter &filter)
{
    return filter.selected.empty() ? filter.label() : filter.summary();
}

QuickOpenPanelSpec QuickOpenPanelSpec::make(const QuickOpenPalette &palette, double availableHeight)
{
    QuickOpenPanelSpec spec;
    const auto &rows = palette.visibleRows();
    const bool blank = palette.isQueryBlank();
    const auto &filter = palette.typeFilter();
    const QuickOpenProjection &projection = palette.projection();

    // With 200 available and some rows, the list gets 200 - 44 - 30 - 1 = 125 and the panel 30 +
    // 125 + 1 = 156, which fills the 200 together with the field row's 44. With 400 the list would
    // get 325 and stops at 290.
    const int footer = rows.empty() ? 0 : kFooterHeight;
    double list = availableHeight - kFieldRowRevealed - footer - 1;
    // NaN would pass through std::min, and casting it to int is undefined, so it is caught here.
    // An infinite height also gives a list of 0, not the 290 limit.
    if (!std::isfinite(list) || list < 0)
        list = 0;
    spec.listHeight = int(std::min<double>(list, kListMaxHeight));
    spec.panelHeight = footer + spec.listHeight + 1;

    if (filter.selected.empty()) {
        spec.state = State::noType;
        spec.content = {TextLookup::localizedText("Choose where to search."), QString()};
        spec.symbol = QStringLiteral("line.3.horizontal.decrease");
        spec.showsChooseTypes = true;
        return spec;
    }
    if (rows.empty()) {
        if (blank) {
            // A blank query waits only while stored references may still turn into rows. Without
            // references the hint appears at once, even if items are still loading.
            const bool waiting = !palette.session().recentReferences().empty()
                && (palette.session().awaitsLocalCalendar(palette.localCalendarLoaded(), filter) || !palette.loaded());
            if (waiting) {
                spec.state = State::loading;
                spec.content = {TextLookup::localizedText("Searching\u2026"), QString()};
                return spec;
            }
            spec.state = State::recentsText;
            spec.symbol = QStringLiteral("magnifyingglass");
            if (filter == QuickOpenTypeFilter::allTypes())
                spec.content = {TextLookup::localizedText("Search your work and settings"),
                                TextLookup::localizedText("Your recent selections will appear here.")};
            else
                spec.content = {TextLookup::format("Search %@", {filter.label()}),
                                TextLookup::localizedText("Type to search. Recent selections of this type will appear here.")};
            return spec;
        }
        // Tested before `unavailable()`, so a search that is running shows as such even if the
        // failure flag is set.
        if (!palette.loaded() || palette.searching()) {
            spec.state = State::loading;
            spec.content = {TextLookup::localizedText("Searching\u2026"), QString()};
            return spec;
        }
        spec.state = State::searchText;
        spec.symbol = QStringLiteral("magnifyingglass");
        spec.showsClearSearch = true;
        if (palette.unavailable()) {
            spec.content = {TextLookup::localizedText("Search unavailable"),
                            TextLookup::localizedText("Try again, or search Settings while you reconnect.")};
            spec.showsRetry = true;
        } else {
            spec.content = {TextLookup::localizedText("No matching results"),
                            TextLookup::localizedText("Try a different word or clear the search.")};
        }
        return spec;
    }

    // The row Return opens is the one drawn selected, the first until an arrow picks another.
    const std::optional<QuickOpenItem> opens = palette.selectedItem();
    const std::optional<QString> selected = opens ? std::optional<QString>(opens->id) : std::nullopt;
    // The note carries no item and is no row of the projection, so the arrows pass over it.
    if (palette.unavailable() && !blank) {
        Line note;
        note.kind = Line::Kind::note;
        note.text = TextLookup::localizedText("More results unavailable");
        spec.lines.push_back(note);
    }
    // The sections follow the order in which `rebuildRows` fills the projection's rows: recent
    // alone for a blank query, otherwise preferred, local, extra, settings. `moveSelection` steps
    // through those rows, so another order here would make the highlight jump about.
    for (const QuickOpenItem &item : projection.recent())
        spec.lines.push_back(rowLine(item, item.subtitle, selected));
    for (const auto &row : projection.preferred())
        spec.lines.push_back(rowLine(row.item, row.subtitle, selected));
    for (const auto &row : projection.local())
        spec.lines.push_back(rowLine(row.item, row.subtitle, selected));
    if (!projection.extra().empty()) {
        // The header sets the extra rows apart from local or settings results; without either it
        // is left out.
        if (!projection.local().empty() || !projection.settings().empty())
            spec.lines.push_back(header(TextLookup::localizedText("More from search")));
        for (const auto &row : projection.extra())
            spec.lines.push_back(rowLine(row.item, row.subtitle, selected));
    }
    if (!projection.settings().empty()) {
        spec.lines.push_back(header(TextLookup::localizedText("Settings")));
        for (const auto &match : projection.settings()) {
            // `rebuildRows` makes its settings rows with the same call, which lets the ids
            // compared for the selection agree.
            const QuickOpenItem item = QuickOpenItem::setting(match.destination);
            spec.lines.push_back(rowLine(item, item.subtitle, selected));
        }
    }
    spec.showsFooter = true;
    spec.showsClearRecents = blank;
    // The count is of rows, not lines: three local results and two settings read as 5 results,
    // though the Settings header makes six lines.
    if (blank)
        spec.footerText = TextLookup::localizedText("Recent");
    else if (rows.size() == 1)
        spec.footerText = TextLookup::localizedText("1 result");
    else
        spec.footerText = TextLookup::format("%lld results", {qint64(rows.size())});
    return spec;
}

} // namespace ostrel
