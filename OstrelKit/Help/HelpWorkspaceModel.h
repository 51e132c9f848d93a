#pragma once

// The help centre's state while the program runs: the history of places (each with its own
// search text and highlighted result), the current query's results, and the flags the window
// and the help page follow. Made again on every sign-in change, so help starts afresh.

#include "OstrelKit/Help/HelpNavigationState.h"
#include "OstrelKit/Help/HelpSearch.h"

#include <QtCore/QObject>

#include <vector>

namespace ostrel {

class HelpWorkspaceModel : public QObject {
    Q_OBJECT
public:
    static constexpr std::int64_t kResultLimit = 40;

    explicit HelpWorkspaceModel(std::vector<HelpArticle> articles, QObject *parent = nullptr);

    const HelpNavigationState &navigation() const { return m_navigation; }
    const std::vector<HelpArticle> &articles() const { return m_articles; }
    const std::vector<HelpSearchResult> &results() const { return m_results; }
    bool hasVisited() const { return m_hasVisited; }
    bool canGoBack() const { return m_canGoBack; }
    bool canGoForward() const { return m_canGoForward; }
    std::int64_t searchFocusRequest() const { return m_searchFocusRequest; }

    void open(HelpNavigationState::Location location);
    QString query() const { return m_navigation.query(); }
    void setQuery(const QString &query);
    // Moves the current entry's highlight by `delta`, wrapping around the results.
    void moveHighlight(std::int64_t delta);
    void goBack();
    void goForward();
    void refresh();
    void setSearchFocusRequest(std::int64_t value);

Q_SIGNALS:
    void navigationChanged();
    void resultsChanged();
    void flagsChanged();
    void searchFocusRequested();

private:
    HelpNavigationState m_navigation;
    std::vector<HelpArticle> m_articles;
    std::vector<HelpSearchResult> m_results;
    bool m_hasVisited = false;
    bool m_canGoBack = false;
    bool m_canGoForward = false;
    std::int64_t m_searchFocusRequest = 0;
};

} // namespace ostrel
