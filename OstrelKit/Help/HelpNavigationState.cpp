/*
 * Moves a cursor through a list of visited places: open() cuts off what lies ahead and appends,
 * while goBack() and goForward() only shift the index.
 */
#include "OstrelKit/Help/HelpNavigationState.h"

#include "OstrelKit/Help/HelpInventory.h"

namespace ostrel {

HelpNavigationState::HelpNavigationState()
{
    m_history.push_back({Uuid::random(), Location::browse(), {}, 0});
}

void HelpNavigationState::setQuery(const QString &query)
{
    // An unchanged query returns early and keeps the highlight; a new one puts it back on the
    // first result.
    Entry &entry = m_history[std::size_t(m_index)];
    if (entry.query == query)
        return;
    entry.query = query;
    entry.highlighted = 0;
}

void HelpNavigationState::setHighlighted(std::int64_t value)
{
    m_history[std::size_t(m_index)].highlighted = value < 0 ? 0 : value;
}

void HelpNavigationState::open(Location location)
{
    if (location.kind == Location::Kind::article) {
        // Redirects are resolved before storing, so going back lands on the current article
        // directly.
        const HelpDestination d = HelpInventory::destination(location.id, location.anchor);
        location.id = d.article;
        location.anchor = d.anchor;
    }
    // With four entries and index 1, entries 2 and 3 go, the new one is appended and the index
    // becomes 2.
    m_history.erase(m_history.begin() + m_index + 1, m_history.end());
    m_history.push_back({Uuid::random(), std::move(location), {}, 0});
    m_index = std::int64_t(m_history.size()) - 1;
}

void HelpNavigationState::goBack()
{
    if (m_index > 0)
        --m_index;
}

void HelpNavigationState::goForward()
{
    if (canGoForward())
        ++m_index;
}

} // namespace ostrel
