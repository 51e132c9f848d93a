// The stand-in under load on loopback: concurrent writes store exactly what was acknowledged, and
// /healthz keeps answering while long requests run. Bounded for the default run;
// OSTREL_LONG_TESTS=1 runs the full figures (2,000 mixed requests, 5,000 notes, an 8,000-event calendar) and holds
// /healthz to 100 ms at the 99th percentile (judge it in a release build).

#include "ServiceCalls.h"
#include "tests/support/StandInAccount.h"
#include "tests/support/TestScale.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QTimer>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <set>

using namespace ostrel::test;

namespace {

bool fullLoad()
{
    return longTestsRequested();
}

// One request of a client's script. The callback defaults to one that does nothing, so a client
// can call it without a check; it gets status 0 when no HTTP answer arrived.
struct Step {
    QByteArray method;
    QString path;
    QByteArray body;
    QByteArray contentType = "application/json";
    std::function<void(int status, const QByteArray &body)> done = [](int, const QByteArray &) {};
};

// One client: its own connection(s), one request at a time, in order.
class Client {
public:
    Client(QUrl base, QString token, std::deque<Step> steps, std::function<void()> finished)
        : m_base(std::move(base)), m_token(std::move(token)), m_steps(std::move(steps)), m_finished(std::move(finished))
    {
    }
    void start() { next(); }

private:
    // Sends the front step and returns; the reply's finished signal runs the step's callback and
    // then calls this again. That keeps one request in flight per client, and the stack does not
    // grow with the number of steps.
    void next()
    {
        if (m_steps.empty()) {
            // Reached once per client, when its steps run out. A client given no steps gets here
            // directly from start(), before any event loop runs.
            m_finished();
            return;
        }
        Step step = std::move(m_steps.front());
        m_steps.pop_front();
        QUrl url = m_base;
        const qsizetype q = step.path.indexOf(QLatin1Char('?'));
        url.setPath(q < 0 ? step.path : step.path.left(q));
        if (q >= 0)
            url.setQuery(step.path.mid(q + 1));
        QNetworkRequest request(url);
        request.setRawHeader("Authorization", "Bearer " + m_token.toLatin1());
        // A stalled transfer is aborted after two minutes, and an aborted reply still emits
        // finished, so the client goes on to its next step instead of hanging.
        request.setTransferTimeout(120000);
        if (!step.body.isEmpty())
            request.setHeader(QNetworkRequest::ContentTypeHeader, step.contentType);
        QNetworkReply *reply = m_nam.sendCustomRequest(request, step.method, step.body);
        // The lambda holds a bare pointer to the client, so a client must stay alive while its
        // reply is pending. The reply belongs to the client's own network manager and is destroyed
        // with it.
        QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply, done = std::move(step.done)] {
            done(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll());
            reply->deleteLater();
            next();
        });
    }

    QNetworkAccessManager m_nam;
    QUrl m_base;
    QString m_token;
    std::deque<Step> m_steps;
    std::function<void()> m_finished;
};

// Runs the clients to their end (or the deadline) in one event loop.
void runAll(std::vector<std::unique_ptr<Client>> &clients, int &running, QEventLoop &loop, int deadlineMs)
{
    // The loop is the timer's context, so the timer cannot fire into a loop that is gone. Hitting
    // the deadline is not reported here: callers see it as `running` still above zero.
    QTimer::singleShot(deadlineMs, &loop, &QEventLoop::quit);
    for (auto &client : clients)
        client->start();
    // If every client finished during start(), its quit() came before exec() and had no effect;
    // entering the loop then would wait for the whole deadline.
    if (running > 0)
        loop.exec();
}

qint64 inboxOf(const QUrl &base, const StandInAccount &account)
{
    return call(base, "GET", QStringLiteral("/api/task-lists"), account.accessToken).json().array().first()["id"].toInteger();
}

} // namespace

