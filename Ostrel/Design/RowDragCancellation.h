#pragma once

// Escape during a row drag cancels the drag: the key is watched for the list's own window only,
// swallowed when it cancelled a drag, and passed on otherwise (a text field still gets it).

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <functional>

namespace ostrel {

class RowDragCancellation : public QObject {
    Q_OBJECT
public:
    // `cancelIfActive` answers true when it cancelled a drag.
    RowDragCancellation(QWidget *list, std::function<bool()> cancelIfActive);
    ~RowDragCancellation() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_list;
    std::function<bool()> m_cancelIfActive;
};

} // namespace ostrel
