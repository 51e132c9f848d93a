#pragma once

// The calendar beside the task list or alone on the Calendar page: a header (the week's title and
// its buttons beside the tasks, the status line on the Calendar page), the nothing-planned hint,
// and the year, month or week/day content of the mode the host passes.

#include "Ostrel/CalendarBoard/Board/CalendarDropFrames.h"
#include "Ostrel/CalendarBoard/Events/CalendarEventTimeReview.h"
#include "Ostrel/CalendarBoard/Board/TasksCalendarModel.h"

#include <QtCore/QPointer>

#include <memory>
#include <utility>
#include <vector>

#include <QtWidgets/QWidget>

class QDialog;
class QLabel;
class QAbstractButton;
class QPushButton;
class QScrollArea;
class QStackedWidget;

namespace ostrel {
class SessionScrollMarker;
}

namespace ostrel::calendar {

class MonthGridWidget;
class TimeGridCanvas;
class TimeGridHeader;
class YearGridWidget;

class TasksCalendarView : public QWidget {
    Q_OBJECT
public:
    explicit TasksCalendarView(TasksCalendarModel &model, QWidget *parent = nullptr);
    ~TasksCalendarView() override;

    TasksCalendarModel &model() { return m_model; }
    TimeGridCanvas *canvas() const { return m_canvas; }
    TimeGridHeader *dayHeader() const { return m_dayHeader; }
    MonthGridWidget *monthGrid() const { return m_month; }
    YearGridWidget *yearGrid() const { return m_year; }
    QScrollArea *gridScroller() const { return m_gridScroll; }
    // The hour the grid first shows at its top: 08:00, or an hour above a searched event's start.
    static int firstScrollHour(const std::optional<CalendarSearchSelection> &search, const GregorianCalendar &calendar);
    QWidget *accessRow() const { return m_accessRow; }
    // Pins the clock of every part (tests and the gallery).
    void setClock(std::function<Date()> now);
    // Where the review of a dragged event reads and writes (tests give their own).
    void setTimeReviewServices(CalendarEventTimeReview::Services services) { m_reviewServices = std::move(services); }
    CalendarEventTimeReview *timeReview() const { return m_timeReview; }
    // The open editor and cancellation sheets, if any.
    QDialog *eventEditorSheet() const;
    QDialog *eventCancellationSheet() const;
    // A task from the panel let go at a screen point: on the time grid it lands at the time under
    // the pointer, on a month day at that day's first free time. False when it lands nowhere.
    bool dropTask(const CalendarTaskTransfer &transfer, QPoint global);
    // A task from the panel carried over the screen (no point: it left, or is over the panel; no
    // transfer: the drag ended): on the Calendar page's month or year the day under it is
    // outlined; on the week or day grid the slot under it shows its ghost.
    void hoverTask(std::optional<QPoint> global, const std::optional<CalendarTaskTransfer> &transfer = std::nullopt);
    // The overview's day under a screen point, where it is in sight; none outside the month and
    // year, beside the tasks, or while the page or program is not in use.
    std::optional<Date> overviewDayAt(QPoint global);
    // Where the overview's days were last found (tests).
    const CalendarDropFrames &dropFrames() const { return m_dropFrames; }
    // Where the chosen event is drawn now, on the screen: the selected event, else the search
    // hit on the day shown; its part in view, held at the view's edge once scrolled out of it.
    // Empty when neither is drawn in the content shown.
    QRect chosenEventBounds() const;

Q_SIGNALS:
    // The chosen event may be drawn elsewhere on the screen: the content scrolled or was laid out again.
    void chosenEventMoved();

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void reportTimeGridBoundary();
    void refreshChrome();
    // The status line and the calendar-access row take the contrast-aware foreground.
    void tintStatus();
    void paintAccessIcon();
    void scrollOnce();
    void syncTimeReview();
    void syncEventSheets();
    void fitDayHeader();
    void updateScrollMemory();
    void applyPendingScroll();

    TasksCalendarModel &m_model;
    QWidget *m_header = nullptr;
    QWidget *m_navigation = nullptr;
    QLabel *m_title = nullptr;
    QAbstractButton *m_back = nullptr;
    QLabel *m_status = nullptr;
    QPushButton *m_retry = nullptr;
    QLabel *m_hint = nullptr;
    QWidget *m_accessRow = nullptr;
    QLabel *m_accessIcon = nullptr;
    QLabel *m_accessText = nullptr;
    QStackedWidget *m_stack = nullptr;
    QScrollArea *m_yearScroll = nullptr;
    QScrollArea *m_monthScroll = nullptr;
    QScrollArea *m_gridScroll = nullptr;
    QScrollArea *m_headerScroll = nullptr;
    QWidget *m_weekPage = nullptr;
    std::optional<int> m_reportedBoundary;
    YearGridWidget *m_year = nullptr;
    MonthGridWidget *m_month = nullptr;
    // Where the overview's days are. Each shown day cell registers its own frame, measured again
    // for each drop; a cell of the month or year left behind removes only its own entry.
    CalendarDropFrames m_dropFrames;
    std::vector<std::unique_ptr<CalendarOverviewDropFrame>> m_overviewCells;
    void showOverviewCells(const std::vector<std::pair<Date, QRectF>> &cells);
    TimeGridHeader *m_dayHeader = nullptr;
    TimeGridCanvas *m_canvas = nullptr;
    bool m_gridHasScrolled = false;
    QUuid m_appliedScroll;
    std::optional<double> m_pendingScroll;
    SessionScrollMarker *m_yearMemory = nullptr;
    SessionScrollMarker *m_monthMemory = nullptr;
    SessionScrollMarker *m_gridMemory = nullptr;
    CalendarEventTimeReview::Services m_reviewServices;
    QPointer<CalendarEventTimeReview> m_timeReview;
    QPointer<QDialog> m_timeReviewSheet;
    QUuid m_timeReviewProposal;
    QPointer<QDialog> m_editorSheet;
    QPointer<QDialog> m_cancelSheet;
    std::uint64_t m_editorSheetRevision = 0;
    std::uint64_t m_cancelSheetRevision = 0;
};

} // namespace ostrel::calendar
