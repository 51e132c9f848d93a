// The web engine starts with the first page, while other threads of the program read the
// environment: by then nothing may change it (a new variable moves the table under a reader).

#include "Ostrel/EditorWeb/EditorWebView.h"
#include "tests/support/ChildTest.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QProcess>
#include <QtTest/QTest>
#include <QtWebEngineCore/QWebEnginePage>

#include <algorithm>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

extern char **environ;

namespace ostrel::test {
namespace {

std::vector<std::string> environmentNow()
{
    std::vector<std::string> variables;
    for (char **variable = environ; *variable; ++variable)
        variables.emplace_back(*variable);
    std::sort(variables.begin(), variables.end());
    return variables;
}

TEST(WebEngineEnvironment, TheEngineAndTheFirstPageStartWithoutChangingTheEnvironment)
{
    // The first page of a process of its own: this program's other cases start the engine early.
    if (qEnvironmentVariableIsSet("OSTREL_FIRST_PAGE_CHILD")) {
        char **const table = environ;
        const std::vector<std::string> before = environmentNow();
        EditorWebView view;
        view.resize(480, 320);
        bool loaded = false;
        QObject::connect(view.page(), &QWebEnginePage::loadFinished, &view, [&loaded] { loaded = true; });
        view.loadEditorPage();
        view.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return loaded; }, 60000)) << "the page never loaded";
        EXPECT_EQ(environ, table) << "the environment's table moved";
        std::vector<std::string> changed;
        const std::vector<std::string> after = environmentNow();
        std::set_symmetric_difference(before.begin(), before.end(), after.begin(), after.end(), std::back_inserter(changed));
        EXPECT_TRUE(changed.empty()) << "set, changed or removed: " << testing::PrintToString(changed);
        return;
    }
    QProcessEnvironment environment = childTestEnvironment();
    environment.insert(QStringLiteral("OSTREL_FIRST_PAGE_CHILD"), QStringLiteral("1"));
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=WebEngineEnvironment.TheEngineAndTheFirstPageStartWithoutChangingTheEnvironment")});
    ASSERT_TRUE(child.waitForFinished(180000)) << "the child never ended";
    const QByteArray out = child.readAll();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << out.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
}

} // namespace
} // namespace ostrel::test
