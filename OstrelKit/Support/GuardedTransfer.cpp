/*
 * Awaits the transfer's reply, or throws CancelledError when the QPointer is already null as the
 * body starts.
 */
#include "OstrelKit/Support/GuardedTransfer.h"

#include "OstrelKit/Base/Cancellation.h"

namespace ostrel {

QCoro::Task<TransferReply> sendGuarded(QPointer<HttpTransfer> transfer, TransferRequest request)
{
    if (!transfer)
        throw CancelledError();
    co_return co_await transfer->send(std::move(request));
}

} // namespace ostrel
