#pragma once

// Plain calls to the stand-in for its own tests: a signed-in JSON call, a raw socket exchange,
// and the service's resident memory and CPU time.

#include "tests/support/StandInService.h"

#include <QtCore/QByteArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QString>
#include <QtNetwork/QTcpSocket>

namespace ostrel::test {

struct Call {
    int status = 0;
    QByteArray body;
    QJsonDocument json() const { return QJsonDocument::fromJson(body); }
};

// One request with "Authorization: Bearer <token>" (none when the token is empty).
Call call(const QUrl &service, const QByteArray &method, const QString &target, const QString &token,
          const QByteArray &body = {}, const QByteArray &contentType = "application/json");

// Writes `bytes` on a fresh connection and reads until the service closes it or `waitMs` pass.
QByteArray rawExchange(const QUrl &service, const QByteArray &bytes, int waitMs = 5000);

// The status of the first answer in raw response bytes (0 when there is none).
int statusOf(const QByteArray &raw);

// The service process's resident set now, and at its peak, in KiB (from /proc).
qint64 residentKiB(qint64 pid, const char *field = "VmRSS:");

// The CPU time (user + system) the service process has used so far, in milliseconds (from /proc).
qint64 cpuMs(qint64 pid);

} // namespace ostrel::test
