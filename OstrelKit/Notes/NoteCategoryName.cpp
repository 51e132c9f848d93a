/*
 * Brings category names to one normal form and picks usable names out of a free-text reply. Both
 * the key and the validity test normalize their input first, so callers may pass raw names. The
 * reply parser splits the text, strips list marks from each piece and then applies the same rules,
 * so a suggested name has to pass the same test as any other.
 */
#include "OstrelKit/Notes/NoteCategoryName.h"

#include "OstrelKit/Tasks/TaskTagName.h"

namespace ostrel {

namespace NoteCategoryName {

QString normalized(const QString &name)
{
    QString text = TaskTagName::trimmedUnicode(name);
    qsizetype hashes = 0;
    while (hashes < text.size() && text[hashes] == u'#')
        ++hashes;
    // The second trim closes the gap after the hashes: "## Work" becomes " Work", then "Work". A
    // lone "#" ends up empty, which isValid refuses.
    return TaskTagName::trimmedUnicode(text.mid(hashes));
}

QString key(const QString &name)
{
    return normalized(name).toLower();
}

bool isValid(const QString &name)
{
    const QString normal = normalized(name);
    // The limit counts code points, not UTF-16 units, so an emoji stored as a surrogate pair takes
    // one of the 40 places.
    return !normal.isEmpty() && normal.toStdU32String().size() <= 40 && !TaskTagName::hasControlCharacter(normal);
}

} // namespace NoteCategoryName

namespace NoteCategorySuggestions {

std::vector<QString> parse(const QString &reply, const QSet<QString> &excluding)
{
    QSet<QString> seen;
    for (const QString &name : excluding)
        seen.insert(NoteCategoryName::key(name));
    // Split at commas and line feeds; a CR LF pair is one character and does not split.
    QStringList pieces;
    QString piece;
    for (qsizetype i = 0; i < reply.size(); ++i) {
        const QChar c = reply[i];
        if (c == u'\r' && i + 1 < reply.size() && reply[i + 1] == u'\n') {
            piece += QStringLiteral("\r\n");
            ++i;
        } else if (c == u',' || c == u'\n') {
            if (!piece.isEmpty())
                pieces << piece;
            piece.clear();
        } else {
            piece += c;
        }
    }
    if (!piece.isEmpty())
        pieces << piece;

    static const QString strip = QStringLiteral("#.*-\"` ");
    std::vector<QString> kept;
    for (const QString &raw : pieces) {
        QString text = TaskTagName::trimmedUnicode(raw);
        qsizetype from = 0, to = text.size();
        // A CR LF pair counts as one character and is never stripped, so it fails validation.
        while (from < to && strip.contains(text[from]))
            ++from;
        while (to > from && strip.contains(text[to - 1]))
            --to;
        const QString name = NoteCategoryName::normalized(text.mid(from, to - from));
        const QString k = NoteCategoryName::key(name);
        if (!NoteCategoryName::isValid(name) || seen.contains(k))
            continue;
        // Excluded and already kept names share this set, so "Work, work" yields only the first.
        seen.insert(k);
        kept.push_back(name);
        if (kept.size() == 3)
            break;
    }
    return kept;
}

} // namespace NoteCategorySuggestions

} // namespace ostrel
