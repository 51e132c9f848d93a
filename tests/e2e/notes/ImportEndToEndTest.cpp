// A person brings notes and tasks in from files: the program's real window on a private X server
// in a child of this test program, signed in against the stand-in. A folder of every kind of file
// is dropped on the import page, reviewed, imported, and the completion card leads on; the
// stand-in then holds the notes and tasks. A large folder started offline goes as three parts that
// arrive once, with the ids they were queued with, after a restart with the stand-in back. The
// running Gnote's chosen notebooks and a connected account's chosen page (consented on the
// stand-in's provider page) arrive too, and are shown as already in the library the next time.

#include "Ostrel/App/MainWindow.h"
#include "Ostrel/App/OstrelApp.h"
#include "Ostrel/Design/NotificationCard.h"
#include "Ostrel/Import/GuidedImportSourcePicker.h"
#include "Ostrel/Import/ImportPage.h"
#include "Ostrel/Import/ImportViewModel.h"
#include "Ostrel/Settings/SettingsSidebar.h"
#include "Ostrel/Settings/SettingsWindow.h"
#include "Ostrel/App/WindowContent.h"
#include "OstrelKit/Import/GuidedImportPlan.h"
#include "OstrelKit/Import/ImportCandidate.h"
#include "OstrelKit/Sync/OpHub.h"
#include "Platform/WebAuth/SystemBrowserSession.h"
#include "Platform/WebAuth/UrlOpener.h"

#include "tests/OstrelKit/Import/RawZip.h"
#include "tests/e2e/notes/DesktopStoreLife.h"
#include "tests/e2e/notes/ProgramLife.h"
#include "tests/support/EventLoopWait.h"
#include "tests/support/StandInAccount.h"
#include "tests/support/SecretServiceSession.h"
#include "tests/support/StandInService.h"
#include "tests/support/TempFolder.h"
#include "tests/support/XvfbDisplay.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QMimeData>
#include <QtCore/QTimer>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusInterface>
#include <QtDBus/QDBusReply>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtGui/QDragEnterEvent>
#include <QtGui/QDropEvent>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPdfWriter>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <set>

