/*
 * Runs a table of mouse gestures against a container with a line edit inside, and compares how
 * often the callback handed to InputFocusTarget ran with the count each case expects. The callback
 * only counts, so the field's real focus is not checked.
 */
#include "Ostrel/Design/ChipRemoveButton.h"

#include <QtTest/QTest>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QWidget>
#include <gtest/gtest.h>

namespace ostrel {
namespace {

// A click on the margin around a field focuses it; other presses of the mouse do not.
TEST(InputFocusTarget, OnlyAPrimaryClickOnTheAreaOfAnEnabledContainerFocuses)
{
    struct Case {
        const char *name;
        std::function<void(QWidget &)> act;
        bool enabled;
        int focused;
    };
    // Lies inside the 20-pixel layout margins set below, so the events land on the container
    // itself and not on the line edit.
    const QPoint margin(4, 4);
    const Case cases[] = {
        {"left click", [&](QWidget &w) { QTest::mouseClick(&w, Qt::LeftButton, {}, margin); }, true, 1},
        {"right click", [&](QWidget &w) { QTest::mouseClick(&w, Qt::RightButton, {}, margin); }, true, 0},
        {"middle click", [&](QWidget &w) { QTest::mouseClick(&w, Qt::MiddleButton, {}, margin); }, true, 0},
        {"press then release off the area",
         [&](QWidget &w) {
             QTest::mousePress(&w, Qt::LeftButton, {}, margin);
             // Negative coordinates fall outside the container, so the press begins on the area
             // but the release does not end there.
             QTest::mouseRelease(&w, Qt::LeftButton, {}, QPoint(-20, -20));
         },
         true, 0},
        {"release without a press", [&](QWidget &w) { QTest::mouseRelease(&w, Qt::LeftButton, {}, margin); }, true, 0},
        {"left click while disabled", [&](QWidget &w) { QTest::mouseClick(&w, Qt::LeftButton, {}, margin); }, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, so a press left unfinished by one gesture cannot affect the
        // next.
        QWidget container;
        auto *row = new QHBoxLayout(&container);
        row->setContentsMargins(20, 20, 20, 20);
        row->addWidget(new QLineEdit(&container));
        container.resize(240, 80);
        int focused = 0;
        new InputFocusTarget(&container, [&] { ++focused; });
        container.setEnabled(c.enabled);
        container.show();
        c.act(container);
        // An exact count also catches a callback that runs twice for one click.
        EXPECT_EQ(focused, c.focused);
    }
}

} // namespace
} // namespace ostrel