TEST(ServiceLoad, MixedConcurrentRequestsStoreExactlyWhatWasAcknowledged)
{
    StandInService service;
    const StandInAccount account = StandInAccount::signUp(service);
    const QUrl base = service.baseUrl();
    const qint64 inbox = inboxOf(base, account);
    // 4 requests a round: 800 in the default run, 2,000 in the long one.
    const int kClients = 50, kRounds = testRounds(4, 10);

    std::set<QString> notesAcked, tasksAcked;
    std::map<QString, QString> titlesAcked;
    // The counters and the loop are declared before the clients, so the clients, whose callbacks
    // refer to them, are destroyed first. All callbacks run on this one thread, so plain ints and
    // sets need no lock.
    int answered = 0, failed = 0, running = kClients;
    QEventLoop loop;
    std::vector<std::unique_ptr<Client>> clients;
    for (int c = 0; c < kClients; ++c) {
        std::deque<Step> steps;
        for (int k = 0; k < kRounds; ++k) {
            const QString note = QStringLiteral("n-%1-%2").arg(c).arg(k), task = QStringLiteral("t-%1-%2").arg(c).arg(k);
            const QString title = QStringLiteral("title %1 %2").arg(c).arg(k);
            // Counts the answer and tells whether it was a 2xx. Callbacks run long after this
            // round's iteration has ended, so they copy this lambda and the round's names, and
            // refer only to variables of the test itself.
            auto ok = [&, note](int status) {
                ++answered;
                if (status < 200 || status >= 300)
                    ++failed;
                return status >= 200 && status < 300;
            };
            steps.push_back({"POST", QStringLiteral("/api/notes"), QJsonDocument(QJsonObject{{"id", note}}).toJson(), "application/json",
                             [&, ok, note](int s, const QByteArray &) {
                                 if (ok(s))
                                     notesAcked.insert(note);
                             }});
            steps.push_back({"POST", QStringLiteral("/api/tasks"),
                             QJsonDocument(QJsonObject{{"id", task}, {"title", task}, {"list_id", inbox}}).toJson(), "application/json",
                             [&, ok, task](int s, const QByteArray &) {
                                 if (ok(s))
                                     tasksAcked.insert(task);
                             }});
            // The client sends its steps in order, so the POST that creates this note has been
            // answered before its title is changed.
            steps.push_back({"PATCH", QStringLiteral("/api/notes/") + note, QJsonDocument(QJsonObject{{"title", title}}).toJson(),
                             "application/json", [&, ok, note, title](int s, const QByteArray &) {
                                 if (ok(s))
                                     titlesAcked[note] = title;
                             }});
            // Even rounds list the tasks and odd ones the notes, so reads run among the writes of
            // the other clients.
            steps.push_back({"GET", k % 2 ? QStringLiteral("/api/notes") : QStringLiteral("/api/tasks"), {}, "application/json",
                             [&, ok](int s, const QByteArray &) { ok(s); }});
        }
        clients.push_back(std::make_unique<Client>(base, account.accessToken, std::move(steps), [&] {
            if (--running == 0)
                loop.quit();
        }));
    }
    QElapsedTimer clock;
    clock.start();
    runAll(clients, running, loop, 240000);
    std::printf("%d mixed requests from %d clients: %lld ms, %d failed\n", kClients * kRounds * 4, kClients,
                static_cast<long long>(clock.elapsed()), failed);
    // After a missed deadline the sets are still incomplete, so the test stops here rather than
    // compare them.
    ASSERT_EQ(running, 0);
    EXPECT_EQ(answered, kClients * kRounds * 4);
    EXPECT_EQ(failed, 0);

    // Every acknowledged task is stored, and nothing else.
    std::set<QString> stored;
    for (const QJsonValue &task : call(base, "GET", QStringLiteral("/api/tasks"), account.accessToken).json().array())
        stored.insert(task["id"].toString());
    EXPECT_EQ(stored, tasksAcked);
    EXPECT_EQ(tasksAcked.size(), size_t(kClients * kRounds));
    // Every acknowledged note holds its acknowledged title.
    EXPECT_EQ(notesAcked.size(), size_t(kClients * kRounds));
    // Notes are read one by one: the next test expects 100 rows from a list of notes, fewer than
    // the 200 notes stored here in the default run.
    for (const QString &note : notesAcked) {
        const Call read = call(base, "GET", QStringLiteral("/api/notes/") + note, account.accessToken);
        ASSERT_EQ(read.status, 200) << note.toStdString();
        // A note whose PATCH was not acknowledged has no entry, and operator[] then supplies an
        // empty title to compare with.
        EXPECT_EQ(read.json()["title"].toString(), titlesAcked[note]) << note.toStdString();
    }
}

