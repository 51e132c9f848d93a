#pragma once

// The notes list's rows for assistive technology: a note's row offers its place's one swipe
// action (archive, unarchive or restore) by name, as a sideways swipe runs it for the pointer.

#include <QtCore/QString>

#include <functional>

class QListWidget;
class QListWidgetItem;

namespace ostrel::NoteRowsAccessibility {

// `actionTitle` names the swipe action of a row, empty for a row that has none (a heading);
// `run` runs it. The action does nothing while the list is disabled.
void attach(QListWidget *list, std::function<QString(const QListWidgetItem *)> actionTitle, std::function<void(QListWidgetItem *)> run);

} // namespace ostrel::NoteRowsAccessibility
