#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <cstdint>

class QWidget;

namespace ostrel::app {

// An owner's way to ask for keyboard focus in a control it does not hold: it bumps the counter,
// and the control that follows the request takes focus on each change. Main thread only.
class ViewFocusRequest : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    std::int64_t generation() const { return m_generation; }
    void setGeneration(std::int64_t value);
    void request() { setGeneration(m_generation + 1); }

Q_SIGNALS:
    void generationChanged(std::int64_t generation);

private:
    std::int64_t m_generation = 0;
};

// Moves focus into `target` each time `request` changes after this was made (earlier requests
// are not replayed). Several changes before the event loop runs focus it once.
class RequestedFocus : public QObject {
    Q_OBJECT
public:
    RequestedFocus(ViewFocusRequest &request, QWidget *target);

private:
    QPointer<QWidget> m_target;
    bool m_scheduled = false;
};

} // namespace ostrel::app
