#pragma once

// A view that throws its widgets away and makes them again (on a new state) keeps the keyboard
// where it was: taken before the old widgets go, the focus moves to the new widget of the same
// object name. Without it the focused widget dies with the old ones and nothing has the focus.

#include <QtCore/QString>

class QWidget;

namespace ostrel {

class RebuiltFocus {
public:
    // Notes the focused widget when it lies in `old` and has an object name: the window's focus
    // widget, which it keeps while a dialog of its own has the keyboard.
    explicit RebuiltFocus(const QWidget *old);
    // The widget of that name, for a view that waits to give it back (it was disabled meanwhile).
    explicit RebuiltFocus(QString name) : m_name(std::move(name)) {}
    // Gives the focus to the first shown (or about to be shown), focus-taking widget under `made`
    // of that name (on the next turn when its layout has still to show it); false
    // when none was noted or none matches.
    bool restore(QWidget *made) const;
    const QString &name() const { return m_name; }

private:
    QString m_name;
};

} // namespace ostrel
