#include "OstrelKit/Auth/AvatarSettingsModel.h"

#include "OstrelKit/Strings/Catalogue.h"
#include "OstrelKit/Support/FriendlyError.h"

#include <QtCore/QPointer>

namespace ostrel {
namespace {

QPointer<AvatarSettingsModel> &sharedModel()
{
    static QPointer<AvatarSettingsModel> model;
    return model;
}

} // namespace

QString AvatarImageFailure::userText()
{
    return Strings::AccountSettings::thisPhotoCouldNotBe();
}

AvatarSettingsModel::AvatarSettingsModel(std::shared_ptr<AvatarServing> service, Scope scope, QObject *parent)
    : QObject(parent), m_service(std::move(service)), m_scope(std::move(scope))
{
}

AvatarSettingsModel *AvatarSettingsModel::shared() { return sharedModel(); }
void AvatarSettingsModel::installShared(AvatarSettingsModel *model) { sharedModel() = model; }

std::optional<AccountProfile> AvatarSettingsModel::currentProfile() const
{
    return m_storedScope == m_scope() ? m_storedProfile : std::nullopt;
}

void AvatarSettingsModel::setProfile(const std::optional<AccountProfile> &profile, const QString &scope)
{
    const bool profileChanged = !(m_storedProfile == profile);
    const bool scopeChanged = m_storedScope != scope;
    m_storedProfile = profile;
    m_storedScope = scope;
    if (profileChanged || scopeChanged)
        Q_EMIT changed();
}

void AvatarSettingsModel::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    Q_EMIT changed();
}

void AvatarSettingsModel::setFailure(const std::optional<QString> &failure)
{
    if (m_failure == failure)
        return;
    m_failure = failure;
    Q_EMIT changed();
}

void AvatarSettingsModel::resetForNewScope()
{
    m_revision = Uuid::random();
    setProfile(std::nullopt, QString());
    setBusy(false);
    setFailure(std::nullopt);
}

QCoro::Task<void> AvatarSettingsModel::refresh()
{
    if (m_busy && m_operationScope != m_scope())
        resetForNewScope();
    if (m_busy)
        co_return;
    const Uuid token = Uuid::random();
    m_revision = token;
    const QString start = m_scope();
    std::optional<AccountProfile> loaded;
    std::optional<QString> failure;
    try {
        loaded = co_await m_service->loadProfile();
    } catch (const std::exception &error) {
        failure = FriendlyError::message(error);
    }
    if (m_revision != token || m_scope() != start)
        co_return;
    if (loaded) {
        setProfile(loaded, start);
        setFailure(std::nullopt);
    } else {
        setFailure(failure);
    }
}

QCoro::Task<void> AvatarSettingsModel::upload(Preparation prepare) { co_await perform(Action::Upload, std::move(prepare)); }
QCoro::Task<void> AvatarSettingsModel::remove() { co_await perform(Action::Remove, {}); }

void AvatarSettingsModel::finish(const Uuid &token)
{
    if (m_revision == token)
        setBusy(false);
}

QCoro::Task<void> AvatarSettingsModel::perform(Action action, Preparation prepare)
{
    if (m_busy)
        co_return;
    setBusy(true);
    setFailure(std::nullopt);
    m_operationScope = m_scope();
    const QString start = m_operationScope;
    const Uuid token = Uuid::random();
    m_revision = token;
    const auto current = [&] { return m_scope() == start && m_revision == token; };

    std::optional<QString> failure;
    bool stored = false;
    try {
        if (action == Action::Upload) {
            const QByteArray jpeg = co_await prepare();
            if (m_scope() == start)
                co_await m_service->uploadPhoto(jpeg);
            stored = m_scope() == start;
        } else {
            co_await m_service->removePhoto();
            stored = true;
        }
    } catch (const AvatarImageFailure &) {
        failure = AvatarImageFailure::userText();
    } catch (const std::exception &) {
        failure = Strings::AccountSettings::yourPhotoCouldNotBe();
    }
    if (stored && m_scope() == start) {
        try {
            const AccountProfile profile = co_await m_service->loadProfile();
            if (current())
                setProfile(profile, start);
        } catch (const std::exception &) {
            failure = Strings::AccountSettings::yourPhotoWasSavedRefresh();
        }
    }
    if (failure && current())
        setFailure(failure);
    finish(token);
}

} // namespace ostrel

#include "moc_AvatarSettingsModel.cpp"
