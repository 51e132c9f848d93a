/*
 * Turns ops into their stored JSON and back. An op is an object with its case name as key and the
 * payload object as value, and a list is an array of these. Writing goes through the text that
 * each op builds once and keeps, so the list encoders mostly join finished strings. Reading finds
 * the case key, then hands the payload to a decoder that checks each member's type and throws
 * StoredOpError on a mismatch. The writer and the decoder name the same keys separately, so a key
 * changed on one side must change on the other.
 */
#include "OstrelKit/Sync/SyncOpStorage.h"

#include <charconv>

namespace ostrel::SyncOpStorage {

namespace {

// --- writing: a small hand-made writer, since the whole outbox is written on every change ---

void appendEscaped(std::string &out, const char *data, std::size_t size)
{
    static constexpr char kHex[] = "0123456789abcdef";
    out.push_back('"');
    // Start of the stretch not yet copied. Plain characters are only counted, then copied in one
    // append when a character needing an escape turns up.
    std::size_t start = 0;
    for (std::size_t i = 0; i < size; ++i) {
        // Unsigned, so that UTF-8 bytes from 0x80 up don't become negative where char is signed
        // and get taken for control characters. They are copied as they are.
        const auto c = static_cast<unsigned char>(data[i]);
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        // For a"b the quote at index 1 first flushes a, then moves start to 2; the escaped quote
        // follows, and b is copied after the loop.
        out.append(data + start, i - start);
        start = i + 1;
        switch (c) {
        case '"': out.append("\\\""); break;
        case '\\': out.append("\\\\"); break;
        case '\n': out.append("\\n"); break;
        case '\r': out.append("\\r"); break;
        case '\t': out.append("\\t"); break;
        default:
            out.append("\\u00");
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0xF]);
        }
    }
    // Copies what follows the last escape, or the whole text if nothing was escaped.
    out.append(data + start, size - start);
    out.push_back('"');
}

// Writes one JSON object, opening it on construction and closing it on destruction. Nested writers
// append to the same string, so an inner one must be gone before the outer writes its next member,
// and the text is complete only once the outermost is gone.
class ObjectWriter {
public:
    explicit ObjectWriter(std::string &out) : m_out(out) { m_out.push_back('{'); }
    ~ObjectWriter() { m_out.push_back('}'); }

    // Writes the comma if needed, the name and the colon, then returns the output string. The
    // caller must append exactly one value to it before the next member.
    std::string &key(std::string_view name)
    {
        if (!m_first)
            m_out.push_back(',');
        m_first = false;
        appendEscaped(m_out, name.data(), name.size());
        m_out.push_back(':');
        return m_out;
    }
    void text(std::string_view name, const QString &value)
    {
        const QByteArray utf8 = value.toUtf8();
        appendEscaped(key(name), utf8.constData(), std::size_t(utf8.size()));
    }
    void optionalText(std::string_view name, const std::optional<QString> &value)
    {
        // Without a value the key is left out altogether; no null is written.
        if (value)
            text(name, *value);
    }
    void boolean(std::string_view name, bool value) { key(name).append(value ? "true" : "false"); }
    void integer(std::string_view name, std::int64_t value)
    {
        // The longest value, -9223372036854775808, takes 20 characters, so the conversion always
        // fits and its error code needs no check.
        char buffer[24];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
        key(name).append(buffer, result.ptr);
    }
    // Base64 brings the bytes back exactly, whatever they hold, and its alphabet needs no
    // escaping, so they are appended directly. The two bytes {} are stored as "e30=".
    void fields(std::string_view name, const QByteArray &bytes)
    {
        const QByteArray base64 = bytes.toBase64();
        key(name).push_back('"');
        m_out.append(base64.constData(), std::size_t(base64.size()));
        m_out.push_back('"');
    }
    // An empty list is still written, as [], because the reader requires the key.
    void texts(std::string_view name, const QStringList &values)
    {
        std::string &out = key(name);
        out.push_back('[');
        for (qsizetype i = 0; i < values.size(); ++i) {
            if (i)
                out.push_back(',');
            const QByteArray utf8 = values[i].toUtf8();
            appendEscaped(out, utf8.constData(), std::size_t(utf8.size()));
        }
        out.push_back(']');
    }

private:
    // Only a reference, so the string must outlive the writer.
    std::string &m_out;
    bool m_first = true;
};

