// The import history through the model and the page: the service's list over the cached one,
// the days and their reports, an import asked for from elsewhere, and the CSV template.

#include "ImportViewModelBed.h"

#include "Ostrel/Design/DelayedProgressView.h"

namespace ostrel {
namespace {

// The history shows the cached imports, latest first, until the service's list replaces them;
// the service's imports are cached for the next start. An answer fetched while an import part
// settled, or for another account, is dropped.
TEST_F(ImportViewModelTest, TheServiceListReplacesTheCachedHistory)
{
    cacheReceipt(QStringLiteral("r1"), R"({"id":"r1","label":"a.zip","state":"completed","created_at":"2024-12-15T09:00:00Z","items":[],"counts":{"imported":1}})");
    cacheReceipt(QStringLiteral("r0"), R"({"id":"r0","label":"z.zip","state":"completed","created_at":"2024-12-16T09:00:00Z","items":[],"counts":{"imported":1}})");
    ImportReceipt fromService;
    fromService.id = QStringLiteral("r2");
    fromService.label = QStringLiteral("other device.zip");
    fromService.state = QStringLiteral("completed");
    fromService.createdAt = QStringLiteral("2024-12-17T09:00:00Z");
    fromService.counts = std::map<QString, std::int64_t>{{QStringLiteral("imported"), 1}};
    fakes->serviceBatches = std::vector<ImportReceipt>{fromService};
    ImportViewModel model(environment());
    auto ids = [&] {
        QStringList out;
        for (const ImportReceipt &r : model.serviceList().historyReceipts())
            out << r.id;
        return out;
    };
    EXPECT_EQ(ids(), (QStringList{"r0", "r1"}));

    fakes->duringHistoryRead = [f = fakes] { ++f->importRevision; };
    model.serviceList().loadHistory();
    EXPECT_EQ(ids(), (QStringList{"r0", "r1"})) << "an import part settled meanwhile";

    fakes->duringHistoryRead = [f = fakes] { f->scope = QStringLiteral("account-2"); };
    model.serviceList().loadHistory();
    fakes->scope = scope;
    EXPECT_EQ(ids(), (QStringList{"r0", "r1"})) << "another account's answer";

    fakes->duringHistoryRead = nullptr;
    model.serviceList().loadHistory();
    EXPECT_EQ(ids(), QStringList{"r2"});
    EXPECT_TRUE(model.serviceList().serverAvailable());
    EXPECT_EQ(model.serviceList().supportsBatching(), true);
    const auto cached = cache.read<ImportReceipt>(ReadCache::Kind::importReceipt, scope + "r2");
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->label, "other device.zip");

