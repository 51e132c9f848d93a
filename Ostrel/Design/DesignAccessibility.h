#pragma once

#include "Ostrel/Design/PaintedItemAccessible.h"

#include <QtCore/QPointer>
#include <QtGui/QAccessible>
#include <QtWidgets/QAccessibleWidget>

#include <functional>
#include <map>

class QComboBox;
class QListWidget;
class QListWidgetItem;
class QWidget;

namespace ostrel::DesignAccessibility {

// Item data (a bool) that makes a row of a painted list a section heading: read as a heading,
// with nothing to choose.
inline constexpr int headingRowRole = Qt::UserRole + 0x0A11;

// Gives the design system's own widgets their roles (a row that acts as a button, the level
// meter, the spinner, a switch, an expander's header) for assistive technology; Qt's buttons
// already have theirs. Idempotent.
void install();

// The role a painted control or button is read as, in place of the one its class gives it
// (a section button as a page tab, a segment as a radio button). Set before it is first read.
void setRole(QWidget *control, QAccessible::Role role);

// A text view that holds one line of text (Return submits it): read as a single-line field.
void setSingleLine(QWidget *field);

// An expander's header: read as expandable, with its state; a change is announced.
void setExpanded(QWidget *header, bool expanded);

// A picker read by its choice: a choice with Qt::AccessibleTextRole data is read as that text
// (what it shows may carry marks that mean nothing said aloud).
void readChoiceByAccessibleText(QComboBox *picker);

// A picker read by its label's name, with its choice as its value (as it is read elsewhere).
void readPickerByName(QComboBox *picker, const QString &name);

// A picture beside words that say what it shows (a quiet state's symbol): read as not there.
void setDecorative(QWidget *picture);

// Content a screen covers while it stays on screen beneath (a gate over the window): read as not
// there, with nothing inside, until it is shown again. A change is announced.
void setConcealed(QWidget *content, bool concealed);

// A button that stands for one of several (a day of a month grid): read as selectable, selected
// or not.
void setSelected(QWidget *control, bool selected);

// A row or button that stands for the current choice (a picker's current collection, shown by a
// check mark): read as checked, or not.
void setChecked(QWidget *control, bool checked);

// A control that keeps the keyboard while it takes no press (a test under way): read as
// unavailable, with no press action. A change is announced.
void setUnavailable(QWidget *control, bool unavailable);

// A meter or bar read by its text ("2 of 59 min") in place of its number.
void setValueText(QWidget *control, const QString &value);

// Tells assistive technology that a control's checked (or selected) state changed.
void announceChecked(QWidget *control);

// Whether `row` is the one its list (which keeps the focus itself) reads as current.
bool isCurrentRow(const QWidget *row);

// Tells assistive technology that `row`, a row of a list that keeps the focus itself, is now the
// one the keyboard is on (when the list has the focus).
void announceCurrentRow(QWidget *list, QWidget *row);

// A list whose current row `controller` moves while it keeps the keyboard (a search field over its
// results): the list says it is controlled by it, so a screen reader can go back to the field.
void setControlledBy(QWidget *controlled, QWidget *controller);

// Controls that make one Tab stop, as a list's rows do: one of them at a time takes Tab, the
// arrows reach the others (which take the focus only so). Marks `group` for the tree walkers.
void setRovingTabGroup(QWidget *group);

// A row of a list widget that paints its rows: a list item named by its accessible text (else its
// text), selectable, focused while it is the current row of the focused list, and pressed as a
// click picks it. A section header row holds the header's shown buttons and offers what the header
// does as a whole. A row with parts or actions of its own derives from it.
class ListRowAccessible : public PaintedItemAccessible {
public:
    ListRowAccessible(QListWidget *list, int index);

    bool isValid() const override { return item() != nullptr; }
    QString text(QAccessible::Text t) const override;
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QStringList actionNames() const override;
    void doAction(const QString &name) override;

protected:
    QListWidgetItem *item() const;
    QListWidget *list() const;
    int index() const { return m_index; }
    // `local`, in the list's viewport, on the screen.
    QRect globalRect(const QRectF &local) const;

private:
    QPointer<QWidget> m_list; // a QListWidget
    int m_index;
};

// A control painted inside a list widget's row (a task's completion circle, a chevron): reached
// through its row, it takes the focus while its list does, as a grid's cell does, and moving the
// focus to it puts the list's keyboard on its row; the row, not the part, is then the focus.
class ListRowPartAccessible : public PaintedItemAccessible {
public:
    ListRowPartAccessible(QListWidget *list, int index);

    // The row's interface.
    QAccessibleInterface *parent() const override;
    // Focusable while the list takes Tab and the row is enabled; a part adds its own states.
    QAccessible::State state() const override;

protected:
    QListWidgetItem *item() const;
    QListWidget *list() const;
    int index() const { return m_index; }
    // The part's own actions, with the focus move that every part offers.
    QStringList withFocusAction(QStringList own) const;
    // True when `name` was the focus move (done here).
    bool tookFocus(const QString &name);

private:
    QPointer<QWidget> m_list; // a QListWidget
    int m_index;
};

// A list widget read as a list of painted rows, one interface per row made by `makeRow`; while the
// list has the focus its current row is the focus child. Rows are read by index, so when rows come,
// go or change, a row whose name changed says so, and the keyboard's row moved to another index is
// announced there (after its new name): a screen reader keeps the names it has heard.
class ListRowsAccessible : public QAccessibleWidget {
public:
    using MakeRow = std::function<QAccessibleInterface *(QListWidget *list, int index)>;
    ListRowsAccessible(QListWidget *list, MakeRow makeRow);
    ~ListRowsAccessible() override;

    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override { return m_rows.indexOf(child); }
    QAccessibleInterface *childAt(int x, int y) const override;
    QAccessibleInterface *focusChild() const override;
    // The control set by setControlledBy, as its controller.
    QList<QPair<QAccessibleInterface *, QAccessible::Relation>> relations(QAccessible::Relation match) const override;

    // After the rows changed (came, went, or took other data), once they settle: the changed names,
    // and the keyboard's row announced again where it now stands.
    void rowsChanged();
    // The row last announced as the focus (the list's current row while it has the keyboard).
    void focusAnnounced(int row) { m_announced = row; }
    // Before `row` is announced as the focus: says its new name if it changed since last known.
    void nameBeforeFocus(int row);

private:
    void settleRows();
    QListWidget *list() const;
    MakeRow m_makeRow;
    mutable PaintedItemChildren m_rows;
    // The name each row made so far was last known by.
    mutable std::map<int, QString> m_names;
    int m_announced = -1;
    bool m_settling = false;
    QPointer<QObject> m_watcher;
};

// For a list its own factory reads through ListRowsAccessible, marked just now: an interface made
// for it before (assistive technology already listening as it was created) is the plain list's and
// goes, so that the next one asked for is the factory's.
void dropPlainListInterface(QListWidget *list);

// Tells assistive technology that the checked state of `list`'s row `row` changed.
void announceRowChecked(QListWidget *list, int row);

} // namespace ostrel::DesignAccessibility
