/*
 * Follows a user's text corrections from detection to storage. corrections compares a text before
 * and after an edit and yields plausible word replacements, with editDistance tested as a bounded
 * measure of its own. A Ledger counts those replacements under the normalised new term and ranks
 * them as suggestions. VocabCorrectionStore keeps a ledger in a JSON file, and its tests cover
 * reopening, damaged files and failed writes.
 */
#include "OstrelKit/Base/AtomicFile.h"
#include "OstrelKit/Vocabulary/VocabCorrections.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>

namespace ostrel::test {
namespace {

using namespace VocabCorrections;

// An empty expected list means that the edit must yield no correction at all.
struct EditCase {
    const char *before;
    const char *after;
    std::vector<Correction> expected;
};

TEST(VocabCorrections, DetectsOnlyPlausibleReplacements)
{
    const auto c = [](const char *w, const char *r) { return Correction{QString::fromUtf8(w), QString::fromUtf8(r)}; };
    // Words shared by both texts are left out of the pair: "data bricks" to "data Brick Set" gives
    // "bricks" and "Brick Set". The same edit in lower case is refused, although the single
    // lower-case word "fin" to "find" is accepted.
    const std::vector<EditCase> cases = {
        {"ask Jon about it", "ask John about it", {c("Jon", "John")}},
        {"ask john about it", "ask John about it", {}},        // case only
        {"ask Jon, about it", "ask Jon about it", {}},         // punctuation at word ends
        {"ask about it", "ask John about it", {}},             // pure insertion
        {"we use cube control daily", "we use kubectl daily", {}},  // first characters differ
        {"go fin it", "go find it", {c("fin", "find")}},
        {"and the plan", "and they plan", {}},                 // common word
        {"use data bricks now", "use data brick set now", {}}, // lower-case words
        {"use data bricks now", "use data Brick Set now", {c("bricks", "Brick Set")}},
        {"deploy Kubernetis today", "deploy Kubernetes today", {c("Kubernetis", "Kubernetes")}},
        {"a b c d e", "Alpha Beta Gamma Delta e", {}},          // four words on one side
        {"", "John", {}},
        // Any Unicode white space parts words, not only ASCII's (a no-break space, a line separator).
        {"ask\u00A0Jon about it", "ask\u00A0John about it", {c("Jon", "John")}},
        {"ask Jon\u2028about it", "ask John\u2028about it", {c("Jon", "John")}},
    };
    for (const EditCase &k : cases)
        EXPECT_EQ(corrections(QString::fromUtf8(k.before), QString::fromUtf8(k.after)), k.expected) << k.before << " -> " << k.after;
}

TEST(VocabCorrections, EditDistanceStopsAtTheLimit)
{
    // Three steps: k becomes s, e becomes i, and g is added.
    EXPECT_EQ(editDistance(QStringLiteral("kitten"), QStringLiteral("sitting"), 5), 3);
    // With a limit of 2 the result 3 means only "more than the limit", not an exact distance. For
    // "a" and "abcdef" below, the true distance is 5 and the answer is still 3.
    EXPECT_EQ(editDistance(QStringLiteral("kitten"), QStringLiteral("sitting"), 2), 3);  // limit + 1
    EXPECT_EQ(editDistance(QStringLiteral("a"), QStringLiteral("abcdef"), 2), 3);         // lengths too far apart
    EXPECT_EQ(editDistance(QString(), QStringLiteral("abc"), 5), 3);
    EXPECT_EQ(editDistance(QStringLiteral("e\u0301x"), QStringLiteral("ex"), 3), 1);       // a grapheme is one character
}

TEST(VocabCorrections, LedgerCountsKeepsFourHeardAsAndSuggests)
{
    Ledger ledger;
    // Every record raises the count, also the repeated "jon.", which gives 6. The distinct forms
    // Jon, Jonn, Joan and Jawn fill the four places, and Johm then pushes out Jon. All dates are
    // equal, so the order of arrival decides.
    for (const char *heard : {"Jon", "jon.", "Jonn", "Joan", "Jawn", "Johm"})
        ledger.record(QString::fromUtf8(heard), QStringLiteral("John"), Date(100));
    // Entries are keyed by the normalised replacement, here "john", while the entry's term keeps
    // the spelling "John".
    const Entry &john = ledger.entries.at(QStringLiteral("john"));
    EXPECT_EQ(john.count, 6);
    // "jon." normalises like "Jon": not added again; the fifth and sixth distinct push out the oldest.
    EXPECT_EQ(john.heardAs, (QStringList{QStringLiteral("Jonn"), QStringLiteral("Joan"), QStringLiteral("Jawn"), QStringLiteral("Johm")}));

    // record does not judge plausibility: "zeta" to "Zeta" differs in case only, yet it is
    // counted. Zeta and acme get equal counts and equal dates, so only their names can settle the
    // order between them.
    ledger.record(QStringLiteral("zeta"), QStringLiteral("Zeta"), Date(1));
    ledger.record(QStringLiteral("zetta"), QStringLiteral("Zeta"), Date(2));
    ledger.record(QStringLiteral("acne"), QStringLiteral("acme"), Date(1));
    ledger.record(QStringLiteral("acma"), QStringLiteral("acme"), Date(2));
    ledger.record(QStringLiteral("once"), QStringLiteral("Single"), Date(1));
    // The minimum count of 2 drops Single, which was recorded once.
    auto suggestions = ledger.suggestions(2, {});
    ASSERT_EQ(suggestions.size(), 3u);
    EXPECT_EQ(suggestions[0].term, QStringLiteral("John"));
    EXPECT_EQ(suggestions[1].term, QStringLiteral("acme"));  // equal counts: alphabetical, case-insensitive
    EXPECT_EQ(suggestions[2].term, QStringLiteral("Zeta"));
    // Exclusions are given in the normalised form, so "john" removes the entry whose term is John.
    EXPECT_EQ(ledger.suggestions(2, {QStringLiteral("john")}).size(), 2u);

    // The term is normalised before the lookup, so any casing reaches the same entry.
    ledger.dismiss(QStringLiteral("JOHN"));
    ledger.record(QStringLiteral("Jon"), QStringLiteral("John"), Date(200));
    EXPECT_EQ(ledger.entries.at(QStringLiteral("john")).count, 7);  // still counting
    EXPECT_EQ(ledger.suggestions(2, {}).size(), 2u);                 // never suggested
    // Removing deletes the whole entry, its dismissed mark included. The next record starts afresh
    // at a count of 1 and may be suggested again.
    ledger.remove(QStringLiteral("John"));
    ledger.record(QStringLiteral("Jon"), QStringLiteral("John"), Date(300));
    EXPECT_EQ(ledger.entries.at(QStringLiteral("john")).count, 1);
    EXPECT_FALSE(ledger.entries.at(QStringLiteral("john")).dismissed);
}

// The pane leaves out its terms' matching forms as views, found by halving the ledger's keys:
// the same entries must go as with a set, whatever the keys share at their beginnings.
TEST(VocabCorrections, ExclusionsByViewsLeaveOutWhatASetLeavesOut)
{
    Ledger ledger;
    // Many keys are beginnings of others, such as "jo", "john" and "johnson", which is where a
    // search by halving could stop at a neighbour. Each term is recorded twice below to reach the
    // minimum of 2.
    const QStringList rights = {QStringLiteral("John Smith"), QStringLiteral("John Smyth"), QStringLiteral("Johnson"), QStringLiteral("John"),
                                QStringLiteral("Jo"), QStringLiteral("Zoë Ng"), QStringLiteral("Zoe Ng"), QStringLiteral("Kubernetes"),
                                QStringLiteral("Kube"), QStringLiteral("A.B.C.")};
    for (const QString &right : rights)
        for (int k = 0; k < 2; ++k)
            ledger.record(right.toLower() + QString::number(k), right, Date(k));
    // "johnso" is a beginning of the key "johnson" but no key itself, so it must remove nothing.
    // That list leaves out Jo, Kube and A.B.C. only, and 7 of the 10 entries remain.
    const std::vector<QStringList> exclusions = {
        {},
        {QStringLiteral("john")},
        {QStringLiteral("john smyth"), QStringLiteral("john smith"), QStringLiteral("john smyth")},  // any order, repeated
        {QStringLiteral("jo"), QStringLiteral("johnso"), QStringLiteral("kube"), QStringLiteral("abc")},
        {QStringLiteral("zoë ng"), QStringLiteral("zz"), QStringLiteral(""), QStringLiteral("a")},    // beyond ASCII; absent keys
        rights,                                                                                       // not matching forms: nothing
    };
    for (const QStringList &excluded : exclusions) {
        QSet<QString> set(excluded.begin(), excluded.end());
        // The views own no text; they point into the strings of excluded, which must live until
        // rankedEntries has returned.
        std::vector<QStringView> views(excluded.begin(), excluded.end());
        const auto bySet = ledger.rankedEntries(2, set);
        const auto byViews = ledger.rankedEntries(2, views);
        EXPECT_EQ(byViews, bySet) << excluded.join(QLatin1Char('|')).toStdString();
        // Counted over the set and not the list, so that a repeated exclusion is subtracted once:
        // "john smyth" twice and "john smith" once leave 10 - 2 = 8 entries. Exclusions that are
        // no key do not count.
        EXPECT_EQ(bySet.size(), ledger.entries.size() - std::size_t(std::count_if(set.begin(), set.end(), [&](const QString &k) {
                                    return ledger.entries.count(k) > 0;
                                })));
    }
}

TEST(VocabCorrectionStore, SavesAndReadsBackTheLedger)
{
    QTemporaryDir dir;
    {
        // The nested folder does not exist yet, so saving has to create it. The block ends this
        // store's life before the next one opens the same folder, and what the second store knows
        // can come only from the file.
        VocabCorrectionStore store(dir.path() + QStringLiteral("/nested"));
        store.recordCorrections(QStringLiteral("ask Jon about it"), QStringLiteral("ask John about it"));
        // An unchanged text yields no correction, which is why one entry is expected below.
        store.recordCorrections(QStringLiteral("nothing here"), QStringLiteral("nothing here"));
        store.markDismissed(QStringLiteral("John"));
    }
    VocabCorrectionStore again(dir.path() + QStringLiteral("/nested"));
    ASSERT_EQ(again.ledger().entries.size(), 1u);
    const Entry &e = again.ledger().entries.at(QStringLiteral("john"));
    EXPECT_EQ(e.term, QStringLiteral("John"));
    EXPECT_EQ(e.heardAs, QStringList{QStringLiteral("Jon")});
    EXPECT_TRUE(e.dismissed);
    again.clear();
    EXPECT_TRUE(again.ledger().entries.empty());
    EXPECT_TRUE(QFile::exists(again.path()));  // clearing leaves the file to the purge
}

// A damaged file starts an empty ledger, but is kept aside so the next save cannot destroy it.
TEST(VocabCorrectionStore, DamagedFilesAreSetAsideNotOverwritten)
{
    // After the missing field come a count sent as text, entries as an array, JSON cut off in the
    // middle, and bytes that cannot occur in UTF-8.
    const std::vector<QByteArray> damaged = {
        R"({"entries":{"john":{"term":"John","count":2,"heardAs":["Jon"],"lastSeen":1.5}}})",  // lacks dismissed
        R"({"entries":{"john":{"term":"John","count":"2","heardAs":[],"lastSeen":1,"dismissed":false}}})",
        R"({"entries":[]})",
        R"({"entr)",
        "\xff\xfe",
    };
    for (const QByteArray &bytes : damaged) {
        QTemporaryDir dir;
        const QString path = QDir(dir.path()).filePath(QStringLiteral("vocab-corrections.json"));
        // The damaged file must be in place before the store is created, so that the store meets
        // it when loading.
        writeFileAtomically(path, bytes);
        VocabCorrectionStore store(dir.path());
        EXPECT_TRUE(store.ledger().entries.empty()) << bytes.constData();
        // This save goes to the original path. Without the copy set aside, it would replace the
        // damaged bytes for good.
        store.recordCorrections(QStringLiteral("ask Jon"), QStringLiteral("ask John"));
        // The name after "corrupt-" is left open by the pattern. Exactly one such file is
        // expected, holding the original bytes unchanged.
        const QStringList aside = QDir(dir.path()).entryList({QStringLiteral("vocab-corrections.json.corrupt-*")}, QDir::Files);
        ASSERT_EQ(aside.size(), 1) << bytes.constData();
        QByteArray kept;
        ASSERT_TRUE(readWholeFile(QDir(dir.path()).filePath(aside.first()), kept));
        EXPECT_EQ(kept, bytes);
        // A fresh store reads the newly saved file, which shows that recording after damage leaves
        // a readable ledger.
        EXPECT_EQ(VocabCorrectionStore(dir.path()).ledger().entries.size(), 1u);
    }
}

TEST(VocabCorrectionStore, AFailedWriteKeepsTheLedgerInMemory)
{
    QTemporaryDir dir;
    VocabCorrectionStore store(dir.path());
    // The callback picks the step that is to fail by returning true for it. It is cleared right
    // after the record, since the later persist needs a working rename.
    AtomicFileFaults::set([](const char *step, const QString &) { return qstrcmp(step, "rename") == 0; });
    store.recordCorrections(QStringLiteral("ask Jon"), QStringLiteral("ask John"));
    AtomicFileFaults::clear();
    EXPECT_EQ(store.ledger().entries.size(), 1u);
    // The failed rename leaves nothing at the final path, while the ledger still holds the entry.
    EXPECT_FALSE(QFile::exists(store.path()));
    // Saving again needs no new correction: persist writes what memory holds, and another store
    // then finds the one entry.
    EXPECT_TRUE(store.persist());
    EXPECT_EQ(VocabCorrectionStore(dir.path()).ledger().entries.size(), 1u);
}

} // namespace
} // namespace ostrel::test
