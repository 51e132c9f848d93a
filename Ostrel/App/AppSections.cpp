#include "Ostrel/App/AppSections.h"

#include "Ostrel/App/PaneSplitter.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/SectionFocusRestoring.h"

#include "OstrelKit/Base/UserDefaults.h"

#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QStackedWidget>

namespace ostrel::app {

namespace {
QWidget *makeHost(QWidget *parent)
{
    auto *host = new QWidget(parent);
    auto *layout = new QHBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    return host;
}

void put(QWidget *host, QWidget *child)
{
    if (child && child->parentWidget() != host)
        host->layout()->addWidget(child);
}

bool inside(const QWidget *w, const QWidget *container) { return w && container && (w == container || container->isAncestorOf(w)); }

// The nearest widget from `w` up to `section` that keeps a focus of its own inside.
SectionFocusRestoring *focusRestoring(QWidget *w, const QWidget *section)
{
    for (; w && w != section; w = w->parentWidget())
        if (auto *restoring = dynamic_cast<SectionFocusRestoring *>(w))
            return restoring;
    return nullptr;
}

// Inactive below `host` when false; the value around it otherwise.
void setActive(QWidget *host, bool active)
{
    if (!host)
        return;
    if (active)
        Environment::clear(host, Environment::appActive);
    else if (host->property(Environment::appActive) != QVariant(false))
        Environment::set(host, Environment::appActive, false);
}
} // namespace

AppSections::AppSections(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // A wide grab band with a thin drawn line; no band where a divider cannot resize anything.
    m_splitter = new PaneSplitter(this);
    m_splitter->setChildrenCollapsible(false);
    m_sidebarHost = makeHost(m_splitter);
    m_content = new QStackedWidget(m_splitter);
    m_inspectorHost = makeHost(m_splitter);
    m_splitter->addWidget(m_sidebarHost);
    m_splitter->addWidget(m_content);
    m_splitter->addWidget(m_inspectorHost);
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setStretchFactor(2, 0);
    m_splitter->setCollapsible(0, true);
    m_splitter->setCollapsible(1, false);
    m_sidebarHost->hide();
    m_inspectorHost->hide();
    layout->addWidget(m_splitter);
    connect(m_splitter, &QSplitter::splitterMoved, this, [this] { userMovedSplitter(); });
}

QString AppSections::autosaveKey(const QString &name) { return QStringLiteral("ostrel-split-") + name; }

QWidget *AppSections::sectionWidget(const QString &id) const
{
    const auto it = m_hosts.find(id);
    return it == m_hosts.end() ? nullptr : it->second.data();
}

QWidget *AppSections::currentWidget() const { return m_content->currentWidget(); }

bool AppSections::sidebarShown() const { return m_hasSidebar && !m_sidebarHost->isHidden(); }
bool AppSections::inspectorShown() const { return !m_inspectorHost->isHidden(); }

void AppSections::apply(const Configuration &c)
{
    const bool wasUpdating = m_updating;
    m_updating = true;
    const QString previous = m_selected;

    // Widths of the section being left, to come back to.
    if (m_preserves && !previous.isEmpty() && previous != c.selection && m_content->width() > 0)
        m_contentWidths[previous] = m_content->width();
    m_preserves = c.preservesContentWidth;

    // Hosts: made on first listing, kept while listed.
    std::map<QString, QPointer<QWidget>> hosts;
    for (const auto &section : c.sections) {
        Q_ASSERT_X(!hosts.count(section.id), "AppSections", "section identifiers must differ");
        auto it = m_hosts.find(section.id);
        if (it != m_hosts.end() && it->second) {
            hosts[section.id] = it->second;
            continue;
        }
        QWidget *widget = section.make ? section.make() : new QWidget;
        m_content->addWidget(widget);
        hosts[section.id] = widget;
    }
    for (auto &[id, widget] : m_hosts)
        if (!hosts.count(id) && widget) {
            m_content->removeWidget(widget);
            widget->deleteLater();
            m_focus.erase(id);
            m_contentWidths.erase(id);
        }
    m_hosts = std::move(hosts);

    if (QWidget *selected = sectionWidget(c.selection)) {
        if (c.selection != previous) {
            QWidget *left = sectionWidget(previous);
            const QWidget *focused = QApplication::focusWidget();
            const bool focusWasInLeft = left && focused && left->isAncestorOf(focused);
            if (!previous.isEmpty()) {
                m_focus.erase(previous);
                rememberFocus(previous);
                // A widget with a focus of its own inside (a web page) is told it was left.
                if (focusWasInLeft)
                    if (SectionFocusRestoring *restoring = focusRestoring(QApplication::focusWidget(), left))
                        restoring->suspendSectionFocus();
            }
            m_content->setCurrentWidget(selected);
            m_selected = c.selection;
            restoreSectionFocus(m_selected, focusWasInLeft);
            Q_EMIT activeSectionChanged(m_selected);
        } else if (m_content->currentWidget() != selected) {
            // The section's widget was made anew under the same identifier.
            m_content->setCurrentWidget(selected);
        }
    }

    m_content->setMinimumWidth(c.minimumContentWidth);
    m_content->setMaximumWidth(c.maximumContentWidth);
    m_content->setVisible(c.contentPresented);

    // Sidebar.
    m_hasSidebar = c.sidebar.has_value();
    if (c.sidebar) {
        if (!m_sidebarWidget && c.sidebar->make)
            m_sidebarWidget = c.sidebar->make();
        put(m_sidebarHost, m_sidebarWidget);
        m_sidebarHost->setMinimumWidth(c.sidebar->minimumWidth);
        m_sidebarHost->setMaximumWidth(c.sidebar->maximumWidth);
        m_sidebarHost->setVisible(c.sidebar->presented);
        m_requestedSidebar = c.sidebar->presented;
    } else {
        m_sidebarHost->hide();
        m_requestedSidebar = false;
    }

    // Inspector, with focus going back where it was when it hides or shows again.
    if (c.inspectorPresented != m_requestedInspector) {
        if (!c.inspectorPresented)
            captureInspectorFocus();
        if (c.inspectorPresented && !m_inspectorWidget && c.inspector)
            m_inspectorWidget = c.inspector();
        put(m_inspectorHost, m_inspectorWidget);
        m_inspectorHost->setVisible(c.inspectorPresented);
        m_requestedInspector = c.inspectorPresented;
        if (c.inspectorPresented)
            QTimer::singleShot(0, this, [this] { restoreInspectorFocus(); });
        else
            QTimer::singleShot(0, this, [this] { restoreFocus(m_selected); });
    }
    markActive();
    m_inspectorHost->setMinimumWidth(c.inspectorMinimumWidth);
    m_inspectorHost->setMaximumWidth(c.inspectorMaximumWidth);
    m_inspectorCanCollapse = c.inspectorCanCollapse;
    m_splitter->setCollapsible(2, c.inspectorCanCollapse);

    // Saved widths: the first appearance of a layout takes the page's preferred widths.
    if (c.autosaveName != m_autosave) {
        m_autosave = c.autosaveName;
        if (m_autosave) {
            const auto saved = UserDefaults::standard().data(autosaveKey(*m_autosave));
            if (saved && m_splitter->restoreState(*saved)) {
            } else if (c.sidebar) {
                m_splitter->setSizes({c.sidebar->preferredWidth, c.preferredContentWidth.value_or(width()), 0});
            }
        }
    }
    if (m_preserves && c.selection != previous) {
        const auto it = m_contentWidths.find(c.selection);
        if (it != m_contentWidths.end()) {
            QList<int> sizes = m_splitter->sizes();
            const int delta = it->second - sizes[1];
            sizes[1] += delta;
            sizes[2] = std::max(0, sizes[2] - delta);
            m_splitter->setSizes(sizes);
        }
    }
    m_updating = wasUpdating;
}

void AppSections::markActive()
{
    for (const auto &[id, host] : m_hosts)
        setActive(host, id == m_selected);
    setActive(m_inspectorHost, m_requestedInspector);
}

void AppSections::rememberFocus(const QString &section)
{
    QWidget *focused = QApplication::focusWidget();
    QWidget *host = sectionWidget(section);
    if (inside(focused, host))
        m_focus[section] = focused;
}

void AppSections::restoreSectionFocus(const QString &section, bool focusWasInLeftSection)
{
    const QPointer<QWidget> target = m_focus.count(section) ? m_focus[section] : nullptr;
    const QPointer<QWidget> shown = sectionWidget(section);
    if (!target || !shown)
        return;
    // The section is laid out and shown first.
    QTimer::singleShot(0, this, [this, shown, target, focusWasInLeftSection] {
        if (!shown || !target || m_content->currentWidget() != shown || target->window() != window() || !target->isVisible())
            return;
        QWidget *focused = QApplication::focusWidget();
        const bool unplaced = !focused || focused == window();
        // Focus that only slid into this section as the other one hid is taken back; focus the
        // person put elsewhere stays.
        if (!unplaced && !(focusWasInLeftSection && shown->isAncestorOf(focused)))
            return;
        target->setFocus(Qt::OtherFocusReason);
        if (!target->hasFocus())
            return;
        if (SectionFocusRestoring *restoring = focusRestoring(target, shown))
            restoring->resumeSectionFocus();
    });
}

void AppSections::restoreFocus(const QString &section)
{
    QPointer<QWidget> target = m_focus.count(section) ? m_focus[section] : nullptr;
    if (!target)
        return;
    QTimer::singleShot(0, this, [this, target, section] {
        // Only when still on that section and in this window; focus the user put elsewhere in
        // the section stays where it is.
        if (!target || m_selected != section || target->window() != window() || !target->isVisible())
            return;
        QWidget *focused = QApplication::focusWidget();
        if (focused && focused != window() && !inside(focused, m_inspectorHost) && inside(focused, sectionWidget(section)))
            return;
        target->setFocus(Qt::OtherFocusReason);
    });
}

void AppSections::captureInspectorFocus()
{
    QWidget *focused = QApplication::focusWidget();
    m_inspectorFocus = inside(focused, m_inspectorHost) ? focused : nullptr;
    rememberFocus(m_selected);
}

void AppSections::restoreInspectorFocus()
{
    if (!m_inspectorFocus || m_inspectorHost->isHidden() || m_inspectorFocus->window() != window())
        return;
    QWidget *focused = QApplication::focusWidget();
    if (focused && focused != m_inspectorFocus && focused != window())
        return;
    m_inspectorFocus->setFocus(Qt::OtherFocusReason);
}

void AppSections::userMovedSplitter()
{
    if (m_updating)
        return;
    // A side pane dragged shut: the page's state follows the user.
    const QList<int> sizes = m_splitter->sizes();
    if (m_hasSidebar && m_requestedSidebar && sizes[0] == 0) {
        m_requestedSidebar = false;
        if (onSidebarPresentedChange)
            onSidebarPresentedChange(false);
    }
    if (m_requestedInspector && sizes[2] == 0) {
        m_requestedInspector = false;
        captureInspectorFocus();
        markActive();
        if (onInspectorPresentedChange)
            onInspectorPresentedChange(false);
    }
    saveLayout();
}

void AppSections::saveLayout()
{
    if (m_autosave)
        UserDefaults::standard().set(autosaveKey(*m_autosave), m_splitter->saveState());
}

} // namespace ostrel::app

#include "moc_AppSections.cpp"
