#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Editor/EditorPageView.h"
#include "Ostrel/Editor/EditorScript.h"
#include "Ostrel/Editor/VeskEditorCoordinator.h"
#include "Ostrel/EditorWeb/EditorProfile.h"
#include "Ostrel/EditorWeb/EditorWebView.h"
#include "Ostrel/EditorWeb/VeskEditor.h"
#include "Ostrel/NotesWeb/MeetingNotesWebEditor.h"
#include "tests/support/EventLoopWait.h"
#include "tests/Views/RealDrag.h"
#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Media/ImageStore.h"
#include "OstrelKit/Support/QuitFlushPass.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QMimeData>
#include <QtCore/QTemporaryDir>
#include <QtGui/QAction>
#include <QtGui/QDropEvent>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPalette>
#include <QtGui/QStyleHints>
#include <QtGui/QInputMethodEvent>
#include <QtTest/QTest>
#include <QtWebEngineCore/QWebEngineContextMenuRequest>
#include <QtWebEngineCore/QWebEngineProfile>
#include <QtWebEngineCore/QWebEngineScript>
#include <QtWebEngineCore/QWebEngineScriptCollection>
#include <QtWebEngineCore/QWebEnginePage>
#include <QtWidgets/QMenu>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <chrono>
#include <gtest/gtest.h>
#include <memory>

namespace ostrel::test {
namespace {

// The image store pointed at a folder of the test's own, and back where it was when the test
// ends: a later test's picture would otherwise make the removed folder again.
struct OwnImageFolder {
    QTemporaryDir folder;
    QString before = ImageStore::folder().get();
    OwnImageFolder() { ImageStore::folder().set(folder.path()); }
    ~OwnImageFolder() { ImageStore::folder().set(before); }
};


// One editor on screen (offscreen), with every page message recorded as it arrives.
struct Host {
    std::unique_ptr<VeskEditor> editor;
    std::vector<QJsonObject> messages;
    // Shared with the commit callback, which may run after the host is gone (a late final flush).
    std::shared_ptr<std::vector<std::pair<QString, QString>>> commitList = std::make_shared<std::vector<std::pair<QString, QString>>>();
    std::vector<std::pair<QString, QString>> &commits = *commitList;
    EditorInputs inputs;
    EditorEnvironment env;

    explicit Host(const QString &markdown = QStringLiteral("Hello"), bool dark = false, bool scriptBeforeLoad = false,
                  const QString &pageScript = {})
    {
        editor = std::make_unique<VeskEditor>();
        editor->resize(720, 480);
        // A script of the test's own, run before the page's.
        if (!pageScript.isEmpty()) {
            QWebEngineScript script;
            script.setName(QStringLiteral("test-hook"));
            script.setSourceCode(pageScript);
            script.setInjectionPoint(QWebEngineScript::DocumentCreation);
            script.setWorldId(QWebEngineScript::MainWorld);
            editor->webView()->page()->scripts().insert(script);
        }
        // As the notes page does: where to show the document from, asked before the page loads.
        if (scriptBeforeLoad)
            editor->webView()->showDocumentFrom(0);
        QObject::connect(editor->webView(), &EditorWebView::messagePosted, editor.get(),
                         [this](const QJsonValue &body) { messages.push_back(body.toObject()); });
        inputs.markdown = markdown;
        inputs.documentID = QStringLiteral("note-1");
        inputs.placeholder = QStringLiteral("Title");
        inputs.bodyPlaceholder = QStringLiteral("Write something");
        inputs.onCommit = [list = commitList](QString id, QString text) { list->emplace_back(id, text); };
        env.dark = dark;
        editor->setInputs(inputs, env);
        editor->show();
    }
    bool waitForReady()
    {
        return waitUntil([&] { return editor->coordinator()->ready() && editor->coordinator()->generation() >= 1; }, 30000);
    }
    QVariant eval(const QString &script)
    {
        return runTask(editor->webView()->pageView()->evaluateAwaited(script));
    }
    int count(const QString &type) const
    {
        return static_cast<int>(std::count_if(messages.begin(), messages.end(), [&](const QJsonObject &m) { return m.value("type").toString() == type; }));
    }
    const QJsonObject *last(const QString &type) const
    {
        for (auto it = messages.rbegin(); it != messages.rend(); ++it) {
            if (it->value("type").toString() == type)
                return &*it;
        }
        return nullptr;
    }
    QString pageText() { return eval(QStringLiteral("window.vesk.markdown()")).toString(); }
    // Keyboard focus in the page, caret at the end, as after a click at the end of the text.
    QWidget *focusAtEnd()
    {
        const int before = count(QStringLiteral("focus"));
        eval(QStringLiteral("window.vesk.editor.commands.focus('end')"));
        EXPECT_TRUE(waitUntil([&] { return count(QStringLiteral("focus")) > before; }, 10000));
        return editor->webView()->focusProxy();
    }
};

TEST(EditorPage, LoadsFromResourcesAndTakesTheDocument)
{
    Host host(QStringLiteral("# Plan\n\n- [ ] one\n- [x] two"));
    ASSERT_TRUE(host.waitForReady());
    EXPECT_EQ(host.editor->webView()->url(), EditorWebView::pageURL());
    EXPECT_EQ(host.pageText(), "# Plan\n\n- [ ] one\n- [x] two");
    EXPECT_EQ(host.eval("document.querySelectorAll('.ProseMirror li input[type=checkbox]').length").toInt(), 2)
        << host.eval("document.querySelector('.ProseMirror').innerHTML").toString().toStdString();
    EXPECT_EQ(host.count("runtimeFailure"), 0);
}

// The program registers its schemes when the first editor appears, long after the application
// object exists: a stored image still reaches the page through its scheme.
TEST(EditorPage, StoredImagesLoadThroughTheProgramScheme)
{
    OwnImageFolder images;
    const auto saved = ImageStore::save(QByteArray::fromBase64(
        "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg=="));
    ASSERT_TRUE(saved);
    Host host(QStringLiteral("Picture ![](ostrel-image://%1)").arg(saved->id));
    ASSERT_TRUE(host.waitForReady());
    const QString width = QStringLiteral("(document.querySelector('.ProseMirror img') || {}).naturalWidth || 0");
    EXPECT_TRUE(waitUntil([&] { return host.eval(width).toInt() == 1; }, 10000))
        << host.eval("document.querySelector('.ProseMirror').innerHTML").toString().toStdString();
}

// Spelling is checked against the US English dictionary converted from Debian's list: a
// misspelt word offers its correction in the context menu.
TEST(EditorPage, MisspeltWordsOfferCorrections)
{
    ASSERT_TRUE(EditorProfile::shared()->isSpellCheckEnabled());
    Host host(QStringLiteral("This sentense has a mistake"));
    ASSERT_TRUE(host.waitForReady());
    host.focusAtEnd();
    const QVariantList xy = host.eval(QStringLiteral(
        "(() => { const w = document.createTreeWalker(document.querySelector('.ProseMirror'), NodeFilter.SHOW_TEXT); let n;"
        " while ((n = w.nextNode())) { const i = n.data.indexOf('sentense'); if (i >= 0) { const r = document.createRange();"
        " r.setStart(n, i + 2); r.setEnd(n, i + 3); const b = r.getBoundingClientRect();"
        " return [Math.round(b.left + b.width / 2), Math.round(b.top + b.height / 2)]; } } return []; })()")).toList();
    ASSERT_EQ(xy.size(), 2);
    const QPoint at(xy[0].toInt(), xy[1].toInt());
    QWidget *proxy = host.editor->webView()->focusProxy();
    ASSERT_NE(proxy, nullptr);
    QString misspelt;
    QStringList suggestions;
    // The engine marks misspellings a moment after the text is in view.
    for (int attempt = 0; attempt < 40 && !suggestions.contains(QStringLiteral("sentence")); ++attempt) {
        QTest::mouseClick(proxy, Qt::RightButton, {}, at);
        QTest::qWait(250);
        if (const QWebEngineContextMenuRequest *request = host.editor->webView()->lastContextMenuRequest()) {
            misspelt = request->misspelledWord();
            suggestions = request->spellCheckerSuggestions();
        }
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *menu = qobject_cast<QMenu *>(w))
                menu->close();
    }
    EXPECT_EQ(misspelt, QStringLiteral("sentense"));
    EXPECT_TRUE(suggestions.contains(QStringLiteral("sentence"))) << suggestions.join(QLatin1Char(',')).toStdString();
}

// The right-click menu is the window's own: opaque (the view it opens over is see-through, and a
// menu taking the view's look came out black without a compositor), Cut and Copy live with words
// selected, and a link offers none of the engine's tabs, windows or downloads, which go nowhere.
TEST(EditorPage, TheContextMenuIsOpaqueAndOffersWhatWorksHere)
{
    Host host(QStringLiteral("Words to copy and [a link](https://example.com/x)"));
    ASSERT_TRUE(host.waitForReady());
    QWidget *proxy = host.focusAtEnd();
    ASSERT_NE(proxy, nullptr);
    EditorWebView *view = host.editor->webView();
    const auto centreOf = [&](const char *word) {
        const QVariantList xy = host.eval(QStringLiteral(
            "(() => { const w = document.createTreeWalker(document.querySelector('.ProseMirror'), NodeFilter.SHOW_TEXT); let n;"
            " while ((n = w.nextNode())) { const i = n.data.indexOf('%1'); if (i >= 0) { const r = document.createRange();"
            " r.setStart(n, i); r.setEnd(n, i + 2); const b = r.getBoundingClientRect();"
            " return [Math.round(b.left + b.width / 2), Math.round(b.top + b.height / 2)]; } } return []; })()")
            .arg(QLatin1String(word))).toList();
        return xy.size() == 2 ? QPoint(xy[0].toInt(), xy[1].toInt()) : QPoint(-1, -1);
    };
    const auto menuAt = [&](QPoint at) -> QMenu * {
        for (int attempt = 0; attempt < 20; ++attempt) {
            QTest::mouseClick(proxy, Qt::RightButton, {}, at);
            QTest::qWait(250);
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *menu = qobject_cast<QMenu *>(w); menu && menu->isVisible())
                    return menu;
        }
        return nullptr;
    };

