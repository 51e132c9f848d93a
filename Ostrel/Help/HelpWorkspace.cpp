/*
 * Builds the help page's sidebar and article pane and keeps both in step with the model. Whatever
 * the user opens, be it a topic row, a result, the crumb or a link in the article, goes to the
 * model's open(). The model's signals then lead back here: a new current entry unfolds its topic
 * and replaces the article view, and the sidebar picks topics, results or the empty state from the
 * query. The topic rows are built once and restyled afterwards, while the result rows are made
 * again on each render. One event filter serves the search field, the results list and the topic
 * rows.
 */
#include "Ostrel/Help/HelpWorkspace.h"

#include "Ostrel/Design/ActiveDescendant.h"
#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/ContrastForeground.h"
#include "Ostrel/Design/FocusRing.h"

#include "Ostrel/Design/AppDisclosureGroup.h"
#include "Ostrel/Design/AppSurface.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/DesignAccessibility.h"
#include "Ostrel/Design/FocusGuardedList.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/QuietControls.h"
#include "Ostrel/Design/SessionScroll.h"
#include "Ostrel/Design/SplitViewAutosave.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/Typography.h"
#include "OstrelKit/Help/HelpContent.h"
#include "Ostrel/Help/HelpPanel.h"
#include "Ostrel/Help/HelpResultRowDelegate.h"
#include "Ostrel/Design/RowChrome.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/QuietStateView.h"
#include "Ostrel/Shell/SearchFields.h"
#include "Ostrel/Shell/SidebarControls.h"
#include "Ostrel/Shell/SidebarRows.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "OstrelKit/Help/HelpInventory.h"
#include "OstrelKit/Strings/TextLookup.h"

#include <QtGui/QDesktopServices>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtGui/QPainter>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QScrollArea>

#include <utility>

