#include "OstrelKit/Calendar/CalendarFollowUpContext.h"

#include "OstrelKit/Base/Json.h"

#include <map>

namespace ostrel::calendar {

bool CalendarFollowUpContext::isSeriesID(const QString &text)
{
    const QUuid uuid = QUuid::fromString(text);
    return !uuid.isNull() && text.size() == 36;
}

QByteArray CalendarFollowUpContext::encodeSnapshot(const std::optional<CalendarFollowUpContext> &context)
{
    nlohmann::ordered_json snapshot = nlohmann::ordered_json::object();
    if (context) {
        nlohmann::ordered_json object;
        object["requestID"] = context->requestID.toString(QUuid::WithoutBraces).toUpper().toStdString();
        object["seriesID"] = context->seriesID.toStdString();
        object["title"] = context->title.toStdString();
        object["scope"] = context->scope.toStdString();
        if (context->taskID)
            object["taskID"] = context->taskID->toStdString();
        snapshot["context"] = std::move(object);
    }
    return QByteArray::fromStdString(snapshot.dump());
}

std::optional<CalendarFollowUpContext> CalendarFollowUpContext::decodeSnapshot(const QByteArray &bytes)
{
    const nlohmann::json snapshot = nlohmann::json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
    if (!snapshot.is_object() || !snapshot.contains("context") || !snapshot["context"].is_object())
        return std::nullopt;
    const nlohmann::json &object = snapshot["context"];
    auto text = [&](const char *key) -> std::optional<QString> {
        if (!object.contains(key) || !object[key].is_string())
            return std::nullopt;
        return QString::fromStdString(object[key].get<std::string>());
    };
    const auto requestID = text("requestID");
    const auto seriesID = text("seriesID");
    const auto title = text("title");
    const auto scope = text("scope");
    if (!requestID || !seriesID || !title || !scope)
        return std::nullopt;
    const QUuid request = QUuid::fromString(*requestID);
    if (request.isNull())
        return std::nullopt;
    if (object.contains("taskID") && !object["taskID"].is_string())
        return std::nullopt;
    CalendarFollowUpContext context;
    context.requestID = request;
    context.seriesID = *seriesID;
    context.title = *title;
    context.scope = *scope;
    context.taskID = text("taskID");
    return context;
}

std::optional<CalendarFollowUpContext> CalendarFollowUpContext::load(const std::optional<QString> &scope, ReadCache &cache)
{
    if (!scope || scope->isEmpty())
        return std::nullopt;
    const std::optional<QByteArray> bytes = cache.data(ReadCache::Kind::calendarBrowser, cacheID(*scope));
    if (!bytes)
        return std::nullopt;
    std::optional<CalendarFollowUpContext> context = decodeSnapshot(*bytes);
    if (!context || context->scope != *scope || !isSeriesID(context->seriesID))
        return std::nullopt;
    return context;
}

void CalendarFollowUpContext::save(const std::optional<CalendarFollowUpContext> &context, const std::optional<QString> &scope,
                                   ReadCache &cache)
{
    if (!scope || scope->isEmpty())
        return;
    if (context && context->scope != *scope)
        return;
    cache.write(encodeSnapshot(context), ReadCache::Kind::calendarBrowser, cacheID(*scope));
}

std::vector<TaskOut> mergeFollowUpTasks(const std::vector<TaskOut> &base, const std::vector<TaskOut> &first,
                                        const std::vector<TaskOut> &second)
{
    std::vector<TaskOut> result = base;
    std::map<QString, std::size_t> positions;
    for (std::size_t i = 0; i < result.size(); ++i)
        positions.emplace(result[i].id, i);   // a repeated id keeps its first position
    for (const std::vector<TaskOut> *incoming : {&first, &second}) {
        for (const TaskOut &task : *incoming) {
            const auto found = positions.find(task.id);
            if (found == positions.end()) {
                positions.emplace(task.id, result.size());
                result.push_back(task);
            } else if (task.updatedAt > result[found->second].updatedAt) {
                result[found->second] = task;
            }
        }
    }
    return result;
}

} // namespace ostrel::calendar
