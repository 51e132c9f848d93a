#pragma once

// A recurring series in the meetings list column: a collapsible "Upcoming" section whose short
// scroll view holds a window of the soonest occurrences (scrolled to the bottom, widened by 15 at
// its top edge), an "In progress" block while something runs, and a collapsible "Past meetings"
// section that fills the rest and pages at its bottom. Loading, empty, failed and not-yet-synced
// states per section; one selection with the host; up and down arrows through the shown rows.

#include "Ostrel/Design/CommandMenu.h"
#include "OstrelKit/Base/Cancellation.h"
#include "OstrelKit/Base/GregorianCalendar.h"
#include "OstrelKit/Meetings/MeetingRecurringTimeline.h"

#include <QtCore/QHash>
#include <QtCore/QSet>
#include <QtCore/QStringList>
#include <QtWidgets/QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;
class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace ostrel {

class AppDisclosureGroup;
class ListKeyboardNavigation;
class MeetingOccurrenceScrollBoundary;
class RowPillWidget;
class SessionScrollMarker;
class ViewFocusRequest;
struct MeetingScrollRequestGate;

// The row of a calendar occurrence: title ("Untitled meeting" for none), start and duration (none
// all day) on the row pill; a click runs the action.
class MeetingOccurrenceButton : public QWidget {
    Q_OBJECT
public:
    MeetingOccurrenceButton(const UpcomingEvent &event, const GregorianCalendar &calendar, QWidget *parent = nullptr);
    void setSelected(bool selected);
    void setDivider(bool divider);
    void setAction(std::function<void()> action);
    bool selected() const;
    RowPillWidget *pill() const { return m_pill; }
    // The texts the row shows: the title, and the time with the duration when there is one.
    static QString titleText(const UpcomingEvent &event);
    static std::optional<double> durationSeconds(const UpcomingEvent &event);

private:
    RowPillWidget *m_pill;
};

// "Loading more meetings…" with a small busy indicator.
class MeetingTimelineLoadingRow : public QWidget {
    Q_OBJECT
public:
    explicit MeetingTimelineLoadingRow(QWidget *parent = nullptr);
};

namespace MeetingTimelineRows {

// The rows of one section without a divider under them: the last never has one, nor a selected
// row, nor the row just above a selected one.
QSet<QString> dividerRowIDs(const std::vector<MeetingRecurringTimeline::Row> &rows,
                            const std::function<bool(const MeetingRecurringTimeline::Row &)> &selected);
// The id the host's selection and the keyboard order use: a meeting's bare id, else the row id.
QString selectionID(const MeetingRecurringTimeline::Row &row);
// The upcoming window's height: its two bottom rows, each measured or 76 points, and 32 for a day
// header each of them carries.
double upcomingViewportHeight(const std::vector<MeetingRecurringTimeline::Row> &rows, const QHash<QString, double> &heights,
                              const GregorianCalendar &calendar);
// Records a measured height when it moved by more than half a point; answers whether it did.
bool recordHeight(QHash<QString, double> &heights, const QString &rowID, double height);

} // namespace MeetingTimelineRows

class MeetingRecurringTimelineList : public QWidget {
    Q_OBJECT
public:
    // The status row's insets: 18 each side in the past section, 26 in the upcoming one, 6 above,
    // 10 below.
    static constexpr int kStatusInsetCompact = 18;
    static constexpr int kStatusInset = 26;
    static constexpr int kStatusInsetTop = 6;
    static constexpr int kStatusInsetBottom = 10;

    using Action = std::function<QCoro::Task<void>()>;
    // A section's load; the token is cancelled when the list moves to another context.
    using LoadAction = std::function<QCoro::Task<void>(CancellationToken)>;
    struct Input {
        // Already trimmed by the host.
        MeetingRecurringTimeline timeline;
        QString contextID;
        std::optional<QString> selection;
        std::function<void(const std::optional<QString> &)> select;
        std::function<void(const UpcomingEvent &)> onEvent;
        std::function<bool(const QString &rowID)> selectionContains;
        std::function<std::vector<Command>(const UpcomingEvent &)> selectionCommands;
        std::function<void(const UpcomingEvent &)> prepareSelectionContext;
        std::function<void(const QStringList &)> onSelectionRows;
        // A Shift or Ctrl click on an occurrence, by its row id, in place of opening it.
        std::function<void(const QString &rowID, Qt::KeyboardModifiers)> onModifiedClick;
        // The row of a recorded meeting; the flag asks for a divider under it.
        std::function<QWidget *(const MeetingOut &, bool divider, QWidget *parent)> savedRow;
        bool upcomingLoading = false;
        bool pastLoading = false;
        bool pastReady = false;
        bool upcomingFailed = false;
        bool pastFailed = false;
        bool incomplete = false;
        LoadAction onLoadUpcoming;
        LoadAction onLoadPast;
        bool hasMoreUpcoming = false;
        Action onMoreUpcoming;
        bool hasMorePast = false;
        Action onMorePast;
    };

