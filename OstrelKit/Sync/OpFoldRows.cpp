// Pending ops over a long cached task list without parsing the rows: the rows are found by id in
// the raw bytes, a patch writes its members into the named row's text, a created row is written
// as text, and every other row is copied as it came.

#include "OstrelKit/Sync/OpFold.h"
#include "OstrelKit/Base/ParallelChunks.h"
#include "OstrelKit/Sync/OpFoldMembers.h"

#include <QtCore/QHash>
#include <simdjson.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_set>

namespace ostrel::OpFold {

namespace {

struct RawTaskRow {
    std::string_view raw;        // the row's text: a span of the list while unchanged, else owned by the list
    bool live = true;
    bool checked = false;        // whether it is one JSON object is known
    bool object = false;         // it is (once checked)
    bool indexed = false;        // in the id table
    std::optional<std::string_view> id, parent;  // string members only, as the fold matches them
    std::optional<std::int64_t> listID;
    std::size_t idHash = 0;      // of `id`, made where the row is read (on pool threads for a long list)
    std::int32_t next = -1, prev = -1;
};

// Rows by a string key (id or parent id), open addressing without removal: a row that left or
// changed its key is skipped by comparing its current key, so entries never go stale in a way
// that matters. Rows of one key are met in the order they were added.
class RowKeyTable {
public:
    using KeyOf = std::optional<std::string_view> RawTaskRow::*;

    RowKeyTable(std::size_t expected, KeyOf keyOf) : m_keyOf(keyOf)
    {
        std::size_t capacity = 16;
        while (capacity < expected * 2)
            capacity *= 2;
        m_slots.assign(capacity, -1);
        m_added.reserve(expected);
    }

    static std::size_t hash(std::string_view key) { return std::hash<std::string_view>{}(key); }

    void add(std::string_view key, std::int32_t row) { add(hash(key), row); }
    void add(std::size_t keyHash, std::int32_t row)
    {
        m_added.emplace_back(keyHash, row);
        if (m_added.size() * 2 > m_slots.size()) {
            // Placed again in the order they were added, so equal keys keep their order.
            m_slots.assign(m_slots.size() * 2, -1);
            for (const auto &[addedHash, addedRow] : m_added)
                place(addedHash, addedRow);
        } else {
            place(keyHash, row);
        }
    }

    // fn(row index) for each live row whose key is `key`, in the order they were added, until fn
    // answers false.
    template <typename Fn> void forEach(std::string_view key, const std::vector<RawTaskRow> &rows, Fn &&fn) const
    {
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t i = hash(key) & mask; m_slots[i] >= 0; i = (i + 1) & mask) {
            const RawTaskRow &row = rows[std::size_t(m_slots[i])];
            if (row.live && row.*m_keyOf == key && !fn(m_slots[i]))
                return;
        }
    }

private:
    void place(std::size_t keyHash, std::int32_t row)
    {
        const std::size_t mask = m_slots.size() - 1;
        std::size_t i = keyHash & mask;
        while (m_slots[i] >= 0)
            i = (i + 1) & mask;
        m_slots[i] = row;
    }

    KeyOf m_keyOf;
    std::vector<std::int32_t> m_slots;
    std::vector<std::pair<std::size_t, std::int32_t>> m_added;
};

// The ids the ops look rows up by, found with the hash a row's id already has. An id that a patch
// names marks its rows to be checked ahead, side by side.
class WantedIDs {
public:
    enum Want : char { none, lookedUp, patched };

    void add(std::string_view id, Want want) { m_ids.push_back({RowKeyTable::hash(id), id, want}); }

    // Call once every id is added.
    void seal()
    {
        std::size_t capacity = 16;
        while (capacity < m_ids.size() * 2)
            capacity *= 2;
        m_slots.assign(capacity, -1);
        for (std::size_t i = 0; i < m_ids.size(); ++i) {
            const std::int32_t same = find(m_ids[i].id, m_ids[i].hash);
            if (same >= 0) {
                m_ids[std::size_t(same)].want = std::max(m_ids[std::size_t(same)].want, m_ids[i].want);
                continue;
            }
            std::size_t slot = m_ids[i].hash & (capacity - 1);
            while (m_slots[slot] >= 0)
                slot = (slot + 1) & (capacity - 1);
            m_slots[slot] = std::int32_t(i);
        }
    }

    Want want(std::string_view id, std::size_t hash) const
    {
        const std::int32_t i = find(id, hash);
        return i < 0 ? none : m_ids[std::size_t(i)].want;
    }

private:
    struct Entry {
        std::size_t hash;
        std::string_view id;
        Want want;
    };

    std::int32_t find(std::string_view id, std::size_t hash) const
    {
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t slot = hash & mask; m_slots[slot] >= 0; slot = (slot + 1) & mask) {
            const Entry &entry = m_ids[std::size_t(m_slots[slot])];
            if (entry.hash == hash && entry.id == id)
                return m_slots[slot];
        }
        return -1;
    }

    std::vector<Entry> m_ids;
    std::vector<std::int32_t> m_slots;
};

// Gives up the row fold: the caller folds the parsed list instead.
struct NeedsWholeList {};

// One member a patch writes: its value parsed, and as JSON text.
struct PatchMember {
    std::string key;
    Json value;
    std::string text;
};

