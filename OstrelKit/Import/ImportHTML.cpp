#include "OstrelKit/Import/ImportHTML.h"

#include <QtCore/QHash>
#include <QtCore/QRegularExpression>
#include <QtCore/QUrl>

#include <vector>

namespace ostrel::ImportHTML {

QString decodeEntities(const QString &text)
{
    static const QRegularExpression numeric(QStringLiteral("&#(x[0-9a-fA-F]+|[0-9]+);"));
    QString out = text;
    std::vector<QRegularExpressionMatch> matches;
    for (auto it = numeric.globalMatch(text); it.hasNext();)
        matches.push_back(it.next());
    for (auto m = matches.rbegin(); m != matches.rend(); ++m) {
        const QString digits = m->captured(1);
        bool ok = false;
        const bool hex = digits.startsWith(QLatin1Char('x'));
        const qulonglong value = hex ? digits.mid(1).toULongLong(&ok, 16) : digits.toULongLong(&ok, 10);
        if (!ok || value > 0xFFFFFFFFull || value >= 0x110000 || (value >= 0xD800 && value <= 0xDFFF))
            continue;
        const char32_t scalar = char32_t(value);
        out.replace(m->capturedStart(), m->capturedLength(), QString::fromUcs4(&scalar, 1));
    }
    out.replace(QLatin1String("&nbsp;"), QLatin1String(" "));
    out.replace(QLatin1String("&lt;"), QLatin1String("<"));
    out.replace(QLatin1String("&gt;"), QLatin1String(">"));
    out.replace(QLatin1String("&quot;"), QLatin1String("\""));
    out.replace(QLatin1String("&apos;"), QLatin1String("'"));
    out.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return out;
}

std::optional<QString> safeLinkTarget(const QString &text)
{
    for (const QChar c : text) {
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('(') || c == QLatin1Char(')'))
            return std::nullopt;
    }
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https") && scheme != QLatin1String("mailto"))
        return std::nullopt;
    return text;
}

namespace {

struct FormatEntry {
    QString name;
    std::optional<QString> marker;
    qsizetype start;
};

bool isBlankText(QStringView text)
{
    return text.trimmed().isEmpty();
}

class Converter {
public:
    explicit Converter(const ImageResolver &resolver) : m_resolver(resolver) {}

    Result run(const QString &html)
    {
        static const QRegularExpression tokens(QStringLiteral(
            "<!--[\\s\\S]*?-->|<(?:(?:\"[^\"]*\")|(?:'[^']*')|[^'\">])*>|[^<]+|<"),
            QRegularExpression::UseUnicodePropertiesOption);
        for (auto it = tokens.globalMatch(html); it.hasNext();) {
            const QString token = it.next().captured(0);
            if (token.startsWith(QLatin1String("<!--")))
                continue;
            if (token.size() > 1 && token.startsWith(QLatin1Char('<')) && token.endsWith(QLatin1Char('>')))
                tag(token);
            else
                text(token);
        }
        while (!m_formats.empty())
            pop();
        while (m_out.contains(QLatin1String("\n\n\n")))
            m_out.replace(QLatin1String("\n\n\n"), QLatin1String("\n\n"));
        Result result{m_out.trimmed(), {}};
        if (m_missingImage)
            result.warnings.append(QStringLiteral("Some images are missing or remote. They were not downloaded."));
        return result;
    }

private:
    void append(const QString &s) { m_out += s; }

    void blockBreak()
    {
        if (!m_out.endsWith(QLatin1String("\n\n")))
            append(QStringLiteral("\n\n"));
    }

    void text(const QString &token)
    {
        if (!m_skip.empty())
            return;
        QString decoded = decodeEntities(token);
        decoded.replace(QLatin1Char('<'), QLatin1String("&lt;"));
        append(decoded);
    }

