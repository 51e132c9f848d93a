// A newcomer in the real window: sign up with an invitation code, confirm by the mailed link and
// sign in, by real key presses and clicks on a virtual display. The test finds the controls
// through the desktop's accessibility bus (where they are on the screen) and presses them with
// xdotool, as a person would.

#include "OstrelKit/Auth/TokenStore.h"
#include "OstrelKit/Base/AtomicFile.h"
#include "OstrelKit/Sync/SyncOp.h"
#include "OstrelKit/Sync/SyncOpStorage.h"
#include "tests/support/DBusSession.h"
#include "tests/support/GlDriverKeep.h"
#include "tests/support/StandInAccount.h"
#include "tests/support/StandInService.h"
#include "tests/support/TempFolder.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QUrlQuery>
#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusConnectionInterface>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusObjectPath>
#include <QtDBus/QDBusVariant>
#include <QtGui/QImage>
#include <QtGui/QRegion>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <functional>
#include <optional>

namespace ostrel::test {
namespace {

const QString kBusLauncher = QStringLiteral("/usr/libexec/at-spi-bus-launcher");

void stop(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

// The accessibility tree of the program on screen, read over the accessibility bus.
class ScreenReader {
public:
    struct Node {
        QString service;
        QString path;
    };
    struct Control {
        QString name;
        QString role;
        QRect extents;
        Node node;
    };

    explicit ScreenReader(const QString &address)
        : m_bus(QDBusConnection::connectToBus(address, QStringLiteral("signin-window-a11y")))
    {
    }
    ~ScreenReader() { QDBusConnection::disconnectFromBus(QStringLiteral("signin-window-a11y")); }
    bool connected() const { return m_bus.isConnected(); }

    // Every control on screen (showing), with its name, role and place.
    std::vector<Control> controls()
    {
        std::vector<Control> out;
        const Node root{QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/accessible/root")};
        for (const Node &app : children(root))
            walk(app, out, 0);
        return out;
    }

    // Whether the registry answers: it starts on the first call, and a program that finds none
    // while it starts is never listed.
    bool registryAnswers()
    {
        const Node root{QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/accessible/root")};
        return call(root, QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetChildren")).type() == QDBusMessage::ReplyMessage;
    }

    std::optional<Control> find(const std::function<bool(const Control &)> &match)
    {
        for (const Control &c : controls())
            if (match(c))
                return c;
        return std::nullopt;
    }

    // The names of the control's actions, in their order.
    QStringList actions(const Control &control)
    {
        const QString interface = QStringLiteral("org.a11y.atspi.Action");
        const QDBusMessage count = call(control.node, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                                        {interface, QStringLiteral("NActions")});
        QStringList names;
        if (count.type() != QDBusMessage::ReplyMessage || count.arguments().isEmpty())
            return names;
        const int n = count.arguments().at(0).value<QDBusVariant>().variant().toInt();
        for (int i = 0; i < n; ++i) {
            const QDBusMessage name = call(control.node, interface, QStringLiteral("GetName"), {i});
            names << (name.type() == QDBusMessage::ReplyMessage && !name.arguments().isEmpty() ? name.arguments().at(0).toString() : QString());
        }
        return names;
    }

    // Runs the control's action of that name, as a screen reader's command does; false when the
    // control offers none.
    bool act(const Control &control, const QString &action)
    {
        const int index = int(actions(control).indexOf(action));
        return index >= 0
            && call(control.node, QStringLiteral("org.a11y.atspi.Action"), QStringLiteral("DoAction"), {index}).type()
                   == QDBusMessage::ReplyMessage;
    }

private:
    QDBusMessage call(const Node &node, const QString &interface, const QString &method, const QVariantList &args = {})
    {
        QDBusMessage m = QDBusMessage::createMethodCall(node.service, node.path, interface, method);
        m.setArguments(args);
        return m_bus.call(m, QDBus::Block, 2000);
    }

    std::vector<Node> children(const Node &node)
    {
        std::vector<Node> out;
        const QDBusMessage reply = call(node, QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetChildren"));
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return out;
        const QDBusArgument arg = reply.arguments().at(0).value<QDBusArgument>();
        arg.beginArray();
        while (!arg.atEnd()) {
            QString service;
            QDBusObjectPath path;
            arg.beginStructure();
            arg >> service >> path;
            arg.endStructure();
            out.push_back({service, path.path()});
        }
        arg.endArray();
        return out;
    }

    QString property(const Node &node, const QString &name)
    {
        const QDBusMessage reply = call(node, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                                        {QStringLiteral("org.a11y.atspi.Accessible"), name});
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        return reply.arguments().at(0).value<QDBusVariant>().variant().toString();
    }

    bool showing(const Node &node)
    {
        const QDBusMessage reply = call(node, QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetState"));
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return false;
        const QDBusArgument arg = reply.arguments().at(0).value<QDBusArgument>();
        QList<uint> words;
        arg.beginArray();
        while (!arg.atEnd()) {
            uint w = 0;
            arg >> w;
            words << w;
        }
        arg.endArray();
        // ATSPI_STATE_SHOWING is bit 25.
        return !words.isEmpty() && (words[0] & (1u << 25));
    }

    QRect extents(const Node &node)
    {
        const QDBusMessage reply = call(node, QStringLiteral("org.a11y.atspi.Component"), QStringLiteral("GetExtents"), {uint(0)});
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        const QDBusArgument arg = reply.arguments().at(0).value<QDBusArgument>();
        int x = 0, y = 0, w = 0, h = 0;
        arg.beginStructure();
        arg >> x >> y >> w >> h;
        arg.endStructure();
        return {x, y, w, h};
    }

    void walk(const Node &node, std::vector<Control> &out, int depth)
    {
        if (depth > 40)
            return;
        for (const Node &child : children(node)) {
            if (!showing(child))
                continue;
            const QDBusMessage role = call(child, QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetRoleName"));
            out.push_back({property(child, QStringLiteral("Name")),
                           role.arguments().isEmpty() ? QString() : role.arguments().at(0).toString(), extents(child), child});
            walk(child, out, depth + 1);
        }
    }

    QDBusConnection m_bus;
};

class SignInWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        m_xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        if (xvfb.isEmpty() || m_xdotool.isEmpty() || !QFile::exists(kBusLauncher))
            GTEST_SKIP() << "Xvfb, xdotool or at-spi2-core is not installed";
        m_session = std::make_unique<DBusSession>(false);
        // The accessibility bus's socket goes in the runtime folder: one of this test's own, or
        // another test's launcher on this machine takes over the shared one.
        QProcessEnvironment launcherEnv = QProcessEnvironment::systemEnvironment();
        const QString a11yRuntime = m_temp.file(QStringLiteral("a11y-runtime"));
        QDir().mkpath(a11yRuntime);
        QFile::setPermissions(a11yRuntime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        launcherEnv.insert(QStringLiteral("XDG_RUNTIME_DIR"), a11yRuntime);
        m_launcher.setProcessEnvironment(launcherEnv);
        m_launcher.start(kBusLauncher, {QStringLiteral("--launch-immediately")});
        ASSERT_TRUE(m_launcher.waitForStarted(10000));
        // A connection of this test's own: the process-wide session connection stays on the bus
        // of the first test run in this process.
        QDBusConnection bus = QDBusConnection::connectToBus(QString::fromUtf8(m_session->address()), kSessionConnection);
        ASSERT_TRUE(bus.isConnected());
        ASSERT_TRUE(QTest::qWaitFor([&bus] { return bus.interface()->isServiceRegistered(QStringLiteral("org.a11y.Bus")); }, 15000));
        const QDBusMessage address = bus.call(
            QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"), QStringLiteral("org.a11y.Bus"),
                                           QStringLiteral("GetAddress")));
        ASSERT_EQ(address.type(), QDBusMessage::ReplyMessage);
        m_reader = std::make_unique<ScreenReader>(address.arguments().at(0).toString());
        ASSERT_TRUE(m_reader->connected());
        ASSERT_TRUE(QTest::qWaitFor([this] { return m_reader->registryAnswers(); }, 30000));

        m_server.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                              QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1400x1100x24")});
        ASSERT_TRUE(m_server.waitForStarted(10000));
        QByteArray display;
        ASSERT_TRUE(QTest::qWaitFor([&] {
            m_server.waitForReadyRead(50);
            display += m_server.readAllStandardOutput();
            return display.contains('\n');
        }, 15000));
        m_display = QLatin1Char(':') + QString::fromLatin1(display.trimmed());
    }

    void TearDown() override
    {
        stop(m_program);
        stop(m_server);
        m_reader.reset();
        stop(m_launcher);
        QDBusConnection::disconnectFromBus(kSessionConnection);
        m_session.reset();
    }

    QProcessEnvironment programEnvironment()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
            const QString path = m_temp.file(QString::fromLatin1(name));
            QDir().mkpath(path);
            env.insert(QString::fromLatin1(name), path);
        }
        const QString runtime = m_temp.file(QStringLiteral("runtime"));
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        env.insert(QStringLiteral("HOME"), m_temp.path());
        // Not the per-user temp folder, which every running program of the machine shares.
        env.insert(QStringLiteral("OSTREL_TEMP_DIR"), m_temp.file(QStringLiteral("tmp")));
        env.insert(QStringLiteral("DISPLAY"), m_display);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        keepGlDriverLoaded(env);
        env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        env.insert(QStringLiteral("OSTREL_REPORT_STARTUP"), QStringLiteral("1"));
        env.insert(QStringLiteral("OSTREL_INFO_QSTServerURL"), m_service.baseUrl().toString());
        env.insert(QStringLiteral("OSTREL_SUPPORT_DIR"), supportFolder());
        if (!m_webURL.isEmpty())
            env.insert(QStringLiteral("OSTREL_INFO_QSTWebURL"), m_webURL);
        if (!m_browser.isEmpty())
            env.insert(QStringLiteral("BROWSER"), m_browser);
        QDir().mkpath(supportFolder());
        return env;
    }

    void launch()
    {
        const QProcessEnvironment env = programEnvironment();
        m_program.setProcessEnvironment(env);
        m_program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_program.start(QStringLiteral(OSTREL_APP_BINARY), {});
        ASSERT_TRUE(m_program.waitForStarted(10000));
        QByteArray out;
        ASSERT_TRUE(QTest::qWaitFor([&] {
            m_program.waitForReadyRead(50);
            out += m_program.readAllStandardOutput();
            return out.contains("ostrel: main window shown");
        }, 60000)) << out.constData();
        focusWindow();
    }

    QString supportFolder() const { return m_temp.file(QStringLiteral("support")); }

    // A link opened on the desktop: the program started again with it hands it to the running one.
    void openLink(const QString &link)
    {
        QProcess second;
        second.setProcessEnvironment(programEnvironment());
        second.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        second.start(QStringLiteral(OSTREL_APP_BINARY), {link});
        ASSERT_TRUE(second.waitForFinished(30000));
        EXPECT_EQ(second.exitCode(), 0);
    }

    static inline const QString kWebURL = QStringLiteral("https://web.ostrel.test");
    // Empty: the program's web address is its service's, as in a local run.
    QString m_webURL = kWebURL;

    // The control on screen whose name and role match, once it shows. One that does not show
    // ends the test: every later step would only wait in vain.
    ScreenReader::Control waitFor(const QString &name, const QString &role = {})
    {
        std::optional<ScreenReader::Control> found;
        const bool shown = QTest::qWaitFor([&] {
            found = m_reader->find([&](const ScreenReader::Control &c) {
                return c.name == name && (role.isEmpty() || c.role == role) && !c.extents.isEmpty();
            });
            return found.has_value();
        }, kWait);
        if (!shown)
            throw std::runtime_error(("not on screen: " + name + QLatin1Char(' ') + role + QStringLiteral("; showing: ") + shownNames())
                                         .toStdString());
        return *found;
    }

    bool gone(const QString &name)
    {
        return QTest::qWaitFor([&] { return !m_reader->find([&](const ScreenReader::Control &c) { return c.name == name; }); }, kWait);
    }

    // What the window shows, for a failure's message.
    QString shownNames()
    {
        QStringList names;
        for (const ScreenReader::Control &c : m_reader->controls())
            if (!c.name.isEmpty())
                names << c.name;
        return names.join(QStringLiteral(" | "));
    }

    static constexpr int kWait = 15000;
    static inline const QString kSessionConnection = QStringLiteral("signin-window-session");

    void xdotool(const QStringList &args)
    {
        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_display);
        tool.setProcessEnvironment(env);
        tool.start(m_xdotool, args);
        ASSERT_TRUE(tool.waitForFinished(15000));
        ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().constData();
    }

    // Without a window manager nothing gives the window the keyboard: the test does, as a
    // window manager would on the first click.
    void focusWindow()
    {
        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_display);
        tool.setProcessEnvironment(env);
        tool.start(m_xdotool, {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                               QString::number(m_program.processId())});
        ASSERT_TRUE(tool.waitForFinished(15000));
        const QList<QByteArray> ids = tool.readAllStandardOutput().split('\n');
        for (const QByteArray &id : ids)
            if (!id.trimmed().isEmpty())
                xdotool({QStringLiteral("windowfocus"), QString::fromLatin1(id.trimmed())});
        QTest::qWait(200);
    }

    void click(const ScreenReader::Control &control)
    {
        const QPoint at = control.extents.center();
        xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")});
        QTest::qWait(150);
    }

    // A notice the test's desktop cannot show comes as a card in the window, over the controls
    // for its few seconds: the button is pressed again until its effect is seen.
    void clickUntil(const QString &button, const std::function<bool()> &done)
    {
        const bool seen = QTest::qWaitFor([&] {
            click(waitFor(button, QStringLiteral("push button")));
            return QTest::qWaitFor(done, 1000);
        }, 2 * kWait);
        if (!seen)
            throw std::runtime_error(("no effect of " + button + QStringLiteral("; showing: ") + shownNames()).toStdString());
    }

    void clickUntilShown(const QString &button, const QString &label)
    {
        clickUntil(button, [&] {
            return m_reader->find([&](const ScreenReader::Control &c) {
                // A page's title reads as a heading, other texts as labels.
                return c.name == label && (c.role == QLatin1String("label") || c.role == QLatin1String("heading")) && !c.extents.isEmpty();
            }).has_value();
        });
    }

    void clickUntilGone(const QString &button, const QString &name)
    {
        clickUntil(button, [&] { return !m_reader->find([&](const ScreenReader::Control &c) { return c.name == name; }); });
    }

    void type(const QString &text)
    {
        xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("15"), QStringLiteral("--"), text});
        QTest::qWait(100);
    }

