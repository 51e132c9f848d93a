// Pending ops over a long cached task list without parsing the rows they do not name: the rows
// are found by id in the raw bytes, the named ones are parsed, changed, and written back in place
// of their bytes; every other row is copied as it came.

#include "OstrelKit/Sync/OpFold.h"
#include "OstrelKit/Base/ParallelChunks.h"
#include "OstrelKit/Sync/OpFoldMembers.h"

#include <simdjson.h>

#include <cstring>
#include <deque>
#include <functional>
#include <unordered_set>

namespace ostrel::OpFold {

namespace {

struct RawTaskRow {
    std::string_view raw;        // the row's bytes, used while the row is unchanged
    std::int32_t parsed = -1;    // its parsed form among RawTaskList's parsed rows, once an op looked into it
    bool edited = false;
    bool live = true;
    bool unparsable = false;     // parsed ahead and found no JSON object
    std::optional<std::string_view> id, parent;  // string members only, as the fold matches them
    std::optional<std::int64_t> listID;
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

    void add(std::string_view key, std::int32_t row)
    {
        m_added.emplace_back(key, row);
        if (m_added.size() * 2 > m_slots.size()) {
            // Placed again in the order they were added, so equal keys keep their order.
            m_slots.assign(m_slots.size() * 2, -1);
            for (const auto &[addedKey, addedRow] : m_added)
                place(addedKey, addedRow);
        } else {
            place(key, row);
        }
    }

    // fn(row index) for each live row whose key is `key`, in the order they were added, until fn
    // answers false.
    template <typename Fn> void forEach(std::string_view key, const std::vector<RawTaskRow> &rows, Fn &&fn) const
    {
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t i = std::hash<std::string_view>{}(key) & mask; m_slots[i] >= 0; i = (i + 1) & mask) {
            const RawTaskRow &row = rows[std::size_t(m_slots[i])];
            if (row.live && row.*m_keyOf == key && !fn(m_slots[i]))
                return;
        }
    }

private:
    void place(std::string_view key, std::int32_t row)
    {
        const std::size_t mask = m_slots.size() - 1;
        std::size_t i = std::hash<std::string_view>{}(key) & mask;
        while (m_slots[i] >= 0)
            i = (i + 1) & mask;
        m_slots[i] = row;
    }

    KeyOf m_keyOf;
    std::vector<std::int32_t> m_slots;
    std::vector<std::pair<std::string_view, std::int32_t>> m_added;
};

// Gives up the row fold: the caller folds the parsed list instead.
struct NeedsWholeList {};

class RawTaskList {
public:
    RawTaskList(bool readParents, bool readLists) : m_readParents(readParents), m_readLists(readLists) {}

    // False when the bytes are not an array of objects this fold can index.
    bool index(const QByteArray &json, std::size_t expectedExtra);

    bool changed() const { return m_changed; }
    QByteArray write() const;

    bool insert(Json row, const Placement &placement);
    bool patch(const std::string &id, const Json &fields);
    // Removes the rows with that id; with cascade also their subtasks, as the parsed fold does.
    bool remove(const std::string &id, bool cascade);
    bool removeInList(std::int64_t listID);

private:
    std::int32_t firstWithID(std::string_view id) const;
    Json &parsedRow(std::int32_t index);
public:
    // Parses the rows with these ids ahead, on pool threads too; a row that does not parse fails
    // the fold only if an op comes to it.
    void parseAhead(const std::vector<std::string> &ids);
private:
    void noteMembers(std::int32_t index);
    void link(std::int32_t index, std::int32_t after);
    void unlink(std::int32_t index);
    std::string_view own(const std::string &text) { return m_owned.emplace_back(text); }

