#pragma once

// The controls sidebars share: the header with its title, optional back button and trailing
// controls; the small group label; and the tab bar over a sidebar's views.

#include "Ostrel/Design/ButtonStyles.h"
#include "Ostrel/Shell/AppSegmentedControl.h"

#include <QtCore/QMargins>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

class QFontMetrics;
class QLabel;
class QHBoxLayout;

namespace ostrel {

namespace SidebarTitle {
// A header title as shown in `width`: whole when it fits, else cut at its end with an ellipsis.
QString shownText(const QString &title, const QFontMetrics &metrics, int width);
} // namespace SidebarTitle

class StyledButton;

enum class SidebarHeaderRole { app, collection };

// Insets of a header: wider for a page's own title than for a collection inside the sidebar,
// and no bottom gap when a collection's search field follows directly.
QMargins sidebarHeaderPadding(SidebarHeaderRole role, bool searchFollows);

class AppSidebarHeader : public QWidget {
    Q_OBJECT
public:
    AppSidebarHeader(QString title, SidebarHeaderRole role, bool searchFollows, std::function<void()> onBack,
                     QString backHelp, HeaderActionStyle actionStyle, QWidget *parent = nullptr);

    // Controls at the trailing end.
    void addTrailing(QWidget *widget);
    void setTitle(const QString &title);
    QLabel *titleLabel() const { return m_title; }
    StyledButton *backButton() const { return m_back; }

private:
    QLabel *m_title = nullptr;
    StyledButton *m_back = nullptr;
    QHBoxLayout *m_row = nullptr;
};

// The sidebar's views as segments, stretched across the sidebar with 14 points on each side.
class SidebarTabBar : public QWidget {
    Q_OBJECT
public:
    SidebarTabBar(QStringList titles, int selected, QWidget *parent = nullptr);
    AppSegmentedControl *control() const { return m_control; }

Q_SIGNALS:
    void selectionChanged(int index);

private:
    AppSegmentedControl *m_control = nullptr;
};

} // namespace ostrel
