#include "FakePageView.h"

#include "Ostrel/Design/AppContrast.h"
#include "Ostrel/Editor/EditorScript.h"
#include "Ostrel/Editor/VeskEditorCoordinator.h"
#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Base/NotificationCenter.h"
#include "OstrelKit/Support/QuitFlushPass.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QJsonArray>
#include <QtCore/QUuid>
#include <QtTest/QTest>
#include <gtest/gtest.h>
#include <memory>

namespace ostrel::test {
namespace {

struct Commits {
    std::vector<std::pair<QString, QString>> list;
    std::function<void(QString, QString)> callback()
    {
        return [this](QString id, QString text) { list.emplace_back(id, text); };
    }
};

// One editor with a recording page; `ready()` plays the page's ready message.
struct Bench {
    FakePageView page;
    int bridgeFailures = 0;
    std::unique_ptr<VeskEditorCoordinator> editor;
    EditorInputs inputs;
    EditorEnvironment env;
    Commits commits;
    AppContrast contrast;

    Bench()
    {
        EditorServices services = EditorServices::standard();
        services.polishPauseSeconds = [] { return std::nullopt; };
        services.reportBridgeFailure = [this] { ++bridgeFailures; };
        editor = std::make_unique<VeskEditorCoordinator>(&page, services);
        inputs.markdown = "Hello";
        inputs.documentID = "A";
        inputs.onCommit = commits.callback();
        env.contrastSource = &contrast;
        editor->create(inputs, env);
    }
    void post(const QJsonObject &body)
    {
        editor->receive(body);
        drainEvents();
    }
    void ready() { post({{"type", "ready"}}); }
    void update() { editor->update(inputs, env); drainEvents(); }
};

TEST(EditorCoordinator, NothingIsPushedBeforeReadyThenEverythingInOrder)
{
    Bench b;
    b.inputs.menuLabels = {{QStringLiteral("heading"), {QStringLiteral("Heading"), QStringLiteral("textformat.size")}},
                           {QStringLiteral("odd"), {QStringLiteral("No icon"), QStringLiteral("no.such.symbol")}}};
    b.update();
    EXPECT_TRUE(b.page.scripts.isEmpty());
    b.ready();
    const QStringList expected{
        "setMode", "setPlaceholder", "setAccessibleName", "setEditable", "setTitleFirst", "setTheme", "document.body.classList.add('mac-system-appearance')",
        "setPromotedTitles", "setPendingPromotions", "setPromoteEnabled", "setAIActions", "setInlineWritingActions", "setBlockTools",
        "setMenuLabels", "setSecure", "setLinkHoverEnabled", "setMarkdown", "setMeetingContext", "setNoteTags", "setCategorySuggestionBusy",
    };
    EXPECT_EQ(b.page.functions(), expected);
    EXPECT_EQ(b.page.callsOf("setMarkdown").value(0), "window.vesk.setMarkdown(\"Hello\", 1, \"A\")");
    EXPECT_EQ(b.page.callsOf("setNoteTags").value(0),
              "window.vesk.setNoteTags(null, \"Categories on this note\", {}, \"Add category\", false, null)");
    EXPECT_EQ(b.page.callsOf("setInlineWritingActions").value(0), "window.vesk.setInlineWritingActions([], 2000.0, \"Polish\")");
    // The "/" menu's titles, each with its symbol's own SVG when the symbol has one.
    const QString labels = b.page.callsOf("setMenuLabels").value(0);
    EXPECT_TRUE(labels.contains(QStringLiteral("\"title\":\"Heading\"")) && labels.contains(QStringLiteral("<svg"))) << labels.toStdString();
    EXPECT_TRUE(labels.contains(QStringLiteral("\"odd\":{\"title\":\"No icon\"}"))) << labels.toStdString();
    // A second ready (a reloaded page) sends it all again.
    b.page.clear();
    b.ready();
    EXPECT_EQ(b.page.functions().size(), expected.size());
}

TEST(EditorCoordinator, LaterPushesSendOnlyWhatChanged)
{
    Bench b;
    b.ready();
    b.page.clear();
    b.inputs.promotedTitles = {"b", "a"};
    b.update();
    EXPECT_EQ(b.page.functions(), QStringList{"setPromotedTitles"});
    // The text field's name, when the host names it.
    b.page.clear();
    b.inputs.accessibleName = QStringLiteral("My notes");
    b.update();
    EXPECT_EQ(b.page.callsOf("setAccessibleName"), QStringList{"window.vesk.setAccessibleName(\"My notes\")"});
    EXPECT_EQ(b.page.functions(), QStringList{"setAccessibleName"});
    b.page.clear();
    b.inputs.promotedTitles = {"a", "b"};
    b.update();
    EXPECT_TRUE(b.page.scripts.isEmpty()) << "a reordering is no change";
    // Contrast alone resends the theme and its class script, nothing else.
    b.contrast.setAmount(0.5);
    b.update();
    EXPECT_EQ(b.page.functions(), QStringList({"setTheme", "document.body.classList.add('mac-system-appearance')"}));
    // A tag row: task labels, one remove label per distinct tag.
    b.page.clear();
    b.inputs.noteTags = QStringList{"a", "a", "b"};
    b.inputs.tagContext = EditorTagContext::task;
    b.update();
    const QString tags = b.page.callsOf("setNoteTags").value(0);
    EXPECT_TRUE(tags.startsWith("window.vesk.setNoteTags([\"a\",\"a\",\"b\"], \"Tags on this task\", {\"a\":\"Remove tag a\",\"b\":\"Remove tag b\"}, \"Add tag\", true, null)"))
        << tags.toStdString();
}

TEST(EditorCoordinator, SecureAndOfflineDocumentsOfferNoInlineWriting)
{
    Bench b;
    b.inputs.aiActionIDs = {"summarize", "organize", "unknown"};
    b.inputs.onAIAction = [](QString) {};
    b.update();
    b.ready();
    EXPECT_EQ(b.page.callsOf("setInlineWritingActions").value(0),
              "window.vesk.setInlineWritingActions([{\"id\":\"organize\",\"title\":\"Organize thoughts\"},{\"id\":\"summarize\",\"title\":\"Summarize\"}], 2000.0, \"Polish\")");
    b.page.clear();
    b.inputs.isSecure = true;
    b.update();
    EXPECT_EQ(b.page.callsOf("setInlineWritingActions").value(0), "window.vesk.setInlineWritingActions([], 2000.0, \"Polish\")");
    EXPECT_EQ(b.page.callsOf("setSecure").value(0), "window.vesk.setSecure(true)");
    b.page.clear();
    b.inputs.isSecure = false;
    b.inputs.allowsRemoteRequests = false;
    b.update();
    EXPECT_EQ(b.page.callsOf("setSecure").value(0), "window.vesk.setSecure(true)");
    EXPECT_EQ(b.page.callsOf("setLinkHoverEnabled").value(0), "window.vesk.setLinkHoverEnabled(false)");
    EXPECT_EQ(b.page.callsOf("setInlineWritingActions").value(0), "window.vesk.setInlineWritingActions([], 2000.0, \"Polish\")");
    b.inputs.inlineWritingTransform = [](QString, QString text) -> QCoro::Task<QString> { co_return text; };
    b.inputs.aiActionIDs = {"organize"};
    b.page.clear();
    b.update();
    EXPECT_TRUE(b.page.callsOf("setInlineWritingActions").value(0).contains("organize")) << "a local transform makes it available offline";
}

TEST(EditorCoordinator, TypingIsNotPushedBackUnlessTheVersionRises)
{
    Bench b;
    b.ready();
    b.post({{"type", "focus"}, {"gen", 1}});
    b.post({{"type", "change"}, {"markdown", "Hello there"}, {"gen", 1}});
    ASSERT_EQ(b.commits.list.size(), 1u);
    EXPECT_EQ(b.commits.list[0], std::make_pair(QString("A"), QString("Hello there")));
    b.page.clear();
    b.inputs.markdown = "Hello th";   // the host is one save behind
    b.update();
    EXPECT_TRUE(b.page.callsOf("setMarkdown").isEmpty());
    b.inputs.contentVersion = 1;
    b.update();
    EXPECT_EQ(b.page.callsOf("setMarkdown").value(0), "window.vesk.setMarkdown(\"Hello th\", 2, \"A\")");
}

// The host pushed a new note empty and the person typed its text, then left the editor (another
// section): a new appearance, the system's colours, a contrast change or a reloaded page must show
// the typed text, never the host's older push, or the next keystroke saves that over the note.
TEST(EditorCoordinator, TypedTextSurvivesARestyleAndAReloadOfThePage)
{
    const std::vector<std::pair<const char *, std::function<void(Bench &)>>> triggers{
        {"appearance", [](Bench &b) {
             EditorEnvironment dark = b.env;
             dark.dark = true;
             b.editor->restyle(b.inputs, dark);
         }},
        {"system colours", [](Bench &b) { b.editor->refreshSystemColors(); }},
        {"contrast", [](Bench &b) {
             b.contrast.setAmount(0.5);
             drainEvents();
         }},
        {"page reloaded", [](Bench &b) { b.ready(); }},
    };
    for (const auto &[name, trigger] : triggers) {
        SCOPED_TRACE(name);
        Bench b;
        b.inputs.markdown = "";
        b.update();
        b.ready();
        b.post({{"type", "focus"}, {"gen", 1}});
        b.post({{"type", "change"}, {"markdown", "Trip checklist"}, {"gen", 1}, {"doc", "A"}});
        b.post({{"type", "blur"}, {"markdown", "Trip checklist\n\nmilk eggs"}, {"gen", 1}, {"doc", "A"}});
        b.page.clear();
        trigger(b);
        for (const QString &load : b.page.callsOf("setMarkdown"))
            EXPECT_TRUE(load.startsWith("window.vesk.setMarkdown(\"Trip checklist\\n\\nmilk eggs\"")) << load.toStdString();
        EXPECT_EQ(b.editor->lastMarkdown(), "Trip checklist\n\nmilk eggs");
        b.post({{"type", "change"}, {"markdown", "Trip checklist\n\nmilk eggs bread"}, {"gen", b.editor->generation()}, {"doc", "A"}});
        EXPECT_EQ(b.commits.list.back(), std::make_pair(QString("A"), QString("Trip checklist\n\nmilk eggs bread")));
    }
}

// "+" shows the new note in the editor the page keeps for every note: the keyboard goes into it
// once the page holds it (after the switch), once per note shown, as if each had its own editor
// (the notes page gives each note its own identity).
TEST(EditorCoordinator, EachDocumentAskingForFocusTakesTheKeyboardOnceItIsShown)
{
    Bench b;
    b.ready();
    EXPECT_TRUE(b.page.callsOf("autofocusNote").isEmpty()) << "not asked for";
    const auto show = [&b](const char *id, bool autofocus, bool editable) {
        b.page.holdReplies = true;
        b.page.focusViewsAt.clear();
        b.page.clear();
        b.inputs.documentID = id;
        b.inputs.identity = QString::fromLatin1(id);
        b.inputs.markdown = "";
        b.inputs.autofocus = autofocus;
        b.inputs.editable = editable;
        b.update();
        EXPECT_TRUE(b.page.callsOf("autofocusNote").isEmpty()) << id << ": not before the page holds it";
        b.page.releaseOne(QVariant());
        drainEvents();
        b.page.holdReplies = false;
    };
    show("B", true, true);
    ASSERT_EQ(b.page.callsOf("autofocusNote").size(), 1) << b.page.functions().join(QLatin1Char(' ')).toStdString();
    ASSERT_EQ(b.page.focusViewsAt.size(), 1u) << "the view takes the window's keyboard focus";
    EXPECT_EQ(b.page.scripts.value(b.page.focusViewsAt[0]), "window.vesk.autofocusNote()") << "before the caret is placed";
    b.page.clear();
    b.update();
    EXPECT_TRUE(b.page.callsOf("autofocusNote").isEmpty()) << "once for the note while it is shown";
    show("C", false, true);
    EXPECT_TRUE(b.page.callsOf("autofocusNote").isEmpty());
    show("B", true, true);
    EXPECT_EQ(b.page.callsOf("autofocusNote").size(), 1) << "shown again, as a new editor would be";
    show("D", true, false);
    EXPECT_TRUE(b.page.callsOf("autofocusNote").isEmpty()) << "read-only";
}

// An editor whose host gives it no identity of its own autofocuses once in its life: not for a
// read-only document, then for the first editable one loaded, and for no later one, loaded in
// place or switched to.
TEST(EditorCoordinator, WithoutAnIdentityTheEditorAutofocusesAtMostOnce)
{
    Bench b;
    b.inputs.autofocus = true;
    b.inputs.editable = false;
    b.update();
    b.ready();
    drainEvents();
    EXPECT_TRUE(b.page.callsOf("autofocusNote").isEmpty()) << "read-only";
    b.inputs.editable = true;
    b.inputs.documentID = "B";
    b.inputs.markdown = "Bee";
    b.update();
    drainEvents();
    EXPECT_EQ(b.page.callsOf("autofocusNote").size(), 1) << b.page.functions().join(QLatin1Char(' ')).toStdString();
    for (const char *id : {"C", "D"}) {
        b.page.clear();
        b.inputs.documentID = id;
        b.inputs.markdown = "";
        b.update();
        drainEvents();
        EXPECT_TRUE(b.page.callsOf("autofocusNote").isEmpty()) << id << ": spent on the first";
    }
}

TEST(EditorCoordinator, StaleAndRepeatedMessagesCommitNothing)
{
    Bench b;
    b.ready();
    b.post({{"type", "change"}, {"markdown", "one"}, {"gen", 1}});
    b.post({{"type", "change"}, {"markdown", "one"}, {"gen", 1}});
    b.post({{"type", "change"}, {"markdown", "stale"}, {"gen", 0}});
    b.post({{"type", "change"}, {"markdown", "no gen"}});
    ASSERT_EQ(b.commits.list.size(), 2u);
    EXPECT_EQ(b.commits.list[1].second, "no gen");

    std::vector<bool> focusReports;
    b.inputs.onFocusChanged = [&](QString, bool f) { focusReports.push_back(f); };
    b.inputs.markdown = "no gen";   // the host has the page's text: nothing is reloaded
    b.update();
    b.post({{"type", "focus"}, {"gen", 1}});
    EXPECT_EQ(VeskEditorCoordinator::focusedEditor(), b.editor.get());
    b.post({{"type", "blur"}, {"gen", 0}, {"markdown", "from blur"}});
    EXPECT_FALSE(b.editor->focused());
    EXPECT_EQ(VeskEditorCoordinator::focusedEditor(), nullptr);
    EXPECT_EQ(b.commits.list.size(), 2u) << "a stale blur commits nothing";
    EXPECT_EQ(focusReports, std::vector<bool>{true});
    b.post({{"type", "blur"}, {"gen", 1}});
    EXPECT_EQ(focusReports, (std::vector<bool>{true, false})) << "a blur without text still reports";
}

TEST(EditorCoordinator, FocusedEditorFollowsTheLastFocusAcrossEditors)
{
    Bench a;
    Bench b;
    a.ready();
    b.ready();
    a.post({{"type", "focus"}});
    b.post({{"type", "focus"}});
    a.post({{"type", "blur"}});
    EXPECT_EQ(VeskEditorCoordinator::focusedEditor(), b.editor.get());
    b.editor.reset();
    EXPECT_EQ(VeskEditorCoordinator::focusedEditor(), nullptr) << "held weakly";
}

TEST(EditorCoordinator, SwitchingDocumentsCommitsTheLeftTextAndChasesTheNewest)
{
    Bench b;
    b.ready();
    b.page.holdReplies = true;
    Commits bCommits;
    b.inputs.documentID = "B";
    b.inputs.markdown = "bee";
    b.inputs.onCommit = bCommits.callback();
    b.update();
    ASSERT_EQ(b.page.held.size(), 1u);
    EXPECT_EQ(b.page.held.front().first, "window.vesk.swapDocument(\"bee\", 2, \"B\", 0)");
    EXPECT_TRUE(b.page.contentIsCovered);
    EXPECT_EQ(b.page.alpha(), 0);
    // The host moves on to C before the page answers: no second swap yet.
    b.inputs.documentID = "C";
    b.inputs.markdown = "sea";
    b.update();
    EXPECT_EQ(b.page.held.size(), 1u);
    // The page hands back A's last text; A's host gets it, then the page goes straight to C.
    b.page.releaseOne(QStringLiteral("Hello, typed just now"));
    drainEvents();
    ASSERT_EQ(b.commits.list.size(), 1u);
    EXPECT_EQ(b.commits.list[0], std::make_pair(QString("A"), QString("Hello, typed just now")));
    ASSERT_EQ(b.page.held.size(), 1u);
    EXPECT_EQ(b.page.held.front().first, "window.vesk.swapDocument(\"sea\", 3, \"C\", 0)");
    b.page.releaseOne(QStringLiteral("bee"));
    drainEvents();
    EXPECT_TRUE(bCommits.list.empty()) << "an unchanged text commits nothing";
    EXPECT_EQ(b.editor->contentDocID(), "C");
    b.post({{"type", "swapped"}, {"gen", 3}});
    EXPECT_FALSE(b.page.contentIsCovered);
    EXPECT_TRUE(b.page.scrollLayoutReady);
    EXPECT_EQ(b.page.alpha(), 1);
}

// Leaving a note for one that cannot be edited yet (its text still on its way), the page turns
// read-only only after the swap has left the note: keys still coming land in it, not nowhere.
TEST(EditorCoordinator, ThePageTurnsReadOnlyOnlyAfterTheSwapLeavesTheEditableNote)
{
    Bench b;
    b.ready();
    b.page.holdReplies = true;
    b.page.clear();
    b.inputs.documentID = "";
    b.inputs.markdown = "";
    b.inputs.editable = false;
    b.update();
    ASSERT_EQ(b.page.held.size(), 1u);
    EXPECT_TRUE(b.page.held.front().first.startsWith("window.vesk.swapDocument(\"\", 2, \"\""));
    EXPECT_TRUE(b.page.callsOf("setEditable").isEmpty());
    // Pushed again while the swap waits: still editable, and the page hears nothing that would
    // end its wait before the swap has answered.
    b.inputs.placeholder = "Untitled";
    b.update();
    EXPECT_TRUE(b.page.callsOf("setEditable").isEmpty());
    EXPECT_TRUE(b.page.callsOf("setPlaceholder").isEmpty());
    b.page.releaseOne(QStringLiteral("Hello, typed just now"));
    drainEvents();
    EXPECT_EQ(b.page.callsOf("setPlaceholder").size(), 1);
    ASSERT_EQ(b.commits.list.size(), 1u);
    EXPECT_EQ(b.commits.list[0], std::make_pair(QString("A"), QString("Hello, typed just now")));
    EXPECT_EQ(b.page.callsOf("setEditable"), QStringList{"window.vesk.setEditable(false)"});
    // A note that can be edited again is told so once.
    b.inputs.documentID = "B";
    b.inputs.markdown = "bee";
    b.inputs.editable = true;
    b.update();
    EXPECT_EQ(b.page.callsOf("setEditable"), (QStringList{"window.vesk.setEditable(false)", "window.vesk.setEditable(true)"}));
}

// Keys sent to the page before a switch may still be on their way: the swap says how many were
// sent since the page was ready, and a page still waiting for them hands the left text back later,
// to the note it was typed in.
TEST(EditorCoordinator, ASwapWaitingForKeysCommitsTheLeftTextWhenThePageHandsItBack)
{
    Bench b;
    b.page.keyReleases = 4;   // before this page was ready: not the page's to wait for
    b.ready();
    b.page.holdReplies = true;
    b.page.keyReleases = 7;
    Commits bCommits;
    b.inputs.documentID = "B";
    b.inputs.markdown = "bee";
    b.inputs.onCommit = bCommits.callback();
    b.update();
    ASSERT_EQ(b.page.held.size(), 1u);
    EXPECT_EQ(b.page.held.front().first, "window.vesk.swapDocument(\"bee\", 2, \"B\", 3)");
    b.page.releaseOne(QVariantMap{{QStringLiteral("waiting"), true}});
    drainEvents();
    EXPECT_TRUE(b.commits.list.empty());
    EXPECT_TRUE(b.editor->swapInFlight());
    // A stale hand-back is not this swap's.
    b.post({{"type", "swapLeft"}, {"gen", 1}, {"markdown", "old"}});
    EXPECT_TRUE(b.editor->swapInFlight());
    b.post({{"type", "swapLeft"}, {"gen", 2}, {"markdown", "Hello, the last keys"}});
    ASSERT_EQ(b.commits.list.size(), 1u);
    EXPECT_EQ(b.commits.list[0], std::make_pair(QString("A"), QString("Hello, the last keys")));
    EXPECT_TRUE(bCommits.list.empty());
    EXPECT_FALSE(b.editor->swapInFlight());
    EXPECT_EQ(b.editor->contentDocID(), "B");
}

// On a loaded machine the page's "swapped" report can come before its answer to the swap: the
// host still hears when the swap is no longer in flight, after the layout was reported ready.
TEST(EditorCoordinator, TheHostHearsTheSwapEndAfterThePageUncovered)
{
    Bench b;
    b.ready();
    b.page.holdReplies = true;
    std::vector<bool> inFlightWhenTold;
    QObject::connect(b.editor.get(), &VeskEditorCoordinator::swapEnded, [&] { inFlightWhenTold.push_back(b.editor->swapInFlight()); });
    b.inputs.documentID = "B";
    b.inputs.markdown = "bee";
    b.update();
    ASSERT_EQ(b.page.held.size(), 1u);
    b.post({{"type", "swapped"}, {"gen", 2}});
    EXPECT_TRUE(b.page.scrollLayoutReady);
    EXPECT_TRUE(b.editor->swapInFlight());
    EXPECT_TRUE(inFlightWhenTold.empty());
    b.page.releaseOne(QStringLiteral("Hello"));
    drainEvents();
    EXPECT_EQ(inFlightWhenTold, std::vector<bool>{false});
}

// The host's own text for the document it switches to can change while the swap is under way
// (the cached body, then the service's): the page ends with the newest, never the first.
TEST(EditorCoordinator, ATextRaisedDuringASwapIsLoadedWhenTheSwapEnds)
{
    Bench b;
    b.ready();
    b.page.holdReplies = true;
    b.inputs.documentID = "B";
    b.inputs.markdown = "cached bee";
    b.update();
    b.inputs.markdown = "fresh bee";
    b.inputs.contentVersion = 1;
    b.update();
    b.page.clear();
    b.page.releaseOne(QStringLiteral("Hello"));
    drainEvents();
    EXPECT_EQ(b.page.callsOf("setMarkdown").value(0), "window.vesk.setMarkdown(\"fresh bee\", 3, \"B\")");
    EXPECT_EQ(b.editor->lastMarkdown(), "fresh bee");
    EXPECT_EQ(b.editor->contentDocID(), "B");
}

// A change names the document the page holds; one naming another is never saved to this one,
// and the page is given its document again.
TEST(EditorCoordinator, AChangeNamingAnotherDocumentIsDroppedAndThePageReloaded)
{
    Bench b;
    b.ready();
    b.page.clear();
    const struct {
        const char *type;
        const char *doc;
        bool commits;
    } cases[] = {
        {"change", "B", false},
        {"blur", "B", false},
        {"change", "A", true},
    };
    int expected = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.type) + " naming " + c.doc);
        b.page.clear();
        const QString text = QStringLiteral("text %1 %2").arg(c.type, c.doc);
        b.post({{"type", c.type}, {"markdown", text}, {"gen", b.editor->generation()}, {"doc", c.doc}});
        if (c.commits) {
            ++expected;
            EXPECT_TRUE(b.page.callsOf("setMarkdown").isEmpty());
        } else {
            EXPECT_EQ(b.page.callsOf("setMarkdown").value(0),
                      QStringLiteral("window.vesk.setMarkdown(\"Hello\", %1, \"A\")").arg(b.editor->generation()));
        }
        ASSERT_EQ(int(b.commits.list.size()), expected);
    }
    EXPECT_EQ(b.commits.list.back(), std::make_pair(QString("A"), QString("text change A")));
}

