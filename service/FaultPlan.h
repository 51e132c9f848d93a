#pragma once

#include "http/HttpTypes.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <optional>
#include <random>
#include <set>
#include <vector>

namespace ostrel::service {

// What a test asked the next matching requests to suffer.
struct FaultRule {
    QByteArray method;         // empty: any method
    QString path;              // exact, or a prefix when it ends with "*"
    int remaining = 1;
    int status = 0;            // 0: answer normally (after any delay)
    QByteArray body;
    HeaderList headers;
    int delayMs = 0;
    bool drop = false;
    bool dropAfter = false;    // serve the request (store what it writes), then drop the answer
};

// Seeded random faults on the writes under a path prefix, for crash and chaos runs.
struct ChaosRule {
    quint32 seed = 0;
    double rate = 0;           // share of matching writes that suffer a fault
    QString pathPrefix;
};

class FaultPlan {
public:
    void add(FaultRule rule) { m_rules.push_back(std::move(rule)); }
    void clear() { m_rules.clear(); }
    // The first rule that matches, with its count taken down by one.
    std::optional<FaultRule> take(const QByteArray &method, const QString &path);

    // Reads a rule from the control route's JSON body; nullopt when malformed.
    static std::optional<FaultRule> fromJson(const QByteArray &body);

    // A random fault for a write: 503, 426, 421 (never twice running for one Idempotency-Key,
    // which the client resends once), a drop before or after the write is stored, or a delay.
    void setChaos(std::optional<ChaosRule> rule);
    std::optional<FaultRule> chaos(const QByteArray &method, const QString &path, const QByteArray &idempotencyKey);
    static std::optional<ChaosRule> chaosFromJson(const QByteArray &body);

private:
    std::vector<FaultRule> m_rules;
    std::optional<ChaosRule> m_chaos;
    std::mt19937 m_random;
    std::set<QByteArray> m_keys421;   // keys already answered 421 once
};

} // namespace ostrel::service
