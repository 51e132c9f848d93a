#pragma once

#include "Ostrel/Design/CommandMenu.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QStringList>
#include <QtWidgets/QMenu>
#include <QtWidgets/QWidget>
#include <functional>
#include <optional>
#include <vector>

class QAbstractItemView;
class QLabel;
class QVBoxLayout;

namespace ostrel {

class AppDialogPresentation;

// A page's multi-selection of list rows beside its single selection (the row whose detail shows).
// Ctrl stands where other desktops use Command; only Shift and Ctrl change a click.
struct CollectionSelectionState {
    qint64 revision = 0;
    QSet<QString> ids;
    std::optional<QString> anchor;
    bool engaged = false;   // a modifier-click selection is in force

    // A click on `id` (one of `listed`, in display order); returns the new single selection.
    std::optional<QString> click(const QString &id, const QStringList &listed,
                                 const std::optional<QString> &singleSelection, Qt::KeyboardModifiers modifiers);
    // The listed rows changed: drop what is gone, move a vanished anchor to the first kept row.
    void prune(const QStringList &listed);

    bool operator==(const CollectionSelectionState &) const = default;
};

// Ctrl+A (select all) and Escape (clear) for a list, watched for the whole application while the
// list is shown: keys typed into text entry, into another window or under a modal dialog pass on.
class ListSelectionKeys : public QObject {
    Q_OBJECT
public:
    explicit ListSelectionKeys(QWidget *list);
    ~ListSelectionKeys() override;

    bool active = false;
    std::function<void()> selectAll = [] {};
    // True when it did something; the key is then consumed.
    std::function<bool()> clear = [] { return false; };

    // Whether a key of `window` reaches this list rather than a text field, dialog or other window.
    bool appliesTo(QWidget *eventWindow) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_list;
};

// Right-click on a row opens the selection's commands; a chosen one runs after the menu closed,
// found again by its id path in the commands that were shown.
class ListSelectionContextMenu : public QObject {
    Q_OBJECT
public:
    explicit ListSelectionContextMenu(QWidget *row);
    // Over the rows of an item view, each known by its id under `idRole`: a right-click on a row,
    // or the menu key or Shift+F10 on the current row, prepares and asks for that row; one beside
    // the rows, or on a row without an id, passes on.
    ListSelectionContextMenu(QAbstractItemView *list, int idRole);

    std::function<void()> prepare = [] {};
    std::function<std::vector<Command>()> commands = [] { return std::vector<Command>{}; };
    // The item view's form of the two, given the row's id.
    std::function<void(const QString &)> prepareRow = [](const QString &) {};
    std::function<std::vector<Command>(const QString &)> rowCommands = [](const QString &) { return std::vector<Command>{}; };

    const std::vector<Command> &trackingCommands() const { return m_tracking; }
    QMenu *openMenu() const { return m_menu; }
    // Builds the menu for a position in the row (row coordinates, the viewport's for an item view)
    // and shows it; false when the position names no row of an item view.
    bool present(const QPoint &position);
    // What a chosen item runs: the enabled command at `path`, queued after the menu closes.
    void invoke(const QStringList &path);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static void run(const std::vector<Command> &commands, const QStringList &path);

    QPointer<QWidget> m_row;
    QPointer<QAbstractItemView> m_list;
    int m_idRole = 0;
    std::vector<Command> m_tracking;
    QPointer<QMenu> m_menu;
};

// What the multi-selection pane shows in the detail column.
struct ListSelectionSummarySpec {
    enum class Kind { divider, menu, button };
    struct Entry {
        Kind kind = Kind::button;
        QString id;
        QString icon;
        QString title;
        ActionTone tone = ActionTone::neutral;
        HeaderActionStyle style = HeaderActionStyle::subtleSolid;
        bool busy = false;
        bool enabled = true;
    };
    std::vector<Entry> entries;   // the actions column, "More actions" last when present
    double iconPointSize = 28;
    double titlePointSize = 22;
    int titleWeight = 500;
    double columnSpacing = 8;
    double columnMaximumWidth = 240;
    double stackSpacing = 16;
    double stackPadding = 24;
    double headerPadding = 14;
    double bottomSpace = 30;
};

ListSelectionSummarySpec listSelectionSummarySpec(const std::vector<Command> &actions,
                                                  const std::vector<Command> &more, bool busy);

// The pane shown while several rows are selected: icon, title, actions column, "More actions"
// menu and a close button.
class ListSelectionSummary : public QWidget {
    Q_OBJECT
public:
    ListSelectionSummary(QWidget *parent = nullptr);

    void setContent(const QString &title, const QString &icon, std::vector<Command> actions,
                    std::vector<Command> more, bool busy);
    std::function<void()> clear = [] {};

    QString title() const;
    const std::vector<QWidget *> &entryWidgets() const { return m_entries; }

private:
    void rebuild();
    // The symbol and the title's colour for the current appearance; the buttons follow it themselves.
    void refreshLooks();

    QString m_title;
    QString m_icon;
    std::vector<Command> m_actions;
    std::vector<Command> m_more;
    bool m_busy = false;
    QLabel *m_iconLabel = nullptr;
    QLabel *m_titleLabel = nullptr;
    QWidget *m_column = nullptr;
    QVBoxLayout *m_columnLayout = nullptr;
    std::vector<QWidget *> m_entries;
    // The entry the keyboard was on while it could not take it back (disabled while busy).
    QString m_keyboardEntry;
};

namespace MarkdownExport {

// Writes the text as UTF-8, replacing the file whole; the error text when it could not.
std::optional<QString> write(const QString &path, const QString &text);

// Where save and export dialogs open: the user's documents folder (their home folder when it has
// none), never the folder the program was started in.
QString documentsFolder();
// `fileName` in documentsFolder().
QString suggestedPath(const QString &fileName);

// Asks where to save (suggesting `fileName` in the documents folder), writes, and tells the user
// when writing failed.
// Cancelling does nothing.
void saveMarkdownFile(const QString &text, const QString &fileName, QWidget *parent = nullptr);
// The notice of a failed write, in the house sheet with "OK" as its default; deletes itself once
// dismissed.
AppDialogPresentation *writeFailureNotice(const QString &error, QWidget *parent);

} // namespace MarkdownExport

} // namespace ostrel