namespace ostrel {

namespace {
// Holds the result's id on its list item, beside the snippet, which has a role of its own at
// Qt::UserRole + 60. The two numbers must stay different or one value would overwrite the other.
constexpr int kArticleIDRole = Qt::UserRole + 1;

// The topic crumb: a plain button, its caption with 8 above and below, all of it clickable, and
// the house's ring while it has the keyboard.
class HelpCrumbButton : public QAbstractButton {
public:
    explicit HelpCrumbButton(QWidget *parent) : QAbstractButton(parent)
    {
        // Focus by Tab as well as by click, whatever focus policy the platform style gives buttons
        // by default.
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
    }
    QSize sizeHint() const override
    {
        // A caption 50 wide in a font 14 high gives 62 by 30: 6 on either side, 8 above and below.
        // minimumSizeHint returns the same, so a layout doesn't squeeze the caption below its full
        // text.
        const QFontMetrics fm(font());
        return {fm.horizontalAdvance(text()) + 2 * kSideInset, fm.height() + 2 * kInset};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setFont(font());
        p.setPen(palette().color(QPalette::ButtonText));
        // The side inset matches the one in sizeHint. The height needs none, as the text is
        // centred in a rectangle that already includes the 8 above and below.
        p.drawText(rect().adjusted(kSideInset, 0, -kSideInset, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text());
        // Drawn 1 inside the widget's edges, since a stroke centred on the edge itself would be
        // half clipped.
        FocusRing::paintIfFocused(p, this, QRectF(rect()).adjusted(1, 1, -1, -1), 4);
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        // Keys that are not taken here still reach QAbstractButton, which handles Space.
        if (!clickOnReturn(*this, event))
            QAbstractButton::keyPressEvent(event);
    }

private:
    static constexpr int kInset = 8;
    // Room for the ring beside the caption.
    static constexpr int kSideInset = 6;
};
} // namespace

// The order matters: the widgets are made first, then the model's signals are connected, and the
// first render comes last because it touches nearly all of them.
HelpWorkspace::HelpWorkspace(HelpWorkspaceModel *model, OnRoute onRoute, OpenURL openURL, QWidget *parent,
                             app::AppNavigation::CollapsedBinding sidebarCollapsed)
    : QWidget(parent), m_model(model), m_onRoute(std::move(onRoute)), m_openURL(std::move(openURL))
{
    setObjectName(QStringLiteral("ostrel.shell.help"));
    // From here on m_openURL can be called, so handleLink doesn't test it.
    if (!m_openURL)
        m_openURL = [](const QUrl &url) { QDesktopServices::openUrl(url); };
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    // Sidebar: title, search field, then the results or the topics.
    m_sidebar = new QWidget(this);
    m_sidebar->setObjectName(QStringLiteral("ostrel.help.sidebar"));
    m_sidebar->setMinimumWidth(app::AppNavigation::kSidebarMinimumWidth);
    m_sidebar->setMaximumWidth(app::AppNavigation::kSidebarMaximumWidth);
    auto *side = new QVBoxLayout(m_sidebar);
    side->setContentsMargins(0, 0, 0, 0);
    side->setSpacing(0);
    const QString helpTitle = Strings::TextLookup::localizedText("Help");
    side->addWidget(new AppSidebarHeader(helpTitle, SidebarHeaderRole::app, true, {}, QString(),
                                         HeaderActionStyle::subtleSolid, m_sidebar));
    auto *searchBox = new SidebarSearchField(Strings::TextLookup::localizedText("Search help"), QMargins(14, 10, 14, 4),
                                             [this] { openHighlightedResult(); }, m_sidebar);
    m_search = searchBox->field();
    m_search->setObjectName(QStringLiteral("ostrel.help.search"));
    m_search->input()->installEventFilter(this);
    connect(m_search, &AppSearchField::textChanged, this, [this](const QString &text) {
        // Two guards against a loop: m_rendering is up while renderSidebar writes the model's
        // query into the field, and a text equal to the query is not sent back.
        if (!m_rendering && m_model && text != m_model->query())
            m_model->setQuery(text);
    });
    side->addWidget(searchBox);

    m_sidebarContent = new QStackedWidget(m_sidebar);
    // The topics, each unfolding into its overview and its articles, scroll as one list.
    m_topics = new QScrollArea(m_sidebarContent);
    m_topics->setObjectName(QStringLiteral("ostrel.help.topics"));
    // The topics and the results read as the sidebar's heading.
    m_topics->setAccessibleName(helpTitle);
    m_topics->setFrameShape(QFrame::NoFrame);
    m_topics->setWidgetResizable(true);
    m_topics->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_topics->setFocusPolicy(Qt::NoFocus);
    m_topics->viewport()->setAutoFillBackground(false);
    // The rows install this object as their event filter, and the filter reads m_search and, on a
    // focus change, m_topics. Both have to be set before this call.
    buildTopics();
    // The field keeps the keyboard while it fills and highlights the results: a row they make
    // current is not the focus (a screen reader would leave the field). Read through the house's
    // list interface, which says the field controls it, so a screen reader can go back to it.
    m_results = new FocusGuardedList<QListWidget>(m_sidebarContent);
    DesignAccessibility::setControlledBy(m_results, m_search->input());
    m_results->setObjectName(QStringLiteral("ostrel.help.results"));
    m_results->setAccessibleName(helpTitle);
    m_results->setFrameShape(QFrame::NoFrame);
    m_results->setItemDelegate(new HelpResultRowDelegate(m_results));
    m_results->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Rows are measured at the list's width: a new width measures them again.
    m_results->setResizeMode(QListView::Adjust);
    // Row heights differ with the title and with a snippet of at most two lines, so the view must
    // ask the delegate for each row rather than reuse the first row's height.
    m_results->setUniformItemSizes(false);
    m_results->setMouseTracking(true);
    m_results->viewport()->setAttribute(Qt::WA_Hover);
    m_results->viewport()->setAutoFillBackground(false);
    // Qt tells assistive technology what a text field controls from the receivers of its text
    // changes: the results list is one.
    connect(m_search->input(), &QLineEdit::textChanged, m_results, [this] {
        if (QListWidgetItem *current = m_results->currentItem())
            m_results->scrollToItem(current);
    });
    connect(m_results, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { openResultRow(m_results->row(item)); });
    // Tab reaches the list: its current row opens from the keyboard as a click opens it.
    m_results->installEventFilter(this);
    m_empty = new QuietStateView({Strings::TextLookup::localizedText("No help articles match"),
                                  Strings::TextLookup::localizedText("Try another word, or browse the topics below.")},
                                 QStringLiteral("magnifyingglass"), QuietStateView::Placement::compact, false,
                                 m_sidebarContent);
    auto *browse = new QuietActionButton(Strings::TextLookup::localizedText("Browse help"), std::nullopt,
                                         ActionTone::neutral, m_empty);
    browse->setObjectName(QStringLiteral("ostrel.help.browse"));
    connect(browse, &QAbstractButton::clicked, this, [this] {
        // An empty query makes isSearching() false, so the next renderSidebar puts the topics back
        // in place of this message.
        if (m_model)
            m_model->setQuery(QString());
    });
    m_empty->addAction(browse);
    m_sidebarContent->addWidget(m_topics);
    // The page is made afresh on every showing; the topic list comes back where the user left it.
    m_topicsScroll = new SessionScrollMarker(m_topics, SessionScrollMemory::shared());
    m_sidebarContent->addWidget(m_results);
    m_sidebarContent->addWidget(m_empty);
    side->addWidget(m_sidebarContent, 1);

    // Article pane: the crumb bar, then the article.
    m_pane = new QWidget(this);
    m_pane->setObjectName(QStringLiteral("ostrel.help.pane"));
    m_paneLayout = new QVBoxLayout(m_pane);
    m_paneLayout->setContentsMargins(0, 0, 0, 0);
    m_paneLayout->setSpacing(0);
    auto *bar = new QWidget(m_pane);
    bar->setObjectName(QStringLiteral("ostrel.help.navigation"));
    bar->setFixedHeight(52);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(40, 0, 40, 0);
    row->setSpacing(8);
    m_crumb = new HelpCrumbButton(bar);
    m_crumb->setObjectName(QStringLiteral("ostrel.help.crumb"));
    connect(m_crumb, &QAbstractButton::clicked, this, &HelpWorkspace::openTopicOverview);
    auto *chevron = m_chevron = new QLabel(bar);
    DesignAccessibility::setDecorative(chevron);
    m_title = new QLabel(bar);
    m_title->setObjectName(QStringLiteral("ostrel.help.title"));
    row->addWidget(m_crumb);
    row->addWidget(chevron);
    row->addWidget(m_title);
    row->addStretch(1);
    m_paneLayout->addWidget(bar);
    // Stays the last item of the pane. renderPane inserts the article before it with a far larger
    // stretch; with no article, this one takes the free height and keeps the bar at the top.
    m_paneLayout->addStretch(1);
    styleNavigation();
    // The crumb's and title's palettes and the chevron's pixmap hold fixed colours, so a change of
    // appearance has to set them again.
    connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, this, &HelpWorkspace::styleNavigation);