// A created task's row, written as text.
struct CreatedRow {
    std::string id, text;
    std::optional<std::string> parent;
    std::optional<std::int64_t> listID;
};

// What an op brings to the fold of any task list: its fields parsed, a patch's members as text, a
// created row's text. An op never changes once made, and the pending ops are folded over every
// read of a list, so this is kept for the ops met before.
struct PreparedOp {
    Json fields;
    std::vector<PatchMember> members;     // a patch's
    CreatedRow row;                       // a create's, without the stamps of now
    std::vector<std::size_t> stampsAt;    // where in row.text the time of the fold goes
};

std::shared_ptr<const PreparedOp> prepareOp(const SyncOp &op);

// Appends value as dump() writes it, without dump()'s set-up for the common plain values.
void appendJson(std::string &out, const Json &value)
{
    switch (value.type()) {
    case Json::value_t::null:
        out.append("null");
        return;
    case Json::value_t::boolean:
        out.append(value.get<bool>() ? "true" : "false");
        return;
    case Json::value_t::number_integer:
        out.append(std::to_string(value.get<std::int64_t>()));
        return;
    case Json::value_t::number_unsigned:
        out.append(std::to_string(value.get<std::uint64_t>()));
        return;
    case Json::value_t::string: {
        // Text with no byte that dump() escapes or checks (quote, backslash, control, non-ASCII).
        const std::string &text = value.get_ref<const std::string &>();
        const bool plain = std::all_of(text.begin(), text.end(), [](char c) {
            return c >= 0x20 && c != '"' && c != '\\' && static_cast<unsigned char>(c) < 0x80;
        });
        if (plain) {
            out.push_back('"');
            out.append(text);
            out.push_back('"');
            return;
        }
        break;
    }
    default:
        break;
    }
    out.append(value.dump());
}

// --- reading the members of a row's text that is known to be one JSON object ---