    // A service without imports says so; other failures leave the list as it was.
    fakes->historyRefusal = ServerError::http(500, {});
    model.serviceList().loadHistory();
    EXPECT_EQ(ids(), QStringList{"r2"});
    EXPECT_FALSE(model.message());
    fakes->historyRefusal = ServerError::http(404, {});
    model.serviceList().loadHistory();
    EXPECT_TRUE(model.serviceList().unsupported());
    EXPECT_FALSE(model.serviceList().serverAvailable());
    EXPECT_EQ(model.message(), "Import is unavailable. Your files haven\u2019t been changed.");
}

// A long name in the history is cut; the counts beside it are read whole, at any page width.
TEST_F(ImportViewModelTest, HistoryKeepsItsSummariesWholeBesideLongNames)
{
    ImportReceipt r;
    r.id = QStringLiteral("r1");
    r.label = QStringLiteral("Garden Vault.zip, Reading list with a very long name indeed.md, Another long file name.md");
    r.state = QStringLiteral("completed");
    r.createdAt = QStringLiteral("2024-12-15T09:00:00Z");
    r.counts = std::map<QString, std::int64_t>{{QStringLiteral("imported"), 12}, {QStringLiteral("note_imported"), 10},
                                               {QStringLiteral("task_imported"), 2}};
    cache.replace(r.encode(), ReadCache::Kind::importReceipt, scope + QStringLiteral("r1"));
    ImportViewModel model(environment());
    ImportPage page(model, [](QWidget *, const ImportPage::ChooserRequest &) { return QStringList{}; });
    page.show();
    auto *tree = page.findChild<QTreeWidget *>(QStringLiteral("import.history"));
    ASSERT_TRUE(tree && tree->topLevelItemCount() == 1);
    QTreeWidgetItem *day = tree->topLevelItem(0);
    for (const int width : {720, 560}) {
        page.resize(width, page.height());
        QApplication::processEvents();
        SCOPED_TRACE(width);
        EXPECT_GE(tree->columnWidth(1), tree->fontMetrics().horizontalAdvance(day->text(1))) << day->text(1).toStdString();
        EXPECT_LE(tree->columnWidth(0) + tree->columnWidth(1), tree->viewport()->width() + 1);
    }
}

// Past imports by day from the cache; opening a day reads its report and groups it by destination.
TEST_F(ImportViewModelTest, HistoryListsDaysAndOpensAReport)
{
    auto receiptOf = [](const char *id, const char *label, const char *createdAt, std::vector<const char *> notes) {
        ImportReceipt r;
        r.id = QString::fromLatin1(id);
        r.label = QString::fromLatin1(label);
        r.state = QStringLiteral("completed");
        r.createdAt = QString::fromLatin1(createdAt);
        for (const char *title : notes) {
            ImportReceipt::Entry e;
            e.id = QString::fromLatin1(title);
            e.key = e.id;
            e.kind = QStringLiteral("note");
            e.state = QStringLiteral("imported");
            e.title = e.id;
            e.sourceMetadata = std::map<QString, QString>{{QStringLiteral("category"), QStringLiteral("Work")}};
            r.items.push_back(e);
        }
        return r;
    };
    // The service's summary: counts, no entries.
    ImportReceipt summary = receiptOf("r1", "notes.zip", "2024-12-15T09:00:00Z", {});
    summary.counts = std::map<QString, std::int64_t>{{QStringLiteral("imported"), 1}, {QStringLiteral("note_imported"), 1},
                                                     {QStringLiteral("undone"), 1}, {QStringLiteral("note_undone"), 1}};
    cache.replace(summary.encode(), ReadCache::Kind::importReceipt, scope + QStringLiteral("r1"));
    cache.replace(receiptOf("r2", "Other account", "2024-12-15T09:00:00Z", {"Elsewhere"}).encode(), ReadCache::Kind::importReceipt,
                  QStringLiteral("account-9r2"));
    ImportViewModel::Environment env = environment();
    auto reads = std::make_shared<QStringList>();
    ImportReceipt full = receiptOf("r1", "notes.zip", "2024-12-15T09:00:00Z", {"Plan", "Budget", "Agenda"});
    full.items[1].state = QStringLiteral("undone");
    full.items[1].currentAvailable = true;
    // The one note still there, which lets the group be opened.
    full.items[2].currentAvailable = true;
    env.readImport = [reads, full](QString id) -> QCoro::Task<ImportReceipt> {
        *reads << id;
        if (reads->size() == 1)
            throw std::runtime_error("offline");
        ImportReceipt answer = full;
        co_return answer;
    };
    ImportViewModel model(std::move(env));
    ImportPage page(model, [](QWidget *, const ImportPage::ChooserRequest &) { return QStringList{}; });
    page.show();
    auto *tree = page.findChild<QTreeWidget *>(QStringLiteral("import.history"));
    ASSERT_TRUE(tree);
    ASSERT_EQ(tree->topLevelItemCount(), 1) << "only this account's imports";
    QTreeWidgetItem *day = tree->topLevelItem(0);
    EXPECT_EQ(day->text(0), QStringLiteral("notes.zip"));
    EXPECT_TRUE(day->text(1).startsWith(QStringLiteral("2 notes imported"))) << "a summary with counts and no entries";
    // The box is as tall as its rows, and the names stand clear of the summaries.
    const int oneDay = tree->height();
    EXPECT_LT(oneDay, 3 * tree->sizeHintForRow(0));
    EXPECT_GE(tree->columnWidth(0), tree->fontMetrics().horizontalAdvance(day->text(0)) + tree->indentation() + 24);
    // In a settings-wide page the summary is shown whole, not cut to a default column.
    page.resize(720, page.height());
    QApplication::processEvents();
    EXPECT_GE(tree->columnWidth(1), tree->fontMetrics().horizontalAdvance(day->text(1))) << tree->columnWidth(1);

    emit tree->itemClicked(day, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tree->topLevelItem(0)->childCount() == 2; }, 3000));
    day = tree->topLevelItem(0);
    EXPECT_EQ(day->child(0)->text(0), QStringLiteral("Couldn\u2019t refresh imported items."));
    emit tree->itemClicked(day->child(1), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tree->topLevelItem(0)->childCount() == 1; }, 3000));
    QTreeWidgetItem *group = tree->topLevelItem(0)->child(0);
    EXPECT_EQ(group->text(0), QStringLiteral("Work"));
    EXPECT_EQ(group->text(1), QStringLiteral("3 notes"));
    ASSERT_EQ(group->childCount(), 3);
    // Each item says what became of it, never the service's own word for its state.
    EXPECT_EQ(group->child(0)->text(0), QStringLiteral("Agenda"));
    EXPECT_EQ(group->child(0)->text(1), QString());
    EXPECT_EQ(group->child(1)->text(0), QStringLiteral("Budget"));
    EXPECT_EQ(group->child(1)->text(1), QStringLiteral("Import undone"));
    EXPECT_EQ(group->child(2)->text(0), QStringLiteral("Plan"));
    EXPECT_EQ(group->child(2)->text(1), QStringLiteral("Item details unavailable"));
    EXPECT_GE(tree->height(), 4 * tree->sizeHintForRow(0)) << "the day, its group and two entries";
    EXPECT_EQ(*reads, (QStringList{QStringLiteral("r1"), QStringLiteral("r1")}));

    // A group opens its category in the main window once a live one of that name is known; until
    // then the page says so. An item that is gone opens nothing.
    std::vector<QVariantMap> posted;
    ScopedObserver observer(NotificationCenter::defaultCenter(), QStringLiteral("ostrelOpenImportedItem"),
                            [&](const Notification &n) { posted.push_back(n.userInfo); });
    const auto openGroup = [&] {
        QWidget *cell = tree->itemWidget(tree->topLevelItem(0)->child(0), 2);
        auto *open = cell ? cell->findChild<QAbstractButton *>() : nullptr;
        ASSERT_TRUE(open);
        QTest::mouseClick(open, Qt::LeftButton);
    };
    openGroup();
    ASSERT_TRUE(model.message());
    EXPECT_EQ(*model.message(), QStringLiteral("This destination isn\u2019t available. Open the import in History to review its items."));
    EXPECT_TRUE(posted.empty());
    EXPECT_EQ(model.history().selectedID(), QStringLiteral("r1")) << "the history points at the import";
    cache.write(QByteArray(R"([{"id":"c-work","key":"work","name":"Work","note_count":2,"created_at":"2024-01-01T00:00:00Z","updated_at":"2024-01-01T00:00:00Z"}])"),
                ReadCache::Kind::noteCategories, QStringLiteral("all"));
    openGroup();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].value(QStringLiteral("scope")).toString(), scope);
    const auto destination = posted[0].value(QStringLiteral("destination")).value<WindowState::ImportDestination>();
    EXPECT_EQ(destination.kind, WindowState::ImportDestination::Kind::category);
    EXPECT_EQ(destination.name, QStringLiteral("c-work"));
    emit tree->itemClicked(tree->topLevelItem(0)->child(0)->child(1), 0);
    EXPECT_EQ(posted.size(), 1u) << "an undone import opens nothing though its item is there";
    emit tree->itemClicked(tree->topLevelItem(0)->child(0)->child(2), 0);
    EXPECT_EQ(posted.size(), 1u);

    emit tree->itemClicked(tree->topLevelItem(0), 0);
    EXPECT_EQ(tree->topLevelItem(0)->childCount(), 0) << "closed again";
    // Pointing the history at the import again opens its day; the same value again does nothing.
    model.history().setSelectedID(std::nullopt);
    model.history().setSelectedID(QStringLiteral("r1"));
    EXPECT_EQ(model.history().expandedDays().size(), 1);
    emit tree->itemClicked(tree->topLevelItem(0), 0);
    model.history().setSelectedID(QStringLiteral("r1"));
    EXPECT_TRUE(model.history().expandedDays().isEmpty());

    // Asked by the window to show the import: its day opens and is the current row; the request
    // is answered once.
    model.history().setRequestedBatchID(QStringLiteral("r1"));
    QApplication::processEvents();
    EXPECT_FALSE(model.history().requestedBatchID());
    EXPECT_EQ(model.history().expandedDays().size(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tree->topLevelItem(0)->childCount() == 1; }, 3000));
    EXPECT_EQ(tree->currentItem(), tree->topLevelItem(0));
    model.history().setRequestedBatchID(QStringLiteral("unknown"));
    QApplication::processEvents();
    EXPECT_FALSE(model.history().requestedBatchID());
    EXPECT_EQ(model.history().expandedDays().size(), 1);
}

