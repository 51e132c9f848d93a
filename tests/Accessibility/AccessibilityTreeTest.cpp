// What a screen reader is given on every page and popup: the program's real window (offscreen) in
// a child of this test program, signed in to a seeded account on the stand-in; each page opened in
// turn and its accessibility tree walked. A page passes when no interactive object is unnamed, no
// control is a filler, every enabled control takes focus, no scroll area has a Tab stop of its own
// and nothing reports focus it does not have. Each page's counts are printed for the record.

#include "tests/Accessibility/PageVisits.h"

#include "Ostrel/App/MainWindow.h"
#include "tests/e2e/notes/ProgramLife.h"
#include "tests/support/StandInAccount.h"
#include "tests/support/StandInService.h"
#include "tests/support/TempFolder.h"
#include "tests/support/accessibility/AccessibilityWalk.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <string>

namespace ostrel::test {
namespace {

// Layout requests delivered anywhere in the program, by the class of the widget that got them.
class LayoutRequests : public QObject {
public:
    std::map<std::string, int> byClass;
    int total = 0;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::LayoutRequest) {
            ++total;
            ++byClass[watched->metaObject()->className() + std::string(" ") + watched->objectName().toStdString()];
        }
        return false;
    }
};

// A page left alone does not ask for a layout pass after pass: one that does keeps a core busy.
// (A page still filling in asks in bursts; only an unbroken run counts.)
void expectPageSettles()
{
    LayoutRequests requests;
    QCoreApplication::instance()->installEventFilter(&requests);
    int unbroken = 0;
    int longest = 0;
    for (int pass = 0; pass < 60; ++pass) {
        const int before = requests.total;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        unbroken = requests.total > before ? unbroken + 1 : 0;
        longest = std::max(longest, unbroken);
    }
    QCoreApplication::instance()->removeEventFilter(&requests);
    std::string who;
    for (const auto &[name, count] : requests.byClass)
        who += "  " + name + ": " + std::to_string(count) + "\n";
    EXPECT_LT(longest, 30) << "layout requests in " << longest << " passes running, while the page sat still:\n" << who;
}

std::vector<PageVisit> allPageVisits()
{
    std::vector<PageVisit> visits = shellPageVisits();
    for (PageVisit &visit : calendarPageVisits())
        visits.push_back(std::move(visit));
    return visits;
}

TEST(AccessibilityLife, Pages)
{
    if (lifeValue("OSTREL_A11Y_EMAIL").isEmpty())
        GTEST_SKIP() << "started by AccessibilityTree only";
    ProgramLife life;
    ASSERT_NO_FATAL_FAILURE(life.start(lifeValue("OSTREL_A11Y_EMAIL"), lifeValue("OSTREL_A11Y_PASSWORD"), QSize(1300, 860)));
    life.window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(life.window()));
    PageVisitContext context{&life, life.window()};
    const QString only = lifeValue("OSTREL_A11Y_PAGE");
    for (const PageVisit &visit : allPageVisits()) {
        if (!only.isEmpty() && !visit.name.startsWith(only))
            continue;
        SCOPED_TRACE(visit.name.toStdString());
        QWidget *root = nullptr;
        visit.open(context, root);
        // OSTREL_A11Y_PAGE keeps the pages whose names start with it; OSTREL_A11Y_SHOTS names a folder for a picture of each page as it was walked.
        if (const QString shots = lifeValue("OSTREL_A11Y_SHOTS"); !shots.isEmpty())
            life.window()->grab().save(shots + QLatin1Char('/') + QString(visit.name).replace(QLatin1Char(' '), QLatin1Char('-')).remove(QLatin1Char(':'))
                                       + QStringLiteral(".png"));
        if (!root) {
            ADD_FAILURE() << "the page did not open";
            continue;
        }
        const AccessibleWalk walk = walkAccessibility(visit.name, root);
        std::cout << "a11y-counts: " << walk.counts().toStdString() << std::endl;
        if (!lifeValue("OSTREL_A11Y_OUTLINE").isEmpty())
            std::cout << accessibleOutline(root).toStdString() << std::endl;
        EXPECT_TRUE(walk.clean()) << walk.describe().toStdString();
        expectPageSettles();
        if (visit.close)
            visit.close(context);
    }
}

TEST(AccessibilityTree, EveryPageReads)
{
    TempFolder home{false};
    makeLifeHome(home);
    StandInService service(home.file(QStringLiteral("service")));
    ASSERT_TRUE(service.isRunning());
    const StandInAccount account = StandInAccount::signUp(service, QStringLiteral("reader@example.com"), QStringLiteral("reader password 1"));
    ASSERT_FALSE(account.accessToken.isEmpty());
    // A small account with some of everything: lists, tasks, categories, notes, meetings, sessions, events.
    const QJsonObject counts{{QStringLiteral("owner"), account.userID},   {QStringLiteral("task_lists"), 3},
                             {QStringLiteral("tasks"), 24},               {QStringLiteral("note_categories"), 4},
                             {QStringLiteral("notes"), 12},               {QStringLiteral("meetings"), 6},
                             {QStringLiteral("work_sessions"), 6},        {QStringLiteral("events"), 12}};
    const ControlReply seeded = service.request("POST", QStringLiteral("/__test__/seed/account"), QJsonDocument(counts).toJson());
    ASSERT_EQ(seeded.status, 200) << seeded.body.toStdString();
    ASSERT_NO_FATAL_FAILURE(addImportToHistory(service.baseUrl().toString(), account.accessToken));

    QProcessEnvironment env = lifeEnvironment(home, service.baseUrl().toString());
    env.insert(QStringLiteral("OSTREL_A11Y_EMAIL"), account.email);
    env.insert(QStringLiteral("OSTREL_A11Y_PASSWORD"), account.password);
    for (const char *passed : {"OSTREL_A11Y_PAGE", "OSTREL_A11Y_OUTLINE", "OSTREL_A11Y_SHOTS"})
        if (qEnvironmentVariableIsSet(passed))
            env.insert(QString::fromLatin1(passed), qEnvironmentVariable(passed));
    const QString out = runLife(env, QStringLiteral("AccessibilityLife.Pages"), QStringLiteral("pages"));
    // The outline asked for is shown whole.
    const bool outline = qEnvironmentVariableIsSet("OSTREL_A11Y_OUTLINE");
    for (const QString &line : out.split(QLatin1Char('\n')))
        if (outline || line.startsWith(QLatin1String("a11y-counts: ")))
            std::cout << line.toStdString() << std::endl;
}

} // namespace
} // namespace ostrel::test
