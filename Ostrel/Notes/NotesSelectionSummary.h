#pragma once

// What the detail column shows while several notes are selected: how many, and the commands on
// them (categories, pin, "More actions", then archive or restore and delete).

#include <QtWidgets/QWidget>

class QLabel;

namespace ostrel {

class NotesPageModel;

class NotesSelectionSummary : public QWidget {
    Q_OBJECT
public:
    explicit NotesSelectionSummary(NotesPageModel &model, QWidget *parent = nullptr);
    void render();

private:
    NotesPageModel &m_model;
    QLabel *m_count = nullptr;
    QWidget *m_actions = nullptr;
};

} // namespace ostrel
