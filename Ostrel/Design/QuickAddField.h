#pragma once

// The quick-add input: one line in which a task is typed, the words the parser recognised
// painted as accent tokens, pasted line breaks turned into spaces, and Backspace withdrawing a
// recognised date phrase before it deletes. Return, Tab and Escape reach the owner as signals.
// QuickAddChipView is the capsule that shows one recognised value with a remove button.

#include "OstrelKit/Tasks/QuickAddParser.h"

#include <QtWidgets/QFrame>
#include <QtWidgets/QLineEdit>

#include <functional>
#include <optional>
#include <vector>

class QLabel;

namespace ostrel {

class QuickAddField : public QLineEdit {
    Q_OBJECT
public:
    enum class DateHit { none, atEnd, afterSpace };
    // Where the caret stands against the recognised date phrases (UTF-16 positions).
    static DateHit dateHit(int caret, int selectionLength, const std::vector<QuickAddParser::Range> &ranges, const QString &text);
    // Every line-break code unit becomes one space.
    static QString withoutLineBreaks(const QString &text);

    explicit QuickAddField(const QString &placeholder, QWidget *parent = nullptr);

    void setTokenRanges(std::vector<QuickAddParser::Range> ranges);
    void setDateTokenRanges(std::vector<QuickAddParser::Range> ranges) { m_dateRanges = std::move(ranges); }
    // Whether Backspace into a date phrase withdraws it (the owner handles rejectParsedDate).
    void setRejectsParsedDates(bool rejects) { m_rejectsDates = rejects; }
    void setHandlesTab(bool handles) { m_handlesTab = handles; }
    void setHandlesEscape(bool handles) { m_handlesEscape = handles; }
    // A one-shot focus request, performed on the next turn of the event loop.
    void requestFocus();

Q_SIGNALS:
    void submitted();
    void tabbed();
    void cancelled();
    void rejectParsedDate();
    void lineChanged(const QString &text);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;

private:
    void paintTokens();

    std::vector<QuickAddParser::Range> m_tokens;
    std::vector<QuickAddParser::Range> m_dateRanges;
    bool m_rejectsDates = false;
    bool m_handlesTab = false;
    bool m_handlesEscape = false;
};

// A recognised value beside the field: icon, label, an optional action and a remove button that
// keeps the words as plain text.
class QuickAddChipView : public QFrame {
    Q_OBJECT
public:
    QuickAddChipView(const QString &icon, const std::optional<QColor> &iconColor, const QString &label, bool actionable,
                 QWidget *parent = nullptr);

Q_SIGNALS:
    void activated();
    void removed();
};

} // namespace ostrel
