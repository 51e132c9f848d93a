#pragma once

// The sort button in the header of an organizer section: a 30-point icon whose pull-down lists
// the four sorts, the one in effect checked. A choice is stored through the page's preferences
// with an undo step, unless the account changed since the menu was built.

#include <QtCore/QPointer>
#include <QtWidgets/QToolButton>

class QUndoStack;

namespace ostrel {

class OrganizerPreferences;

class OrganizerSortMenu : public QToolButton {
    Q_OBJECT
public:
    // `section` is the organizer list id ("note-categories", "task-lists", ...).
    OrganizerSortMenu(OrganizerPreferences &preferences, QString section, QUndoStack *undo, QWidget *parent = nullptr);

    // Rebuilds the help text and the commands from the order in effect now.
    void refresh();

private:
    QPointer<OrganizerPreferences> m_preferences;
    QString m_section;
    QPointer<QUndoStack> m_undo;
};

} // namespace ostrel
