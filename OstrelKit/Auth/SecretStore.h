#pragma once

#include <QtCore/QString>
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

    virtual ~SecretStore() = default;
    // Creates the item or replaces its data.
    virtual Outcome store(const QString &service, const QString &account, const QByteArray &data) = 0;
    virtual Outcome read(const QString &service, const QString &account) = 0;
    // NotFound when there was no such item.
    virtual Outcome remove(const QString &service, const QString &account) = 0;
    // Removes items of the service (at least one); NotFound when there are none left.
    virtual Outcome removeSome(const QString &service) = 0;
};

} // namespace ostrel
