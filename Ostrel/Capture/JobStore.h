#pragma once

// The captures on disk: one folder per job under the recordings folder, holding job.json and the
// capture notes. Shared by every account of this user; each job names the account and server it
// was made for. Every write replaces a whole file atomically; a record is read from disk again
// only once its file has changed.

#include "Ostrel/Recording/CapturePorts.h"

#include <QtCore/QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace ostrel::capture {

inline const QString captureJobRemovedNotification = QStringLiteral("ostrel.captureJobRemoved");
inline const QString meetingDiscardedNotification = QStringLiteral("ostrel.meetingDiscarded");

class JobStore final : public app::CaptureJobStore {
public:
    // The "recordings" folder in the program's support folder, created on first use.
    static QString recordingsDirectory();
    // Whether `id` has the form of a job id (yyyyMMdd-HHmmss-XXXXXXXX). Ids come from files and
    // from other parts of the program; only this form ever becomes a folder name.
    static bool isJobID(const QString &id);
    // A new id for a capture started at `startedAt` (local time).
    static QString makeJobID(Date startedAt);

    explicit JobStore(QString directory = recordingsDirectory());

    app::Job create(Date startedAt, const app::CaptureSelection &selection, const QString &notes) override;
    std::optional<app::Job> load(const QString &id) override;
    // How many times this process has read a job record from disk.
    static std::uint64_t recordReads();
    void save(const app::Job &job) override;
    // Removes the job's folder; posts the removal (also when there was no folder).
    void remove(const QString &id) override;
    bool folderExists(const QString &id) override;
    QString loadCaptureNotes(const QString &id) override;

    std::vector<app::Job> loadAll();
    void saveCaptureNotes(const QString &text, const QString &id);
    bool needsRecovery(const app::Job &job, const std::optional<QString> &excluding);
    std::vector<app::Job> recoveryJobs(const std::optional<QString> &excluding);

    const QString &directory() const { return m_directory; }

private:
    QString folderOf(const QString &id) const;

    QString m_directory;
};

} // namespace ostrel::capture
