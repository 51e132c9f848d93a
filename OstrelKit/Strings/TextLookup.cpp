/*
 * Looks up texts by key through Qt's translation system and fills their placeholders: %@ for text,
 * %lld for integers, %% for a percent sign. Lookup comes first, so placeholders are read from the
 * translated text. Filling is a single pass from left to right, and inserted values aren't scanned
 * again.
 */
#include "OstrelKit/Strings/TextLookup.h"

#include <QtCore/QCoreApplication>

#include <vector>

namespace ostrel::Strings {

QString TextLookup::localizedText(const char *key)
{
    if (key == nullptr || *key == '\0')
        return QString();
    // Without a matching translation, Qt returns the key itself, so the key also serves as the
    // fallback text.
    return QCoreApplication::translate(kContext, key);
}

QuietStateContent TextLookup::record(const char *title, const char *body)
{
    QuietStateContent content;
    content.title = localizedText(title);
    content.body = localizedText(body);
    return content;
}

QString TextLookup::format(const char *key, std::initializer_list<Arg> args)
{
    return fill(localizedText(key), args);
}

QString TextLookup::plural(qint64 count, const char *singularKey, const char *pluralKey)
{
    // Only exactly 1 takes the singular; 0 and negative counts take the plural. A text without a
    // placeholder simply leaves the count unused.
    if (count == 1)
        return fill(localizedText(singularKey), {Arg(count)});
    return fill(localizedText(pluralKey), {Arg(count)});
}

QString TextLookup::fill(const QString &format, std::initializer_list<Arg> args)
{
    const std::vector<Arg> values(args);
    QString out;
    out.reserve(format.size() + 16);
    qsizetype next = 0; // next sequential argument
    const qsizetype n = format.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = format.at(i);
        if (c != u'%' || i + 1 >= n) {
            out.append(c);
            ++i;
            continue;
        }
        if (format.at(i + 1) == u'%') {
            out.append(u'%');
            i += 2;
            continue;
        }
        // Optional position: digits followed by '$'.
        qsizetype j = i + 1;
        qsizetype position = -1;
        qsizetype digitsEnd = j;
        while (digitsEnd < n && format.at(digitsEnd).isDigit())
            ++digitsEnd;
        if (digitsEnd > j && digitsEnd < n && format.at(digitsEnd) == u'$') {
            // Written positions start at 1, so "%2$@" gives index 1.
            position = format.mid(j, digitsEnd - j).toLongLong() - 1;
            j = digitsEnd + 1;
        }
        const bool isText = j < n && format.at(j) == u'@';
        const bool isInteger = format.mid(j, 3) == QLatin1String("lld");
        // Copies just the percent sign and resumes right after it, so "100% done" comes out
        // unchanged.
        if (!isText && !isInteger) {
            out.append(c);
            ++i;
            continue;
        }
        const qsizetype end = j + (isText ? 1 : 3);
        // A positioned placeholder doesn't advance the sequence: "%2$@ %@" takes the second
        // argument, then the first.
        const qsizetype index = position >= 0 ? position : next++;
        const Arg *value = index >= 0 && index < qsizetype(values.size()) ? &values[size_t(index)] : nullptr;
        // A missing argument or one of the wrong type leaves the placeholder as written: "%lld"
        // given a text stays "%lld".
        if (isText && value && std::holds_alternative<QString>(*value))
            out.append(std::get<QString>(*value));
        else if (isInteger && value && std::holds_alternative<qint64>(*value))
            out.append(QString::number(std::get<qint64>(*value)));
        else
            out.append(QStringView(format).mid(i, end - i));
        i = end;
    }
    return out;
}

} // namespace ostrel::Strings
