#pragma once

// What the end-to-end lives of this program share. The parent makes a home of XDG folders and
// runs each life in a child of this test program; the child starts the program, signs in, shows
// its window and, at the end, quits it.

#include <QtCore/QByteArray>
#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>
#include <QtCore/QProcessEnvironment>
#include <QtCore/QSize>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <functional>
#include <memory>

class QWidget;

namespace ostrel::app {
class MainWindow;
class OstrelApp;
} // namespace ostrel::app

namespace ostrel::test {

class TempFolder;

// ---- the parent ----

// The XDG folders of a home below `home` (the runtime folder private to its owner) and "service"
// for the stand-in's data.
void makeLifeHome(const TempFolder &home);
// A child's environment: that home, the private keyring's bus and the service's address.
QProcessEnvironment lifeEnvironment(const TempFolder &home, const QString &serverURL);
// Runs the test `testName` of this program in a child; its standard output. The calling test fails
// when the child does not end, or ends with a failure.
QString runLife(const QProcessEnvironment &environment, const QString &testName, const QString &step);
// What a child printed after `label` on the first line that starts with it; empty when none does.
QString printed(const QString &out, const QString &label);
// A JSON request with a bearer token; the answer's JSON (an array stays an array).
QJsonValue callService(const QByteArray &method, const QUrl &url, const QString &token, const QJsonObject &body = {});

// One finished import of a note and a task in the account's import history.
void addImportToHistory(const QString &serverURL, const QString &token);

// ---- the child ----

QString lifeValue(const char *name);
app::MainWindow *lifeMainWindow();

// The program of one life. Use with ASSERT_NO_FATAL_FAILURE(life.start(...)).
class ProgramLife {
public:
    ProgramLife();
    ~ProgramLife();

    // Starts the program (with the notes section when `notes`), signs in unless the stored session
    // still holds, and shows the main window at `size`.
    void start(const QString &email, const QString &password, QSize size, bool notes = true);
    // Asks the program to quit and waits until it has ended.
    void quit();
    // The program asked to end itself (after a quit however asked for).
    bool ended() const { return m_ended; }

    // The program's own end runs too when it ends (it starts an installed update).
    void keepProgramEnd() { m_keepProgramEnd = true; }
    app::OstrelApp &program() { return *m_program; }
    app::MainWindow *window() const { return m_window; }

    // A meeting recorded for real (the program's worker over the sound server PULSE_SERVER names):
    // `takeNotes` clicked, the consent sheet confirmed when it comes (`consentAsked` tells whether
    // it came), and the recording waited for.
    void startRecording(QWidget *takeNotes, bool *consentAsked = nullptr);
    // The recording stopped from the window's meeting status control (once it is long enough to be
    // kept), and waited for.
    void stopRecording();

private:
    std::unique_ptr<app::OstrelApp> m_program;
    app::MainWindow *m_window = nullptr;
    bool m_ended = false;
    bool m_keepProgramEnd = false;
    std::function<void()> m_programEnd;
};

} // namespace ostrel::test