TEST(EditorCoordinator, TheCoverEndsByItselfWhenThePageNeverReports)
{
    Bench b;
    b.ready();
    b.page.holdReplies = true;
    b.inputs.documentID = "B";
    b.update();
    EXPECT_TRUE(b.page.contentIsCovered);
    QTest::qWait(550);
    EXPECT_FALSE(b.page.contentIsCovered);
    EXPECT_EQ(b.page.alpha(), 1);
}

TEST(EditorCoordinator, RequestsActOncePerIdAndCommandsWaitForTheirDocument)
{
    Bench b;
    const EditorInsert early{QUuid::createUuid(), "early"};
    b.inputs.insertRequest = early;
    b.inputs.commandRequest = EditorCommand{QUuid::createUuid(), "heading", std::nullopt};
    Bench fresh;
    fresh.inputs = b.inputs;
    fresh.inputs.onCommit = fresh.commits.callback();
    fresh.editor = std::make_unique<VeskEditorCoordinator>(&fresh.page);
    fresh.editor->create(fresh.inputs, fresh.env);
    fresh.ready();
    fresh.update();
    EXPECT_TRUE(fresh.page.callsOf("insertMarkdown").isEmpty()) << "requests present at creation count as taken";
    EXPECT_TRUE(fresh.page.callsOf("executeBlock").isEmpty());
    fresh.inputs.insertRequest = EditorInsert{QUuid::createUuid(), "**new**"};
    fresh.update();
    fresh.update();
    EXPECT_EQ(fresh.page.callsOf("insertMarkdown"), QStringList{"window.vesk.insertMarkdown(\"**new**\")"});

    // Two commands before ready: only the later one runs.
    Bench c;
    c.inputs.commandRequest = EditorCommand{QUuid::createUuid(), "quote", std::nullopt};
    c.update();
    c.inputs.commandRequest = EditorCommand{QUuid::createUuid(), "recordCategoryChange", std::nullopt};
    c.update();
    c.ready();
    EXPECT_EQ(c.page.callsOf("executeBlock"), QStringList{"window.vesk.executeBlock(\"recordCategoryChange\")"});

    // A command for B while A is still shown waits for the switch; one for a document left is dropped.
    c.page.holdReplies = true;
    c.inputs.documentID = "B";
    c.inputs.commandRequest = EditorCommand{QUuid::createUuid(), "editNoteTags", std::nullopt};
    c.update();
    EXPECT_TRUE(c.page.callsOf("editNoteTags").isEmpty());
    c.page.releaseOne(QVariant());
    drainEvents();
    EXPECT_EQ(c.page.callsOf("editNoteTags").size(), 1);
    c.inputs.commandRequest = EditorCommand{QUuid::createUuid(), "undoCategoryChange", QString("work")};
    c.inputs.documentID = "C";
    c.update();
    c.inputs.documentID = "D";
    c.update();
    c.page.releaseOne(QVariant());
    drainEvents();
    EXPECT_FALSE(c.editor->pendingCommand());
    EXPECT_TRUE(c.page.callsOf("undoCategoryChange").isEmpty()) << "issued for C, the host moved on to D";
    c.page.releaseOne(QVariant());
    drainEvents();
    EXPECT_TRUE(c.page.callsOf("undoCategoryChange").isEmpty());
}