    m_navigation = new app::AppNavigation(std::move(sidebarCollapsed), m_sidebar, m_pane, this);
    outer->addWidget(m_navigation);
    (new SplitViewAutosave(m_sidebar, UserDefaults::standard()))->apply(QStringLiteral("help-workspace"));
    // The sidebar stands on the sidebar surface (as the divider beside it does), the article on
    // the content one.
    AppSurface::apply(m_sidebar, AppSurfaceRole::sidebar)->setIdentity(std::optional<AppColorIdentity>());
    AppSurface::apply(m_pane, AppSurfaceRole::content)->setIdentity(std::optional<AppColorIdentity>());

    if (m_model) {
        connect(m_model, &HelpWorkspaceModel::navigationChanged, this, [this] {
            // The entry's id is compared, not its article, so opening the same article again as a
            // new entry still renders the pane. A change that keeps the entry, such as a moved
            // highlight, redraws the sidebar alone and leaves the article view as it is.
            if (m_model && m_shownEntry != m_model->navigation().current().id)
                followCurrentEntry();
            renderSidebar();
        });
        connect(m_model, &HelpWorkspaceModel::resultsChanged, this, &HelpWorkspace::renderSidebar);
        connect(m_model, &HelpWorkspaceModel::searchFocusRequested, this, [this] { m_search->focusInput(); });
    }
    // The signals cover later changes only, so the first state is rendered by hand. This call
    // comes before renderSidebar because it adds the current topic to m_expandedTopics, which
    // renderTopics reads.
    followCurrentEntry();
    renderSidebar();
    // Given last, when the topics are already folded and unfolded as they will be shown, since
    // that decides how long the list is.
    m_topicsScroll->update(SessionScrollContext{QStringLiteral("help:workspace:topics"), true, true, QPointF(0, 0)});
}

HelpWorkspace::~HelpWorkspace()
{
    // The scroll area still exists here: Qt deletes child widgets in the base class's destructor,
    // after this body.
    m_topicsScroll->save();
}

void HelpWorkspace::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // exchange returns the old value, so the first showing gets false and goes on, and later
    // showings return here without moving the keyboard.
    if (std::exchange(m_shownBefore, true))
        return;
    // The keyboard left in the section just hidden comes here; on the window's other controls it
    // stays. Placed before the section stack hands it over, so that only this place is heard.
    QWidget *focused = QApplication::focusWidget();
    // A focus widget inside a hidden section still counts as the focus widget but is not visible,
    // which is the one case handled below. With no focus widget at all, nothing is moved.
    if (!focused || focused->isVisible())
        return;
    if (QWidget *entry = entryFocus())
        entry->setFocus(Qt::OtherFocusReason);
}