    host.eval(QStringLiteral("window.vesk.editor.commands.setTextSelection({from: 1, to: 6})"));
    const QPoint words = centreOf("Words");
    ASSERT_GE(words.x(), 0);
    QMenu *menu = menuAt(words);
    ASSERT_NE(menu, nullptr);
    for (const auto action : {QWebEnginePage::Cut, QWebEnginePage::Copy}) {
        EXPECT_TRUE(menu->actions().contains(view->pageAction(action))) << int(action);
        EXPECT_TRUE(view->pageAction(action)->isEnabled()) << int(action);
    }
    const QImage shot = menu->grab().toImage();
    // The margin right of the entries' texts, halfway down.
    const QColor margin = shot.pixelColor(shot.width() - 6, shot.height() / 2);
    EXPECT_EQ(margin.alpha(), 255);
    // Its texts stand out from it, in whichever appearance the program is.
    const QColor text = menu->palette().color(QPalette::WindowText);
    EXPECT_GT(std::abs(margin.lightness() - text.lightness()), 100) << margin.name().toStdString() << " under " << text.name().toStdString();
    menu->close();
    QTest::qWait(100);

    const QPoint link = centreOf("a link");
    ASSERT_GE(link.x(), 0);
    menu = menuAt(link);
    ASSERT_NE(menu, nullptr);
    for (const auto action : {QWebEnginePage::OpenLinkInNewTab, QWebEnginePage::OpenLinkInNewWindow, QWebEnginePage::DownloadLinkToDisk})
        EXPECT_FALSE(menu->actions().contains(view->pageAction(action))) << int(action);
    EXPECT_TRUE(menu->actions().contains(view->pageAction(QWebEnginePage::CopyLinkToClipboard)));
    menu->close();
}

// The context menu's Select All takes the editor's whole document, a divider at its end too.
TEST(EditorPage, TheContextMenusSelectAllTakesTheWholeDocument)
{
    Host host(QStringLiteral("Words before a rule\n\n---"));
    ASSERT_TRUE(host.waitForReady());
    QWidget *proxy = host.focusAtEnd();
    ASSERT_NE(proxy, nullptr);
    host.eval(QStringLiteral("window.vesk.editor.commands.setTextSelection(2)"));
    const QVariantList xy = host.eval(QStringLiteral(
        "(() => { const b = document.querySelector('.ProseMirror p').getBoundingClientRect();"
        " return [Math.round(b.left + 10), Math.round(b.top + b.height / 2)]; })()")).toList();
    ASSERT_EQ(xy.size(), 2);
    QMenu *menu = nullptr;
    for (int attempt = 0; attempt < 20 && !menu; ++attempt) {
        QTest::mouseClick(proxy, Qt::RightButton, {}, QPoint(xy[0].toInt(), xy[1].toInt()));
        QTest::qWait(250);
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *m = qobject_cast<QMenu *>(w); m && m->isVisible())
                menu = m;
    }
    ASSERT_NE(menu, nullptr);
    QAction *selectAll = nullptr;
    for (QAction *action : menu->actions())
        if (action->text().remove(QLatin1Char('&')).compare(QStringLiteral("Select all"), Qt::CaseInsensitive) == 0)
            selectAll = action;
    ASSERT_NE(selectAll, nullptr);
    selectAll->trigger();
    menu->close();
    const QString whole = QStringLiteral("(() => { const s = window.vesk.editor.state; return s.selection.from === 0 && s.selection.to === s.doc.content.size; })()");
    EXPECT_TRUE(waitUntil([&] { return host.eval(whole).toBool(); }, 5000))
        << host.eval(QStringLiteral("JSON.stringify(window.vesk.editor.state.selection.toJSON()) + ' of ' + window.vesk.editor.state.doc.content.size")).toString().toStdString();
}

// The page's request for the writing menu: the actions the host offers, in the catalogue's
// order, each with its symbol; choosing one hands it back to the page.
TEST(EditorPage, TheWritingMenuListsTheOfferedActionsWithTheirSymbols)
{
    Host host(QStringLiteral("Some words to rewrite"));
    ASSERT_TRUE(host.waitForReady());
    host.inputs.aiActionIDs = {QStringLiteral("summarize"), QStringLiteral("cleanup")};
    host.inputs.onAIAction = [](QString) {};
    host.editor->setInputs(host.inputs, host.env);
    host.editor->coordinator()->receive(QJsonObject{
        {"type", "inlineWritingMenu"}, {"anchor", QJsonObject{{"x", 20}, {"y", 30}, {"width", 80}, {"height", 18}}}});
    QMenu *menu = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *m = qobject_cast<QMenu *>(w); m && m->isVisible())
                menu = m;
        return menu != nullptr;
    }, 5000));
    QStringList titles;
    for (QAction *action : menu->actions()) {
        titles << action->text();
        EXPECT_FALSE(action->icon().isNull()) << action->text().toStdString();
    }
    EXPECT_EQ(titles, QStringList({"Clean up", "Summarize"}));
    // Drawn opaque in the program's menu colours, its texts readable on it.
    const QImage shot = menu->grab().toImage();
    const QColor margin = shot.pixelColor(shot.width() - 6, shot.height() / 2);
    const QColor text = menu->palette().color(QPalette::WindowText);
    EXPECT_EQ(margin.alpha(), 255);
    EXPECT_GT(std::abs(margin.lightness() - text.lightness()), 100) << margin.name().toStdString() << " under " << text.name().toStdString();
    const int before = host.count(QStringLiteral("inlineWriting"));
    menu->actions().value(1)->trigger();
    menu->close();
    ASSERT_TRUE(waitUntil([&] { return host.count(QStringLiteral("inlineWriting")) > before; }, 10000));
    const QJsonObject request = QJsonDocument::fromJson(host.last(QStringLiteral("inlineWriting"))->value("markdown").toString().toUtf8()).object();
    EXPECT_EQ(request.value("action").toString(), QStringLiteral("summarize"));
}

