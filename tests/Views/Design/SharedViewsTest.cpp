/*
 * Exercises the shared design layer piece by piece: Markdown rendering, row fills and outlines,
 * flow layout, alerts, the gate that permits periodic re-reads, login registration, the contact
 * sheet, splitter memory and the wordmark. Pure functions get fixed inputs and have their results
 * compared, while widgets are shown, sent events and read back through properties, accessibility
 * or pixels. Clocks, window state, the desktop's mail lookup and stored settings are replaced by
 * lambdas, scripts placed first on PATH and temporary folders. The appearance override, the
 * clipboard and PATH belong to the whole process, so a test that sets an override or PATH puts it
 * back for those that run later.
 */
#include "Ostrel/Design/AppPrimaryColor.h"
#include "Ostrel/Design/ContactSupportSheet.h"
#include "Ostrel/Design/ContrastForeground.h"
#include "Ostrel/Design/Typography.h"
#include <QtGui/QAccessible>
#include <QtTest/QTest>
#include <QCoro/QCoroTimer>
#include <QtCore/QTimer>
#include <QtGui/QShortcut>
#include <QtCore/QPointer>
#include <QtGui/QDesktopServices>
#include "Ostrel/Design/Dialogs.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/ColorTokens.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/QuietControls.h"
#include "Ostrel/Design/Layouts.h"
#include "Ostrel/Design/LoginWelcomeWordmark.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Platform/Autostart/LoginItem.h"
#include "Ostrel/Design/MarkdownRenderer.h"
#include "Ostrel/Design/RowChrome.h"
#include "Ostrel/Design/SelectableMarkdownText.h"
#include "Ostrel/Design/SmallViews.h"
#include "Ostrel/Design/SplitViewAutosave.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "OstrelKit/Base/UserDefaults.h"

#include <QtCore/QFile>
#include <QtCore/QScopeGuard>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUrlQuery>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QApplication>
#include <cmath>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QSplitter>
#include <gtest/gtest.h>