    void tag(const QString &token)
    {
        const QString lower = token.toLower();
        const bool closing = lower.startsWith(QLatin1String("</"));
        QString name;
        for (qsizetype i = closing ? 2 : 1; i < lower.size(); ++i) {
            const QChar c = lower[i];
            if (!(c.isLetterOrNumber() || c == QLatin1Char('-')))
                break;
            name.append(c);
        }
        static const QSet<QString> skipped = {"script", "style", "iframe", "object", "noscript", "head"};
        if (skipped.contains(name)) {
            if (closing) {
                if (!m_skip.empty() && m_skip.back() == name)
                    m_skip.pop_back();
            } else if (!token.endsWith(QLatin1String("/>"))) {
                m_skip.push_back(name);
            }
            return;
        }
        if (!m_skip.empty())
            return;
        readAttributes(token);
        const bool selfClosing = token.endsWith(QLatin1String("/>"));

        if (name == QLatin1String("br")) {
            append(QStringLiteral("\n"));
        } else if (name == QLatin1String("p") || name == QLatin1String("div") || name == QLatin1String("section") ||
                   name == QLatin1String("article") || name == QLatin1String("en-note")) {
            blockBreak();
        } else if (name.size() == 2 && name[0] == QLatin1Char('h') && name[1] >= QLatin1Char('1') && name[1] <= QLatin1Char('6')) {
            append(QStringLiteral("\n\n"));
            if (!closing)
                append(QString(name[1].digitValue(), QLatin1Char('#')) + QLatin1Char(' '));
        } else if (name == QLatin1String("strong") || name == QLatin1String("b")) {
            format(name, closing, selfClosing, QStringLiteral("**"));
        } else if (name == QLatin1String("em") || name == QLatin1String("i")) {
            format(name, closing, selfClosing, QStringLiteral("*"));
        } else if (name == QLatin1String("del") || name == QLatin1String("s")) {
            format(name, closing, selfClosing, QStringLiteral("~~"));
        } else if (name == QLatin1String("blockquote")) {
            if (!closing)
                append(QStringLiteral("\n> "));
        } else if (name == QLatin1String("li")) {
            append(closing ? QStringLiteral("\n") : QStringLiteral("\n- "));
        } else if (name == QLatin1String("ul") || name == QLatin1String("ol") || name == QLatin1String("tr")) {
            append(QStringLiteral("\n"));
        } else if (name == QLatin1String("td") || name == QLatin1String("th")) {
            if (closing)
                append(QStringLiteral(" | "));
        } else if (name == QLatin1String("a")) {
            link(closing);
        } else if (name == QLatin1String("img") && !closing) {
            image();
        } else if (name == QLatin1String("en-media") && !closing) {
            // ENML writes <en-media ...></en-media>: the closing tag names no resource of its own.
            media();
        } else if (name == QLatin1String("en-todo")) {
            // Only the opening tag writes a box: a closing tag is not a second item.
            if (!closing)
                append(m_attributes.value(QStringLiteral("checked")) == QLatin1String("true") ? QStringLiteral("- [x] ")
                                                                                             : QStringLiteral("- [ ] "));
        }
    }

    void readAttributes(const QString &token)
    {
        static const QRegularExpression attribute(
            QStringLiteral("([\\w:-]+)\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s>]+))"),
            QRegularExpression::UseUnicodePropertiesOption);
        m_attributes.clear();
        for (auto it = attribute.globalMatch(token); it.hasNext();) {
            const auto m = it.next();
            QString value;
            for (int group = 2; group <= 4; ++group) {
                if (m.capturedStart(group) >= 0) {
                    value = m.captured(group);
                    break;
                }
            }
            m_attributes.insert(m.captured(1).toLower(), decodeEntities(value));
        }
    }

    std::optional<QString> attribute(const char *name) const
    {
        const auto found = m_attributes.constFind(QString::fromLatin1(name));
        if (found == m_attributes.cend())
            return std::nullopt;
        return *found;
    }

    void format(const QString &name, bool closing, bool selfClosing, const QString &marker)
    {
        if (!closing) {
            if (selfClosing)
                return;
            std::optional<QString> own = marker;
            for (const FormatEntry &entry : m_formats) {
                if (entry.marker == marker)
                    own.reset();
            }
            m_formats.push_back({name, own, m_out.size()});
            return;
        }
        auto found = std::find_if(m_formats.rbegin(), m_formats.rend(), [&](const FormatEntry &e) { return e.name == name; });
        if (found == m_formats.rend())
            return;
        const size_t depth = size_t(std::distance(m_formats.begin(), found.base()) - 1);
        while (m_formats.size() > depth)
            pop();
    }

    void pop()
    {
        const FormatEntry entry = m_formats.back();
        m_formats.pop_back();
        if (!entry.marker)
            return;
        const QString inner = m_out.mid(entry.start);
        if (isBlankText(inner))
            return;
        qsizetype lead = 0;
        while (lead < inner.size() && inner[lead].isSpace())
            ++lead;
        qsizetype trail = inner.size();
        while (trail > lead && inner[trail - 1].isSpace())
            --trail;
        m_out.truncate(entry.start);
        m_out += inner.left(lead) + *entry.marker + inner.mid(lead, trail - lead) + *entry.marker + inner.mid(trail);
    }

    void link(bool closing)
    {
        if (!closing) {
            const auto href = attribute("href");
            const std::optional<QString> target = href ? safeLinkTarget(*href) : std::nullopt;
            m_links.push_back(target);
            if (target)
                append(QStringLiteral("["));
            return;
        }
        if (m_links.empty())
            return;
        const std::optional<QString> target = m_links.back();
        m_links.pop_back();
        if (target)
            append(QStringLiteral("](") + *target + QLatin1Char(')'));
    }

    void image()
    {
        const auto source = attribute("src");
        const auto alt = attribute("alt");
        if (source) {
            if (const auto shown = m_resolver ? m_resolver(*source, alt) : std::nullopt) {
                append(*shown);
                return;
            }
        }
        if (alt)
            append(*alt);
        m_missingImage = true;
    }

    void media()
    {
        if (const auto hash = attribute("hash")) {
            if (const auto shown = m_resolver ? m_resolver(*hash, attribute("alt")) : std::nullopt) {
                append(*shown);
                return;
            }
        }
        m_missingImage = true;
    }

    const ImageResolver &m_resolver;
    QString m_out;
    std::vector<QString> m_skip;
    std::vector<FormatEntry> m_formats;
    std::vector<std::optional<QString>> m_links;
    QHash<QString, QString> m_attributes;
    bool m_missingImage = false;
};

} // namespace

Result convert(const QString &html, const ImageResolver &resolver)
{
    return Converter(resolver).run(html);
}

} // namespace ostrel::ImportHTML