// Every page function, called the way the host calls it, with what it shows or answers.
TEST(EditorPage, EveryPageFunctionThroughTheBridge)
{
    Host host(QStringLiteral("Hello ![](ostrel-image://a)"));
    ASSERT_TRUE(host.waitForReady());
    struct Row {
        const char *call;
        const char *probe;      // evaluated after the call; empty: the call's own reply
        QVariant expected;
        const char *message;    // a message type the call must make the page send, or empty
    };
    const std::vector<Row> table{
        {"window.vesk.setMode(\"inline\")", "document.getElementById('editor').dataset.mode", "inline", ""},
        {"window.vesk.setMode(\"document\")", "document.getElementById('editor').dataset.mode", "document", ""},
        {"window.vesk.setPlaceholder(\"T\", \"B\")", "window.vesk.state.placeholders.title + window.vesk.state.placeholders.body", "TB", ""},
        {"window.vesk.setEditable(false)", "document.querySelector('.ProseMirror').getAttribute('contenteditable')", "false", ""},
        {"window.vesk.setEditable(true)", "document.querySelector('.ProseMirror').getAttribute('contenteditable')", "true", ""},
        {"window.vesk.setTitleFirst(true)", "document.getElementById('editor').classList.contains('title-first')", true, ""},
        {"window.vesk.setTheme({\"text\":\"#123456\",\"body-font-size\":\"20.0px\"})",
         "getComputedStyle(document.documentElement).getPropertyValue('--text').trim()", "#123456", ""},
        {"window.vesk.setPromotedTitles([\"a\",\"b\"])", "window.vesk.state.promoted.join()", "a,b", ""},
        {"window.vesk.setPendingPromotions([\"c\"])", "window.vesk.state.pending.join()", "c", ""},
        {"window.vesk.setPromoteEnabled(true)", "window.vesk.state.promoteEnabled", true, ""},
        {"window.vesk.setAIActions([\"organize\"])", "window.vesk.state.aiActions.join()", "organize", ""},
        {"window.vesk.setInlineWritingActions([{\"id\":\"organize\",\"title\":\"Organize thoughts\"}], 300.0, \"Polish\")",
         "window.vesk.state.polishPauseMs", 300, ""},
        {"window.vesk.setBlockTools(true)", "window.vesk.state.blockTools", true, ""},
        {"window.vesk.setMenuLabels({\"heading\":{\"title\":\"Heading\"}})", "window.vesk.state.menu.length", 0, ""},
        {"window.vesk.setSecure(true)", "window.vesk.state.secure", true, ""},
        {"window.vesk.setSecure(false)", "window.vesk.state.secure", false, ""},
        {"window.vesk.setLinkHoverEnabled(false)", "window.vesk.state.linkHover", false, ""},
        {"window.vesk.setMeetingContext(true, \"More context\")", "window.vesk.state.meetingContext.label", "More context", ""},
        {"window.vesk.setNoteTags([\"work\"], \"Categories on this note\", {\"work\":\"Remove from work\"}, \"Add category\", false, null)",
         "document.querySelectorAll('.tag-row .tag').length", 1, ""},
        {"window.vesk.focusTagAdd()", "document.activeElement ? document.activeElement.className : ''", "tag-add", ""},
        {"window.vesk.setCategorySuggestionBusy(true)", "window.vesk.state.suggestBusy", true, ""},
        {"window.vesk.setMarkdown(\"# Title\\n\\nBody ![](ostrel-image:\\/\\/a)\", 5)", "window.vesk.generation", 5, "height"},
        {"window.vesk.swapDocument(\"Other\", 6)", "", "# Title\n\nBody ![](ostrel-image://a)", "swapped"},
        {"window.vesk.flushForHost()", "", "Other", ""},
        {"window.vesk.focusBody()", "window.vesk.generation", 6, "focus"},
        {"window.vesk.autofocusNote()", "window.vesk.generation", 6, ""},
        {"window.vesk.editNoteTags()", "", QVariant(), "editNoteTags"},
        {"window.vesk.recordCategoryChange(\"work\")", "", QVariant(), "categoryHistory"},
        {"window.vesk.undoCategoryChange(\"work\")", "", QVariant(), "categoryHistory"},
        {"window.vesk.executeBlock(\"checklist\")", "window.vesk.markdown()", "- [ ] Other", "change"},
        {"window.vesk.insertMarkdown(\"**bold**\")", "window.vesk.markdown().includes('**bold**')", true, ""},
        {"window.vesk.caretAtPoint(30.0, 30.0)", "window.vesk.generation", 6, ""},
        {"window.vesk.chooseInlineWritingAction(\"organize\")", "", QVariant(), "inlineWriting"},
        {"window.vesk.completeInlineWriting(\"no-such-request\", null)", "", false, ""},
        {"window.vesk.undoInlineWriting(\"no-such-request\")", "", false, ""},
        {"window.vesk.insertLocalImage(\"ostrel-image:\\/\\/c\", false)", "window.vesk.markdown().includes('![](ostrel-image://c)')", true, ""},
        {"window.vesk.replaceRef(\"ostrel-image:\\/\\/c\", \"ostrel-remote:\\/\\/images\\/k\\/1.png\")",
         "window.vesk.markdown().includes('![](ostrel-remote://images/k/1.png)')", true, ""},
        {"window.vesk.insertLocalMedia(\"ostrel-media:\\/\\/d.pdf\", \"D.pdf\", true)",
         "window.vesk.markdown().includes('[D.pdf](ostrel-media://d.pdf \"ostrel:pdf\")')", true, ""},
        {"window.vesk.linkResults(1, [])", "window.vesk.generation", 6, ""},
        {"window.vesk.linkPreviewResult(1, null)", "window.vesk.state.linkPreview", "", ""},
        {"window.vesk.promoteOptions([{\"id\":1,\"name\":\"Inbox\"}])", "window.vesk.generation", 6, "popupLayout"},
        {"window.vesk.dismissPopupMenus()", "window.vesk.generation", 6, "popupLayout"},
        {"window.vesk.closeHighlightColors()", "window.vesk.generation", 6, ""},
        {"window.vesk.popupInteraction({\"id\":\"none\",\"gen\":1,\"scrollRevision\":0,\"action\":\"choose\",\"index\":0,\"scrollTop\":0})",
         "window.vesk.generation", 6, ""},
        {"window.vesk.suspendSectionFocus()", "window.vesk.generation", 6, "blur"},
        {"window.vesk.resumeSectionFocus()", "window.vesk.generation", 6, "focus"},
        // Last: a selection shows the selection toolbar, and the offscreen platform makes every
        // window it shows the focused one, which takes the focus from the page.
        {"window.vesk.selectAll()", "window.vesk.editor.state.selection.empty", false, ""},
        {"window.vesk.indent()", "window.vesk.generation", 6, ""},
        {"window.vesk.outdent()", "window.vesk.generation", 6, ""},
    };
    for (const Row &row : table) {
        const int before = row.message[0] ? host.count(QString::fromLatin1(row.message)) : 0;
        const QVariant reply = host.eval(QString::fromLatin1(row.call));
        const QVariant value = row.probe[0] ? host.eval(QString::fromLatin1(row.probe)) : reply;
        if (row.expected.isValid()) {
            EXPECT_EQ(value.toString(), row.expected.toString()) << row.call;
        }
        if (row.message[0]) {
            EXPECT_TRUE(waitUntil([&] { return host.count(QString::fromLatin1(row.message)) > before; }, 5000))
                << row.call << " sent no " << row.message;
        }
    }
    EXPECT_EQ(host.count("runtimeFailure"), 0);
    // What came back carries the generation of the document shown.
    EXPECT_EQ(host.last("swapped")->value("gen").toInt(), 6);
    EXPECT_EQ(host.last("categoryHistory")->value("applied").toBool(), false);
    const QJsonObject *inline_ = host.last("inlineWriting");
    ASSERT_NE(inline_, nullptr);
    EXPECT_EQ(inline_->value("gen").toInt(), 6);
}

// The coordinator and the page together: a host update reaches the page, typing reaches the host.
// The picture of the surface behind the editor is drawn as the page's background; handed over
// again before the last one was drawn, only the newest shows: a large picture followed at once
// by a small one, or by a flat surface, never leaves the large one on the page.
TEST(EditorPage, OnlyTheNewestSurfacePictureIsDrawn)
{
    Host host;
    ASSERT_TRUE(host.waitForReady());
    QWidget *surface = host.editor->webView()->parentWidget();
    ASSERT_TRUE(surface);
    const auto picture = [](int side, QColor top, QColor bottom) {
        QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
        image.fill(top);
        for (int y = side / 2; y < side; ++y)
            for (int x = 0; x < side; ++x)
                image.setPixelColor(x, y, bottom);
        return image;
    };
    const auto handOver = [&](const QBrush &brush) {
        QPalette palette = surface->palette();
        palette.setBrush(QPalette::Window, brush);
        surface->setPalette(palette);
    };
    const auto background = [&] {
        return host.eval(QStringLiteral("document.documentElement.style.backgroundImage")).toString();
    };
    const auto settled = [&] {
        QString last = background();
        for (int i = 0; i < 20; ++i) {
            QTest::qWait(100);
            const QString now = background();
            if (now == last && i >= 3)
                return now;
            last = now;
        }
        return last;
    };
    const QImage large = picture(2400, Qt::darkBlue, Qt::darkCyan);
    const QImage small = picture(32, Qt::darkRed, Qt::darkGreen);
    handOver(QBrush(small));
    const QString smallShown = settled();
    ASSERT_TRUE(smallShown.startsWith(QStringLiteral("url(\"data:image/jpeg;base64,"))) << smallShown.left(60).toStdString();
    handOver(QBrush(large));
    const QString largeShown = settled();
    ASSERT_TRUE(largeShown.startsWith(QStringLiteral("url(")));
    ASSERT_NE(largeShown, smallShown);

    handOver(QBrush(Qt::white));
    ASSERT_TRUE(settled().isEmpty() || settled() == QStringLiteral("none"));
    handOver(QBrush(large));
    handOver(QBrush(small));
    EXPECT_EQ(settled(), smallShown) << "the small picture, handed over last";
    handOver(QBrush(large));
    handOver(QBrush(Qt::white));
    const QString flat = settled();
    EXPECT_TRUE(flat.isEmpty() || flat == QStringLiteral("none")) << flat.left(60).toStdString();
}

// Ctrl+Tab and Ctrl+Shift+Tab take the keyboard from inside a note's list (where Tab nests the
// item) to what stands after and before the editor, and leave the text as it was.
TEST(EditorPage, CtrlTabLeavesTheNoteBothWays)
{
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    auto *before = new QPushButton(QStringLiteral("Before"), &window);
    auto *editor = new VeskEditor(&window);
    auto *after = new QPushButton(QStringLiteral("After"), &window);
    for (QWidget *w : {static_cast<QWidget *>(before), static_cast<QWidget *>(editor), static_cast<QWidget *>(after)})
        column->addWidget(w);
    before->setFocusPolicy(Qt::StrongFocus);
    after->setFocusPolicy(Qt::StrongFocus);
    window.resize(720, 520);
    EditorInputs inputs;
    inputs.markdown = QStringLiteral("- one\n- two");
    inputs.documentID = QStringLiteral("note-1");
    editor->setInputs(inputs, EditorEnvironment{});
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ASSERT_TRUE(waitUntil([&] { return editor->coordinator()->ready() && editor->webView()->focusProxy(); }, 30000));
    const auto pageText = [&] { return runTask(editor->webView()->pageView()->evaluateAwaited(QStringLiteral("window.vesk.markdown()"))).toString(); };
    const QString text = pageText();
    ASSERT_EQ(text, inputs.markdown);
    for (const bool forward : {true, false}) {
        SCOPED_TRACE(forward ? "Ctrl+Tab" : "Ctrl+Shift+Tab");
        runTask(editor->webView()->pageView()->evaluateAwaited(QStringLiteral("window.vesk.editor.commands.focus('end')")));
        QWidget *input = editor->webView()->focusProxy();
        input->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == input; }, 5000));
        if (forward)
            QTest::keyClick(input, Qt::Key_Tab, Qt::ControlModifier);
        else
            QTest::keyClick(input, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        QWidget *reached = forward ? after : before;
        EXPECT_TRUE(waitUntil([&] { return QApplication::focusWidget() == reached; }, 5000))
            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
        EXPECT_EQ(pageText(), text);
    }
}