namespace ostrel::test {

using namespace MarkdownRenderer;


// Runs are checked by index, and the break between two blocks is a run of its own: Title is run 0,
// the newline run 1 and Body text run 2. A change in how runs are split or merged therefore shifts
// the indexes used below.
TEST(MarkdownRenderer, BlocksMarkersAndModes)
{
    EXPECT_TRUE(render(QString(), {}).isEmpty());

    // The empty source line is not kept as text. The result has a single newline, and the gap is
    // carried by paragraph attributes instead, 12 after the body.
    AttributedText t = render(QStringLiteral("# Title\n\nBody text"), {});
    EXPECT_EQ(t.string(), QStringLiteral("Title\nBody text"));
    EXPECT_EQ(t.runs[0].attributes.block, QStringLiteral("h1"));
    EXPECT_DOUBLE_EQ(t.runs[0].attributes.pointSize, 24);
    EXPECT_EQ(t.runs[0].attributes.weight, 700);
    EXPECT_TRUE(t.runs[1].plain);
    EXPECT_FALSE(t.runs[2].attributes.block);
    EXPECT_DOUBLE_EQ(t.runs[2].attributes.paragraph.spacingAfter, 12);

    // The first flag selects the basic mode. The heading loses its h1 block and falls from 24 to
    // 16 points, while the list item keeps its li block, its bullet and its 18 indent.
    t = render(QStringLiteral("# Title\n\n- item"), Flags{true, false, false, false});
    EXPECT_EQ(t.string(), QStringLiteral("Title\n\u2022  item"));
    EXPECT_FALSE(t.runs[0].attributes.block);   // basic: headings unstyled
    EXPECT_DOUBLE_EQ(t.runs[0].attributes.pointSize, 16);
    EXPECT_EQ(t.runs.back().attributes.block, QStringLiteral("li"));
    EXPECT_DOUBLE_EQ(t.runs.back().attributes.paragraph.headIndent, 18);

    // Numbering starts from the number in the source, so the list begins at 3 and not at 1. The
    // nested item carries its own marker followed by that of the item around it, and its block is
    // oli although its source marker is a dash.
    t = render(QStringLiteral("3. three\n4. four\n   - nested"), {});
    EXPECT_EQ(t.string(), QStringLiteral("3.  three\n4.  four\n1.  4.  nested"));
    EXPECT_EQ(t.runs.back().attributes.block, QStringLiteral("oli"));

    // Bullets pile up in the same way: an item at the second level has two, and no leading spaces
    // stand in for the depth.
    t = render(QStringLiteral("- a\n  - b"), {});
    EXPECT_EQ(t.string(), QStringLiteral("\u2022  a\n\u2022  \u2022  b"));

    // The three runs are the bold word, the joining text and the code. With the third flag set,
    // bold takes the label colour while the text beside it keeps the text colour, so emphasis
    // shows in colour as well as in weight.
    t = render(QStringLiteral("**bold** and `code`"), Flags{false, false, true, false});
    EXPECT_EQ(t.runs[0].attributes.weight, 700);
    EXPECT_EQ(t.runs[0].attributes.foreground.resolve(Appearance::light()), SystemColors::color(SystemColor::label, Appearance::light()));
    EXPECT_EQ(t.runs[1].attributes.foreground.resolve(Appearance::light()), SystemColors::color(SystemColor::text, Appearance::light()));
    EXPECT_TRUE(t.runs[2].attributes.monospaced);
    EXPECT_DOUBLE_EQ(t.runs[2].attributes.pointSize, 14.5);

    // Lines of a code block are joined with U+2028, a line separator, so the block stays one
    // paragraph and takes its paragraph attributes once. The newline before the closing fence
    // leaves no empty line behind.
    t = render(QStringLiteral("```\na\nb\n```"), {});
    EXPECT_EQ(t.runs[0].attributes.block, QStringLiteral("code"));
    EXPECT_EQ(t.string(), QStringLiteral("a\u2028b"));

    // Markdown source loses its tildes without being struck through. The attribute is reached
    // through renderInline, where the caller sets it on the run directly.
    t = render(QStringLiteral("~~gone~~"), {});
    EXPECT_EQ(t.string(), QStringLiteral("gone"));
    EXPECT_FALSE(t.runs[0].attributes.strikethrough);
    InlineRun struck;
    struck.text = QStringLiteral("gone");
    struck.strikethrough = true;
    EXPECT_TRUE(renderInline({struck}, false).runs[0].attributes.strikethrough);

    // Chat uses its own smaller sizes: the same level of heading is 21 points here and 24 in
    // render, with 14 for the text under it.
    t = renderChat(QStringLiteral("# Big\n\ntext"));
    EXPECT_DOUBLE_EQ(t.runs[0].attributes.pointSize, 21);
    EXPECT_DOUBLE_EQ(t.runs[2].attributes.pointSize, 14);
}

TEST(MarkdownRenderer, LinksAndCallouts)
{
    // The classifier decides what becomes a link. An empty answer means the text stays and the
    // link is dropped, which is what happens to other:y below.
    const LinkClassifier classify = [](const QString &link) -> std::optional<LinkKind> {
        if (link.startsWith(QStringLiteral("https://")))
            return LinkKind::external;
        if (link.startsWith(QStringLiteral("ostrel://")))
            return LinkKind::inApp;
        return std::nullopt;
    };
    // The three links cover the three answers. The external one is underlined and followed by an
    // arrow, the in-app one reads as its bare text with no arrow, and the unclassified one carries
    // no link attribute.
    AttributedText t = render(QStringLiteral("[site](https://example.com) [note](ostrel://note/1) [x](other:y)"), {}, classify);
    EXPECT_EQ(t.string(), QStringLiteral("site \u2197 note x"));
    EXPECT_EQ(t.runs[0].attributes.link, QStringLiteral("https://example.com"));
    EXPECT_TRUE(t.runs[0].attributes.underline);
    EXPECT_FALSE(t.runs[2].attributes.underline);
    EXPECT_FALSE(t.runs[4].attributes.link);
    // With no classifier passed, even an https address yields plain text, so a caller has to
    // supply one to get links at all.
    EXPECT_FALSE(render(QStringLiteral("[site](https://example.com)"), {}).runs[0].attributes.link);

    // The second flag turns callouts on. The word and its colon become a separate run in the link
    // colour, and the run after it carries the background that marks the callout.
    t = render(QStringLiteral("> Tip: keep it short"), Flags{false, true, false, false});
    ASSERT_GE(t.runs.size(), 2u);
    EXPECT_EQ(t.runs[0].text, QStringLiteral("Tip:"));
    EXPECT_EQ(t.runs[0].attributes.foreground.resolve(Appearance::light()), SystemColors::color(SystemColor::link, Appearance::light()));
    EXPECT_TRUE(t.runs[1].attributes.background.has_value());
    // Without the colon, or without callouts: an ordinary quote.
    t = render(QStringLiteral("> Tip keep it short"), Flags{false, true, false, false});
    // With the colon missing, the same flag leaves a plain quote block with no background.
    EXPECT_FALSE(t.runs[0].attributes.background.has_value());
    EXPECT_EQ(t.runs[0].attributes.block, QStringLiteral("quote"));

    // Both x and X count as checked, and the indentation before a dash is kept. The item that
    // starts with a star is left exactly as written, since the replacement applies to dash items.
    EXPECT_EQ(replacingTaskCheckboxes(QStringLiteral("- [x] done\n  - [X] also\n- [ ] open\n* [ ] star")),
              QStringLiteral("- \u2611 done\n  - \u2611 also\n- \u2610 open\n* [ ] star"));
}

// The view skips work when nothing it shows has changed. renderCount is compared with a value
// taken after the first text, so the test does not depend on how many renders construction itself
// causes.
TEST(SelectableMarkdownText, RendersOnlyOnChange)
{
    SelectableMarkdownText view;
    view.setMarkdown(QStringLiteral("Hello"));
    const int first = view.renderCount();
    view.setMarkdown(QStringLiteral("Hello"));
    // Neither this call nor the repeated text around it may cause a render; the count is checked
    // after all three.
    view.setFlags(Flags{false, false, true, false});
    view.setMarkdown(QStringLiteral("Hello"));
    EXPECT_EQ(view.renderCount(), first);
    view.setMarkdown(QStringLiteral("Hello again"));
    EXPECT_EQ(view.renderCount(), first + 1);
    // Empty text still asks for a height of 24, so a layout gives the view one line of room
    // instead of collapsing it.
    view.setMarkdown(QString());
    EXPECT_EQ(view.heightForWidth(300), 24);
    QString clicked;
    view.setOnLink([&](const QString &link) { clicked = link; });
    // The signal is emitted by hand, which tests the path from anchorClicked to the handler
    // without having to lay the text out and hit the link with the mouse.
    emit view.anchorClicked(QUrl(QStringLiteral("https://example.com/a")));
    EXPECT_EQ(clicked, QStringLiteral("https://example.com/a"));
}

// Prepared inline text is compared by value: the same runs again keep what was rendered, other
// runs render, and it is shown in place of the Markdown.
TEST(SelectableMarkdownText, RendersPreparedTextOnlyWhenItChanges)
{
    SelectableMarkdownText view;
    view.setMarkdown(QStringLiteral("# Ignored"));
    const std::vector<MarkdownRenderer::InlineRun> runs{{QStringLiteral("Plain "), false, false, false, false, std::nullopt},
                                                        {QStringLiteral("bold"), true, false, false, false, std::nullopt}};
    // Prepared runs win over the Markdown set earlier, but that Markdown is kept: clearing the
    // runs at the end brings it back.
    view.setPreparedInlineText(runs);
    const int first = view.renderCount();
    EXPECT_EQ(view.toPlainText(), QStringLiteral("Plain bold"));
    view.setPreparedInlineText(runs);
    EXPECT_EQ(view.renderCount(), first);
    std::vector<MarkdownRenderer::InlineRun> other = runs;
    // The text stays the same and one attribute differs, so a comparison by text alone would miss
    // this change.
    other[1].emphasized = true;
    view.setPreparedInlineText(other);
    EXPECT_EQ(view.renderCount(), first + 1);
    // Going back to Markdown counts as a render of its own, hence first + 2. The heading marker is
    // gone from the result because the text now passes through the Markdown renderer again.
    view.setPreparedInlineText(std::nullopt);
    EXPECT_EQ(view.renderCount(), first + 2);
    EXPECT_EQ(view.toPlainText(), QStringLiteral("Ignored"));
}

TEST(RowPill, FillsPaddingsAndHeights)
{
    const Appearance light = Appearance::light();
    // The label colour is itself translucent, so expected alphas are products: the selected fill
    // is this alpha times 0.12, not 0.12 flat.
    const double label = SystemColors::color(SystemColor::label, light).alphaF();
    RowPill::Input in;
    in.selected = true;
    EXPECT_NEAR(RowPill::rowPill(in).fill.resolve(light).alphaF(), label * 0.12, 0.001);
    // With an identity, a selected pill changes from the scaled label to the primary colour at a
    // flat alpha of 0.11. The alpha is compared with a tolerance because a QColor stores its
    // channels as rounded integers.
    in.hasIdentity = true;
    EXPECT_EQ(RowPill::rowPill(in).fill.resolve(light).rgb(), AppPrimaryColor::shared().pairColor().resolve(light).rgb());
    EXPECT_NEAR(RowPill::rowPill(in).fill.resolve(light).alphaF(), 0.11f, 0.001);
    // The identity is still set here, yet the settings index returns to the label fill: this
    // appearance ignores it.
    in.appearance = RowPill::Appearance::settingsIndex;
    EXPECT_NEAR(RowPill::rowPill(in).fill.resolve(light).alphaF(), label * 0.12, 0.001);
    EXPECT_DOUBLE_EQ(RowPill::rowPill(in).minimumHeight, 42);

    // The gutter is added to the left side of both paddings and nowhere else. With 20, the content
    // goes from 18 to 38 and the pill from 8 to 28, while the right sides stay at 18 and 8.
    // QMarginsF takes left, top, right, bottom.
    RowPill::Input gutter;
    gutter.compact = true;
    gutter.leadingGutter = 20;
    const RowPill::Spec s = RowPill::rowPill(gutter);
    EXPECT_EQ(s.contentPadding, QMarginsF(38, 8, 18, 8));
    EXPECT_EQ(s.pillPadding, QMarginsF(28, 2, 8, 2));
    // The row is neither selected nor hovered, so nothing is painted behind it.
    EXPECT_TRUE(s.clearFill);

    // The minimum height of a card depends on both switches: 40 for a compact organizer card, 32
    // for a compact plain one, and 0, meaning no minimum, once compact is off as well.
    RowPill::Input card;
    card.organizer = true;
    card.compact = true;
    EXPECT_DOUBLE_EQ(RowPill::listRowCard(card).minimumHeight, 40);
    card.organizer = false;
    EXPECT_DOUBLE_EQ(RowPill::listRowCard(card).minimumHeight, 32);
    card.compact = false;
    EXPECT_DOUBLE_EQ(RowPill::listRowCard(card).minimumHeight, 0);

    // An organizer card answers a hover with an outline at 0.3 and leaves its fill clear. When it
    // is selected with an identity it does have a fill, and the hover raises that from 0.11 to
    // 0.135.
    RowPill::Input organizer;
    organizer.organizer = true;
    organizer.hovered = true;
    RowPill::Spec o = RowPill::listRowCard(organizer);
    EXPECT_TRUE(o.clearFill);
    EXPECT_DOUBLE_EQ(o.outlineOpacity, 0.3);
    organizer.selected = true;
    organizer.hasIdentity = true;
    EXPECT_NEAR(RowPill::listRowCard(organizer).fill.resolve(light).alphaF(), 0.135f, 0.001);
    organizer.hovered = false;
    EXPECT_NEAR(RowPill::listRowCard(organizer).fill.resolve(light).alphaF(), 0.11f, 0.001);

    // The first argument is an optional override. When it holds a value, that value wins in both
    // directions; when it is empty, the row's own hover decides.
    EXPECT_FALSE(RowPill::effectiveHover(false, true));
    EXPECT_TRUE(RowPill::effectiveHover(true, false));
    EXPECT_TRUE(RowPill::effectiveHover(std::nullopt, true));

    // The flash takes its 0.5 seconds only when both switches are off. Either the highlight's own
    // first member or the last argument brings the duration down to 0.
    EXPECT_DOUBLE_EQ(RowPill::flash(RowPill::Highlight{true, 0.5}, false).animationSeconds, 0);
    EXPECT_DOUBLE_EQ(RowPill::flash(RowPill::Highlight{false, 0.5}, false).animationSeconds, 0.5);
    EXPECT_DOUBLE_EQ(RowPill::flash(RowPill::Highlight{false, 0.5}, true).animationSeconds, 0);
    // The first argument alone is not enough for a fill: with the second one false the result is
    // fully transparent. The next test checks the pair with both true.
    EXPECT_EQ(hoverHighlightFill(true, false, std::nullopt, light).alpha(), 0);
}

// "Label at a" scales the translucent label colour's own alpha in both appearances, for both
// chromes and the small controls' hover fill; it never replaces it.
TEST(RowPill, LabelFillsScaleTheLabelsAlpha)
{
    struct Case {
        RowPill::Appearance appearance;
        bool selected, hovered;
        double factor;
    };
    // Both appearances are needed because the label colour, and with it the expected alpha, is
    // looked up separately for each.
    for (const Appearance &look : {Appearance::light(), Appearance::darkAppearance()}) {
        const QColor label = SystemColors::color(SystemColor::label, look);
        // The test can tell scaling from replacing only if the label is translucent. With an alpha
        // of 1, both would give 0.12 and the checks below would pass either way.
        ASSERT_LT(label.alphaF(), 1.0);
        // The third case is selected and hovered at once and expects 0.12: selection wins, and the
        // two factors are not added to 0.18.
        for (const Case c : {Case{RowPill::Appearance::standard, true, false, 0.12}, Case{RowPill::Appearance::standard, false, true, 0.06},
                             Case{RowPill::Appearance::settingsIndex, true, true, 0.12},
                             Case{RowPill::Appearance::settingsIndex, false, true, 0.06}}) {
            RowPill::Input in;
            in.appearance = c.appearance;
            in.selected = c.selected;
            in.hovered = c.hovered;
            for (const RowPill::Spec &spec : {RowPill::rowPill(in), RowPill::listRowCard(in)}) {
                ASSERT_FALSE(spec.clearFill);
                const QColor fill = spec.fill.resolve(look);
                // QColor::rgb leaves the alpha out, so this line compares the hue and lightness
                // alone and the next one compares the opacity.
                EXPECT_EQ(fill.rgb(), label.rgb());
                EXPECT_NEAR(fill.alphaF(), label.alphaF() * c.factor, 0.002) << look.dark << c.selected << c.hovered;
            }
        }
        EXPECT_NEAR(hoverHighlightFill(true, true, std::nullopt, look).alphaF(), label.alphaF() * 0.06, 0.002);
    }
}

// Increased contrast adds its outline over an organizer card's hover outline instead of taking
// its place; a plain row's hover and selection get the 0.28 and 0.55 label outlines, none in
// standard contrast.
TEST(RowPill, TheContrastOutlineJoinsTheOrganizerHoverOutline)
{
    const Appearance light = Appearance::light();
    RowPill::Input organizer;
    organizer.organizer = true;
    organizer.hovered = true;
    organizer.increasedContrast = true;
    // The card carries two separate outlines at the same time, one for the hover and one for
    // contrast. Each has its own field, so a painter has to draw both.
    const RowPill::Spec both = RowPill::listRowCard(organizer);
    ASSERT_TRUE(both.outline);
    EXPECT_DOUBLE_EQ(both.outlineOpacity, 0.3);
    EXPECT_EQ(both.outline->resolve(light).rgb(), SystemAppearance::secondaryLabel().resolve(light).rgb());
    // The outline is the label colour with its opacity scaled (the label is not opaque).
    const double label = SystemColors::color(SystemColor::label, light).alphaF();
    ASSERT_TRUE(both.contrastOutline);
    EXPECT_NEAR(both.contrastOutline->resolve(light).alphaF(), label * 0.28, 0.001);

    struct Case {
        // These rows are not organizer cards, which is why outline stays empty in all five cases
        // and contrastOutline is the only one that varies.
        bool hovered, selected, increased;
        double alpha; // 0: no contrast outline
    };
    // A selected row gets 0.55 whether or not it is hovered, so selection outranks hover. The last
    // two cases show that contrast alone on an idle row, or both states without increased
    // contrast, add no outline.
    for (const Case c : {Case{true, false, true, 0.28}, Case{false, true, true, 0.55}, Case{true, true, true, 0.55},
                         Case{false, false, true, 0}, Case{true, true, false, 0}}) {
        RowPill::Input in;
        in.hovered = c.hovered;
        in.selected = c.selected;
        in.increasedContrast = c.increased;
        for (const RowPill::Spec &spec : {RowPill::rowPill(in), RowPill::listRowCard(in)}) {
            EXPECT_FALSE(spec.outline);
            // Presence is checked before the colour: a missing outline would otherwise skip the
            // alpha check below and let the case pass.
            EXPECT_EQ(spec.contrastOutline.has_value(), c.alpha > 0) << c.hovered << c.selected << c.increased;
            if (spec.contrastOutline)
                EXPECT_NEAR(spec.contrastOutline->resolve(light).alphaF(), label * c.alpha, 0.001);
        }
    }
}

// The arguments after the size callback are the width limit, the gap between items, the gap
// between lines and a flag. The cases sit right at the edge where one pixel decides whether an
// item wraps.
TEST(Layouts, FlowWrapsLikeWords)
{
    auto sizes = [](std::vector<QSizeF> items) {
        // The callback stands in for an item that takes whatever width it is offered and keeps its
        // height. The sizes are captured by value because the callback outlives the call that
        // makes it.
        return [items](int i, std::optional<double> limit) {
            QSizeF s = items[size_t(i)];
            if (limit)
                s.setWidth(*limit);
            return s;
        };
    };
    const auto three = sizes({{50, 20}, {50, 30}, {50, 10}});
    // Three items of 50 and two gaps of 8 come to 166, which still fits a limit of 166. The height
    // is that of the tallest item, 30.
    EXPECT_EQ(Flow::layout(3, three, 166, 8, 4, false).size, QSizeF(166, 30));
    // At 165 the third item no longer fits. The first line is 50 + 8 + 50 = 108 wide and 30 high,
    // the second starts at 30 + 4 = 34, and the total height is 34 + 10 = 44.
    const Flow::Placement wrapped = Flow::layout(3, three, 165, 8, 4, false);
    EXPECT_EQ(wrapped.size, QSizeF(108, 44));
    EXPECT_EQ(wrapped.frames[2].topLeft(), QPointF(0, 34));
    // An item wider than the limit does not widen the result: the size reported is 200, not 300.
    // With the flag set, the item's own frame is held to 200 too.
    EXPECT_EQ(Flow::layout(1, sizes({{300, 10}}), 200, 8, 4, false).size, QSizeF(200, 10));
    EXPECT_EQ(Flow::layout(1, sizes({{300, 10}}), 200, 8, 4, true).frames[0].width(), 200);
    // Without a limit nothing wraps, and the result is the natural width of one line.
    EXPECT_EQ(Flow::layout(3, three, std::nullopt, 8, 4, false).size, QSizeF(166, 30));
    EXPECT_EQ(Flow::layout(0, three, 100, 8, 4, false).size, QSizeF(0, 0));
    // The reported width is the smaller of the width used and the limit, so a negative limit
    // passes straight through: min(0, -5) = -5.
    EXPECT_EQ(Flow::layout(0, three, -5, 8, 4, false).size, QSizeF(-5, 0));
    // For the first argument true, the second chooses between a quiet fill and no fill. A chip
    // with both false is drawn with an outline instead.
    EXPECT_TRUE(metaChip(true, true).quietFill);
    EXPECT_FALSE(metaChip(true, false).fill);
    EXPECT_TRUE(metaChip(false, false).outline);
}

TEST(SmallViews, LevelMeterListColoursCardsRetitle)
{
    // A level of 0.25 lights 5 segments of 10, not 2 or 3: low levels are raised before they are
    // shown.
    EXPECT_EQ(LevelMeter::litCount(10, LevelMeter::displayFraction(0.25f, true)), 5);
    // The count is rounded to the nearest segment. 0.45 of 10 is 4.5 and gives 5, while 0.44 is
    // 4.4 and gives 4.
    EXPECT_EQ(LevelMeter::litCount(10, 0.45), 5);
    EXPECT_EQ(LevelMeter::litCount(10, 0.44), 4);
    // With the second argument false the meter reads 0 whatever the level. A level that is not a
    // number is also shown as 0, so it cannot reach the segment count.
    EXPECT_EQ(LevelMeter::displayFraction(0.9f, false), 0);
    EXPECT_EQ(LevelMeter::displayFraction(std::nanf(""), true), 0);
    EXPECT_EQ(LevelMeter::accessibleValue(0.42f), QStringLiteral("42%"));
    // Levels above 1 are capped for the spoken value, so a screen reader does not hear 150%.
    EXPECT_EQ(LevelMeter::accessibleValue(1.5f), QStringLiteral("100%"));
    EXPECT_EQ(LevelMeter::accessibleLabel(QString()), QStringLiteral("Input level"));
    EXPECT_EQ(LevelMeter::accessibleLabel(QStringLiteral("Microphone")), QStringLiteral("Microphone input level"));
    // All 20 segments are lit, so each must be one of the three colours: 13 + 5 + 2 = 20. If a
    // segment fell into the default branch, the total would come up short and the comparison would
    // fail.
    int green = 0, orange = 0, red = 0;
    for (int i = 0; i < 20; ++i) {
        switch (LevelMeter::segmentColor(i, 20, 20)) {
        case LevelMeter::SegmentColor::green: ++green; break;
        case LevelMeter::SegmentColor::orange: ++orange; break;
        case LevelMeter::SegmentColor::red: ++red; break;
        default: break;
        }
    }
    EXPECT_EQ(std::make_tuple(green, orange, red), std::make_tuple(13, 5, 2));

    const DynamicColor list = ListColorPaint::color(QStringLiteral("#E0B000"));
    // The size is taken after the first lookup. The same colour without its leading # must then
    // find the existing entry and leave the count unchanged.
    const int cached = ListColorPaint::cacheSize();
    ListColorPaint::color(QStringLiteral("E0B000"));
    EXPECT_EQ(ListColorPaint::cacheSize(), cached);
    // The list colour is adjusted until it reaches a contrast ratio of 3 on the surfaces of each
    // appearance, dark and high contrast included. The hue check next to it limits how: the colour
    // may shift, but it must still be recognizable as the chosen one.
    for (const Appearance &a : Appearance::all()) {
        const RGB24 v = *ColorMath::colorRGB24(list.resolve(a));
        EXPECT_TRUE(ColorMath::meetsContrastRatio(v, SystemAppearance::surfaceColors(a.dark, a.highContrast), 3)) << a.name().toStdString();
        EXPECT_NEAR(ColorMath::rgbToHSB(v).hue, ColorMath::rgbToHSB(0xE0B000).hue, 0.02);
    }
    // A list without a colour falls back to the primary colour.
    EXPECT_EQ(ListColorPaint::color(std::nullopt).resolve(Appearance::light()), AppPrimaryColor::shared().pairColor().resolve(Appearance::light()));

    const QString longTitle = QStringLiteral("A title long enough to wrap over a good many lines of the card in a narrow slot");
    // Title and preview share three lines. A width of 0, as before the first layout, counts as a
    // one-line title with two lines of preview; at 60 the long title takes all three and leaves
    // none.
    EXPECT_EQ(UniformListCard::titleLineCount(longTitle, 0), 1);
    EXPECT_EQ(UniformListCard::previewLines(longTitle, 0), 2);
    EXPECT_EQ(UniformListCard::titleLineCount(longTitle, 60), 3);
    EXPECT_EQ(UniformListCard::previewLines(longTitle, 60), 0);
    EXPECT_EQ(UniformListCard::titleLineCount(QStringLiteral("Short"), 400), 1);
    // The standard height has to hold three title lines, so cards with long and short titles can
    // be equally tall.
    EXPECT_GE(UniformListCard::standardHeight(), 3 * UniformListCard::titleLineHeight());

    // The same text is refused or accepted depending on the first switch alone, which shows that
    // the refusal here has nothing to do with the content.
    EXPECT_FALSE(retitleText(QStringLiteral("# Heading\n\nbody text"), true, true));
    EXPECT_TRUE(retitleText(QStringLiteral("# Heading\n\nbody text"), false, true));
    // Under the heading there are just list markers and an empty checkbox. They hold no words, so
    // the note counts as having no body.
    EXPECT_FALSE(retitleText(QStringLiteral("# Heading\n\n- \n- [ ]\n1. "), false, true));
    EXPECT_FALSE(retitleText(QStringLiteral("   "), false, false));
    EXPECT_TRUE(retitleText(QStringLiteral("one line"), false, false));

    const QRect visible(0, 0, 1600, 900);
    // A window that already fills the screen shrinks to 1180 wide and is centred: (1600 - 1180) /
    // 2 = 210. The height stays at the 900 available.
    EXPECT_EQ(TitlebarGestures::toggledFrame(visible, QSize(), visible), QRect(210, 0, 1180, 900));
    // Any smaller frame goes the other way and takes the whole visible area.
    EXPECT_EQ(TitlebarGestures::toggledFrame(QRect(0, 0, 1200, 800), QSize(), visible), visible);
    // The size passed in can ask for more than the usual width, and here 1300 replaces 1180.
    EXPECT_EQ(TitlebarGestures::toggledFrame(visible, QSize(1300, 0), visible).width(), 1300);
}

TEST(SmallViews, AlertsAccentTheirDefaultButtonOnly)
{
    // The accent is recognized by the white text colour in a button's style sheet, so a change to
    // how that colour is written in the style has to be made here as well.
    const auto accented = [](QMessageBox &box) {
        QStringList out;
        for (QAbstractButton *b : box.buttons())
            if (b->styleSheet().contains(QStringLiteral("color: #ffffff")))
                out << b->text();
        return out;
    };
    // The sign-out question: its destructive action is the default, Cancel was added after it.
    QMessageBox signOut;
    QPushButton *yes = signOut.addButton(QStringLiteral("Sign out"), QMessageBox::DestructiveRole);
    signOut.addButton(QMessageBox::Cancel);
    signOut.setDefaultButton(yes);
    styleAppAlert(signOut);
    EXPECT_EQ(accented(signOut), QStringList{QStringLiteral("Sign out")});
    // Without a default, the first button added is it.
    QMessageBox ask;
    ask.addButton(QStringLiteral("Keep"), QMessageBox::RejectRole);
    ask.addButton(QStringLiteral("Rewrite"), QMessageBox::AcceptRole);
    styleAppAlert(ask);
    EXPECT_EQ(accented(ask), QStringList{QStringLiteral("Keep")});
    // A lone button is never accented, but is styled like the others.
    QMessageBox lone;
    lone.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    styleAppAlert(lone);
    EXPECT_TRUE(accented(lone).isEmpty());
    // The missing accent alone would also be true of a box that was not styled at all. The minimum
    // width of 80 shows that the styling did run.
    EXPECT_GE(lone.buttons().front()->minimumWidth(), 80);
}

// The house alert: of two or more buttons only the first added (the default) carries the accent
// under white; the others, and a lone one, sit on the control colour in the label colour.
TEST(SmallViews, HouseAlertsAccentTheFirstOfTwoOrMoreButtonsOnly)
{
    const Appearance a = AppearanceMonitor::shared().current();
    // The cases give one, two and three buttons in total, since Cancel counts as a button like the
    // rest.
    const struct {
        int actions;
        bool cancel;
    } cases[] = {{1, false}, {1, true}, {2, true}};
    for (const auto &c : cases) {
        AppDialogPresentation alert(QStringLiteral("Title"), true, c.cancel);
        for (int i = 0; i < c.actions; ++i)
            alert.addAction(QStringLiteral("Action %1").arg(i), ButtonRole::none, [] {});
        styleAppAlert(alert);
        const std::vector<DialogActionButton *> buttons = alert.buttons();
        // The count is asserted before the loop because the accent depends on it: with a button
        // missing, the expected colours below would be worked out for a different alert.
        ASSERT_EQ(int(buttons.size()), c.actions + (c.cancel ? 1 : 0));
        // On the window background, where the control colour shows (white on the sheet's white would not).
        EXPECT_EQ(alert.palette().color(QPalette::Window), SystemColors::color(SystemColor::windowBackground, a));
        EXPECT_NE(SystemColors::color(SystemColor::windowBackground, a), SystemColors::color(SystemColor::control, a));
        for (std::size_t i = 0; i < buttons.size(); ++i) {
            // Position decides, not role. A single action with Cancel makes two buttons and
            // accents the action, while a single action alone stays neutral.
            const bool accented = i == 0 && buttons.size() >= 2;
            const ButtonSpec spec = buttons[i]->currentSpec();
            const QColor fill = accented ? alertAccentFill(a) : SystemColors::color(SystemColor::control, a);
            const QColor text = accented ? QColor(Qt::white) : SystemColors::color(SystemColor::label, a);
            EXPECT_EQ(spec.fill, fill) << buttons.size() << " buttons, #" << i;
            EXPECT_EQ(spec.foreground, text) << buttons.size() << " buttons, #" << i;
            EXPECT_EQ(spec.cornerRadius, 8);
            EXPECT_GE(buttons[i]->sizeHint().width(), 80);
            EXPECT_GE(buttons[i]->sizeHint().height(), 36);
        }
    }
}

// A house alert's title is written in its appearance's label colour, on dark as on light, with one
// button as with more: the program's own palette may be the other appearance's.
TEST(SmallViews, AHouseAlertsTitleTakesItsAppearancesLabelColour)
{
    AppearanceMonitor &monitor = AppearanceMonitor::shared();
    for (const Appearance &a : Appearance::all()) {
        SCOPED_TRACE(a.name().toStdString());
        // The override is set before the alert is built, so its title is coloured under the
        // appearance being tested and not the one the program started with.
        monitor.setOverride(a);
        for (const bool lone : {true, false}) {
            AppDialogPresentation *alert = appAlert(QStringLiteral("Couldn't export"), QStringLiteral("The folder is gone."), nullptr);
            if (!lone)
                alert->addAction(QStringLiteral("Try again"), ButtonRole::none, [] {});
            styleAppAlert(*alert);
            auto *title = alert->findChild<QLabel *>(QStringLiteral("ostrel.dialog.title"));
            ASSERT_TRUE(title);
            EXPECT_EQ(title->palette().color(QPalette::WindowText), SystemColors::color(SystemColor::label, a)) << (lone ? "one button" : "two");
            // The alert was made without a parent, so nothing else deletes it.
            delete alert;
        }
    }
    // The monitor is shared by the whole program, and an override left behind would change the
    // colours that later tests compare against.
    monitor.setOverride(std::nullopt);
}

TEST(SmallViews, ForegroundGateAndMinuteClock)
{
    ForegroundReadActivity gate;
    QDateTime clock = QDateTime::fromSecsSinceEpoch(1'000'000, Qt::UTC);
    // The gate reads time through this function. The lambda refers to the local clock, so moving
    // that variable moves the gate's time without any waiting.
    gate.now = [&] { return clock; };
    gate.recordInteraction(clock);
    gate.refreshAllowance();
    EXPECT_TRUE(gate.allowsRefresh());
    // Exactly 60 seconds is already too long: the gate is open for less than a minute after the
    // last use. It closes at the next refreshAllowance, not by the passing of time itself.
    clock = clock.addSecs(60);
    gate.refreshAllowance();
    EXPECT_FALSE(gate.allowsRefresh());
    gate.recordInteraction(clock);
    gate.refreshAllowance();
    EXPECT_TRUE(gate.allowsRefresh());
    // Leaving the foreground closes the gate at once; no refreshAllowance is needed in between.
    gate.setForeground(false);
    EXPECT_FALSE(gate.allowsRefresh());
    clock = clock.addSecs(600);
    gate.setForeground(true);   // coming back counts as using it
    EXPECT_TRUE(gate.allowsRefresh());
    // The last use now lies 30 seconds in the future. An age of -30 must not pass as less than a
    // minute, or the gate would stay open until the clock caught up.
    gate.recordInteraction(clock.addSecs(30));   // a clock set back
    gate.refreshAllowance();
    EXPECT_FALSE(gate.allowsRefresh());

    MinuteClock minute;
    int changes = 0;
    QObject::connect(&minute, &MinuteClock::nowChanged, [&] { ++changes; });
    const QDateTime t = QDateTime::fromSecsSinceEpoch(2'000'000, Qt::UTC);
    minute.setNow(t);
    // The second call sets the same time and must stay silent, so views bound to the clock are not
    // refreshed for nothing.
    minute.setNow(t);
    EXPECT_EQ(changes, 1);
}

// Observers of the gate hear of its foreground state and of the last use, each only when it
// really changes.
TEST(SmallViews, ForegroundGateTellsItsObserversOfRealChangesOnly)
{
    ForegroundReadActivity gate;
    QDateTime clock = QDateTime::fromSecsSinceEpoch(1'000'000, Qt::UTC);
    gate.now = [&] { return clock; };
    // Recorded before the observers connect, so the lists start empty and hold just what happens
    // below.
    gate.recordInteraction(clock);
    std::vector<bool> foreground;
    std::vector<QDateTime> used;
    QObject::connect(&gate, &ForegroundReadActivity::foregroundChanged, [&](bool f) { foreground.push_back(f); });
    QObject::connect(&gate, &ForegroundReadActivity::lastInteractionChanged, [&](const QDateTime &at) { used.push_back(at); });

    gate.recordInteraction(clock);
    gate.setForeground(true);
    EXPECT_TRUE(foreground.empty() && used.empty()) << "the same values are no change";

    gate.setForeground(false);
    gate.setForeground(false);
    clock = clock.addSecs(90);
    gate.setForeground(true);   // coming back is use
    // Two calls with false give one entry. The return adds true, and it also moves the last use to
    // the new clock, which is the single time recorded in used.
    EXPECT_EQ(foreground, (std::vector<bool>{false, true}));
    EXPECT_EQ(used, std::vector<QDateTime>{clock});
    gate.recordInteraction(clock.addSecs(1));
    EXPECT_EQ(used.size(), 2u);
}

// A periodic re-read runs only while the gate is open: it stops when the gate closes after a
// minute without use, and a new loop starts when the gate opens again.
TEST(SmallViews, ForegroundRefreshLoopsRunOnlyWhileTheGateIsOpen)
{
    ForegroundReadActivity gate;
    QDateTime clock = QDateTime::fromSecsSinceEpoch(1'000'000, Qt::UTC);
    gate.now = [&] { return clock; };
    gate.recordInteraction(clock);
    gate.refreshAllowance();
    int runs = 0;
    bool shown = true;
    // The loop starts by itself because the gate is already open. The 30000 ms interval never
    // elapses in the test: tick is called directly instead.
    ForegroundRefreshLoop loop(30000, [&] { ++runs; }, nullptr, gate);
    loop.shown = [&] { return shown; };
    EXPECT_TRUE(loop.running());
    EXPECT_EQ(runs, 0) << "the first read comes one interval after the start";
    loop.tick();
    EXPECT_EQ(runs, 1);
    shown = false;
    loop.tick();
    EXPECT_EQ(runs, 1) << "a page out of sight reads nothing";
    shown = true;

    clock = clock.addSecs(61);   // a minute without use
    gate.refreshAllowance();
    // The loop stops through the gate's own change, without being told. Calling tick anyway checks
    // a second barrier, in case a tick arrives after the gate has closed.
    EXPECT_FALSE(loop.running());
    loop.tick();
    EXPECT_EQ(runs, 1) << "a closed gate reads nothing";

    gate.recordInteraction(clock);   // used again
    gate.refreshAllowance();
    // Opening the gate starts the loop but does not read at once. The count stays at 1 until the
    // next tick, as it did after construction.
    EXPECT_TRUE(loop.running());
    EXPECT_EQ(runs, 1);
    loop.tick();
    EXPECT_EQ(runs, 2);
}

// A re-read that takes time counts its next interval from its end; one still running when the
// program went to the background starts no interval when it ends.
TEST(SmallViews, AnAwaitedRefreshStartsTheNextIntervalWhenItEnds)
{
    ForegroundReadActivity gate;
    QDateTime clock = QDateTime::fromSecsSinceEpoch(1'000'000, Qt::UTC);
    gate.now = [&] { return clock; };
    gate.recordInteraction(clock);
    gate.refreshAllowance();
    int started = 0;
    int finished = 0;
    ForegroundRefreshLoop loop(30000, [] {}, nullptr, gate);
    // The coroutine uses its captures after it has been suspended, and they live in the lambda, so
    // the lambda stored in the loop must exist until the read has ended. The timer is a local of
    // the coroutine and survives the wait with it.
    loop.awaitedRun = [&]() -> QCoro::Task<> {
        ++started;
        QTimer wait;
        wait.setSingleShot(true);
        wait.start(30);
        co_await wait;
        ++finished;
    };
    ASSERT_TRUE(loop.running());
    // tick returns at the first co_await, about 30 ms before the read ends. That gap is where the
    // loop must not be running, or a slow read could overlap with the next one.
    loop.tick();
    EXPECT_EQ(started, 1);
    EXPECT_FALSE(loop.running()) << "no interval runs while the re-read does";
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished == 1; }, 2000));
    EXPECT_TRUE(loop.running());

    loop.tick();
    // The clock moves while the second read is still waiting, so the gate closes in the middle of
    // it. When the read ends, the loop has to look at the gate again instead of simply starting
    // its next interval.
    clock = clock.addSecs(61);   // in the background meanwhile
    gate.refreshAllowance();
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished == 2; }, 2000));
    EXPECT_FALSE(loop.running());
}

