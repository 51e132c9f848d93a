#pragma once

// Case-insensitive collation keys, for sorting many texts: one key per text, then cheap
// comparisons, in the order a case-insensitive QCollator's compare gives. QCollator's own sort
// keys ignore the case setting in the C locale, so there the key is the text folded as QString's
// case-insensitive comparison folds it.

#include <QtCore/QCollator>
#include <QtCore/QLocale>

#include <optional>

namespace ostrel {

class TextOrderKey {
public:
    int compare(const TextOrderKey &other) const
    {
        if (m_collated)
            return m_collated->compare(*other.m_collated);
        return QString::compare(m_folded, other.m_folded, Qt::CaseSensitive);
    }
    bool operator<(const TextOrderKey &other) const { return compare(other) < 0; }

private:
    friend class TextOrder;
    std::optional<QCollatorSortKey> m_collated;
    QString m_folded;
};

class TextOrder {
public:
    explicit TextOrder(const QLocale &locale = QLocale());
    // Keys of one TextOrder compare with each other only.
    TextOrderKey key(QStringView text) const;

private:
    QCollator m_collator;
    bool m_c = false;
};

} // namespace ostrel
