#include "OstrelKit/Support/TextOrder.h"

namespace ostrel {

TextOrder::TextOrder(const QLocale &locale)
    : m_collator(locale)
    , m_c(locale.language() == QLocale::C)
{
    m_collator.setCaseSensitivity(Qt::CaseInsensitive);
}

TextOrderKey TextOrder::key(QStringView text) const
{
    TextOrderKey k;
    if (!m_c) {
        k.m_collated = m_collator.sortKey(text.toString());
        return k;
    }
    // Folded in one call: QString's case-insensitive comparison folds the same way.
    k.m_folded = text.toString().toCaseFolded();
    return k;
}

} // namespace ostrel
