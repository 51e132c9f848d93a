#pragma once

// Tells the open question dock that a mouse button went down elsewhere in its window. It watches
// the application's presses while active and never consumes or changes one: the press still
// reaches whatever it was aimed at.

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <functional>

namespace ostrel {

class MeetingChatClickBoundary : public QObject {
    Q_OBJECT
public:
    // `area` is the region that counts as inside; presses outside it in its window call `onOutside`.
    MeetingChatClickBoundary(QWidget *area, std::function<void()> onOutside);
    ~MeetingChatClickBoundary() override;

    void setActive(bool active);
    bool active() const { return m_active; }
    bool monitoring() const { return m_monitoring; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_area;
    std::function<void()> m_onOutside;
    bool m_active = false;
    bool m_monitoring = false;
};

} // namespace ostrel