TEST(EditorCoordinator, HostFlushCommitsOnlyAFreshChangedText)
{
    Bench b;
    EXPECT_FALSE(runTask(b.editor->flushForHost())) << "no document yet";
    b.ready();
    b.page.answer = [](const QString &) { return QVariant(QStringLiteral("Hello world")); };
    EXPECT_TRUE(runTask(b.editor->flushForHost()));
    ASSERT_EQ(b.commits.list.size(), 1u);
    EXPECT_EQ(b.editor->lastMarkdown(), "Hello world");
    EXPECT_TRUE(runTask(b.editor->flushForHost()));
    EXPECT_EQ(b.commits.list.size(), 1u) << "unchanged";

    b.page.answer = [](const QString &) { return QVariant(); };
    EXPECT_FALSE(runTask(b.editor->flushForHost()));
    EXPECT_EQ(b.bridgeFailures, 1);

    // A reply that comes back after a switch is stale.
    b.page.holdReplies = true;
    auto flushing = b.editor->flushForHost();
    b.inputs.documentID = "B";
    b.update();
    b.page.releaseOne(QStringLiteral("late text for A"));
    EXPECT_FALSE(runTask(std::move(flushing)));
    EXPECT_EQ(b.commits.list.size(), 1u);

    // "#" against an empty text is no change.
    Bench blank;
    blank.inputs.markdown = "";
    blank.editor->create(blank.inputs, blank.env);
    blank.ready();
    blank.page.answer = [](const QString &) { return QVariant(QStringLiteral(" # ")); };
    EXPECT_TRUE(runTask(blank.editor->flushForHost()));
    EXPECT_TRUE(blank.commits.list.empty());
}