void appendImportMutation(std::string &out, const SyncOp::ImportMutation &m)
{
    ObjectWriter w(out);
    w.text("scope", m.scope);
    w.text("batchID", m.batchID);
    // This is the output string itself, not a separate buffer. The writer places commas between
    // members only, so the loop has to place those between the array elements.
    std::string &list = w.key("assets");
    list.push_back('[');
    for (std::size_t i = 0; i < m.assets.size(); ++i) {
        if (i)
            list.push_back(',');
        appendAsset(list, m.assets[i]);
    }
    list.push_back(']');
    w.text("operationID", m.operationID);
    w.fields("fields", m.fields);
    w.optionalText("assetBatchID", m.assetBatchID);
}

// Writes the payload object without the case name, which storedForm puts around it. The branches
// are chosen at compile time by case type, and their order matters: the special shapes come before
// the two general ones at the end.
void appendPayload(std::string &out, const SyncOp::Payload &payload)
{
    ObjectWriter w(out);
    std::visit(
        [&](const auto &c) {
            using C = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<C, SyncOp::InvitationEmail>) {
                w.text("scope", c.scope);
                w.text("code", c.code);
                w.text("email", c.email);
                w.text("requestID", c.requestID);
            } else if constexpr (std::is_same_v<C, SyncOp::ContentImport>) {
                // Cases that wrap a mutation keep it one level down, giving {"_0":{...}}.
                appendImportMutation(w.key("_0"), c.mutation);
            } else if constexpr (std::is_same_v<C, SyncOp::CalendarEvent>) {
                // This writer ends with the branch, so the inner object is closed before w closes
                // the outer one.
                ObjectWriter m(w.key("_0"));
                m.text("scope", c.mutation.scope);
                m.text("operationID", c.mutation.operationID);
                m.fields("fields", c.mutation.fields);
                m.boolean("cancelCreate", c.mutation.cancelCreate);
            } else if constexpr (std::is_same_v<C, SyncOp::WorkSession>) {
                ObjectWriter m(w.key("_0"));
                m.text("scope", c.mutation.scope);
                m.text("id", c.mutation.id);
                m.text("taskID", c.mutation.taskID);
                m.text("operationID", c.mutation.operationID);
                // Tests whether a version is present, not its value: version 0 is written as 0,
                // and only a missing one is left out.
                if (c.mutation.baseVersion)
                    m.integer("baseVersion", *c.mutation.baseVersion);
                m.fields("fields", c.mutation.fields);
            } else if constexpr (std::is_same_v<C, SyncOp::NoteCategoryCreate>) {
                w.text("id", c.id);
                w.text("name", c.name);
            } else if constexpr (std::is_same_v<C, SyncOp::NoteCategorize>) {
                w.text("noteID", c.noteID);
                w.text("categoryID", c.categoryID);
                w.text("key", c.key);
                w.boolean("included", c.included);
            } else if constexpr (std::is_same_v<C, SyncOp::PreparationCreate>) {
                w.text("id", c.id);
                w.text("occurrenceID", c.occurrenceID);
                w.text("initialBody", c.initialBody);
            } else if constexpr (std::is_same_v<C, SyncOp::NoteArchive>) {
                w.text("id", c.id);
                w.boolean("archived", c.archived);
            } else if constexpr (std::is_same_v<C, SyncOp::NoteDelete>) {
                w.text("id", c.id);
                w.boolean("permanent", c.permanent);
            } else if constexpr (std::is_same_v<C, SyncOp::TaskTagChange>) {
                w.text("from", c.from);
                w.optionalText("to", c.to);
            } else if constexpr (std::is_same_v<C, SyncOp::TaskReorder>) {
                w.texts("ids", c.ids);
                w.boolean("today", c.today);
            } else if constexpr (std::is_same_v<C, SyncOp::NotePromote>) {
                w.text("noteID", c.noteID);
                w.texts("titles", c.titles);
                if (c.listID)
                    w.integer("listID", *c.listID);
            } else if constexpr (std::is_same_v<C, SyncOp::TaskListCreate>) {
                w.integer("tempID", c.tempID);
                w.text("clientKey", c.clientKey);
                w.text("name", c.name);
                w.text("icon", c.icon);
                w.optionalText("color", c.color);
            } else if constexpr (std::is_same_v<C, SyncOp::TaskListPatch>) {
                // Has to come before the general branch for id and fields, since a list's id is an
                // integer and that branch writes text.
                w.integer("id", c.id);
                w.fields("fields", c.fields);
            } else if constexpr (std::is_same_v<C, SyncOp::TaskListDelete>) {
                w.integer("id", c.id);
            } else if constexpr (requires { c.fields; }) {
                // Takes every remaining case that has a fields member and writes id and fields
                // only. A case given a further member needs a branch of its own above, or that
                // member is not stored.
                w.text("id", c.id);
                w.fields("fields", c.fields);
            } else {
                // What is left has only a text id: NoteCreate, NoteRestore, TaskDelete and
                // VocabTermDelete.
                w.text("id", c.id);
            }
        },
        payload);
}

