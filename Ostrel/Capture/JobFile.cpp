/*
 * Turns a Job into JSON text and back, checking types, dates and case names on the way in.
 * encodeJob leaves out optional values that are not set, and decodeJob takes a missing key and an
 * explicit null alike as not set, so the two agree on what absence means. Small typed readers
 * fetch the fields and fail through badJob, so a caller gets a whole Job or an exception, never a
 * half-filled one. A key or case added on one side needs its partner on the other. The length of a
 * finished job without its pauses is worked out here too.
 */
#include "Ostrel/Capture/JobFile.h"

#include "OstrelKit/Base/Json.h"
#include "OstrelKit/Calendar/UpcomingEvent.h"

#include <QtCore/QDateTime>
#include <QtCore/QRegularExpression>
#include <QtCore/QTimeZone>

#include <cmath>

namespace ostrel::capture {

using nlohmann::json;
using app::Job;

namespace {

// Not returning lets callers use a value right after its check. JobFileError is no
// json::exception, so it passes through the handlers in decodeJob without being wrapped a second
// time.
[[noreturn]] void badJob(const std::string &what) { throw JobFileError("job.json: " + what); }

std::string utf8(const QString &text) { return text.toStdString(); }

// The pattern comes first because Qt's ISO parser takes more than the stored form:
// 2024-05-01T12:30:05+02:00 parses there but is refused here. The parser then catches what the
// pattern cannot, such as 2024-02-30T10:00:00Z, which has the right shape but is no date.
Date jobDateFromText(const std::string &text)
{
    static const QRegularExpression form(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z")));
    const auto qtext = QString::fromStdString(text);
    if (!form.match(qtext).hasMatch())
        badJob("date not in whole-second form: " + text);
    auto parsed = QDateTime::fromString(qtext, Qt::ISODate);
    if (!parsed.isValid())
        badJob("invalid date: " + text);
    return Date::fromUnixSeconds(double(parsed.toSecsSinceEpoch()));
}

// Returns null for a missing key and for a JSON null, which makes the two equal for the readers
// below. The pointer leads into the object passed in, so that object must stay alive and unchanged
// while it is used.
const json *field(const json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return nullptr;
    return &*it;
}

QString requiredText(const json &object, const char *key)
{
    const auto *value = field(object, key);
    if (!value || !value->is_string())
        badJob(std::string("missing or mistyped ") + key);
    return QString::fromStdString(value->get<std::string>());
}

std::optional<QString> optionalText(const json &object, const char *key)
{
    const auto *value = field(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_string())
        badJob(std::string("mistyped ") + key);
    return QString::fromStdString(value->get<std::string>());
}

bool requiredBool(const json &object, const char *key)
{
    const auto *value = field(object, key);
    if (!value || !value->is_boolean())
        badJob(std::string("missing or mistyped ") + key);
    return value->get<bool>();
}

// An empty array gives an empty list, but a missing key is an error, so the encoder writes
// attendees even when there are none. One item that is not text, null included, refuses the whole
// list.
QStringList requiredTexts(const json &object, const char *key)
{
    const auto *value = field(object, key);
    if (!value || !value->is_array())
        badJob(std::string("missing or mistyped ") + key);
    QStringList texts;
    for (const auto &item : *value) {
        if (!item.is_string())
            badJob(std::string("mistyped item of ") + key);
        texts << QString::fromStdString(item.get<std::string>());
    }
    return texts;
}

std::optional<Date> optionalDate(const json &object, const char *key)
{
    const auto text = optionalText(object, key);
    if (!text)
        return std::nullopt;
    return jobDateFromText(utf8(*text));
}

std::optional<Uuid> optionalUuid(const json &object, const char *key)
{
    const auto text = optionalText(object, key);
    if (!text)
        return std::nullopt;
    const auto uuid = Uuid::parse(*text);
    if (!uuid)
        badJob(std::string("invalid UUID in ") + key);
    return uuid;
}

// Whole numbers and fractions both pass, so 12 reads as 12.0; a number in quotes is refused.
double requiredNumber(const json &object, const char *key)
{
    const auto *value = field(object, key);
    if (!value || !value->is_number())
        badJob(std::string("missing or mistyped ") + key);
    return value->get<double>();
}

json selectionJson(const app::CaptureSelection &s)
{
    json out = json::object();
    out["version"] = s.version;
    out["selection"] = utf8(s.selection);
    json attendees = json::array();
    for (const auto &a : s.attendees)
        attendees.push_back(utf8(a));
    out["attendees"] = attendees;
    // Tests whether a value is set, not whether it has text: an empty title is written as an empty
    // string and comes back set, while an unset one leaves no key.
    const auto put = [&](const char *key, const std::optional<QString> &v) {
        if (v)
            out[key] = utf8(*v);
    };
    put("title", s.title);
    put("occurrence_id", s.occurrenceID);
    put("calendar_event_id", s.calendarEventID);
    put("local_event_occurrence_id", s.localEventOccurrenceID);
    put("local_series_key", s.localSeriesKey);
    if (s.scheduledEndAt)
        out["scheduled_end_at"] = utf8(jobDateText(*s.scheduledEndAt));
    if (s.preparation) {
        json prep = {{"id", utf8(s.preparation->id)}, {"body_md", utf8(s.preparation->bodyMD)}};
        if (!s.preparation->version.isEmpty())
            prep["version"] = utf8(s.preparation->version);
        out["preparation"] = prep;
    }
    return out;
}

app::CaptureSelection selectionFromJson(const json &in)
{
    if (!in.is_object())
        badJob("captureSelection is not an object");
    app::CaptureSelection s;
    // Requires a JSON integer: 2 passes, while 2.0 is parsed as a floating-point number and
    // refused.
    const auto *version = field(in, "version");
    if (!version || !version->is_number_integer())
        badJob("captureSelection.version");
    s.version = version->get<int>();
    s.selection = requiredText(in, "selection");
    s.attendees = requiredTexts(in, "attendees");
    s.title = optionalText(in, "title");
    s.occurrenceID = optionalText(in, "occurrence_id");
    s.calendarEventID = optionalText(in, "calendar_event_id");
    s.localEventOccurrenceID = optionalText(in, "local_event_occurrence_id");
    s.localSeriesKey = optionalText(in, "local_series_key");
    // Brought to canonical form when read, so a key stored in another form still ends up canonical
    // in memory; selectionJson writes the key as it stands.
    if (s.localSeriesKey)
        s.localSeriesKey = canonicalSeriesKey(*s.localSeriesKey);
    s.scheduledEndAt = optionalDate(in, "scheduled_end_at");
    if (const auto *prep = field(in, "preparation")) {
        if (!prep->is_object())
            badJob("captureSelection.preparation");
        s.preparation = app::CapturePreparation{requiredText(*prep, "id"), requiredText(*prep, "body_md"),
                                                optionalText(*prep, "version").value_or(QString())};
    }
    return s;
}

// The names must match the table in decodeJob, which refuses unknown ones: a case named here but
// not there would make its own file unreadable. The return after the switch covers a value outside
// the enumeration.
const char *outcomeText(app::CaptureOutcome o)
{
    switch (o) {
    case app::CaptureOutcome::complete: return "complete";
    case app::CaptureOutcome::failed: return "failed";
    case app::CaptureOutcome::noConversation: return "noConversation";
    case app::CaptureOutcome::notesOnly: return "notesOnly";
    }
    return "failed";
}

} // namespace

// Rounds down, also before 1970: 5.9 becomes second 5 and -0.5 becomes -1, where a plain cast
// would give 0. The Z is literal text in the pattern and holds because the time is built in UTC.
QString jobDateText(Date date)
{
    const auto seconds = std::int64_t(std::floor(date.unixSeconds()));
    return QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::utc()).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss'Z'"));
}

// The keys decodeJob requires (id, startedAt, attendees, hadSystemAudio and enhanced) are written
// unconditionally. Dates lose their fraction here, so a job read back can start up to a second
// earlier than the one saved.
QByteArray encodeJob(const Job &job)
{
    json out = json::object(); // a std::map: the keys come out sorted
    const auto put = [&](const char *key, const std::optional<QString> &v) {
        if (v)
            out[key] = utf8(*v);
    };
    out["id"] = utf8(job.id);
    out["startedAt"] = utf8(jobDateText(job.startedAt));
    if (job.endedAt)
        out["endedAt"] = utf8(jobDateText(*job.endedAt));
    put("title", job.title);
    json attendees = json::array();
    for (const auto &a : job.attendees)
        attendees.push_back(utf8(a));
    out["attendees"] = attendees;
    put("calendarEventID", job.calendarEventID);
    if (job.failedStage)
        out["failedStage"] = utf8(app::pipelineStageName(*job.failedStage));
    put("failureMessage", job.failureMessage);
    put("noteFilename", job.noteFilename);
    out["hadSystemAudio"] = job.hadSystemAudio;
    out["enhanced"] = job.enhanced;
    put("serverMeetingID", job.serverMeetingID);
    // No pauses means no key, and decodeJob leaves the list empty then. A span still open has no
    // resumedAt, which activeDuration counts as paused until the end.
    if (!job.pauseSpans.empty()) {
        json spans = json::array();
        for (const auto &span : job.pauseSpans) {
            json item = {{"pausedAt", utf8(jobDateText(span.pausedAt))}};
            if (span.resumedAt)
                item["resumedAt"] = utf8(jobDateText(*span.resumedAt));
            spans.push_back(item);
        }
        out["pauseSpans"] = spans;
    }
    // Here an empty list differs from none: a set but empty list is written as [] and read back as
    // set, while an unset one has no key. The gaps are plain numbers and keep their fraction,
    // unlike the dates of the pauses.
    if (job.systemAudioGaps) {
        json gaps = json::array();
        for (const auto &gap : *job.systemAudioGaps) {
            json item = {{"lostAt", gap.lostAt}};
            if (gap.restoredAt)
                item["restoredAt"] = *gap.restoredAt;
            gaps.push_back(item);
        }
        out["systemAudioGaps"] = gaps;
    }
    if (job.outcome)
        out["outcome"] = outcomeText(*job.outcome);
    if (job.discardRequested)
        out["discardRequested"] = *job.discardRequested;
    // tooShort is the one reason tested for; another value is stored as requested, so a new reason
    // needs its own name here and in decodeJob.
    if (job.discardReason)
        out["discardReason"] = *job.discardReason == app::MeetingDiscardReason::tooShort ? "tooShort" : "requested";
    put("linkedCaptureNotes", job.linkedCaptureNotes);
    if (job.captureSelection)
        out["captureSelection"] = selectionJson(*job.captureSelection);
    put("personalNotesBaseVersion", job.personalNotesBaseVersion);
    if (job.audioCleanupVersion)
        out["audioCleanup"] = json{{"version", *job.audioCleanupVersion}};
    if (job.liveCaptureID)
        out["liveCaptureID"] = utf8(job.liveCaptureID->uuidString());
    if (job.liveSessionID)
        out["liveSessionID"] = utf8(job.liveSessionID->uuidString());
    put("audioAccountIdentity", job.audioAccountIdentity);
    put("audioServerIdentity", job.audioServerIdentity);
    return QByteArray::fromStdString(out.dump(2));
}

// Parsing and field reading each have a handler that turns the library's exceptions into
// JobFileError. Keys that are not asked for are ignored and are gone after the next save, as Job
// has no place for them.
Job decodeJob(const QByteArray &bytes)
{
    json in;
    try {
        in = json::parse(bytes.toStdString());
    } catch (const json::exception &e) {
        badJob(e.what());
    }
    if (!in.is_object())
        badJob("not an object");
    try {
        Job job;
        job.id = requiredText(in, "id");
        job.startedAt = jobDateFromText(utf8(requiredText(in, "startedAt")));
        job.attendees = requiredTexts(in, "attendees");
        job.hadSystemAudio = requiredBool(in, "hadSystemAudio");
        job.enhanced = requiredBool(in, "enhanced");
        job.endedAt = optionalDate(in, "endedAt");
        job.title = optionalText(in, "title");
        job.calendarEventID = optionalText(in, "calendarEventID");
        if (const auto stage = optionalText(in, "failedStage"))
            job.failedStage = app::pipelineStageNamed(*stage);
        job.failureMessage = optionalText(in, "failureMessage");
        job.noteFilename = optionalText(in, "noteFilename");
        job.serverMeetingID = optionalText(in, "serverMeetingID");
        if (const auto *spans = field(in, "pauseSpans")) {
            if (!spans->is_array())
                badJob("pauseSpans");
            for (const auto &item : *spans) {
                if (!item.is_object())
                    badJob("pauseSpans item");
                job.pauseSpans.push_back({jobDateFromText(utf8(requiredText(item, "pausedAt"))), optionalDate(item, "resumedAt")});
            }
        }
        if (const auto *gaps = field(in, "systemAudioGaps")) {
            if (!gaps->is_array())
                badJob("systemAudioGaps");
            // Set before the loop so that an empty array still yields a set list.
            job.systemAudioGaps.emplace();
            for (const auto &item : *gaps) {
                if (!item.is_object())
                    badJob("systemAudioGaps item");
                app::SystemAudioGap gap{requiredNumber(item, "lostAt"), std::nullopt};
                // Looks first because requiredNumber refuses a missing key or a null, and both are
                // allowed here for a gap without a restore time.
                if (field(item, "restoredAt"))
                    gap.restoredAt = requiredNumber(item, "restoredAt");
                job.systemAudioGaps->push_back(gap);
            }
        }
        if (const auto outcome = optionalText(in, "outcome")) {
            static const std::map<QString, app::CaptureOutcome> outcomes = {
                {QStringLiteral("complete"), app::CaptureOutcome::complete},
                {QStringLiteral("failed"), app::CaptureOutcome::failed},
                {QStringLiteral("noConversation"), app::CaptureOutcome::noConversation},
                {QStringLiteral("notesOnly"), app::CaptureOutcome::notesOnly}};
            const auto it = outcomes.find(*outcome);
            if (it == outcomes.end())
                badJob("unknown outcome");
            job.outcome = it->second;
        }
        if (const auto *discard = field(in, "discardRequested")) {
            if (!discard->is_boolean())
                badJob("discardRequested");
            job.discardRequested = discard->get<bool>();
        }
        if (const auto reason = optionalText(in, "discardReason")) {
            if (*reason == QLatin1String("requested"))
                job.discardReason = app::MeetingDiscardReason::requested;
            else if (*reason == QLatin1String("tooShort"))
                job.discardReason = app::MeetingDiscardReason::tooShort;
            else
                badJob("unknown discardReason");
        }
        job.linkedCaptureNotes = optionalText(in, "linkedCaptureNotes");
        if (const auto *selection = field(in, "captureSelection"))
            job.captureSelection = selectionFromJson(*selection);
        job.personalNotesBaseVersion = optionalText(in, "personalNotesBaseVersion");
        // Something other than an object gives a null version, so a wrong container and a wrong
        // version fail at the same check.
        if (const auto *cleanup = field(in, "audioCleanup")) {
            const auto *version = cleanup->is_object() ? field(*cleanup, "version") : nullptr;
            if (!version || !version->is_number_integer())
                badJob("audioCleanup");
            job.audioCleanupVersion = version->get<std::int64_t>();
        }
        job.liveCaptureID = optionalUuid(in, "liveCaptureID");
        job.liveSessionID = optionalUuid(in, "liveSessionID");
        job.audioAccountIdentity = optionalText(in, "audioAccountIdentity");
        job.audioServerIdentity = optionalText(in, "audioServerIdentity");
        return job;
    } catch (const json::exception &e) {
        badJob(e.what());
    }
}

} // namespace ostrel::capture

namespace ostrel::app {

// Seconds captured without the pauses; nothing is returned while there is no end. From 10:00 to
// 11:00, with a pause from 10:10 to 10:25 and one opened at 10:50 and never resumed, 3600 - 900 -
// 600 leaves 2100. Each span is subtracted in full, so the spans must not overlap.
std::optional<double> Job::activeDuration() const
{
    if (!endedAt)
        return std::nullopt;
    double paused = 0;
    for (const auto &span : pauseSpans) {
        // An open pause runs to the end, and a resume later than the end is cut back to it. A
        // pause that begins after the end then comes out negative, and the max below makes it
        // zero.
        const Date end = std::min(span.resumedAt.value_or(*endedAt), *endedAt);
        paused += std::max(0.0, end.secondsSince(span.pausedAt));
    }
    return std::max(0.0, endedAt->secondsSince(startedAt) - paused);
}

} // namespace ostrel::app
