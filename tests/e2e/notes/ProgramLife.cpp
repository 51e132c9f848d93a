/*
 * Runs one life of the program as a child test process and, inside that child, starts, drives and
 * quits the real program. A parent makes a home, builds an environment over it, has runLife()
 * re-run this same binary with a filter, and picks results out of the child's output with
 * printed(). In the child, ProgramLife::start() has to come first, since the other steps use the
 * program and window it sets up. State passes from one life to the next through the home folders
 * and the keyring, not through memory. Many steps end in fatal assertions, which only return from
 * the function they stand in, so callers check for them.
 */
#include "tests/e2e/notes/ProgramLife.h"

#include "Ostrel/App/AppDelegate.h"
#include "Ostrel/Recording/AppState.h"
#include "Ostrel/App/MainWindow.h"
#include "Ostrel/App/OstrelApp.h"
#include "Ostrel/Design/DesignSystem.h"
#include "Ostrel/AppWeb/WebSectionPages.h"
#include "OstrelKit/Auth/AuthClient.h"
#include "OstrelKit/Base/Coro.h"

#include "tests/support/ChildTest.h"
#include "tests/support/EventLoopWait.h"
#include "tests/support/SecretServiceSession.h"
#include "tests/support/TempFolder.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QEventLoop>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QProcess>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <gtest/gtest.h>

namespace ostrel::test {

void makeLifeHome(const TempFolder &home)
{
    // Apart from "service", these are the folders lifeEnvironment() points the child at, so the
    // two lists change together.
    for (const char *name : {"data", "config", "cache", "state", "runtime", "service", "tmp"})
        QDir().mkpath(home.file(QString::fromLatin1(name)));
    // mkpath leaves the mode to the umask, often 0755, while the XDG rules ask for a runtime
    // folder of mode 0700.
    QFile::setPermissions(home.file(QStringLiteral("runtime")), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// Two lives given the same `home` see each other's settings and stored session, which is how a
// restart is played. Callers insert their own variables into the result, such as the step the
// child reads with lifeValue().
QProcessEnvironment lifeEnvironment(const TempFolder &home, const QString &serverURL)
{
    QProcessEnvironment env = childTestEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.file(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.file(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.file(QStringLiteral("cache")));
    env.insert(QStringLiteral("XDG_STATE_HOME"), home.file(QStringLiteral("state")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.file(QStringLiteral("runtime")));
    env.insert(QStringLiteral("HOME"), home.path());
    // The program's private temp folder is otherwise one per user, shared by every life on the
    // machine: a sign-in's purge in one life removed it under the others, or failed when another
    // life made it again in between.
    env.insert(QStringLiteral("OSTREL_TEMP_DIR"), home.file(QStringLiteral("tmp")));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromUtf8(SecretServiceSession::shared().busAddress()));
    env.insert(QStringLiteral("OSTREL_INFO_QSTServerURL"), serverURL);
    return env;
}

QString printed(const QString &out, const QString &label)
{
    // The label has to open the line: with "order:", the line "order: Work,Ideas" gives
    // "Work,Ideas". A label with nothing after it gives an empty string too, just like a missing
    // one.
    for (const QString &line : out.split(QLatin1Char('\n')))
        if (line.startsWith(label))
            return line.mid(label.size()).trimmed();
    return {};
}

// `step` only labels the failure messages; the child learns its step from `environment`. The
// checks are non-fatal, so the output is returned even after a failure and the caller can go on
// reading it.
QString runLife(const QProcessEnvironment &environment, const QString &testName, const QString &step)
{
    QProcess child;
    child.setProcessEnvironment(environment);
    // Kept apart because standard output is searched for labels and the test result, and standard
    // error for the web engine's message.
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + testName});
    // Four minutes for a whole life. The answer is also false when the child could not be started.
    const bool finished = child.waitForFinished(240000);
    if (!finished) {
        // A life that hangs is ended here so that what it said so far can be shown.
        child.kill();
        // kill() does not wait for the end; this second wait lets the process go and its last
        // output arrive before the pipes are read.
        child.waitForFinished(10000);
    }
    const QString out = QString::fromUtf8(child.readAllStandardOutput());
    const QString err = QString::fromUtf8(child.readAllStandardError());
    EXPECT_TRUE(finished) << step.toStdString() << "\n" << out.toStdString() << "\n" << err.right(6000).toStdString();
    EXPECT_EQ(child.exitCode(), 0) << step.toStdString() << "\n" << out.toStdString() << "\n" << err.right(6000).toStdString();
    // An exit code of 0 is not enough: a skipped test, or a filter that matches nothing, also ends
    // with 0 but prints "0 tests" here.
    EXPECT_TRUE(out.contains(QStringLiteral("[  PASSED  ] 1 test"))) << step.toStdString() << "\n" << out.toStdString();
    // The web engine says so when a page is left to outlive its profile at the program's end.
    EXPECT_FALSE(err.contains(QStringLiteral("WebEnginePage still not deleted"))) << step.toStdString() << "\n" << err.right(6000).toStdString();
    return out;
}

void addImportToHistory(const QString &serverURL, const QString &token)
{
    QJsonArray items;
    for (const char *kind : {"note", "task"})
        items.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("imported-%1").arg(QLatin1String(kind))},
                                 {QStringLiteral("key"), QStringLiteral("key-%1").arg(QLatin1String(kind))},
                                 {QStringLiteral("kind"), QLatin1String(kind)},
                                 {QStringLiteral("title"), QStringLiteral("Imported %1").arg(QLatin1String(kind))},
                                 {QStringLiteral("body"), QStringLiteral("From the old program")},
                                 {QStringLiteral("tags"), QJsonArray()},
                                 {QStringLiteral("completed"), false},
                                 {QStringLiteral("priority"), 0},
                                 {QStringLiteral("source_metadata"), QJsonObject()}});
    const QJsonObject command{{QStringLiteral("operation_id"), QStringLiteral("history-op")},
                              {QStringLiteral("action"), QStringLiteral("import")},
                              {QStringLiteral("label"), QStringLiteral("Files")},
                              {QStringLiteral("items"), items}};
    const QJsonObject receipt = callService("PUT", QUrl(serverURL + QStringLiteral("/api/imports/history-batch")), token, command).toObject();
    // callService() gives an empty object when no JSON came back, so this also catches a request
    // that failed outright.
    ASSERT_TRUE(receipt.contains(QStringLiteral("counts"))) << QJsonDocument(receipt).toJson().toStdString();
}