TEST(EditorCoordinator, TheFinalFlushCommitsAfterTheEditorIsGone)
{
    Bench b;
    b.ready();
    b.page.holdReplies = true;
    b.editor->teardown();
    b.editor.reset();
    b.page.releaseOne(QStringLiteral("typed right before closing"));
    ASSERT_EQ(b.commits.list.size(), 1u);
    EXPECT_EQ(b.commits.list[0], std::make_pair(QString("A"), QString("typed right before closing")));
}

QCoro::Task<> runPass(bool *ended)
{
    co_await QuitFlushPass::shared().run();
    *ended = true;
}

TEST(EditorCoordinator, QuitFlushWaitsForEditorsWithADocument)
{
    Bench withDoc;
    withDoc.ready();
    withDoc.page.holdReplies = true;
    FakePageView idlePage;
    VeskEditorCoordinator idle(&idlePage);   // never loaded: does not join
    bool ended = false;
    auto pass = runPass(&ended);
    EXPECT_FALSE(ended);
    EXPECT_EQ(QuitFlushPass::shared().participants(), 1);
    withDoc.page.releaseOne(QStringLiteral("last words"));
    drainEvents();
    EXPECT_TRUE(ended);
    ASSERT_EQ(withDoc.commits.list.size(), 1u);
    EXPECT_EQ(withDoc.commits.list[0].second, "last words");

    // A failed call still reports, and with nobody taking part the pass ends at once.
    withDoc.page.holdReplies = false;
    withDoc.page.answer = [](const QString &) { return QVariant(); };
    runTask(QuitFlushPass::shared().run());
    EXPECT_FALSE(QuitFlushPass::shared().currentPass());
}

