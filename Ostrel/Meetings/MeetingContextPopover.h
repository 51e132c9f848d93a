#pragma once

// Explains one passage of a meeting's notes: asks the meeting's chat a fixed question once per
// attempt, then shows the answer with up to three quotes that jump into the transcript, or a
// compact failure with "Try again". A late reply of an earlier attempt or a closed popover is
// dropped.

#include "OstrelKit/Meetings/MeetingContextRequest.h"
#include "OstrelKit/Models/MeetingChatResult.h"

#include <QCoro/QCoroTask>
#include <QtWidgets/QFrame>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QAbstractButton;

namespace ostrel {

class MeetingQuote;
class MeetingQuoteCard;
class QuietStateView;

class MeetingContextPopover : public QFrame {
    Q_OBJECT
public:
    // The meeting's chat with an empty history in the plain question mode.
    using Ask = std::function<QCoro::Task<MeetingChatResult>(QString meetingID, QString question)>;

    MeetingContextPopover(MeetingContextRequest request, QString transcript, Ask ask, std::function<void()> onClose,
                          std::function<void(std::int64_t turnIndex)> onJump, QWidget *parent = nullptr);
    ~MeetingContextPopover() override;

    static constexpr int kWidth = 380;
    static constexpr int kShownCitations = 3;

    const MeetingContextRequest &request() const { return m_request; }
    const std::optional<MeetingChatResult> &result() const { return m_result; }
    bool failed() const { return m_failed; }
    int attempt() const { return m_attempt; }
    // The failure state's button: one more attempt.
    void retry();

    QLabel *answerLabel() const { return m_answer; }
    QWidget *waitingRow() const { return m_waiting; }
    QuietStateView *failureView() const { return m_failure; }
    QAbstractButton *retryButton() const { return m_retry; }
    QWidget *citationsBox() const { return m_citations; }
    MeetingQuoteCard *quoteCard() const { return m_quoteCard; }

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QCoro::Task<void> run(int attempt);
    void render();

    const MeetingContextRequest m_request;
    const QString m_transcript;
    const Ask m_ask;
    const std::function<void()> m_onClose;
    const std::function<void(std::int64_t)> m_onJump;
    std::optional<MeetingChatResult> m_result;
    bool m_failed = false;
    int m_attempt = 0;
    bool m_started = false;
    bool m_answerShown = false;
    QLabel *m_answer = nullptr;
    QWidget *m_citations = nullptr;
    QWidget *m_waiting = nullptr;
    QuietStateView *m_failure = nullptr;
    QAbstractButton *m_retry = nullptr;
    MeetingQuoteCard *m_quoteCard = nullptr;
    std::vector<std::shared_ptr<MeetingQuote>> m_quotes;
};

} // namespace ostrel
