#pragma once

#include "Ostrel/Design/NotificationCardContent.h"
#include "Ostrel/Design/NotificationSwipe.h"

#include <QtGui/QIcon>
#include <QtWidgets/QWidget>
#include <optional>

class QVariantAnimation;


namespace ostrel {

enum class NotificationCardPresentation { inApp, screenLevel };

// One notice card: a rounded plate with the symbol, headline, context, timing and detail lines,
// a close button and the card's buttons (secondary ones first, the primary one last). The card
// never takes keyboard focus from the page under it.
class NotificationCard : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 380;

    explicit NotificationCard(const NotificationCardContent &content, QWidget *parent = nullptr);
    // A screen-level card is the content of a floating panel: it shows the given picture (the
    // program's icon when none), has larger corners, looks active though the panel never is,
    // and a swipe moves the panel.
    NotificationCard(const NotificationCardContent &content, NotificationCardPresentation presentation,
                     const QIcon &icon = {}, QWidget *parent = nullptr);

    NotificationCardPresentation presentation() const { return m_presentation; }
    int cornerRadius() const { return m_presentation == NotificationCardPresentation::inApp ? 12 : 16; }

    const NotificationCardContent &content() const { return m_content; }
    // The host's countdown: the seconds left (a timed default's primary title shows them) and the
    // progress bar's fraction (none hides the bar).
    void setCountdown(std::optional<int> remaining, std::optional<double> progress);
    // An inert picture of a card: its actions take no clicks and no swipe is followed; the
    // close button still works.
    void setStaticPreview(bool preview);
    // A card the window's feedback stack draws itself; it must not hand itself over again.
    void setHosted(bool hosted) { m_hosted = hosted; }
    bool hosted() const { return m_hosted; }
    // An in-app card shown under a window with a feedback stack (someone signed in) draws
    // nothing in place: its notice goes to the stack, whose buttons come back as this card's
    // signals, for as long as this card lives.
    bool handedOff() const { return m_registration != nullptr; }
    // A card already on screen goes to the stack it has come under (the stack made after it, or
    // someone signed in since it was shown).
    void handOffIfShown();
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
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    NotificationCardContent m_content;
    QWidget *m_progress = nullptr;
    std::vector<class StyledButton *> m_buttons;
    bool m_singleRow = false;
    bool m_staticPreview = false;
    bool m_hosted = false;
    std::optional<int> m_remaining;
    std::optional<double> m_progressValue;
    class ActionFeedbackRegistration *m_registration = nullptr;
    void handOff();
    void publish();
    NotificationCardPresentation m_presentation = NotificationCardPresentation::inApp;
    NotificationSwipeDismissGesture m_swipe;
    double m_swipeOffset = 0;
    std::optional<QPoint> m_restingPos;
    class QTimer *m_swipePause = nullptr;
    QVariantAnimation *m_slideBack = nullptr;
    void applySwipe(NotificationSwipeDismissGesture::Answer answer);
    // While a swipe is tracked, its scrolling is the card's wherever the pointer goes in its window.
    void followSwipeEverywhere();
    bool m_filtering = false;
    // What a swipe moves: the card in a window, the panel of a screen-level card.
    QWidget *swipeTarget();
    void placeAt(double offset);
};

} // namespace ostrel
