// Sending one document: passes over its queued body, retries with pauses, deferral, dropping a
// document the service no longer has, and conflicted copies of a stale edit.

#include "OstrelKit/Base/NotificationCenter.h"
#include "OstrelKit/Cache/ReadCacheRows.h"
#include "OstrelKit/Models/NoteOut.h"
#include "OstrelKit/Models/PreparationOut.h"
#include "OstrelKit/Models/TaskOut.h"
#include "OstrelKit/Saves/NoteText.h"
#include "OstrelKit/Saves/SaveHub.h"
#include "OstrelKit/Server/ServerError.h"
#include "OstrelKit/Server/SyncTransport.h"
#include "OstrelKit/Strings/TextLookup.h"
#include "OstrelKit/Support/FailureReporting.h"
#include "OstrelKit/Support/Log.h"

#include <QCoro/QCoroTimer>
#include <QtCore/QUuid>

namespace ostrel {

namespace {

// What a failed attempt leads to. `retry` stays inside the attempt loop of `drain`; the other four
// values leave it and pick the branch taken afterwards.
enum class Outcome { gone, conflict, superseded, retry, exhausted };

// Rethrows the stored exception to learn its type. The answer points into `holder`, so the caller
// must keep `holder` alive as long as it uses the pointer; any other exception type gives null.
const ServerError *serverError(const std::exception_ptr &error, std::optional<ServerError> &holder)
{
    try {
        std::rethrow_exception(error);
    } catch (const ServerError &e) {
        holder = e;
        return &*holder;
    } catch (...) {
        return nullptr;
    }
}

// Suspends the calling coroutine on the event loop without blocking the thread. The hub may be
// changed or destroyed meanwhile, so callers must check it again afterwards.
QCoro::Task<> pause(std::chrono::milliseconds duration)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(duration);
    co_await timer;
}

// Built outside the coroutines: brace-initialised JSON with string literals trips GCC there.
nlohmann::ordered_json noteBodyFields(const QString &body)
{
    nlohmann::ordered_json fields = nlohmann::ordered_json::object();
    fields["body_md"] = body.toStdString();
    // The title is derived from the same body and travels in the same patch, so the two can't
    // drift apart.
    fields["title"] = NoteTitle::from(body).toStdString();
    return fields;
}

nlohmann::ordered_json detailFields(const QString &body)
{
    nlohmann::ordered_json fields = nlohmann::ordered_json::object();
    fields["detail_md"] = body.toStdString();
    return fields;
}

// Unlike `noteBodyFields`, takes the title from the caller, because a copy's title carries a
// suffix that its text lacks. `locked` is left out altogether when false.
nlohmann::ordered_json copyFields(const QString &body, const QString &title, bool locked)
{
    nlohmann::ordered_json fields = nlohmann::ordered_json::object();
    fields["body_md"] = body.toStdString();
    fields["title"] = title.toStdString();
    if (locked)
        fields["locked"] = true;
    return fields;
}

QString newCopyID()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
}

} // namespace

SaveHub::Writer SaveHub::builtInWriter(Kind kind, const QString &id) const
{
    // Captures the provider by value and not `this`, so a send under way doesn't reach into the
    // hub. The transport is looked up again on each call.
    auto provider = m_env.transport;
    return [provider, kind, id](QString body, std::optional<QString> base) -> QCoro::Task<std::optional<QString>> {
        const SyncTransport *transport = provider ? provider() : nullptr;
        if (!transport)
            throw ServerError::http(0, QString::fromUtf8("No transport"));
        switch (kind) {
        case Kind::note: {
            const NoteOut note = co_await transport->patchNote(id, noteBodyFields(body), base);
            co_return note.updatedAtRaw;
        }
        case Kind::meetingNotes:
            co_return co_await transport->updateNotes(id, body, base);
        case Kind::meetingPersonalNotes:
            co_return co_await transport->updatePersonalNotes(id, body, base);
        case Kind::taskDetail: {
            const TaskOut task = co_await transport->patchTask(id, detailFields(body), base);
            co_return task.updatedAtRaw;
        }
        case Kind::preparation: {
            // `patchPreparation` takes a plain version, not an optional one, so a missing base is
            // raised here as a 409 before anything is sent.
            if (!base)
                throw ServerError::http(409, QString::fromUtf8("Preparation has no confirmed base"));
            const PreparationOut preparation = co_await transport->patchPreparation(id, body, *base);
            co_return preparation.updatedAtRaw;
        }
        }
        co_return std::nullopt;
    };
}