// Follows the page the stack shows now, so it depends on renderSidebar having run. It may return
// null, which the caller tests.
QWidget *HelpWorkspace::entryFocus() const
{
    QWidget *shown = m_sidebarContent->currentWidget();
    if (shown == m_results)
        return m_results;
    // placeTopicTabStop leaves one stop with Qt::StrongFocus and the others with Qt::ClickFocus.
    // StrongFocus contains the TabFocus bit (1) and ClickFocus (2) doesn't, so the test finds the
    // list's single Tab stop.
    if (shown == m_topics)
        for (QWidget *stop : topicStops())
            if (stop->focusPolicy() & Qt::TabFocus)
                return stop;
    if (shown == m_empty)
        return m_empty->findChild<QAbstractButton *>(QStringLiteral("ostrel.help.browse"));
    return nullptr;
}

void HelpWorkspace::hideEvent(QHideEvent *event)
{
    // Saved on hiding as well as on destruction, so the position is kept even if the page stays
    // alive while hidden.
    m_topicsScroll->save();
    QWidget::hideEvent(event);
}

QString HelpWorkspace::currentArticleID() const
{
    // Without a model, or at a location that is not an article, the getting-started article stands
    // in, so callers always have an id to look up.
    if (!m_model)
        return QStringLiteral("getting-started");
    const auto &location = m_model->navigation().current().location;
    return location.kind == HelpNavigationState::Location::Kind::article ? location.id : QStringLiteral("getting-started");
}

QString HelpWorkspace::currentTopicID() const
{
    return HelpInventory::topic(currentArticleID());
}

bool HelpWorkspace::isSearching() const
{
    // Trimmed, so a query of spaces alone still shows the topics and not the empty state.
    return m_model && !m_model->query().trimmed().isEmpty();
}

void HelpWorkspace::setTopicExpanded(const QString &topic, bool expanded)
{
    if (expanded)
        m_expandedTopics.insert(topic);
    else
        m_expandedTopics.remove(topic);
    // The set is the record of what is unfolded; the groups take their state from it in
    // renderTopics.
    renderTopics();
}

void HelpWorkspace::openTopicOverview()
{
    if (m_model)
        m_model->open(HelpNavigationState::Location::article(currentTopicID()));
}