// Blocks the caller in a local event loop until the reply finishes, while other events of the
// thread are still handled. The HTTP status is not reported: an error shows only in the returned
// JSON, and an answer that is not JSON becomes an empty object.
QJsonValue callService(const QByteArray &method, const QUrl &url, const QString &token, const QJsonObject &body)
{
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    // An empty `body` sends no bytes at all, not "{}".
    QNetworkReply *reply = manager.sendCustomRequest(request, method, body.isEmpty() ? QByteArray() : QJsonDocument(body).toJson());
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const QJsonDocument doc = QJsonDocument::fromJson(reply->readAll());
    reply->deleteLater();
    return doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
}

// Empty when the variable is unset, which lets a child's test skip itself when it was not started
// by its parent.
QString lifeValue(const char *name)
{
    return qEnvironmentVariable(name);
}

// Null until the program has made its window, so start() polls it.
app::MainWindow *lifeMainWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *window = qobject_cast<app::MainWindow *>(w))
            return window;
    return nullptr;
}

ProgramLife::ProgramLife() = default;

// Defined here, where OstrelApp is a complete type: the header only declares it, and unique_ptr
// needs the full type to delete it.
ProgramLife::~ProgramLife() = default;

void ProgramLife::start(const QString &email, const QString &password, QSize size, bool notes)
{
    DesignSystem::install(*qApp);
    if (notes)
        installNotesSection();
    m_program = std::make_unique<app::OstrelApp>();
    m_program->start();
    // The program's own end (an installed update's relaunch among it) runs only where a life asks.
    m_programEnd = m_program->delegate().hooks().terminate;
    // The replacement keeps the process alive after a quit, so the test can still report its
    // result. m_keepProgramEnd is read when the end comes, so keepProgramEnd() may be called after
    // start() as well.
    m_program->delegate().hooks().terminate = [this] {
        m_ended = true;
        if (m_keepProgramEnd && m_programEnd)
            m_programEnd();
    };
    // With a stored session `email` and `password` go unused, even if they name another account; a
    // life that wants a different person signs in again itself.
    if (!AuthClient::shared().isSignedIn())
        runTask(AuthClient::shared().login(email, password));
    ASSERT_TRUE(AuthClient::shared().isSignedIn());
    // The shell is waited for along with the window because callers go straight to
    // window()->shell().
    ASSERT_TRUE(waitUntil([] { return lifeMainWindow() != nullptr && lifeMainWindow()->shell() != nullptr; }, 20000));
    // Borrowed from the program, not owned; window() is null before this.
    m_window = lifeMainWindow();
    m_window->resize(size);
    m_window->show();
}

