#pragma once

#include "Ostrel/Design/AppearanceMonitor.h"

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

} // namespace ostrel::test
