#pragma once

// A tasks page's toast and undo stack, as the Tasks section and the Calendar page both show them:
// a card floating over the page's bottom-trailing corner, in no layout (showing or hiding it moves
// nothing under it), with the task commands' notice, its action and a close button; and the task
// commands' undo steps on a QUndoStack that Ctrl+Z and Ctrl+Shift+Z reach on the page.

#include "Ostrel/CalendarBoard/Tasks/TaskCalendarPlanning.h"

#include <QtCore/QObject>
#include <QtCore/QString>

#include <optional>

class QLabel;
class QPushButton;
class QUndoStack;
class QWidget;

namespace ostrel {

class TaskCommandModel;

class TaskToastHost : public QObject {
    Q_OBJECT
public:
    // Builds the card over `page` and the undo stack with its actions on it.
    TaskToastHost(QWidget *page, TaskCommandModel &commands);

    QUndoStack *undoStack() const { return m_undo; }
    // The notice shown (none hides the card), its symbol before its text and its action.
    void render(const std::optional<QString> &text, const QString &symbol, const std::optional<QString> &action);
    // The card's own width up to a notice card's, 20 points from the page's trailing edge and 18
    // from its foot; called when the page resizes.
    void place();
    // The placement's notices as the commands' toasts, with Undo where they offer it.
    static void showPlanningNotice(TaskCommandModel &commands, TaskCalendarPlanning::Notice notice);

private:
    void paintSymbol();

    QWidget *m_page;
    TaskCommandModel &m_commands;
    QWidget *m_toast = nullptr;
    QLabel *m_icon = nullptr;
    QLabel *m_text = nullptr;
    QPushButton *m_action = nullptr;
    QUndoStack *m_undo = nullptr;
};

} // namespace ostrel
