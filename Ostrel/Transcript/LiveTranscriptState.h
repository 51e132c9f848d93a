#pragma once

// The observable live transcript of one capture: the session's status, the committed words as
// the service confirms and revises them, each channel's interim text, the gaps and the speaker
// turns the transcript pane shows. Lives on the main thread; the live client is its only writer.

#include "Ostrel/Recording/CapturePorts.h"
#include "OstrelKit/Meetings/LiveMeetingRecords.h"

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <map>
#include <optional>
#include <vector>

namespace ostrel::transcript {

enum class LiveTranscriptStatus { connecting, live, reconnecting, paused, finishing, complete, interrupted };
QString statusRawValue(LiveTranscriptStatus status);
std::optional<LiveTranscriptStatus> statusFromRawValue(const QString &raw);
// The status line of the meeting page; none while live.
std::optional<QString> statusMessage(LiveTranscriptStatus status);

enum class MeetingTranscriptPresentation { connecting, waiting, live, reconnecting, paused, finishing, complete, interrupted, empty };
QString presentationRawValue(MeetingTranscriptPresentation presentation);
QString presentationTitle(MeetingTranscriptPresentation presentation);
QString presentationDetail(MeetingTranscriptPresentation presentation, bool hasConfirmedSpeech);
bool isOngoing(MeetingTranscriptPresentation presentation);
bool showsProgress(MeetingTranscriptPresentation presentation);

struct LiveTranscriptParagraph {
    Uuid id;
    QString speaker;
    std::int64_t firstSample = 0;
    std::int64_t endSample = 0;
    QSet<Uuid> sourceIDs;
    QString text;
    friend bool operator==(const LiveTranscriptParagraph &, const LiveTranscriptParagraph &) = default;
};

struct InterimScope {
    Uuid epochID;
    std::int64_t firstSample = 0;
    friend bool operator==(const InterimScope &, const InterimScope &) = default;
};

class LiveTranscriptState : public QObject, public app::LiveTranscriptState {
    Q_OBJECT
public:
    explicit LiveTranscriptState(QObject *parent = nullptr);

    LiveTranscriptStatus status() const { return m_status; }
    void setStatus(LiveTranscriptStatus status);
    const std::optional<QString> &meetingID() const { return m_meetingID; }
    void setMeetingID(const QString &meetingID);
    const std::optional<QString> &warning() const { return m_warning; }
    void setWarning(const std::optional<QString> &warning);

    const std::vector<live::LiveTranscriptWord> &words() const { return m_words; }
    const std::map<int, QString> &interims() const { return m_interims; }
    const std::map<int, InterimScope> &interimScopes() const { return m_interimScopes; }
    const std::vector<live::LiveGap> &gaps() const { return m_gaps; }
    std::int64_t revision() const { return m_revision; }
    std::int64_t displayRevision() const { return m_displayRevision; }
    const QHash<Uuid, std::size_t> &identities() const { return m_identities; }
    const QSet<Uuid> &sourceIDs() const { return m_sourceIDs; }
    const std::vector<LiveTranscriptParagraph> &paragraphs() const { return m_paragraphs; }

    void applySnapshot(const live::LiveSnapshot &snapshot);
    void updateInterim(int channel, const QString &text, const Uuid &epochID, std::int64_t firstSample);
    void clearInterims();

    bool hasContent() const;
    MeetingTranscriptPresentation presentation() const;

Q_SIGNALS:
    // Something observable changed.
    void changed();

private:
    void raiseDisplayRevision() { ++m_displayRevision; }
    void rebuildParagraphs();

    LiveTranscriptStatus m_status = LiveTranscriptStatus::connecting;
    std::optional<QString> m_meetingID;
    std::optional<QString> m_warning;
    std::vector<live::LiveTranscriptWord> m_words;
    std::map<int, QString> m_interims;
    std::map<int, InterimScope> m_interimScopes;
    std::vector<live::LiveGap> m_gaps;
    std::int64_t m_revision = 0;
    std::int64_t m_displayRevision = 0;
    QHash<Uuid, std::size_t> m_identities;
    QSet<Uuid> m_sourceIDs;
    std::vector<LiveTranscriptParagraph> m_paragraphs;
};

} // namespace ostrel::transcript
