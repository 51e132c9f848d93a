#pragma once

#include "Ostrel/Design/NotificationCardContent.h"
#include "Ostrel/Design/NotificationSwipe.h"
#include "Ostrel/Design/PopupWindow.h"

#include <QtCore/QDateTime>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QStringList>
#include <QtCore/QTimer>
#include <QtWidgets/QWidget>
#include <functional>
#include <optional>

namespace ostrel::app {

// The nudge card's countdown: seconds left and the fraction left, paused while the card is held.
class RecordNudgeClock : public QObject {
    Q_OBJECT
public:
    RecordNudgeClock();
    std::optional<int> remaining() const { return m_remaining; }
    std::optional<double> progress() const { return m_progress; }
    bool ticking() const { return m_ticker.isActive(); }

    void reset();
    void start(int seconds, bool paused);
    // Holding or letting go reads the time left at that moment.
    void setHeld(bool held);
    // Where the clock reads the time; the current time unless a test sets it.
    void setNow(std::function<QDateTime()> now) { m_now = std::move(now); }

signals:
    void changed();

private:
    void tick();
    void refresh(const QDateTime &now);

    std::function<QDateTime()> m_now = [] { return QDateTime::currentDateTimeUtc(); };
    std::optional<int> m_remaining;
    std::optional<double> m_progress;
    NotificationCountdown m_countdown;
    bool m_held = false;
    QTimer m_ticker;
};

// The floating card in the top-right corner that offers to record or to stop. One panel for the
// process, reused: a new notice replaces the one on screen. The panel never takes keyboard focus
// or activates the program.
class RecordNudge : public QObject {
    Q_OBJECT
public:
    RecordNudge();
    ~RecordNudge() override;
    static RecordNudge &shared();

    void show(const NotificationCardContent &notice, std::function<void()> primary, std::function<void()> secondary,
              std::function<void(bool)> onHoldChange, std::optional<int> countdown);
    void dismiss();

    // The card's actions: a pressed button (by its label), the close button, holding the card.
    void activate(const QString &label);
    void hold(bool held);

    QWidget *panel() const { return m_panel; }
    RecordNudgeClock &clock() { return m_clock; }
    const std::optional<NotificationCardContent> &notice() const { return m_notice; }
    static constexpr int kScreenInset = 16;

private:
    void buildCard();

    QPointer<PopupWindow> m_panel;
    RecordNudgeClock m_clock;
    std::optional<NotificationCardContent> m_notice;
    std::function<void()> m_primary;
    std::function<void()> m_secondary;
    std::function<void(bool)> m_onHoldChange;
};

} // namespace ostrel::app
