/*
 * Presents the time grid's items to assistive technology as buttons inside a table. The installed
 * factory wraps a grid canvas in an interface whose children are its accessible child widgets
 * first, then one entry for each item in the canvas's spec. Item interfaces are made when first
 * asked for, registered with Qt and deleted along with the table's interface. They hold an index
 * and look the item up at each call, so they follow the spec as it changes.
 */
#include "Ostrel/Calendar/CalendarAccessibility.h"

#include "Ostrel/Calendar/TimeGridCanvas.h"

#include <QtGui/QAccessible>
#include <QtWidgets/QAccessibleWidget>
#include <QtCore/QPointer>
#include <QtGui/QWindow>

#include <map>

namespace ostrel::calendar {

namespace {

// Stands for a position in the spec, not for a particular item: after the spec is rebuilt, the
// same interface describes whatever now sits at its index. If the spec has become shorter than
// that, isValid() turns false and text and rect come back empty.
class GridItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    GridItemAccessible(TimeGridCanvas *canvas, int index) : m_canvas(canvas), m_index(index) {}

    bool isValid() const override { return m_canvas && item(); }
    // No QObject lies behind a grid item, so Qt can't find this interface through an object; the
    // table reaches it by its registered id.
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_canvas ? m_canvas->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override { return m_canvas ? QAccessible::queryAccessibleInterface(m_canvas) : nullptr; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *focusChild() const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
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
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override
    {
        const GridItemSpec *spec = item();
        if (!spec || !m_canvas)
            return {};
        // The frame is in canvas coordinates, while accessibility clients expect screen
        // coordinates.
        return QRect(m_canvas->mapToGlobal(spec->frame.topLeft().toPoint()), spec->frame.size().toSize());
    }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override { return {}; }
    // Qt discovers the actions below through this cast; without it the item would offer none.
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }
    // A session's menu entries stand in for its drag handles.
    QStringList actionNames() const override
    {
        // Press is listed for every item; the other actions need a session, and completing also
        // needs an unfinished task and a callback to receive it.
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
        // The names are worked out again because the item may have changed since the client read
        // them. This also guarantees a session for the code after the press branch, as the other
        // names are listed only when there is one.
        if (!m_canvas || !actionNames().contains(name))
            return;
        if (name == pressAction()) {
            m_canvas->activateItem(m_index);
            return;
        }
        // A copy, so the session stays intact even if the model's call replaces the spec it came
        // from.
        const WorkSessionOut session = *item()->session;
        TasksCalendarModel &model = m_canvas->model();
        if (name == QLatin1String("Edit time"))
            model.editSessionTime(session);
        else if (name == QLatin1String("Remove from calendar"))
            model.removeSession(session);
        else
            model.completeSessionTask(session);
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    const GridItemSpec *item() const
    {
        // Null once the canvas is destroyed or the index lies past the end of the spec; callers
        // test for it before reading the item.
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
    // Registered interfaces belong to Qt's cache, so the table has to delete its items by id.
    ~TimeGridAccessible() override
    {
        for (const auto &[index, id] : m_children)
            QAccessible::deleteAccessibleInterface(id);
    }
    int childCount() const override { return QAccessibleWidget::childCount() + int(canvas()->spec().items.size()); }
    QAccessibleInterface *child(int index) const override
    {
        const int widgets = QAccessibleWidget::childCount();
        if (index < widgets)
            return QAccessibleWidget::child(index);
        // Item numbers start after the widgets: with 2 child widgets and 5 items, child 3 is item
        // 1 and child 7 gives null.
        const int item = index - widgets;
        if (std::size_t(item) >= canvas()->spec().items.size())
            return nullptr;
        // Qt declares child() const, yet the first request for an item has to record its id.
        auto &children = const_cast<TimeGridAccessible *>(this)->m_children;
        auto it = children.find(item);
        // One interface per index is kept and handed out again, so clients see a stable identity
        // and indexOfChild() can compare pointers.
        if (it == children.end()) {
            auto *iface = new GridItemAccessible(canvas(), item);
            it = children.emplace(item, QAccessible::registerAccessibleInterface(iface)).first;
        }
        return QAccessible::accessibleInterface(it->second);
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        // Only items already handed out by child() are in the map; any other interface is left to
        // the widget lookup.
        for (const auto &[index, id] : m_children)
            if (QAccessible::accessibleInterface(id) == child)
                return QAccessibleWidget::childCount() + index;
        return QAccessibleWidget::indexOfChild(child);
    }
    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name ? QStringLiteral("Calendar") : QAccessibleWidget::text(t);
    }

private:
    TimeGridCanvas *canvas() const { return static_cast<TimeGridCanvas *>(widget()); }
    std::map<int, QAccessible::Id> m_children;
};

QAccessibleInterface *factory(const QString &className, QObject *object)
{
    // The name check is what makes the table's cast to the canvas type valid. For other classes
    // the null result lets Qt go on to its other factories.
    if (className == QLatin1String("ostrel::calendar::TimeGridCanvas") && object && object->isWidgetType())
        return new TimeGridAccessible(static_cast<QWidget *>(object));
    return nullptr;
}

} // namespace

void installCalendarAccessibility()
{
    // Later calls return early, so the factory is registered once however many callers ask.
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(factory);
}

} // namespace ostrel::calendar