bool isJsonSpace(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

std::size_t pastSpace(std::string_view text, std::size_t i)
{
    while (i < text.size() && isJsonSpace(text[i]))
        ++i;
    return i;
}

std::size_t pastString(std::string_view text, std::size_t i)
{
    for (++i; i < text.size(); ++i) {
        if (text[i] == '\\')
            ++i;
        else if (text[i] == '"')
            return i + 1;
    }
    throw NeedsWholeList{};
}

std::size_t pastValue(std::string_view text, std::size_t i)
{
    if (i >= text.size())
        throw NeedsWholeList{};
    if (text[i] == '"')
        return pastString(text, i);
    if (text[i] == '{' || text[i] == '[') {
        int depth = 0;
        while (i < text.size()) {
            const char c = text[i];
            if (c == '"') {
                i = pastString(text, i);
                continue;
            }
            if (c == '{' || c == '[')
                ++depth;
            else if ((c == '}' || c == ']') && --depth == 0)
                return i + 1;
            ++i;
        }
        throw NeedsWholeList{};
    }
    while (i < text.size() && !isJsonSpace(text[i]) && text[i] != ',' && text[i] != '}' && text[i] != ']')
        ++i;
    return i;
}

struct RowMember {
    std::string_view key;     // as written, without its quotes
    std::string_view value;   // JSON text
};

void readRowMembers(std::string_view text, std::vector<RowMember> &members)
{
    std::size_t i = pastSpace(text, 0);
    if (i >= text.size() || text[i] != '{')
        throw NeedsWholeList{};
    i = pastSpace(text, i + 1);
    if (i < text.size() && text[i] == '}')
        return;
    while (true) {
        if (i >= text.size() || text[i] != '"')
            throw NeedsWholeList{};
        const std::size_t keyEnd = pastString(text, i);
        const std::string_view key = text.substr(i + 1, keyEnd - i - 2);
        i = pastSpace(text, keyEnd);
        if (i >= text.size() || text[i] != ':')
            throw NeedsWholeList{};
        i = pastSpace(text, i + 1);
        const std::size_t valueEnd = pastValue(text, i);
        members.push_back({key, text.substr(i, valueEnd - i)});
        i = pastSpace(text, valueEnd);
        if (i < text.size() && text[i] == ',') {
            i = pastSpace(text, i + 1);
            continue;
        }
        if (i < text.size() && text[i] == '}')
            return;
        throw NeedsWholeList{};
    }
}

bool writtenKeyIs(std::string_view written, const std::string &key)
{
    if (written.find('\\') == std::string_view::npos)
        return written == key;
    std::string quoted;
    quoted.reserve(written.size() + 2);
    quoted.push_back('"');
    quoted.append(written);
    quoted.push_back('"');
    return Json::parse(quoted).get_ref<const std::string &>() == key;
}

// The row's text with the patch's members written in: a member the row has takes the new value
// where it stands (its last copy, the one a parser keeps), any other is added at the end.
std::string patchedRowText(std::string_view text, const std::vector<PatchMember> &patch)
{
    std::vector<RowMember> members;
    members.reserve(16 + patch.size());
    readRowMembers(text, members);
    std::vector<std::string> addedKeys;
    addedKeys.reserve(patch.size());
    for (const PatchMember &change : patch) {
        auto it = std::find_if(members.rbegin(), members.rend(),
                               [&](const RowMember &m) { return writtenKeyIs(m.key, change.key); });
        if (it != members.rend()) {
            it->value = change.text;
        } else {
            const std::string quoted = Json(change.key).dump();
            const std::string &key = addedKeys.emplace_back(quoted, 1, quoted.size() - 2);
            members.push_back({key, change.text});
        }
    }
    std::size_t size = 2;
    for (const RowMember &m : members)
        size += m.key.size() + m.value.size() + 4;
    std::string out;
    out.reserve(size);
    out.push_back('{');
    for (const RowMember &m : members) {
        if (out.size() > 1)
            out.push_back(',');
        out.push_back('"');
        out.append(m.key);
        out.append("\":");
        out.append(m.value);
    }
    out.push_back('}');
    return out;
}

// The rows of one stretch of the list: where each starts in the list and the members the fold
// looks up (strings as spans of the list, or kept here when written with escapes).
struct StretchRows {
    std::vector<std::size_t> starts;
    std::vector<RawTaskRow> rows;
    std::deque<std::string> unescaped;
    bool read = false;
};

class RawTaskList {
public:
    RawTaskList(bool readParents, bool readLists) : m_readParents(readParents), m_readLists(readLists) {}

    // A long list is read in stretches, side by side with other work: the number of stretches
    // (none for a short list), each read by readStretchAt, before index.
    std::size_t planStretches(const QByteArray &json);
    void readStretchAt(const QByteArray &json, std::size_t i);
    // False when the bytes are not an array of objects this fold can index. Only the rows whose
    // id is wanted are put in the id table, unless every row's id may be looked up (a delete
    // looks up the ids of its subtasks).
    bool index(const QByteArray &json, std::size_t expectedExtra, const WantedIDs &wanted);

    bool changed() const { return m_changed; }
    QByteArray write() const;

    bool insert(CreatedRow created, const Placement &placement);
    // Finds the row and keeps the patch for writePatches; its members that the index holds
    // (parent, list) take effect at once.
    bool patch(const std::string &id, const std::vector<PatchMember> &members);
    // Writes the kept patches into their rows' text, rows side by side on pool threads, each
    // row's patches in the order they came. Throws when a patched row is no JSON object.
    void writePatches();
    // Removes the rows with that id; with cascade also their subtasks, as the parsed fold does.
    bool remove(const std::string &id, bool cascade);
    bool removeInList(std::int64_t listID);

private:
    struct KeptPatch {
        std::int32_t row;
        const std::vector<PatchMember> *members;
    };

    std::int32_t firstWithID(std::string_view id) const;
    bool isObjectRow(const RawTaskRow &row) const;
    void noteMembers(std::int32_t index);
    void link(std::int32_t index, std::int32_t after);
    void unlink(std::int32_t index);
    std::string_view own(std::string text) { return m_owned.emplace_back(std::move(text)); }

    bool m_readParents, m_readLists;
    std::vector<RawTaskRow> m_rows;
    const char *m_inputEnd = nullptr;
    std::vector<std::pair<std::size_t, std::size_t>> m_cuts;
    std::vector<StretchRows> m_stretches;
    std::unique_ptr<RowKeyTable> m_ids, m_parents;
    std::deque<std::string> m_owned;
    std::vector<KeptPatch> m_patches;
    std::int32_t m_head = -1, m_tail = -1;
    bool m_changed = false;
};

// A string member as a span of the list (`toInput` moves a pointer into the reader's copy there),
// or, when written with escapes, as its text kept in `unescaped`.
std::optional<std::string_view> listString(simdjson::ondemand::value value, std::size_t toInput, const char *copyBase,
                                           const char *input, std::deque<std::string> &unescaped)
{
    simdjson::ondemand::json_type type;
    if (value.type().get(type))
        throw NeedsWholeList{};
    if (type != simdjson::ondemand::json_type::string)
        return std::nullopt;
    const std::string_view raw = value.raw_json_token();
    const std::size_t close = raw.find('"', 1);
    if (close != std::string_view::npos && raw.substr(1, close - 1).find('\\') == std::string_view::npos)
        return std::string_view(input + toInput + std::size_t(raw.data() + 1 - copyBase), close - 1);
    std::string_view text;
    if (value.get_string().get(text))
        throw NeedsWholeList{};
    return unescaped.emplace_back(text);
}

std::optional<std::int64_t> integerValue(simdjson::ondemand::value value)
{
    simdjson::ondemand::json_type type;
    if (value.type().get(type))
        throw NeedsWholeList{};
    if (type != simdjson::ondemand::json_type::number)
        return std::nullopt;
    simdjson::ondemand::number_type numberType;
    if (value.get_number_type().get(numberType))
        throw NeedsWholeList{};
    if (numberType == simdjson::ondemand::number_type::floating_point_number)
        return std::nullopt;
    std::int64_t number = 0;
    // Integers past the signed range are read differently by the two parsers: leave them to the tree.
    if (numberType != simdjson::ondemand::number_type::signed_integer || value.get_int64().get(number))
        throw NeedsWholeList{};
    return number;
}

template <typename Read>
auto member(simdjson::ondemand::object &object, std::string_view key, Read read) -> decltype(read(std::declval<simdjson::ondemand::value>()))
{
    simdjson::ondemand::value value;
    const auto error = object.find_field_unordered(key).get(value);
    if (error == simdjson::NO_SUCH_FIELD)
        return std::nullopt;
    if (error)
        throw NeedsWholeList{};
    return read(value);
}

// Reads the rows of json[begin, end): the whole list, or (not `whole`) whole rows separated by
// commas, read as a list of their own. False when that is not an array of objects and nothing else.
bool readStretch(const QByteArray &json, std::size_t begin, std::size_t end, bool whole, bool readParents,
                 bool readLists, StretchRows &out)
{
    // Kept per thread: their buffers are costly to set up for a long list. Those grown past a
    // stretch's usual size (a whole long list read at once) go back when it is read: kept, they
    // held some 30 MB per thread that once read one. Nothing read out points into them.
    thread_local simdjson::ondemand::parser parser;
    thread_local std::string copy;
    struct Release {
        ~Release()
        {
            constexpr std::size_t kKept = std::size_t(256) << 10;
            if (copy.capacity() > kKept)
                std::string().swap(copy);
            if (parser.capacity() > kKept)
                parser = simdjson::ondemand::parser();
        }
    } release;
    copy.clear();
    if (!whole)
        copy.push_back('[');
    copy.append(json.constData() + begin, end - begin);
    if (!whole)
        copy.push_back(']');
    const std::size_t size = copy.size();
    copy.resize(size + simdjson::SIMDJSON_PADDING);
    const char *base = copy.data();
    // Offsets in the copy less this are offsets in the list.
    const std::size_t toInput = begin;
    const char *textBase = base + (whole ? 0 : 1);

    simdjson::ondemand::document document;
    simdjson::ondemand::array array;
    if (parser.iterate(base, size, copy.size()).get(document) || document.get_array().get(array))
        return false;
    auto text = [&](simdjson::ondemand::value value) {
        return listString(value, toInput, textBase, json.constData(), out.unescaped);
    };
    // About one row per 200 bytes in a typical list; a guess that only saves regrowing.
    out.rows.reserve((end - begin) / 200 + 16);
    out.starts.reserve((end - begin) / 200 + 16);
    for (auto item : array) {
        simdjson::ondemand::value value;
        simdjson::ondemand::object object;
        if (item.get(value))
            return false;
        out.starts.push_back(begin + std::size_t(value.raw_json_token().data() - textBase));
        if (value.get_object().get(object))
            return false;
        RawTaskRow row;
        row.id = member(object, "id", text);
        if (row.id)
            row.idHash = RowKeyTable::hash(*row.id);
        if (readParents)
            row.parent = member(object, "parent_id", text);
        if (readLists)
            row.listID = member(object, "list_id", integerValue);
        out.rows.push_back(row);
    }
    // Anything after the array (a second value) makes the whole text no JSON list.
    out.read = document.current_location().error();
    return out.read;
}

// Where a long list is cut into stretches read side by side: after a row's '}' followed by a
// comma and the next row's '{'. A cut found inside a string or a nested value leaves the stretch
// before it unreadable (an open string or brace), and the list is then read in one piece.
std::vector<std::pair<std::size_t, std::size_t>> listStretches(std::string_view text)
{
    constexpr std::size_t kStretchBytes = 256 * 1024;
    std::size_t open = pastSpace(text, 0);
    std::size_t close = text.size();
    while (close > open && isJsonSpace(text[close - 1]))
        --close;
    const std::size_t parts = std::min<std::size_t>(text.size() / kStretchBytes, 8);
    if (parts < 2 || open >= close || text[open] != '[' || text[close - 1] != ']')
        return {};
    std::vector<std::pair<std::size_t, std::size_t>> stretches;
    std::size_t begin = open + 1;
    const std::size_t last = close - 1;
    for (std::size_t k = 1; k < parts; ++k) {
        const std::size_t nominal = open + 1 + (last - open - 1) * k / parts;
        const std::size_t limit = open + 1 + (last - open - 1) * (k + 1) / parts;
        for (std::size_t at = std::max(nominal, begin); at < limit;) {
            const std::size_t brace = text.find('}', at);
            if (brace == std::string_view::npos || brace >= limit)
                break;
            const std::size_t comma = pastSpace(text, brace + 1);
            if (comma < last && text[comma] == ',') {
                const std::size_t next = pastSpace(text, comma + 1);
                if (next < last && text[next] == '{') {
                    stretches.emplace_back(begin, brace + 1);
                    begin = next;
                    break;
                }
            }
            at = brace + 1;
        }
    }
    stretches.emplace_back(begin, last);
    return stretches;
}

std::size_t RawTaskList::planStretches(const QByteArray &json)
{
    m_cuts = listStretches(std::string_view(json.constData(), std::size_t(json.size())));
    if (m_cuts.size() < 2)
        m_cuts.clear();
    m_stretches.resize(m_cuts.size());
    return m_cuts.size();
}

void RawTaskList::readStretchAt(const QByteArray &json, std::size_t i)
{
    // A stretch cut in the wrong place can read as anything: the reading in one piece decides.
    try {
        readStretch(json, m_cuts[i].first, m_cuts[i].second, false, m_readParents, m_readLists, m_stretches[i]);
    } catch (const NeedsWholeList &) {
        m_stretches[i].read = false;
    }
}

bool RawTaskList::index(const QByteArray &json, std::size_t expectedExtra, const WantedIDs &wanted)
{
    const std::size_t size = std::size_t(json.size());
    const std::string_view text(json.constData(), size);
    m_inputEnd = json.constData() + size;
    // The stretches were read already when the list was planned in them; a short list, or one
    // whose stretches did not read, is read in one piece.
    const bool read = !m_stretches.empty()
                      && std::all_of(m_stretches.begin(), m_stretches.end(), [](const StretchRows &s) { return s.read; });
    if (!read) {
        m_stretches.clear();
        m_stretches.resize(1);
        if (!readStretch(json, 0, size, true, m_readParents, m_readLists, m_stretches[0]))
            return false;
    }
    std::vector<std::size_t> firstRow;
    std::size_t count = 0;
    for (const StretchRows &stretch : m_stretches) {
        firstRow.push_back(count);
        count += stretch.rows.size();
    }
    // Room for the created rows, so that adding them never moves the rows.
    m_rows.reserve(count + expectedExtra + 16);
    m_rows.resize(count);
    // Each row ends at the last '}' before the separator that follows it: before the next row's
    // start, or before the list's closing bracket.
    std::size_t close = size;
    while (close > 0 && text[close - 1] != ']')
        --close;
    std::vector<std::size_t> followingStart(m_stretches.size(), close - 1);
    for (std::size_t s = m_stretches.size(); s-- > 1;)
        followingStart[s - 1] = m_stretches[s].starts.empty() ? followingStart[s] : m_stretches[s].starts.front();
    forEachChunk(m_stretches.size(), 1, [&](std::size_t begin, std::size_t end) {
        for (std::size_t s = begin; s < end; ++s) {
            const StretchRows &stretch = m_stretches[s];
            for (std::size_t k = 0; k < stretch.rows.size(); ++k) {
                const std::size_t i = firstRow[s] + k;
                RawTaskRow &row = m_rows[i];
                row = stretch.rows[k];
                const std::size_t start = stretch.starts[k];
                std::size_t stop = k + 1 < stretch.starts.size() ? stretch.starts[k + 1] : followingStart[s];
                while (stop > start && text[stop - 1] != '}')
                    --stop;
                row.raw = text.substr(start, stop - start);
                row.prev = std::int32_t(i) - 1;
                row.next = i + 1 < count ? std::int32_t(i + 1) : -1;
                const WantedIDs::Want want = row.id ? wanted.want(*row.id, row.idHash) : WantedIDs::none;
                row.indexed = m_readParents || want != WantedIDs::none;
                if (want == WantedIDs::patched) {
                    row.checked = true;
                    row.object = isObjectRow(row);
                }
            }
        }
    });
    m_ids = std::make_unique<RowKeyTable>(m_rows.size() + expectedExtra, &RawTaskRow::id);
    if (m_readParents)
        m_parents = std::make_unique<RowKeyTable>(m_rows.size() + expectedExtra, &RawTaskRow::parent);
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].indexed)
            noteMembers(std::int32_t(i));
    }
    m_head = m_rows.empty() ? -1 : 0;
    m_tail = std::int32_t(m_rows.size()) - 1;
    return true;
}

