// The rail: its items, their digits and highlight, the drag that reorders them, and the account
// button with its panel.

#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Shell/AppRail.h"
#include "Ostrel/Shell/RailItemFace.h"
#include "Ostrel/Window/AppSections.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/SmallViews.h"
#include "Ostrel/Design/AppPrimaryColor.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/ColorMath.h"
#include "Ostrel/Design/ContrastForeground.h"
#include "Ostrel/Design/Motion.h"
#include "Ostrel/Design/ProfileAvatarWidget.h"
#include "OstrelKit/Auth/AvatarSettingsModel.h"
#include "OstrelKit/Base/UserDefaults.h"

#include "tests/Views/Design/AppearanceRestore.h"
#include "tests/Views/PopupSurfaceCheck.h"
#include "Ostrel/Design/DesignSystem.h"
#include "Ostrel/Design/FrostedSurface.h"
#include "tests/support/TempFolder.h"

#include <QtGui/QAccessible>
#include <QtGui/QPainter>
#include <QtGui/QScreen>
#include <QtTest/QTest>
#include <QtGui/QShortcut>
#include <cmath>
#include <memory>
#include <vector>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLayout>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>
#include <QtGui/QGuiApplication>
#include <QtGui/QWindow>
#include <gtest/gtest.h>


namespace ostrel::test {

namespace {
using S = AppSection;

struct RailFixture {
    TempFolder folder;
    UserDefaults defaults{folder.file(QStringLiteral("defaults.json"))};
    std::vector<QStringList> saved;
    std::vector<AppSection> selected;
    std::unique_ptr<AppRail> rail;

    explicit RailFixture(bool calendar = true)
    {
        AppRail::Remote remote;
        remote.save = [this](const QStringList &order) { saved.push_back(order); };
        rail = std::make_unique<AppRail>(defaults, remote);
        rail->setCalendarAppEnabled(calendar);
        QObject::connect(rail.get(), &AppRail::selectionRequested, [this](AppSection s) {
            selected.push_back(s);
            rail->setSelection(s);
        });
        rail->resize(AppRail::kWidth, 700);
        rail->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(rail.get()));
    }
};

// Sends key events as the window system does (the state before the key, which the event turns
// into the state after it for a modifier key) and keeps the keys the rail reads as held in step.
struct KeyFeed {
    AppRail &rail;
    Qt::KeyboardModifiers held;
    explicit KeyFeed(AppRail &r) : rail(r)
    {
        rail.setHeldKeys([this] { return held; });
    }
    ~KeyFeed() { rail.setHeldKeys({}); }
    void operator()(QEvent::Type type, int code, Qt::KeyboardModifiers before)
    {
        QKeyEvent event(type, code, before);
        held = event.modifiers();
        QApplication::sendEvent(&rail, &event);
    }
};

QPoint centreOf(QWidget *w)
{
    return w->rect().center();
}
} // namespace

TEST(AppRailWidget, ClicksReturnAndSpaceSelectAndTheHelpHidesTheSelection)
{
    RailFixture f;
    QTest::mouseClick(f.rail->button(S::notes), Qt::LeftButton, {}, centreOf(f.rail->button(S::notes)));
    QTest::mouseClick(f.rail->archiveButton(), Qt::LeftButton, {}, centreOf(f.rail->archiveButton()));
    f.rail->button(S::tasks)->setFocus();
    QTest::keyClick(f.rail->button(S::tasks), Qt::Key_Return);
    QTest::keyClick(f.rail->button(S::tasks), Qt::Key_Space);
    EXPECT_EQ(f.selected, (std::vector<AppSection>{S::notes, S::archive, S::tasks, S::tasks}));
    EXPECT_TRUE(f.rail->button(S::tasks)->isChecked());
    f.rail->setHelpVisible(true);
    EXPECT_FALSE(f.rail->button(S::tasks)->isChecked()) << "nothing looks selected while help shows";
}

// The archive item is a button that is selected, not a check box that is checked, whichever way
// its selection came and went.
TEST(AppRailWidget, TheSelectedArchiveItemReadsAsASelectedButton)
{
    RailFixture f;
    QWidget *archive = f.rail->archiveButton();
    const auto read = [&] { return QAccessible::queryAccessibleInterface(archive); };
    QTest::mouseClick(archive, Qt::LeftButton, {}, centreOf(archive));
    ASSERT_EQ(f.selected, std::vector<AppSection>{S::archive});
    for (bool selected : {true, false, true}) {
        f.rail->setSelection(selected ? S::archive : S::notes);
        ASSERT_TRUE(read());
        EXPECT_EQ(read()->role(), QAccessible::Button) << selected;
        EXPECT_EQ(bool(read()->state().selected), selected);
        EXPECT_FALSE(read()->state().checkable) << selected;
        EXPECT_EQ(read()->text(QAccessible::Name), QStringLiteral("Archive"));
    }
}

// A switch made elsewhere (Ctrl+digit) while the keyboard is on the rail takes the keyboard to the
// selected item; with the keyboard outside the rail it stays where it is.
TEST(AppRailWidget, TheKeyboardOnTheRailFollowsASwitchMadeElsewhere)
{
    RailFixture f;
    f.rail->activateWindow();
    struct Case {
        S from;
        S to;
    };
    for (const Case &c : {Case{S::meetings, S::tasks}, Case{S::tasks, S::archive}, Case{S::archive, S::notes}}) {
        f.rail->setSelection(c.from);
        QWidget *start = c.from == S::archive ? static_cast<QWidget *>(f.rail->archiveButton()) : f.rail->button(c.from);
        start->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(start->hasFocus());
        f.rail->setSelection(c.to);
        QWidget *target = c.to == S::archive ? static_cast<QWidget *>(f.rail->archiveButton()) : f.rail->button(c.to);
        EXPECT_TRUE(target->hasFocus()) << int(c.from) << " to " << int(c.to);
    }

    QWidget host;
    auto *layout = new QHBoxLayout(&host);
    auto *other = new QPushButton(QStringLiteral("Elsewhere"));
    layout->addWidget(other);
    f.rail->setParent(&host);
    layout->addWidget(f.rail.get());
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    host.activateWindow();
    other->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(other->hasFocus());
    f.rail->setSelection(S::meetings);
    EXPECT_TRUE(other->hasFocus()) << "a switch does not pull the keyboard onto the rail";
    f.rail->setParent(nullptr);
}

QStringList accountRows(const RailAccountDropdown &panel)
{
    QStringList rows;
    for (const QString &id : RailAccountDropdown::focusOrder())
        if (auto *row = panel.findChild<QAbstractButton *>(QStringLiteral("ostrel.account.") + id))
            rows << row->accessibleName();
    return rows;
}

// The same rows whoever is signed in, or nobody; the header names the account by its name, else
// by its address (shown on both lines), else in the catalogue's words.
TEST(AppRailWidget, TheAccountPanelKeepsItsRowsAndNamesTheAccount)
{
    RailFixture f;
    const struct {
        const char *name;
        const char *email;
        const char *header;
    } cases[] = {
        {"Robin Ray", "robin@example.com", "Robin Ray\nrobin@example.com"},
        {"", "robin@example.com", "robin@example.com\nrobin@example.com"},
        {"", "", "Your account"},
        {"Robin", "", "Robin"},
    };
    for (const auto &c : cases) {
        f.rail->setAccount(QString::fromUtf8(c.name), QString::fromUtf8(c.email));
        EXPECT_EQ(accountRows(*f.rail->accountPanel()),
                  (QStringList{QString::fromUtf8(c.header), QStringLiteral("Settings"), QStringLiteral("Help"), QStringLiteral("Contact us"),
                               QStringLiteral("Sign out")}))
            << c.name << " / " << c.email;
    }
}