    void key(const QString &name)
    {
        xdotool({QStringLiteral("key"), name});
        QTest::qWait(100);
    }

    void fill(const QString &field, const QString &text)
    {
        click(waitFor(field, QStringLiteral("text")));
        type(text);
    }

    QString newInvite()
    {
        const auto reply = m_service.request("POST", QStringLiteral("/__test__/auth/invites"));
        const QString code = QJsonDocument::fromJson(reply.body).object().value(QStringLiteral("code")).toString();
        // An empty code would reach xdotool as an empty text, which only prints its usage.
        EXPECT_FALSE(code.isEmpty()) << "no invitation code: status " << reply.status << ", body " << reply.body.constData();
        return code;
    }

    QString mailedLink(const QString &to, const QString &kind)
    {
        QString link;
        for (const auto &value : m_service.mail(to))
            if (value.toObject().value(QStringLiteral("kind")).toString() == kind)
                link = value.toObject().value(QStringLiteral("link")).toString();
        return link;
    }

    bool signedInOnDisk() const { return QFile::exists(supportFolder() + QStringLiteral("/auth.json")); }

    // The account's session, on disk as a sign-in in an earlier run leaves it.
    void seedSession(const StandInAccount &account)
    {
        QDir().mkpath(supportFolder());
        TokenStore::Stored session;
        session.refreshToken = account.refreshToken;
        session.userID = account.userID;
        TokenStore::FileStorage(supportFolder() + QStringLiteral("/auth.json")).save(session);
    }

