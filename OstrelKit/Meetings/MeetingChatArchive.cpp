/*
 * Holds the chat threads of meetings in memory and mirrors them to one JSON file per server and
 * account. Each access through meeting() or setMeeting() first calls loadIfNeeded, which compares
 * the current scope with the loaded one and, on a change, stops running questions and reads the
 * other file. A change replaces a whole meeting, is announced, and then the complete map is
 * written again. The flag m_canWrite links the two halves: after a failed read it blocks saving,
 * so the file that could not be read is not overwritten.
 */
#include "OstrelKit/Meetings/MeetingChatArchive.h"

#include "OstrelKit/Auth/AuthClient.h"
#include "OstrelKit/Base/AtomicFile.h"
#include "OstrelKit/Base/JsonReader.h"
#include "OstrelKit/Base/Paths.h"
#include "OstrelKit/Models/WireWrite.h"
#include "OstrelKit/Support/AppIdentity.h"
#include "OstrelKit/Support/FailureReporting.h"
#include "OstrelKit/Support/Log.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QFile>

namespace ostrel {

namespace {

using wire::OrderedJson;

// Reading is strict: a required member that is missing or of the wrong kind fails the file.
JsonNode required(const JsonNode &object, std::string_view key)
{
    const JsonNode node = object[key];
    if (!node.isPresent() || node.isNull())
        throw JsonError(QString::fromUtf8(key.data(), qsizetype(key.size())), QStringLiteral("is missing"));
    return node;
}

QString requiredString(const JsonNode &object, std::string_view key)
{
    const JsonNode node = required(object, key);
    if (!node.isString())
        throw JsonError(QString::fromUtf8(key.data(), qsizetype(key.size())), QStringLiteral("is not a string"));
    return node.string();
}

bool requiredBool(const JsonNode &object, std::string_view key)
{
    return required(object, key).boolean();
}

Uuid requiredUuid(const JsonNode &object, std::string_view key)
{
    const auto uuid = Uuid::parse(requiredString(object, key));
    if (!uuid)
        throw JsonError(QString::fromUtf8(key.data(), qsizetype(key.size())), QStringLiteral("is not a UUID"));
    return *uuid;
}

// Optional members: absent or null is none, anything present must be of the right kind.
std::optional<QString> optionalString(const JsonNode &object, std::string_view key)
{
    const JsonNode node = object[key];
    if (node.isNull())
        return std::nullopt;
    return requiredString(object, key);
}

// Calls `each` for the elements in order. An exception thrown from it passes straight through, so
// one bad element fails the array and with it the whole file.
template <typename Fn>
void requiredArray(const JsonNode &object, std::string_view key, Fn &&each)
{
    const JsonNode node = required(object, key);
    if (!node.isArray())
        throw JsonError(QString::fromUtf8(key.data(), qsizetype(key.size())), QStringLiteral("is not an array"));
    node.forEach(each);
}

// The two kinds of answer are read independently, and a message with neither is valid: it is a
// question without a stored answer.
MeetingChatMessage readMessage(const JsonNode &node)
{
    MeetingChatMessage m;
    m.id = requiredUuid(node, "id");
    m.question = requiredString(node, "question");
    if (const JsonNode result = node["result"]; !result.isNull())
        m.result = MeetingChatResult::decode(result);
    if (const JsonNode series = node["seriesResult"]; !series.isNull())
        m.seriesResult = SeriesAnswer::decode(series);
    return m;
}

MeetingChatArchive::Thread readThread(const JsonNode &node)
{
    MeetingChatArchive::Thread t;
    t.id = requiredUuid(node, "id");
    // The number is the one writeThread takes from timeIntervalSinceReferenceDate(), so both sides
    // must keep the same reference point.
    t.createdAt = Date(required(node, "createdAt").number());
    t.draft = requiredString(node, "draft");
    requiredArray(node, "messages", [&t](const JsonNode &m) { t.messages.push_back(readMessage(m)); });
    t.failedQuestion = optionalString(node, "failedQuestion");
    // A mode that is present but unknown fails the file instead of being dropped, since the next
    // save would otherwise erase it. A mode added to the enum therefore needs its text in
    // meetingAskMode before it is written.
    if (const auto mode = optionalString(node, "failedMode")) {
        t.failedMode = meetingAskMode(*mode);
        if (!t.failedMode)
            throw JsonError(QStringLiteral("failedMode"), QStringLiteral("is not an ask mode"));
    }
    t.deleted = requiredBool(node, "deleted");
    return t;
}

MeetingChatArchive::Meeting readMeeting(const JsonNode &node)
{
    if (!node.isObject())
        throw JsonError(QString(), QStringLiteral("a meeting is not an object"));
    MeetingChatArchive::Meeting m;
    if (const JsonNode back = node["sourceReturn"]; !back.isNull()) {
        // The braces fill SourceReturn by position, so the order must follow its declaration. Only
        // meetingID may be absent; once the object is there, the other three are required.
        m.sourceReturn = MeetingChatArchive::SourceReturn{optionalString(back, "meetingID"), requiredString(back, "seriesID"),
                                                          requiredString(back, "title"), requiredString(back, "pane")};
    }
    if (const JsonNode scope = node["seriesScope"]; !scope.isNull())
        m.seriesScope = scope.boolean();
    if (node["active"].isPresent() && !node["active"].isNull())
        m.active = requiredUuid(node, "active");
    requiredArray(node, "threads", [&m](const JsonNode &t) { m.threads.push_back(readThread(t)); });
    return m;
}

// The mirror of readThread: key names and kinds must match on both sides. Empty optionals are left
// out, not written as null. A new key should be read as optional, because files already saved lack
// it and a required one would make them fail to load.
OrderedJson writeThread(const MeetingChatArchive::Thread &t)
{
    OrderedJson o = OrderedJson::object();
    o["id"] = t.id.uuidString().toStdString();
    o["createdAt"] = t.createdAt.timeIntervalSinceReferenceDate();
    o["draft"] = t.draft.toStdString();
    OrderedJson messages = OrderedJson::array();
    for (const MeetingChatMessage &m : t.messages) {
        OrderedJson message = OrderedJson::object();
        message["id"] = m.id.uuidString().toStdString();
        message["question"] = m.question.toStdString();
        if (m.result)
            message["result"] = m.result->toJson();
        if (m.seriesResult)
            message["seriesResult"] = m.seriesResult->toJson();
        messages.push_back(std::move(message));
    }
    o["messages"] = std::move(messages);
    if (t.failedQuestion)
        o["failedQuestion"] = t.failedQuestion->toStdString();
    if (t.failedMode)
        o["failedMode"] = rawValue(*t.failedMode).toStdString();
    // A thread marked deleted is still written with its messages; the flag alone tells it apart
    // after a reload.
    o["deleted"] = t.deleted;
    return o;
}

OrderedJson writeMeeting(const MeetingChatArchive::Meeting &m)
{
    OrderedJson o = OrderedJson::object();
    if (m.sourceReturn) {
        OrderedJson back = OrderedJson::object();
        if (m.sourceReturn->meetingID)
            back["meetingID"] = m.sourceReturn->meetingID->toStdString();
        back["seriesID"] = m.sourceReturn->seriesID.toStdString();
        back["title"] = m.sourceReturn->title.toStdString();
        back["pane"] = m.sourceReturn->pane.toStdString();
        o["sourceReturn"] = std::move(back);
    }
    // An explicit false is written too, so that "not chosen" and "chosen as off" stay different
    // after a reload.
    if (m.seriesScope)
        o["seriesScope"] = *m.seriesScope;
    if (m.active)
        o["active"] = m.active->uuidString().toStdString();
    OrderedJson threads = OrderedJson::array();
    for (const auto &t : m.threads)
        threads.push_back(writeThread(t));
    o["threads"] = std::move(threads);
    return o;
}

} // namespace

MeetingChatArchive::MeetingChatArchive(QString directory, std::function<std::optional<QString>()> scope, QObject *parent)
    : QObject(parent)
    , m_directory(std::move(directory))
    , m_scope(std::move(scope))
{
}

MeetingChatArchive::~MeetingChatArchive() = default;

MeetingChatArchive &MeetingChatArchive::shared()
{
    // The object is never destroyed, so it remains usable while other statics are torn down at
    // exit. The lambda is asked at each access, which is how a sign-in, a sign-out or a change of
    // account is noticed without a notification.
    static MeetingChatArchive *archive = new MeetingChatArchive(Paths::supportFolder() + QStringLiteral("/meeting-chat"), [] {
        AuthClient &auth = AuthClient::shared();
        return scopeFor(auth.isSignedIn(), AppIdentity::serverURLString(), auth.accountEmail());
    });
    return *archive;
}

// None means that there is nowhere to keep chats. The email is lower-cased so that spellings
// differing only in capitals share a file, while the server text is taken as it is. The line break
// keeps the two parts from running together.
std::optional<QString> MeetingChatArchive::scopeFor(bool signedIn, const QString &serverURL, const std::optional<QString> &email)
{
    if (!signedIn || !email || email->isEmpty())
        return std::nullopt;
    return serverURL + QLatin1Char('\n') + email->toLower();
}

QString MeetingChatArchive::fileName(const QString &scope)
{
    // The hash keeps server and email out of the folder listing and gives a name of 64 hex digits
    // plus ".json". A different scope text or hash would leave existing archives unfound.
    return QString::fromLatin1(QCryptographicHash::hash(scope.toUtf8(), QCryptographicHash::Sha256).toHex())
           + QStringLiteral(".json");
}

QByteArray MeetingChatArchive::encode(const std::map<QString, Meeting> &meetings)
{
    OrderedJson document = OrderedJson::object();
    document["version"] = kVersion;
    OrderedJson all = OrderedJson::object();
    // The map is walked in key order and the ordered JSON type keeps it, so equal contents give
    // equal bytes.
    for (const auto &[key, meeting] : meetings)
        all[key.toStdString()] = writeMeeting(meeting);
    document["meetings"] = std::move(all);
    return QByteArray::fromStdString(document.dump());
}

std::map<QString, MeetingChatArchive::Meeting> MeetingChatArchive::decode(const QByteArray &bytes)
{
    const JsonDocument document(bytes);
    const JsonNode root = document.root();
    if (!root.isObject())
        throw JsonError(QString(), QStringLiteral("the archive is not an object"));
    const JsonNode version = required(root, "version");
    // Only an exact match is accepted, so raising kVersion makes every existing archive fail to
    // load unless this check learns to read the old number.
    if (version.integer() != kVersion)
        throw JsonError(QStringLiteral("version"), QStringLiteral("is not 1"));
    const JsonNode meetings = required(root, "meetings");
    if (!meetings.isObject())
        throw JsonError(QStringLiteral("meetings"), QStringLiteral("is not an object"));
    // Filled locally and returned only when every meeting was read, so a failure halfway leaves
    // nothing partial with the caller.
    std::map<QString, Meeting> out;
    meetings.forEachMember([&out](std::string_view key, const JsonNode &value) {
        out[QString::fromUtf8(key.data(), qsizetype(key.size()))] = readMeeting(value);
    });
    return out;
}

// Returns a copy, so edits count only once passed to setMeeting. An unknown key gives an empty
// meeting without adding it to the map. Even this read can switch the scope and emit signals.
MeetingChatArchive::Meeting MeetingChatArchive::meeting(const QString &key)
{
    loadIfNeeded();
    const auto it = m_meetings.find(key);
    return it == m_meetings.end() ? Meeting{} : it->second;
}

void MeetingChatArchive::setMeeting(const QString &key, Meeting meeting)
{
    // Must come before the change: with the previous account still loaded, the meeting would
    // otherwise land in that account's map and file. Without a scope the meeting is dropped.
    loadIfNeeded();
    if (!m_loadedScope)
        return;
    m_meetings[key] = std::move(meeting);
    Q_EMIT meetingsChanged();
    save();
}

// Forgets what is in memory but leaves the files alone. Handlers are called before clearTransient,
// which empties the map they are taken from. With the loaded scope cleared, the next access by a
// signed-in user reads the file afresh.
void MeetingChatArchive::reset()
{
    stopAll();
    clearTransient();
    m_loadedScope.reset();
    m_file.clear();
    m_meetings.clear();
    Q_EMIT meetingsChanged();
    setStorageFailed(false);
    m_canWrite = true;
}

void MeetingChatArchive::setStorageFailed(bool failed)
{
    // Emitting only on a real change lets load and save report their outcome each time without
    // repeated signals. The new value is in place before the signal, so an observer reads the
    // current state.
    if (failed == m_storageFailed)
        return;
    m_storageFailed = failed;
    Q_EMIT storageFailedChanged();
}

void MeetingChatArchive::setBusyThreads(std::set<Uuid> threads)
{
    if (threads == m_busy)
        return;
    m_busy = std::move(threads);
    Q_EMIT busyThreadsChanged();
}

void MeetingChatArchive::setFailures(std::map<Uuid, QString> failures)
{
    if (failures == m_failures)
        return;
    m_failures = std::move(failures);
    Q_EMIT failuresChanged();
}

void MeetingChatArchive::stopAll()
{
    // A handler removes its own entry from the live maps: call a snapshot.
    const auto handlers = m_cancellations;
    for (const auto &[thread, stop] : handlers) {
        if (stop)
            stop(false);
    }
}

void MeetingChatArchive::clearTransient()
{
    // Clearing the handlers does not call them, so stopAll has to run first or the running work
    // would go on without a way to stop it.
    setBusyThreads({});
    m_cancellations.clear();
    setFailures({});
}

void MeetingChatArchive::loadIfNeeded()
{
    // An unset scope function counts as signed out. Two empty scopes compare equal, so repeated
    // access while signed out does nothing.
    const std::optional<QString> scope = m_scope ? m_scope() : std::nullopt;
    if (scope == m_loadedScope)
        return;
    // The new scope counts as loaded before anyone hears of the switch: an observer that reads
    // the archive while it happens must not start the switch again.
    m_loadedScope = scope;
    m_meetings.clear();
    m_file.clear();
    // With no file name and writing off, a save triggered by a stopping handler or an observer
    // returns early. Otherwise it could replace the new scope's file before that file has been
    // read.
    m_canWrite = false;
    stopAll();
    clearTransient();
    bool failed = false;
    // Without a directory m_file stays empty, so save() does nothing and the chats live in memory
    // only.
    if (scope && !m_directory.isEmpty()) {
        m_file = m_directory + QLatin1Char('/') + fileName(*scope);
        // A missing file is the normal first use: the map starts empty and writing is allowed.
        if (QFile::exists(m_file)) {
            try {
                QByteArray bytes;
                if (!readWholeFile(m_file, bytes))
                    throw FileWriteError(m_file, QStringLiteral("unreadable"));
                m_meetings = decode(bytes);
            } catch (...) {
                // The file stays as it is: nothing is written in this scope until the scope changes.
                m_meetings.clear();
                failed = true;
                FailureScope::shared().report(FailureOperation::preparationRead, std::current_exception());
                qCCritical(Log::app()) << "Meeting chat archive could not be read";
            }
        }
    }
    // Set before the signals, so that an observer reacting to them with setMeeting can already
    // save. Passing false also clears a failure left over from the previous scope.
    m_canWrite = !failed;
    setStorageFailed(failed);
    Q_EMIT meetingsChanged();
}

void MeetingChatArchive::save()
{
    // Two cases end here quietly: no file belongs to the scope, or the file failed to load. The
    // change then remains in memory.
    if (m_file.isEmpty() || !m_canWrite)
        return;
    try {
        if (!Paths::ensurePrivateFolder(m_directory))
            throw FileWriteError(m_directory, QStringLiteral("folder"));
        // Owner-only from the first byte, the temporary file too.
        writeFileAtomically(m_file, encode(m_meetings), 0600);
        setStorageFailed(false);
    } catch (...) {
        // The error does not reach the caller of setMeeting; it shows only through the flag and
        // the report. Since m_canWrite stays true, the next change writes the whole map again,
        // including what failed to be saved now, and success clears the flag.
        setStorageFailed(true);
        FailureScope::shared().report(FailureOperation::preparationWrite, std::current_exception());
        qCCritical(Log::app()) << "Meeting chat archive could not be saved";
    }
}

} // namespace ostrel

#include "moc_MeetingChatArchive.cpp"
