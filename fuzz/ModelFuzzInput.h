#pragma once

// One fuzz input for the record decoders: a record name on the first line ("LiveSnapshot", or
// "LiveSnapshot[]" for a list of them, "APIDate" for a timestamp text, "WireText" for two texts on
// two lines), the JSON after it. Besides records: "Routes" (one identifier per line for the path
// builders), "TranscriptTurn" (a Markdown transcript), "MeetingChatReply", "SeriesAnswer" and
// "SeriesSourceCheck" (reply bytes for the chat reply checks).
// Shared by the libFuzzer target and the test that replays the corpus.

#include "OstrelKit/Models/AccountOverview.h"
#include "OstrelKit/Models/AudioCapabilities.h"
#include "OstrelKit/Models/AuthReplies.h"
#include "OstrelKit/Models/CalendarConnectionRef.h"
#include "OstrelKit/Models/CalendarEventCommand.h"
#include "OstrelKit/Models/CalendarSourceOut.h"
#include "OstrelKit/Models/CalendarSyncReplies.h"
#include "OstrelKit/Models/CaptureContext.h"
#include "OstrelKit/Models/ConnectionOut.h"
#include "OstrelKit/Models/FollowupDraft.h"
#include "OstrelKit/Models/Health.h"
#include "OstrelKit/Models/InviteOut.h"
#include "OstrelKit/Models/LiveSession.h"
#include "OstrelKit/Models/LiveSnapshot.h"
#include "OstrelKit/Models/Me.h"
#include "OstrelKit/Models/OrgOut.h"
#include "OstrelKit/Models/ServiceResults.h"
#include "OstrelKit/Models/SessionOut.h"
#include "OstrelKit/Models/WireRead.h"
#include "OstrelKit/Models/BacklinkOut.h"
#include "OstrelKit/Models/DailyPlanOut.h"
#include "OstrelKit/Models/MeetingChatResult.h"
#include "OstrelKit/Models/MeetingContent.h"
#include "OstrelKit/Models/MeetingOut.h"
#include "OstrelKit/Models/MeetingSourceResolution.h"
#include "OstrelKit/Models/NoteCategoryOut.h"
#include "OstrelKit/Models/NoteOut.h"
#include "OstrelKit/Models/PreparationOut.h"
#include "OstrelKit/Models/RevisionOut.h"
#include "OstrelKit/Models/SeriesAnswer.h"
#include "OstrelKit/Models/SeriesChatResult.h"
#include "OstrelKit/Models/SeriesSource.h"
#include "OstrelKit/Models/SpeakerSuggestions.h"
#include "OstrelKit/Models/TaskListOut.h"
#include "OstrelKit/Models/TaskOut.h"
#include "OstrelKit/Models/TaskReplies.h"
#include "OstrelKit/Models/TranscriptTurn.h"
#include "OstrelKit/Models/UploadReplies.h"
#include "OstrelKit/Models/VocabTermOut.h"
#include "OstrelKit/Models/WorkSessionOut.h"
#include "OstrelKit/Base/URLError.h"
#include "OstrelKit/Routes/APIRoutes.h"

#include <QtCore/QUrl>

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <unordered_map>