    // The rail's "Your account" menu (the leftmost button of that name), then its first item.
    void openAccountPane(const QString &email)
    {
        std::optional<ScreenReader::Control> railButton;
        if (!QTest::qWaitFor([&] {
                railButton.reset();
                for (const ScreenReader::Control &c : m_reader->controls())
                    if (c.name == QStringLiteral("Your account") && !c.extents.isEmpty() && (!railButton || c.extents.x() < railButton->extents.x()))
                        railButton = c;
                return railButton.has_value();
            }, kWait))
            throw std::runtime_error(("no account button; showing: " + shownNames()).toStdString());
        click(*railButton);
        std::optional<ScreenReader::Control> accountItem;
        if (!QTest::qWaitFor([&] {
                accountItem = m_reader->find([&](const ScreenReader::Control &c) {
                    return c.role == QStringLiteral("menu item") && (c.name == QStringLiteral("Your account") || c.name.contains(email))
                        && !c.extents.isEmpty();
                });
                return accountItem.has_value();
            }, kWait))
            throw std::runtime_error(("no account item; showing: " + shownNames()).toStdString());
        click(*accountItem);
    }

    // The service's answer to a refresh with that token: 401 once the session is revoked.
    int refreshStatus(const QString &refreshToken)
    {
        const QJsonObject body{{QStringLiteral("refresh_token"), refreshToken}};
        return m_service.request("POST", QStringLiteral("/api/auth/refresh"), QJsonDocument(body).toJson()).status;
    }

