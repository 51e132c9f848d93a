/*
 * Checks the vocabulary text rules as plain functions, then drives a VocabStore whose services are
 * coroutines over an in-memory list. A test sets the fixture's service list, failure flag or hold,
 * runs a store call to its end with runTask, and compares the store's terms, status and load
 * failure with the requests recorded on the way. To act while a call is in flight, it installs a
 * HeldReply before the call, starts the task without waiting, acts on the store, opens the hold
 * and emits its signal, and only then runs the task out.
 */
#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Vocabulary/VocabStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include <stdexcept>

namespace ostrel::test {
namespace {

// Keeps a fake reply waiting. The flag must be set before the signal is emitted: a call made after
// the emission then sees it open and does not wait for a signal that has already gone.
struct HeldReply {
    detail::FlightSignal signal;
    bool open = false;
};

VocabTermOut vocabTerm(const QString &id, const QString &text, const QString &kind = QStringLiteral("term"))
{
    VocabTermOut t;
    t.id = id;
    t.term = text;
    t.kind = VocabKind(kind);
    return t;
}

// The service lambdas capture this, so a fixture must stay where it was built. The store is the
// last member: it is built after the state its services touch and destroyed before it.
struct VocabFixture {
    QStringList sent;
    QStringList forgotten;
    // Read when the fake reply is made, after any hold, so a test may also change it while a call
    // waits.
    bool fail = false;
    std::shared_ptr<HeldReply> hold;
    std::shared_ptr<HeldReply> holdFetch;
    int fetches = 0;
    bool fetchSawCancel = false;
    int next = 0;
    std::vector<VocabTermOut> service;
    VocabStore store{services()};

