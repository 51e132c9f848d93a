#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/DesignSystem.h"
#include "tests/Views/Design/AppearanceRestore.h"
#include "Ostrel/Vocabulary/VocabImportSheet.h"
#include "Ostrel/Vocabulary/VocabImportSheetSpec.h"
#include "Ostrel/Vocabulary/VocabularyPaneSpec.h"
#include "Ostrel/Vocabulary/VocabularySettingsForm.h"
#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Support/FriendlyError.h"
#include "OstrelKit/Vocabulary/VocabCorrections.h"
#include "OstrelKit/Vocabulary/VocabStore.h"

#include <QCoro/QCoroTimer>
#include <QtCore/QTemporaryDir>
#include <QtGui/QAccessible>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace ostrel::test {
namespace {

// Fills in the id, the text and the kind and leaves the rest of the term at its defaults. The fake
// service uses it for the answer to an add too, so listed and created terms have the same shape.
VocabTermOut termOf(const QString &id, const QString &text, const QString &kind)
{
    VocabTermOut t;
    t.id = id;
    t.term = text;
    t.kind = VocabKind(kind);
    return t;
}

// Feeds the spec a mixed store and checks the grouping, the sorting and the suggestions without
// any widget. The blocks expected are people first and terms last, with NASA, the one acronym, in
// the section between.
TEST(VocabularyPaneSpec, BlocksFollowTheStore)
{
    const std::vector<VocabTermOut> terms = {termOf("1", "zed", "term"), termOf("2", "NASA", "acronym"), termOf("3", "Ann Lee", "person"),
                                             termOf("4", "apple", "gadget"), termOf("6", "Zulu", "term"), termOf("5", "Bob Ray", "person")};
    VocabCorrections::Ledger ledger;
    // Two different mishearings of John count together: Jon and Jonn make "fixed 2 times", which
    // is enough for a suggestion. "Once" has a single fix and stays out.
    ledger.record(QStringLiteral("Jon"), QStringLiteral("John"), Date(1));
    ledger.record(QStringLiteral("Jonn"), QStringLiteral("John"), Date(2));
    ledger.record(QStringLiteral("nasa"), QStringLiteral("NASA"), Date(1));
    ledger.record(QStringLiteral("nassa"), QStringLiteral("NASA"), Date(2));  // already a term: not suggested
    ledger.record(QStringLiteral("once"), QStringLiteral("Once"), Date(1));
    // Edits are keyed by term id, not by text: id 1 is "zed", whose row must show "zed typed".
    const QHash<QString, QString> edits = {{QStringLiteral("1"), QStringLiteral("zed typed")}};
    VocabularyPaneInput in;
    // The input borrows the list, the ledger and the edits by pointer, so these locals must stay
    // alive until the spec is made.
    in.terms = &terms;
    in.ledger = &ledger;
    in.edits = &edits;
    // White space alone is no draft, hence canAdd is false although no add is running.
    in.draft = QStringLiteral(" \t ");
    VocabularyPaneSpec s = VocabularyPane::spec(in);
    EXPECT_FALSE(s.canAdd);
    ASSERT_EQ(s.suggestions.size(), 1u);
    EXPECT_EQ(s.suggestions[0].detail, QStringLiteral("Heard as Jon, Jonn \u00b7 fixed 2 times"));
    EXPECT_EQ(*s.suggestions[0].term, QStringLiteral("John"));
    // The suggestion's id is the lower-cased term, the same form the ledger uses for its keys.
    EXPECT_EQ(*s.suggestions[0].id, QStringLiteral("john"));
    ASSERT_EQ(s.sections.size(), 3u);
    EXPECT_EQ(s.sections[0].title, QStringLiteral("People"));
    ASSERT_EQ(s.sections[0].rows.size(), 2u);
    EXPECT_EQ(*s.sections[0].rows[0].text, QStringLiteral("Ann Lee"));
    EXPECT_EQ(s.sections[2].title, QStringLiteral("Terms"));
    ASSERT_EQ(s.sections[2].rows.size(), 3u);
    EXPECT_EQ(*s.sections[2].rows[0].text, QStringLiteral("apple"));      // an unknown kind is a term
    EXPECT_EQ(*s.sections[2].rows[1].text, QStringLiteral("zed typed"));  // a pending edit shows; order by the term
    EXPECT_EQ(*s.sections[2].rows[2].text, QStringLiteral("Zulu"));       // case-insensitive

    // The rows fix which state wins. Held terms beat both a running load and a failure, a failure
    // beats a running load, and the empty form needs all three to be absent.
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
        // A null pointer means that no list is held. The ledger and the edits are left unset here,
        // so the spec has to manage without them.
        k.terms = c.terms ? &terms : nullptr;
        k.loading = c.loading;
        if (c.failure)
            k.loadFailure = QStringLiteral("offline");
        // The draft is a valid one, so a blank field can't be the reason that canAdd is false
        // below.
        k.draft = QStringLiteral("x");
        k.adding = true;
        const VocabularyPaneSpec ks = VocabularyPane::spec(k);
        EXPECT_EQ(ks.termsForm, c.form);
        EXPECT_FALSE(ks.canAdd);  // an add is running
    }
}