namespace ostrel::test {
namespace {

// ---- one life of the program (the child) ----

// As a person clicks: once the widget is laid out on screen. A step that replaces one region by
// another lays the new one out over the next turns of the event loop; until then a button there
// can still be zero pixels high, and a click on it lands on nothing.
void clickCentre(QWidget *w)
{
    // A null widget records a fatal failure and ends this helper alone. The calling function runs
    // on unless it wraps the call in ASSERT_NO_FATAL_FAILURE, so callers that depend on the click
    // check the step or the button that should follow from it.
    ASSERT_TRUE(w);
    // The widget is read again at each poll, so a layout that settles late still counts. A failed
    // wait is an EXPECT: after 10 seconds the failure is recorded with the size found, and the
    // click is tried all the same.
    EXPECT_TRUE(waitUntil([&] { return w->isVisible() && w->height() >= w->minimumSizeHint().height() && w->width() > 0; }, 10000))
        << qPrintable(w->objectName()) << " is not laid out: " << w->width() << "x" << w->height();
    // The point is in the widget's own coordinates: a button of 100 by 30 pixels is clicked at
    // (49, 14).
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// Failures come back as a null page, because the fatal gtest assertions can stand only in
// functions that return void. Both callers assert the result before they touch the page's model.
ImportPage *openImportPage(app::MainWindow *window)
{
    WindowState &shell = window->shell()->state();
    shell.switchSection(AppSection::settings);
    SettingsWindow *settings = nullptr;
    // The lookup sits inside the polled condition, so a settings view that is created only after
    // the section switch is still found. The pointer is assigned on the way and is valid once the
    // wait has succeeded.
    if (!waitUntil([&] { return (settings = window->findChild<SettingsWindow *>()) && settings->isVisible(); }, 10000))
        return nullptr;
    auto *row = settings->sidebar()->findChild<QWidget *>(QStringLiteral("ostrel.settings.category.imports"));
    if (!row)
        return nullptr;
    clickCentre(row);
    ImportPage *page = nullptr;
    // The shown page is asked for afresh at each poll; while another category's page is in place
    // the cast gives null and the wait goes on. The page returned belongs to the window, so it
    // must not be used after the program has quit.
    if (!waitUntil([&] { return (page = qobject_cast<ImportPage *>(settings->page())) && page->isVisible(); }, 10000))
        return nullptr;
    return page;
}

// What a desktop's file manager hands over when a folder is let go over the page's sources.
void dropFolder(ImportPage *page, const QString &folder)
{
    auto *sources = page->findChild<GuidedImportSourcePicker *>();
    ASSERT_TRUE(sources && sources->isVisible());
    // The events keep only a pointer to this object. It may live on the stack because sendEvent
    // handles each event before it returns.
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(folder)});
    const QPointF at = QRectF(sources->rect()).center();
    // The enter event has to come before the drop: Qt hands a drop to the widget that accepted the
    // drag entering it, so a drop sent alone would reach nobody. Qt's drag events start out
    // ignored, which makes isAccepted() below the widget's own answer.
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(sources, &enter);
    ASSERT_TRUE(enter.isAccepted()) << "the sources take the folder";
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(sources, &drop);
}

// A folder dropped on the sources is the Files source with that folder chosen.
void chooseFilesAndDrop(ImportPage *page, const QString &folder)
{
    ImportViewModel &model = page->model();
    // The page must stand at its first step, as after opening it or after "import.another". A drop
    // at a later step would not find the sources visible.
    ASSERT_EQ(model.step(), GuidedImportStep::source);
    ASSERT_NO_FATAL_FAILURE(dropFolder(page, folder));
    EXPECT_EQ(model.source(), GuidedImportSource::files);
    // The folder's groups come first: all of them are chosen, and Return goes on to the review.
    ASSERT_TRUE(waitUntil([&] { return !model.busy() && model.step() == GuidedImportStep::scope; }, 120000))
        << model.message().value_or(QString()).toStdString();
    auto *all = page->findChild<QAbstractButton *>(QStringLiteral("import.scope.all"));
    auto *groups = page->findChild<QListWidget *>(QStringLiteral("import.scope.list"));
    // The button can be found before it is ready, so it is waited for until it is both visible and
    // enabled. The 2-minute waits around it have to cover the folder of 3,000 files too, since the
    // offline step comes through here.
    ASSERT_TRUE(waitUntil([&] { return all && all->isVisible() && all->isEnabled(); }, 5000));
    clickCentre(all);
    ASSERT_TRUE(groups && groups->isVisible());
    groups->setFocus();
    QTest::keyClick(groups, Qt::Key_Return);
    // Both halves of the condition matter: the step alone could be reached while the model is
    // still working, and the caller reads the draft as soon as this returns.
    ASSERT_TRUE(waitUntil([&] { return !model.busy() && model.step() == GuidedImportStep::review; }, 120000))
        << model.message().value_or(QString()).toStdString();
}

// The match is exact, and the first of several equal titles wins. The pointer leads into the
// draft's own candidates, so it holds only as long as that draft is neither replaced nor changed;
// null means no such entry.
const ImportCandidate *titled(const ImportDraft &draft, const QString &title)
{
    for (const ImportCandidate &c : draft.candidates)
        if (c.item.title == title)
            return &c;
    return nullptr;
}

// The row of a list whose text begins with `title`.
// What a scope row reads out: its kind, title, context and what earlier imports brought.
QString spoken(const QListWidgetItem *row)
{
    // A missing row gives an empty text, so the failure messages can call this on the result of
    // rowTitled() without a check.
    return row ? row->data(Qt::AccessibleTextRole).toString() : QString();
}

// Finds the first row whose text begins with the title, because a row may carry more text after
// it. "Home" would match "Homework" as well, so titles used here must not be prefixes of one
// another. A null list gives null: the loop tests the pointer before it asks for the count.
QListWidgetItem *rowTitled(QListWidget *list, const QString &title)
{
    for (int row = 0; list && row < list->count(); ++row)
        if (list->item(row)->text().startsWith(title))
            return list->item(row);
    return nullptr;
}

// Serves the failure messages: all row texts in one line, or an empty text for a null or empty
// list.
QString rowsOf(QListWidget *list)
{
    QStringList rows;
    for (int row = 0; list && row < list->count(); ++row)
        rows << list->item(row)->text();
    return rows.join(QStringLiteral(" | "));
}

// Picks a source and goes through its access step to its scope step, as a person clicks.
void openScope(ImportPage *page, GuidedImportSource source, const char *button)
{
    // Must be called at the source step. The button name tells the two kinds of source apart:
    // "import.access.continue" for a store on this desktop, "import.connect" for an account that
    // needs consent first.
    ImportViewModel &model = page->model();
    auto *pick = page->findChild<QPushButton *>(QStringLiteral("ostrel.import.source.") + GuidedImportSources::rawValue(source));
    ASSERT_TRUE(pick && pick->isVisible());
    clickCentre(pick);
    // Checked without a wait, so the click itself has to bring the model to the access step.
    ASSERT_EQ(model.step(), GuidedImportStep::access);
    QPushButton *go = nullptr;
    // The button is looked up again at each poll, as it may be built or enabled only after the
    // access step has appeared. If it never is, the message tells what stood in the way of the
    // access.
    ASSERT_TRUE(waitUntil([&] { return (go = page->findChild<QPushButton *>(QString::fromLatin1(button))) && go->isVisible()
                                             && go->isEnabled(); }, 30000))
        << model.desktop().accessProblem().value_or(QString()).toStdString();
    clickCentre(go);
    // For a connected account this wait spans the whole consent: the browser's request, the
    // redirect and the callback into the program all run in the event loop it keeps turning.
    ASSERT_TRUE(waitUntil([&] { return !model.busy() && model.step() == GuidedImportStep::scope; }, 60000))
        << model.message().value_or(QString()).toStdString();
    // Runs the events already queued, since callers read the rows of the scope list right after
    // this without a wait of their own.
    QApplication::processEvents();
}

// Reviews what the scope step holds chosen, imports it and waits for the end.
void reviewAndImport(ImportPage *page)
{
    // Expects the scope step with the wanted rows already ticked, and leaves the page at the
    // source step again, so that openScope() can follow directly for a second round.
    ImportViewModel &model = page->model();
    auto *review = page->findChild<QPushButton *>(QStringLiteral("import.scope.review"));
    ASSERT_TRUE(review && review->isVisible() && review->isEnabled());
    clickCentre(review);
    ASSERT_TRUE(waitUntil([&] { return !model.busy() && model.step() == GuidedImportStep::review; }, 60000))
        << model.message().value_or(QString()).toStdString() << " step " << int(model.step()) << " busy " << model.busy()
        << " chosen " << model.scopeStep().chosenNotebooks().size();
    // The review starts with nothing chosen: the person takes everything offered.
    auto *all = page->findChild<QAbstractButton *>(QStringLiteral("import.review.all"));
    ASSERT_TRUE(all && all->isVisible());
    // The caption shows that nothing was chosen beforehand. It is checked before the click because
    // the click is meant to choose, and the start button asserted below becomes enabled only
    // through a selection.
    EXPECT_EQ(all->text(), QStringLiteral("Select all"));
    clickCentre(all);
    auto *start = page->findChild<QPushButton *>(QStringLiteral("import.start"));
    ASSERT_TRUE(start && start->isEnabled());
    clickCentre(start);
    ASSERT_TRUE(waitUntil([&] { return model.step() == GuidedImportStep::completed; }, 120000))
        << ImportRun::statusText(model.run().importStatus()).toStdString() << " " << model.message().value_or(QString()).toStdString();
    clickCentre(page->findChild<QPushButton *>(QStringLiteral("import.another")));
    // Checked at once, without a wait: the click on "import.another" has to take the model back to
    // the first step by itself.
    ASSERT_EQ(model.step(), GuidedImportStep::source);
}

// The person in the browser: opens the provider's consent page the program handed over, consents,
// and follows the page back to the program's "ostrel:" address.
class ProviderPageBrowser final : public UrlOpener {
public:
    // Answers at once that the page was opened and does the request from the event loop
    // afterwards, as a real browser would. The callback therefore cannot arrive while the caller
    // is still inside open(). The address is captured by value, since the reference is no longer
    // good by then.
    bool open(const QUrl &url) override
    {
        QTimer::singleShot(0, qApp, [url] {
            auto *manager = new QNetworkAccessManager(qApp);
            QNetworkRequest request(url);
            // Redirects must not be followed: the answer leads to an "ostrel:" address, which the
            // network manager cannot fetch. With the manual policy the redirect itself is the
            // reply, and its Location header can be read.
            request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
            QNetworkReply *reply = manager->get(request);
            QObject::connect(reply, &QNetworkReply::finished, manager, [reply, manager] {
                const QUrl back = reply->header(QNetworkRequest::LocationHeader).toUrl();
                // The parent test looks for this line with status 302 in the child's output, so
                // its wording is shared between the two processes.
                std::printf("provider page: %d\n", reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt());
                // This runs inside a signal of the reply, so neither the reply nor its manager may
                // be deleted on the spot; both go once control is back in the event loop.
                reply->deleteLater();
                manager->deleteLater();
                // An error or a page without a redirect leaves the address empty and thus invalid.
                // No callback is delivered then, and the failure shows as the timeout in
                // openScope().
                if (back.isValid())
                    SystemBrowserSession::deliverCallback(back);
            });
        });
        return true;
    }
};

TEST(ImportLife, Run)
{
    // The parent starts this test in a child process and names the part to play: "drop", "gnote",
    // "connected", "offline" or "online". In a plain run of the test program the variable is empty
    // and the test is skipped.
    const QString step = lifeValue("OSTREL_IMPORT_LIFE");
    if (step.isEmpty())
        GTEST_SKIP() << "started by ImportEndToEnd only";
    ProgramLife life;
    ASSERT_NO_FATAL_FAILURE(life.start(lifeValue("OSTREL_IMPORT_EMAIL"), lifeValue("OSTREL_IMPORT_PASSWORD"), QSize(1300, 860), false));
    app::MainWindow *window = life.window();
    window->activateWindow();
    ImportPage *page = openImportPage(window);
    ASSERT_TRUE(page);
    // The model belongs to the page, so the reference is good until life.quit() at the end of the
    // test.
    ImportViewModel &model = page->model();

    if (step == QLatin1String("drop")) {
        ASSERT_NO_FATAL_FAILURE(chooseFilesAndDrop(page, lifeValue("OSTREL_IMPORT_FOLDER")));
        const ImportDraft &draft = *model.draft();
        QStringList seen;
        for (const ImportCandidate &c : draft.candidates)
            seen << c.item.kind + QLatin1Char(':') + c.item.title + (c.warnings.isEmpty() ? QString() : QStringLiteral(" [") + c.warnings.join(';') + QLatin1Char(']'));
        const std::string shown = seen.join(QStringLiteral("\n")).toStdString();
        // Every file of the folder is an entry of the review, in its own reader's words.
        for (const char *title : {"Trip", "Budget", "Ideas", "Zipped", "Quarterly report", "From Evernote", "Web page", "Buy milk",
                                  "Call plumber"})
            EXPECT_TRUE(titled(draft, QString::fromUtf8(title))) << title << "\n" << shown;
        // These two files carry no title of their own, so they are found by the end of the path in
        // their metadata instead. A file counts only if its entry is not blocked. Each check for
        // end() comes before the dereference, and a match once found is kept by the leading "found
        // ||".
        for (const char *file : {"Letter.rtf", "Scan.pdf"}) {
            bool found = false;
            for (const ImportCandidate &c : draft.candidates) {
                const auto at = c.item.sourceMetadata.find(QStringLiteral("file"));
                found = found || (at != c.item.sourceMetadata.end() && at->second.endsWith(QString::fromUtf8(file)) && !c.blocked);
            }
            EXPECT_TRUE(found) << file << "\n" << shown;
        }
        const ImportCandidate *trip = titled(draft, QStringLiteral("Trip"));
        ASSERT_TRUE(trip) << shown;
        EXPECT_FALSE(trip->warnings.isEmpty()) << "the missing image is named: " << shown;
        // Images in a body point to staged assets until the import has run, and links between
        // files of the folder already point to notes. Trip.md holds one of each, plus an image
        // that does not exist.
        EXPECT_TRUE(trip->item.body.contains(QStringLiteral("ostrel-import://"))) << trip->item.body.toStdString();
        EXPECT_TRUE(trip->item.body.contains(QStringLiteral("ostrel://note/"))) << "the link to Budget: " << trip->item.body.toStdString();
        // The three are map.png from Trip, pic.png from the text bundle and Scan.pdf. The missing
        // gone.png adds none; it shows as the warning checked above.
        EXPECT_GE(draft.assets.size(), 3u) << "the images and the PDF are staged";
        const ImportCandidate *evernote = titled(draft, QStringLiteral("From Evernote"));
        ASSERT_TRUE(evernote);
        EXPECT_TRUE(evernote->item.body.contains(QStringLiteral("- [x] done"))) << evernote->item.body.toStdString();
        EXPECT_FALSE(evernote->item.body.contains(QStringLiteral("- [ ]"))) << "one box per to-do";
        // The list on screen shows as many rows as the draft has entries, warnings beside them.
        auto *list = page->findChild<QListWidget *>(QStringLiteral("import.review.list"));
        ASSERT_TRUE(list && list->isVisible());
        EXPECT_EQ(list->count(), int(draft.candidates.size()));

        // Nothing is chosen at first: each entry is taken after review.
        for (int row = 0; row < list->count(); ++row) {
            // Ticks the rows one by one instead of using "Select all", which takes the selection
            // through each row's own check box. Rows that cannot be ticked are passed over.
            QListWidgetItem *item = list->item(row);
            if ((item->flags() & Qt::ItemIsUserCheckable) && item->checkState() == Qt::Unchecked)
                item->setCheckState(Qt::Checked);
        }
        // The draft is read again from the model: the ticks were set on the list, and this shows
        // that they reached the selection. Equal numbers mean that every entry could be ticked.
        EXPECT_EQ(model.draft()->selected.size(), qsizetype(draft.candidates.size())) << "nothing is blocked";
        auto *start = page->findChild<QPushButton *>(QStringLiteral("import.start"));
        ASSERT_TRUE(start && start->isEnabled());
        clickCentre(start);
        // The plan has to exist as soon as the click returns. The ids printed from it are what
        // batchesOf() picks out of the output, and the parent later compares their number with the
        // receipts on the service.
        ASSERT_TRUE(model.plan() && model.plan()->batches);
        for (const auto &batch : *model.plan()->batches)
            std::printf("batch: %s\n", qPrintable(batch.id));
        ASSERT_TRUE(waitUntil([&] { return model.step() == GuidedImportStep::completed; }, 120000))
            << ImportRun::statusText(model.run().importStatus()).toStdString();

        // The completion card over the window leads to what arrived.
        NotificationCard *card = nullptr;
        // The cards are searched anew at each poll, because the wanted one appears some time after
        // the import has ended and others may be on screen. Only a visible card whose headline
        // begins with "Imported" counts.
        ASSERT_TRUE(waitUntil([&] {
            for (NotificationCard *each : window->findChildren<NotificationCard *>())
                if (each->isVisible() && each->content().headline.startsWith(QStringLiteral("Imported")))
                    card = each;
            return card != nullptr;
        }, 30000));
        // The label is copied before the click, as the card may be gone afterwards. It decides
        // which of the two outcomes below is expected.
        const QString action = card->content().primaryLabel.value_or(QString());
        auto *open = card->findChild<QAbstractButton *>(QStringLiteral("notification.primary"));
        ASSERT_TRUE(open);
        open->click();
        if (action == QLatin1String("Review import")) {
            // A mixed import opens its day in the history.
            ASSERT_TRUE(waitUntil([&] { return !model.history().expandedDays().isEmpty(); }, 10000));
        } else {
            WindowState &shell = window->shell()->state();
            ASSERT_TRUE(waitUntil([&] { return shell.displayedAppSection() != AppSection::settings; }, 10000)) << action.toStdString();
        }
    } else if (step == QLatin1String("gnote")) {
        // The running Gnote's notebooks: Home comes, Work stays.
        ASSERT_NO_FATAL_FAILURE(openScope(page, GuidedImportSource::notes, "import.access.continue"));
        auto *scope = page->findChild<QListWidget *>(QStringLiteral("import.scope.list"));
        // Both notebooks must be offered before any is unticked, and the rows are dereferenced
        // right below. The failure message lists what was there instead.
        ASSERT_TRUE(rowTitled(scope, QStringLiteral("Home")) && rowTitled(scope, QStringLiteral("Work"))) << rowsOf(scope).toStdString();
        rowTitled(scope, QStringLiteral("Work"))->setCheckState(Qt::Unchecked);
        if (QListWidgetItem *unfiled = rowTitled(scope, QStringLiteral("Unfiled notes")))
            unfiled->setCheckState(Qt::Unchecked); // Gnote's own welcome notes
        // Only Work and the unfiled notes were unticked, so this also shows that the notebooks of
        // this source start out ticked. Compare the connected account below, where the wanted page
        // is ticked explicitly.
        EXPECT_EQ(model.scopeStep().chosenNotebooks(), QSet<QString>{QStringLiteral("Home")});
        ASSERT_NO_FATAL_FAILURE(reviewAndImport(page));

        // Again: Home now holds notes that are in the library; they are not offered twice.
        ASSERT_NO_FATAL_FAILURE(openScope(page, GuidedImportSource::notes, "import.access.continue"));
        // The list is looked up again because the page went through a whole import and back since
        // the first lookup, and the old pointer may no longer be the list on screen.
        scope = page->findChild<QListWidget *>(QStringLiteral("import.scope.list"));
        // The mark about earlier imports may come after the scope step itself, so it is waited
        // for. The row is found afresh each time, in case the list is filled again in between.
        ASSERT_TRUE(waitUntil([&] {
            QApplication::processEvents();
            QListWidgetItem *home = rowTitled(scope, QStringLiteral("Home"));
            return home && spoken(home).endsWith(QStringLiteral("Contains imported notes"));
        }, 20000)) << spoken(rowTitled(scope, QStringLiteral("Home"))).toStdString();
        EXPECT_FALSE(spoken(rowTitled(scope, QStringLiteral("Work"))).contains(QStringLiteral("imported")));
        for (const char *other : {"Work", "Unfiled notes"})
            if (QListWidgetItem *row = rowTitled(scope, QString::fromLatin1(other)))
                row->setCheckState(Qt::Unchecked);
        clickCentre(page->findChild<QPushButton *>(QStringLiteral("import.scope.review")));
        ASSERT_TRUE(waitUntil([&] { return !model.busy() && model.step() == GuidedImportStep::review; }, 60000));
        // Nothing selected, all of the plan known and the start button disabled are three views of
        // one state: in the draft, in the review and on screen. Together they keep a second run
        // from sending the same notes again.
        EXPECT_TRUE(model.draft()->selected.isEmpty()) << "everything of Home is in the library";
        EXPECT_TRUE(model.review().allPlannedAlreadyImported());
        EXPECT_FALSE(page->findChild<QPushButton *>(QStringLiteral("import.start"))->isEnabled());
        auto *list = page->findChild<QListWidget *>(QStringLiteral("import.review.list"));
        ASSERT_TRUE(list && list->count() >= 1);
        // The two are Groceries and Garden plan, which the parent test filed under Home. They are
        // summed up in the list's first row.
        EXPECT_TRUE(list->item(0)->text().endsWith(QStringLiteral("Already imported (2)"))) << list->item(0)->text().toStdString();
    } else if (step == QLatin1String("connected")) {
        // A connected account: consent on the provider's page, pick one of its pages, import.
        SystemBrowserSession::setDefaultOpener(std::make_shared<ProviderPageBrowser>());
        // The opener above has to be in place before this call, since the click on
        // "import.connect" is what makes the program open the consent page.
        ASSERT_NO_FATAL_FAILURE(openScope(page, GuidedImportSource::notion, "import.connect"));
        auto *scope = page->findChild<QListWidget *>(QStringLiteral("import.scope.list"));
        ASSERT_TRUE(rowTitled(scope, QStringLiteral("Roadmap")) && rowTitled(scope, QStringLiteral("Reading list")));
        rowTitled(scope, QStringLiteral("Roadmap"))->setCheckState(Qt::Checked);
        rowTitled(scope, QStringLiteral("Reading list"))->setCheckState(Qt::Unchecked);
        // The choice holds the provider's id of the page, not the title shown in the row. For
        // Gnote the same set holds the notebook's name, and for the desktop's task lists the
        // list's id.
        EXPECT_EQ(model.scopeStep().chosenNotebooks(), QSet<QString>{QStringLiteral("page-roadmap")});
        ASSERT_NO_FATAL_FAILURE(reviewAndImport(page));

        // Connected again: the imported page is in the library, and cannot be picked again.
        ASSERT_NO_FATAL_FAILURE(openScope(page, GuidedImportSource::notion, "import.connect"));
        scope = page->findChild<QListWidget *>(QStringLiteral("import.scope.list"));
        ASSERT_TRUE(waitUntil([&] {
            QApplication::processEvents();
            QListWidgetItem *roadmap = rowTitled(scope, QStringLiteral("Roadmap"));
            return roadmap && spoken(roadmap).endsWith(QStringLiteral("Already in your library"));
        }, 20000)) << spoken(rowTitled(scope, QStringLiteral("Roadmap"))).toStdString();
        // The imported page is locked in two ways: its row is disabled, and its id stays out of
        // the choice. Reading list, which was left out the first time, can still be ticked.
        EXPECT_FALSE(rowTitled(scope, QStringLiteral("Roadmap"))->flags() & Qt::ItemIsEnabled);
        EXPECT_FALSE(model.scopeStep().chosenNotebooks().contains(QStringLiteral("page-roadmap")));
        EXPECT_TRUE(rowTitled(scope, QStringLiteral("Reading list"))->flags() & Qt::ItemIsUserCheckable);
    } else if (step == QLatin1String("offline")) {
        ASSERT_NO_FATAL_FAILURE(chooseFilesAndDrop(page, lifeValue("OSTREL_IMPORT_FOLDER")));
        // One entry for each file: a smaller number would mean that files were lost or merged
        // while reading, before any sending is involved.
        EXPECT_EQ(model.draft()->candidates.size(), 3000u);
        clickCentre(page->findChild<QAbstractButton *>(QStringLiteral("import.review.all")));
        auto *start = page->findChild<QPushButton *>(QStringLiteral("import.start"));
        ASSERT_TRUE(start && start->isEnabled());
        clickCentre(start);
        // The service never said it takes an import in parts: nothing is queued, the choice is kept.
        ASSERT_TRUE(waitUntil([&] { return model.message().has_value(); }, 30000));
        EXPECT_EQ(*model.message(), QStringLiteral("The server needs an update before it can process this large import. Your selection is saved."));
        EXPECT_FALSE(model.run().running());
        // Without batches no ids exist yet, and the empty hub below shows that nothing waits to be
        // sent. Because no "batch:" line is printed in this step, the parent can check the same
        // thing from outside.
        EXPECT_FALSE(model.plan()->batches);
        EXPECT_TRUE(OpHub::shared().pendingImports().empty());
    } else if (step == QLatin1String("online")) {
        // The saved selection comes back; once the service said it takes parts, it goes as three.
        ASSERT_TRUE(waitUntil([&] { return model.serviceList().supportsBatching() && model.step() == GuidedImportStep::review; }, 60000));
        // No folder is dropped in this life. The 3,000 entries can only come from what the
        // previous life saved under the same home.
        ASSERT_EQ(model.draft()->selected.size(), 3000);
        auto *start = page->findChild<QPushButton *>(QStringLiteral("import.start"));
        ASSERT_TRUE(waitUntil([&] { return start->isEnabled(); }, 30000));
        clickCentre(start);
        // The run has to be under way before the plan's batches are read, as they are dereferenced
        // in the next line without a further check.
        ASSERT_TRUE(waitUntil([&] { return model.run().running(); }, 30000));
        ASSERT_EQ(model.plan()->batches->size(), 3u) << "3,000 notes go as three parts";
        for (const auto &batch : *model.plan()->batches)
            std::printf("batch: %s\n", qPrintable(batch.id));
        // The import taken up after the restart finishes by itself once the stand-in has every
        // part. Only looked at: asking the page to finish redraws it each time, and polling that
        // starved the sends of the event loop on a loaded machine.
        OpHub &hub = OpHub::shared();
        // The hub serves the failure message alone: how many imports are still queued or deferred,
        // and whether sending is going on or parked, tells a slow machine from a stuck queue.
        ASSERT_TRUE(waitUntil([&] { return model.step() == GuidedImportStep::completed; }, 180000))
            << ImportRun::statusText(model.run().importStatus()).toStdString() << " step " << int(model.step()) << " queued "
            << hub.pendingImports().size() << " deferred " << hub.deferred().size() << " draining " << hub.draining()
            << " parked " << hub.parked();
    }
    // The output goes to the parent process, where stdout may be held in a buffer instead of being
    // written line by line. The batch ids have to be out before the program is told to quit.
    std::fflush(stdout);
    life.quit();
}


// The desktop's task lists (Evolution Data Server on a private bus, the tasks made through
// libecal): one list chosen of two, its open tasks reviewed and imported; the repeating one
// waits with its warning, the completed one stays out.
TEST(DesktopTaskListsLife, Run)
{
    if (lifeValue("OSTREL_TASK_LISTS_LIFE").isEmpty())
        GTEST_SKIP() << "started by ImportEndToEnd only";
    // The ids returned here serve twice: to put tasks into the lists, and to compare with the
    // choice the import page reports later.
    const QString errands = desktopstore::taskList(QStringLiteral("Errands"));
    const QString home = desktopstore::taskList(QStringLiteral("Home"));
    // The extra lines go directly before END:VTODO, so each must end in CRLF itself; an empty text
    // is fine. All three values are filled in by one arg() call, so a "%1" inside a title would
    // not be replaced in turn.
    const auto todo = [](const QString &uid, const QString &title, const QString &extra) {
        return QStringLiteral("BEGIN:VTODO\r\nUID:%1\r\nDTSTAMP:20261201T080000Z\r\nCREATED:20261201T080000Z\r\nSUMMARY:%2\r\n%3END:VTODO\r\n")
            .arg(uid, title, extra);
    };
    // All tasks are stored before the program starts, so it finds them complete at its first look.
    // Each one stands for a case: a due day without a time, a due time, a repetition, a completed
    // task, and a task in the list that is not chosen.
    desktopstore::put(errands, true, todo(QStringLiteral("t-passport"), QStringLiteral("Renew passport"),
                                          QStringLiteral("DUE;VALUE=DATE:20270115\r\nPRIORITY:1\r\nDESCRIPTION:Photos first\r\n")));
    desktopstore::put(errands, true, todo(QStringLiteral("t-rent"), QStringLiteral("Pay rent"),
                                          QStringLiteral("DUE:20270101T090000Z\r\nPRIORITY:5\r\n")));
    desktopstore::put(errands, true, todo(QStringLiteral("t-vitamins"), QStringLiteral("Take vitamins"),
                                          QStringLiteral("DUE:20270101T080000Z\r\nRRULE:FREQ=DAILY\r\n")));
    desktopstore::put(errands, true, todo(QStringLiteral("t-old"), QStringLiteral("Old chore"),
                                          QStringLiteral("STATUS:COMPLETED\r\nCOMPLETED:20261202T100000Z\r\nPERCENT-COMPLETE:100\r\n")));
    desktopstore::put(home, true, todo(QStringLiteral("t-plants"), QStringLiteral("Water plants"), QString()));

    ProgramLife life;
    ASSERT_NO_FATAL_FAILURE(life.start(lifeValue("OSTREL_IMPORT_EMAIL"), lifeValue("OSTREL_IMPORT_PASSWORD"), QSize(1300, 860), false));
    ImportPage *page = openImportPage(life.window());
    ASSERT_TRUE(page);
    ImportViewModel &model = page->model();
    // Gives the button only if it can be clicked right now, and null otherwise. The same call can
    // therefore serve as the condition of a wait and as the argument of clickCentre().
    const auto button = [&](const char *name) {
        auto *b = page->findChild<QPushButton *>(QString::fromLatin1(name));
        return b && b->isVisible() && b->isEnabled() ? b : nullptr;
    };
    ASSERT_TRUE(button("ostrel.import.source.reminders"));
    clickCentre(button("ostrel.import.source.reminders"));
    ASSERT_TRUE(waitUntil([&] { return button("import.access.continue") != nullptr; }, 10000));
    clickCentre(button("import.access.continue"));
    // The scope: the store's lists, "Errands" ticked alone.
    auto *lists = page->findChild<QListWidget *>(QStringLiteral("import.scope.list"));
    ASSERT_TRUE(lists);
    // Compares the first line of the row exactly, unlike rowTitled(), which takes any row that
    // begins with the title. A second line below the name does not disturb the match.
    const auto row = [&](const QString &title) -> QListWidgetItem * {
        for (int i = 0; i < lists->count(); ++i)
            if (lists->item(i)->text().section(QLatin1Char('\n'), 0, 0) == title)
                return lists->item(i);
        return nullptr;
    };
    ASSERT_TRUE(waitUntil([&] { return lists->isVisible() && row(QStringLiteral("Errands")) && row(QStringLiteral("Home")); }, 30000))
        << "the task lists were never listed: " << model.message().value_or(QString()).toStdString();
    // Clears whatever was ticked to begin with, so the test does not depend on which lists the
    // page offers as chosen.
    for (int i = 0; i < lists->count(); ++i)
        if (lists->item(i)->checkState() == Qt::Checked)
            lists->item(i)->setCheckState(Qt::Unchecked);
    row(QStringLiteral("Errands"))->setCheckState(Qt::Checked);
    EXPECT_EQ(model.scopeStep().chosenNotebooks(), QSet<QString>{errands});
    ASSERT_TRUE(waitUntil([&] { return button("import.scope.review") != nullptr; }, 5000));
    clickCentre(button("import.scope.review"));
    ASSERT_TRUE(waitUntil([&] { return !model.busy() && model.step() == GuidedImportStep::review; }, 60000))
        << model.message().value_or(QString()).toStdString();

    // The review: the open tasks of that list; the repeating one says why it is not chosen.
    const ImportDraft &draft = *model.draft();
    QStringList seen;
    for (const ImportCandidate &c : draft.candidates)
        seen << c.item.title;
    // Errands holds four tasks. Old chore is completed and left out, which makes three; Water
    // plants would make a fourth if the list Home had come along.
    EXPECT_EQ(seen.size(), 3) << seen.join(QStringLiteral(", ")).toStdString();
    for (const char *title : {"Renew passport", "Pay rent", "Take vitamins"})
        EXPECT_TRUE(titled(draft, QString::fromUtf8(title))) << title << ": " << seen.join(QStringLiteral(", ")).toStdString();
    const ImportCandidate *vitamins = titled(draft, QStringLiteral("Take vitamins"));
    ASSERT_TRUE(vitamins);
    EXPECT_TRUE(vitamins->warnings.join(QLatin1Char(' ')).contains(QStringLiteral("repeating"))) << vitamins->warnings.join(';').toStdString();
    // Nothing is chosen at first: the person ticks the two plain tasks.
    auto *list = page->findChild<QListWidget *>(QStringLiteral("import.review.list"));
    ASSERT_TRUE(list);
    for (int row = 0; row < list->count(); ++row) {
        QListWidgetItem *item = list->item(row);
        // Take vitamins is left unticked on purpose: the parent test expects it to be missing from
        // the account afterwards.
        if ((item->flags() & Qt::ItemIsUserCheckable) && !item->text().contains(QStringLiteral("Take vitamins")))
            item->setCheckState(Qt::Checked);
    }
    auto *start = page->findChild<QPushButton *>(QStringLiteral("import.start"));
    ASSERT_TRUE(start && start->isEnabled());
    clickCentre(start);
    ASSERT_TRUE(waitUntil([&] { return model.step() == GuidedImportStep::completed; }, 60000))
        << ImportRun::statusText(model.run().importStatus()).toStdString();
    // The parent takes this line as the sign of success. It is reached only when none of the fatal
    // assertions above has ended the test.
    std::cout << "task-lists: imported" << std::endl;
    life.quit();
}

// ---- the parent ----

void writeFile(const QString &path, const QByteArray &bytes)
{
    // Creates the folders on the way, so that nested paths such as
    // "Ideas.textbundle/assets/pic.png" need no preparation. The file is closed, and its content
    // written out, when the function returns.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

void writeImage(const QString &path, QColor colour)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(colour);
    // The format follows from the ending of the path, here PNG. A failure here is still noticed by
    // the ASSERT_NO_FATAL_FAILURE around the whole of makeDropFolder().
    ASSERT_TRUE(image.save(path));
}

// One folder with a file of each kind the reader takes.
void makeDropFolder(const QString &root)
{
    // Trip covers the links of a note: an image that is there, one that is not, and Budget reached
    // both by a Markdown link and by a wiki link. The missing image must lead to a warning without
    // blocking the note.
    writeFile(root + QStringLiteral("/Trip.md"),
              "# Trip\n\nPack the tent. See [the budget](Budget.md).\n\n![map](img/map.png)\n\n![gone](img/gone.png)\n\n![[Budget]]\n");
    writeFile(root + QStringLiteral("/Budget.md"), "# Budget\n\n- [ ] tickets\n");
    writeImage(root + QStringLiteral("/img/map.png"), Qt::darkGreen);
    writeFile(root + QStringLiteral("/Ideas.textbundle/info.json"), R"({"version":2,"type":"net.daringfireball.markdown"})");
    writeFile(root + QStringLiteral("/Ideas.textbundle/text.md"), "# Ideas\n\n![](assets/pic.png)\n");
    writeImage(root + QStringLiteral("/Ideas.textbundle/assets/pic.png"), Qt::darkBlue);
    writeFile(root + QStringLiteral("/export.zip"), RawZip().file(QStringLiteral("Exported/Zipped.md"), "# Zipped\n\nfrom the archive\n").bytes());
    // The smallest package that serves as a Word document. It names no title, so the entry is
    // expected under its first paragraph, "Quarterly report".
    writeFile(root + QStringLiteral("/Report.docx"),
              RawZip()
                  .file(QStringLiteral("[Content_Types].xml"), R"(<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>)")
                  .file(QStringLiteral("word/document.xml"),
                        R"(<?xml version="1.0"?><w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body><w:p><w:r><w:t>Quarterly report</w:t></w:r></w:p><w:p><w:r><w:t>Sales grew.</w:t></w:r></w:p></w:body></w:document>)")
                  .bytes());
    writeFile(root + QStringLiteral("/Notebook.enex"),
              R"(<?xml version="1.0" encoding="UTF-8"?><en-export><note><title>From Evernote</title><content><![CDATA[<?xml version="1.0"?><en-note><div><en-todo checked="true"></en-todo>done</div></en-note>]]></content><created>20240101T120000Z</created></note></en-export>)");
    // Two CSV files with different header rows, each with one task. They show that the columns
    // decide how a file is read: both rows have to arrive as tasks, not as notes.
    writeFile(root + QStringLiteral("/tasks.csv"),
              "type,title,list,due,priority,completed,id,parent_id,description\ntask,Buy milk,Errands,2026-12-01,2,false,t1,,\n");
    writeFile(root + QStringLiteral("/todoist.csv"),
              "TYPE,CONTENT,DESCRIPTION,PRIORITY,INDENT,AUTHOR,RESPONSIBLE,DATE,DATE_LANG,TIMEZONE\ntask,Call plumber,,4,1,,,,en,UTC\n");
    writeFile(root + QStringLiteral("/Page.html"),
              "<html><head><title>Web page</title></head><body><h1>Web page</h1><p>Some <b>bold</b> text.</p></body></html>");
    // There is no title in this text either. The parent test looks for a note named "Dear team,",
    // which is the first paragraph without its bold markup.
    writeFile(root + QStringLiteral("/Letter.rtf"), R"rtf({\rtf1\ansi{\fonttbl{\f0 Helvetica;}}\f0 {\b Dear} team,\par see you})rtf");
    QPdfWriter pdf(root + QStringLiteral("/Scan.pdf"));
    // The painter is declared after the writer and so is destroyed before it. That order ends the
    // painting first and lets the writer complete the file.
    QPainter painter(&pdf);
    painter.drawText(QPointF(100, 100), QStringLiteral("A scanned page"));
}

class ImportEndToEnd : public ::testing::Test {
protected:
    // The order matters: the service keeps its data under the prepared home, and signing up needs
    // the service running. A fatal failure in here keeps the test body from being run at all.
    void SetUp() override
    {
        makeLifeHome(home);
        service = std::make_unique<StandInService>(home.file(QStringLiteral("service")));
        ASSERT_TRUE(service->isRunning());
        // The address is kept as text because one test stops and drops the service while life()
        // still needs to tell the program where to look for it.
        serverURL = service->baseUrl().toString();
        account = StandInAccount::signUp(*service, QStringLiteral("import@example.com"), QStringLiteral("import password 1"));
        ASSERT_FALSE(account.accessToken.isEmpty());
        ASSERT_TRUE(display.isRunning()) << "Xvfb did not start";
    }

