// The record of earlier imports: what it marks on the scope step and leaves out of the selection.

#include "ImportViewModelBed.h"
#include "Ostrel/Design/AppDisclosureGroup.h"

namespace ostrel {
namespace {

// A task imported before marks the desktop list it is in now, though its record names no list;
// an answer that comes after another source was chosen marks nothing.
TEST_F(ImportViewModelTest, DesktopListsHoldingEarlierTasksAreMarked)
{
    // The hooks are replaced on this local copy first, because the copy is moved into the model
    // further down and can't be changed through env after that.
    ImportViewModel::Environment env = environment();
    env.provenanceRead = []() -> QCoro::Task<std::vector<ImportReceipt::Entry>> {
        ImportReceipt::Entry e;
        // The store's own id stands apart from this one: id and key carry the prefix
        // "apple-reminders:", while source_id is the bare "t1". The bare form is what the lists
        // are asked about, as the check on asked->ids shows.
        e.id = e.key = QStringLiteral("apple-reminders:t1");
        e.kind = QStringLiteral("task");
        e.state = QStringLiteral("imported");
        // There is no container_id here, unlike in the notes record of the next test. The list can
        // therefore be found only by asking desktopTaskListsHolding which lists hold the task now.
        e.sourceMetadata = std::map<QString, QString>{{QStringLiteral("import_app"), QStringLiteral("reminders")},
                                                      {QStringLiteral("source_id"), QStringLiteral("t1")}};
        co_return std::vector<ImportReceipt::Entry>{e};
    };
    env.desktopTaskLists = [] {
        return std::vector<DesktopNotebook>{{QStringLiteral("l1"), QStringLiteral("Errands")}, {QStringLiteral("l2"), QStringLiteral("Work")}};
    };
    // The hook and the test body both use ids and delayMs, so each access takes the lock. One
    // element is added to ids per call, which makes its size the count of calls so far.
    struct Asked {
        std::mutex lock;
        std::vector<QSet<QString>> ids;
        int delayMs = 0;
    };
    // The hook holds its own reference, so this state stays alive for a call that is still
    // sleeping when the test body ends.
    auto asked = std::make_shared<Asked>();
    env.desktopTaskListsHolding = [asked](const QSet<QString> &ids) {
        int delay = 0;
        {
            // The call is recorded before the sleep and the lock is let go before it too. That way
            // the test can see that a call has begun while its answer is still held back; sleeping
            // under the lock would stall the test's polling instead.
            std::lock_guard guard(asked->lock);
            asked->ids.push_back(ids);
            delay = asked->delayMs;
        }
        QThread::msleep(delay);
        // The answer is "l2" whatever was asked, so the mark on Work shows that the answer was
        // used, and the ids passed in need a check of their own.
        return QSet<QString>{QStringLiteral("l2")};
    };
    ImportViewModel model(std::move(env));
    ImportPage page(model, [](QWidget *, const ImportPage::ChooserRequest &) { return QStringList{}; });
    // With the page's own loading off, the counts of 1, 2 and 3 calls expected below come from the
    // explicit load() calls alone. The next test leaves loading on and counts on the page's load.
    page.setLoadsData(false);
    page.show();

    model.selectSource(GuidedImportSource::reminders);
    model.earlier().load();
    // The mark arrives some time after load() returns, so it is polled for. The unmarked list is
    // looked at only afterwards; checked sooner, it would pass just because no answer had come
    // yet.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.earlier().previouslyImported(QStringLiteral("l2"), QStringLiteral("Work"), QString()); }, 3000));
    EXPECT_FALSE(model.earlier().previouslyImported(QStringLiteral("l1"), QStringLiteral("Errands"), QString()));
    {
        std::lock_guard guard(asked->lock);
        ASSERT_EQ(asked->ids.size(), 1u);
        EXPECT_EQ(asked->ids.front(), QSet<QString>{QStringLiteral("t1")}) << "the ids the tasks had in the store";
    }
    model.desktop().openDesktopTaskLists();
    waitIdle(model);
    // Pending events are run so that the page has taken up the scope step before its list is
    // searched for and read.
    QApplication::processEvents();
    auto *scopeList = page.findChild<QListWidget *>(QStringLiteral("import.scope.list"));
    ASSERT_TRUE(scopeList && scopeList->count() == 2);
    EXPECT_EQ(scopeList->item(1)->text(), QStringLiteral("Work"));
    // The mark is in the accessible text, while text() stays the plain list name. A test that
    // looked at text() alone would not notice a lost mark.
    EXPECT_TRUE(scopeList->item(1)->data(Qt::AccessibleTextRole).toString().endsWith(QStringLiteral("Contains imported tasks")))
        << scopeList->item(1)->data(Qt::AccessibleTextRole).toString().toStdString();
    EXPECT_EQ(scopeList->item(0)->text(), QStringLiteral("Errands"));
    // The record worked out again (the source chosen anew) keeps the list.
    model.earlier().load();
    // The wait is for the second call and not for the mark. The mark still stands from the first
    // load, so waiting for it would end at once and prove nothing about the reload.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        std::lock_guard guard(asked->lock);
        return asked->ids.size() == 2;
    }, 3000));
    EXPECT_TRUE(model.earlier().previouslyImported(QStringLiteral("l2"), QStringLiteral("Work"), QString()));

    model.startOver();
    model.selectSource(GuidedImportSource::reminders);
    {
        // From here an answer takes 200 ms. That leaves time to start over and choose another
        // source while the third call is under way, and the 400 ms wait at the end outlasts it.
        std::lock_guard guard(asked->lock);
        asked->delayMs = 200;
    }
    model.earlier().load();
    // Starting over has to wait until the hook has been entered for the third time. Done earlier,
    // it could stop the load before the lists were asked, and there would be no late answer to
    // ignore.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        std::lock_guard guard(asked->lock);
        return asked->ids.size() == 3;
    }, 3000));
    model.startOver();
    model.selectSource(GuidedImportSource::files);
    // This must be longer than the hook's 200 ms delay: the check that follows expects no mark,
    // and it would also pass if the answer had simply not arrived.
    QTest::qWait(400);
    EXPECT_FALSE(model.earlier().previouslyImported(QStringLiteral("l2"), QStringLiteral("Work"), QString())) << "the late answer was for the lists";
}

