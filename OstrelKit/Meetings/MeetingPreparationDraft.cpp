/*
 * Keeps a draft's text consistent while reads and edits overlap. load() takes the text it read
 * only if the revision hasn't moved since it started, and update() raises the revision and writes
 * at once. Both first ask isCurrent(), which compares the account now signed in with the one
 * captured at construction.
 */
#include "OstrelKit/Meetings/MeetingPreparationDraft.h"

#include "OstrelKit/Saves/PreparationStore.h"
#include "OstrelKit/Support/FailureReporting.h"
#include "OstrelKit/Support/Log.h"

#include <QtCore/QPointer>

namespace ostrel {

// m_owner is computed from the member m_account, because the parameter has been moved from by
// then; this relies on m_account being declared before m_owner.
MeetingPreparationDraft::MeetingPreparationDraft(QString occurrenceID, Account account, Read read, Write write, QString body,
                                                 bool isExpanded)
    : m_occurrenceID(std::move(occurrenceID))
    , m_account(std::move(account))
    , m_owner(m_account ? m_account() : std::nullopt)
    , m_read(std::move(read))
    , m_write(std::move(write))
    , m_body(std::move(body))
    , m_isExpanded(isExpanded)
{
}

bool MeetingPreparationDraft::isCurrent() const
{
    if (m_invalidated || !m_owner || !m_account)
        return false;
    const std::optional<QString> now = m_account();
    return now && *now == *m_owner;
}

QCoro::Task<void> MeetingPreparationDraft::load()
{
    if (!isCurrent() || m_loaded || m_isLoading)
        co_return;
    set(m_isLoading, true);
    // An edit during the read moves the revision, say from 4 to 5, and the text read is then
    // dropped.
    const std::int64_t revision = m_revision;
    QPointer<MeetingPreparationDraft> self(this);
    std::optional<QString> text;
    std::exception_ptr failure;
    try {
        QCoro::Task<QString> reading = m_read();
        text = co_await reading;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (text) {
        if (isCurrent() && m_revision == revision) {
            set(m_body, *text);
            set(m_isExpanded, PreparationContent::hasVisibleText(*text));
            set(m_loadFailed, false);
            set(m_loaded, true);
        }
        set(m_isLoading, false);
        co_return;
    }
    FailureScope::shared().report(FailureOperation::preparationRead, failure);
    // A failed read also counts as loaded, so load() won't repeat it until reloadIfEmpty() clears
    // the flag.
    if (isCurrent()) {
        set(m_loadFailed, true);
        set(m_loaded, true);
        qCCritical(Log::app()) << "Meeting preparation read failed";
    }
    set(m_isLoading, false);
}

void MeetingPreparationDraft::update(const QString &body)
{
    if (!isCurrent())
        return;
    set(m_body, body);
    set(m_revision, m_revision + 1);
    if (m_autofocus && PreparationContent::hasVisibleText(body))
        set(m_autofocus, false);
    try {
        m_write(body);
    } catch (...) {
        FailureScope::shared().report(FailureOperation::preparationWrite, std::current_exception());
        set(m_saveFailed, true);
        qCCritical(Log::app()) << "Meeting preparation local save failed";
        return;
    }
    set(m_saveFailed, false);
}

QCoro::Task<void> MeetingPreparationDraft::reloadIfEmpty()
{
    // After a failed save the stored text may be older than the draft, so even an emptied body is
    // not read again.
    if (PreparationContent::hasVisibleText(m_body) || m_saveFailed)
        co_return;
    set(m_loaded, false);
    QCoro::Task<void> loading = load();
    co_await loading;
}

} // namespace ostrel

#include "moc_MeetingPreparationDraft.cpp"
