#pragma once

#include "Ostrel/Window/AppSections.h"
#include "Ostrel/Window/FlagBinding.h"

#include <functional>

namespace ostrel::app {

// The two-pane layout of a page that shows a list or contents on the left and one detail on the
// right: a fixed configuration of AppSections with no inspector and no saved widths of its own.
// Whether the sidebar is collapsed belongs to the page; the person folding the sidebar with the
// divider writes the page's flag. Main thread only.
class AppNavigation : public QWidget {
    Q_OBJECT
public:
    using CollapsedBinding = FlagBinding;
    static constexpr int kSidebarMinimumWidth = 220;
    static constexpr int kSidebarMaximumWidth = 500;
    static constexpr int kSidebarPreferredWidth = 260;
    static constexpr int kDetailMinimumWidth = 360;

    // Without a binding the layout keeps the flag itself (a page shown without a window).
    AppNavigation(CollapsedBinding sidebarCollapsed, QWidget *sidebar, QWidget *detail, QWidget *parent = nullptr);

    // Lays the row out again from the page's flag; the page calls it when it changed the flag.
    void refresh();
    bool sidebarCollapsed() const;
    AppSections *sections() const { return m_sections; }
    QWidget *sidebar() const { return m_sidebar; }
    QWidget *detail() const { return m_detail; }

private:
    CollapsedBinding m_binding;
    bool m_ownFlag = false;
    QWidget *m_sidebar = nullptr;
    QWidget *m_detail = nullptr;
    AppSections *m_sections = nullptr;
};

} // namespace ostrel::app
