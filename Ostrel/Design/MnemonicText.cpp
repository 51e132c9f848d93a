/*
 * Doubles every ampersand, so text already doubled must not pass again.
 */
#include "Ostrel/Design/MnemonicText.h"

namespace ostrel {

QString MnemonicText::literal(const QString &text)
{
    QString out = text;
    out.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return out;
}

} // namespace ostrel
