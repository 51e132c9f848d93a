#pragma once

// The capture row's priority popover: one row of four tiles (None, Low, Medium, High), the
// current one highlighted; a click on any tile, the current one too, reports its priority.

#include "OstrelKit/Tasks/TaskCaptureMetadata.h"

#include <QtWidgets/QFrame>

#include <functional>
#include <vector>

class QAbstractButton;

namespace ostrel {

class TaskCapturePriorityPicker : public QFrame {
    Q_OBJECT
public:
    TaskCapturePriorityPicker(TaskPriority current, std::function<void(TaskPriority)> onSet, QWidget *parent = nullptr);

    // The tiles in order none, low, medium, high: buttons that take the focus (the current one
    // when the picker opens), Return or Space choosing; the current one reads as selected.
    const std::vector<QAbstractButton *> &tiles() const { return m_tiles; }
    static bool isCurrent(const QAbstractButton *tile);
    // Shows the picker under the anchor as a popup that closes on an outside click.
    void popup(QWidget *anchor);

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::vector<QAbstractButton *> m_tiles;
    QAbstractButton *m_current = nullptr;
};

} // namespace ostrel