// --- reading: strict per member, one refused entry never stops the others ---

JsonNode required(const JsonNode &object, std::string_view name)
{
    // A missing key and an explicit null are both refused; they are told apart only in the error
    // text.
    const JsonNode node = object[name];
    if (!node.isPresent())
        throw StoredOpError("key not found: " + std::string(name));
    if (node.isNull())
        throw StoredOpError("value not found: " + std::string(name));
    return node;
}

// Nothing is converted: a number where text belongs is a type mismatch.
QString requiredText(const JsonNode &object, std::string_view name)
{
    const JsonNode node = required(object, name);
    if (!node.isString())
        throw StoredOpError("type mismatch: " + std::string(name));
    return node.string();
}

std::optional<QString> optionalText(const JsonNode &object, std::string_view name)
{
    // The writer leaves the key out when there is no value, so a missing member must answer isNull
    // here; otherwise it would be refused as a type mismatch.
    const JsonNode node = object[name];
    if (node.isNull())
        return std::nullopt;
    if (!node.isString())
        throw StoredOpError("type mismatch: " + std::string(name));
    return node.string();
}

bool requiredBool(const JsonNode &object, std::string_view name)
{
    const JsonNode node = required(object, name);
    // Accepts only JSON true or false; 0, 1 and "true" are refused.
    if (node.element().type() != simdjson::dom::element_type::BOOL)
        throw StoredOpError("type mismatch: " + std::string(name));
    return node.boolean();
}

std::int64_t integerOf(const JsonNode &node, std::string_view name)
{
    // simdjson uses UINT64 only for whole numbers above the signed range, so 9223372036854775808
    // is reported as corrupted data, not as a wrong type. DOUBLE is let through because a number
    // such as 3.0 has that type; the call below decides on it.
    const auto type = node.element().type();
    if (type != simdjson::dom::element_type::INT64 && type != simdjson::dom::element_type::UINT64
        && type != simdjson::dom::element_type::DOUBLE)
        throw StoredOpError("type mismatch: " + std::string(name));
    if (type == simdjson::dom::element_type::UINT64)
        throw StoredOpError("data corrupted: " + std::string(name));
    return node.integer();   // refuses fractions (JsonError)
}

