// What a screen reader hears of the notes list while the keyboard is in the editor: a note opened
// from elsewhere, or the rows read again, makes its row current, and only a list with the
// keyboard may announce that row as the focus. Runs itself again under Xvfb with an accessibility
// bus.

#include "Ostrel/Design/ListCardDelegate.h"
#include "NotesPageBed.h"
#include "Ostrel/Notes/NotesListColumn.h"
#include "tests/support/accessibility/AccessibilityBus.h"

#include <QtTest/QTest>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <gtest/gtest.h>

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

} // namespace
} // namespace ostrel::test
