#pragma once

// One quote under an answer about a meeting: who spoke and when, and whether the quoted place
// can still be reached. A quote of the stored transcript must match its turn exactly; one that
// names a live-transcript segment jumps at once while that segment exists, otherwise only where
// the service confirms it lies now. Main thread; QtCore only.

#include "OstrelKit/Models/MeetingChatResult.h"
#include "OstrelKit/Models/MeetingSourceResolution.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QUuid>

#include <cstdint>
#include <functional>
#include <optional>

namespace ostrel {

class MeetingQuote : public QObject {
    Q_OBJECT
public:
    using Resolver = std::function<QCoro::Task<MeetingSourceResolution>(QString meetingID, QString snapshotID, QString sourceID)>;
    struct Jumps {
        std::function<void(std::int64_t turnIndex)> toTurn;
        std::function<void(const QUuid &segment)> toLiveSegment;
    };
    enum class Footer { jump, resolving, failed, changed };

    MeetingQuote(MeetingCitation quote, std::optional<QString> meetingID, Resolver resolver, Jumps jumps, QObject *parent = nullptr);

    // What the dock holds now: the transcript Markdown (empty when none) and the live segments.
    void setContext(QString transcript, QSet<QUuid> liveSourceIDs);
    void setPresentationActive(bool active);

    const MeetingCitation &quote() const { return m_quote; }
    std::optional<QUuid> liveSource() const;
    bool showing() const { return m_showing; }
    std::optional<std::int64_t> resolved() const { return m_resolved; }
    bool resolving() const { return m_resolving; }
    bool sourceFailed() const { return m_sourceFailed; }

    bool canJump() const;
    Footer footer() const;
    // "Speaker · 1:05", the speaker alone without a timestamp.
    QString chipLabel() const;
    // The speaker, " · " and the timestamp; the speaker alone without a timestamp.
    static QString chipLabel(const MeetingCitation &quote);
    // The card's header keeps the separator.
    QString headerText() const;

    // The chip's click: opens the card and confirms a live quote that cannot jump yet.
    void show();
    void close();
    void jump();
    QCoro::Task<bool> resolve();
    void retry();

    // Whether the transcript holds a turn with this index and exactly this speaker, time and text.
    static bool matchesTranscript(const MeetingCitation &quote, const QString &transcript);

signals:
    void changed();

private:
    void setShowing(bool showing);

    const MeetingCitation m_quote;
    const std::optional<QString> m_meetingID;
    const Resolver m_resolver;
    const Jumps m_jumps;
    QString m_transcript;
    QSet<QUuid> m_liveSourceIDs;
    bool m_showing = false;
    std::optional<std::int64_t> m_resolved;
    bool m_resolving = false;
    bool m_sourceFailed = false;
};

} // namespace ostrel
