/*
 * Carries the keyboard's place across a rebuild of part of a window, and puts new widgets where
 * they belong in the window's Tab order. RebuildFocus::take has to run while the old column still
 * holds the focus; restore then mends the Tab order around the new column and picks the widget to
 * focus. The ordering functions share one pattern: find an anchor already in the focus chain,
 * collect the widgets to move, then link them one after another with QWidget::setTabOrder, each
 * becoming the next anchor.
 */
#include "Ostrel/Design/RebuildFocus.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QLayout>

#include <algorithm>
#include <vector>

namespace ostrel {

namespace {

// The controls that take Tab inside a column, in the order they were made.
std::vector<QWidget *> focusStops(QWidget *column)
{
    std::vector<QWidget *> stops;
    for (QWidget *w : column->findChildren<QWidget *>())
        if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled())
            stops.push_back(w);
    return stops;
}

// Visibility is judged relative to the window, so this also answers for a window not shown yet.
bool takesTab(const QWidget *w) { return (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(w->window()); }

// The last control before `slot` in the window's Tab order that is not `fresh` or inside it.
QWidget *tabAnchorBefore(QWidget *slot, QWidget *fresh)
{
    // The walk ends at the window itself, so a slot with no Tab stop before it gives null.
    for (QWidget *w = slot->previousInFocusChain(); w && w != slot && !w->isWindow(); w = w->previousInFocusChain())
        if (!(w == fresh || fresh->isAncestorOf(w)) && (w->focusPolicy() & Qt::TabFocus))
            return w;
    return nullptr;
}

// The names of the named containers between `w` and `top`, innermost first: tells apart
// controls of the same name in different rows (each account card's header).
QStringList namedPath(QWidget *w, QWidget *top)
{
    // Unnamed containers are skipped: a button in "header" inside an unnamed box inside "card"
    // gives {"header", "card"}.
    QStringList path;
    for (QWidget *a = w->parentWidget(); a && a != top; a = a->parentWidget())
        if (!a->objectName().isEmpty())
            path.push_back(a->objectName());
    return path;
}

// A matched control the change disabled (a button busy while its work runs) cannot take the
// keyboard: the nearest one that can, in its own row first, then in ever wider rows of `fresh`
// (itself maybe not shown yet: its widgets are seen as `fresh` would show them).
QWidget *nearestStop(QWidget *target, QWidget *fresh)
{
    const auto shown = [fresh](QWidget *w) { return w == fresh || w->isVisibleTo(fresh); };
    const auto takes = [&](QWidget *w) { return (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && shown(w); };
    for (QWidget *row = target->parentWidget(); row && (row == fresh || fresh->isAncestorOf(row)); row = row->parentWidget()) {
        std::vector<QWidget *> line;
        if (row->focusPolicy() & Qt::TabFocus)
            line.push_back(row);
        // The target is listed even though it is disabled, because its position is what the two
        // searches below start from. With A, target, C in a row, A is tried first, then C, and
        // only then the next wider row.
        for (QWidget *w : row->findChildren<QWidget *>())
            if (w == target || ((w->focusPolicy() & Qt::TabFocus) && shown(w)))
                line.push_back(w);
        const auto at = std::find(line.begin(), line.end(), target);
        for (auto it = std::make_reverse_iterator(at); it != line.rend(); ++it)
            if (takes(*it))
                return *it;
        for (auto it = at == line.end() ? at : std::next(at); it != line.end(); ++it)
            if (takes(*it))
                return *it;
    }
    return nullptr;
}

} // namespace

void keepTabPlace(QWidget *fresh, QWidget *slot)
{
    if (!fresh || !slot)
        return;
    QWidget *anchor = tabAnchorBefore(slot, fresh);
    if (!anchor)
        return;
    // Collected before anything is linked, since setTabOrder rewires the very chain this loop
    // walks. The controls keep their order among themselves.
    std::vector<QWidget *> controls;
    for (QWidget *w = fresh->nextInFocusChain(); w && w != fresh; w = w->nextInFocusChain())
        if (fresh->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus))
            controls.push_back(w);
    for (QWidget *w : controls) {
        QWidget::setTabOrder(anchor, w);
        anchor = w;
    }
}

void placeInTabOrder(QWidget *after, const std::vector<QWidget *> &widgets)
{
    if (!after || widgets.empty())
        return;
    struct Lifted {
        QPointer<QWidget> widget;
        Qt::FocusPolicy policy;
        QPointer<QWidget> proxy;
    };
    std::vector<Lifted> lifted;
    // setTabOrder works on a widget's proxy in place of the widget and can ignore one without a
    // focus policy, so both are lifted while the links are made. The proxy goes first: a policy
    // set on a widget is passed on to its proxy.
    const auto lift = [&lifted](QWidget *w) {
        lifted.push_back({w, w->focusPolicy(), w->focusProxy()});
        if (w->focusProxy())
            w->setFocusProxy(nullptr);
        if (w->focusPolicy() == Qt::NoFocus)
            w->setFocusPolicy(Qt::TabFocus);
    };
    lift(after);
    for (QWidget *w : widgets)
        if (w && w != after && w->window() == after->window())
            lift(w);
    QWidget *previous = after;
    for (std::size_t i = 1; i < lifted.size(); ++i) {
        QWidget::setTabOrder(previous, lifted[i].widget);
        previous = lifted[i].widget;
    }
    // Undone in reverse, so a widget listed twice ends with its first, true record: the second one
    // was taken after its policy had been raised. The policy is put back before the proxy, or it
    // would spread to the proxy.
    for (auto it = lifted.rbegin(); it != lifted.rend(); ++it) {
        if (!it->widget)
            continue;
        if (it->widget->focusPolicy() != it->policy)
            it->widget->setFocusPolicy(it->policy);
        if (it->proxy)
            it->widget->setFocusProxy(it->proxy);
    }
}

void keepWholeTabPlace(QWidget *fresh, QWidget *slot)
{
    if (!fresh || !slot)
        return;
    QWidget *anchor = tabAnchorBefore(slot, fresh);
    if (!anchor)
        return;
    // Unlike keepTabPlace, this moves the column itself, click-only widgets and widgets with a
    // proxy too, in the order of the widget tree.
    std::vector<QWidget *> widgets{fresh};
    for (QWidget *w : fresh->findChildren<QWidget *>())
        if (w->focusPolicy() != Qt::NoFocus || w->focusProxy())
            widgets.push_back(w);
    placeInTabOrder(anchor, widgets);
}

void keepLastInTabOrder(QWidget *last, QWidget *within)
{
    if (!last || !within || !within->isAncestorOf(last))
        return;
    // The anchor ends as the final Tab stop of `within` outside `last`. A chain A, L1, B, L2, with
    // L1 and L2 in `last`, becomes A, B, L1, L2.
    const auto inLast = [last](const QWidget *w) { return w == last || last->isAncestorOf(w); };
    QWidget *anchor = nullptr;
    std::vector<QWidget *> controls;
    QWidget *start = within->window();
    for (QWidget *w = start->nextInFocusChain(); w && w != start; w = w->nextInFocusChain()) {
        if (!(w->focusPolicy() & Qt::TabFocus) || !within->isAncestorOf(w))
            continue;
        if (inLast(w))
            controls.push_back(w);
        else
            anchor = w;
    }
    for (QWidget *w : controls) {
        if (!anchor)
            return;
        QWidget::setTabOrder(anchor, w);
        anchor = w;
    }
}

namespace {

// Depth first: a widget comes before the contents of its own layout, and spacers add nothing.
void collectInLayoutOrder(QLayout *layout, std::vector<QWidget *> &out)
{
    if (!layout)
        return;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (QWidget *w = item->widget()) {
            if (w->isWindow())
                continue;
            if (w->focusPolicy() & Qt::TabFocus)
                out.push_back(w);
            collectInLayoutOrder(w->layout(), out);
        } else if (QLayout *inner = item->layout()) {
            collectInLayoutOrder(inner, out);
        }
    }
}

} // namespace

