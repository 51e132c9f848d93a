/*
 * Moves the keyboard focus between marked areas of a window on F6 and Shift+F6. mark tags a widget
 * with a dynamic property, and install binds both shortcuts to move, which gathers the shown
 * regions that can take the focus and steps from the current one to its neighbour. A watcher on
 * the application's focusChanged signal records the last focused widget of a region in one table
 * for the whole process, and entryOf reads that table to choose where to land.
 */
#include "Ostrel/Shell/WindowRegions.h"

#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtGui/QShortcut>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <vector>

namespace ostrel::WindowRegions {

namespace {

constexpr char kRegionProperty[] = "ostrel.windowRegion";

// The last widget that had the focus in each region.
QHash<QWidget *, QPointer<QWidget>> &lastFocus()
{
    static QHash<QWidget *, QPointer<QWidget>> focus;
    return focus;
}

QWidget *regionOf(QWidget *w)
{
    for (; w; w = w->parentWidget())
        if (w->property(kRegionProperty).isValid())
            return w;
    return nullptr;
}

bool takesTab(const QWidget *w)
{
    return w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy();
}

// Where the focus goes in a region: where it last was, else the first control Tab reaches there.
QWidget *entryOf(QWidget *region)
{
    // The remembered control counts only while it is still inside the region and could take Tab
    // now; if it has been hidden or disabled since, the search below decides instead.
    if (QWidget *last = lastFocus().value(region); last && region->isAncestorOf(last) && takesTab(last))
        return last;
    if (takesTab(region))
        return region;
    QWidget *w = region;
    for (int i = 0; i < 5000; ++i) {
        w = w->nextInFocusChain();
        if (!w || w == region)
            break;
        if (region->isAncestorOf(w) && takesTab(w))
            return w;
    }
    return nullptr;
}

void followFocus()
{
    // The static initialiser runs once, so the calls from mark and install add up to a single
    // connection.
    static const bool following = [] {
        QObject::connect(qApp, &QApplication::focusChanged, qApp, [](QWidget *, QWidget *now) {
            if (QWidget *region = regionOf(now))
                lastFocus().insert(region, now);
        });
        return true;
    }();
    (void)following;
}

} // namespace

void mark(QWidget *area, Region region)
{
    area->setProperty(kRegionProperty, int(region));
    followFocus();
    // The table is keyed by address, so the entry has to go with its widget; a later widget at the
    // same address would otherwise inherit it.
    QObject::connect(area, &QObject::destroyed, qApp, [area] { lastFocus().remove(area); });
}

bool move(QWidget *window, bool forward)
{
    std::vector<QWidget *> regions;
    for (QWidget *w : window->findChildren<QWidget *>())
        if (w->property(kRegionProperty).isValid() && w->isVisible() && entryOf(w))
            regions.push_back(w);
    if (regions.empty())
        return false;
    // In the order of the regions, then of their place across the window.
    std::stable_sort(regions.begin(), regions.end(), [window](QWidget *a, QWidget *b) {
        const int ra = a->property(kRegionProperty).toInt(), rb = b->property(kRegionProperty).toInt();
        if (ra != rb)
            return ra < rb;
        return a->mapTo(window, QPoint(0, 0)).x() < b->mapTo(window, QPoint(0, 0)).x();
    });
    QWidget *current = regionOf(QApplication::focusWidget());
    // Of nested regions, the outermost one listed holds the focus's place.
    auto at = std::find(regions.begin(), regions.end(), current);
    std::size_t next = 0;
    if (at == regions.end())
        next = forward ? 0 : regions.size() - 1;
    else {
        // With three regions, F6 on index 2 gives 3 % 3 = 0 and Shift+F6 on index 0 gives 2 % 3 =
        // 2; adding the size before subtracting keeps the unsigned value from wrapping.
        const std::size_t index = std::size_t(at - regions.begin());
        next = forward ? (index + 1) % regions.size() : (index + regions.size() - 1) % regions.size();
    }
    QWidget *target = entryOf(regions[next]);
    if (!target)
        return false;
    target->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void install(QWidget *window)
{
    followFocus();
    auto *nextRegion = new QShortcut(QKeySequence(Qt::Key_F6), window);
    nextRegion->setContext(Qt::WindowShortcut);
    QObject::connect(nextRegion, &QShortcut::activated, window, [window] { move(window, true); });
    auto *previousRegion = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F6), window);
    previousRegion->setContext(Qt::WindowShortcut);
    QObject::connect(previousRegion, &QShortcut::activated, window, [window] { move(window, false); });
}

} // namespace ostrel::WindowRegions