    TempFolder m_temp;
    StandInService m_service;
    std::unique_ptr<DBusSession> m_session;
    std::unique_ptr<ScreenReader> m_reader;
    QProcess m_launcher;
    QProcess m_server;
    QProcess m_program;
    QString m_display;
    QString m_xdotool;
    QString m_browser;
};

// The private desktop session has no Secret Service: a newcomer signs in all the same.
TEST_F(SignInWindow, ANewcomerSignsUpWithACodeConfirmsByTheMailedLinkAndSignsIn)
{
    ASSERT_TRUE(m_service.isRunning());
    launch();
    const QString email = QStringLiteral("newcomer@example.com");
    const QString password = QStringLiteral("a long enough password");

    // A first start opens on creating an account.
    waitFor(QStringLiteral("Create an account"), QStringLiteral("heading"));
    fill(QStringLiteral("Name"), QStringLiteral("Nova Newcomer"));
    fill(QStringLiteral("Email"), email);
    fill(QStringLiteral("Password"), password);
    fill(QStringLiteral("Invite code"), newInvite());
    click(waitFor(QStringLiteral("I agree to the beta terms. See our privacy notice."), QStringLiteral("check box")));
    click(waitFor(QStringLiteral("Create account"), QStringLiteral("push button")));

    // The confirmation view names the address; the mailed link confirms it.
    waitFor(QStringLiteral("Check your inbox"), QStringLiteral("label"));
    QString link;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !(link = mailedLink(email, QStringLiteral("verify"))).isEmpty(); }, 10000));
    EXPECT_FALSE(signedInOnDisk());
    const QUrl url(link);
    ASSERT_EQ(m_service.request("GET", url.path() + QStringLiteral("?") + url.query()).status, 200);

    // Back on the sign-in form the address is still there: the password and Return sign in.
    clickUntilShown(QStringLiteral("Back to sign in"), QStringLiteral("Sign in to Ostrel"));
    fill(QStringLiteral("Password"), password);
    key(QStringLiteral("Return"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return signedInOnDisk(); }, kWait)) << shownNames().toStdString();
    EXPECT_TRUE(gone(QStringLiteral("Sign in to Ostrel")));

    // The first sign-in starts the setup at the import; Back from its first screen is the account.
    // (The page moves aside for the hero pane once the window has its size: clicked until it goes.)
    clickUntilShown(QStringLiteral("Back"), QStringLiteral("Your account"));
    waitFor(email, QStringLiteral("label"));
    click(waitFor(QStringLiteral("Continue"), QStringLiteral("push button")));
    // Nothing to import: the setup goes on without.
    click(waitFor(QStringLiteral("Start fresh"), QStringLiteral("push button")));
    waitFor(QStringLiteral("Connect your calendar"), QStringLiteral("heading"));
    click(waitFor(QStringLiteral("Continue"), QStringLiteral("push button")));
    waitFor(QStringLiteral("Set up permissions"), QStringLiteral("heading"));

    // A restart resumes at the step it left.
    ::kill(static_cast<pid_t>(m_program.processId()), SIGTERM);
    ASSERT_TRUE(m_program.waitForFinished(20000));
    launch();
    waitFor(QStringLiteral("Set up permissions"), QStringLiteral("heading"));
    click(waitFor(QStringLiteral("Continue"), QStringLiteral("push button")));
    waitFor(QStringLiteral("Choose your plan"), QStringLiteral("heading"));
    key(QStringLiteral("Return"));
    waitFor(QStringLiteral("Welcome to Ostrel"), QStringLiteral("heading"));
    clickUntilGone(QStringLiteral("Get started"), QStringLiteral("Welcome to Ostrel"));
    // The sections are back, and stay after a restart.
    ::kill(static_cast<pid_t>(m_program.processId()), SIGTERM);
    ASSERT_TRUE(m_program.waitForFinished(20000));
    launch();
    QTest::qWait(1500);
    EXPECT_FALSE(m_reader->find([](const ScreenReader::Control &c) { return c.name == QStringLiteral("Welcome to Ostrel") || c.name == QStringLiteral("Set up permissions"); }));
    EXPECT_FALSE(m_reader->find([](const ScreenReader::Control &c) { return c.name == QStringLiteral("Sign in to Ostrel"); }));
}

// A forgotten password: the reset pages send a link, the mailed link opened on the desktop brings
// up the new-password page, and the new password signs in.
TEST_F(SignInWindow, AForgottenPasswordIsResetByTheMailedLink)
{
    ASSERT_TRUE(m_service.isRunning());
    m_webURL.clear();
    launch();
    const QString email = QStringLiteral("forgetful@example.com");
    const QString oldPassword = QStringLiteral("the first password");
    const QString newPassword = QStringLiteral("the second password");
    waitFor(QStringLiteral("Create an account"), QStringLiteral("heading"));
    fill(QStringLiteral("Name"), QStringLiteral("Fay Forgetful"));
    fill(QStringLiteral("Email"), email);
    fill(QStringLiteral("Password"), oldPassword);
    fill(QStringLiteral("Invite code"), newInvite());
    click(waitFor(QStringLiteral("I agree to the beta terms. See our privacy notice."), QStringLiteral("check box")));
    click(waitFor(QStringLiteral("Create account"), QStringLiteral("push button")));
    waitFor(QStringLiteral("Check your inbox"), QStringLiteral("label"));
    QString verify;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !(verify = mailedLink(email, QStringLiteral("verify"))).isEmpty(); }, 10000));
    ASSERT_EQ(m_service.request("GET", QUrl(verify).path() + QStringLiteral("?") + QUrl(verify).query()).status, 200);
    clickUntilShown(QStringLiteral("Back to sign in"), QStringLiteral("Sign in to Ostrel"));

    // The reset pages take the address the form holds.
    clickUntilShown(QStringLiteral("Forgot password?"), QStringLiteral("Reset password"));
    click(waitFor(QStringLiteral("Email"), QStringLiteral("text")));
    key(QStringLiteral("ctrl+a"));
    type(email);
    click(waitFor(QStringLiteral("Send reset link"), QStringLiteral("push button")));
    waitFor(QStringLiteral("Check your email"), QStringLiteral("heading"));
    QString mailed;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !(mailed = mailedLink(email, QStringLiteral("password_reset"))).isEmpty(); }, 10000));
    const QString token = QUrlQuery(QUrl(mailed)).queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded);
    ASSERT_FALSE(token.isEmpty());

    // The mailed link itself, the local service's own page, opened with the program.
    ASSERT_TRUE(mailed.startsWith(m_service.baseUrl().toString(QUrl::StripTrailingSlash) + QStringLiteral("/reset?"))) << mailed.toStdString();
    openLink(mailed);
    waitFor(QStringLiteral("Set a new password"), QStringLiteral("heading"));
    fill(QStringLiteral("New password"), newPassword);
    fill(QStringLiteral("Confirm password"), newPassword);
    click(waitFor(QStringLiteral("Update password"), QStringLiteral("push button")));
    waitFor(QStringLiteral("Password updated"), QStringLiteral("heading"));
    EXPECT_FALSE(signedInOnDisk());

    // The old password is refused; the new one signs in.
    clickUntilShown(QStringLiteral("Sign in"), QStringLiteral("Sign in to Ostrel"));
    click(waitFor(QStringLiteral("Email"), QStringLiteral("text")));
    key(QStringLiteral("ctrl+a"));
    type(email);
    fill(QStringLiteral("Password"), oldPassword);
    key(QStringLiteral("Return"));
    QTest::qWait(2000);
    EXPECT_FALSE(signedInOnDisk()) << "the old password still signs in";
    click(waitFor(QStringLiteral("Password"), QStringLiteral("text")));
    key(QStringLiteral("ctrl+a"));
    type(newPassword);
    key(QStringLiteral("Return"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return signedInOnDisk(); }, kWait)) << shownNames().toStdString();
}

