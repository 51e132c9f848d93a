// Return in the first-run setup's window, with the program's own key handling installed: the
// focused control's Return is its own; elsewhere Return moves the step on.

#include "Ostrel/Design/AppFocusAppearance.h"
#include "Ostrel/Design/SettingsControls.h"
#include "Ostrel/SignIn/OnboardingFlow.h"
#include "Ostrel/SignIn/OnboardingFlowView.h"
#include "Ostrel/SignIn/OnboardingStore.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "tests/support/TempFolder.h"

#include <QtCore/QPointer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace ostrel::app {
namespace {

struct SetupBed {
    test::TempFolder temp;
    UserDefaults defaults{temp.file(QStringLiteral("d.json"))};
    OnboardingStore store{defaults, [] { return std::optional<QString>(QStringLiteral("https://s|u1")); }};
    int finished = 0;
    std::unique_ptr<OnboardingFlow> flow;
    std::map<QString, int> ran;   // each control's own action, by its name

    SetupBed()
    {
        store.beginIfNeeded();
        flow = std::make_unique<OnboardingFlow>(store, QStringLiteral("https://s|u1"), OnboardingFlow::kCalendar, false,
                                                [this] { ++finished; });
    }

    // A calendar step holding one control of each kind that may take Return.
    QWidget *controls()
    {
        auto *page = new QWidget;
        auto *column = new QVBoxLayout(page);
        const auto count = [this](const QString &name) { return [this, name] { ++ran[name]; }; };
        auto *after = new SettingsButton(QStringLiteral("Add link"), false, 0, page);
        after->setObjectName(QStringLiteral("button"));
        QObject::connect(after, &QPushButton::clicked, page, count(QStringLiteral("button")));
        auto *accepting = new QLineEdit(page);
        accepting->setObjectName(QStringLiteral("accepting"));
        // As a link editor does: its answer closes the field and the keyboard moves on.
        QObject::connect(accepting, &QLineEdit::returnPressed, page, [this, after] {
            ++ran[QStringLiteral("accepting")];
            after->setFocus(Qt::OtherFocusReason);
        });
        auto *plain = new QLineEdit(page);
        plain->setObjectName(QStringLiteral("plain"));
        auto *list = new QListWidget(page);
        list->setObjectName(QStringLiteral("list"));
        list->addItems({QStringLiteral("Work"), QStringLiteral("Home")});
        list->setCurrentRow(0);
        QObject::connect(list, &QListWidget::activated, page, count(QStringLiteral("list")));
        auto *toggle = new SettingsSwitch(false, page);
        toggle->setObjectName(QStringLiteral("switch"));
        toggle->setFocusPolicy(Qt::StrongFocus);
        QObject::connect(toggle, &SettingsSwitch::toggled, page, count(QStringLiteral("switch")));
        auto *check = new QCheckBox(QStringLiteral("Include shared"), page);
        check->setObjectName(QStringLiteral("check"));
        QObject::connect(check, &QCheckBox::toggled, page, count(QStringLiteral("check")));
        for (QWidget *w : std::initializer_list<QWidget *>{accepting, plain, list, toggle, check, after})
            column->addWidget(w);
        return page;
    }
};

TEST(SetupReturnKey, AFocusedControlTakesReturnAndElsewhereTheStepMovesOn)
{
    AppFocusAppearance::install();
    SetupBed bed;
    OnboardingFlowView::Steps steps;
    steps.calendarAccounts = [&bed] { return bed.controls(); };
    steps.accountDisplayName = [] { return QString(); };
    steps.accountEmail = [] { return QStringLiteral("a@b.c"); };
    // Inside a window, as the program shows it.
    QWidget window;
    auto *frame = new QVBoxLayout(&window);
    auto &view = *new OnboardingFlowView(*bed.flow, steps, &window);
    frame->addWidget(&view);
    window.resize(900, 800);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    struct Case {
        const char *control;
        bool typed;       // text typed first, which must stay
        bool ownAction;   // the control answers Return itself; the step stays
    };
    // Each key once to the control and once as the window system hands it over, to the window.
    for (const bool throughWindow : {false, true})
    for (const Case &c : {Case{"accepting", true, true}, Case{"list", false, true}, Case{"switch", false, true},
                          Case{"check", false, true}, Case{"button", false, true}, Case{"plain", true, false},
                          Case{"onboarding.continue", false, false}}) {
        SCOPED_TRACE(std::string(c.control) + (throughWindow ? " (to the window)" : ""));
        bed.flow->goTo(OnboardingFlow::kCalendar);
        QTest::qWait(0);
        bed.ran.clear();
        // Gone with its page when the step moves on.
        QPointer<QWidget> control;
        for (QWidget *w : view.findChildren<QWidget *>(QString::fromLatin1(c.control)))
            if (w->isVisible())
                control = w;
        ASSERT_TRUE(control);
        control->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(control->hasFocus());
        if (c.typed)
            QTest::keyClicks(control, QStringLiteral("Team calendar"));
        if (throughWindow)
            QTest::keyClick(window.windowHandle(), Qt::Key_Return);
        else
            QTest::keyClick(control, Qt::Key_Return);
        QTest::qWait(0);
        if (c.ownAction) {
            EXPECT_EQ(bed.flow->step(), OnboardingFlow::kCalendar) << "the window's Return ran instead of the control's";
            EXPECT_EQ(bed.ran[QString::fromLatin1(c.control)], 1) << "the control's own action ran " << bed.ran[QString::fromLatin1(c.control)] << " times";
            if (c.typed && control)
                EXPECT_EQ(static_cast<QLineEdit *>(control.data())->text(), QStringLiteral("Team calendar"));
        } else {
            EXPECT_EQ(bed.flow->step(), OnboardingFlow::kPermissions);
        }
    }

    // The keyboard on no control of the window: Return still moves on, and finishes at the welcome.
    bed.flow->goTo(OnboardingFlow::kPlan);
    QTest::qWait(0);
    if (QWidget *focused = QApplication::focusWidget())
        focused->clearFocus();
    ASSERT_FALSE(QApplication::focusWidget());
    QTest::keyClick(&window, Qt::Key_Return);
    QTest::qWait(0);
    EXPECT_EQ(bed.flow->step(), OnboardingFlow::kWelcome);
    QTest::keyClick(&window, Qt::Key_Return);
    EXPECT_EQ(bed.finished, 1);
}

} // namespace
} // namespace ostrel::app
