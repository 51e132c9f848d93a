/*
 * Splits a query into terms, scores the sections of the articles against them and returns at most
 * one hit per article, best first. A section is a hit only if each term is found in the article
 * title, its heading or its text. Text and terms are lower-cased and brought to one Unicode form
 * before scoring, because the comparisons themselves are exact. The snippet is cut from the
 * section body apart from the scoring.
 */
#include "OstrelKit/Help/HelpSearch.h"

#include "OstrelKit/Base/TextMeasure.h"

#include <QtCore/QSet>
#include <QtCore/QTextBoundaryFinder>

#include <algorithm>

namespace ostrel::HelpSearch {

namespace {

// Maximal runs of letters and numbers.
std::vector<QString> words(const QString &text)
{
    std::vector<QString> out;
    QString word;
    // Going through UTF-32 keeps a letter outside the basic plane whole; as two surrogates it
    // would not count as a letter.
    for (const char32_t c : text.toStdU32String()) {
        if (QChar::isLetterOrNumber(c)) {
            word += QString::fromUcs4(&c, 1);
        } else if (!word.isEmpty()) {
            out.push_back(word);
            word.clear();
        }
    }
    if (!word.isEmpty())
        out.push_back(word);
    return out;
}

// 0 absent, else base, base + start bonus or base + equal bonus.
int points(const QString &haystack, const QString &term, int base, int equalBonus, int startBonus)
{
    // A term with punctuation inside, such as "sign-in", is found here but equals no single word,
    // so it earns the base alone.
    if (!haystack.contains(term))
        return 0;
    bool starts = false;
    for (const QString &w : words(haystack)) {
        if (w == term)
            return base + equalBonus;
        // The loop goes on after a word that only starts with the term, since a later word may
        // equal it and earn more.
        starts = starts || w.startsWith(term);
    }
    return starts ? base + startBonus : base;
}

} // namespace

std::vector<QString> terms(const QString &query)
{
    std::vector<QString> out;
    static const QString edge = QStringLiteral(".,;:!?\"'");
    QString piece;
    const auto flush = [&] {
        qsizetype from = 0, to = piece.size();
        // Only the ends are stripped: "(e.g." stays as "(e.g", and a piece made of these marks
        // alone gives no term.
        while (from < to && edge.contains(piece[from]))
            ++from;
        while (to > from && edge.contains(piece[to - 1]))
            --to;
        if (to > from)
            out.push_back(piece.mid(from, to - from));
        piece.clear();
    };
    for (const QChar c : query.toLower()) {
        if (c.isSpace())
            flush();
        else
            piece += c;
    }
    // The last piece has no space after it to flush it.
    flush();
    return out;
}

QString snippet(const std::vector<QString> &terms, const QString &body)
{
    QStringList kept;
    for (const QString &raw : body.split(QLatin1Char('\n'))) {
        QString line = trimmedBlanks(raw);
        // Each prefix is tried once in this order, so "- > text" becomes "text".
        for (const char *prefix : {"- ", "* ", "> ", "| ", "#"}) {
            if (line.startsWith(QLatin1String(prefix)))
                line = line.mid(qsizetype(qstrlen(prefix)));
        }
        line.replace(QLatin1Char('|'), QLatin1Char(' '));
        line = trimmedBlanks(HelpLibrary::plainText(line));
        if (graphemeCount(line) > 2)
            kept << line;
    }
    for (const QString &line : kept) {
        const QString lowered = line.toLower();
        if (std::any_of(terms.begin(), terms.end(), [&](const QString &t) { return lowered.contains(t); }))
            return leadingGraphemes(line, 160);
    }
    // No line holds a term when the match was in the title, heading or intro, so the first usable
    // line stands in.
    return kept.isEmpty() ? QString() : leadingGraphemes(kept.first(), 160);
}

std::vector<HelpSearchResult> search(const QString &query, const std::vector<HelpArticle> &articles, std::int64_t limit)
{
    const std::vector<QString> list = terms(query);
    std::vector<HelpSearchResult> hits;
    if (list.empty() || limit < 1)
        return hits;
    for (std::size_t i = 0; i < articles.size(); ++i) {
        const HelpArticle &article = articles[i];
        const QString title = article.title.toLower().normalized(QString::NormalizationForm_C);
        for (std::size_t k = 0; k < article.sections.size(); ++k) {
            const HelpSection &section = article.sections[k];
            if (section.heading == QLatin1String("Next"))
                continue;
            const QString heading = section.heading.toLower().normalized(QString::NormalizationForm_C);
            QString text = section.body.toLower();
            // The intro is searched as part of the first section.
            if (k == 0)
                text += QLatin1Char('\n') + article.intro.toLower();
            text = text.normalized(QString::NormalizationForm_C);
            std::int64_t sum = 0;
            bool hit = true;
            for (const QString &rawTerm : list) {
                const QString term = rawTerm.normalized(QString::NormalizationForm_C);
                // A term counts once, at its best place: 140, 125 or 100 in the title, else 75, 65
                // or 50 in the heading, else 10 in the text.
                int p = points(title, term, 100, 40, 25);
                if (!p)
                    p = points(heading, term, 50, 25, 15);
                if (!p && text.contains(term))
                    p = 10;
                if (!p) {
                    hit = false;
                    break;
                }
                sum += p;
            }
            if (!hit)
                continue;
            // Position mainly settles equal sums. Terms worth 140 and 10 in the third article's
            // fourth section give 150000 - 20 - 3 = 149977. The cap of 9 keeps the section's part
            // below one article step.
            const std::int64_t score = sum * 1000 - 10 * std::int64_t(i) - std::min<std::int64_t>(std::int64_t(k), 9);
            hits.push_back({article.id, article.title, section.anchor, section.heading, snippet(list, section.body), score});
        }
    }
    std::stable_sort(hits.begin(), hits.end(), [](const HelpSearchResult &a, const HelpSearchResult &b) { return a.score > b.score; });
    std::vector<HelpSearchResult> out;
    QSet<QString> seen;
    for (HelpSearchResult &hit : hits) {
        // Hits are sorted by now, so the first one met for an article is its best, and the limit
        // counts articles rather than sections.
        if (seen.contains(hit.articleID))
            continue;
        seen.insert(hit.articleID);
        out.push_back(std::move(hit));
        if (std::int64_t(out.size()) >= limit)
            break;
    }
    return out;
}

} // namespace ostrel::HelpSearch