void HelpWorkspace::handleLink(const QString &target)
{
    // The current article is passed along with the target, so a link can be resolved in relation
    // to the page it stands on. A target that resolves to nothing is ignored.
    const auto action = HelpLinkAction::resolve(target, currentArticleID());
    if (!action || !m_model)
        return;
    switch (action->kind) {
    case HelpLinkAction::Kind::article:
        m_model->open(HelpNavigationState::Location::article(action->article, action->anchor));
        return;
    case HelpLinkAction::Kind::route:
        // A route leaves the help page, so it goes to the callback given at construction; without
        // one the link does nothing.
        if (action->route && m_onRoute)
            m_onRoute(*action->route);
        return;
    case HelpLinkAction::Kind::external:
        m_openURL(action->url);
        return;
    }
}

void HelpWorkspace::openResultRow(int row)
{
    // The row is also the index into the model's results, because renderResults adds the items in
    // that order. A list without a current row passes -1, which stops here.
    if (m_model && row >= 0 && row < int(m_model->results().size())) {
        // A copy, so the id and anchor handed to open() don't refer to the model's own list while
        // open() changes the model.
        const HelpSearchResult result = m_model->results()[std::size_t(row)];
        m_model->open(HelpNavigationState::Location::article(result.articleID, result.anchor));
    }
}

void HelpWorkspace::openHighlightedResult()
{
    if (!m_model)
        return;
    const auto h = m_model->navigation().highlighted();
    // Compared as signed 64-bit values: a negative highlight would turn into a huge index if it
    // were converted to std::size_t first.
    if (h < 0 || h >= std::int64_t(m_model->results().size()))
        return;
    const HelpSearchResult result = m_model->results()[std::size_t(h)];
    m_model->open(HelpNavigationState::Location::article(result.articleID, result.anchor));
}

