#pragma once

// Equality and hash of the wire records. A record lists its stored fields in declaration order
// through `wireFields()` (a std::tie); equality and hash then cover every field in that order:
// texts (QString or Utf8Text) by canonical equivalence, dates as instants, optionals by presence
// and value, lists by length and elements, maps as sets of pairs, nested records and open enums
// by their own rules.
// Each record declares its equality and hash with OSTREL_WIRE_RECORD and defines them once in its
// own source with OSTREL_WIRE_RECORD_DEFINE, so the field-by-field templates are instantiated
// there and not in every file that compares records.

#include "OstrelKit/Base/Date.h"
#include "OstrelKit/Models/WireText.h"

#include <QtCore/QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <tuple>
#include <type_traits>
#include <vector>

namespace ostrel {

template <typename T>
concept WireRecord = requires(const T &t) { t.wireFields(); };

namespace wire {

template <typename T> struct IsOptional : std::false_type {};
template <typename T> struct IsOptional<std::optional<T>> : std::true_type {};
template <typename T> struct IsVector : std::false_type {};
template <typename T> struct IsVector<std::vector<T>> : std::true_type {};
template <typename T> struct IsTextMap : std::false_type {};
template <typename V> struct IsTextMap<std::map<QString, V>> : std::true_type {};

template <typename T>
concept TextBacked = requires(const T &t) {
    { t.rawValue() } -> std::same_as<const QString &>;
};

inline void combine(std::size_t &seed, std::size_t h)
{
    seed ^= h + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

template <typename T> bool equalValue(const T &a, const T &b);
template <typename T> void hashValue(std::size_t &seed, const T &v);

template <typename V>
std::map<QString, V> nfcKeyed(const std::map<QString, V> &m)
{
    std::map<QString, V> out;
    for (const auto &[k, v] : m)
        out.emplace(k.normalized(QString::NormalizationForm_C), v);
    return out;
}

template <typename V>
bool equalMaps(const std::map<QString, V> &a, const std::map<QString, V> &b)
{
    if (a.size() != b.size())
        return false;
    bool sameKeys = true;
    for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib) {
        if (ia->first != ib->first) {
            sameKeys = false;
            break;
        }
        if (!equalValue(ia->second, ib->second))
            return false;
    }
    if (sameKeys)
        return true;
    // Keys that differ only in normalisation still name the same entry.
    const auto na = nfcKeyed(a), nb = nfcKeyed(b);
    if (na.size() != nb.size())
        return false;
    for (const auto &[k, v] : na) {
        const auto it = nb.find(k);
        if (it == nb.end() || !equalValue(v, it->second))
            return false;
    }
    return true;
}

template <typename T>
bool equalValue(const T &a, const T &b)
{
    if constexpr (std::is_same_v<T, QString> || std::is_same_v<T, Utf8Text>) {
        return wireTextEqual(a, b);
    } else if constexpr (IsOptional<T>::value) {
        if (a.has_value() != b.has_value())
            return false;
        return !a || equalValue(*a, *b);
    } else if constexpr (IsVector<T>::value) {
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (!equalValue(a[i], b[i]))
                return false;
        }
        return true;
    } else if constexpr (IsTextMap<T>::value) {
        return equalMaps(a, b);
    } else if constexpr (WireRecord<T>) {
        return a == b;
    } else {
        return a == b;  // Date, integers, Booleans, open enums
    }
}

template <typename T>
void hashValue(std::size_t &seed, const T &v)
{
    if constexpr (std::is_same_v<T, QString> || std::is_same_v<T, Utf8Text>) {
        combine(seed, wireTextHash(v));
    } else if constexpr (TextBacked<T>) {
        combine(seed, wireTextHash(v.rawValue()));
    } else if constexpr (std::is_same_v<T, Date>) {
        const double s = v.timeIntervalSinceReferenceDate();
        combine(seed, std::hash<double>{}(s == 0.0 ? 0.0 : s));  // -0 equals +0
    } else if constexpr (IsOptional<T>::value) {
        combine(seed, v.has_value());
        if (v)
            hashValue(seed, *v);
    } else if constexpr (IsVector<T>::value) {
        combine(seed, v.size());
        for (const auto &element : v)
            hashValue(seed, element);
    } else if constexpr (IsTextMap<T>::value) {
        // Order-free, over normalised keys, to agree with equality.
        std::size_t sum = 0;
        for (const auto &[key, value] : v) {
            std::size_t pair = wireTextHash(key);
            hashValue(pair, value);
            sum += pair;
        }
        combine(seed, v.size());
        combine(seed, sum);
    } else if constexpr (WireRecord<T>) {
        seed = wireHash(v, seed);
    } else {
        combine(seed, std::hash<T>{}(v));
    }
}

template <WireRecord T>
bool equalFields(const T &a, const T &b)
{
    return std::apply(
        [&](const auto &...fa) {
            return std::apply([&](const auto &...fb) { return (equalValue(fa, fb) && ...); }, b.wireFields());
        },
        a.wireFields());
}

template <WireRecord T>
void hashFields(std::size_t &seed, const T &v)
{
    std::apply([&](const auto &...f) { (hashValue(seed, f), ...); }, v.wireFields());
}

} // namespace wire

// For records that do not declare their own (test records, for one).
template <WireRecord T>
bool operator==(const T &a, const T &b)
{
    return wire::equalFields(a, b);
}

template <WireRecord T>
std::size_t wireHash(const T &value, std::size_t seed = 0)
{
    wire::hashFields(seed, value);
    return seed;
}

template <WireRecord T>
std::size_t qHash(const T &value, std::size_t seed = 0)
{
    return wireHash(value, seed);
}

} // namespace ostrel

// Unqualified, so that a record's own wireHash (found by argument lookup) is taken.
template <ostrel::WireRecord T>
struct std::hash<T> {
    std::size_t operator()(const T &value) const { return wireHash(value); }
};

#define OSTREL_WIRE_RECORD(T)                       \
    bool operator==(const T &a, const T &b);        \
    std::size_t wireHash(const T &value, std::size_t seed = 0)

#define OSTREL_WIRE_RECORD_DEFINE(T)                                                \
    bool operator==(const T &a, const T &b) { return wire::equalFields(a, b); }     \
    std::size_t wireHash(const T &value, std::size_t seed)                          \
    {                                                                               \
        wire::hashFields(seed, value);                                              \
        return seed;                                                                \
    }
