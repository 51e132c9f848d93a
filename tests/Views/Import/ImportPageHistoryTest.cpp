// The import history through the model and the page: the service's list over the cached one,
// the days and their reports, an import asked for from elsewhere, and the CSV template.

#include "ImportViewModelBed.h"

#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/ContrastForeground.h"
#include "Ostrel/Design/DelayedProgressView.h"
#include "Ostrel/Import/GuidedImportHistoryRow.h"
#include "Ostrel/Import/GuidedImportReportTree.h"

#include "OstrelKit/Strings/CatalogueDates.h"

#include <QtGui/QAccessible>

namespace ostrel {
namespace {

// What the history shows now (a report replaced is hidden until it is deleted).
std::vector<GuidedImportHistoryRow *> historyRows(QWidget &page)
{
    std::vector<GuidedImportHistoryRow *> rows;
    // Laid out, as the page is by the time a person sees it.
    QApplication::processEvents();
    QWidget *history = page.findChild<QWidget *>(QStringLiteral("import.history"));
    if (!history || !history->layout())
        return rows;
    for (int i = 0; i < history->layout()->count(); ++i)
        if (QWidget *day = history->layout()->itemAt(i)->widget(); day && !day->isHidden())
            if (auto *row = day->findChild<GuidedImportHistoryRow *>())
                rows.push_back(row);
    return rows;
}

template <typename T>
std::vector<T *> shown(QWidget *under)
{
    std::vector<T *> out;
    if (!under)
        return out;
    for (T *w : under->findChildren<T *>())
        if (w->isVisibleTo(under->window()))
            out.push_back(w);
    return out;
}

// The open report below a day's row, if any.
QWidget *reportOf(GuidedImportHistoryRow *row)
{
    for (QWidget *report : row->parentWidget()->findChildren<QWidget *>(QStringLiteral("import.history.report")))
        if (!report->isHidden())
            return report;
    return nullptr;
}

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

// A day of the history is one plain button: the source's glyph at 48, the title (cut after two
// lines) over its summary, the date whole, the chevron, 16 of padding; it is read as the title,
// the summary and the date, with its expanded state, and works by key.
TEST_F(ImportViewModelTest, AHistoryDayIsOneButtonReadAsTitleSummaryAndDate)
{
    const QString longTitle = QStringLiteral("Garden Vault.zip, Reading list with a very long name indeed.md, Another long file name.md, "
                                             "and yet another file whose name goes on.md");
    struct Case {
        const char *name;
        QString title;
        std::optional<Date> date;
        int width;
    };
    const std::vector<Case> cases = {
        {"dated", QStringLiteral("notes.zip"), Date::fromUnixSeconds(1734253200), 720},
        {"long title, narrow", longTitle, Date::fromUnixSeconds(1734253200), 420},
        {"no date", QStringLiteral("notes.zip"), std::nullopt, 560},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        GuidedImportHistoryRow row({GuidedImportSource::obsidian, c.title, QStringLiteral("12 notes imported"), c.date});
        row.resize(c.width, row.heightForWidth(c.width));
        row.show();
        const GuidedImportHistoryRow::Layout l = row.layoutFor(c.width);
        EXPECT_EQ(l.glyph.size(), QSize(48, 48));
        EXPECT_EQ(l.glyph.left(), 16);
        EXPECT_GE(l.glyph.top(), 16);
        EXPECT_EQ(l.chevron.right(), c.width - 16 - 1);
        EXPECT_LE(l.titleLines.size(), 2);
        EXPECT_EQ(l.summary.left(), l.title.left()) << "the summary under the title";
        EXPECT_GT(l.summary.top(), l.title.bottom());
        EXPECT_GE(l.height, l.summary.bottom() + 1 + 16);
        const QString spokenDate = c.date ? Strings::CatalogueDates::abbreviatedDate(*c.date) : QString();
        if (c.date) {
            EXPECT_EQ(l.dateText, spokenDate);
            EXPECT_EQ(l.date.size(), row.layoutFor(2000).date.size()) << "at its own size at any width";
            EXPECT_LT(l.title.right(), l.date.left());
            EXPECT_LT(l.date.right(), l.chevron.left());
        } else {
            EXPECT_TRUE(l.date.isNull() || l.date.isEmpty());
        }
        if (c.title == longTitle)
            EXPECT_TRUE(l.titleLines.size() == 2 && l.titleLines.back().endsWith(QChar(0x2026))) << l.titleLines.join('|').toStdString();

        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(&row);
        ASSERT_TRUE(a);
        EXPECT_EQ(a->role(), QAccessible::Button);
        const QString expected = c.date ? c.title + ", 12 notes imported, " + spokenDate : c.title + ", 12 notes imported";
        EXPECT_EQ(a->text(QAccessible::Name), expected);
        EXPECT_EQ(a->text(QAccessible::Value), QStringLiteral("Collapsed"));
        EXPECT_TRUE(a->state().expandable);
        EXPECT_FALSE(a->state().expanded);
        row.setExpanded(true);
        EXPECT_EQ(a->text(QAccessible::Value), QStringLiteral("Expanded"));
        EXPECT_TRUE(a->state().expanded);
        EXPECT_FALSE(a->state().collapsed);
    }

    // Return, Space and an assistive tool's press run its action; Right asks to open, Left to close.
    GuidedImportHistoryRow row({GuidedImportSource::files, QStringLiteral("a.md"), QStringLiteral("1 note imported"), std::nullopt});
    row.show();
    EXPECT_NE(row.focusPolicy() & Qt::TabFocus, 0);
    int presses = 0;
    std::vector<bool> asked;
    QObject::connect(&row, &QAbstractButton::clicked, [&] { ++presses; });
    QObject::connect(&row, &GuidedImportHistoryRow::expansionRequested, [&](bool open) { asked.push_back(open); });
    row.setFocus();
    QTest::keyClick(&row, Qt::Key_Return);
    QTest::keyClick(&row, Qt::Key_Space);
    QAccessible::queryAccessibleInterface(&row)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(presses, 3);
    QTest::keyClick(&row, Qt::Key_Left);
    QTest::keyClick(&row, Qt::Key_Right);
    row.setExpanded(true);
    QTest::keyClick(&row, Qt::Key_Right);
    QTest::keyClick(&row, Qt::Key_Left);
    EXPECT_EQ(asked, (std::vector<bool>{true, false})) << "only what changes the state";

    // Under the pointer the row lights up, all of it.
    const QImage rest = row.grab().toImage();
    QEvent enter(QEvent::HoverEnter);
    QApplication::sendEvent(&row, &enter);
    const QImage hovered = row.grab().toImage();
    EXPECT_NE(rest.pixelColor(row.width() / 2, 4), hovered.pixelColor(row.width() / 2, 4));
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
    page.resize(720, 900);
    page.show();
    ASSERT_EQ(historyRows(page).size(), 1u) << "only this account's imports";
    GuidedImportHistoryRow *day = historyRows(page).front();
    EXPECT_EQ(day->content().title, QStringLiteral("notes.zip"));
    EXPECT_TRUE(day->content().summary.startsWith(QStringLiteral("2 notes imported"))) << "a summary with counts and no entries";
    EXPECT_TRUE(day->content().date);
    EXPECT_FALSE(reportOf(day));

    QTest::mouseClick(day, Qt::LeftButton);
    EXPECT_TRUE(day->expanded());
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.findChild<QuietActionButton *>(QStringLiteral("import.history.retry")); }, 3000));
    ASSERT_TRUE(reportOf(day));
    auto *error = reportOf(day)->findChild<QLabel *>(QStringLiteral("import.history.error"));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->text(), QStringLiteral("Couldn\u2019t refresh imported items."));
    // The error's colour follows an appearance switch while it stays on screen.
    std::vector<QColor> seen;
    for (const bool dark : {false, true}) {
        AppearanceMonitor::shared().setOverride(Appearance::named(dark, false));
        seen.push_back(error->palette().color(QPalette::WindowText));
        EXPECT_EQ(seen.back(), ContrastForeground::color(error, false)) << (dark ? "dark" : "light");
    }
    AppearanceMonitor::shared().setOverride(std::nullopt);
    EXPECT_NE(seen[0], seen[1]);
    QTest::mouseClick(reportOf(day)->findChild<QuietActionButton *>(QStringLiteral("import.history.retry")), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return reportOf(day) && reportOf(day)->findChild<GuidedImportReportTree *>(); }, 3000));
    EXPECT_FALSE(reportOf(day)->findChild<QuietActionButton *>(QStringLiteral("import.history.retry"))) << "the error went with the retry";
    const auto headers = shown<GuidedImportReportSectionHeader>(reportOf(day));
    ASSERT_EQ(headers.size(), 1u);
    EXPECT_EQ(headers[0]->text(), QStringLiteral("Work"));
    EXPECT_EQ(headers[0]->count(), QStringLiteral("3 notes"));
    EXPECT_EQ(headers[0]->accessibleName(), QStringLiteral("Work, 3 notes"));
    const auto entries = shown<GuidedImportReportEntryRow>(reportOf(day));
    ASSERT_EQ(entries.size(), 3u);
    // Each item says what became of it, never the service's own word for its state.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(entries[0])->text(QAccessible::Name), QStringLiteral("Note, Agenda"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(entries[1])->text(QAccessible::Name), QStringLiteral("Note, Budget, Import undone"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(entries[2])->text(QAccessible::Name),
              QStringLiteral("Note, Plan, Item details unavailable"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(entries[0])->role(), QAccessible::Button) << "an item still there is a button";
    EXPECT_EQ(QAccessible::queryAccessibleInterface(entries[1])->role(), QAccessible::StaticText) << "one undone is read, not pressed";
    EXPECT_EQ(entries[1]->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(*reads, (QStringList{QStringLiteral("r1"), QStringLiteral("r1")}));
    // The report stands 60 in from the leading edge, below the row.
    const QPoint reportAt = reportOf(day)->mapTo(day->parentWidget(), QPoint(0, 0));
    EXPECT_GT(reportAt.y(), day->geometry().bottom());
    EXPECT_EQ(headers[0]->mapTo(day->parentWidget(), QPoint(0, 0)).x(), reportAt.x() + 60);

    // A group opens its category in the main window once a live one of that name is known; until
    // then the page says so. An item that is gone opens nothing.
    std::vector<QVariantMap> posted;
    ScopedObserver observer(NotificationCenter::defaultCenter(), QStringLiteral("ostrelOpenImportedItem"),
                            [&](const Notification &n) { posted.push_back(n.userInfo); });
    const auto openGroup = [&] {
        auto *open = reportOf(day)->findChild<QAbstractButton *>(QStringLiteral("import.history.open.note:category:work"));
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
    QTest::mouseClick(shown<GuidedImportReportEntryRow>(reportOf(day))[1], Qt::LeftButton);
    EXPECT_EQ(posted.size(), 1u) << "an undone import opens nothing though its item is there";
    QTest::mouseClick(shown<GuidedImportReportEntryRow>(reportOf(day))[2], Qt::LeftButton);
    EXPECT_EQ(posted.size(), 1u);
    QTest::mouseClick(shown<GuidedImportReportEntryRow>(reportOf(day))[0], Qt::LeftButton);
    EXPECT_EQ(posted.size(), 2u) << "an item still there opens";

    QTest::mouseClick(day, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_FALSE(day->expanded());
    EXPECT_FALSE(reportOf(day)) << "closed again";
    // Pointing the history at the import again opens its day; the same value again does nothing.
    model.history().setSelectedID(std::nullopt);
    model.history().setSelectedID(QStringLiteral("r1"));
    EXPECT_EQ(model.history().expandedDays().size(), 1);
    QTest::mouseClick(day, Qt::LeftButton);
    model.history().setSelectedID(QStringLiteral("r1"));
    EXPECT_TRUE(model.history().expandedDays().isEmpty());

    // Asked by the window to show the import: its day opens and takes the focus; the request is
    // answered once.
    model.history().setRequestedBatchID(QStringLiteral("r1"));
    QApplication::processEvents();
    EXPECT_FALSE(model.history().requestedBatchID());
    EXPECT_EQ(model.history().expandedDays().size(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return reportOf(day) && reportOf(day)->findChild<GuidedImportReportTree *>(); }, 3000));
    EXPECT_EQ(page.focusWidget(), day) << "the day shown takes the focus";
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
    ASSERT_EQ(historyRows(*page).size(), 1u);
    GuidedImportHistoryRow *day = historyRows(*page).front();
    QTest::mouseClick(day, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return reportOf(day) && shown<GuidedImportReportSectionHeader>(reportOf(day)).size() == 2; }, 3000));
    auto headers = shown<GuidedImportReportSectionHeader>(reportOf(day));
    ASSERT_EQ(headers[0]->text(), QStringLiteral("Home"));
    ASSERT_EQ(headers[1]->text(), QStringLiteral("Work"));
    EXPECT_TRUE(headers[0]->expanded() && headers[1]->expanded()) << "every group starts open";
    QAccessibleInterface *homeRead = QAccessible::queryAccessibleInterface(headers[0]);
    EXPECT_TRUE(homeRead->state().expandable && homeRead->state().expanded);

    std::vector<QVariantMap> posted;
    ScopedObserver observer(NotificationCenter::defaultCenter(), QStringLiteral("ostrelOpenImportedItem"),
                            [&](const Notification &n) { posted.push_back(n.userInfo); });
    // Each group has its own open button, there but disabled while nothing of it can be opened.
    auto *openHome = reportOf(day)->findChild<QAbstractButton *>(QStringLiteral("import.history.open.note:category:home"));
    auto *openWork = reportOf(day)->findChild<QAbstractButton *>(QStringLiteral("import.history.open.note:category:work"));
    ASSERT_TRUE(openHome && openWork);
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

    // The group's header is its disclosure: a click closes it and opens nothing; Right opens it.
    QTest::mouseClick(headers[0], Qt::LeftButton);
    EXPECT_FALSE(headers[0]->expanded());
    EXPECT_FALSE(homeRead->state().expanded);
    EXPECT_TRUE(shown<GuidedImportReportEntryRow>(headers[0]->parentWidget()).empty()) << "its items hidden";
    EXPECT_FALSE(model.message());
    ASSERT_EQ(model.history().expandedDays().size(), 1);
    GuidedImportHistory *details = model.history().details(*model.history().expandedDays().begin());
    ASSERT_TRUE(details);
    EXPECT_EQ(details->collapsedGroups(), QSet<QString>{QStringLiteral("note:category:home")});
    // A page drawn afresh shows the group still closed, the other one open.
    page = std::make_unique<ImportPage>(model, [](QWidget *, const ImportPage::ChooserRequest &) { return QStringList{}; });
    page->show();
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return historyRows(*page).size() == 1 && reportOf(historyRows(*page).front())
               && shown<GuidedImportReportSectionHeader>(reportOf(historyRows(*page).front())).size() == 2;
    }, 3000));
    headers = shown<GuidedImportReportSectionHeader>(reportOf(historyRows(*page).front()));
    EXPECT_FALSE(headers[0]->expanded());
    EXPECT_TRUE(headers[1]->expanded());
    headers[0]->setFocus();
    QTest::keyClick(headers[0], Qt::Key_Right);
    EXPECT_TRUE(headers[0]->expanded());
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
    page.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    auto rows = historyRows(page);
    ASSERT_EQ(rows.size(), 2u);
    // A divider below the first day, none below the last.
    auto dividerOf = [](GuidedImportHistoryRow *row) { return row->parentWidget()->findChild<SettingsGroupDivider *>(); };
    ASSERT_TRUE(dividerOf(rows[0]) && dividerOf(rows[1]));
    EXPECT_TRUE(dividerOf(rows[0])->isVisible());
    EXPECT_FALSE(dividerOf(rows[1])->isVisible());
    // Down goes from one day to the next, Up back.
    rows[0]->setFocus();
    QTest::keyClick(rows[0], Qt::Key_Down);
    EXPECT_TRUE(rows[1]->hasFocus());
    QTest::keyClick(rows[1], Qt::Key_Up);
    EXPECT_TRUE(rows[0]->hasFocus());

    // Nothing of the day kept on disk: its report is loading until the service answers.
    cache.remove(ReadCache::Kind::importReceipt, scope + QStringLiteral("r1"));
    QTest::keyClick(rows[0], Qt::Key_Return);
    ASSERT_EQ(model.history().expandedDays().size(), 1) << "Return opens the day";
    EXPECT_TRUE(rows[0]->hasFocus()) << "the row keeps the focus";
    ASSERT_TRUE(QTest::qWaitFor([&] { return reportOf(rows[0]) && reportOf(rows[0])->findChild<QWidget *>(QStringLiteral("import.history.loading")); }, 3000));
    QWidget *loading = reportOf(rows[0])->findChild<QWidget *>(QStringLiteral("import.history.loading"));
    EXPECT_TRUE(loading->findChild<DelayedProgressView *>()) << "loading shows an activity indicator";
    EXPECT_TRUE(loading->findChild<QLabel *>() && loading->findChild<QLabel *>()->text() == Strings::App::loadingEllipsis());
    EXPECT_TRUE(dividerOf(rows[0])->geometry().top() >= reportOf(rows[0])->geometry().bottom()) << "the divider below the report";

    *gate = 1;
    ASSERT_TRUE(QTest::qWaitFor([&] { return reportOf(rows[0]) && reportOf(rows[0])->findChild<QuietActionButton *>(QStringLiteral("import.history.retry")); }, 3000));
    auto *again = reportOf(rows[0])->findChild<QuietActionButton *>(QStringLiteral("import.history.retry"));
    EXPECT_EQ(again->text(), Strings::App::tryAgain());
    EXPECT_NE(again->focusPolicy() & Qt::TabFocus, 0);
    QTest::keyClick(rows[0], Qt::Key_Down);
    EXPECT_TRUE(again->hasFocus()) << "Down from the day reaches its Try again";
    *gate = 2;
    QTest::keyClick(again, Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return reportOf(rows[0]) && !shown<GuidedImportReportEntryRow>(reportOf(rows[0])).empty(); }, 3000));
    GuidedImportReportEntryRow *entry = shown<GuidedImportReportEntryRow>(reportOf(rows[0])).front();
    EXPECT_EQ(QApplication::focusWidget(), rows[0]) << "the focus goes back to the day when the button it was on goes";

    std::vector<QVariantMap> posted;
    ScopedObserver observer(NotificationCenter::defaultCenter(), QStringLiteral("ostrelOpenImportedItem"),
                            [&](const Notification &n) { posted.push_back(n.userInfo); });
    entry->setFocus();
    QTest::keyClick(entry, Qt::Key_Space);
    EXPECT_EQ(posted.size(), 1u) << "Space opens the entry";
    QTest::keyClick(entry, Qt::Key_Return);
    EXPECT_EQ(posted.size(), 2u) << "Return opens the entry";
    rows[0]->setFocus();
    QTest::keyClick(rows[0], Qt::Key_Left);
    EXPECT_TRUE(model.history().expandedDays().isEmpty()) << "Left closes the day";
    QTest::keyClick(rows[0], Qt::Key_Space);
    EXPECT_EQ(model.history().expandedDays().size(), 1) << "Space opens it again";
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
    auto *history = page.findChild<QWidget *>(QStringLiteral("import.history"));
    ASSERT_TRUE(history);
    auto *anchor = history->findChild<QWidget *>(QStringLiteral("import.history.") + revealed.front());
    ASSERT_TRUE(anchor) << "the host's anchor";
    EXPECT_TRUE(anchor->findChild<GuidedImportHistoryRow *>()) << "the day's row itself";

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

