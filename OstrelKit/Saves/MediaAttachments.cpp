#include "OstrelKit/Saves/MediaAttachments.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QStringList>

namespace ostrel::MediaAttachments {

namespace {

bool isSpaceOrTab(QChar c)
{
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

QString trimSpacesAndTabs(const QString &text)
{
    qsizetype start = 0, end = text.size();
    while (start < end && isSpaceOrTab(text[start]))
        ++start;
    while (end > start && isSpaceOrTab(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

} // namespace

bool hasAttachments(const QString &markdown)
{
    static const QRegularExpression image(QStringLiteral(
        R"re((?<!\\)!\[(?:\\.|[^\]\\])*\]\(\s*(?:<[^<>\n]+>|[^\s)]+)(?:\s+["'][^"'\n]*["'])?\s*\))re"));
    static const QRegularExpression attachment(QStringLiteral(
        R"re((?<![!\\])\[(?:\\.|[^\]\\])*\]\(\s*(?:<[^<>\n]+>|[^\s)]+)\s+["']ostrel:(?:pdf|audio|source)["']\s*\))re"));
    static const QRegularExpression codeSpan(QStringLiteral(R"re((`+)[\s\S]*?\1)re"));

    QStringList kept;
    QChar fenceChar;
    qsizetype fenceLength = 0;
    for (const QString &line : markdown.split(QLatin1Char('\n'))) {
        const QString t = trimSpacesAndTabs(line);
        const QChar f = t.isEmpty() ? QChar() : t[0];
        qsizetype n = 0;
        while (n < t.size() && t[n] == f)
            ++n;
        if (fenceLength > 0) {
            if (f == fenceChar && n >= fenceLength && trimSpacesAndTabs(t.mid(n)).isEmpty())
                fenceLength = 0;
            continue;
        }
        if ((f == QLatin1Char('`') || f == QLatin1Char('~')) && n >= 3) {
            fenceChar = f;
            fenceLength = n;
            continue;
        }
        kept.append(line);
    }
    QString text = kept.join(QLatin1Char('\n'));
    text.remove(codeSpan);
    return image.match(text).hasMatch() || attachment.match(text).hasMatch();
}

} // namespace ostrel::MediaAttachments
