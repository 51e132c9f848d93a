// Quick capture from anywhere: the program's real window on a private X server, the hot key
// pressed through the server's keyboard (XTest, as from any other program), a task typed and
// sent with Return reaching the stand-in with its list, due time and priority; keys typed at once
// after the hot key land in the field; Escape keeps nothing; a note typed and left by clicking into another program's window becomes a note
// without opening it.

#include "Ostrel/App/AppDelegate.h"
#include "Ostrel/App/MainWindow.h"
#include "Ostrel/App/OstrelApp.h"
#include "Ostrel/Design/DesignSystem.h"
#include "Ostrel/App/WindowContent.h"
#include "Ostrel/Design/QuickAddField.h"
#include "OstrelKit/Auth/AuthClient.h"
#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Base/GregorianCalendar.h"
#include "OstrelKit/Tasks/TaskCaptureMetadata.h"

#include "tests/e2e/notes/ProgramLife.h"
#include "tests/support/ChildTest.h"
#include "tests/support/EventLoopWait.h"
#include "tests/support/SecretServiceSession.h"
#include "tests/support/StandInAccount.h"
#include "tests/support/StandInService.h"
#include "tests/support/TempFolder.h"
#include "tests/support/XvfbDisplay.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QEventLoop>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <gtest/gtest.h>

#include <cstdio>

namespace ostrel::test {
namespace {

// Blocking call to the service that bypasses the program under test. A local event loop spins
// until the reply finishes, so this process's other events are handled meanwhile. A failed call
// does not fail the test: it is printed, and whatever JSON came back is returned. A body that is
// not JSON gives an empty object, so callers judge by the content.
QJsonValue captureCall(const QByteArray &method, const QString &url, const QString &token, const QJsonObject &body = {})
{
    QNetworkAccessManager manager;
    QNetworkRequest request{QUrl(url)};
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    // An empty object stands for "no body": the default argument makes a GET send no bytes rather
    // than "{}".
    QNetworkReply *reply = manager.sendCustomRequest(request, method, body.isEmpty() ? QByteArray() : QJsonDocument(body).toJson());
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const QByteArray raw = reply->readAll();
    const QJsonDocument doc = QJsonDocument::fromJson(raw);
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // With no HTTP answer at all the attribute is missing and reads as 0, so a refused connection
    // is reported here too.
    if (status < 200 || status >= 300)
        std::fprintf(stderr, "%s %s: %d %s %s\n", method.constData(), qPrintable(QUrl(url).path()), status, qPrintable(reply->errorString()),
                     raw.left(300).constData());
    reply->deleteLater();
    return doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
}

// Keys and clicks through the X server, the way another program's would come.
void runXdotool(const QStringList &arguments)
{
    // The assertions end only this helper; the calling test records the failure and runs on to its
    // next wait. waitForFinished does not run the Qt event loop, so the main thread handles the
    // keys sent here only once the caller waits in waitUntil.
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), arguments);
    ASSERT_TRUE(tool.waitForFinished(10000)) << arguments.join(QLatin1Char(' ')).toStdString();
    ASSERT_EQ(tool.exitCode(), 0) << arguments.join(QLatin1Char(' ')).toStdString() << tool.readAllStandardError().toStdString();
}

// Hidden top-level widgets are searched too, so a result says only that the panel has been made,
// not that it is on screen. Null until then.
QWidget *capturePanel()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("ostrel.capture.panel"))
            return w;
    return nullptr;
}

bool panelShown()
{
    // Visible is weaker than ready for typing: the panel can be shown before it has the focus. The
    // negated form serves to wait for the panel to go.
    QWidget *panel = capturePanel();
    return panel && panel->isVisible();
}

// The panel has the keyboard: the X server's focus is on its window.
bool panelHasKeyboard()
{
    // The check of windowHandle() matters: before the native window exists it is null, and with no
    // focused window null would equal null and count as having the keyboard.
    QWidget *panel = capturePanel();
    return panel && panel->isVisible() && panel->windowHandle() && QGuiApplication::focusWindow() == panel->windowHandle();
}

// True when a visible chip holds a label with exactly this text. Visibility is asked of the chip,
// so the text of a hidden chip does not count.
bool chipShown(QWidget *panel, const QString &text)
{
    for (auto *chip : panel->findChildren<QuickAddChipView *>())
        for (auto *label : chip->findChildren<QLabel *>())
            if (label->text() == text && chip->isVisible())
                return true;
    return false;
}

