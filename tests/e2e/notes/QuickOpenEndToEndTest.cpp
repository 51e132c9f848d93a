// The top bar's quick open across restarts: typed into with real keys, local hits at once and a
// note that only the service's search finds under its own header; the arrows and Return open it,
// the next start offers it first among the recents, and with the stand-in stopped the local hits
// still show beside the unavailable search. The account holds 5,000 notes, 5,000 tasks and 2,000
// meetings; another account signed in on the same computer sees none of its recents or notes.

#include "Ostrel/App/MainWindow.h"
#include "Ostrel/App/OstrelApp.h"
#include "Ostrel/QuickOpen/QuickOpenPaletteView.h"
#include "Ostrel/App/WindowContent.h"
#include "OstrelKit/Auth/AuthClient.h"
#include "OstrelKit/Base/Coro.h"

#include "tests/e2e/notes/ProgramLife.h"
#include "tests/support/EventLoopWait.h"
#include "tests/support/StandInAccount.h"
#include "tests/support/StandInService.h"
#include "tests/support/TempFolder.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonArray>
#include <QtTest/QTest>
#include <QtWidgets/QLineEdit>
#include <gtest/gtest.h>

#include <iostream>

namespace ostrel::test {
namespace {

// ---- one life of the program (the child) ----

QStringList shownLines(const QuickOpenPaletteView &view)
{
    QStringList out;
    for (const QuickOpenPanelSpec::Line &line : view.spec().lines)
        out << line.text;
    return out;
}

TEST(QuickOpenLife, Run)
{
    const QString step = lifeValue("OSTREL_QUICKOPEN_LIFE");
    if (step.isEmpty())
        GTEST_SKIP() << "started by QuickOpenEndToEnd only";
    ProgramLife life;
    ASSERT_NO_FATAL_FAILURE(life.start(lifeValue("OSTREL_QUICKOPEN_EMAIL"), lifeValue("OSTREL_QUICKOPEN_PASSWORD"), QSize(1300, 800)));
    if (step == QLatin1String("other")) {
        // Another person on the same computer, signed in over the first one's stored session.
        runTask(AuthClient::shared().login(lifeValue("OSTREL_QUICKOPEN_OTHER_EMAIL"), lifeValue("OSTREL_QUICKOPEN_OTHER_PASSWORD")));
        ASSERT_TRUE(AuthClient::shared().isSignedIn());
    }
    app::MainWindow *window = life.window();
    WindowState &state = window->shell()->state();
    // Notes are not the preferred kind on the meetings page: they rank among the local hits.
    state.switchSection(AppSection::meetings);
    QuickOpenPaletteView *view = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (view = window->findChild<QuickOpenPaletteView *>()) != nullptr && view->isVisible(); }, 20000));
    QuickOpenPalette *palette = window->findChild<QuickOpenPalette *>();
    ASSERT_TRUE(palette);
    QLineEdit *field = view->field();
    QTest::mouseClick(field, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return state.showQuickOpen(); }, 5000));
    const QString budget = lifeValue("OSTREL_QUICKOPEN_BUDGET");
    const auto dump = [&] {
        const auto &p = palette->projection();
        return (shownLines(*view).join(QStringLiteral(" | "))
                + QStringLiteral(" [preferred %1 local %2 extra %3 server %4 items %5]")
                      .arg(p.preferred().size()).arg(p.local().size()).arg(p.extra().size())
                      .arg(palette->serverHits().size()).arg(palette->items().size()))
            .toStdString();
    };

    if (step == QLatin1String("recents")) {
        // Reopened: what was chosen last leads the recents.
        ASSERT_TRUE(waitUntil([&] {
            const auto lines = view->spec().lines;
            for (const auto &line : lines)
                if (line.kind == QuickOpenPanelSpec::Line::Kind::row)
                    return line.item.id == budget;
            return false;
        }, 20000)) << dump();
        life.quit();
        return;
    }

    if (step == QLatin1String("other")) {
        // None of the first account's recents, and none of its notes among the hits.
        QTest::qWait(1000);
        for (const auto &line : view->spec().lines)
            EXPECT_NE(line.kind, QuickOpenPanelSpec::Line::Kind::row) << dump();
        QTest::keyClicks(field, QStringLiteral("quarterly"));
        QTest::qWait(3000);
        EXPECT_FALSE(shownLines(*view).contains(QStringLiteral("Quarterly planning"))) << dump();
        EXPECT_FALSE(shownLines(*view).contains(QStringLiteral("Budget"))) << dump();
        std::cout << "other: done" << std::endl;
        life.quit();
        return;
    }

    if (step == QLatin1String("online")) {
        // Nothing chosen yet: the blank search offers no recents.
        QTest::qWait(1000);
        for (const auto &line : view->spec().lines)
            EXPECT_NE(line.kind, QuickOpenPanelSpec::Line::Kind::row) << dump();
    }
    QTest::keyClicks(field, QStringLiteral("quarterly"));
    ASSERT_TRUE(waitUntil([&] { return shownLines(*view).contains(QStringLiteral("Quarterly planning")); }, 20000)) << dump();

    if (step == QLatin1String("offline")) {
        // The service is gone: the local hit stays and the search says it is unavailable.
        ASSERT_TRUE(waitUntil([&] { return palette->unavailable(); }, 20000)) << dump();
        EXPECT_TRUE(shownLines(*view).contains(QStringLiteral("Quarterly planning"))) << dump();
        EXPECT_FALSE(shownLines(*view).contains(QStringLiteral("Budget"))) << dump();
        life.quit();
        return;
    }

    // Online: the service's search adds the note whose body alone holds the word, and the
    // calendar event its calendar search finds far beyond anything the calendar has read.
    const QString more = QStringLiteral("More from search");
    ASSERT_TRUE(waitUntil([&] {
        const QStringList lines = shownLines(*view);
        return lines.contains(more) && lines.indexOf(QStringLiteral("Budget")) > lines.indexOf(more);
    }, 20000)) << dump();
    ASSERT_TRUE(waitUntil([&] { return shownLines(*view).contains(QStringLiteral("Quarterly review")); }, 20000)) << dump();
    for (int i = 0; i < 30 && !(palette->selectedItem() && palette->selectedItem()->id == budget); ++i)
        QTest::keyClick(field, Qt::Key_Down);
    ASSERT_TRUE(palette->selectedItem() && palette->selectedItem()->id == budget) << dump();
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return state.notesSelection() == budget; }, 20000))
        << state.notesSelection().value_or(QStringLiteral("none")).toStdString();
    std::cout << "opened: " << budget.toStdString() << '\n';
    life.quit();
}