// Provider sign-in through the desktop's browser: `BROWSER` names a script that plays the person
// on the stand-in's provider page and opens the page's callback with the program, as the desktop
// does for an "ostrel:" link. A refusal, a callback of another attempt and a newcomer without an
// invitation come first; the invitation then finishes the sign-in.
TEST_F(SignInWindow, AProviderSignInThroughTheBrowserRefusesDeniedAndForgedCallbacksAndAsksANewcomerForAnInvite)
{
    ASSERT_TRUE(m_service.isRunning());
    const QString mode = m_temp.file(QStringLiteral("browser-mode"));
    const QString opened = m_temp.file(QStringLiteral("browser-opened"));
    const QString script = m_temp.file(QStringLiteral("browser"));
    const auto setMode = [&](const QByteArray &m) {
        QFile file(mode);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(m);
    };
    const auto openings = [&] {
        QFile file(opened);
        return file.open(QIODevice::ReadOnly) ? int(file.readAll().count('\n')) : 0;
    };
    {
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n"
                   "# The page asks for an address (or is cancelled); its answer is a redirect to the program.\n"
                   "mode=$(cat '" + mode.toUtf8() + "')\n"
                   "curl -sf \"$1\" > /dev/null || exit 1\n"
                   "if [ \"$mode\" = deny ]; then set -- \"$1\" --data deny=1; else set -- \"$1\" --data-urlencode email=provider@example.com; fi\n"
                   "back=$(curl -s -o /dev/null -D - --get \"$@\" | tr -d '\\r' | sed -n 's/^[Ll]ocation: //p')\n"
                   "[ -n \"$back\" ] || exit 1\n"
                   "if [ \"$mode\" = forge ]; then back=$(printf '%s' \"$back\" | sed 's/state=[^&]*/state=forged/'); fi\n"
                   "echo \"$back\" >> '" + opened.toUtf8() + "'\n"
                   "exec '" OSTREL_APP_BINARY "' \"$back\"\n");
        file.close();
        ASSERT_TRUE(QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    }
    m_browser = script;
    launch();
    waitFor(QStringLiteral("Create an account"), QStringLiteral("heading"));

    // Cancelled on the provider's page: the form is as it was, nothing said.
    setMode("deny");
    click(waitFor(QStringLiteral("Continue with Google"), QStringLiteral("push button")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return openings() == 1; }, kWait));
    waitFor(QStringLiteral("Continue with Google"), QStringLiteral("push button"));
    EXPECT_TRUE(gone(QStringLiteral("Cancel")));
    EXPECT_FALSE(m_reader->find([](const ScreenReader::Control &c) { return c.name.startsWith(QStringLiteral("Couldn't finish")); }));
    EXPECT_FALSE(signedInOnDisk());

    // A callback with another attempt's state signs nobody in.
    setMode("forge");
    click(waitFor(QStringLiteral("Continue with Google"), QStringLiteral("push button")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return openings() == 2; }, kWait));
    waitFor(QStringLiteral("Couldn't finish signing in with Google. Try again."));
    EXPECT_FALSE(signedInOnDisk());

    // A newcomer: the provider vouches for the address, the service wants an invitation first.
    setMode("ok");
    click(waitFor(QStringLiteral("Continue with Google"), QStringLiteral("push button")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return openings() == 3; }, kWait));
    waitFor(QStringLiteral("You need an invite"), QStringLiteral("label"));
    EXPECT_FALSE(signedInOnDisk());
    fill(QStringLiteral("Invite code"), newInvite());
    click(waitFor(QStringLiteral("Continue"), QStringLiteral("push button")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return openings() == 4; }, kWait)) << shownNames().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return signedInOnDisk(); }, kWait)) << shownNames().toStdString();
    EXPECT_TRUE(gone(QStringLiteral("You need an invite")));
    // The setup's account screen names the provider's address.
    clickUntilShown(QStringLiteral("Back"), QStringLiteral("Your account"));
    waitFor(QStringLiteral("provider@example.com"), QStringLiteral("label"));
}

