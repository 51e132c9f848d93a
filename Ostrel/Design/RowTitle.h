#pragma once

#include "Ostrel/Design/Surfaces.h"

#include <QtWidgets/QPlainTextEdit>
#include <functional>

namespace ostrel {

// The editable, wrapping title of a row in a hierarchical list. Escape, Return, Tab and Shift-Tab
// end editing with their own cause; the outcome (commit, commit and add a sibling, revert, discard,
// keep) comes from resolveRowEdit. The row's text never overwrites what the user is typing.
class RowTitle : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit RowTitle(QWidget *parent = nullptr);

    std::function<void(const RowEditOutcome &)> onEnd;
    std::function<void()> onIndent;
    std::function<void()> onOutdent;
    std::function<void(bool)> onEditingChanged;
    std::function<void()> onFocusHandled;

    void setTitle(const QString &text);
    QString title() const { return m_text; }
    void setDone(bool done);
    bool done() const { return m_done; }
    bool editing() const { return m_editing; }
    // Puts the title into editing once the field is in a window (at most 21 tries).
    void requestFocus();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void end(RowEditEnd cause);
    void recolour();
    void attemptFocus(int retries);

    QString m_text;
    bool m_done = false;
    bool m_editing = false;
    bool m_ending = false;
    bool m_focusPending = false;
};

} // namespace ostrel
