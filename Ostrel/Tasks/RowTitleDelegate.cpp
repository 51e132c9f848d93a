#include "Ostrel/Tasks/RowTitleDelegate.h"

#include "Ostrel/Design/RowTitle.h"
#include "Ostrel/Tasks/TaskItemRoles.h"
#include "OstrelKit/Strings/Strings.h"

#include <QtCore/QTimer>
#include <QtGui/QTextDocument>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QApplication>

namespace ostrel {

RowTitleDelegate::RowTitleDelegate(std::function<void(QString)> began, std::function<void(QString, QString, bool)> commit,
                                   std::function<void(QString)> revert, QObject *parent)
    : TaskRowDelegate(parent), m_began(std::move(began)), m_commit(std::move(commit)), m_revert(std::move(revert))
{
}

// The title takes its own keys and its own end on a lost focus; the view's editor rules
// (Tab to the next row, Return and Escape closing the editor) do not apply to it.
bool RowTitleDelegate::eventFilter(QObject *object, QEvent *event)
{
    if (qobject_cast<RowTitle *>(object))
        return false;
    return TaskRowDelegate::eventFilter(object, event);
}

void RowTitleDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    if (auto *title = qobject_cast<RowTitle *>(editor)) {
        title->setDone(index.data(TaskRowDelegate::doneRole).toBool());
        title->setTitle(index.data(TaskItemRole::title).toString());
    }
}

// The edit's outcome is handed on when it ends, never through the item.
void RowTitleDelegate::setModelData(QWidget *, QAbstractItemModel *, const QModelIndex &) const {}

QWidget *RowTitleDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const
{
    const QString taskID = index.data(TaskItemRole::task).toString();
    auto *title = new RowTitle(parent);
    title->setAccessibleName(Strings::Tasks::taskTitle());
    // Opened for editing, a press places the insertion point; the row itself is what drags.
    title->allowsReorder = false;
    title->onEnd = [this, title, taskID](const RowEditOutcome &outcome) { ended(title, taskID, outcome); };
    title->onIndent = [this, taskID] {
        if (onIndent)
            onIndent(taskID);
    };
    title->onOutdent = [this, taskID] {
        if (onOutdent)
            onOutdent(taskID);
    };
    // The row grows and shrinks with what is typed.
    connect(title->document(), &QTextDocument::contentsChanged, this, [this, title] {
        if (m_editor == title && m_index.isValid())
            Q_EMIT const_cast<RowTitleDelegate *>(this)->sizeHintChanged(m_index);
    });
    m_editor = title;
    m_index = QPersistentModelIndex(index);
    m_active = true;
    m_began(taskID);
    return title;
}

void RowTitleDelegate::ended(RowTitle *title, const QString &taskID, const RowEditOutcome &outcome) const
{
    if (m_editor != title || !m_active)
        return;
    m_active = false;
    // Ended by a key, the title let the keyboard go: it goes back to the list.
    if (!QApplication::focusWidget() && title->parentWidget() && title->parentWidget()->parentWidget())
        title->parentWidget()->parentWidget()->setFocus(Qt::OtherFocusReason);
    switch (outcome.kind) {
    case RowEditOutcome::Kind::commit: m_commit(taskID, outcome.title, false); break;
    case RowEditOutcome::Kind::commitAndAddSibling: m_commit(taskID, outcome.title, true); break;
    case RowEditOutcome::Kind::discardDraft: m_revert(taskID); break;
    case RowEditOutcome::Kind::revert:
    case RowEditOutcome::Kind::keep:
        if (onUnchanged)
            onUnchanged(taskID);
        break;
    }
    // Closed once the end has run its course, unless the view has let the editor go meanwhile.
    QPointer<RowTitle> closing(title);
    QTimer::singleShot(0, const_cast<RowTitleDelegate *>(this), [this, closing] {
        if (closing && m_editor == closing)
            Q_EMIT const_cast<RowTitleDelegate *>(this)->closeEditor(closing, QAbstractItemDelegate::NoHint);
    });
}

void RowTitleDelegate::destroyEditor(QWidget *editor, const QModelIndex &index) const
{
    if (editor == m_editor) {
        const QModelIndex edited = m_index;
        m_editor = nullptr;
        m_index = QPersistentModelIndex();
        m_active = false;
        if (edited.isValid())
            Q_EMIT const_cast<RowTitleDelegate *>(this)->sizeHintChanged(edited);
    }
    TaskRowDelegate::destroyEditor(editor, index);
}

void RowTitleDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (!qobject_cast<RowTitle *>(editor)) {
        TaskRowDelegate::updateEditorGeometry(editor, option, index);
        return;
    }
    // Exactly over the drawn title, so the text does not move when editing starts.
    const QRectF first = titleRect(QRectF(option.rect), index.data(TaskRowDelegate::rowDepthRole).toInt(), infoMarks(index));
    const int width = int(std::floor(first.width()));
    editor->setGeometry(QRect(QPoint(int(std::lround(first.left())), int(std::lround(first.top()))),
                              QSize(width, static_cast<RowTitle *>(editor)->heightForWidth(width))));
}

std::optional<int> RowTitleDelegate::editedTitleHeight(const QModelIndex &index, int width) const
{
    if (!m_editor || !m_index.isValid() || QModelIndex(m_index) != index)
        return std::nullopt;
    return m_editor->heightForWidth(width);
}

} // namespace ostrel
