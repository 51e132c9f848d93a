#include "Ostrel/Design/RowDragCancellation.h"

#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>

namespace ostrel {

RowDragCancellation::RowDragCancellation(QWidget *list, std::function<bool()> cancelIfActive)
    : QObject(list)
    , m_list(list)
    , m_cancelIfActive(std::move(cancelIfActive))
{
    // Before any widget of the window: the focused field would take Escape for itself.
    qApp->installEventFilter(this);
}

RowDragCancellation::~RowDragCancellation()
{
    qApp->removeEventFilter(this);
}

bool RowDragCancellation::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || !m_list || !m_list->window() || !m_cancelIfActive)
        return false;
    if (static_cast<QKeyEvent *>(event)->key() != Qt::Key_Escape)
        return false;
    auto *target = qobject_cast<QWidget *>(watched);
    QWidget *window = target ? target->window() : QApplication::activeWindow();
    // Other windows of the program keep their Escape.
    if (window != m_list->window())
        return false;
    return m_cancelIfActive();
}

} // namespace ostrel

#include "moc_RowDragCancellation.cpp"