bool HelpWorkspace::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn && watched != m_search->input()) {
        // The last focused topic row becomes the list's Tab stop, so that tabbing away and back
        // returns to it. The event itself is passed on.
        if (auto *w = qobject_cast<QWidget *>(watched); w && m_topics->isAncestorOf(w)) {
            m_topicTabStop = w;
            placeTopicTabStop();
        }
    }
    if (event->type() == QEvent::KeyPress && watched != m_search->input()) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Down || key->key() == Qt::Key_Up) && key->modifiers() == Qt::NoModifier) {
            // The results list is not among these stops, so its own Up and Down pass through to
            // QListWidget.
            const std::vector<QWidget *> stops = topicStops();
            const auto at = std::find(stops.begin(), stops.end(), watched);
            if (at != stops.end()) {
                // With five stops, Down on the last gives 5, which is out of range: the focus
                // stays where it is. The key is consumed all the same, so it doesn't go on to
                // scroll the list.
                const auto index = std::distance(stops.begin(), at) + (key->key() == Qt::Key_Down ? 1 : -1);
                if (index >= 0 && index < std::ssize(stops)) {
                    stops[std::size_t(index)]->setFocus(Qt::OtherFocusReason);
                    m_topics->ensureWidgetVisible(stops[std::size_t(index)], 0, 0);
                }
                return true;
            }
        }
    }
    if (watched == m_results && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Enter on the numeric keypad carries the keypad modifier, which would otherwise fail the
        // test for no modifiers.
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        if (mods == Qt::NoModifier && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Space)) {
            openResultRow(m_results->currentRow());
            return true;
        }
    }
    if (watched == m_search->input() && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // The field never gets these two, also when nothing is searched.
        if (key == Qt::Key_Down || key == Qt::Key_Up) {
            // The highlight belongs to the model; the list's current row follows when the results
            // are rendered again.
            moveHighlight(key == Qt::Key_Down ? 1 : -1);
            // Heard as the field's active descendant; the keyboard stays in the field.
            if (m_sidebarContent->currentWidget() == m_results)
                announceActiveDescendant(m_results);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void HelpWorkspace::followCurrentEntry()
{
    if (!m_model)
        return;
    const auto &entry = m_model->navigation().current();
    // Recorded before the pane is rendered; the navigationChanged handler compares it to tell a
    // new entry from a change within the same one.
    m_shownEntry = entry.id;
    // Another entry: the topics' Tab stop goes to its article, unless the keyboard is in the list.
    if (m_topicTabStop && !m_topicTabStop->hasFocus())
        m_topicTabStop = nullptr;
    // Only adds: topics the user unfolded earlier stay open when the article changes.
    m_expandedTopics.insert(currentTopicID());
    // Set before renderPane, which hands it to the new article view. An entry without an anchor
    // clears the one left by the entry before.
    m_pendingAnchor = entry.location.kind == HelpNavigationState::Location::Kind::article ? entry.location.anchor
                                                                                          : std::nullopt;
    renderPane();
}

void HelpWorkspace::renderSidebar()
{
    if (!m_model)
        return;
    // Up just while the field is written, so that its textChanged is not taken for typing.
    // renderTopics raises and lowers the same flag itself, so it has to be down again before that
    // call.
    m_rendering = true;
    if (m_search->text() != m_model->query())
        m_search->setText(m_model->query());
    m_rendering = false;
    if (!isSearching()) {
        renderTopics();
        // The page is filled before it is brought to the front, as with the results below.
        m_sidebarContent->setCurrentWidget(m_topics);
    } else if (m_model->results().empty()) {
        m_sidebarContent->setCurrentWidget(m_empty);
    } else {
        renderResults();
        m_sidebarContent->setCurrentWidget(m_results);
    }
}

void HelpWorkspace::renderResults()
{
    // Deletes the old items, which the list owns. Row n must stay result n of the model, as
    // openResultRow relies on it.
    m_results->clear();
    const auto highlighted = m_model->navigation().highlighted();
    int row = 0;
    for (const HelpSearchResult &result : m_model->results()) {
        auto *item = new QListWidgetItem(result.articleTitle, m_results);
        item->setData(HelpResultRowDelegate::snippetRole, result.snippet);
        // Read by its title, then the text it matched.
        item->setData(Qt::AccessibleDescriptionRole, result.snippet);
        item->setData(kArticleIDRole, result.id());
        // Has an effect because the item was put in the list when it was made; an item outside a
        // list can't be selected.
        item->setSelected(row == highlighted);
        ++row;
    }
    // A highlight out of range leaves the list without a current row.
    if (highlighted >= 0 && highlighted < m_results->count())
        m_results->setCurrentRow(int(highlighted));
}

// Runs once, from the constructor. The rows it records in m_topicRows are later folded, selected
// and restyled in place, so the keyboard focus on them survives a render.
void HelpWorkspace::buildTopics()
{
    auto *list = new QWidget(m_topics);
    list->setObjectName(QStringLiteral("ostrel.help.topicRows"));
    DesignAccessibility::setRovingTabGroup(list);
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 8);
    rows->setSpacing(0);
    const auto &byTopic = HelpInventory::articlesByTopic();
    for (const HelpArticle &topic : HelpContent::topics()) {
        TopicRows entry;
        entry.id = topic.id;
        auto *articles = new QWidget;
        auto *articleRows = new QVBoxLayout(articles);
        articleRows->setContentsMargins(0, 0, 0, 0);
        articleRows->setSpacing(0);
        // Captures by reference and is used only within this turn of the loop. The tap handler
        // inside outlives it and therefore takes its own copy of the id.
        const auto addArticle = [&](const QString &id, const QString &title) {
            auto *card = new RowPillWidget(RowPillWidget::Kind::listCard, articles);
            card->setObjectName(QStringLiteral("ostrel.help.article.") + id);
            card->setCompact(true);
            card->setAccessibleName(title);
            auto *inside = new QVBoxLayout(card);
            auto *text = new QLabel(title, card);
            text->setTextFormat(Qt::PlainText);
            text->setWordWrap(true);
            text->setContentsMargins(36, 0, 0, 0);
            inside->addWidget(text);
            card->setOnTap([this, id] {
                if (m_model)
                    m_model->open(HelpNavigationState::Location::article(id));
            });
            articleRows->addWidget(card);
            // The order of these entries is the order of the rows on screen, which topicStops
            // hands to the arrow keys.
            entry.articles.push_back({id, card, text});
        };
        // The topic's own article first, by a literal name; then each article that loads.
        addArticle(topic.id, QStringLiteral("Overview"));
        // value() gives an empty list for a topic without articles, which then has its overview
        // row alone.
        for (const QString &id : byTopic.value(topic.id))
            if (const auto article = HelpContent::article(id))
                addArticle(id, article->title);
        auto *group = new AppDisclosureGroup(topic.title, articles, DisclosureHoverTreatment::selection, 6, list);
        group->setObjectName(QStringLiteral("ostrel.help.topic.") + topic.id);
        SidebarIconRow::Spec label;
        label.icon = HelpContent::symbol(topic.id);
        label.title = topic.title;
        label.organizer = true;
        auto *icon = new SidebarIconRow(label, nullptr);
        icon->setMinimumHeight(28);
        group->setCustomLabel(icon);
        // When renderTopics causes the change, this writes back the state just read from the same
        // set and so alters nothing.
        connect(group, &AppDisclosureGroup::expandedChanged, this, [this, id = topic.id](bool expanded) {
            if (expanded)
                m_expandedTopics.insert(id);
            else
                m_expandedTopics.remove(id);
        });
        entry.group = group;
        entry.label = icon;
        // The topic's header stands 12 in from the sidebar's edges; its articles span the list.
        group->setHeaderMargins(QMargins(12, 0, 12, 0));
        rows->addWidget(group);
        // The entry is moved from here and must not be read again in this turn.
        m_topicRows.push_back(std::move(entry));
    }
    rows->addStretch(1);
    m_topics->setWidget(list);
    // setWidget turns the background filling on; the sidebar's surface shows through.
    list->setAutoFillBackground(false);
    // Up and Down walk the topics and the articles shown, as in a list.
    for (const TopicRows &entry : m_topicRows) {
        // Headers and cards both need the filter, for the arrow keys and for remembering the last
        // focused row.
        entry.group->header()->installEventFilter(this);
        // Folding or unfolding changes which rows are stops, so the Tab stop is chosen again.
        connect(entry.group, &AppDisclosureGroup::expandedChanged, this, &HelpWorkspace::placeTopicTabStop);
        for (const TopicArticleRow &row : entry.articles)
            row.card->installEventFilter(this);
    }
}

void HelpWorkspace::placeTopicTabStop()
{
    // The list is one Tab stop, as a list is: the row the keyboard was last on, else the current
    // article's, else the current topic's; the arrows reach the others.
    const std::vector<QWidget *> stops = topicStops();
    // A remembered row fails this test when its topic has been folded since, even though the
    // widget still exists.
    const auto shown = [&](QWidget *w) { return w && std::find(stops.begin(), stops.end(), w) != stops.end(); };
    QWidget *stop = m_topicTabStop;
    // Say the current article's topic is folded: articleRow returns null, and the stop falls to
    // that topic's header, which is always among the stops. The first stop is taken if the current
    // topic has no group.
    if (!shown(stop))
        stop = articleRow(currentArticleID());
    if (!shown(stop))
        if (AppDisclosureGroup *group = topicGroup(currentTopicID()))
            stop = group->header();
    if (!shown(stop) && !stops.empty())
        stop = stops.front();
    // The other rows can still be clicked and still take focus from the arrow keys, because
    // setFocus works without the Tab bit.
    for (QWidget *w : stops)
        w->setFocusPolicy(w == stop ? Qt::StrongFocus : Qt::ClickFocus);
    // The rows a folded topic hides keep out of the chain too.
    for (const TopicRows &entry : m_topicRows)
        if (!entry.group->expanded())
            for (const TopicArticleRow &row : entry.articles)
                row.card->setFocusPolicy(Qt::ClickFocus);
}

std::vector<QWidget *> HelpWorkspace::topicStops() const
{
    // With three topics, the second unfolded to an overview and two articles, there are six stops:
    // three headers and three cards. The order is from top to bottom.
    std::vector<QWidget *> stops;
    for (const TopicRows &entry : m_topicRows) {
        stops.push_back(entry.group->header());
        if (entry.group->expanded())
            for (const TopicArticleRow &row : entry.articles)
                stops.push_back(row.card);
    }
    return stops;
}

QWidget *HelpWorkspace::articleRow(const QString &articleID) const
{
    // A folded topic's rows are passed over, which lets placeTopicTabStop fall back to the header.
    for (const TopicRows &entry : m_topicRows)
        for (const TopicArticleRow &row : entry.articles)
            if (row.id == articleID && entry.group->expanded())
                return row.card;
    return nullptr;
}

void HelpWorkspace::renderTopics()
{
    m_rendering = true;
    const QString currentArticle = currentArticleID();
    const QString currentTopic = currentTopicID();
    const Appearance appearance = AppearanceMonitor::shared().current();
    for (const TopicRows &entry : m_topicRows) {
        entry.group->setExpanded(m_expandedTopics.contains(entry.id));
        // The header is marked for the topic that contains the article, so the place stays visible
        // when the topic is folded.
        entry.label->setSelected(entry.id == currentTopic);
        for (const TopicArticleRow &row : entry.articles) {
            const bool current = row.id == currentArticle;
            row.card->setSelected(current);
            row.title->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::body, current ? QFont::DemiBold : QFont::Normal)));
            QColor ink = SystemColors::color(SystemColor::label, appearance);
            // The current row stands out by full ink as well as by weight; the others have 85
            // percent of it.
            ink.setAlphaF(current ? 1.0f : 0.85f);
            QPalette p = row.title->palette();
            p.setColor(QPalette::WindowText, ink);
            row.title->setPalette(p);
        }
    }
    // Placed after the loop, when all the groups have their final state. A choice made while they
    // were still changing could rest on a row that is then folded.
    placeTopicTabStop();
    m_rendering = false;
}