// Tab walks the rail top to bottom: a status item added below the sections (the sync item) is
// met after the last section and before Invite, not somewhere after the window's toolbar.
TEST(AppRailWidget, TabMeetsTheStatusItemsBetweenTheSectionsAndInvite)
{
    TempFolder folder;
    UserDefaults defaults{folder.file(QStringLiteral("defaults.json"))};
    QWidget window;
    window.resize(600, 560);
    AppRail rail(defaults, {}, &window);
    rail.setGeometry(0, 0, AppRail::kWidth, 560);
    auto *toolbarButton = new QPushButton(QStringLiteral("Help"), &window);
    toolbarButton->setGeometry(300, 10, 80, 24);
    auto *item = new QWidget;
    auto *itemButton = new QPushButton(QStringLiteral("Sync"), item);
    itemButton->setFocusPolicy(Qt::TabFocus);
    item->setFocusProxy(itemButton);
    rail.addStatusItem(item);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const auto nextStop = [](QWidget *from) {
        QWidget *w = from->nextInFocusChain();
        while (w != from && !(w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)))
            w = w->nextInFocusChain();
        return w;
    };
    // The calendar is off until the account has it: tasks is the last section shown.
    RailSectionButton *last = rail.button(AppSection::tasks);
    ASSERT_TRUE(last && last->isVisible());
    EXPECT_EQ(nextStop(last), itemButton) << nextStop(last)->metaObject()->className() << " " << nextStop(last)->objectName().toStdString();
    EXPECT_EQ(nextStop(itemButton), rail.inviteButton());
}

// Beside the button, over its trailing edge by 2, its bottom 10 above the button's: the panel at
// the foot of the rail grows upward, inside the window. The button and Escape close it.
TEST(AppRailWidget, TheAccountPanelOpensBesideTheButtonGrowingUpward)
{
    TempFolder folder;
    UserDefaults defaults{folder.file(QStringLiteral("defaults.json"))};
    QWidget window;
    window.resize(600, 560);
    AppRail rail(defaults, {}, &window);
    rail.setGeometry(0, 0, AppRail::kWidth, 560);
    rail.setAccount(QStringLiteral("Robin"), QStringLiteral("robin@example.com"));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QAbstractButton *button = rail.accountButton();
    RailAccountDropdown *panel = rail.accountPanel();
    QTest::mouseClick(button, Qt::LeftButton, {}, centreOf(button));
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->isVisible(); }));
    const QRect frame = panel->cardGeometry();
    const QRect anchor(button->mapToGlobal(QPoint(0, 0)), button->size());
    EXPECT_EQ(frame.width(), 232);
    EXPECT_EQ(frame.left(), anchor.left() + anchor.width() - 2);
    EXPECT_EQ(frame.top() + frame.height(), anchor.top() + anchor.height() - 10);
    EXPECT_GE(frame.top(), window.mapToGlobal(QPoint(0, 0)).y() + 8);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !panel->isVisible(); }));

    // Near the window's top the panel is pushed down to 8 inside it.
    const QRect allowed(0, 0, 600, 560);
    const QPoint at = RailAccountDropdown::placement(QRect(5, 20, 66, 60), QSize(232, 200), allowed);
    EXPECT_EQ(at, QPoint(69, 8));
}

// Every row closes the panel before its command runs.
TEST(AppRailWidget, EachAccountRowClosesThePanelThenRunsItsCommand)
{
    RailFixture f;
    f.rail->setAccount(QString(), QString());
    RailAccountDropdown *panel = f.rail->accountPanel();
    std::vector<std::pair<QString, bool>> ran;
    const auto record = [&](const char *what) {
        return [&ran, panel, what] { ran.emplace_back(QString::fromLatin1(what), panel->isVisible()); };
    };
    QObject::connect(f.rail.get(), &AppRail::accountRequested, record("account"));
    QObject::connect(f.rail.get(), &AppRail::selectionRequested, [&](AppSection s) {
        ran.emplace_back(s == S::settings ? QStringLiteral("settings") : QStringLiteral("other"), panel->isVisible());
    });
    QObject::connect(f.rail.get(), &AppRail::helpRequested, record("help"));
    QObject::connect(f.rail.get(), &AppRail::contactRequested, record("contact"));
    QObject::connect(f.rail.get(), &AppRail::signOutRequested, record("signOut"));
    for (const QString &id : RailAccountDropdown::focusOrder()) {
        QTest::mouseClick(f.rail->accountButton(), Qt::LeftButton, {}, centreOf(f.rail->accountButton()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return panel->isVisible(); })) << id.toStdString();
        auto *row = panel->findChild<QAbstractButton *>(QStringLiteral("ostrel.account.") + id);
        ASSERT_TRUE(row);
        QTest::mouseClick(row, Qt::LeftButton, {}, centreOf(row));
        EXPECT_FALSE(panel->isVisible()) << id.toStdString();
    }
    EXPECT_EQ(ran, (std::vector<std::pair<QString, bool>>{{QStringLiteral("account"), false},
                                                          {QStringLiteral("settings"), false},
                                                          {QStringLiteral("help"), false},
                                                          {QStringLiteral("contact"), false},
                                                          {QStringLiteral("signOut"), false}}));
}

// Opened with the pointer no row is tinted until the keyboard walks; Up and Down wrap, the side
// arrows do nothing, Tab shows the focus, the pointer on a row hides it, Return runs the row.
TEST(AppRailWidget, TheAccountPanelIsWalkedWithTheKeyboard)
{
    TempFolder folder;
    UserDefaults defaults{folder.file(QStringLiteral("defaults.json"))};
    QWidget window;
    window.resize(600, 560);
    AppRail rail(defaults, {}, &window);
    rail.setGeometry(0, 0, AppRail::kWidth, 560);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    RailAccountDropdown *panel = rail.accountPanel();
    int help = 0;
    QObject::connect(&rail, &AppRail::helpRequested, [&] { ++help; });
    QTest::mouseClick(rail.accountButton(), Qt::LeftButton, {}, centreOf(rail.accountButton()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->isVisible(); }));
    EXPECT_FALSE(panel->keyboardNavigation());
    EXPECT_EQ(panel->focusedRow(), QStringLiteral("account"));
    const auto press = [&](Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); };
    press(Qt::Key_Up);
    EXPECT_TRUE(panel->keyboardNavigation());
    EXPECT_EQ(panel->focusedRow(), QStringLiteral("account.signout"));
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    EXPECT_EQ(panel->focusedRow(), QStringLiteral("gearshape"));
    press(Qt::Key_Left);
    press(Qt::Key_Right);
    EXPECT_EQ(panel->focusedRow(), QStringLiteral("gearshape"));
    QWidget *settings = panel->findChild<QWidget *>(QStringLiteral("ostrel.account.gearshape"));
    QEnterEvent enter(QPointF(5, 5), settings->mapToGlobal(QPointF(5, 5)), settings->mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(settings, &enter);
    EXPECT_FALSE(panel->keyboardNavigation()) << "the pointer on a row hides the keyboard's tint";
    press(Qt::Key_Tab);
    EXPECT_TRUE(panel->keyboardNavigation());
    EXPECT_EQ(panel->focusedRow(), QStringLiteral("questionmark")) << "Tab still moves the focus on";
    press(Qt::Key_Return);
    EXPECT_EQ(help, 1);
    EXPECT_FALSE(panel->isVisible());

    // Opened from the keyboard, the header row is tinted at once.
    rail.accountButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(rail.accountButton(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->isVisible(); }));
    EXPECT_TRUE(panel->keyboardNavigation());
    EXPECT_EQ(panel->focusedRow(), QStringLiteral("account"));
    press(Qt::Key_Escape);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == rail.accountButton(); }))
        << "the keyboard goes back to the button";
}