// Keys handed to the view before the quit may not have reached the page yet: the page says it
// waits, the pass stays open, and the text it hands back later is what gets saved.
TEST(EditorCoordinator, AQuitFlushWaitingForKeysCommitsTheTextThePageHandsBackLater)
{
    Bench b;
    b.page.keyReleases = 4;   // before this page was ready: not the page's to wait for
    b.ready();
    b.page.holdReplies = true;
    b.page.keyReleases = 9;
    bool ended = false;
    auto pass = runPass(&ended);
    ASSERT_EQ(b.page.held.size(), 1u);
    EXPECT_EQ(b.page.held.front().first, "window.vesk.flushForHost(5, 1)");
    b.page.releaseOne(QVariantMap{{QStringLiteral("waiting"), true}});
    drainEvents();
    EXPECT_FALSE(ended);
    EXPECT_TRUE(b.commits.list.empty());
    b.post({{"type", "flushed"}, {"token", 7}, {"markdown", "not this flush's"}});
    EXPECT_FALSE(ended);
    b.post({{"type", "flushed"}, {"token", 1}, {"gen", 1}, {"markdown", "typed just before the quit"}});
    EXPECT_TRUE(ended);
    ASSERT_EQ(b.commits.list.size(), 1u);
    EXPECT_EQ(b.commits.list[0], std::make_pair(QString("A"), QString("typed just before the quit")));

    // The page's message can come before its answer: the text counts once, the answer adds nothing.
    b.page.keyReleases = 12;
    bool second = false;
    auto pass2 = runPass(&second);
    ASSERT_EQ(b.page.held.size(), 1u);
    EXPECT_EQ(b.page.held.front().first, "window.vesk.flushForHost(8, 2)");
    b.post({{"type", "flushed"}, {"token", 2}, {"gen", 1}, {"markdown", "and the next words"}});
    EXPECT_TRUE(second);
    b.page.releaseOne(QVariantMap{{QStringLiteral("waiting"), true}});
    drainEvents();
    ASSERT_EQ(b.commits.list.size(), 2u);
    EXPECT_EQ(b.commits.list[1].second, "and the next words");
}