std::int64_t requiredInteger(const JsonNode &object, std::string_view name)
{
    return integerOf(required(object, name), name);
}

std::optional<std::int64_t> optionalInteger(const JsonNode &object, std::string_view name)
{
    const JsonNode node = object[name];
    if (node.isNull())
        return std::nullopt;
    return integerOf(node, name);
}

QByteArray requiredFields(const JsonNode &object, std::string_view name)
{
    const QString text = requiredText(object, name);
    // With this flag a character outside the Base64 alphabet is an error; without it Qt would skip
    // the character and return other bytes. The length test also refuses cut-off padding: "e30="
    // has 4 characters and passes, "e30" has 3 and does not.
    auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || text.size() % 4 != 0)
        throw StoredOpError("data corrupted: " + std::string(name) + " is not Base64");
    return *decoded;
}

QStringList requiredTexts(const JsonNode &object, std::string_view name)
{
    const JsonNode node = required(object, name);
    if (!node.isArray())
        throw StoredOpError("type mismatch: " + std::string(name));
    QStringList out;
    // One element that is not a string refuses the whole list, so a reorder or promotion is never
    // read back with entries missing.
    node.forEach([&](const JsonNode &element) {
        if (!element.isString())
            throw StoredOpError("type mismatch: " + std::string(name));
        out.append(element.string());
    });
    return out;
}

JsonNode requiredObject(const JsonNode &object, std::string_view name)
{
    const JsonNode node = required(object, name);
    if (!node.isObject())
        throw StoredOpError("type mismatch: " + std::string(name));
    return node;
}

SyncOp::ImportMutation decodeImportMutation(const JsonNode &m)
{
    // Filled member by member in a local, so a throw on the way leaves no half-read mutation
    // behind.
    SyncOp::ImportMutation out;
    out.scope = requiredText(m, "scope");
    out.batchID = requiredText(m, "batchID");
    const JsonNode assets = required(m, "assets");
    if (!assets.isArray())
        throw StoredOpError("type mismatch: assets");
    // Assets keep their stored order, and one bad asset refuses the whole import.
    assets.forEach([&](const JsonNode &asset) { out.assets.push_back(decodeAsset(asset)); });
    out.operationID = requiredText(m, "operationID");
    out.fields = requiredFields(m, "fields");
    out.assetBatchID = optionalText(m, "assetBatchID");
    return out;
}

