#pragma once

// The card of a task carried from the task panel: a transparent layer over the page that draws the
// task's title next to the pointer and never takes a mouse event. The card is drawn once per
// title, width and appearance; following the pointer only moves it.

#include "Ostrel/Design/Environment.h"

#include <QtCore/QPointer>
#include <QtGui/QImage>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace ostrel::calendar {

class CalendarTaskPreviewSurface : public QWidget {
    Q_OBJECT
public:
    static constexpr int cardHeight = 44;
    // The card is as wide as the page allows, kept between 120 and 320 points.
    static int cardWidth(int pageWidth);
    // Where the card goes for a pointer in the surface's own coordinates: 12 points right of and
    // below it, kept inside the bounds; none when the pointer is outside them.
    static std::optional<QRect> cardFrame(const QRect &bounds, QPoint pointer);

    using MakeImage = std::function<QImage(const QString &title, QSize size, const Appearance &appearance)>;

    // Covers `page` and follows its size.
    explicit CalendarTaskPreviewSurface(QWidget *page);

    void setTitle(std::optional<QString> title);
    // The pointer in global coordinates.
    void setScreenPoint(std::optional<QPoint> point);
    void setMakeImage(MakeImage makeImage);

    // The image key of the card now shown (title, width and appearance joined by "|"); empty
    // before the first card.
    const QString &imageKey() const { return m_imageKey; }
    int imagesDrawn() const { return m_imagesDrawn; }
    bool cardVisible() const;
    QRect cardGeometry() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void relayout();

    QLabel *m_imageView;
    std::optional<QString> m_title;
    std::optional<QPoint> m_screenPoint;
    MakeImage m_makeImage;
    QString m_imageKey;
    int m_imagesDrawn = 0;
};

} // namespace ostrel::calendar
