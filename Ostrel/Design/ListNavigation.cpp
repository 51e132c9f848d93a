/*
 * Moves a list's selection with the arrow keys, runs its Return action, and draws the row that
 * asks for the next page. The key rules are plain functions over a count and an index; an event
 * filter on the list turns key presses into calls to them and applies the outcome. Items and
 * selection are fetched through callbacks at each arrow key, so the filter holds no copy of the
 * list that could go stale. The row at the end takes its size and its painting from the same
 * loading state, font and insets, which therefore have to change together.
 */
#include "Ostrel/Design/ListNavigation.h"

#include "Ostrel/Design/ActionButtons.h"

#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/ContrastForeground.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/DelayedProgressView.h"
#include "Ostrel/Design/FocusRing.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/SystemAppearance.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QAbstractItemView>

#include <cmath>

namespace ostrel {

namespace ListKeys {

Move move(int count, std::optional<int> selectedIndex, int offset)
{
    if (count <= 0)
        return {};
    if (!selectedIndex || *selectedIndex < 0 || *selectedIndex >= count)
        return {Handling::handled, offset < 0 ? count - 1 : 0};
    // With 5 items and index 4, Down gives 5: out of range, so the key is reported as handled
    // without a selection. The list's own key handling then never sees it.
    const int j = *selectedIndex + offset;
    if (j >= 0 && j < count)
        return {Handling::handled, j};
    return {Handling::handled, std::nullopt};
}

// The order of the tests matters: an empty function would throw if called. An action that answers
// false leaves the key to the list.
Handling returnKey(bool focused, const std::function<bool()> &onReturn)
{
    if (focused && onReturn && onReturn())
        return Handling::handled;
    return Handling::ignored;
}

} // namespace ListKeys

// Without a parent the list owns this object, so the filter goes when the list does.
ListKeyboardNavigation::ListKeyboardNavigation(QWidget *list, Items items, std::function<QVariant()> selection,
                                               std::function<void(const QVariant &)> select, QObject *parent)
    : QObject(parent ? parent : list), m_list(list), m_items(std::move(items)), m_selection(std::move(selection)),
      m_select(std::move(select))
{
    list->setFocusPolicy(Qt::StrongFocus);
    list->installEventFilter(this);
}

ListKeyboardNavigation *ListKeyboardNavigation::install(QAbstractItemView *view)
{
    auto idOf = [view](int row) {
        const QModelIndex index = view->model()->index(row, 0, view->rootIndex());
        const QVariant id = index.data(Qt::UserRole);
        return id.isValid() ? id : QVariant(row);
    };
    auto items = [view, idOf] {
        QVariantList list;
        if (view->model()) {
            for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row)
                list << idOf(row);
        }
        return list;
    };
    // A current row can remain after its selection was cleared. It counts as nothing selected, so
    // the next arrow starts afresh.
    auto selection = [view, idOf]() -> QVariant {
        const QModelIndex current = view->selectionModel() ? view->selectionModel()->currentIndex() : QModelIndex();
        if (!current.isValid() || !view->selectionModel()->isSelected(current))
            return {};
        return idOf(current.row());
    };
    // The model is not tested here because the id comes from the items read during the same key
    // press, and without a model there are none.
    auto select = [view, idOf](const QVariant &id) {
        for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row) {
            if (idOf(row) == id) {
                view->selectionModel()->setCurrentIndex(view->model()->index(row, 0, view->rootIndex()),
                                                        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
                return;
            }
        }
    };
    return new ListKeyboardNavigation(view, items, selection, select, view);
}

void ListKeyboardNavigation::setFocusRequest(ViewFocusRequest *request)
{
    // The list is the connection's context, so the connection ends with it even if the request
    // lives on.
    connect(request, &ViewFocusRequest::generationChanged, m_list, [list = m_list] { list->setFocus(Qt::OtherFocusReason); });
}

bool ListKeyboardNavigation::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_list || event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    // The keypad modifier is left out of the mask on purpose: keypad arrows and Enter still count
    // as plain keys, while shortcuts pass through to the list.
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier | Qt::ShiftModifier))
        return false;
    if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
        const QVariantList items = m_items();
        const QVariant selected = m_selection();
        std::optional<int> index;
        if (selected.isValid()) {
            // A selected value that is no longer among the items leaves the index empty, which is
            // treated as no selection.
            const int found = int(items.indexOf(selected));
            if (found >= 0)
                index = found;
        }
        const int offset = key->key() == Qt::Key_Up ? -1 : 1;
        // Only the accepted items are counted, so the index belongs to `entries`, not `items`. For
        // h, a, b with h refused, Down takes entry 0 (a) and Up takes entry 1 (b). If none is
        // accepted the count is 0 and the key goes on to the list.
        if (!index && m_entryItem) {
            QVariantList entries;
            for (const QVariant &item : items)
                if (m_entryItem(item))
                    entries << item;
            const ListKeys::Move move = ListKeys::move(int(entries.size()), std::nullopt, offset);
            if (move.selection)
                m_select(entries.at(*move.selection));
            return move.handling == ListKeys::Handling::handled;
        }
        const ListKeys::Move move = ListKeys::move(int(items.size()), index, offset);
        if (move.selection)
            m_select(items.at(*move.selection));
        return move.handling == ListKeys::Handling::handled;
    }
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
        return ListKeys::returnKey(m_list->hasFocus(), m_onReturn) == ListKeys::Handling::handled;
    return false;
}