// The account pane from the rail's account menu: a photo chosen in the file dialog reaches the
// service, a failed removal offers "Try again" and the next one removes it, another device is
// signed out from the list, and the card signs this computer out.
TEST_F(SignInWindow, TheAccountMenuOpensThePaneWherePhotosDevicesAndTheCardWork)
{
    ASSERT_TRUE(m_service.isRunning());
    const StandInAccount me = StandInAccount::signUp(m_service, QStringLiteral("pane@example.com"));
    ASSERT_FALSE(me.accessToken.isEmpty());
    const StandInAccount laptop = StandInAccount::signIn(m_service, me.email, me.password);
    seedSession(me);
    const QString photo = m_temp.file(QStringLiteral("face.png"));
    {
        QImage image(96, 96, QImage::Format_RGB32);
        image.fill(QColor(40, 120, 200));
        ASSERT_TRUE(image.save(photo));
    }
    // What the service says of the account, asked with a session of the test's own.
    QNetworkAccessManager net;
    const auto account = [&](const QString &token) {
        QNetworkRequest request(m_service.baseUrl().resolved(QUrl(QStringLiteral("/api/auth/account"))));
        request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
        QNetworkReply *reply = net.get(request);
        if (!QTest::qWaitFor([&] { return reply->isFinished(); }, 10000))
            reply->abort();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QJsonObject body = QJsonDocument::fromJson(reply->readAll()).object();
        reply->deleteLater();
        return std::pair{status, body};
    };
    ASSERT_EQ(account(laptop.accessToken).first, 200);

    launch();
    // The rail's "Your account" menu (the button at the window's left edge), then its first
    // item, the account itself (named so while the window knows no name or address of it),
    // opens the account pane.
    const auto railButton = [&] {
        std::optional<ScreenReader::Control> button;
        for (const ScreenReader::Control &c : m_reader->controls())
            if (c.name == QStringLiteral("Your account") && !c.extents.isEmpty() && (!button || c.extents.x() < button->extents.x()))
                button = c;
        return button;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return railButton().has_value(); }, kWait)) << shownNames().toStdString();
    click(*railButton());
    std::optional<ScreenReader::Control> accountItem;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        accountItem = m_reader->find([&](const ScreenReader::Control &c) {
            return c.role == QStringLiteral("menu item") && (c.name == QStringLiteral("Your account") || c.name.contains(me.email))
                && !c.extents.isEmpty();
        });
        return accountItem.has_value();
    }, kWait)) << shownNames().toStdString();
    click(*accountItem);
    // The photo: Qt's own file dialog takes the file's path and Return.
    click(waitFor(QStringLiteral("Change photo"), QStringLiteral("push button")));
    waitFor(QStringLiteral("Change photo"), QStringLiteral("dialog"));
    type(photo);
    key(QStringLiteral("Return"));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return account(laptop.accessToken).second.value(QStringLiteral("profile")).toObject().value(QStringLiteral("avatar_source")) == QLatin1String("upload");
    }, kWait)) << QJsonDocument(account(laptop.accessToken).second).toJson().constData();
    const auto photoSource = [&] {
        return account(laptop.accessToken).second.value(QStringLiteral("profile")).toObject().value(QStringLiteral("avatar_source")).toString();
    };

    // "Remove photo", as a screen reader offers it on the photo: refused by the service once, the
    // pane says so with "Try again", which reads the photo again and takes the notice away; the
    // second removal reaches the service.
    const auto removePhoto = [&] {
        std::optional<ScreenReader::Control> button;
        const bool offered = QTest::qWaitFor([&] {
            button = m_reader->find([](const ScreenReader::Control &c) { return c.name == QStringLiteral("Change photo") && c.role == QStringLiteral("push button"); });
            return button && m_reader->act(*button, QStringLiteral("Remove photo"));
        }, kWait);
        if (!offered)
            throw std::runtime_error(("no \"Remove photo\" on the photo, only: "
                                      + (button ? m_reader->actions(*button).join(QStringLiteral(", ")) : QStringLiteral("no photo button")))
                                         .toStdString());
    };
    m_service.injectFault("DELETE", QStringLiteral("/api/auth/avatar"), {{QStringLiteral("status"), 500}});
    removePhoto();
    click(waitFor(QStringLiteral("Try again"), QStringLiteral("push button")));
    EXPECT_TRUE(gone(QStringLiteral("Try again"))) << shownNames().toStdString();
    EXPECT_EQ(photoSource(), QStringLiteral("upload"));
    removePhoto();
    ASSERT_TRUE(QTest::qWaitFor([&] { return photoSource() == QLatin1String("none"); }, kWait)) << photoSource().toStdString();

    // The name, typed into its sheet: the service holds it, and the rail's menu now names the
    // account by it.
    click(waitFor(QStringLiteral("Edit name"), QStringLiteral("push button")));
    for (const auto &[field, text] : {std::pair{QStringLiteral("First name"), QStringLiteral("Ada")}, std::pair{QStringLiteral("Last name"), QStringLiteral("Lovelace")}}) {
        click(waitFor(field, QStringLiteral("text")));
        key(QStringLiteral("ctrl+a"));
        type(text);
    }
    click(waitFor(QStringLiteral("Save"), QStringLiteral("push button")));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return account(laptop.accessToken).second.value(QStringLiteral("profile")).toObject().value(QStringLiteral("display_name")) == QLatin1String("Ada Lovelace");
    }, kWait)) << QJsonDocument(account(laptop.accessToken).second).toJson().constData();
    click(*railButton());
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return m_reader->find([&](const ScreenReader::Control &c) {
            return c.role == QStringLiteral("menu item") && c.name.startsWith(QStringLiteral("Ada Lovelace")) && !c.extents.isEmpty();
        }).has_value();
    }, kWait)) << shownNames().toStdString();
    key(QStringLiteral("Escape"));

    // The other device's row (it comes with the service's answer) signs it out after the question.
    waitFor(QStringLiteral("This device"));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return m_reader->find([](const ScreenReader::Control &c) { return c.name.startsWith(QStringLiteral("Last active")); }).has_value();
    }, kWait)) << shownNames().toStdString();
    click(waitFor(QStringLiteral("Sign out"), QStringLiteral("push button")));
    click(waitFor(QStringLiteral("Sign out device"), QStringLiteral("push button")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return account(laptop.accessToken).first == 401; }, kWait));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !m_reader->find([](const ScreenReader::Control &c) { return c.name.startsWith(QStringLiteral("Last active")); }); }, kWait));

    // The address, changed with the code mailed to the new one: the rail's menu shows it.
    const QString newEmail = QStringLiteral("pane.moved@example.com");
    click(waitFor(QStringLiteral("Change email"), QStringLiteral("push button")));
    fill(QStringLiteral("New email"), newEmail);
    fill(QStringLiteral("Current password"), me.password);
    key(QStringLiteral("Return"));
    QString code;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (const auto &value : m_service.mail(newEmail))
            if (value.toObject().value(QStringLiteral("kind")).toString() == QLatin1String("email_change"))
                code = value.toObject().value(QStringLiteral("code")).toString();
        return code.size() == 6;
    }, kWait)) << shownNames().toStdString();
    fill(QStringLiteral("Verification code"), code);
    key(QStringLiteral("Return"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return gone(QStringLiteral("Verification code")); }, kWait)) << shownNames().toStdString();
    click(*railButton());
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return m_reader->find([&](const ScreenReader::Control &c) {
            return c.role == QStringLiteral("menu item") && c.name == QStringLiteral("Ada Lovelace\n") + newEmail && !c.extents.isEmpty();
        }).has_value();
    }, kWait)) << shownNames().toStdString();
    key(QStringLiteral("Escape"));

    // The card: this computer signs out, and its session is gone from the disk.
    click(waitFor(QStringLiteral("Sign out on this computer"), QStringLiteral("push button")));
    click(waitFor(QStringLiteral("Sign out"), QStringLiteral("push button")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !signedInOnDisk(); }, kWait)) << shownNames().toStdString();
    waitFor(QStringLiteral("Sign in to Ostrel"), QStringLiteral("heading"));
}

