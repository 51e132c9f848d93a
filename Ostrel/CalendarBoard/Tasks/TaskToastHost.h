#pragma once

// A tasks page's toast and undo stack, as the Tasks section and the Calendar page both show them:
// the house notice card with the task commands' notice and its action, over the page's
// bottom-trailing corner in no layout (showing or hiding it moves nothing under it), or in the
// window's feedback stack where there is one; and the task commands' undo steps on a QUndoStack
// that Ctrl+Z and Ctrl+Shift+Z reach on the page.

#include "Ostrel/CalendarBoard/Tasks/TaskCalendarPlanning.h"
#include "OstrelKit/Base/Uuid.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>

#include <optional>

class QUndoStack;
class QVariantAnimation;
class QWidget;

namespace ostrel {

class NotificationCard;
class TaskCommandModel;

class TaskToastHost : public QObject {
    Q_OBJECT
public:
    // Builds the card over `page` and the undo stack with its actions on it.
    TaskToastHost(QWidget *page, TaskCommandModel &commands);

    QUndoStack *undoStack() const { return m_undo; }
    // The notice shown (none hides the card), its symbol before its text and its action.
    void render(const std::optional<QString> &text, const QString &symbol, const std::optional<QString> &action);
    // 20 points from the page's trailing edge and 18 from its foot; called when the page resizes.
    void place();
    // The card shown for the notice (none without one); the one leaving is no longer it.
    NotificationCard *card() const;
    // The placement's notices as the commands' toasts, with Undo where they offer it.
    static void showPlanningNotice(TaskCommandModel &commands, TaskCalendarPlanning::Notice notice);

private:
    QRect restingGeometry() const;
    // Slides the card in from the page's foot while it fades in, or out the same way.
    void animate(NotificationCard *card, bool entering);
    void remove(bool animated);

    QWidget *m_page;
    // The commands may go before the page and a card still on it.
    QPointer<TaskCommandModel> m_commands;
    // The notice the card shows.
    std::optional<Uuid> m_toastID;
    QPointer<NotificationCard> m_card;
    QString m_text;
    QString m_symbol;
    std::optional<QString> m_action;
    QPointer<QVariantAnimation> m_entering;
    // The card's own buttons took the notice away, or its account went: it goes at once.
    bool m_pressed = false;
    QUndoStack *m_undo = nullptr;
};

} // namespace ostrel