    bool m_readParents, m_readLists;
    std::vector<RawTaskRow> m_rows;
    std::deque<Json> m_parsed;
    std::unique_ptr<RowKeyTable> m_ids, m_parents;
    std::deque<std::string> m_owned;
    std::int32_t m_head = -1, m_tail = -1;
    bool m_changed = false;
};

std::optional<std::string_view> stringValue(simdjson::ondemand::value value)
{
    simdjson::ondemand::json_type type;
    if (value.type().get(type))
        throw NeedsWholeList{};
    if (type != simdjson::ondemand::json_type::string)
        return std::nullopt;
    std::string_view text;
    if (value.get_string().get(text))
        throw NeedsWholeList{};
    return text;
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

bool RawTaskList::index(const QByteArray &json, std::size_t expectedExtra)
{
    // Kept per thread: their buffers are costly to set up for a long list.
    thread_local simdjson::ondemand::parser parser;
    thread_local std::string padded;
    const std::size_t size = std::size_t(json.size());
    padded.resize(size + simdjson::SIMDJSON_PADDING);
    std::memcpy(padded.data(), json.constData(), size);
    const char *base = padded.data();

    simdjson::ondemand::document document;
    simdjson::ondemand::array array;
    if (parser.iterate(base, size, padded.size()).get(document) || document.get_array().get(array))
        return false;
    // Room for rows of about 200 bytes and more, so that indexing a long list never moves them.
    m_rows.reserve(size / 200 + expectedExtra + 16);
    std::vector<std::size_t> starts;
    starts.reserve(m_rows.capacity());
    for (auto item : array) {
        simdjson::ondemand::value value;
        simdjson::ondemand::object object;
        if (item.get(value))
            return false;
        starts.push_back(std::size_t(value.raw_json_token().data() - base));
        if (value.get_object().get(object))
            return false;
        RawTaskRow row;
        row.id = member(object, "id", stringValue);
        if (m_readParents)
            row.parent = member(object, "parent_id", stringValue);
        if (m_readLists)
            row.listID = member(object, "list_id", integerValue);
        m_rows.push_back(row);
    }
    // Anything after the array (a second value) makes the whole text no JSON list.
    if (!document.current_location().error())
        return false;
    // Each row ends at the last '}' before the separator that follows it.
    std::size_t close = size;
    while (close > 0 && base[close - 1] != ']')
        --close;
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        std::size_t end = i + 1 < starts.size() ? starts[i + 1] : close - 1;
        while (end > starts[i] && base[end - 1] != '}')
            --end;
        m_rows[i].raw = std::string_view(json.constData() + starts[i], end - starts[i]);
    }
    m_ids = std::make_unique<RowKeyTable>(m_rows.size() + expectedExtra, &RawTaskRow::id);
    if (m_readParents)
        m_parents = std::make_unique<RowKeyTable>(m_rows.size() + expectedExtra, &RawTaskRow::parent);
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        m_rows[i].prev = std::int32_t(i) - 1;
        m_rows[i].next = i + 1 < m_rows.size() ? std::int32_t(i + 1) : -1;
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
        m_ids->add(*row.id, index);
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

Json &RawTaskList::parsedRow(std::int32_t index)
{
    RawTaskRow &row = m_rows[std::size_t(index)];
    if (row.unparsable)
        throw NeedsWholeList{};
    if (row.parsed < 0) {
        Json parsed = Json::parse(row.raw.begin(), row.raw.end(), nullptr, false);
        if (parsed.is_discarded() || !parsed.is_object())
            throw NeedsWholeList{};
        m_parsed.push_back(std::move(parsed));
        row.parsed = std::int32_t(m_parsed.size() - 1);
    }
    return m_parsed[std::size_t(row.parsed)];
}

void RawTaskList::parseAhead(const std::vector<std::string> &ids)
{
    std::vector<std::int32_t> wanted;
    std::vector<bool> seen(m_rows.size());
    for (const std::string &id : ids) {
        m_ids->forEach(id, m_rows, [&](std::int32_t index) {
            if (!seen[std::size_t(index)] && m_rows[std::size_t(index)].parsed < 0) {
                seen[std::size_t(index)] = true;
                wanted.push_back(index);
            }
            return true;
        });
    }
    std::vector<Json> parsed(wanted.size());
    forEachChunk(wanted.size(), 32, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            const std::string_view raw = m_rows[std::size_t(wanted[i])].raw;
            parsed[i] = Json::parse(raw.begin(), raw.end(), nullptr, false);
        }
    });
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        RawTaskRow &row = m_rows[std::size_t(wanted[i])];
        if (parsed[i].is_discarded() || !parsed[i].is_object()) {
            row.unparsable = true;
            continue;
        }
        m_parsed.push_back(std::move(parsed[i]));
        row.parsed = std::int32_t(m_parsed.size() - 1);
    }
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

bool RawTaskList::insert(Json row, const Placement &placement)
{
    const auto id = stringMember(row, "id");
    if (!id)
        throw NeedsWholeList{};
    if (firstWithID(*id) >= 0)
        return false;
    std::int32_t after = -1;
    if (placement.where == Placement::Where::end)
        after = m_tail;
    else if (placement.where == Placement::Where::after)
        after = firstWithID(str(placement.afterID));
    RawTaskRow added;
    added.edited = true;
    added.id = own(*id);
    if (const auto parent = stringMember(row, "parent_id"))
        added.parent = own(*parent);
    if (const auto list = row.find("list_id"); list != row.end() && list->is_number_integer())
        added.listID = list->get<std::int64_t>();
    m_parsed.push_back(std::move(row));
    added.parsed = std::int32_t(m_parsed.size() - 1);
    m_rows.push_back(std::move(added));
    const auto index = std::int32_t(m_rows.size() - 1);
    link(index, after);
    noteMembers(index);
    m_changed = true;
    return true;
}

