#pragma once

#include "Ostrel/QuickOpen/QuickOpenItem.h"

#include <QtWidgets/QFrame>

#include <functional>
#include <map>

class QAbstractButton;

namespace ostrel {

class CheckboxChoiceRow;
class PopupActionButton;

// The popover in which the result types quick open searches are chosen: "Search in", a check box
// per type, then "Clear all" (or "Select all") and "Done". Each change goes to the palette's
// filter at once; closing changes nothing. Escape and a click outside close it too.
class QuickOpenTypePicker : public QFrame {
    Q_OBJECT
public:
    using Read = std::function<QuickOpenTypeFilter()>;
    using Write = std::function<void(const QuickOpenTypeFilter &)>;
    QuickOpenTypePicker(Read read, Write write, QWidget *parent = nullptr);

    CheckboxChoiceRow *row(QuickOpenScope scope) const;
    PopupActionButton *resetButton() const { return m_reset; }
    PopupActionButton *doneButton() const { return m_done; }
    // Draws the rows and the reset button from the filter as it is now.
    void refresh();
    // What a press outside the picker does besides closing it (none: only close). The press is
    // acted on at once: replayed after the popup closed, its release would be lost.
    using OutsidePress = std::function<std::function<void()>(const QPoint &global)>;
    void setOutsidePress(OutsidePress handler) { m_outsidePress = std::move(handler); }

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    Read m_read;
    Write m_write;
    OutsidePress m_outsidePress;
    std::map<QuickOpenScope, CheckboxChoiceRow *> m_rows;
    PopupActionButton *m_reset = nullptr;
    PopupActionButton *m_done = nullptr;
};

} // namespace ostrel
