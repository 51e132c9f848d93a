#pragma once

// Edits a task row's title alone (the row shows indent and details around it) in the house's
// wrapping row title, and hands the edit's outcome to its owner instead of writing it into the
// item. Return commits and asks for a new row below; Escape leaves a titled row as it was; Tab
// and Shift-Tab end the edit, then nest the row or take it out.

#include "Ostrel/Tasks/TaskRowDelegate.h"

#include <QtCore/QPointer>

#include <functional>

namespace ostrel {

class RowTitle;
struct RowEditOutcome;

class RowTitleDelegate : public TaskRowDelegate {
public:
    // `began` names the task whose title opens for editing, `commit` gets the typed title and
    // whether a new row should follow, `revert` names the draft whose edit was left without a title.
    RowTitleDelegate(std::function<void(QString)> began, std::function<void(QString, QString, bool)> commit,
                     std::function<void(QString)> revert, QObject *parent);

    // Tab and Shift-Tab in a title, after its edit has ended.
    std::function<void(QString)> onIndent;
    std::function<void(QString)> onOutdent;
    // An edit that ended leaving the title as it was (Escape on a titled row, an unchanged title).
    std::function<void(QString)> onUnchanged;

    bool eventFilter(QObject *object, QEvent *event) override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void destroyEditor(QWidget *editor, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // A title is being edited (its edit has not ended yet).
    bool editing() const { return m_editor && m_active; }
    RowTitle *editor() const { return m_editor; }

protected:
    std::optional<int> editedTitleHeight(const QModelIndex &index, int width) const override;

private:
    void ended(RowTitle *title, const QString &taskID, const RowEditOutcome &outcome) const;

    std::function<void(QString)> m_began;
    std::function<void(QString, QString, bool)> m_commit;
    std::function<void(QString)> m_revert;
    mutable QPointer<RowTitle> m_editor;
    mutable QPersistentModelIndex m_index;
    mutable bool m_active = false;
};

} // namespace ostrel
