#include "Ostrel/Meetings/MeetingsDetailColumn.h"

#include "Ostrel/Shell/WindowRegions.h"
#include "Ostrel/Design/Spacing.h"

#include "Ostrel/Meetings/MeetingQuestionDock.h"

#include <QtCore/QEvent>
#include <QtWidgets/QVBoxLayout>

namespace ostrel {

MeetingsDetailColumn::MeetingsDetailColumn(QWidget *detail, MeetingQuestionDock *dock, QWidget *parent)
    : QWidget(parent), m_detail(detail), m_dock(dock)
{
    setObjectName(QStringLiteral("meetings.detail.column"));
    WindowRegions::mark(this, WindowRegions::Region::detail);
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(Spacing::flush);
    v->setSpacing(Spacing::none);
    m_detail->setParent(this);
    v->addWidget(m_detail);
    // Over the detail, outside the layout: it takes no space from the page under it.
    m_dock->setParent(this);
    m_dock->installEventFilter(this);
    connect(m_dock, &MeetingQuestionDock::frameChanged, this, &MeetingsDetailColumn::placeDock);
    placeDock();
}

void MeetingsDetailColumn::placeDock()
{
    m_dock->place(m_dock->frameInSpace(size()));
    m_dock->raise();
}

void MeetingsDetailColumn::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeDock();
}

bool MeetingsDetailColumn::eventFilter(QObject *watched, QEvent *event)
{
    // Shown again (another detail, or a dock that became available), it takes its frame anew.
    if (watched == m_dock && event->type() == QEvent::Show)
        placeDock();
    return QWidget::eventFilter(watched, event);
}

} // namespace ostrel

#include "moc_MeetingsDetailColumn.cpp"
