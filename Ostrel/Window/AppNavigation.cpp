#include "Ostrel/Window/AppNavigation.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QSplitter>

namespace ostrel::app {

AppNavigation::AppNavigation(CollapsedBinding sidebarCollapsed, QWidget *sidebar, QWidget *detail, QWidget *parent)
    : QWidget(parent), m_binding(std::move(sidebarCollapsed)), m_sidebar(sidebar), m_detail(detail)
{
    if (!m_binding)
        m_binding = {[this] { return m_ownFlag; }, [this](bool collapsed) { m_ownFlag = collapsed; }};
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_sections = new AppSections(this);
    layout->addWidget(m_sections);
    // The person folding or unfolding the sidebar reaches the page as its flag.
    m_sections->onSidebarPresentedChange = [this](bool presented) {
        if (m_binding.read() != !presented)
            m_binding.write(!presented);
        refresh();
    };
    refresh();
    // A layout's first appearance opens the sidebar at its preferred width; widths a page saves
    // under its own name replace it.
    m_sections->splitter()->setSizes({kSidebarPreferredWidth, QWIDGETSIZE_MAX / 4, 0});
}

bool AppNavigation::sidebarCollapsed() const { return m_binding.read(); }

void AppNavigation::refresh()
{
    AppSections::Configuration c;
    c.selection = QStringLiteral("0");
    c.sections = {{QStringLiteral("0"), [this] { return m_detail; }}};
    c.inspectorPresented = false;
    c.minimumContentWidth = kDetailMinimumWidth;
    c.maximumContentWidth = QWIDGETSIZE_MAX;
    c.contentHoldingPriority = 250;
    c.preservesContentWidth = false;
    c.contentPresented = true;
    c.inspectorMinimumWidth = 380;
    c.inspectorMaximumWidth = 380;
    c.inspectorCanCollapse = true;
    // A content-list sidebar: it holds its width just over the detail's, so the detail grows.
    c.sidebarIsContentList = true;
    AppSections::Sidebar sidebar;
    sidebar.presented = !m_binding.read();
    sidebar.make = [this] { return m_sidebar; };
    sidebar.minimumWidth = kSidebarMinimumWidth;
    sidebar.maximumWidth = kSidebarMaximumWidth;
    sidebar.preferredWidth = kSidebarPreferredWidth;
    c.sidebar = sidebar;
    m_sections->apply(c);
}

} // namespace ostrel::app

#include "moc_AppNavigation.cpp"
