#pragma once

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <array>
#include <functional>
#include <optional>

namespace ostrel::app {

// The toolbar holds only a placeholder for the global search; the search itself lives in an
// overlay over the whole window so its open panel can hang below the toolbar, wider than the
// slot. Clicks outside the panel fall through to what lies beneath and close an open panel;
// focus goes back where it was when the content asks for it.
class ToolbarSearchAnchor : public QWidget {
    Q_OBJECT
public:
    // The overlay's place in the window: centred on the window, 4 points above the anchor.
    static std::optional<QRect> placement(const QRect &anchorInWindow, const QSize &window);
    // The panel inside the overlay: the content's size, at most 32 high while resting, centred,
    // 4 points below the top.
    static QRect panelRect(const QSize &host, const QSize &content, bool resting);
    // A remembered text selection clamped to a text of `length` UTF-16 units.
    static std::pair<int, int> clampSelection(int start, int length, int textLength);

    using Content = std::function<QWidget *(int restingWidth, int expandedWidth, int availableHeight)>;
    // Hands the content the three sizes again when they change (the slot narrows while a capture's
    // status shows): the content is built with the current sizes on every update.
    using Resize = std::function<void(QWidget *content, int restingWidth, int expandedWidth, int availableHeight)>;
    explicit ToolbarSearchAnchor(Content content, QWidget *parent = nullptr);
    ToolbarSearchAnchor(Content content, Resize resize, QWidget *parent = nullptr);
    ~ToolbarSearchAnchor() override;

    // How the content looks at this moment: the rounded shadow it casts below it (black, blur 30,
    // 12 down; none at opacity 0) and whether it is still moving between its closed and open looks
    // (a closing panel keeps its height until it has closed).
    struct ContentLook {
        double cornerRadius = 8;
        double shadowOpacity = 0;
        bool moving = false;
        // The content fills every pixel inside its rounded rectangle: the shadow under it is
        // hidden there, and a paint of the content's middle (a row, a letter) leaves it alone.
        bool opaque = false;
    };
    using Look = std::function<ContentLook(QWidget *content)>;
    void setContentLook(Look look) { m_look = std::move(look); }
    // The shadow under the panel, reaching past it by its blur; it takes no clicks.
    QWidget *shadow() const { return m_shadow; }
    // How often the shadow's blurred picture was made (read by tests).
    int shadowPicturesMade() const;
    // How often the shadow drew anything when asked to paint (read by tests).
    int shadowDraws() const;

    bool isPresented() const { return m_presented; }
    void setPresented(bool presented);
    void setSearchHidden(bool hidden);
    QWidget *host() const { return m_host; }
    // Gives focus back to what had it when the panel opened (on the next turn of the loop).
    void restoreFocus();
    // The content's size changed: the panel follows it.
    void refreshContent() { sync(); }

Q_SIGNALS:
    void presentedChanged(bool presented);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void sync();
    void rememberFocus();
    QWidget *firstControlNearPrevious() const;

    void placeShadow(const QRect &panelInWindow, const ContentLook &look);

    Content m_content;
    Resize m_resize;
    Look m_look;
    QPointer<QWidget> m_shadow;
    // The sizes the content was last given.
    std::array<int, 3> m_sizes{};
    QPointer<QWidget> m_host;
    QPointer<QWidget> m_contentWidget;
    QPointer<QWidget> m_previous;
    // Its containers, nearest first, for when it is gone by the time the panel closes.
    QList<QPointer<QWidget>> m_previousAncestors;
    // The last control outside the panel that had the keyboard.
    QPointer<QWidget> m_lastOutside;
    std::optional<std::pair<int, int>> m_selection;
    bool m_presented = false;
    bool m_hidden = false;
};

} // namespace ostrel::app
