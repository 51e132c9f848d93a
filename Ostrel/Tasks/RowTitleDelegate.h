#pragma once

// Edits a task row's title alone (the row shows indent and details around it) and hands the
// typed title to its owner instead of writing it into the item. Return commits and asks for a
// new row below; Escape leaves the title as it was.

#include "Ostrel/Tasks/TaskRowDelegate.h"

#include <functional>

namespace ostrel {

class RowTitleDelegate : public TaskRowDelegate {
public:
    // `began` names the task whose title opens for editing, `commit` gets the typed title and
    // whether a new row should follow, `revert` names the task whose edit was abandoned.
    RowTitleDelegate(std::function<void(QString)> began, std::function<void(QString, QString, bool)> commit,
                     std::function<void(QString)> revert, QObject *parent);

    bool eventFilter(QObject *object, QEvent *event) override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void destroyEditor(QWidget *editor, const QModelIndex &index) const override;
    // A title's editor is open.
    bool editing() const { return m_open > 0; }

private:
    std::function<void(QString)> m_began;
    std::function<void(QString, QString, bool)> m_commit;
    std::function<void(QString)> m_revert;
    mutable int m_open = 0;
    mutable bool m_addSibling = false;
    mutable QString m_editing;
};

} // namespace ostrel