    VocabStore::Services services()
    {
        VocabStore::Services s;
        s.fetch = [this](CancellationToken cancellation) -> QCoro::Task<std::vector<VocabTermOut>> {
            ++fetches;
            // The local shared pointer lives in the coroutine frame, so the signal outlasts the
            // wait even if the test swaps the hold meanwhile.
            if (auto h = holdFetch; h && !h->open)
                co_await qCoro(&h->signal, &detail::FlightSignal::finished);
            if (fail)
                throw std::runtime_error("offline");
            // A cancelled read answers all the same when it ran on regardless.
            fetchSawCancel = cancellation.isCancelled();
            co_return service;
        };
        s.create = [this](QString term, QString kind, QString source) -> QCoro::Task<VocabTermOut> {
            // Recorded before the wait and the failure, so a test sees what was asked for even
            // when no answer came.
            sent << QStringLiteral("create ") + term + QLatin1Char('|') + kind + QLatin1Char('|') + source;
            if (auto h = hold; h && !h->open)
                co_await qCoro(&h->signal, &detail::FlightSignal::finished);
            if (fail)
                throw std::runtime_error("offline");
            // Ids count up from 1 and a failed create takes none, since the throw comes first.
            co_return vocabTerm(QString::number(++next), term, kind);
        };
        s.patch = [this](QString id, QString term, QString kind) -> QCoro::Task<void> {
            sent << QStringLiteral("patch ") + id + QLatin1Char('|') + term + QLatin1Char('|') + kind;
            if (fail)
                throw std::runtime_error("offline");
            co_return;
        };
        s.remove = [this](QString id) -> QCoro::Task<void> {
            sent << QStringLiteral("delete ") + id;
            if (fail)
                throw std::runtime_error("offline");
            co_return;
        };
        s.forgetCorrection = [this](const QString &t) { forgotten << t; };
        return s;
    }
};

TEST(VocabTermsRules, CleaningAndKinds)
{
    EXPECT_EQ(VocabTerms::clean(QStringLiteral("  Jane \t\n Doe  ")), QStringLiteral("Jane Doe"));
    EXPECT_EQ(VocabTerms::clean(QStringLiteral(" \n ")), QString());
    EXPECT_EQ(VocabTerms::clean(QString(100, QLatin1Char('a'))).size(), 80);
    // The dots of N.A.S.A. close up to give nasa, while the apostrophe in O'Neil becomes a word
    // break: o neil.
    EXPECT_EQ(VocabTerms::normalizedVocabTerm(QStringLiteral("N.A.S.A.")), QStringLiteral("nasa"));
    EXPECT_EQ(VocabTerms::normalizedVocabTerm(QStringLiteral("Dr. O'Neil")), QStringLiteral("dr o neil"));
    // A combining mark belongs to its letter.
    EXPECT_EQ(VocabTerms::normalizedVocabTerm(QStringLiteral("Cafe\u0301 Noir")), QStringLiteral("cafe\u0301 noir"));
    // Plain ASCII takes its own path: it must end where the general one does. A trailing dash
    // (no letter, not ASCII) sends the same text down the general path and changes nothing.
    std::mt19937 rng(7);
    // The fixed seed gives the same 2000 texts on each run. Both letter cases, digits, blanks and
    // punctuation are mixed, and the length is 0 to 11, so empty texts are tried too.
    const QString alphabet = QStringLiteral("aZ9 .-'_\tqQ0&/");
    QStringList texts;
    for (int i = 0; i < 2000; ++i) {
        QString text;
        for (int n = int(rng() % 12); n > 0; --n)
            text += alphabet.at(qsizetype(rng() % alphabet.size()));
        EXPECT_EQ(VocabTerms::normalizedVocabTerm(text), VocabTerms::normalizedVocabTerm(text + QChar(0x2014))) << text.toStdString();
        texts << text << text + QChar(0x2014);
    }
    // Many at once, ASCII and not mixed: each form as one at a time gives it.
    texts << QStringLiteral("Cafe\u0301 Noir") << QStringLiteral("\u0130stanbul") << QString();
    // The accessor's return type is spelled out so that it hands back the list's own string; a
    // deduced type would make a copy at each call.
    const VocabTerms::NormalizedForms forms =
        VocabTerms::normalizedVocabTerms(std::size_t(texts.size()), [&texts](std::size_t i) -> const QString & { return texts[qsizetype(i)]; });
    // Asserted rather than expected, because the loop below indexes the views by position in
    // texts.
    ASSERT_EQ(forms.views.size(), std::size_t(texts.size()));
    for (qsizetype i = 0; i < texts.size(); ++i)
        EXPECT_EQ(forms.views[std::size_t(i)], VocabTerms::normalizedVocabTerm(texts[i])) << texts[i].toStdString();
    // Several pairs sit on an edge: the nine capitals of ABCDEFGHI are no acronym, nor is A1, and
    // a person needs more than one capitalised word, so Kubernetes stays a term.
    const std::pair<const char *, VocabTerms::Kind> kinds[] = {
        {"NASA", VocabTerms::Kind::acronym},   {"AT&T", VocabTerms::Kind::acronym},     {"GPT-4", VocabTerms::Kind::acronym},
        {"A1", VocabTerms::Kind::term},        {"iOS", VocabTerms::Kind::term},         {"ABCDEFGHI", VocabTerms::Kind::term},
        {"Jane Doe", VocabTerms::Kind::person}, {"New York Times", VocabTerms::Kind::person}, {"jane doe", VocabTerms::Kind::term},
        {"Kubernetes", VocabTerms::Kind::term},
    };
    for (const auto &[text, kind] : kinds)
        EXPECT_EQ(VocabTerms::inferKind(QString::fromUtf8(text)), kind) << text;
}

TEST(VocabTermsRules, ImportCandidatesFromNamesAndAddresses)
{
    const std::pair<const char *, const char *> addresses[] = {
        {"jane.doe42@example.com", "Jane Doe42"}, {"john_smith+work@example.com", "John Smith Work"},
        {"12345@example.com", "12345@example.com"}, {"  Ann Lee  ", "Ann Lee"},
    };
    for (const auto &[raw, name] : addresses)
        EXPECT_EQ(VocabTerms::nameFromAddress(QString::fromUtf8(raw)), QString::fromUtf8(name)) << raw;

    int made = 0;
    const auto makeID = [&made] { return QString::number(++made); };
    const QStringList names = {QStringLiteral("zoe park"), QStringLiteral("Ann  Lee"), QStringLiteral("x"), QStringLiteral("42"),
                               QStringLiteral("12345@example.com"), QStringLiteral("ANN LEE"), QStringLiteral("NASA"),
                               QStringLiteral("bob.stone@example.com")};
    // Ids go out in input order: zoe park 1, Ann Lee 2, NASA 3, Bob Stone 4. The single letter,
    // the bare number and the numeric address are skipped, and ANN LEE repeats a name already
    // taken. NASA is in the set passed as the third argument, so it is kept but has its last field
    // true.
    const std::vector<VocabTerms::Candidate> got
        = VocabTerms::candidates(names, VocabTerms::Source::contacts, {QStringLiteral("nasa")}, makeID);
    // Skipped names take no id; the first spelling of a name wins; the list is sorted by name.
    const std::vector<VocabTerms::Candidate> want = {
        {QStringLiteral("2"), QStringLiteral("Ann Lee"), VocabTerms::Kind::person, VocabTerms::Source::contacts, false},
        {QStringLiteral("4"), QStringLiteral("Bob Stone"), VocabTerms::Kind::person, VocabTerms::Source::contacts, false},
        {QStringLiteral("3"), QStringLiteral("NASA"), VocabTerms::Kind::acronym, VocabTerms::Source::contacts, true},
        {QStringLiteral("1"), QStringLiteral("zoe park"), VocabTerms::Kind::term, VocabTerms::Source::contacts, false},
    };
    EXPECT_EQ(got, want);
    EXPECT_EQ(made, 4);

    QStringList many;
    for (int i = 299; i >= 0; --i)
        many << QStringLiteral("Name%1 Person").arg(i, 3, 10, QLatin1Char('0'));
    const std::vector<VocabTerms::Candidate> capped = VocabTerms::candidates(many, VocabTerms::Source::roster, {}, makeID);
    ASSERT_EQ(capped.size(), 200u);
    // The first 200 accepted in input order (299 down to 100), then sorted.
    EXPECT_EQ(capped.front().term, QStringLiteral("Name100 Person"));
    EXPECT_EQ(capped.back().term, QStringLiteral("Name299 Person"));
}

TEST(VocabStore, AddRefusesDuplicatesIncludingOneStillOnItsWay)
{
    VocabFixture f;
    f.service = {vocabTerm(QStringLiteral("a"), QStringLiteral("NASA"), QStringLiteral("acronym"))};
    runTask(f.store.load());
    // Duplicates are judged on the normalized form, so n.a.s.a. meets NASA, and the message quotes
    // the spelling already held.
    EXPECT_FALSE(runTask(f.store.add(QStringLiteral("n.a.s.a."), std::nullopt, VocabTerms::Source::manual)));
    EXPECT_EQ(f.store.status(), QStringLiteral("“NASA” is already in your vocabulary."));
    EXPECT_FALSE(runTask(f.store.add(QStringLiteral("   "), std::nullopt, VocabTerms::Source::manual)));
    // A blank add is refused without a message, and it clears the one the duplicate left.
    EXPECT_FALSE(f.store.status());

    // A double Return: the second add starts while the first is out, and sends nothing.
    f.hold = std::make_shared<HeldReply>();
    // A QCoro task runs at once until it first has to wait, which here is the held create, so the
    // request is already out when this line is done.
    QCoro::Task<bool> first = f.store.add(QStringLiteral("Jane  Doe"), std::nullopt, VocabTerms::Source::manual);
    // That this call returns at all is part of the check: a second create would wait on the hold,
    // which is still closed.
    EXPECT_FALSE(runTask(f.store.add(QStringLiteral("jane doe"), std::nullopt, VocabTerms::Source::manual)));
    f.hold->open = true;
    Q_EMIT f.hold->signal.finished();
    EXPECT_TRUE(runTask(std::move(first)));
    // One request for two adds, with the inner blanks cleaned to a single one and the kind
    // inferred as person from two capitalised words.
    EXPECT_EQ(f.sent, QStringList({QStringLiteral("create Jane Doe|person|manual")}));
    EXPECT_EQ(f.forgotten, QStringList({QStringLiteral("Jane Doe")}));
    ASSERT_EQ(f.store.terms().size(), 2u);
    EXPECT_EQ(f.store.termsOf(VocabTerms::Kind::person).size(), 1u);
}

// A load whose caller cancelled it, or begun before a sign-out's reset, leaves the terms held
// when its answer comes: it neither shows the old answer nor counts as a failure.
TEST(VocabStore, ALateAnswerOfACancelledOrResetLoadLandsNothing)
{
    // The last case is the control: the same held answer, with nothing done meanwhile, must land.
    // Without it the other two would also pass if a load never stored anything.
    enum class Then { cancel, reset, none };
    for (const Then then : {Then::cancel, Then::reset, Then::none}) {
        SCOPED_TRACE(int(then));
        VocabFixture f;
        f.service = {vocabTerm(QStringLiteral("a"), QStringLiteral("Ann Lee"), QStringLiteral("person"))};
        runTask(f.store.load());
        // Empties the list before the load starts, so that this case also shows loading turning
        // on; with terms on show a load stays quiet.
        if (then == Then::reset)
            f.store.reset();
        const std::vector<VocabTermOut> held = f.store.terms();
        f.service = {vocabTerm(QStringLiteral("b"), QStringLiteral("Other Account"), QStringLiteral("person"))};
        f.holdFetch = std::make_shared<HeldReply>();
        CancellationSource source;
        QCoro::Task<void> load = f.store.load(source.token());
        EXPECT_EQ(f.store.loading(), then == Then::reset);   // nothing to show after the reset
        if (then == Then::cancel)
            source.cancel();
        // This second reset comes while the read is out, and it is the one that makes the coming
        // answer stale.
        if (then == Then::reset)
            f.store.reset();
        f.holdFetch->open = true;
        Q_EMIT f.holdFetch->signal.finished();
        runTask(std::move(load));
        // Shows that the caller's token reaches the fetch. The fake answers in spite of it, so
        // dropping the answer is left to the store.
        EXPECT_EQ(f.fetchSawCancel, then == Then::cancel);
        EXPECT_FALSE(f.store.loading());
        EXPECT_FALSE(f.store.loadFailure());
        if (then == Then::none) {
            ASSERT_EQ(f.store.terms().size(), 1u);
            EXPECT_EQ(f.store.terms()[0].term, QStringLiteral("Other Account"));
        } else {
            EXPECT_EQ(f.store.terms().size(), then == Then::reset ? 0u : held.size());
            EXPECT_TRUE(std::none_of(f.store.terms().begin(), f.store.terms().end(),
                                     [](const VocabTermOut &t) { return t.id == QStringLiteral("b"); }));
        }
    }
    // Already cancelled: nothing is asked for.
    VocabFixture f;
    CancellationSource gone;
    gone.cancel();
    runTask(f.store.load(gone.token()));
    EXPECT_EQ(f.fetches, 0);
}

TEST(VocabStore, RenameAndDeleteAndWhatFailureLeaves)
{
    VocabFixture f;
    f.service = {vocabTerm(QStringLiteral("a"), QStringLiteral("nasa")), vocabTerm(QStringLiteral("b"), QStringLiteral("Kubernetes"))};
    runTask(f.store.load());
    // The store keeps the service's order, not an alphabetical one: index 0 is nasa and index 1 is
    // Kubernetes.
    runTask(f.store.rename(f.store.terms()[0], QStringLiteral("nasa")));   // unchanged: nothing sent
    // NASA and nasa have the same normalized form, yet the rename goes through: a term is no
    // duplicate of itself. The kind is inferred again from the new text, hence acronym in the
    // patch.
    runTask(f.store.rename(f.store.terms()[0], QStringLiteral("NASA")));
    EXPECT_EQ(f.sent, QStringList({QStringLiteral("patch a|NASA|acronym")}));
    EXPECT_EQ(f.store.terms()[0].resolvedKind(), VocabTerms::Kind::acronym);
    runTask(f.store.rename(f.store.terms()[1], QStringLiteral("N.A.S.A")));
    EXPECT_EQ(f.store.status(), QStringLiteral("“NASA” is already in your vocabulary."));

    // A delete whose send fails comes back where it stood, and the person is told.
    f.fail = true;
    // Copied, so that the record outlives the changes remove makes to the list and can be passed a
    // second time.
    const VocabTermOut first = f.store.terms()[0];
    runTask(f.store.remove(first));
    ASSERT_EQ(f.store.terms().size(), 2u);
    EXPECT_EQ(f.store.terms()[0].id, QStringLiteral("a"));
    EXPECT_TRUE(f.store.status());
    f.fail = false;
    runTask(f.store.remove(first));
    ASSERT_EQ(f.store.terms().size(), 1u);
    EXPECT_EQ(f.store.terms()[0].id, QStringLiteral("b"));

    // A failed load keeps the list and says why; reset keeps that message.
    f.fail = true;
    runTask(f.store.load());
    EXPECT_EQ(f.store.terms().size(), 1u);
    EXPECT_TRUE(f.store.loadFailure());
    f.store.reset();
    EXPECT_TRUE(f.store.terms().empty());
    EXPECT_TRUE(f.store.loadFailure());
}

TEST(VocabStore, ABatchSaysWhatHappened)
{
    VocabFixture f;
    std::vector<VocabStore::Candidate> many;
    for (int i = 0; i < 250; ++i)
        many.push_back({QString::number(i), QStringLiteral("Name%1 Person").arg(i), VocabTerms::Kind::person, VocabTerms::Source::contacts});
    // The batch stops at 200 of the 250, and the count of requests shows that the other 50 are not
    // even sent.
    EXPECT_EQ(runTask(f.store.addCandidates(many)), 200);
    EXPECT_EQ(f.sent.size(), 200);
    EXPECT_EQ(f.store.status(), QStringLiteral("Added 200 terms"));
    // The first candidate went in with the batch above, so nothing is left to add, and the status
    // says so instead of reporting 0 added.
    EXPECT_EQ(runTask(f.store.addCandidates({many[0]})), 0);
    EXPECT_EQ(f.store.status(), QStringLiteral("Nothing new to add. Those names are already in your vocabulary."));

    // Every add failed: the failure is said, not "already there".
    f.fail = true;
    EXPECT_EQ(runTask(f.store.addCandidates({{QStringLiteral("z"), QStringLiteral("Zed"), VocabTerms::Kind::term, VocabTerms::Source::roster}})), 0);
    ASSERT_TRUE(f.store.status());
    EXPECT_NE(f.store.status(), QStringLiteral("Nothing new to add. Those names are already in your vocabulary."));
}

} // namespace
} // namespace ostrel::test
