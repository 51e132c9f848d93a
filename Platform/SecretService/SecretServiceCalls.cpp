// The keychain module: the Secret Service through libsecret (see
// Platform/Keychain/SecretServiceModule.h).

// libsecret (GLib) first: Qt's keyword macros clash with GLib's struct members.
#include <libsecret/secret.h>

#include "Platform/Keychain/SecretServiceModule.h"

#include <QtCore/QString>

namespace ostrel {
namespace {

// The entry with the null name ends the attribute list. Without the flag that turns name matching
// off, lookups match the schema's name too, so items stored under one name are not found after it
// is changed.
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

// Takes ownership of the error and frees it, after the message has been copied into a QString.
// Null is accepted and gives a generic message.
SecretStore::Outcome failed(GError *error)
{
    SecretStore::Outcome outcome{SecretStore::Status::Failed, QString::fromUtf8(error ? error->message : "unknown error"),
                                 std::nullopt};
    if (error)
        g_error_free(error);
    return outcome;
}

// Storing again under the same service and account updates the existing item instead of adding a
// second one.
SecretStore::Outcome secretServiceStore(const QString &service, const QString &account, const QByteArray &data)
{
    // Named locals, because the variadic call below takes raw pointers into these arrays, which
    // must outlive it.
    const QByteArray s = service.toUtf8();
    const QByteArray a = account.toUtf8();
    // The label is what keyring programs show: service "mail" and account "ann" give "mail (ann)".
    // Lookups go by the attributes, not by this text.
    const QByteArray label = (service + QStringLiteral(" (") + account + QStringLiteral(")")).toUtf8();
    // The length is passed explicitly, so data with zero bytes inside is stored whole.
    SecretValue *value = secret_value_new(data.constData(), data.size(), "application/octet-stream");
    GError *error = nullptr;
    const gboolean ok = secret_password_store_binary_sync(schema(), SECRET_COLLECTION_DEFAULT, label.constData(), value,
                                                          nullptr, &error, "service", s.constData(), "account",
                                                          a.constData(), nullptr);
    // Released before the result is looked at, so both outcomes free it.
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
    // A null value alone is ambiguous: it comes with an error when the lookup failed and without
    // one when no item matches. The error is therefore tested first.
    if (error)
        return failed(error);
    if (!value)
        return {SecretStore::Status::NotFound, {}, std::nullopt};
    gsize length = 0;
    const gchar *bytes = secret_value_get(value, &length);
    // The bytes belong to the SecretValue, so they are copied into the QByteArray before the unref
    // below.
    SecretStore::Outcome outcome{SecretStore::Status::Ok, {}, QByteArray(bytes, static_cast<qsizetype>(length))};
    secret_value_unref(value);
    return outcome;
}

SecretStore::Outcome secretServiceRemove(const QString &service, const QString &account)
{
    const QByteArray s = service.toUtf8();
    const QByteArray a = account.toUtf8();
    GError *error = nullptr;
    // False without an error means that nothing matched, which becomes NotFound.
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
    // With the account left out of the attributes, items of the service match whatever their
    // account is.
    const gboolean removed = secret_password_clear_sync(schema(), nullptr, &error, "service", s.constData(), nullptr);
    if (error)
        return failed(error);
    return {removed ? SecretStore::Status::Ok : SecretStore::Status::NotFound, {}, std::nullopt};
}

// The state check: the service's proxy, then the default collection's alias and its lock,
// through the asynchronous calls, so the event loop runs meanwhile; nothing here unlocks or
// creates a keyring, so nothing puts up a prompt.
struct StateCheck {
    // Lives on the heap from secretServiceCheckState() until finishCheck(), carried through the
    // callbacks as their user data.
    SecretStore::StateCallback done;
};

// The single end of a check: each path through the callbacks must reach it exactly once, since it
// frees both the error and the check.
void finishCheck(StateCheck *check, SecretStore::State state, GError *error)
{
    const QString message = error ? QString::fromUtf8(error->message) : QString();
    if (error)
        g_error_free(error);
    // Moved out and the check deleted before the call, so the callback may start another check and
    // nothing is left to free after it.
    SecretStore::StateCallback done = std::move(check->done);
    delete check;
    done(state, message);
}

void collectionFound(GObject *, GAsyncResult *result, gpointer data)
{
    GError *error = nullptr;
    SecretCollection *collection = secret_collection_for_alias_finish(result, &error);
    if (!collection) {
        // No collection and no error means that the default alias points to nothing: the service
        // works, but there is no default keyring.
        finishCheck(static_cast<StateCheck *>(data), error ? SecretStore::State::unavailable : SecretStore::State::missing, error);
        return;
    }
    const bool locked = secret_collection_get_locked(collection);
    g_object_unref(collection);
    finishCheck(static_cast<StateCheck *>(data), locked ? SecretStore::State::locked : SecretStore::State::ready, nullptr);
}

void serviceFound(GObject *, GAsyncResult *result, gpointer data)
{
    GError *error = nullptr;
    SecretService *service = secret_service_get_finish(result, &error);
    if (!service) {
        finishCheck(static_cast<StateCheck *>(data), SecretStore::State::unavailable, error);
        return;
    }
    // The same check travels on as user data, so it must not be freed here.
    secret_collection_for_alias(service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, collectionFound, data);
    g_object_unref(service);
}

void secretServiceCheckState(SecretStore::StateCallback done)
{
    secret_service_get(SECRET_SERVICE_NONE, nullptr, serviceFound, new StateCheck{std::move(done)});
}

// Filled by position, so the order must be that of the struct's fields. Read and remove have the
// same signature: swapping them would still compile.
const SecretServiceModule::Functions secretServiceModuleFunctions{secretServiceStore, secretServiceRead, secretServiceRemove,
                                                               secretServiceRemoveSome, secretServiceCheckState};

} // namespace
} // namespace ostrel

// C linkage keeps the symbol's name unmangled, so it can be found by the text in kEntry, and the
// visibility attribute exports it even from a build that hides symbols by default.
extern "C" __attribute__((visibility("default"))) const ostrel::SecretServiceModule::Functions *ostrelSecretServiceFunctions()
{
    return &ostrel::secretServiceModuleFunctions;
}
