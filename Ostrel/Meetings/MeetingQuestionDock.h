#pragma once

// The question dock laid over a meeting's detail: a launcher, and once open the conversation of
// the meeting (or of its series), the composer with its two fixed prompts, stop, retry, a new
// conversation, the series switch, the way back to a series answer and the storage warning. It
// keeps no copy of the chat: every render reads the store.

#include "OstrelKit/Meetings/MeetingChatStore.h"
#include "OstrelKit/Meetings/MeetingQuote.h"
#include "OstrelKit/Meetings/QuestionDockScope.h"
#include "OstrelKit/Meetings/SeriesSourceOpening.h"

#include <QtWidgets/QWidget>

#include <QtCore/QEasingCurve>
#include <QtCore/QSet>
#include <QtCore/QUuid>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class QAbstractButton;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QTimer;
class QVBoxLayout;
class QVariantAnimation;

namespace ostrel {

class DetailActionButton;
class DetailCommandMenu;
class AppScrollObservation;
class MeetingChatClickBoundary;
class MeetingTextTabs;
struct Command;
class MeetingDockPopover;
class MeetingQuoteCard;
class MeetingQuotePill;
class SeriesSourceCard;
class SeriesSourceRow;
class QuietActionButton;

class MeetingQuestionDock : public QWidget {
    Q_OBJECT
public:
    struct Target {
        QString meetingID;                 // empty: the series alone
        std::optional<QString> seriesID;
        QString title;
        bool seriesScope = false;
        bool canReturnToAnswer = false;
        std::optional<QString> transcript;
        bool liveTranscript = false;
        bool liveTextAvailable = false;
        QSet<QUuid> liveSourceIDs;

        QuestionDockScope scope() const;
        friend bool operator==(const Target &, const Target &) = default;
    };
    struct Actions {
        std::function<void(bool)> setSeriesScope;
        // A cited transcript turn of the shown meeting.
        std::function<void(std::int64_t turnIndex)> jump;
        // A meeting cited by a series answer.
        std::function<void(const SeriesSource &source)> openSeriesSource;
        std::function<void()> returnToAnswer;
        // Where a quoted live segment lies now, and the way to a live segment still shown.
        MeetingQuote::Resolver resolveLiveSource;
        std::function<void(const QUuid &segment)> liveJump;
        // Checks a cited series source with the service and answers its current copy.
        std::function<QCoro::Task<SeriesSource>(QString seriesID, SeriesSource source)> verifySeriesSource;
        std::function<std::optional<QString>()> accountUserID;
        std::function<bool()> isSignedIn;
        // Asks before the active conversation is deleted; none shows the standard question.
        std::function<bool(QWidget *parent)> confirmDelete;
        // Where "Copy answer" puts the answer's Markdown; none: the clipboard.
        std::function<void(const QString &text)> copyText;
    };

    MeetingQuestionDock(MeetingChatStore &store, Actions actions, QWidget *parent = nullptr);
    // Points between the lines of a question's bubble.
    static constexpr int kQuestionLineSpacing = 3;
    ~MeetingQuestionDock() override;

    void setTarget(std::optional<Target> target);
    // The conversation key of the target: the series scope key, else the meeting's id.
    std::optional<QString> key() const;
    // Whether the composer may be used for the target.
    bool canAsk() const;
    // Whether the draft may be sent now: askable, not busy, not blank, at most 2,000 characters.
    bool canSend() const;
    void render();

