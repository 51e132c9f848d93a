#pragma once

// The tasks page's row drafts and title edits, a part of its model: the row whose title is
// being edited in place, the row to focus next, and new rows typed below another as drafts,
// which become tasks once they have a title. A title committed on an existing row renames it; an
// untitled task left without a title is deleted (through the undo window). Main thread only.

#include "OstrelKit/Calendar/CalendarTaskScope.h"
#include "Ostrel/CalendarBoard/Tasks/TaskPorts.h"
#include "OstrelKit/Base/Date.h"
#include "OstrelKit/Models/TaskListOut.h"
#include "OstrelKit/Models/TaskOut.h"

#include <QCoro/QCoroTask>
#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <functional>
#include <optional>

namespace ostrel {

class TaskCommandModel;
class TaskReadModel;

class TaskRowDrafts : public QObject {
    Q_OBJECT
public:
    // What the drafts read of the page and do to it.
    struct Context {
        std::function<std::optional<TaskViewSelection>()> selection;
        std::function<std::optional<TaskListOut>()> selectedList;
        // A filter (the page's or the list's own) narrows the rows: no new rows then.
        std::function<bool()> filtered;
        std::function<Date()> now;
        // The start of the day of `now`, for a draft typed into Today.
        std::function<Date()> startOfToday;
        // A new draft opens in the detail; a discarded one closes there.
        std::function<void(const QString &taskID)> openDraft;
        std::function<void(const QString &taskID)> closeDraft;
    };

    TaskRowDrafts(TaskWorkspacePort &workspace, TaskReadModel &reads, TaskCommandModel &commands, Context context);

    // The row whose title is being edited in place.
    void setEditingRowTaskID(const std::optional<QString> &id) { m_editingRowTaskID = id; }
    const std::optional<QString> &editingRowTaskID() const { return m_editingRowTaskID; }
    // Ends a row title edit open in the window, committing it; false while one stays open.
    void setTitleEditEnder(std::function<bool()> ender) { m_endTitleEditing = std::move(ender); }
    bool endTitleEditing();
    // The row the list focuses next (a new draft, a row nested or taken out).
    const std::optional<QString> &focusTaskID() const { return m_focusTaskID; }
    void setFocusTaskID(const std::optional<QString> &id) { m_focusTaskID = id; }
    // A row moved in the tree keeps the focus, unless a title is being edited.
    void focusMoved(const QString &taskID);

    // The end of a row's title edit: a draft is created, an existing task renamed; an empty
    // title changes nothing. With `addSibling` a new draft row follows the edited one.
    void commitRowTitle(const QString &taskID, const QString &text, bool addSibling);
    // A new empty row after the task and its subtree; none where the view takes no new rows.
    std::optional<QString> addSiblingDraft(const QString &anchorID);
    // An edit left without a title on a row that had none: a draft goes, nothing sent; an
    // existing untitled task is deleted through the undo window.
    void discardDraft(const QString &taskID);
    bool isDraft(const QString &taskID) const { return m_drafts.contains(taskID); }
    // The task a draft was added below.
    std::optional<QString> draftAnchor(const QString &taskID) const
    {
        const auto at = m_drafts.constFind(taskID);
        return at == m_drafts.cend() ? std::nullopt : std::optional<QString>(*at);
    }

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> createDraftTask(QString draftID, QString anchorID);

    TaskWorkspacePort &m_workspace;
    TaskReadModel &m_reads;
    TaskCommandModel &m_commands;
    Context m_context;
    std::optional<QString> m_editingRowTaskID;
    std::function<bool()> m_endTitleEditing;
    std::optional<QString> m_focusTaskID;
    QHash<QString, QString> m_drafts;  // draft id -> the task it was added below
};

} // namespace ostrel