// The host's own flushes (before an AI action, meeting notes, a new note) and the last one as an
// editor goes (a note closed, the window rebuilt, an account switch) wait for keys on their way
// as the quit does; with every key in, the answer comes at once as before.
TEST(EditorCoordinator, HostAndTeardownFlushesWaitForKeysOnTheirWay)
{
    Bench b;
    b.page.keyReleases = 2;   // before this page was ready
    b.ready();
    b.page.holdReplies = true;
    b.page.keyReleases = 5;
    auto flushing = b.editor->flushForHost();
    ASSERT_EQ(b.page.held.size(), 1u);
    EXPECT_EQ(b.page.held.front().first, "window.vesk.flushForHost(3, 1)");
    b.page.releaseOne(QVariantMap{{QStringLiteral("waiting"), true}});
    drainEvents();
    EXPECT_TRUE(b.commits.list.empty()) << "the waiting answer is no text";
    b.post({{"type", "flushed"}, {"token", 1}, {"gen", 1}, {"markdown", "Hello, and the keys on their way"}});
    EXPECT_TRUE(runTask(std::move(flushing)));
    ASSERT_EQ(b.commits.list.size(), 1u);
    EXPECT_EQ(b.commits.list[0], std::make_pair(QString("A"), QString("Hello, and the keys on their way")));
    EXPECT_EQ(b.bridgeFailures, 0);

    // The editor goes while the page waits: the text it hands back later still reaches the host
    // (the page's view keeps the wait, as the web view does once the editor is gone).
    b.page.keyReleases = 8;
    b.editor->teardown();
    ASSERT_EQ(b.page.held.size(), 1u);
    EXPECT_EQ(b.page.held.front().first, "window.vesk.flushForHost(6, 2)");
    b.page.releaseOne(QVariantMap{{QStringLiteral("waiting"), true}});
    b.editor.reset();
    drainEvents();
    EXPECT_EQ(b.commits.list.size(), 1u);
    EXPECT_TRUE(b.page.handBacks()->deliver(2, QStringLiteral("Hello, and the keys on their way, then closed")));
    ASSERT_EQ(b.commits.list.size(), 2u);
    EXPECT_EQ(b.commits.list[1], std::make_pair(QString("A"), QString("Hello, and the keys on their way, then closed")));
    EXPECT_TRUE(b.page.handBacks()->empty());
}

// Keys and a press that reach the view before its page shows the note wait in the editor: once
// the page has answered for the document the caret goes to the press, then the text, and only
// after both answers does the view hand keys to the page again (they could overtake them).
TEST(EditorCoordinator, InputHeldBeforeThePageShowsTheNoteFollowsTheLoadInOrder)
{
    Bench b;
    ASSERT_TRUE(b.page.holdsInput);
    b.page.heldPress(QPointF(40, 12));
    EXPECT_TRUE(b.page.heldText(QStringLiteral("Hi")));
    EXPECT_TRUE(b.page.heldText(QStringLiteral("\n")));
    EXPECT_TRUE(b.page.scripts.isEmpty());
    b.page.holdReplies = true;
    b.ready();
    ASSERT_EQ(b.page.held.size(), 1u);
    EXPECT_TRUE(b.page.held.front().first.startsWith("window.vesk.setMarkdown(\"Hello\", 1, \"A\")"));
    EXPECT_FALSE(b.page.functions().contains("typeText")) << "the text waits for the document";
    EXPECT_TRUE(b.page.heldText(QStringLiteral("!")));
    b.page.releaseOne(QVariant());
    ASSERT_EQ(b.page.held.size(), 1u);
    EXPECT_EQ(b.page.held.front().first, "window.vesk.focusAtPoint(40.0, 12.0)");
    b.page.releaseOne(QVariant());
    ASSERT_EQ(b.page.held.size(), 1u);
    EXPECT_EQ(b.page.held.front().first, "window.vesk.typeText(\"Hi\\n!\")");
    EXPECT_TRUE(b.page.holdsInput);
    b.page.releaseOne(QVariant());
    EXPECT_FALSE(b.page.holdsInput);
    // A reloaded page holds no document again until it has answered for it.
    b.page.holdReplies = false;
    b.ready();
    EXPECT_FALSE(b.page.holdsInput);
    b.page.holdReplies = true;
    b.ready();
    EXPECT_TRUE(b.page.holdsInput);
    b.page.releaseOne(QVariant());
    EXPECT_FALSE(b.page.holdsInput) << "nothing was held: the load's answer ends the hold";
}

