#pragma once

// The list column's header: the shared sidebar header in its collection role, titled after the
// shown collection, with the sort menu, the filter menu and "Take notes" at its trailing end,
// 8 apart at every width: in a narrow column the title is cut, never the controls.

#include "Ostrel/Shell/SidebarControls.h"

class QHBoxLayout;

namespace ostrel {

class DetailActionButton;
class DetailCommandMenu;

class MeetingsListHeader : public AppSidebarHeader {
    Q_OBJECT
public:
    static constexpr int kControlsSpacing = 8;

    explicit MeetingsListHeader(QWidget *parent = nullptr);

    DetailCommandMenu *sortMenu() const { return m_sort; }
    DetailCommandMenu *filterMenu() const { return m_filter; }
    DetailActionButton *takeNotesButton() const { return m_takeNotes; }
    int controlsSpacing() const;

private:
    QWidget *m_controls = nullptr;
    QHBoxLayout *m_controlsRow = nullptr;
    DetailCommandMenu *m_sort = nullptr;
    DetailCommandMenu *m_filter = nullptr;
    DetailActionButton *m_takeNotes = nullptr;
};

} // namespace ostrel
