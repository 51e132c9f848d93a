#pragma once

// Hands out one preparation draft per document and account. Every draft's document is kept by
// the service (through the preparation store): a desktop event's under its occurrence key, so
// that a sign-out leaves nothing of it here and the next sign-in finds it again. Notes an earlier
// version kept in a desktop event's local file go to the service when the draft is first read.
// Retires every draft when the signed-in account changes. Main thread.

#include "OstrelKit/Calendar/UpcomingEvent.h"
#include "OstrelKit/Meetings/LocalMeetingPreparationStore.h"
#include "OstrelKit/Meetings/MeetingPreparationDraft.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QUuid>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace ostrel {

class PreparationStore;

// The service's occurrence key of a desktop event's preparation: a name-based UUID (lower-case
// text) of the account and the event's identity, the same at every sign-in of that account.
QString desktopOccurrenceKey(const UpcomingEvent &event, const QString &account);

class MeetingPreparationDrafts : public QObject {
    Q_OBJECT
public:
    // The service's preparation documents, as the drafts use them.
    struct Repository {
        std::function<std::optional<QString>(const QString &key)> cachedBody;
        // None when the service has no document.
        std::function<QCoro::Task<std::optional<QString>>(QString key)> loadBody;
        std::function<void(const QString &key, const QString &body)> save;

        static Repository over(PreparationStore &store);
    };

    MeetingPreparationDrafts(Repository repository, LocalMeetingPreparationStore local, MeetingPreparationDraft::Account account);

    // None for an event that can have no preparation (identity in conflict, no identity at all,
    // or a desktop event while signed out).
    std::shared_ptr<MeetingPreparationDraft> draft(const UpcomingEvent &event);
    std::shared_ptr<MeetingPreparationDraft> draft(const QUuid &occurrenceID);
    void invalidateAll();

    const std::map<QString, std::shared_ptr<MeetingPreparationDraft>> &drafts() const { return m_drafts; }
    const LocalMeetingPreparationStore &local() const { return m_local; }

signals:
    void draftsChanged();

private:
    // The live draft under the key, after retiring one that is no longer current.
    std::shared_ptr<MeetingPreparationDraft> current(const QString &key);
    void store(const QString &key, std::shared_ptr<MeetingPreparationDraft> draft);
    std::shared_ptr<MeetingPreparationDraft> serviceDraft(const QString &key, std::function<QCoro::Task<QString>()> read);

    Repository m_repository;
    LocalMeetingPreparationStore m_local;
    MeetingPreparationDraft::Account m_account;
    std::map<QString, std::shared_ptr<MeetingPreparationDraft>> m_drafts;
};

} // namespace ostrel
