// What a screen reader hears of the notes list while the keyboard is in the editor: a note opened
// from elsewhere, or the rows read again, makes its row current, and only a list with the
// keyboard may announce that row as the focus. Runs itself again under Xvfb with an accessibility
// bus.

#include "Ostrel/Design/ListCardDelegate.h"
#include "NotesPageBed.h"
#include "Ostrel/Notes/NotesListColumn.h"
#include "Ostrel/Shell/SidebarControls.h"
#include "tests/support/accessibility/AccessibilityBus.h"

#include <QtCore/QPointer>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace ostrel::test {
namespace {

TEST(NotesListFocus, TheRowsAreAnnouncedOnlyWhileTheListHasTheKeyboard)
{
    if (!inAccessibilityBusChild())
        return runUnderAccessibilityBus("NotesListFocus.TheRowsAreAnnouncedOnlyWhileTheListHasTheKeyboard");
    ASSERT_TRUE(waitForAccessibilityBridge()) << "the accessibility bridge did not come on";
    CategoryBed bed;
    for (const char *id : {"a", "b", "c"})
        bed.service.add(NotesFakeService::note(QString::fromLatin1(id), QString::fromLatin1(id).toUpper(), 10));
    NotesPageModel &model = bed.makeWith({});
    QWidget page;
    auto *row = new QHBoxLayout(&page);
    auto *column = new NotesListColumn(model, &page);
    row->addWidget(column);
    // Where the person types (the note's editor).
    auto *editor = new QLineEdit(&page);
    row->addWidget(editor);
    page.resize(720, 600);
    page.show();
    page.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    QListWidget *rows = column->list();
    ASSERT_EQ(column->rowIDs().size(), 3);
    editor->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([editor] { return editor->hasFocus(); }));

    FocusAnnouncements heard;
    model.setSelection(QStringLiteral("b"));
    QCoreApplication::processEvents();
    // The list read again with a newer note on top.
    bed.service.add(NotesFakeService::note(QStringLiteral("d"), QStringLiteral("D"), 30));
    runTask(model.loadNotes());
    ASSERT_TRUE(QTest::qWaitFor([&] { return column->rowIDs().size() == 4; }));
    QCoreApplication::processEvents();
    ASSERT_TRUE(rows->currentItem());
    EXPECT_EQ(rows->currentItem()->data(ListCardDelegate::titleRole).toString(), QStringLiteral("B")) << "the open note's row is current";
    EXPECT_TRUE(editor->hasFocus());
    EXPECT_EQ(heard.withoutFocus(rows), 0) << "the list announced a row while the keyboard was in the editor";
    QAccessibleInterface *read = QAccessible::queryAccessibleInterface(rows);
    ASSERT_TRUE(read && read->child(rows->currentRow()));
    EXPECT_FALSE(read->child(rows->currentRow())->state().focused) << "the current row says it has the keyboard";

    rows->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([rows] { return rows->hasFocus(); }));
    heard.clear();
    const int before = rows->currentRow();
    QTest::keyClick(rows, Qt::Key_Down);
    ASSERT_NE(rows->currentRow(), before);
    const std::vector<int> announced = heard.rowsOf(rows);
    ASSERT_FALSE(announced.empty());
    EXPECT_EQ(announced.back(), rows->currentRow());
    EXPECT_TRUE(read->child(rows->currentRow())->state().focused);
    EXPECT_EQ(heard.withoutFocus(rows), 0);
}

// Moving between places and reading a place again, the column says a widget's name only when it
// changed, and once: a screen reader speaks every name change it hears.
TEST(NotesListNames, TheColumnSaysANameOnlyWhenItChanged)
{
    if (!inAccessibilityBusChild())
        return runUnderAccessibilityBus("NotesListNames.TheColumnSaysANameOnlyWhenItChanged");
    ASSERT_TRUE(waitForAccessibilityBridge()) << "the accessibility bridge did not come on";
    CategoryBed bed;
    for (const char *id : {"a", "b"})
        bed.service.add(NotesFakeService::note(QString::fromLatin1(id), QString::fromLatin1(id).toUpper(), 10));
    NotesPageModel &model = bed.makeWith({});
    NotesListColumn column(model);
    column.resize(360, 600);
    column.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&column));
    ASSERT_EQ(column.rowIDs().size(), 2);

    const auto names = [&] {
        std::map<QObject *, QString> out;
        for (QWidget *w : column.findChildren<QWidget *>())
            if (QAccessibleInterface *read = QAccessible::queryAccessibleInterface(w))
                out[w] = read->text(QAccessible::Name);
        return out;
    };
    // Each name a widget says in `step` must differ from the one it last had: a screen reader
    // speaks every name change it hears. Returns how often each widget said its name.
    const auto step = [&](const char *what, const std::function<void()> &change) {
        std::map<QObject *, QString> last = names();
        NamesSaid heard;
        change();
        QTest::qWait(20);
        std::map<QObject *, int> said;
        for (const NamesSaid::Said &s : heard.said()) {
            if (!s.object || !last.count(s.object))
                continue;
            ++said[s.object];
            const QObject *holder = s.object->parent();
            EXPECT_NE(last[s.object], s.name) << what << ": " << s.object->metaObject()->className() << " "
                                              << s.object->objectName().toStdString() << " in "
                                              << (holder ? holder->objectName().toStdString() : std::string())
                                              << " said the name it had";
            last[s.object] = s.name;
        }
        return said;
    };

    step("the place read again", [&] { runTask(model.loadNotes()); });
    const auto toPinned = step("to the pinned notes", [&] {
        model.showPlace({NoteScope::Kind::active, {}}, SmartScope::pinned);
        ASSERT_TRUE(QTest::qWaitFor([&] { return column.rowIDs().isEmpty(); }));
    });
    EXPECT_EQ(toPinned.count(column.header()->titleLabel()), 1u) << "the title's new name is said";
    step("the empty place read again", [&] { runTask(model.loadNotes()); });
    step("back to every note", [&] {
        model.showPlace({NoteScope::Kind::active, {}}, SmartScope::all);
        ASSERT_TRUE(QTest::qWaitFor([&] { return column.rowIDs().size() == 2; }));
    });
    step("every note read again", [&] { runTask(model.loadNotes()); });
}

} // namespace
} // namespace ostrel::test