void HelpWorkspace::styleNavigation()
{
    // Caption-sized crumbs in the muted foreground of the current appearance.
    const QFont caption = Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Normal));
    const QColor muted = ContrastForeground::color(this, false);
    // The casts give the list one element type, as a button and a label pointer would not deduce
    // to one. Both colour roles are set because the label draws with WindowText and the crumb's
    // paintEvent reads ButtonText.
    for (QWidget *w : {static_cast<QWidget *>(m_crumb), static_cast<QWidget *>(m_title)}) {
        w->setFont(caption);
        QPalette p = w->palette();
        p.setColor(QPalette::WindowText, muted);
        p.setColor(QPalette::ButtonText, muted);
        w->setPalette(p);
    }
    m_title->setWordWrap(false);
    // Drawn for this widget's pixel ratio, so that it is sharp on a dense screen.
    m_chevron->setPixmap(Icons::pixmap(QStringLiteral("chevron.forward"), 10, muted, false, devicePixelRatioF()));
}

void HelpWorkspace::renderPane()
{
    const QString articleID = currentArticleID();
    const QString topicID = currentTopicID();
    const auto topicArticle = HelpContent::article(topicID);
    m_crumb->setText(topicArticle ? topicArticle->title : Strings::TextLookup::localizedText("Help"));
    const auto article = HelpContent::article(articleID);
    // Equal ids mean the topic's own article. An article that doesn't load leaves the title empty.
    m_title->setText(topicID == articleID ? QStringLiteral("Overview") : article ? article->title : QString());
    // Every entry gets a view of its own, also one for the article already shown.
    if (m_article) {
        // The call may come from a link clicked in this very view, through handleLink and the
        // model's signal. Deleting it at once would destroy it while its handler is still running,
        // so it is hidden now and deleted later from the event loop.
        m_article->hide();
        m_article->deleteLater();
        // takeAt hands over the layout item, which the caller must delete; that doesn't delete the
        // widget. The index has to be looked up before the pointer is cleared.
        delete m_paneLayout->takeAt(m_paneLayout->indexOf(m_article));
        m_article = nullptr;
    }
    if (article) {
        // The view's own column centres the article and scrolls it.
        m_article = new HelpArticleView(*article, m_pendingAnchor, [this](const QString &target) { handleLink(target); },
                                        m_pane);
        // Index 1 lies between the bar and the closing stretch. With factors of 1000 and 1, the
        // article gets practically all the height left under the bar.
        m_paneLayout->insertWidget(1, m_article, 1000);
    }
}

} // namespace ostrel

#include "moc_HelpWorkspace.cpp"
