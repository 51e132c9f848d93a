// The keychain module: the Secret Service through libsecret (see
// Platform/Keychain/SecretServiceModule.h).

// libsecret (GLib) first: Qt's keyword macros clash with GLib's struct members.
#include <libsecret/secret.h>

#include "Platform/Keychain/SecretServiceModule.h"

#include <QtCore/QString>

namespace ostrel {
namespace {

const SecretSchema *schema()
{
    static const SecretSchema s = {
        "com.corvinta.ostrel.GenericPassword",
        SECRET_SCHEMA_NONE,
        {
            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    };
    return &s;
}

SecretStore::Outcome failed(GError *error)
{
    SecretStore::Outcome outcome{SecretStore::Status::Failed, QString::fromUtf8(error ? error->message : "unknown error"),
                                 std::nullopt};
    if (error)
        g_error_free(error);
    return outcome;
}

SecretStore::Outcome secretServiceStore(const QString &service, const QString &account, const QByteArray &data)
{
    const QByteArray s = service.toUtf8();
    const QByteArray a = account.toUtf8();
    const QByteArray label = (service + QStringLiteral(" (") + account + QStringLiteral(")")).toUtf8();
    SecretValue *value = secret_value_new(data.constData(), data.size(), "application/octet-stream");
    GError *error = nullptr;
    const gboolean ok = secret_password_store_binary_sync(schema(), SECRET_COLLECTION_DEFAULT, label.constData(), value,
                                                          nullptr, &error, "service", s.constData(), "account",
                                                          a.constData(), nullptr);
    secret_value_unref(value);
    if (!ok)
        return failed(error);
    return {};
}

SecretStore::Outcome secretServiceRead(const QString &service, const QString &account)
{
    const QByteArray s = service.toUtf8();
    const QByteArray a = account.toUtf8();
    GError *error = nullptr;
    SecretValue *value = secret_password_lookup_binary_sync(schema(), nullptr, &error, "service", s.constData(),
                                                            "account", a.constData(), nullptr);
    if (error)
        return failed(error);
    if (!value)
        return {SecretStore::Status::NotFound, {}, std::nullopt};
    gsize length = 0;
    const gchar *bytes = secret_value_get(value, &length);
    SecretStore::Outcome outcome{SecretStore::Status::Ok, {}, QByteArray(bytes, static_cast<qsizetype>(length))};
    secret_value_unref(value);
    return outcome;
}

SecretStore::Outcome secretServiceRemove(const QString &service, const QString &account)
{
    const QByteArray s = service.toUtf8();
    const QByteArray a = account.toUtf8();
    GError *error = nullptr;
    const gboolean removed = secret_password_clear_sync(schema(), nullptr, &error, "service", s.constData(), "account",
                                                        a.constData(), nullptr);
    if (error)
        return failed(error);
    return {removed ? SecretStore::Status::Ok : SecretStore::Status::NotFound, {}, std::nullopt};
}

SecretStore::Outcome secretServiceRemoveSome(const QString &service)
{
    const QByteArray s = service.toUtf8();
    GError *error = nullptr;
    const gboolean removed = secret_password_clear_sync(schema(), nullptr, &error, "service", s.constData(), nullptr);
    if (error)
        return failed(error);
    return {removed ? SecretStore::Status::Ok : SecretStore::Status::NotFound, {}, std::nullopt};
}

const SecretServiceModule::Functions secretServiceModuleFunctions{secretServiceStore, secretServiceRead, secretServiceRemove,
                                                               secretServiceRemoveSome};

} // namespace
} // namespace ostrel

extern "C" __attribute__((visibility("default"))) const ostrel::SecretServiceModule::Functions *ostrelSecretServiceFunctions()
{
    return &ostrel::secretServiceModuleFunctions;
}
