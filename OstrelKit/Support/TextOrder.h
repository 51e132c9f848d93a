#pragma once

// Case-insensitive collation keys, for sorting many texts: one key per text, then cheap
// comparisons, in the order a case-insensitive QCollator's compare gives. QCollator's own sort
// keys ignore the case setting in the C locale; there the key is the text itself, shared rather
// than copied, compared case-insensitively as the C collator compares.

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
        // Texts that begin with different ASCII letters are told apart by their folded first four
        // code units, without a walk through the case tables; equal beginnings are compared in full.
        if (m_prefix != other.m_prefix && m_prefix != kNoPrefix && other.m_prefix != kNoPrefix)
            return m_prefix < other.m_prefix ? -1 : 1;
        return QString::compare(m_text, other.m_text, Qt::CaseInsensitive);
    }
    bool operator<(const TextOrderKey &other) const { return compare(other) < 0; }

private:
    friend class TextOrder;
    static constexpr quint64 kNoPrefix = ~quint64(0);
    // The first four code units lower-cased, 16 bits each, the first highest, zero past the end;
    // kNoPrefix when one of them is not ASCII.
    static quint64 asciiPrefix(QStringView text);

    std::optional<QCollatorSortKey> m_collated;
    QString m_text;
    quint64 m_prefix = kNoPrefix;
};

class TextOrder {
public:
    explicit TextOrder(const QLocale &locale = QLocale());
    // Keys of one TextOrder compare with each other only.
    TextOrderKey key(const QString &text) const;
    TextOrderKey key(QStringView text) const { return key(text.toString()); }
    // The same order from a key that may read `text` in place: for sorting texts that outlive
    // their keys, with nothing copied or counted per text where the locale allows.
    TextOrderKey borrowedKey(const QString &text) const;

private:
    QCollator m_collator;
    bool m_c = false;
};

} // namespace ostrel
