#pragma once

// Where the keyboard was in a column of controls that is about to be made anew, so that the
// focus comes back to the same control in the new column: by its name, else by its place among
// the column's Tab stops. A control taken along into the new column keeps the focus itself.

#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtWidgets/QWidget>

namespace ostrel {

class RebuildFocus {
public:
    // Reads the focus inside `old` (nothing when the focus is elsewhere or `old` is null).
    static RebuildFocus take(QWidget *old);
    // Gives the focus to the matching control of `fresh`; `old` is the column just replaced.
    void restore(QWidget *old, QWidget *fresh) const;

private:
    QPointer<QWidget> m_focused;
    QString m_name;
    int m_stop = -1;
};

} // namespace ostrel