// A request to show an import that the service's list holds waits for that list: its day is
// revealed from it, though reading the import on its own fails.
TEST_F(ImportViewModelTest, ARequestedImportWaitsForTheHistoryListBeforeReadingItAlone)
{
    ImportViewModel::Environment env = environment();
    ImportReceipt listed;
    listed.id = QStringLiteral("r9");
    listed.label = QStringLiteral("notes.zip");
    listed.state = QStringLiteral("completed");
    listed.createdAt = QStringLiteral("2024-12-15T09:00:00Z");
    fakes->serviceBatches = std::vector<ImportReceipt>{listed};
    auto gate = std::make_shared<bool>(false);
    const auto listRead = env.historyRead;
    env.historyRead = [gate, listRead]() -> QCoro::Task<ImportHistory> {
        while (!*gate)
            co_await QCoro::sleepFor(std::chrono::milliseconds(10));
        co_return co_await listRead();
    };
    auto reads = std::make_shared<QStringList>();
    // Reading one import alone fails here: only the list can reveal it.
    env.readImport = [reads](QString id) -> QCoro::Task<ImportReceipt> {
        *reads << id;
        throw ServerError::http(500, QString());
        co_return ImportReceipt{};
    };
    ImportViewModel model(std::move(env));
    ImportPage page(model);
    QStringList revealed;
    page.setRevealHistory([&](const QString &day) { revealed << day; });
    page.show();

    model.history().setRequestedBatchID(QStringLiteral("r9"));
    QApplication::processEvents();
    QTest::qWait(50);
    EXPECT_TRUE(reads->isEmpty()) << "nothing read before the list answers";
    *gate = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !revealed.isEmpty(); }, 3000));
    EXPECT_FALSE(model.history().requestedBatchID());
    ASSERT_EQ(model.history().expandedDays().size(), 1);
    EXPECT_EQ(revealed, QStringList{*model.history().expandedDays().begin()});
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

// A page that loads nothing by itself when shown still reads the import list again once the
// outbox has handled an import.
TEST_F(ImportViewModelTest, TheHistoryIsReadAgainAfterAnImportWhateverThePageLoads)
{
    auto reads = std::make_shared<int>(0);
    fakes->duringHistoryRead = [reads] { ++*reads; };
    ImportViewModel model(environment());
    ImportPage page(model, [](QWidget *, const ImportPage::ChooserRequest &) { return QStringList{}; });
    page.setLoadsData(false);
    page.show();
    QTest::qWait(50);
    EXPECT_EQ(*reads, 0) << "nothing is loaded on showing";
    fakes->importRevision += 1;
    emit model.historyChanged();
    EXPECT_TRUE(QTest::qWaitFor([&] { return *reads == 1; }, 2000)) << *reads;
}

} // namespace
} // namespace ostrel
