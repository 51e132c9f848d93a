#pragma once

// The small shared controls of the settings pages and popups: the quiet text button with a tone
// and a busy state, the popup button, the task checkbox, the accent checkbox mark and the
// checkbox choice row. Each colour decision is a pure function, so the looks are table-tested.

#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/DelayedProgressView.h"

#include <QtCore/QPointer>
#include <QtWidgets/QToolButton>

namespace ostrel {

namespace QuietControls {

struct QuietLook {
    bool tinted = false;        // the tone's colours (enabled, inherited enabled, not busy)
    bool disabled = false;
    double labelOpacity = 1;    // 0 while busy: the label keeps its room under the spinner
    bool spinner = false;
    DynamicColor title;
    DynamicColor icon;
};
QuietLook quietLook(ActionTone tone, bool busy, bool enabled, bool inheritedEnabled);

struct TaskCheckboxLook {
    double cornerRadius = 0;
    double checkmarkPointSize = 0;
    bool filled = false;
    double strokeWidth = 0;
};
TaskCheckboxLook taskCheckbox(bool done, double size);

// The 14-point mark: the accent fill with white or black ink, whichever reads better on it.
struct ChoiceMarkLook {
    QColor fill;
    QColor ink;
    bool filled = false;
};
ChoiceMarkLook choiceMark(bool selected, const Appearance &appearance);

} // namespace QuietControls

// The standard text button: optional icon, tone colours while idle and enabled, a spinner in
// place of the label while busy (the button keeps its size and takes no clicks then).
class QuietActionButton : public StyledButton {
    Q_OBJECT
public:
    QuietActionButton(const QString &title, const std::optional<QString> &icon = std::nullopt, ActionTone tone = ActionTone::neutral,
                      QWidget *parent = nullptr);
    void setTone(ActionTone tone);
    void setBusy(bool busy);
    void setActionEnabled(bool enabled);
    bool busy() const { return m_busy; }
    QuietControls::QuietLook look() const;

protected:
    std::optional<QColor> labelColor(const ButtonSpec &spec) const override;
    std::optional<QColor> iconColor(const ButtonSpec &spec) const override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();
    ActionTone m_tone;
    bool m_busy = false;
    bool m_enabled = true;
    DelayedProgressView *m_spinner = nullptr;
};

// A text-only button of popups and compact rows: 12 points of padding, 30 high.
class PopupActionButton : public StyledButton {
    Q_OBJECT
public:
    explicit PopupActionButton(const QString &title, QWidget *parent = nullptr);
};

// The square completion box of a task, `size` points wide.
class TaskCheckbox : public QAbstractButton {
    Q_OBJECT
public:
    explicit TaskCheckbox(double size = 16, QWidget *parent = nullptr);
    void setDone(bool done);
    bool done() const { return m_done; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    double m_size;
    bool m_done = false;
    bool m_hovered = false;
};

// A full-width row that flips a Boolean when clicked; under a colour identity its mark is the
// accent checkbox mark.
class CheckboxChoiceRow : public QAbstractButton {
    Q_OBJECT
public:
    CheckboxChoiceRow(const QString &label, double minimumHeight = 28, double horizontalInset = 0, QWidget *parent = nullptr);
    // With more than one line the label wraps at the row's width, the last line ending in an
    // ellipsis, and the row may be narrower than its label.
    void setMaximumLines(int lines);
    // A colour dot (8 points, painted, not read by assistive technology) between the box and the label.
    void setLabelDot(std::optional<QColor> color);
    // A symbol (13 points in a 20-point frame, not read by assistive technology) before the label.
    void setLabelIcon(const QString &symbol);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    // The label's lines at the row's `width`.
    QStringList lines(int width) const;

    int markRoom() const;

    double m_minimumHeight;
    double m_inset;
    int m_maximumLines = 1;
    bool m_hovered = false;
    std::optional<QColor> m_dot;
    QString m_icon;
};

// A tool button whose menu opens on a click, drawn without the style's menu arrow (its "…" says
// there is a menu). Painted rather than styled by a style sheet, which would fix the palette of
// the moment it was polished and leave a light square after a switch to dark.
class MenuToolButton : public QToolButton {
    Q_OBJECT
public:
    explicit MenuToolButton(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace ostrel
