// An editor closed while its page still loads (a note closed, or the window, during a load): the
// page outlives the view, finishes loading and asks its channel for the objects it talks to.

#include "Ostrel/EditorWeb/EditorWebView.h"

#include <QtCore/QEvent>
#include <QtCore/QPointer>
#include <QtTest/QTest>
#include <QtWebChannel/QWebChannel>
#include <QtWebEngineCore/QWebEnginePage>
#include <QtWebEngineCore/QWebEngineScript>

#include <gtest/gtest.h>
#include <memory>

namespace ostrel::test {
namespace {

// Holds a page whose last reply is slow to come (under load it may take up to the reply limit).
struct HeldPage : QObject {
    bool eventFilter(QObject *, QEvent *event) override { return event->type() == QEvent::DeferredDelete; }
};

TEST(EditorTeardown, AViewClosedWhileItsPageLoadsLeavesThePageNothingFreedToReach)
{
    auto view = std::make_unique<EditorWebView>();
    HeldPage held;
    view->page()->installEventFilter(&held);
    view->resize(480, 320);
    const QPointer<QWebEnginePage> page = view->page();
    ASSERT_TRUE(page && page->webChannel());
    // Owned by the channel, so it goes with the page; the page names it when it reached it.
    auto *probe = new QObject(page->webChannel());
    page->webChannel()->registerObject(QStringLiteral("probe"), probe);
    auto loaded = std::make_shared<bool>(false);
    QObject::connect(page.data(), &QWebEnginePage::loadFinished, probe, [loaded] { *loaded = true; });
    view->loadEditorPage();
    view.reset();

    ASSERT_TRUE(QTest::qWaitFor([&] { return *loaded || !page; }, 60000)) << "the page never finished loading";
    ASSERT_TRUE(page);
    // The page's own channel asked for its objects as the document was made; this asks again,
    // then posts as the editor does, and last reaches the probe.
    page->runJavaScript(QStringLiteral("new QWebChannel(qt.webChannelTransport, function (c) {"
                                       "  c.objects.vesk.post({ type: 'changed', markdown: 'late' });"
                                       "  c.objects.probe.objectName = 'reached';"
                                       "});"),
                        QWebEngineScript::MainWorld);
    EXPECT_TRUE(QTest::qWaitFor([&] { return page && probe->objectName() == QLatin1String("reached"); }, 30000))
        << "the page's channel never answered after the view closed";
    if (page) {
        page->removeEventFilter(&held);
        delete page.data();
    }
}

} // namespace
} // namespace ostrel::test