// A popup is no child of the application for assistive technologies: the open panel is found
// under its button, with its rows, and is gone from there once it closes.
TEST(AppRailWidget, TheOpenAccountPanelIsTheButtonsAccessibleChild)
{
    RailFixture f;
    f.rail->setAccount(QStringLiteral("Robin"), QStringLiteral("robin@example.com"));
    QAccessibleInterface *button = QAccessible::queryAccessibleInterface(f.rail->accountButton());
    ASSERT_TRUE(button);
    EXPECT_EQ(button->childCount(), 0);
    EXPECT_TRUE(button->state().hasPopup);
    EXPECT_FALSE(button->state().expanded);
    QTest::mouseClick(f.rail->accountButton(), Qt::LeftButton, {}, centreOf(f.rail->accountButton()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.rail->accountPanel()->isVisible(); }));
    ASSERT_EQ(button->childCount(), 1);
    EXPECT_TRUE(button->state().expanded);
    QAccessibleInterface *panel = button->child(0);
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->object(), f.rail->accountPanel());
    EXPECT_EQ(panel->role(), QAccessible::PopupMenu);
    EXPECT_EQ(button->indexOfChild(panel), 0);
    QStringList rows;
    for (int i = 0; i < panel->childCount(); ++i)
        if (panel->child(i)->role() == QAccessible::MenuItem)
            rows << panel->child(i)->text(QAccessible::Name);
    EXPECT_EQ(rows, (QStringList{QStringLiteral("Robin\nrobin@example.com"), QStringLiteral("Settings"), QStringLiteral("Help"),
                                 QStringLiteral("Contact us"), QStringLiteral("Sign out")}));
    f.rail->accountPanel()->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.rail->accountPanel()->isVisible(); }));
    EXPECT_EQ(button->childCount(), 0);
}

// The photo model's service: each load answers the profile of the account signed in now.
struct FakeAvatarService : AvatarServing {
    QString *scope = nullptr;
    QMap<QString, std::optional<QString>> keys;
    int loads = 0;
    QCoro::Task<AccountProfile> loadProfile() override
    {
        ++loads;
        AccountProfile profile;
        profile.id = *scope;
        profile.avatarKey = keys.value(*scope);
        co_return profile;
    }
    QCoro::Task<void> uploadPhoto(QByteArray) override { co_return; }
    QCoro::Task<void> removePhoto() override { co_return; }
};

// The button and the panel's header show the account's avatar: its name (the address when it
// has none) for the initials and the photo of the profile held for the account signed in now.
// The profile is reloaded when the button first shows and at every new session.
TEST(AppRailWidget, TheAccountButtonAndHeaderShowTheSignedInAccountsAvatar)
{
    TempFolder folder;
    UserDefaults defaults{folder.file(QStringLiteral("defaults.json"))};
    QString scope = QStringLiteral("robin");
    auto service = std::make_shared<FakeAvatarService>();
    service->scope = &scope;
    service->keys[QStringLiteral("robin")] = QStringLiteral("uploads/robin.jpg");
    service->keys[QStringLiteral("sam")] = std::nullopt;
    AvatarSettingsModel photos(service, [&scope] { return scope; });
    AppRail::Account account;
    account.photos = [&photos] { return &photos; };
    AppRail rail(defaults, {}, account);
    rail.setAccount(QString(), QStringLiteral("robin@example.com"));
    ProfileAvatarWidget *face = rail.accountButton()->avatar();
    ProfileAvatarWidget *header = rail.accountPanel()->headerAvatar();
    EXPECT_EQ(face->model().name(), QStringLiteral("robin@example.com"));
    EXPECT_EQ(header->model().name(), QStringLiteral("robin@example.com"));
    rail.setAccount(QStringLiteral("Robin Ray"), QStringLiteral("robin@example.com"));
    EXPECT_EQ(face->model().name(), QStringLiteral("Robin Ray"));
    EXPECT_EQ(face->size(), QSize(32, 32));
    EXPECT_EQ(face->geometry().center(), rail.accountButton()->rect().center());
    EXPECT_EQ(header->size(), QSize(24, 24));
    EXPECT_EQ(service->loads, 0) << "nothing is asked before the button shows";

    rail.resize(AppRail::kWidth, 700);
    rail.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&rail));
    EXPECT_EQ(service->loads, 1);
    EXPECT_EQ(face->model().key(), std::optional<QString>(QStringLiteral("uploads/robin.jpg")));
    EXPECT_EQ(header->model().key(), face->model().key());
    rail.hide();
    rail.show();
    EXPECT_EQ(service->loads, 1) << "shown again, the same session";

    // Another account signs in: the old photo goes at once, the new profile has none.
    scope = QStringLiteral("sam");
    photos.resetForNewScope();
    EXPECT_EQ(face->model().key(), std::nullopt);
    rail.sessionChanged();
    EXPECT_EQ(service->loads, 1) << "asked on the next turn, once the new session is stored";
    ASSERT_TRUE(QTest::qWaitFor([&] { return service->loads == 2; }));
    EXPECT_EQ(face->model().key(), std::nullopt);
    EXPECT_EQ(header->model().key(), std::nullopt);
    scope = QStringLiteral("robin");
    rail.sessionChanged();
    ASSERT_TRUE(QTest::qWaitFor([&] { return service->loads == 3; }));
    EXPECT_EQ(face->model().key(), std::optional<QString>(QStringLiteral("uploads/robin.jpg")));
}

// The button is highlighted while open, hovered, or focused where the rail shows focus, never
// while disabled; the highlight eases over 0.14 seconds, at once with reduce motion.
TEST(AppRailWidget, TheAccountButtonsHighlightFollowsItsStatesAndEases)
{
    AppearanceRestore restore;
    forEachMotion([&](bool reduce) {
        RailFixture f;
        RailAccountButton *button = f.rail->accountButton();
        button->grab();
        EXPECT_FALSE(button->highlighted());
        QEnterEvent enter(QPointF(5, 5), button->mapToGlobal(QPointF(5, 5)), button->mapToGlobal(QPointF(5, 5)));
        QApplication::sendEvent(button, &enter);
        EXPECT_TRUE(button->highlighted());
        button->grab();
        if (reduce) {
            EXPECT_FALSE(button->highlight().isRunning());
            EXPECT_EQ(button->highlight().value(), 1.0);
        } else {
            ASSERT_TRUE(button->highlight().isRunning());
            EXPECT_EQ(button->highlight().animation().duration(), RailAccountButton::kMilliseconds);
            EXPECT_EQ(RailAccountButton::kMilliseconds, 140);
            EXPECT_EQ(button->highlight().animation().easingCurve(), Motion::easeOut());
            button->highlight().finish();
        }
        button->setEnabled(false);
        EXPECT_FALSE(button->highlighted()) << "a disabled button never lights up";
        button->setEnabled(true);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(button, &leave);
        EXPECT_FALSE(button->highlighted());
        button->setFocus(Qt::OtherFocusReason);
        EXPECT_FALSE(button->highlighted()) << "focus alone, while the rail shows none";
        QTest::mouseClick(button, Qt::LeftButton, {}, centreOf(button));
        ASSERT_TRUE(QTest::qWaitFor([&] { return f.rail->accountPanel()->isVisible(); }));
        QApplication::sendEvent(button, &leave);
        EXPECT_TRUE(button->highlighted()) << "open";
        f.rail->accountPanel()->dismiss(false);
        EXPECT_FALSE(button->highlighted());
    });
}