    // Starts the program once in a child process and returns what it printed. Since the home and
    // the account stay the same, a second call within one test acts as a restart with everything
    // the first one saved.
    QString life(const QString &step, const QString &folder)
    {
        QProcessEnvironment env = lifeEnvironment(home, serverURL);
        // The program must open on the private X server. Removing the Wayland variable as well
        // keeps a Wayland session of the machine from being picked up.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"), display.name());
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.insert(QStringLiteral("OSTREL_IMPORT_LIFE"), step);
        env.insert(QStringLiteral("OSTREL_IMPORT_EMAIL"), account.email);
        env.insert(QStringLiteral("OSTREL_IMPORT_PASSWORD"), account.password);
        env.insert(QStringLiteral("OSTREL_IMPORT_FOLDER"), folder);
        // The connected sources' consent pages are the stand-in's own.
        const QUrl base(serverURL);
        for (const char *key : {"OSTREL_INFO_OSTREL_NOTION_AUTHORIZE_HOST", "OSTREL_INFO_OSTREL_TODOIST_AUTHORIZE_HOST"})
            env.insert(QString::fromLatin1(key), base.host() + QLatin1Char(':') + QString::number(base.port()));
        return runLife(env, QStringLiteral("ImportLife.Run"), step);
    }

    // Takes the ids from the lines the child printed: "batch: " is 7 characters long, so "batch:
    // abc" gives "abc". Lines of other kinds are skipped, and an output without any gives an empty
    // list.
    static QStringList batchesOf(const QString &output)
    {
        QStringList out;
        for (const QString &line : output.split(QLatin1Char('\n')))
            if (line.startsWith(QStringLiteral("batch: ")))
                out << line.mid(7).trimmed();
        return out;
    }