void RawTaskList::noteMembers(std::int32_t index)
{
    const RawTaskRow &row = m_rows[std::size_t(index)];
    if (row.id)
        m_ids->add(row.idHash, index);
    if (m_parents && row.parent && row.id)
        m_parents->add(*row.parent, index);
}

std::int32_t RawTaskList::firstWithID(std::string_view id) const
{
    std::int32_t found = -1;
    m_ids->forEach(id, m_rows, [&](std::int32_t index) {
        found = index;
        return false;
    });
    return found;
}

bool RawTaskList::isObjectRow(const RawTaskRow &row) const
{
    // Kept per thread: pool threads check rows side by side.
    thread_local simdjson::dom::parser parser;
    thread_local std::string copy;
    // The checker reads past the row's end: in place while the list goes on, else from a copy.
    const char *text = row.raw.data();
    if (std::size_t(m_inputEnd - (text + row.raw.size())) < simdjson::SIMDJSON_PADDING) {
        copy.assign(row.raw);
        copy.resize(row.raw.size() + simdjson::SIMDJSON_PADDING);
        text = copy.data();
    }
    simdjson::dom::element root;
    return !parser.parse(text, row.raw.size(), false).get(root) && root.is_object();
}

void RawTaskList::link(std::int32_t index, std::int32_t after)
{
    RawTaskRow &row = m_rows[std::size_t(index)];
    row.prev = after;
    row.next = after < 0 ? m_head : m_rows[std::size_t(after)].next;
    (after < 0 ? m_head : m_rows[std::size_t(after)].next) = index;
    (row.next < 0 ? m_tail : m_rows[std::size_t(row.next)].prev) = index;
}