// The panel floats beside the window as a panel of it, not a window of its own: a tool window
// shown without taking the activation, its rows on an opaque surface. A press outside closes it
// and still reaches what was pressed; a press on the button closes it for good.
TEST(AppRailWidget, TheAccountPanelIsAToolPanelThatAPressOutsideCloses)
{
    TempFolder folder;
    UserDefaults defaults{folder.file(QStringLiteral("defaults.json"))};
    QWidget window;
    window.resize(600, 560);
    AppRail rail(defaults, {}, &window);
    rail.setGeometry(0, 0, AppRail::kWidth, 560);
    auto *other = new QPushButton(QStringLiteral("Other"), &window);
    other->setGeometry(300, 20, 100, 30);
    int otherClicks = 0;
    QObject::connect(other, &QPushButton::clicked, [&] { ++otherClicks; });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    RailAccountDropdown *panel = rail.accountPanel();
    EXPECT_EQ(panel->windowType(), Qt::Tool);
    EXPECT_TRUE(panel->testAttribute(Qt::WA_ShowWithoutActivating));
    QTest::mouseClick(rail.accountButton(), Qt::LeftButton, {}, centreOf(rail.accountButton()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->isVisible(); }));
    const QImage shown = panel->grab().toImage();
    const QPoint inside = panel->cardGeometry().center() - panel->geometry().topLeft();
    EXPECT_EQ(shown.pixelColor(inside.x(), 3 + panel->cardGeometry().top() - panel->geometry().top()).alpha(), 255)
        << "the panel's surface is opaque";
    QTest::mouseClick(other, Qt::LeftButton, {}, centreOf(other));
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(otherClicks, 1) << "the press still acts on what it pressed";

    QTest::mouseClick(rail.accountButton(), Qt::LeftButton, {}, centreOf(rail.accountButton()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->isVisible(); }));
    QTest::mouseClick(rail.accountButton(), Qt::LeftButton, {}, centreOf(rail.accountButton()));
    EXPECT_FALSE(panel->isVisible()) << "the button's second click closes the panel";

    // Moving the window takes the panel along.
    QTest::mouseClick(rail.accountButton(), Qt::LeftButton, {}, centreOf(rail.accountButton()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->isVisible(); }));
    const QPoint before = panel->cardGeometry().topLeft();
    window.move(window.pos() + QPoint(30, 20));
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->cardGeometry().topLeft() != before; }));
    const QRect anchor(rail.accountButton()->mapToGlobal(QPoint(0, 0)), rail.accountButton()->size());
    EXPECT_EQ(panel->cardGeometry().left(), anchor.right() + 1 - 2);
    window.close();
    EXPECT_FALSE(panel->isVisible()) << "the window closing closes it";
}

// Opened with the pointer, the panel cannot take the keyboard by being clicked (the desktop's
// focus on click is refused); the first key gives it that right until it closes. Opened from the
// keyboard it has it from the start.
TEST(AppRailWidget, APointerOpenedAccountPanelTakesTheKeyboardOnlyByAKey)
{
    TempFolder folder;
    UserDefaults defaults{folder.file(QStringLiteral("defaults.json"))};
    QWidget window;
    window.resize(600, 560);
    AppRail rail(defaults, {}, &window);
    rail.setGeometry(0, 0, AppRail::kWidth, 560);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    RailAccountDropdown *panel = rail.accountPanel();
    const auto refusesFocus = [&] {
        return panel->windowHandle() && panel->windowHandle()->flags().testFlag(Qt::WindowDoesNotAcceptFocus)
               && panel->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus);
    };
    const auto panelHasKeyboard = [&] { return QGuiApplication::focusWindow() == panel->windowHandle(); };
    for (int round = 0; round < 2; ++round) {
        panel->open(rail.accountButton(), false);
        ASSERT_TRUE(panel->isVisible());
        // The offscreen platform activates every window it shows; the desktop leaves the window active.
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == window.windowHandle(); }, 1000));
        EXPECT_TRUE(refusesFocus()) << "round " << round;
        panel->activateWindow();  // what a click into it asks of the window system
        QTest::qWait(50);
        EXPECT_FALSE(panelHasKeyboard()) << "a click does not move the keyboard into it";
        QTest::keyClick(&window, Qt::Key_Down);
        ASSERT_TRUE(QTest::qWaitFor(panelHasKeyboard, 1000)) << "the first key does";
        EXPECT_FALSE(refusesFocus());
        EXPECT_EQ(panel->focusedRow(), QStringLiteral("gearshape")) << "and is handled there";
        panel->dismiss(true);
        // From the keyboard, then the pointer again: each opening sets it afresh.
        panel->open(rail.accountButton(), true);
        EXPECT_FALSE(refusesFocus());
        ASSERT_TRUE(QTest::qWaitFor(panelHasKeyboard, 1000));
        panel->dismiss(true);
    }
}

TEST(AppRailWidget, TheDigitHintSitsOnTheTileCornerClearOfTheArtworkAndTheTitle)
{
    const QRectF cell(0, 0, RailItemFace::kWidth, RailItemFace::kHeight);
    const QRectF tile = RailItemFace::tileRect(cell);
    const QRectF artwork(tile.center().x() - RailItemFace::kArtwork / 2.0, tile.center().y() - RailItemFace::kArtwork / 2.0,
                         RailItemFace::kArtwork, RailItemFace::kArtwork);
    const QRectF badge = RailItemFace::badgeRect(cell);
    EXPECT_TRUE(badge.intersects(tile)) << "the badge belongs to its tile";
    EXPECT_FALSE(badge.intersects(artwork));
    EXPECT_FALSE(badge.intersects(RailItemFace::titleRect(cell)));
    EXPECT_TRUE(cell.contains(badge));
}

// The digit hint's 1-point separator border is stroked inside its 13-point frame: nothing is drawn
// outside the frame, and the frame's edge carries the border over the badge's fill.
TEST(AppRailWidget, TheDigitHintsBorderLiesInsideItsFrame)
{
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        const Appearance appearance = Appearance::named(dark, false);
        const QRectF cell(0, 0, RailItemFace::kWidth, RailItemFace::kHeight);
        const QRectF badge = RailItemFace::badgeRect(cell);
        QImage image(RailItemFace::kWidth + 4, RailItemFace::kHeight + 4, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            // The frame's edges on pixel boundaries, so a pixel lies either inside or outside it.
            painter.translate(std::floor(badge.left()) - badge.left(), std::floor(badge.top()) - badge.top());
            RailItemFace::paintBadge(painter, cell, QStringLiteral("1"), appearance,
                                    SystemColors::color(SystemColor::label, appearance));
        }
        const int left = int(std::floor(badge.left())), top = int(std::floor(badge.top()));
        const int side = RailItemFace::kBadge, middle = side / 2;
        for (const QPoint outside : {QPoint(left - 1, top + middle), QPoint(left + side, top + middle), QPoint(left + middle, top - 1),
                                     QPoint(left + middle, top + side)})
            EXPECT_EQ(image.pixelColor(outside).alpha(), 0) << "drawn outside the frame at " << outside.x() << "," << outside.y();
        const QColor fillOnly = image.pixelColor(left + 2, top + 2);
        for (const QPoint edge : {QPoint(left, top + middle), QPoint(left + side - 1, top + middle), QPoint(left + middle, top),
                                  QPoint(left + middle, top + side - 1)})
            EXPECT_NE(image.pixelColor(edge).rgba(), fillOnly.rgba()) << "no border at " << edge.x() << "," << edge.y();
    }
}

