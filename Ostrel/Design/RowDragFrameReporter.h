#pragma once

// Keeps a row's frame, in the list's drag space, in its coordinator's live frames whenever the
// row moves or changes size, or a container between it and the space moves.

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <vector>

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
    void watchContainers();

    QPointer<QWidget> m_row;
    std::vector<QPointer<QWidget>> m_containers;
    QString m_id;
    QPointer<RowDragCoordinator> m_coordinator;
    QPointer<QWidget> m_space;
};

} // namespace ostrel