// The vocabulary page reached through the rail's menu in the real window: a term typed with two
// quick Returns is added once.
TEST_F(SignInWindow, ATermTypedIntoTheVocabularyWithTwoReturnsIsAddedOnce)
{
    ASSERT_TRUE(m_service.isRunning());
    const StandInAccount me = StandInAccount::signUp(m_service, QStringLiteral("words@example.com"));
    ASSERT_FALSE(me.accessToken.isEmpty());
    const StandInAccount laptop = StandInAccount::signIn(m_service, me.email, me.password);
    seedSession(me);
    QNetworkAccessManager net;
    const auto terms = [&] {
        QNetworkRequest request(m_service.baseUrl().resolved(QUrl(QStringLiteral("/api/vocabulary"))));
        request.setRawHeader("Authorization", "Bearer " + laptop.accessToken.toUtf8());
        QNetworkReply *reply = net.get(request);
        if (!QTest::qWaitFor([&] { return reply->isFinished(); }, 10000))
            reply->abort();
        QStringList out;
        for (const QJsonValue &t : QJsonDocument::fromJson(reply->readAll()).array())
            out << t.toObject().value(QStringLiteral("term")).toString();
        reply->deleteLater();
        return out;
    };

    launch();
    std::optional<ScreenReader::Control> railButton;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        railButton.reset();
        for (const ScreenReader::Control &c : m_reader->controls())
            if (c.name == QStringLiteral("Your account") && !c.extents.isEmpty() && (!railButton || c.extents.x() < railButton->extents.x()))
                railButton = c;
        return railButton.has_value();
    }, kWait)) << shownNames().toStdString();
    click(*railButton);
    click(waitFor(QStringLiteral("Settings"), QStringLiteral("menu item")));
    click(waitFor(QStringLiteral("Vocabulary")));
    fill(QStringLiteral("Add a name, acronym, or term"), QStringLiteral("NASA"));
    key(QStringLiteral("Return"));
    key(QStringLiteral("Return"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return terms().contains(QStringLiteral("NASA")); }, kWait)) << shownNames().toStdString();
    QTest::qWait(1000);
    EXPECT_EQ(terms(), QStringList{QStringLiteral("NASA")});
    waitFor(QStringLiteral("Acronyms"));
}

// A change the service will not take, then "Sign out on this computer": the window waits for it,
// asks, and "Sign out anyway" removes the session and the unsent change from the disk.
TEST_F(SignInWindow, SigningOutWithAChangeTheServiceWillNotTakeAsksAndPurgesTheDisk)
{
    ASSERT_TRUE(m_service.isRunning());
    const StandInAccount me = StandInAccount::signUp(m_service, QStringLiteral("leaving@example.com"));
    ASSERT_FALSE(me.accessToken.isEmpty());
    seedSession(me);
    OpFields fields = OpFields::object();
    fields["title"] = "Renamed while away";
    const QString outbox = supportFolder() + QStringLiteral("/pending-ops.json");
    writeFileAtomically(outbox, SyncOpStorage::encodeList({SyncOp::TaskPatch{QStringLiteral("7d2e5d30-4c6f-4b80-9cbd-2e3f4a5b6c7d"),
                                                                             encodeFields(fields)}}));
    // Every attempt to send it is dropped on the way.
    m_service.injectFault("", QStringLiteral("/api/tasks*"), QJsonObject{{QStringLiteral("drop"), true}}, 100000);

    launch();
    openAccountPane(me.email);
    click(waitFor(QStringLiteral("Sign out on this computer"), QStringLiteral("push button")));
    click(waitFor(QStringLiteral("Sign out"), QStringLiteral("push button")));
    // The window tries to send it for half a minute before it asks.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return m_reader->find([](const ScreenReader::Control &c) { return c.name == QStringLiteral("Sign out anyway") && !c.extents.isEmpty(); }).has_value();
    }, 45000)) << shownNames().toStdString();
    EXPECT_TRUE(m_reader->find([](const ScreenReader::Control &c) { return c.name == QStringLiteral("Unsynced changes"); }).has_value());
    EXPECT_TRUE(m_reader->find([](const ScreenReader::Control &c) { return c.name.startsWith(QStringLiteral("1 change hasn't synced")); }).has_value())
        << shownNames().toStdString();
    EXPECT_TRUE(signedInOnDisk());
    EXPECT_TRUE(QFile::exists(outbox));
    const std::optional<TokenStore::Stored> held = TokenStore::FileStorage(supportFolder() + QStringLiteral("/auth.json")).load();
    ASSERT_TRUE(held.has_value());

    click(waitFor(QStringLiteral("Sign out anyway"), QStringLiteral("push button")));
    waitFor(QStringLiteral("Sign in to Ostrel"), QStringLiteral("heading"));
    EXPECT_FALSE(signedInOnDisk());
    EXPECT_FALSE(QFile::exists(outbox));
    // The session is revoked on the service too.
    EXPECT_EQ(refreshStatus(held->refreshToken), 401);
}

