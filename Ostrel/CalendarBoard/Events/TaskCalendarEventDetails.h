#pragma once

// The panel that shows one calendar event of the tasks calendar: when it is, who organises it,
// who is invited and how each replied, where, what its description says; and the actions to
// take notes, join, edit, cancel and reply. A thin widget over TaskCalendarEventDetailsModel.

#include "Ostrel/CalendarBoard/Events/TaskCalendarEventDetailsModel.h"
#include "OstrelKit/Base/NotificationCenter.h"

#include <QtCore/QPointer>
#include <QtWidgets/QDialog>
#include "Ostrel/CalendarBoard/Events/EventPanelFrame.h"

#include <functional>
#include <memory>

class QVBoxLayout;

namespace ostrel::calendar {

class TaskCalendarEventDetails : public EventPanelFrame {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> onTakeNotes;   // also shows the action bar
        bool canTakeNotes = true;
        std::function<void()> onOpenMeeting;
        std::function<void()> onPlanFollowUps;
        std::function<void(const QUrl &)> openURL;
        bool isInline = false;
        // The host's own writers handed to the editor and the cancellation form; none: the
        // outbox.
        std::function<QString(const CalendarEventDraft &, std::int64_t, const std::optional<CalendarEventEditContext> &, bool)> editSubmit;
        std::function<QString(const CalendarEventEditContext &, bool)> cancelSubmit;
    };

    TaskCalendarEventDetails(TaskCalendarEvent event, TaskCalendarEventDetailsModel::Services services,
                             TaskCalendarEventDetailsModel::Owner owner, Actions actions, QWidget *parent = nullptr);

    TaskCalendarEventDetailsModel &model() { return *m_model; }
    // The editor or cancellation form open for the chosen context, if any.
    QWidget *editorForm() const { return m_editorForm; }
    QWidget *cancellationForm() const { return m_cancelForm; }

    // "Join with Zoom", else "Join meeting".
    static QString joinTitle(const QUrl &joinURL);

private:
    void rebuild();
    void addInfoRows(QVBoxLayout *column, const std::optional<QUrl> &joinURL);
    void addActions(QVBoxLayout *column);
    void showScopeChoice(bool cancelling, const CalendarEventEditContext &context);
    void showReplyChoice(const CalendarEventEditContext &context);
    // Makes, shows and removes the editor and the cancellation form as the model's flags say:
    // in place of the details for a card, in sheets for an inline panel.
    void syncForms();
    QWidget *placeForm(QWidget *form, QPointer<QDialog> &sheet, bool cancelling);

    std::unique_ptr<TaskCalendarEventDetailsModel> m_model;
    Actions m_actions;
    QWidget *m_content = nullptr;
    bool m_rebuildQueued = false;
    QPointer<QWidget> m_editorForm;
    QPointer<QWidget> m_cancelForm;
    QPointer<QDialog> m_editorSheet;
    QPointer<QDialog> m_cancelSheet;
    QVBoxLayout *m_layout = nullptr;
    // Removed with the panel.
    ScopedObserver m_observer;
    ScopedObserver m_zoneObserver;
};

} // namespace ostrel::calendar
