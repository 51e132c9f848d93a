#pragma once

#include "Ostrel/Design/MediaPreviewModel.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

class QLabel;

namespace ostrel {

class MotionProgress;
class StyledButton;

// Which card the overlay shows for the model's state.
enum class MediaPreviewCard { none, loading, failure, image, pdf, audio };
MediaPreviewCard mediaPreviewCard(bool presented, const std::optional<MediaPreviewContent> &content, bool failed);

// Drawn over the whole main window: a dimmed backdrop (a click closes the preview) and, centred
// with a 48-point margin, the card for the model's state. Hidden, and letting every click through,
// while nothing is presented.
class MediaPreviewOverlay : public QWidget {
    Q_OBJECT
public:
    explicit MediaPreviewOverlay(QWidget *host, MediaPreviewModel &model = MediaPreviewModel::shared());

    MediaPreviewCard card() const { return m_cardKind; }
    QWidget *cardWidget() const { return m_card; }
    // The card's rectangle inside the overlay.
    QRect cardRect() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();
    void layoutCard();
    QWidget *makeQuietCard(bool failure);
    // The overlay and its card ease in and out over 0.12 s (at once under reduce motion).
    void fadeTo(bool shown);
    void faded(double target);

    MediaPreviewModel &m_model;
    QPointer<QWidget> m_card;
    MediaPreviewCard m_cardKind = MediaPreviewCard::none;
    MotionProgress *m_shown = nullptr;
    QImage m_image;
};

} // namespace ostrel
