/*
 * Gives each vocabulary its own class over OpenEnum, a constant for each known text, and a
 * knownValues() array that isKnown() in the base searches. A text outside the array is still held
 * and returned by rawValue(); it only makes isKnown() false. To add a value, declare the constant,
 * define it with its wire text, put it in the array, and raise the array size in the declaration,
 * the definition and the local variable. The wire texts are matched against what the service
 * sends, so changing one changes which input is recognised.
 */
#pragma once

// The service's open vocabularies. Each keeps any text it is given; the constants are the values
// the client knows, in the service's order.

#include "OstrelKit/Models/OpenEnum.h"

#include <array>

namespace ostrel {

// The class passes itself to OpenEnum so that the base can call its knownValues() and so that
// operator== takes two values of this type only. The inherited text constructor is explicit, so a
// plain QString does not turn into a value unnoticed.
class CalendarAvailability : public OpenEnum<CalendarAvailability> {
public:
    using OpenEnum::OpenEnum;
    // Only declared here, because the class is still incomplete inside its own body and cannot yet
    // hold an object of itself; the definitions follow the class.
    static const CalendarAvailability available;
    static const CalendarAvailability unavailable;
    static const std::array<CalendarAvailability, 2> &knownValues();
};
// inline lets every source file that includes this header share one object without a duplicate
// definition at link time.
inline const CalendarAvailability CalendarAvailability::available{QStringLiteral("available")};
inline const CalendarAvailability CalendarAvailability::unavailable{QStringLiteral("unavailable")};
// The reference stays valid after the call because the array is a function-local static.
inline const std::array<CalendarAvailability, 2> &CalendarAvailability::knownValues()
{
    // Built once, on the first call, by copying the constants, so that call must come after their
    // own initialisation. Too many entries for the size fail to compile, but too few do not: the
    // rest would be default values with empty text, and isKnown() would then accept the empty
    // text.
    static const std::array<CalendarAvailability, 2> values{available, unavailable};
    return values;
}

// A default-constructed value holds empty text. It equals none of these constants, so isKnown() is
// false for it, and it is not the same as idle.
class CalendarDiscoveryState : public OpenEnum<CalendarDiscoveryState> {
public:
    using OpenEnum::OpenEnum;
    static const CalendarDiscoveryState idle;
    static const CalendarDiscoveryState pending;
    static const CalendarDiscoveryState running;
    static const CalendarDiscoveryState ok;
    static const CalendarDiscoveryState error;
    static const std::array<CalendarDiscoveryState, 5> &knownValues();
};
inline const CalendarDiscoveryState CalendarDiscoveryState::idle{QStringLiteral("idle")};
inline const CalendarDiscoveryState CalendarDiscoveryState::pending{QStringLiteral("pending")};
inline const CalendarDiscoveryState CalendarDiscoveryState::running{QStringLiteral("running")};
inline const CalendarDiscoveryState CalendarDiscoveryState::ok{QStringLiteral("ok")};
inline const CalendarDiscoveryState CalendarDiscoveryState::error{QStringLiteral("error")};
inline const std::array<CalendarDiscoveryState, 5> &CalendarDiscoveryState::knownValues()
{
    // The size 5 has to agree with the declaration in the class and with the return type above.
    static const std::array<CalendarDiscoveryState, 5> values{idle, pending, running, ok, error};
    return values;
}

// A kind outside these three is kept and can be passed on unchanged, so code that branches on the
// kind needs a path for the unknown case.
class CalendarKind : public OpenEnum<CalendarKind> {
public:
    using OpenEnum::OpenEnum;
    static const CalendarKind ics;
    static const CalendarKind google;
    static const CalendarKind msgraph;
    static const std::array<CalendarKind, 3> &knownValues();
};
inline const CalendarKind CalendarKind::ics{QStringLiteral("ics")};
// google and msgraph have the same texts as in OAuthProvider, but the types do not convert into
// each other; going across takes an explicit construction from rawValue().
inline const CalendarKind CalendarKind::google{QStringLiteral("google")};
inline const CalendarKind CalendarKind::msgraph{QStringLiteral("msgraph")};
inline const std::array<CalendarKind, 3> &CalendarKind::knownValues()
{
    static const std::array<CalendarKind, 3> values{ics, google, msgraph};
    return values;
}

// Shares pending, ok and error with CalendarDiscoveryState, yet the two types cannot be compared
// or assigned to each other, so a sync state cannot land in a discovery field by mistake.
class CalendarSyncState : public OpenEnum<CalendarSyncState> {
public:
    using OpenEnum::OpenEnum;
    static const CalendarSyncState pending;
    static const CalendarSyncState ok;
    static const CalendarSyncState error;
    static const CalendarSyncState needsReconsent;
    static const CalendarSyncState needsFullResync;
    static const CalendarSyncState disabled;
    static const std::array<CalendarSyncState, 6> &knownValues();
};
inline const CalendarSyncState CalendarSyncState::pending{QStringLiteral("pending")};
inline const CalendarSyncState CalendarSyncState::ok{QStringLiteral("ok")};
inline const CalendarSyncState CalendarSyncState::error{QStringLiteral("error")};
// The wire text is snake_case while the constant is camelCase. Input is matched against the text,
// so "needsReconsent" would not be recognised.
inline const CalendarSyncState CalendarSyncState::needsReconsent{QStringLiteral("needs_reconsent")};
inline const CalendarSyncState CalendarSyncState::needsFullResync{QStringLiteral("needs_full_resync")};
inline const CalendarSyncState CalendarSyncState::disabled{QStringLiteral("disabled")};
inline const std::array<CalendarSyncState, 6> &CalendarSyncState::knownValues()
{
    // Order matters only to code that walks the array; isKnown() gives the same answer for any
    // order.
    static const std::array<CalendarSyncState, 6> values{pending, ok, error, needsReconsent, needsFullResync, disabled};
    return values;
}

// Each value holds one capability text. A set of them needs a container, which works because
// OpenEnum.h supplies both qHash for Qt's containers and std::hash for the standard ones.
class Capability : public OpenEnum<Capability> {
public:
    using OpenEnum::OpenEnum;
    static const Capability calendarRead;
    static const Capability calendarWrite;
    static const Capability calendarManageEvents;
    static const std::array<Capability, 3> &knownValues();
};
inline const Capability Capability::calendarRead{QStringLiteral("calendar_read")};
inline const Capability Capability::calendarWrite{QStringLiteral("calendar_write")};
inline const Capability Capability::calendarManageEvents{QStringLiteral("calendar_manage_events")};
inline const std::array<Capability, 3> &Capability::knownValues()
{
    static const std::array<Capability, 3> values{calendarRead, calendarWrite, calendarManageEvents};
    return values;
}

// needs_reconsent also occurs in CalendarSyncState with the same text, as a separate constant of a
// separate type; a change to one does not reach the other.
class ConnectionState : public OpenEnum<ConnectionState> {
public:
    using OpenEnum::OpenEnum;
    static const ConnectionState active;
    static const ConnectionState needsReconsent;
    static const ConnectionState revoked;
    static const std::array<ConnectionState, 3> &knownValues();
};
inline const ConnectionState ConnectionState::active{QStringLiteral("active")};
inline const ConnectionState ConnectionState::needsReconsent{QStringLiteral("needs_reconsent")};
inline const ConnectionState ConnectionState::revoked{QStringLiteral("revoked")};
inline const std::array<ConnectionState, 3> &ConnectionState::knownValues()
{
    static const std::array<ConnectionState, 3> values{active, needsReconsent, revoked};
    return values;
}

// A text other than "note" or "meeting" is still a valid DocumentKind, so not being a note does
// not prove that it is a meeting.
class DocumentKind : public OpenEnum<DocumentKind> {
public:
    using OpenEnum::OpenEnum;
    static const DocumentKind note;
    static const DocumentKind meeting;
    static const std::array<DocumentKind, 2> &knownValues();
};
inline const DocumentKind DocumentKind::note{QStringLiteral("note")};
inline const DocumentKind DocumentKind::meeting{QStringLiteral("meeting")};
inline const std::array<DocumentKind, 2> &DocumentKind::knownValues()
{
    static const std::array<DocumentKind, 2> values{note, meeting};
    return values;
}

// The type of MeetingOut::status. A default MeetingOut holds empty text here, which is not the
// same as created.
class MeetingStatus : public OpenEnum<MeetingStatus> {
public:
    using OpenEnum::OpenEnum;
    static const MeetingStatus created;
    static const MeetingStatus uploading;
    static const MeetingStatus queued;
    static const MeetingStatus processing;
    static const MeetingStatus complete;
    static const MeetingStatus failed;
    static const std::array<MeetingStatus, 6> &knownValues();
};
inline const MeetingStatus MeetingStatus::created{QStringLiteral("created")};
inline const MeetingStatus MeetingStatus::uploading{QStringLiteral("uploading")};
inline const MeetingStatus MeetingStatus::queued{QStringLiteral("queued")};
inline const MeetingStatus MeetingStatus::processing{QStringLiteral("processing")};
inline const MeetingStatus MeetingStatus::complete{QStringLiteral("complete")};
// MeetingOut::failedStage() compares the raw status with its own literal "failed" and not with
// this constant, so a change of the text has to be made in both places.
inline const MeetingStatus MeetingStatus::failed{QStringLiteral("failed")};
inline const std::array<MeetingStatus, 6> &MeetingStatus::knownValues()
{
    // complete marks the good end of a meeting, whereas StageState uses succeeded for a stage; the
    // two texts are not interchangeable.
    static const std::array<MeetingStatus, 6> values{created, uploading, queued, processing, complete, failed};
    return values;
}

// Has no counterpart for CalendarKind::ics, so an OAuthProvider built from that kind's text would
// hold "ics" and not be known.
class OAuthProvider : public OpenEnum<OAuthProvider> {
public:
    using OpenEnum::OpenEnum;
    static const OAuthProvider google;
    static const OAuthProvider msgraph;
    static const std::array<OAuthProvider, 2> &knownValues();
};
inline const OAuthProvider OAuthProvider::google{QStringLiteral("google")};
inline const OAuthProvider OAuthProvider::msgraph{QStringLiteral("msgraph")};
inline const std::array<OAuthProvider, 2> &OAuthProvider::knownValues()
{
    static const std::array<OAuthProvider, 2> values{google, msgraph};
    return values;
}

// Having the text active in common with ConnectionState does not make the two comparable.
class OrgMemberState : public OpenEnum<OrgMemberState> {
public:
    using OpenEnum::OpenEnum;
    static const OrgMemberState active;
    static const OrgMemberState invited;
    static const OrgMemberState suspended;
    static const std::array<OrgMemberState, 3> &knownValues();
};
inline const OrgMemberState OrgMemberState::active{QStringLiteral("active")};
inline const OrgMemberState OrgMemberState::invited{QStringLiteral("invited")};
inline const OrgMemberState OrgMemberState::suspended{QStringLiteral("suspended")};
inline const std::array<OrgMemberState, 3> &OrgMemberState::knownValues()
{
    static const std::array<OrgMemberState, 3> values{active, invited, suspended};
    return values;
}

// Neither this class nor OpenEnum defines an order, so roles can be tested for equality but not
// with less-than. Code that needs a rank has to define its own, including a place for unknown
// roles.
class OrgRole : public OpenEnum<OrgRole> {
public:
    using OpenEnum::OpenEnum;
    static const OrgRole guest;
    static const OrgRole member;
    static const OrgRole admin;
    static const OrgRole owner;
    static const std::array<OrgRole, 4> &knownValues();
};
inline const OrgRole OrgRole::guest{QStringLiteral("guest")};
inline const OrgRole OrgRole::member{QStringLiteral("member")};
inline const OrgRole OrgRole::admin{QStringLiteral("admin")};
inline const OrgRole OrgRole::owner{QStringLiteral("owner")};
inline const std::array<OrgRole, 4> &OrgRole::knownValues()
{
    static const std::array<OrgRole, 4> values{guest, member, admin, owner};
    return values;
}

// Has a single known value, but it is still an open vocabulary: another text is kept, and only
// isKnown() tells it apart.
class SeriesQuestionScope : public OpenEnum<SeriesQuestionScope> {
public:
    using OpenEnum::OpenEnum;
    static const SeriesQuestionScope series;
    static const std::array<SeriesQuestionScope, 1> &knownValues();
};
inline const SeriesQuestionScope SeriesQuestionScope::series{QStringLiteral("series")};
inline const std::array<SeriesQuestionScope, 1> &SeriesQuestionScope::knownValues()
{
    static const std::array<SeriesQuestionScope, 1> values{series};
    return values;
}

// Unknown kinds survive decoding, so a source of a new kind can still be listed even where it has
// no special handling.
class SeriesSourceKind : public OpenEnum<SeriesSourceKind> {
public:
    using OpenEnum::OpenEnum;
    static const SeriesSourceKind transcript;
    static const SeriesSourceKind summary;
    static const SeriesSourceKind personalNote;
    static const SeriesSourceKind task;
    static const std::array<SeriesSourceKind, 4> &knownValues();
};
inline const SeriesSourceKind SeriesSourceKind::transcript{QStringLiteral("transcript")};
inline const SeriesSourceKind SeriesSourceKind::summary{QStringLiteral("summary")};
// Has an underscore on the wire, so the text cannot be derived from the constant's name by copying
// it.
inline const SeriesSourceKind SeriesSourceKind::personalNote{QStringLiteral("personal_note")};
inline const SeriesSourceKind SeriesSourceKind::task{QStringLiteral("task")};
inline const std::array<SeriesSourceKind, 4> &SeriesSourceKind::knownValues()
{
    static const std::array<SeriesSourceKind, 4> values{transcript, summary, personalNote, task};
    return values;
}

// The type of StageOut::stage. MeetingOut::failedStage() hands out its raw text, so callers of
// that method receive a QString and not a StageName.
class StageName : public OpenEnum<StageName> {
public:
    using OpenEnum::OpenEnum;
    static const StageName transcribe;
    static const StageName enhance;
    static const StageName write;
    static const std::array<StageName, 3> &knownValues();
};
// failedStage() repeats this text as a literal for a failed meeting without a failed stage; the
// two must stay equal.
inline const StageName StageName::transcribe{QStringLiteral("transcribe")};
inline const StageName StageName::enhance{QStringLiteral("enhance")};
inline const StageName StageName::write{QStringLiteral("write")};
inline const std::array<StageName, 3> &StageName::knownValues()
{
    static const std::array<StageName, 3> values{transcribe, enhance, write};
    return values;
}

// The type of StageOut::state. A state the client does not know is not treated as a failure by
// failedStage(), which looks for the exact text "failed".
class StageState : public OpenEnum<StageState> {
public:
    using OpenEnum::OpenEnum;
    static const StageState pending;
    static const StageState running;
    static const StageState succeeded;
    static const StageState failed;
    static const std::array<StageState, 4> &knownValues();
};
inline const StageState StageState::pending{QStringLiteral("pending")};
inline const StageState StageState::running{QStringLiteral("running")};
inline const StageState StageState::succeeded{QStringLiteral("succeeded")};
inline const StageState StageState::failed{QStringLiteral("failed")};
inline const std::array<StageState, 4> &StageState::knownValues()
{
    static const std::array<StageState, 4> values{pending, running, succeeded, failed};
    return values;
}

// member also exists in OrgRole, but a team role and an organisation role are different types, so
// a check written for one does not compile with the other.
class TeamRole : public OpenEnum<TeamRole> {
public:
    using OpenEnum::OpenEnum;
    static const TeamRole member;
    static const TeamRole lead;
    static const std::array<TeamRole, 2> &knownValues();
};
inline const TeamRole TeamRole::member{QStringLiteral("member")};
inline const TeamRole TeamRole::lead{QStringLiteral("lead")};
inline const std::array<TeamRole, 2> &TeamRole::knownValues()
{
    static const std::array<TeamRole, 2> values{member, lead};
    return values;
}

// A value from outside this list compares equal to another value with the same text, so unknown
// kinds can still be grouped and used as hash keys.
class VocabKind : public OpenEnum<VocabKind> {
public:
    using OpenEnum::OpenEnum;
    static const VocabKind person;
    static const VocabKind acronym;
    static const VocabKind term;
    static const std::array<VocabKind, 3> &knownValues();
};
inline const VocabKind VocabKind::person{QStringLiteral("person")};
inline const VocabKind VocabKind::acronym{QStringLiteral("acronym")};
inline const VocabKind VocabKind::term{QStringLiteral("term")};
inline const std::array<VocabKind, 3> &VocabKind::knownValues()
{
    static const std::array<VocabKind, 3> values{person, acronym, term};
    return values;
}

// Default construction gives empty text, not manual, so code that creates an entry has to set the
// source itself.
class VocabSource : public OpenEnum<VocabSource> {
public:
    using OpenEnum::OpenEnum;
    static const VocabSource manual;
    static const VocabSource contacts;
    static const VocabSource roster;
    static const VocabSource correction;
    static const std::array<VocabSource, 4> &knownValues();
};
inline const VocabSource VocabSource::manual{QStringLiteral("manual")};
inline const VocabSource VocabSource::contacts{QStringLiteral("contacts")};
inline const VocabSource VocabSource::roster{QStringLiteral("roster")};
inline const VocabSource VocabSource::correction{QStringLiteral("correction")};
inline const std::array<VocabSource, 4> &VocabSource::knownValues()
{
    static const std::array<VocabSource, 4> values{manual, contacts, roster, correction};
    return values;
}

// The constants describe states only; nothing here limits which state may follow which.
class WorkSessionState : public OpenEnum<WorkSessionState> {
public:
    using OpenEnum::OpenEnum;
    static const WorkSessionState planned;
    static const WorkSessionState cancelled;
    static const WorkSessionState released;
    static const std::array<WorkSessionState, 3> &knownValues();
};
inline const WorkSessionState WorkSessionState::planned{QStringLiteral("planned")};
// Spelled with a double l. "canceled" would be kept as an unknown value, not taken as this one.
inline const WorkSessionState WorkSessionState::cancelled{QStringLiteral("cancelled")};
inline const WorkSessionState WorkSessionState::released{QStringLiteral("released")};
inline const std::array<WorkSessionState, 3> &WorkSessionState::knownValues()
{
    static const std::array<WorkSessionState, 3> values{planned, cancelled, released};
    return values;
}

} // namespace ostrel
