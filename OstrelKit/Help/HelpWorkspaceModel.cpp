/*
 * Passes each move or query change to the navigation state, announces it, then lets refresh()
 * bring the cached flags and results into line. The search runs over the articles given at
 * construction.
 */
#include "OstrelKit/Help/HelpWorkspaceModel.h"

namespace ostrel {

HelpWorkspaceModel::HelpWorkspaceModel(std::vector<HelpArticle> articles, QObject *parent)
    : QObject(parent), m_articles(std::move(articles))
{
}

void HelpWorkspaceModel::open(HelpNavigationState::Location location)
{
    if (!m_hasVisited) {
        m_hasVisited = true;
        Q_EMIT flagsChanged();
    }
    m_navigation.open(std::move(location));
    Q_EMIT navigationChanged();
    // refresh() reads the navigation state, so it has to follow the change.
    refresh();
}

void HelpWorkspaceModel::setQuery(const QString &query)
{
    m_navigation.setQuery(query);
    Q_EMIT navigationChanged();
    refresh();
}

void HelpWorkspaceModel::moveHighlight(std::int64_t delta)
{
    const auto n = std::int64_t(m_results.size());
    // Also keeps the remainder below from dividing by zero.
    if (n == 0)
        return;
    // The remainder of a negative number is negative in C++, hence the added n: from 0 by -1 with
    // 3 results gives (-1 + 3) % 3 = 2.
    m_navigation.setHighlighted(((m_navigation.highlighted() + delta) % n + n) % n);
    Q_EMIT navigationChanged();
}

void HelpWorkspaceModel::goBack()
{
    m_navigation.goBack();
    Q_EMIT navigationChanged();
    refresh();
}

void HelpWorkspaceModel::goForward()
{
    m_navigation.goForward();
    Q_EMIT navigationChanged();
    refresh();
}

void HelpWorkspaceModel::refresh()
{
    const bool back = m_navigation.canGoBack();
    const bool forward = m_navigation.canGoForward();
    if (back != m_canGoBack || forward != m_canGoForward) {
        m_canGoBack = back;
        m_canGoForward = forward;
        Q_EMIT flagsChanged();
    }
    const QString query = m_navigation.query();
    // A blank query clears the results without a search.
    auto results = query.trimmed().isEmpty() ? std::vector<HelpSearchResult>{}
                                             : HelpSearch::search(query, m_articles, kResultLimit);
    if (results != m_results) {
        m_results = std::move(results);
        Q_EMIT resultsChanged();
    }
}

void HelpWorkspaceModel::setSearchFocusRequest(std::int64_t value)
{
    // Repeating the current value sends no signal, so a new request needs a different number.
    if (value == m_searchFocusRequest)
        return;
    m_searchFocusRequest = value;
    Q_EMIT searchFocusRequested();
}

} // namespace ostrel

#include "moc_HelpWorkspaceModel.cpp"
