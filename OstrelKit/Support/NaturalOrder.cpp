/*
 * Orders names through an ICU collator owned by the object and configured once in the constructor.
 * Without a usable collator, compare() falls back to Qt's own comparison, so sorting still works
 * but digit runs lose their numeric order.
 */
#include "OstrelKit/Support/NaturalOrder.h"

#include <unicode/ucol.h>

namespace ostrel {

void NaturalOrder::Close::operator()(UCollator *collator) const
{
    ucol_close(collator);
}

NaturalOrder::NaturalOrder(const QLocale &locale)
{
    UErrorCode status = U_ZERO_ERROR;
    m_collator.reset(ucol_open(locale.name().toUtf8().constData(), &status));
    if (m_collator && U_SUCCESS(status)) {
        ucol_setAttribute(m_collator.get(), UCOL_NUMERIC_COLLATION, UCOL_ON, &status);
        // Secondary strength ignores case but still tells accented letters apart.
        ucol_setStrength(m_collator.get(), UCOL_SECONDARY);
    }
    if (U_FAILURE(status))
        m_collator.reset();
}

NaturalOrder::~NaturalOrder() = default;

int NaturalOrder::compare(QStringView a, QStringView b) const
{
    if (!m_collator)
        return a.compare(b, Qt::CaseInsensitive);
    return int(ucol_strcoll(m_collator.get(), reinterpret_cast<const UChar *>(a.utf16()), int32_t(a.size()),
                            reinterpret_cast<const UChar *>(b.utf16()), int32_t(b.size())));
}

} // namespace ostrel
