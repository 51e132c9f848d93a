#pragma once

// The centred detail column of a page: its content, at most `maxWidth` wide with the paddings
// around it, scrolls as one, and the column remembers where it was scrolled for the session under
// the context it is given.

#include "Ostrel/Design/SessionScroll.h"

#include <QtCore/QPointer>
#include <QtWidgets/QScrollArea>

#include <optional>

class QVBoxLayout;

namespace ostrel {

class DetailScrollColumn : public QScrollArea {
    Q_OBJECT
public:
    struct Spec {
        int maxWidth = 0;
        int topPadding = 0;
        int horizontalPadding = 0;
        int bottomPadding = 0;
        bool stabilizesWidth = false;   // keeps a scroll bar's width aside, so the column never jumps
        bool paintsBackground = true;
    };
    explicit DetailScrollColumn(const Spec &spec, QWidget *parent = nullptr);
    ~DetailScrollColumn() override;

    // The column the content goes in, top to bottom.
    QVBoxLayout *contentLayout() const { return m_layout; }
    QWidget *column() const { return m_column; }
    const Spec &spec() const { return m_spec; }
    void setScrollContext(const SessionScrollContext &context);
    void saveScroll();
    // Brings `rect` (in `widget`'s coordinates) to the top of the view, as far as the range allows.
    void scrollToTop(QWidget *widget, const QRect &rect);
    // Keeps `rect` (in `widget`'s coordinates) in view, scrolling as little as it can.
    void keepVisible(QWidget *widget, const QRect &rect);
    // The enclosing column of `widget`, if it stands in one.
    static DetailScrollColumn *enclosing(const QWidget *widget);

protected:
    void hideEvent(QHideEvent *event) override;

private:
    void applyPendingTop();

    Spec m_spec;
    // A section asked for before the content had its height: applied again as the range grows,
    // until it is reached or the reader scrolls.
    QPointer<QWidget> m_pendingWidget;
    QRect m_pendingRect;
    std::optional<int> m_pendingRestore;
    QWidget *m_column = nullptr;
    QVBoxLayout *m_layout = nullptr;
    SessionScrollMarker *m_marker = nullptr;
};

} // namespace ostrel
