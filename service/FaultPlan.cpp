#include "FaultPlan.h"

#include <nlohmann/json.hpp>

namespace ostrel::service {

std::optional<FaultRule> FaultPlan::take(const QByteArray &method, const QString &path)
{
    for (auto it = m_rules.begin(); it != m_rules.end(); ++it) {
        if (!it->method.isEmpty() && it->method != method)
            continue;
        const bool prefix = it->path.endsWith(QLatin1Char('*'));
        const bool matches = prefix ? path.startsWith(it->path.chopped(1)) : path == it->path;
        if (!matches)
            continue;
        FaultRule rule = *it;
        if (--it->remaining <= 0)
            m_rules.erase(it);
        return rule;
    }
    return std::nullopt;
}

std::optional<FaultRule> FaultPlan::fromJson(const QByteArray &body)
{
    try {
        const auto j = nlohmann::json::parse(body.constBegin(), body.constEnd());
        FaultRule rule;
        rule.method = QByteArray::fromStdString(j.value("method", std::string())).toUpper();
        rule.path = QString::fromStdString(j.at("path").get<std::string>());
        rule.remaining = j.value("count", 1);
        rule.status = j.value("status", 0);
        rule.delayMs = j.value("delay_ms", 0);
        rule.drop = j.value("drop", false);
        if (j.contains("body")) {
            const auto &b = j.at("body");
            rule.body = QByteArray::fromStdString(b.is_string() ? b.get<std::string>() : b.dump());
            rule.headers.append(qMakePair(QByteArray("content-type"),
                                          QByteArray(b.is_string() ? "text/plain; charset=utf-8" : "application/json")));
        }
        if (j.contains("headers")) {
            for (const auto &[name, value] : j.at("headers").items())
                rule.headers.append(qMakePair(QByteArray::fromStdString(name).toLower(),
                                              QByteArray::fromStdString(value.get<std::string>())));
        }
        if (rule.path.isEmpty() || rule.remaining < 1 || rule.delayMs < 0)
            return std::nullopt;
        return rule;
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

} // namespace ostrel::service
