#pragma once

// The list column's header: the shared sidebar header in its collection role, titled after the
// shown collection, with the sort menu, the filter menu and "Take notes" at its trailing end.
// In a narrow column the title keeps its room first: the gaps between the controls close up
// before the title is cut.

#include "Ostrel/Shell/SidebarControls.h"

class QHBoxLayout;

namespace ostrel {

class DetailActionButton;
class DetailCommandMenu;

class MeetingsListHeader : public AppSidebarHeader {
    Q_OBJECT
public:
    static constexpr int kControlsSpacing = 8;
    static constexpr int kNarrowestControlsSpacing = 2;

    explicit MeetingsListHeader(QWidget *parent = nullptr);

    DetailCommandMenu *sortMenu() const { return m_sort; }
    DetailCommandMenu *filterMenu() const { return m_filter; }
    DetailActionButton *takeNotesButton() const { return m_takeNotes; }
    int controlsSpacing() const;

    // The gap between `controls` buttons `controlsWidth` wide in all, after a title `titleWidth`
    // wide, in a row with `room` inside its padding: the usual gap while everything fits, else
    // what leaves the title whole, never under the narrowest gap.
    static int spacingFor(int room, int titleWidth, int controlsWidth, int controls);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fitControls();

    QWidget *m_controls = nullptr;
    QHBoxLayout *m_controlsRow = nullptr;
    DetailCommandMenu *m_sort = nullptr;
    DetailCommandMenu *m_filter = nullptr;
    DetailActionButton *m_takeNotes = nullptr;
};

} // namespace ostrel