TEST(EditorPage, TypedTextReachesTheHost)
{
    Host host(QStringLiteral("Start"));
    ASSERT_TRUE(host.waitForReady());
    QWidget *input = host.focusAtEnd();
    ASSERT_NE(input, nullptr);
    QTest::keyClicks(input, QStringLiteral(" typed"));
    ASSERT_TRUE(waitUntil([&] { return !host.commits.empty() && host.commits.back().second == "Start typed"; }, 10000))
        << (host.commits.empty() ? "" : host.commits.back().second.toStdString());
    EXPECT_EQ(host.commits.back().first, "note-1");
    // A switch to another note hands back note-1's text and shows note-2's.
    host.inputs.documentID = "note-2";
    host.inputs.markdown = "Second";
    host.editor->setInputs(host.inputs, host.env);
    ASSERT_TRUE(waitUntil([&] { return host.pageText() == "Second"; }, 10000));
    EXPECT_TRUE(waitUntil([&] { return !host.editor->coordinator()->swapInFlight(); }, 5000));
}

// Paint events a widget receives.
struct PaintCounter : QObject {
    int paints = 0;
    explicit PaintCounter(QWidget *widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// An editor holding the keyboard, left alone once its caret stops blinking, draws nothing: the
// engine's own blink (its rate is taken when the page's contents are first made, here by a
// script sent before the page loads) stays off under a desktop that blinks carets.
TEST(EditorPage, AnEditorLeftAloneDrawsNothingOnceItsCaretRests)
{
    struct BlinkingDesktop {
        int flashTime = QGuiApplication::styleHints()->cursorFlashTime();
        BlinkingDesktop()
        {
            QGuiApplication::styleHints()->setCursorFlashTime(1000);
            EditorWebView::setCaretBlinkTimeout(300);
        }
        ~BlinkingDesktop()
        {
            EditorWebView::setCaretBlinkTimeout(10000);
            QGuiApplication::styleHints()->setCursorFlashTime(flashTime);
        }
    } desktop;
    Host host(QStringLiteral("Resting"), false, true);
    ASSERT_TRUE(host.waitForReady());
    QWidget *input = host.focusAtEnd();
    ASSERT_NE(input, nullptr);
    QTest::keyClicks(input, QStringLiteral(" here"));
    ASSERT_TRUE(waitUntil([&] { return host.pageText() == "Resting here"; }, 10000));
    // The page's own blink ends 300 ms after the last key.
    QTest::qWait(1500);
    PaintCounter counter(input);
    QTest::qWait(2500);
    EXPECT_EQ(counter.paints, 0);
}

// A new note typed into, then the section left and the appearance switched: the page keeps
// showing the typed text (it once fell back to the host's empty push, "Untitled" over a note
// that held text), and typing on saves onto that text.
TEST(EditorPage, AnAppearanceSwitchAfterTypingKeepsTheTypedText)
{
    AppearanceMonitor::shared().setOverride(Appearance::light());
    Host host(QStringLiteral(""));
    ASSERT_TRUE(host.waitForReady());
    QTest::keyClicks(host.focusAtEnd(), QStringLiteral("Trip checklist"));
    ASSERT_TRUE(waitUntil([&] { return !host.commits.empty() && host.commits.back().second == "Trip checklist"; }, 30000));
    // Another section takes the keyboard.
    const int blurs = host.count(QStringLiteral("blur"));
    host.eval(QStringLiteral("window.vesk.editor.commands.blur()"));
    ASSERT_TRUE(waitUntil([&] { return host.count(QStringLiteral("blur")) > blurs && !host.editor->coordinator()->focused(); }, 10000));
    AppearanceMonitor::shared().setOverride(Appearance::darkAppearance());
    EXPECT_EQ(host.pageText(), QStringLiteral("Trip checklist"));
    QTest::keyClicks(host.focusAtEnd(), QStringLiteral("!"));
    ASSERT_TRUE(waitUntil([&] { return host.commits.back().second != "Trip checklist"; }, 30000));
    EXPECT_EQ(host.commits.back(), std::make_pair(QStringLiteral("note-1"), QStringLiteral("Trip checklist!")));
    AppearanceMonitor::shared().setOverride(std::nullopt);
}

// A new note shown in the editor that held another one takes the keyboard from where it was (the
// list, the sidebar), with the caret in its title.
TEST(EditorPage, ANewNoteTakesTheKeyboardIntoItsTitle)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *elsewhere = new QLineEdit(&window);
    layout->addWidget(elsewhere);
    auto editor = new VeskEditor(&window);
    layout->addWidget(editor);
    window.resize(720, 520);
    EditorInputs inputs;
    inputs.markdown = QStringLiteral("Older note");
    inputs.documentID = QStringLiteral("note-1");
    inputs.placeholder = QStringLiteral("Untitled");
    inputs.titleFirst = true;
    editor->setInputs(inputs);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    VeskEditorCoordinator *coordinator = editor->coordinator();
    ASSERT_TRUE(waitUntil([&] { return coordinator->ready() && coordinator->generation() >= 1; }, 30000));
    elsewhere->setFocus();
    ASSERT_TRUE(elsewhere->hasFocus());
    inputs.markdown = QString();
    inputs.documentID = QStringLiteral("new-note");
    inputs.autofocus = true;
    editor->setInputs(inputs);
    const auto eval = [&](const QString &script) { return runTask(editor->webView()->pageView()->evaluateAwaited(script)); };
    ASSERT_TRUE(waitUntil([&] { return eval(QStringLiteral("window.vesk.editor.isFocused")).toBool(); }, 15000));
    EXPECT_FALSE(elsewhere->hasFocus());
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Groceries"));
    EXPECT_TRUE(waitUntil([&] { return eval(QStringLiteral("window.vesk.markdown()")).toString() == "Groceries"; }, 30000))
        << eval(QStringLiteral("window.vesk.markdown()")).toString().toStdString();
    EXPECT_EQ(elsewhere->text(), QString());
}

// The meetings page's notes in the same editor: inline, and typing comes back by meeting.
TEST(EditorPage, MeetingNotesEditorHandsBackTypedTextByMeeting)
{
    auto commits = std::make_shared<std::vector<std::pair<QString, QString>>>();
    MeetingNotesWebEditor notes;
    notes.resize(720, 480);
    MeetingNotesEditor::Inputs in;
    in.markdown = QStringLiteral("Agenda");
    in.documentID = QStringLiteral("M1");
    in.placeholder = QStringLiteral("Edit meeting notes…");
    in.saveKind = server::SaveKind::meetingNotes;
    in.onCommit = [commits](QString id, QString text) { commits->emplace_back(id, text); };
    notes.setInputs(in);
    notes.show();
    VeskEditorCoordinator *coordinator = notes.editor()->coordinator();
    ASSERT_TRUE(waitUntil([&] { return coordinator->ready() && coordinator->generation() >= 1; }, 30000));
    const auto eval = [&](const QString &script) { return runTask(notes.editor()->webView()->pageView()->evaluateAwaited(script)); };
    EXPECT_EQ(eval(QStringLiteral("window.vesk.markdown()")).toString(), QStringLiteral("Agenda"));
    // As for the note editor: the keys go in once the page holds the focus, and reach it on the
    // web engine's schedule.
    eval(QStringLiteral("window.vesk.editor.commands.focus('end')"));
    ASSERT_TRUE(waitUntil([&] { return eval(QStringLiteral("window.vesk.editor.isFocused")).toBool(); }, 10000));
    QTest::keyClicks(notes.editor()->webView()->focusProxy(), QStringLiteral(" ok"));
    ASSERT_TRUE(waitUntil([&] { return eval(QStringLiteral("window.vesk.markdown()")).toString() == "Agenda ok"; }, 30000));
    ASSERT_TRUE(waitUntil([&] { return !commits->empty() && commits->back().second == "Agenda ok"; }, 30000))
        << (commits->empty() ? "" : commits->back().second.toStdString());
    EXPECT_EQ(commits->back().first, QStringLiteral("M1"));
    // The Insert menu's block is carried out in the page.
    in.markdown = QStringLiteral("Agenda ok");
    in.commandID = QUuid::createUuid();
    in.commandName = QStringLiteral("divider");
    notes.setInputs(in);
    EXPECT_TRUE(waitUntil([&] { return eval(QStringLiteral("window.vesk.markdown()")).toString().contains(QStringLiteral("---")); }, 15000))
        << eval(QStringLiteral("window.vesk.markdown()")).toString().toStdString();
}

// A capture's notes start with the preparation it carried: the keys typed at once go on a line of
// their own below it, never onto its last word (also when it ended in a space, which the text
// loses), and the carried text alone is handed back as it came. The same when the preparation
// comes into the notes of a capture being started, before or after they took the keyboard.
TEST(EditorPage, CarriedNotesStayWholeAboveWhatIsTyped)
{
    enum class Carried { loaded, prependedAfterFocus, prependedBeforeFocus };
    const struct {
        const char *what;
        QString text;
        Carried how;
        QString typedEnd;  // the end of the notes once "Figures" is typed
    } cases[] = {
        {"carried as the notes load", QStringLiteral("Check the budget"), Carried::loaded, QStringLiteral("Check the budget\n\nFigures")},
        {"ending in a space", QStringLiteral("Ask about the budget. "), Carried::loaded, QStringLiteral("Ask about the budget.\n\nFigures")},
        {"a list", QStringLiteral("- one\n- two"), Carried::loaded, QStringLiteral("two\n\nFigures")},
        {"put before an empty page with the caret", QStringLiteral("Check the budget"), Carried::prependedAfterFocus,
         QStringLiteral("Check the budget\n\nFigures")},
        {"put before an empty page, the keyboard after", QStringLiteral("Ask about it. "), Carried::prependedBeforeFocus,
         QStringLiteral("Ask about it.\n\nFigures")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        auto commits = std::make_shared<std::vector<std::pair<QString, QString>>>();
        MeetingNotesWebEditor notes;
        notes.resize(720, 480);
        MeetingNotesEditor::Inputs in;
        in.markdown = c.how == Carried::loaded ? c.text : QString();
        in.documentID = QStringLiteral("capture:job-1");
        in.placeholder = QStringLiteral("Add your notes…");
        in.saveKind = server::SaveKind::note;
        in.autofocus = c.how != Carried::prependedBeforeFocus;
        in.autofocusBelowText = true;
        in.onCommit = [commits](QString id, QString text) { commits->emplace_back(id, text); };
        notes.setInputs(in);
        notes.show();
        VeskEditorCoordinator *coordinator = notes.editor()->coordinator();
        ASSERT_TRUE(waitUntil([&] { return coordinator->ready() && coordinator->generation() >= 1; }, 30000));
        const auto eval = [&](const QString &script) { return runTask(notes.editor()->webView()->pageView()->evaluateAwaited(script)); };
        if (c.how == Carried::prependedBeforeFocus) {
            // The order a capture being started gives: its preparation comes in, then the keyboard.
            eval(QStringLiteral("window.vesk.prependMarkdown(%1)").arg(EditorScript::jsonString(c.text)));
            notes.editor()->webView()->pageView()->focusView();
            eval(QStringLiteral("window.vesk.autofocusNote(true)"));
        }
        ASSERT_TRUE(waitUntil([&] { return eval(QStringLiteral("window.vesk.editor.isFocused")).toBool(); }, 15000));
        if (c.how == Carried::prependedAfterFocus) {
            in.commandID = QUuid::createUuid();
            in.commandName = QStringLiteral("prependMarkdown");
            in.commandArgument = c.text;
            notes.setInputs(in);
            ASSERT_TRUE(waitUntil([&] { return !eval(QStringLiteral("window.vesk.markdown()")).toString().isEmpty(); }, 15000));
        }
        EXPECT_EQ(eval(QStringLiteral("window.vesk.markdown()")).toString(), c.text) << "the empty line is no edit";
        QTest::keyClicks(notes.editor()->webView()->focusProxy(), QStringLiteral("Figures"));
        EXPECT_TRUE(waitUntil([&] { return eval(QStringLiteral("window.vesk.markdown()")).toString().endsWith(c.typedEnd); }, 30000))
            << eval(QStringLiteral("window.vesk.markdown()")).toString().toStdString();
        EXPECT_TRUE(waitUntil([&] { return !commits->empty() && commits->back().second.endsWith(c.typedEnd); }, 30000));
        EXPECT_TRUE(!commits->empty() && commits->back().second.startsWith(c.text.left(5)));
    }
}

// In a scrolling document the meeting notes are as tall as their text: the document scrolls, not
// a box inside it, and what follows the notes sits below their last line.
TEST(EditorPage, MeetingNotesAreAsTallAsTheirTextInAScrollingDocument)
{
    QScrollArea scroll;
    scroll.setWidgetResizable(true);
    scroll.resize(720, 320);
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    auto *notes = new MeetingNotesWebEditor(column);
    layout->addWidget(notes);
    auto *after = new QLabel(QStringLiteral("Action items"), column);
    layout->addWidget(after);
    layout->addStretch(1);
    scroll.setWidget(column);
    QStringList paragraphs;
    for (int i = 0; i < 30; ++i)
        paragraphs << QStringLiteral("Paragraph %1 of the summary, long enough to read as a line.").arg(i);
    MeetingNotesEditor::Inputs in;
    in.markdown = paragraphs.join(QStringLiteral("\n\n"));
    in.documentID = QStringLiteral("M1");
    in.saveKind = server::SaveKind::meetingNotes;
    in.onCommit = [](QString, QString) {};
    notes->setInputs(in);
    scroll.show();
    VeskEditorCoordinator *coordinator = notes->editor()->coordinator();
    ASSERT_TRUE(waitUntil([&] { return coordinator->ready() && coordinator->generation() >= 1; }, 30000));
    const auto eval = [&](const QString &script) { return runTask(notes->editor()->webView()->pageView()->evaluateAwaited(script)); };
    const auto textHeight = [&] { return eval(QStringLiteral("document.scrollingElement.scrollHeight")).toInt(); };
    ASSERT_TRUE(waitUntil([&] { return textHeight() > 600; }, 15000)) << textHeight();
    EXPECT_TRUE(waitUntil([&] { return notes->editor()->webView()->height() >= textHeight(); }, 15000))
        << "the notes are " << notes->editor()->webView()->height() << " high for " << textHeight() << " of text";
    EXPECT_GT(scroll.verticalScrollBar()->maximum(), 300) << "the document scrolls";
    EXPECT_GE(after->y(), notes->geometry().bottom()) << "what follows sits below the notes";
}

// A picture dropped on the column around the meeting notes goes into them, unless the notes
// may reach no other host: then nothing is inserted.
TEST(EditorPage, MeetingNotesTakeAPictureDroppedBesideThemWhenRemoteRequestsAreAllowed)
{
    for (const bool remote : {true, false}) {
        SCOPED_TRACE(remote ? "remote requests allowed" : "remote requests off");
        OwnImageFolder images;
        QWidget column;
        column.resize(720, 520);
        auto *layout = new QVBoxLayout(&column);
        auto *notes = new MeetingNotesWebEditor(&column);
        layout->addWidget(notes);
        notes->takeDropsOn(&column);
        MeetingNotesEditor::Inputs in;
        in.markdown = QStringLiteral("Agenda");
        in.documentID = QStringLiteral("M1");
        in.saveKind = server::SaveKind::meetingNotes;
        in.allowsRemoteRequests = remote;
        in.onCommit = [](QString, QString) {};
        notes->setInputs(in);
        column.show();
        VeskEditorCoordinator *coordinator = notes->editor()->coordinator();
        ASSERT_TRUE(waitUntil([&] { return coordinator->ready() && coordinator->generation() >= 1; }, 30000));
        ASSERT_TRUE(coordinator->desired().has_value());
        EXPECT_EQ(coordinator->desired()->allowsRemoteRequests, remote);
        EXPECT_TRUE(column.acceptDrops());
        QImage picture(2, 2, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QMimeData mime;
        mime.setImageData(picture);
        QDragEnterEvent enter(QPoint(4, 4), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&column, &enter);
        EXPECT_TRUE(enter.isAccepted()) << "the column takes pictures";
        QDropEvent drop(QPointF(4, 4), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&column, &drop);
        EXPECT_TRUE(drop.isAccepted());
        const auto markdown = [&] {
            return runTask(notes->editor()->webView()->pageView()->evaluateAwaited(QStringLiteral("window.vesk.markdown()"))).toString();
        };
        if (remote) {
            EXPECT_TRUE(waitUntil([&] { return markdown().contains(QStringLiteral("ostrel-image://")); }, 15000)) << markdown().toStdString();
        } else {
            QTest::qWait(500);
            EXPECT_FALSE(markdown().contains(QStringLiteral("ostrel-image://"))) << markdown().toStdString();
        }
    }
}

// Quitting right after typing keeps every character: real key events, then at once the quit
// flush, then the editor goes away.
TEST(EditorPage, QuittingRightAfterTypingKeepsEveryCharacter)
{
    for (int round = 0; round < 3; ++round) {
        Host host(QStringLiteral(""));
        ASSERT_TRUE(host.waitForReady());
        QWidget *input = host.focusAtEnd();
        ASSERT_NE(input, nullptr);
        const QString typed = QStringLiteral("quick brown fox %1").arg(round);
        QTest::keyClicks(input, typed);
        // The web engine hands key events to the page on its own schedule, and on a loaded
        // machine they can arrive after the flush's request; wait until the page holds them (its
        // change report is still pending), then quit at once. The pass ends as soon as the page's
        // reply is in; the program's 800 ms bound is about a page that never answers, so a loaded
        // machine gets a generous one here.
        ASSERT_TRUE(waitUntil([&] { return host.pageText() == typed; }, 30000)) << "round " << round;
        QElapsedTimer pass;
        pass.start();
        runTask(QuitFlushPass::shared().run(std::chrono::seconds(60)));
        EXPECT_LT(pass.elapsed(), 60000) << "the page never answered the quit flush";
        ASSERT_FALSE(host.commits.empty()) << "round " << round;
        EXPECT_EQ(host.commits.back().second, typed) << "round " << round;
        host.editor.reset();
    }
}

TEST(EditorPage, ClosingRightAfterTypingKeepsEveryCharacter)
{
    Host host(QStringLiteral("Draft"));
    ASSERT_TRUE(host.waitForReady());
    QTest::keyClicks(host.focusAtEnd(), QStringLiteral(" and more"));
    // As for quitting: the keys reach the page on the web engine's schedule, so wait until the
    // page holds them; its change report is still pending.
    ASSERT_TRUE(waitUntil([&] { return host.pageText() == "Draft and more"; }, 30000));
    host.editor.reset();   // the view goes away: the final flush still reaches the host
    ASSERT_TRUE(waitUntil([&] { return !host.commits.empty() && host.commits.back().second == "Draft and more"; }, 60000))
        << (host.commits.empty() ? "nothing committed" : host.commits.back().second.toStdString());
}

// Keys the page holds back (typed, not applied, their releases not counted) until the test lets
// them go: keys still on their way to the page, deterministically.
const char *const kHeldKeys = R"JS(
window.heldKeys = { on: false, text: "", releases: 0 };
for (const type of ["keydown", "keypress", "beforeinput"])
  window.addEventListener(type, (e) => {
    if (!window.heldKeys.on) return;
    if (type == "keypress") window.heldKeys.text += e.key.length == 1 ? e.key : String.fromCharCode(e.charCode);
    // A key's press is let through to the browser, which would otherwise make no keypress.
    if (type != "keydown") e.preventDefault();
    e.stopImmediatePropagation();
  }, true);
window.addEventListener("keyup", (e) => {
  if (!window.heldKeys.on) return;
  window.heldKeys.releases++;
  e.stopImmediatePropagation();
}, true);
window.releaseHeldKeys = () => {
  const held = window.heldKeys;
  held.on = false;
  window.vesk.editor.commands.insertContent(held.text);
  for (let i = 0; i < held.releases; i++) window.dispatchEvent(new KeyboardEvent("keyup", { key: "x" }));
};
)JS";

// The editor goes (a note closed, the window rebuilt) while keys are still on their way to its
// page: the page hands their text back after the view is gone, and it reaches the host.
TEST(EditorPage, ClosingWhileKeysAreOnTheirWayKeepsThem)
{
    Host host(QStringLiteral("Draft"), false, false, QString::fromUtf8(kHeldKeys));
    ASSERT_TRUE(host.waitForReady());
    QWidget *input = host.focusAtEnd();
    ASSERT_NE(input, nullptr);
    host.eval(QStringLiteral("window.heldKeys.on = true"));
    QTest::keyClicks(input, QStringLiteral(" and more"));
    ASSERT_TRUE(waitUntil([&] { return host.eval(QStringLiteral("window.heldKeys.releases")).toInt() == 9; }, 30000));
    const QPointer<QWebEnginePage> page = host.editor->webView()->page();
    host.editor.reset();
    ASSERT_TRUE(page) << "the page went with its view";
    page->runJavaScript(QStringLiteral("window.releaseHeldKeys()"), QWebEngineScript::MainWorld);
    ASSERT_TRUE(waitUntil([&] { return !host.commits.empty() && host.commits.back().second == "Draft and more"; }, 30000))
        << (host.commits.empty() ? "nothing committed" : host.commits.back().second.toStdString());
    EXPECT_TRUE(waitUntil([&] { return !page; }, 10000)) << "the page outlived its last answer";
}

// An editor sized to its text lies in its page's scroll area (a task's notes, meeting notes): the
// wheel over it scrolls that page, through the widgets between them.
TEST(EditorPage, TheWheelOverAnInlineEditorScrollsThePageAroundIt)
{
    QScrollArea area;
    area.resize(600, 300);
    auto *content = new QWidget;
    content->setFixedSize(560, 1200);
    auto *between = new QWidget(content);
    between->setGeometry(0, 100, 560, 400);
    auto *view = new EditorWebView(between);
    view->setGeometry(0, 0, 560, 400);
    view->pageView()->sizesToContent = true;
    area.setWidget(content);
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    view->loadEditorPage();
    ASSERT_TRUE(waitUntil([&] { return view->focusProxy() != nullptr; }, 20000));
    QWidget *input = view->focusProxy();
    const QPointF at(50, 50);
    QWheelEvent wheel(at, QPointF(input->mapToGlobal(at.toPoint())), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(input, &wheel);
    EXPECT_GT(area.verticalScrollBar()->value(), 0) << "the wheel over the editor scrolled nothing";
}

// Keys pressed in the page: the window's Ctrl+K (Quick Open) leaves a selection alone, and a
// typed address or Markdown link becomes a link.
TEST(EditorPage, KeysForLinksAndTheWindowsCtrlK)
{
    // The desktop's key bindings (Ctrl+K deletes to the end of the line) exist only under X.
    if (!runsUnderXServer())
        return;
    Host host(QStringLiteral("Keep this text"));
    ASSERT_TRUE(host.waitForReady());
    int quickOpens = 0;
    auto *quickOpen = new QAction(host.editor.get());
    quickOpen->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
    QObject::connect(quickOpen, &QAction::triggered, [&] { ++quickOpens; });
    host.editor->addAction(quickOpen);
    host.editor->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(host.editor.get()));
    QWidget *input = host.focusAtEnd();
    host.eval(QStringLiteral("window.vesk.editor.commands.selectAll()"));
    QTest::keyClick(input, Qt::Key_K, Qt::ControlModifier);
    EXPECT_TRUE(waitUntil([&] { return quickOpens > 0 || host.pageText() != "Keep this text"; }, 10000));
    EXPECT_EQ(quickOpens, 1);
    QTest::qWait(300);
    EXPECT_EQ(host.pageText(), "Keep this text");

    host.eval(QStringLiteral("window.vesk.editor.commands.focus('end')"));
    QTest::keyClicks(input, QStringLiteral(" see https://example.com/a and [the plan](https://example.com/plan) "));
    EXPECT_TRUE(waitUntil([&] {
        return host.pageText() == "Keep this text see <https://example.com/a> and [the plan](https://example.com/plan) ";
    }, 20000)) << host.pageText().toStdString();
}

// Widgets laid over an editor (quick open's panel, toasts, sheets) stay above it: the web engine
// draws a view whose page is see-through above every widget of its window, so the page takes
// the colour of the surface it sits on, in light and in dark.
TEST(EditorPage, WidgetsOverTheEditorStayAboveIt)
{
    Host host(QStringLiteral("Text under an overlay"));
    ASSERT_TRUE(host.waitForReady());
    EditorWebView *view = host.editor->webView();
    ASSERT_TRUE(view->focusProxy());
    EXPECT_FALSE(view->focusProxy()->testAttribute(Qt::WA_AlwaysStackOnTop)) << "the view is drawn over the widgets above it";
    EXPECT_EQ(view->page()->backgroundColor(), host.editor->palette().color(QPalette::Window));

    // A dark surface: the page follows the colour its host is given.
    QPalette dark = host.editor->palette();
    dark.setColor(QPalette::Window, QColor(30, 30, 32));
    host.editor->setPalette(dark);
    QCoreApplication::processEvents();
    EXPECT_EQ(view->page()->backgroundColor(), QColor(30, 30, 32));
    EXPECT_FALSE(view->focusProxy()->testAttribute(Qt::WA_AlwaysStackOnTop));
}

// A page given a new background while its view is hidden can keep the web engine drawing frames
// for it sixty times a second: a hidden editor takes its surface's colour only once it shows.
TEST(EditorPage, AHiddenEditorTakesItsSurfaceWhenItShows)
{
    for (const bool shownBefore : {false, true}) {
        SCOPED_TRACE(shownBefore ? "shown, then hidden" : "never shown");
        QWidget window;
        window.resize(720, 480);
        auto *layout = new QVBoxLayout(&window);
        auto *host = new QWidget(&window);
        layout->addWidget(host);
        auto *hostLayout = new QVBoxLayout(host);
        auto *view = new EditorWebView(host);
        hostLayout->addWidget(view);
        if (!shownBefore)
            host->hide();
        window.show();
        QCoreApplication::processEvents();
        if (shownBefore) {
            ASSERT_TRUE(waitUntil([&] { return view->page()->backgroundColor() == host->palette().color(QPalette::Window); }, 10000));
            host->hide();
        }
        const QColor before = view->page()->backgroundColor();
        for (const QColor &surface : {QColor(30, 30, 32), QColor(200, 40, 40)}) {
            QPalette palette = host->palette();
            palette.setColor(QPalette::Window, surface);
            host->setPalette(palette);
            QCoreApplication::processEvents();
        }
        EXPECT_EQ(view->page()->backgroundColor(), before) << "a hidden page was given a new background";
        host->show();
        QCoreApplication::processEvents();
        EXPECT_EQ(view->page()->backgroundColor(), QColor(200, 40, 40));
    }
}

// The page follows each surface its host is handed, a picture or one colour, in any order: after
// one colour (a high-contrast appearance) the next picture still reaches it, as a meeting page
// switched back from dark high contrast to light hands its editors one.
TEST(EditorPage, TheEditorFollowsItsSurfaceFromAPictureToOneColourAndBack)
{
    QWidget window;
    window.resize(720, 480);
    // The surface is handed to a widget above the editor's host, as to a scroll area's viewport.
    auto *holder = new QWidget(&window);
    (new QVBoxLayout(&window))->addWidget(holder);
    auto *host = new QWidget(holder);
    (new QVBoxLayout(holder))->addWidget(host);
    auto *view = new EditorWebView(host);
    (new QVBoxLayout(host))->addWidget(view);
    window.show();
    QCoreApplication::processEvents();
    const auto picture = [](const QColor &colour) {
        QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
        image.fill(colour);
        QPainter(&image).fillRect(0, 32, 64, 32, colour.darker(110));
        QBrush brush(image);
        brush.setColor(colour);
        return brush;
    };
    const QBrush surfaces[] = {picture(QColor(245, 249, 252)), QBrush(QColor(Qt::black)), picture(QColor(38, 43, 45)),
                               picture(QColor(232, 236, 238)), QBrush(QColor(30, 30, 32)), QBrush(QColor(250, 250, 250)),
                               picture(QColor(240, 244, 246))};
    int step = 0;
    for (const QBrush &surface : surfaces) {
        QPalette palette = holder->palette();
        palette.setBrush(QPalette::Window, surface);
        holder->setPalette(palette);
        QCoreApplication::processEvents();
        EXPECT_EQ(view->page()->backgroundColor().name(QColor::HexArgb).toStdString(), surface.color().name(QColor::HexArgb).toStdString())
            << "step " << step << (surface.style() == Qt::TexturePattern ? ", a picture" : ", one colour");
        ++step;
    }
}

// A look at the page in light and dark, kept as PNG files for a person to see.
TEST(EditorPage, GrabsInLightAndDark)
{
    const QString folder = qEnvironmentVariable("OSTREL_EDITOR_GRABS", QDir::temp().filePath("ostrel-editor-grabs"));
    QDir().mkpath(folder);
    for (bool dark : {false, true}) {
        // The editor draws in the program's appearance.
        AppearanceMonitor::shared().setOverride(dark ? Appearance::darkAppearance() : Appearance::light());
        Host host(QStringLiteral("# Weekly plan\n\nNotes from **Monday** with a [link](ostrel://note/1).\n\n- [ ] Send the draft\n- [x] Call Ana\n\n> Quoted line\n\n| a | b |\n| --- | --- |\n| 1 | 2 |"),
                  dark);
        ASSERT_TRUE(host.waitForReady());
        // The page is transparent: the window around it gives the surface.
        host.editor->setAutoFillBackground(true);
        QPalette palette = host.editor->palette();
        palette.setColor(QPalette::Window, dark ? QColor(0x1e, 0x1e, 0x1e) : QColor(Qt::white));
        host.editor->setPalette(palette);
        QTest::qWait(400);
        // The page draws with the host's tokens: light text on dark, dark text on light.
        const QString color = host.eval("getComputedStyle(document.querySelector('.ProseMirror p')).color").toString();
        const QStringList rgb = QString(color).remove("rgba(").remove("rgb(").remove(")").split(",");
        ASSERT_GE(rgb.size(), 3) << color.toStdString();
        const int level = rgb[0].trimmed().toInt() + rgb[1].trimmed().toInt() + rgb[2].trimmed().toInt();
        EXPECT_EQ(level > 3 * 128, dark) << color.toStdString();
        EXPECT_FALSE(host.eval("document.body.innerText.includes('bulletList')").toBool()) << "no commands shown unless asked";
        // Something was drawn: more than one distinct colour, once the web engine has painted.
        QImage image;
        QSet<QRgb> colors;
        (void)waitUntil([&] {
            image = host.editor->grab().toImage();
            colors.clear();
            for (int y = 0; y < image.height(); y += 7)
                for (int x = 0; x < image.width(); x += 7)
                    colors.insert(image.pixel(x, y));
            return colors.size() > 2;
        }, 10000);
        ASSERT_FALSE(image.isNull());
        image.save(QDir(folder).filePath(dark ? "editor-dark.png" : "editor-light.png"));
        EXPECT_GT(colors.size(), 2);
        // An open checkbox is drawn in the appearance too: the engine's own box stayed a white
        // square on a dark page.
        const QVariantList box = host.eval(QStringLiteral(
            "(() => { const b = document.querySelector('.ProseMirror li[data-checked=\"false\"] input').getBoundingClientRect();"
            " return [Math.round(b.left + b.width / 2), Math.round(b.top + b.height / 2)]; })()")).toList();
        ASSERT_EQ(box.size(), 2);
        const QPoint centre = host.editor->webView()->mapTo(host.editor.get(), QPoint(box[0].toInt(), box[1].toInt()));
        const QColor inside = image.pixelColor(centre * image.devicePixelRatio());
        EXPECT_EQ(inside.lightness() > 128, !dark) << (dark ? "dark " : "light ") << inside.name().toStdString();
    }
    AppearanceMonitor::shared().setOverride(std::nullopt);
}

// The page's messages held back until the test lets them go: a page that has not said it is
// ready, however fast the machine.
const char *const kHeldReady = R"JS(
(() => {
  const handler = window.webkit.messageHandlers.vesk;
  const real = handler.postMessage.bind(handler);
  const held = [];
  window.readyHeld = true;
  handler.postMessage = (body) => { if (window.readyHeld) held.push(body); else real(body); };
  window.releaseReady = () => { window.readyHeld = false; held.splice(0).forEach(real); };
})();
)JS";

// Where a character of the page's text lies, in the view (its left edge, halfway down).
QPoint characterAt(Host &host, const QString &word, int offset)
{
    const QVariantList xy = host.eval(QStringLiteral(
        "(() => { const w = document.createTreeWalker(document.querySelector('.ProseMirror'), NodeFilter.SHOW_TEXT); let n;"
        " while ((n = w.nextNode())) { const i = n.data.indexOf('%1'); if (i >= 0) { const r = document.createRange();"
        " r.setStart(n, i + %2); r.setEnd(n, i + %2 + 1); const b = r.getBoundingClientRect();"
        " return [Math.round(b.left + 1), Math.round(b.top + b.height / 2)]; } } return []; })()")
        .arg(word).arg(offset)).toList();
    return xy.size() == 2 ? QPoint(xy[0].toInt(), xy[1].toInt()) : QPoint(-1, -1);
}

// A window just opened: a person clicks in the note's body and types before its page has
// shown the note. Every key lands at the press (Return and Backspace as those keys), none in
// the title line, and keys typed after the page took over follow them.
TEST(EditorPage, KeysTypedBeforeThePageShowsTheNoteLandWhereThePersonClicked)
{
    const QString note = QStringLiteral("Title line\n\nBody text here");
    QPoint press;
    {
        Host reference(note);
        ASSERT_TRUE(reference.waitForReady());
        ASSERT_TRUE(waitUntil([&] { return characterAt(reference, QStringLiteral("text"), 2).x() >= 0; }, 10000));
        press = characterAt(reference, QStringLiteral("text"), 2);
    }
    ASSERT_GE(press.x(), 0);
    Host host(note, false, false, QString::fromUtf8(kHeldReady));
    ASSERT_TRUE(waitUntil([&] { return host.editor->webView()->focusProxy() && host.eval(QStringLiteral("!!window.vesk")).toBool(); }, 30000));
    ASSERT_FALSE(host.editor->coordinator()->ready());
    QWidget *proxy = host.editor->webView()->focusProxy();
    host.editor->activateWindow();
    QTest::mouseClick(proxy, Qt::LeftButton, {}, press);
    QWidget *keys = QApplication::focusWidget() ? QApplication::focusWidget() : proxy;
    QTest::keyClicks(keys, QStringLiteral("ABx"));
    QTest::keyClick(keys, Qt::Key_Backspace);
    QTest::keyClick(keys, Qt::Key_Return);
    QTest::keyClicks(keys, QStringLiteral("C"));
    // Keys given to the engine reach the page on its own schedule.
    QTest::qWait(300);
    host.eval(QStringLiteral("window.releaseReady()"));
    const QString expected = QStringLiteral("Title line\n\nBody teAB\n\nCxt here");
    ASSERT_TRUE(waitUntil([&] { return !host.commits.empty() && host.commits.back().second == expected; }, 30000))
        << (host.commits.empty() ? "nothing committed" : host.commits.back().second.toStdString());
    ASSERT_TRUE(waitUntil([&] { return !host.editor->webView()->pageView()->holdsInput; }, 10000));
    QTest::keyClicks(host.editor->webView()->focusProxy(), QStringLiteral("D"));
    EXPECT_TRUE(waitUntil([&] { return host.commits.back().second == QStringLiteral("Title line\n\nBody teAB\n\nCDxt here"); }, 30000))
        << host.commits.back().second.toStdString();
}

// The page's animation frames, held while `framesHeld` is set: a busy page draws its next frame late.
const char *const kHeldFrames = R"JS(
(() => {
  const real = window.requestAnimationFrame.bind(window);
  window.framesHeld = false;
  window.requestAnimationFrame = (callback) => window.framesHeld ? 0 : real(callback);
})();
)JS";

