/*
 * Converts the upload queue's three record types to and from JSON arrays, and maps document kinds
 * to the strings stored in them. The three readers share one salvage routine that hands each array
 * element to a small lambda and counts those that throw JsonError, so one bad record costs only
 * itself. The writers leave out absent optional fields, and the readers turn a missing field back
 * into the same absent state. A field added to a writer therefore needs a matching line in its
 * reader.
 */
#include "OstrelKit/Media/UploadEntry.h"

#include "OstrelKit/Base/JsonReader.h"
#include "OstrelKit/Media/ImageStore.h"
#include "OstrelKit/Media/MediaStore.h"

#include "OstrelKit/Base/Json.h"

namespace ostrel {
namespace {

QString requiredString(const JsonNode &object, std::string_view key)
{
    const JsonNode value = object[key];
    if (!value.isString())
        value.fail(QStringLiteral("a string is required"));
    return value.string();
}

// Two nested try blocks separate two kinds of damage. The inner one skips a single element, so
// three elements with a bad second one give two items and unreadable = 1. The outer one handles
// bytes that do not parse and clears the items, so a wholly unreadable file never comes with a
// partial list.
template <typename T, typename Read> SalvagedList<T> salvage(const QByteArray &bytes, Read read)
{
    SalvagedList<T> out;
    try {
        const JsonDocument document(bytes);
        const JsonNode root = document.root();
        if (!root.isArray()) {
            out.wholeFileUnreadable = true;
            return out;
        }
        root.forEach([&](const JsonNode &element) {
            try {
                if (!element.isObject())
                    element.fail(QStringLiteral("an object is required"));
                out.items.push_back(read(element));
            } catch (const JsonError &) {
                ++out.unreadable;
            }
        });
    } catch (const JsonError &) {
        out.items.clear();
        out.wholeFileUnreadable = true;
    }
    return out;
}

// QString::toStdString gives valid UTF-8, which dump() needs: nlohmann throws on strings that are
// not.
std::string utf8(const QString &text)
{
    return text.toStdString();
}

} // namespace

QString saveKindRawValue(server::SaveKind kind)
{
    switch (kind) {
    case server::SaveKind::note: return QStringLiteral("note");
    case server::SaveKind::meetingNotes: return QStringLiteral("meetingNotes");
    case server::SaveKind::meetingPersonalNotes: return QStringLiteral("meetingPersonalNotes");
    case server::SaveKind::taskDetail: return QStringLiteral("taskDetail");
    case server::SaveKind::preparation: return QStringLiteral("preparation");
    }
    // Reached only by a value outside the enumerators; the empty string then matches no kind on
    // reading.
    return {};
}

std::optional<server::SaveKind> saveKindFromRawValue(const QString &raw)
{
    // Searches by the forward mapping, so the strings stand in one place. A new kind must be added
    // to this list as well as to the switch; otherwise it is written but reads back as nullopt,
    // and upload() then never rewrites its document.
    for (const server::SaveKind kind : {server::SaveKind::note, server::SaveKind::meetingNotes,
                                        server::SaveKind::meetingPersonalNotes, server::SaveKind::taskDetail,
                                        server::SaveKind::preparation}) {
        if (saveKindRawValue(kind) == raw)
            return kind;
    }
    return std::nullopt;
}

std::optional<MediaKind> UploadEntry::mediaKind() const
{
    return media ? MediaKinds::fromRawValue(*media) : std::nullopt;
}

QString UploadEntry::localReference() const
{
    if (media)
        return MediaStore::scheme() + QStringLiteral("://") + storedName();
    return ImageStore::scheme() + QStringLiteral("://") + id;
}

SalvagedList<UploadEntry> readUploadEntries(const QByteArray &bytes)
{
    return salvage<UploadEntry>(bytes, [](const JsonNode &o) {
        UploadEntry entry;
        entry.id = requiredString(o, "id");
        entry.ext = requiredString(o, "ext");
        entry.kind = requiredString(o, "kind");
        entry.docID = requiredString(o, "docID");
        // A media value of the wrong type has to fail the element: read as absent, it would turn
        // the file into an image.
        if (o["media"].isPresent() && !o["media"].isString())
            o["media"].fail(QStringLiteral("a string is required"));
        entry.media = o["media"].optionalString();
        entry.needsText = o["needsText"].optionalBoolean();
        // A missing count is 0 and a negative one is raised to 0, so -3 reads as no failed run.
        entry.failedRuns = int(std::max<std::int64_t>(0, o["failedRuns"].integer(0)));
        if (const std::optional<double> after = o["retryAfter"].optionalNumber())
            entry.retryAfter = Date(*after);
        return entry;
    });
}

SalvagedList<UploadTextEntry> readUploadTextEntries(const QByteArray &bytes)
{
    return salvage<UploadTextEntry>(bytes, [](const JsonNode &o) {
        UploadTextEntry entry;
        entry.id = requiredString(o, "id");
        // An explicit null counts as absent here; another type that is no string fails the
        // element.
        for (const std::string_view key : {std::string_view("ref"), std::string_view("text")}) {
            if (o[key].isPresent() && !o[key].isNull() && !o[key].isString())
                o[key].fail(QStringLiteral("a string is required"));
        }
        entry.ref = o["ref"].optionalString();
        entry.text = o["text"].optionalString();
        return entry;
    });
}

SalvagedList<UploadDeletion> readUploadDeletions(const QByteArray &bytes)
{
    return salvage<UploadDeletion>(bytes, [](const JsonNode &o) {
        UploadDeletion deletion;
        deletion.id = requiredString(o, "id");
        deletion.ext = requiredString(o, "ext");
        deletion.media = o["media"].optionalString();
        // A missing due date reads as 0, a moment in the past, so the deletion runs as soon as it
        // is scheduled.
        deletion.due = Date(o["due"].number(0));
        return deletion;
    });
}

QByteArray writeUploadEntries(const std::vector<UploadEntry> &entries)
{
    // Created as an array explicitly, because a default JSON value dumps as null: an empty queue
    // must be written as [] or it would read back as a wholly unreadable file.
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const UploadEntry &e : entries) {
        nlohmann::ordered_json o;
        o["id"] = utf8(e.id);
        o["ext"] = utf8(e.ext);
        o["kind"] = utf8(e.kind);
        o["docID"] = utf8(e.docID);
        if (e.media)
            o["media"] = utf8(*e.media);
        if (e.needsText)
            o["needsText"] = *e.needsText;
        // Zero is left out, since the reader supplies it for a missing field.
        if (e.failedRuns > 0)
            o["failedRuns"] = e.failedRuns;
        if (e.retryAfter)
            o["retryAfter"] = e.retryAfter->timeIntervalSinceReferenceDate();
        list.push_back(std::move(o));
    }
    return QByteArray::fromStdString(list.dump());
}

QByteArray writeUploadTextEntries(const std::vector<UploadTextEntry> &entries)
{
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const UploadTextEntry &e : entries) {
        nlohmann::ordered_json o;
        o["id"] = utf8(e.id);
        if (e.ref)
            o["ref"] = utf8(*e.ref);
        if (e.text)
            o["text"] = utf8(*e.text);
        list.push_back(std::move(o));
    }
    return QByteArray::fromStdString(list.dump());
}

QByteArray writeUploadDeletions(const std::vector<UploadDeletion> &deletions)
{
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const UploadDeletion &d : deletions) {
        nlohmann::ordered_json o;
        o["id"] = utf8(d.id);
        o["ext"] = utf8(d.ext);
        if (d.media)
            o["media"] = utf8(*d.media);
        o["due"] = d.due.timeIntervalSinceReferenceDate();
        list.push_back(std::move(o));
    }
    return QByteArray::fromStdString(list.dump());
}

} // namespace ostrel
