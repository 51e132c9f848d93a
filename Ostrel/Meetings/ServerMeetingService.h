#pragma once

// The app state's meeting requests and document saves in the running program: the service
// client and the shared save queue.

#include "Ostrel/Recording/CapturePorts.h"

namespace ostrel {
class SaveHub;
}

namespace ostrel::app {

class ServerMeetingService final : public MeetingService {
public:
    QCoro::Task<ServiceMeeting> meeting(QString id) override;
    QCoro::Task<> retryStage(QString id, QString stage) override;
    QCoro::Task<> deleteMeeting(QString id) override;
    QCoro::Task<Content> content(QString id) override;
    QCoro::Task<QString> saveMeetingNotes(QString id, QString markdown, std::optional<QString> base) override;
    QCoro::Task<QString> savePersonalNotes(QString id, QString markdown, std::optional<QString> base) override;
};

class SaveHubDocuments final : public DocumentSaves {
public:
    explicit SaveHubDocuments(SaveHub &hub) : m_hub(hub) {}
    void setBaseVersion(const QString &version, Kind kind, const QString &id) override;
    void setConfirmedBase(const QString &version, Kind kind, const QString &id) override;
    std::optional<QString> pendingContent(Kind kind, const QString &id) override;
    void save(const QString &text, Kind kind, const QString &id, Sender sender) override;
    void forget(Kind kind, const QString &id) override;

private:
    SaveHub &m_hub;
};

} // namespace ostrel::app