// Once the held keys are in, the keyboard goes to the page itself: its next key lands in the note
// even when the page draws no frame in between.
TEST(EditorPage, TheFirstKeyAfterTheHeldOnesLandsBeforeThePageDrawsAgain)
{
    Host host(QStringLiteral("Hello"), false, false, QString::fromUtf8(kHeldReady) + QString::fromUtf8(kHeldFrames));
    ASSERT_TRUE(waitUntil([&] { return host.editor->webView()->focusProxy() && host.eval(QStringLiteral("!!window.vesk")).toBool(); }, 30000));
    QWidget *proxy = host.editor->webView()->focusProxy();
    host.editor->activateWindow();
    proxy->setFocus();
    QTest::keyClicks(proxy, QStringLiteral("AB"));
    host.eval(QStringLiteral("window.framesHeld = true"));
    host.eval(QStringLiteral("window.releaseReady()"));
    ASSERT_TRUE(waitUntil([&] { return !host.editor->webView()->pageView()->holdsInput; }, 10000));
    QTest::keyClicks(proxy, QStringLiteral("C"));
    EXPECT_TRUE(waitUntil([&] { return host.eval(QStringLiteral("window.vesk.markdown()")).toString() == QStringLiteral("HelloABC"); }, 5000))
        << host.eval(QStringLiteral("window.vesk.markdown()")).toString().toStdString();
}

