#pragma once

// The editing of task lists and tags from the sidebar: making, saving, renaming and deleting a
// list, the list editor's draft, renaming or removing a tag, and which row is in rename mode. It
// sends over the write half of the port and shows the result in the reads (their lists, rows and
// error line) at once; the page tells it the selection and moves it when its list or tag goes.
// Main thread only.

#include "Ostrel/Tasks/ListDraft.h"
#include "Ostrel/CalendarBoard/Tasks/TaskPorts.h"
#include "Ostrel/CalendarBoard/Tasks/TaskReadModel.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace ostrel {

class TaskListEditing : public QObject {
    Q_OBJECT
public:
    struct Context {
        std::function<std::optional<TaskViewSelection>()> selection;
        std::function<void(const TaskViewSelection &)> select;
    };

    TaskListEditing(TaskWritePort port, TaskReadModel &reads, Context context, QObject *parent = nullptr);

    QCoro::Task<bool> createList(QString name);
    // The list editor: a new list's draft, or an existing list's; closing the editor clears it.
    const std::optional<ListDraft> &editingList() const { return m_editingList; }
    void beginNewList();
    void editList(std::int64_t id);
    void setEditingList(std::optional<ListDraft> draft);
    // Creates or patches the list of the editor's draft, then reads the lists again. A failure
    // shows on the error line and offers the draft again, so nothing typed is lost.
    QCoro::Task<bool> saveList(ListDraft draft);
    // Sends the new name as given, then reads the lists again; throws what the patch throws
    // (the list's row shows it), and the lists are then not read.
    QCoro::Task<> renameList(std::int64_t id, QString name);
    QCoro::Task<bool> deleteList(std::int64_t id);
    // Throws TaskTagName::ValidationError for an invalid or taken name. False when nothing was
    // changed: the same name, or another tag change still running.
    QCoro::Task<bool> changeTag(QString from, std::optional<QString> to);
    // A tag change is on its way: the tag rows are busy and their Rename and Delete are off.
    bool changingTag() const { return m_changingTag; }
    // The list and the tag whose sidebar rows are in rename mode; at most one of each.
    const std::optional<std::int64_t> &renamingTaskListID() const { return m_renamingTaskListID; }
    void setRenamingTaskListID(std::optional<std::int64_t> id);
    const std::optional<QString> &renamingTag() const { return m_renamingTag; }
    void setRenamingTag(std::optional<QString> tag);
    // Return in the sidebar: the selected list or tag goes into rename mode unless a row already
    // is. Whether the key was used.
    bool renameSelectedEntry();

Q_SIGNALS:
    void changed();
    // A tag change the service took, before the tasks in memory are rewritten: the tags' own
    // order follows it (no new name: the tag is gone).
    void tagChanged(const QString &from, const std::optional<QString> &to);

private:
    void setChangingTag(bool changing);
    std::optional<TaskViewSelection> selection() const
    {
        return m_context.selection ? m_context.selection() : std::nullopt;
    }
    void select(const TaskViewSelection &selection)
    {
        if (m_context.select)
            m_context.select(selection);
    }

    TaskWritePort m_port;
    TaskReadModel &m_reads;
    Context m_context;
    bool m_changingTag = false;
    std::optional<std::int64_t> m_renamingTaskListID;
    std::optional<QString> m_renamingTag;
    std::optional<ListDraft> m_editingList;
};

} // namespace ostrel