LoadMoreRow::LoadMoreRow(const QString &title, QWidget *parent) : QAbstractButton(parent)
{
    // Named by its text alone: a name set beside it is said twice.
    setText(title);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    // The phase runs from 0 to 11 and starts again; each step only asks for a repaint.
    m_spinner = new SpinnerClock(this, [this] {
        m_phase = (m_phase + 1) % 12;
        update();
    });
    connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, this, qOverload<>(&QWidget::update));
}

void LoadMoreRow::setLoading(bool loading)
{
    m_loading = loading;
    setEnabled(!loading);
    m_spinner->setTurning(loading);
    // The spinner stands taller than the arrow.
    updateGeometry();
    update();
}

namespace {

QFont loadMoreFont(const QWidget *row)
{
    return Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::DemiBold, std::nullopt,
                                                     Environment::role(row), ContrastForeground::effectiveAmount(row)));
}

} // namespace

QSize LoadMoreRow::sizeHint() const
{
    // A title 60 wide in a font 14 high needs 18 + 9 + 6 + 60 + 8 + 18 = 119 by 6 + 14 + 4 = 24
    // with the arrow, and 126 by 26 with the spinner.
    const QFontMetrics fm(loadMoreFont(this));
    const double mark = m_loading ? kSpinnerSide : kArrowSide;
    return QSize(int(std::ceil(18 + mark + 6 + fm.horizontalAdvance(text()) + 8 + 18)),
                 int(std::ceil(6 + std::max<double>(fm.height(), mark) + 4)));
}

LoadMoreRow::Look LoadMoreRow::look() const
{
    Look look;
    look.font = loadMoreFont(this);
    look.colour = ContrastForeground::color(this, false);
    // The same insets as in the size hint. In a row of 200 by 40 the content runs from 18 to 182
    // and from 6 to 36, so the arrow sits at (18, 16.5) and the text starts at 33.
    const QRectF content = QRectF(rect()).adjusted(18, 6, -18, -4);
    const double mark = m_loading ? kSpinnerSide : kArrowSide;
    look.mark = QRectF(content.left(), content.center().y() - mark / 2, mark, mark);
    look.text = content.adjusted(mark + 6, 0, 0, 0);
    return look;
}

void LoadMoreRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Look l = look();
    if (m_loading)
        DelayedProgressView::paintSpinner(painter, l.mark, l.colour, m_phase);
    else
        painter.drawPixmap(l.mark, Icons::pixmap(QStringLiteral("arrow.down"), int(kArrowSide), l.colour, true, devicePixelRatioF()),
                           QRectF());
    painter.setFont(l.font);
    painter.setPen(l.colour);
    painter.drawText(l.text, Qt::AlignLeft | Qt::AlignVCenter, text());
    // A painted button: its keyboard focus is drawn here or nowhere.
    if (hasFocus())
        FocusRing::paint(painter, this, QRectF(rect()).adjusted(2, 1, -2, -1), 6);
}

void LoadMoreRow::focusInEvent(QFocusEvent *event)
{
    QAbstractButton::focusInEvent(event);
    // A list's last row, reached by Tab: the list scrolls to it, or the focus is out of sight.
    for (QWidget *w = parentWidget(); w; w = w->parentWidget())
        if (auto *view = qobject_cast<QAbstractItemView *>(w)) {
            // A button that belongs to the view but lies outside its viewport is no row, and there
            // is nothing to scroll to.
            if (!view->viewport()->isAncestorOf(this))
                return;
            // The index is found by position, then checked against the widget set on it, so the
            // view never scrolls to a row that merely lies under the same point.
            const QModelIndex index = view->indexAt(mapTo(view->viewport(), rect().center()));
            if (index.isValid() && view->indexWidget(index) == this)
                view->scrollTo(index);
            return;
        }
}

void LoadMoreRow::keyPressEvent(QKeyEvent *event)
{
    // Return is tried first; what it does not take, Space included, goes to the button's usual
    // handling.
    if (clickOnReturn(*this, event))
        return;
    QAbstractButton::keyPressEvent(event);
}

} // namespace ostrel

#include "moc_ListNavigation.cpp"
