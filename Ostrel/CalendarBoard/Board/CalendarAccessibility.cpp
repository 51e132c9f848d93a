#include "Ostrel/CalendarBoard/Board/CalendarAccessibility.h"

#include "Ostrel/CalendarBoard/Board/TimeGridCanvas.h"
#include "Ostrel/CalendarBoard/Board/TimeGridHeader.h"
#include "Ostrel/CalendarBoard/Board/OverviewGrids.h"
#include "Ostrel/Design/PaintedItemAccessible.h"

#include <QtGui/QAccessible>
#include <QtWidgets/QAccessibleWidget>
#include <QtCore/QPointer>


namespace ostrel::calendar {

namespace {

class GridItemAccessible : public PaintedItemAccessible {
public:
    GridItemAccessible(TimeGridCanvas *canvas, int index) : PaintedItemAccessible(canvas), m_canvas(canvas), m_index(index) {}

    bool isValid() const override { return m_canvas && item(); }
    QString text(QAccessible::Text t) const override
    {
        const GridItemSpec *spec = item();
        if (!spec)
            return {};
        switch (t) {
        case QAccessible::Name: return spec->accessibleName;
        case QAccessible::Value: return itemAccessibleValue(*spec, m_canvas->calendar());
        case QAccessible::Description: return spec->accessibleHint;
        default: return {};
        }
    }
    QRect rect() const override
    {
        const GridItemSpec *spec = item();
        if (!spec || !m_canvas)
            return {};
        return QRect(m_canvas->mapToGlobal(spec->frame.topLeft().toPoint()), spec->frame.size().toSize());
    }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override { return {}; }
    // A session's menu entries stand in for its drag handles.
    QStringList actionNames() const override
    {
        QStringList names{pressAction()};
        const GridItemSpec *spec = item();
        if (!spec || !spec->session || !m_canvas)
            return names;
        TasksCalendarModel &model = m_canvas->model();
        if (model.canEditSession(*spec->session))
            names << QStringLiteral("Edit time") << QStringLiteral("Remove from calendar");
        if (spec->task && !spec->task->done && model.callbacks().onCompleteTask)
            names << QStringLiteral("Complete task");
        return names;
    }
    void doAction(const QString &name) override
    {
        if (!m_canvas || !actionNames().contains(name))
            return;
        if (name == pressAction()) {
            m_canvas->activateItem(m_index);
            return;
        }
        const WorkSessionOut session = *item()->session;
        TasksCalendarModel &model = m_canvas->model();
        if (name == QLatin1String("Edit time"))
            model.editSessionTime(session);
        else if (name == QLatin1String("Remove from calendar"))
            model.removeSession(session);
        else
            model.completeSessionTask(session);
    }

private:
    const GridItemSpec *item() const
    {
        if (!m_canvas || m_index < 0 || std::size_t(m_index) >= m_canvas->spec().items.size())
            return nullptr;
        return &m_canvas->spec().items[std::size_t(m_index)];
    }
    QPointer<TimeGridCanvas> m_canvas;
    int m_index;
};

class TimeGridAccessible : public QAccessibleWidget {
public:
    explicit TimeGridAccessible(QWidget *widget) : QAccessibleWidget(widget, QAccessible::Table) {}
    int childCount() const override { return QAccessibleWidget::childCount() + int(canvas()->spec().items.size()); }
    QAccessibleInterface *child(int index) const override
    {
        const int widgets = QAccessibleWidget::childCount();
        if (index < widgets)
            return QAccessibleWidget::child(index);
        const int item = index - widgets;
        if (std::size_t(item) >= canvas()->spec().items.size())
            return nullptr;
        return m_children.child(item, [&] { return new GridItemAccessible(canvas(), item); });
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (const int item = m_children.indexOf(child); item >= 0)
            return QAccessibleWidget::childCount() + item;
        return QAccessibleWidget::indexOfChild(child);
    }
    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name ? QStringLiteral("Calendar") : QAccessibleWidget::text(t);
    }

private:
    TimeGridCanvas *canvas() const { return static_cast<TimeGridCanvas *>(widget()); }
    mutable PaintedItemChildren m_children;
};

// Where a chip is drawn, in its grid's coordinates.
QRectF chipFrame(const TimeGridHeader &header, const TimeGridHeader::ChipRef &ref)
{
    return header.chipRect(ref.day, ref.chip, ref.dueRow);
}
QRectF chipFrame(const MonthGridWidget &grid, const MonthGridWidget::ChipRef &ref)
{
    return grid.chipFrame(ref);
}

// A painted chip of a grid (the all-day lane and due row, a month day cell), as one button.
template <class Grid>
class ChipAccessible : public PaintedItemAccessible {
public:
    using Ref = typename Grid::ChipRef;
    ChipAccessible(Grid *grid, int index) : PaintedItemAccessible(grid), m_grid(grid), m_index(index) {}

