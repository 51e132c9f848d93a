#pragma once

// The notes sidebar's rows for assistive technology: a category row offers "Rename category"
// beside choosing it, as a double click and the context menu do for the pointer.

#include <QtCore/QString>

#include <functional>

class QListWidget;
class QListWidgetItem;

namespace ostrel::NoteCategoryRowsAccessibility {

QString renameAction();

// `isCategory` says which rows are categories; `rename` starts renaming one. The action does
// nothing while the list is disabled.
void attach(QListWidget *list, std::function<bool(const QListWidgetItem *)> isCategory,
            std::function<void(QListWidgetItem *)> rename);

} // namespace ostrel::NoteCategoryRowsAccessibility
