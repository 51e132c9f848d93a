/*
 * Describes this client by platform, channel and build number and derives from them the policy key
 * and the build header's text. current() reads the build setting through parseBuild() and falls
 * back to 0.
 */
#include "OstrelKit/Support/ClientIdentity.h"

#include "OstrelKit/Base/InfoDictionary.h"

#include <limits>

namespace ostrel {

std::optional<std::int64_t> ClientIdentity::parseBuild(const QString &text)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    // Empty text or a lone sign holds no digits.
    if (i == text.size())
        return std::nullopt;
    // Accumulate towards the negative end so that the smallest value still fits.
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = c.unicode() - u'0';
        // Tests before multiplying, as signed overflow is undefined. At -922337203685477580 a
        // further 8 just reaches the minimum, while a 9 is refused.
        if (value < (std::numeric_limits<std::int64_t>::min() + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (!negative) {
        // The smallest value has no positive counterpart, so it is accepted only with a minus
        // sign.
        if (value == std::numeric_limits<std::int64_t>::min())
            return std::nullopt;
        value = -value;
    }
    return value;
}

ClientIdentity ClientIdentity::current()
{
    const QString text = InfoDictionary::string(QString::fromLatin1(InfoDictionary::kBuildVersion)).value_or(QString());
    return ClientIdentity{QStringLiteral("linux"), QStringLiteral("release"), parseBuild(text).value_or(0)};
}

QString ClientIdentity::platformKey() const
{
    if (platform == QLatin1String("linux") || platform == QLatin1String("mac"))
        return platform;
    return QStringLiteral("ios_") + channel;
}

QByteArray ClientIdentity::buildHeaderValue() const
{
    return QByteArray::number(static_cast<qlonglong>(build));
}

} // namespace ostrel
