#pragma once

#include "Ostrel/Design/NotificationCardContent.h"
#include "Ostrel/Design/NotificationSwipe.h"

#include <QtWidgets/QWidget>
#include <optional>


namespace ostrel {

// One notice card: a rounded plate with the symbol, headline, context, timing and detail lines,
// a close button and the card's buttons (secondary ones first, the primary one last). The card
// never takes keyboard focus from the page under it.
class NotificationCard : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 380;

    explicit NotificationCard(const NotificationCardContent &content, QWidget *parent = nullptr);

    const NotificationCardContent &content() const { return m_content; }
    // The host's countdown: the seconds left (a timed default's primary title shows them) and the
    // progress bar's fraction (none hides the bar).
    void setCountdown(std::optional<int> remaining, std::optional<double> progress);
    // An inert picture of a card: its actions take no clicks and no swipe is followed; the
    // close button still works.
    void setStaticPreview(bool preview);
    bool singleRow() const { return m_singleRow; }
    // The bar's fill, 0 to 1; -1 while it is hidden.
    double progressFraction() const;
    // How far a sideways swipe has moved the card.
    double swipeOffset() const { return m_swipeOffset; }

Q_SIGNALS:
    // A button of the card was pressed (its label).
    void activated(const QString &label);
    void closeRequested();
    // The pointer entered (true) or left the card.
    void hovered(bool inside);

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    NotificationCardContent m_content;
    QWidget *m_progress = nullptr;
    std::vector<class StyledButton *> m_buttons;
    bool m_singleRow = false;
    bool m_staticPreview = false;
    NotificationSwipeDismissGesture m_swipe;
    double m_swipeOffset = 0;
    std::optional<QPoint> m_restingPos;
    class QTimer *m_swipePause = nullptr;
    void applySwipe(NotificationSwipeDismissGesture::Answer answer);
};

} // namespace ostrel