void RawTaskList::unlink(std::int32_t index)
{
    RawTaskRow &row = m_rows[std::size_t(index)];
    row.live = false;
    (row.prev < 0 ? m_head : m_rows[std::size_t(row.prev)].next) = row.next;
    (row.next < 0 ? m_tail : m_rows[std::size_t(row.next)].prev) = row.prev;
    m_changed = true;
}

// The created row's text; a creation or change time the fields lack is the fold's time, left out
// here and noted in stampsAt.
void prepareCreatedRow(const Json &fields, const QString &id, PreparedOp &prepared)
{
    CreatedRow &row = prepared.row;
    row.id = str(id);
    row.text.push_back('{');
    const bool stampCreated = !stringMember(fields, "created_at");
    const bool stampUpdated = !stringMember(fields, "updated_at");
    forEachCreatedTaskMember(fields, id, [&](const char *key, const Json &value) {
        if (row.text.size() > 1)
            row.text.push_back(',');
        row.text.push_back('"');
        row.text.append(key);
        row.text.append("\":");
        const std::string_view name = key;
        if ((name == "created_at" && stampCreated) || (name == "updated_at" && stampUpdated))
            prepared.stampsAt.push_back(row.text.size());
        else
            appendJson(row.text, value);
        if (name == "parent_id" && value.is_string())
            row.parent = value.get<std::string>();
        else if (name == "list_id" && value.is_number_integer())
            row.listID = value.get<std::int64_t>();
    });
    row.text.push_back('}');
}