// What earlier imports brought in, as the service records it: marked on the scope step, left out
// of the selection and listed apart in the review; a subtask of a task imported before can go.
TEST_F(ImportViewModelTest, EarlierImportsAreMarkedAndLeftOutOfTheSelection)
{
    ImportViewModel::Environment env = environment();
    // The count is shared with the coroutine, so the test can tell one read that served two loads
    // from two separate reads.
    auto reads = std::make_shared<int>(0);
    env.provenanceRead = [reads]() -> QCoro::Task<std::vector<ImportReceipt::Entry>> {
        ++*reads;
        // The 20 ms pause keeps the first read open after the page has started it. The explicit
        // load() below then meets a read in progress; an immediate answer would leave nothing to
        // join.
        QTimer wait;
        wait.setSingleShot(true);
        wait.start(20);
        co_await wait;
        // The helper gives entries that would count for the notes source, apart from their state.
        // The two exceptions, an item no longer available and one from another app, are made by
        // changing the last entry afterwards.
        const auto entry = [](const char *key, const char *kind, const char *state) {
            ImportReceipt::Entry e;
            e.id = QString::fromLatin1(key);
            e.key = QString::fromLatin1(key);
            e.kind = QString::fromLatin1(kind);
            e.state = QString::fromLatin1(state);
            e.sourceMetadata = std::map<QString, QString>{{QStringLiteral("import_app"), QStringLiteral("notes")},
                                                          {QStringLiteral("container_id"), QStringLiteral("Work")}};
            return e;
        };
        // Of the five entries finally returned, two count: "gnote:a" as imported and
        // "gnote:parent" as a duplicate. "gnote:undone" drops out by its state, "gnote:gone" by
        // its availability and "gnote:b" by its app.
        std::vector<ImportReceipt::Entry> entries{entry("gnote:a", "note", "imported"), entry("gnote:parent", "task", "duplicate"),
                                                  entry("gnote:undone", "note", "undone"), entry("gnote:gone", "note", "imported")};
        // At this point back() is "gnote:gone". The line has to stay ahead of the push_back below,
        // after which back() is "gnote:b".
        entries.back().currentAvailable = false;
        // Another source's import of the same key does not count here.
        entries.push_back(entry("gnote:b", "note", "imported"));
        (*entries.back().sourceMetadata)[QStringLiteral("import_app")] = QStringLiteral("files");
        co_return entries;
    };
    env.desktopNotebooks = [] {
        return std::vector<DesktopNotebook>{{QStringLiteral("Work"), QStringLiteral("Work")}, {QStringLiteral("Home"), QStringLiteral("Home")}};
    };
    env.readDesktopNotes = [](const QSet<QString> &, const CancellationToken &) {
        // The order matters, as the test later picks candidates by position: 0 is "gnote:a" and 4
        // is "gnote:child". The child's parent is in the record but not among these candidates.
        std::vector<ImportCandidate> list{candidate("gnote:a", "note"), candidate("gnote:b", "note"), candidate("gnote:undone", "note"),
                                          candidate("gnote:gone", "note"), candidate("gnote:child", "task", QStringLiteral("gnote:parent"))};
        return ImportDraft::make(QStringLiteral("Gnote"), list);
    };
    ImportViewModel model(std::move(env));
    ImportPage page(model, [](QWidget *, const ImportPage::ChooserRequest &) { return QStringList{}; });
    bool backToAccount = false;
    // The first action only sets a flag, so the test can show at the end that going back twice
    // inside the import did not leave it.
    page.setOnboardingActions({[&] { backToAccount = true; }, [] {}});
    page.show(); // loads the record too
    page.chooseSource(GuidedImportSource::notes);

    // Two loads at once ask the service once.
    model.earlier().load();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.earlier().previousKeys().size() == 2; }, 3000));
    EXPECT_EQ(*reads, 1);
    EXPECT_EQ(model.earlier().previousKeys(), (QSet<QString>{QStringLiteral("gnote:a"), QStringLiteral("gnote:parent")}))
        << "states other than imported, protected and duplicate, items gone and other sources do not count";

    model.desktop().openDesktopNotes();
    waitIdle(model);
    ASSERT_EQ(model.step(), GuidedImportStep::scope);
    QApplication::processEvents();
    auto *scopeList = page.findChild<QListWidget *>(QStringLiteral("import.scope.list"));
    ASSERT_TRUE(scopeList && scopeList->count() == 2);
    EXPECT_TRUE(scopeList->item(0)->data(Qt::AccessibleTextRole).toString().endsWith(QStringLiteral("Contains imported notes")))
        << scopeList->item(0)->data(Qt::AccessibleTextRole).toString().toStdString();
    EXPECT_TRUE(scopeList->item(0)->flags() & Qt::ItemIsUserCheckable) << "a notebook with some imported notes can be chosen";
    EXPECT_EQ(scopeList->item(1)->text(), QStringLiteral("Home"));

    model.readDesktopNotes();
    waitIdle(model);
    ASSERT_EQ(model.step(), GuidedImportStep::review);
    // Candidates are chosen by item.id and not by key, so the id is looked up by position in the
    // draft each time.
    const auto id = [&](int i) { return model.draft()->candidates[std::size_t(i)].item.id; };
    EXPECT_FALSE(model.draft()->selected.contains(id(0)));
    model.review().setSelected({id(4)}, true);
    EXPECT_TRUE(model.draft()->selected.contains(id(4))) << "its parent task was imported before";
    // Asking for an imported candidate is ignored and not reported as an error: the selection
    // stays as it was, and the model still has no message at the end of the test.
    model.review().setSelected({id(0)}, true);
    EXPECT_FALSE(model.draft()->selected.contains(id(0))) << "what is in the library is not chosen again";

    QApplication::processEvents();
    auto *list = page.findChild<QListWidget *>(QStringLiteral("import.review.list"));
    ASSERT_TRUE(list);
    // Rows 0 to 3 are "gnote:b", "gnote:undone", "gnote:gone" and "gnote:child", and row 4 is the
    // heading. Opening the group adds "gnote:a" as row 5, so the count moves between 5 and 6
    // below.
    ASSERT_EQ(list->count(), 5) << "four to choose from and the closed heading";
    // The group's heading is a disclosure control the keyboard reaches and opens.
    const auto groupHeading = [&] { return list->findChild<DisclosureHeader *>(QStringLiteral("import.review.imported")); };
    ASSERT_TRUE(groupHeading());
    EXPECT_EQ(groupHeading()->text(), QStringLiteral("Already imported (1)"));
    EXPECT_TRUE(groupHeading()->focusPolicy() & Qt::TabFocus);
    EXPECT_FALSE(groupHeading()->expanded());
    // A widget reports hasFocus() only while its window is the active one, so the window is
    // activated and waited for before the focus checks.
    page.window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(page.window()));
    groupHeading()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(groupHeading(), Qt::Key_Right);
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->count() == 6; }, 2000));
    // The heading is looked up anew after each change of the list, since a pointer kept from
    // before could belong to a widget the list has since replaced.
    ASSERT_TRUE(groupHeading());
    EXPECT_TRUE(groupHeading()->expanded());
    EXPECT_TRUE(groupHeading()->hasFocus()) << "the keyboard stays on the heading it opened";
    QTest::keyClick(groupHeading(), Qt::Key_Left);
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->count() == 5; }, 2000));
    // Space on the heading works the heading, as on any button; it does not reach the list,
    // which would flip the choice of the row it holds as current.
    list->setCurrentRow(0);
    groupHeading()->setFocus(Qt::TabFocusReason);
    // This copy is compared after both presses of Space, one opening and one closing the group.
    // Row 0 is current meanwhile, so a key that reached the list would show up as a changed
    // choice.
    const QSet<QString> chosen = model.draft()->selected;
    QTest::keyClick(groupHeading(), Qt::Key_Space);
    QApplication::processEvents();
    EXPECT_EQ(model.draft()->selected, chosen);
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->count() == 6 && groupHeading() && groupHeading()->expanded(); }, 2000));
    QTest::keyClick(groupHeading(), Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->count() == 5; }, 2000));
    EXPECT_EQ(model.draft()->selected, chosen);
    QTest::mouseClick(groupHeading(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->count() == 6; }, 2000));
    EXPECT_EQ(list->item(5)->text(), QStringLiteral("Title gnote:a"));
    EXPECT_EQ(list->item(5)->data(Qt::AccessibleTextRole).toString(), QStringLiteral("Title gnote:a")) << "no checkbox to name";
    EXPECT_FALSE(list->item(5)->flags() & Qt::ItemIsUserCheckable);
    // The keyboard passes over the heading, from the last entry to choose to the imported one.
    list->setCurrentRow(3);
    // Row 4 holds the heading, so Down from row 3 lands on row 5 and Up from there returns to row
    // 3.
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(list->currentRow(), 5);
    QTest::keyClick(list, Qt::Key_Up);
    EXPECT_EQ(list->currentRow(), 3);

    // Back in the setup from the review: the notebooks again, nothing lost, nothing asked.
    page.goBack();
    EXPECT_EQ(model.step(), GuidedImportStep::scope);
    EXPECT_FALSE(page.confirmingDiscard());
    EXPECT_TRUE(model.draft());
    // From the notebooks with a draft: asked first.
    page.goBack();
    EXPECT_TRUE(page.confirmingDiscard());
    EXPECT_EQ(model.step(), GuidedImportStep::scope);
    // Cancelling leaves the model on the scope step with its draft, which the second
    // readDesktopNotes() below starts from.
    page.cancelDiscard();
    EXPECT_FALSE(backToAccount);

    model.readDesktopNotes();
    waitIdle(model);
    // Choosing everything here still must not bring in "gnote:a". The keys sent are compared in
    // full, so the four others must be there and in the draft's order.
    chooseAll(model);
    model.run().startImport();
    ASSERT_EQ(fakes->queue.size(), 1u);
    const ImportCommand sent = command(fakes->queue.front());
    QStringList keys;
    for (const ImportItem &item : sent.items)
        keys << item.key;
    EXPECT_EQ(keys, (QStringList{QStringLiteral("gnote:b"), QStringLiteral("gnote:undone"), QStringLiteral("gnote:gone"),
                                 QStringLiteral("gnote:child")}));
    EXPECT_TRUE(model.message() == std::nullopt) << model.message().value_or(QString()).toStdString();
}

