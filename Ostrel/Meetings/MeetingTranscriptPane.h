#pragma once

// A recorded meeting's transcript pane: the status above the turns, the search over them, the
// turns with their pencil, speaker menu and editor in place, and the states without turns. It
// owns the transcript's model, made again only when the shown meeting or its text changes.

#include <QtWidgets/QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;

namespace ostrel {

class AppSearchField;
struct MeetingContent;
class QuietStateView;
class RowActionButton;
class SelectableMarkdownText;
class TranscriptMessagesModel;
class VocabCorrectionStore;
namespace transcript {
class MeetingTranscriptStatusView;
}

class MeetingTranscriptPane : public QWidget {
    Q_OBJECT
public:
    struct Services {
        // The person's own name, offered when reassigning a speaker.
        std::function<QString()> selfName;
        // Told of each corrected turn (the program's shared ledger when none).
        VocabCorrectionStore *corrections = nullptr;
        // "Write a note" of a meeting without a transcript: the notes pane shows.
        std::function<void()> showNotes;
        // An edited transcript to keep, handed over after the model's own pass.
        std::function<void(const QString &markdown)> saveTranscript;
    };

    explicit MeetingTranscriptPane(Services services, QWidget *parent = nullptr);
    ~MeetingTranscriptPane() override;

    // The shown transcript's model; none while no meeting shows.
    TranscriptMessagesModel *model() const;
    RowActionButton *turnEditButton() const { return m_turnEdit; }
    // Shows the meeting's transcript; a turn being corrected stays open while its text holds.
    void setContent(const MeetingContent &content);
    // No meeting shows: the model goes.
    void clear();
    bool hasTurns() const;
    // A search hit's time or a cited turn, highlighted and scrolled to; the search is cleared.
    void jumpToTime(const QString &at);
    void jumpToTurn(std::int64_t turnIndex);
    // A turn's "New name…": asks for the name in the "Reassign speaker" dialog.
    void reassignWithNewName(std::int64_t turnID, bool everyTurn = false);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void render();
    // What the rows show: they are made again only when it changes, so that a redraw of the
    // detail keeps a press or a double click under way on a turn.
    QStringList rows() const;
    // The turn chosen before the rows were made again, or the one a jump highlights.
    void chooseTurn(QListWidgetItem *item, std::optional<qlonglong> chosen);
    // The pencil of the turn under the pointer (else the chosen one): starts that turn's edit.
    void placeTurnEdit(QListWidgetItem *item);

    Services m_services;
    std::unique_ptr<TranscriptMessagesModel> m_transcript;
    QString m_transcriptSource;
    transcript::MeetingTranscriptStatusView *m_transcriptStatus = nullptr;
    AppSearchField *m_search = nullptr;
    QLineEdit *m_transcriptFilter = nullptr;
    QListWidget *m_turns = nullptr;
    RowActionButton *m_turnEdit = nullptr;
    // Text without turn headers, rendered.
    SelectableMarkdownText *m_markdown = nullptr;
    QuietStateView *m_noTranscript = nullptr;
    QuietStateView *m_noMatches = nullptr;
    // The turn editor's own typing: its row is not made again under the cursor.
    bool m_typingDraft = false;
    std::optional<QStringList> m_drawnTranscript;
};

} // namespace ostrel
