#pragma once

#include "OstrelKit/Base/Cancellation.h"
#include "OstrelKit/Models/VocabTermOut.h"
#include "OstrelKit/Vocabulary/VocabTerms.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <functional>
#include <optional>
#include <vector>

namespace ostrel {

// The user's transcription vocabulary: shown from the read cache at once, refreshed from the
// service, changed only through the sync queue so that edits work offline. Main thread only.
class VocabStore : public QObject {
    Q_OBJECT
public:
    using Candidate = VocabTerms::Candidate;

    // Where the store reads and sends; the shared store uses the read cache, the sync queue and
    // the server client.
    struct Services {
        std::function<std::optional<std::vector<VocabTermOut>>()> cached;
        // Stops with CancelledError once the token is cancelled.
        std::function<QCoro::Task<std::vector<VocabTermOut>>(CancellationToken)> fetch;
        // Sends at once when it can, else queues; the service's record or a local one.
        std::function<QCoro::Task<VocabTermOut>(QString term, QString kind, QString source)> create;
        std::function<QCoro::Task<void>(QString id, QString term, QString kind)> patch;
        // Queues the delete when it could not be tried; throws when the send failed.
        std::function<QCoro::Task<void>(QString id)> remove;
        // The correction ledger forgets its suggestion for an added term.
        std::function<void(const QString &term)> forgetCorrection;
    };

    explicit VocabStore(Services services, QObject *parent = nullptr);
    static VocabStore &shared();

    const std::vector<VocabTermOut> &terms() const { return m_terms; }
    bool loading() const { return m_loading; }
    const std::optional<QString> &loadFailure() const { return m_loadFailure; }
    const std::optional<QString> &status() const { return m_status; }
    void setStatus(std::optional<QString> status);

    // The terms of one kind by name (case-insensitive, locale order, stable).
    std::vector<VocabTermOut> termsOf(VocabTerms::Kind kind) const;
    QSet<QString> normalizedKeys() const;

    // A load whose token is cancelled, or that was begun before reset(), changes nothing when its
    // answer comes: its caller left, or the account it read for is gone.
    QCoro::Task<void> load(CancellationToken cancellation = {});
    QCoro::Task<bool> add(QString text, std::optional<VocabTerms::Kind> kind, VocabTerms::Source source);
    QCoro::Task<void> rename(VocabTermOut term, QString text);
    QCoro::Task<void> remove(VocabTermOut term);
    // Adds up to 200 one after another; the number added.
    QCoro::Task<int> addCandidates(std::vector<Candidate> candidates);
    void reset();

Q_SIGNALS:
    void changed();

private:
    template <typename T> void assign(T &member, T value);
    QCoro::Task<bool> addOne(QString text, std::optional<VocabTerms::Kind> kind, VocabTerms::Source source, bool *failed);
    std::optional<QString> duplicateOf(const QString &key, const QString &exceptID) const;

    Services m_services;
    std::vector<VocabTermOut> m_terms;
    bool m_loading = false;
    std::optional<QString> m_loadFailure;
    std::optional<QString> m_status;
    // Keys of adds on their way: a second add of one text must not pass the check meanwhile.
    QSet<QString> m_adding;
    // Raised by reset(): loads begun before it are another account's.
    std::uint64_t m_generation = 0;
    int m_loadsRunning = 0;
};

} // namespace ostrel