// A vault imported from its folder is the same vault in a ZIP chosen later as plain files:
// whether the ZIP holds the folder or only its contents, its notes are already imported.
TEST_F(ImportViewModelTest, AZipOfAVaultImportedFromItsFolderIsAlreadyImported)
{
    // Traced against the record: "Vault.zip/Vault/Daily/a.md" without the archive name is
    // "Vault/Daily/a.md", and "Vault.zip/b.md" with the archive standing for its folder is
    // "Vault/b.md". "new.md" has no entry, and "Other.zip/c.md" does not match "Elsewhere/c.md".
    useCandidates({candidate("Vault.zip/Vault/Daily/a.md", "note"), candidate("Vault.zip/b.md", "note"),
                   candidate("Vault.zip/Vault/new.md", "note"), candidate("Other.zip/c.md", "note")});
    ImportViewModel::Environment env = environment();
    env.provenanceRead = []() -> QCoro::Task<std::vector<ImportReceipt::Entry>> {
        std::vector<ImportReceipt::Entry> entries;
        for (const char *key : {"Vault/Daily/a.md", "Vault/b.md", "Elsewhere/c.md"}) {
            ImportReceipt::Entry e;
            e.id = e.key = QString::fromLatin1(key);
            e.kind = QStringLiteral("note");
            e.state = QStringLiteral("imported");
            // The entries name "obsidian" although the source chosen below is files. They still
            // count, whereas in the test above an entry from files did not count for notes.
            e.sourceMetadata = std::map<QString, QString>{{QStringLiteral("import_app"), QStringLiteral("obsidian")}};
            entries.push_back(e);
        }
        co_return entries;
    };
    ImportViewModel model(std::move(env));
    model.selectSource(GuidedImportSource::files);
    model.earlier().load();
    // The record has to be in before the files are read, because the draft's first selection is
    // checked against it below.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.earlier().previousKeys().isEmpty(); }, 3000));
    model.readFiles({QStringLiteral("/x/Vault.zip")}, false);
    waitIdle(model);
    ASSERT_TRUE(model.draft());
    std::map<QString, bool> before;
    for (const ImportCandidate &c : model.draft()->candidates) {
        before[c.item.key] = model.earlier().importedBefore(c);
        EXPECT_EQ(model.draft()->selected.contains(c.item.id), !model.earlier().importedBefore(c)) << c.item.key.toStdString();
    }
    EXPECT_EQ(before, (std::map<QString, bool>{{"Vault.zip/Vault/Daily/a.md", true}, {"Vault.zip/b.md", true},
                                               {"Vault.zip/Vault/new.md", false}, {"Other.zip/c.md", false}}));
}

