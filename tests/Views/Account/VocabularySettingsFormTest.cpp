#include "Ostrel/Vocabulary/VocabularyPaneSpec.h"
#include "Ostrel/Vocabulary/VocabularySettingsForm.h"
#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Support/FriendlyError.h"
#include "OstrelKit/Vocabulary/VocabCorrections.h"
#include "OstrelKit/Vocabulary/VocabStore.h"

#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QLineEdit>
#include <gtest/gtest.h>

#include <stdexcept>

namespace ostrel::test {
namespace {

VocabTermOut termOf(const QString &id, const QString &text, const QString &kind)
{
    VocabTermOut t;
    t.id = id;
    t.term = text;
    t.kind = VocabKind(kind);
    return t;
}

TEST(VocabularyPaneSpec, BlocksFollowTheStore)
{
    const std::vector<VocabTermOut> terms = {termOf("1", "zed", "term"), termOf("2", "NASA", "acronym"), termOf("3", "Ann Lee", "person"),
                                             termOf("4", "apple", "gadget"), termOf("6", "Zulu", "term"), termOf("5", "Bob Ray", "person")};
    VocabCorrections::Ledger ledger;
    ledger.record(QStringLiteral("Jon"), QStringLiteral("John"), Date(1));
    ledger.record(QStringLiteral("Jonn"), QStringLiteral("John"), Date(2));
    ledger.record(QStringLiteral("nasa"), QStringLiteral("NASA"), Date(1));
    ledger.record(QStringLiteral("nassa"), QStringLiteral("NASA"), Date(2));  // already a term: not suggested
    ledger.record(QStringLiteral("once"), QStringLiteral("Once"), Date(1));
    const QHash<QString, QString> edits = {{QStringLiteral("1"), QStringLiteral("zed typed")}};
    VocabularyPaneInput in;
    in.terms = &terms;
    in.ledger = &ledger;
    in.edits = &edits;
    in.draft = QStringLiteral(" \t ");
    VocabularyPaneSpec s = VocabularyPane::spec(in);
    EXPECT_FALSE(s.canAdd);
    ASSERT_EQ(s.suggestions.size(), 1u);
    EXPECT_EQ(s.suggestions[0].detail, QStringLiteral("Heard as Jon, Jonn \u00b7 fixed 2 times"));
    ASSERT_EQ(s.sections.size(), 3u);
    EXPECT_EQ(s.sections[0].title, QStringLiteral("People"));
    ASSERT_EQ(s.sections[0].rows.size(), 2u);
    EXPECT_EQ(s.sections[0].rows[0].text, QStringLiteral("Ann Lee"));
    EXPECT_EQ(s.sections[2].title, QStringLiteral("Terms"));
    ASSERT_EQ(s.sections[2].rows.size(), 3u);
    EXPECT_EQ(s.sections[2].rows[0].text, QStringLiteral("apple"));      // an unknown kind is a term
    EXPECT_EQ(s.sections[2].rows[1].text, QStringLiteral("zed typed"));  // a pending edit shows; order by the term
    EXPECT_EQ(s.sections[2].rows[2].text, QStringLiteral("Zulu"));       // case-insensitive

    struct Case {
        bool terms;
        bool loading;
        bool failure;
        VocabularyPaneSpec::TermsForm form;
    };
    using F = VocabularyPaneSpec::TermsForm;
    for (const Case &c : {Case{false, true, false, F::loading}, Case{false, false, false, F::empty}, Case{false, true, true, F::nothing},
                          Case{true, true, true, F::kinds}}) {
        VocabularyPaneInput k;
        k.terms = c.terms ? &terms : nullptr;
        k.loading = c.loading;
        if (c.failure)
            k.loadFailure = QStringLiteral("offline");
        k.draft = QStringLiteral("x");
        k.adding = true;
        const VocabularyPaneSpec ks = VocabularyPane::spec(k);
        EXPECT_EQ(ks.termsForm, c.form);
        EXPECT_FALSE(ks.canAdd);  // an add is running
    }
}

struct PageFixture {
    QTemporaryDir dir;
    QStringList sent;
    bool offline = false;
    std::vector<VocabTermOut> service = {termOf("a", "Ann Lee", "person")};
    int next = 0;
    VocabCorrectionStore ledger{dir.path()};
    std::unique_ptr<VocabStore> store;
    std::unique_ptr<VocabularySettingsForm> page;