// A section's digit hint is drawn in the button's contrast foreground (the secondary text
// strengthened by the contrast setting), not in the label colour, in light and dark.
TEST(AppRailWidget, TheDigitHintTakesTheContrastForeground)
{
    AppearanceRestore restore;
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        const Appearance appearance = Appearance::named(dark, false);
        AppearanceMonitor::shared().setOverride(appearance);
        RailFixture f(false);
        RailSectionButton *tasks = f.rail->button(S::tasks);
        ASSERT_TRUE(tasks);
        const auto visible = f.rail->visibleOrder();
        const auto at = std::find(visible.begin(), visible.end(), S::tasks);
        ASSERT_NE(at, visible.end());
        const QString digit = QString::number(int(at - visible.begin()) + 1);
        const QColor foreground = ContrastForeground::color(tasks, false);
        ASSERT_NE(foreground.rgba(), SystemColors::color(SystemColor::label, appearance).rgba());

        QPixmap expected = tasks->grab();  // no hints yet: the face alone
        {
            QPainter painter(&expected);
            RailItemFace::paintBadge(painter, QRectF(tasks->rect()), digit, appearance, foreground);
        }
        f.rail->hintFade().moveTo(1.0, Motion::easeOut(0), false);
        ASSERT_EQ(f.rail->hintFade().value(), 1.0);
        const QImage shown = tasks->grab().toImage(), wanted = expected.toImage();
        ASSERT_EQ(shown.size(), wanted.size());
        const qreal ratio = shown.devicePixelRatio();
        const QRect badge = QRectF(RailItemFace::badgeRect(QRectF(tasks->rect())).topLeft() * ratio,
                                   RailItemFace::badgeRect(QRectF(tasks->rect())).size() * ratio).toAlignedRect();
        int differing = 0;
        for (int y = badge.top(); y <= badge.bottom(); ++y)
            for (int x = badge.left(); x <= badge.right(); ++x)
                differing += shown.pixel(x, y) != wanted.pixel(x, y);
        EXPECT_EQ(differing, 0) << "pixels of the digit hint that are not the contrast foreground's";
    }
}

// The items a drag passes slide a slot (0.22 s), and the released item springs from where the
// pointer left it into its slot (0.25 s); with reduce motion both move at once.
TEST(AppRailWidget, DraggingAnItemReordersAndPersistsTheOrder)
{
    AppearanceRestore restore;
    forEachMotion([&](bool reduce) {
        RailFixture f(false);
        f.defaults.set(QStringLiteral("railAppOrder"), QStringLiteral("meetings,calendar,notes,tasks"));
        f.rail->loadOrder();
        RailSectionButton *tasks = f.rail->button(S::tasks);
        ASSERT_TRUE(tasks);
        const QPoint start = centreOf(tasks);
        const QPointF globalStart = tasks->mapToGlobal(QPointF(start));
        QTest::mousePress(tasks, Qt::LeftButton, {}, start);
        // Small moves first: a press becomes a drag only past a few points. (The pointer's screen
        // place is what counts: the item moves under it.)
        for (int dy = -4; dy >= -140; dy -= 8) {
            const QPointF global = globalStart + QPointF(0, dy);
            QMouseEvent move(QEvent::MouseMove, tasks->mapFromGlobal(global), global, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(tasks, &move);
        }
        EXPECT_EQ(f.rail->drag().dragging, S::tasks);
        EXPECT_EQ(f.rail->drag().target, 0);
        RailSectionButton *meetings = f.rail->button(S::meetings);
        EXPECT_EQ(tasks->y(), 2 * 68 - 140) << "the dragged item follows the pointer";
        if (reduce) {
            EXPECT_EQ(meetings->y(), 68) << "at once";
        } else {
            EXPECT_LT(meetings->y(), 68) << "it slides, it does not jump";
            EXPECT_TRUE(QTest::qWaitFor([&] { return meetings->y() == 68; }, AppRail::kSlideMs + 200)) << meetings->y();
        }
        const int before = tasks->y();
        QTest::mouseRelease(tasks, Qt::LeftButton, {}, QPoint(start.x(), start.y() - 140));
        EXPECT_TRUE(f.selected.empty()) << "a drag is not a click";
        EXPECT_EQ(f.defaults.string(QStringLiteral("railAppOrder")), QStringLiteral("tasks,calendar,meetings,notes"));
        ASSERT_EQ(f.saved.size(), 1u);
        EXPECT_EQ(f.saved.front(), QStringList({"tasks", "calendar", "meetings", "notes"}));
        if (reduce)
            EXPECT_EQ(tasks->y(), 0);
        else
            EXPECT_EQ(tasks->y(), before) << "no jump on release";
        QTest::qWait(AppRail::kSettleMs + 100);
        EXPECT_FALSE(f.rail->drag().dragging) << "settled";
        EXPECT_EQ(tasks->y(), 0);
        EXPECT_EQ(meetings->y(), 68);
    });
}

// The dragged item lifts over 0.12 seconds (at once with reduce motion), and is flat again once settled.
TEST(AppRailWidget, TheDraggedItemLiftsAsTheDragBegins)
{
    AppearanceRestore restore;
    forEachMotion([&](bool reduce) {
        RailFixture f;
        f.rail->dragChanged(S::notes, 20);
        EXPECT_EQ(f.rail->lift().target(), 1.0);
        if (reduce) {
            EXPECT_EQ(f.rail->lift().value(), 1.0);
        } else {
            EXPECT_LT(f.rail->lift().value(), 1.0) << "it eases in, it does not jump";
            EXPECT_EQ(f.rail->lift().animation().duration(), AppRail::kLiftMs);
            EXPECT_TRUE(QTest::qWaitFor([&] { return f.rail->lift().value() == 1.0; }, AppRail::kLiftMs + 300));
        }
        f.rail->dragEnded(S::notes);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !f.rail->drag().dragging; }, AppRail::kSettleMs + 300));
        EXPECT_EQ(f.rail->lift().value(), 0.0);
    });
}

// An item whose section goes away while it is dragged (the calendar switched off) ends its drag:
// the other items can still be dragged.
TEST(AppRailWidget, ADragOfASectionSwitchedOffEndsAndOthersStillMove)
{
    RailFixture f(true);
    f.rail->dragChanged(S::calendar, -70);
    ASSERT_EQ(f.rail->drag().dragging, S::calendar);
    f.rail->setCalendarAppEnabled(false);
    EXPECT_FALSE(f.rail->drag().dragging);
    EXPECT_FALSE(f.rail->drag().target);
    f.rail->dragChanged(S::tasks, -RailDrag::kSlot);
    EXPECT_EQ(f.rail->drag().dragging, S::tasks);
    EXPECT_EQ(f.rail->drag().target, 1);
    f.rail->dragEnded(S::tasks);
    EXPECT_EQ(f.rail->visibleOrder(), (std::vector<AppSection>{S::meetings, S::tasks, S::notes}));
    ASSERT_EQ(f.saved.size(), 1u);
    EXPECT_EQ(f.saved.front(), QStringList({"meetings", "tasks", "notes", "calendar"}));
}