    // Every note of the account, page by page.
    QStringList noteTitles()
    {
        QStringList titles;
        QString after;
        for (;;) {
            const QJsonArray page = get(QStringLiteral("/api/notes") + after);
            for (const QJsonValue &n : page)
                titles << n.toObject().value(QStringLiteral("title")).toString();
            // A page with fewer than 50 notes is taken as the last. With exactly 100 notes a third
            // request is made and comes back empty. The test also makes sure that last() below is
            // never asked of an empty page.
            if (page.size() < 50)
                return titles;
            const QJsonObject last = page.last().toObject();
            // The next page starts after the last note seen. The id goes along with the time,
            // because notes that arrive together may share a time. The time is percent-encoded,
            // since a "+" in a query can be read as a space.
            after = QStringLiteral("?before=%1&before_id=%2")
                        .arg(QString::fromLatin1(QUrl::toPercentEncoding(last.value(QStringLiteral("updated_at")).toString())),
                             last.value(QStringLiteral("id")).toString());
        }
    }

    // Accepts both shapes of answer: a plain array, as for notes and tasks, and an object with a
    // "batches" array, as for imports. Anything else, an error object included, becomes an empty
    // array.
    QJsonArray get(const QString &path)
    {
        const QJsonValue answer = callService("GET", QUrl(service->baseUrl().toString() + path), account.accessToken);
        return answer.isArray() ? answer.toArray() : answer.toObject().value(QStringLiteral("batches")).toArray();
    }