    bool isValid() const override { return chip() != nullptr; }
    QString text(QAccessible::Text t) const override
    {
        const auto *spec = chip();
        if (!spec)
            return {};
        switch (t) {
        case QAccessible::Name: return spec->accessibleName;
        case QAccessible::Value: return spec->accessibleValue;
        case QAccessible::Description: return spec->accessibleHint;
        default: return {};
        }
    }
    QRect rect() const override
    {
        const std::optional<Ref> ref = this->ref();
        if (!ref || !m_grid)
            return {};
        const QRectF frame = chipFrame(*m_grid, *ref);
        return QRect(m_grid->mapToGlobal(frame.topLeft().toPoint()), frame.size().toSize());
    }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override { return {}; }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &name) override
    {
        if (const std::optional<Ref> ref = this->ref(); ref && m_grid && name == pressAction())
            m_grid->activateChip(*ref);
    }

private:
    std::optional<Ref> ref() const
    {
        if (!m_grid)
            return std::nullopt;
        const std::vector<Ref> all = m_grid->chips();
        if (m_index < 0 || std::size_t(m_index) >= all.size())
            return std::nullopt;
        return all[std::size_t(m_index)];
    }
    auto chip() const -> decltype(std::declval<const Grid &>().chip(std::declval<const Ref &>()))
    {
        const std::optional<Ref> ref = this->ref();
        return ref && m_grid ? m_grid->chip(*ref) : nullptr;
    }
    QPointer<Grid> m_grid;
    int m_index;
};

// A grid widget with its painted chips as children after its own widgets.
template <class Grid>
class ChipGridAccessible : public QAccessibleWidget {
public:
    ChipGridAccessible(QWidget *widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}
    int childCount() const override { return QAccessibleWidget::childCount() + int(grid()->chips().size()); }
    QAccessibleInterface *child(int index) const override
    {
        const int widgets = QAccessibleWidget::childCount();
        if (index < widgets)
            return QAccessibleWidget::child(index);
        const int item = index - widgets;
        if (std::size_t(item) >= grid()->chips().size())
            return nullptr;
        return m_children.child(item, [&] { return new ChipAccessible<Grid>(grid(), item); });
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (const int item = m_children.indexOf(child); item >= 0)
            return QAccessibleWidget::childCount() + item;
        return QAccessibleWidget::indexOfChild(child);
    }

private:
    Grid *grid() const { return static_cast<Grid *>(widget()); }
    mutable PaintedItemChildren m_children;
};

QAccessibleInterface *factory(const QString &className, QObject *object)
{
    if (className == QLatin1String("ostrel::calendar::MonthGridWidget") && object && object->isWidgetType())
        return new ChipGridAccessible<MonthGridWidget>(static_cast<QWidget *>(object), QAccessible::Table);
    if (className == QLatin1String("ostrel::calendar::TimeGridCanvas") && object && object->isWidgetType())
        return new TimeGridAccessible(static_cast<QWidget *>(object));
    if (className == QLatin1String("ostrel::calendar::TimeGridHeader") && object && object->isWidgetType())
        return new ChipGridAccessible<TimeGridHeader>(static_cast<QWidget *>(object), QAccessible::Grouping);
    return nullptr;
}

} // namespace

void installCalendarAccessibility()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(factory);
}

} // namespace ostrel::calendar