// A window minimized or hidden closes the gate as soon as the change has landed, not on the next
// tick of the five-second timer; restoring it opens the gate again with the return counted as use.
TEST(SmallViews, ForegroundGateFollowsItsWindowsAtOnce)
{
    ForegroundReadActivity gate;
    QDateTime clock = QDateTime::fromSecsSinceEpoch(1'000'000, Qt::UTC);
    gate.now = [&] { return clock; };
    bool inFront = true;
    // This replaces the real check for a foreground window, whose answer would depend on the
    // desktop the test runs on.
    gate.foregroundTest = [&] { return inFront; };
    gate.recordInteraction(clock);
    gate.start();
    ASSERT_TRUE(gate.allowsRefresh());
    QWidget window;
    window.show();
    QCoreApplication::processEvents();

    // Changed before the event is sent, because the gate asks this function when it handles the
    // event. In the other order it would still see itself in front.
    inFront = false;
    window.setWindowState(Qt::WindowMinimized);
    QEvent minimized(QEvent::WindowStateChange);
    QCoreApplication::sendEvent(&window, &minimized);
    // The gate reacts after the event, not inside its delivery, so the event loop has to run once
    // before the result can be read.
    QCoreApplication::processEvents();
    EXPECT_FALSE(gate.foreground());
    EXPECT_FALSE(gate.allowsRefresh());

    clock = clock.addSecs(600);
    inFront = true;
    window.setWindowState(Qt::WindowNoState);
    QEvent restored(QEvent::WindowStateChange);
    QCoreApplication::sendEvent(&window, &restored);
    QCoreApplication::processEvents();
    EXPECT_TRUE(gate.foreground());
    EXPECT_TRUE(gate.allowsRefresh()) << "coming back counts as use";
    // The last use is the time of the return. Without it the 600 seconds spent away would count as
    // idle time and the gate would stay shut.
    EXPECT_EQ(gate.lastInteraction(), clock);

    inFront = false;
    window.hide();
    QCoreApplication::processEvents();
    EXPECT_FALSE(gate.allowsRefresh());
}

