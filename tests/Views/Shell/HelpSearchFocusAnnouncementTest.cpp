// What a screen reader hears while the person types in Help's search: the field keeps the focus;
// the results it fills and highlights are not announced as the focus. Runs itself again under Xvfb
// with an accessibility bus (the bridge is off elsewhere).

#include "tests/Views/Shell/HelpSearchBed.h"
#include "tests/support/accessibility/AccessibilityBus.h"

#include <QtCore/QCoreApplication>
#include <QtTest/QTest>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <gtest/gtest.h>

namespace ostrel::test {
namespace {

TEST(HelpSearchHeard, TypingAndMovingTheHighlightLeaveTheFocusOnTheField)
{
    if (!inAccessibilityBusChild())
        return runUnderAccessibilityBus("HelpSearchHeard.TypingAndMovingTheHighlightLeaveTheFocusOnTheField");
    ASSERT_TRUE(waitForAccessibilityBridge()) << "the accessibility bridge did not come on";

    HelpSearchBed bed;
    ASSERT_TRUE(bed.open()) << "the search field never took the keyboard";
    HelpWorkspace &help = bed.help;
    QLineEdit *input = bed.input;
    QCoreApplication::processEvents();

    FocusAnnouncements announcements;
    QListWidget *results = help.resultsList();
    QTest::keyClicks(input, QStringLiteral("task"));
    QCoreApplication::processEvents();
    ASSERT_GT(results->count(), 1);
    EXPECT_EQ(results->currentRow(), 0) << "the first result is highlighted";
    // Down in the field moves the highlight; the keyboard stays in the field.
    QTest::keyClick(input, Qt::Key_Down);
    QCoreApplication::processEvents();
    EXPECT_EQ(results->currentRow(), 1);
    EXPECT_TRUE(input->hasFocus());
    EXPECT_TRUE(announcements.rowsOf(results).empty())
        << "the results announced " << announcements.rowsOf(results).size() << " rows as the focus";
    for (const FocusAnnouncements::Heard &heard : announcements.heard())
        EXPECT_EQ(heard.object, input) << "a focus event from "
                                       << (heard.object ? heard.object->objectName().toStdString() : std::string("a gone object"));

    // Tabbed into, the results say their highlighted row.
    announcements.clear();
    results->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([results] { return results->hasFocus(); }));
    QCoreApplication::processEvents();
    const std::vector<int> rows = announcements.rowsOf(results);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.back(), 1);
}

} // namespace
} // namespace ostrel::test
