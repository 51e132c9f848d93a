#pragma once

#include "OstrelKit/Base/Uuid.h"
#include "OstrelKit/Models/AccountOverview.h"

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace ostrel {

// The three service operations of the account photo.
class AvatarServing {
public:
    virtual ~AvatarServing() = default;
    virtual QCoro::Task<AccountProfile> loadProfile() = 0;
    virtual QCoro::Task<void> uploadPhoto(QByteArray jpeg) = 0;
    virtual QCoro::Task<void> removePhoto() = 0;
};

// The chosen picture could not be turned into a photo.
class AvatarImageFailure : public std::runtime_error {
public:
    AvatarImageFailure() : std::runtime_error("unreadable image") {}
    static QString userText();
};

// The account photo as the settings page and the rail menu show it. Main thread only. Results
// of an operation are applied only while it is still the newest one and the session (scope) is
// the one it started in.
class AvatarSettingsModel : public QObject {
    Q_OBJECT
public:
    enum class Action { Upload, Remove };
    using Scope = std::function<QString()>;
    // Turns the chosen picture into JPEG bytes, off the main thread; throws AvatarImageFailure.
    using Preparation = std::function<QCoro::Task<QByteArray>()>;

    AvatarSettingsModel(std::shared_ptr<AvatarServing> service, Scope scope, QObject *parent = nullptr);

    // The program's model, once the program has installed it with its live service.
    static AvatarSettingsModel *shared();
    static void installShared(AvatarSettingsModel *model);

    std::optional<AccountProfile> storedProfile() const { return m_storedProfile; }
    QString storedScope() const { return m_storedScope; }
    bool busy() const { return m_busy; }
    std::optional<QString> failure() const { return m_failure; }
    std::optional<AccountProfile> currentProfile() const;

    QCoro::Task<void> refresh();
    QCoro::Task<void> upload(Preparation prepare);
    QCoro::Task<void> remove();
    void resetForNewScope();

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<void> perform(Action action, Preparation prepare);
    void finish(const Uuid &token);
    void setProfile(const std::optional<AccountProfile> &profile, const QString &scope);
    void setBusy(bool busy);
    void setFailure(const std::optional<QString> &failure);

    std::optional<AccountProfile> m_storedProfile;
    QString m_storedScope;
    bool m_busy = false;
    std::optional<QString> m_failure;
    Uuid m_revision = Uuid::random();
    QString m_operationScope;
    std::shared_ptr<AvatarServing> m_service;
    Scope m_scope;
};

} // namespace ostrel
