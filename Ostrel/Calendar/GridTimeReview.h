#pragma once

// The review of an event dragged to a new time on the grid: it reads the event's edit context,
// and only when the service lets this account change the event offers to save the new start and
// end (the rest of the event as the service has it), queued through the outbox. Otherwise it
// says why in one sentence and offers the provider's page where there is one. Closing it drops
// the proposal; nothing is written without a press of Save.

#include "Ostrel/Calendar/CalendarDragStates.h"
#include "OstrelKit/Models/CalendarEventEditContext.h"

#include <QtWidgets/QFrame>

#include <QCoro/QCoroTask>

#include <functional>

class QLabel;
class QPushButton;

namespace ostrel::calendar {

class GridTimeReview : public QFrame {
    Q_OBJECT
public:
    struct Services {
        std::function<QCoro::Task<CalendarEventEditContext>(std::int64_t serverID)> readContext;
        // Queues the write and answers its operation id; throws when nothing was queued.
        std::function<QString(const CalendarEventDraft &draft, const CalendarEventEditContext &context, bool notifyGuests)> write;
        std::function<std::optional<QString>()> accountScope;
        std::function<void(const QUrl &)> openURL;
        static Services live();
    };

    GridTimeReview(CalendarEventTimeProposal proposal, Services services, std::function<void()> onClose, QWidget *parent = nullptr);

    const CalendarEventTimeProposal &proposal() const { return m_proposal; }
    // The context's draft at the proposed times, written in UTC without fractions.
    static CalendarEventDraft adjustedDraft(const CalendarEventDraft &draft, const DateInterval &range);
    bool failed() const { return m_failed; }
    bool editable() const;
    QString message() const;
    QPushButton *saveButton() const { return m_save; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QCoro::Task<> load();
    void save(bool notifyGuests);
    void refresh();

    CalendarEventTimeProposal m_proposal;
    Services m_services;
    std::function<void()> m_onClose;
    std::optional<CalendarEventEditContext> m_context;
    bool m_failed = false;
    std::optional<QString> m_saveError;
    QLabel *m_times = nullptr;
    QLabel *m_message = nullptr;
    QPushButton *m_open = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_saveNotify = nullptr;
};

} // namespace ostrel::calendar
