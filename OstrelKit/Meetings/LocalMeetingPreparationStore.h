#pragma once

// Preparation notes of desktop-calendar events the service does not know: one Markdown file per
// server, account and event under "local-meeting-preparation" in the support folder. The file
// holds the body exactly as typed. A file that will not read is moved aside before the next
// write, so a failed read followed by an edit never destroys what it held.

#include "OstrelKit/Calendar/UpcomingEvent.h"

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>
#include <stdexcept>

namespace ostrel {

// The event can hold no local notes (no desktop identity, or its identity is in conflict).
struct PreparationUnavailable : std::runtime_error {
    PreparationUnavailable();
};

// The file exists but is not readable text.
struct PreparationUnreadable : std::runtime_error {
    explicit PreparationUnreadable(const QString &path);
};

// Each byte of a digest as two lower-case hex digits, in order.
QStringList hexPairs(const QByteArray &digest);

struct LocalMeetingPreparationStore {
    QString directory;
    QString server;

    // Without a directory: the support folder's "local-meeting-preparation".
    static LocalMeetingPreparationStore standard(const std::optional<QString> &directory, const QString &server);

    // "<scope key>-<SHA-256 of the event's identity text>", both 64 lower-case hex digits.
    QString fileStem(const UpcomingEvent &event, const QString &account) const;
    QString filePath(const UpcomingEvent &event, const QString &account) const;

    // Empty text when the event has no desktop identity or nothing is stored; throws
    // PreparationUnreadable for a file that cannot be read or is not UTF-8.
    QString read(const UpcomingEvent &event, const QString &account) const;
    QCoro::Task<QString> readAsync(UpcomingEvent event, QString account) const;

    // Throws PreparationUnavailable for an event that can hold no notes, FileWriteError when the
    // folder or file cannot be written. A blank body never creates a file; it does overwrite one.
    void write(const QString &body, const UpcomingEvent &event, const QString &account) const;

    // How many events of the account hold notes with visible text; the sign-out names them,
    // since the purge removes the folder. An unreadable file counts: what it holds is unknown.
    int countWithText(const QString &account) const;

    // Removes the event's file once its notes are kept elsewhere; true when none is left.
    bool remove(const UpcomingEvent &event, const QString &account) const;
};

} // namespace ostrel