// The report keeps the groups the reader closed, opens only groups whose items can be reached,
// and reads each item as its kind, title and status.
TEST_F(ImportViewModelTest, HistoryReportKeepsClosedGroupsAndOpensOnlyReachableOnes)
{
    const auto entry = [](const char *id, const char *category, const char *state, std::optional<bool> available) {
        ImportReceipt::Entry e;
        e.id = QString::fromLatin1(id);
        e.key = e.id;
        e.kind = QStringLiteral("note");
        e.state = QString::fromLatin1(state);
        e.title = e.id;
        e.currentAvailable = available;
        e.sourceMetadata = std::map<QString, QString>{{QStringLiteral("category"), QString::fromLatin1(category)}};
        return e;
    };
    ImportReceipt summary;
    summary.id = QStringLiteral("r1");
    summary.label = QStringLiteral("notes.zip");
    summary.state = QStringLiteral("completed");
    summary.createdAt = QStringLiteral("2024-12-15T09:00:00Z");
    summary.counts = std::map<QString, std::int64_t>{{QStringLiteral("imported"), 1}, {QStringLiteral("note_imported"), 1}};
    cache.replace(summary.encode(), ReadCache::Kind::importReceipt, scope + QStringLiteral("r1"));
    ImportReceipt full = summary;
    // Home's only reachable note was undone: nothing of it can be opened.
    full.items = {entry("Budget", "Home", "undone", true), entry("Plan", "Work", "imported", true)};
    ImportViewModel::Environment env = environment();
    env.readImport = [full](QString) -> QCoro::Task<ImportReceipt> { co_return full; };
    ImportViewModel model(std::move(env));
    auto page = std::make_unique<ImportPage>(model, [](QWidget *, const ImportPage::ChooserRequest &) { return QStringList{}; });
    page->show();
    auto *tree = page->findChild<QTreeWidget *>(QStringLiteral("import.history"));
    ASSERT_TRUE(tree);
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    emit tree->itemClicked(tree->topLevelItem(0), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tree->topLevelItem(0)->childCount() == 2; }, 3000));
    QTreeWidgetItem *home = tree->topLevelItem(0)->child(0);
    QTreeWidgetItem *work = tree->topLevelItem(0)->child(1);
    ASSERT_EQ(home->text(0), QStringLiteral("Home"));
    ASSERT_EQ(work->text(0), QStringLiteral("Work"));
    EXPECT_EQ(home->child(0)->data(0, Qt::AccessibleTextRole).toString(), QStringLiteral("Note, Budget, Import undone"));
    EXPECT_EQ(work->child(0)->data(0, Qt::AccessibleTextRole).toString(), QStringLiteral("Note, Plan"));

    std::vector<QVariantMap> posted;
    ScopedObserver observer(NotificationCenter::defaultCenter(), QStringLiteral("ostrelOpenImportedItem"),
                            [&](const Notification &n) { posted.push_back(n.userInfo); });
    // Each group has its own open button, there but disabled while nothing of it can be opened.
    const auto openButton = [&](QTreeWidgetItem *group) -> QAbstractButton * {
        QWidget *cell = tree->itemWidget(group, 2);
        return cell ? cell->findChild<QAbstractButton *>() : nullptr;
    };
    auto *openHome = openButton(home);
    auto *openWork = openButton(work);
    ASSERT_TRUE(openHome && openWork);
    EXPECT_EQ(openHome->objectName(), QStringLiteral("import.history.open.note:category:home"));
    EXPECT_TRUE(openHome->isVisible());
    EXPECT_FALSE(openHome->isEnabled()) << "a group with nothing to open is not opened";
    EXPECT_TRUE(openWork->isEnabled());
    EXPECT_EQ(openWork->accessibleName(), Strings::App::openImportGroupText(QStringLiteral("Work")));
    EXPECT_EQ(openWork->toolTip(), openWork->accessibleName());
    QTest::mouseClick(openHome, Qt::LeftButton);
    EXPECT_FALSE(model.message());
    EXPECT_TRUE(posted.empty());
    QTest::mouseClick(openWork, Qt::LeftButton);
    EXPECT_TRUE(model.message() || !posted.empty()) << "a reachable group is opened (or said to be unavailable)";
    model.setMessage(std::nullopt);

    // The group's row itself is its disclosure: a click closes it and opens nothing.
    emit tree->itemClicked(home, 0);
    EXPECT_FALSE(home->isExpanded());
    EXPECT_FALSE(model.message());
    ASSERT_EQ(model.history().expandedDays().size(), 1);
    GuidedImportHistory *details = model.history().details(*model.history().expandedDays().begin());
    ASSERT_TRUE(details);
    EXPECT_EQ(details->collapsedGroups(), QSet<QString>{QStringLiteral("note:category:home")});
    // A page drawn afresh shows the group still closed, the other one open.
    page = std::make_unique<ImportPage>(model, [](QWidget *, const ImportPage::ChooserRequest &) { return QStringList{}; });
    page->show();
    tree = page->findChild<QTreeWidget *>(QStringLiteral("import.history"));
    ASSERT_TRUE(tree);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tree->topLevelItemCount() == 1 && tree->topLevelItem(0)->childCount() == 2; }, 3000));
    EXPECT_FALSE(tree->topLevelItem(0)->child(0)->isExpanded());
    EXPECT_TRUE(tree->topLevelItem(0)->child(1)->isExpanded());
    tree->expandItem(tree->topLevelItem(0)->child(0));
    EXPECT_TRUE(details->collapsedGroups().isEmpty());
}

