#include "Ostrel/Design/RowDragFrameReporter.h"

#include "Ostrel/Design/RowDragCoordinator.h"

#include <QtCore/QEvent>

namespace ostrel {

RowDragFrameReporter::RowDragFrameReporter(QWidget *row, QString id, RowDragCoordinator &coordinator, QWidget *space)
    : QObject(row)
    , m_row(row)
    , m_id(std::move(id))
    , m_coordinator(&coordinator)
    , m_space(space)
{
    row->installEventFilter(this);
    watchContainers();
    report();
}

void RowDragFrameReporter::watchContainers()
{
    for (const QPointer<QWidget> &container : m_containers)
        if (container)
            container->removeEventFilter(this);
    m_containers.clear();
    if (!m_row || !m_space)
        return;
    // A container moving in the space moves the row there without a move event of the row's own.
    for (QWidget *w = m_row->parentWidget(); w && w != m_space; w = w->parentWidget()) {
        w->installEventFilter(this);
        m_containers.emplace_back(w);
    }
}

void RowDragFrameReporter::report()
{
    if (!m_row || !m_coordinator || !m_space || !m_space->isAncestorOf(m_row))
        return;
    // Nothing removes an entry when its row goes: the next drag's plan reads only the rows it walks.
    const QPoint topLeft = m_row->mapTo(m_space, QPoint(0, 0));
    m_coordinator->liveFrames[m_id] = QRectF(QPointF(topLeft), QSizeF(m_row->size()));
}

bool RowDragFrameReporter::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_row && event->type() == QEvent::ParentChange) {
        watchContainers();
        report();
    } else if (event->type() == QEvent::Move || event->type() == QEvent::Show
               || (watched == m_row && event->type() == QEvent::Resize)) {
        report();
    }
    return false;
}

} // namespace ostrel

#include "moc_RowDragFrameReporter.cpp"
