#pragma once

// The settings window's left column: "Settings", then one row per page under the headings
// "App preferences" and "Account". Clicking a row or the arrow keys select a page; a reveal of a
// whole page scrolls its row to the middle and lights it until the reveal ends.

#include "OstrelKit/Settings/SettingsCatalog.h"

#include <QtWidgets/QWidget>

#include <map>
#include <vector>

class QLabel;
class QScrollArea;

namespace ostrel {

class AppSidebarHeader;
class RowPillWidget;

class SettingsSidebar : public QWidget {
    Q_OBJECT
public:
    explicit SettingsSidebar(QWidget *parent = nullptr);

    // The keyboard order: the rows without the headings.
    static const std::vector<SettingsCategory> &keyboardOrder();
    static QString symbol(SettingsCategory category);
    // One arrow step from `selection` (none, or a category without a row, starts at an end).
    static std::optional<SettingsCategory> step(std::optional<SettingsCategory> selection, bool down);

    void setSelection(std::optional<SettingsCategory> selection);
    void setReveal(const std::optional<SettingsRevealRequest> &reveal);
    RowPillWidget *row(SettingsCategory category) const;
    AppSidebarHeader *header() const { return m_header; }

signals:
    void selected(SettingsCategory category);

protected:
    void focusInEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void choose(SettingsCategory category);
    void restyle();

    std::optional<SettingsCategory> m_selection;
    std::optional<QUuid> m_scrolledFor;
    std::map<SettingsCategory, RowPillWidget *> m_rows;
    std::vector<QLabel *> m_headings;
    QScrollArea *m_scroll;
    AppSidebarHeader *m_header = nullptr;
};

} // namespace ostrel
