/*
 * Keeps the vocabulary list in memory and in step with the service, which it reaches through a set
 * of replaceable functions. Loading shows cached terms first and then the fetched ones; adding
 * waits for the service's answer, while renaming and removing change the list at once and repair
 * it if the send fails. Coroutines that use members after an await hold a QPointer and check it
 * first, because the store may be gone by then. reset() raises a generation number by which load()
 * recognises answers that came too late.
 */
#include "OstrelKit/Vocabulary/VocabStore.h"
#include "OstrelKit/Vocabulary/VocabCorrections.h"

#include "OstrelKit/Cache/ReadCache.h"
#include "OstrelKit/Server/ServerClient.h"
#include "OstrelKit/Strings/Catalogue.h"
#include "OstrelKit/Support/FailureReporting.h"
#include "OstrelKit/Support/FriendlyError.h"
#include "OstrelKit/Support/Log.h"
#include "OstrelKit/Sync/OpHub.h"

#include <QtCore/QCollator>
#include <QtCore/QPointer>

#include <algorithm>

namespace ostrel {

VocabStore::VocabStore(Services services, QObject *parent) : QObject(parent), m_services(std::move(services)) {}

// Wires the store to the real cache, server and operation hub on first use. The coroutine lambdas
// capture nothing and take their arguments by value, because a suspended coroutine keeps its
// parameters alive but not its lambda's captures.
VocabStore &VocabStore::shared()
{
    static VocabStore *store = [] {
        Services s;
        s.cached = [] { return ReadCache::shared().readList<VocabTermOut>(ReadCache::Kind::vocabulary, QStringLiteral("all")); };
        s.fetch = [](CancellationToken cancellation) -> QCoro::Task<std::vector<VocabTermOut>> {
            co_return co_await ServerClient(std::move(cancellation)).listVocabulary();
        };
        s.create = [](QString term, QString kind, QString source) -> QCoro::Task<VocabTermOut> {
            co_return co_await OpHub::shared().createVocabTerm(std::move(term), std::move(kind), std::move(source));
        };
        s.patch = [](QString id, QString term, QString kind) -> QCoro::Task<void> {
            OpFields fields;
            fields["term"] = term.toStdString();
            fields["kind"] = kind.toStdString();
            co_await OpHub::shared().patchVocabTerm(std::move(id), std::move(fields));
        };
        s.remove = [](QString id) -> QCoro::Task<void> { co_await OpHub::shared().deleteVocabTerm(std::move(id)); };
        s.forgetCorrection = [](const QString &term) { VocabCorrectionStore::shared().forget(term); };
        return new VocabStore(std::move(s));
    }();
    return *store;
}

// Listeners are told only of real changes, and only once the new value is in place, so a slot that
// reads the store sees it. Code that edits m_terms in place bypasses this and has to emit
// changed() itself.
template <typename T> void VocabStore::assign(T &member, T value)
{
    if (member == value)
        return;
    member = std::move(value);
    Q_EMIT changed();
}

void VocabStore::setStatus(std::optional<QString> status)
{
    assign(m_status, std::move(status));
}

// Sorts a copy, so m_terms keeps its own order. Terms that differ only in case compare equal and
// stay in list order.
std::vector<VocabTermOut> VocabStore::termsOf(VocabTerms::Kind kind) const
{
    std::vector<VocabTermOut> out;
    for (const VocabTermOut &t : m_terms)
        if (t.resolvedKind() == kind)
            out.push_back(t);
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(out.begin(), out.end(), [&](const VocabTermOut &a, const VocabTermOut &b) { return collator.compare(a.term, b.term) < 0; });
    return out;
}

QSet<QString> VocabStore::normalizedKeys() const
{
    QSet<QString> keys;
    for (const VocabTermOut &t : m_terms)
        keys.insert(t.normalizedTerm());
    return keys;
}

// `exceptID` lets a rename skip the term being renamed; otherwise changing only its case would be
// reported as a duplicate of itself.
std::optional<QString> VocabStore::duplicateOf(const QString &key, const QString &exceptID) const
{
    for (const VocabTermOut &t : m_terms)
        if (t.id != exceptID && t.normalizedTerm() == key)
            return t.term;
    return std::nullopt;
}

QCoro::Task<void> VocabStore::load(CancellationToken cancellation)
{
    QPointer<VocabStore> self(this);
    if (cancellation.isCancelled())
        co_return;
    // Noted before the await: if reset() runs meanwhile, the numbers differ and the answer belongs
    // to a list already cleared.
    const std::uint64_t generation = m_generation;
    assign(m_loadFailure, std::optional<QString>());
    // The cache is read only into an empty list, so it cannot replace terms that are already
    // shown.
    if (m_terms.empty() && m_services.cached)
        if (auto cached = m_services.cached())
            assign(m_terms, std::move(*cached));
    // Loading is shown only while there is nothing else to show; a refresh behind visible terms
    // stays quiet.
    assign(m_loading, m_terms.empty());
    ++m_loadsRunning;
    std::exception_ptr failure;
    std::vector<VocabTermOut> fresh;
    try {
        fresh = co_await m_services.fetch(cancellation);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    --m_loadsRunning;
    // A late answer for a pane that left or an account that signed out lands nowhere; a
    // cancellation is no failure.
    if (cancellation.isCancelled() || generation != m_generation) {
        // With overlapping loads, an abandoned one ends the loading state only if it was the last;
        // otherwise the one still running needs it.
        if (m_loadsRunning == 0)
            assign(m_loading, false);
        co_return;
    }
    if (!failure) {
        // Only a successful fetch replaces the list. After a failure the terms already shown stay,
        // and m_loadFailure carries the message.
        assign(m_terms, std::move(fresh));
    } else {
        FailureScope::shared().report(FailureOperation::vocabularyWrite, failure);
        assign(m_loadFailure, std::optional<QString>(FriendlyError::message(failure)));
        QString description;
        try {
            // Rethrowing is the way to get from an exception_ptr to the exception's description
            // for the log.
            std::rethrow_exception(failure);
        } catch (const std::exception &error) {
            description = FriendlyError::localizedDescription(error);
        } catch (...) {
            // not a std::exception: the failure is already reported above, without a description
        }
        qCCritical(Log::app()).noquote() << "vocabulary reload failed:" << description;
    }
    assign(m_loading, false);
}

QCoro::Task<bool> VocabStore::add(QString text, std::optional<VocabTerms::Kind> kind, VocabTerms::Source source)
{
    co_return co_await addOne(std::move(text), kind, source, nullptr);
}

// `failed`, when given, is set only if the send itself failed. Empty text, a duplicate or an
// addition already under way also return false but leave it untouched, which is how
// addCandidates() tells the cases apart.
QCoro::Task<bool> VocabStore::addOne(QString text, std::optional<VocabTerms::Kind> kind, VocabTerms::Source source, bool *failed)
{
    QPointer<VocabStore> self(this);
    const QString cleaned = VocabTerms::clean(text);
    const QString key = VocabTerms::normalizedVocabTerm(cleaned);
    if (key.isEmpty()) {
        assign(m_status, std::optional<QString>());
        co_return false;
    }
    if (const auto existing = duplicateOf(key, {})) {
        assign(m_status, std::optional<QString>(Strings::Vocabulary::alreadyInVocabularyText(*existing)));
        co_return false;
    }
    // The same text already on its way (a double Return): the list only shows it once it is back.
    if (m_adding.contains(key))
        co_return false;
    // Marked before the await and unmarked straight after it, on success and failure alike; a key
    // left behind would block that term from being added again.
    m_adding.insert(key);
    const VocabTerms::Kind chosen = kind.value_or(VocabTerms::inferKind(cleaned));
    std::exception_ptr failure;
    std::optional<VocabTermOut> created;
    try {
        created = co_await m_services.create(cleaned, VocabTerms::rawValue(chosen), VocabTerms::rawValue(source));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return false;
    m_adding.remove(key);
    if (failure) {
        FailureScope::shared().report(FailureOperation::vocabularyWrite, failure);
        assign(m_status, std::optional<QString>(FriendlyError::message(failure)));
        if (failed)
            *failed = true;
        co_return false;
    }
    // A load may have finished during the await and brought the new term already, so it is looked
    // up by id and overwritten rather than listed twice.
    auto held = std::find_if(m_terms.begin(), m_terms.end(), [&](const VocabTermOut &t) { return t.id == created->id; });
    if (held != m_terms.end())
        *held = *created;
    else
        m_terms.push_back(*created);
    Q_EMIT changed();
    assign(m_status, std::optional<QString>());
    // Now that the term is in the vocabulary, its correction history is dropped and it is no
    // longer offered. This waits for success, so a failed send keeps the suggestion.
    if (m_services.forgetCorrection)
        m_services.forgetCorrection(cleaned);
    co_return true;
}

// Shows the new text before the service has confirmed it. The kind is inferred again from the new
// text, so a rename can move a term to another group.
QCoro::Task<void> VocabStore::rename(VocabTermOut term, QString text)
{
    QPointer<VocabStore> self(this);
    const QString cleaned = VocabTerms::clean(text);
    const QString key = VocabTerms::normalizedVocabTerm(cleaned);
    if (key.isEmpty() || cleaned == term.term)
        co_return;
    if (const auto other = duplicateOf(key, term.id)) {
        assign(m_status, std::optional<QString>(Strings::Vocabulary::alreadyInVocabularyText(*other)));
        co_return;
    }
    const QString kind = VocabTerms::rawValue(VocabTerms::inferKind(cleaned));
    // This iterator is used only before the await; the list may be replaced while the send is
    // under way.
    auto held = std::find_if(m_terms.begin(), m_terms.end(), [&](const VocabTermOut &t) { return t.id == term.id; });
    if (held != m_terms.end()) {
        held->term = cleaned;
        held->kind = VocabKind(kind);
        Q_EMIT changed();
    }
    // Kept for after the handler, because a coroutine may not await inside a catch block and the
    // recovery below awaits load().
    std::exception_ptr failure;
    try {
        co_await m_services.patch(term.id, cleaned, kind);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (!failure) {
        assign(m_status, std::optional<QString>());
        co_return;
    }
    FailureScope::shared().report(FailureOperation::vocabularyWrite, failure);
    assign(m_status, std::optional<QString>(FriendlyError::message(failure)));
    // The list is fetched again instead of being reverted by hand. load() leaves m_status alone,
    // so the message set above survives it.
    co_await load();
}

QCoro::Task<void> VocabStore::remove(VocabTermOut term)
{
    QPointer<VocabStore> self(this);
    // Where it stood, to put it back if the delete does not go through.
    const auto at = std::find_if(m_terms.begin(), m_terms.end(), [&](const VocabTermOut &t) { return t.id == term.id; });
    // If the term is not in the list, this equals the list's size and the erase below changes
    // nothing.
    const std::size_t index = static_cast<std::size_t>(at - m_terms.begin());
    const std::size_t before = m_terms.size();
    std::erase_if(m_terms, [&](const VocabTermOut &t) { return t.id == term.id; });
    if (m_terms.size() != before)
        Q_EMIT changed();
    std::exception_ptr failure;
    try {
        co_await m_services.remove(term.id);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !failure)
        co_return;
    // A send that failed leaves the term on the service: it shows again, and the person is told.
    FailureScope::shared().report(FailureOperation::vocabularyWrite, failure);
    // A load that finished during the await may have brought the term back already; inserting it
    // again would show it twice.
    if (std::none_of(m_terms.begin(), m_terms.end(), [&](const VocabTermOut &t) { return t.id == term.id; })) {
        // The list may have shrunk meanwhile, so the position is capped: an old index of 5 with 3
        // terms left puts the term at the end.
        m_terms.insert(m_terms.begin() + static_cast<std::ptrdiff_t>(std::min(index, m_terms.size())), term);
        Q_EMIT changed();
    }
    assign(m_status, std::optional<QString>(FriendlyError::message(failure)));
}

// Sends the candidates one after another, not at once, so a repeat within the batch meets the term
// just added and is skipped as a duplicate. Candidates beyond maxCandidates are dropped unsent.
QCoro::Task<int> VocabStore::addCandidates(std::vector<Candidate> candidates)
{
    QPointer<VocabStore> self(this);
    if (candidates.empty()) {
        assign(m_status, std::optional<QString>(Strings::Vocabulary::nothingNewToAddThose()));
        co_return 0;
    }
    if (candidates.size() > static_cast<std::size_t>(VocabTerms::maxCandidates))
        candidates.resize(VocabTerms::maxCandidates);
    int added = 0;
    bool failed = false;
    std::optional<QString> failure;
    // The reference stays valid across the awaits because the vector is a by-value parameter and
    // lives in the coroutine's frame.
    for (const Candidate &c : candidates) {
        bool thisFailed = false;
        if (co_await addOne(c.term, c.kind, c.source, &thisFailed))
            ++added;
        if (!self)
            co_return added;
        // The first failure's message is saved at once, as later calls to addOne() overwrite
        // m_status. It is shown only if nothing was added.
        if (thisFailed && !failed) {
            failed = true;
            failure = m_status;
        }
    }
    // Nothing added because the sends failed is a failure, not "already there".
    if (added > 0)
        assign(m_status, std::optional<QString>(Strings::Vocabulary::addedTermsText(added)));
    else if (failed)
        assign(m_status, failure);
    else
        assign(m_status, std::optional<QString>(Strings::Vocabulary::nothingNewToAddThose()));
    co_return added;
}

void VocabStore::reset()
{
    // Raised before the signals below, so a load that a listener starts in response already
    // carries the new number and is not discarded.
    ++m_generation;
    assign(m_terms, std::vector<VocabTermOut>());
    assign(m_status, std::optional<QString>());
    // Additions still under way no longer hold back the same text from being added after the
    // reset.
    m_adding.clear();
}

} // namespace ostrel

#include "moc_VocabStore.cpp"
