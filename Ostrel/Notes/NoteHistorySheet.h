#pragma once

// The version history of one note: the service's snapshots, a preview of the picked one and,
// after a confirmation, its restore. Keeps nothing locally; every opening reads the list again.

#include "OstrelKit/Models/RevisionOut.h"

#include <QCoro/QCoroTask>
#include <QtWidgets/QDialog>

#include <functional>
#include <optional>
#include <vector>

class QAbstractButton;
class QLabel;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace ostrel {

class QuietStateView;
class RowPillWidget;
class SelectableMarkdownText;

class NoteHistorySheet : public QDialog {
    Q_OBJECT
public:
    struct Backend {
        std::function<QCoro::Task<std::vector<RevisionOut>>(QString noteID)> revisions;
        std::function<QCoro::Task<RevisionOut>(QString noteID, std::int64_t id)> revision;
        std::function<QCoro::Task<>(QString noteID, std::int64_t id)> restore;
        // Asks before a restore; true to go ahead.
        std::function<bool(QWidget *parent)> confirm;
        static Backend live();
    };

    NoteHistorySheet(QString noteID, std::function<void()> onRestored, Backend backend = Backend::live(),
                     QWidget *parent = nullptr);

    QCoro::Task<> load();
    void pick(const RevisionOut &revision);
    QCoro::Task<> restore(RevisionOut revision);

    const std::vector<RevisionOut> &revisions() const { return m_revisions; }
    const std::optional<RevisionOut> &selected() const { return m_selected; }
    const std::optional<QString> &previewBody() const { return m_previewBody; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    bool loading() const { return m_loading; }
    // One row per snapshot, in the service's order: a button that picks it.
    const std::vector<RowPillWidget *> &rows() const { return m_rows; }
    QAbstractButton *restoreButton() const { return m_restore; }
    QWidget *mainArea() const;

    // A row's first line: the snapshot's date in the locale's short month, day, hour and minute.
    static QString dateText(const RevisionOut &revision);
    // What a row says at its trailing end (the count of characters, or that a locked snapshot
    // hides it), and what assistive technology reads as the row's value.
    static QString rowValue(const RevisionOut &revision);

private:
    void render();
    RowPillWidget *makeRow(const RevisionOut &revision);
    QCoro::Task<> preview(RevisionOut revision);

    QString m_noteID;
    std::function<void()> m_onRestored;
    Backend m_backend;
    std::vector<RevisionOut> m_revisions;
    std::optional<RevisionOut> m_selected;
    std::optional<QString> m_previewBody;
    std::optional<QString> m_errorMessage;
    bool m_loading = true;
    bool m_rendering = false;

    QStackedWidget *m_main = nullptr;
    QuietStateView *m_loadingView = nullptr;
    QuietStateView *m_failedView = nullptr;
    QuietStateView *m_emptyView = nullptr;
    QWidget *m_listArea = nullptr;
    QScrollArea *m_list = nullptr;
    QVBoxLayout *m_rowsLayout = nullptr;
    std::vector<RowPillWidget *> m_rows;
    QStackedWidget *m_previewStack = nullptr;
    QuietStateView *m_previewPlaceholder = nullptr;
    SelectableMarkdownText *m_preview = nullptr;
    QLabel *m_footerError = nullptr;
    QAbstractButton *m_restore = nullptr;
};

} // namespace ostrel