CreatedRow createdRow(const PreparedOp &prepared)
{
    CreatedRow row = prepared.row;
    if (prepared.stampsAt.empty())
        return row;
    const std::string stamp = '"' + nowStamp() + '"';
    row.text.clear();
    row.text.reserve(prepared.row.text.size() + prepared.stampsAt.size() * stamp.size());
    std::size_t from = 0;
    for (const std::size_t at : prepared.stampsAt) {
        row.text.append(prepared.row.text, from, at - from);
        row.text.append(stamp);
        from = at;
    }
    row.text.append(prepared.row.text, from);
    return row;
}

std::shared_ptr<const PreparedOp> prepareOp(const SyncOp &op)
{
    auto prepared = std::make_shared<PreparedOp>();
    if (const auto *create = op.as<SyncOp::TaskCreate>()) {
        prepared->fields = fieldsObject(create->fields);
        prepareCreatedRow(prepared->fields, create->id, *prepared);
    } else {
        prepared->fields = fieldsObject(op.as<SyncOp::TaskPatch>()->fields);
        for (auto &[name, value] : patchedMembers(prepared->fields, false)) {
            std::string text;
            appendJson(text, value);
            prepared->members.push_back({std::move(name), std::move(value), std::move(text)});
        }
    }
    return prepared;
}

// The prepared ops, by what they are made from: a patch by its fields, a create by its id and fields.
class PreparedOps {
public:
    static PreparedOps &shared()
    {
        static PreparedOps ops;
        return ops;
    }

    // Sets the prepared form of each op in [begin, end) met before; leaves the others empty.
    // Ops are looked up and kept a run at a time: a lock per op made the pool threads queue.
    void find(const std::vector<const SyncOp *> &ops, std::size_t begin, std::size_t end,
              std::vector<std::shared_ptr<const PreparedOp>> &out)
    {
        const std::lock_guard lock(m_mutex);
        for (std::size_t i = begin; i < end; ++i) {
            if (const auto *create = ops[i]->as<SyncOp::TaskCreate>())
                out[i] = m_creates.value({create->id, create->fields});
            else
                out[i] = m_patches.value(ops[i]->as<SyncOp::TaskPatch>()->fields);
        }
    }

    void forget()
    {
        const std::lock_guard lock(m_mutex);
        m_creates.clear();
        m_patches.clear();
    }

    void keep(const std::vector<const SyncOp *> &ops, const std::vector<std::size_t> &which,
              const std::vector<std::shared_ptr<const PreparedOp>> &prepared)
    {
        if (which.empty())
            return;
        const std::lock_guard lock(m_mutex);
        for (const std::size_t i : which) {
            // Bounded: a long session's ops are prepared again rather than kept for ever.
            if (m_creates.size() + m_patches.size() >= kMostKept) {
                m_creates.clear();
                m_patches.clear();
            }
            if (const auto *create = ops[i]->as<SyncOp::TaskCreate>())
                m_creates.insert({create->id, create->fields}, prepared[i]);
            else
                m_patches.insert(ops[i]->as<SyncOp::TaskPatch>()->fields, prepared[i]);
        }
    }

private:
    static constexpr qsizetype kMostKept = 8192;
    std::mutex m_mutex;
    QHash<std::pair<QString, QByteArray>, std::shared_ptr<const PreparedOp>> m_creates;
    QHash<QByteArray, std::shared_ptr<const PreparedOp>> m_patches;
};

bool RawTaskList::insert(CreatedRow created, const Placement &placement)
{
    if (firstWithID(created.id) >= 0)
        return false;
    std::int32_t after = -1;
    if (placement.where == Placement::Where::end)
        after = m_tail;
    else if (placement.where == Placement::Where::after)
        after = firstWithID(str(placement.afterID));
    RawTaskRow added;
    added.checked = true;
    added.object = true;
    added.indexed = true;
    added.id = own(std::move(created.id));
    added.idHash = RowKeyTable::hash(*added.id);
    if (created.parent)
        added.parent = own(*std::move(created.parent));
    added.listID = created.listID;
    added.raw = own(std::move(created.text));
    m_rows.push_back(std::move(added));
    const auto index = std::int32_t(m_rows.size() - 1);
    link(index, after);
    noteMembers(index);
    m_changed = true;
    return true;
}