// The history works from the keyboard: Return or Space on a day opens and closes it, on an
// entry opens the item; loading shows an activity indicator, a failed load a real "Try again"
// button; days after the first stand below a divider.
TEST_F(ImportViewModelTest, TheHistoryOpensFromTheKeyboardAndRetriesWithAButton)
{
    ImportReceipt summary;
    summary.id = QStringLiteral("r1");
    summary.label = QStringLiteral("notes.zip");
    summary.state = QStringLiteral("completed");
    summary.createdAt = QStringLiteral("2024-12-15T09:00:00Z");
    summary.counts = std::map<QString, std::int64_t>{{QStringLiteral("imported"), 1}, {QStringLiteral("note_imported"), 1}};
    cache.replace(summary.encode(), ReadCache::Kind::importReceipt, scope + QStringLiteral("r1"));
    ImportReceipt older = summary;
    older.id = QStringLiteral("r0");
    older.label = QStringLiteral("older.zip");
    older.createdAt = QStringLiteral("2024-12-10T09:00:00Z");
    cache.replace(older.encode(), ReadCache::Kind::importReceipt, scope + QStringLiteral("r0"));
    ImportReceipt full = summary;
    ImportReceipt::Entry plan;
    plan.id = plan.key = QStringLiteral("Plan");
    plan.title = plan.id;
    plan.kind = QStringLiteral("note");
    plan.state = QStringLiteral("imported");
    plan.currentAvailable = true;
    full.items = {plan};
    ImportViewModel::Environment env = environment();
    auto gate = std::make_shared<int>(0); // 0 holds the answer, 1 fails it, 2 gives it
    env.readImport = [gate, full](QString) -> QCoro::Task<ImportReceipt> {
        while (*gate == 0)
            co_await QCoro::sleepFor(std::chrono::milliseconds(10));
        if (*gate == 1) {
            *gate = 0;
            throw std::runtime_error("offline");
        }
        ImportReceipt answer = full;
        co_return answer;
    };
    ImportViewModel model(std::move(env));
    ImportPage page(model, [](QWidget *, const ImportPage::ChooserRequest &) { return QStringList{}; });
    page.resize(720, 900);
    page.show();
    auto *tree = page.findChild<QTreeWidget *>(QStringLiteral("import.history"));
    ASSERT_TRUE(tree && tree->topLevelItemCount() == 2);
    // A line between the two days, none above the first.
    QApplication::processEvents();
    const QImage shot = tree->viewport()->grab().toImage();
    const QRect second = tree->visualItemRect(tree->topLevelItem(1));
    const QRect first = tree->visualItemRect(tree->topLevelItem(0));
    const QColor ground = shot.pixelColor(tree->viewport()->width() / 2, second.top() + 3);
    EXPECT_NE(shot.pixelColor(tree->viewport()->width() / 2, second.top()), ground) << "no divider between days";
    EXPECT_EQ(shot.pixelColor(tree->viewport()->width() / 2, first.top()), shot.pixelColor(tree->viewport()->width() / 2, first.top() + 3));

    // Nothing of the day kept on disk: its report is loading until the service answers.
    cache.remove(ReadCache::Kind::importReceipt, scope + QStringLiteral("r1"));
    tree->setFocus();
    tree->setCurrentItem(tree->topLevelItem(0));
    QTest::keyClick(tree, Qt::Key_Return);
    ASSERT_EQ(model.history().expandedDays().size(), 1) << "Return opens the day";
    ASSERT_TRUE(QTest::qWaitFor([&] { return tree->topLevelItem(0)->childCount() == 1; }, 3000));
    QWidget *loading = tree->itemWidget(tree->topLevelItem(0)->child(0), 0);
    ASSERT_TRUE(loading);
    EXPECT_TRUE(loading->findChild<DelayedProgressView *>()) << "loading shows an activity indicator";
    EXPECT_TRUE(loading->findChild<QLabel *>() && loading->findChild<QLabel *>()->text() == Strings::App::loadingEllipsis());

    *gate = 1;
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.findChild<QuietActionButton *>(QStringLiteral("import.history.retry")) != nullptr; }, 3000));
    auto *again = page.findChild<QuietActionButton *>(QStringLiteral("import.history.retry"));
    EXPECT_EQ(again->text(), Strings::App::tryAgain());
    EXPECT_NE(again->focusPolicy(), Qt::NoFocus);
    *gate = 2;
    QTest::keyClick(again, Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tree->topLevelItem(0)->childCount() == 1 && tree->topLevelItem(0)->child(0)->childCount() == 1; }, 3000));

    std::vector<QVariantMap> posted;
    ScopedObserver observer(NotificationCenter::defaultCenter(), QStringLiteral("ostrelOpenImportedItem"),
                            [&](const Notification &n) { posted.push_back(n.userInfo); });
    tree->setCurrentItem(tree->topLevelItem(0)->child(0)->child(0));
    QTest::keyClick(tree, Qt::Key_Space);
    EXPECT_EQ(posted.size(), 1u) << "Space opens the entry";
    QTest::keyClick(tree, Qt::Key_Return);
    EXPECT_EQ(posted.size(), 2u) << "Return opens the entry";
    tree->setCurrentItem(tree->topLevelItem(0));
    QTest::keyClick(tree, Qt::Key_Space);
    EXPECT_TRUE(model.history().expandedDays().isEmpty()) << "Space closes the day";
}

