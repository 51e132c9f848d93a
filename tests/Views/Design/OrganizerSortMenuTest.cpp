// The sort button of an organizer section: its icon dims while the section is disabled, and the
// highlight behind it shows only while it is enabled and hovered, focused or open.

#include "Ostrel/Design/OrganizerOrdering.h"
#include "Ostrel/Design/OrganizerSortMenu.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/SystemColors.h"
#include "OstrelKit/Base/UserDefaults.h"

#include <QtCore/QPointer>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QCursor>
#include <QtGui/QEnterEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMenu>
#include <gtest/gtest.h>

#include <cstdlib>

namespace ostrel::test {
namespace {

// How far a drawing departs from the plain ground: summed over the button, and at one point of
// the highlight beside the icon. The ground is read in the corner the rounded highlight leaves.
struct Ink {
    qint64 total = 0;
    int beside = 0;
};

int distance(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
}

Ink inkOf(QWidget *button)
{
    const QImage image = button->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRgb ground = image.pixel(0, 0);
    Ink ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ink.total += distance(image.pixel(x, y), ground);
    ink.beside = distance(image.pixel(3, image.height() / 2), ground);
    return ink;
}

} // namespace

TEST(OrganizerSortMenu, DimsItsIconWhenDisabledAndHighlightsOnlyWhileEnabled)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    OrganizerPreferences preferences(defaults, [] { return std::optional<QString>(QStringLiteral("acct:1")); });
    QWidget host;
    // First in the focus chain, so that the button does not start with the focus, and away from
    // the pointer, so that it does not start hovered.
    auto *field = new QLineEdit(&host);
    field->setGeometry(0, 0, 60, 30);
    auto *button = new OrganizerSortMenu(preferences, QStringLiteral("task-tags"), nullptr, &host);
    button->move(80, 20);
    QCursor::setPos(host.mapToGlobal(QPoint(5, 5)));
    host.resize(120, 60);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    using Look = OrganizerSortMenu::Look;

    EXPECT_EQ(button->look(), (Look{1, std::nullopt}));
    const Ink idle = inkOf(button);
    EXPECT_EQ(idle.beside, 0) << "no highlight at rest";
    ASSERT_GT(idle.total, 0) << "the icon is drawn";

    const QPointF inside(15, 15);
    QEnterEvent enter(inside, inside, button->mapToGlobal(inside));
    QApplication::sendEvent(button, &enter);
    EXPECT_EQ(button->look(), (Look{1, 0.11}));
    const Ink hovered = inkOf(button);
    EXPECT_GT(hovered.beside, 0) << "the hover highlight is painted";

    button->menu()->popup(button->mapToGlobal(QPoint(0, 30)));
    ASSERT_TRUE(button->menu()->isVisible());
    EXPECT_EQ(button->look(), (Look{1, 0.14}));
    EXPECT_GT(inkOf(button).beside, hovered.beside) << "an open menu highlights more than the hover";

    // Disabled from above: dimmed, and neither the hover nor the open menu highlights it.
    host.setEnabled(false);
    EXPECT_EQ(button->look(), (Look{0.45, std::nullopt}));
    const Ink disabled = inkOf(button);
    EXPECT_EQ(disabled.beside, 0);
    EXPECT_NEAR(double(disabled.total) / double(idle.total), 0.45, 0.08) << "the icon at 45 % opacity";
    button->menu()->hide();
    host.setEnabled(true);

    // Keyboard focus highlights as the hover does.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(button, &leave);
    EXPECT_EQ(button->look(), (Look{1, std::nullopt}));
    QFocusEvent focusIn(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(button, &focusIn);
    EXPECT_EQ(button->look(), (Look{1, 0.11}));
}


// With the keyboard on it the button is ringed in the accent colour, as the house's other
// controls are; the highlight alone looked the same as the pointer resting over it.
TEST(OrganizerSortMenu, ShowsTheFocusRingWhileItHasTheKeyboard)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    OrganizerPreferences preferences(defaults, [] { return std::optional<QString>(QStringLiteral("acct:1")); });
    QWidget host;
    auto *field = new QLineEdit(&host);
    field->setGeometry(0, 0, 60, 30);
    auto *button = new OrganizerSortMenu(preferences, QStringLiteral("note-categories"), nullptr, &host);
    button->move(80, 20);
    QCursor::setPos(host.mapToGlobal(QPoint(5, 5)));
    host.resize(120, 60);
    host.show();
    QApplication::setActiveWindow(&host);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    const QRgb accent = SystemColors::color(SystemColor::controlAccent, Environment::appearance(button)).rgb();
    // The middle of the left edge, where the ring's two-point stroke runs.
    const auto edge = [button] {
        const QImage image = button->grab().toImage().convertToFormat(QImage::Format_RGB32);
        return image.pixel(1, image.height() / 2);
    };