// A note that takes the keyboard as it shows (a new note's autofocus, a focus request) has it at
// once, not at the page's next frame: a key typed right then lands in it.
TEST(EditorPage, ANoteTakingTheKeyboardAsItShowsHasItBeforeThePageDrawsAgain)
{
    for (const bool byRequest : {false, true}) {
        SCOPED_TRACE(byRequest ? "a focus request" : "autofocus");
        Host host(QStringLiteral("Hello"), false, false, QString::fromUtf8(kHeldReady) + QString::fromUtf8(kHeldFrames));
        ASSERT_TRUE(waitUntil([&] { return host.editor->webView()->focusProxy() && host.eval(QStringLiteral("!!window.vesk")).toBool(); }, 30000));
        QWidget *proxy = host.editor->webView()->focusProxy();
        host.editor->activateWindow();
        proxy->setFocus();
        host.eval(QStringLiteral("window.framesHeld = true"));
        if (byRequest)
            host.inputs.focusRequest = 1;
        else
            host.inputs.autofocus = true;
        host.editor->setInputs(host.inputs, host.env);
        host.eval(QStringLiteral("window.releaseReady()"));
        ASSERT_TRUE(waitUntil([&] { return host.editor->coordinator()->ready() && !host.editor->webView()->pageView()->holdsInput; }, 10000));
        EXPECT_TRUE(waitUntil([&] { return host.eval(QStringLiteral("document.activeElement == window.vesk.editor.view.dom")).toBool(); }, 5000));
        QTest::keyClicks(proxy, QStringLiteral("C"));
        const auto markdown = [&] { return host.eval(QStringLiteral("window.vesk.markdown()")).toString(); };
        EXPECT_TRUE(waitUntil([&] { return markdown().size() == 6 && markdown().contains(QLatin1Char('C')); }, 5000)) << markdown().toStdString();
    }
}