// A request to show an import: fetched when the history lacks it, its day opened and handed to the
// host; an account change meanwhile drops it.
TEST_F(ImportViewModelTest, ARequestedImportIsRevealedOnceKnown)
{
    ImportViewModel::Environment env = environment();
    auto gate = std::make_shared<bool>(false);
    auto f = fakes;
    env.readImport = [gate](QString id) -> QCoro::Task<ImportReceipt> {
        while (!*gate)
            co_await QCoro::sleepFor(std::chrono::milliseconds(10));
        ImportReceipt r;
        r.id = id;
        r.label = QStringLiteral("notes.zip");
        r.state = QStringLiteral("completed");
        r.createdAt = QStringLiteral("2024-12-15T09:00:00Z");
        co_return r;
    };
    ImportViewModel model(std::move(env));
    ImportPage page(model);
    QStringList revealed;
    page.setRevealHistory([&](const QString &day) { revealed << day; });
    page.show();

    model.history().setRequestedBatchID(QStringLiteral("r7"));
    QApplication::processEvents();
    EXPECT_EQ(model.history().selectedID(), QStringLiteral("r7"));
    *gate = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !revealed.isEmpty(); }, 3000));
    EXPECT_FALSE(model.history().requestedBatchID());
    ASSERT_EQ(model.history().expandedDays().size(), 1);
    EXPECT_EQ(revealed, QStringList{*model.history().expandedDays().begin()});
    EXPECT_TRUE(model.history().hasReceipt(QStringLiteral("r7"))) << "kept with the history";
    auto *tree = page.findChild<QTreeWidget *>(QStringLiteral("import.history"));
    ASSERT_TRUE(tree);
    EXPECT_TRUE(tree->findChild<QWidget *>(QStringLiteral("import.history.") + revealed.front())) << "the host's anchor";

    // Another account while the import is fetched: nothing is revealed, the request is gone.
    *gate = false;
    revealed.clear();
    model.history().setRequestedBatchID(QStringLiteral("r8"));
    QApplication::processEvents();
    f->scope = QStringLiteral("account-2");
    NotificationCenter::defaultCenter().post(QStringLiteral("ostrel.authChanged"));
    EXPECT_FALSE(model.history().requestedBatchID());
    EXPECT_FALSE(model.history().selectedID());
    *gate = true;
    QTest::qWait(200);
    EXPECT_TRUE(revealed.isEmpty());
    EXPECT_FALSE(model.history().hasReceipt(QStringLiteral("r8")));
}

