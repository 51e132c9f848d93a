#pragma once

// The sort button in the header of an organizer section: a 30-point icon whose pull-down lists
// the four sorts, the one in effect checked. A choice is stored through the page's preferences
// with an undo step, unless the account changed since the menu was built.

#include <QtCore/QPointer>
#include <QtWidgets/QToolButton>

#include <optional>
#include <vector>

class QActionGroup;
class QMenu;
class QUndoStack;

namespace ostrel {

class OrganizerPreferences;
struct OrganizerItem;

class OrganizerSortMenu : public QToolButton {
    Q_OBJECT
public:
    // `section` is the organizer list id ("note-categories", "task-lists", ...).
    OrganizerSortMenu(OrganizerPreferences &preferences, QString section, QUndoStack *undo, QWidget *parent = nullptr);

    // Rebuilds the help text and the commands from the order in effect now.
    void refresh();

    // How the button draws now: the icon's opacity and, behind it, the fill of the highlight
    // (the label colour at this opacity) shown while enabled and hovered, focused or open.
    struct Look {
        double iconOpacity = 1;
        std::optional<double> highlight;
        bool operator==(const Look &) const = default;
    };
    Look look() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    bool m_hovered = false;
    bool m_showing = false;
    bool m_focused = false;
    bool m_keyboardBeforeMenu = false;
    // The button drawn in place of one that had the keyboard, not placed yet.
    bool m_takeKeyboardWhenShown = false;
    QActionGroup *m_marks = nullptr;
    QPointer<OrganizerPreferences> m_preferences;
    QString m_section;
    QPointer<QUndoStack> m_undo;
};

// "Move up" and "Move down" of one organizer row, put into its context menu (object names
// "moveUp" and "moveDown"), bound to the arrangement of now.
namespace OrganizerMoveActions {
void add(QMenu *menu, OrganizerPreferences &preferences, const QString &id, const QString &section,
         const std::vector<OrganizerItem> &items, QUndoStack *undo);
} // namespace OrganizerMoveActions

} // namespace ostrel
