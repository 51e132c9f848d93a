#pragma once

#include "OstrelKit/Base/HttpTransfer.h"

#include <QCoro/QCoroTask>
#include <QtCore/QPointer>

namespace ostrel {

// Sends through a transfer object that may be gone by the time a queued send runs (then the
// request fails as cancelled). A free coroutine: its arguments live in its own frame, so it
// outlives any lambda or object that started it.
QCoro::Task<TransferReply> sendGuarded(QPointer<HttpTransfer> transfer, TransferRequest request);

} // namespace ostrel