    // Members are destroyed in reverse order, so the service is gone before the folder that holds
    // its data. Keep the folder first.
    TempFolder home{false};
    XvfbDisplay display;
    std::unique_ptr<StandInService> service;
    StandInAccount account;
    QString serverURL;
};

// Gnote as a desktop runs it, on the session bus the program uses, its notes under the life's
// home, made through its own remote control.
TEST_F(ImportEndToEnd, TheRunningGnotesChosenNotebooksArriveOnceAndAreMarkedAfterwards)
{
    const QByteArray address = SecretServiceSession::shared().busAddress();
    QProcess gnote;
    QProcessEnvironment env = lifeEnvironment(home, serverURL);
    env.insert(QStringLiteral("DISPLAY"), display.name());
    // Gnote's settings stay in memory, so the test neither reads nor changes the settings of the
    // user who runs it.
    env.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
    gnote.setProcessEnvironment(env);
    gnote.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    gnote.start(QStringLiteral("gnote"), {QStringLiteral("--shell-search")});
    ASSERT_TRUE(gnote.waitForStarted(10000)) << "gnote is installed by scripts/setup";
    QDBusConnection bus = QDBusConnection::connectToBus(QString::fromUtf8(address), QStringLiteral("gnote-seed"));
    QDBusInterface remote(QStringLiteral("org.gnome.Gnote"), QStringLiteral("/org/gnome/Gnote/RemoteControl"),
                          QStringLiteral("org.gnome.Gnote.RemoteControl"), bus);
    // The process has started, but its remote control comes onto the bus some time later. A valid
    // answer to a harmless query shows that notes can be made now.
    ASSERT_TRUE(waitUntil([&] { return QDBusReply<QStringList>(remote.call(QStringLiteral("ListAllNotes"))).isValid(); }, 30000));
    // The assertions inside end only this lambda, which is why each call is wrapped in
    // ASSERT_NO_FATAL_FAILURE. The title is repeated as the first line of the content, and the
    // notebook is assigned by a tag with a fixed prefix.
    const auto note = [&](const QString &title, const QString &body, const QString &notebook) {
        const QDBusReply<QString> uri = remote.call(QStringLiteral("CreateNamedNote"), title);
        ASSERT_TRUE(uri.isValid() && !uri.value().isEmpty()) << title.toStdString();
        const QString xml = QStringLiteral("<note-content version=\"0.1\">%1\n%2</note-content>").arg(title, body);
        ASSERT_TRUE(QDBusReply<bool>(remote.call(QStringLiteral("SetNoteContentsXml"), uri.value(), xml)).value());
        ASSERT_TRUE(QDBusReply<bool>(remote.call(QStringLiteral("AddTagToNote"), uri.value(), QStringLiteral("system:notebook:") + notebook)).value());
    };
    ASSERT_NO_FATAL_FAILURE(note(QStringLiteral("Groceries"), QStringLiteral("milk <bold>eggs</bold>"), QStringLiteral("Home")));
    ASSERT_NO_FATAL_FAILURE(note(QStringLiteral("Garden plan"), QStringLiteral("roses"), QStringLiteral("Home")));
    ASSERT_NO_FATAL_FAILURE(note(QStringLiteral("Budget review"), QStringLiteral("numbers"), QStringLiteral("Work")));

    // Gnote has to stay up during this call, because the program asks the running instance for its
    // notebooks. It is ended only after the child has finished.
    life(QStringLiteral("gnote"), QString());
    gnote.terminate();
    gnote.waitForFinished(10000);

    const QStringList titles = noteTitles();
    // The child opened the source twice, so a count of 1 covers both the arrival and the fact that
    // the second round sent nothing again.
    EXPECT_EQ(titles.count(QStringLiteral("Groceries")), 1) << titles.join('\n').toStdString();
    EXPECT_EQ(titles.count(QStringLiteral("Garden plan")), 1);
    EXPECT_EQ(titles.count(QStringLiteral("Budget review")), 0) << "Work was not chosen";
}

// Notion through the stand-in: its provider page consents, one page is picked and arrives; the
// next connection shows it in the library.
TEST_F(ImportEndToEnd, AConnectedAccountsPickedPageArrivesOnce)
{
    const QString output = life(QStringLiteral("connected"), QString());
    // The line comes from ProviderPageBrowser and shows that the consent went through the
    // provider's page and its redirect, not around it.
    EXPECT_TRUE(output.contains(QStringLiteral("provider page: 302"))) << output.toStdString();
    const QStringList titles = noteTitles();
    EXPECT_EQ(titles.count(QStringLiteral("Roadmap")), 1) << titles.join('\n').toStdString();
    EXPECT_EQ(titles.count(QStringLiteral("Reading list")), 0);
}

TEST_F(ImportEndToEnd, ADroppedFolderOfEveryKindArrivesAndALargeOneStartedOfflineArrivesOnce)
{
    const QString drop = home.file(QStringLiteral("Drop"));
    ASSERT_NO_FATAL_FAILURE(makeDropFolder(drop));
    const QString output = life(QStringLiteral("drop"), drop);
    // The number of parts is kept for the end of the test, where the receipts of this import and
    // of the large one are counted together.
    const QStringList first = batchesOf(output);
    ASSERT_FALSE(first.isEmpty()) << output.toStdString();

    std::set<QString> tasks;
    const QStringList titles = noteTitles();
    // A set is enough here, as only the presence of each title is asked for. That notes arrive
    // just once is checked with the large folder below.
    const std::set<QString> notes(titles.begin(), titles.end());
    for (const QJsonValue &t : get(QStringLiteral("/api/tasks")))
        tasks.insert(t.toObject().value(QStringLiteral("title")).toString());
    for (const char *title : {"Trip", "Budget", "Ideas", "Zipped", "Quarterly report", "From Evernote", "Web page", "Dear team,"})
        EXPECT_TRUE(notes.count(QString::fromUtf8(title))) << title << "\n" << titles.join('\n').toStdString();
    for (const char *title : {"Buy milk", "Call plumber"})
        EXPECT_TRUE(tasks.count(QString::fromUtf8(title))) << title;

    // 3,000 notes, started while the stand-in is away.
    const QString large = home.file(QStringLiteral("Large"));
    // The names are padded to four digits, n0000.md to n2999.md, while the titles are not:
    // n0007.md holds "Large 7". All titles differ, which the count at the end relies on.
    for (int i = 0; i < 3000; ++i)
        ASSERT_NO_FATAL_FAILURE(writeFile(large + QStringLiteral("/n%1.md").arg(i, 4, 10, QLatin1Char('0')),
                                          QStringLiteral("# Large %1\n\nbody\n").arg(i).toUtf8()));
    // The port is needed again after the service has gone, so the address is taken from the stored
    // text.
    const QUrl address(serverURL);
    service->stop();
    service.reset();
    ASSERT_TRUE(batchesOf(life(QStringLiteral("offline"), large)).isEmpty());

    // The new service gets the same data folder and the same port. The account and its sign-in
    // therefore still hold, and the program finds it at the address it already knows.
    service = std::make_unique<StandInService>(home.file(QStringLiteral("service")),
                                               QStringList{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:%1").arg(address.port())});
    ASSERT_TRUE(service->isRunning());
    const QStringList queued = batchesOf(life(QStringLiteral("online"), large));
    ASSERT_EQ(queued.size(), 3);

    // Each part once, under the id it was queued with.
    std::map<QString, int> receipts;
    for (const QJsonValue &batch : get(QStringLiteral("/api/imports")))
        ++receipts[batch.toObject().value(QStringLiteral("id")).toString()];
    // A missing id is added with 0 by the lookup, so it fails here and would also raise the size
    // compared next. A part that was received twice would show as 2.
    for (const QString &id : queued)
        EXPECT_EQ(receipts[id], 1) << id.toStdString();
    // No receipts beyond these may exist: with one part from the dropped folder the total is 1 + 3
    // = 4. A part sent again under a new id would make it 5.
    EXPECT_EQ(receipts.size(), std::size_t(first.size() + 3));
    // Every note once.
    std::set<QString> large_;
    // The set counts distinct titles and the number counts notes. A note that arrived twice would
    // leave the set at 3,000 and raise the number to 3,001; a lost one would lower both to 2,999.
    int largeNotes = 0;
    for (const QString &title : noteTitles()) {
        if (title.startsWith(QStringLiteral("Large "))) {
            large_.insert(title);
            ++largeNotes;
        }
    }
    EXPECT_EQ(large_.size(), 3000u);
    EXPECT_EQ(largeNotes, 3000);
}


TEST_F(ImportEndToEnd, TheDesktopsTaskListsComeInWithTheirDueDatesAndPriorities)
{
    DesktopStoreBus bus(home);
    QProcessEnvironment env = bus.environment(serverURL);
    // The day of a due date without a time ends in the local time zone. With the child in UTC the
    // expected 23:59 does not depend on the machine.
    env.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
    env.insert(QStringLiteral("OSTREL_TASK_LISTS_LIFE"), QStringLiteral("1"));
    env.insert(QStringLiteral("OSTREL_IMPORT_EMAIL"), account.email);
    env.insert(QStringLiteral("OSTREL_IMPORT_PASSWORD"), account.password);
    const QString out = runLife(env, QStringLiteral("DesktopTaskListsLife.Run"), QStringLiteral("task lists"));
    ASSERT_TRUE(out.contains(QStringLiteral("task-lists: imported"))) << out.toStdString();

    std::map<QString, QJsonObject> tasks;
    for (const QJsonValue &t : get(QStringLiteral("/api/tasks")))
        tasks[t.toObject().value(QStringLiteral("title")).toString()] = t.toObject();
    QStringList titles;
    for (const auto &[title, task] : tasks)
        titles << title;
    ASSERT_TRUE(tasks.count(QStringLiteral("Renew passport")) && tasks.count(QStringLiteral("Pay rent"))) << titles.join(", ").toStdString();
    // Each one is absent for its own reason: Take vitamins was left unticked, Old chore is
    // completed, and Water plants lies in the list that was not chosen.
    for (const char *absent : {"Take vitamins", "Old chore", "Water plants"})
        EXPECT_FALSE(tasks.count(QString::fromUtf8(absent))) << absent;
    // A due day without a time is its last minute; priorities 1 and 5 are high and medium.
    const auto due = [&](const char *title) {
        // The lookup would add an empty entry for an unknown title, so it is used only for the two
        // tasks asserted above. Turning the time into UTC makes the comparison independent of the
        // offset the service writes.
        return QDateTime::fromString(tasks[QString::fromUtf8(title)].value(QStringLiteral("due_at")).toString(), Qt::ISODateWithMs).toUTC();
    };
    EXPECT_EQ(due("Renew passport"), QDateTime(QDate(2027, 1, 15), QTime(23, 59), Qt::UTC));
    EXPECT_EQ(due("Pay rent"), QDateTime(QDate(2027, 1, 1), QTime(9, 0), Qt::UTC));
    // The two scales run in opposite directions: in the calendar entry 1 is the most urgent, while
    // here the larger number is, so 1 becomes 3 and 5 becomes 2.
    EXPECT_EQ(tasks[QStringLiteral("Renew passport")].value(QStringLiteral("priority")).toInteger(), 3);
    EXPECT_EQ(tasks[QStringLiteral("Pay rent")].value(QStringLiteral("priority")).toInteger(), 2);
}

} // namespace
} // namespace ostrel::test
