#pragma once

// A popover of the question dock: one card in a popup window anchored at the control that opened
// it, under the control when the screen has room and over it otherwise. Square and opaque where no
// compositor blends windows, so its corners never show black. Closing it by a click elsewhere or
// Escape reports `dismissed`; the card's own hiding closes it quietly.

#include "Ostrel/Design/PopupWindow.h"

#include <QtCore/QPointer>

namespace ostrel {

class MeetingDockPopover : public PopupWindow {
    Q_OBJECT
public:
    // Takes `card` as its only content; the card's hiding and showing drive the popover's.
    MeetingDockPopover(QWidget *card, QWidget *parent);

    // The card stands on the window's popup surface instead of the window background colour.
    void usePopupSurface();
    // Shows the card at `anchor`'s bounds (the card must be showing).
    void showAt(QWidget *anchor);
    QWidget *anchor() const { return m_anchor; }
    QWidget *card() const { return m_card; }
    // Where the popover goes for an anchor at `anchorBounds` (global), of `size`, on `screen`.
    static QRect placement(const QRect &anchorBounds, QSize size, const QRect &screen);

Q_SIGNALS:
    void dismissed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void place();

    QWidget *m_card;
    QPointer<QWidget> m_anchor;
    bool m_quietHide = false;
    bool m_popupSurface = false;
};

} // namespace ostrel
