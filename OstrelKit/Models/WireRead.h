#pragma once

// Lenient reading of the wire records: every field starts at its default; `readField` replaces it
// only when the key holds a value, and a value of the wrong kind throws JsonError naming the key
// path, which fails the record and everything that holds it.

#include "OstrelKit/Base/Date.h"
#include "OstrelKit/Base/JsonReader.h"
#include "OstrelKit/Models/APIDate.h"
#include "OstrelKit/Models/OpenEnum.h"
#include "OstrelKit/Models/Utf8Text.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <concepts>
#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <type_traits>
#include <vector>

namespace ostrel {

// A record type: `static T decode(const JsonNode &)`.
template <typename T>
concept WireDecodable = requires(const JsonNode &node) {
    { T::decode(node) } -> std::same_as<T>;
};

namespace wire {

// Fails unless the node is a JSON object; every record starts with this.
inline void requireObject(const JsonNode &node)
{
    if (!node.isObject())
        node.fail(QStringLiteral("expected an object"));
}

// For the few keys a lenient record cannot do without.
inline void requirePresent(const JsonNode &node)
{
    if (node.isNull())
        node.fail(QStringLiteral("required value is missing"));
}

template <typename T>
T readValue(const JsonNode &node);  // node is present and not null

template <typename T> struct IsOptionalT : std::false_type {};
template <typename T> struct IsOptionalT<std::optional<T>> : std::true_type {};
template <typename T> struct IsVectorT : std::false_type {};
template <typename T> struct IsVectorT<std::vector<T>> : std::true_type {};
template <typename T> struct IsTextMapT : std::false_type {};
template <typename V> struct IsTextMapT<std::map<QString, V>> : std::true_type {};

template <typename T>
T readValue(const JsonNode &node)
{
    if constexpr (std::is_same_v<T, QString>) {
        return node.string();
    } else if constexpr (std::is_same_v<T, Utf8Text>) {
        return Utf8Text::fromUtf8(node.stringView());
    } else if constexpr (std::is_same_v<T, bool>) {
        return node.boolean();
    } else if constexpr (std::is_same_v<T, std::int64_t>) {
        return node.integer();
    } else if constexpr (std::is_same_v<T, double>) {
        return node.number();
    } else if constexpr (std::derived_from<T, OpenEnum<T>>) {
        return T(node.string());
    } else if constexpr (IsVectorT<T>::value) {
        using Element = typename T::value_type;
        return node.list<Element>([](const JsonNode &child) {
            if (child.isNull())  // null inside a list is no value of any element kind
                child.fail(QStringLiteral("unexpected null"));
            return readValue<Element>(child);
        });
    } else if constexpr (IsTextMapT<T>::value) {
        T out;
        node.forEachMember([&](std::string_view key, const JsonNode &child) {
            if (child.isNull())
                child.fail(QStringLiteral("unexpected null"));
            out.insert_or_assign(QString::fromUtf8(key.data(), qsizetype(key.size())),
                                 readValue<typename T::mapped_type>(child));
        });
        return out;
    } else {
        static_assert(WireDecodable<T>, "no wire reading for this type");
        return T::decode(node);
    }
}

} // namespace wire

// Leaves `out` at its default when the key is missing or null. Dates have their own overloads.
template <typename T>
void readField(const JsonNode &node, T &out)
{
    if (node.isNull())
        return;
    out = wire::readValue<T>(node);
}

template <typename T>
void readField(const JsonNode &node, std::optional<T> &out)
{
    if (node.isNull()) {
        out.reset();
        return;
    }
    out = wire::readValue<T>(node);
}

// A date: the distant past when missing, null or not a timestamp; a non-text value fails.
inline void readField(const JsonNode &node, Date &out)
{
    out = APIDate::parse(node.stringView()).value_or(Date::distantPast());
}

// An optional date: absent when missing, null or not a timestamp.
inline void readField(const JsonNode &node, std::optional<Date> &out)
{
    out = node.isNull() ? std::nullopt : APIDate::parse(node.stringView());
}

// A date with its raw text beside it: the text is kept exactly as received, parsed or not.
inline void readField(const JsonNode &node, Date &out, QString &raw)
{
    raw = node.string();
    out = node.isNull() ? Date::distantPast() : APIDate::parse(node.stringView()).value_or(Date::distantPast());
}

inline void readField(const JsonNode &node, std::optional<Date> &out, QString &raw)
{
    raw = node.string();
    out = node.isNull() ? std::nullopt : APIDate::parse(node.stringView());
}

// A key the record cannot do without (a required nested record, or any field of a strictly read
// record): missing or null fails.
template <typename T>
void readRequired(const JsonNode &node, T &out)
{
    wire::requirePresent(node);
    out = wire::readValue<T>(node);
}

namespace wire {

// A key a record reads, hashed when the record is compiled.
struct Key {
    std::string_view text;
    std::uint32_t hash;
    consteval Key(const char *literal) : text(literal), hash(jsonKeyHash(text)) {}
};

// One member of a record: `read` takes its value (a missing node when absent).
template <typename Fn> struct Member {
    Key key;
    Fn read;
};

// A member read straight into its fields: its reader points at them, so the member itself does
// not escape and the record's readers are built from constants and field addresses alone.
template <typename T, bool Required> struct Into {
    T *out;
};
template <typename T, typename Raw> struct IntoWithRaw {
    T *out;
    Raw *raw;
};

// A lenient field (see readField); two targets for a date and its raw text.
template <typename T> auto field(Key key, T &out)
{
    return Member<Into<T, false>>{key, {&out}};
}

template <typename T, typename Raw> auto field(Key key, T &out, Raw &raw)
{
    return Member<IntoWithRaw<T, Raw>>{key, {&out, &raw}};
}

// A field the record cannot do without (see readRequired).
template <typename T> auto required(Key key, T &out)
{
    return Member<Into<T, true>>{key, {&out}};
}

// A field read its own way.
template <typename Fn> auto custom(Key key, Fn read)
{
    return Member<Fn>{key, std::move(read)};
}

template <typename T, bool Required> JsonMemberReader memberReader(Member<Into<T, Required>> &member)
{
    return {member.key.text, member.key.hash,
            [](const JsonMemberReader &reader, const JsonNode &value) {
                if constexpr (Required)
                    readRequired(value, *static_cast<T *>(reader.field));
                else
                    readField(value, *static_cast<T *>(reader.field));
            },
            member.read.out};
}

template <typename T, typename Raw> JsonMemberReader memberReader(Member<IntoWithRaw<T, Raw>> &member)
{
    return {member.key.text, member.key.hash,
            [](const JsonMemberReader &reader, const JsonNode &value) {
                readField(value, *static_cast<T *>(reader.field), *static_cast<Raw *>(reader.extra));
            },
            member.read.out, member.read.raw};
}

template <typename Fn> JsonMemberReader memberReader(Member<Fn> &member)
{
    return {member.key.text, member.key.hash,
            [](const JsonMemberReader &reader, const JsonNode &value) { static_cast<Member<Fn> *>(reader.field)->read(value); },
            &member};
}

// Reads a record's object in one pass over its members; fails unless the node is an object.
// A member's key path names the field, so a failure says where.
template <typename... Fn> void readObject(const JsonNode &node, Member<Fn> &&...members)
{
    requireObject(node);
    const JsonMemberReader readers[] = {memberReader(members)...};
    // One per list of member kinds: records whose members are of the same kinds share it, which
    // only costs them look-ups.
    static JsonMemberOrder order;
    node.readMembers(readers, sizeof...(Fn), &order);
}

} // namespace wire

// Reads a whole document as one record, or as a list of records. Throws JsonError.
template <WireDecodable T>
T decodeWire(const QByteArray &json)
{
    const JsonDocument document(json);
    return T::decode(document.root());
}

template <WireDecodable T>
std::vector<T> decodeWireList(const QByteArray &json)
{
    std::vector<T> records;
    const auto element = [](const JsonNode &child) {
        if (child.isNull())
            child.fail(QStringLiteral("unexpected null"));
        return wire::readValue<T>(child);
    };
    if (JsonNode::readLongList<T>(std::string_view(json.constData(), std::size_t(json.size())), element, records))
        return records;
    const JsonDocument document(json);
    const JsonNode root = document.root();
    if (!root.isArray())
        root.fail(QStringLiteral("expected an array"));
    return wire::readValue<std::vector<T>>(root);
}

} // namespace ostrel
