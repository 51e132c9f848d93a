#pragma once

// The time-block panel under a planned work session: a status line of the session's Google
// calendar block, its notices, and the editor that sets the block up, changes or removes it.
// Nothing here writes: every decision is a WorkCalendarBlockIntent handed to the caller.
// Main thread.

#include "OstrelKit/Base/Cancellation.h"
#include "OstrelKit/Calendar/WorkSessionDraft.h"
#include "OstrelKit/Models/CalendarSourceOut.h"
#include "OstrelKit/Models/CalendarSyncReplies.h"
#include "OstrelKit/Models/WorkSessionOut.h"
#include "Ostrel/Design/QuietControls.h"

#include <QCoro/QCoroTask>
#include <QtCore/QPointer>
#include <QtCore/QUuid>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QVBoxLayout;

namespace ostrel {
class DetailActionButton;
}

namespace ostrel::calendar {

// The control's rules, apart from its widgets.
namespace CalendarBlockRules {
// Enabled Google calendars, not writable, whose event access allows creating, in their order.
std::vector<CalendarSourceOut> eligibleSources(const std::vector<CalendarSourceOut> &sources);
bool blockIsOutOfSync(const WorkSessionOut &session);
// The status line; none without a block or for a deleted one.
std::optional<QString> statusText(const WorkSessionOut &session);
// The pause notice of a paused block.
std::optional<QString> pauseNotice(const WorkSessionOut &session);
bool blockEnabled(const WorkSessionOut &session);
WorkCalendarBlockIntent stopSyncingIntent();
} // namespace CalendarBlockRules

// The editor's choices (view state only), and the intents they make.
struct CalendarBlockEditorState {
    std::int64_t sourceID = 0;
    bool useTaskTitle = false;
    QString exportedTitle = QStringLiteral("Busy");
    QString availability = QStringLiteral("busy");
    QString visibility = QStringLiteral("private");
    bool upgrade = false;

    // The form as the session's block has it, or the defaults without a block.
    void loadFromBlock(const WorkSessionOut &session);
    // The check box: on copies the task title of this moment, off restores "Busy".
    void setUseTaskTitle(bool on, const QString &taskTitle);
    bool canSave(bool canEnable, const std::vector<CalendarSourceOut> &sources, const LegacyMirrorPreview &preview) const;
    WorkCalendarBlockIntent saveIntent() const;
    static WorkCalendarBlockIntent removalIntent();
    // "<name> · <e-mail of its connection>", nothing after the dot without a connection.
    static QString sourceLabel(const CalendarSourceOut &source);
};

class CalendarBlockEditor : public QWidget {
    Q_OBJECT
public:
    struct Inputs {
        WorkSessionOut session;
        QString taskTitle;
        std::vector<CalendarSourceOut> sources;   // already the eligible ones
        LegacyMirrorPreview preview;
        bool canEnable = false;
        std::function<void(const WorkCalendarBlockIntent &)> onSave;
        std::function<void()> onCancel;
        std::function<void()> openSettings;   // by default posts "ostrel.openConnections"
    };
    explicit CalendarBlockEditor(Inputs inputs, QWidget *parent = nullptr);

    const CalendarBlockEditorState &state() const { return m_state; }
    bool canSave() const;
    void setCanEnable(bool canEnable);
    void save();
    void removeBlock();

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void refresh();
    Inputs m_in;
    CalendarBlockEditorState m_state;
    QComboBox *m_calendar = nullptr;
    QLabel *m_title = nullptr;
    QCheckBox *m_useTaskTitle = nullptr;
    QCheckBox *m_upgrade = nullptr;
    DetailActionButton *m_save = nullptr;
};

// A small quiet button that opens the calendar settings; its action is the caller's.
class CalendarConnectButton : public QuietActionButton {
    Q_OBJECT
public:
    CalendarConnectButton(const QString &title, std::function<void()> action, QWidget *parent = nullptr);
};

class CalendarBlockControl : public QWidget {
    Q_OBJECT
public:
    using Reading = std::pair<std::vector<CalendarSourceOut>, LegacyMirrorPreview>;
    struct Services {
        std::function<QCoro::Task<std::vector<CalendarSourceOut>>()> sources;
        // Given up through its token when the calendars' read fails.
        std::function<QCoro::Task<LegacyMirrorPreview>(QString, CancellationToken)> preview;
        std::function<std::optional<QString>()> accountScope;
        std::function<bool()> reduceMotion;
        std::function<void()> openSettings;
    };
    // `onCommit` may throw: the control then stays open and says the change was not saved.
    CalendarBlockControl(WorkSessionOut session, QString taskTitle, std::function<void(const WorkCalendarBlockIntent &)> onCommit,
                         Services services = {}, QWidget *parent = nullptr);
    ~CalendarBlockControl() override;

