#pragma once

#include "OstrelKit/Auth/SecretStore.h"

namespace ostrel {

// The secret store over the freedesktop Secret Service (gnome-keyring, KWallet's bridge, ...),
// through libsecret, on the session bus of the process. Items go to the default collection with
// the attributes "service" and "account". When no Secret Service answers, every call fails with
// the bus's reason; nothing is ever written anywhere else.
class SecretServiceStore final : public SecretStore {
public:
    Outcome store(const QString &service, const QString &account, const QByteArray &data) override;
    Outcome read(const QString &service, const QString &account) override;
    Outcome remove(const QString &service, const QString &account) override;
    Outcome removeSome(const QString &service) override;
    void checkState(StateCallback done) override;
};

} // namespace ostrel
