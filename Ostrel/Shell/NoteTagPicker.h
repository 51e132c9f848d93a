#pragma once

// The panel in which the person picks tags: a search, an optional row of extra filters (the
// updated-date window and match any or all) and a checklist of tags, with an optional row that
// creates the typed tag and optional pin buttons. It holds nothing but the search text: the host
// passes the tags and the selection, and applies every change it is asked for. The notes list
// filters by it; a task's detail edits the task's tags with it.

#include "OstrelKit/Notes/NoteFilters.h"

#include <QtCore/QMap>
#include <QtCore/QSet>
#include <QtCore/QStringList>
#include <QtWidgets/QFrame>

#include <functional>
#include <map>
#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace ostrel {

class AppSearchField;
class AppSegmentedControl;
class DetailCommandMenu;
class RowActionButton;

class NoteTagPicker : public QFrame {
    Q_OBJECT
public:
    struct Input {
        QString title;
        QStringList tags;
        std::map<QString, int> counts;
        QSet<QString> selection;
        QMap<QString, QString> labels;   // a tag without one shows as itself
        std::optional<QSet<QString>> favorites;   // none: no pin buttons and no counts
        std::optional<bool> matchAny;   // none: no match switch
        std::optional<NoteDateWindow> updatedDate;   // none: no date menu
        QString searchPrompt;
        // Whether the search field takes the keyboard when the panel shows; without it the panel
        // holds the keyboard itself (Escape closes it, Tab walks into it).
        bool focusesSearch = true;
    };
    struct Actions {
        std::function<void(const QString &tag)> onToggle;
        std::function<void(const QString &tag)> onFavorite;
        std::function<void(const QString &name)> onAdd;   // none: no create row
        std::function<void()> onClear;   // none: no clear button
        std::function<void()> onDone;
        std::function<void(bool)> setMatchAny;
        std::function<void(NoteDateWindow)> setUpdatedDate;
    };

    static constexpr int kWidth = 340;

    NoteTagPicker(Input input, Actions actions, QWidget *parent = nullptr);
    // The picker in a popup below `anchor`, its trailing edges aligned; Done and Escape close it
    // after calling the host's onDone. The host keeps the returned picker's input current.
    static NoteTagPicker *popUp(QWidget *anchor, const QString &objectName, Input input, Actions actions);
    // The host's new values (after a change it applied); the search text stays.
    void setInput(Input input);

    // Every tag once, the selected ones the host no longer lists included, in code point order.
    static QStringList allTags(const QStringList &tags, const QSet<QString> &selection);
    static QStringList visibleTags(const QStringList &all, const QMap<QString, QString> &labels, const QString &query);
    // The typed text as a tag: trimmed, without number and at signs at either end, lower case.
    static QString newTagName(const QString &query);
    static bool hasActiveFilters(const QSet<QString> &selection, const std::optional<NoteDateWindow> &updatedDate);
    static int listHeight(qsizetype tagCount);

    AppSearchField *search() const { return m_search; }
    QScrollArea *list() const { return m_scroll; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;

private:
    void render();
    QString label(const QString &tag) const { return m_input.labels.value(tag, tag); }

    Input m_input;
    Actions m_actions;
    RowActionButton *m_clear;
    AppSearchField *m_search;
    QWidget *m_filters;
    DetailCommandMenu *m_date;
    AppSegmentedControl *m_match;
    QScrollArea *m_scroll;
    QWidget *m_rows;
    QVBoxLayout *m_rowsLayout;
    // What the built rows show besides their ticks and pins: rebuilt only when it changes.
    QStringList m_rowsShape;
};

} // namespace ostrel
