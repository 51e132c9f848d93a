// The vocabulary page end to end: the program's own window (offscreen) against the stand-in,
// terms added with the keyboard, renamed and deleted in place, names imported from a vCard file
// (the desktop here runs no address-book service) through Qt's own file dialog, the service's
// list read back, and edits made while the connection drops reaching the service once it is back.

#include "Ostrel/App/AppDelegate.h"
#include "Ostrel/App/MainWindow.h"
#include "Ostrel/App/OstrelApp.h"
#include "Ostrel/Design/DesignSystem.h"
#include "Ostrel/Settings/SettingsSidebar.h"
#include "Ostrel/Settings/SettingsWindow.h"
#include "Ostrel/Window/SettingsWindowModel.h"
#include "Ostrel/App/WindowContent.h"
#include "Ostrel/Vocabulary/VocabImportSheet.h"
#include "Ostrel/Vocabulary/VocabularySettingsForm.h"
#include "OstrelKit/Auth/AuthClient.h"
#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Sync/OpHub.h"
#include "OstrelKit/Vocabulary/VocabStore.h"
#include "tests/e2e/notes/ProgramLife.h"
#include "tests/support/ChildTest.h"
#include "tests/support/EventLoopWait.h"
#include "tests/support/SecretServiceSession.h"
#include "tests/support/StandInAccount.h"
#include "tests/support/StandInService.h"
#include "tests/support/TempFolder.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtCore/QProcess>
#include <QtCore/QTimer>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLineEdit>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace ostrel::test {
namespace {

// Looks among the top-level widgets whether or not they are shown, so the window is found before
// the test shows it. Gives null while no main window exists, which is why the caller polls it.
app::MainWindow *vocabularyMainWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *window = qobject_cast<app::MainWindow *>(w))
            return window;
    return nullptr;
}

// Flattens the store to "term|source" strings, for example "NASA|manual", and sorts them, so that
// comparisons check the source too and don't depend on the store's own order. The sort is by
// character code: capitals come before small letters.
QStringList storeTerms()
{
    QStringList terms;
    for (const VocabTermOut &t : VocabStore::shared().terms())
        terms << t.term + QLatin1Char('|') + t.source.rawValue();
    terms.sort();
    return terms;
}

