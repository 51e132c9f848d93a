#include "OstrelKit/Vocabulary/VocabTerms.h"

#include "OstrelKit/Base/TextMeasure.h"

#include <QtCore/QStringList>
#include <QtCore/QTextBoundaryFinder>

namespace ostrel::VocabTerms {

QString normalizedVocabTerm(const QString &term)
{
    const QString lower = term.toLower();
    QString spaced;
    spaced.reserve(lower.size());
    for (const char32_t c : lower.toUcs4()) {
        if (isLetterMarkOrNumber(c))
            spaced.append(QStringView(QChar::fromUcs4(c)));
        else
            spaced.append(QLatin1Char(' '));
    }
    const QStringList pieces = spaced.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    bool allSingle = pieces.size() >= 2;
    for (const QString &piece : pieces)
        allSingle = allSingle && piece.toUcs4().size() == 1;
    return pieces.join(allSingle ? QString() : QStringLiteral(" "));
}

QString rawValue(Kind kind)
{
    switch (kind) {
    case Kind::person: return QStringLiteral("person");
    case Kind::acronym: return QStringLiteral("acronym");
    case Kind::term: break;
    }
    return QStringLiteral("term");
}

QString rawValue(Source source)
{
    switch (source) {
    case Source::contacts: return QStringLiteral("contacts");
    case Source::roster: return QStringLiteral("roster");
    case Source::correction: return QStringLiteral("correction");
    case Source::manual: break;
    }
    return QStringLiteral("manual");
}

QString clean(const QString &text)
{
    QStringList words;
    QString word;
    for (const QChar c : text) {
        if (c.isSpace()) {
            if (!word.isEmpty())
                words << std::exchange(word, QString());
        } else {
            word += c;
        }
    }
    if (!word.isEmpty())
        words << word;
    const QString joined = words.join(QLatin1Char(' '));
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, joined);
    int count = 0;
    qsizetype end = 0;
    while (count < maxTermLength && (end = finder.toNextBoundary()) > 0)
        ++count;
    return count < maxTermLength ? joined : joined.left(end);
}

bool isAcronym(const QString &text)
{
    int letters = 0;
    for (const char32_t c : text.toUcs4()) {
        if (!QChar::isLetter(c))
            continue;
        if (!QChar::isUpper(c))
            return false;
        ++letters;
    }
    return letters >= 2 && letters <= 8;
}

Kind inferKind(const QString &text)
{
    if (isAcronym(text))
        return Kind::acronym;
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.size() < 2)
        return Kind::term;
    for (const QString &word : words)
        if (!QChar::isUpper(word.toUcs4().value(0)))
            return Kind::term;
    return Kind::person;
}

} // namespace ostrel::VocabTerms
