/*
 * Answers the server client's identity questions by asking the program's identity code on each
 * call, with no state of its own.
 */
#include "OstrelKit/Server/Bridges/SupportIdentityBridge.h"

#include "OstrelKit/Support/AppIdentity.h"
#include "OstrelKit/Support/ClientIdentity.h"

namespace ostrel {

QString SupportIdentityBridge::serverURL() const
{
    QString url = ostrel::AppIdentity::serverURLString();
    // A loop, since "host//" must become "host".
    while (url.endsWith(u'/'))
        url.chop(1);
    return url;
}

server::ClientIdentity SupportIdentityBridge::clientIdentity() const
{
    const ClientIdentity id = ClientIdentity::current();
    return {id.platform, id.channel, id.build};
}

QString SupportIdentityBridge::deviceName() const { return ostrel::AppIdentity::deviceName(); }

} // namespace ostrel
