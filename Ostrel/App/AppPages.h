#pragma once

#include "Ostrel/App/AppSections.h"

#include <QtWidgets/QStackedWidget>

namespace ostrel::app {

// One of several pages in the same place; pages shown before stay alive while hidden, so going
// back shows them as they were. A page is made the first time it is selected and destroyed when
// it leaves the list.
class AppPages : public QStackedWidget {
    Q_OBJECT
public:
    using QStackedWidget::QStackedWidget;

    // `pages` must be non-empty with distinct ids, and `selection` one of them; otherwise
    // nothing changes.
    void apply(const QString &selection, const std::vector<AppSections::Section> &pages);
    QWidget *page(const QString &id) const;
    int madeCount() const { return int(m_pages.size()); }

private:
    std::map<QString, QPointer<QWidget>> m_pages;
    QString m_selected;
};

// The two-pane layout of the archive, settings and help pages: a sidebar the page can collapse
// (220 to 500 points, 260 at first) beside one detail pane at least 360 wide; no inspector and
// no saved widths.
AppSections::Configuration appNavigation(bool sidebarCollapsed, std::function<QWidget *()> sidebar,
                                         std::function<QWidget *()> detail);

} // namespace ostrel::app
