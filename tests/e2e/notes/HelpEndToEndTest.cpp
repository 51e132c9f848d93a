// The help centre in the program's own window: F1 opens it, a search typed into its field and
// Return open the first result, a click on a link in the article opens the linked article, and
// the window's back and forward buttons walk that history.

#include "Ostrel/App/MainWindow.h"
#include "Ostrel/App/OstrelApp.h"
#include "Ostrel/Design/SmallViews.h"
#include "Ostrel/Help/HelpPanel.h"
#include "Ostrel/Help/HelpWorkspace.h"
#include "Ostrel/Shell/SearchFields.h"
#include "OstrelKit/Help/HelpRoute.h"

#include "tests/e2e/notes/ProgramLife.h"
#include "tests/support/EventLoopWait.h"
#include "tests/support/StandInAccount.h"
#include "tests/support/StandInService.h"
#include "tests/support/TempFolder.h"

#include <QtGui/QTextBlock>
#include <QtGui/QTextCursor>
#include <QtGui/QTextDocument>
#include <QtTest/QTest>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QToolButton>
#include <gtest/gtest.h>

namespace ostrel::test {
namespace {

// The first link of the text to another help article: its position in the document and the article.
std::optional<std::pair<int, QString>> articleLink(const QTextDocument &document, const QString &current)
{
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid() || !fragment.charFormat().isAnchor())
                continue;
            const auto action = HelpLinkAction::resolve(fragment.charFormat().anchorHref(), current);
            if (action && action->kind == HelpLinkAction::Kind::article && action->article != current)
                return std::make_pair(fragment.position() + std::min(1, fragment.length() - 1), action->article);
        }
    return std::nullopt;
}

QToolButton *toolbarButton(app::MainWindow *window, const QString &suffix)
{
    for (auto *button : window->findChildren<QToolButton *>())
        if (button->objectName().endsWith(suffix) && button->isVisible())
            return button;
    return nullptr;
}

TEST(HelpLife, Run)
{
    if (lifeValue("OSTREL_HELP_LIFE").isEmpty())
        GTEST_SKIP() << "started by HelpEndToEnd only";
    ProgramLife life;
    ASSERT_NO_FATAL_FAILURE(life.start(lifeValue("OSTREL_HELP_EMAIL"), lifeValue("OSTREL_HELP_PASSWORD"), QSize(1300, 800), false));
    app::MainWindow *window = life.window();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    // The program's background re-reads answer to the foreground: running with its window in front.
    EXPECT_TRUE(ForegroundReadActivity::shared().started());
    EXPECT_TRUE(waitUntil([] { return ForegroundReadActivity::shared().foreground(); }, 10000));
    EXPECT_TRUE(ForegroundReadActivity::shared().allowsRefresh());
    QTest::keyClick(window, Qt::Key_F1);
    HelpWorkspace *help = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (help = window->findChild<HelpWorkspace *>()) != nullptr && help->isVisible(); }, 30000))
        << "F1 did not open help";
    const auto current = [&] { return help->currentArticleID(); };

    // A search typed into the field; Return opens the highlighted (first) result.
    QLineEdit *input = help->searchField()->input();
    QTest::mouseClick(input, Qt::LeftButton);
    QTest::keyClicks(input, QStringLiteral("calendar account"), Qt::NoModifier, 15);
    ASSERT_TRUE(waitUntil([&] { return help->resultsList()->isVisible() && help->resultsList()->count() > 0; }, 20000));
    const QString first = help->model()->results().front().articleID;
    QTest::keyClick(input, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return current() == first && help->articleView() && help->articleView()->isVisible(); }, 20000))
        << current().toStdString() << " instead of " << first.toStdString();
    EXPECT_TRUE(input->text().isEmpty());
    EXPECT_TRUE(help->topicList()->isVisible());

    // A click on a link in the article's text.
    HelpDocumentTextView *text = help->articleView()->textView();
    const auto link = articleLink(*text->document(), first);
    ASSERT_TRUE(link.has_value()) << first.toStdString() << " links to no other article";
    QTextCursor at(text->document());
    at.setPosition(link->first);
    text->setTextCursor(at);
    text->ensureCursorVisible();
    QTest::qWait(100);
    QTest::mouseClick(text->viewport(), Qt::LeftButton, Qt::NoModifier, text->cursorRect(at).center() + QPoint(2, 0));
    ASSERT_TRUE(waitUntil([&] { return current() == link->second; }, 20000))
        << current().toStdString() << " instead of " << link->second.toStdString();

    // Back and forward, with the window's own buttons.
    QToolButton *back = toolbarButton(window, QStringLiteral(".back"));
    QToolButton *forward = toolbarButton(window, QStringLiteral(".forward"));
    ASSERT_TRUE(back && forward);
    QTest::mouseClick(back, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return current() == first; }, 20000)) << current().toStdString();
    QTest::mouseClick(forward, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return current() == link->second; }, 20000)) << current().toStdString();
    life.quit();
}

// ---- the parent ----

TEST(HelpEndToEnd, SearchLinksBackAndForwardInTheWindow)
{
    TempFolder home{false};
    makeLifeHome(home);
    StandInService service(home.file(QStringLiteral("service")));
    ASSERT_TRUE(service.isRunning());
    const StandInAccount account = StandInAccount::signUp(service, QStringLiteral("help@example.com"), QStringLiteral("help password 1"));
    ASSERT_FALSE(account.accessToken.isEmpty());
    QProcessEnvironment env = lifeEnvironment(home, service.baseUrl().toString());
    env.insert(QStringLiteral("OSTREL_HELP_LIFE"), QStringLiteral("1"));
    env.insert(QStringLiteral("OSTREL_HELP_EMAIL"), account.email);
    env.insert(QStringLiteral("OSTREL_HELP_PASSWORD"), account.password);
    runLife(env, QStringLiteral("HelpLife.Run"), QStringLiteral("help"));
}

} // namespace
} // namespace ostrel::test
