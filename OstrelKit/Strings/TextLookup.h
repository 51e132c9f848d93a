#pragma once

#include "OstrelKit/Strings/QuietStateContent.h"

#include <QtCore/QString>

#include <initializer_list>
#include <variant>

namespace ostrel::Strings {

// How every catalogue text is looked up. The English text is its own key; translations come
// from the QTranslator objects installed on the application (context "Ostrel"), so a language
// can be added later without touching code. A key with no translation shows the English text.
class TextLookup {
public:
    static constexpr const char *kContext = "Ostrel";

    using Arg = std::variant<qint64, QString>;

    // The text of the current translation for one UTF-8 key; the key itself when there is none.
    static QString localizedText(const char *key);

    // A title and a body looked up together, title first. An empty body stays empty.
    static QuietStateContent record(const char *title, const char *body);

    // Looks the format key up and fills its placeholders: "%lld" takes an integer in decimal
    // digits, "%@" a text unchanged, "%%" is one percent sign. Positional forms ("%2$@") are
    // accepted so that a translation may reorder the arguments.
    static QString format(const char *key, std::initializer_list<Arg> args);

    // A count text: the singular key for a count of exactly 1, otherwise the plural key with
    // the count filled in (0 and negative counts included).
    static QString plural(qint64 count, const char *singularKey, const char *pluralKey);

    // Fills the placeholders of an already looked-up format. Placeholders without an argument
    // of the right kind are left as they stand.
    static QString fill(const QString &format, std::initializer_list<Arg> args);
};

} // namespace ostrel::Strings
