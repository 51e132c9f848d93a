// Window aids: Escape dismissal and focus requests.

#include "CaptureFakes.h"

#include "Ostrel/App/ViewFocusRequest.h"
#include "Ostrel/App/WindowEscapeDismissal.h"

#include <QtTest/QTest>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QVBoxLayout>
#include <gtest/gtest.h>

namespace ostrel::app::test {
namespace {

TEST(WindowEscapeDismissal, PlainEscapeClosesTheFirstEnabledPanelOfItsWindow)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *field = new QLineEdit(&window);
    layout->addWidget(field);
    auto *panelA = new QWidget(&window);
    auto *panelB = new QWidget(&window);
    auto *a = new WindowEscapeDismissal(panelA);
    auto *b = new WindowEscapeDismissal(panelB);
    int closedA = 0;
    int closedB = 0;
    a->setClose([&] { ++closedA; });
    b->setClose([&] { ++closedB; });
    window.show();
    field->setFocus();

    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_EQ(closedA + closedB, 0); // not enabled yet
    a->setDismissEnabled(true);
    b->setDismissEnabled(true);
    QTest::keyClick(field, Qt::Key_Escape, Qt::ShiftModifier);
    EXPECT_EQ(closedA, 0);
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_GE(closedA + closedB, 1);

    QWidget other;
    EXPECT_FALSE(WindowEscapeDismissal::closeFirst(&window, &other));
    closedA = closedB = 0;
    EXPECT_TRUE(WindowEscapeDismissal::closeFirst(&window, &window));
    EXPECT_EQ(closedA, 1);
    EXPECT_EQ(closedB, 0);
}

TEST(ViewFocusRequest, EachNewRequestFocusesTheContentOnce)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *first = new QLineEdit(&window);
    auto *target = new QLineEdit(&window);
    layout->addWidget(first);
    layout->addWidget(target);
    ViewFocusRequest request;
    request.request(); // before the follower exists: not replayed
    new RequestedFocus(request, target);
    window.show();
    QApplication::setActiveWindow(&window);
    first->setFocus();
    settle();
    EXPECT_TRUE(first->hasFocus());
    request.request();
    request.request();
    settle();
    EXPECT_TRUE(target->hasFocus());
    request.setGeneration(request.generation());
    first->setFocus();
    settle();
    EXPECT_TRUE(first->hasFocus());
}

} // namespace
} // namespace ostrel::app::test

#include "Ostrel/App/AppPages.h"

namespace ostrel::app::test {
namespace {

TEST(AppPages, HiddenPagesKeepTheirStateUntilTheyLeaveTheList)
{
    AppPages pages;
    int made = 0;
    const auto page = [&made](const QString &id) {
        return AppSections::Section{id, [&made] {
                                        ++made;
                                        return new QLineEdit;
                                    }};
    };
    pages.apply(QStringLiteral("a"), {page(QStringLiteral("a")), page(QStringLiteral("b"))});
    EXPECT_EQ(made, 1);
    auto *a = qobject_cast<QLineEdit *>(pages.page(QStringLiteral("a")));
    a->setText(QStringLiteral("typed"));
    pages.apply(QStringLiteral("b"), {page(QStringLiteral("a")), page(QStringLiteral("b"))});
    pages.apply(QStringLiteral("a"), {page(QStringLiteral("a")), page(QStringLiteral("b"))});
    EXPECT_EQ(pages.page(QStringLiteral("a")), a);
    EXPECT_EQ(a->text(), QStringLiteral("typed"));
    EXPECT_EQ(made, 2);
    pages.apply(QStringLiteral("a"), {page(QStringLiteral("a"))});
    EXPECT_EQ(pages.page(QStringLiteral("b")), nullptr);
    pages.apply(QStringLiteral("x"), {page(QStringLiteral("a"))}); // selection not listed: ignored
    EXPECT_EQ(pages.currentWidget(), a);
}

TEST(AppSections, SectionsKeepTheirWidgetsAndFocus)
{
    QWidget window;
    auto *sections = new AppSections(&window);
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(sections);
    std::map<QString, QLineEdit *> fields;
    const auto section = [&fields](const QString &id) {
        return AppSections::Section{id, [&fields, id] {
                                        auto *w = new QWidget;
                                        auto *l = new QVBoxLayout(w);
                                        l->addWidget(new QLineEdit(w));
                                        auto *f = new QLineEdit(w);
                                        l->addWidget(f);
                                        fields[id] = f;
                                        return w;
                                    }};
    };
    AppSections::Configuration c;
    c.sections = {section(QStringLiteral("notes")), section(QStringLiteral("tasks"))};
    c.selection = QStringLiteral("notes");
    sections->apply(c);
    window.resize(1200, 800);
    window.show();
    QApplication::setActiveWindow(&window);
    settle();
    fields[QStringLiteral("notes")]->setFocus();
    settle();
    QWidget *notes = sections->sectionWidget(QStringLiteral("notes"));
    c.selection = QStringLiteral("tasks");
    sections->apply(c);
    settle();
    EXPECT_TRUE(sections->isActive(QStringLiteral("tasks")));
    EXPECT_FALSE(sections->isActive(QStringLiteral("notes")));
    c.selection = QStringLiteral("notes");
    sections->apply(c);
    settle();
    EXPECT_EQ(sections->sectionWidget(QStringLiteral("notes")), notes);
    EXPECT_TRUE(fields[QStringLiteral("notes")]->hasFocus());

    // A sidebar dropped from the configuration goes away; one added comes back.
    c.sidebar = AppSections::Sidebar{};
    sections->apply(c);
    EXPECT_TRUE(sections->sidebarShown());
    c.sidebar.reset();
    sections->apply(c);
    EXPECT_FALSE(sections->sidebarShown());
}

} // namespace
} // namespace ostrel::app::test