// A screen reader hears the named list of section items in the order the rail shows them, also
// after the account's order arrives or a drag moved one.
TEST(AppRailWidget, AScreenReaderListsTheItemsInTheShownOrder)
{
    RailFixture f;
    QWidget *items = f.rail->findChild<QWidget *>(QStringLiteral("ostrel.rail.items"));
    ASSERT_TRUE(items);
    const auto listed = [&] {
        QStringList names;
        QAccessibleInterface *list = QAccessible::queryAccessibleInterface(items);
        for (int i = 0; list && i < list->childCount(); ++i)
            if (QAccessibleInterface *child = list->child(i); child && child->role() == QAccessible::PageTab)
                names << child->text(QAccessible::Name);
        return names;
    };
    // The list itself is announced by a name as well as its role.
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(items);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->role(), QAccessible::PageTabList);
    EXPECT_EQ(list->text(QAccessible::Name), QStringLiteral("Apps"));
    EXPECT_EQ(listed(), QStringList({"Meetings", "Notes", "Tasks", "Calendar"}));
    f.defaults.set(QStringLiteral("railAppOrder"), QStringLiteral("tasks,calendar,notes,meetings"));
    f.rail->loadOrder();
    EXPECT_EQ(listed(), QStringList({"Tasks", "Calendar", "Notes", "Meetings"}));
}

TEST(AppRailWidget, APressBecomesADragOnlyPastFivePointsAcrossPlusDown)
{
    struct Case {
        int dx;
        int dy;
        bool drags;
    };
    // 4 across and 2 down is 6 in all: a drag although it is under 5 points as the crow flies.
    for (const Case c : {Case{3, 2, false}, Case{0, 5, false}, Case{4, 2, true}, Case{-3, -3, true}}) {
        RailFixture f;
        RailSectionButton *notes = f.rail->button(S::notes);
        const QPoint start = centreOf(notes);
        const QPoint end(start.x() + c.dx, start.y() + c.dy);
        QTest::mousePress(notes, Qt::LeftButton, {}, start);
        QMouseEvent move(QEvent::MouseMove, QPointF(end), notes->mapToGlobal(QPointF(end)), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(notes, &move);
        QTest::mouseRelease(notes, Qt::LeftButton, {}, end);
        const QString where = QStringLiteral("%1,%2").arg(c.dx).arg(c.dy);
        EXPECT_EQ(f.selected.empty(), c.drags) << where.toStdString();
        EXPECT_EQ(f.saved.size(), c.drags ? 1u : 0u) << where.toStdString() << ": a drag's end persists the order";
    }
}

TEST(AppRailWidget, ASectionItemIsAReorderTargetNotAButton)
{
    RailFixture f;
    RailSectionButton *notes = f.rail->button(S::notes);
    const RailItemLook rest = RailItemFace::look(RailItemInput{}, Appearance{});
    // Pressed, the face dims to 0.75 (a button's 0.65 is for the utility items).
    QTest::mousePress(notes, Qt::LeftButton, {}, QPoint(1, centreOf(notes).y()));
    EXPECT_DOUBLE_EQ(notes->shownLook(rest).opacity, RailSectionButton::kPressedOpacity);
    EXPECT_DOUBLE_EQ(RailSectionButton::kPressedOpacity, 0.75);
    // Let go 3 points past the leading edge: no drag, so it is a click all the same.
    const QPoint outside(-2, centreOf(notes).y());
    QMouseEvent move(QEvent::MouseMove, QPointF(outside), notes->mapToGlobal(QPointF(outside)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(notes, &move);
    QTest::mouseRelease(notes, Qt::LeftButton, {}, outside);
    EXPECT_EQ(f.selected, std::vector<AppSection>{S::notes});
    EXPECT_TRUE(f.saved.empty());
    EXPECT_DOUBLE_EQ(notes->shownLook(rest).opacity, 1.0);
    notes->setEnabled(false);
    RailItemInput disabled;
    disabled.enabled = false;
    EXPECT_DOUBLE_EQ(notes->shownLook(RailItemFace::look(disabled, Appearance{})).opacity, 0.45);
}

TEST(AppRailWidget, EmptyPartsOfTheRailDragTheWindowAndItsItemsDoNot)
{
    RailFixture f;
    int drags = 0;
    f.rail->dragRegion()->onDrag = [&](QWidget *window) {
        EXPECT_EQ(window, f.rail->window());
        ++drags;
    };
    EXPECT_EQ(f.rail->dragRegion()->geometry(), f.rail->rect()) << "the region lies behind the whole rail";
    // The gap above the status items and the brand tile, each pressed on what lies there.
    for (const QPoint at : {QPoint(AppRail::kWidth / 2, 450), QPoint(AppRail::kWidth / 2, 20)}) {
        QWidget *under = f.rail->childAt(at);
        ASSERT_TRUE(under);
        QTest::mousePress(under, Qt::LeftButton, {}, under->mapFrom(f.rail.get(), at));
        QTest::mouseRelease(under, Qt::LeftButton, {}, under->mapFrom(f.rail.get(), at));
    }
    EXPECT_EQ(drags, 2);
    QTest::mouseClick(f.rail->button(S::notes), Qt::LeftButton, {}, centreOf(f.rail->button(S::notes)));
    EXPECT_EQ(drags, 2) << "a click on an item selects it and drags nothing";
    EXPECT_EQ(f.selected, (std::vector<AppSection>{S::notes}));
}

TEST(AppRailWidget, TheAccountsOrderReplacesTheCachedOneUnlessItHasNone)
{
    for (const bool serviceHasOrder : {true, false}) {
        TempFolder folder;
        UserDefaults defaults(folder.file(QStringLiteral("d.json")));
        defaults.set(QStringLiteral("railAppOrder"), QStringLiteral("tasks,nonsense,meetings,tasks"));
        AppRail::Remote remote;
        remote.fetch = [serviceHasOrder](auto done) {
            done(true, serviceHasOrder ? std::optional<QStringList>({"notes", "calendar"}) : std::nullopt);
        };
        AppRail rail(defaults, remote);
        QStringList reported;
        QObject::connect(&rail, &AppRail::orderLoaded, [&](const QStringList &o) { reported = o; });
        rail.loadOrder();
        if (serviceHasOrder) {
            EXPECT_EQ(reported, QStringList({"notes", "calendar", "meetings", "tasks"}));
            EXPECT_EQ(defaults.string(QStringLiteral("railAppOrder")), QStringLiteral("notes,calendar,meetings,tasks"));
        } else {
            EXPECT_EQ(reported, QStringList({"tasks", "meetings", "notes", "calendar"}));
            EXPECT_EQ(defaults.string(QStringLiteral("railAppOrder")), QStringLiteral("tasks,nonsense,meetings,tasks"))
                << "not rewritten";
        }
    }
}

// The load belongs to the rail's time on screen: an answer arriving after it left is dropped, and
// coming back on screen asks the account again.
TEST(AppRailWidget, TheOrderIsAskedAgainEachTimeTheRailComesOnScreen)
{
    TempFolder folder;
    UserDefaults defaults(folder.file(QStringLiteral("d.json")));
    defaults.set(QStringLiteral("railAppOrder"), QStringLiteral("meetings,notes,tasks,calendar"));
    std::vector<std::function<void(bool, std::optional<QStringList>)>> answers;
    AppRail::Remote remote;
    remote.fetch = [&answers](auto done) { answers.push_back(std::move(done)); };
    AppRail rail(defaults, remote);
    rail.setCalendarAppEnabled(true);
    std::vector<QStringList> reported;
    QObject::connect(&rail, &AppRail::orderLoaded, [&](const QStringList &o) { reported.push_back(o); });
    rail.show();
    rail.loadOrder();
    ASSERT_EQ(answers.size(), 1u);
    rail.hide();
    answers[0](true, QStringList({"calendar", "notes", "meetings", "tasks"}));
    EXPECT_TRUE(reported.empty()) << "the rail had left the screen";
    EXPECT_EQ(defaults.string(QStringLiteral("railAppOrder")), QStringLiteral("meetings,notes,tasks,calendar"));

    rail.show();
    ASSERT_EQ(answers.size(), 2u) << "back on screen, the account is asked again";
    answers[1](true, QStringList({"tasks", "notes", "meetings", "calendar"}));
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported.front(), QStringList({"tasks", "notes", "meetings", "calendar"}));
    rail.show();
    EXPECT_EQ(answers.size(), 2u) << "a show of a rail already on screen asks nothing";
}

// The account's order arriving late never undoes a drag the person made, or is making, meanwhile.
TEST(AppRailWidget, AnOrderArrivingAfterADragLeavesTheDraggedOrder)
{
    for (const bool answerMidDrag : {false, true}) {
        SCOPED_TRACE(answerMidDrag ? "answer while dragging" : "answer after the release");
        TempFolder folder;
        UserDefaults defaults(folder.file(QStringLiteral("d.json")));
        defaults.set(QStringLiteral("railAppOrder"), QStringLiteral("meetings,notes,tasks,calendar"));
        std::function<void(bool, std::optional<QStringList>)> answer;
        std::vector<QStringList> saved;
        AppRail::Remote remote;
        remote.fetch = [&answer](auto done) { answer = std::move(done); };
        remote.save = [&saved](const QStringList &order) { saved.push_back(order); };
        AppRail rail(defaults, remote);
        rail.setCalendarAppEnabled(true);
        QStringList reported;
        QObject::connect(&rail, &AppRail::orderLoaded, [&](const QStringList &o) { reported = o; });
        rail.loadOrder();
        ASSERT_TRUE(answer);
        const auto serviceOrder = std::optional<QStringList>({"calendar", "notes", "meetings", "tasks"});
        // Tasks, the third item, goes to the top.
        rail.dragChanged(S::tasks, -2 * RailDrag::kSlot);
        if (answerMidDrag)
            answer(true, serviceOrder);
        rail.dragEnded(S::tasks);
        if (!answerMidDrag)
            answer(true, serviceOrder);
        const QStringList dragged{"tasks", "meetings", "notes", "calendar"};
        // Reported as it stood when the answer came: before the release, the order the drag began in.
        EXPECT_EQ(reported, answerMidDrag ? QStringList({"meetings", "notes", "tasks", "calendar"}) : dragged);
        EXPECT_EQ(rail.visibleOrder(), (std::vector<AppSection>{S::tasks, S::meetings, S::notes, S::calendar}));
        EXPECT_EQ(defaults.string(QStringLiteral("railAppOrder")), dragged.join(QLatin1Char(',')));
        ASSERT_EQ(saved.size(), 1u);
        EXPECT_EQ(saved.front(), dragged) << "the account is told the dragged order";
    }
}

TEST(AppRailWidget, CtrlHeldAloneShowsTheDigitsAfterAQuarterSecond)
{
    RailFixture f(false);
    // Activation re-reads the held keys (none here): let it pass before pressing any.
    f.rail->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.rail.get()));
    QTest::qWait(50);
    KeyFeed key(*f.rail);
    key(QEvent::KeyPress, Qt::Key_Control, Qt::NoModifier);
    QTest::qWait(100);
    EXPECT_FALSE(f.rail->showShortcutHints());
    QTest::qWait(250);
    EXPECT_TRUE(f.rail->showShortcutHints());
    key(QEvent::KeyPress, Qt::Key_2, Qt::ControlModifier);
    EXPECT_TRUE(f.rail->showShortcutHints()) << "Ctrl with a digit keeps them";
    key(QEvent::KeyPress, Qt::Key_K, Qt::ControlModifier);
    EXPECT_FALSE(f.rail->showShortcutHints()) << "Ctrl used for another shortcut";
    QTest::qWait(350);
    EXPECT_FALSE(f.rail->showShortcutHints()) << "not back while Ctrl stays down";
    key(QEvent::KeyRelease, Qt::Key_Control, Qt::ControlModifier);
    key(QEvent::KeyPress, Qt::Key_Control, Qt::NoModifier);
    QTest::qWait(350);
    EXPECT_TRUE(f.rail->showShortcutHints()) << "released and pressed again";
    key(QEvent::KeyRelease, Qt::Key_Control, Qt::ControlModifier);
    EXPECT_FALSE(f.rail->showShortcutHints());

    // Caps Lock is no shortcut: pressed while the reveal waits, it starts the quarter second again.
    key(QEvent::KeyPress, Qt::Key_Control, Qt::NoModifier);
    QTest::qWait(150);
    key(QEvent::KeyPress, Qt::Key_CapsLock, Qt::ControlModifier);
    key(QEvent::KeyRelease, Qt::Key_CapsLock, Qt::ControlModifier);
    QTest::qWait(150);
    EXPECT_FALSE(f.rail->showShortcutHints()) << "the wait began again at Caps Lock";
    QTest::qWait(250);
    EXPECT_TRUE(f.rail->showShortcutHints()) << "Ctrl with Caps Lock counts as Ctrl alone";
    key(QEvent::KeyRelease, Qt::Key_Control, Qt::ControlModifier);
}

