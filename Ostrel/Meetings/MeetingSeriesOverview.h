#pragma once

// A meeting series' own page: its title, the card of open action items (refresh, failures with
// "Try again", checkbox, title and detail line per item) and the previous meetings with their
// saved summaries and own notes. Keeps no state: it renders its inputs and the series store.

#include "OstrelKit/Base/GregorianCalendar.h"
#include "OstrelKit/Meetings/MeetingSeriesStore.h"
#include "OstrelKit/Models/MeetingOut.h"

#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace ostrel {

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

    MeetingSeriesOverview(MeetingSeriesStore &store, QWidget *parent = nullptr);

    void setInputs(Inputs inputs);
    void render();

    QPushButton *refreshButton() const { return m_refresh; }
    QWidget *actionItems() const { return m_items; }
    QWidget *previousMeetings() const { return m_previous; }
    QLabel *placeholder() const { return m_placeholder; }
    QLabel *errorLabel() const { return m_error; }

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
        std::optional<QString> link;
        std::optional<QString> meetingID;
        bool operator==(const RowKey &) const = default;
    };

    void renderRows();
    const TaskOut *rowTask(const QString &id) const;

    MeetingSeriesStore &m_store;
    std::vector<RowKey> m_rowKeys;
    std::vector<TaskOut> m_rowTasks;
    Inputs m_inputs;
    QLabel *m_title = nullptr;
    QPushButton *m_plan = nullptr;
    QPushButton *m_refresh = nullptr;
    QLabel *m_placeholder = nullptr;
    QWidget *m_items = nullptr;
    QVBoxLayout *m_itemsLayout = nullptr;
    QLabel *m_error = nullptr;
    QPushButton *m_retry = nullptr;
    QWidget *m_previous = nullptr;
    QVBoxLayout *m_previousLayout = nullptr;
};

} // namespace ostrel
