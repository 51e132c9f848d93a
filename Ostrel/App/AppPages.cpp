/*
 * Keeps a stack of pages keyed by id and brings it in line with a wanted list and selection.
 * apply() drops pages that left the list, moves focus out of the page being hidden, builds the
 * selected page if it does not exist yet, and then shows it. Pages are thus made on first
 * selection and kept while they stay listed.
 */
#include "Ostrel/App/AppPages.h"

#include <QtWidgets/QApplication>

#include <set>

namespace ostrel::app {

void AppPages::apply(const QString &selection, const std::vector<AppSections::Section> &pages)
{
    std::set<QString> ids;
    for (const auto &p : pages)
        ids.insert(p.id);
    // An inconsistent request changes nothing. Two pages with the same id give one entry in the
    // set against a list size of 2, so the whole call is ignored.
    if (pages.empty() || ids.size() != pages.size() || !ids.count(selection))
        return;
    for (auto it = m_pages.begin(); it != m_pages.end();) {
        if (!ids.count(it->first)) {
            if (it->second) {
                removeWidget(it->second);
                // Removing a widget from the stack does not delete it; deletion waits for the
                // event loop in case the page's own code is still running.
                it->second->deleteLater();
            }
            it = m_pages.erase(it);
        } else {
            ++it;
        }
    }
    if (selection != m_selected && !m_selected.isEmpty()) {
        // Focus does not stay in a page that is being hidden.
        if (QWidget *old = page(m_selected); old && old->isAncestorOf(QApplication::focusWidget()))
            window()->setFocus(Qt::OtherFocusReason);
    }
    if (!page(selection)) {
        for (const auto &p : pages)
            if (p.id == selection) {
                QWidget *w = p.make ? p.make() : new QWidget;
                addWidget(w);
                m_pages[selection] = w;
            }
    }
    m_selected = selection;
    setCurrentWidget(page(selection));
}

QWidget *AppPages::page(const QString &id) const
{
    const auto it = m_pages.find(id);
    // Also null when the page was destroyed elsewhere, which makes apply() build it again.
    return it == m_pages.end() ? nullptr : it->second.data();
}

AppSections::Configuration appNavigation(bool sidebarCollapsed, std::function<QWidget *()> sidebar,
                                         std::function<QWidget *()> detail)
{
    AppSections::Configuration c;
    // The one section must carry the same id as the selection, as apply() ignores a selection that
    // is not listed.
    c.selection = QStringLiteral("0");
    c.sections = {{QStringLiteral("0"), std::move(detail)}};
    c.inspectorPresented = false;
    c.minimumContentWidth = 360;
    AppSections::Sidebar s;
    s.presented = !sidebarCollapsed;
    s.make = std::move(sidebar);
    s.minimumWidth = 220;
    s.maximumWidth = 500;
    s.preferredWidth = 260;
    c.sidebar = s;
    return c;
}

} // namespace ostrel::app
