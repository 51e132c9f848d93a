#pragma once

#include "OstrelKit/Base/ParallelChunks.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <simdjson.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <type_traits>
#include <vector>

namespace ostrel {

// A value of the wrong kind, or a document that does not parse. `keyPath` names where, in the
// form "items[2].due_at" (empty for the document itself).
class JsonError : public std::runtime_error {
public:
    JsonError(QString keyPath, QString reason);
    QString keyPath;
    QString reason;
};

class JsonNode;

// The readers' order of the keys a record's objects came in, as a one-pass read last saw them:
// reader[k] is the index of the reader that took the object's k-th member. A read tries that
// reader first and only looks a key up when it is another. Shared by every thread reading such
// a record; a stale or mixed-up entry only costs a look-up.
struct JsonMemberOrder {
    static constexpr std::size_t kPositions = 64;
    std::atomic<std::uint8_t> reader[kPositions] = {};
};

// The hash a one-pass object read matches keys by: the length and the first and last two bytes,
// enough to tell apart the keys of one record; equal hashes are settled by comparing the keys.
constexpr std::uint32_t jsonKeyHash(std::string_view key)
{
    const std::size_t n = key.size();
    std::uint32_t edges = 0;
    if (n > 0)
        edges = std::uint32_t(std::uint8_t(key[0])) | std::uint32_t(std::uint8_t(key[n > 1 ? 1 : 0])) << 8 |
                std::uint32_t(std::uint8_t(key[n - 1])) << 16 | std::uint32_t(std::uint8_t(key[n > 1 ? n - 2 : 0])) << 24;
    const std::uint64_t h = (std::uint64_t(edges) ^ (std::uint64_t(n) << 32)) * 0x9E3779B97F4A7C15ull;
    return std::uint32_t(h >> 32);
}

// One key of a one-pass object read (JsonNode::readMembers): `read(reader, value)` takes the
// member's value, or a missing node when the object has no such key, into the reader's `field`
// (and `extra`, a second target of the same member).
struct JsonMemberReader {
    std::string_view key;
    std::uint32_t hash;
    void (*read)(const JsonMemberReader &reader, const JsonNode &value);
    void *field;
    void *extra = nullptr;
};

// A lenient view of one JSON value: a missing key or null reads as the caller's default, a value
// of the wrong kind throws JsonError with the key path, unknown keys are simply not asked for.
// Integers accept whole-valued doubles and refuse fractions. Nodes live on the stack while a
// record is read; the key path is only built when something fails. Records read their objects
// in one pass (readMembers); operator[] scans for one key.
class JsonNode {
public:
    JsonNode(simdjson::dom::element element) : m_element(element), m_present(true) {}

    bool isPresent() const { return m_present; }               // the key exists (maybe null)
    bool isNull() const { return !m_present || m_element.is_null(); }  // missing or null
    bool isObject() const { return m_present && m_element.is_object(); }
    bool isArray() const { return m_present && m_element.is_array(); }
    bool isString() const { return m_present && m_element.is_string(); }

    JsonNode operator[](std::string_view key) const;

    QString string(const QString &fallback = {}) const;
    std::optional<QString> optionalString() const;
    std::string_view stringView(std::string_view fallback = {}) const;  // valid while the document lives
    std::int64_t integer(std::int64_t fallback = 0) const;
    std::optional<std::int64_t> optionalInteger() const;
    double number(double fallback = 0.0) const;
    std::optional<double> optionalNumber() const;
    bool boolean(bool fallback = false) const;
    std::optional<bool> optionalBoolean() const;

    // Calls fn(JsonNode) for each element; missing or null is an empty list. Fails on a non-array.
    template <typename Fn> void forEach(Fn &&fn) const
    {
        if (isNull())
            return;
        requireKind(simdjson::dom::element_type::ARRAY, "an array");
        std::size_t index = 0;
        for (simdjson::dom::element child : simdjson::dom::array(m_element))
            fn(JsonNode(child, this, {}, index++));
    }

    // Reads a list of records with `read(JsonNode) -> T`, which must be safe to call from several
    // threads at once: a long list is read in chunks in parallel (see forEachChunk). The walk over
    // the elements is compiled once (readElements); each record type adds only two small thunks,
    // which keeps the decoders' lists cheap to instantiate in every file that reads one.
    template <typename T, typename Fn> std::vector<T> list(Fn &&read) const
    {
        std::vector<T> out;
        if constexpr (kSlotsReadable<T>) {
            // An object to point at, whether `read` is a function or a lambda.
            const auto reader = [&read](const JsonNode &child) -> T { return read(child); };
            readElements(sinkFor(out, reader));
        } else {
            if (isArray())
                out.reserve(arraySize());
            forEach([&](const JsonNode &child) { out.emplace_back(read(child)); });
        }
        return out;
    }

    // Reads a whole document that is a long list of records into `out` with `read(JsonNode) -> T`
    // (safe on several threads), piece by piece: each run of elements is parsed on its own by a
    // small parser reused from the idle ones, so a long list needs no parser of its size, and the
    // pieces are parsed in parallel. Returns false, leaving `out` unspecified, when the document is
    // short, not such a list, or anything in it fails: the caller then reads it whole, which fails
    // as it always has, with the same key path.
    template <typename T, typename Fn> static bool readLongList(std::string_view bytes, Fn &&read, std::vector<T> &out)
    {
        if constexpr (kSlotsReadable<T>) {
            const auto reader = [&read](const JsonNode &child) -> T { return read(child); };
            return readListPieces(bytes, sinkFor(out, reader));
        } else {
            return false;
        }
    }