// Each turn of the outer loop sends one queued body; the inner loop repeats that body after
// failures. The coroutine ends when the queue slot is empty, the document is gone, conflicted or
// deferred, or the generation has moved on. After every wait it checks `self` and the generation
// before touching members, since the hub may have been destroyed or reset.
QCoro::Task<> SaveHub::drain(Key key, std::int64_t generation)
{
    QPointer<SaveHub> self(this);
    while (self) {
        // Pass start.
        const auto queued = m_queued.find(key);
        if (queued == m_queued.end()) {
            m_draining.erase(key);
            co_return;
        }
        if (generation != m_generation)
            co_return;
        // Copied before the erase, which invalidates the iterator. Moving the body to `m_inFlight`
        // frees the queue slot, so an edit made during the send can wait there for the next pass.
        const QString body = queued->second;
        m_queued.erase(queued);
        m_inFlight[key] = body;
        persistOutbox();
        emit stateChanged();
        // A local copy, not a reference: a coroutine lambda reads its captures from the closure,
        // which must outlive the send even if `m_writers` changes meanwhile.
        const Writer writer = m_writers.count(key) ? m_writers.at(key) : builtInWriter(key.kind, key.id);
        int attempt = 0;
        Outcome outcome = Outcome::retry;
        std::exception_ptr failure;
        // At most three attempts per body: `attempt` runs 0, 1, 2, with `retryDelay(1)` and
        // `retryDelay(2)` between them. The base is read anew each time, since it may have changed
        // during the pause.
        while (true) {
            const auto base = baseVersion(key.kind, key.id);
            failure = nullptr;
            std::optional<QString> version;
            try {
                version = co_await writer(body, base);
            } catch (...) {
                // Only stored here, because C++ forbids `co_await` inside a catch handler and the
                // handling below has to wait.
                failure = std::current_exception();
            }
            if (!self || generation != m_generation)
                co_return;
            if (!failure) {
                // An answer without a version leaves the earlier base in place.
                if (version)
                    m_baseVersions[key] = *version;
                // A confirmed send ends any earlier conflict: its copy id must not be reused.
                m_conflictCopyIDs.erase(key);
                m_inFlight.erase(key);
                persistOutbox();
                // Bodies of sensitive documents are kept out of the read cache.
                if (!m_sensitive.count(key)) {
                    if (ReadCache *cache = readCache())
                        ReadCacheRows::applySavedContent(*cache, body, key.kind, key.id);
                }
                persistBases();
                // Only words that waited because sending failed were offline changes; a body held
                // back just until its note's creation went out was never offline.
                if (m_deferred.erase(key) > 0 && m_deferred.empty() && m_heldAfterFailure) {
                    // One notice for the whole backlog: with two documents deferred, the first
                    // success leaves one in the set and stays silent, the second empties it and
                    // notifies.
                    m_heldAfterFailure = false;
                    notify(QString::fromUtf8("Back online"), QString::fromUtf8("Offline changes saved."));
                }
                emit stateChanged();
                // `failure` is null here, so the check after the loop starts another pass, which
                // picks up a body queued during this send or ends the drain.
                break;   // next pass
            }
            std::optional<ServerError> holder;
            // The order matters. A conflict is tested before a newer queued body, because that
            // body would go out against the same stale base. A newer body comes before the attempt
            // limit, so it gets three attempts of its own instead of being deferred. A 404 for a
            // preparation doesn't count as gone and falls through to the later tests.
            const ServerError *error = serverError(failure, holder);
            if (error && error->kind() == ServerError::Kind::http && error->status() == 404 && key.kind != Kind::preparation)
                outcome = Outcome::gone;
            else if (error && error->isConflict())
                outcome = Outcome::conflict;
            else if (m_queued.count(key))
                outcome = Outcome::superseded;
            else if (attempt == 2)
                outcome = Outcome::exhausted;
            else
                outcome = Outcome::retry;
            if (outcome != Outcome::retry)
                break;
            // A body queued during this pause doesn't cut it short: the older body is sent once
            // more, and the newer one follows in the next pass.
            const auto delay = m_env.retryDelay ? m_env.retryDelay(attempt + 1) : std::chrono::milliseconds(0);
            co_await pause(delay);
            if (!self || generation != m_generation)
                co_return;
            ++attempt;
        }
        if (!failure)
            continue;
        // The refused body now lives only in the local `body`; the conflict and default branches
        // put it back in the queue where it is still wanted.
        m_inFlight.erase(key);
        switch (outcome) {
        case Outcome::conflict: {
            // True means the conflict is settled, so whatever is queued now is a later edit that
            // needs a send of its own. On false the text stays queued and deferred, and nothing is
            // restarted here.
            const bool settled = co_await resolveConflict(key.kind, key.id, body, failure);
            if (!self || generation != m_generation)
                co_return;
            m_draining.erase(key);
            if (settled && m_queued.count(key))
                flush(key.kind, key.id);
            co_return;
        }
        case Outcome::gone:
            qCCritical(Log::app()).noquote() << "SaveHub dropping content for deleted" << rawValue(key.kind) + QLatin1Char('/') + key.id;
            forget(key.kind, key.id);
            m_draining.erase(key);
            co_return;
        case Outcome::superseded:
            continue;
        default:
            // Without an entry in `m_newest` the document's text is no longer kept, so there is
            // nothing to defer.
            if (!m_newest.count(key)) {
                m_draining.erase(key);
                co_return;
            }
            FailureScope::shared().report(FailureOperation::saveQueueWrite);
            qCCritical(Log::app()).noquote() << "SaveHub deferring" << rawValue(key.kind) + QLatin1Char('/') + key.id << describeError(failure);
            // Back into the queue before the outbox is written, so the deferred body is part of
            // what is persisted.
            if (!m_queued.count(key))
                m_queued[key] = body;
            m_deferred.insert(key);
            m_heldAfterFailure = true;
            persistOutbox();
            m_draining.erase(key);
            emit stateChanged();
            co_return;
        }
    }
}

