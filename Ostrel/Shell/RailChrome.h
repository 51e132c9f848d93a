#pragma once

// Small pieces the rail and the window chrome are drawn with: the section artwork, the brand
// tile, the rail's own tooltip card and the corner piece that rounds the content panel.

#include "Ostrel/Design/Appearance.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Shell/AppSection.h"

#include <QtCore/QPointer>
#include <QtGui/QPixmap>
#include <QtWidgets/QWidget>

#include <optional>

class QAbstractButton;

namespace ostrel {

class MotionProgress;

namespace RailAppArtwork {
// The artwork image of a content section; none for archive and settings.
std::optional<QString> imageName(AppSection section);
// The icon drawn when there is no artwork or the desktop asks for more contrast.
QString fallback(AppSection section);
bool drawsArtwork(AppSection section, const Appearance &appearance);
// The label colour, or the accent pair of the user's choice for the selected content section.
QColor tint(AppSection section, bool selected, const Appearance &appearance);
// The picture in its tint: 24 points for artwork, 18 for the fallback icon.
QPixmap pixmap(AppSection section, bool selected, const Appearance &appearance, double devicePixelRatio);
} // namespace RailAppArtwork

namespace RailBrandTile {
inline constexpr int kSide = 36;
QColor fill(const Appearance &appearance);
// The tile centred at the top of `area`.
void paint(QPainter &painter, const QRectF &area, const Appearance &appearance);
} // namespace RailBrandTile

// The application's own tooltip card: title, optional shortcut at the trailing end and optional
// detail line. It sits beside (trailing) or under (below) its target in the target's window and
// never takes the pointer.
class RailTooltip : public QWidget {
    Q_OBJECT
public:
    enum class Placement { trailing, below };

    RailTooltip(QString title, std::optional<QString> shortcut, std::optional<QString> detail, Placement placement,
                double targetWidth, QWidget *parent = nullptr);

    // Offset of the card from the target's leading edge (trailing) or bottom (below).
    static QPointF offset(Placement placement, double targetWidth);
    QSize sizeHint() const override;
    // Places the card for `target` inside the target's window and fades it in.
    void showFor(QWidget *target);
    // Fades the card out, then hides it; a showFor meanwhile keeps it.
    void dismiss();
    // How far the card is faded in, 0 to 1.
    double shownOpacity() const;
    static constexpr int kFadeMs = 150;
    // The transparent room around the card that its shadow takes, on every side.
    static constexpr int shadowMargin() { return kShadow; }
    QString title() const { return m_title; }
    void setTitle(const QString &title)
    {
        m_title = title;
        // A hidden card is sized when it shows (showFor).
        if (isVisible())
            resize(sizeHint());
        update();
    }
    std::optional<QString> shortcut() const { return m_shortcut; }
    std::optional<QString> detail() const { return m_detail; }

    // Shows a card while the pointer is over `target`; the card is owned by the target.
    static void attach(QAbstractButton *target, QString title, std::optional<QString> shortcut, Placement placement);
    // The card attached to `target`, whether shown or not; none when nothing is attached.
    static RailTooltip *attached(const QWidget *target);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    static constexpr int kShadow = 8;
    QString m_title;
    std::optional<QString> m_shortcut;
    std::optional<QString> m_detail;
    Placement m_placement;
    double m_targetWidth;
    MotionProgress *m_fade = nullptr;
};

// A 14-point square of rail surface whose inner part is cut away by a quarter circle, laid over
// the content panel's top-left corner so that the panel looks rounded against the rail. Its fill
// is the rail's where it stands in the window (the picture or the window gradient), tinted for the
// shown section's identity.
class ChromeInnerCorner : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSide = 14;
    explicit ChromeInnerCorner(QWidget *parent = nullptr);
    void setIdentity(std::optional<AppColorIdentity> identity);
    std::optional<AppColorIdentity> identity() const { return m_identity; }
    // The corner as it is drawn, at the widget's pixel ratio.
    QImage render() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<AppColorIdentity> m_identity;
    QPointer<QWidget> m_window;
};

} // namespace ostrel
