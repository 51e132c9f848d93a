#pragma once

// The frame of a page on which a meeting is reviewed: a toolbar across the full width, the
// meeting's document in a centred reading column that scrolls under it, and a companion view
// floating over the bottom of the page without taking space from the document.

#include <QtGui/QImage>
#include <QtWidgets/QWidget>
#include "Ostrel/Design/Spacing.h"

class QScrollArea;

namespace ostrel {

class MeetingReviewLayout : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 660;
    static constexpr int kHorizontalPadding = Spacing::xxxLarge;
    static constexpr int kTopPadding = Spacing::large;
    // Room under the document, so its end can scroll above the companion.
    static constexpr int kBottomPadding = 96;

    // Takes the three views; `companion` may be null.
    MeetingReviewLayout(QWidget *toolbar, QWidget *document, QWidget *companion, QWidget *parent = nullptr);

    // Scroll bars follow the system's setting on the notes and stay hidden on the transcript.
    void setNotesMode(bool notesMode);
    bool notesMode() const { return m_notesMode; }
    // The document's width for a page `available` wide.
    static int documentWidth(int available);

    QScrollArea *scrollArea() const { return m_scroll; }
    QWidget *document() const { return m_document; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void placeCompanion();
    // The page's content surface, whole, and handed to the column's contents as their window.
    QImage surfacePicture() const;
    void handSurface();

    QWidget *m_toolbar;
    QWidget *m_document;
    QWidget *m_companion;
    QScrollArea *m_scroll = nullptr;
    bool m_notesMode = true;
};

} // namespace ostrel
