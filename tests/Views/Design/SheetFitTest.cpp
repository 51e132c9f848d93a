// Every sheet of the program is as big as its content (at its own fixed width, never below its own
// least size) and cannot be resized: a resizable window gets the window manager's resize handle,
// drawn as a strip under the sheet.

#include "Ostrel/Account/AccountSettingsSheets.h"
#include "Ostrel/Capture/MeetingConsentSheet.h"
#include "Ostrel/Design/Dialogs.h"
#include "Ostrel/Invites/InvitesSheet.h"
#include "Ostrel/Notes/NoteHistorySheet.h"
#include "Ostrel/Tasks/ListEditorSheet.h"
#include "Ostrel/Writing/AIActionsButton.h"
#include "Ostrel/Writing/TemplateGenerateSheet.h"
#include "OstrelKit/Base/NotificationCenter.h"
#include "OstrelKit/Models/RevisionOut.h"

#include <QtTest/QTest>
#include <QtWidgets/QLayout>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

namespace ostrel::test {

namespace {

// Every coroutine here finishes without suspending and hands back an empty or default value, so
// the invitations sheet can be laid out without a server and with nothing listed.
InvitesModel::Services quietInvites()
{
    InvitesModel::Services s;
    s.loadInvites = []() -> QCoro::Task<std::vector<InviteOut>> { co_return {}; };
    s.createInvite = []() -> QCoro::Task<InviteOut> { co_return InviteOut{}; };
    s.createShareInvite = []() -> QCoro::Task<InviteOut> { co_return InviteOut{}; };
    s.sendInvitation = [](QString, QString) -> QCoro::Task<std::optional<EmailDeliveryOut>> { co_return std::nullopt; };
    s.pendingRecipient = [](const QString &) { return std::optional<QString>(); };
    // A constant clock keeps whatever the sheet derives from the time the same on every run.
    s.now = [] { return Date(800000000.0); };
    s.webURL = [] { return QStringLiteral("https://app.example.com"); };
    return s;
}

// Answers at once with no revisions, and declines a confirmation without opening a dialog that
// would wait for a click.
NoteHistorySheet::Backend quietHistory()
{
    NoteHistorySheet::Backend b;
    b.revisions = [](QString) -> QCoro::Task<std::vector<RevisionOut>> { co_return {}; };
    b.revision = [](QString, std::int64_t) -> QCoro::Task<RevisionOut> { co_return RevisionOut{}; };
    b.restore = [](QString, std::int64_t) -> QCoro::Task<> { co_return; };
    b.confirm = [](QWidget *) { return false; };
    return b;
}

// Only the action's id varies between callers; title and texts stay the same. The id alone
// therefore accounts for the different least widths expected below: 760 for "improve", 520 for
// "continue".
AIPreviewPayload payload(const char *action)
{
    AIPreviewPayload p;
    p.action.id = QString::fromLatin1(action);
    p.action.title = QStringLiteral("Improve");
    p.input = QStringLiteral("The text as it was.");
    p.result = QStringLiteral("The text as it is now.");
    return p;
}

// Call it once the sheet is on screen and its layout has settled. A width of 0 skips the exact
// width check. A default QSize is (-1, -1), so an omitted floor passes both least-size checks and
// leaves the content alone to decide the height.
void expectFitted(QDialog &sheet, int width, QSize floor)
{
    EXPECT_EQ(sheet.minimumSize(), sheet.maximumSize()) << "a resizable window gets the window manager's resize handle";
    if (width > 0)
        EXPECT_EQ(sheet.width(), width);
    EXPECT_GE(sheet.width(), floor.width());
    EXPECT_GE(sheet.height(), floor.height());
    const QLayout *layout = sheet.layout();
    // Stops before the null layout is used, but returns only from this helper: the calling test
    // carries on.
    ASSERT_TRUE(layout);
    // Wrapped text gets taller as the sheet gets narrower, so such a layout is measured at the
    // width the sheet really has.
    const int content = layout->hasHeightForWidth() ? layout->totalHeightForWidth(sheet.width()) : layout->totalSizeHint().height();
    // With a floor of 460, content of 300 must give a height of 460 and content of 500 a height of
    // 500.
    EXPECT_EQ(sheet.height(), std::max(content, floor.height())) << "the sheet ends where its content ends";
}

} // namespace

TEST(SheetFit, EverySheetIsItsContentsSizeAndNeverResizable)
{
    // The invitations case captures both by reference, so they are declared first and outlive the
    // sheets.
    NotificationCenter center;
    QWidget window;
    window.resize(1200, 900);
    struct Case {
        const char *what;
        // A factory, so that a sheet exists only during its own turn in the loop.
        std::function<QDialog *()> make;
        int width = 0;    // the width the sheet fixes, 0 for the content's
        QSize floor;      // the least size the sheet keeps
    };
    // Each row gives either a fixed width or a least size, not both.
    const Case cases[] = {
        {"list editor", [] { return new ListEditorSheet(ListDraft{}); }, 380, {}},
        {"account name", [] { return new AccountNameSheet(AccountProfile{}, [](QString, QString) -> QCoro::Task<bool> { co_return true; }); }, 420, {}},
        {"recording consent", [] { return new capture::MeetingConsentSheet(false, [] {}, [] {}); }, 440, {}},
        {"template", [] { return new TemplateGenerateSheet([](const QString &) {}); }, 0, {520, 200}},
        {"note history", [] { return new NoteHistorySheet(QStringLiteral("N1"), [] {}, quietHistory()); }, 0, {720, 460}},
        {"invitations", [&] { return new InvitesSheetPresenter(quietInvites(), center, &window); }, InvitesSheet::kWidth, {}},
        {"writing result", [] { return new AIPreviewSheet(payload("improve"), [](const QString &) {}); }, 0, {760, 460}},
        {"appended writing result", [] { return new AIPreviewSheet(payload("continue"), [](const QString &) {}); }, 0, {520, 460}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QPointer<QDialog> sheet = c.make();
        // The loop owns the sheet: closing must not delete it before the measuring and the delete
        // below.
        sheet->setAttribute(Qt::WA_DeleteOnClose, false);
        sheet->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
        // Runs the event loop briefly so that posted layout and resize events are handled before
        // measuring.
        QTest::qWait(20);
        expectFitted(*sheet, c.width, c.floor);
        sheet->hide();
        delete sheet;
    }
}

// The template sheet's least height grows once a template is there; the fit follows it.
TEST(SheetFit, TheTemplateSheetGrowsToItsResultsLeastHeight)
{
    // The second callback stands for the generator and returns its text at once.
    TemplateGenerateSheet sheet([](const QString &) {},
                                [](QString, QString, std::optional<QString>) -> QCoro::Task<QString> { co_return QStringLiteral("# Plan\n- [ ] one"); });
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    QTest::qWait(20);
    expectFitted(sheet, 0, {520, 200});
    sheet.setDescription(QStringLiteral("sprint planning"));
    sheet.generate();
    // The result is awaited through the event loop for up to two seconds; measuring sooner could
    // still find the smaller sheet.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet.result().has_value(); }, 2000));
    QTest::qWait(20);
    // Same least width, but the least height has risen from 200 to 440.
    expectFitted(sheet, 0, {520, 440});
}

} // namespace ostrel::test
