#pragma once

// Speaks a short text to a screen reader without moving the keyboard: a status object of its
// window, painted as nothing, whose accessible name becomes the text and is sent as changed (the
// toolkit here has no announcement event of its own). The same text again is sent again.

#include <QtWidgets/QWidget>

namespace ostrel {

class LiveAnnouncer : public QWidget {
    Q_OBJECT
public:
    explicit LiveAnnouncer(QWidget *parent);

    void announce(const QString &text);
    // Says nothing more: the last text is no longer found by a reader passing over the window.
    void clear();
    const QString &lastAnnouncement() const { return m_last; }

protected:
    bool event(QEvent *event) override;

private:
    QString m_last;
};

} // namespace ostrel