// Use is a left or right press, a key (one a window shortcut takes included) or a wheel turn;
// the middle button is not.
TEST(SmallViews, ForegroundGateCountsPressesKeysAndShortcuts)
{
    ForegroundReadActivity gate;
    QDateTime clock = QDateTime::fromSecsSinceEpoch(1'000'000, Qt::UTC);
    gate.now = [&] { return clock; };
    // Held at true, so that in this test the gate can close for one reason only: lack of use.
    gate.foregroundTest = [] { return true; };
    gate.recordInteraction(clock);
    gate.start();
    QWidget window;
    window.resize(200, 100);
    int fired = 0;
    auto *shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_K), &window);
    QObject::connect(shortcut, &QShortcut::activated, [&] { ++fired; });
    window.show();
    window.activateWindow();
    // Shortcuts of a window fire only while it is active, so the last part of the test would fail
    // for the wrong reason without this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    // Ages the last use by 61 seconds and confirms that the gate is shut, so each input that
    // follows has to open it by itself.
    const auto idle = [&] {
        clock = clock.addSecs(61);
        gate.refreshAllowance();
        ASSERT_FALSE(gate.allowsRefresh());
    };
    idle();
    QTest::mouseClick(&window, Qt::MiddleButton);
    EXPECT_FALSE(gate.allowsRefresh()) << "a middle press is not use";
    QTest::mouseClick(&window, Qt::RightButton);
    EXPECT_TRUE(gate.allowsRefresh());
    idle();
    QTest::mouseClick(&window, Qt::LeftButton);
    EXPECT_TRUE(gate.allowsRefresh());
    // Pressing Control is a key press and therefore use. It comes before idle so that the K alone
    // has to reopen the gate.
    QTest::keyPress(&window, Qt::Key_Control);
    idle();
    // The K of Ctrl+K as the window system hands it on: the shortcut takes it, and no press of it
    // is delivered.
    EXPECT_TRUE(qt_sendShortcutOverrideEvent(&window, 0, Qt::Key_K, Qt::ControlModifier, QStringLiteral("k")));
    EXPECT_EQ(fired, 1) << "the shortcut took the key";
    EXPECT_TRUE(gate.allowsRefresh()) << "a key taken by a shortcut is use too";
    EXPECT_EQ(gate.lastInteraction(), clock);
}