    PageFixture()
    {
        VocabStore::Services s;
        s.fetch = [this]() -> QCoro::Task<std::vector<VocabTermOut>> {
            if (offline)
                throw std::runtime_error("The service can't be reached.");
            co_return std::vector<VocabTermOut>(service);
        };
        s.create = [this](QString term, QString kind, QString source) -> QCoro::Task<VocabTermOut> {
            sent << QStringLiteral("create ") + term + QLatin1Char('|') + source;
            co_return termOf(QString::number(++next), term, kind);
        };
        s.patch = [this](QString id, QString term, QString) -> QCoro::Task<void> {
            sent << QStringLiteral("patch ") + id + QLatin1Char('|') + term;
            co_return;
        };
        s.remove = [this](QString id) -> QCoro::Task<void> {
            sent << QStringLiteral("delete ") + id;
            co_return;
        };
        s.forgetCorrection = [this](const QString &t) { ledger.forget(t); };
        store = std::make_unique<VocabStore>(std::move(s));
        page = std::make_unique<VocabularySettingsForm>(store.get(), &ledger);
        page->resize(600, 900);
        page->show();
        page->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(page.get()));
    }
    void settle() { QTest::qWait(20); }
    QList<QLineEdit *> termFields() { return page->findChildren<QLineEdit *>(QStringLiteral("ostrel.vocabulary.term-field")); }
};

TEST(VocabularySettingsForm, AddRenameDeleteThroughTheFields)
{
    PageFixture f;
    f.settle();
    ASSERT_EQ(f.termFields().size(), 1);
    QTest::keyClicks(f.page->addField(), QStringLiteral("Ann  lee"));
    QTest::keyClick(f.page->addField(), Qt::Key_Return);
    f.settle();
    // Refused as a duplicate: the text stays and the store says why.
    EXPECT_EQ(f.page->addField()->text(), QStringLiteral("Ann  lee"));
    EXPECT_EQ(f.page->shownSpec().status, QStringLiteral("“Ann Lee” is already in your vocabulary."));
    f.page->addField()->clear();
    QTest::keyClicks(f.page->addField(), QStringLiteral("NASA"));
    QTest::keyClick(f.page->addField(), Qt::Key_Return);
    QTest::keyClick(f.page->addField(), Qt::Key_Return);  // a double Return gives one term
    f.settle();
    EXPECT_EQ(f.sent, QStringList{QStringLiteral("create NASA|manual")});
    EXPECT_TRUE(f.page->addField()->text().isEmpty());
    EXPECT_TRUE(f.page->addField()->hasFocus());
    ASSERT_EQ(f.termFields().size(), 2);

    // Typing in a term field and leaving it sends nothing; Return renames.
    QLineEdit *ann = f.termFields().first();
    ann->setFocus();
    ann->selectAll();
    QTest::keyClicks(ann, QStringLiteral("Ann Leigh"));
    f.settle();
    EXPECT_EQ(f.page->edits().value(QStringLiteral("a")), QStringLiteral("Ann Leigh"));
    EXPECT_EQ(f.sent.size(), 1);
    QTest::keyClick(f.termFields().first(), Qt::Key_Return);
    f.settle();
    EXPECT_EQ(f.sent.last(), QStringLiteral("patch a|Ann Leigh"));

    f.page->findChildren<QAbstractButton *>(QStringLiteral("ostrel.vocabulary.delete")).first()->click();
    f.settle();
    EXPECT_EQ(f.sent.last(), QStringLiteral("delete a"));
    EXPECT_EQ(f.termFields().size(), 1);
}

TEST(VocabularySettingsForm, SuggestionsAndLoadFailure)
{
    PageFixture f;
    f.settle();
    f.ledger.recordCorrections(QStringLiteral("call Jon now"), QStringLiteral("call John now"));
    f.settle();
    EXPECT_TRUE(f.page->shownSpec().suggestions.empty());  // once is not enough
    f.ledger.recordCorrections(QStringLiteral("ask Jonn"), QStringLiteral("ask John"));
    f.ledger.recordCorrections(QStringLiteral("ask Zeda"), QStringLiteral("ask Zelda"));
    f.ledger.recordCorrections(QStringLiteral("ask Zelde"), QStringLiteral("ask Zelda"));
    f.settle();
    ASSERT_EQ(f.page->shownSpec().suggestions.size(), 2u);
    f.page->dismissSuggestion(QStringLiteral("Zelda"));
    f.settle();
    ASSERT_EQ(f.page->shownSpec().suggestions.size(), 1u);
    f.page->findChild<QAbstractButton *>(QStringLiteral("ostrel.vocabulary.suggestion-add"))->click();
    f.settle();
    EXPECT_EQ(f.sent.last(), QStringLiteral("create John|correction"));
    EXPECT_TRUE(f.page->shownSpec().suggestions.empty());
    EXPECT_EQ(f.ledger.ledger().entries.count(QStringLiteral("john")), 0u);  // an added term leaves the ledger

    f.offline = true;
    f.page->retryLoad();
    f.settle();
    EXPECT_EQ(f.page->shownSpec().loadFailure, FriendlyError::message(std::runtime_error("The service can't be reached.")));
    EXPECT_EQ(f.page->shownSpec().termsForm, VocabularyPaneSpec::TermsForm::kinds);  // the held terms stay listed
    EXPECT_TRUE(f.page->findChild<QWidget *>(QStringLiteral("ostrel.vocabulary.load-failure")));
}

} // namespace
} // namespace ostrel::test
