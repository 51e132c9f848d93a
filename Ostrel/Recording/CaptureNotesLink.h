#pragma once

// Links the notes typed during a finished capture to its meeting on the service: merged into the
// meeting's notes, or, for a capture attached to a meeting, written as its personal notes. Owned
// by the recording's state, which links each capture the service completed.

#include "Ostrel/Recording/CapturePorts.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>

#include <memory>

namespace ostrel::app {

class CaptureNotesLink : public QObject {
    Q_OBJECT
public:
    CaptureNotesLink(std::shared_ptr<CaptureJobStore> jobs, std::shared_ptr<MeetingService> meetings,
                     std::shared_ptr<DocumentSaves> saves)
        : m_jobs(std::move(jobs)), m_meetings(std::move(meetings)), m_saves(std::move(saves))
    {
    }

    QCoro::Task<> linkPersonalNotes(QString jobID);

private:
    std::shared_ptr<CaptureJobStore> m_jobs;
    std::shared_ptr<MeetingService> m_meetings;
    std::shared_ptr<DocumentSaves> m_saves;
};

} // namespace ostrel::app