bool RawTaskList::patch(const std::string &id, const std::vector<PatchMember> &members)
{
    const std::int32_t index = firstWithID(id);
    if (index < 0)
        return false;
    // Kept even when it writes nothing: a patched row that is no JSON object fails the fold.
    m_patches.push_back({index, &members});
    if (members.empty())
        return false;
    RawTaskRow &row = m_rows[std::size_t(index)];
    m_changed = true;
    for (const PatchMember &member : members) {
        // A patch that renames the row would need every index rebuilt; the tree handles that rare case.
        if (member.key == "id" && !(member.value.is_string() && member.value.get_ref<const std::string &>() == id))
            throw NeedsWholeList{};
        if (member.key == "parent_id") {
            const auto parent = member.value.is_string() ? std::optional(member.value.get<std::string>()) : std::nullopt;
            if (parent != (row.parent ? std::optional<std::string>(std::string(*row.parent)) : std::nullopt)) {
                row.parent = parent ? std::optional(own(*parent)) : std::nullopt;
                if (m_parents && row.parent)
                    m_parents->add(*row.parent, index);
            }
        } else if (member.key == "list_id") {
            row.listID = member.value.is_number_integer() ? std::optional(member.value.get<std::int64_t>()) : std::nullopt;
        }
    }
    return true;
}

bool RawTaskList::remove(const std::string &id, bool cascade)
{
    std::vector<std::string_view> ids{id};
    std::unordered_set<std::string_view> seen{id};
    for (std::size_t i = 0; cascade && i < ids.size(); ++i) {
        m_parents->forEach(ids[i], m_rows, [&](std::int32_t child) {
            const std::string_view childID = *m_rows[std::size_t(child)].id;
            if (seen.insert(childID).second)
                ids.push_back(childID);
            return true;
        });
    }
    bool removed = false;
    for (std::string_view each : ids) {
        std::vector<std::int32_t> rows;
        m_ids->forEach(each, m_rows, [&](std::int32_t index) {
            rows.push_back(index);
            return true;
        });
        for (std::int32_t index : rows)
            unlink(index);
        removed = removed || !rows.empty();
    }
    return removed;
}

bool RawTaskList::removeInList(std::int64_t listID)
{
    bool removed = false;
    for (std::int32_t i = m_head; i >= 0;) {
        const std::int32_t next = m_rows[std::size_t(i)].next;
        if (m_rows[std::size_t(i)].listID == listID) {
            unlink(i);
            removed = true;
        }
        i = next;
    }
    return removed;
}

void RawTaskList::writePatches()
{
    std::stable_sort(m_patches.begin(), m_patches.end(),
                     [](const KeptPatch &a, const KeptPatch &b) { return a.row < b.row; });
    std::vector<std::size_t> groups;   // where each patched row's patches start
    for (std::size_t i = 0; i < m_patches.size(); ++i) {
        if (i == 0 || m_patches[i].row != m_patches[i - 1].row)
            groups.push_back(i);
    }
    std::vector<std::optional<std::string>> texts(groups.size());
    forEachChunk(groups.size(), 16, [&](std::size_t begin, std::size_t end) {
        for (std::size_t g = begin; g < end; ++g) {
            const std::size_t first = groups[g];
            const std::size_t last = g + 1 < groups.size() ? groups[g + 1] : m_patches.size();
            const RawTaskRow &row = m_rows[std::size_t(m_patches[first].row)];
            if (!(row.checked ? row.object : isObjectRow(row)))
                throw NeedsWholeList{};
            for (std::size_t p = first; p < last; ++p) {
                if (!m_patches[p].members->empty())
                    texts[g] = patchedRowText(texts[g] ? std::string_view(*texts[g]) : row.raw, *m_patches[p].members);
            }
        }
    });
    for (std::size_t g = 0; g < groups.size(); ++g) {
        if (texts[g])
            m_rows[std::size_t(m_patches[groups[g]].row)].raw = own(*std::move(texts[g]));
    }
    m_patches.clear();
}

QByteArray RawTaskList::write() const
{
    // The list as pieces of text, each copied to its place side by side: rows that follow each
    // other in the list with a bare comma between them make one piece (a row's text kept here
    // ends at its string's terminator, never a comma), cut to a bounded size.
    constexpr std::size_t kPieceBytes = 64 * 1024;
    struct Piece {
        const char *from;
        std::size_t size, at;
        bool comma;   // one goes before it
    };
    std::vector<Piece> pieces;
    std::size_t at = 1;
    for (std::int32_t i = m_head; i >= 0;) {
        const char *runBegin = m_rows[std::size_t(i)].raw.data();
        const char *runEnd = runBegin + m_rows[std::size_t(i)].raw.size();
        i = m_rows[std::size_t(i)].next;
        while (i >= 0 && *runEnd == ',' && m_rows[std::size_t(i)].raw.data() == runEnd + 1) {
            runEnd = m_rows[std::size_t(i)].raw.data() + m_rows[std::size_t(i)].raw.size();
            i = m_rows[std::size_t(i)].next;
        }
        bool comma = at > 1;
        at += comma ? 1 : 0;
        const auto length = std::size_t(runEnd - runBegin);
        for (std::size_t offset = 0; offset == 0 || offset < length; offset += kPieceBytes) {
            const std::size_t size = std::min(kPieceBytes, length - offset);
            pieces.push_back({runBegin + offset, size, at, comma});
            comma = false;
            at += size;
        }
    }
    QByteArray out(qsizetype(at + 1), Qt::Uninitialized);
    char *to = out.data();
    to[0] = '[';
    to[at] = ']';
    forEachChunk(pieces.size(), 32, [&](std::size_t begin, std::size_t end) {
        for (std::size_t p = begin; p < end; ++p) {
            if (pieces[p].comma)
                to[pieces[p].at - 1] = ',';
            std::memcpy(to + pieces[p].at, pieces[p].from, pieces[p].size);
        }
    });
    return out;
}

} // namespace

