#pragma once

#include "OstrelKit/Auth/AvatarSettingsModel.h"
#include "OstrelKit/Base/Uuid.h"

#include <functional>

namespace ostrel {

// The account photo operations, carried out by the server client's account requests. An upload
// or removal carries the session generation read when it starts, so nothing is sent for a
// session that has ended meanwhile.
class LiveAvatarService final : public AvatarServing {
public:
    using Generation = std::function<Uuid()>;

    // Without `generation`, the shared sign-in client's.
    explicit LiveAvatarService(Generation generation = {});

    QCoro::Task<AccountProfile> loadProfile() override;
    QCoro::Task<void> uploadPhoto(QByteArray jpeg) override;
    QCoro::Task<void> removePhoto() override;

    // The server address, "|" and the shared sign-in client's generation: the same text as the
    // account overview's key.
    static QString defaultScope();
    // Builds the program's photo model with this service and defaultScope, and installs it as
    // AvatarSettingsModel::shared().
    static AvatarSettingsModel *installSharedModel(QObject *parent = nullptr);

private:
    Generation m_generation;
};

} // namespace ostrel