namespace ostrel::fuzz {

enum class Outcome { Decoded, Rejected, UnknownRecord };

[[noreturn]] inline void broken(const char *what, std::string_view name)
{
    std::fprintf(stderr, "invariant broken: %s for %.*s\n", what, int(name.size()), name.data());
    std::abort();
}

// What must hold for every record that decodes: a copy equals it and hashes alike.
template <typename T>
T readBack(const std::string &json)
{
    const JsonDocument document{std::string_view(json)};
    return T::decode(document.root());
}

template <typename T>
void checkRecord(const T &value, std::string_view name)
{
    const T copy = value;
    if (!(copy == value))
        broken("copy differs", name);
    if (wireHash(copy) != wireHash(value))
        broken("hash of copy differs", name);
    // A record that is written reads back equal (a cached preparation takes its creation time
    // from its initial version; a cached work session writes its dates anew).
    if constexpr (std::is_same_v<T, PreparationOut>) {
        PreparationOut expected = value;
        expected.createdAt = APIDate::parse(value.initialVersion).value_or(Date::distantPast());
        if (!(readBack<PreparationOut>(value.toJson().dump()) == expected))
            broken("cached form does not read back", name);
    } else if constexpr (std::is_same_v<T, WorkSessionOut>) {
        if (!(readBack<WorkSessionOut>(value.cacheJson().dump()) == value))
            broken("cached form does not read back", name);
    } else if constexpr (requires { value.toJson(); }) {
        if (!(readBack<T>(value.toJson().dump()) == value))
            broken("written form does not read back", name);
    }
}

template <typename T>
Outcome decodeOne(std::string_view json, bool list, std::string_view name)
{
    try {
        const JsonDocument document(json);
        if (list) {
            const JsonNode root = document.root();
            if (!root.isArray())
                return Outcome::Rejected;
            const auto values = wire::readValue<std::vector<T>>(root);
            for (const T &value : values)
                checkRecord(value, name);
        } else {
            checkRecord(T::decode(document.root()), name);
        }
        return Outcome::Decoded;
    } catch (const JsonError &) {
        return Outcome::Rejected;
    }
}

// A timestamp that parses is written and read back to the same microsecond.
inline Outcome checkDate(std::string_view text)
{
    const auto date = APIDate::parse(text);
    if (!date)
        return Outcome::Rejected;
    const QString written = microsecondTimestamp(*date);
    const auto again = APIDate::parse(written);
    if (!again || again->unixMicroseconds() != date->unixMicroseconds())
        broken("timestamp does not read back", text);
    return Outcome::Decoded;
}

// Canonically equal texts hash alike, equality is symmetric, a text equals its decomposed form, and
// the shortcut for texts below U+0300 only ever skips texts that are their own NFC form.
inline Outcome checkTexts(std::string_view body)
{
    const std::size_t newline = body.find('\n');
    const QString a = QString::fromUtf8(body.substr(0, newline).data(), qsizetype(body.substr(0, newline).size()));
    const QString b = newline == std::string_view::npos
        ? a.normalized(QString::NormalizationForm_D)
        : QString::fromUtf8(body.substr(newline + 1).data(), qsizetype(body.substr(newline + 1).size()));
    const bool equal = wireTextEqual(a, b);
    if (equal != wireTextEqual(b, a))
        broken("text equality not symmetric", body);
    if (equal && wireTextHash(a) != wireTextHash(b))
        broken("equal texts hash differently", body);
    if (!wireTextEqual(a, a.normalized(QString::NormalizationForm_D)))
        broken("text differs from its decomposed form", body);
    bool below = true;
    for (const QChar c : a)
        below = below && c.unicode() < 0x300;
    if (below && a.normalized(QString::NormalizationForm_C) != a)
        broken("text below U+0300 is not its own NFC form", body);
    return equal ? Outcome::Decoded : Outcome::Rejected;
}

// Every identifier either is refused or becomes exactly one path segment that decodes back to it.
inline Outcome checkRoutes(std::string_view body)
{
    bool built = false;
    for (const QString &id : QString::fromUtf8(body.data(), qsizetype(body.size())).split(QLatin1Char('\n'))) {
        try {
            const QString path = APIRoutes::noteRevisionRestore(id, -7);
            const QStringList segments = path.split(QLatin1Char('/'));
            if (segments.size() != 7 || segments[4] != QLatin1String("revisions"))
                broken("id is not one segment", body);
            if (QString::fromUtf8(QByteArray::fromPercentEncoding(segments[3].toLatin1())) != id
                && QString::fromUtf8(id.toUtf8()) == id)
                broken("segment does not decode to the id", body);
            QUrl url(QStringLiteral("https://service.example"));
            url.setPath(path, QUrl::TolerantMode);
            if (!url.isValid() || !url.query().isEmpty() || !url.fragment().isEmpty())
                broken("path leaves the path", body);
            built = true;
        } catch (const RouteArgumentError &) {
        }
        try {
            const QString path = APIRoutes::uploadMeta(id);
            if (path.split(QLatin1Char('/')).size() != 5 + id.count(QLatin1Char('/')))
                broken("upload key gained or lost a segment", body);
            for (const QString &segment : path.split(QLatin1Char('/')).mid(1))
                if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String(".."))
                    broken("upload path has an empty or dot segment", body);
            built = true;
        } catch (const RouteArgumentError &) {
        }
    }
    return built ? Outcome::Decoded : Outcome::Rejected;
}

// Turns are trimmed, numbered in order, found by id, and survive being written and read again
// in number.
inline Outcome checkTranscript(std::string_view body)
{
    const QString text = QString::fromUtf8(body.data(), qsizetype(body.size()));
    const auto turns = TranscriptTurn::parse(text);
    for (std::size_t i = 0; i < turns.size(); ++i) {
        if (turns[i].id != std::int64_t(i) || turns[i].text != turns[i].text.trimmed())
            broken("turn not numbered or not trimmed", body);
        if (!TranscriptTurn::find(turns, turns[i].id, std::nullopt))
            broken("turn not found by id", body);
        (void)turns[i].readableText();
    }
    if (TranscriptTurn::parse(TranscriptTurn::markdown(turns)).size() < turns.size())
        broken("written turns lost a turn", body);
    (void)TranscriptTurn::readableText(text);
    return turns.empty() ? Outcome::Rejected : Outcome::Decoded;
}