// A control call to the stand-in, from the program's side of the test.
int control(const QByteArray &method, const QString &path, const QByteArray &body = {})
{
    // The call blocks its caller but keeps the event loop turning, so the program under test goes
    // on working meanwhile. It returns the HTTP status. With no answer, or after 30 seconds, there
    // is no status attribute and the result is 0, which fails the callers' comparison with 204.
    QNetworkAccessManager network;
    QUrl url(qEnvironmentVariable("OSTREL_VOCABULARY_SERVICE"));
    url.setPath(path);
    QNetworkRequest request(url);
    if (!body.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    QNetworkReply *reply = network.sendCustomRequest(request, method, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    loop.exec();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    reply->deleteLater();
    return status;
}

// Finds a term's row by the exact text in its editor, case included. Gives null until the page
// shows such a row, so callers poll it after a change in the store: the store can have the term
// before the page does.
QLineEdit *termField(VocabularySettingsForm *page, const QString &text)
{
    for (QLineEdit *field : page->findChildren<QLineEdit *>(QStringLiteral("ostrel.vocabulary.term-field")))
        if (field->text() == text)
            return field;
    return nullptr;
}

// Runs in a child process with its own environment, which picks the path:
// OSTREL_VOCABULARY_DESKTOP_BOOK takes the short address-book branch and returns, otherwise
// OSTREL_VOCABULARY_CARDS names the vCard file for the long one. With neither set, as in a plain
// run of the whole test program, it skips.
TEST(VocabularyLife, Run)
{
    const QString cards = qEnvironmentVariable("OSTREL_VOCABULARY_CARDS");
    if (cards.isEmpty() && qEnvironmentVariableIsEmpty("OSTREL_VOCABULARY_DESKTOP_BOOK"))
        GTEST_SKIP() << "started by VocabularyEndToEnd only";
    DesignSystem::install(*qApp);
    app::OstrelApp program;
    program.start();
    bool ended = false;
    // A quit ends in this flag, so the test can still return and gtest print the summary line the
    // parent looks for. The hook writes to a local by reference: the test has to wait for the flag
    // before it returns.
    program.delegate().hooks().terminate = [&ended] { ended = true; };
    runTask(AuthClient::shared().login(qEnvironmentVariable("OSTREL_VOCABULARY_EMAIL"), qEnvironmentVariable("OSTREL_VOCABULARY_PASSWORD")));
    ASSERT_TRUE(AuthClient::shared().isSignedIn());
    // The shell is waited for as well as the window, since the window can be there before its
    // content is.
    ASSERT_TRUE(waitUntil([] { return vocabularyMainWindow() && vocabularyMainWindow()->shell(); }, 20000));
    app::MainWindow *window = vocabularyMainWindow();
    window->resize(1300, 900);
    window->show();
    window->activateWindow();
    QTest::qWait(200);

    QTest::keyClick(window, Qt::Key_Comma, Qt::ControlModifier);
    SettingsWindow *settings = nullptr;
    // The condition also stores what it finds, so the pointer is set once the wait succeeds. The
    // settings window is looked up as a child of the main window, not among the top-level ones.
    // The same pattern serves for the page, the rows and the fields below.
    ASSERT_TRUE(waitUntil([&] { return (settings = window->findChild<SettingsWindow *>()) && settings->isVisible(); }, 10000));
    QWidget *row = settings->sidebar()->findChild<QWidget *>(QStringLiteral("ostrel.settings.category.vocabulary"));
    ASSERT_TRUE(row);
    QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
    VocabularySettingsForm *page = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (page = settings->findChild<VocabularySettingsForm *>()) && page->isVisible() && page->addField(); }, 5000));
    // The store's first fetch is a round trip to the service right after sign-in: on a loaded
    // machine (sanitizers, many programs) it took longer than 10 s.
    ASSERT_TRUE(waitUntil([] { return !VocabStore::shared().loading(); }, 30000));

    if (!qEnvironmentVariableIsEmpty("OSTREL_VOCABULARY_DESKTOP_BOOK")) {
        // The desktop's address-book service answers: its cards, no file asked for.
        VocabularySettingsForm::ImportSources sources = VocabularySettingsForm::desktopSources();
        bool asked = false;
        // Replaces just the file chooser and keeps the other desktop sources. A call to it would
        // mean that the page fell back to asking for a file. It then answers as a cancelled dialog
        // does, so that the test fails on the flag and does not hang in a modal dialog.
        sources.chooseVCardFile = [&asked](QWidget *) -> std::optional<QString> {
            asked = true;
            return std::nullopt;
        };
        page->setImportSources(std::move(sources));
        QTest::qWait(50);
        auto *contacts = page->findChild<QAbstractButton *>(QStringLiteral("ostrel.vocabulary.import-contacts"));
        ASSERT_TRUE(contacts);
        QTest::mouseClick(contacts, Qt::LeftButton, {}, contacts->rect().center());
        ASSERT_TRUE(waitUntil([&] { return page->importSheet() && page->importSheet()->isVisible(); }, 30000));
        EXPECT_FALSE(asked);
        std::vector<QString> offered;
        for (const VocabImportSheetSpec::Row &r : page->importSheet()->shownSpec().rows)
            offered.push_back(r.term);
        // The rows are compared in the order the sheet shows them, unlike storeTerms(), which
        // sorts.
        EXPECT_EQ(offered, (std::vector<QString>{QStringLiteral("Chidi Okafor"), QStringLiteral("Priya Natarajan")}));
        auto *add = page->importSheet()->findChild<QAbstractButton *>(QStringLiteral("ostrel.vocabulary.import-add"));
        ASSERT_TRUE(add);
        QTest::mouseClick(add, Qt::LeftButton, {}, add->rect().center());
        // A count is enough to wait on: the comparison after the reload names both terms and their
        // source.
        ASSERT_TRUE(waitUntil([] { return storeTerms().size() == 2; }, 10000));
        // An edit shows in the store before the service has it, so the list is loaded again before
        // it is compared.
        runTask(VocabStore::shared().load());
        EXPECT_EQ(storeTerms(), (QStringList{QStringLiteral("Chidi Okafor|contacts"), QStringLiteral("Priya Natarajan|contacts")}));
        program.delegate().requestQuit();
        ASSERT_TRUE(waitUntil([&] { return ended; }, 20000));
        return;
    }

    // A double Return gives one term.
    page->addField()->setFocus();
    QTest::keyClicks(page->addField(), QStringLiteral("NASA"));
    QTest::keyClick(page->addField(), Qt::Key_Return);
    // Sent straight after the first Return, with no wait between, so it can arrive while the first
    // add is still under way.
    QTest::keyClick(page->addField(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([] { return storeTerms().contains(QStringLiteral("NASA|manual")); }, 10000));
    // The field empties once the add is done.
    ASSERT_TRUE(waitUntil([&] { return page->addField() && page->addField()->text().isEmpty() && !page->adding(); }, 10000));
    // Keys are added to whatever the field holds. Typed before the field had emptied, this could
    // become "NASAAnn Lee".
    QTest::keyClicks(page->addField(), QStringLiteral("Ann Lee"));
    QTest::keyClick(page->addField(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([] { return storeTerms().contains(QStringLiteral("Ann Lee|manual")); }, 10000))
        << page->addField()->text().toStdString() << " / " << page->shownSpec().status.value_or(QString()).toStdString() << " / "
        << storeTerms().join(QStringLiteral(", ")).toStdString();
    // Leaves time for a late second add to show. The waits above ask only whether a term is
    // present and would pass with two of them; the full comparison would then see three entries
    // instead of two.
    QTest::qWait(300);
    EXPECT_EQ(storeTerms(), (QStringList{QStringLiteral("Ann Lee|manual"), QStringLiteral("NASA|manual")}));

    // Renamed in place with Return, then deleted with its button.
    QLineEdit *nasa = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (nasa = termField(page, QStringLiteral("NASA"))); }, 5000));
    nasa->setFocus();
    // The typed letters replace the selection. Without it they would be put into the old text,
    // giving something like "NASAJPL".
    nasa->selectAll();
    QTest::keyClicks(nasa, QStringLiteral("JPL"));
    QTest::keyClick(nasa, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([] { return storeTerms().contains(QStringLiteral("JPL|manual")); }, 10000));
    QLineEdit *jpl = nullptr;
    // Looked up again by its new text, so nothing depends on the old editor surviving the rename.
    ASSERT_TRUE(waitUntil([&] { return (jpl = termField(page, QStringLiteral("JPL"))); }, 5000));
    // The search starts at the field's parent because the buttons of different terms share one
    // object name: from the page it could find another term's button.
    auto *trash = jpl->parentWidget()->findChild<QAbstractButton *>(QStringLiteral("ostrel.vocabulary.delete"));
    ASSERT_TRUE(trash);
    QTest::mouseClick(trash, Qt::LeftButton, {}, trash->rect().center());
    ASSERT_TRUE(waitUntil([] { return !storeTerms().contains(QStringLiteral("JPL|manual")); }, 10000));

    // Choose from Contacts: no address-book service here, so a vCard file in Qt's own dialog.
    VocabularySettingsForm::ImportSources sources = VocabularySettingsForm::desktopSources();
    // Stands in for the person at the dialog. exec() blocks in an event loop of its own, so the
    // typing has to be arranged beforehand with a timer that fires inside that loop. The path is
    // captured by value, as the page keeps the function.
    sources.chooseVCardFile = [cards](QWidget *owner) -> std::optional<QString> {
        QFileDialog dialog(owner, QStringLiteral("Choose a vCard file"));
        // A native dialog has no Qt child widgets, so the name field below could not be found in
        // it.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setFileMode(QFileDialog::ExistingFile);
        QTimer::singleShot(300, &dialog, [&dialog, cards] {
            auto *name = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            if (!name) {
                // Closing the dialog lets exec() return. Otherwise a missing name field would
                // leave the test blocked here instead of failing at the wait for the sheet.
                dialog.reject();
                return;
            }
            name->setText(cards);
            // Return accepts the dialog only if the file exists, because of the ExistingFile mode.
            // The parent writes the file before it starts this process.
            QTest::keyClick(name, Qt::Key_Return);
        });
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        return dialog.selectedFiles().first();
    };
    page->setImportSources(std::move(sources));
    QTest::qWait(50);
    auto *contacts = page->findChild<QAbstractButton *>(QStringLiteral("ostrel.vocabulary.import-contacts"));
    ASSERT_TRUE(contacts && contacts->isEnabled());
    QTest::mouseClick(contacts, Qt::LeftButton, {}, contacts->rect().center());
    ASSERT_TRUE(waitUntil([&] { return page->importSheet() && page->importSheet()->isVisible(); }, 20000));
    std::vector<QString> offered;
    // A row without a checkbox is a name the list already has. The card says "ann lee" and the
    // store "Ann Lee", so the match ignores case and the row reads "ann lee (added)", while Maria
    // García can still be ticked. The sheet's order is not the file's, where Maria's card comes
    // first.
    for (const VocabImportSheetSpec::Row &r : page->importSheet()->shownSpec().rows)
        offered.push_back(r.term + (r.checkbox ? QString() : QStringLiteral(" (added)")));
    EXPECT_EQ(offered, (std::vector<QString>{QStringLiteral("ann lee (added)"), QStringLiteral("Maria Garc\u00eda")}));
    auto *add = page->importSheet()->findChild<QAbstractButton *>(QStringLiteral("ostrel.vocabulary.import-add"));
    ASSERT_TRUE(add && add->isEnabled());
    QTest::mouseClick(add, Qt::LeftButton, {}, add->rect().center());
    ASSERT_TRUE(waitUntil([] { return storeTerms().contains(QStringLiteral("Maria Garc\u00eda|contacts")); }, 10000));
    // The sheet must be gone by the time the term is in the store, not merely hidden.
    EXPECT_FALSE(page->importSheet());

    // What the service holds, read again.
    runTask(VocabStore::shared().load());
    // Checked first, because after a failed load the comparison might only see the list from
    // before.
    EXPECT_FALSE(VocabStore::shared().loadFailure());
    EXPECT_EQ(storeTerms(), (QStringList{QStringLiteral("Ann Lee|manual"), QStringLiteral("Maria Garc\u00eda|contacts")}));

    // Offline: the connection drops on every vocabulary request. An add, a rename and a delete
    // show at once and wait in the queue; back online they reach the service.
    ASSERT_EQ(control("POST", QStringLiteral("/__test__/faults"), R"({"path":"/api/vocabulary*","drop":true,"count":200})"), 204);
    QTest::keyClicks(page->addField(), QStringLiteral("Kubernetes"));
    QTest::keyClick(page->addField(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([] { return storeTerms().contains(QStringLiteral("Kubernetes|manual")); }, 20000));
    QLineEdit *ann = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (ann = termField(page, QStringLiteral("Ann Lee"))); }, 5000));
    ann->setFocus();
    ann->selectAll();
    QTest::keyClicks(ann, QStringLiteral("Ann Leigh"));
    QTest::keyClick(ann, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([] { return storeTerms().contains(QStringLiteral("Ann Leigh|manual")); }, 20000));
    QLineEdit *maria = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (maria = termField(page, QStringLiteral("Maria Garc\u00eda"))); }, 5000));
    auto *bin = maria->parentWidget()->findChild<QAbstractButton *>(QStringLiteral("ostrel.vocabulary.delete"));
    ASSERT_TRUE(bin);
    QTest::mouseClick(bin, Qt::LeftButton, {}, bin->rect().center());
    ASSERT_TRUE(waitUntil([] { return !storeTerms().contains(QStringLiteral("Maria Garc\u00eda|contacts")); }, 20000));
    // Gives sends time to fail against the dropped connection. The comparison that follows then
    // shows that a failed send does not take the edit back.
    QTest::qWait(500);
    EXPECT_EQ(storeTerms(), (QStringList{QStringLiteral("Ann Leigh|manual"), QStringLiteral("Kubernetes|manual")}));
    // Shows that the edits really are waiting. With an empty queue the part below would prove
    // nothing about coming back online.
    EXPECT_FALSE(OpHub::shared().pendingTermIDs().isEmpty());
    // Being offline is no error to the person: the page shows no status text while edits wait.
    EXPECT_FALSE(page->shownSpec().status.has_value()) << page->shownSpec().status.value_or(QString()).toStdString();

    // The control path lies outside "/api/vocabulary*", so this call gets through while the fault
    // is still in force.
    ASSERT_EQ(control("DELETE", QStringLiteral("/__test__/faults")), 204);
    OpHub::shared().startDrain();
    ASSERT_TRUE(waitUntil([] {
        // A drain can end with edits still in the queue, so the condition starts another whenever
        // none is running and something is left. The wait ends only when the queue is empty.
        if (!OpHub::shared().pendingTermIDs().isEmpty() && !OpHub::shared().isDraining())
            OpHub::shared().startDrain();
        return OpHub::shared().pendingTermIDs().isEmpty();
    }, 60000));
    // Loaded only once the queue is empty, so the comparison is with what the service took in and
    // not with edits still waiting here.
    runTask(VocabStore::shared().load());
    EXPECT_FALSE(VocabStore::shared().loadFailure());
    EXPECT_EQ(storeTerms(), (QStringList{QStringLiteral("Ann Leigh|manual"), QStringLiteral("Kubernetes|manual")}));

    program.delegate().requestQuit();
    ASSERT_TRUE(waitUntil([&] { return ended; }, 20000));
}

