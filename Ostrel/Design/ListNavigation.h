#pragma once

#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/SpinnerClock.h"

#include <QtCore/QObject>
#include <QtCore/QVariant>
#include <functional>
#include <optional>

class QAbstractItemView;

namespace ostrel {

// A page bumps the generation to move keyboard focus to a view (even one already focused).
class ViewFocusRequest : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    int generation() const { return m_generation; }
    void bump()
    {
        ++m_generation;
        emit generationChanged(m_generation);
    }

signals:
    void generationChanged(int generation);

private:
    int m_generation = 0;
};

namespace ListKeys {

enum class Handling { handled, ignored };

struct Move {
    Handling handling = Handling::ignored;
    std::optional<int> selection;   // the new selected index when it changes
};

// Up (-1) or down (+1) through `count` items: nothing selected (or a selection not among the
// items, index none) selects the last item going up and the first going down; the ends consume
// the key and change nothing; no wrap-around; an empty list ignores the key.
Move move(int count, std::optional<int> selectedIndex, int offset);

// Return: handled only when the list is focused and the action says it handled it; the action is
// not called without focus.
Handling returnKey(bool focused, const std::function<bool()> &onReturn);

} // namespace ListKeys

// Drives a list's single selection from the keyboard: up and down move it, Return runs the list's
// default action. Selection values are the list's item identifiers.
class ListKeyboardNavigation : public QObject {
    Q_OBJECT
public:
    using Items = std::function<QVariantList()>;
    ListKeyboardNavigation(QWidget *list, Items items, std::function<QVariant()> selection,
                           std::function<void(const QVariant &)> select, QObject *parent = nullptr);
    // For an item view: rows of the model in display order, selection by row identifier (Qt::UserRole
    // when set, else the row number).
    static ListKeyboardNavigation *install(QAbstractItemView *view);

    void setOnReturn(std::function<bool()> onReturn) { m_onReturn = std::move(onReturn); }
    // With nothing selected the arrows start on the first (Down) or last (Up) item this accepts;
    // the other items are still stops once the keyboard is in the list.
    void setEntryItem(std::function<bool(const QVariant &)> accepts) { m_entryItem = std::move(accepts); }
    void setFocusRequest(ViewFocusRequest *request);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_list;
    Items m_items;
    std::function<QVariant()> m_selection;
    std::function<void(const QVariant &)> m_select;
    std::function<bool()> m_onReturn;
    std::function<bool(const QVariant &)> m_entryItem;
};

// The last row of a paged list: a full-width button that asks for the next page, a small spinner
// instead of its arrow while the page loads, disabled meanwhile.
class LoadMoreRow : public QAbstractButton {
    Q_OBJECT
public:
    LoadMoreRow(const QString &title, QWidget *parent = nullptr);
    void setLoading(bool loading);
    bool loading() const { return m_loading; }
    // The spinner turns only while the row loads and is on screen.
    bool spinning() const { return m_spinner->isActive(); }
    QSize sizeHint() const override;

    // What the row draws: the 9-point arrow or the small (16-point) spinner at the leading edge,
    // 6 before the title, in the caption's contrast font and the contrast foreground.
    struct Look {
        QRectF mark;
        QRectF text;
        QColor colour;
        QFont font;
    };
    Look look() const;
    static constexpr double kArrowSide = 9;
    static constexpr double kSpinnerSide = 16;

protected:
    void paintEvent(QPaintEvent *event) override;
    // Return presses it as Space does.
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    bool m_loading = false;
    SpinnerClock *m_spinner = nullptr;
    int m_phase = 0;
};

} // namespace ostrel