TEST(LoginItem, DefaultRegistrationAndUserChoice)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    const QString folder = dir.filePath(QStringLiteral("autostart"));
    // The path holds a space and quotation marks on purpose. Both must be quoted in the Exec line
    // of the desktop entry, or the path would be split or cut short there.
    const QString exe = QStringLiteral("/opt/ostrel/bin/ostrel \"beta\"");
    LoginItemRegistration item(defaults, LoginItemRegistration::autostartService(folder, exe));
    EXPECT_EQ(item.status(), LoginItemRegistration::Status::notRegistered);
    // The default registers the program and notes that it is done, but it does not write a user
    // choice. That key stays empty until the user decides, so the two can be told apart later.
    item.applyDefault(true);
    EXPECT_EQ(item.status(), LoginItemRegistration::Status::enabled);
    EXPECT_EQ(defaults.boolValue(QStringLiteral("loginItemDefaultCompletedV2")), true);
    EXPECT_FALSE(defaults.value(QStringLiteral("loginItemUserEnabled")));
    QFile entry(folder + QStringLiteral("/com.corvinta.ostrel.desktop"));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    EXPECT_TRUE(entry.readAll().contains("Exec=\"/opt/ostrel/bin/ostrel \\\"beta\\\"\""));
    entry.close();

    EXPECT_FALSE(item.setEnabled(false));
    EXPECT_FALSE(QFile::exists(entry.fileName()));
    EXPECT_EQ(defaults.boolValue(QStringLiteral("loginItemUserEnabled")), false);
    // The note of completion is removed so that the stored refusal is the one thing left to stop
    // applyDefault. Otherwise the check below would pass even if the refusal were ignored.
    defaults.remove(QStringLiteral("loginItemDefaultCompletedV2"));
    item.applyDefault(true);   // the user said no: never again by default
    EXPECT_FALSE(QFile::exists(entry.fileName()));

    // An older installation that applied its own default: completed, not registered.
    QTemporaryDir other;
    UserDefaults older(other.filePath(QStringLiteral("defaults.json")));
    older.set(QStringLiteral("loginItemDefaultApplied"), true);
    int registrations = 0;
    // This service just counts calls, so the remaining cases touch no autostart folder. Its status
    // is always notRegistered, which means a registration is skipped because of the stored keys
    // and not because of the status.
    LoginItemRegistration::Service fake;
    fake.readStatus = [] { return LoginItemRegistration::Status::notRegistered; };
    fake.registerItem = [&] { ++registrations; };
    fake.unregisterItem = [] {};
    LoginItemRegistration olderItem(older, fake);
    // The older key is enough to count the default as done. Nothing is registered, but the newer
    // key is written, so the next start no longer depends on the old one.
    olderItem.applyDefault(true);
    EXPECT_EQ(registrations, 0);
    EXPECT_EQ(older.boolValue(QStringLiteral("loginItemDefaultCompletedV2")), true);

    // A failing registration stores nothing, so the next start tries again.
    QTemporaryDir third;
    UserDefaults failing(third.filePath(QStringLiteral("defaults.json")));
    // applyDefault must swallow the exception and leave the completion key unset. Two calls make
    // two attempts, and the count of 2 includes nothing from the case before, where it stayed at
    // 0.
    fake.registerItem = [&] {
        ++registrations;
        throw std::runtime_error("refused");
    };
    LoginItemRegistration failingItem(failing, fake);
    failingItem.applyDefault(true);
    failingItem.applyDefault(true);
    EXPECT_EQ(registrations, 2);
    EXPECT_FALSE(failing.value(QStringLiteral("loginItemDefaultCompletedV2")));
}