void keepLayoutTabOrder(QWidget *root)
{
    if (!root)
        return;
    std::vector<QWidget *> controls;
    collectInLayoutOrder(root->layout(), controls);
    if (controls.empty())
        return;
    // With no Tab stop before the root, its first control stays where it is and the others are
    // linked behind it.
    QWidget *anchor = tabAnchorBefore(root, root);
    std::size_t first = 0;
    if (!anchor) {
        anchor = controls.front();
        first = 1;
    }
    for (std::size_t i = first; i < controls.size(); ++i) {
        if (controls[i] == anchor)
            continue;
        QWidget::setTabOrder(anchor, controls[i]);
        anchor = controls[i];
    }
}

void focusNextAfter(QWidget *from)
{
    // The chain is circular, so the search wraps past the window's end; with no match the focus
    // stays put.
    for (QWidget *w = from->nextInFocusChain(); w && w != from; w = w->nextInFocusChain())
        if (!from->isAncestorOf(w) && takesTab(w) && !w->isWindow()) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
}

bool focusFirstWithin(QWidget *within)
{
    if (!within)
        return false;
    for (QWidget *w = within->nextInFocusChain(); w && w != within; w = w->nextInFocusChain())
        if (within->isAncestorOf(w) && takesTab(w)) {
            w->setFocus(Qt::TabFocusReason);
            return true;
        }
    return false;
}

RebuildFocus RebuildFocus::take(QWidget *old)
{
    RebuildFocus place;
    QWidget *focus = QApplication::focusWidget();
    // Focus on `old` itself counts as outside, and gives an empty place.
    if (!old || !focus || !old->isAncestorOf(focus))
        return place;
    place.m_focused = focus;
    place.m_name = focus->objectName();
    place.m_path = namedPath(focus, old);
    const std::vector<QWidget *> stops = focusStops(old);
    const auto it = std::find(stops.begin(), stops.end(), focus);
    place.m_stop = it == stops.end() ? -1 : int(it - stops.begin());
    return place;
}

void RebuildFocus::restore(QWidget *old, QWidget *fresh) const
{
    // Done even when no focus was recorded, since the new controls need their Tab place either
    // way.
    if (fresh)
        keepTabPlace(fresh, fresh->parentWidget());
    if (!m_focused && m_name.isEmpty() && m_stop < 0)
        return;
    QWidget *target = nullptr;
    // A focused widget that now stands outside `old` is focused again directly, without matching
    // by name.
    if (m_focused && !(old && old->isAncestorOf(m_focused)))
        target = m_focused;
    else if (!m_name.isEmpty()) {
        const QList<QWidget *> named = fresh->findChildren<QWidget *>(m_name);
        // Among equal names the one with the same container path wins, otherwise the first found.
        const auto same = std::find_if(named.begin(), named.end(), [&](QWidget *w) { return namedPath(w, fresh) == m_path; });
        target = same != named.end() ? *same : named.value(0);
    }
    if (!target && m_stop >= 0) {
        const std::vector<QWidget *> stops = focusStops(fresh);
        // Clamped to the last stop: a recorded 4 in a column of three stops gives index 2.
        if (!stops.empty())
            target = stops[std::size_t(std::min<int>(m_stop, int(stops.size()) - 1))];
    }
    if (target && !target->isEnabled() && fresh->isAncestorOf(target))
        target = nearestStop(target, fresh);
    if (target)
        target->setFocus(Qt::OtherFocusReason);
}

} // namespace ostrel