    field->setFocus(Qt::OtherFocusReason);
    ASSERT_FALSE(button->hasFocus());
    EXPECT_GT(distance(edge(), accent), 60) << "no ring without the keyboard";

    QTest::keyClick(field, Qt::Key_Tab);
    ASSERT_TRUE(button->hasFocus());
    EXPECT_LT(distance(edge(), accent), 60) << "the accent ring around the focused button";
}

// Choosing a sort keeps one mark, on the sort in effect, also when it was the one already marked;
// and where the host draws its header anew for the new order, the keyboard goes on to the button
// drawn in the place of the one it was on.
TEST(OrganizerSortMenu, AChoiceKeepsOneMarkAndTheKeyboardOnTheButtonDrawnInItsPlace)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    OrganizerPreferences preferences(defaults, [] { return std::optional<QString>(QStringLiteral("acct:1")); });
    QWidget host;
    auto *field = new QLineEdit(&host);
    field->setGeometry(0, 0, 60, 30);
    QPointer<OrganizerSortMenu> button;
    const auto draw = [&] {
        if (button) {
            button->hide();
            button->deleteLater();
        }
        button = new OrganizerSortMenu(preferences, QStringLiteral("note-categories"), nullptr, &host);
        button->move(80, 20);
        button->show();
    };
    draw();
    QObject::connect(&preferences, &OrganizerPreferences::changed, &host, draw);
    host.resize(140, 60);
    host.show();
    QApplication::setActiveWindow(&host);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    button->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(button->hasFocus());
    const auto marked = [&] {
        QStringList names;
        for (QAction *action : button->menu()->actions())
            if (action->isChecked())
                names << action->objectName();
        return names;
    };
    ASSERT_EQ(marked(), QStringList{QStringLiteral("alphabetical")});

    OrganizerSortMenu *first = button;
    button->menu()->findChild<QAction *>(QStringLiteral("alphabetical"))->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(button.data(), first) << "nothing changed, nothing drawn anew";
    EXPECT_EQ(marked(), QStringList{QStringLiteral("alphabetical")}) << "the sort in effect lost its mark";

    button->menu()->findChild<QAction *>(QStringLiteral("created"))->trigger();
    QCoreApplication::processEvents();
    ASSERT_TRUE(button && button.data() != first);
    EXPECT_EQ(marked(), QStringList{QStringLiteral("created")});
    EXPECT_TRUE(button->hasFocus()) << "the keyboard was lost with the button drawn over";
}

// A click on the button inside a list (the sidebar's heading row) keeps the keyboard on the
// button: the list it stands in does not take it.
TEST(OrganizerSortMenu, AClickKeepsTheKeyboardOnTheButtonNotOnItsList)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    OrganizerPreferences preferences(defaults, [] { return std::optional<QString>(QStringLiteral("acct:1")); });
    QWidget host;
    auto *field = new QLineEdit(&host);
    field->setGeometry(0, 0, 60, 30);
    auto *list = new QListWidget(&host);
    list->setGeometry(0, 40, 200, 120);
    list->addItem(QStringLiteral("Work"));
    auto *button = new OrganizerSortMenu(preferences, QStringLiteral("note-categories"), nullptr, list->viewport());
    button->move(150, 4);
    host.resize(220, 170);
    host.show();
    QApplication::setActiveWindow(&host);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    field->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(field->hasFocus());
    // The menu opens on the press and runs until it is closed.
    QTimer::singleShot(50, button->menu(), [menu = button->menu()] { menu->close(); });
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(15, 15));
    QCoreApplication::processEvents();
    EXPECT_FALSE(list->hasFocus()) << "the list took the keyboard";
    EXPECT_TRUE(button->hasFocus());
}

} // namespace ostrel::test