// The record is kept per account: a refusal of the service empties it, another failure keeps it.
// An import saved before a restart comes back with what earlier imports brought in marked, though
// the record was read while no import was held.
TEST_F(ImportViewModelTest, ARestoredImportMarksWhatEarlierImportsBroughtIn)
{
    useCandidates({candidate("Work/a.md", "note"), candidate("Home/b.md", "note")});
    {
        // The first model lives in its own block and is gone before the second is made, so what
        // comes back below comes from the saved state. Reading up to the scope step is enough for
        // that; the test makes no call to save.
        ImportViewModel first(environment());
        first.readFiles({QStringLiteral("/x/notes.zip")}, false);
        waitIdle(first);
        ASSERT_EQ(first.step(), GuidedImportStep::scope);
    }
    ImportViewModel::Environment env = environment();
    env.provenanceRead = []() -> QCoro::Task<std::vector<ImportReceipt::Entry>> {
        ImportReceipt::Entry e;
        // The id differs from the key on purpose: the note is recognised by its key "Home/b.md",
        // which the new candidate shares, and not by "note-1".
        e.id = QStringLiteral("note-1");
        e.key = QStringLiteral("Home/b.md");
        e.kind = QStringLiteral("note");
        e.state = QStringLiteral("imported");
        e.sourceMetadata = std::map<QString, QString>{{QStringLiteral("import_app"), QStringLiteral("files")}};
        co_return std::vector<ImportReceipt::Entry>{e};
    };
    ImportViewModel model(std::move(env));
    // No source is chosen yet, so the test watches the revision number to learn that the record
    // was taken in. It has to be read before load() to have something to compare with.
    const std::uint64_t before = model.earlier().revision();
    model.earlier().load();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.earlier().revision() != before; }, 3000));
    model.restoreSnapshot();
    ASSERT_TRUE(model.draft() && model.plan());
    EXPECT_EQ(model.source(), GuidedImportSource::files);
    // The plan files each item key under a group, and the marks are asked for by that group's id.
    const QString home = model.plan()->origins.at(QStringLiteral("Home/b.md")).group;
    const QString work = model.plan()->origins.at(QStringLiteral("Work/a.md")).group;
    // If both notes fell into one group, the two last checks would ask opposite things of the same
    // id, so the test stops here in that case.
    ASSERT_NE(home, work);
    EXPECT_TRUE(model.earlier().isPreviousKey(QStringLiteral("Home/b.md")));
    EXPECT_TRUE(model.earlier().previouslyImported(home, QString(), QString()));
    EXPECT_FALSE(model.earlier().previouslyImported(work, QString(), QString()));
}

