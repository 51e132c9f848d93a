#pragma once

#include "Ostrel/Design/AppearanceMonitor.h"

#include <gtest/gtest.h>

#include <QtGui/QPalette>
#include <QtWidgets/QApplication>

namespace ostrel::test {

// Puts the program's appearance and palette back as the other tests expect them when a test that
// switches them ends.
struct AppearanceRestore {
    QPalette palette = qApp->palette();
    ~AppearanceRestore()
    {
        AppearanceMonitor::shared().setOverride(std::nullopt);
        qApp->setPalette(palette);
    }
};

// Runs `body(reduce)` over the light appearance twice: with motion, then with reduce motion.
template <typename Body>
void forEachMotion(Body body)
{
    for (const bool reduce : {false, true}) {
        SCOPED_TRACE(reduce ? "reduce motion" : "motion");
        Appearance appearance = Appearance::light();
        appearance.reduceMotion = reduce;
        AppearanceMonitor::shared().setOverride(appearance);
        body(reduce);
    }
}

} // namespace ostrel::test