    void setCanEnable(bool canEnable);
    void setExpansionRequest(const std::optional<QUuid> &request);
    void setCompactEntry(bool compact);
    void setOnDismiss(std::function<void()> onDismiss) { m_onDismiss = std::move(onDismiss); }
    // Where the keyboard goes when the editor closes with it and no entry button shows.
    void setKeyboardReturn(QWidget *opener) { m_keyboardReturn = opener; }
    // Replaces the two service reads of a load.
    void setRead(std::function<QCoro::Task<Reading>()> read) { m_read = std::move(read); }

    void expand();
    void collapse();
    void commit(const WorkCalendarBlockIntent &intent);
    void stopSyncing();

    bool expanded() const { return m_expanded; }
    bool loading() const { return m_runningLoads > 0; }
    // Whether the last opening or closing was animated.
    bool lastChangeAnimated() const { return m_lastChangeAnimated; }
    bool loadFailed() const { return m_loadFailed; }
    bool saveFailed() const { return m_saveFailed; }
    const std::vector<CalendarSourceOut> &sources() const { return m_sources; }
    const std::optional<LegacyMirrorPreview> &preview() const { return m_preview; }
    CalendarBlockEditor *editor() const { return m_editor; }
    std::vector<CalendarSourceOut> eligibleSources() const { return CalendarBlockRules::eligibleSources(m_sources); }

Q_SIGNALS:
    // After each load settles (applied, dropped or failed).
    void loadSettled();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void setExpanded(bool expanded);
    void startLoad();
    static QCoro::Task<> load(QPointer<CalendarBlockControl> self, std::uint64_t generation);
    void refresh();
    void animate();
    QWidget *noticeRow(QLabel *&text, DetailActionButton *&button, const QString &title, const QString &symbol);

    WorkSessionOut m_session;
    QString m_taskTitle;
    std::function<void(const WorkCalendarBlockIntent &)> m_onCommit;
    Services m_services;
    std::function<void()> m_onDismiss;
    QPointer<QWidget> m_keyboardReturn;
    std::function<QCoro::Task<Reading>()> m_read;
    bool m_canEnable = false;
    std::optional<QUuid> m_expansionRequest;
    bool m_compactEntry = false;
    bool m_expanded = false;
    std::vector<CalendarSourceOut> m_sources;
    std::optional<LegacyMirrorPreview> m_preview;
    bool m_lastChangeAnimated = false;
    bool m_loadFailed = false;
    bool m_saveFailed = false;
    bool m_shown = false;
    // A load belongs to one opening: a later one (or a close) makes its results stale.
    std::uint64_t m_generation = 0;
    int m_runningLoads = 0;
    QVBoxLayout *m_stack = nullptr;
    QLabel *m_status = nullptr;
    QLabel *m_conflict = nullptr;
    DetailActionButton *m_stop = nullptr;
    QWidget *m_conflictRow = nullptr;
    DetailActionButton *m_entry = nullptr;
    QLabel *m_loadFailure = nullptr;
    DetailActionButton *m_retry = nullptr;
    QWidget *m_loadFailureRow = nullptr;
    QLabel *m_saveFailure = nullptr;
    QLabel *m_pause = nullptr;
    CalendarBlockEditor *m_editor = nullptr;
};

} // namespace ostrel::calendar
