#pragma once

// The notes section's sidebar: the smart places (all, pinned, today, uncategorized), each with
// its count, above the note categories; choosing one shows it in the list. The archived and
// deleted notes are the archive section's; the list leaves them by "Back to Notes". Category rows
// are renamed in place (menu or Return), deleted after a confirmation, and take notes dropped on
// them from the list; a button creates a category. The categories come in the person's own order
// (dragged, or moved from the row's menu) or a chosen sort, kept per account.

#include "Ostrel/Notes/NoteListRules.h"
#include "Ostrel/Design/OrganizerOrdering.h"

#include <QtCore/QPointer>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QToolButton;
class QUndoStack;

namespace ostrel {

class AppSidebarHeader;
class AppDialogPresentation;
class NotesPageModel;
class SessionScrollMarker;
class UserDefaults;

class NotesSidebar : public QWidget {
    Q_OBJECT
public:
    // What the sidebar asks of the person: a name for a new category, consent to delete one.
    struct Prompts {
        // Calls `confirm` only when the person agreed.
        std::function<void(QWidget *parent, const NoteCategoryOut &category, std::function<void()> confirm)> confirmDeletion;
    };
    // "Delete category?": Cancel, then the destructive "Delete category", which runs `confirm`.
    static AppDialogPresentation *askToDeleteCategory(QWidget *parent, std::function<void()> confirm);
    static constexpr auto kOrganizerList = "note-categories";

    NotesSidebar(NotesPageModel &model, std::function<std::vector<NoteCategoryOut>()> categories,
                 QWidget *parent = nullptr);

    QListWidget *list() const { return m_list; }
    AppSidebarHeader *header() const { return m_header; }
    // The "plus" of the categories header.
    QAbstractButton *createCategoryButton() const { return m_create; }
    // A refused rename's reason, shown under the category's row while it lasts.
    QLabel *categoryError() const { return m_error; }
    void setPrompts(Prompts prompts) { m_prompts = std::move(prompts); }
    // "Add existing notes": opens the sheet that files notes into the category.
    void setAssignNotes(std::function<void(QWidget *parent, const NoteCategoryOut &category)> assign)
    {
        m_assignNotes = std::move(assign);
    }
    // Where the categories' order is kept; without it they come in the store's order.
    void setOrganizer(UserDefaults &defaults, std::function<std::optional<QString>()> scope);
    OrganizerPreferences *organizer() const { return m_organizer; }
    QUndoStack *undoStack() const { return m_undo; }
    QToolButton *sortButton() const;
    // Where a dragged category row would land, in the list's viewport; none while no row is dragged over one.
    std::optional<QRect> insertionLine() const;
    std::vector<OrganizerItem> categoryItems();
    std::vector<NoteCategoryOut> orderedCategories();
    // A category row dropped before or after another one.
    bool moveCategory(const QString &key, const QString &movedID, const QString &targetID, bool after);
    // A category row's menu: move up and down, add existing notes, rename, delete.
    void fillCategoryMenu(QMenu *menu, const NoteCategoryOut &category);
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
    // Rebuilt after the change that asked for it: the item whose choice caused it must outlive it.
    void queueRender();
    void renamed(QListWidgetItem *item);
    void showRenameError(const QString &categoryID, const QString &reason);
    void hideRenameError();
    // Keeps the reason's row tall enough for it and lays the reason under the row's name.
    void placeRenameError();
    void showCategoryMenu(const QPoint &pos);
    std::optional<NoteCategoryOut> categoryOf(const QListWidgetItem *item) const;
    QWidget *categoriesHeader();

    NotesPageModel &m_model;
    std::function<std::vector<NoteCategoryOut>()> m_categories;
    Prompts m_prompts;
    std::function<void(QWidget *parent, const NoteCategoryOut &category)> m_assignNotes;
    QListWidget *m_list = nullptr;
    AppSidebarHeader *m_header = nullptr;
    QPointer<QAbstractButton> m_create;
    SessionScrollMarker *m_scrollMarker = nullptr;
    QLabel *m_error = nullptr;
    QString m_errorCategoryID;   // the row the reason stands under; empty while none shows
    OrganizerPreferences *m_organizer = nullptr;
    OrganizerActivityCache m_activity;
    std::function<std::optional<QString>()> m_scope;
    QUndoStack *m_undo = nullptr;
    QPointer<QToolButton> m_sortButton;
    bool m_keyChoosing = false;
    bool m_rendering = false;
    bool m_renderQueued = false;
    bool m_headerStale = true;
};

} // namespace ostrel
