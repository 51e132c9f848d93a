#include "OstrelKit/Import/ImportHTML.h"

#include <gtest/gtest.h>

namespace ostrel {
namespace {

const QString missing = QStringLiteral("Some images are missing or remote. They were not downloaded.");

ImportHTML::ImageResolver resolving(QStringList *asked = nullptr)
{
    return [asked](const QString &source, const std::optional<QString> &alt) -> std::optional<QString> {
        if (asked)
            asked->append(source);
        if (source.startsWith(QLatin1String("http")) || source == QLatin1String("unknown"))
            return std::nullopt;
        return QStringLiteral("![%1](ostrel-import://image-%2)").arg(alt.value_or(QString()), source);
    };
}

TEST(ImportHTML, ConvertsToMarkdown)
{
    const struct {
        const char *html;
        const char *markdown;
    } cases[] = {
        {"<p>A <b>bold</b> word</p>", "A **bold** word"},
        {"<p><b> </b><i></i>x</p>", "x"},
        {"<b>one <i>two</b> three</i>", "**one *two*** three"},
        {"<em>a <i>b</i> c</em>", "*a b c*"},
        {"<b>x </b>y", "**x** y"},
        {"<s>gone</s> <del>too</del>", "~~gone~~ ~~too~~"},
        {"<head><title>T</title><style>p{}</style></head><script>alert(1)<script>x</script></script>after", "after"},
        {"<h2>Title</h2><p>Text</p>", "## Title\n\nText"},
        {"<ul><li>one</li><li>two</li></ul>", "- one\n\n- two"},
        // The form exported notes take: each item's text in a block of its own.
        {"<div>Packing</div><ul><li><div>Passport</div></li><li><p>Charger</p></li></ul><div>after</div>",
         "Packing\n\n- Passport\n\n- Charger\n\nafter"},
        {"<blockquote><p>quoted</p><p>more</p></blockquote>", "> quoted\n\nmore"},
        // Numbered lists keep their numbers, from the list's own start.
        {"<ol><li>one</li><li>two</li></ol>", "1. one\n\n2. two"},
        {"<ol start=\"3\"><li><div>c</div></li><li>d</li></ol>", "3. c\n\n4. d"},
        {"<ol><li>a<ul><li>x</li></ul></li><li>b</li></ol>", "1. a\n\n- x\n\n2. b"},
        // Tables stay tables: the first row heads them, short rows are filled, a bar in a cell is text.
        {"<table><tbody><tr><td><div>Item</div></td><td><div><b>Qty</b></div></td></tr>"
         "<tr><td>Milk | 2%</td><td>2</td></tr></tbody></table>",
         "| Item | **Qty** |\n| --- | --- |\n| Milk \\| 2% | 2 |"},
        {"<table><tr><td>a</td></tr><tr><td>b<br/>c</td><td>d</td></tr></table>", "| a |  |\n| --- | --- |\n| b c | d |"},
        {"<p>x</p><table><tr><th>h</th></tr></table><p>y</p>", "x\n\n| h |\n| --- |\n\ny"},
        {"<ul><li><table><tr><td>in</td></tr></table></li></ul>", "- \n\n| in |\n| --- |"},
        {"<table><tr><td>a<table><tr><td>b</td></tr></table></td></tr></table>", "| a b |\n| --- |"},
        {"<table></table>after", "after"},
        {"<a href=\"https://example.com/x\">site</a>", "[site](https://example.com/x)"},
        {"<a href=\"javascript:alert(1)\">bad</a> <a href=\"https://a.b/(x)\">paren</a> <a>none</a>", "bad paren none"},
        {"<a href='mailto:someone@example.com'>mail</a>", "[mail](mailto:someone@example.com)"},
        {"a < b", "a &lt; b"},
        // A "<" before no tag name is text even when a tag follows later.
        {"<p>one < two and 3<4 </ 5 <> six</p><p>next</p>", "one &lt; two and 3&lt;4 &lt;/ 5 &lt;> six\n\nnext"},
        // Page text is not Markdown: no link, emphasis or code is made of it.
        {"<p>[brackets](https://evil.example) *stars* _under_ `code` ~~s~~ back\\slash</p>",
         "\\[brackets\\](https://evil.example) \\*stars\\* \\_under\\_ \\`code\\` \\~\\~s\\~\\~ back\\\\slash"},
        {"x <looks like a tag> y", "x  y"},
        {"&amp;lt; &#65;&#x42; &#X43; &#xD800; &#99999999999;", "&lt; AB &#X43; &#xD800; &#99999999999;"},
        {"&lt;script&gt;", "&lt;script>"},
        {"<blockquote>quoted</blockquote>", "> quoted"},
        {"a<br>b<br/>c", "a\nb\nc"},
        {"<!-- <b>hidden</b> -->shown", "shown"},
        {"<p>a</p>\n\n\n\n<p>b</p>", "a\n\nb"},
        {"<en-note><en-todo checked=\"true\"/>done<br/><en-todo checked=\"TRUE\"></en-todo>open</en-note>", "- [x] done\n- [ ] open"},
        {"", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.html);
        const auto result = ImportHTML::convert(QString::fromUtf8(c.html), resolving());
        EXPECT_EQ(result.markdown, QString::fromUtf8(c.markdown));
        EXPECT_TRUE(result.warnings.isEmpty());
    }
    // A missing image's alternative text stays text too.
    EXPECT_EQ(ImportHTML::convert(QStringLiteral("<img alt=\"[x](javascript:y)\" src=\"unknown\">"), resolving()).markdown,
              QStringLiteral("\\[x\\](javascript:y)"));
}

// Inputs built to find the converter's limits: each is read to its end, whatever its shape.
TEST(ImportHTML, HostileShapesAreReadToTheEnd)
{
    const int deep = 200000;
    QString nested = QStringLiteral("<b>").repeated(deep) + QStringLiteral("x") + QStringLiteral("</b>").repeated(deep);
    EXPECT_EQ(ImportHTML::convert(nested, resolving()).markdown, QStringLiteral("**x**"));
    // Closing tags that match nothing open, behind a deep stack of other formats.
    QString unmatched = QStringLiteral("<i>").repeated(deep) + QStringLiteral("y") + QStringLiteral("</b>").repeated(deep);
    EXPECT_EQ(ImportHTML::convert(unmatched, resolving()).markdown, QStringLiteral("*y*"));
    // Strays that open no tag: each "<" is text.
    EXPECT_EQ(ImportHTML::convert(QStringLiteral("<").repeated(deep) + QStringLiteral("end"), resolving()).markdown,
              QStringLiteral("&lt;").repeated(deep) + QStringLiteral("end"));

    const QString longText(40000, QLatin1Char('w'));
    const struct {
        QString html;
        QString markdown;
    } cases[] = {
        // A stray "<" and a long text after it.
        {QStringLiteral("before < ") + longText + QStringLiteral(" after"), QStringLiteral("before &lt; ") + longText + QStringLiteral(" after")},
        {QStringLiteral("a <b ") + longText, QStringLiteral("a &lt;b ") + longText},
        // A long unquoted attribute, and a long attribute name without a value.
        {QStringLiteral("<a href=https://x.example/") + QString(100000, QLatin1Char('p')) + QStringLiteral(">l</a> tail"),
         QStringLiteral("[l](https://x.example/") + QString(100000, QLatin1Char('p')) + QStringLiteral(") tail")},
        {QStringLiteral("<span ") + QString(100000, QLatin1Char('n')) + QStringLiteral(">text</span> tail"), QStringLiteral("text tail")},
        // A quote that never closes is a character of the tag.
        {QStringLiteral("<img alt=don't>x <b>y</b>"), QStringLiteral("don'tx **y**")},
        {QStringLiteral("<a title=\"x>y\" href='https://e.example'>q</a>"), QStringLiteral("[q](https://e.example)")},
        {QStringLiteral("\n").repeated(1000) + QStringLiteral("a") + QStringLiteral("<br>").repeated(1000) + QStringLiteral("b"),
         QStringLiteral("a\n\nb")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.html.left(40).toStdString());
        EXPECT_EQ(ImportHTML::convert(c.html, {}).markdown, c.markdown);
    }
}

TEST(ImportHTML, StopsWhenCancelled)
{
    CancellationSource source;
    source.cancel();
    EXPECT_THROW(ImportHTML::convert(QStringLiteral("<p>x</p>").repeated(10000), resolving(), source.token()), CancelledError);
    EXPECT_EQ(ImportHTML::convert(QStringLiteral("<p>x</p>"), resolving(), CancellationSource().token()).markdown, QStringLiteral("x"));
}

TEST(ImportHTML, ResolvesImagesOncePerElement)
{
    QStringList asked;
    auto result = ImportHTML::convert(
        QStringLiteral("<img src=\"a.png\" alt=\"A\"><img src=\"https://x/y.png\" alt=\"remote\">"
                       "<en-media hash=\"abc\" type=\"image/png\"></en-media><img alt=\"no source\">"),
        resolving(&asked));
    EXPECT_EQ(result.markdown, "![A](ostrel-import://image-a.png)remote![](ostrel-import://image-abc)no source");
    EXPECT_EQ(result.warnings, QStringList{missing});
    EXPECT_EQ(asked, (QStringList{"a.png", "https://x/y.png", "abc"}));

    // A resolved en-media with its closing tag is no missing image.
    result = ImportHTML::convert(QStringLiteral("<en-media hash=\"abc\"></en-media>"), resolving());
    EXPECT_TRUE(result.warnings.isEmpty());
    result = ImportHTML::convert(QStringLiteral("<en-media type=\"image/png\"/>"), resolving());
    EXPECT_EQ(result.markdown, "");
    EXPECT_EQ(result.warnings, QStringList{missing});
}

TEST(ImportHTML, AcceptsOnlySafeLinkTargets)
{
    EXPECT_EQ(ImportHTML::safeLinkTarget("https://a.b/c?d=e"), QStringLiteral("https://a.b/c?d=e"));
    EXPECT_EQ(ImportHTML::safeLinkTarget("HTTP://a.b"), QStringLiteral("HTTP://a.b"));
    for (const char *bad : {"file:///etc/passwd", "ostrel://note/x", "javascript:x", "relative/path", "https://a.b/\nx", "https://a.b/)"})
        EXPECT_FALSE(ImportHTML::safeLinkTarget(QString::fromUtf8(bad))) << bad;
}

} // namespace
} // namespace ostrel
