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
        {"<table><tr><td>a</td><td>b</td></tr></table>", "a | b |"},
        {"<a href=\"https://example.com/x\">site</a>", "[site](https://example.com/x)"},
        {"<a href=\"javascript:alert(1)\">bad</a> <a href=\"https://a.b/(x)\">paren</a> <a>none</a>", "bad paren none"},
        {"<a href='mailto:someone@example.com'>mail</a>", "[mail](mailto:someone@example.com)"},
        {"a < b", "a &lt; b"},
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
