#pragma once

// The quick-add box at the head of a task list: a plus glyph and the quick-add field; once it
// holds text, a second line with the due and priority buttons (each opening its picker) and the
// owner's extra content below them. Escape, a click elsewhere in the window, a new context or the
// application leaving the foreground fold the second line; the typed text always stays.

#include "Ostrel/Design/FieldChrome.h"
#include "Ostrel/Design/QuickAddField.h"
#include "OstrelKit/Base/Date.h"

#include <QtCore/QPointer>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QFrame>

#include <functional>
#include <optional>

class QHBoxLayout;

class QLabel;

namespace ostrel {

class MotionProgress;

// A chip of the capture row: a glyph, the title and a down chevron on the quiet chip background.
// Given less than its own width, the title gives way (elided), never the glyph or the chevron.
class TaskCaptureChip : public QAbstractButton {
    Q_OBJECT
public:
    explicit TaskCaptureChip(QWidget *parent = nullptr);
    void setGlyph(const QString &symbol, const QColor &color);
    QColor glyphColor() const { return m_glyphColor; }
    void setTitle(const QString &title);
    // The title as drawn at the chip's current width.
    QString shownTitle() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QRectF titleRect() const;
    QString m_symbol;
    QColor m_glyphColor;
};

class TaskInlineCapture : public QFrame {
    Q_OBJECT
public:
    struct Content {
        std::optional<Date> dueAt;
        QString dueText;
        QString dueLabel;
        std::int64_t priority = 0;
        QString priorityText;
        QString priorityLabel;
        std::vector<QuickAddParser::Range> tokenRanges;
        std::vector<QuickAddParser::Range> dateTokenRanges;
        QString inputHelp;
    };

    // `extra` is shown below the buttons while the second line is; the box takes it over.
    TaskInlineCapture(QWidget *extra, QWidget *parent = nullptr);

    // The chips' titles and labels for the content's due date and priority: "Due date" or the
    // date's label ("Due " and the label when read out), "Priority" or the priority's name
    // ("Priority: " and the name).
    static void labelChips(Content &content, Date now);

    QuickAddField *field() const { return m_field; }
    TaskCaptureChip *dueButton() const { return m_due; }
    TaskCaptureChip *priorityButton() const { return m_priority; }
    bool expanded() const { return m_expanded; }
    // The second line's unfolding and folding: 0.18 seconds along (0.23, 1) (0.32, 1), its height
    // and opacity together; at once with reduce motion.
    static constexpr int kExpansionMs = 180;
    MotionProgress &expansion() { return *m_expansion; }
    void setContent(const Content &content);
    // A new context (the selected list) collapses the box on screen: the chips fold and an owner
    // that folds the box away hears of it. A box coming on screen takes its context with
    // `takeContextID` instead: it starts with its chips folded and stays presented.
    void setContextID(const QString &id);
    void takeContextID(const QString &id);
    const QString &contextID() const { return m_contextID; }
    void expand();
    void collapse();
    // Tab goes to `tabbed` only for an owner that handles it; otherwise it moves the focus.
    void setHandlesTab(bool handles);
    // For an owner that folds the box away to its "Add task" button: every collapse also asks
    // for that (`foldedAway`). A click counts as elsewhere when it is outside `clickBoundary`
    // (the box itself when none), so the owner's own controls around the box keep it.
    void setFoldsAway(QWidget *clickBoundary);
    // Folded away (false): only the "Add task" button shows, in `restingForeground`; its click
    // asks the owner to present the box again (`presentRequested`) and puts the keys in the field.
    void setPresented(bool presented);
    bool presented() const { return m_presented; }
    void setRestingForeground(const QColor &color);
    QAbstractButton *restingButton() const { return m_resting; }
    // The chips wrap at the box's width: the hint is the height for that width.
    QSize sizeHint() const override;
    // The input chrome drawn around the box (focused while the field is edited, hovered).
    FieldChromeSpec chrome() const;

Q_SIGNALS:
    void submitted();
    void tabbed();
    void rejectParsedDate();
    void dueSet(std::optional<ostrel::Date> due);
    void prioritySet(std::int64_t priority);
    void foldedAway();
    void presentRequested();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    static bool present(const QString &text) { return !text.trimmed().isEmpty(); }
    void fold(bool away);
    void relayout();
    void holdWrappedHeight();
    void unfold(bool open);
    void showExpansion(double progress);
    void openDuePicker();
    void openPriorityPicker();
    // The symbols' inks, resolved for the appearance on screen.
    void tint();
    void tintPriority();

    QLabel *m_plus = nullptr;
    QuickAddField *m_field = nullptr;
    QWidget *m_second = nullptr;
    TaskCaptureChip *m_due = nullptr;
    TaskCaptureChip *m_priority = nullptr;
    Content m_content;
    QString m_contextID;
    bool m_expanded = false;
    bool m_fieldFocused = false;
    bool m_hovered = false;
    bool m_collapseOnRelease = false;
    bool m_presented = true;
    QAbstractButton *m_resting = nullptr;
    bool m_foldsAway = false;
    QPointer<QWidget> m_clickBoundary;
    QPointer<QWidget> m_popup;
    MotionProgress *m_expansion = nullptr;
};

} // namespace ostrel
