#include "OstrelKit/Meetings/MeetingPreparationDrafts.h"

#include "OstrelKit/Models/PreparationOut.h"
#include "OstrelKit/Saves/PreparationStore.h"

namespace ostrel {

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
    const std::optional<QString> account = m_account ? m_account() : std::nullopt;
    if (!account)
        return nullptr;
    const QString key = m_local.fileStem(event, *account);
    if (auto live = current(key))
        return live;
    const LocalMeetingPreparationStore local = m_local;
    const QString user = *account;
    auto made = std::make_shared<MeetingPreparationDraft>(
        key, m_account, [local, event, user]() { return local.readAsync(event, user); },
        [local, event, user](const QString &body) { local.write(body, event, user); }, QString(), false);
    store(key, made);
    return made;
}

std::shared_ptr<MeetingPreparationDraft> MeetingPreparationDrafts::draft(const QUuid &occurrenceID)
{
    const QString key = occurrenceID.toString(QUuid::WithoutBraces).toLower();
    if (auto live = current(key))
        return live;
    const QString body = m_repository.cachedBody ? m_repository.cachedBody(key).value_or(QString()) : QString();
    const Repository repository = m_repository;
    auto made = std::make_shared<MeetingPreparationDraft>(
        key, m_account,
        [repository, key]() -> QCoro::Task<QString> {
            const Repository kept = repository;
            QCoro::Task<std::optional<QString>> loading = kept.loadBody(key);
            const std::optional<QString> body = co_await loading;
            co_return body.value_or(QString());
        },
        [repository, key](const QString &text) { repository.save(key, text); }, body, PreparationContent::hasVisibleText(body));
    store(key, made);
    return made;
}

void MeetingPreparationDrafts::invalidateAll()
{
    for (auto &[key, draft] : m_drafts)
        draft->invalidate();
    m_drafts.clear();
    emit draftsChanged();
}

} // namespace ostrel

#include "moc_MeetingPreparationDrafts.cpp"