// An open day's report loads again when its imports change and when the program comes back.
TEST_F(ImportViewModelTest, OpenDaysReloadWhenTheirImportsChangeOrTheProgramReturns)
{
    ImportViewModel::Environment env = environment();
    auto reads = std::make_shared<QStringList>();
    env.readImport = [reads](QString id) -> QCoro::Task<ImportReceipt> {
        *reads << id;
        ImportReceipt r;
        r.id = id;
        r.state = QStringLiteral("completed");
        r.createdAt = QStringLiteral("2024-12-15T09:00:00Z");
        r.counts = std::map<QString, std::int64_t>{{QStringLiteral("imported"), 1}};
        co_return r;
    };
    cacheReceipt(QStringLiteral("r1"), R"({"id":"r1","label":"a.zip","state":"completed","created_at":"2024-12-15T09:00:00Z","items":[],"counts":{"imported":1}})");
    ImportViewModel model(std::move(env));
    ImportPage page(model);
    page.show();
    const QString day = ImportReceiptReport::days(model.serviceList().historyReceipts(), GregorianCalendar::current()).front().id;
    model.history().toggleDay(day, {QStringLiteral("r1")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return reads->size() == 1; }, 2000));
    QApplication::processEvents();
    EXPECT_EQ(reads->size(), 1) << "opening loads once";

    cacheReceipt(QStringLiteral("r2"), R"({"id":"r2","label":"b.zip","state":"completed","created_at":"2024-12-15T10:00:00Z","items":[],"counts":{"imported":1}})");
    emit model.changed();
    ASSERT_TRUE(QTest::qWaitFor([&] { return reads->size() >= 3; }, 2000)) << reads->join(',').toStdString();
    QApplication::processEvents();
    const qsizetype afterChange = reads->size();
    emit model.changed();
    QTest::qWait(50);
    EXPECT_EQ(reads->size(), afterChange) << "the same imports load nothing more";

    emit qApp->applicationStateChanged(Qt::ApplicationActive);
    ASSERT_TRUE(QTest::qWaitFor([&] { return reads->size() > afterChange; }, 2000));
}