    // Calls fn(std::string_view key, JsonNode) for each member; missing or null is empty.
    template <typename Fn> void forEachMember(Fn &&fn) const
    {
        if (isNull())
            return;
        requireKind(simdjson::dom::element_type::OBJECT, "an object");
        for (auto field : simdjson::dom::object(m_element))
            fn(field.key, JsonNode(field.value, this, field.key, 0));
    }

    // Reads an object in one pass over its members: each member whose key one of `readers` names
    // goes to that reader (of a repeated key, the first); then each reader whose key was not there
    // reads a missing node. Missing or null reads every key as missing; other kinds fail. When
    // readers fail, the error thrown is that of the first failing reader in `readers` order.
    void readMembers(const JsonMemberReader *readers, std::size_t count, JsonMemberOrder *order = nullptr) const;

    // Throws JsonError for this node.
    [[noreturn]] void fail(const QString &reason) const;
    QString keyPath() const;
    simdjson::dom::element element() const { return m_element; }

    // The value written back out as compact JSON text.
    std::string rawJson() const;

private:
    // A list is read in parallel from this many tape slots on (about a hundred service records;
    // below that, waking threads costs more than it saves), in chunks of at least kParallelListChunk.
    static constexpr std::size_t kParallelListSlots = 8192;
    static constexpr std::size_t kParallelListChunk = 32;

    // A list being read. In order (one thread): `reserve` once, then `append` builds each element
    // at the list's end. Out of order (several threads): `resize` sizes it once, then `put` reads
    // one element into its slot.
    struct ElementSink {
        void *list;
        const void *reader;
        void (*reserve)(void *list, std::size_t count);
        void (*append)(void *list, const void *reader, const JsonNode &child);
        void (*resize)(void *list, std::size_t count);
        void (*put)(void *list, const void *reader, std::size_t index, const JsonNode &child);
    };
    // Not for bool: the elements of std::vector<bool> share words, so threads cannot set them apart.
    template <typename T>
    static constexpr bool kSlotsReadable =
        std::is_default_constructible_v<T> && std::is_move_assignable_v<T> && !std::is_same_v<T, bool>;
    // Turns into the element the reader returns, so that emplace_back builds it in the list's own
    // storage instead of moving it there.
    template <typename T, typename Reader> struct ReadElement {
        const Reader &reader;
        const JsonNode &child;
        operator T() const { return reader(child); }
    };
    template <typename T, typename Reader> static ElementSink sinkFor(std::vector<T> &out, const Reader &reader)
    {
        return {&out, &reader,
                [](void *list, std::size_t count) { static_cast<std::vector<T> *>(list)->reserve(count); },
                [](void *list, const void *context, const JsonNode &child) {
                    static_cast<std::vector<T> *>(list)->emplace_back(
                        ReadElement<T, Reader>{*static_cast<const Reader *>(context), child});
                },
                [](void *list, std::size_t count) { static_cast<std::vector<T> *>(list)->resize(count); },
                [](void *list, const void *context, std::size_t index, const JsonNode &child) {
                    // Read straight into the slot, which holds a default element: no record moved
                    // in and no temporary to destroy. A failed read leaves a default element again
                    // (a default record allocates nothing, so that cannot fail).
                    T &slot = (*static_cast<std::vector<T> *>(list))[index];
                    std::destroy_at(&slot);
                    try {
                        ::new (static_cast<void *>(&slot)) T((*static_cast<const Reader *>(context))(child));
                    } catch (...) {
                        [&slot]() noexcept { ::new (static_cast<void *>(&slot)) T(); }();
                        throw;
                    }
                }};
    }
    // Missing or null is an empty list; other kinds than an array fail.
    void readElements(const ElementSink &sink) const;
    static bool readListPieces(std::string_view bytes, const ElementSink &sink);
    std::size_t arraySize() const;

    JsonNode() = default;
    JsonNode(simdjson::dom::element element, const JsonNode *parent, std::string_view key, std::size_t index)
        : m_element(element), m_parent(parent), m_key(key), m_index(index), m_present(true) {}
    static JsonNode missing(const JsonNode *parent, std::string_view key);
    void requireKind(simdjson::dom::element_type kind, const char *expected) const;

    simdjson::dom::element m_element;
    const JsonNode *m_parent = nullptr;
    std::string_view m_key;         // empty with a parent: an array element at m_index
    std::size_t m_index = 0;
    bool m_present = false;
};

// Owns the parsed bytes and the parser; root() is valid while the document lives.
class JsonDocument {
public:
    // Throws JsonError when the bytes are not JSON.
    explicit JsonDocument(const QByteArray &bytes);
    explicit JsonDocument(std::string_view bytes);
    ~JsonDocument();
    JsonDocument(const JsonDocument &) = delete;
    JsonDocument &operator=(const JsonDocument &) = delete;
    JsonNode root() const { return JsonNode(m_root); }

    // The capacity (in document bytes) of the parsers kept idle for reuse, on every thread
    // together; it stays within kIdleParserBudget.
    static std::size_t idleParserCapacity();
    static constexpr std::size_t kIdleParserBudget = std::size_t(4) << 20;

private:
    void parse(std::string_view bytes);
    // Parsers are reused per thread (their buffers are costly to set up for a large document);
    // the document keeps its parser until it is destroyed.
    std::unique_ptr<simdjson::dom::parser> m_parser;
    simdjson::dom::element m_root;
};

} // namespace ostrel