// The first Friday 09:00 after `after`, found day by day.
Date nextFridayAtNine(Date after, const GregorianCalendar &calendar)
{
    // Day 0 is the day of `after` itself. From a Friday 08:00 it gives 09:00 the same day; from a
    // Friday 09:00 or 10:00 day 0 fails the strict comparison and the loop runs on to day 7.
    for (long days = 0;; ++days) {
        const Date day = *calendar.addingDays(calendar.startOfDay(after), days);
        // The hour is set by the calendar on that day, not by adding nine hours to midnight, so a
        // clock change in the night does not shift it.
        const Date nine = *calendar.dateOnDay(day, 9, 0, 0);
        // Weekdays count from Sunday as 1, which makes Friday 6.
        if (calendar.weekday(day) == 6 && after < nine)
            return nine;
    }
}

// The life's own view of what the service has stored, asked over HTTP and not read from the
// program's memory. The parent passes the address and token in the environment; an empty `server`
// means the parent did not start this process.
struct CaptureService {
    QString server = qEnvironmentVariable("OSTREL_CAPTURE_SERVER");
    QString token = qEnvironmentVariable("OSTREL_CAPTURE_TOKEN");
    // The title must match exactly. An empty object means no such task or a failed call alike, so
    // a caller expecting a task polls until it is not empty.
    QJsonObject taskTitled(const QString &title) const
    {
        for (const QJsonValue &v : captureCall("GET", server + QStringLiteral("/api/tasks"), token).toArray())
            if (v.toObject().value(QStringLiteral("title")).toString() == title)
                return v.toObject();
        return {};
    }
    QString listName(qint64 id) const
    {
        for (const QJsonValue &v : captureCall("GET", server + QStringLiteral("/api/task-lists"), token).toArray())
            if (v.toObject().value(QStringLiteral("id")).toInteger() == id)
                return v.toObject().value(QStringLiteral("name")).toString();
        return {};
    }
    // Reads the notes one at a time and looks in each body, at one request per note up to the
    // first match.
    bool noteContaining(const QString &text) const
    {
        const QJsonArray notes = captureCall("GET", server + QStringLiteral("/api/notes"), token).toArray();
        for (const QJsonValue &v : notes) {
            const QString id = v.toObject().value(QStringLiteral("id")).toString();
            if (captureCall("GET", server + QStringLiteral("/api/notes/") + id, token).toObject().value(QStringLiteral("body_md")).toString().contains(text))
                return true;
        }
        return false;
    }
};

// A window of another program for the pointer to click into.
TEST(QuickCaptureBystander, Window)
{
    // Without this a plain run of the whole test binary would sit here for the full minute.
    if (qEnvironmentVariableIsEmpty("OSTREL_CAPTURE_BYSTANDER"))
        GTEST_SKIP() << "started by QuickCaptureEndToEnd only";
    QWidget window;
    window.setWindowTitle(QStringLiteral("Bystander"));
    // Covers x 900 to 1200 and y 700 to 900, so the later click at 1050,800 hits its middle. The
    // main window, at 40,40 and 800 by 600, is asked to end at 840,640, clear of it.
    window.setGeometry(900, 700, 300, 200);
    window.show();
    // An upper bound: the life kills this process when done, and the click must come within the
    // minute.
    QTest::qWait(60000);
}

