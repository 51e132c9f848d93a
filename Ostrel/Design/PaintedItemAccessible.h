#pragma once

// Accessibility for items a widget paints itself (sidebar rows, grid items): each item is an
// accessible without an object or children of its own, parented to the widget's interface; the
// widget's interface registers one per index on first use and removes them when it goes.

#include <QtCore/QPointer>
#include <QtGui/QAccessible>
#include <QtWidgets/QWidget>

#include <map>

namespace ostrel {

class PaintedItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    explicit PaintedItemAccessible(QWidget *host) : m_host(host) {}

    QObject *object() const override { return nullptr; }
    QWindow *window() const override;
    QAccessibleInterface *parent() const override;
    QAccessibleInterface *child(int) const override { return nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *focusChild() const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    void setText(QAccessible::Text, const QString &) override {}
    void *interface_cast(QAccessible::InterfaceType type) override;
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QPointer<QWidget> m_host;
};

// The item interfaces of one widget's interface, by item index.
class PaintedItemChildren {
public:
    PaintedItemChildren() = default;
    PaintedItemChildren(const PaintedItemChildren &) = delete;
    PaintedItemChildren &operator=(const PaintedItemChildren &) = delete;
    ~PaintedItemChildren();

    // The item's interface, made by `make` the first time it is asked for.
    template <typename Make> QAccessibleInterface *child(int index, Make make)
    {
        auto it = m_ids.find(index);
        if (it == m_ids.end())
            it = m_ids.emplace(index, QAccessible::registerAccessibleInterface(make())).first;
        return QAccessible::accessibleInterface(it->second);
    }
    // The item index of an interface made here, or -1.
    int indexOf(const QAccessibleInterface *child) const;

private:
    std::map<int, QAccessible::Id> m_ids;
};

} // namespace ostrel
