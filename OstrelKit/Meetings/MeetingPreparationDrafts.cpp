/*
 * Keeps a map of drafts under lower-case UUID text and answers a request with the live entry or a
 * newly made one. Both draft overloads ask current first and then go through serviceDraft, which
 * seeds the draft from the cached body and hands it a read coroutine and a save callback. Those
 * two hold copies of the Repository and the key rather than a pointer to this object, so they do
 * not depend on its lifetime. The read made for a desktop event is also where notes in a local
 * file move to the service.
 */
#include "OstrelKit/Meetings/MeetingPreparationDrafts.h"

#include "OstrelKit/Models/PreparationOut.h"
#include "OstrelKit/Saves/PreparationStore.h"

namespace ostrel {

QString desktopOccurrenceKey(const UpcomingEvent &event, const QString &account)
{
    // A namespace of this program's own: the keys never meet another name-based UUID's.
    static const QUuid space = QUuid::fromString(QStringLiteral("6f1d3c2a-8b4e-5a7f-9c0d-2e4b6a8c0f13"));
    // The two-argument form of arg fills both places in one pass, so a percent sign in the account
    // is not taken for a place. The namespace, the prefix and the order of the parts all go into
    // the hash: changing one gives every event a new key, and documents saved under the old key
    // are no longer found.
    return QUuid::createUuidV5(space, QStringLiteral("desktop-event\n%1\n%2").arg(account, event.id()))
        .toString(QUuid::WithoutBraces)
        .toLower();
}

// The three callbacks capture the store by reference, so it must outlive the Repository and its
// copies, including those held by drafts.
MeetingPreparationDrafts::Repository MeetingPreparationDrafts::Repository::over(PreparationStore &store)
{
    Repository repository;
    repository.cachedBody = [&store](const QString &key) -> std::optional<QString> {
        if (std::optional<PreparationOut> document = store.cached(key))
            return document->bodyMD;
        return std::nullopt;
    };
    repository.loadBody = [&store](QString key) -> QCoro::Task<std::optional<QString>> {
        QCoro::Task<std::optional<PreparationOut>> loading = store.load(key);
        const std::optional<PreparationOut> document = co_await loading;
        if (!document)
            co_return std::nullopt;
        co_return QString(document->bodyMD);
    };
    repository.save = [&store](const QString &key, const QString &body) { store.save(key, body); };
    return repository;
}

MeetingPreparationDrafts::MeetingPreparationDrafts(Repository repository, LocalMeetingPreparationStore local,
                                                   MeetingPreparationDraft::Account account)
    : m_repository(std::move(repository))
    , m_local(std::move(local))
    , m_account(std::move(account))
{
}

// A stale draft is invalidated but its entry stays in the map. Both callers then make a new draft,
// and store overwrites the entry under the same key.
std::shared_ptr<MeetingPreparationDraft> MeetingPreparationDrafts::current(const QString &key)
{
    const auto found = m_drafts.find(key);
    if (found == m_drafts.end())
        return nullptr;
    if (found->second->isCurrent())
        return found->second;
    found->second->invalidate();
    return nullptr;
}

void MeetingPreparationDrafts::store(const QString &key, std::shared_ptr<MeetingPreparationDraft> draft)
{
    m_drafts[key] = std::move(draft);
    emit draftsChanged();
}

std::shared_ptr<MeetingPreparationDraft> MeetingPreparationDrafts::draft(const UpcomingEvent &event)
{
    if (event.identityResolution == QLatin1String("conflict"))
        return nullptr;
    if (event.occurrenceID)
        return draft(*event.occurrenceID);
    if (!event.localEventID)
        return nullptr;
    // An unset account callback counts as signed out.
    const std::optional<QString> account = m_account ? m_account() : std::nullopt;
    if (!account)
        return nullptr;
    const QString key = desktopOccurrenceKey(event, *account);
    if (auto live = current(key))
        return live;
    const Repository repository = m_repository;
    const LocalMeetingPreparationStore local = m_local;
    const QString user = *account;
    return serviceDraft(key, [repository, local, event, user, key]() -> QCoro::Task<QString> {
        // Copied before the first suspension: the function holding the captures may go meanwhile.
        const Repository kept = repository;
        const LocalMeetingPreparationStore files = local;
        const UpcomingEvent shown = event;
        const QString owner = user;
        const QString document = key;
        std::optional<QString> stored;
        if (kept.loadBody) {
            QCoro::Task<std::optional<QString>> loading = kept.loadBody(document);
            stored = co_await loading;
        }
        // Visible text from the service wins, and the local file is then neither read nor removed.
        // A stored body without visible text does not count, so a blank document still lets the
        // file's notes through.
        if (stored && PreparationContent::hasVisibleText(*stored))
            co_return QString(*stored);
        // Notes an earlier version kept only in a file here: now with the service's, and the
        // file goes once the outbox holds them.
        const QString earlier = files.read(shown, owner);
        if (!PreparationContent::hasVisibleText(earlier))
            co_return stored.value_or(QString());
        if (!kept.save)
            co_return earlier;
        kept.save(document, earlier);
        // The file goes only when the cache gives back exactly the text just saved. Without a
        // cachedBody callback, or with any other answer, it stays, so the notes survive a save
        // that did not take.
        if (kept.cachedBody && kept.cachedBody(document) == earlier)
            files.remove(shown, owner);
        co_return earlier;
    });
}

std::shared_ptr<MeetingPreparationDraft> MeetingPreparationDrafts::draft(const QUuid &occurrenceID)
{
    // The same form as desktopOccurrenceKey returns, so both kinds of key are alike in the map and
    // in the store.
    const QString key = occurrenceID.toString(QUuid::WithoutBraces).toLower();
    if (auto live = current(key))
        return live;
    const Repository repository = m_repository;
    return serviceDraft(key, [repository, key]() -> QCoro::Task<QString> {
        const Repository kept = repository;
        const QString document = key;
        if (!kept.loadBody)
            co_return QString();
        QCoro::Task<std::optional<QString>> loading = kept.loadBody(document);
        const std::optional<QString> body = co_await loading;
        co_return body.value_or(QString());
    });
}

std::shared_ptr<MeetingPreparationDraft> MeetingPreparationDrafts::serviceDraft(const QString &key,
                                                                                 std::function<QCoro::Task<QString>()> read)
{
    const QString body = m_repository.cachedBody ? m_repository.cachedBody(key).value_or(QString()) : QString();
    const Repository repository = m_repository;
    auto made = std::make_shared<MeetingPreparationDraft>(
        key, m_account, std::move(read), [repository, key](const QString &text) {
            if (repository.save)
                repository.save(key, text);
        }, body,
        PreparationContent::hasVisibleText(body));
    store(key, made);
    return made;
}

void MeetingPreparationDrafts::invalidateAll()
{
    // Invalidated before the map lets go: callers may still hold shared pointers to these drafts,
    // and clearing the map alone would leave those in use.
    for (auto &[key, draft] : m_drafts)
        draft->invalidate();
    m_drafts.clear();
    emit draftsChanged();
}

} // namespace ostrel

#include "moc_MeetingPreparationDrafts.cpp"