#include "Ostrel/App/WindowToolbarScrim.h"

#include <QtWidgets/QMainWindow>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>

namespace ostrel::app::test {
namespace {

TEST(WindowToolbarScrim, CoversTheStripAboveTheContentWhileAnOverlayShows)
{
    QMainWindow window;
    window.addToolBar(QStringLiteral("main"))->addAction(QStringLiteral("Back"));
    window.setCentralWidget(new QWidget);
    window.resize(900, 600);
    window.show();
    settle();
    WindowToolbarScrim scrim(&window);
    EXPECT_FALSE(scrim.covering());
    int dismissed = 0;
    scrim.setPresented(true, QColor(0, 0, 0, 158), [&] { ++dismissed; });
    EXPECT_TRUE(scrim.covering());
    EXPECT_GT(scrim.strip().height(), 0);
    EXPECT_EQ(scrim.strip().width(), 900);
    EXPECT_EQ(scrim.geometry(), scrim.strip());
    EXPECT_TRUE(scrim.closeButton()->isVisible());
    EXPECT_EQ(scrim.closeButton()->x(), 900 - 46);
    QTest::mouseClick(&scrim, Qt::LeftButton, {}, QPoint(10, 5));
    EXPECT_EQ(dismissed, 1);
    scrim.setPresented(true);
    EXPECT_FALSE(scrim.closeButton()->isVisible());
    window.resize(1000, 600);
    settle();
    EXPECT_EQ(scrim.geometry().width(), 1000);
    scrim.setPresented(false);
    EXPECT_FALSE(scrim.covering());
}

} // namespace
} // namespace ostrel::app::test

#include "Ostrel/App/AccessibilityPermissionHelp.h"

#include <QtWidgets/QPushButton>

namespace ostrel::app::test {
namespace {

TEST(AccessibilityPermissionHelp, CollapsedHelpNamesTheProgramAndRevealsIt)
{
    const QUrl app = QUrl::fromLocalFile(QStringLiteral("/opt/ostrel/bin/ostrel-moved"));
    QList<QUrl> revealed;
    AccessibilityPermissionHelp help(app, [&](const QUrl &url) { revealed << url; });
    help.show();
    EXPECT_FALSE(help.isExpanded());
    auto *button = help.findChild<QPushButton *>(QStringLiteral("ostrel.settings.accessibility-reveal-app"));
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->isVisible());
    help.setExpanded(true);
    EXPECT_TRUE(button->isVisible());
    EXPECT_TRUE(help.instructionText().contains(QStringLiteral("ostrel-moved")));
    button->click();
    EXPECT_EQ(revealed, QList<QUrl>{app});
}

} // namespace
} // namespace ostrel::app::test
