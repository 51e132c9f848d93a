#pragma once

// The panel that shows one calendar event of the tasks calendar: when it is, who organises it,
// who is invited and how each replied, where, what its description says; and the actions to
// take notes, join, edit, cancel and reply. A thin widget over TaskCalendarEventDetailsModel.

#include "Ostrel/Calendar/TaskCalendarEventDetailsModel.h"

#include <QtWidgets/QFrame>

#include <functional>
#include <memory>

class QVBoxLayout;

namespace ostrel::calendar {

class TaskCalendarEventDetails : public QFrame {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> onTakeNotes;   // also shows the action bar
        bool canTakeNotes = true;
        std::function<void()> onOpenMeeting;
        std::function<void()> onPlanFollowUps;
        std::function<void(const QUrl &)> openURL;
        bool isInline = false;
    };

    TaskCalendarEventDetails(TaskCalendarEvent event, TaskCalendarEventDetailsModel::Services services,
                             TaskCalendarEventDetailsModel::Owner owner, Actions actions, QWidget *parent = nullptr);

    TaskCalendarEventDetailsModel &model() { return *m_model; }

    // "Join with Zoom", else "Join meeting".
    static QString joinTitle(const QUrl &joinURL);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void rebuild();
    void addInfoRows(QVBoxLayout *column, const std::optional<QUrl> &joinURL);
    void addActions(QVBoxLayout *column);
    void showScopeChoice(bool cancelling);
    void showReplyChoice();

    std::unique_ptr<TaskCalendarEventDetailsModel> m_model;
    Actions m_actions;
    QWidget *m_content = nullptr;
    QVBoxLayout *m_layout = nullptr;
    std::uint64_t m_observer = 0;
};

} // namespace ostrel::calendar