// A reply is accepted whole or refused with the one URL error; what is accepted stays consistent.
inline Outcome checkChatReply(std::string_view name, std::string_view body)
{
    const QByteArray bytes(body.data(), qsizetype(body.size()));
    try {
        if (name == "MeetingChatReply") {
            const MeetingChatResult result = MeetingChatResult::verified(bytes);
            if (result.supported == result.citations.empty() || result.citations.size() > 6)
                broken("accepted reply breaks its limits", name);
            checkRecord(result, name);
        } else if (name == "SeriesAnswer") {
            const SeriesAnswer answer = SeriesAnswer::verified(bytes, QStringLiteral("5e8f0a2b-2222-4c3d-8e4f-0000000000aa"));
            for (const SeriesSource &source : answer.citations) {
                if (!source.isValid())
                    broken("accepted answer holds an invalid source", name);
                (void)source.requestBody();
            }
            (void)readBack<SeriesAnswer>(answer.toJson().dump());
        } else {
            const SeriesSource source = readBack<SeriesSource>(std::string(body));
            if (!(readBack<SeriesSource>(source.toJson().dump()) == source))
                broken("source does not read back", name);
            if (source.isValid()) {
                (void)source.requestBody();
                (void)SeriesSource::verified(bytes, source);
                (void)source.transcriptTurnIndex(source.text);
            }
        }
        return Outcome::Decoded;
    } catch (const URLError &e) {
        if (e.code() != URLError::cannotParseResponse)
            broken("refusal is not cannotParseResponse", name);
        return Outcome::Rejected;
    } catch (const JsonError &) {
        return Outcome::Rejected;
    }
}

using Decoder = Outcome (*)(std::string_view json, bool list, std::string_view name);