// Member order matters. The ledger reads its folder from dir, so dir comes first; members are
// destroyed in reverse, so the page goes before the store and the ledger it points to. The service
// lambdas capture this, which ties them to the fixture's address.
struct PageFixture {
    QTemporaryDir dir;
    // Each write that reaches the service, in order, as "verb id-or-term|detail". Reads are
    // counted in fetches instead.
    QStringList sent;
    bool offline = false;
    // What a read returns. Writes don't change it, so a row that appears or vanishes after an add
    // or a delete comes from the store's own bookkeeping, not from this list.
    std::vector<VocabTermOut> service = {termOf("a", "Ann Lee", "person")};
    // Created terms get the ids "1", "2" and so on, which can't collide with the letter ids used
    // in service.
    int next = 0;
    // While set, the service holds its answer to an add (the test lets it go).
    bool holdCreates = false;
    // While set, reads of the list wait (until let go or cancelled).
    bool holdFetches = false;
    // Counted when a read starts, before any hold, so a read that is later cancelled is included.
    int fetches = 0;
    VocabCorrectionStore ledger{dir.path()};
    std::unique_ptr<VocabStore> store;
    std::unique_ptr<VocabularySettingsForm> page;

    PageFixture()
    {
        VocabStore::Services s;
        // The loop polls every 5 ms and ends on release or on cancellation. Cancellation is tested
        // before offline, so a cancelled read is reported as cancelled even while the service is
        // down.
        s.fetch = [this](CancellationToken cancellation) -> QCoro::Task<std::vector<VocabTermOut>> {
            ++fetches;
            while (holdFetches && !cancellation.isCancelled())
                co_await QCoro::sleepFor(std::chrono::milliseconds(5));
            // As the server client does: a cancelled read stops with CancelledError.
            cancellation.throwIfCancelled();
            if (offline)
                throw std::runtime_error("The service can't be reached.");
            // Returns an explicit copy, so that service keeps its contents for the next read.
            co_return std::vector<VocabTermOut>(service);
        };
        // The strings are taken by value because the coroutine can suspend: its frame then owns
        // them, where a reference could outlive the caller's string.
        s.create = [this](QString term, QString kind, QString source) -> QCoro::Task<VocabTermOut> {
            // Logged before the hold, so a test can see that the request has gone out while its
            // answer is still pending.
            sent << QStringLiteral("create ") + term + QLatin1Char('|') + source;
            while (holdCreates)
                co_await QCoro::sleepFor(std::chrono::milliseconds(5));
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
        // Connects the store to the ledger: once a term is added, its corrections can be dropped
        // and the suggestion disappears.
        s.forgetCorrection = [this](const QString &t) { ledger.forget(t); };
        store = std::make_unique<VocabStore>(std::move(s));
        // The form gets plain pointers; the fixture keeps ownership of both the store and the
        // ledger.
        page = std::make_unique<VocabularySettingsForm>(store.get(), &ledger);
        page->resize(600, 900);
        page->show();
        page->activateWindow();
        // Focus checks and key input need an active window. EXPECT rather than ASSERT, since a
        // fatal assertion returns from the function and can't be used in a constructor.
        EXPECT_TRUE(QTest::qWaitForWindowActive(page.get()));
    }
    // Runs the event loop for 20 ms, long enough for pending coroutines to resume and the page to
    // update, and for a few turns of the 5 ms polls above.
    void settle() { QTest::qWait(20); }
    // Searches by object name on each call, so callers get the fields that exist now instead of
    // pointers from before an update.
    QList<QLineEdit *> termFields() { return page->findChildren<QLineEdit *>(QStringLiteral("ostrel.vocabulary.term-field")); }
};

TEST(VocabularySettingsForm, AddRenameDeleteThroughTheFields)
{
    PageFixture f;
    f.settle();
    ASSERT_EQ(f.termFields().size(), 1);
    // Two spaces and a small l: the duplicate check has to ignore both spacing and case to match
    // "Ann Lee".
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
    // Comparing the whole log also proves that the refused duplicate never reached the service.
    EXPECT_EQ(f.sent, QStringList{QStringLiteral("create NASA|manual")});
    EXPECT_TRUE(f.page->addField()->text().isEmpty());
    EXPECT_TRUE(f.page->addField()->hasFocus());
    ASSERT_EQ(f.termFields().size(), 2);

    // Typing in a term field and leaving it sends nothing; Return renames.
    QLineEdit *ann = f.termFields().first();
    // Selecting all first makes the typed text replace the old name instead of extending it. This
    // is Ann's field because people are listed ahead of acronyms.
    ann->setFocus();
    ann->selectAll();
    QTest::keyClicks(ann, QStringLiteral("Ann Leigh"));
    f.settle();
    // The unsent text is kept by the form under the term's id, and the log still holds just the
    // one create.
    EXPECT_EQ(f.page->edits().value(QStringLiteral("a")), QStringLiteral("Ann Leigh"));
    EXPECT_EQ(f.sent.size(), 1);
    QTest::keyClick(f.termFields().first(), Qt::Key_Return);
    f.settle();
    EXPECT_EQ(f.sent.last(), QStringLiteral("patch a|Ann Leigh"));

    // The first delete button belongs to the first row, which is Ann's, so NASA is the term that
    // remains.
    f.page->findChildren<QAbstractButton *>(QStringLiteral("ostrel.vocabulary.delete")).first()->click();
    f.settle();
    EXPECT_EQ(f.sent.last(), QStringLiteral("delete a"));
    EXPECT_EQ(f.termFields().size(), 1);
}

// The read started as the page came on screen ends with the page: its answer, coming after the
// page was left, lands nowhere (it would fill the next visit, or another account's page, with
// what this one asked for). Coming back reads again.
TEST(VocabularySettingsForm, LeavingThePageCancelsItsLoad)
{
    PageFixture f;
    f.settle();
    ASSERT_EQ(f.store->terms().size(), 1u);
    // The hold and the new list are set before the page is hidden and shown again, so the read
    // started by that show gets stuck. If its answer landed after all, Bea Ode would replace Ann
    // Lee and give it away.
    f.holdFetches = true;
    f.service = {termOf("b", "Bea Ode", "person")};
    f.page->hide();
    f.page->show();
    f.settle();
    const int before = f.fetches;
    f.page->hide();
    // This wait comes before the hold is released, which gives the held read time to notice the
    // cancellation at its next poll.
    f.settle();
    f.holdFetches = false;
    QTest::qWait(50);
    EXPECT_EQ(f.store->terms().size(), 1u);
    EXPECT_EQ(f.store->terms().front().term, QStringLiteral("Ann Lee")) << "the left page's answer landed";
    EXPECT_FALSE(f.store->loadFailure()) << "a cancelled read is no failure";
    EXPECT_FALSE(f.store->loading());

    // Coming back reads again, and that answer shows.
    f.page->show();
    f.settle();
    // The count taken earlier already includes the held read, so a larger one means that a new
    // read was started.
    EXPECT_GT(f.fetches, before);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !f.store->terms().empty() && f.store->terms().front().term == QStringLiteral("Bea Ode"); }, 2000));
}