TEST(ContactSupport, MailLinkCopyAndStatus)
{
    EXPECT_EQ(supportMailURL(std::nullopt).scheme(), QStringLiteral("mailto"));
    EXPECT_FALSE(supportMailURL(std::nullopt).hasQuery());
    // The ampersand is the point of this subject: unless it is percent-encoded, the query ends at
    // Importing and the rest is read as another parameter.
    const QUrl withSubject = supportMailURL(QStringLiteral("Importing & exporting"));
    EXPECT_EQ(QUrlQuery(withSubject).queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded),
              QStringLiteral("Question about Importing & exporting"));

    bool opens = false;
    std::vector<QUrl> opened;
    // The opener refers to the local variable, so the test can switch between failure and success
    // after the sheet has been built.
    ContactSupportSheet sheet(std::nullopt, [&](const QUrl &url) {
        opened.push_back(url);
        return opens;
    });
    EXPECT_EQ(sheet.state().statusText(), QStringLiteral(" "));
    EXPECT_FALSE(sheet.state().statusAccessible());
    sheet.copyAddress();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), supportEmailAddress());
    EXPECT_EQ(sheet.state().statusText(), QStringLiteral("Email address copied."));
    sheet.openEmail();
    EXPECT_TRUE(sheet.state().statusText().startsWith(QStringLiteral("Your email app couldn't open.")));
    opens = true;
    sheet.openEmail();
    // A successful open clears the failure, and the earlier copy shows again: the copied state was
    // hidden by the failure, not erased by it.
    EXPECT_EQ(sheet.state().statusText(), QStringLiteral("Email address copied."));
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0].path(), supportEmailAddress());
}