// The CSV template is the three lines, 214 bytes, and reads back as one note and one task.
TEST_F(ImportViewModelTest, TheCsvTemplateReadsBackAsANoteAndATask)
{
    ImportViewModel model(environment());
    const QString path = temp.file(QStringLiteral("notes-and-tasks.csv"));
    model.saveTemplate(path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_EQ(bytes.size(), 214);
    EXPECT_TRUE(bytes.endsWith('\n'));
    const auto read = ImportCSV::candidates(QString::fromUtf8(bytes), QStringLiteral("notes-and-tasks.csv"), QTimeZone::utc());
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].item.kind, "note");
    EXPECT_EQ(read[1].item.kind, "task");
    model.saveTemplate(temp.file(QStringLiteral("missing/folder/t.csv")));
    EXPECT_TRUE(model.message().has_value()) << "a failed write says so";
}

// Another account signing in: its import history is read at once, even by a page that does not
// load on its own.
TEST_F(ImportViewModelTest, AnAccountChangeReadsTheNewAccountsHistory)
{
    int reads = 0;
    fakes->duringHistoryRead = [&reads] { ++reads; };
    ImportViewModel model(environment());
    ImportPage page(model, [](QWidget *, const ImportPage::ChooserRequest &) { return QStringList{}; });
    page.setLoadsData(false);
    page.show();
    QApplication::processEvents();
    EXPECT_EQ(reads, 0);
    fakes->scope = QStringLiteral("other-account");
    NotificationCenter::defaultCenter().post(AuthClient::kAuthChanged);
    EXPECT_TRUE(QTest::qWaitFor([&] { return reads == 1; }, 2000));
}

