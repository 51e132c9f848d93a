// Opening Help from a page: the keyboard goes straight to Help's own first place (its topics, not
// its search field); nothing on the way (a rail tab, a control of the page left) is told to a
// screen reader as the focus.

#include "Ostrel/App/WindowContent.h"
#include "Ostrel/Shell/AppRail.h"
#include "Ostrel/Window/WindowState.h"
#include "OstrelKit/Base/NotificationCenter.h"
#include "OstrelKit/Base/UserDefaults.h"

#include "tests/support/TempFolder.h"
#include "tests/support/accessibility/AccessibilityBus.h"

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>
#include <gtest/gtest.h>

namespace ostrel::test {
namespace {

// Opened and closed again, as F1 and Escape do: each way, only the place the keyboard lands on is
// heard, once.
TEST(HelpOpenHeard, OnlyHelpsOwnPlaceIsHeardAndOnlyThePagesOnTheWayBack)
{
    if (!inAccessibilityBusChild())
        return runUnderAccessibilityBus("HelpOpenHeard.OnlyHelpsOwnPlaceIsHeardAndOnlyThePagesOnTheWayBack");
    ASSERT_TRUE(waitForAccessibilityBridge()) << "the accessibility bridge did not come on";
    TempFolder folder;
    UserDefaults defaults(folder.file(QStringLiteral("defaults.json")));
    NotificationCenter center;
    WindowContent::Options options;
    options.environment.signedIn = [] { return true; };
    options.environment.defaults = &defaults;
    options.center = &center;
    QPushButton *pageButton = nullptr;
    options.makePage = [&](AppSection section) -> QWidget * {
        auto *page = new QWidget;
        auto *column = new QVBoxLayout(page);
        column->addWidget(new QLineEdit);
        if (section == AppSection::tasks) {
            pageButton = new QPushButton(QStringLiteral("Due date"));
            column->addWidget(pageButton);
        }
        return page;
    };
    QMainWindow window;
    auto *shell = new WindowContent(options);
    window.setCentralWidget(shell);
    window.resize(1200, 800);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    shell->state().switchSection(AppSection::tasks);
    QTest::qWait(50);
    ASSERT_TRUE(pageButton);
    pageButton->setFocus(Qt::TabFocusReason);
    QTest::qWait(50);
    const auto said = [](const FocusAnnouncements &heard) {
        std::string out;
        for (const FocusAnnouncements::Heard &h : heard.heard()) {
            const auto *w = qobject_cast<const QWidget *>(h.object.data());
            out += "[" + (w ? (w->objectName() + QLatin1Char(' ') + w->accessibleName()).toStdString() : std::string("a gone object")) + "]";
        }
        return out;
    };

    FocusAnnouncements opening;
    shell->state().onHelp();
    QTest::qWait(300);
    // Help's first place is its list of topics, on the article shown; the search field takes the
    // keyboard only when asked for (the find command).
    QWidget *place = QApplication::focusWidget();
    const HelpNavigationState::Location &shown = shell->state().helpNavigation().current().location;
    const QString shownArticle = QStringLiteral("ostrel.help.article.")
        + (shown.kind == HelpNavigationState::Location::Kind::article ? shown.id : QStringLiteral("getting-started"));
    ASSERT_TRUE(place && place->objectName() == shownArticle)
        << "the keyboard is on " << (place ? place->objectName().toStdString() : "nothing") << ", not on " << shownArticle.toStdString();
    ASSERT_EQ(opening.heard().size(), 1u) << said(opening);
    EXPECT_EQ(opening.heard().front().object, place) << said(opening);

    FocusAnnouncements closing;
    shell->state().toggleHelp();
    QTest::qWait(300);
    EXPECT_TRUE(pageButton->hasFocus()) << "the keyboard is back where it was";
    ASSERT_EQ(closing.heard().size(), 1u) << said(closing);
    EXPECT_EQ(closing.heard().front().object, pageButton) << said(closing);
}

} // namespace
} // namespace ostrel::test
