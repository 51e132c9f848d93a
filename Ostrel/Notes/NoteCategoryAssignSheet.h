#pragma once

// "Add existing notes": the person ticks which notes belong to one category, from the cached list
// and the service's pages, narrowed by a search typed in the sheet. Nothing changes until Apply,
// which hands one add or remove per changed note to the category store; a change of account
// closes the sheet, and one since the first load applies nothing.

#include "Ostrel/Notes/NotesPageModel.h"
#include "OstrelKit/Base/NotificationCenter.h"

#include "Ostrel/Design/Dialogs.h"

#include <functional>
#include <map>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace ostrel {

class AppSearchField;
class CheckboxChoiceRow;
class DialogActionButton;

// The sheet's state without its widgets.
class NoteCategoryAssignments {
public:
    static constexpr int kPageSize = 100;

    explicit NoteCategoryAssignments(NoteCategoryOut category) : m_category(std::move(category)) {}

    const NoteCategoryOut &category() const { return m_category; }
    const std::vector<NoteOut> &notes() const { return m_notes; }
    void setNotes(std::vector<NoteOut> notes) { m_notes = std::move(notes); }
    // The first page replaces the list; "more" counts only unpinned notes.
    void firstPage(std::vector<NoteOut> page);
    // A further page joins the list without repeating notes already loaded.
    void nextPage(const std::vector<NoteOut> &page);
    // The oldest unpinned loaded note with a timestamp; none: nothing more to ask for.
    std::optional<ServerClient::NoteCursor> cursor() const;
    bool more() const { return m_more; }

    QString query;
    bool isIncluded(const NoteOut &note) const;
    void choose(const QString &noteID, bool included) { m_pending[noteID] = included; }
    // Unlocked notes whose title holds the query.
    std::vector<NoteOut> listedNotes() const;
    bool hasChanges() const;
    qint64 selectedCount() const;
    // The changed notes in list order, with whether each is to be in the category.
    std::vector<std::pair<QString, bool>> changes() const;

private:
    bool isMember(const NoteOut &note) const;

    NoteCategoryOut m_category;
    std::vector<NoteOut> m_notes;
    std::map<QString, bool> m_pending;
    bool m_more = false;
};

class NoteCategoryAssignSheet : public AppDialogSheet {
    Q_OBJECT
public:
    struct Actions {
        std::function<QCoro::Task<std::vector<NoteOut>>(NotesListQuery)> listNotes;
        std::function<std::vector<NoteOut>()> cachedNotes;
        std::function<void(const QString &noteID, bool included)> categorize;
        // Once after the changes were handed over.
        std::function<void()> changed;
        // The signed-in account now; none when signed out.
        std::function<std::optional<QString>()> account;
        // When given, the sheet lists exactly these notes and reads, sends and files nothing:
        // Apply only calls `changed`. The notes page gives none.
        std::optional<std::vector<NoteOut>> previewNotes;
    };

    NoteCategoryAssignSheet(NoteCategoryOut category, Actions actions, QWidget *parent = nullptr,
                            NotificationCenter &center = NotificationCenter::defaultCenter());
    // What the notes page gives the sheet: its service, its cache, its category store and a
    // reload of its lists once the changes are handed over.
    static Actions notesPageActions(NotesPageModel &model, const NotesBackend &backend, const NoteCategoryOut &category);

    // Rows are made a batch at a time, as the list scrolls or the keyboard nears their end.
    static constexpr int kRowBatch = 40;

    NoteCategoryAssignments &state() { return m_state; }
    QScrollArea *list() const { return m_scroll; }
    QLineEdit *search() const;
    AppSearchField *searchField() const { return m_search; }
    // The rows made so far for the listed notes, in list order (the empty text and "Load more"
    // follow them inside the list).
    const std::vector<CheckboxChoiceRow *> &rows() const { return m_rows; }
    int listedCount() const { return int(m_listed.size()); }
    DialogActionButton *applyButton() const { return m_apply; }
    QPushButton *loadMoreButton() const { return m_loadMore; }
    QLabel *countLabel() const { return m_count; }
    QLabel *emptyLabel() const { return m_empty; }
    QLabel *errorLabel() const { return m_error; }

    QCoro::Task<> loadFirstPage();
    QCoro::Task<> loadNextPage();
    void applyChoices();
    void render();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void renderFooter();
    void clearRows();
    // The next batch of rows, then "Load more" once every listed note has its row.
    void buildMoreRows();
    NoteCategoryAssignments m_state;
    Actions m_actions;
    std::optional<QString> m_owner;
    AppSearchField *m_search = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_rowsHost = nullptr;
    QVBoxLayout *m_rowsLayout = nullptr;
    std::vector<NoteOut> m_listed;
    std::vector<CheckboxChoiceRow *> m_rows;
    QLabel *m_empty = nullptr;
    QPushButton *m_loadMore = nullptr;
    QLabel *m_error = nullptr;
    QLabel *m_count = nullptr;
    DialogActionButton *m_apply = nullptr;
    ScopedObserver m_authObserver;
};

} // namespace ostrel
