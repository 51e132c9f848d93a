/*
 * Drives a StandInService over loopback HTTP and checks what a client or a restarting window would
 * depend on: the port it listens on, its answers, injected faults, its clock and its stored data.
 * Each test starts its own instance, so state carries over only where a test passes the same data
 * folder or port to a second one. The plain checks go through the local get helper, without a
 * token. The API tests sign up first and send the returned token with each call, and one test runs
 * the binary directly to see it refuse its arguments.
 */
#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Models/NoteCategoryOut.h"
#include "OstrelKit/Server/ServerClient.h"
#include "tests/e2e/service/ServiceCalls.h"
#include "tests/support/FakeServerNeighbours.h"
#include "tests/support/StandInAccount.h"
#include "tests/support/StandInService.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestClock.h"

#include <algorithm>
#include <optional>

#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QTimer>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QTcpSocket>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

using ostrel::test::StandInService;

namespace {

// Status stays 0 when no HTTP status line arrived, for example after a refused connection, so a
// check for 200 also catches transport failures.
struct Reply {
    int status = 0;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray body;
    QByteArray requestId;
    qint64 elapsedMs = 0;
};

// Blocks the caller by running a local event loop until the reply finishes or 20 seconds pass.
// After a timeout the reply is not finished, so error can still read NoError; status is the field
// to check.
Reply get(QNetworkAccessManager &nam, const QUrl &base, const QString &path)
{
    QUrl url = base;
    url.setPath(path);
    QElapsedTimer clock;
    clock.start();
    QNetworkReply *reply = nam.get(QNetworkRequest(url));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The loop is the timer's context object, so when the reply finishes first and get returns,
    // the pending timer goes away with the loop instead of firing on a dead object.
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    loop.exec();
    Reply out{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->error(), reply->readAll(),
              reply->rawHeader("x-ostrel-request-id"), clock.elapsed()};
    // The body and header were copied into out above, so nothing in the result depends on the
    // reply once it is deleted.
    reply->deleteLater();
    return out;
}

} // namespace

