#pragma once

// The small card a quote chip opens: who spoke and when, the quoted passage, and either the way
// to the quoted place, a short wait while the service is asked, a failure with "Try again", or
// the note that the transcript has changed. A thin widget over one MeetingQuote.

#include <QtWidgets/QFrame>

#include <memory>

class QAbstractButton;
class QLabel;
class QPushButton;

namespace ostrel {

class DelayedProgressView;
class MeetingQuote;

class MeetingQuoteCard : public QFrame {
    Q_OBJECT
public:
    explicit MeetingQuoteCard(QWidget *parent = nullptr);

    // Shows the quote's card (the card follows the quote's changes while it is shown).
    void present(std::shared_ptr<MeetingQuote> quote);
    const std::shared_ptr<MeetingQuote> &quote() const { return m_quote; }

    QPushButton *jumpButton() const { return m_jump; }
    QAbstractButton *retryButton() const { return m_retry; }
    DelayedProgressView *waiting() const { return m_waiting; }
    QLabel *message() const { return m_message; }
    // The quoted passage, selectable, with kLineSpacing points between its lines.
    QLabel *passage() const { return m_text; }
    static QString passageHtml(const QString &text, int lineSpacing = kLineSpacing);

    static constexpr int kLineSpacing = 4;

private:
    void render();

    std::shared_ptr<MeetingQuote> m_quote;
    QMetaObject::Connection m_changed;
    QLabel *m_header = nullptr;
    QLabel *m_text = nullptr;
    QLabel *m_message = nullptr;
    DelayedProgressView *m_waiting = nullptr;
    QPushButton *m_jump = nullptr;
    QAbstractButton *m_retry = nullptr;
};

} // namespace ostrel
