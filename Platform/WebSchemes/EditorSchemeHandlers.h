#pragma once

#include "OstrelKit/Media/EditorSchemeAnswers.h"

#include <QtWebEngineCore/QWebEngineUrlSchemeHandler>

#include <cstdint>

class QWebEngineUrlRequestJob;

namespace ostrel {

// "ostrel-image://<image id>": the stored image, or "not found".
class LocalImageSchemeHandler : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob *job) override;
};

// "ostrel-media://<stored name>": the stored PDF or audio file, or "not found".
class LocalMediaSchemeHandler : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob *job) override;
};

// "ostrel-remote://<upload key>": from the cache or fetched through the service; a request the
// page drops (the job goes away) is stopped and never answered.
class RemoteImageSchemeHandler : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
public:
    explicit RemoteImageSchemeHandler(QObject *parent = nullptr, RemoteSchemeRequests::Fetch fetch = {});
    void requestStarted(QWebEngineUrlRequestJob *job) override;
    const RemoteSchemeRequests &requests() const { return m_requests; }

private:
    RemoteSchemeRequests m_requests;
    std::uint64_t m_nextID = 1;
};

// Hands an answer to a job: the bytes with their MIME type.
void replyToJob(QWebEngineUrlRequestJob *job, const SchemeAnswer &answer);

} // namespace ostrel
