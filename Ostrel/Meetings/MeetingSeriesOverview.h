#pragma once

// A meeting series' own page, laid out as a meeting review page (the series title as a document
// header, in the centred reading column): the card of open action items (plan follow-ups,
// refresh, failures with "Try again", checkbox, title and detail line per item) and the previous
// meetings with their saved summaries and own notes. Keeps no state: it renders its inputs and
// the series store.

#include "OstrelKit/Base/GregorianCalendar.h"
#include "OstrelKit/Meetings/MeetingSeriesStore.h"
#include "OstrelKit/Models/MeetingOut.h"

#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QLabel;
class QVBoxLayout;

namespace ostrel {

class DetailActionButton;
class MeetingDocumentHeader;
class MeetingReviewLayout;

class MeetingSeriesOverview : public QWidget {
    Q_OBJECT
public:
    struct Inputs {
        QString title;
        std::vector<MeetingOut> meetings;
        bool hasMore = false;
        bool loadingMore = false;
        std::function<void()> loadMore;
        std::function<void(const QString &meetingID)> openMeeting;
        std::function<void(const TaskOut &task)> openTask;
        QSet<QString> pendingTaskIDs;
        std::function<void()> planFollowUps;   // none: not offered
        std::function<void(const TaskOut &task)> toggleTask;
        // This device's unsent task creations for a set of meetings.
        std::function<std::vector<TaskOut>(const QSet<QString> &meetingIDs)> pendingCreates;
        std::function<Date()> now;
        // The user's zone and locale when none.
        std::optional<GregorianCalendar> calendar;
    };

    // The page's measures, in points.
    static constexpr int kDocumentSpacing = 28;
    static constexpr int kCardSpacing = 12;
    static constexpr int kCardInsetH = 26;
    static constexpr int kCardInsetTop = 20;
    static constexpr int kCardInsetBottom = 15;
    static constexpr int kCardRadius = 12;
    static constexpr int kRowSpacing = 10;
    static constexpr int kRowInsetV = 5;
    static constexpr int kDetailSpacingH = 12;
    static constexpr int kDetailSpacingV = 5;
    static constexpr int kSectionSpacing = 18;
    static constexpr int kMeetingRowSpacing = 8;
    static constexpr int kSummaryLines = 4;
    static constexpr int kPersonalLines = 3;

    MeetingSeriesOverview(MeetingSeriesStore &store, QWidget *parent = nullptr);

    void setInputs(Inputs inputs);
    void render();

    MeetingReviewLayout *reviewLayout() const { return m_review; }
    MeetingDocumentHeader *header() const { return m_header; }
    QWidget *card() const { return m_card; }
    DetailActionButton *planButton() const { return m_plan; }
    DetailActionButton *refreshButton() const { return m_refresh; }
    QWidget *actionItems() const { return m_items; }
    QWidget *previousMeetings() const { return m_previous; }
    QLabel *placeholder() const { return m_placeholder; }
    QLabel *errorLabel() const { return m_error; }
    QAbstractButton *retryButton() const { return m_retry; }

protected:
    void changeEvent(QEvent *event) override;

private:
    // What one action-item row shows.
    struct RowKey {
        QString id;
        QString title;
        bool done = false;
        bool pending = false;
        std::optional<QString> due;
        std::optional<Date> dueAt;
        std::optional<QString> link;
        std::optional<QString> meetingID;
        bool operator==(const RowKey &) const = default;
    };

    void renderRows(Date now);
    void renderPrevious(const std::vector<MeetingOut> &completed, const GregorianCalendar &calendar);
    const TaskOut *rowTask(const QString &id) const;
    QColor secondaryText() const;

    MeetingSeriesStore &m_store;
    std::vector<RowKey> m_rowKeys;
    std::vector<TaskOut> m_rowTasks;
    Inputs m_inputs;
    MeetingReviewLayout *m_review = nullptr;
    MeetingDocumentHeader *m_header = nullptr;
    QWidget *m_card = nullptr;
    DetailActionButton *m_plan = nullptr;
    DetailActionButton *m_refresh = nullptr;
    QLabel *m_placeholder = nullptr;
    QWidget *m_items = nullptr;
    QVBoxLayout *m_itemsLayout = nullptr;
    QLabel *m_error = nullptr;
    QAbstractButton *m_retry = nullptr;
    QWidget *m_previous = nullptr;
    QVBoxLayout *m_previousLayout = nullptr;
};

} // namespace ostrel
