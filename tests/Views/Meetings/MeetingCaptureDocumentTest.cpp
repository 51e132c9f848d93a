#include "Ostrel/Meetings/MeetingCaptureDocument.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

using namespace ostrel;

namespace {

// The capture document over one job whose notes live in a map; a job id listed in `broken`
// refuses to save.
struct CaptureBed {
    std::optional<app::Job> job;
    std::optional<std::pair<app::MeetingStatusKind, QString>> status;
    MeetingProcessing::Input processing;
    std::map<QString, QString> notes;
    bool broken = false;
    std::vector<QString> linked;
    std::vector<QString> viewed;
    std::unique_ptr<MeetingCaptureDocument> document;

    CaptureBed()
    {
        app::Job j;
        j.id = QStringLiteral("20240501-143005-0A1B2C3D");
        j.title = QStringLiteral("Weekly sync");
        j.startedAt = Date(1000);
        job = j;
        notes[j.id] = QStringLiteral("written before");
        MeetingCaptureDocument::Services s;
        s.job = [this](const std::optional<QString> &) { return job; };
        s.currentJob = [this] { return job; };
        s.status = [this] { return status; };
        s.processing = [this] { return processing; };
        s.loadNotes = [this](const QString &id) { return notes[id]; };
        s.saveNotes = [this](const QString &id, const QString &text) {
            if (broken)
                throw std::runtime_error("gone");
            notes[id] = text;
        };
        s.linkNotes = [this](const QString &id) { linked.push_back(id); };
        s.viewMeeting = [this](const QString &id) { viewed.push_back(id); };
        s.now = [] { return Date(1100); };
        document = std::make_unique<MeetingCaptureDocument>(s);
    }
    QLabel *label(const char *name) const { return document->findChild<QLabel *>(QString::fromLatin1(name)); }
};

} // namespace

TEST(MeetingCaptureDocument, TypedNotesGoToTheCaptureAndAFailedSaveKeepsThem)
{
    CaptureBed b;
    b.status = std::pair{app::MeetingStatusKind::capture, QStringLiteral("Recording")};
    b.document->refresh();
    EXPECT_EQ(b.document->notesEditor()->toPlainText(), QStringLiteral("written before"));
    EXPECT_EQ(b.label("meetings.capture.title")->text(), QStringLiteral("Recording"));

    b.document->notesEditor()->setPlainText(QStringLiteral("Decision: ship"));
    b.document->flush();
    EXPECT_EQ(b.notes[b.job->id], QStringLiteral("Decision: ship"));
    EXPECT_EQ(b.linked, (std::vector<QString>{b.job->id}));

    b.broken = true;
    b.document->notesEditor()->setPlainText(QStringLiteral("Decision: ship Friday"));
    b.document->flush();
    EXPECT_EQ(b.label("meetings.capture.saveError")->text(),
              QStringLiteral("Couldn't save your notes. Keep this meeting open and try again."));
    EXPECT_FALSE(b.label("meetings.capture.saveError")->isHidden());
    EXPECT_EQ(b.document->notesEditor()->toPlainText(), QStringLiteral("Decision: ship Friday"));
    EXPECT_EQ(b.notes[b.job->id], QStringLiteral("Decision: ship"));
}

TEST(MeetingCaptureDocument, TheProcessingStageFollowsTheServiceToReady)
{
    CaptureBed b;
    b.status = std::pair{app::MeetingStatusKind::preparation, QStringLiteral("Weekly sync")};
    b.processing.processingStage = app::PipelineStage::transcribe;
    b.document->refresh();
    EXPECT_EQ(b.document->processingTitle()->text(), QStringLiteral("Preparing the transcript"));
    b.processing.processingStage = app::PipelineStage::enhance;
    b.document->refresh();
    EXPECT_EQ(b.document->processingTitle()->text(), QStringLiteral("Preparing meeting notes"));

    b.status = std::pair{app::MeetingStatusKind::ready, QStringLiteral("Weekly sync")};
    b.job->outcome = app::CaptureOutcome::complete;
    b.job->serverMeetingID = QStringLiteral("M9");
    b.document->refresh();
    EXPECT_EQ(b.document->processingTitle()->text(), QStringLiteral("Notes are ready"));
    auto *view = b.document->findChild<QPushButton *>(QStringLiteral("meetings.capture.view"));
    ASSERT_FALSE(view->isHidden());
    view->click();
    EXPECT_EQ(b.viewed, (std::vector<QString>{QStringLiteral("M9")}));
}