// A note the person cannot write in takes no held keys; an editor that goes (or a quit) before
// its page took the held text keeps it, at the end of the note, as the keys would have made it.
TEST(EditorCoordinator, HeldTextThePageNeverGotIsKeptAtTheNotesEnd)
{
    {
        Bench b;
        b.inputs.editable = false;
        b.update();
        EXPECT_FALSE(b.page.heldText(QStringLiteral("x")));
    }
    Bench b;
    for (const char *typed : {"ab", "\b", "\n", "c"})
        EXPECT_TRUE(b.page.heldText(QString::fromUtf8(typed)));
    b.editor->teardown();
    ASSERT_EQ(b.commits.list.size(), 1u);
    EXPECT_EQ(b.commits.list[0], std::make_pair(QString("A"), QString("Hello\n\na\n\nc")));
    b.editor->teardown();
    EXPECT_EQ(b.commits.list.size(), 1u) << "kept once";

    Bench quitting;
    EXPECT_TRUE(quitting.page.heldText(QStringLiteral("last")));
    runTask(QuitFlushPass::shared().run());
    ASSERT_EQ(quitting.commits.list.size(), 1u);
    EXPECT_EQ(quitting.commits.list[0].second, "Hello\n\nlast");
}

// Before the note shows, a Backspace takes back only keys held since: one with nothing held
// before it acts on what the person saw (nothing), not on the text before the replayed caret.
// Once the page has the document a Backspace is the person's own again.
TEST(EditorCoordinator, ABackspaceHeldBeforeTheNoteShowsTakesBackOnlyHeldKeys)
{
    Bench b;
    for (const char *typed : {"\b", "ab", "\b", "\b", "\b", "c", "\n", "\b", "\b"})
        EXPECT_TRUE(b.page.heldText(QString::fromUtf8(typed))) << typed;
    b.page.heldPress(QPointF(40, 12));
    b.page.holdReplies = true;
    b.ready();
    b.page.releaseOne(QVariant());
    ASSERT_EQ(b.page.held.size(), 1u);
    EXPECT_EQ(b.page.held.front().first, "window.vesk.focusAtPoint(40.0, 12.0)");
    // The note shows (the caret's answer is on its way): this Backspace is meant for it.
    EXPECT_TRUE(b.page.heldText(QStringLiteral("\b")));
    b.page.releaseOne(QVariant());
    ASSERT_EQ(b.page.held.size(), 1u);
    EXPECT_EQ(b.page.held.front().first, "window.vesk.typeText(\"ab\\b\\bc\\n\\b\\b\\b\")");
    b.page.releaseOne(QVariant());
    EXPECT_FALSE(b.page.holdsInput);

    // Keys for a new note: a Backspace first acts on the empty note to come.
    b.page.holdReplies = false;
    b.page.clear();
    b.inputs.holdsTypingForNext = true;
    b.update();
    for (const char *typed : {"\b", "x", "\b", "\b", "y"})
        EXPECT_TRUE(b.page.heldText(QString::fromUtf8(typed))) << typed;
    b.inputs.holdsTypingForNext = false;
    b.update();
    EXPECT_EQ(b.page.callsOf("typeText"), QStringList{"window.vesk.typeText(\"x\\by\")"});
}

// Keys typed after the host asked for a new document (a new note) are held for it: none reach
// the document still shown; they are written into the new one once it shows, through the
// moment no document is shown. A host that ends up showing the same document gets them there.
TEST(EditorCoordinator, TypingAfterTheHostAsksForANewDocumentGoesToThatDocument)
{
    Bench b;
    b.ready();
    ASSERT_FALSE(b.page.holdsInput);
    b.inputs.holdsTypingForNext = true;
    b.update();
    EXPECT_TRUE(b.page.holdsInput);
    EXPECT_TRUE(b.page.heldText(QStringLiteral("New ")));
    EXPECT_TRUE(b.page.heldText(QStringLiteral("title")));
    b.inputs.holdsTypingForNext = false;
    b.inputs.documentID.clear();
    b.inputs.markdown.clear();
    b.inputs.editable = false;
    b.update();
    EXPECT_FALSE(b.page.functions().contains("typeText"));
    EXPECT_TRUE(b.page.holdsInput) << "no document to write in yet";
    b.page.clear();
    b.inputs.documentID = "B";
    b.inputs.editable = true;
    b.update();
    const QStringList calls = b.page.functions();
    ASSERT_TRUE(calls.contains("typeText")) << calls.join(',').toStdString();
    EXPECT_LT(calls.indexOf("swapDocument"), calls.indexOf("typeText"));
    EXPECT_EQ(b.page.callsOf("typeText").value(0), "window.vesk.typeText(\"New title\")");
    EXPECT_FALSE(b.page.holdsInput);

    // No new document after all: the keys go to the one shown.
    b.page.clear();
    b.inputs.holdsTypingForNext = true;
    b.update();
    EXPECT_TRUE(b.page.heldText(QStringLiteral("x")));
    b.inputs.holdsTypingForNext = false;
    b.update();
    EXPECT_EQ(b.page.callsOf("typeText"), QStringList{"window.vesk.typeText(\"x\")"});
    EXPECT_FALSE(b.page.holdsInput);
}

// A page that says it waits and then never answers holds a host flush only a bounded while.
TEST(EditorCoordinator, AWaitingHostFlushEndsAtItsLimitWhenThePageNeverAnswers)
{
    Bench b;
    b.ready();
    b.page.answer = [](const QString &) { return QVariant(QVariantMap{{QStringLiteral("waiting"), true}}); };
    b.page.keyReleases = 3;
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(runTask(b.editor->flushForHost()));
    EXPECT_GE(clock.elapsed(), 2000);
    EXPECT_LT(clock.elapsed(), 30000);
    EXPECT_TRUE(b.commits.list.empty());
    EXPECT_TRUE(b.page.handBacks()->empty());
}

// A page reloaded while a quit flush waits for its keys never answers it: the pass ends at once,
// the host keeps the text it last had, and the new page is given that text.
TEST(EditorCoordinator, APageReloadedDuringAWaitingQuitFlushEndsThePassAtOnce)
{
    Bench b;
    b.ready();
    b.post({{"type", "change"}, {"gen", 1}, {"doc", "A"}, {"markdown", "Hello, saved words"}});
    ASSERT_EQ(b.commits.list.size(), 1u);
    b.page.holdReplies = true;
    b.page.keyReleases = 4;
    bool ended = false;
    auto pass = runPass(&ended);
    b.page.releaseOne(QVariantMap{{QStringLiteral("waiting"), true}});
    drainEvents();
    ASSERT_FALSE(ended);
    b.page.clear();
    b.ready();
    EXPECT_TRUE(ended) << "the pass waited for a page that is gone";
    EXPECT_EQ(b.commits.list.size(), 1u);
    ASSERT_EQ(b.page.callsOf("setMarkdown").size(), 1);
    EXPECT_TRUE(b.page.callsOf("setMarkdown")[0].contains(QStringLiteral("Hello, saved words")));
}

