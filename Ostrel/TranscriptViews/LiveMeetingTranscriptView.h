#pragma once

// The transcript pane of a meeting under capture: the status block, the placeholder, one row per
// speaker turn, the provisional rows, the notices and the closing line, rendered from the
// transcript's view spec. Rows keep their identity (paragraph id, interim channel) across updates.
// The pane does not scroll; LiveTranscriptScrollView holds it.

#include "Ostrel/Transcript/LiveMeetingTranscriptSpec.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <functional>
#include <map>

class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace ostrel {
class DelayedProgressView;
class StyledButton;
class RowActionButton;
}

namespace ostrel::transcript {

// One speaker turn: start time, speaker name (with an edit button when given an action) and the
// text; highlighted turns carry the accent colour at 10 %.
class MeetingTranscriptTurn : public QWidget {
    Q_OBJECT
public:
    // The turn's measures, which a recorded meeting's transcript rows draw with too.
    static constexpr int kTimestampWidth = 44;
    static constexpr int kColumnSpacing = 16;
    static constexpr int kHeaderSpacing = 8;
    static constexpr int kTextPointSize = 18;
    static constexpr double kTextLineSpacing = 5;

    explicit MeetingTranscriptTurn(QWidget *parent = nullptr);
    void setTurn(const TranscriptTurnSpec &turn);
    void setOnEdit(std::function<void()> onEdit);

    const TranscriptTurnSpec &turn() const { return m_turn; }
    QLabel *textLabel() const { return m_text; }
    QLabel *timestampLabel() const { return m_timestamp; }
    QColor background() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void restyle();

    TranscriptTurnSpec m_turn;
    std::function<void()> m_onEdit;
    QLabel *m_timestamp = nullptr;
    QLabel *m_speaker = nullptr;
    RowActionButton *m_edit = nullptr;
    QLabel *m_text = nullptr;
    bool m_styled = false;
};

// The status block: a mark (progress or icon), the title and the detail, and at most one action.
// Wide enough, the action sits at the right of the texts; otherwise under them.
class MeetingTranscriptStatusView : public QWidget {
    Q_OBJECT
public:
    explicit MeetingTranscriptStatusView(QWidget *parent = nullptr);
    void setSpec(const LiveMeetingTranscriptSpec &spec);
    // The status mark's side: an icon of the 11-point system font.
    static constexpr int kMarkSide = 11;

    bool isWide() const { return m_wide; }
    StyledButton *actionButton() const { return m_action; }
    QLabel *titleLabel() const { return m_title; }
    QLabel *iconMark() const { return m_icon; }

Q_SIGNALS:
    void actionTriggered(TranscriptActionSpec::Intent intent);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange();
    void restyle();

    LiveMeetingTranscriptSpec m_spec;
    QBoxLayout *m_layout = nullptr;
    DelayedProgressView *m_progress = nullptr;
    QLabel *m_icon = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_detail = nullptr;
    StyledButton *m_action = nullptr;
    bool m_wide = true;
    bool m_marked = false;
};

// The placeholder while there is nothing to read.
class MeetingTranscriptEmptyView : public QWidget {
    Q_OBJECT
public:
    explicit MeetingTranscriptEmptyView(QWidget *parent = nullptr);
    static constexpr int kIconSide = 16;

    void setSpec(const LiveMeetingTranscriptSpec &spec);
    StyledButton *actionButton() const { return m_action; }
    QLabel *titleLabel() const { return m_title; }

Q_SIGNALS:
    void writeNote();

private:
    void restyle();

    QLabel *m_icon = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_message = nullptr;
    StyledButton *m_action = nullptr;
};

class LiveMeetingTranscriptView : public QWidget {
    Q_OBJECT
public:
    // `state` belongs to the capture; the pane follows its changes and never writes it.
    explicit LiveMeetingTranscriptView(LiveTranscriptState *state, QWidget *parent = nullptr);

    void setSelectedSource(const std::optional<Uuid> &source);
    void setOnNotes(std::function<void()> onNotes);
    void setOnResume(std::function<void()> onResume);

    const LiveMeetingTranscriptSpec &spec() const { return m_spec; }
    MeetingTranscriptStatusView *statusView() const { return m_status; }
    MeetingTranscriptEmptyView *emptyView() const { return m_empty; }
    // The rows in display order.
    std::vector<MeetingTranscriptTurn *> turns() const;
    QWidget *bottomAnchor() const { return m_bottom; }
    QSize sizeHint() const override;

public Q_SLOTS:
    void refresh();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void restyle();
    // In its scroll view, takes at once the taller height the scroll view will give it.
    void growToContent();
    void placeRows(QWidget *box, QVBoxLayout *layout, const std::vector<const TranscriptTurnSpec *> &turns,
                   std::map<QString, MeetingTranscriptTurn *> &kept);

    QPointer<LiveTranscriptState> m_state;
    std::optional<Uuid> m_selectedSource;
    std::function<void()> m_onNotes;
    std::function<void()> m_onResume;
    LiveMeetingTranscriptSpec m_spec;

    MeetingTranscriptStatusView *m_status = nullptr;
    MeetingTranscriptEmptyView *m_empty = nullptr;
    // Finished turns and provisional rows lay out apart, so a changing interim never re-lays out
    // the finished turns above it.
    QWidget *m_finishedBox = nullptr;
    QVBoxLayout *m_finishedLayout = nullptr;
    QWidget *m_interimBox = nullptr;
    QVBoxLayout *m_interimLayout = nullptr;
    std::map<QString, MeetingTranscriptTurn *> m_turns;
    QWidget *m_gap = nullptr;
    QLabel *m_gapIcon = nullptr;
    QLabel *m_gapText = nullptr;
    QLabel *m_warning = nullptr;
    QWidget *m_closing = nullptr;
    QLabel *m_end = nullptr;
    QLabel *m_speakers = nullptr;
    QWidget *m_bottom = nullptr;
};

} // namespace ostrel::transcript
