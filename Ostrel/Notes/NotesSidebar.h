#pragma once

// The notes section's sidebar: the smart places (all, pinned, today, uncategorized, archived,
// recently deleted) above the note categories; choosing one shows it in the list. Category rows
// are renamed in place (menu or Return), deleted after a confirmation, and take notes dropped on
// them from the list; a button creates a category.

#include "Ostrel/Notes/NoteListRules.h"

#include <QtWidgets/QWidget>

#include <functional>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QToolButton;

namespace ostrel {

class NotesPageModel;

class NotesSidebar : public QWidget {
    Q_OBJECT
public:
    // What the sidebar asks of the person: a name for a new category, consent to delete one.
    struct Prompts {
        std::function<std::optional<QString>(QWidget *parent)> categoryName;
        std::function<bool(QWidget *parent, const NoteCategoryOut &category)> confirmDeletion;
    };

    NotesSidebar(NotesPageModel &model, std::function<std::vector<NoteCategoryOut>()> categories,
                 QWidget *parent = nullptr);

    QListWidget *list() const { return m_list; }
    QToolButton *createCategoryButton() const { return m_create; }
    QLabel *categoryError() const { return m_error; }
    void setPrompts(Prompts prompts) { m_prompts = std::move(prompts); }
    void render();
    // The category row of an id; none when not listed.
    QListWidgetItem *categoryItem(const QString &categoryID) const;
    void startRenaming(const QString &categoryID);
    void createCategory();
    void confirmDeletion(const NoteCategoryOut &category);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void choose(QListWidgetItem *item);
    void renamed(QListWidgetItem *item);
    void showCategoryMenu(const QPoint &pos);
    std::optional<NoteCategoryOut> categoryOf(const QListWidgetItem *item) const;

    NotesPageModel &m_model;
    std::function<std::vector<NoteCategoryOut>()> m_categories;
    Prompts m_prompts;
    QListWidget *m_list = nullptr;
    QToolButton *m_create = nullptr;
    QLabel *m_error = nullptr;
    bool m_keyChoosing = false;
    bool m_rendering = false;
    bool m_renderQueued = false;
};

} // namespace ostrel