// A service started again on the port a window knows waits while another program holds that
// port for a moment, rather than failing at once.
TEST(StandInService, AStartOnAPortHeldForAMomentWaitsUntilItIsFree)
{
    const int held = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(held, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is still zero here, so the kernel picks a free one. getsockname then reads back
    // which port that was, and the service is asked for exactly that one.
    ASSERT_EQ(::bind(held, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(held, 1), 0);
    socklen_t length = sizeof address;
    ASSERT_EQ(::getsockname(held, reinterpret_cast<sockaddr *>(&address), &length), 0);
    const int port = ntohs(address.sin_port);
    // The port is let go only after 1.5 seconds, while this thread is already constructing the
    // service. The descriptor is captured by value, and from here on the thread owns closing it.
    std::thread release([held] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        ::close(held);
    });
    std::optional<StandInService> service;
    // A failed start is recorded and the test goes on, because leaving the function before the
    // join would destroy a joinable thread and terminate the whole test program.
    try {
        service.emplace(QString(), QStringList{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:%1").arg(port)});
    } catch (const std::exception &e) {
        ADD_FAILURE() << e.what();
    }
    release.join();
    ASSERT_TRUE(service.has_value());
    EXPECT_EQ(service->baseUrl().port(), port);
    EXPECT_TRUE(service->isRunning());
}

// While a stopped stand-in is away, nobody answers at its address and no other program may take
// its port (here: a bind to it that a free port would allow); it starts again there and answers.
TEST(StandInService, AStoppedStandInsPortIsKeptForItsReturn)
{
    TempFolder data{false};
    auto first = std::make_unique<StandInService>(data.path());
    const int port = first->baseUrl().port();
    // Both the service and its object are gone before the checks below, so the port has to stay
    // reserved without a live StandInService.
    first->stop();
    first.reset();

    const int other = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(other, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(quint16(port));
    // An expectation, not an assertion, so the descriptor is closed either way. If the bind did
    // succeed, that close also gives the port back before the restart below.
    EXPECT_NE(::bind(other, reinterpret_cast<sockaddr *>(&address), sizeof address), 0) << "another program took the port";
    ::close(other);

    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, quint16(port));
    EXPECT_FALSE(probe.waitForConnected(3000)) << "something answered at the stopped stand-in's address";
    // waitForConnected is also false on a timeout, so the error tells the two apart. A refusal
    // comes at once from a port nobody listens on, whereas a timeout would mean the attempt was
    // left hanging.
    EXPECT_EQ(probe.error(), QAbstractSocket::ConnectionRefusedError);

    // Takes the same data folder and the same port as the first instance.
    StandInService again(data.path(), QStringList{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:%1").arg(port)});
    EXPECT_EQ(again.baseUrl().port(), port);
    QNetworkAccessManager nam;
    EXPECT_EQ(get(nam, again.baseUrl(), QStringLiteral("/healthz")).status, 200);
}

TEST(StandInService, AnswersHealthWithARequestIdOnEveryResponse)
{
    StandInService service;
    QNetworkAccessManager nam;
    const Reply health = get(nam, service.baseUrl(), QStringLiteral("/healthz"));
    EXPECT_EQ(health.status, 200);
    // Compared byte for byte, so added whitespace in the JSON would fail too.
    EXPECT_EQ(health.body, QByteArray(R"({"status":"ok"})"));
    EXPECT_EQ(health.requestId.size(), 36);
    const Reply missing = get(nam, service.baseUrl(), QStringLiteral("/api/nothing-here"));
    EXPECT_EQ(missing.status, 404);
    // An unknown path must carry an id as well. A missing header reads as an empty array, whose
    // size of 0 fails this check.
    EXPECT_EQ(missing.requestId.size(), 36);
    EXPECT_NE(missing.requestId, health.requestId);
}

TEST(StandInService, InjectsFaultsOverLoopback)
{
    StandInService service;
    QNetworkAccessManager nam;

    // The last argument is how many matching requests the fault answers: the two in the loop get
    // 503 with the given body, and the third request gets the normal 200.
    service.injectFault("GET", QStringLiteral("/healthz"),
                        QJsonObject{{QStringLiteral("status"), 503},
                                    {QStringLiteral("body"), QJsonObject{{QStringLiteral("detail"), QStringLiteral("maintenance")}}}},
                        2);
    for (int i = 0; i < 2; ++i) {
        const Reply r = get(nam, service.baseUrl(), QStringLiteral("/healthz"));
        EXPECT_EQ(r.status, 503);
        EXPECT_EQ(r.body, QByteArray(R"({"detail":"maintenance"})"));
    }
    EXPECT_EQ(get(nam, service.baseUrl(), QStringLiteral("/healthz")).status, 200);

    // The trailing star makes the path a prefix pattern, so /heal* matches /healthz. A delay alone
    // leaves the answer itself unchanged, hence the 200.
    service.injectFault("GET", QStringLiteral("/heal*"), QJsonObject{{QStringLiteral("delay_ms"), 300}});
    const Reply slow = get(nam, service.baseUrl(), QStringLiteral("/healthz"));
    EXPECT_EQ(slow.status, 200);
    // Allows 20 ms below the requested 300 for timer differences. There is no upper limit, since a
    // loaded machine may take longer.
    EXPECT_GE(slow.elapsedMs, 280);

    // A raw socket, since the network manager itself resends once on a dropped keep-alive.
    service.injectFault("GET", QStringLiteral("/healthz"), QJsonObject{{QStringLiteral("drop"), true}});
    QTcpSocket raw;
    raw.connectToHost(QHostAddress::LocalHost, quint16(service.baseUrl().port()));
    ASSERT_TRUE(raw.waitForConnected(5000));
    // The empty line ends the request. Without it the service would still be waiting for headers
    // and would have nothing to match the fault against.
    raw.write("GET /healthz HTTP/1.1\r\nhost: x\r\n\r\n");
    QByteArray received;
    // Reads until the peer closes or five seconds pass without data. The readAll after the loop
    // picks up bytes that arrived together with the close.
    while (raw.state() == QAbstractSocket::ConnectedState && raw.waitForReadyRead(5000))
        received += raw.readAll();
    received += raw.readAll();
    EXPECT_TRUE(received.isEmpty()) << received.toStdString();
    // An empty answer alone could also mean a silent service. The connection must really have been
    // closed.
    EXPECT_NE(raw.state(), QAbstractSocket::ConnectedState);
    EXPECT_EQ(get(nam, service.baseUrl(), QStringLiteral("/healthz")).status, 200);

    // A fault for another method leaves GETs alone.
    service.injectFault("POST", QStringLiteral("/healthz"), QJsonObject{{QStringLiteral("status"), 500}});
    EXPECT_EQ(get(nam, service.baseUrl(), QStringLiteral("/healthz")).status, 200);
    service.clearFaults();

    const QJsonArray log = service.receivedRequests();
    ASSERT_FALSE(log.isEmpty());
    // The last GET was followed by clearFaults, yet the newest entry must still be that GET, so
    // the log ends with client traffic and not with the test's own control calls.
    EXPECT_EQ(log.last().toObject().value(QStringLiteral("target")).toString(), QStringLiteral("/healthz"));
}

TEST(StandInService, RefusesNonLoopbackAndBadArguments)
{
    // Each row has one thing wrong: an address that stands for all interfaces, a port that is not
    // a number, and no --data argument.
    const QStringList bad[] = {
        {QStringLiteral("--listen"), QStringLiteral("0.0.0.0:0"), QStringLiteral("--data"), QStringLiteral("/tmp/x")},
        {QStringLiteral("--listen"), QStringLiteral("127.0.0.1:notaport"), QStringLiteral("--data"), QStringLiteral("/tmp/x")},
        {QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")},
    };
    for (const QStringList &args : bad) {
        QProcess p;
        p.start(QStringLiteral(OSTREL_SERVICE_BINARY), args);
        // A binary that accepted the arguments would keep running and fail here after ten seconds.
        // Leaving the test then destroys the QProcess, which kills the child.
        ASSERT_TRUE(p.waitForFinished(10000));
        EXPECT_EQ(p.exitCode(), 2) << args.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(p.readAllStandardOutput().isEmpty());
    }
}

// A clock the test set runs on in the stand-in it starts: what the stand-in stamps is on that
// clock, not the system's.
TEST(StandInService, RunsOnTheClockTheTestSet)
{
    // Ten seconds before the year ends in UTC, so stamps may fall on either side of midnight.
    const ostrel::Date eve = *ostrel::test::TestClock::parse(QStringLiteral("2026-12-31T23:59:50Z"));
    // Declared before the service so that the clock is already set when the service starts and, as
    // locals are destroyed in reverse order, outlasts it.
    const ostrel::test::TestClock clock(eve);
    ostrel::test::StandInService service;
    const QString token = ostrel::test::StandInAccount::signUp(service).accessToken;
    ASSERT_FALSE(token.isEmpty());
    const ostrel::test::Call list = ostrel::test::call(service.baseUrl(), "POST", QStringLiteral("/api/task-lists"), token, R"({"name":"Errands"})");
    ASSERT_EQ(list.status, 201) << list.body.toStdString();
    // The task is filed under the list created above, by the id the service returned.
    const QByteArray body = QJsonDocument(QJsonObject{{"title", "Eve"}, {"list_id", list.json().object().value(QStringLiteral("id"))}})
                                .toJson(QJsonDocument::Compact);
    const ostrel::test::Call task = ostrel::test::call(service.baseUrl(), "POST", QStringLiteral("/api/tasks"), token, body);
    ASSERT_EQ(task.status, 201) << task.body.toStdString();
    const QDateTime created = QDateTime::fromString(task.json().object().value(QStringLiteral("created_at")).toString(), Qt::ISODateWithMs);
    ASSERT_TRUE(created.isValid()) << task.body.toStdString();
    // The clock may run on during the calls, so the stamp is checked against a window: from
    // 23:59:50 up to, but not including, 00:01:50 on 1 January 2027.
    EXPECT_GE(created, eve.toQDateTime());
    EXPECT_LT(created, eve.toQDateTime().addSecs(120)) << created.toString(Qt::ISODateWithMs).toStdString();
}

TEST(StandInService, StateAndSessionsSurviveARestartOnTheSameDataFolder)
{
    ostrel::test::TempFolder data;
    QString token;
    // Chosen by the client, so the category can be found again after the restart without reading
    // the first reply.
    const QString id = ostrel::Uuid::random().lowercaseString();
    {
        ostrel::test::StandInService first(data.path());
        token = ostrel::test::StandInAccount::signUp(first).accessToken;
        // ServerClient is built without arguments, so the address and token reach it through these
        // fakes, which must be alive during its calls. The block ends them before a second set is
        // made for the other instance.
        ostrel::test::FakeServerNeighbours fakes(first.baseUrl());
        fakes.auth->token = token;
        ostrel::runTask(ostrel::ServerClient().createNoteCategory(id, QStringLiteral("Kept")));
        first.stop();
    }
    ostrel::test::StandInService second(data.path());
    ostrel::test::FakeServerNeighbours fakes(second.baseUrl());
    // The token from the first run is used again with no new sign-up, so listing the categories
    // works only if the session was kept as well.
    fakes.auth->token = token;
    const auto categories = ostrel::runTask(ostrel::ServerClient().listNoteCategories());
    const auto kept = std::find_if(categories.begin(), categories.end(), [&](const auto &c) { return c.id == id; });
    ASSERT_NE(kept, categories.end());
    EXPECT_EQ(kept->name, QStringLiteral("Kept"));
}

// Filing a note under a category gives it the category's key among its tags (the chip the note
// shows), and taking it out takes the key away; the note's other tags stay.
TEST(StandInService, FilingANoteKeepsItsTagsInStepWithItsCategories)
{
    ostrel::test::StandInService service;
    const QString token = ostrel::test::StandInAccount::signUp(service).accessToken;
    const QUrl base = service.baseUrl();
    ASSERT_EQ(ostrel::test::call(base, "POST", QStringLiteral("/api/note-categories"), token, R"({"id":"C1","name":"Trip Ideas"})").status, 201);
    // Any 2xx status passes, since integer division turns both 200 and 201 into 2.
    ASSERT_EQ(ostrel::test::call(base, "POST", QStringLiteral("/api/notes"), token,
                                 R"({"id":"N1","title":"Trip checklist","body_md":"x"})").status / 100, 2);
    ASSERT_EQ(ostrel::test::call(base, "PATCH", QStringLiteral("/api/notes/N1"), token, R"({"tags":["later"]})").status, 200);
    // Fetches the note anew on each call, so the checks see what the service stored and not what a
    // PUT or DELETE replied.
    const auto tags = [&] {
        QStringList out;
        const QJsonObject note = ostrel::test::call(base, "GET", QStringLiteral("/api/notes/N1"), token).json().object();
        for (const QJsonValue &t : note.value(QStringLiteral("tags")).toArray())
            out << t.toString();
        return out;
    };
    ASSERT_EQ(ostrel::test::call(base, "PUT", QStringLiteral("/api/notes/N1/categories/C1"), token).status, 200);
    ASSERT_EQ(ostrel::test::call(base, "PUT", QStringLiteral("/api/notes/N1/categories/C1"), token).status, 200);
    // The key is the category name in lower case with its space kept, so "Trip Ideas" becomes
    // "trip ideas", and it comes after the tag that was already there.
    EXPECT_EQ(tags(), QStringList({"later", "trip ideas"})) << "filed twice: one key";
    // One removal is enough even though the note was filed twice.
    ASSERT_EQ(ostrel::test::call(base, "DELETE", QStringLiteral("/api/notes/N1/categories/C1"), token).status, 200);
    EXPECT_EQ(tags(), QStringList({"later"}));
}

// A note just made was made and last changed at the same instant (a client takes such a note for
// one nobody has touched); a change afterwards moves only its change time.
TEST(StandInService, ANewNoteIsChangedWhenItIsMade)
{
    ostrel::test::StandInService service;
    const QString token = ostrel::test::StandInAccount::signUp(service).accessToken;
    const QUrl base = service.baseUrl();
    const QJsonObject made = ostrel::test::call(base, "POST", QStringLiteral("/api/notes"), token, R"({"id":"N1"})").json().object();
    // Needed before the comparisons: if creation failed, both times would be missing and would
    // compare as equal.
    ASSERT_FALSE(made.value(QStringLiteral("created_at")).toString().isEmpty());
    EXPECT_EQ(made.value(QStringLiteral("updated_at")), made.value(QStringLiteral("created_at")));
    const QJsonObject read = ostrel::test::call(base, "GET", QStringLiteral("/api/notes/N1"), token).json().object();
    EXPECT_EQ(read.value(QStringLiteral("updated_at")), made.value(QStringLiteral("created_at")));
    const QJsonObject changed = ostrel::test::call(base, "PATCH", QStringLiteral("/api/notes/N1"), token, R"({"title":"Plan"})").json().object();
    EXPECT_EQ(changed.value(QStringLiteral("created_at")), made.value(QStringLiteral("created_at")));
    // Asks only that the two stamps differ, not by how much or in which direction.
    EXPECT_NE(changed.value(QStringLiteral("updated_at")), made.value(QStringLiteral("updated_at")));
}