// A review saved before a restart comes back on its first candidate: the page shows that row as
// the current one without taking the keyboard.
TEST_F(ImportViewModelTest, ARestoredReviewComesBackOnItsFirstCandidate)
{
    useCandidates({candidate("Work/a.md", "note"), candidate("Home/b.md", "note")});
    {
        ImportViewModel first(environment());
        first.readFiles({QStringLiteral("/x/notes.zip")}, false);
        waitIdle(first);
        reviewAllGroups(first);
        ASSERT_EQ(first.step(), GuidedImportStep::review);
    }
    ImportViewModel model(environment());
    // A fresh model has no candidate to come back on, so the id found after restoreSnapshot() was
    // set by the restore.
    EXPECT_FALSE(model.review().focusID());
    model.restoreSnapshot();
    ASSERT_EQ(model.step(), GuidedImportStep::review);
    const ImportReview::ReviewList review = model.review().reviewList(QString());
    ASSERT_FALSE(review.sections.available.empty());
    // The sections hold references to candidates, which review.candidate() resolves. The front one
    // of the available section is the row the page should open on.
    const QString firstID = review.candidate(review.sections.available.front()).item.id;
    EXPECT_EQ(model.review().focusID(), std::optional<QString>(firstID));
    ImportPage page(model, [](QWidget *, const ImportPage::ChooserRequest &) { return QStringList{}; });
    page.setLoadsData(false);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    QApplication::processEvents();
    auto *list = page.findChild<QListWidget *>(QStringLiteral("import.review.list"));
    ASSERT_TRUE(list);
    ASSERT_TRUE(list->currentItem());
    EXPECT_EQ(list->currentItem()->text(), review.candidate(review.sections.available.front()).item.title);
    EXPECT_FALSE(list->hasFocus());
    // Starting over leaves no candidate to come back on.
    model.startOver();
    EXPECT_FALSE(model.review().focusID());
}

