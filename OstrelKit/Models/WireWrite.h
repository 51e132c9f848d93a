#pragma once

// Writing the few records that are written: nlohmann ordered_json keeps key order and exact
// 64-bit integers. The keys are the ones the record is read with; a list is always written; an
// absent optional is left out (no null is written). There is deliberately no writer for Date:
// a record writes its raw date text back unchanged, or a date of its own through
// microsecondTimestamp().

#include "OstrelKit/Models/OpenEnum.h"

#include <QtCore/QString>
#include "OstrelKit/Base/Json.h"

#include <concepts>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace ostrel::wire {

using OrderedJson = nlohmann::ordered_json;

// A written record: `OrderedJson toJson() const`.
template <typename T>
concept WireWritable = requires(const T &t) {
    { t.toJson() } -> std::same_as<OrderedJson>;
};

inline OrderedJson toJsonValue(const QString &text)
{
    return text.toStdString();
}
inline OrderedJson toJsonValue(std::int64_t value)
{
    return value;
}
inline OrderedJson toJsonValue(bool value)
{
    return value;
}
template <typename E>
    requires std::derived_from<E, OpenEnum<E>>
OrderedJson toJsonValue(const E &value)
{
    return value.rawValue().toStdString();
}
template <WireWritable T>
OrderedJson toJsonValue(const T &record)
{
    return record.toJson();
}
template <typename T>
OrderedJson toJsonValue(const std::vector<T> &list)
{
    OrderedJson array = OrderedJson::array();
    for (const T &element : list)
        array.push_back(toJsonValue(element));
    return array;
}
template <typename V>
OrderedJson toJsonValue(const std::map<QString, V> &map)
{
    OrderedJson object = OrderedJson::object();
    for (const auto &[key, value] : map)
        object[key.toStdString()] = toJsonValue(value);
    return object;
}

template <typename T>
void put(OrderedJson &object, const char *key, const T &value)
{
    object[key] = toJsonValue(value);
}

template <typename T>
void put(OrderedJson &object, const char *key, const std::optional<T> &value)
{
    if (value)
        object[key] = toJsonValue(*value);
}

} // namespace ostrel::wire
