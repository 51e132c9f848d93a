#include "Ostrel/Notes/NoteHistorySheet.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/QuietStateView.h"
#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Server/ServerError.h"
#include "OstrelKit/Strings/Strings.h"

#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <gtest/gtest.h>

namespace ostrel::test {
namespace {

struct HistoryService {
    std::vector<RevisionOut> revisions;
    bool failList = false;
    bool failRestore = false;
    std::vector<std::int64_t> restored;
    bool confirm = true;
    std::map<std::int64_t, QString> bodies;   // a snapshot's own body (else "# Snapshot <id>")
    bool offline = false;

    NoteHistorySheet::Backend backend()
    {
        NoteHistorySheet::Backend b;
        b.revisions = [this](QString) -> QCoro::Task<std::vector<RevisionOut>> {
            if (failList)
                throw ServerError::http(500, QStringLiteral("{}"));
            co_return std::vector<RevisionOut>(revisions);
        };
        b.revision = [this](QString, std::int64_t id) -> QCoro::Task<RevisionOut> {
            for (auto r : revisions)
                if (r.id == id) {
                    const auto body = bodies.find(id);
                    r.bodyMD = body != bodies.end() ? body->second : QStringLiteral("# Snapshot %1").arg(id);
                    co_return r;
                }
            throw ServerError::http(404, QStringLiteral("{}"));
        };
        b.restore = [this](QString, std::int64_t id) -> QCoro::Task<> {
            if (offline)
                throw ServerError::connectivity(nullptr, QStringLiteral("Connection refused"));
            if (failRestore)
                throw ServerError::http(500, QStringLiteral("{}"));
            restored.push_back(id);
            co_return;
        };
        b.confirm = [this](QWidget *) { return confirm; };
        return b;
    }
};

RevisionOut revision(std::int64_t id, QString title, std::optional<std::int64_t> chars, bool locked)
{
    RevisionOut r;
    r.id = id;
    r.title = std::move(title);
    r.chars = chars;
    r.noteLocked = locked;
    r.createdAt = Date::fromUnixSeconds(1'800'000'000 + double(id) * 60);
    return r;
}

TEST(NoteHistorySheet, ListsPreviewsAndRestoresAfterConfirmation)
{
    HistoryService service;
    service.revisions = {revision(7, QString(), 120, false), revision(8, "Plan", std::nullopt, true)};
    int restoredCalls = 0;
    NoteHistorySheet sheet(QStringLiteral("n1"), [&] { ++restoredCalls; }, service.backend());
    sheet.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet.loading(); }));
    EXPECT_EQ(sheet.list()->count(), 2);
    EXPECT_EQ(NoteHistorySheet::rowDetail(service.revisions[0]), Strings::Notes::untitled() + QStringLiteral(" · 120 characters"));
    EXPECT_EQ(NoteHistorySheet::rowDetail(service.revisions[1]), QStringLiteral("Plan · Hidden while locked"));
    EXPECT_FALSE(sheet.restoreButton()->isEnabled());

    sheet.list()->setCurrentRow(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet.previewBody().has_value(); }));
    EXPECT_EQ(*sheet.previewBody(), QStringLiteral("# Snapshot 8"));
    EXPECT_TRUE(sheet.restoreButton()->isEnabled());

    service.confirm = false;   // Cancel in the confirmation: no request
    QTest::mouseClick(sheet.restoreButton(), Qt::LeftButton);
    EXPECT_TRUE(service.restored.empty());

    service.failRestore = true;
    service.confirm = true;
    QTest::mouseClick(sheet.restoreButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet.errorMessage().has_value(); }));
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_EQ(restoredCalls, 0);

    service.failRestore = false;
    QTest::mouseClick(sheet.restoreButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return restoredCalls == 1; }));
    EXPECT_EQ(service.restored, std::vector<std::int64_t>{8});
    EXPECT_FALSE(sheet.isVisible());
}

