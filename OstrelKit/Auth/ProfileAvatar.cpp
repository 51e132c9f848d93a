/*
 * Works out the text side of the account picture: the initials, and the string that ties a loaded
 * photo to its origin.
 */
#include "OstrelKit/Auth/ProfileAvatar.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QTextBoundaryFinder>

namespace ostrel::ProfileAvatar {

QString initials(const QString &name)
{
    if (name.trimmed().isEmpty())
        return {};
    static const QRegularExpression space(QStringLiteral("\\s+"));
    const QStringList words = name.split(space, Qt::SkipEmptyParts);
    QString out;
    for (qsizetype i = 0; i < words.size() && i < 2; ++i) {
        // The first user-perceived character, not the first UTF-16 unit.
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, words[i]);
        // An "e" followed by a combining accent is two units but one character, and is kept whole.
        const qsizetype end = finder.toNextBoundary();
        out += words[i].left(end > 0 ? end : 1);
    }
    return out.toUpper();
}

QString loadIdentity(const QString &serverURL, const QString &sessionGeneration, const std::optional<QString> &key)
{
    // No key and an empty key give the same identity.
    return serverURL + QLatin1Char('|') + sessionGeneration + QLatin1Char('|') + key.value_or(QString());
}

} // namespace ostrel::ProfileAvatar