// The add row's "Add" is the borderless inline button, off until the field holds a character
// other than white space.
TEST(VocabularySettingsForm, TheAddButtonIsInlineAndFollowsTheDraft)
{
    PageFixture f;
    f.settle();
    const auto addButton = [&] { return f.page->findChild<StyledButton *>(QStringLiteral("ostrel.vocabulary.add")); };
    ASSERT_NE(addButton(), nullptr);
    // Fatal on purpose: std::get on the next line throws when the look holds another style.
    ASSERT_TRUE(std::holds_alternative<InlineActionStyle>(addButton()->look()));
    EXPECT_EQ(std::get<InlineActionStyle>(addButton()->look()).cornerRadius, 6);
    EXPECT_FALSE(addButton()->isEnabled());
    QTest::keyClicks(f.page->addField(), QStringLiteral("  "));
    EXPECT_FALSE(addButton()->isEnabled());
    QTest::keyClicks(f.page->addField(), QStringLiteral("k"));
    EXPECT_TRUE(addButton()->isEnabled());
    addButton()->click();
    f.settle();
    // The field holds two spaces and a k, yet "k" is sent: the term is trimmed on its way out.
    EXPECT_EQ(f.sent, QStringList{QStringLiteral("create k|manual")});
}

// Text typed while an add is on its way is the next term: the add's answer does not wipe it.
TEST(VocabularySettingsForm, TextTypedDuringAnAddIsKept)
{
    PageFixture f;
    f.settle();
    f.holdCreates = true;
    QTest::keyClicks(f.page->addField(), QStringLiteral("Kubernetes"));
    QTest::keyClick(f.page->addField(), Qt::Key_Return);
    f.settle();
    ASSERT_TRUE(f.page->adding());
    // Clears "Kubernetes" while its create is still waiting, so the field holds "Helm" when the
    // answer arrives.
    f.page->addField()->clear();
    QTest::keyClicks(f.page->addField(), QStringLiteral("Helm"));
    f.holdCreates = false;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.page->adding(); }, 5000));
    f.settle();
    // "Helm" is kept as a draft and not sent by itself; it would take another Return.
    EXPECT_EQ(f.sent, QStringList{QStringLiteral("create Kubernetes|manual")});
    EXPECT_EQ(f.page->addField()->text(), QStringLiteral("Helm"));
}

