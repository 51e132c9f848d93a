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
    report();
}

void RowDragFrameReporter::report()
{
    if (!m_row || !m_coordinator || !m_space)
        return;
    // Nothing removes an entry when its row goes: the next drag's plan reads only the rows it walks.
    const QPoint topLeft = m_row->mapTo(m_space, QPoint(0, 0));
    m_coordinator->liveFrames[m_id] = QRectF(QPointF(topLeft), QSizeF(m_row->size()));
}

bool RowDragFrameReporter::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_row && (event->type() == QEvent::Move || event->type() == QEvent::Resize || event->type() == QEvent::Show))
        report();
    return false;
}

} // namespace ostrel

#include "moc_RowDragFrameReporter.cpp"