// A Ctrl shortcut of the window (quick open's Ctrl+K) takes its key before any press is
// delivered: the badges still go, and stay away until Ctrl is released.
TEST(AppRailWidget, ACtrlShortcutTheWindowTakesHidesTheDigits)
{
    RailFixture f(false);
    int fired = 0;
    auto *quickOpen = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_K), f.rail.get());
    QObject::connect(quickOpen, &QShortcut::activated, [&] { ++fired; });
    f.rail->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.rail.get()));
    QTest::qWait(50);
    KeyFeed key(*f.rail);
    key(QEvent::KeyPress, Qt::Key_Control, Qt::NoModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.rail->showShortcutHints(); }, 1000));
    EXPECT_TRUE(qt_sendShortcutOverrideEvent(f.rail.get(), 0, Qt::Key_K, Qt::ControlModifier, QStringLiteral("k")));
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(f.rail->showShortcutHints());
    QTest::qWait(350);
    EXPECT_FALSE(f.rail->showShortcutHints()) << "not back while Ctrl stays down";
    key(QEvent::KeyRelease, Qt::Key_Control, Qt::ControlModifier);
}

// With an accessibility listener, Qt's bridge holds each key and re-posts a copy later, built
// from the flags the event reports (so a modifier key's copy carries them flipped): copies that
// arrive after the real release must not bring the digits back.
TEST(AppRailWidget, LateRepostedCopiesOfCtrlDoNotShowTheDigits)
{
    for (const bool pressCopyOnly : {true, false}) {
        SCOPED_TRACE(pressCopyOnly ? "only the press's copy" : "both copies");
        RailFixture f(false);
        f.rail->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(f.rail.get()));
        QTest::qWait(50);
        KeyFeed feed(*f.rail);
        std::vector<std::unique_ptr<QKeyEvent>> copies;
        const auto key = [&](QEvent::Type type, int code, Qt::KeyboardModifiers before) {
            feed(type, code, before);
            // The copy as the bridge makes it from the event its filter saw.
            const QKeyEvent seen(type, code, before);
            copies.push_back(std::make_unique<QKeyEvent>(seen.type(), seen.key(), seen.modifiers(), seen.nativeScanCode(),
                                                         seen.nativeVirtualKey(), seen.nativeModifiers(), seen.text(),
                                                         seen.isAutoRepeat(), seen.count()));
        };
        key(QEvent::KeyPress, Qt::Key_Control, Qt::NoModifier);
        QTest::qWait(50);
        key(QEvent::KeyRelease, Qt::Key_Control, Qt::ControlModifier);
        EXPECT_FALSE(f.rail->showShortcutHints());
        QCoreApplication::postEvent(f.rail.get(), copies[0].release());
        if (!pressCopyOnly)
            QCoreApplication::postEvent(f.rail.get(), copies[1].release());
        QTest::qWait(RailHints::kRevealDelayMs + 150);
        EXPECT_FALSE(f.rail->showShortcutHints()) << "Ctrl is no longer held";
    }
}