TEST(QuickCaptureLife, Run)
{
    const CaptureService service;
    if (service.server.isEmpty())
        GTEST_SKIP() << "started by QuickCaptureEndToEnd only";
    DesignSystem::install(*qApp);
    app::OstrelApp program;
    program.start();
    bool ended = false;
    // The quit sets a flag in place of ending the process, so the test can still report its result
    // after requestQuit().
    program.delegate().hooks().terminate = [&ended] { ended = true; };
    runTask(AuthClient::shared().login(qEnvironmentVariable("OSTREL_CAPTURE_EMAIL"), qEnvironmentVariable("OSTREL_CAPTURE_PASSWORD")));
    ASSERT_TRUE(AuthClient::shared().isSignedIn());
    app::MainWindow *window = nullptr;
    // Waits for a main window that has its shell; one without a shell is passed over.
    ASSERT_TRUE(waitUntil([&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *main = qobject_cast<app::MainWindow *>(w); main && main->shell())
                window = main;
        return window != nullptr;
    }, 20000));
    window->setGeometry(40, 40, 800, 600);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window, 10000));

    // Ctrl+Alt+Space from the X server's keyboard: the panel comes up with the keyboard.
    runXdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+space")});
    ASSERT_TRUE(waitUntil(panelShown, 10000)) << "the hot key brought no panel";
    // Fetched once and used to the end, as are the field and the note editor inside it: the steps
    // below rely on the program showing the same panel again each time.
    QWidget *panel = capturePanel();
    // Typing waits for the keyboard here, so this step checks how the line is understood; keys
    // that come early have their own step below.
    ASSERT_TRUE(waitUntil(panelHasKeyboard, 10000));
    // "friday 9am" is the next Friday's 09:00 after the moment it is typed, whatever the day and
    // hour of the run (the program's clock; CTest runs this life at fixed instants too).
    const GregorianCalendar calendar = GregorianCalendar::current();
    // Taken before the first key, as `sent` is taken after Return, so the program's own reading of
    // the clock lies between the two.
    const Date typed = Date::now();
    // The "--" ends xdotool's options; what follows is typed as it stands.
    runXdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), QStringLiteral("--"), QStringLiteral("Pay rent friday 9am #Home !high")});
    auto *field = panel->findChild<QuickAddField *>(QStringLiteral("ostrel.capture.field"));
    ASSERT_TRUE(field);
    // The exact line is awaited first, so a lost or swapped key shows up here and not as a
    // puzzling missing chip.
    ASSERT_TRUE(waitUntil([&] { return field->text() == QStringLiteral("Pay rent friday 9am #Home !high"); }, 10000))
        << field->text().toStdString();
    // The lists are read when the panel opens; "#Home" is the existing list once they are in.
    ASSERT_TRUE(waitUntil([&] { return chipShown(panel, QStringLiteral("Home")); }, 15000));
    const Date friday = nextFridayAtNine(typed, calendar);
    // The label is made anew at each poll because it depends on the current moment passed in. A
    // miss does not stop the test, as the stored due time is checked further down.
    EXPECT_TRUE(waitUntil([&] { return chipShown(panel, taskDateLabel(friday, true, Date::now(), calendar)); }, 5000))
        << "no chip " << taskDateLabel(friday, true, Date::now(), calendar).toStdString();
    runXdotool({QStringLiteral("key"), QStringLiteral("Return")});
    // Example: typed on a Friday at 08:59:59, `friday` is 09:00 that day; sent at 09:00:01, the
    // second candidate is a week later.
    const Date sent = Date::now();
    ASSERT_TRUE(waitUntil([] { return !panelShown(); }, 5000));
    QJsonObject task;
    // The bare title shows that the date, "#Home" and "!high" were taken out of the line. The
    // assignment keeps the reply that ended the wait for the checks below.
    ASSERT_TRUE(waitUntil([&] { return !(task = service.taskTitled(QStringLiteral("Pay rent"))).isEmpty(); }, 30000))
        << "the task never reached the service";
    EXPECT_EQ(task.value(QStringLiteral("list_id")).toInteger(), qEnvironmentVariable("OSTREL_CAPTURE_HOME_LIST").toLongLong());
    EXPECT_EQ(task.value(QStringLiteral("priority")).toInteger(), 3);
    const QDateTime dueAt = QDateTime::fromString(task.value(QStringLiteral("due_at")).toString(), Qt::ISODateWithMs);
    ASSERT_TRUE(dueAt.isValid()) << task.value(QStringLiteral("due_at")).toString().toStdString();
    const Date due = Date::fromQDateTime(dueAt);
    // The Friday ahead of the typing; a run that passes a Friday 09:00 while typing may take either.
    EXPECT_TRUE(due == friday || due == nextFridayAtNine(sent, calendar))
        << calendar.format(due, QStringLiteral("EEEyMMMdjmm")).toStdString() << " typed "
        << calendar.format(typed, QStringLiteral("EEEyMMMdjmmss")).toStdString();

    // A list that does not exist yet: Return makes none; the words stay and the Inbox takes the task.
    runXdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+space")});
    ASSERT_TRUE(waitUntil(panelHasKeyboard, 10000));
    runXdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), QStringLiteral("--"), QStringLiteral("Plant roses #Garden")});
    // The chip offers the new list by name, yet the title looked up below still holds "#Garden".
    ASSERT_TRUE(waitUntil([&] { return chipShown(panel, QStringLiteral("New list \u201CGarden\u201D")); }, 10000)) << field->text().toStdString();
    runXdotool({QStringLiteral("key"), QStringLiteral("Return")});
    ASSERT_TRUE(waitUntil([] { return !panelShown(); }, 5000));
    QJsonObject roses;
    ASSERT_TRUE(waitUntil([&] { return !(roses = service.taskTitled(QStringLiteral("Plant roses #Garden"))).isEmpty(); }, 30000))
        << "the task never reached the service with its words kept";
    EXPECT_EQ(service.listName(roses.value(QStringLiteral("list_id")).toInteger()), QStringLiteral("Inbox"));

    // Escape: the line goes, nothing is sent.
    runXdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+space")});
    ASSERT_TRUE(waitUntil(panelHasKeyboard, 10000)) << "the hot key again brought no panel with the keyboard";
    // The same field as before: the two lines already sent must have been cleared from it.
    EXPECT_TRUE(field->text().isEmpty());
    runXdotool({QStringLiteral("type"), QStringLiteral("--"), QStringLiteral("Never mind this")});
    ASSERT_TRUE(waitUntil([&] { return field->text() == QStringLiteral("Never mind this"); }, 10000));
    // That nothing was sent is checked near the end, once the later note has arrived, which gives
    // a stray task time to show up.
    runXdotool({QStringLiteral("key"), QStringLiteral("Escape")});
    ASSERT_TRUE(waitUntil([] { return !panelShown(); }, 5000));

    // Typed at once after the hot key, as a person does, before the panel can have the keyboard:
    // every key lands in the field, in order, with no pause between keys and with 30 ms.
    for (const QString &delay : {QStringLiteral("0"), QStringLiteral("30")}) {
        // One xdotool command does both, so no process start or wait comes between the hot key and
        // the first letter. The text mixes capitals, a comma, spaces and a digit, so changes of
        // Shift are covered as well.
        runXdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+space"), QStringLiteral("type"), QStringLiteral("--delay"), delay,
                    QStringLiteral("--"), QStringLiteral("Buy Milk, 2 eggs")});
        ASSERT_TRUE(waitUntil(panelHasKeyboard, 10000)) << "delay " << delay.toStdString();
        EXPECT_TRUE(waitUntil([&] { return field->text() == QStringLiteral("Buy Milk, 2 eggs"); }, 10000))
            << "delay " << delay.toStdString() << ": " << field->text().toStdString();
        // Also empties the field for the next round, whose exact comparison would fail on
        // left-over text.
        runXdotool({QStringLiteral("key"), QStringLiteral("Escape")});
        ASSERT_TRUE(waitUntil([] { return !panelShown(); }, 5000));
    }

    // Note mode (Tab), two lines (Shift+Return), then a click into another program's window: the
    // note is kept without the window coming forward to open it.
    QProcess bystander;
    QProcessEnvironment bystanderEnvironment = childTestEnvironment();
    // The same test binary plays the other program. The variables choose the role: this one lets
    // the bystander run, and removing the server's address leaves it without the life's setting.
    bystanderEnvironment.insert(QStringLiteral("OSTREL_CAPTURE_BYSTANDER"), QStringLiteral("1"));
    bystanderEnvironment.remove(QStringLiteral("OSTREL_CAPTURE_SERVER"));
    bystander.setProcessEnvironment(bystanderEnvironment);
    bystander.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=QuickCaptureBystander.Window")});
    ASSERT_TRUE(bystander.waitForStarted(10000));
    // Not runXdotool: a search that finds nothing exits with an error, which is expected until the
    // window is up and must lead to another try, not to a recorded failure.
    ASSERT_TRUE(waitUntil([] {
        QProcess search;
        search.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--name"), QStringLiteral("Bystander")});
        return search.waitForFinished(5000) && search.exitCode() == 0;
    }, 20000)) << "the other program's window never appeared";
    // Minimized beforehand so that opening the note would show: the check after the capture
    // expects the window still minimized.
    window->showMinimized();
    runXdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+space")});
    ASSERT_TRUE(waitUntil(panelHasKeyboard, 10000));
    runXdotool({QStringLiteral("key"), QStringLiteral("Tab")});
    auto *note = panel->findChild<QPlainTextEdit *>(QStringLiteral("ostrel.capture.note"));
    ASSERT_TRUE(note);
    // Tab has to have moved the focus to the note editor first, or the words would go to the
    // one-line field.
    ASSERT_TRUE(waitUntil([&] { return note->isVisible() && note->hasFocus(); }, 5000));
    runXdotool({QStringLiteral("type"), QStringLiteral("--"), QStringLiteral("Call the plumber")});
    runXdotool({QStringLiteral("key"), QStringLiteral("shift+Return")});
    runXdotool({QStringLiteral("type"), QStringLiteral("--"), QStringLiteral("about the kitchen tap")});
    ASSERT_TRUE(waitUntil([&] { return note->toPlainText() == QStringLiteral("Call the plumber\nabout the kitchen tap"); }, 10000))
        << note->toPlainText().toStdString();
    EXPECT_TRUE(panelShown()) << "Shift+Return is a new line, not a send";
    runXdotool({QStringLiteral("mousemove"), QStringLiteral("1050"), QStringLiteral("800"), QStringLiteral("click"), QStringLiteral("1")});
    ASSERT_TRUE(waitUntil([] { return !panelShown(); }, 10000)) << "the panel stayed after the click elsewhere";
    // Looks for the second line, so a note cut off at the line break would not pass.
    ASSERT_TRUE(waitUntil([&] { return service.noteContaining(QStringLiteral("about the kitchen tap")); }, 30000))
        << "the note never reached the service";
    EXPECT_TRUE(window->isMinimized()) << "the note was opened";
    EXPECT_TRUE(service.taskTitled(QStringLiteral("Never mind this")).isEmpty());
    EXPECT_TRUE(service.taskTitled(QStringLiteral("Pay rent")).value(QStringLiteral("title")).isString());
    // Ends the bystander before its minute is up. If an assertion returns earlier, the QProcess
    // destructor kills it.
    bystander.kill();
    bystander.waitForFinished(5000);

    program.delegate().requestQuit();
    ASSERT_TRUE(waitUntil([&] { return ended; }, 20000));
}

