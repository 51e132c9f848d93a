#pragma once

#include <QtCore/QStringList>
#include <QtGui/QContextMenuEvent>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>

namespace ostrel::test {

// The menu a right-click at `at` in the view opens: its entries' texts, the one named `pick`
// triggered, the menu closed. Empty when no menu opened.
inline QStringList contextMenuAt(QAbstractItemView *view, QPoint at, const QString &pick = {})
{
    QStringList titles;
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->viewport(), &event);
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    if (!menu)
        return titles;
    for (QAction *action : menu->actions())
        if (!action->isSeparator()) {
            titles << action->text();
            if (action->text() == pick)
                action->trigger();
        }
    menu->close();
    return titles;
}

} // namespace ostrel::test