TEST(ServiceLoad, HealthAnswersWhileLongRequestsRun)
{
    const int notes = fullLoad() ? 5000 : 1000, events = fullLoad() ? 8000 : 2000, lists = fullLoad() ? 10 : 3;
    StandInService service;
    const StandInAccount account = StandInAccount::signUp(service);
    const QUrl base = service.baseUrl();

    QJsonArray rows;
    // Each note links to two others, wrapping at the end: with 1,000 notes, s-999 links to s-0 and
    // s-6. The zero-padded index gives every row its own microsecond, so note 42 is stamped
    // .000042Z.
    for (int i = 0; i < notes; ++i)
        rows.append(QJsonObject{{"id", QStringLiteral("s-%1").arg(i)}, {"title", QStringLiteral("Note %1").arg(i)},
                                {"body_md", QStringLiteral("See ostrel://note/s-%1 and ostrel://note/s-%2").arg((i + 1) % notes).arg((i + 7) % notes)},
                                {"updated_at", QStringLiteral("2026-01-01T00:00:00.%1Z").arg(i, 6, 10, QLatin1Char('0'))}});
    service.seed(QStringLiteral("notes"), rows, account.userID);
    QByteArray ics = "BEGIN:VCALENDAR\r\n";
    for (int i = 0; i < events; ++i)
        ics += "BEGIN:VEVENT\r\nSUMMARY:Event " + QByteArray::number(i) + "\r\nEND:VEVENT\r\n";
    ics += "END:VCALENDAR\r\n";
    // The delimiter lines must match the boundary=b0 given in the content type of the upload
    // below.
    const QByteArray form = "--b0\r\ncontent-disposition: form-data; name=\"file\"; filename=\"cal.ics\"\r\ncontent-type: text/calendar\r\n\r\n"
                            + ics + "\r\n--b0--\r\n";
    const QString key = call(base, "POST", QStringLiteral("/api/uploads/calendar"), account.accessToken, form,
                             "multipart/form-data; boundary=b0").json()["key"].toString();
    ASSERT_FALSE(key.isEmpty());
    const QString link = call(base, "GET", QStringLiteral("/api/uploads/") + key, account.accessToken).json()["url"].toString();
    ASSERT_FALSE(link.isEmpty());
    // The link is itself a URL, so it is percent-encoded; a bare '&' in it would end the ics_url
    // field early.
    const QByteArray subscribe = "name=Big&ics_url=" + QUrl::toPercentEncoding(link);

    // Five listing clients and one subscribing client. The count must match the clients created
    // below, or the loop would end early or wait for the deadline.
    int running = 6, listed = 0, subscribed = 0;
    QEventLoop loop;
    std::vector<std::unique_ptr<Client>> clients;
    auto finished = [&] {
        if (--running == 0)
            loop.quit();
    };
    for (int c = 0; c < 5; ++c) {
        std::deque<Step> steps;
        // An answer counts only with status 200 and exactly 100 rows, although at least 1,000
        // notes are seeded.
        for (int i = 0; i < lists; ++i)
            steps.push_back({"GET", QStringLiteral("/api/notes"), {}, "application/json",
                             [&](int s, const QByteArray &body) { listed += s == 200 && QJsonDocument::fromJson(body).array().size() == 100; }});
        clients.push_back(std::make_unique<Client>(base, account.accessToken, std::move(steps), finished));
    }
    std::deque<Step> subscribing;
    // Both subscriptions belong to one client, so the second starts after the first is answered,
    // while the listing clients run beside them.
    for (int i = 0; i < 2; ++i)
        subscribing.push_back({"POST", QStringLiteral("/api/calendar/sources"), subscribe, "application/x-www-form-urlencoded",
                               [&](int s, const QByteArray &body) {
                                   subscribed += s == 201 && QJsonDocument::fromJson(body)["events"].toInt() == events;
                               }});
    clients.push_back(std::make_unique<Client>(base, account.accessToken, std::move(subscribing), finished));

    // /healthz on a connection of its own, every 20 ms while the load runs.
    std::vector<qint64> latencies;
    QNetworkAccessManager prober;
    QUrl health = base;
    health.setPath(QStringLiteral("/healthz"));
    // Sends one probe and schedules the next 20 ms after its answer, so probes never overlap and a
    // 300 ms stall gives one slow sample, not fifteen. The chain ends by itself once no client is
    // running.
    std::function<void()> probe = [&] {
        if (running == 0)
            return;
        // Each probe has its own clock, shared with the reply's callback because this call returns
        // before the answer comes.
        auto clock = std::make_shared<QElapsedTimer>();
        clock->start();
        QNetworkReply *reply = prober.get(QNetworkRequest(health));
        QObject::connect(reply, &QNetworkReply::finished, reply, [&, reply, clock] {
            // Answers other than 200 add no latency sample, but probing goes on after them.
            if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200)
                latencies.push_back(clock->elapsed());
            reply->deleteLater();
            // Tied to the prober, so a probe still pending when the test ends never runs.
            QTimer::singleShot(20, &prober, probe);
        });
    };
    QElapsedTimer clock;
    clock.start();
    // The timer fires only once the event loop runs, so the first probe goes out after the clients
    // have sent their first requests.
    QTimer::singleShot(0, &prober, probe);
    runAll(clients, running, loop, 600000);
    const qint64 took = clock.elapsed();
    ASSERT_EQ(running, 0);
    EXPECT_EQ(listed, 5 * lists);
    EXPECT_EQ(subscribed, 2);
    // Also guards the arithmetic below: size() - 1 would wrap around on an empty vector.
    ASSERT_GE(latencies.size(), 5u);
    std::sort(latencies.begin(), latencies.end());
    // The index is cut down to a whole number: 250 samples give 247, and 5 samples give 4, the
    // slowest one.
    const qint64 p99 = latencies[std::min(latencies.size() - 1, size_t(latencies.size() * 0.99))];
    std::printf("healthz under load (5 clients listing %d notes %d times, %d-event calendar subscribed twice, %lld ms): "
                "%zu answers, p50 %lld ms, p99 %lld ms, max %lld ms\n",
                notes, lists, events, static_cast<long long>(took), latencies.size(), static_cast<long long>(latencies[latencies.size() / 2]),
                static_cast<long long>(p99), static_cast<long long>(latencies.back()));
    // The default run prints the percentile without judging it.
    if (fullLoad()) {
        EXPECT_LT(p99, 100);
    }
}
