#pragma once

// What the detail column shows while several task rows are picked: how many, the bulk actions
// as buttons (a menu for those with choices), and a button that clears the pick.

#include "Ostrel/Tasks/TaskSelectionCommands.h"

#include <QtWidgets/QWidget>

class QHBoxLayout;
class QLabel;
class QPushButton;

namespace ostrel {

class TaskSelectionSummary : public QWidget {
    Q_OBJECT
public:
    explicit TaskSelectionSummary(QWidget *parent = nullptr);

    void setContent(const QString &title, std::vector<SelectionCommand> actions, bool busy);

Q_SIGNALS:
    void cleared();

private:
    QLabel *m_title = nullptr;
    QHBoxLayout *m_actions = nullptr;
    QPushButton *m_clear = nullptr;
};

} // namespace ostrel
