#pragma once

#include "Ostrel/Design/PopupWindow.h"

#include <QtCore/QRect>
#include <QtCore/QString>

namespace ostrel {

// The tooltip of a floating menu's control: a small panel of our own above the whole menu (below
// it where the screen has no room), which never takes a click or the focus. The web view's own
// tooltips are off in the menu page, which asks for this one when the pointer rests.
class FloatingMenuTooltip : public PopupWindow {
    Q_OBJECT
public:
    FloatingMenuTooltip();

    // `control`, `panel` and `area` in screen coordinates (y down): the control's box, the menu's
    // panel and the screen's available area.
    void showText(const QString &text, const QRect &control, const QRect &panel, const QRect &area);
    QString text() const { return m_text; }

    // Centred on the control within the area inset by 4; 4 above the panel, else 4 below it.
    static QRect frame(const QRect &control, const QSize &size, const QRect &panel, const QRect &area);

    static constexpr double kFontSize = 11.5;
    static constexpr int kPaddingX = 7;
    static constexpr int kPaddingY = 3;
    static constexpr double kRadius = 5;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
};

} // namespace ostrel