void forgetPreparedOps()
{
    PreparedOps::shared().forget();
}

std::optional<QByteArray> foldTaskRows(const QByteArray &json, const QString &key,
                                       const std::vector<const std::vector<SyncOp> *> &ops)
{
    // The today list is rebuilt whole after the fold, and these two ops look at every row.
    if (key == QLatin1String("today"))
        return std::nullopt;
    bool readParents = false, readLists = false;
    std::size_t creates = 0;
    std::vector<const SyncOp *> named;   // the ops with fields: creates and patches
    for (const auto *list : ops) {
        for (const SyncOp &op : *list) {
            if (op.is<SyncOp::TaskTagChange>() || op.is<SyncOp::TaskReorder>())
                return std::nullopt;
            readParents = readParents || op.is<SyncOp::TaskDelete>();
            readLists = readLists || op.is<SyncOp::TaskListDelete>();
            creates += op.is<SyncOp::TaskCreate>() ? 1 : 0;
            if (op.is<SyncOp::TaskCreate>() || op.is<SyncOp::TaskPatch>())
                named.push_back(&op);
        }
    }
    try {
        RawTaskList rows(readParents, readLists);
        // The stretches of a long list are read, and the fields of every op parsed, side by side.
        constexpr std::size_t kOpsPerTask = 64;
        const std::size_t stretches = rows.planStretches(json);
        std::vector<std::shared_ptr<const PreparedOp>> prepared(named.size());
        std::vector<std::string> ids(named.size());
        std::vector<char> leaves(named.size());   // a patch that moves the task out of this list
        std::vector<std::optional<CreatedRow>> created(named.size());   // set for the rows the list shows
        std::vector<Placement> placements(named.size());
        forEachChunk(stretches + (named.size() + kOpsPerTask - 1) / kOpsPerTask, 1, [&](std::size_t begin, std::size_t end) {
            for (std::size_t task = begin; task < end; ++task) {
                if (task < stretches) {
                    rows.readStretchAt(json, task);
                    continue;
                }
                const std::size_t first = (task - stretches) * kOpsPerTask;
                const std::size_t last = std::min(named.size(), first + kOpsPerTask);
                PreparedOps::shared().find(named, first, last, prepared);
                std::vector<std::size_t> made;
                for (std::size_t i = first; i < last; ++i) {
                    if (!prepared[i]) {
                        prepared[i] = prepareOp(*named[i]);
                        made.push_back(i);
                    }
                    const Json &fields = prepared[i]->fields;
                    if (named[i]->is<SyncOp::TaskCreate>()) {
                        if (createdTaskBelongs(fields, key)) {
                            created[i] = createdRow(*prepared[i]);
                            placements[i] = createdTaskPlacement(fields);
                        }
                        continue;
                    }
                    ids[i] = str(named[i]->as<SyncOp::TaskPatch>()->id);
                    leaves[i] = patchedTaskLeavesList(fields, key) ? 1 : 0;
                }
                PreparedOps::shared().keep(named, made, prepared);
            }
        });
        WantedIDs wanted;
        std::deque<std::string> afterIDs;
        for (std::size_t i = 0; i < named.size(); ++i) {
            if (named[i]->is<SyncOp::TaskPatch>())
                wanted.add(ids[i], WantedIDs::patched);
            if (created[i]) {
                wanted.add(created[i]->id, WantedIDs::lookedUp);
                if (placements[i].where == Placement::Where::after)
                    wanted.add(afterIDs.emplace_back(str(placements[i].afterID)), WantedIDs::lookedUp);
            }
        }
        wanted.seal();
        if (!rows.index(json, creates, wanted))
            return std::nullopt;
        std::size_t next = 0;
        for (const auto *list : ops) {
            for (const SyncOp &op : *list) {
                // Only these change a task list (see foldTasks); every other kind leaves it as it is.
                if (op.is<SyncOp::TaskCreate>()) {
                    if (created[next])
                        rows.insert(*std::move(created[next]), placements[next]);
                    ++next;
                } else if (op.is<SyncOp::TaskPatch>()) {
                    rows.patch(ids[next], prepared[next]->members);
                    if (leaves[next])
                        rows.remove(ids[next], false);
                    ++next;
                } else if (const auto *c = op.as<SyncOp::TaskDelete>()) {
                    rows.remove(str(c->id), true);
                } else if (const auto *c = op.as<SyncOp::TaskListDelete>()) {
                    rows.removeInList(c->id);
                }
            }
        }
        rows.writePatches();
        return rows.changed() ? rows.write() : json;
    } catch (const NeedsWholeList &) {
        return std::nullopt;
    } catch (const nlohmann::json::exception &) {
        // A row that cannot be written: the parsed fold decides what becomes of the list.
        return std::nullopt;
    }
}

} // namespace ostrel::OpFold
