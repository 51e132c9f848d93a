/*
 * Checks the exchange between the editor and its page in both directions, without loading a page.
 * Going out, text and numbers become script source; coming in, a JSON body becomes a message whose
 * optional fields are set only when the key has the right kind. The remaining tests cover the
 * values the editor works out from its inputs: theme tokens, the writing pause and the desired
 * state. They call plain functions and share no state, so they can run in any order.
 */
#include "Ostrel/Editor/EditorPageMessage.h"
#include "Ostrel/Editor/EditorScript.h"
#include "Ostrel/Editor/EditorState.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <gtest/gtest.h>
#include <limits>

namespace ostrel::test {
namespace {

// Text that does not parse gives an empty object, not an error. A typo in a row that expects
// rejection would therefore pass unnoticed.
QJsonValue body(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

TEST(EditorScript, StringsSurviveAsOneLiteral)
{
    // Each part would break a simply quoted string: the quotes, the backslash, the line break, the
    // closing script tag that would end an inline script, and U+2028, which older JavaScript
    // treats as a line end.
    const QString hostile = QStringLiteral("say \"hi\" \\ back\nnext line </script><script>alert(1)</script> \u2028 end");
    const QString literal = EditorScript::jsonString(hostile);
    EXPECT_TRUE(literal.startsWith(QLatin1Char('"')) && literal.endsWith(QLatin1Char('"')));
    EXPECT_FALSE(literal.contains(QLatin1Char('\n')));
    EXPECT_FALSE(literal.contains(QStringLiteral("</script>")));
    // Escaping the slash keeps an HTML parser from seeing the end tag, while JSON and JavaScript
    // both read it back as a plain slash.
    EXPECT_TRUE(literal.contains(QStringLiteral("<\\/script>")));
    // Reads back as the same text.
    const QJsonDocument back = QJsonDocument::fromJson(("[" + literal + "]").toUtf8());
    ASSERT_TRUE(back.isArray());
    EXPECT_EQ(back.array().at(0).toString(), hostile);
    // Arguments go into the call as they are, so the caller must encode each one first. Passing
    // raw text would put it into the script as code.
    EXPECT_EQ(EditorScript::call(QStringLiteral("setPlaceholder"), {EditorScript::jsonString("a"), EditorScript::jsonString("b")}),
              QStringLiteral("window.vesk.setPlaceholder(\"a\", \"b\")"));
    EXPECT_EQ(EditorScript::call(QStringLiteral("focusBody")), QStringLiteral("window.vesk.focusBody()"));
}

TEST(EditorScript, NumbersAlwaysCarryAFraction)
{
    // Whole values gain ".0" (300 becomes "300.0"), and others keep their short form (0.1 stays
    // "0.1").
    const std::vector<std::pair<double, const char *>> table{
        {2000, "2000.0"}, {143.5, "143.5"}, {300, "300.0"}, {15000, "15000.0"}, {0.1, "0.1"}, {18, "18.0"}, {412.5, "412.5"}, {0, "0.0"},
    };
    for (const auto &[value, text] : table)
        EXPECT_EQ(EditorScript::number(value), QString::fromLatin1(text)) << value;
}

// Three ways to fail: the body is no object, the type is missing, or the type is a number.
TEST(EditorPageMessage, BodiesWithoutAStringTypeAreDropped)
{
    EXPECT_FALSE(EditorPageMessage::decode(QJsonValue(QStringLiteral("ready"))));
    EXPECT_FALSE(EditorPageMessage::decode(body(R"({"markdown":"x"})")));
    EXPECT_FALSE(EditorPageMessage::decode(body(R"({"type":3})")));
    EXPECT_TRUE(EditorPageMessage::decode(body(R"({"type":"ready"})")));
}

TEST(EditorPageMessage, KeysOfAnotherKindCountAsAbsent)
{
    // Fractions are cut toward zero, so 3.7 gives 3 and -2.5 gives -2. Kinds are not converted:
    // "300" is no number and 1 is no boolean. One wrong element makes the whole `items` list
    // absent, yet the message itself still decodes.
    auto m = EditorPageMessage::decode(body(R"({"type":"height","px":"300","gen":3.7,"token":7.9,"listID":-2.5,"items":["a",1],"applied":1})"));
    ASSERT_TRUE(m);
    EXPECT_FALSE(m->px);
    EXPECT_EQ(m->gen, 3);
    EXPECT_EQ(m->token, 7);
    EXPECT_EQ(m->listID, -2);
    EXPECT_FALSE(m->items);
    EXPECT_FALSE(m->applied);
    m = EditorPageMessage::decode(body(R"({"type":"change","gen":"4"})"));
    EXPECT_FALSE(m->gen);
}

TEST(EditorPageMessage, AnchorsNeedFourFiniteNumbersAndASize)
{
    const std::vector<std::pair<const char *, bool>> table{
        {R"({"x":1,"y":2,"width":3,"height":4})", true},
        {R"({"x":1,"y":2,"width":0,"height":4})", false},
        {R"({"x":1,"width":3,"height":4})", false},
        {R"({"x":1,"y":2,"width":3,"height":-1})", false},
        {R"({"x":"1","y":2,"width":3,"height":4})", false},
    };
    for (const auto &[json, present] : table)
        EXPECT_EQ(editorRect(body(json)).has_value(), present) << json;
    // JSON text cannot express infinity, so this object is built directly instead of through
    // `body`.
    QJsonObject infinite{{"x", 1}, {"y", 2}, {"width", std::numeric_limits<double>::infinity()}, {"height", 3}};
    EXPECT_FALSE(editorRect(infinite));
}

TEST(EditorPageMessage, CopyPayloadNeedsEveryRequiredKey)
{
    auto m = EditorPageMessage::decode(body(R"({"type":"copyImages","gen":1,"html":"h","richTextHTML":"r","text":"t","images":["a"],"markers":["m"],"imageOnly":false,"clipboardToken":"k"})"));
    ASSERT_TRUE(m && m->copyPayload);
    EXPECT_EQ(m->copyPayload->clipboardToken, QStringLiteral("k"));
    // Lacks `markers` and `clipboardToken`. The payload is absent as a whole and not partly
    // filled, while the message is still delivered.
    m = EditorPageMessage::decode(body(R"({"type":"copyImages","gen":1,"html":"h","richTextHTML":"r","text":"t","images":["a"],"imageOnly":false})"));
    ASSERT_TRUE(m);
    EXPECT_FALSE(m->copyPayload);
    // Only "copyImages" carries a payload.
    m = EditorPageMessage::decode(body(R"({"type":"change","html":"h","richTextHTML":"r","text":"t","images":[],"markers":[],"imageOnly":false})"));
    EXPECT_FALSE(m->copyPayload);
}

TEST(EditorTheme, TokensFollowTheDocumentAndContrast)
{
    EditorInputs inputs;
    EditorEnvironment env;
    auto tokens = EditorTheme::themeTokens(inputs, env);
    EXPECT_EQ(tokens.value("body-font-size"), "18.0px");
    EXPECT_EQ(tokens.value("body-line-height"), "1.55");
    EXPECT_EQ(tokens.value("heading-two-size"), "21px");
    // The baseline that the later cases must differ from.
    const QString plainTertiary = tokens.value("text-tertiary");
    inputs.saveKind = server::SaveKind::taskDetail;
    inputs.bodyTextSize = 15.5;
    tokens = EditorTheme::themeTokens(inputs, env);
    EXPECT_EQ(tokens.value("body-line-height"), "1.7");
    EXPECT_EQ(tokens.value("body-font-size"), "15.5px");
    inputs.saveKind = server::SaveKind::meetingNotes;
    EXPECT_NE(EditorTheme::themeTokens(inputs, env).value("text-tertiary"), plainTertiary);
    // Back to an ordinary note, so that the document kind no longer accounts for a difference and
    // the remote setting does.
    inputs.saveKind = server::SaveKind::note;
    inputs.allowsRemoteRequests = false;
    EXPECT_NE(EditorTheme::themeTokens(inputs, env).value("text-tertiary"), plainTertiary);
    EXPECT_GE(EditorTheme::themeTokens(inputs, env).size(), 33 + 3);

    // With no added contrast the control tokens hold their base values, and the text colours are
    // left out so that the theme's own stay in force.
    auto none = EditorTheme::contrastEditorTokens(false, false, 0);
    EXPECT_EQ(none.value("control-label-weight"), "400.0");
    EXPECT_EQ(none.value("control-icon-tone"), "85.0%");
    EXPECT_EQ(none.value("control-icon-edge"), "0.0");
    EXPECT_FALSE(none.contains("text-secondary"));
    auto full = EditorTheme::contrastEditorTokens(false, false, 1);
    EXPECT_EQ(full.value("control-label-weight"), "450.0");
    EXPECT_EQ(full.value("control-icon-tone"), "87.25%");
    EXPECT_EQ(full.value("control-icon-edge"), "1.6");
    EXPECT_TRUE(full.contains("text-secondary") && full.contains("text-tertiary"));
    // The amount is capped at 1: a 7 gives 450, the same weight as full contrast.
    EXPECT_EQ(EditorTheme::contrastEditorTokens(false, false, 7).value("control-label-weight"), "450.0");
}

TEST(EditorState, PolishPauseTable)
{
    // Seconds become milliseconds held between 300 and 15000: 0.1 s would be 100 and is raised to
    // 300, 2.5 s gives 2500, and 40 s is cut to 15000. A missing, zero or negative value means the
    // default of 2000, not the minimum.
    const std::vector<std::pair<std::optional<double>, double>> table{
        {std::nullopt, 2000}, {0.0, 2000}, {-3.0, 2000}, {0.1, 300}, {0.3, 300}, {2.5, 2500}, {40.0, 15000}, {20.0, 15000},
    };
    for (const auto &[seconds, ms] : table)
        EXPECT_EQ(inlineWritingPauseMilliseconds(seconds), ms) << seconds.value_or(-99);
}

TEST(EditorState, DesiredSortsTitlesAndGatesOffers)
{
    EditorInputs inputs;
    inputs.promotedTitles = {"b", "a"};
    inputs.aiActionIDs = {"organize"};
    inputs.onSuggestNoteCategories = [] {};
    EditorDesired d = makeDesired(inputs, {});
    EXPECT_EQ(d.promotedTitles, QStringList({"a", "b"}));
    EXPECT_TRUE(d.aiActionIDs.isEmpty()) << "no AI callback, no AI actions";
    EXPECT_TRUE(d.categorySuggestionsEnabled);
    // The callback is still set, so the secure flag alone turns the suggestions off.
    inputs.isSecure = true;
    EXPECT_FALSE(makeDesired(inputs, {}).categorySuggestionsEnabled);
    // The upload address is rewritten to the editor's own scheme, keeping the path from "images/"
    // onward.
    inputs.markdown = "![](https://host.example/api/uploads/images/0b9f8c52-4b0e-4d3a-9e0f-2a1b3c4d5e6f/9c1d2e.png)";
    EXPECT_EQ(makeDesired(inputs, {}).markdown, "![](ostrel-remote://images/0b9f8c52-4b0e-4d3a-9e0f-2a1b3c4d5e6f/9c1d2e.png)");
}

} // namespace
} // namespace ostrel::test