TEST(VocabularySettingsForm, SuggestionsAndLoadFailure)
{
    PageFixture f;
    f.settle();
    // The ledger works out the pair from the two sentences: they differ in one word, which gives
    // Jon corrected to John.
    f.ledger.recordCorrections(QStringLiteral("call Jon now"), QStringLiteral("call John now"));
    f.settle();
    EXPECT_TRUE(f.page->shownSpec().suggestions.empty());  // once is not enough
    f.ledger.recordCorrections(QStringLiteral("ask Jonn"), QStringLiteral("ask John"));
    // Zeda and Zelde are each heard once, but both were fixed to Zelda, so together they reach the
    // two fixes a suggestion needs.
    f.ledger.recordCorrections(QStringLiteral("ask Zeda"), QStringLiteral("ask Zelda"));
    f.ledger.recordCorrections(QStringLiteral("ask Zelde"), QStringLiteral("ask Zelda"));
    f.settle();
    ASSERT_EQ(f.page->shownSpec().suggestions.size(), 2u);
    // The symbols of the add row, the suggestions and the terms are pictures nobody hears.
    int pictures = 0;
    // Descends the accessibility tree, skipping invisible nodes with everything below them. It is
    // a std::function because the lambda has to call itself by name.
    const std::function<void(QAccessibleInterface *)> walk = [&](QAccessibleInterface *node) {
        if (!node || node->state().invisible)
            return;
        if (node->role() == QAccessible::Graphic)
            ++pictures;
        for (int i = 0; i < node->childCount(); ++i)
            walk(node->child(i));
    };
    walk(QAccessible::queryAccessibleInterface(f.page.get()));
    EXPECT_EQ(pictures, 0);
    // The counterpart of the check above: the symbols must really be on screen, or finding no
    // pictures in the tree would prove nothing.
    int drawn = 0;
    for (const QLabel *label : f.page->findChildren<QLabel *>())
        drawn += label->isVisible() && !label->pixmap().isNull();
    EXPECT_GE(drawn, 4);  // plus, two sparkles, the term's kind
    // With Zelda dismissed, the one add button left under the suggestions is John's.
    f.page->dismissSuggestion(QStringLiteral("Zelda"));
    f.settle();
    ASSERT_EQ(f.page->shownSpec().suggestions.size(), 1u);
    f.page->findChild<QAbstractButton *>(QStringLiteral("ostrel.vocabulary.suggestion-add"))->click();
    f.settle();
    // The source is "correction" where a typed term has "manual", so the service can tell the two
    // apart.
    EXPECT_EQ(f.sent.last(), QStringLiteral("create John|correction"));
    EXPECT_TRUE(f.page->shownSpec().suggestions.empty());
    EXPECT_EQ(f.ledger.ledger().entries.count(QStringLiteral("john")), 0u);  // an added term leaves the ledger

    // Set after a successful load, so the failed retry meets a store that already holds terms and
    // must report the error beside them.
    f.offline = true;
    f.page->retryLoad();
    f.settle();
    EXPECT_EQ(f.page->shownSpec().loadFailure, FriendlyError::message(std::runtime_error("The service can't be reached.")));
    EXPECT_EQ(f.page->shownSpec().termsForm, VocabularyPaneSpec::TermsForm::kinds);  // the held terms stay listed
    EXPECT_TRUE(f.page->findChild<QWidget *>(QStringLiteral("ostrel.vocabulary.load-failure")));
}

