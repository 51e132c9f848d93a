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

// A chip of the all-day lane or the due row, as one button.
class LaneChipAccessible : public PaintedItemAccessible {
public:
    LaneChipAccessible(TimeGridHeader *header, int index) : PaintedItemAccessible(header), m_header(header), m_index(index) {}

    bool isValid() const override { return chip() != nullptr; }
    QString text(QAccessible::Text t) const override
    {
        const LaneChipSpec *spec = chip();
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
        const std::optional<TimeGridHeader::ChipRef> ref = this->ref();
        if (!ref || !m_header)
            return {};
        const QRectF frame = m_header->chipRect(ref->day, ref->chip, ref->dueRow);
        return QRect(m_header->mapToGlobal(frame.topLeft().toPoint()), frame.size().toSize());
    }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override { return {}; }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &name) override
    {
        if (const std::optional<TimeGridHeader::ChipRef> ref = this->ref(); ref && m_header && name == pressAction())
            m_header->activateChip(*ref);
    }

private:
    std::optional<TimeGridHeader::ChipRef> ref() const
    {
        if (!m_header)
            return std::nullopt;
        const std::vector<TimeGridHeader::ChipRef> all = m_header->chips();
        if (m_index < 0 || std::size_t(m_index) >= all.size())
            return std::nullopt;
        return all[std::size_t(m_index)];
    }
    const LaneChipSpec *chip() const
    {
        const std::optional<TimeGridHeader::ChipRef> ref = this->ref();
        return ref && m_header ? m_header->chip(*ref) : nullptr;
    }
    QPointer<TimeGridHeader> m_header;
    int m_index;
};

class TimeGridHeaderAccessible : public QAccessibleWidget {
public:
    explicit TimeGridHeaderAccessible(QWidget *widget) : QAccessibleWidget(widget, QAccessible::Grouping) {}
    int childCount() const override { return QAccessibleWidget::childCount() + int(header()->chips().size()); }
    QAccessibleInterface *child(int index) const override
    {
        const int widgets = QAccessibleWidget::childCount();
        if (index < widgets)
            return QAccessibleWidget::child(index);
        const int item = index - widgets;
        if (std::size_t(item) >= header()->chips().size())
            return nullptr;
        return m_children.child(item, [&] { return new LaneChipAccessible(header(), item); });
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (const int item = m_children.indexOf(child); item >= 0)
            return QAccessibleWidget::childCount() + item;
        return QAccessibleWidget::indexOfChild(child);
    }

private:
    TimeGridHeader *header() const { return static_cast<TimeGridHeader *>(widget()); }
    mutable PaintedItemChildren m_children;
};

// A chip of a month day cell, as one button.
class MonthChipAccessible : public PaintedItemAccessible {
public:
    MonthChipAccessible(MonthGridWidget *grid, int index) : PaintedItemAccessible(grid), m_grid(grid), m_index(index) {}

    bool isValid() const override { return chip() != nullptr; }
    QString text(QAccessible::Text t) const override
    {
        const MonthChipSpec *spec = chip();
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
        const std::optional<MonthGridWidget::ChipRef> ref = this->ref();
        if (!ref || !m_grid)
            return {};
        const QRectF frame = m_grid->chipFrame(*ref);
        return QRect(m_grid->mapToGlobal(frame.topLeft().toPoint()), frame.size().toSize());
    }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override { return {}; }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &name) override
    {
        if (const std::optional<MonthGridWidget::ChipRef> ref = this->ref(); ref && m_grid && name == pressAction())
            m_grid->activateChip(*ref);
    }

private:
    std::optional<MonthGridWidget::ChipRef> ref() const
    {
        if (!m_grid)
            return std::nullopt;
        const std::vector<MonthGridWidget::ChipRef> all = m_grid->chips();
        if (m_index < 0 || std::size_t(m_index) >= all.size())
            return std::nullopt;
        return all[std::size_t(m_index)];
    }
    const MonthChipSpec *chip() const
    {
        const std::optional<MonthGridWidget::ChipRef> ref = this->ref();
        return ref && m_grid ? m_grid->chip(*ref) : nullptr;
    }
    QPointer<MonthGridWidget> m_grid;
    int m_index;
};

class MonthGridAccessible : public QAccessibleWidget {
public:
    explicit MonthGridAccessible(QWidget *widget) : QAccessibleWidget(widget, QAccessible::Table) {}
    int childCount() const override { return QAccessibleWidget::childCount() + int(grid()->chips().size()); }
    QAccessibleInterface *child(int index) const override
    {
        const int widgets = QAccessibleWidget::childCount();
        if (index < widgets)
            return QAccessibleWidget::child(index);
        const int item = index - widgets;
        if (std::size_t(item) >= grid()->chips().size())
            return nullptr;
        return m_children.child(item, [&] { return new MonthChipAccessible(grid(), item); });
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (const int item = m_children.indexOf(child); item >= 0)
            return QAccessibleWidget::childCount() + item;
        return QAccessibleWidget::indexOfChild(child);
    }

private:
    MonthGridWidget *grid() const { return static_cast<MonthGridWidget *>(widget()); }
    mutable PaintedItemChildren m_children;
};

QAccessibleInterface *factory(const QString &className, QObject *object)
{
    if (className == QLatin1String("ostrel::calendar::MonthGridWidget") && object && object->isWidgetType())
        return new MonthGridAccessible(static_cast<QWidget *>(object));
    if (className == QLatin1String("ostrel::calendar::TimeGridCanvas") && object && object->isWidgetType())
        return new TimeGridAccessible(static_cast<QWidget *>(object));
    if (className == QLatin1String("ostrel::calendar::TimeGridHeader") && object && object->isWidgetType())
        return new TimeGridHeaderAccessible(static_cast<QWidget *>(object));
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