inline const std::unordered_map<std::string_view, Decoder> &decoders()
{
#define OSTREL_FUZZ_RECORD(T) {#T, &decodeOne<T>}
    static const std::unordered_map<std::string_view, Decoder> table{
        OSTREL_FUZZ_RECORD(AccountOverview), OSTREL_FUZZ_RECORD(AccountProfile), OSTREL_FUZZ_RECORD(AccountMethod),
        OSTREL_FUZZ_RECORD(AccountDevice), OSTREL_FUZZ_RECORD(AccountUsage), OSTREL_FUZZ_RECORD(AccountConnectionRef),
        OSTREL_FUZZ_RECORD(SessionOut), OSTREL_FUZZ_RECORD(Me), OSTREL_FUZZ_RECORD(OrgRef), OSTREL_FUZZ_RECORD(TeamRef),
        OSTREL_FUZZ_RECORD(OrgOut), OSTREL_FUZZ_RECORD(TeamOut), OSTREL_FUZZ_RECORD(OrgMemberOut),
        OSTREL_FUZZ_RECORD(TeamMemberOut), OSTREL_FUZZ_RECORD(MemberRole), OSTREL_FUZZ_RECORD(TeamMemberAdded),
        OSTREL_FUZZ_RECORD(AuthorizeStart), OSTREL_FUZZ_RECORD(TokenPair), OSTREL_FUZZ_RECORD(SignupAccepted),
        OSTREL_FUZZ_RECORD(OAuthProviders), OSTREL_FUZZ_RECORD(ProviderButtons), OSTREL_FUZZ_RECORD(Ok),
        OSTREL_FUZZ_RECORD(ConnectionOut), OSTREL_FUZZ_RECORD(CalendarConnectionRef),
        OSTREL_FUZZ_RECORD(CalendarSourceOut), OSTREL_FUZZ_RECORD(CalendarEventAccessOut),
        OSTREL_FUZZ_RECORD(SourceAdded), OSTREL_FUZZ_RECORD(CalendarSyncResult), OSTREL_FUZZ_RECORD(LegacyMirrorPreview),
        OSTREL_FUZZ_RECORD(LegacyMirrorPreviewItem), OSTREL_FUZZ_RECORD(CalendarEventCommand),
        OSTREL_FUZZ_RECORD(CalendarEventDisplay), OSTREL_FUZZ_RECORD(CalendarEventFields),
        OSTREL_FUZZ_RECORD(AudioCapabilities), OSTREL_FUZZ_RECORD(CaptureContext),
        OSTREL_FUZZ_RECORD(CapturePreparationSnapshot), OSTREL_FUZZ_RECORD(FollowupDraft),
        OSTREL_FUZZ_RECORD(FollowupPerAttendee), OSTREL_FUZZ_RECORD(FollowupRecipient),
        OSTREL_FUZZ_RECORD(TransformResult), OSTREL_FUZZ_RECORD(Elaboration), OSTREL_FUZZ_RECORD(LinkPreviewOut),
        OSTREL_FUZZ_RECORD(InviteOut), OSTREL_FUZZ_RECORD(EmailDeliveryOut), OSTREL_FUZZ_RECORD(Health),
        OSTREL_FUZZ_RECORD(LiveSession), OSTREL_FUZZ_RECORD(LiveEpochGrant), OSTREL_FUZZ_RECORD(LiveReceipt),
        OSTREL_FUZZ_RECORD(LiveRevision), OSTREL_FUZZ_RECORD(LiveSnapshot), OSTREL_FUZZ_RECORD(LiveWord),
        OSTREL_FUZZ_RECORD(LiveGap), OSTREL_FUZZ_RECORD(LiveRange), OSTREL_FUZZ_RECORD(LiveSourceResolution),
        OSTREL_FUZZ_RECORD(TaskOut), OSTREL_FUZZ_RECORD(TaskListOut), OSTREL_FUZZ_RECORD(PromoteResult),
        OSTREL_FUZZ_RECORD(PromotedTask), OSTREL_FUZZ_RECORD(ReorderResult), OSTREL_FUZZ_RECORD(WorkSessionOut),
        OSTREL_FUZZ_RECORD(WorkSessionBlockOut), OSTREL_FUZZ_RECORD(WorkSessionMirrorOut),
        OSTREL_FUZZ_RECORD(DailyPlanOut), OSTREL_FUZZ_RECORD(NoteOut), OSTREL_FUZZ_RECORD(NoteCategoryOut),
        OSTREL_FUZZ_RECORD(RevisionOut), OSTREL_FUZZ_RECORD(BacklinkOut), OSTREL_FUZZ_RECORD(PreparationOut),
        OSTREL_FUZZ_RECORD(UploadCreated), OSTREL_FUZZ_RECORD(UploadMeta), OSTREL_FUZZ_RECORD(UploadText),
        OSTREL_FUZZ_RECORD(UploadURL), OSTREL_FUZZ_RECORD(VocabTermOut), OSTREL_FUZZ_RECORD(MeetingOut),
        OSTREL_FUZZ_RECORD(StageOut), OSTREL_FUZZ_RECORD(MeetingContent), OSTREL_FUZZ_RECORD(MeetingTranscriptGap),
        OSTREL_FUZZ_RECORD(SpeakerSuggestions), OSTREL_FUZZ_RECORD(SpeakerCandidate),
        OSTREL_FUZZ_RECORD(MeetingChatResult), OSTREL_FUZZ_RECORD(MeetingCitation),
        OSTREL_FUZZ_RECORD(SeriesChatResult), OSTREL_FUZZ_RECORD(SeriesCitation),
        OSTREL_FUZZ_RECORD(SeriesQuestionCoverage), OSTREL_FUZZ_RECORD(SeriesSourceLocation),
    };
#undef OSTREL_FUZZ_RECORD
    return table;
}

inline Outcome decodeFuzzInput(std::string_view input)
{
    const std::size_t newline = input.find('\n');
    if (newline == std::string_view::npos)
        return Outcome::UnknownRecord;
    std::string_view name = input.substr(0, newline);
    const std::string_view body = input.substr(newline + 1);
    if (name == "APIDate")
        return checkDate(body);
    if (name == "WireText")
        return checkTexts(body);
    if (name == "Routes")
        return checkRoutes(body);
    if (name == "TranscriptTurn")
        return checkTranscript(body);
    if (name == "MeetingChatReply" || name == "SeriesAnswer" || name == "SeriesSourceCheck")
        return checkChatReply(name, body);
    if (name == "MeetingSourceResolution") {
        try {
            const MeetingSourceResolution r = readBack<MeetingSourceResolution>(std::string(body));
            (void)r.answers(r.snapshotID, r.sourceID);
            return Outcome::Decoded;
        } catch (const JsonError &) {
            return Outcome::Rejected;
        }
    }
    const bool list = name.size() > 2 && name.substr(name.size() - 2) == "[]";
    if (list)
        name.remove_suffix(2);
    const auto it = decoders().find(name);
    if (it == decoders().end())
        return Outcome::UnknownRecord;
    return it->second(body, list, name);
}

} // namespace ostrel::fuzz