    // The panel's open height for a space `spaceHeight` high.
    static int openHeight(int spaceHeight);
    // Where the dock lies in a space of `space`: centred at the bottom, 22 in from the sides and
    // 18 up from the bottom, at most 770 wide open and 660 closed.
    static QRect frameIn(QSize space, bool open);
    // How far the open panel moves for a drag of `dy` on its handle: fully down, a little up.
    static double dragOffsetFor(double dy);
    // Whether a drag released at `dy`, heading for `predictedDy`, closes the dock.
    static bool dragCloses(double dy, double predictedDy);
    // The frame for the space the host gives it, moved down by the handle's drag.
    QRect frameInSpace(QSize space) const;
    bool isOpen() const;
    double dragOffset() const { return m_dragOffset; }
    QWidget *handle() const { return m_handle; }
    QPushButton *launcher() const { return m_launcher; }
    // The chat symbol of the closed bar.
    QLabel *launcherSymbol() const { return m_launcherSymbol; }

    // The conversation options: a new conversation, the listed and the deleted threads, delete.
    static std::vector<Command> conversationCommands(MeetingChatStore &store, const QString &key, std::function<void()> afterNew,
                                                     std::function<void()> askDelete);
    // The questions offered on an empty conversation.
    static std::vector<QString> suggestedQuestions(bool series);
    // A thread's menu title: its first question, else its draft; "New conversation" when blank.
    static QString threadSummary(const MeetingChatArchive::Thread &thread);
    DetailCommandMenu *optionsMenu() const { return m_options; }
    MeetingTextTabs *scopeTabs() const { return m_scope; }
    QLabel *heading() const { return m_heading; }
    // The chat symbol of the header.
    QLabel *headerSymbol() const { return m_chatIcon; }

    QPlainTextEdit *composer() const { return m_composer; }
    QScrollArea *conversationView() const { return m_conversation; }
    // The conversation's quote chips and series source rows, in the order shown.
    std::vector<MeetingQuotePill *> quotePills() const;
    std::vector<SeriesSourceRow *> sourceRows() const;
    // Shown when an answer arrives while the reader is scrolled away from the end.
    QAbstractButton *showLatestButton() const { return m_showLatest; }
    bool followingLatest() const { return m_followingLatest; }
    MeetingQuoteCard *quoteCard() const { return m_quoteCard; }
    SeriesSourceCard *sourceCard() const { return m_sourceCard; }
    // The popovers that hold the two cards, anchored at the chip or row that opened them.
    MeetingDockPopover *quotePopover() const { return m_quotePopover; }
    MeetingDockPopover *sourcePopover() const { return m_sourcePopover; }

    // Opens the conversation, easing the frame over 0.28 s when `animated`; the keyboard goes to
    // the question once it is open.
    void openDock(bool animated);
    // Closes the conversation, easing over 0.19 s when `animated`; `restoreLauncherFocus` puts the
    // keyboard back on the launcher.
    void closeDock(bool animated, bool restoreLauncherFocus);
    // Takes `frame` (from frameInSpace), easing there when an open, a close or a spring-back asked to.
    void place(const QRect &frame);
    // Whether frames ease: not under the desktop's reduce-motion setting.
    bool motionAllowed() const;
    // The curve the dock's motions follow.
    static QEasingCurve motionCurve();
    // The handle's drag: follows it while it moves, closes or springs back when it ends.
    void dragHandle(double dy);
    void endHandleDrag(double dy, double predictedDy);

Q_SIGNALS:
    // The dock's frame changed (opened, closed, dragged): its host places it again.
    void frameChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void send();
    void confirmDelete();
    void copyAnswer(const Uuid &message);
    void renderSuggestions(bool series);
    void openQuote(const Uuid &message, int n, QWidget *anchor);
    void openSource(const Uuid &message, int n, QWidget *anchor);
    // The source's opening, kept across redraws; made on first use.
    std::shared_ptr<SeriesSourceOpening> sourceOpening(const Uuid &message, int n);
    // Builds the conversation's widgets again; answers whether its content changed.
    bool renderConversation(const MeetingChatStore::Conversation &c);
    QWidget *messageRow(const MeetingChatMessage &m);

