#pragma once

// The setup's import status: a frame 64 points high over the step's buttons that shows the
// running stage (title, counter, bar and caption or failure), the model's message, or the review's
// summary, whichever applies. Hidden, taking no space, while there is nothing to tell.

#include "Ostrel/Import/GuidedImportFooterStatus.h"

#include <QtWidgets/QWidget>

class QBoxLayout;
class QLabel;
class QProgressBar;
class QScrollArea;

namespace ostrel {

class GuidedImportStatusFrame : public QWidget {
    Q_OBJECT
public:
    static constexpr int frameHeight = 64;

    // `name` names the frame and, as their prefix, its lines (for tests and assistive tools).
    explicit GuidedImportStatusFrame(QWidget *parent = nullptr, const QString &name = QStringLiteral("import.setup-status"));
    // Draws the status; `shown` false keeps the frame out whatever the status says.
    void display(const GuidedImportFooterStatus &status, bool shown);
    const GuidedImportFooterStatus &status() const { return m_status; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // The long summary where it fits the frame's height at the width given, else the short one.
    void fitSummary();
    void restyle();

    GuidedImportFooterStatus m_status;
    QWidget *m_progress;
    QLabel *m_stageTitle;
    class GuidedImportStatusCounter *m_counter;
    QProgressBar *m_bar;
    QScrollArea *m_failureScroll;
    QLabel *m_failure;
    QLabel *m_caption;
    QScrollArea *m_messageScroll;
    QLabel *m_message;
    QLabel *m_summary;
};

// A step's footer in settings: the status frame, at least 280 points wide, beside the step's
// actions at the trailing edge; stacked over them, both leading, where the width is too small.
// Stacked for good in the setup, which draws its status itself.
class GuidedImportFooterRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int minimumStatusWidth = 280;
    static constexpr int spacing = 16;

    GuidedImportFooterRow(GuidedImportStatusFrame *status, QWidget *actions, QWidget *parent = nullptr);
    void setStacked(bool stacked);
    bool sideBySide() const { return m_sideBySide; }

protected:
    bool event(QEvent *event) override;

private:
    void arrange();

    GuidedImportStatusFrame *m_status;
    QWidget *m_actions;
    QBoxLayout *m_layout;
    class QSpacerItem *m_push;
    bool m_stacked = false;
    bool m_sideBySide = true;
    bool m_arranging = false;
};

} // namespace ostrel
