#pragma once

// The rail's sync item: hidden while all is well, shown when the service cannot be reached or
// changes have waited five minutes; a click opens a popover with what waits, how the connection
// stands, a retry and the way to the connected accounts.

#include "Ostrel/Design/Appearance.h"
#include "Ostrel/Design/SpinnerClock.h"
#include "Ostrel/Shell/AppRail.h"
#include "OstrelKit/Calendar/CalendarSourceChoice.h"
#include "Ostrel/Shell/SyncStatus.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QFrame>

#include <chrono>
#include <functional>
#include <optional>

#include <QtWidgets/QPushButton>

namespace ostrel {

class ForegroundReadActivity;
class NotificationCenter;

namespace SyncStatusGlyph {
QColor tint(SyncStatusPresentation::Tint tint, const Appearance &appearance);
// The glyph centred in `box`: 16 points in the rail, 12 elsewhere; while syncing a small
// spinner sits at its lower right, turned by `spinnerTurn` (0 to 1).
void paint(QPainter &painter, const QRectF &box, const SyncStatusPresentation &presentation, bool rail,
           const Appearance &appearance, double spinnerTurn, double devicePixelRatio);
} // namespace SyncStatusGlyph

class SyncRailButton : public RailUtilityButton {
    Q_OBJECT
public:
    explicit SyncRailButton(QWidget *parent = nullptr);
    void setInputs(const SyncPendingSummary &summary, const SyncStatusPresentation &presentation);
    SyncStatusPresentation presentation() const { return m_presentation; }
    // The syncing spinner turns only while the rail is on screen.
    bool spinning() const { return m_spin->isActive(); }

protected:
    QPixmap iconPixmap(const QColor &faceColor) const override;
    void paintOverlay(QPainter &painter) override;

private:
    SyncStatusPresentation m_presentation;
    SpinnerClock *m_spin = nullptr;
    int m_spinStep = 0;
};

// What the popover shows; rebuilt whenever its inputs change.
class SyncStatusPopoverContent : public QWidget {
    Q_OBJECT
public:
    struct Inputs {
        SyncPendingSummary summary;
        SyncStatusPresentation presentation;
        std::optional<Date> lastConnected;
        bool checking = false;
        std::optional<ostrel::CalendarSyncStatus> calendar;
        bool calendarLoading = false;
        // What the calendars' status is in full, for the section that tells it.
        std::optional<calendar::CalendarSyncStatus> calendarDetail;
    };
    SyncStatusPopoverContent(std::function<void()> retry, std::function<void()> connections, QWidget *parent = nullptr);
    void setInputs(const Inputs &inputs, Date now);
    // The texts shown, top to bottom (for tests and accessibility checks).
    QStringList texts() const;
    QAbstractButton *retryButton() const { return m_retryButton; }
    QAbstractButton *connectionsButton() const { return m_connectionsButton; }

    static constexpr int kWidth = 288;

private:
    std::function<void()> m_retry;
    std::function<void()> m_connections;
    QPointer<QAbstractButton> m_retryButton;
    QPointer<QAbstractButton> m_connectionsButton;
};

class SyncStatusRailItem : public QWidget {
    Q_OBJECT
public:
    // Where the item reads its inputs and what its actions do.
    struct Sources {
        std::function<SyncPendingSummary()> summary;
        std::function<std::optional<QString>()> scope;
        app::BackendConnectionMonitor *connection = nullptr;
        std::function<std::optional<ostrel::CalendarSyncStatus>()> calendar;
        std::function<std::optional<calendar::CalendarSyncStatus>()> calendarDetail;
        std::function<bool()> calendarLoading;
        SyncRailAttention *attention = nullptr;
        ForegroundReadActivity *foreground = nullptr;
        std::function<Date()> now;
        bool demo = false;
        std::function<void()> checkConnection;
        // Starts the drain, the document flush and the uploads; the check follows on its own.
        std::function<void()> retry;
        // Reads the calendars again; "Try again" runs it once its connection check has ended.
        std::function<void()> reloadCalendars;
        std::function<void()> openConnections;
        // The rest between one connection check's answer and the next check.
        std::chrono::milliseconds checkInterval{30000};
        // Called with a function to run whenever the queues change.
        std::function<void(QObject *context, std::function<void()>)> observe;

        // The program's hubs, monitor and notification centre.
        static Sources program(NotificationCenter &center);
    };

    explicit SyncStatusRailItem(Sources sources, QWidget *parent = nullptr);
    ~SyncStatusRailItem() override;

    SyncRailButton *button() const { return m_button; }
    // Re-reads every input (also run every 15 seconds).
    void refresh();
    void togglePopover();
    // The one popover the rail keeps, if shown.
    static QFrame *popover();
    static void closePopover();
    // Where the popover of a given size goes: to the right of the item, level with it, but
    // moved up as far as it takes to end inside the window and the screen.
    static QPoint popoverPosition(const QRect &item, const QSize &popover, const QRect &window, const QRect &screen);
    bool connectionLoopRunning() const { return m_loop.isActive() || bool(m_checkAnswer); }

    static constexpr int kTickMs = 15000;

protected:
    void hideEvent(QHideEvent *event) override;

private:
    void restartConnectionLoop();
    // A check, then the rest once it has answered.
    void checkThenRest();
    void reloadCalendarsAfterCheck();
    SyncStatusPopoverContent::Inputs popoverInputs() const;

    Sources m_sources;
    SyncRailButton *m_button = nullptr;
    QTimer m_tick;
    QTimer m_loop;
    // Waits for the loop's check to answer.
    QMetaObject::Connection m_checkAnswer;
    std::optional<std::int64_t> m_lastWaiting;
    std::optional<SyncRailAttention::Input> m_lastInput;
};

} // namespace ostrel
