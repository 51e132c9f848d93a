#pragma once

// Keeps a row's frame, in the list's drag space, in its coordinator's live frames whenever the
// row moves or changes size.

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

namespace ostrel {

class RowDragCoordinator;

class RowDragFrameReporter : public QObject {
    Q_OBJECT
public:
    RowDragFrameReporter(QWidget *row, QString id, RowDragCoordinator &coordinator, QWidget *space);

    void report();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_row;
    QString m_id;
    QPointer<RowDragCoordinator> m_coordinator;
    QPointer<QWidget> m_space;
};

} // namespace ostrel
