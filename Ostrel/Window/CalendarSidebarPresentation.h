#pragma once

// Whether the calendar-sources sidebar shows inline beside the calendar or, when the layout has
// no room for it, as a compact overlay. Main thread.

#include <QtCore/QObject>

namespace ostrel {

class CalendarSidebarPresentation : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    bool canInline() const { return m_canInline; }
    bool compactPresented() const { return m_compactPresented; }
    void setCompactPresented(bool presented);

    // Room again closes the overlay.
    void updateCanInline(bool canInline);
    // The show/hide command: inline, the new preference (the opposite of what is shown); without
    // room, the overlay opens or closes and the stored preference comes back unchanged.
    bool toggled(bool shown, bool stored);

Q_SIGNALS:
    void changed();

private:
    bool m_canInline = true;
    bool m_compactPresented = false;
};

} // namespace ostrel
