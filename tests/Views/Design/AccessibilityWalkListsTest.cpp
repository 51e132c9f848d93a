// The accessibility walk's reading of lists: a list must be named, and each of its rows named and
// exposed as a row, not as a filler. Small windows, each with one fault or none.

#include "tests/support/accessibility/AccessibilityWalk.h"

#include "Ostrel/Design/PaintedItemAccessible.h"

#include <QtWidgets/QAccessibleWidget>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>
#include <gtest/gtest.h>

#include <functional>

namespace ostrel::test {
namespace {

// A widget of this object name reads as a list; its child widgets are its rows (as a painted or
// custom list does it).
QAccessibleInterface *customList(const QString &, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    if (widget && object->objectName() == QLatin1String("walk.customList"))
        return new QAccessibleWidget(widget, QAccessible::List, QStringLiteral("Results"));
    return nullptr;
}

struct ListCase {
    const char *name;
    std::function<void(QVBoxLayout *)> build;
    // The fault the walk names, or none for a clean window.
    const char *fault;
    int lists;
    int rows;
};

TEST(AccessibilityWalk, ListsAreNamedAndTheirRowsNamedAsRows)
{
    QAccessible::installFactory(customList);
    const auto listOf = [](const QString &name, const QStringList &rows) {
        auto *list = new QListWidget;
        list->setAccessibleName(name);
        list->addItems(rows);
        return list;
    };
    const std::vector<ListCase> cases{
        {"named list, named rows", [&](QVBoxLayout *l) { l->addWidget(listOf(QStringLiteral("Inbox"), {"One", "Two"})); }, nullptr, 1, 2},
        {"unnamed list", [&](QVBoxLayout *l) { l->addWidget(listOf(QString(), {"One", "Two"})); }, "list without a name", 1, 2},
        {"unnamed heading row", [&](QVBoxLayout *l) {
             QListWidget *list = listOf(QStringLiteral("Inbox"), {"One", ""});
             list->item(1)->setFlags(Qt::NoItemFlags);
             l->addWidget(list);
         }, "row without a name", 1, 2},
        {"unnamed tree", [](QVBoxLayout *l) {
             auto *tree = new QTreeWidget;
             tree->setHeaderHidden(true);
             new QTreeWidgetItem(tree, {QStringLiteral("Topic")});
             l->addWidget(tree);
         }, "list without a name", 1, 1},
        {"custom list, row as a filler", [](QVBoxLayout *l) {
             auto *list = new QWidget;
             list->setObjectName(QStringLiteral("walk.customList"));
             auto *rows = new QVBoxLayout(list);
             auto *row = new QWidget;
             row->setAccessibleName(QStringLiteral("First result"));
             row->setFocusPolicy(Qt::StrongFocus);
             row->setMinimumSize(100, 20);
             rows->addWidget(row);
             l->addWidget(list);
         }, "row exposed as a filler", 1, 1},
    };
    for (const ListCase &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        c.build(layout);
        window.show();
        const AccessibleWalk walk = walkAccessibility(QString::fromLatin1(c.name), &window);
        EXPECT_EQ(walk.lists, c.lists) << walk.describe().toStdString();
        EXPECT_EQ(walk.rows, c.rows) << walk.describe().toStdString();
        if (!c.fault) {
            EXPECT_TRUE(walk.clean()) << walk.describe().toStdString();
            continue;
        }
        EXPECT_EQ(walk.faults.size(), 1) << walk.describe().toStdString();
        if (!walk.faults.isEmpty())
            EXPECT_TRUE(walk.faults.front().startsWith(QLatin1String(c.fault))) << walk.faults.front().toStdString();
    }
    QAccessible::removeFactory(customList);
}

// Walked, then drawn anew with an unnamed row, the list is read again as it is now.
TEST(AccessibilityWalk, AListDrawnAnewIsReadAgain)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *list = new QListWidget;
    list->setAccessibleName(QStringLiteral("Inbox"));
    list->addItems({QStringLiteral("One"), QStringLiteral("Two")});
    layout->addWidget(list);
    window.show();
    const AccessibleWalk first = walkAccessibility(QStringLiteral("first"), &window);
    EXPECT_TRUE(first.clean()) << first.describe().toStdString();
    EXPECT_EQ(first.rows, 2);
    list->clear();
    list->addItems({QStringLiteral("Three"), QString(), QStringLiteral("Five")});
    const AccessibleWalk again = walkAccessibility(QStringLiteral("again"), &window);
    EXPECT_EQ(again.rows, 3) << again.describe().toStdString();
    EXPECT_EQ(again.unnamed, 1) << again.describe().toStdString();
}

// A check box painted inside a widget that takes Tab (a row's completion circle): read by its own
// state, as a screen reader does.
class PaintedCheck : public PaintedItemAccessible {
public:
    PaintedCheck(QWidget *host, bool focusable) : PaintedItemAccessible(host), m_host(host), m_focusable(focusable) {}
    bool isValid() const override { return m_host; }
    QString text(QAccessible::Text t) const override { return t == QAccessible::Name ? QStringLiteral("Complete Call Ann") : QString(); }
    QRect rect() const override { return m_host ? QRect(m_host->mapToGlobal(QPoint(2, 2)), QSize(12, 12)) : QRect(); }
    QAccessible::Role role() const override { return QAccessible::CheckBox; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.checkable = true;
        s.focusable = m_focusable;
        return s;
    }
    QStringList actionNames() const override { return {toggleAction()}; }
    void doAction(const QString &) override {}

private:
    QPointer<QWidget> m_host;
    bool m_focusable;
};

class PaintedHost : public QAccessibleWidget {
public:
    explicit PaintedHost(QWidget *w) : QAccessibleWidget(w, QAccessible::Button, QStringLiteral("Call Ann")) {}
    int childCount() const override { return 1; }
    QAccessibleInterface *child(int index) const override
    {
        return index == 0 ? m_parts.child(0, [this] { return new PaintedCheck(widget(), widget()->property("partFocusable").toBool()); }) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override { return m_parts.indexOf(child); }

private:
    mutable PaintedItemChildren m_parts;
};

QAccessibleInterface *paintedHost(const QString &, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    return widget && object->objectName() == QLatin1String("walk.paintedHost") ? new PaintedHost(widget) : nullptr;
}

// A painted control inside a widget that takes Tab still says it takes the focus itself: the host
// taking Tab is not what a screen reader is told of the control.
TEST(AccessibilityWalk, APaintedControlSaysItTakesTheFocus)
{
    QAccessible::installFactory(paintedHost);
    for (const bool focusable : {true, false}) {
        SCOPED_TRACE(focusable ? "says focusable" : "says not focusable");
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *host = new QWidget;
        host->setObjectName(QStringLiteral("walk.paintedHost"));
        host->setProperty("partFocusable", focusable);
        host->setFocusPolicy(Qt::StrongFocus);
        host->setMinimumSize(100, 20);
        layout->addWidget(host);
        window.show();
        const AccessibleWalk walk = walkAccessibility(QStringLiteral("painted"), &window);
        EXPECT_EQ(walk.interactive, 2) << walk.describe().toStdString();
        EXPECT_EQ(walk.notFocusable, focusable ? 0 : 1) << walk.describe().toStdString();
        if (!focusable && !walk.faults.isEmpty())
            EXPECT_TRUE(walk.faults.front().startsWith(QLatin1String("painted control that says it takes no focus"))) << walk.faults.front().toStdString();
    }
    QAccessible::removeFactory(paintedHost);
}

// Buttons that make one Tab stop (one takes Tab, the arrows reach the rest) are reached when their
// group is marked and one of them takes Tab; a button that only a click focuses is a fault anywhere else.
TEST(AccessibilityWalk, ButtonsOfOneTabStopAreReachedThroughTheirGroup)
{
    struct Case {
        const char *name;
        bool marked;
        bool oneTakesTab;
        int notFocusable;
    };
    for (const Case &c : {Case{"marked, one takes Tab", true, true, 0}, Case{"not marked", false, true, 1},
                          Case{"marked, none takes Tab", true, false, 2}}) {
        SCOPED_TRACE(c.name);
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *group = new QWidget;
        if (c.marked)
            group->setProperty("ostrel.rovingTabGroup", true);
        auto *rows = new QVBoxLayout(group);
        for (const char *title : {"First", "Second"}) {
            auto *button = new QPushButton(QString::fromLatin1(title));
            button->setFocusPolicy(Qt::ClickFocus);
            rows->addWidget(button);
        }
        if (c.oneTakesTab)
            group->findChildren<QPushButton *>().front()->setFocusPolicy(Qt::StrongFocus);
        layout->addWidget(group);
        window.show();
        const AccessibleWalk walk = walkAccessibility(QString::fromLatin1(c.name), &window);
        EXPECT_EQ(walk.notFocusable, c.notFocusable) << walk.describe().toStdString();
    }
}

} // namespace
} // namespace ostrel::test