// One model loads three times, with a good answer, a 500 and then a 403. The record and the stored
// copy in the cache are checked together after each load, since one without the other would let a
// forgotten record return or a kept one vanish.
TEST_F(ImportViewModelTest, ARefusedRecordOfEarlierImportsIsForgotten)
{
    ImportViewModel::Environment env = environment();
    // Zero means the service answers with one entry; another number is thrown as the HTTP status
    // of a failure.
    auto answer = std::make_shared<int>(0);
    env.provenanceRead = [answer]() -> QCoro::Task<std::vector<ImportReceipt::Entry>> {
        if (*answer != 0)
            throw ServerError::http(*answer, QString());
        ImportReceipt::Entry e;
        e.id = e.key = QStringLiteral("a.md");
        e.kind = QStringLiteral("note");
        e.state = QStringLiteral("imported");
        e.sourceMetadata = std::map<QString, QString>{{QStringLiteral("import_app"), QStringLiteral("files")}};
        co_return std::vector<ImportReceipt::Entry>{e};
    };
    ImportViewModel model(std::move(env));
    model.selectSource(GuidedImportSource::files);
    // load() must stay in its wait until the flag is set, because the coroutine writes to a local
    // variable of this function. The inner lambda captures nothing and takes its references as
    // parameters, which live on in the coroutine after the lambda object itself is gone.
    const auto load = [&] {
        bool done = false;
        [](ImportViewModel &m, bool &flag) -> QCoro::Task<> {
            co_await m.earlier().load();
            flag = true;
        }(model, done);
        EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 2000));
    };
    load();
    EXPECT_EQ(model.earlier().previousKeys().size(), 1);
    EXPECT_TRUE(cache.data(ReadCache::Kind::importProvenance, scope));
    // The order matters: 500 must find the entry of the good load still there to keep. After the
    // 403 there would be nothing left to show that.
    for (const int status : {500, 403}) {
        SCOPED_TRACE(status);
        *answer = status;
        load();
        EXPECT_EQ(model.earlier().previousKeys().size(), status == 403 ? 0 : 1);
        EXPECT_EQ(cache.data(ReadCache::Kind::importProvenance, scope).has_value(), status != 403);
    }
}


