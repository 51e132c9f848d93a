#include "OstrelKit/Support/TextOrder.h"

namespace ostrel {

TextOrder::TextOrder(const QLocale &locale)
    : m_collator(locale)
    , m_c(locale.language() == QLocale::C)
{
    m_collator.setCaseSensitivity(Qt::CaseInsensitive);
}

TextOrderKey TextOrder::key(const QString &text) const
{
    TextOrderKey k;
    if (!m_c) {
        k.m_collated = m_collator.sortKey(text);
        return k;
    }
    k.m_text = text;
    return k;
}

TextOrderKey TextOrder::borrowedKey(const QString &text) const
{
    if (!m_c)
        return key(text);
    TextOrderKey k;
    k.m_text = QString::fromRawData(text.constData(), text.size());
    return k;
}

} // namespace ostrel