// A new password typed into its sheet in the account pane: the service takes it, the other
// device's session is refused from then on, and this window stays signed in.
TEST_F(SignInWindow, APasswordChangedInThePaneSignsOutTheOtherDeviceOnly)
{
    ASSERT_TRUE(m_service.isRunning());
    const StandInAccount me = StandInAccount::signUp(m_service, QStringLiteral("newpass@example.com"));
    ASSERT_FALSE(me.accessToken.isEmpty());
    const StandInAccount laptop = StandInAccount::signIn(m_service, me.email, me.password);
    ASSERT_FALSE(laptop.refreshToken.isEmpty());
    seedSession(me);

    launch();
    openAccountPane(me.email);
    click(waitFor(QStringLiteral("Change password\u2026"), QStringLiteral("push button")));
    const QString fresh = QStringLiteral("a much newer secret 2026");
    for (const auto &[field, text] : {std::pair{QStringLiteral("Current password"), me.password}, std::pair{QStringLiteral("New password"), fresh},
                                      std::pair{QStringLiteral("Confirm new password"), fresh}}) {
        const QString fieldName = field; // lambdas cannot capture a structured binding in Clang 14
        std::optional<ScreenReader::Control> input;
        ASSERT_TRUE(QTest::qWaitFor([&] {
            input = m_reader->find([&](const ScreenReader::Control &c) { return c.name == fieldName && c.role != QStringLiteral("label") && !c.extents.isEmpty(); });
            return input.has_value();
        }, kWait)) << shownNames().toStdString();
        click(*input);
        type(text);
    }
    click(waitFor(QStringLiteral("Change password"), QStringLiteral("push button")));
    ASSERT_TRUE(gone(QStringLiteral("Confirm new password"))) << shownNames().toStdString();

    EXPECT_EQ(refreshStatus(laptop.refreshToken), 401);
    const QJsonObject old{{QStringLiteral("email"), me.email}, {QStringLiteral("password"), me.password}, {QStringLiteral("device_name"), QStringLiteral("test")}};
    EXPECT_EQ(m_service.request("POST", QStringLiteral("/api/auth/login"), QJsonDocument(old).toJson()).status, 401);
    // This window keeps a session of its own, signed in with the new password.
    EXPECT_TRUE(signedInOnDisk());
    EXPECT_FALSE(m_reader->find([](const ScreenReader::Control &c) { return c.name == QStringLiteral("Sign in to Ostrel"); }).has_value());
    if (!m_reader->find([](const ScreenReader::Control &c) { return c.name == QStringLiteral("This device"); }))
        openAccountPane(me.email);
    waitFor(QStringLiteral("This device"));
    EXPECT_FALSE(StandInAccount::signIn(m_service, me.email, fresh).accessToken.isEmpty());
}

// Google linked from the account pane through the browser, first with another address (refused,
// said in the pane), then with the account's own; then unlinked after the question.
TEST_F(SignInWindow, GoogleIsLinkedThroughTheBrowserOnlyForTheAccountsOwnAddressAndUnlinked)
{
    ASSERT_TRUE(m_service.isRunning());
    const StandInAccount me = StandInAccount::signUp(m_service, QStringLiteral("linker@example.com"));
    ASSERT_FALSE(me.accessToken.isEmpty());
    const StandInAccount laptop = StandInAccount::signIn(m_service, me.email, me.password);
    seedSession(me);
    // The provider's page answers with the address in the file; its redirect opens the program.
    const QString address = m_temp.file(QStringLiteral("browser-address"));
    const QString opened = m_temp.file(QStringLiteral("browser-opened"));
    const QString script = m_temp.file(QStringLiteral("browser"));
    const auto setAddress = [&](const QString &email) {
        QFile file(address);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(email.toUtf8());
    };
    const auto openings = [&] {
        QFile file(opened);
        return file.open(QIODevice::ReadOnly) ? int(file.readAll().count('\n')) : 0;
    };
    {
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n"
                   "back=$(curl -s -o /dev/null -D - --get \"$1\" --data-urlencode email=\"$(cat '" + address.toUtf8() + "')\""
                   " | tr -d '\\r' | sed -n 's/^[Ll]ocation: //p')\n"
                   "[ -n \"$back\" ] || exit 1\n"
                   "echo \"$back\" >> '" + opened.toUtf8() + "'\n"
                   "exec '" OSTREL_APP_BINARY "' \"$back\"\n");
        file.close();
        ASSERT_TRUE(QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    }
    m_browser = script;
    QNetworkAccessManager net;
    const auto methods = [&] {
        QNetworkRequest request(m_service.baseUrl().resolved(QUrl(QStringLiteral("/api/auth/account"))));
        request.setRawHeader("Authorization", "Bearer " + laptop.accessToken.toUtf8());
        QNetworkReply *reply = net.get(request);
        if (!QTest::qWaitFor([&] { return reply->isFinished(); }, 10000))
            reply->abort();
        QStringList out;
        for (const QJsonValue &m : QJsonDocument::fromJson(reply->readAll()).object().value(QStringLiteral("methods")).toArray())
            out << m.toObject().value(QStringLiteral("provider")).toString();
        reply->deleteLater();
        return out;
    };
    ASSERT_EQ(methods(), QStringList{QStringLiteral("password")});

    launch();
    openAccountPane(me.email);
    setAddress(QStringLiteral("someone.else@example.com"));
    click(waitFor(QStringLiteral("Link Google"), QStringLiteral("push button")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return openings() == 1; }, kWait));
    waitFor(QStringLiteral("That Google email doesn't match your Ostrel email. Try again with the Google account that uses your Ostrel email."));
    EXPECT_EQ(methods(), QStringList{QStringLiteral("password")});

    setAddress(me.email);
    click(waitFor(QStringLiteral("Link Google"), QStringLiteral("push button")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return openings() == 2; }, kWait));
    click(waitFor(QStringLiteral("Unlink"), QStringLiteral("push button")));
    EXPECT_EQ(methods(), (QStringList{QStringLiteral("password"), QStringLiteral("google")}));
    EXPECT_TRUE(gone(QStringLiteral("That Google email doesn't match your Ostrel email. Try again with the Google account that uses your Ostrel email.")));

    waitFor(QStringLiteral("Unlink Google sign-in?"));
    std::optional<ScreenReader::Control> confirm;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        // The question's own "Unlink", beside its "Cancel"; not the row's button behind it.
        const std::vector<ScreenReader::Control> shown = m_reader->controls();
        const auto cancel = std::find_if(shown.begin(), shown.end(), [](const ScreenReader::Control &c) {
            return c.name == QStringLiteral("Cancel") && c.role == QStringLiteral("push button") && !c.extents.isEmpty();
        });
        confirm.reset();
        if (cancel != shown.end())
            for (const ScreenReader::Control &c : shown)
                if (c.name == QStringLiteral("Unlink") && c.role == QStringLiteral("push button")
                    && std::abs(c.extents.center().y() - cancel->extents.center().y()) < 4)
                    confirm = c;
        return confirm.has_value();
    }, kWait)) << shownNames().toStdString();
    click(*confirm);
    ASSERT_TRUE(QTest::qWaitFor([&] { return methods() == QStringList{QStringLiteral("password")}; }, kWait)) << shownNames().toStdString();
    waitFor(QStringLiteral("Link Google"), QStringLiteral("push button"));
}

} // namespace
} // namespace ostrel::test