// The reading side of appendPayload. Values are passed by position, so they must follow the order
// in which each struct declares its members; two swapped texts would still compile. Braces also
// fix the order of evaluation, so the error names the first bad member in that order.
SyncOp decodePayload(SyncOp::Kind kind, const JsonNode &p)
{
    using K = SyncOp::Kind;
    switch (kind) {
    case K::invitationEmail:
        return SyncOp::InvitationEmail{requiredText(p, "scope"), requiredText(p, "code"), requiredText(p, "email"),
                                       requiredText(p, "requestID")};
    case K::contentImport:
        return SyncOp::ContentImport{decodeImportMutation(requiredObject(p, "_0"))};
    case K::calendarEvent: {
        const JsonNode m = requiredObject(p, "_0");
        // A null leaves this false, while any other value must be a real boolean.
        bool cancelCreate = false;
        if (!m["cancelCreate"].isNull())
            cancelCreate = requiredBool(m, "cancelCreate");
        return SyncOp::CalendarEvent{{requiredText(m, "scope"), requiredText(m, "operationID"), requiredFields(m, "fields"),
                                      cancelCreate}};
    }
    case K::workSession: {
        const JsonNode m = requiredObject(p, "_0");
        // The outer braces build the case and the inner ones the mutation it wraps.
        return SyncOp::WorkSession{{requiredText(m, "scope"), requiredText(m, "id"), requiredText(m, "taskID"),
                                    requiredText(m, "operationID"), optionalInteger(m, "baseVersion"),
                                    requiredFields(m, "fields")}};
    }
    case K::noteCategoryCreate:
        return SyncOp::NoteCategoryCreate{requiredText(p, "id"), requiredText(p, "name")};
    case K::noteCategoryChange:
        return SyncOp::NoteCategoryChange{requiredText(p, "id"), requiredFields(p, "fields")};
    case K::noteCategorize:
        return SyncOp::NoteCategorize{requiredText(p, "noteID"), requiredText(p, "categoryID"), requiredText(p, "key"),
                                      requiredBool(p, "included")};
    case K::preparationCreate:
        return SyncOp::PreparationCreate{requiredText(p, "id"), requiredText(p, "occurrenceID"),
                                         requiredText(p, "initialBody")};
    case K::meetingChange:
        return SyncOp::MeetingChange{requiredText(p, "id"), requiredFields(p, "fields")};
    case K::noteCreate:
        return SyncOp::NoteCreate{requiredText(p, "id")};
    case K::notePatch:
        return SyncOp::NotePatch{requiredText(p, "id"), requiredFields(p, "fields")};
    case K::noteArchive:
        return SyncOp::NoteArchive{requiredText(p, "id"), requiredBool(p, "archived")};
    case K::noteRestore:
        return SyncOp::NoteRestore{requiredText(p, "id")};
    case K::noteDelete:
        return SyncOp::NoteDelete{requiredText(p, "id"), requiredBool(p, "permanent")};
    case K::taskCreate:
        return SyncOp::TaskCreate{requiredText(p, "id"), requiredFields(p, "fields")};
    case K::taskPatch:
        return SyncOp::TaskPatch{requiredText(p, "id"), requiredFields(p, "fields")};
    case K::taskTagChange:
        return SyncOp::TaskTagChange{requiredText(p, "from"), optionalText(p, "to")};
    case K::taskDelete:
        return SyncOp::TaskDelete{requiredText(p, "id")};
    case K::taskReorder:
        return SyncOp::TaskReorder{requiredTexts(p, "ids"), requiredBool(p, "today")};
    case K::notePromote:
        return SyncOp::NotePromote{requiredText(p, "noteID"), requiredTexts(p, "titles"), optionalInteger(p, "listID")};
    case K::taskListCreate:
        return SyncOp::TaskListCreate{requiredInteger(p, "tempID"), requiredText(p, "clientKey"), requiredText(p, "name"),
                                      requiredText(p, "icon"), optionalText(p, "color")};
    case K::taskListPatch:
        return SyncOp::TaskListPatch{requiredInteger(p, "id"), requiredFields(p, "fields")};
    case K::taskListDelete:
        return SyncOp::TaskListDelete{requiredInteger(p, "id")};
    case K::vocabTermCreate:
        return SyncOp::VocabTermCreate{requiredText(p, "id"), requiredFields(p, "fields")};
    case K::vocabTermPatch:
        return SyncOp::VocabTermPatch{requiredText(p, "id"), requiredFields(p, "fields")};
    case K::vocabTermDelete:
        return SyncOp::VocabTermDelete{requiredText(p, "id")};
    }
    // Each enumerator returns above, so only a Kind value outside the enumeration gets here.
    throw StoredOpError("Invalid number of keys found, expected one.");
}

} // namespace

void appendAsset(std::string &out, const SyncOp::ImportAsset &asset)
{
    ObjectWriter w(out);
    w.text("id", asset.id);
    w.text("filename", asset.filename);
    w.text("kind", asset.kind);
    w.text("mime", asset.mime);
    w.optionalText("extractedText", asset.extractedText);
}

SyncOp::ImportAsset decodeAsset(const JsonNode &node)
{
    if (!node.isObject())
        throw StoredOpError("type mismatch: asset");
    // Filled by position, in the declaration order of ImportAsset.
    return {requiredText(node, "id"), requiredText(node, "filename"), requiredText(node, "kind"),
            requiredText(node, "mime"), optionalText(node, "extractedText")};
}