// ---- the parent ----

TEST(QuickOpenEndToEnd, LocalHitsAtOnceTheServicesUnderTheirHeaderRecentsAcrossARestartAndOffline)
{
    TempFolder home{false};
    makeLifeHome(home);
    auto service = std::make_unique<StandInService>(home.file(QStringLiteral("service")));
    ASSERT_TRUE(service->isRunning());
    QString serverURL = service->baseUrl().toString();
    const StandInAccount account = StandInAccount::signUp(*service, QStringLiteral("quick@example.com"), QStringLiteral("quick password 1"));
    ASSERT_FALSE(account.accessToken.isEmpty());
    const StandInAccount other = StandInAccount::signUp(*service, QStringLiteral("someone@example.com"), QStringLiteral("someone password 1"));
    ASSERT_FALSE(other.accessToken.isEmpty());
    const auto api = [&](const QString &path) { return QUrl(serverURL + path); };
    const auto makeNote = [&](const QString &id, const QString &title, const QString &body) {
        callService("POST", api(QStringLiteral("/api/notes")), account.accessToken, {{"id", id}});
        callService("PATCH", api(QStringLiteral("/api/notes/") + id), account.accessToken, {{"title", title}, {"body_md", body}});
    };
    // The account's size: 5,000 notes, 5,000 tasks and 2,000 meetings, older than the notes below
    // (the local list holds the newest page of them). Seeded as stored records, in the form the
    // service's own routes give them.
    {
        // In parts: the stand-in takes bodies of a bounded size.
        const auto seedAll = [&](const QString &table, const QJsonArray &rows) {
            for (qsizetype i = 0; i < rows.size(); i += 500) {
                QJsonArray part;
                for (qsizetype j = i; j < std::min(rows.size(), i + 500); ++j)
                    part.append(rows.at(j));
                service->seed(table, part, account.userID);
            }
        };
        QJsonArray notes;
        for (int i = 0; i < 5000; ++i) {
            const QString stamp = QDateTime(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC).addSecs(i * 60).toString(Qt::ISODateWithMs);
            notes.append(QJsonObject{{"id", QStringLiteral("0000%1-0000-4000-8000-000000000000").arg(i, 4, 10, QLatin1Char('0'))},
                                     {"title", QStringLiteral("Filler %1").arg(i)},
                                     {"body_md", QStringLiteral("# Filler %1\n\nnothing to find here").arg(i)},
                                     {"snippet", QStringLiteral("nothing to find here")},
                                     {"tags", QJsonArray{}}, {"category_ids", QJsonArray{}}, {"meeting_id", QJsonValue()},
                                     {"pinned", false}, {"locked", false}, {"archived", false}, {"deleted", false},
                                     {"has_attachments", false}, {"backlink_count", 0}, {"created_at", stamp}, {"updated_at", stamp}});
        }
        seedAll(QStringLiteral("notes"), notes);
        const QJsonObject list = callService("POST", api(QStringLiteral("/api/task-lists")), account.accessToken, {{"name", "Chores"}, {"icon", "list"}}).toObject();
        const QJsonObject model = callService("POST", api(QStringLiteral("/api/tasks")), account.accessToken,
                                              {{"id", "33333333-0000-4000-8000-000000000000"}, {"title", "Chore 0"}, {"list_id", list.value("id")}})
                                      .toObject();
        ASSERT_FALSE(model.isEmpty());
        QJsonArray tasks;
        for (int i = 1; i < 5000; ++i) {
            QJsonObject task = model;
            task["id"] = QStringLiteral("3333%1-0000-4000-8000-000000000000").arg(i, 4, 10, QLatin1Char('0'));
            task["title"] = QStringLiteral("Chore %1").arg(i);
            tasks.append(task);
        }
        seedAll(QStringLiteral("tasks"), tasks);
        QJsonArray meetings;
        for (int i = 0; i < 2000; ++i)
            meetings.append(QJsonObject{{"id", QStringLiteral("4444%1-0000-4000-8000-000000000000").arg(i, 4, 10, QLatin1Char('0'))},
                                        {"title", QStringLiteral("Sync %1").arg(i)},
                                        {"started_at", QDateTime(QDate(2025, 6, 1), QTime(9, 0), Qt::UTC).addSecs(i * 3600).toString(Qt::ISODateWithMs)}});
        seedAll(QStringLiteral("meetings"), meetings);
    }
    const QString planning = QStringLiteral("11111111-1111-4111-8111-111111111111");
    const QString budget = QStringLiteral("22222222-2222-4222-8222-222222222222");
    makeNote(planning, QStringLiteral("Quarterly planning"), QStringLiteral("# Quarterly planning\n\nGoals"));
    // The word is far below the opening lines, so only the service's full-text search finds it.
    makeNote(budget, QStringLiteral("Budget"), QStringLiteral("# Budget\n\n") + QString(QStringLiteral("numbers and more numbers ")).repeated(40)
                                                   + QStringLiteral("\n\nquarterly totals"));

    service->seed(QStringLiteral("calendar_events"),
                  QJsonArray{QJsonObject{{"id", 7001}, {"source_id", 1}, {"title", "Quarterly review"},
                                         {"starts_at", "2031-03-04T09:00:00Z"}, {"ends_at", "2031-03-04T10:00:00Z"}}},
                  account.userID);

    const auto life = [&](const QString &step) {
        QProcessEnvironment env = lifeEnvironment(home, serverURL);
        env.insert(QStringLiteral("OSTREL_QUICKOPEN_LIFE"), step);
        env.insert(QStringLiteral("OSTREL_QUICKOPEN_EMAIL"), account.email);
        env.insert(QStringLiteral("OSTREL_QUICKOPEN_PASSWORD"), account.password);
        env.insert(QStringLiteral("OSTREL_QUICKOPEN_BUDGET"), budget);
        env.insert(QStringLiteral("OSTREL_QUICKOPEN_OTHER_EMAIL"), other.email);
        env.insert(QStringLiteral("OSTREL_QUICKOPEN_OTHER_PASSWORD"), other.password);
        return runLife(env, QStringLiteral("QuickOpenLife.Run"), step);
    };
    EXPECT_TRUE(life(QStringLiteral("online")).contains(QStringLiteral("opened: ") + budget));
    life(QStringLiteral("recents"));
    service->stop();
    service.reset();
    life(QStringLiteral("offline"));

    // The service back at the same address; another person signs in on this computer.
    service = std::make_unique<StandInService>(home.file(QStringLiteral("service")),
                                               QStringList{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:%1").arg(QUrl(serverURL).port())});
    ASSERT_TRUE(service->isRunning());
    EXPECT_TRUE(life(QStringLiteral("other")).contains(QStringLiteral("other: done")));
}

} // namespace
} // namespace ostrel::test
