/*
 * Keeps the palette's chosen items as small references, one list per account, and turns them back
 * into items on demand. Recording a choice reads the stored list, puts the new reference first,
 * drops its older twin and writes the whole list again. Duplicates and lookups both go by the
 * identity key, so changing how that key is formed affects what counts as the same choice and what
 * can still be found. The session at the end holds the open palette's query and references, and
 * signals only when one of them really changes.
 */
#include "Ostrel/QuickOpen/QuickOpenRecents.h"

#include <QtCore/QSet>
#include <QtCore/QUuid>

#include "OstrelKit/Base/UserDefaults.h"
#include "OstrelKit/Settings/SettingsCatalog.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <set>

namespace ostrel {

namespace {

using Reference = QuickOpenRecents::Reference;

QString uuidText(const QUuid &uuid)
{
    return uuid.toString(QUuid::WithoutBraces).toUpper();
}

// Compares against rawValue(), so reading and writing share one spelling. A new kind has to join
// this list too, or references stored with it stop reading.
std::optional<Reference::Kind> kindFromRaw(const QString &raw)
{
    for (auto kind : {Reference::Kind::note, Reference::Kind::meeting, Reference::Kind::task, Reference::Kind::calendar,
                      Reference::Kind::setting}) {
        if (Reference::rawValue(kind) == raw)
            return kind;
    }
    return std::nullopt;
}

// Strict on purpose of the list as a whole: one nullopt here makes decoded() return an empty list.
// The occurrence and the list id may be absent or null, which leaves them unset, but a present
// value of the wrong form is refused.
std::optional<Reference> referenceFrom(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const QJsonValue id = object.value(QLatin1String("id"));
    const QJsonValue kind = object.value(QLatin1String("kind"));
    if (!id.isString() || !kind.isString())
        return std::nullopt;
    Reference out;
    out.id = id.toString();
    const auto parsedKind = kindFromRaw(kind.toString());
    if (!parsedKind)
        return std::nullopt;
    out.kind = *parsedKind;
    if (object.contains(QLatin1String("occurrenceID"))) {
        const QJsonValue occurrence = object.value(QLatin1String("occurrenceID"));
        if (!occurrence.isNull()) {
            // Text that is not a UUID parses to the null UUID, and a value that is not a string is
            // mapped to it, so the one test below refuses both.
            const QUuid uuid = occurrence.isString() ? QUuid::fromString(occurrence.toString()) : QUuid();
            if (uuid.isNull())
                return std::nullopt;
            out.occurrenceID = uuid;
        }
    }
    if (object.contains(QLatin1String("listID"))) {
        const QJsonValue list = object.value(QLatin1String("listID"));
        if (!list.isNull()) {
            // Only whole numbers pass: 7 stays 7, while 7.5 is cut to 7, differs from itself and
            // is refused. A string takes the default 0.5 and fails isDouble() as well.
            const double number = list.toDouble(0.5);
            if (!list.isDouble() || number != double(std::int64_t(number)))
                return std::nullopt;
            out.listID = std::int64_t(number);
        }
    }
    return out;
}

} // namespace

Reference Reference::of(const QuickOpenItem &item)
{
    Reference out;
    out.id = item.id;
    out.occurrenceID = item.occurrenceID;
    switch (item.scope()) {
    case QuickOpenScope::meeting: out.kind = Kind::meeting; break;
    case QuickOpenScope::task:
        out.kind = Kind::task;
        // std::get throws unless the item holds a Task, so this line relies on scope() answering
        // task only for such items.
        out.listID = std::get<QuickOpenItem::Task>(item.kind).listID;
        break;
    case QuickOpenScope::calendar: out.kind = Kind::calendar; break;
    case QuickOpenScope::setting: out.kind = Kind::setting; break;
    default: out.kind = Kind::note; break;
    }
    return out;
}

QString Reference::rawValue(Kind kind)
{
    switch (kind) {
    case Kind::note: return QStringLiteral("note");
    case Kind::meeting: return QStringLiteral("meeting");
    case Kind::task: return QStringLiteral("task");
    case Kind::calendar: return QStringLiteral("calendar");
    case Kind::setting: return QStringLiteral("setting");
    }
    return {};
}

// A meeting or calendar event with an occurrence is keyed by that UUID, whatever its own id. Other
// references join kind and id, so a note with the id 42 gives "note:42" and a task with the same
// id stays distinct. An occurrence on a task is ignored.
QString Reference::identityKey() const
{
    if (occurrenceID && (kind == Kind::meeting || kind == Kind::calendar))
        return QStringLiteral("occurrence:") + uuidText(*occurrenceID);
    return rawValue(kind) + QLatin1Char(':') + id;
}

QString QuickOpenRecents::storageKey(const QString &scope)
{
    return QStringLiteral("global-search-selections-v1-") + scope;
}

QByteArray QuickOpenRecents::encoded(const std::vector<Reference> &references)
{
    QJsonArray array;
    for (const Reference &reference : references) {
        QJsonObject object;
        object.insert(QLatin1String("id"), reference.id);
        object.insert(QLatin1String("kind"), Reference::rawValue(reference.kind));
        // Unset fields are left out of the object instead of being written as null.
        if (reference.occurrenceID)
            object.insert(QLatin1String("occurrenceID"), uuidText(*reference.occurrenceID));
        if (reference.listID)
            object.insert(QLatin1String("listID"), qint64(*reference.listID));
        array.append(object);
    }
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

std::vector<Reference> QuickOpenRecents::decoded(const QByteArray &data)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return {};
    std::vector<Reference> out;
    std::set<QString> seen;
    for (const QJsonValue &value : document.array()) {
        auto reference = referenceFrom(value);
        if (!reference)
            return {};
        // The first of two references with one key stays, which is the newer one in a list kept
        // newest first.
        if (!seen.insert(reference->identityKey()).second)
            continue;
        out.push_back(std::move(*reference));
    }
    // Cut only after duplicates are gone, so they use up no places: eight elements with two
    // repeats still give six references.
    if (int(out.size()) > kLimit)
        out.resize(kLimit);
    return out;
}

// With six references stored, a new choice makes seven and the oldest falls off; choosing the
// fourth again moves it to the front and leaves six. Without a scope nothing is recorded.
void QuickOpenRecents::record(const QuickOpenItem &item, const std::optional<QString> &scope)
{
    if (!scope)
        return;
    const Reference fresh = Reference::of(item);
    const QString key = fresh.identityKey();
    std::vector<Reference> list{fresh};
    for (Reference &current : references(scope)) {
        if (current.identityKey() != key)
            list.push_back(std::move(current));
    }
    if (int(list.size()) > kLimit)
        list.resize(kLimit);
    m_defaults.set(storageKey(*scope), encoded(list));
}

std::vector<Reference> QuickOpenRecents::references(const std::optional<QString> &scope) const
{
    if (!scope)
        return {};
    const auto data = m_defaults.data(storageKey(*scope));
    if (!data)
        return {};
    return decoded(*data);
}

void QuickOpenRecents::clear(const std::optional<QString> &scope)
{
    if (scope)
        m_defaults.remove(storageKey(*scope));
}

// The result follows the order of the references, not of the items, and skips those without a
// match. The lookup points into `items`, which must not change during the call; the returned items
// are copies.
std::vector<QuickOpenItem> QuickOpenRecents::resolve(const std::vector<Reference> &references,
                                                     const std::vector<QuickOpenItem> &items, bool updatesAvailable)
{
    if (references.empty())
        return {};
    // Only items that can match a reference are keyed: the rows of a blank query are rebuilt at
    // every opening, over the whole corpus.
    QSet<QString> ids;
    QSet<QUuid> occurrences;
    for (const Reference &reference : references) {
        ids.insert(reference.id);
        if (reference.occurrenceID)
            occurrences.insert(*reference.occurrenceID);
    }
    std::map<QString, const QuickOpenItem *> lookup;
    for (const QuickOpenItem &item : items) {
        // The id alone is not enough, since a reference can match an item of another id through a
        // shared occurrence. When two items have one key, emplace keeps the one that comes first
        // in `items`.
        if (ids.contains(item.id) || (item.occurrenceID && occurrences.contains(*item.occurrenceID)))
            lookup.emplace(Reference::of(item).identityKey(), &item);
    }
    std::vector<QuickOpenItem> out;
    for (const Reference &reference : references) {
        if (auto resolved = item(reference, lookup, updatesAvailable))
            out.push_back(std::move(*resolved));
    }
    return out;
}

std::optional<QuickOpenItem> QuickOpenRecents::item(const Reference &reference,
                                                    const std::map<QString, const QuickOpenItem *> &lookup,
                                                    bool updatesAvailable)
{
    if (reference.kind == Reference::Kind::setting) {
        // A setting is built afresh from its destination, never looked up, so it resolves even
        // when `items` holds no settings. The first eight characters of the id are not part of the
        // destination's raw value.
        const auto destination = SettingsCatalog::destinationFromRawValue(reference.id.mid(8));
        if (!destination)
            return std::nullopt;
        if (!updatesAvailable
            && (*destination == SettingsDestination::automaticChecks
                || *destination == SettingsDestination::automaticDownloads))
            return std::nullopt;
        return QuickOpenItem::setting(*destination);
    }
    const auto found = lookup.find(reference.identityKey());
    if (found == lookup.end())
        return std::nullopt;
    return *found->second;
}

void QuickOpenSession::setQuery(const QString &query)
{
    // The value is stored before the signal goes out, so a slot that calls query() reads the new
    // text.
    if (query == m_query)
        return;
    m_query = query;
    Q_EMIT queryChanged();
}

void QuickOpenSession::setRecentReferences(std::vector<QuickOpenRecents::Reference> references)
{
    if (references == m_recent)
        return;
    m_recent = std::move(references);
    Q_EMIT recentReferencesChanged();
}

// A query of spaces counts as blank. One calendar reference is enough to wait, but only while the
// calendar type is chosen and its events are not loaded.
bool QuickOpenSession::awaitsLocalCalendar(bool calendarLoaded, const QuickOpenTypeFilter &typeFilter) const
{
    if (calendarLoaded || !m_query.trimmed().isEmpty() || !typeFilter.selected.count(QuickOpenScope::calendar))
        return false;
    for (const auto &reference : m_recent) {
        if (reference.kind == QuickOpenRecents::Reference::Kind::calendar)
            return true;
    }
    return false;
}

} // namespace ostrel

#include "moc_QuickOpenRecents.cpp"
