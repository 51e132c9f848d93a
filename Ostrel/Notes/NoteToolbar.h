#pragma once

// The row above the open note's editor: the insert menu (blocks and template generation), the
// AI writing menu, the focus button and the note's actions.

#include "Ostrel/Design/CommandMenu.h"
#include "Ostrel/Writing/AIActions.h"

#include <QtWidgets/QWidget>

class QHBoxLayout;

namespace ostrel {

class AIActionsButton;

struct NoteToolbarSpec {
    bool insertShowsTitle = false;
    std::vector<Command> insertCommands;
    bool showsAIButton = true;
    QString focusHelp;
};

// The row is wide from 430 points; a locked note shows no AI menu.
NoteToolbarSpec noteToolbarSpec(int width, bool focusMode, bool noteLocked, std::function<void(const QString &)> insertBlock,
                                std::function<void()> generateTemplate);

class NoteToolbar : public QWidget {
    Q_OBJECT
public:
    explicit NoteToolbar(AIActionsModel::Services services = AIActionsModel::Services::live(), QWidget *parent = nullptr);

    void setState(bool focusMode, bool noteLocked);
    void addLeading(QWidget *widget);
    void addTrailing(QWidget *widget);
    const NoteToolbarSpec &spec() const { return m_spec; }
    DetailCommandMenu *insertMenu() const { return m_insert; }
    AIActionsButton *aiButton() const { return m_ai; }
    DetailActionButton *focusButton() const { return m_focus; }

Q_SIGNALS:
    void blockChosen(const QString &raw);
    void templateRequested();
    void focusToggled();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void render();

    QHBoxLayout *m_row;
    DetailCommandMenu *m_insert;
    AIActionsButton *m_ai;
    DetailActionButton *m_focus;
    NoteToolbarSpec m_spec;
    bool m_focusMode = false;
    bool m_locked = false;
    int m_leading = 0;
};

} // namespace ostrel
