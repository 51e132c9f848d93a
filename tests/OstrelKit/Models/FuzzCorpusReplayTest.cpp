/*
 * Feeds each saved fuzz input to the shared decode function and gathers the record names that
 * decoded, so that coverage can be checked once the whole directory has been read.
 */
#include "fuzz/ModelFuzzInput.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <gtest/gtest.h>

#include <set>

using namespace ostrel;

// Every input of the fuzz corpus goes through the decoders: the invariants inside abort on a
// fault, each input names a known record, and every record family has an input that decodes.
TEST(FuzzCorpusReplayTest, CorpusReplaysThroughTheDecoders)
{
    // The macro must expand to a string literal, since it is joined to the relative path at
    // compile time. Files lying directly in that directory are listed; subdirectories are not
    // searched.
    const QDir corpus(QStringLiteral(OSTREL_FIXTURES_DIR "/../../fuzz/corpus"));
    const QStringList names = corpus.entryList(QDir::Files);
    ASSERT_FALSE(names.isEmpty()) << corpus.absolutePath().toStdString();

    std::set<std::string> decodedRecords;
    for (const QString &name : names) {
        QFile file(corpus.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        const QByteArray input = file.readAll();
        // The view carries an explicit size, so inputs with zero bytes are passed whole, and it
        // borrows from input, which lives until the end of this round.
        const auto outcome = fuzz::decodeFuzzInput(std::string_view(input.constData(), size_t(input.size())));
        EXPECT_NE(outcome, fuzz::Outcome::UnknownRecord) << name.toStdString();
        // The first line of an input names its record, with "[]" marking a list: "TaskOut[]" and
        // "TaskOut" both count for the family TaskOut. An input that names a known record but
        // fails to decode is accepted and simply adds nothing.
        if (outcome == fuzz::Outcome::Decoded)
            decodedRecords.insert(input.left(input.indexOf('\n')).replace("[]", "").toStdString());
    }
    for (const char *family : {"AccountOverview", "Me", "OrgOut", "ConnectionOut", "CalendarSourceOut",
                               "CalendarEventCommand", "CaptureContext", "FollowupDraft", "Health", "InviteOut", "WireText",
                               "LiveSession", "LiveSnapshot", "LiveReceipt", "APIDate", "TaskOut", "TaskListOut",
                               "WorkSessionOut", "DailyPlanOut", "NoteOut", "PreparationOut", "BacklinkOut", "UploadMeta",
                               "VocabTermOut", "MeetingOut", "MeetingContent", "MeetingChatResult", "SeriesChatResult",
                               "MeetingChatReply", "SeriesAnswer", "SeriesSourceCheck", "MeetingSourceResolution",
                               "Routes", "TranscriptTurn"})
        EXPECT_TRUE(decodedRecords.count(family)) << family;
}
