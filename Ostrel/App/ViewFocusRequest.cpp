#include "Ostrel/App/ViewFocusRequest.h"

#include <QtCore/QTimer>
#include <QtWidgets/QWidget>

namespace ostrel::app {

void ViewFocusRequest::setGeneration(std::int64_t value)
{
    if (m_generation == value)
        return;
    m_generation = value;
    Q_EMIT generationChanged(value);
}

RequestedFocus::RequestedFocus(ViewFocusRequest &request, QWidget *target) : QObject(target), m_target(target)
{
    connect(&request, &ViewFocusRequest::generationChanged, this, [this] {
        if (m_scheduled)
            return;
        m_scheduled = true;
        QTimer::singleShot(0, this, [this] {
            m_scheduled = false;
            if (m_target)
                m_target->setFocus(Qt::OtherFocusReason);
        });
    });
}

} // namespace ostrel::app

#include "moc_ViewFocusRequest.cpp"
