#include "FaultPlan.h"

#include "Router.h"

#include "OstrelKit/Base/Json.h"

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
    if (!bodyNestingAllowed(body))
        return std::nullopt;
    try {
        const auto j = nlohmann::json::parse(body.constBegin(), body.constEnd());
        FaultRule rule;
        rule.method = QByteArray::fromStdString(j.value("method", std::string())).toUpper();
        rule.path = QString::fromStdString(j.at("path").get<std::string>());
        rule.remaining = j.value("count", 1);
        rule.status = j.value("status", 0);
        rule.delayMs = j.value("delay_ms", 0);
        rule.drop = j.value("drop", false);
        rule.dropAfter = j.value("drop_after", false);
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

void FaultPlan::setChaos(std::optional<ChaosRule> rule)
{
    m_chaos = std::move(rule);
    m_random.seed(m_chaos ? m_chaos->seed : 0);
    m_keys421.clear();
}

std::optional<FaultRule> FaultPlan::chaos(const QByteArray &method, const QString &path, const QByteArray &idempotencyKey)
{
    if (!m_chaos || method == "GET" || method == "HEAD" || !path.startsWith(m_chaos->pathPrefix))
        return std::nullopt;
    std::uniform_real_distribution<double> chance(0.0, 1.0);
    if (chance(m_random) >= m_chaos->rate)
        return std::nullopt;
    FaultRule rule;
    switch (std::uniform_int_distribution<int>(0, 5)(m_random)) {
    case 0:
        rule.status = 503;
        rule.body = R"({"detail":"chaos"})";
        break;
    case 1:
        rule.status = 426;
        rule.body = R"({"detail":"chaos"})";
        break;
    case 2:
        // The client sends a 421 answer once more at once; a second 421 would be final.
        if (idempotencyKey.isEmpty() || m_keys421.count(idempotencyKey))
            return std::nullopt;
        if (m_keys421.size() > 100000)
            m_keys421.clear();
        m_keys421.insert(idempotencyKey);
        rule.status = 421;
        break;
    case 3:
        rule.drop = true;
        break;
    case 4:
        rule.dropAfter = true;
        break;
    default:
        rule.delayMs = std::uniform_int_distribution<int>(50, 400)(m_random);
        break;
    }
    if (!rule.body.isEmpty())
        rule.headers.append(qMakePair(QByteArray("content-type"), QByteArray("application/json")));
    return rule;
}

std::optional<ChaosRule> FaultPlan::chaosFromJson(const QByteArray &body)
{
    if (!bodyNestingAllowed(body))
        return std::nullopt;
    try {
        const auto j = nlohmann::json::parse(body.constBegin(), body.constEnd());
        ChaosRule rule;
        rule.seed = j.at("seed").get<quint32>();
        rule.rate = j.at("rate").get<double>();
        rule.pathPrefix = QString::fromStdString(j.value("path_prefix", std::string("/api/")));
        if (rule.rate < 0 || rule.rate > 1)
            return std::nullopt;
        return rule;
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

} // namespace ostrel::service
