#pragma once

// The help page shown in place of the section pages while help is open: a sidebar with the
// title, a search field and either the topics with their articles or the search results, and
// the article pane with its topic crumb and the article. Where the user is lives in the model.

#include "OstrelKit/Help/HelpWorkspaceModel.h"
#include "OstrelKit/Help/HelpRoute.h"
#include "Ostrel/Window/AppNavigation.h"

#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QListWidget;
class QAbstractButton;
class QStackedWidget;
class QScrollArea;
class QVBoxLayout;

namespace ostrel {

class AppDisclosureGroup;
class AppSearchField;
class RowPillWidget;
class SidebarIconRow;
class HelpArticleView;
class QuietStateView;
class SessionScrollMarker;

class HelpWorkspace : public QWidget {
    Q_OBJECT
public:
    using OnRoute = std::function<void(const HelpRoute &)>;
    using OpenURL = std::function<void(const QUrl &)>;

    // `sidebarCollapsed` is the shell's flag for the sidebar; none keeps one of the page's own.
    HelpWorkspace(HelpWorkspaceModel *model, OnRoute onRoute, OpenURL openURL = {}, QWidget *parent = nullptr,
                  app::AppNavigation::CollapsedBinding sidebarCollapsed = {});
    ~HelpWorkspace() override;

    HelpWorkspaceModel *model() const { return m_model; }
    QString currentArticleID() const;
    QString currentTopicID() const;
    bool isSearching() const;
    const QSet<QString> &expandedTopics() const { return m_expandedTopics; }
    void setTopicExpanded(const QString &topic, bool expanded);

    void openTopicOverview();
    void handleLink(const QString &target);
    void moveHighlight(std::int64_t delta) { m_model->moveHighlight(delta); }
    void openHighlightedResult();

    AppSearchField *searchField() const { return m_search; }
    QListWidget *resultsList() const { return m_results; }
    QuietStateView *emptyState() const { return m_empty; }
    // The topics' list: each topic a disclosure group whose header is the topic's row, unfolding
    // into its overview's and its articles' rows.
    QScrollArea *topicList() const { return m_topics; }
    AppDisclosureGroup *topicGroup(const QString &topicID) const
    {
        for (const TopicRows &entry : m_topicRows)
            if (entry.id == topicID)
                return entry.group;
        return nullptr;
    }
    // The row of an article (of a topic's overview, by the topic's id) while its topic is unfolded.
    QWidget *articleRow(const QString &articleID) const;
    // What Up and Down walk in the topics' list, top to bottom.
    std::vector<QWidget *> topicStops() const;
    QAbstractButton *crumb() const { return m_crumb; }
    QLabel *titleLabel() const { return m_title; }
    HelpArticleView *articleView() const { return m_article; }
    QWidget *sidebar() const { return m_sidebar; }
    app::AppNavigation *navigation() const { return m_navigation; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void followCurrentEntry();
    void renderSidebar();
    void buildTopics();
    void placeTopicTabStop();
    // Where the keyboard lands when the page is first shown: the sidebar's list, never the search
    // field (that takes it only when asked to).
    QWidget *entryFocus() const;
    void renderTopics();
    void renderResults();
    void openResultRow(int row);
    void renderPane();
    void styleNavigation();

    QPointer<HelpWorkspaceModel> m_model;
    OnRoute m_onRoute;
    OpenURL m_openURL;
    QSet<QString> m_expandedTopics;
    std::optional<QString> m_pendingAnchor;
    std::optional<Uuid> m_shownEntry;
    bool m_rendering = false;
    bool m_shownBefore = false;

    app::AppNavigation *m_navigation = nullptr;
    QWidget *m_sidebar = nullptr;
    AppSearchField *m_search = nullptr;
    QStackedWidget *m_sidebarContent = nullptr;
    QListWidget *m_results = nullptr;
    QuietStateView *m_empty = nullptr;
    struct TopicArticleRow {
        QString id;
        RowPillWidget *card = nullptr;
        QLabel *title = nullptr;
    };
    struct TopicRows {
        QString id;
        AppDisclosureGroup *group = nullptr;
        SidebarIconRow *label = nullptr;
        std::vector<TopicArticleRow> articles;
    };
    QScrollArea *m_topics = nullptr;
    std::vector<TopicRows> m_topicRows;
    QPointer<QWidget> m_topicTabStop;
    SessionScrollMarker *m_topicsScroll = nullptr;
    QWidget *m_pane = nullptr;
    QVBoxLayout *m_paneLayout = nullptr;
    QAbstractButton *m_crumb = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_chevron = nullptr;
    HelpArticleView *m_article = nullptr;
};

} // namespace ostrel