// Clears only state that still equals `content`. If "A" went into the copy while the user typed on
// to "AB", then "AB" stays queued and is later sent against `serverVersion`. Without a server
// version the stale base is removed rather than kept.
void SaveHub::settleConflict(Kind kind, const QString &id, const QString &content, const std::optional<QString> &serverVersion)
{
    const Key key{kind, id};
    if (const auto it = m_queued.find(key); it != m_queued.end() && it->second == content)
        m_queued.erase(it);
    if (const auto it = m_newest.find(key); it != m_newest.end() && it->second == content)
        m_newest.erase(it);
    m_deferred.erase(key);
    m_conflictCopyIDs.erase(key);
    if (serverVersion)
        m_baseVersions[key] = *serverVersion;
    else
        m_baseVersions.erase(key);
    persistOutbox();
    persistBases();
    emit stateChanged();
}

// Moves the stale text into a separate task or note and accepts the service's version for the
// original. Returns true only if that was settled in the generation it started in. Arguments come
// by value because the coroutine outlives the caller's expressions. Each exit with a live hub goes
// through `finishResolving`.
QCoro::Task<bool> SaveHub::resolveConflict(Kind kind, QString id, QString content, std::exception_ptr error)
{
    QPointer<SaveHub> self(this);
    const Key key{kind, id};
    const std::int64_t g = m_generation;
    // An edit queued since the refused send replaces it, so the copy holds the newest words.
    const QString text = m_queued.count(key) ? m_queued.at(key) : content;
    std::optional<nlohmann::ordered_json> current;
    {
        std::optional<ServerError> holder;
        if (const ServerError *e = serverError(error, holder); e && e->isConflict())
            current = e->conflictCurrent();
    }
    if (current && !current->is_object())
        current.reset();
    std::optional<QString> serverVersion;
    if (current && !current->empty()) {
        const auto it = current->find("updated_at");
        if (it != current->end() && it->is_string())
            serverVersion = QString::fromStdString(it->get<std::string>());
    }
    if (kind == Kind::preparation && current) {
        if (ReadCache *cache = readCache())
            cache->write(QByteArray::fromStdString(current->dump()), ReadCache::Kind::preparation, id);
    }
    // Queued and persisted before the first wait, so the text is in the outbox while the copy is
    // being made.
    m_queued[key] = text;
    m_newest[key] = text;
    m_resolving.insert(key);
    persistOutbox();

    const char *bodyKey = kind == Kind::meetingNotes           ? "notes"
                          : kind == Kind::meetingPersonalNotes ? "personal_notes"
                          : kind == Kind::taskDetail           ? "detail_md"
                                                               : "body_md";
    if (current && !current->empty()) {
        const auto it = current->find(bodyKey);
        // The service already holds this very text, for instance when an earlier send arrived but
        // its answer was lost. A copy would only duplicate it.
        if (it != current->end() && it->is_string() && QString::fromStdString(it->get<std::string>()) == text) {
            settleConflict(kind, id, text, serverVersion);
            finishResolving(kind, id, g);
            co_return true;
        }
    }
    // The id is persisted before the first request and kept after a failure, so a later attempt
    // asks for the same copy instead of making another.
    const QString copyID = m_conflictCopyIDs.count(key) ? m_conflictCopyIDs.at(key) : newCopyID();
    m_conflictCopyIDs[key] = copyID;
    persistOutbox();

    std::optional<QString> recordTitle;
    if (current && !current->empty()) {
        const auto it = current->find("title");
        if (it != current->end() && it->is_string())
            recordTitle = QString::fromStdString(it->get<std::string>());
    }
    const bool locked = kind == Kind::note && m_sensitive.count(key);
    QString copyTitle;
    switch (kind) {
    case Kind::note:
        // A locked note's title isn't derived from its text, because the title also appears in the
        // notification. An unlocked note titled "Groceries" becomes "Groceries (conflicted copy)".
        copyTitle = (locked ? recordTitle.value_or(QString::fromUtf8("Locked note")) : NoteTitle::from(text))
                    + QString::fromUtf8(" (conflicted copy)");
        break;
    case Kind::meetingNotes:
    case Kind::meetingPersonalNotes:
        copyTitle = recordTitle.value_or(QString::fromUtf8("Meeting")) + QString::fromUtf8(" notes (conflicted copy)");
        break;
    case Kind::taskDetail:
        copyTitle = recordTitle.value_or(QString::fromUtf8("Task")) + QString::fromUtf8(" (conflicted copy)");
        break;
    case Kind::preparation:
        copyTitle = recordTitle.value_or(Strings::TextLookup::localizedText("Meeting"))
                    + QString::fromUtf8(" preparation (conflicted copy)");
        break;
    }

    bool made = false;
    try {
        const SyncTransport *t = transport();
        if (!t)
            throw ServerError::http(0, QString::fromUtf8("No transport"));
        // A task copy needs the list of the original, known only from the service's record.
        // Without an integer `list_id` the text goes into a note.
        std::optional<std::int64_t> listID;
        if (kind == Kind::taskDetail && current) {
            const auto it = current->find("list_id");
            if (it != current->end() && it->is_number_integer())
                listID = it->get<std::int64_t>();
        }
        if (listID) {
            try {
                const TaskOut task = co_await t->createTask(copyTitle, *listID, std::nullopt, std::nullopt, std::nullopt,
                                                           std::nullopt, std::nullopt, std::nullopt, copyID,
                                                           std::nullopt, std::nullopt);
                const TaskOut detailed = co_await t->patchTask(task.id, detailFields(text), std::nullopt);
                if (self && g == m_generation)
                    NotificationCenter::defaultCenter().post(QString::fromUtf8("ostrel.taskCreated"), nullptr,
                                                             {{QString::fromUtf8("id"), detailed.id}});
                made = true;
            } catch (const std::exception &) {
                // A task copy that cannot be made becomes a note.
            }
        }
        if (!made) {
            const NoteOut note = co_await t->createNote(copyID);
            // Checked between creating and filling, so text from an earlier generation isn't sent
            // after a reset.
            if (!self || g != m_generation) {
                if (self)
                    finishResolving(kind, id, g);
                co_return false;
            }
            const NoteOut filled = co_await t->patchNote(note.id, copyFields(text, copyTitle, locked), std::nullopt);
            if (self && g == m_generation) {
                // Marked before the notification is posted, so listeners that ask `isSensitive`
                // already see the copy as locked.
                if (locked)
                    m_sensitive.insert({Kind::note, note.id});
                NotificationCenter::defaultCenter().post(QString::fromUtf8("ostrel.noteCreated"), nullptr,
                                                         {{QString::fromUtf8("id"), filled.id},
                                                          {QString::fromUtf8("note"), QVariant::fromValue(filled)}});
            }
            made = true;
        }
    } catch (const std::exception &) {
        made = false;
    }
    if (!self)
        co_return false;
    if (!made) {
        if (g == m_generation) {
            // The text and the copy id remain from the steps above, so marking the document
            // deferred is enough for a later attempt to resume.
            m_deferred.insert(key);
            m_heldAfterFailure = true;
            persistOutbox();
        }
        finishResolving(kind, id, g);
        co_return false;
    }
    bool result = false;
    if (g == m_generation) {
        // Settled before anyone is told, so listeners find the hub's state already updated. After
        // a generation change the copy may exist, but nothing is settled or announced and the
        // result stays false.
        settleConflict(kind, id, text, serverVersion);
        notify(QString::fromUtf8("Conflicting edits"),
               QString::fromUtf8("This was changed on another device. Your version was saved as \u201C") + copyTitle
                   + QString::fromUtf8("\u201D."));
        NotificationCenter::defaultCenter().post(QString::fromUtf8("ostrel.documentConflicted"), nullptr,
                                                 {{QString::fromUtf8("kind"), rawValue(kind)},
                                                  {QString::fromUtf8("id"), id},
                                                  {QString::fromUtf8("copyID"), copyID},
                                                  {QString::fromUtf8("copyTitle"), copyTitle}});
        result = true;
    }
    finishResolving(kind, id, g);
    co_return result;
}

} // namespace ostrel
