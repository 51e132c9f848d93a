#pragma once

#include "http/HttpTypes.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <optional>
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
};

class FaultPlan {
public:
    void add(FaultRule rule) { m_rules.push_back(std::move(rule)); }
    void clear() { m_rules.clear(); }
    // The first rule that matches, with its count taken down by one.
    std::optional<FaultRule> take(const QByteArray &method, const QString &path);

    // Reads a rule from the control route's JSON body; nullopt when malformed.
    static std::optional<FaultRule> fromJson(const QByteArray &body);

private:
    std::vector<FaultRule> m_rules;
};

} // namespace ostrel::service
