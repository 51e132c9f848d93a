#pragma once

// The popover in which the person chooses a note's categories: a search that filters the list
// and doubles as the name of a new category, one checkbox row per category, and a row that
// creates the typed category and gives it to the note. It holds no categories of its own: the
// host passes them and the note's set, and every change goes back through its callbacks.

#include "OstrelKit/Models/NoteCategoryOut.h"

#include <QCoro/QCoroTask>
#include <QtCore/QSet>
#include <QtWidgets/QFrame>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace ostrel {

class AppSearchField;
class PopoverRowButton;

class NoteCategoryPicker : public QFrame {
    Q_OBJECT
public:
    struct Actions {
        // Creates a category by name; throws on failure.
        std::function<QCoro::Task<NoteCategoryOut>(QString name)> create;
        // Flips the note's membership in the category.
        std::function<void(const NoteCategoryOut &)> toggle;
        std::function<void()> done;
    };

    static constexpr int kWidth = 340;

    explicit NoteCategoryPicker(Actions actions, QWidget *parent = nullptr);

    void setCategories(std::vector<NoteCategoryOut> categories);
    void setSelected(QSet<QString> selected);

    // The categories whose name holds the typed text (all of them for an empty one), in order.
    static std::vector<NoteCategoryOut> filtered(const std::vector<NoteCategoryOut> &categories, const QString &query);
    // The typed text is a valid name no category has yet.
    static bool canCreate(const std::vector<NoteCategoryOut> &categories, const QString &query);
    // The list keeps one height while the person searches: by the number of all categories.
    static int listHeight(std::size_t categoryCount);

    // Return in the search: creates the typed name only when nothing is listed for it.
    void submitSearch();
    void createCategory();

    AppSearchField *search() const { return m_search; }
    PopoverRowButton *createButton() const { return m_create; }
    QScrollArea *list() const { return m_scroll; }
    bool creating() const { return m_creating; }
    const std::optional<QString> &error() const { return m_error; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<> runCreate(QString name);
    QString query() const;
    void render();

    Actions m_actions;
    std::vector<NoteCategoryOut> m_categories;
    QSet<QString> m_selected;
    bool m_creating = false;
    std::optional<QString> m_error;
    AppSearchField *m_search;
    QScrollArea *m_scroll;
    QWidget *m_rows;
    QVBoxLayout *m_rowsLayout;
    PopoverRowButton *m_create = nullptr;
    // The rows built: each category's id and name, in order.
    std::vector<std::pair<QString, QString>> m_rowKeys;
};

} // namespace ostrel
