#pragma once

// One fuzz input for the stand-in's request handling: the first line is "METHOD TARGET"
// ("PATCH /api/notes/n1"), the rest is the body. It is routed like a request of a signed-in
// account that owns a note "n1", a task "t1", a category "c1", a vocabulary term "v1", a meeting
// "m1", a work session "w1" and the Inbox (list 1). No input may get a 5xx answer: every body is
// refused with a 4xx or served. Shared by the libFuzzer target and the test that replays the corpus.

#include "ServiceApp.h"
#include "routes/AuthSupport.h"
#include "routes/MeetingTables.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUrl>
#include "OstrelKit/Base/Json.h"

#include <memory>
#include <stdexcept>
#include <string_view>

namespace ostrel::fuzz {

class ServiceFuzzBed {
public:
    ServiceFuzzBed()
    {
        m_app = std::make_unique<service::ServiceApp>(service::ServiceOptions{m_folder.path()});
        m_app->setBaseUrl(QStringLiteral("http://127.0.0.1:1"));
        service::Store &store = m_app->store();
        const QString invite = service::auth::createInvite(store);
        expect(call("POST", "/api/auth/signup",
                    nlohmann::json{{"email", "fuzz@example.com"}, {"password", "fuzz password 1"}, {"invite_code", invite.toStdString()}}.dump()),
               200);
        QSqlQuery link = store.exec(QStringLiteral("SELECT link FROM mail WHERE kind = 'verify'"));
        link.next();
        const QUrl verify(link.value(0).toString());
        expect(call("GET", (verify.path() + QLatin1Char('?') + verify.query()).toStdString(), {}), 200);
        const auto login = call("POST", "/api/auth/login", R"({"email":"fuzz@example.com","password":"fuzz password 1"})");
        expect(login, 200);
        const auto pair = nlohmann::json::parse(login.body.toStdString());
        m_token = QByteArray::fromStdString(pair["access_token"].get<std::string>());
        const QString owner = QStringLiteral("user:") + QString::fromStdString(pair["user_id"].get<std::string>());
        for (const auto &[target, body] : std::initializer_list<std::pair<const char *, const char *>>{
                 {"/api/notes", R"({"id":"n1"})"},
                 {"/api/tasks", R"({"id":"t1","title":"T","list_id":1})"},
                 {"/api/note-categories", R"({"id":"c1","name":"C"})"},
                 {"/api/vocabulary", R"({"id":"v1","term":"Ostrel"})"},
                 {"/api/work-sessions", R"({"id":"w1","task_id":"t1","starts_at":"2026-01-01T09:00:00Z","ends_at":"2026-01-01T10:00:00Z"})"}})
            expect(call("POST", target, body, true), 201);
        service::meetingTable().put(store, owner, QStringLiteral("m1"), nlohmann::ordered_json{{"id", "m1"}, {"title", "M"}});
    }

    // The answer's status to one fuzz input (0 for an input without a request line).
    int handle(std::string_view input)
    {
        const size_t lineEnd = input.find('\n');
        const std::string_view line = input.substr(0, lineEnd);
        const size_t space = line.find(' ');
        if (space == std::string_view::npos || space == 0)
            return 0;
        const std::string body = lineEnd == std::string_view::npos ? std::string() : std::string(input.substr(lineEnd + 1));
        return call(std::string(line.substr(0, space)), std::string(line.substr(space + 1)), body, true).status;
    }

private:
    service::HttpResponse call(const std::string &method, const std::string &target, const std::string &body, bool signedIn = false)
    {
        service::HttpRequest request;
        request.method = QByteArray::fromStdString(method).toUpper();
        request.target = QByteArray::fromStdString(target);
        const qsizetype q = request.target.indexOf('?');
        request.rawPath = q < 0 ? request.target : request.target.left(q);
        request.path = QString::fromUtf8(request.rawPath);
        if (q >= 0)
            request.query = QUrlQuery(QString::fromUtf8(request.target.mid(q + 1)));
        request.headers.append(qMakePair(QByteArray("content-type"), QByteArray("application/json")));
        if (signedIn)
            request.headers.append(qMakePair(QByteArray("authorization"), "Bearer " + m_token));
        request.body = QByteArray::fromStdString(body);
        return m_app->handleNow(request);
    }

    static void expect(const service::HttpResponse &response, int status)
    {
        if (response.status != status)
            throw std::runtime_error("fuzz bed set-up failed: " + std::to_string(response.status) + " " + response.body.toStdString());
    }

    QTemporaryDir m_folder;
    std::unique_ptr<service::ServiceApp> m_app;
    QByteArray m_token;
};

} // namespace ostrel::fuzz