void ProgramLife::quit()
{
    m_program->delegate().requestQuit();
    // m_ended is set by the hook from start() and never reset, so one ProgramLife serves one run.
    ASSERT_TRUE(waitUntil([this] { return m_ended; }, 20000));
}

namespace {

// Looks through all widgets, not just the main window's, so a sheet or popup is found as well.
// Hidden ones of the same name are passed over, and null lets a caller keep polling.
QWidget *shownWidget(const QString &name)
{
    for (QWidget *w : QApplication::allWidgets())
        if (w->objectName() == name && w->isVisible())
            return w;
    return nullptr;
}

QString phaseText(const app::AppState &state)
{
    return QStringLiteral("phase %1 starting %2 warning %3")
        .arg(int(state.phase().kind))
        .arg(state.isStarting())
        .arg(state.captureWarning().value_or(QString()));
}

} // namespace

void ProgramLife::startRecording(QWidget *takeNotes, bool *consentAsked)
{
    ASSERT_NE(takeNotes, nullptr);
    ASSERT_TRUE(waitUntil([&] { return takeNotes->isVisible() && takeNotes->isEnabled(); }, 20000)) << "the button never took a click";
    app::AppState &state = m_program->state();
    QTest::mouseClick(takeNotes, Qt::LeftButton, Qt::NoModifier, takeNotes->rect().center());
    // The first meeting of an account on this computer asks first.
    QWidget *start = nullptr;
    // Either outcome ends the wait: the consent sheet, or a recording that began without it, in
    // which case `start` stays null.
    ASSERT_TRUE(waitUntil([&] {
        start = shownWidget(QStringLiteral("ostrel.meeting.consent.start"));
        return start || state.phase().kind == app::AppPhase::Case::recording;
    }, 20000)) << "no consent sheet and no recording: " << phaseText(state).toStdString();
    if (consentAsked)
        *consentAsked = start != nullptr;
    if (start)
        QTest::mouseClick(start, Qt::LeftButton, Qt::NoModifier, start->rect().center());
    // The phase alone is not enough, as it can read recording while the start is still under way.
    ASSERT_TRUE(waitUntil([&] { return state.phase().kind == app::AppPhase::Case::recording && !state.isStarting(); }, 30000))
        << "the meeting never recorded: " << phaseText(state).toStdString();
}

void ProgramLife::stopRecording()
{
    app::AppState &state = m_program->state();
    // A shorter one would be thrown away as no meeting at all (counted from the worker's start).
    ASSERT_TRUE(state.captureClock().has_value());
    const Date started = state.captureClock()->startedAt;
    // Counted from the recording's start, so time already recorded shortens the wait. The extra
    // second keeps the length clear of the limit.
    ASSERT_TRUE(waitUntil([&] { return Date::now().secondsSince(started) > app::AppState::kMinimumRecordedSeconds + 1; }, 30000));
    auto *control = m_window->findChild<QWidget *>(QStringLiteral("ostrel.meeting.status"));
    ASSERT_NE(control, nullptr);
    ASSERT_TRUE(waitUntil([&] { return control->isVisible(); }, 10000));
    QTest::mouseClick(control, Qt::LeftButton, Qt::NoModifier, control->rect().center());
    QWidget *stop = nullptr;
    // Looked up only after the click on the status control, and among all widgets, since it need
    // not be a child of the main window.
    ASSERT_TRUE(waitUntil([&] { return (stop = shownWidget(QStringLiteral("ostrel.meeting.status.stop"))) != nullptr; }, 10000))
        << "the status control offered no stop: " << phaseText(state).toStdString();
    QTest::mouseClick(stop, Qt::LeftButton, Qt::NoModifier, stop->rect().center());
    // Waits only for the phase to leave recording; work that follows on the meeting may still be
    // running on return.
    ASSERT_TRUE(waitUntil([&] { return state.phase().kind != app::AppPhase::Case::recording; }, 30000))
        << "the recording never stopped: " << phaseText(state).toStdString();
}

} // namespace ostrel::test
