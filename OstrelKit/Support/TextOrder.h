#pragma once

// Case-insensitive collation keys, for sorting many texts: one key per text, then cheap
// comparisons, in the order a case-insensitive QCollator's compare gives. QCollator's own sort
// keys ignore the case setting in the C locale; there the key is the text itself, shared rather
// than copied, compared case-insensitively as the C collator compares.

#include <QtCore/QCollator>
#include <QtCore/QLocale>

#include <functional>
#include <optional>
#include <vector>

namespace ostrel {

class TextOrderKey {
public:
    int compare(const TextOrderKey &other) const
    {
        if (m_collated)
            return m_collated->compare(*other.m_collated);
        // Texts that begin with different ASCII letters are told apart by their folded first eight
        // code units, without a walk through the case tables; equal beginnings are compared in full.
        if (m_prefix != other.m_prefix && m_prefix != kNoPrefix && other.m_prefix != kNoPrefix)
            return m_prefix < other.m_prefix ? -1 : 1;
        return QString::compare(m_text, other.m_text, Qt::CaseInsensitive);
    }
    bool operator<(const TextOrderKey &other) const { return compare(other) < 0; }

    // For sorts that carry the beginning beside each key: a < b when this says -1, b < a when 1,
    // and 0 when only compare() can tell.
    static constexpr quint64 kNoPrefix = ~quint64(0);
    quint64 prefix() const { return m_collated ? kNoPrefix : m_prefix; }
    static int comparePrefixes(quint64 a, quint64 b)
    {
        if (a == b || a == kNoPrefix || b == kNoPrefix)
            return 0;
        return a < b ? -1 : 1;
    }

private:
    friend class TextOrder;
    // The first eight code units lower-cased, 8 bits each, the first highest, zero past the end;
    // kNoPrefix when one of them is not ASCII.
    static quint64 asciiPrefix(QStringView text);

    std::optional<QCollatorSortKey> m_collated;
    QString m_text;
    quint64 m_prefix = kNoPrefix;
};

// Positions 0..n-1 of `keys` in their order (stable: equal keys keep their positions' order), by
// `major` first (smaller first) when given. The same order std::stable_sort gives with those
// comparisons; texts that begin in ASCII are ordered mostly by their beginnings, in passes over
// numbers rather than comparisons.
std::vector<std::size_t> orderedPositions(const std::vector<TextOrderKey> &keys, const std::vector<quint32> *major = nullptr);

class TextOrder {
public:
    explicit TextOrder(const QLocale &locale = QLocale());
    // Keys of one TextOrder compare with each other only.
    TextOrderKey key(const QString &text) const;
    TextOrderKey key(QStringView text) const { return key(text.toString()); }
    // The same order from a key that may read `text` in place: for sorting texts that outlive
    // their keys, with nothing copied or counted per text where the locale allows.
    TextOrderKey borrowedKey(const QString &text) const;
    // Positions 0..n-1 of the texts `textAt(i)` in this order, by `major` first when given, as
    // orderedPositions() of their keys gives them; in the C locale no key is made per text.
    std::vector<std::size_t> orderedPositions(std::size_t n, const std::function<const QString &(std::size_t)> &textAt,
                                              const std::vector<quint32> *major = nullptr) const;
    // The same for texts read in place.
    std::vector<std::size_t> orderedPositions(const std::vector<QStringView> &texts, const std::vector<quint32> *major = nullptr) const;

private:
    QCollator m_collator;
    bool m_c = false;
};

} // namespace ostrel