// Prepares the folders, the service, an account and a file of two cards, then runs
// VocabularyLife.Run in a child process, to which everything is passed through the environment.
TEST(VocabularyEndToEnd, TermsTypedRenamedDeletedAndNamesImportedFromAVCardFile)
{
    TempFolder home{false};
    for (const char *name : {"data", "config", "cache", "state", "runtime"})
        QDir().mkpath(home.file(QString::fromLatin1(name)));
    QFile::setPermissions(home.file(QStringLiteral("runtime")), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QDir().mkpath(home.file(QStringLiteral("service")));
    StandInService service(home.file(QStringLiteral("service")));
    ASSERT_TRUE(service.isRunning());
    const StandInAccount account = StandInAccount::signUp(service, QStringLiteral("vocabulary@example.com"), QStringLiteral("vocabulary password 1"));
    // An empty token means that the sign-up failed. Stopping here gives a clearer failure than a
    // sign-in that fails in the child.
    ASSERT_FALSE(account.accessToken.isEmpty());

    const QString cards = home.file(QStringLiteral("people.vcf"));
    QFile file(cards);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The literal is split before the "a" because a hex escape takes in every hex digit that
    // follows: unsplit, "\xad" and "a" would be read as the single escape "\xada". The bytes c3 ad
    // are "í" in UTF-8. The second name is in small letters to meet the "Ann Lee" typed earlier in
    // another case.
    file.write("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Maria Garc\xc3\xad" "a\r\nEND:VCARD\r\n"
               "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:ann lee\r\nEND:VCARD\r\n");
    // Closing writes out what is still buffered, so the child reads whole cards.
    file.close();

    QProcess child;
    // The keyring's bus, which starts no services: no address-book service answers on it.
    QProcessEnvironment env = lifeEnvironment(home, service.baseUrl().toString());
    env.remove(QStringLiteral("OSTREL_TEST_RUN"));
    env.insert(QStringLiteral("OSTREL_VOCABULARY_CARDS"), cards);
    env.insert(QStringLiteral("OSTREL_VOCABULARY_SERVICE"), service.baseUrl().toString());
    env.insert(QStringLiteral("OSTREL_VOCABULARY_EMAIL"), account.email);
    env.insert(QStringLiteral("OSTREL_VOCABULARY_PASSWORD"), account.password);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    // The child is this same test program, narrowed to one test by the filter.
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=VocabularyLife.Run")});
    ASSERT_TRUE(child.waitForFinished(240000));
    const QString out = QString::fromUtf8(child.readAllStandardOutput());
    const QString err = QString::fromUtf8(child.readAllStandardError());
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString() << "\n" << err.right(6000).toStdString();
    // The exit code alone is not enough, since a skipped test also exits with 0. gtest then
    // reports 0 tests passed, so the count of 1 shows that the life really ran.
    EXPECT_TRUE(out.contains(QStringLiteral("[  PASSED  ] 1 test"))) << out.toStdString();
}

// The same page with the desktop's address-book service started by D-Bus activation on a private
// bus whose services see only temp folders, its cards made through the address-book library.
TEST(VocabularyEndToEnd, NamesFromTheDesktopAddressBook)
{
    TempFolder home{false};
    for (const char *name : {"data", "config", "cache", "state", "runtime", "service"})
        QDir().mkpath(home.file(QString::fromLatin1(name)));
    // The folder becomes XDG_RUNTIME_DIR below, which has to belong to its user alone (mode 0700).
    QFile::setPermissions(home.file(QStringLiteral("runtime")), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    StandInService service(home.file(QStringLiteral("service")));
    ASSERT_TRUE(service.isRunning());
    const StandInAccount account = StandInAccount::signUp(service, QStringLiteral("desktop-book@example.com"), QStringLiteral("desktop book password 1"));

    // The bus hands its environment to the services it starts.
    const std::pair<const char *, QString> folders[] = {
        {"XDG_DATA_HOME", home.file(QStringLiteral("data"))},     {"XDG_CONFIG_HOME", home.file(QStringLiteral("config"))},
        {"XDG_CACHE_HOME", home.file(QStringLiteral("cache"))},   {"XDG_STATE_HOME", home.file(QStringLiteral("state"))},
        {"XDG_RUNTIME_DIR", home.file(QStringLiteral("runtime"))}, {"HOME", home.path()},
        {"GSETTINGS_BACKEND", QStringLiteral("memory")},
    };
    // An empty optional stands for a variable that was not set, so that it can be unset again
    // afterwards instead of being left as an empty string.
    std::vector<std::pair<const char *, std::optional<QByteArray>>> saved;
    for (const auto &[name, value] : folders) {
        saved.emplace_back(name, qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt);
        // Set in this process, because the bus started below inherits its environment.
        qputenv(name, value.toUtf8());
    }
    // A bus that starts only the address-book services: no keyring answers on it.
    QTemporaryDir busFolder;
    QDir().mkpath(busFolder.filePath(QStringLiteral("services")));
    for (const QFileInfo &file : QDir(QStringLiteral("/usr/share/dbus-1/services")).entryInfoList({QStringLiteral("org.gnome.evolution.dataserver.*")}))
        QFile::copy(file.filePath(), busFolder.filePath(QStringLiteral("services/") + file.fileName()));
    QFile config(busFolder.filePath(QStringLiteral("bus.conf")));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                 " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                 "<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen><auth>EXTERNAL</auth><servicedir>");
    config.write(busFolder.filePath(QStringLiteral("services")).toUtf8());
    config.write("</servicedir><policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                 "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
    // Closed before the daemon starts, so that it reads the whole configuration.
    config.close();
    QProcess bus;
    // Without forking, the daemon stays this QProcess's own child and terminate() reaches it at
    // the end. It prints its address to descriptor 1, the standard output read below.
    bus.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=") + config.fileName(), QStringLiteral("--nofork"),
                                              QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
    ASSERT_TRUE(bus.waitForStarted(10000));
    QByteArray address;
    // The address can come in pieces, so reading goes on to the end of the line. It stops as well
    // when nothing arrives for 10 seconds or the daemon exits, and an address that is still empty
    // fails the check below.
    while (!address.contains('\n') && bus.waitForReadyRead(10000))
        address += bus.readAllStandardOutput();
    address = address.trimmed();
    ASSERT_FALSE(address.isEmpty());
    // The daemon has its own copy of the environment by now, so restoring this one does not touch
    // it, and tests run later in this process don't see the temp folders.
    for (const auto &[name, value] : saved) {
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }

    QProcessEnvironment env = childTestEnvironment();
    // The children get the same folders as the services on the bus, so both sides work on the same
    // files.
    for (const auto &[name, value] : folders)
        env.insert(QString::fromLatin1(name), value);
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromUtf8(address));
    env.remove(QStringLiteral("OSTREL_TEST_RUN"));
    // Uses expectations, not assertions: a failed child is recorded with its output, and the test
    // still goes on to stop the bus.
    const auto runChild = [&](const char *filter, QProcessEnvironment childEnv) {
        QProcess child;
        child.setProcessEnvironment(childEnv);
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + QString::fromLatin1(filter)});
        EXPECT_TRUE(child.waitForFinished(240000));
        const QString out = QString::fromUtf8(child.readAllStandardOutput());
        EXPECT_TRUE(out.contains(QStringLiteral("[  PASSED  ] 1 test"))) << out.toStdString() << "\n"
                                                                         << QString::fromUtf8(child.readAllStandardError()).right(6000).toStdString();
    };
    // A copy, so that the seed variable does not reach the second child.
    QProcessEnvironment seed = env;
    seed.insert(QStringLiteral("OSTREL_VOCABULARY_SEED"), QStringLiteral("1"));
    // Goes first: the cards have to be in the address book before the page asks for them.
    runChild("VocabularySeed.Run", seed);
    env.insert(QStringLiteral("OSTREL_INFO_QSTServerURL"), service.baseUrl().toString());
    // No vCard path is set here, so this variable alone keeps the life from skipping and sends it
    // down the address-book branch.
    env.insert(QStringLiteral("OSTREL_VOCABULARY_DESKTOP_BOOK"), QStringLiteral("1"));
    env.insert(QStringLiteral("OSTREL_VOCABULARY_EMAIL"), account.email);
    env.insert(QStringLiteral("OSTREL_VOCABULARY_PASSWORD"), account.password);
    runChild("VocabularyLife.Run", env);
    // Stopped only after both children have ended, since they reach the address book over this
    // bus.
    bus.terminate();
    bus.waitForFinished(5000);
}

} // namespace
} // namespace ostrel::test