// The service's answer is applied for the load that is still current: one that lands after the
// import was started over (and no load since) is neither cached nor applied; when a newer load
// joined the read, the answer is that load's and is applied.
TEST_F(ImportViewModelTest, ALateRecordOfEarlierImportsCountsOnlyForTheCurrentLoad)
{
    for (const bool joined : {false, true}) {
        SCOPED_TRACE(joined ? "a newer load joined" : "no load since");
        // The cache belongs to the fixture and is shared by both rounds, so it is emptied first; a
        // copy from an earlier round would blur the check on what this one stored.
        cache.remove(ReadCache::Kind::importProvenance, scope);
        ImportViewModel::Environment env = environment();
        env.provenanceRead = []() -> QCoro::Task<std::vector<ImportReceipt::Entry>> {
            QTimer wait;
            wait.setSingleShot(true);
            // The 100 ms hold the answer back while the import is started over and the source
            // chosen again, so it lands after both.
            wait.start(100);
            co_await wait;
            ImportReceipt::Entry e;
            e.id = e.key = QStringLiteral("a.md");
            e.kind = QStringLiteral("note");
            e.state = QStringLiteral("imported");
            e.sourceMetadata = std::map<QString, QString>{{QStringLiteral("import_app"), QStringLiteral("files")}};
            co_return std::vector<ImportReceipt::Entry>{e};
        };
        ImportViewModel model(std::move(env));
        model.selectSource(GuidedImportSource::files);
        bool done = false;
        // The coroutine runs until its first wait and then returns here, so the read is already
        // under way when startOver() is called.
        [](ImportViewModel &m, bool &flag) -> QCoro::Task<> {
            co_await m.earlier().load();
            flag = true;
        }(model, done);
        model.startOver();
        model.selectSource(GuidedImportSource::files);
        if (joined)
            model.earlier().load();
        // The flag belongs to the first load. It is set in both rounds, even when that load's
        // answer is dropped, so the checks run after the answer has landed.
        ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 2000));
        EXPECT_EQ(model.earlier().previousKeys().size(), joined ? 1 : 0);
        EXPECT_EQ(cache.data(ReadCache::Kind::importProvenance, scope).has_value(), joined);
    }
}

} // namespace
} // namespace ostrel
