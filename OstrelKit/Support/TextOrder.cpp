#include "OstrelKit/Support/TextOrder.h"

namespace ostrel {

TextOrder::TextOrder(const QLocale &locale)
    : m_collator(locale)
    , m_c(locale.language() == QLocale::C)
{
    m_collator.setCaseSensitivity(Qt::CaseInsensitive);
}

quint64 TextOrderKey::asciiPrefix(QStringView text)
{
    quint64 prefix = 0;
    for (qsizetype i = 0; i < 4; ++i) {
        char16_t c = i < text.size() ? text[i].unicode() : u'\0';
        if (c >= 0x80)
            return kNoPrefix;
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c + (u'a' - u'A'));
        prefix = (prefix << 16) | c;
    }
    return prefix;
}

TextOrderKey TextOrder::key(const QString &text) const
{
    TextOrderKey k;
    if (!m_c) {
        k.m_collated = m_collator.sortKey(text);
        return k;
    }
    k.m_text = text;
    k.m_prefix = TextOrderKey::asciiPrefix(text);
    return k;
}

TextOrderKey TextOrder::borrowedKey(const QString &text) const
{
    if (!m_c)
        return key(text);
    TextOrderKey k;
    k.m_text = QString::fromRawData(text.constData(), text.size());
    k.m_prefix = TextOrderKey::asciiPrefix(text);
    return k;
}

} // namespace ostrel