void append(std::string &out, const SyncOp &op)
{
    // Copies the kept text; the first call for an op also builds it.
    out.append(op.storedForm());
}

QByteArray encode(const SyncOp &op)
{
    std::string out;
    append(out, op);
    return QByteArray::fromStdString(out);
}

QByteArray encodeList(const std::vector<SyncOp> &ops)
{
    return encodeList(ops, {});
}

// Puts both lists into one array, all of first before all of second, without merging or dropping
// anything.
QByteArray encodeList(const std::vector<SyncOp> &first, const std::vector<SyncOp> &second)
{
    std::string out;
    encodeListInto(out, first, second);
    return QByteArray(out.data(), qsizetype(out.size()));
}

void encodeListInto(std::string &out, const std::vector<SyncOp> &first, const std::vector<SyncOp> &second)
{
    // Two for the brackets, then each text plus one for a comma. Texts of 10 and 20 bytes reserve
    // 2 + 11 + 21 = 34 and use 33, as the last needs no comma. This pass also builds any text not
    // made yet, so the second one only copies.
    std::size_t size = 2;
    for (const auto *ops : {&first, &second}) {
        for (const SyncOp &op : *ops)
            size += op.storedForm().size() + 1;
    }
    // Whatever the caller's string held is dropped; the result replaces it.
    out.clear();
    out.reserve(size);
    out.push_back('[');
    for (const auto *ops : {&first, &second}) {
        for (const SyncOp &op : *ops) {
            // A size above 1 means an entry already follows the bracket. Checking the size instead
            // of an index keeps the comma right across both lists, also when the first is empty.
            if (out.size() > 1)
                out.push_back(',');
            append(out, op);
        }
    }
    out.push_back(']');
}

SyncOp decode(const JsonNode &entry)
{
    if (!entry.isObject())
        throw StoredOpError("type mismatch: an entry must be an object");
    std::optional<SyncOp::Kind> kind;
    std::optional<JsonNode> payload;
    // Counts the keys that name a case. Other keys are passed over, so
    // {"taskDelete":{...},"extra":1} still decodes, while an entry with two different case names,
    // or none, is refused.
    int found = 0;
    entry.forEachMember([&](std::string_view key, const JsonNode &value) {
        if (const auto k = SyncOp::kindFromCaseName(key)) {
            ++found;
            kind = k;
            payload.emplace(value);
        }
    });
    // Past this check both optionals are set, which the dereferences below depend on.
    if (found != 1)
        throw StoredOpError("Invalid number of keys found, expected one.");
    if (!payload->isObject())
        throw StoredOpError("type mismatch: the payload must be an object");
    return decodePayload(*kind, *payload);
}

SyncOp decode(const QByteArray &entryJson)
{
    // Kept in a local so that the parsed document lives until the op has been built from its
    // nodes.
    const JsonDocument document(entryJson);
    return decode(document.root());
}

} // namespace ostrel::SyncOpStorage

namespace ostrel {

// Fills the cache from a const method without a lock, so two threads must not make the first call
// on the same op. Copies taken after that call share the text; a copy taken before it builds its
// own. The reference stays valid while this op lives and is not assigned to.
const std::string &SyncOp::storedForm() const
{
    if (!m_storedForm) {
        auto text = std::make_shared<std::string>();
        {
            // The enclosing block ends this writer, and so adds the last brace, before the text is
            // kept. A NoteCreate with id n1 gives {"noteCreate":{"id":"n1"}}.
            SyncOpStorage::ObjectWriter entry(*text);
            SyncOpStorage::appendPayload(entry.key(caseName()), payload());
        }
        // Set only once the text is complete, so an exception while building leaves the cache
        // empty and the next call starts again.
        m_storedForm = std::move(text);
    }
    return *m_storedForm;
}

} // namespace ostrel