// The history lists what an import brought over (imported, kept, undone or already there); one
// that brought nothing shows only while it is the selected one, at the top.
TEST_F(ImportViewModelTest, TheHistoryListsImportsThatBroughtSomethingAndTheSelectedOneFirst)
{
    cacheReceipt(QStringLiteral("r1"), R"({"id":"r1","label":"a.zip","state":"completed","created_at":"2024-12-11T09:00:00Z","items":[
        {"id":"x","key":"a.md","kind":"note","state":"failed"}]})");
    cacheReceipt(QStringLiteral("r2"), R"({"id":"r2","label":"b.zip","state":"completed","created_at":"2024-12-12T09:00:00Z","items":[
        {"id":"y","key":"b.md","kind":"note","state":"undone"}]})");
    cacheReceipt(QStringLiteral("r3"), R"({"id":"r3","label":"c.zip","state":"completed","created_at":"2024-12-13T09:00:00Z","items":[],"counts":{"duplicate":2}})");
    cacheReceipt(QStringLiteral("r4"), R"({"id":"r4","label":"d.zip","state":"cancelled","created_at":"2024-12-14T09:00:00Z","items":[]})");
    cacheReceipt(QStringLiteral("r5"), R"({"id":"r5","label":"e.zip","state":"completed","created_at":"2024-12-10T09:00:00Z","items":[
        {"id":"z","key":"e.md","kind":"task","state":"protected"}]})");
    ImportViewModel model(environment());
    const auto ids = [&] {
        QStringList out;
        for (const ImportReceipt &r : model.serviceList().historyReceipts())
            out << r.id;
        return out;
    };
    EXPECT_EQ(ids(), (QStringList{"r3", "r2", "r5"}));
    model.history().setSelectedID(QStringLiteral("r1"));
    EXPECT_EQ(ids(), (QStringList{"r1", "r3", "r2", "r5"}));
    model.history().setSelectedID(QStringLiteral("r2"));
    EXPECT_EQ(ids(), (QStringList{"r3", "r2", "r5"})) << "a listed selection keeps its place";
}

} // namespace
} // namespace ostrel
