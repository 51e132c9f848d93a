#pragma once

// The review of an event dragged to a new time: it reads the event's edit context and, when the
// event may be edited here, becomes the event editor filled with the dragged times, so the change
// is saved and announced through the editor's own path. Otherwise it says why in one sentence and
// offers the provider's calendar. It writes nothing itself.

#include "Ostrel/CalendarBoard/Events/CalendarEventEditorModel.h"
#include "OstrelKit/Calendar/TaskCalendarEvent.h"
#include "OstrelKit/Base/DateInterval.h"

#include <QtWidgets/QFrame>

#include <functional>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace ostrel::calendar {

class CalendarEventEditor;

class CalendarEventTimeReview : public QFrame {
    Q_OBJECT
public:
    struct Services {
        std::function<QCoro::Task<CalendarEventEditContext>(std::int64_t serverID)> readContext;
        std::function<std::optional<QString>()> accountScope;
        std::function<void(const QUrl &)> openURL;
        // Handed to the editor the review becomes.
        CalendarEventEditorModel::Services editor;
    };

    CalendarEventTimeReview(TaskCalendarEvent event, DateInterval range, std::function<void()> onClose, Services services = {},
                            QWidget *parent = nullptr);

    // The context's draft with the dragged start and end in UTC; every other field kept.
    static CalendarEventDraft movedDraft(const CalendarEventDraft &draft, DateInterval range);
    // "Loading event details…", the failure, or why the event cannot be edited here.
    QString message() const;
    bool failed() const { return m_failed; }
    const std::optional<CalendarEventEditContext> &context() const { return m_context; }
    CalendarEventEditor *editor() const { return m_editor; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void refresh();
    void tintMessage();
    static QCoro::Task<> load(QPointer<CalendarEventTimeReview> self, std::uint64_t generation);

    TaskCalendarEvent m_event;
    DateInterval m_range;
    std::function<void()> m_onClose;
    Services m_services;
    std::optional<CalendarEventEditContext> m_context;
    bool m_failed = false;
    std::uint64_t m_generation = 0;
    QWidget *m_panel = nullptr;
    QLabel *m_message = nullptr;
    QWidget *m_open = nullptr;
    CalendarEventEditor *m_editor = nullptr;
};

} // namespace ostrel::calendar
