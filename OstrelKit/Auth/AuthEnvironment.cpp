#include "OstrelKit/Auth/AuthEnvironment.h"

#include "OstrelKit/Support/AppIdentity.h"
#include "OstrelKit/Support/ClientIdentity.h"

namespace ostrel {

AuthEnvironment AuthEnvironment::standard()
{
    const ClientIdentity identity = ClientIdentity::current();
    AuthEnvironment env;
    env.serverURL = [] { return AppIdentity::serverURLString(); };
    env.webURL = [] { return AppIdentity::webURLString(); };
    env.platform = identity.platform;
    env.channel = identity.channel;
    env.build = identity.build;
    env.deviceName = [] { return AppIdentity::deviceName(); };
    return env;
}

} // namespace ostrel
