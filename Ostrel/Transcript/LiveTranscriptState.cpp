#include "Ostrel/Transcript/LiveTranscriptState.h"

#include "Ostrel/Transcript/TranscriptGrouping.h"

#include <QtCore/QCoreApplication>

#include <algorithm>
#include "OstrelKit/Strings/TextLookup.h"

namespace ostrel::transcript {
namespace {

bool isBlank(const QString &text)
{
    return text.trimmed().isEmpty();
}

} // namespace

QString statusRawValue(LiveTranscriptStatus status)
{
    switch (status) {
    case LiveTranscriptStatus::connecting: return QStringLiteral("connecting");
    case LiveTranscriptStatus::live: return QStringLiteral("live");
    case LiveTranscriptStatus::reconnecting: return QStringLiteral("reconnecting");
    case LiveTranscriptStatus::paused: return QStringLiteral("paused");
    case LiveTranscriptStatus::finishing: return QStringLiteral("finishing");
    case LiveTranscriptStatus::complete: return QStringLiteral("complete");
    case LiveTranscriptStatus::interrupted: return QStringLiteral("interrupted");
    }
    return {};
}

std::optional<LiveTranscriptStatus> statusFromRawValue(const QString &raw)
{
    for (auto status : {LiveTranscriptStatus::connecting, LiveTranscriptStatus::live, LiveTranscriptStatus::reconnecting,
                        LiveTranscriptStatus::paused, LiveTranscriptStatus::finishing, LiveTranscriptStatus::complete,
                        LiveTranscriptStatus::interrupted}) {
        if (statusRawValue(status) == raw)
            return status;
    }
    return std::nullopt;
}

std::optional<QString> statusMessage(LiveTranscriptStatus status)
{
    switch (status) {
    case LiveTranscriptStatus::connecting: return Strings::TextLookup::localizedText("Connecting live transcript…");
    case LiveTranscriptStatus::live: return std::nullopt;
    case LiveTranscriptStatus::reconnecting: return Strings::TextLookup::localizedText("Reconnecting the live transcript…");
    case LiveTranscriptStatus::paused: return Strings::TextLookup::localizedText("Capture paused");
    case LiveTranscriptStatus::finishing: return Strings::TextLookup::localizedText("Finishing the transcript. The microphone is off.");
    case LiveTranscriptStatus::complete: return Strings::TextLookup::localizedText("Transcript saved");
    case LiveTranscriptStatus::interrupted: return Strings::TextLookup::localizedText("Transcription interrupted");
    }
    return std::nullopt;
}

QString presentationRawValue(MeetingTranscriptPresentation p)
{
    switch (p) {
    case MeetingTranscriptPresentation::connecting: return QStringLiteral("connecting");
    case MeetingTranscriptPresentation::waiting: return QStringLiteral("waiting");
    case MeetingTranscriptPresentation::live: return QStringLiteral("live");
    case MeetingTranscriptPresentation::reconnecting: return QStringLiteral("reconnecting");
    case MeetingTranscriptPresentation::paused: return QStringLiteral("paused");
    case MeetingTranscriptPresentation::finishing: return QStringLiteral("finishing");
    case MeetingTranscriptPresentation::complete: return QStringLiteral("complete");
    case MeetingTranscriptPresentation::interrupted: return QStringLiteral("interrupted");
    case MeetingTranscriptPresentation::empty: return QStringLiteral("empty");
    }
    return {};
}

QString presentationTitle(MeetingTranscriptPresentation p)
{
    switch (p) {
    case MeetingTranscriptPresentation::connecting: return Strings::TextLookup::localizedText("Connecting to transcription");
    case MeetingTranscriptPresentation::waiting: return Strings::TextLookup::localizedText("Listening for speech");
    case MeetingTranscriptPresentation::live: return Strings::TextLookup::localizedText("Live transcript");
    case MeetingTranscriptPresentation::reconnecting: return Strings::TextLookup::localizedText("Reconnecting");
    case MeetingTranscriptPresentation::paused: return Strings::TextLookup::localizedText("Capture paused");
    case MeetingTranscriptPresentation::finishing: return Strings::TextLookup::localizedText("Finishing the transcript");
    case MeetingTranscriptPresentation::complete: return Strings::TextLookup::localizedText("Transcript saved");
    case MeetingTranscriptPresentation::interrupted: return Strings::TextLookup::localizedText("Transcription interrupted");
    case MeetingTranscriptPresentation::empty: return Strings::TextLookup::localizedText("Meeting ended");
    }
    return {};
}

QString presentationDetail(MeetingTranscriptPresentation p, bool hasConfirmedSpeech)
{
    switch (p) {
    case MeetingTranscriptPresentation::connecting: return Strings::TextLookup::localizedText("Your transcript will appear once speech arrives.");
    case MeetingTranscriptPresentation::waiting: return Strings::TextLookup::localizedText("The first words will appear here.");
    case MeetingTranscriptPresentation::live: return Strings::TextLookup::localizedText("Speech appears here as it arrives.");
    case MeetingTranscriptPresentation::reconnecting:
        return hasConfirmedSpeech ? Strings::TextLookup::localizedText("The transcript so far is saved. Trying to reconnect automatically.")
                                  : Strings::TextLookup::localizedText("Trying to reconnect automatically. New speech may take a moment to arrive.");
    case MeetingTranscriptPresentation::paused: return Strings::TextLookup::localizedText("New speech is not captured while the meeting is paused.");
    case MeetingTranscriptPresentation::finishing: return Strings::TextLookup::localizedText("The microphone is off. The last words are being finalized.");
    case MeetingTranscriptPresentation::complete: return Strings::TextLookup::localizedText("Your transcript is ready to read.");
    case MeetingTranscriptPresentation::interrupted:
        return hasConfirmedSpeech ? Strings::TextLookup::localizedText("Some speech may be missing. The transcript below has been saved.")
                                  : Strings::TextLookup::localizedText("No confirmed speech is available. You can still keep your own notes.");
    case MeetingTranscriptPresentation::empty: return Strings::TextLookup::localizedText("No speech was captured in this transcript.");
    }
    return {};
}

bool isOngoing(MeetingTranscriptPresentation p)
{
    return p != MeetingTranscriptPresentation::complete && p != MeetingTranscriptPresentation::interrupted &&
           p != MeetingTranscriptPresentation::empty;
}

bool showsProgress(MeetingTranscriptPresentation p)
{
    return p == MeetingTranscriptPresentation::connecting || p == MeetingTranscriptPresentation::reconnecting ||
           p == MeetingTranscriptPresentation::finishing;
}

LiveTranscriptState::LiveTranscriptState(QObject *parent) : QObject(parent) {}

void LiveTranscriptState::setStatus(LiveTranscriptStatus status)
{
    if (m_status == status)
        return;
    m_status = status;
    Q_EMIT changed();
}

void LiveTranscriptState::setMeetingID(const QString &meetingID)
{
    if (m_meetingID == meetingID)
        return;
    m_meetingID = meetingID;
    Q_EMIT changed();
}

void LiveTranscriptState::setWarning(const std::optional<QString> &warning)
{
    if (m_warning == warning)
        return;
    m_warning = warning;
    Q_EMIT changed();
}

void LiveTranscriptState::applySnapshot(const live::LiveSnapshot &snapshot)
{
    if (snapshot.replacesAll.value_or(false)) {
        m_words.clear();
        m_identities.clear();
        m_sourceIDs.clear();
        m_paragraphs.clear();
    }
    for (const live::LiveTranscriptWord &turn : snapshot.turns) {
        if (const auto it = m_identities.constFind(turn.id); it != m_identities.constEnd()) {
            m_words[*it] = turn;
        } else {
            m_identities.insert(turn.id, m_words.size());
            m_words.push_back(turn);
        }
    }
    m_gaps = snapshot.gaps;
    if (!m_words.empty()) {
        std::sort(m_words.begin(), m_words.end(), [](const live::LiveTranscriptWord &a, const live::LiveTranscriptWord &b) {
            return TranscriptGrouping::comesBefore(a.firstSample, a.channel, a.id, b.firstSample, b.channel, b.id);
        });
        m_identities.clear();
        for (std::size_t i = 0; i < m_words.size(); ++i)
            m_identities.insert(m_words[i].id, i);
        m_sourceIDs = QSet<Uuid>(m_identities.keyBegin(), m_identities.keyEnd());
        rebuildParagraphs();
    }
    m_revision = snapshot.revision;
    raiseDisplayRevision();

    // Interims the service has covered, then those committed words have overtaken.
    for (auto it = m_interimScopes.begin(); it != m_interimScopes.end();) {
        const int channel = it->first;
        bool covered = false;
        if (channel >= 0 && std::size_t(channel) < snapshot.coverage.size()) {
            for (const live::LiveCoverageRange &range : snapshot.coverage[std::size_t(channel)]) {
                if (range.firstSample <= it->second.firstSample && it->second.firstSample < range.endSample)
                    covered = true;
            }
        }
        if (covered) {
            m_interims.erase(channel);
            it = m_interimScopes.erase(it);
        } else {
            ++it;
        }
    }
    for (const live::LiveTranscriptWord &turn : snapshot.turns) {
        const auto it = m_interimScopes.find(int(turn.channel));
        if (it != m_interimScopes.end() && it->second.epochID == turn.epochID && it->second.firstSample < turn.endSample) {
            m_interims.erase(it->first);
            m_interimScopes.erase(it);
        }
    }
    Q_EMIT changed();
}

void LiveTranscriptState::rebuildParagraphs()
{
    std::vector<TranscriptGrouping::Word> words;
    words.reserve(m_words.size());
    for (const auto &w : m_words)
        words.push_back({w.id, w.epochID, w.channel, w.firstSample, w.endSample, w.speaker, w.text});
    std::vector<std::pair<std::int64_t, std::int64_t>> breaks;
    for (const auto &gap : m_gaps) {
        if (gap.reason != QLatin1String("pending"))
            breaks.emplace_back(gap.firstSample, gap.endSample);
    }
    m_paragraphs.clear();
    for (const auto &g : TranscriptGrouping::group(std::move(words), breaks)) {
        LiveTranscriptParagraph p;
        p.id = g.id;
        p.speaker = g.speaker;
        p.firstSample = g.firstSample;
        p.endSample = g.endSample;
        p.sourceIDs = QSet<Uuid>(g.wordIDs.begin(), g.wordIDs.end());
        p.text = g.text;
        m_paragraphs.push_back(std::move(p));
    }
}

void LiveTranscriptState::updateInterim(int channel, const QString &text, const Uuid &epochID, std::int64_t firstSample)
{
    if (!text.isEmpty()) {
        const auto it = m_interims.find(channel);
        if (it == m_interims.end() || it->second != text)
            raiseDisplayRevision();
        m_interims[channel] = text;
        m_interimScopes[channel] = {epochID, firstSample};
    } else {
        if (m_interims.count(channel) > 0)
            raiseDisplayRevision();
        m_interims.erase(channel);
        m_interimScopes.erase(channel);
    }
    Q_EMIT changed();
}

void LiveTranscriptState::clearInterims()
{
    if (!m_interims.empty())
        raiseDisplayRevision();
    m_interims.clear();
    m_interimScopes.clear();
    Q_EMIT changed();
}

bool LiveTranscriptState::hasContent() const
{
    if (!m_paragraphs.empty())
        return true;
    return std::any_of(m_interims.begin(), m_interims.end(), [](const auto &entry) { return !isBlank(entry.second); });
}

MeetingTranscriptPresentation LiveTranscriptState::presentation() const
{
    switch (m_status) {
    case LiveTranscriptStatus::connecting:
        return MeetingTranscriptPresentation::connecting;
    case LiveTranscriptStatus::live:
        if (!m_words.empty())
            return MeetingTranscriptPresentation::live;
        return std::any_of(m_interims.begin(), m_interims.end(), [](const auto &e) { return !isBlank(e.second); })
                   ? MeetingTranscriptPresentation::live
                   : MeetingTranscriptPresentation::waiting;
    case LiveTranscriptStatus::reconnecting:
        return MeetingTranscriptPresentation::reconnecting;
    case LiveTranscriptStatus::paused:
        return MeetingTranscriptPresentation::paused;
    case LiveTranscriptStatus::finishing:
        return MeetingTranscriptPresentation::finishing;
    case LiveTranscriptStatus::complete:
        if (!m_words.empty())
            return MeetingTranscriptPresentation::complete;
        return m_gaps.empty() ? MeetingTranscriptPresentation::empty : MeetingTranscriptPresentation::interrupted;
    case LiveTranscriptStatus::interrupted:
        return MeetingTranscriptPresentation::interrupted;
    }
    return MeetingTranscriptPresentation::connecting;
}

} // namespace ostrel::transcript

#include "moc_LiveTranscriptState.cpp"
