#pragma once

// The panel above a capture's own notes once the recording has ended: what the service is doing
// with it (turning slow after two minutes), how it ended, and the ways on: the finished meeting,
// a retry, the transcript as soon as it can be read. The capture document decides the stage; the
// panel only looks at the clock, every 15 seconds.

#include "Ostrel/Meetings/MeetingProcessingState.h"

#include <QtCore/QTimer>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace ostrel {

class DelayedProgressView;
class QuietActionButton;

struct MeetingProcessingStatusInputs {
    MeetingProcessingState state = MeetingProcessingState::queued;
    bool transcriptReady = false;
    // When processing began; without it a stage never turns slow.
    std::optional<Date> startedAt;
    bool retrying = false;
    // Replaces the standard detail of the failed stage.
    std::optional<QString> failureMessage;
    std::function<void()> onOpenMeeting;
    std::function<void()> onReadTranscript;
    std::function<void()> onRetry;
};

// What the panel shows at one moment.
struct MeetingProcessingStatusSpec {
    enum class Indicator { progress, warning, none };
    MeetingProcessingState shown = MeetingProcessingState::queued;
    QString title;
    QString detail;
    Indicator indicator = Indicator::none;
    bool viewMeeting = false;
    bool tryAgain = false;
    bool tryAgainBusy = false;
    bool readTranscript = false;
    friend bool operator==(const MeetingProcessingStatusSpec &, const MeetingProcessingStatusSpec &) = default;

    static MeetingProcessingStatusSpec make(const MeetingProcessingStatusInputs &inputs, Date now);
};

class MeetingProcessingStatusView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTopPadding = 10;
    static constexpr int kHeaderSpacing = 10;
    static constexpr int kEvaluationMilliseconds = 15000;

    explicit MeetingProcessingStatusView(std::function<Date()> now = {}, QWidget *parent = nullptr);

    void setInputs(MeetingProcessingStatusInputs inputs);
    // One evaluation of the clock (the timer's, or a test's).
    void evaluate();
    const MeetingProcessingStatusSpec &spec() const { return m_spec; }
    QLabel *titleLabel() const { return m_title; }
    QLabel *detailLabel() const { return m_detail; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void render();

    std::function<Date()> m_now;
    MeetingProcessingStatusInputs m_inputs;
    MeetingProcessingStatusSpec m_spec;
    DelayedProgressView *m_progress = nullptr;
    QLabel *m_warning = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_detail = nullptr;
    QuietActionButton *m_view = nullptr;
    QuietActionButton *m_retry = nullptr;
    QuietActionButton *m_read = nullptr;
    QTimer m_clock;
};

} // namespace ostrel
