#pragma once

#include <QtCore/QString>
#include <functional>
#include <optional>

namespace ostrel {

// The system's secret store as the Keychain layer sees it: generic-password items keyed by a
// service and an account text. The Linux implementation talks to the Secret Service
// (Platform/Keychain); tests use a fake. There is no clear-text fallback anywhere.
class SecretStore {
public:
    enum class Status { Ok, NotFound, Failed };
    struct Outcome {
        Status status = Status::Ok;
        QString message;                 // what went wrong, for Failed
        std::optional<QByteArray> data;  // read only
    };

    // Whether the store can be used without asking the person anything: its default keyring
    // exists and is unlocked. Nothing else may be asked of a store that is not ready: a locked or
    // missing keyring would put a prompt up and hold the caller until it goes. The one exception
    // is removeSome without a default keyring, which asks for no keyring to be unlocked or made.
    enum class State { unknown, ready, locked, missing, unavailable };
    using StateCallback = std::function<void(State state, const QString &message)>;

    virtual ~SecretStore() = default;
    // Answers later (or at once) on the calling thread's event loop. A store without such a
    // question is always ready.
    virtual void checkState(StateCallback done) { done(State::ready, {}); }
    // Creates the item or replaces its data.
    virtual Outcome store(const QString &service, const QString &account, const QByteArray &data) = 0;
    virtual Outcome read(const QString &service, const QString &account) = 0;
    // NotFound when there was no such item.
    virtual Outcome remove(const QString &service, const QString &account) = 0;
    // Removes items of the service (at least one) from unlocked keyrings, without a prompt;
    // NotFound when there are none left.
    virtual Outcome removeSome(const QString &service) = 0;
};

} // namespace ostrel