// ---- the parent ----

TEST(QuickCaptureEndToEnd, TheHotKeyCapturesATaskAndANoteFromAnywhere)
{
    if (!XvfbDisplay::available() || QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "needs Xvfb and xdotool";
    TempFolder home{false};
    for (const char *name : {"data", "config", "cache", "state", "runtime"})
        QDir().mkpath(home.file(QString::fromLatin1(name)));
    // The XDG base directory rules want the runtime folder open to its owner alone.
    QFile::setPermissions(home.file(QStringLiteral("runtime")), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QDir().mkpath(home.file(QStringLiteral("service")));
    StandInService service(home.file(QStringLiteral("service")));
    ASSERT_TRUE(service.isRunning());
    const StandInAccount account = StandInAccount::signUp(service, QStringLiteral("capture@example.com"), QStringLiteral("capture password 1"));
    ASSERT_FALSE(account.accessToken.isEmpty());
    const QString server = service.baseUrl().toString();
    // Made before the program starts, so "#Home" names an existing list when the panel reads them.
    const QJsonObject homeList =
        captureCall("POST", server + QStringLiteral("/api/task-lists"), account.accessToken, {{"name", "Home"}, {"icon", "house"}}).toObject();
    // A failed call yields an empty object, whose id reads as 0.
    ASSERT_GT(homeList.value(QStringLiteral("id")).toInteger(), 0);
    XvfbDisplay display;
    ASSERT_TRUE(display.isRunning());

    QProcess child;
    QProcessEnvironment env = lifeEnvironment(home, server);
    env.remove(QStringLiteral("OSTREL_TEST_RUN"));
    // With xcb chosen, DISPLAY set and WAYLAND_DISPLAY removed, the program opens on the private X
    // server even when the tests run from a Wayland desktop.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), display.name());
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("OSTREL_CAPTURE_SERVER"), server);
    env.insert(QStringLiteral("OSTREL_CAPTURE_TOKEN"), account.accessToken);
    env.insert(QStringLiteral("OSTREL_CAPTURE_EMAIL"), account.email);
    env.insert(QStringLiteral("OSTREL_CAPTURE_PASSWORD"), account.password);
    env.insert(QStringLiteral("OSTREL_CAPTURE_HOME_LIST"), QString::number(homeList.value(QStringLiteral("id")).toInteger()));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=QuickCaptureLife.Run")});
    // One limit of four minutes for the whole life, whatever its single waits allow.
    ASSERT_TRUE(child.waitForFinished(240000));
    const QString out = QString::fromUtf8(child.readAllStandardOutput());
    const QString err = QString::fromUtf8(child.readAllStandardError());
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString() << "\n" << err.right(6000).toStdString();
    // The exit code is not enough: a skipped test also exits with 0, but GoogleTest then counts 0
    // tests as passed.
    EXPECT_TRUE(out.contains(QStringLiteral("[  PASSED  ] 1 test"))) << out.toStdString();
}

} // namespace
} // namespace ostrel::test