// The digits fade in over 0.12 seconds and out over 0.1, drawn at the fade's opacity; with
// reduce motion they come and go at once.
TEST(AppRailWidget, TheHintBadgesFadeInAndOut)
{
    AppearanceRestore restore;
    forEachMotion([&](bool reduce) {
        RailFixture f(false);
        f.rail->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(f.rail.get()));
        QTest::qWait(50);
        KeyFeed key(*f.rail);
        MotionProgress &fade = f.rail->hintFade();
        EXPECT_EQ(fade.value(), 0.0);
        key(QEvent::KeyPress, Qt::Key_Control, Qt::NoModifier);
        ASSERT_TRUE(QTest::qWaitFor([&] { return f.rail->showShortcutHints(); }, 1000));
        if (reduce) {
            EXPECT_FALSE(fade.isRunning());
            EXPECT_EQ(fade.value(), 1.0);
        } else {
            ASSERT_TRUE(fade.isRunning());
            EXPECT_EQ(fade.animation().duration(), AppRail::kHintRevealMs);
            EXPECT_EQ(fade.animation().easingCurve(), Motion::easeOut());
            ASSERT_TRUE(QTest::qWaitFor([&] { return !fade.isRunning(); }, 1000));
            EXPECT_EQ(fade.value(), 1.0);
        }
        key(QEvent::KeyRelease, Qt::Key_Control, Qt::ControlModifier);
        EXPECT_FALSE(f.rail->showShortcutHints());
        if (reduce) {
            EXPECT_EQ(fade.value(), 0.0);
        } else {
            ASSERT_TRUE(fade.isRunning()) << "the badges fade out rather than vanish";
            EXPECT_EQ(fade.animation().duration(), AppRail::kHintHideMs);
            EXPECT_GT(fade.value(), 0.0);
        }
    });
    EXPECT_EQ(AppRail::kHintRevealMs, 120);
    EXPECT_EQ(AppRail::kHintHideMs, 100);
}


// Hovering an item eases its face into the highlight over 0.14 seconds from the look on screen,
// and a hidden rail is left at the end; with reduce motion the face changes at once and never
// grows. A clear tile grows into the tint's own colour, not through black.
TEST(AppRailWidget, AHoveredItemEasesIntoItsHighlightUnlessMotionIsReduced)
{
    AppearanceRestore restore;
    forEachMotion([&](bool reduce) {
        RailFixture f;
        RailSectionButton *item = f.rail->button(S::notes);
        RailItemMotion &motion = item->motion();
        item->grab();
        EXPECT_FALSE(motion.progress().isRunning()) << "the first look is drawn as it is";

        f.rail->setHovered(S::notes, true);
        item->grab();
        if (reduce) {
            EXPECT_FALSE(motion.progress().isRunning());
            EXPECT_EQ(motion.shown().scale, 1.0);
            EXPECT_NEAR(motion.shown().tileFill.alphaF(), 0.08, 0.005);
            return;
        }
        ASSERT_TRUE(motion.progress().isRunning());
        EXPECT_EQ(motion.progress().animation().duration(), RailItemMotion::kMilliseconds);
        EXPECT_EQ(RailItemMotion::kMilliseconds, 140);
        EXPECT_EQ(motion.progress().animation().easingCurve(), Motion::easeOut());
        EXPECT_EQ(motion.shown().scale, 1.0) << "it starts from the look at rest";
        EXPECT_EQ(motion.shown().tileFill.alpha(), 0);
        motion.progress().finish();
        item->grab();
        EXPECT_EQ(motion.shown().scale, 1.03);
        EXPECT_NEAR(motion.shown().tileFill.alphaF(), 0.08, 0.005);

        // Away again, and the rail hidden half-way: the face is left at rest, nothing runs on.
        f.rail->setHovered(S::notes, false);
        item->grab();
        ASSERT_TRUE(motion.progress().isRunning());
        f.rail->hide();
        EXPECT_FALSE(motion.progress().isRunning());
        EXPECT_EQ(motion.progress().value(), 1.0);
    });

    RailItemLook rest;
    rest.tileFill = Qt::transparent;
    RailItemLook lit = rest;
    lit.tileFill = QColor::fromRgbF(0.2f, 0.4f, 0.9f, 0.08f);
    lit.scale = 1.03;
    const RailItemLook half = RailItemFace::mix(rest, lit, 0.5);
    EXPECT_NEAR(half.tileFill.alphaF(), 0.04, 0.005);
    EXPECT_NEAR(half.tileFill.blueF(), 0.9, 0.01);
    EXPECT_NEAR(half.scale, 1.015, 1e-9);
}

// The rail stands on the rail surface: with the picture off, the window's diagonal gradient,
// in light and dark, wherever its items leave it bare.
TEST(AppRailWidget, TheRailShowsTheRailSurface)
{
    AppearanceRestore restore;
    const bool frosted = FrostedSettings::shared().selection().enabled;
    FrostedSettings::shared().setEnabled(false);
    TempFolder folder;
    UserDefaults defaults{folder.file(QStringLiteral("defaults.json"))};
    for (const Appearance &appearance : {Appearance::light(), Appearance::darkAppearance()}) {
        SCOPED_TRACE(appearance.dark ? "dark" : "light");
        AppearanceMonitor::shared().setOverride(appearance);
        qApp->setPalette(DesignSystem::palette(appearance));
        QWidget window;
        window.resize(600, 560);
        AppRail rail(defaults, {}, &window);
        rail.setGeometry(0, 0, AppRail::kWidth, 560);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        ASSERT_TRUE(AppSurface::of(&rail));
        EXPECT_EQ(AppSurface::of(&rail)->role(), AppSurfaceRole::rail);
        EXPECT_EQ(test::offRegionSurface(window, rail, AppSurfaceRole::rail, {QPoint(1, 1), QPoint(1, 280), QPoint(1, 558), QPoint(AppRail::kWidth - 2, 2)},
                                         std::nullopt, AppSurface::of(&rail)->identity()),
                  QString());
    }
    FrostedSettings::shared().setEnabled(frosted);
}

} // namespace ostrel::test