// Infers the kind from the text and marks the source as contacts. A known candidate is one whose
// name the vocabulary already has.
VocabTerms::Candidate candidate(const char *id, const char *term, bool known = false)
{
    return {QString::fromUtf8(id), QString::fromUtf8(term), VocabTerms::inferKind(QString::fromUtf8(term)), VocabTerms::Source::contacts, known};
}

// Runs the sheet's spec over a table of candidates, messages and selections. The empty message
// also picks the title: the contacts message gives the contacts title, any other the one for
// meetings.
TEST(VocabImportSheetSpec, WhatTheSheetOffers)
{
    using Line = VocabImportSheetSpec::SecondLine;
    const std::vector<VocabTerms::Candidate> mixed = {candidate("1", "Ann Lee"), candidate("2", "Bob Ray", true), candidate("3", "Cy Doe")};
    const std::vector<VocabTerms::Candidate> known = {candidate("2", "Bob Ray", true)};
    struct Case {
        const char *name;
        std::vector<VocabTerms::Candidate> candidates;
        QString emptyMessage;
        QSet<QString> selected;
        Line line;
        bool buttons;
        bool showsAdd;
        bool addEnabled;
        std::optional<QString> emptyTitle;
    };
    const QString contacts = VocabImportSheetSpec::contactsEmptyMessage();
    const QString invitees = VocabImportSheetSpec::inviteesEmptyMessage();
    // In "all known" the selection names id 2, yet neither the buttons nor Add are shown, since a
    // known name can't be added. In "nothing ticked" Add stays visible but is disabled.
    const Case cases[] = {
        {"no contacts", {}, contacts, {}, Line::none, false, false, false, QStringLiteral("No names found in Contacts")},
        {"no invitees", {}, invitees, {}, Line::none, false, false, false, QStringLiteral("No meeting names to import")},
        {"unknown source", {}, QStringLiteral("other"), {}, Line::none, false, false, false, QStringLiteral("No meeting names to import")},
        {"all known", known, contacts, {QStringLiteral("2")}, Line::allKnown, false, false, false, std::nullopt},
        {"first selection", mixed, contacts, VocabImportSheetSpec::newIDs(mixed), Line::choose, true, true, true, std::nullopt},
        {"nothing ticked", mixed, contacts, {}, Line::choose, true, true, false, std::nullopt},
    };
    for (const Case &c : cases) {
        const VocabImportSheetSpec s = VocabImportSheetSpec::make(c.candidates, c.emptyMessage, c.selected);
        EXPECT_EQ(s.title, QStringLiteral("Add to vocabulary")) << c.name;
        EXPECT_EQ(s.secondLine, c.line) << c.name;
        EXPECT_EQ(s.selectionButtons, c.buttons) << c.name;
        EXPECT_EQ(s.showsAdd, c.showsAdd) << c.name;
        EXPECT_EQ(s.addEnabled, c.addEnabled) << c.name;
        // Reduces the empty state to its title, so that a missing state and a wrong title are
        // caught by the same comparison.
        EXPECT_EQ(s.emptyState ? std::optional<QString>(s.emptyState->title) : std::nullopt, c.emptyTitle) << c.name;
        EXPECT_EQ(s.rows.size(), c.candidates.size()) << c.name;
        for (const VocabImportSheetSpec::Row &r : s.rows)
            EXPECT_EQ(r.checkbox, r.id != QStringLiteral("2")) << c.name;  // a known name is never offered
    }
    // A known id never enters the selection; the chosen keep the list's order.
    EXPECT_EQ(VocabImportSheetSpec::newIDs(mixed), (QSet<QString>{QStringLiteral("1"), QStringLiteral("3")}));
    // The selection includes the known id 2 and is an unordered set. The result must drop Bob and
    // follow the candidate list, so Ann comes before Cy.
    const auto chosen = VocabImportSheetSpec::chosen(mixed, {QStringLiteral("3"), QStringLiteral("2"), QStringLiteral("1")});
    ASSERT_EQ(chosen.size(), 2u);
    EXPECT_EQ(chosen[0].term, QStringLiteral("Ann Lee"));
    EXPECT_EQ(chosen[1].term, QStringLiteral("Cy Doe"));
}