TEST(EditorCoordinator, HeightReportsAndTheScrollLayout)
{
    Bench b;
    b.ready();
    int layouts = 0;
    QObject::connect(b.editor.get(), &VeskEditorCoordinator::scrollLayoutReady, [&] { ++layouts; });
    b.post({{"type", "height"}, {"px", 300.4}, {"gen", 1}});
    const int before = b.page.invalidations;
    b.post({{"type", "height"}, {"px", 300}, {"gen", 1}});
    EXPECT_EQ(b.page.invalidations, before);
    b.post({{"type", "height"}, {"px", 301}, {"gen", 1}});
    EXPECT_EQ(b.page.invalidations, before + 1);
    EXPECT_EQ(layouts, 3);
    b.page.contentIsCovered = true;
    b.post({{"type", "height"}, {"px", 500}, {"gen", 1}});
    EXPECT_EQ(b.page.contentHeight, 500);
    EXPECT_EQ(layouts, 3);
    b.post({{"type", "height"}, {"px", "600"}, {"gen", 1}});
    EXPECT_EQ(b.page.contentHeight, 500);
    b.page.sizesToContent = true;
    b.page.contentHeight = 10;
    EXPECT_EQ(b.page.intrinsicHeight(), 24);
    b.page.contentHeight = 24.4;
    EXPECT_EQ(b.page.intrinsicHeight(), 24.4);
}

TEST(EditorCoordinator, CallbacksOfTheHostGetWhatThePageSent)
{
    Bench b;
    QString context;
    QRectF contextRect(1, 1, 1, 1);
    std::vector<QString> opened, removed, actions, previews;
    std::optional<std::pair<QStringList, std::optional<qint64>>> promoted;
    int suggestions = 0;
    b.inputs.onMeetingContext = [&](QString t, QRectF r) { context = t; contextRect = r; };
    b.inputs.onOpenNoteTag = [&](QString t) { opened.push_back(t); };
    b.inputs.onRemoveNoteTag = [&](QString t) { removed.push_back(t); };
    b.inputs.onAIAction = [&](QString a) { actions.push_back(a); };
    b.inputs.onSuggestNoteCategories = [&] { ++suggestions; };
    b.inputs.onPromoteChecklist = [&](QStringList items, std::optional<qint64> list) { promoted = std::make_pair(items, list); };
    b.update();
    b.ready();
    const QJsonObject anchor{{"x", 1}, {"y", 2}, {"width", 3}, {"height", 4}};
    b.post({{"type", "meetingContext"}, {"markdown", QString(2000, 'x')}, {"anchor", anchor}, {"gen", 1}});
    EXPECT_EQ(context.size(), 1500);
    // Counted in characters as the reader sees them: an emoji or an accented letter is one, and
    // none is cut in half.
    const QString smiles = QString(1499, 'x') + QString::fromUtf8("\xF0\x9F\x98\x80" "e\xCC\x81");
    b.post({{"type", "meetingContext"}, {"markdown", smiles}, {"anchor", anchor}, {"gen", 1}});
    EXPECT_EQ(context, QString(1499, 'x') + QString::fromUtf8("\xF0\x9F\x98\x80"));
    b.post({{"type", "dismissMeetingContext"}, {"gen", 1}});
    EXPECT_TRUE(context.isEmpty());
    EXPECT_TRUE(contextRect.isNull());
    b.post({{"type", "openNoteTag"}, {"tag", "work"}, {"gen", 1}});
    b.post({{"type", "removeNoteTag"}, {"tag", "home"}, {"gen", 0}});
    EXPECT_EQ(opened, std::vector<QString>{"work"});
    EXPECT_TRUE(removed.empty());
    b.post({{"type", "suggestNoteCategories"}});
    EXPECT_EQ(suggestions, 0) << "needs a current gen";
    b.post({{"type", "suggestNoteCategories"}, {"gen", 1}});
    EXPECT_EQ(suggestions, 1);
    b.post({{"type", "aiAction"}, {"action", "organize"}, {"gen", 99}});
    EXPECT_EQ(actions, std::vector<QString>{"organize"});
    b.post({{"type", "promoteChecklist"}, {"items", QJsonArray{}}});
    EXPECT_FALSE(promoted);
    b.post({{"type", "promoteChecklist"}, {"items", QJsonArray{"Buy milk"}}, {"listID", 3.9}});
    ASSERT_TRUE(promoted);
    EXPECT_EQ(promoted->second, 3);
}

TEST(EditorCoordinator, ProcessNotificationsReachThePage)
{
    Bench b;
    NotificationCenter::defaultCenter().post("ziririvi.imageRewritten", nullptr, {{"from", "ostrel-image://a"}, {"to", "ostrel-remote://images/x/y.png"}});
    EXPECT_EQ(b.page.callsOf("replaceRef"), QStringList{"window.vesk.replaceRef(\"ostrel-image:\\/\\/a\", \"ostrel-remote:\\/\\/images\\/x\\/y.png\")"})
        << "sent even before ready";
    NotificationCenter::defaultCenter().post("ziririvi.imageRewritten", nullptr, {{"from", "x"}});
    EXPECT_EQ(b.page.callsOf("replaceRef").size(), 1);

    b.ready();
    b.page.clear();
    b.contrast.setAmount(0.2);
    b.contrast.setAmount(0.4);
    b.contrast.setAmount(0.6);
    EXPECT_TRUE(b.editor->contrastUpdateScheduled());
    drainEvents();
    EXPECT_FALSE(b.editor->contrastUpdateScheduled());
    EXPECT_EQ(b.page.callsOf("setTheme").size(), 1) << "a burst of changes is one push";
    AppContrast other;
    other.setAmount(0.9);
    drainEvents();
    EXPECT_EQ(b.page.callsOf("setTheme").size(), 1) << "another model's change is ignored";
    b.page.inWindow = false;
    b.contrast.setAmount(0.1);
    EXPECT_FALSE(b.editor->contrastUpdateScheduled());
}

} // namespace
} // namespace ostrel::test
