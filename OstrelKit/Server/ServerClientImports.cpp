#include "OstrelKit/Server/ServerClient.h"

#include "OstrelKit/Routes/APIRoutes.h"
#include "OstrelKit/Server/ImportMutation.h"
#include "OstrelKit/Server/ImportReplies.h"
#include "OstrelKit/Server/ResponseDecoding.h"

#include <algorithm>
#include <chrono>

using namespace std::chrono_literals;

namespace ostrel {

namespace {

// The service may take long to read a source on the user's behalf.
constexpr auto kImportSourceTimeout = 180s;

// The one request step of the import-source family: the longer timeout, and a content type only
// when there is a body.
template <typename Answer>
QCoro::Task<Answer> importSourceRequest(ServerClient self, QString path, QByteArray method, std::optional<QByteArray> body)
{
    ServerRequest request = co_await self.authedRequest(std::move(path));
    request.setMethod(method);
    if (body) {
        request.setBody(*body);
        request.setHeader("Content-Type", "application/json");
    }
    request.setTimeout(kImportSourceTimeout);
    const TransferReply reply = co_await self.perform(std::move(request));
    ServerClient::check(reply);
    co_return decodeResponse<Answer>(reply.body, reply);
}

template <typename Answer>
QCoro::Task<Answer> importRead(ServerClient self, QString path)
{
    ServerRequest request = co_await self.authedRequest(std::move(path));
    const TransferReply reply = co_await self.perform(std::move(request));
    ServerClient::check(reply);
    co_return decodeResponse<Answer>(reply.body, reply);
}

} // namespace

QCoro::Task<ImportHistory> ServerClient::importHistory() const
{
    return importRead<ImportHistory>(*this, APIRoutes::imports);
}

QCoro::Task<ImportReceipt> ServerClient::importReport(QString id) const
{
    const ServerClient self = *this;
    co_return co_await importRead<ImportReceipt>(self, APIRoutes::importRun(pathSegment(id)));
}

QCoro::Task<ImportProvenance> ServerClient::importProvenance() const
{
    return importRead<ImportProvenance>(*this, APIRoutes::importsProvenance);
}

QCoro::Task<ImportReceipt> ServerClient::sendImport(const server::ImportMutation &mutationRef) const
{
    const ServerClient self = *this;
    const server::ImportMutation mutation = mutationRef;   // the caller's copy may go before we finish
    ServerRequest request = co_await self.authedRequest(APIRoutes::importRun(pathSegment(mutation.batchID)));
    request.setMethod("PUT");
    request.setHeader("Content-Type", "application/json");
    request.setBody(mutation.fields);
    const TransferReply reply = co_await self.perform(std::move(request));
    check(reply);
    co_return decodeResponse<ImportReceipt>(reply.body, reply);
}

QCoro::Task<std::map<QString, bool>> ServerClient::importSourcesAvailable() const
{
    return importSourceRequest<std::map<QString, bool>>(*this, APIRoutes::importSources, "GET", std::nullopt);
}

QCoro::Task<ImportSourceStart> ServerClient::connectImportSource(QString id) const
{
    const ServerClient self = *this;
    co_return co_await importSourceRequest<ImportSourceStart>(self, APIRoutes::importSourceConnect(pathSegment(id)), "POST",
                                                              std::nullopt);
}

QCoro::Task<std::vector<ImportSourceContainer>> ServerClient::importSourceContainers(QString id) const
{
    const ServerClient self = *this;
    auto answer = co_await importSourceRequest<ImportSourceContainers>(
        self, APIRoutes::importSourceContainers(pathSegment(id)), "POST", std::nullopt);
    co_return std::move(answer.containers);
}

QCoro::Task<ImportSourceContent> ServerClient::previewImportSource(QString id, QSet<QString> selected) const
{
    const ServerClient self = *this;
    QStringList sorted(selected.begin(), selected.end());
    // Ordinary text order by code points, whatever order the set holds them in.
    std::sort(sorted.begin(), sorted.end(), [](const QString &a, const QString &b) {
        return a.normalized(QString::NormalizationForm_C).toUcs4() < b.normalized(QString::NormalizationForm_C).toUcs4();
    });
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const QString &container : sorted)
        list.push_back(container.toStdString());
    nlohmann::ordered_json object;
    object["selected"] = std::move(list);
    const QByteArray body = QByteArray::fromStdString(object.dump());
    co_return co_await importSourceRequest<ImportSourceContent>(self, APIRoutes::importSourcePreview(pathSegment(id)), "POST",
                                                                body);
}

QCoro::Task<> ServerClient::disconnectImportSource(QString id) const
{
    const ServerClient self = *this;
    co_await importSourceRequest<std::map<QString, bool>>(self, APIRoutes::importSource(pathSegment(id)), "DELETE",
                                                          std::nullopt);
}

} // namespace ostrel