TEST(VocabImportSheet, TicksAndButtonsDecideWhatIsAdded)
{
    // One entry for each press of Add, so both the number of calls and the names handed over can
    // be checked.
    std::vector<std::vector<VocabTerms::Candidate>> added;
    int cancelled = 0;
    VocabImportSheet sheet({candidate("1", "Ann Lee"), candidate("2", "Bob Ray", true), candidate("3", "Cy Doe")},
                           VocabImportSheetSpec::contactsEmptyMessage(), [&](auto chosen) { added.push_back(std::move(chosen)); },
                           [&] { ++cancelled; });
    sheet.show();
    const auto add = [&] { return sheet.findChild<QAbstractButton *>(QStringLiteral("ostrel.vocabulary.import-add")); };
    const auto boxes = [&] { return sheet.findChildren<QCheckBox *>(QStringLiteral("ostrel.vocabulary.import-candidate")); };
    // Fatal because the boxes are indexed below. Box 0 is Ann and box 1 is Cy, as Bob has no box.
    ASSERT_EQ(boxes().size(), 2);  // the known name has none
    EXPECT_TRUE(add()->isEnabled());
    sheet.findChild<QAbstractButton *>(QStringLiteral("ostrel.vocabulary.import-deselect-all"))->click();
    EXPECT_FALSE(add()->isEnabled());
    EXPECT_FALSE(boxes()[0]->isChecked());
    boxes()[1]->click();
    EXPECT_TRUE(add()->isEnabled());
    add()->click();
    ASSERT_EQ(added.size(), 1u);
    ASSERT_EQ(added[0].size(), 1u);
    EXPECT_EQ(added[0][0].term, QStringLiteral("Cy Doe"));
    sheet.findChild<QAbstractButton *>(QStringLiteral("ostrel.vocabulary.import-select-all"))->click();
    // Selecting all takes ids 1 and 3 and leaves out Bob's 2.
    EXPECT_EQ(sheet.selected(), (QSet<QString>{QStringLiteral("1"), QStringLiteral("3")}));
    sheet.findChild<QAbstractButton *>(QStringLiteral("ostrel.vocabulary.import-cancel"))->click();
    EXPECT_EQ(cancelled, 1);
}

// Adds import sources to the page fixture, each steered by a member that a test can change between
// clicks. The default contacts cover three outcomes: a name already in the vocabulary, an address
// to turn into a name, and a text too poor to offer.
struct ImportFixture : PageFixture {
    std::optional<QStringList> contactNames = QStringList{QStringLiteral("Ann Lee"), QStringLiteral("zoe.park@example.com"), QStringLiteral("x")};
    std::optional<QString> readFailure;
    std::optional<QString> chosenFile;
    QStringList filesRead;
    int choosers = 0;
    bool calendars = false;
    int calendarSettings = 0;

    ImportFixture()
    {
        VocabularySettingsForm::ImportSources s;
        s.contactNames = [this]() -> QCoro::Task<std::optional<QStringList>> {
            // Checked before the names, so a set failure wins even when contactNames is empty.
            // Thrown inside a coroutine, it reaches the form when the task is awaited.
            if (readFailure)
                throw ContactsImport::ReadError(readFailure->toStdString());
            co_return std::optional<QStringList>(contactNames);  // a copy: QCoro moves from a returned member
        };
        // An empty optional stands for a cancelled chooser.
        s.chooseVCardFile = [this](QWidget *) {
            ++choosers;
            return chosenFile;
        };
        s.vCardNames = [this](QString path) -> QCoro::Task<QStringList> {
            filesRead << path;
            co_return QStringList{QStringLiteral("Vic Card")};
        };
        s.canReadCalendars = [this] { return calendars; };
        // Writes its two arguments into the name, which lets a test read the requested range off
        // the sheet.
        s.attendeeNames = [](int back, int ahead) { return QStringList{QStringLiteral("Meg Ito %1 %2").arg(back).arg(ahead)}; };
        s.openCalendarSettings = [this] { ++calendarSettings; };
        page->setImportSources(std::move(s));
        settle();
    }
    QAbstractButton *button(const char *name) { return page->findChild<QAbstractButton *>(QString::fromUtf8(name)); }
    // Lists the sheet's rows as text, with " (added)" after those that have no checkbox. Without
    // an open sheet the result is empty.
    std::vector<QString> offered()
    {
        std::vector<QString> terms;
        if (VocabImportSheet *sheet = page->importSheet())
            for (const VocabImportSheetSpec::Row &r : sheet->shownSpec().rows)
                terms.push_back(r.term + (r.checkbox ? QString() : QStringLiteral(" (added)")));
        return terms;
    }
};