    MeetingChatStore &m_store;
    Actions m_actions;
    std::optional<Target> m_target;
    QPushButton *m_launcher = nullptr;
    QWidget *m_handle = nullptr;
    double m_dragOffset = 0;
    bool m_wasOpen = false;
    // An answer or failure came while the dock was closed: the next opening shows the end once.
    bool m_answerArrivedWhileClosed = false;
    bool m_wasBusy = false;
    std::optional<QString> m_busyKey;
    QVariantAnimation *m_motion = nullptr;
    // The duration of the next placement's motion; 0 places at once.
    int m_nextMotionMs = 0;
    // A key press or release reached the close button or the launcher last: what it triggers
    // does not move. Consumed by motionForEvent.
    bool m_keyEvent = false;
    bool motionForEvent();
    QLabel *m_launcherSymbol = nullptr;
    QLabel *m_launcherPrompt = nullptr;
    QLabel *m_resume = nullptr;
    QLabel *m_chevron = nullptr;
    QLabel *m_chatIcon = nullptr;
    // The chat symbol in the label colour on the launcher and muted in the header, drawn in the
    // dock's appearance.
    void paintSymbols();
    QColor launcherSymbolColor() const;
    QColor headerSymbolColor() const;
    QLabel *m_tooLong = nullptr;
    MeetingChatClickBoundary *m_boundary = nullptr;
    QWidget *m_panel = nullptr;
    QLabel *m_heading = nullptr;
    QLabel *m_title = nullptr;
    MeetingTextTabs *m_scope = nullptr;
    DetailActionButton *m_back = nullptr;
    DetailCommandMenu *m_options = nullptr;
    DetailActionButton *m_close = nullptr;
    QScrollArea *m_conversation = nullptr;
    QWidget *m_content = nullptr;
    // The message rows, between the prompts above and the failure block below.
    QWidget *m_rows = nullptr;
    QVBoxLayout *m_messages = nullptr;
    QAbstractButton *m_showLatest = nullptr;
    void placeShowLatest();
    // A series source's request ends when its row is gone or scrolled out of the conversation.
    void cancelSourcesOffScreen();
    QTimer *m_sourceCheck = nullptr;
    // The view stays at the newest answer while the reader is within 48 points of the end; only
    // the reader's own scrolling leaves or rejoins it.
    bool m_followingLatest = true;
    bool m_userScrolling = false;
    // The conversation area belongs to one thread of one key: another thread's starts at its top
    // and follows the end again only on the next change to it, or the reader's own scrolling.
    QString m_area;
    bool m_freshArea = false;
    AppScrollObservation *m_scrollObservation = nullptr;
    void scrollToLatest();
    QWidget *m_quick = nullptr;
    QWidget *m_failure = nullptr;
    QLabel *m_failedQuestion = nullptr;
    QLabel *m_error = nullptr;
    QWidget *m_deleted = nullptr;
    QLabel *m_readiness = nullptr;
    QWidget *m_suggestions = nullptr;
    QVBoxLayout *m_suggestionList = nullptr;
    std::vector<QString> m_suggested;
    QLabel *m_warning = nullptr;
    QPushButton *m_retry = nullptr;
    QuietActionButton *m_catchUp = nullptr;
    QuietActionButton *m_suggest = nullptr;
    QPlainTextEdit *m_composer = nullptr;
    DetailActionButton *m_send = nullptr;
    DetailActionButton *m_stop = nullptr;
    MeetingQuoteCard *m_quoteCard = nullptr;
    MeetingDockPopover *m_quotePopover = nullptr;
    MeetingDockPopover *m_sourcePopover = nullptr;
    // The chips' state outlives a redraw of the conversation: "<message>/<n>".
    std::map<QString, std::shared_ptr<MeetingQuote>> m_quotes;
    SeriesSourceCard *m_sourceCard = nullptr;
    std::map<QString, std::shared_ptr<SeriesSourceOpening>> m_sources;
    // What the conversation's widgets show, to build them again only on a change.
    QString m_shown;
    bool m_rendering = false;
};

} // namespace ostrel
