#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QRectF>
#include <functional>
#include <optional>

class QScrollArea;
class QWidget;

namespace ostrel {

// Keeps an inline editor's caret in view of the scroll area its text scrolls in. The page asks
// for the caret when the user types or moves it; the area may not have grown to the new text
// yet, so a caret it cannot show yet is served again as the area's range changes, until it is
// in view, the user scrolls, another request comes or the follow is stopped.
class EditorCaretFollower : public QObject {
    Q_OBJECT
public:
    // Space kept between the caret and the visible edge.
    static constexpr int kMargin = 48;

    EditorCaretFollower(QScrollArea *area, QWidget *editorView);

    // The caret's rectangle in the editor view's coordinates.
    void follow(const QRectF &caret);
    void stop();
    bool following() const { return m_caret.has_value(); }
    // Told after each scroll this follower made.
    std::function<void()> scrolled;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void reveal();

    QPointer<QScrollArea> m_area;
    QPointer<QWidget> m_view;
    std::optional<QRectF> m_caret;
    bool m_scrolling = false;
};

} // namespace ostrel