// The address is reached by Tab and selected and copied by keyboard, not only by mouse.
TEST(ContactSupport, TheAddressIsSelectedAndCopiedByKeyboard)
{
    ContactSupportSheet sheet(std::nullopt, [](const QUrl &) { return true; });
    sheet.show();
    QLabel *address = nullptr;
    for (auto *label : sheet.findChildren<QLabel *>())
        if (label->text() == supportEmailAddress())
            address = label;
    ASSERT_TRUE(address);
    EXPECT_TRUE(address->focusPolicy() & Qt::TabFocus);
    // Other tests put the same address on the clipboard. Without clearing it, the last check could
    // pass with nothing copied here.
    QGuiApplication::clipboard()->clear();
    address->setFocus(Qt::TabFocusReason);
    QTest::keyClick(address, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(address->selectedText(), supportEmailAddress());
    QTest::keyClick(address, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), supportEmailAddress());
}

// The sheet's title is read as a heading; the status line's placeholder space is not read at
// all, and the status is once there is one; body and status take the contrast text styles in the
// contrast foreground.
TEST(ContactSupport, TheTitleIsAHeadingAndAnEmptyStatusIsNotRead)
{
    bool opens = true;
    ContactSupportSheet sheet(std::nullopt, [&](const QUrl &) { return opens; });
    sheet.show();
    QApplication::processEvents();
    auto *title = sheet.findChild<QLabel *>(QStringLiteral("ostrel.contact.title"));
    auto *body = sheet.findChild<QLabel *>(QStringLiteral("ostrel.contact.body"));
    auto *status = sheet.findChild<QLabel *>(QStringLiteral("ostrel.contact.status"));
    ASSERT_TRUE(title && body && status);
    QAccessibleInterface *heading = QAccessible::queryAccessibleInterface(title);
    EXPECT_EQ(heading->role(), QAccessible::Heading);
    EXPECT_EQ(heading->text(QAccessible::Name), QStringLiteral("We're here to help"));

    // What a screen reader gets is decided by the invisible state of the accessible object, not by
    // the text. The label still holds its space, and is drawn, while it is reported as not read.
    const auto read = [status] {
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(status);
        return a->state().invisible ? QStringLiteral("<not read>") : a->text(QAccessible::Name);
    };
    EXPECT_EQ(status->text(), QStringLiteral(" "));
    // The placeholder keeps the line at a height of at least 18, so the sheet does not jump when a
    // status appears.
    EXPECT_GE(status->height(), 18);
    EXPECT_EQ(read(), QStringLiteral("<not read>"));
    sheet.copyAddress();
    EXPECT_EQ(read(), QStringLiteral("Email address copied."));
    opens = false;
    sheet.openEmail();
    EXPECT_EQ(read(), QStringLiteral("Your email app couldn't open. Copy the address and email us directly."));

    const QFont bodyFont = Typography::font(Typography::contrastFont(ContrastTextStyle::body, QFont::Normal));
    EXPECT_EQ(body->font().pointSizeF(), bodyFont.pointSizeF());
    EXPECT_EQ(body->font().weight(), bodyFont.weight());
    for (QLabel *label : {body, status})
        EXPECT_EQ(label->palette().color(QPalette::WindowText).rgba(), ContrastForeground::color(label, false).rgba()) << label->objectName().toStdString();
}

// Presented, the sheet's keyboard starts on "Email us": Return opens the mail link (and copies
// nothing); Escape closes the sheet.
TEST(ContactSupport, ReturnPressesEmailUsAndEscapeCloses)
{
    QWidget window;
    window.resize(600, 400);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    std::vector<QUrl> opened;
    // Closing may delete the sheet, and the guarded pointer turns null when it does, so the wait
    // at the end can accept either a deleted or a hidden sheet.
    QPointer<ContactSupportSheet> sheet = presentContactSupport(&window, QStringLiteral("Sync"), [&](const QUrl &url) {
        opened.push_back(url);
        return true;
    });
    ASSERT_TRUE(sheet);
    QApplication::processEvents();
    // The dialog is named by the sheet's title.
    QAccessibleInterface *dialog = QAccessible::queryAccessibleInterface(sheet->window());
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->role(), QAccessible::Dialog);
    EXPECT_EQ(dialog->text(QAccessible::Name), QStringLiteral("We're here to help"));
    QWidget *focused = sheet->window()->focusWidget();
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(focused->objectName(), QStringLiteral("ostrel.contact.email"));
    QTest::keyClick(focused, Qt::Key_Return);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(QUrlQuery(opened[0]).queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded), QStringLiteral("Question about Sync"));
    // Return is meant for the mail button. If the copy button had taken it instead, copied would
    // be set.
    EXPECT_FALSE(sheet->state().copied);
    QTest::keyClick(sheet->window()->focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet.isNull() || !sheet->isVisible(); }, 2000)) << "Escape left the sheet open";
}

// Without a mail program for mailto links the desktop's opener still starts (and says so): the
// link is not handed to it and the sheet shows the failure; with one, the opener's answer counts.
TEST(ContactSupport, NoMailProgramShowsTheFailure)
{
    QTemporaryDir bin;
    ASSERT_TRUE(bin.isValid());
    const QByteArray path = qgetenv("PATH");
    // The folder goes in front of the old PATH, so the script written below is found before a real
    // xdg-mime, while the other programs remain available.
    qputenv("PATH", bin.path().toUtf8() + ':' + path);
    // Each call overwrites the script, and with it the answer to the next lookup. The file must be
    // executable, or it could not be run.
    const auto mimeAnswers = [&](const QString &answer) {
        QFile file(bin.filePath(QStringLiteral("xdg-mime")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(("#!/bin/sh\necho '" + answer + "'\n").toUtf8());
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    };
    const QUrl link = supportMailURL(std::nullopt);
    int opened = 0;
    const auto opener = [&](bool result) {
        return [&opened, result](const QUrl &) {
            ++opened;
            return result;
        };
    };
    mimeAnswers(QString());
    // The opener would report success if asked, so the false can come only from the missing mail
    // program. waitFor runs the event loop until the task has its answer.
    EXPECT_FALSE(QCoro::waitFor(openMailLink(link, opener(true))));
    EXPECT_EQ(opened, 0) << "the link went to an opener with nothing to open it";

    mimeAnswers(QStringLiteral("mail.desktop"));
    EXPECT_TRUE(QCoro::waitFor(openMailLink(link, opener(true))));
    EXPECT_FALSE(QCoro::waitFor(openMailLink(link, opener(false))));
    // Both calls with a mail program reached the opener, and the first one without it did not. Of
    // the two, the false result is passed on unchanged.
    EXPECT_EQ(opened, 2);
    qputenv("PATH", path);
}

// "Email us" asks the desktop for its mail program without holding the window: the press returns
// before the desktop answers (here it waits for a gate, or a second at most), and the answer shows
// when it comes.
TEST(ContactSupport, EmailUsAsksTheDesktopWithoutHoldingTheWindow)
{
    QTemporaryDir bin;
    ASSERT_TRUE(bin.isValid());
    const QString gate = bin.filePath(QStringLiteral("gate"));
    {
        QFile file(bin.filePath(QStringLiteral("xdg-mime")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The script looks for the gate file up to 20 times with 0.05 seconds between, one second
        // at most, and then prints an empty line, which stands for no mail program.
        file.write(("#!/bin/sh\nfor i in $(seq 20); do [ -e '" + gate + "' ] && break; sleep 0.05; done\necho ''\n").toUtf8());
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", bin.path().toUtf8() + ':' + path);
    // A failed ASSERT returns from the test at that point. The guard restores PATH on that way out
    // as well, so later tests do not run the script.
    const auto restore = qScopeGuard([&] { qputenv("PATH", path); });
    QWidget window;
    window.show();
    // No opener is passed, so the press takes the regular route, the one that asks the desktop.
    QPointer<ContactSupportSheet> sheet = presentContactSupport(&window, std::nullopt);
    ASSERT_TRUE(sheet);
    sheet->openEmail();
    // The gate file does not exist yet, so the answer cannot have come. A failure already set here
    // would mean that openEmail had waited for the script to end.
    EXPECT_FALSE(sheet->state().emailFailed) << "the press waited for the desktop's answer";
    // Opening for writing creates the file, and that alone lets the script go on.
    QFile(gate).open(QIODevice::WriteOnly);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet && sheet->state().emailFailed; }, 5000));
    EXPECT_EQ(sheet->findChild<QLabel *>(QStringLiteral("ostrel.contact.status"))->text(),
              QStringLiteral("Your email app couldn't open. Copy the address and email us directly."));
    // Closed before the desktop answers: the late answer finds no sheet.
    QFile::remove(gate);
    // The gate has been removed, so the script waits again and the sheet is closed with a lookup
    // under way. The coroutine must then notice that its sheet is gone before it writes the
    // result.
    sheet->openEmail();
    sheet->window()->close();
    QFile(gate).open(QIODevice::WriteOnly);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet.isNull(); }, 5000));
    // The desktop's late answer lands on nothing.
    QTest::qWait(300);
}

