#include "OstrelKit/Vocabulary/VocabTerms.h"

#include <QtCore/QStringList>

namespace ostrel::VocabTerms {

QString normalizedVocabTerm(const QString &term)
{
    const QString lower = term.toLower();
    QString spaced;
    spaced.reserve(lower.size());
    for (const char32_t c : lower.toUcs4()) {
        if (QChar::isLetter(c) || QChar::isDigit(c))
            spaced += QString::fromUcs4(&c, 1);
        else
            spaced += QLatin1Char(' ');
    }
    const QStringList pieces = spaced.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    bool allSingle = pieces.size() >= 2;
    for (const QString &piece : pieces)
        allSingle = allSingle && piece.toUcs4().size() == 1;
    return pieces.join(allSingle ? QString() : QStringLiteral(" "));
}

} // namespace ostrel::VocabTerms
