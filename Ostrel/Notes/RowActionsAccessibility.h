#pragma once

// A list's rows for assistive technology with one named action of their own beside choosing the
// row: the notes list's swipe action, the sidebar's "Rename category".

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>

class QListWidget;
class QListWidgetItem;

namespace ostrel::RowActionsAccessibility {

// `actionTitle` names a row's action, empty for a row that has none (a heading); `run` runs it;
// `keys` are the keys that run it for the keyboard. The action does nothing while the list is
// disabled.
void attach(QListWidget *list, std::function<QString(const QListWidgetItem *)> actionTitle,
            std::function<void(QListWidgetItem *)> run, QStringList keys = {});

} // namespace ostrel::RowActionsAccessibility