// The copy control is the quiet-state action button, named the same whatever it reads; the
// address sits on the inset fill with rounded corners.
TEST(ContactSupport, TheCopyButtonAndTheAddressRowTakeTheirDesign)
{
    ContactSupportSheet sheet(std::nullopt, [](const QUrl &) { return true; });
    sheet.show();
    QApplication::processEvents();
    QuietActionButton *copy = sheet.copyButton();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->objectName(), QStringLiteral("ostrel.contact.copy"));
    EXPECT_TRUE(std::holds_alternative<SubtleSolidButtonStyle>(static_cast<const StyledButton *>(copy)->look()))
        << "the quiet button's look, not an inline link";

    EXPECT_EQ(copy->title(), QStringLiteral("Copy"));
    EXPECT_EQ(copy->iconName(), QStringLiteral("doc.on.doc"));
    EXPECT_EQ(copy->accessibleName(), QStringLiteral("Copy email address"));
    sheet.copyAddress();
    EXPECT_EQ(copy->title(), QStringLiteral("Copied"));
    EXPECT_EQ(copy->iconName(), QStringLiteral("checkmark"));
    // Title and icon change after copying, but the accessible name does not, so a screen reader
    // finds the same control before and after.
    EXPECT_EQ(copy->accessibleName(), QStringLiteral("Copy email address"));

    auto *row = sheet.findChild<QWidget *>(QStringLiteral("ostrel.contact.addressRow"));
    ASSERT_NE(row, nullptr);
    const QImage image = row->grab().toImage();
    const QColor inset = ColorTokens::insetFillColor().resolve(Environment::appearance(row));
    // Colours count as equal when the differences of the three channels add up to less than 12,
    // which leaves room for rounding in the painting.
    const auto near = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < 12;
    };
    // The grabbed image is in device pixels. The point 4 logical pixels from the left edge, at
    // half the height, is scaled by the ratio to land inside the fill on high-density screens too.
    const double dpr = image.devicePixelRatio();
    EXPECT_TRUE(near(image.pixelColor(int(4 * dpr), image.height() / 2), inset)) << "the row's fill";
    // With rounded corners the outermost pixel lies outside the fill. A match here would mean that
    // the row was painted as a plain rectangle.
    EXPECT_FALSE(near(image.pixelColor(0, 0), inset)) << "a square corner";
}

// "Close" is the quiet neutral action button, with no icon, and pressing it closes the sheet.
TEST(ContactSupport, CloseIsTheQuietNeutralButton)
{
    ContactSupportSheet sheet(std::nullopt, [](const QUrl &) { return true; });
    int closes = 0;
    // The sheet is shown without a dialog around it, so the button is judged by the request it
    // emits and not by a window that disappears.
    QObject::connect(&sheet, &ContactSupportSheet::closeRequested, [&] { ++closes; });
    sheet.show();
    auto *close = sheet.findChild<QuietActionButton *>(QStringLiteral("ostrel.contact.close"));
    ASSERT_NE(close, nullptr) << "not a dialog button of its own look";
    EXPECT_EQ(close->title(), QStringLiteral("Close"));
    EXPECT_TRUE(close->iconName().isEmpty());
    EXPECT_TRUE(std::holds_alternative<SubtleSolidButtonStyle>(static_cast<const StyledButton *>(close)->look()));
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_EQ(closes, 1);
}

TEST(SplitViewAutosave, KeepsDividersUnderTheNameAndFoldsSidebars)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    QSplitter splitter;
    auto *sidebar = new QWidget;
    auto *detail = new QWidget;
    // The helper is attached to a widget inside the pane, not to the pane itself, so it has to
    // climb through the parents to find the splitter.
    auto *inner = new QWidget(detail);
    splitter.addWidget(sidebar);
    splitter.addWidget(detail);
    splitter.resize(600, 300);
    splitter.show();
    // Marked before apply, which reads the mark: afterwards the sidebar can be folded away and the
    // detail pane cannot.
    SplitViewAutosave::markSidebar(sidebar);

    SplitViewAutosave autosave(inner, defaults);
    autosave.apply(QStringLiteral("archive"));
    EXPECT_EQ(autosave.splitter(), &splitter);
    EXPECT_EQ(autosave.autosaveName(), QStringLiteral("ostrel-split-archive"));
    EXPECT_TRUE(splitter.isCollapsible(0));
    EXPECT_FALSE(splitter.isCollapsible(1));

    splitter.setSizes({150, 450});
    // QSplitter emits splitterMoved when a handle is moved, not from setSizes. The signal is sent
    // by hand because it is what makes the helper save.
    emit splitter.splitterMoved(150, 1);
    ASSERT_TRUE(defaults.data(QStringLiteral("ostrel-split-archive")).has_value());

    // Another splitter under the same name starts where the first was left.
    QSplitter second;
    second.addWidget(new QWidget);
    auto *pane = new QWidget;
    second.addWidget(pane);
    second.resize(600, 300);
    second.show();
    SplitViewAutosave restored(pane, defaults);
    restored.apply(QStringLiteral("archive"));
    // The two splitters are compared with each other and not with 150, because the handle takes
    // part of the 600 and the real sizes can differ slightly from those requested.
    EXPECT_EQ(second.sizes().value(0), splitter.sizes().value(0));
    // The same name again leaves the dividers alone; no name only adjusts the folding.
    second.setSizes({300, 300});
    // The size is read back after setSizes for the same reason. If apply restored the saved layout
    // again, the pane would return to its old width and undo what the user had moved.
    const int moved = second.sizes().value(0);
    restored.apply(QStringLiteral("archive"));
    EXPECT_EQ(second.sizes().value(0), moved);
    restored.apply(std::nullopt);
    EXPECT_EQ(second.sizes().value(0), moved);
}

TEST(LoginWelcomeWordmark, PictureOfTheAppearanceAtItsFixedSize)
{
    LoginWelcomeWordmark mark;
    EXPECT_EQ(mark.size(), QSize(110, 31));
    QAccessibleInterface *read = QAccessible::queryAccessibleInterface(&mark);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->role(), QAccessible::Graphic) << "the wordmark is not read as a picture";
    EXPECT_EQ(read->text(QAccessible::Name), QStringLiteral("Ostrel"));
    // The mark follows the monitor while it exists: the same object changes its picture on each
    // override, with no new widget made.
    AppearanceMonitor::shared().setOverride(Appearance::named(true, false));
    EXPECT_EQ(mark.shownResource(), LoginWelcomeWordmark::resourceFor(true));
    AppearanceMonitor::shared().setOverride(Appearance::named(false, false));
    EXPECT_EQ(mark.shownResource(), LoginWelcomeWordmark::resourceFor(false));
    // Clears the shared override so that later tests see the appearance of the system again.
    AppearanceMonitor::shared().setOverride(std::nullopt);
    // Drawn: something other than the background lands in the middle of the mark.
    QImage picture(mark.size(), QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    mark.render(&picture);
    int inked = 0;
    // One row of pixels, 18 down out of 31, is scanned across the 110 columns, and more than 10 of
    // them must hold something.
    for (int x = 0; x < picture.width(); ++x)
        inked += picture.pixelColor(x, 18).alpha() > 0;
    EXPECT_GT(inked, 10);
}

} // namespace ostrel::test