TEST(VocabularySettingsForm, ContactsImportOffersNewNamesAndAddsTheChosen)
{
    ImportFixture f;
    EXPECT_TRUE(f.button("ostrel.vocabulary.import-contacts")->isEnabled());
    EXPECT_TRUE(f.page->findChild<QLabel *>(QStringLiteral("ostrel.vocabulary.contacts-note")));
    f.button("ostrel.vocabulary.import-contacts")->click();
    f.settle();
    ASSERT_TRUE(f.page->importing());
    EXPECT_EQ(f.offered(), (std::vector<QString>{QStringLiteral("Ann Lee (added)"), QStringLiteral("Zoe Park")}));
    // The sheet's window is titled as the sheet: the name it is announced and listed by.
    ASSERT_TRUE(f.page->importSheet());
    EXPECT_EQ(f.page->importSheet()->window()->windowTitle(), QStringLiteral("Add to vocabulary"));
    // Copied out now, because cancelling drops the record it is read from.
    const QString first = f.page->importing()->id;
    EXPECT_EQ(first.size(), 36);
    EXPECT_EQ(first, first.toLower());

    f.page->cancelImport();
    EXPECT_FALSE(f.page->importing());
    // The next import is another record, with its own selection.
    f.button("ostrel.vocabulary.import-contacts")->click();
    f.settle();
    ASSERT_TRUE(f.page->importing());
    EXPECT_NE(f.page->importing()->id, first);
    ASSERT_TRUE(f.page->importSheet());
    f.page->importSheet()->findChild<QAbstractButton *>(QStringLiteral("ostrel.vocabulary.import-add"))->click();
    // The sheet is gone before the store has added anything.
    EXPECT_FALSE(f.page->importing());
    EXPECT_FALSE(f.page->importSheet());
    f.settle();
    // Nothing was ticked by hand: the sheet opens with the new names selected, so Zoe Park is sent
    // and Ann Lee is not.
    EXPECT_EQ(f.sent, QStringList{QStringLiteral("create Zoe Park|contacts")});
    EXPECT_EQ(f.termFields().size(), 2);
}

TEST(VocabularySettingsForm, ContactsImportFallsBackToAFileAndSaysWhatFailed)
{
    ImportFixture f;
    // No address-book service: the user picks a vCard file; cancelling that shows nothing.
    f.contactNames = std::nullopt;
    f.button("ostrel.vocabulary.import-contacts")->click();
    f.settle();
    EXPECT_EQ(f.choosers, 1);
    EXPECT_FALSE(f.page->importing());
    EXPECT_FALSE(f.page->findChild<QLabel *>(QStringLiteral("ostrel.vocabulary.import-failure")));
    // The path is never opened; the fake reader logs it and returns a fixed name.
    f.chosenFile = QStringLiteral("/tmp/people.vcf");
    f.button("ostrel.vocabulary.import-contacts")->click();
    f.settle();
    EXPECT_EQ(f.filesRead, QStringList{QStringLiteral("/tmp/people.vcf")});
    EXPECT_EQ(f.offered(), std::vector<QString>{QStringLiteral("Vic Card")});
    // Closes the sheet, so that the check after the failed read can't be answered by this import.
    f.page->cancelImport();

    f.readFailure = QStringLiteral("the address book went away");
    f.button("ostrel.vocabulary.import-contacts")->click();
    f.settle();
    EXPECT_FALSE(f.page->importing());
    ASSERT_TRUE(f.page->findChild<QLabel *>(QStringLiteral("ostrel.vocabulary.import-failure")));
    EXPECT_EQ(f.page->findChild<QLabel *>(QStringLiteral("ostrel.vocabulary.import-failure-detail"))->text(),
              FriendlyError::message(std::runtime_error("the address book went away")));
    // The next read clears it.
    f.readFailure.reset();
    // contactNames is still empty and a file is still chosen, so this import goes through the
    // vCard route again and opens a sheet.
    f.button("ostrel.vocabulary.import-contacts")->click();
    f.settle();
    EXPECT_FALSE(f.page->findChild<QLabel *>(QStringLiteral("ostrel.vocabulary.import-failure")));
    EXPECT_TRUE(f.page->importing());
}

