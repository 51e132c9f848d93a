#pragma once

// Help shown with the keyboard in its search field: where a screen reader's hearing is tried.

#include "Ostrel/Help/HelpWorkspace.h"
#include "Ostrel/Shell/SearchFields.h"
#include "OstrelKit/Help/HelpContent.h"

#include <QtTest/QTest>
#include <QtWidgets/QLineEdit>

namespace ostrel::test {

struct HelpSearchBed {
    HelpWorkspaceModel model{HelpContent::articles()};
    HelpWorkspace help{&model, [](const HelpRoute &) {}, [](const QUrl &) {}};
    QLineEdit *input = help.searchField()->input();

    // False when the window or the field never took the keyboard.
    bool open()
    {
        help.resize(1000, 700);
        help.show();
        help.activateWindow();
        if (!QTest::qWaitForWindowActive(&help))
            return false;
        input->setFocus();
        return QTest::qWaitFor([this] { return input->hasFocus(); });
    }
};

} // namespace ostrel::test