// Text an input method commits before the page shows the note is held with the keys, in order.
TEST(EditorPage, TextAnInputMethodCommitsBeforeThePageShowsTheNoteIsKept)
{
    Host host(QStringLiteral("Hello"), false, false, QString::fromUtf8(kHeldReady));
    ASSERT_TRUE(waitUntil([&] { return host.editor->webView()->focusProxy() && host.eval(QStringLiteral("!!window.vesk")).toBool(); }, 30000));
    ASSERT_FALSE(host.editor->coordinator()->ready());
    QWidget *proxy = host.editor->webView()->focusProxy();
    host.editor->activateWindow();
    proxy->setFocus();
    const auto compose = [proxy](const QString &preedit, const QString &commit) {
        QInputMethodEvent event(preedit, {});
        event.setCommitString(commit);
        QCoreApplication::sendEvent(proxy, &event);
    };
    QTest::keyClicks(proxy, QStringLiteral("A"));
    compose(QStringLiteral("e"), QString());
    compose(QString(), QStringLiteral("\u00e9"));
    QTest::keyClicks(proxy, QStringLiteral("B"));
    compose(QString(), QStringLiteral("\u65e5\u672c"));
    QTest::qWait(300);
    host.eval(QStringLiteral("window.releaseReady()"));
    const QString expected = QStringLiteral("HelloA\u00e9B\u65e5\u672c");
    EXPECT_TRUE(waitUntil([&] { return !host.commits.empty() && host.commits.back().second == expected; }, 30000))
        << (host.commits.empty() ? "nothing committed" : host.commits.back().second.toStdString());
}

