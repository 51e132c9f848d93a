#include "Platform/WebSchemes/EditorSchemeHandlers.h"

#include <QtCore/QBuffer>
#include <QtCore/QPointer>
#include <QtWebEngineCore/QWebEngineUrlRequestJob>

namespace ostrel {

void replyToJob(QWebEngineUrlRequestJob *job, const SchemeAnswer &answer)
{
    // The job owns the buffer: the engine reads it after this returns.
    auto *buffer = new QBuffer(job);
    buffer->setData(answer.data);
    buffer->open(QIODevice::ReadOnly);
    job->reply(answer.mime.toLatin1(), buffer);
}

void LocalImageSchemeHandler::requestStarted(QWebEngineUrlRequestJob *job)
{
    if (const std::optional<SchemeAnswer> answer = LocalSchemeAnswers::image(job->requestUrl()))
        replyToJob(job, *answer);
    else
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
}

void LocalMediaSchemeHandler::requestStarted(QWebEngineUrlRequestJob *job)
{
    if (const std::optional<SchemeAnswer> answer = LocalSchemeAnswers::media(job->requestUrl()))
        replyToJob(job, *answer);
    else
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
}

RemoteImageSchemeHandler::RemoteImageSchemeHandler(QObject *parent, RemoteSchemeRequests::Fetch fetch)
    : QWebEngineUrlSchemeHandler(parent), m_requests(std::move(fetch))
{
}

void RemoteImageSchemeHandler::requestStarted(QWebEngineUrlRequestJob *job)
{
    const std::uint64_t id = m_nextID++;
    QPointer<QWebEngineUrlRequestJob> guarded(job);
    // The engine deletes a job the page no longer wants: that is the stop.
    QObject::connect(job, &QObject::destroyed, this, [this, id] { m_requests.stop(id); });
    m_requests.start(id, job->requestUrl(),
                     RemoteSchemeRequests::Task{
                         [guarded](const SchemeAnswer &answer) {
                             if (guarded)
                                 replyToJob(guarded, answer);
                         },
                         [guarded] {
                             if (guarded)
                                 guarded->fail(QWebEngineUrlRequestJob::RequestFailed);
                         }});
}

} // namespace ostrel

#include "moc_EditorSchemeHandlers.cpp"