    explicit MeetingRecurringTimelineList(const GregorianCalendar &calendar, QWidget *parent = nullptr);
    ~MeetingRecurringTimelineList() override;

    void setInput(Input input);
    const Input &input() const { return m_input; }
    void setFocusRequest(ViewFocusRequest *request);
    void setNow(Date now) { m_now = now; }

    // Derived, as shown.
    std::vector<MeetingRecurringTimeline::Row> upcomingRows() const;
    std::vector<MeetingRecurringTimeline::Row> inProgressRows() const;
    std::vector<MeetingRecurringTimeline::Row> pastRows() const;
    int shownUpcomingCount() const;
    QStringList keyboardRowIDs() const;
    bool sectionExpanded(bool upcoming) const;
    void setSectionExpanded(bool upcoming, bool expanded);
    bool isRowSelected(const MeetingRecurringTimeline::Row &row) const;
    double upcomingViewportHeight() const;

    // The section's paging actions, as its edge asks for them.
    void loadMoreUpcoming();
    void loadMorePast();
    bool pastPageInFlight() const;
    bool upcomingPageInFlight() const;

    QScrollArea *upcomingScrollArea() const { return m_upcomingScroll; }
    QScrollArea *pastScrollArea() const { return m_pastScroll; }
    MeetingOccurrenceScrollBoundary *upcomingBoundary() const { return m_upcomingBoundary; }
    MeetingOccurrenceScrollBoundary *pastBoundary() const { return m_pastBoundary; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ListKeyboardNavigation *m_navigation = nullptr;
    QString sectionKey(bool upcoming) const;
    void rebuild();
    void rebuildUpcoming();
    void rebuildInProgress();
    void rebuildPast();
    void updateBoundaries();
    void fitUpcomingViewport();
    void restoreUpcomingScroll(bool countChanged);
    void rememberUpcomingTop();
    void startLoads();
    void afterKeyboardMove();
    QWidget *dayHeader(const MeetingRecurringTimeline::Row &row, bool inset, QWidget *parent) const;
    QWidget *occurrenceRow(const MeetingRecurringTimeline::Row &row, bool divider, bool past, QWidget *parent);
    QWidget *statusRow(bool loading, bool failed, const QString &message, const LoadAction &retry, bool compact, QWidget *parent);
    void withMenu(QWidget *row, const UpcomingEvent &event);
    void pageDone(bool upcoming, const QString &context);
    static QCoro::Task<void> run(LoadAction action, CancellationToken cancel);
    static QCoro::Task<void> runPage(QPointer<MeetingRecurringTimelineList> self, Action action, bool upcoming, QString context);

    GregorianCalendar m_calendar;
    Date m_now = Date::now();
    Input m_input;
    std::optional<QString> m_loadedContext;
    // The loads of the context shown; the next context's start cancels them.
    CancellationSource m_loads;
    std::optional<QString> m_heightsContext;
    QStringList m_shownKeyboardRows;
    bool m_keyboardRowsSent = false;

    // Per context, for as long as the list lives.
    QSet<QString> m_loadingPastContexts;
    QSet<QString> m_loadingUpcomingContexts;
    QHash<QString, QString> m_prependAnchors;
    QHash<QString, QString> m_upcomingAnchors;
    QHash<QString, int> m_upcomingCounts;
    QHash<QString, double> m_upcomingRowHeights;
    QSet<QString> m_collapsed;
    std::shared_ptr<MeetingScrollRequestGate> m_upcomingGate;
    std::shared_ptr<MeetingScrollRequestGate> m_pastGate;
    int m_shownUpcomingRows = -1;
    QString m_shownUpcomingContext;
    bool m_restoringUpcoming = false;
    bool m_upcomingScrolledByPerson = false;

    QVBoxLayout *m_layout;
    AppDisclosureGroup *m_upcomingGroup;
    QWidget *m_upcomingContent;
    QWidget *m_upcomingLoading;
    QScrollArea *m_upcomingScroll;
    QWidget *m_upcomingRowsHost = nullptr;
    QWidget *m_upcomingFailure = nullptr;
    QWidget *m_upcomingEmpty = nullptr;
    QWidget *m_inProgress;
    AppDisclosureGroup *m_pastGroup;
    QScrollArea *m_pastScroll;
    QWidget *m_pastLoading;
    QWidget *m_spacer;
    MeetingOccurrenceScrollBoundary *m_upcomingBoundary;
    MeetingOccurrenceScrollBoundary *m_pastBoundary;
    SessionScrollMarker *m_pastMemory;
    QHash<QString, QWidget *> m_upcomingRowWidgets;
};

} // namespace ostrel