TEST(NoteHistorySheet, AFailedLoadOffersTryAgainAndAnEmptyHistorySaysSo)
{
    HistoryService service;
    service.failList = true;
    NoteHistorySheet sheet(QStringLiteral("n1"), {}, service.backend());
    sheet.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet.loading(); }));
    auto *failed = qobject_cast<QuietStateView *>(sheet.mainArea());
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->titleLabel()->text(), QStringLiteral("Couldn't load version history"));
    service.failList = false;
    auto *retry = sheet.findChild<QPushButton *>(QStringLiteral("ostrel.history.retry"));
    ASSERT_NE(retry, nullptr);
    QTest::mouseClick(retry, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet.loading(); }));
    auto *empty = qobject_cast<QuietStateView *>(sheet.mainArea());
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->titleLabel()->text(), QStringLiteral("No versions yet"));
    EXPECT_FALSE(sheet.restoreButton()->isEnabled());
}

// A snapshot of an empty note keeps the pane's placeholder instead of a blank preview, and can
// still be restored.
TEST(NoteHistorySheet, AnEmptySnapshotKeepsThePlaceholder)
{
    HistoryService service;
    service.revisions = {revision(7, QStringLiteral("Plan"), 40, false), revision(8, QString(), 0, false)};
    service.bodies[8] = QString();
    NoteHistorySheet sheet(QStringLiteral("n1"), {}, service.backend());
    sheet.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet.loading(); }));
    const auto previewShown = [&] {
        auto *preview = sheet.findChild<QWidget *>(QStringLiteral("ostrel.history.preview"));
        return preview && preview->isVisibleTo(&sheet);
    };
    sheet.list()->setCurrentRow(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet.previewBody().has_value(); }));
    EXPECT_TRUE(previewShown());
    sheet.list()->setCurrentRow(1);
    QTest::qWait(50);
    EXPECT_FALSE(sheet.previewBody().has_value());
    EXPECT_FALSE(previewShown()) << "the pane went blank";
    EXPECT_TRUE(sheet.restoreButton()->isEnabled());
}

// The footer reads the friendly text of the failure: the server's own trouble, or the connection.
TEST(NoteHistorySheet, AFailedRestoreSaysWhatWentWrong)
{
    HistoryService service;
    service.revisions = {revision(7, QStringLiteral("Plan"), 40, false)};
    NoteHistorySheet sheet(QStringLiteral("n1"), {}, service.backend());
    sheet.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet.loading(); }));
    sheet.list()->setCurrentRow(0);
    auto *line = sheet.findChild<QLabel *>(QStringLiteral("ostrel.history.error"));
    ASSERT_NE(line, nullptr);
    const struct {
        bool offline;
        QString shown;
    } cases[] = {
        {false, QStringLiteral("The server hit a problem. Try again in a moment.")},
        {true, QStringLiteral("Can't reach the server. Check your connection and try again.")},
    };
    service.failRestore = true;
    for (const auto &c : cases) {
        service.offline = c.offline;
        QTest::mouseClick(sheet.restoreButton(), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return line->isVisibleTo(&sheet) && line->text() == c.shown; }, 2000))
            << "offline " << c.offline << ": " << line->text().toStdString();
    }
    EXPECT_TRUE(sheet.isVisible());
}

TEST(NoteHistorySheet, TheFailureLineTakesTheRedOfADarkAppearance)
{
    AppearanceMonitor &monitor = AppearanceMonitor::shared();
    monitor.setOverride(Appearance::darkAppearance());
    HistoryService service;
    service.revisions = {revision(7, QStringLiteral("Plan"), 40, false)};
    service.failRestore = true;
    NoteHistorySheet sheet(QStringLiteral("n1"), {}, service.backend());
    sheet.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet.loading(); }));
    sheet.list()->setCurrentRow(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet.previewBody().has_value(); }));
    QTest::mouseClick(sheet.restoreButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet.errorMessage().has_value(); }));
    auto *line = sheet.findChild<QLabel *>(QStringLiteral("ostrel.history.error"));
    ASSERT_NE(line, nullptr);
    const QColor dark = SystemColors::color(SystemColor::red, Appearance::darkAppearance());
    EXPECT_NE(dark, QColor(QStringLiteral("#c62828")));
    EXPECT_EQ(line->palette().color(QPalette::WindowText), dark);
    // A switch while the sheet is open gives the line the new appearance's red.
    monitor.setOverride(Appearance::light());
    QCoreApplication::processEvents();
    EXPECT_EQ(line->palette().color(QPalette::WindowText), SystemColors::color(SystemColor::red, Appearance::light()));
    monitor.setOverride(std::nullopt);
}

} // namespace
} // namespace ostrel::test