bool RawTaskList::patch(const std::string &id, const Json &fields)
{
    const std::int32_t index = firstWithID(id);
    if (index < 0)
        return false;
    Json &object = parsedRow(index);
    if (!patchRow(object, fields, false))
        return false;
    RawTaskRow &row = m_rows[std::size_t(index)];
    row.edited = true;
    m_changed = true;
    // A patch that renames the row would need every index rebuilt; the tree handles that rare case.
    if (stringMember(object, "id") != std::optional<std::string>(id))
        throw NeedsWholeList{};
    const auto parent = stringMember(object, "parent_id");
    if (parent != (row.parent ? std::optional<std::string>(std::string(*row.parent)) : std::nullopt)) {
        row.parent = parent ? std::optional(own(*parent)) : std::nullopt;
        if (m_parents && row.parent)
            m_parents->add(*row.parent, index);
    }
    const auto list = object.find("list_id");
    row.listID = list != object.end() && list->is_number_integer() ? std::optional(list->get<std::int64_t>()) : std::nullopt;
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

QByteArray RawTaskList::write() const
{
    // The edited rows first (on idle pool threads too, as the list decode does), so that the
    // list is written into one buffer of the right size.
    std::vector<std::int32_t> edited;
    std::size_t size = 2;
    for (std::int32_t i = m_head; i >= 0; i = m_rows[std::size_t(i)].next) {
        const RawTaskRow &row = m_rows[std::size_t(i)];
        if (row.edited)
            edited.push_back(row.parsed);
        else
            size += row.raw.size() + 1;
    }
    std::vector<std::string> dumped(m_parsed.size());
    forEachChunk(edited.size(), 64, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i)
            dumped[std::size_t(edited[i])] = m_parsed[std::size_t(edited[i])].dump();
    });
    for (std::int32_t index : edited)
        size += dumped[std::size_t(index)].size() + 1;
    QByteArray out;
    out.reserve(qsizetype(size));
    out.append('[');
    for (std::int32_t i = m_head; i >= 0; i = m_rows[std::size_t(i)].next) {
        const RawTaskRow &row = m_rows[std::size_t(i)];
        if (out.size() > 1)
            out.append(',');
        if (row.edited) {
            const std::string &text = dumped[std::size_t(row.parsed)];
            out.append(text.data(), qsizetype(text.size()));
        } else {
            out.append(row.raw.data(), qsizetype(row.raw.size()));
        }
    }
    out.append(']');
    return out;
}

} // namespace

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
        if (!rows.index(json, creates))
            return std::nullopt;
        // The fields of every op, and the rows the patches name, are parsed ahead in parallel.
        std::vector<Json> fields(named.size());
        forEachChunk(named.size(), 64, [&](std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i) {
                const auto *create = named[i]->as<SyncOp::TaskCreate>();
                fields[i] = fieldsObject(create ? create->fields : named[i]->as<SyncOp::TaskPatch>()->fields);
            }
        });
        std::vector<std::string> patched;
        for (const SyncOp *op : named) {
            if (const auto *c = op->as<SyncOp::TaskPatch>())
                patched.push_back(str(c->id));
        }
        rows.parseAhead(patched);
        std::size_t next = 0;
        for (const auto *list : ops) {
            for (const SyncOp &op : *list) {
                // Only these change a task list (see foldTasks); every other kind leaves it as it is.
                if (const auto *c = op.as<SyncOp::TaskCreate>()) {
                    const Json &f = fields[next++];
                    if (createdTaskBelongs(f, key))
                        rows.insert(applyTaskFields(f, c->id), createdTaskPlacement(f));
                } else if (const auto *c = op.as<SyncOp::TaskPatch>()) {
                    const Json &f = fields[next++];
                    const std::string id = str(c->id);
                    rows.patch(id, f);
                    if (patchedTaskLeavesList(f, key))
                        rows.remove(id, false);
                } else if (const auto *c = op.as<SyncOp::TaskDelete>()) {
                    rows.remove(str(c->id), true);
                } else if (const auto *c = op.as<SyncOp::TaskListDelete>()) {
                    rows.removeInList(c->id);
                }
            }
        }
        return rows.changed() ? rows.write() : json;
    } catch (const NeedsWholeList &) {
        return std::nullopt;
    } catch (const nlohmann::json::exception &) {
        // A row that cannot be written: the parsed fold decides what becomes of the list.
        return std::nullopt;
    }
}

} // namespace ostrel::OpFold