// A press beside a table's row, before the page shows the note, puts the caret where a click
// there puts it once the page is up: the typed words come out as they do after that click, in
// one piece.
TEST(EditorPage, APressBesideATableBeforeThePageIsReadyActsAsTheClickWould)
{
    const QString note = QStringLiteral("Title line\n\n| a | b |\n| --- | --- |\n| c | d |\n| e | f |\n\nAfter the table");
    const auto besideRow = [](Host &host, int row) {
        const QVariantList xy = host.eval(QStringLiteral(
            "(() => { const rows = document.querySelectorAll('.ProseMirror tr'); if (rows.length <= %1) return [];"
            " const b = rows[%1].getBoundingClientRect(); return [Math.round(b.right + 60), Math.round(b.top + b.height / 2)]; })()")
            .arg(row)).toList();
        return xy.size() == 2 ? QPoint(xy[0].toInt(), xy[1].toInt()) : QPoint(-1, -1);
    };
    const auto typedText = [](Host &host) {
        return waitUntil([&] { return !host.commits.empty() && host.commits.back().second.contains(QStringLiteral("XY")); }, 30000)
            ? host.commits.back().second
            : QString();
    };
    for (const int row : {1, 2}) {
        SCOPED_TRACE(row);
        QPoint press;
        QString clicked;
        {
            Host reference(note);
            ASSERT_TRUE(reference.waitForReady());
            ASSERT_TRUE(waitUntil([&] { return besideRow(reference, row).x() >= 0; }, 10000));
            press = besideRow(reference, row);
            reference.editor->activateWindow();
            QWidget *proxy = reference.editor->webView()->focusProxy();
            QTest::mouseClick(proxy, Qt::LeftButton, {}, press);
            QTest::keyClicks(QApplication::focusWidget() ? QApplication::focusWidget() : proxy, QStringLiteral("XY"));
            clicked = typedText(reference);
        }
        ASSERT_FALSE(clicked.isEmpty()) << "a live click beside the table took no keys";
        Host host(note, false, false, QString::fromUtf8(kHeldReady));
        ASSERT_TRUE(waitUntil([&] { return host.editor->webView()->focusProxy() && host.eval(QStringLiteral("!!window.vesk")).toBool(); }, 30000));
        ASSERT_FALSE(host.editor->coordinator()->ready());
        host.editor->activateWindow();
        QWidget *proxy = host.editor->webView()->focusProxy();
        QTest::mouseClick(proxy, Qt::LeftButton, {}, press);
        QTest::keyClicks(QApplication::focusWidget() ? QApplication::focusWidget() : proxy, QStringLiteral("XY"));
        QTest::qWait(300);
        host.eval(QStringLiteral("window.releaseReady()"));
        EXPECT_EQ(typedText(host).toStdString(), clicked.toStdString());
    }
}

// A key held down repeats: the view counts the key releases the page hears, so flushes and
// swaps later wait for no key that never comes.
TEST(EditorPage, AHeldDownKeyCountsTheReleasesThePageHears)
{
    Host host(QStringLiteral("Draft"), false, false, QStringLiteral("window.keyups = 0; window.addEventListener('keyup', () => window.keyups++, true);"));
    ASSERT_TRUE(host.waitForReady());
    QWidget *input = host.focusAtEnd();
    ASSERT_NE(input, nullptr);
    const auto sent = [&] { return host.editor->webView()->pageView()->keyReleasesSent(); };
    const auto heard = [&] { return host.eval(QStringLiteral("window.keyups")).toULongLong(); };
    const quint64 sentBefore = sent();
    const quint64 heardBefore = heard();
    // As the desktop's autorepeat comes: a release and a press flagged as repeats, then the release.
    const auto send = [&](QEvent::Type type, bool repeat) {
        QKeyEvent event(type, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"), repeat);
        QApplication::sendEvent(input, &event);
    };
    send(QEvent::KeyPress, false);
    for (int i = 0; i < 5; ++i) {
        send(QEvent::KeyRelease, true);
        send(QEvent::KeyPress, true);
    }
    send(QEvent::KeyRelease, false);
    QTest::keyClick(input, Qt::Key_B);
    ASSERT_TRUE(waitUntil([&] { return host.pageText() == QStringLiteral("Draftaaaaaab"); }, 30000)) << host.pageText().toStdString();
    // The last key's release is in once its character is: a moment later the counts agree.
    EXPECT_TRUE(waitUntil([&] { return heard() - heardBefore == sent() - sentBefore; }, 10000))
        << "sent " << (sent() - sentBefore) << ", heard " << (heard() - heardBefore);
}

} // namespace
} // namespace ostrel::test

