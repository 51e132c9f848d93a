#include "Ostrel/Tasks/RowTitleDelegate.h"

#include "Ostrel/Tasks/TaskItemRoles.h"
#include "OstrelKit/Strings/Strings.h"

#include <QtGui/QKeyEvent>
#include <QtWidgets/QLineEdit>

namespace ostrel {

RowTitleDelegate::RowTitleDelegate(std::function<void(QString)> began, std::function<void(QString, QString, bool)> commit,
                                   std::function<void(QString)> revert, QObject *parent)
    : TaskRowDelegate(parent), m_began(std::move(began)), m_commit(std::move(commit)), m_revert(std::move(revert))
{
    connect(this, &QAbstractItemDelegate::closeEditor, this, [this](QWidget *, QAbstractItemDelegate::EndEditHint hint) {
        if (hint == QAbstractItemDelegate::RevertModelCache && !m_editing.isEmpty())
            m_revert(m_editing);
    });
}

bool RowTitleDelegate::eventFilter(QObject *object, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        m_addSibling = key == Qt::Key_Return || key == Qt::Key_Enter;
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

void RowTitleDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    if (auto *line = qobject_cast<QLineEdit *>(editor))
        line->setText(index.data(TaskItemRole::title).toString());
}

void RowTitleDelegate::setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &index) const
{
    if (auto *line = qobject_cast<QLineEdit *>(editor)) {
        const bool addSibling = m_addSibling;
        m_addSibling = false;
        m_commit(index.data(TaskItemRole::task).toString(), line->text(), addSibling);
    }
}

QWidget *RowTitleDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    ++m_open;
    m_addSibling = false;
    m_editing = index.data(TaskItemRole::task).toString();
    m_began(m_editing);
    QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (editor)
        editor->setAccessibleName(Strings::Tasks::taskTitle());
    return editor;
}

void RowTitleDelegate::destroyEditor(QWidget *editor, const QModelIndex &index) const
{
    --m_open;
    QStyledItemDelegate::destroyEditor(editor, index);
}

} // namespace ostrel
