/*
 * Passes a panel's show, hide and Escape events to hooks that the subclass sets, and builds a
 * header whose close button calls the same hook as Escape. Each hook may be empty and is tested
 * before it is called.
 */
#include "Ostrel/CalendarBoard/Events/EventPanelFrame.h"

#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/Typography.h"
#include "OstrelKit/Strings/Strings.h"

#include <QtGui/QKeyEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>

namespace ostrel::calendar {

EventPanelFrame::EventPanelFrame(QWidget *parent)
    : QFrame(parent)
{
}

void EventPanelFrame::setPanelHooks(Hooks hooks)
{
    m_hooks = std::move(hooks);
}

QHBoxLayout *EventPanelFrame::panelHeader(const QString &title, QWidget *owner, QLabel **titleLabel, DetailActionButton **closeButton)
{
    auto *row = new QHBoxLayout;
    auto *label = new QLabel(title, owner);
    // The panel's object name is read once here, so a subclass sets its own name before it asks
    // for the header.
    label->setObjectName(objectName() + QStringLiteral(".title"));
    // 16 design points, not 16 of the screen's: the house's sizes go through Typography.
    label->setFont(Typography::font(16, QFont::DemiBold));
    row->addWidget(label);
    row->addStretch(1);
    auto *close = new DetailActionButton(QStringLiteral("xmark"), Strings::Common::close(), owner);
    close->setIconPointSize(13.5);
    // The hook is looked up at the click, not now, so the hooks may be set after the header is
    // made.
    connect(close, &QAbstractButton::clicked, this, [this] {
        if (m_hooks.escape)
            m_hooks.escape();
    });
    row->addWidget(close);
    if (titleLabel)
        *titleLabel = label;
    if (closeButton)
        *closeButton = close;
    return row;
}

void EventPanelFrame::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    if (m_hooks.shown)
        m_hooks.shown();
}

void EventPanelFrame::hideEvent(QHideEvent *event)
{
    QFrame::hideEvent(event);
    if (m_hooks.hidden)
        m_hooks.hidden();
}

void EventPanelFrame::keyPressEvent(QKeyEvent *event)
{
    // Without an escape hook the key goes on to QFrame, so an enclosing widget can still get it.
    if (event->key() == Qt::Key_Escape && m_hooks.escape) {
        m_hooks.escape();
        return;
    }
    QFrame::keyPressEvent(event);
}

} // namespace ostrel::calendar

#include "moc_EventPanelFrame.cpp"
