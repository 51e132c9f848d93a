#pragma once

// One fuzz input for the record decoders: a record name on the first line ("LiveSnapshot", or
// "LiveSnapshot[]" for a list of them, "APIDate" for a timestamp text, "WireText" for two texts on
// two lines), the JSON after it.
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
void checkRecord(const T &value, std::string_view name)
{
    const T copy = value;
    if (!(copy == value))
        broken("copy differs", name);
    if (wireHash(copy) != wireHash(value))
        broken("hash of copy differs", name);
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
    const bool list = name.size() > 2 && name.substr(name.size() - 2) == "[]";
    if (list)
        name.remove_suffix(2);
    const auto it = decoders().find(name);
    if (it == decoders().end())
        return Outcome::UnknownRecord;
    return it->second(body, list, name);
}

} // namespace ostrel::fuzz