TEST(VocabularySettingsForm, InviteeImportNeedsReadableCalendars)
{
    ImportFixture f;
    EXPECT_FALSE(f.button("ostrel.vocabulary.import-invitees")->isEnabled());
    f.button("ostrel.vocabulary.open-calendar-settings")->click();
    EXPECT_EQ(f.calendarSettings, 1);
    f.calendars = true;
    // The flag is a plain member that signals nothing, so the page is rebuilt by hand to ask again
    // whether calendars can be read.
    f.page->build();
    EXPECT_FALSE(f.button("ostrel.vocabulary.open-calendar-settings"));
    // No wait is needed here: attendee names come from an ordinary call, not a coroutine, so the
    // sheet is open when the click returns.
    f.button("ostrel.vocabulary.import-invitees")->click();
    ASSERT_TRUE(f.page->importing());
    EXPECT_EQ(f.page->importing()->emptyMessage, VocabImportSheetSpec::inviteesEmptyMessage());
    // The name shows that the form asked for 30 back and 30 ahead.
    EXPECT_EQ(f.offered(), std::vector<QString>{QStringLiteral("Meg Ito 30 30")});
    EXPECT_EQ(f.page->importing()->candidates[0].source, VocabTerms::Source::roster);
}

// The vocabulary's borderless fields, shown in light and switched to dark, write in the dark
// appearance's text colour over the page (a style sheet had fixed the light one).
TEST(VocabularySettingsForm, TheFieldsFollowAnAppearanceSwitch)
{
    // The palette belongs to the whole application and is put back on the last line. Keep the
    // checks in between non-fatal: an ASSERT would return early and leave the dark palette to
    // later tests.
    const QPalette before = qApp->palette();
    qApp->setPalette(DesignSystem::palette(Appearance::light()));
    PageFixture f;
    f.settle();
    const QPalette dark = DesignSystem::palette(Appearance::darkAppearance());
    qApp->setPalette(dark);
    // Delivers the palette change to the widgets before their colours are read.
    QCoreApplication::processEvents();
    QList<QLineEdit *> fields = f.termFields();
    fields.prepend(f.page->addField());
    for (QLineEdit *field : fields) {
        EXPECT_EQ(field->palette().color(QPalette::Text), dark.color(QPalette::Text)) << field->objectName().toStdString();
        // A fully transparent base lets the page show through the field in either appearance.
        EXPECT_EQ(field->palette().color(QPalette::Base).alpha(), 0);
    }
    qApp->setPalette(before);
}

// The darkest or lightest ink of a symbol, by the most opaque of its pixels.
int symbolInkLightness(const QLabel *symbol)
{
    const QImage image = symbol->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    // The result stays -1 when no pixel has any opacity.
    int alpha = 0, lightness = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Smoothed edges are partly transparent, so the most opaque pixel is the best sample
            // of the ink. The strict comparison keeps the first of several equally opaque ones.
            if (c.alpha() > alpha) {
                alpha = c.alpha();
                lightness = c.lightness();
            }
        }
    return lightness;
}

TEST(VocabularySettingsForm, TheSymbolsFollowAnAppearanceSwitch)
{
    // Declared ahead of the fixture, so it is destroyed after the page is gone.
    AppearanceRestore restore;
    AppearanceMonitor::shared().setOverride(Appearance::light());
    PageFixture f;
    f.settle();
    // The add row's plus and the person row's symbol.
    const auto symbols = [&f] {
        // Collects the labels that carry a picture, hidden ones included. It is called again after
        // the switch instead of keeping pointers to labels that may have been replaced.
        QList<QLabel *> found;
        for (QLabel *label : f.page->findChildren<QLabel *>())
            if (!label->pixmap().isNull())
                found << label;
        return found;
    };
    ASSERT_EQ(symbols().size(), 2);
    for (const QLabel *symbol : symbols())
        EXPECT_LT(symbolInkLightness(symbol), 100);
    // QColor lightness runs from 0 to 255. The ink must go from below 100 to above 150, so a mid
    // grey such as 120 would fail in both appearances.
    AppearanceMonitor::shared().setOverride(Appearance::darkAppearance());
    QCoreApplication::processEvents();
    ASSERT_EQ(symbols().size(), 2);
    for (const QLabel *symbol : symbols())
        EXPECT_GT(symbolInkLightness(symbol), 150);
}

} // namespace
} // namespace ostrel::test
