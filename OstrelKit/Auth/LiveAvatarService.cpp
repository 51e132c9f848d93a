#include "OstrelKit/Auth/LiveAvatarService.h"

#include "OstrelKit/Auth/AuthClient.h"
#include "OstrelKit/Models/AccountOverview.h"
#include "OstrelKit/Server/ServerClient.h"
#include "OstrelKit/Support/AppIdentity.h"

namespace ostrel {

LiveAvatarService::LiveAvatarService(Generation generation)
    : m_generation(generation ? std::move(generation) : Generation([] { return AuthClient::shared().sessionGeneration(); }))
{
}

QCoro::Task<AccountProfile> LiveAvatarService::loadProfile()
{
    const AccountOverview overview = co_await ServerClient().accountOverview();
    co_return overview.profile;
}

QCoro::Task<void> LiveAvatarService::uploadPhoto(QByteArray jpeg)
{
    const QString generation = m_generation().uuidString();
    co_await ServerClient().uploadAvatar(std::move(jpeg), generation);
}

QCoro::Task<void> LiveAvatarService::removePhoto()
{
    const QString generation = m_generation().uuidString();
    co_await ServerClient().removeAvatar(generation);
}

QString LiveAvatarService::defaultScope()
{
    return AppIdentity::serverURLString() + QLatin1Char('|') + AuthClient::shared().sessionGeneration().uuidString();
}

AvatarSettingsModel *LiveAvatarService::installSharedModel(QObject *parent)
{
    auto *model = new AvatarSettingsModel(std::make_shared<LiveAvatarService>(), &LiveAvatarService::defaultScope, parent);
    AvatarSettingsModel::installShared(model);
    return model;
}

} // namespace ostrel
