#pragma once

// The frosted look of the window's surfaces: the chosen background picture, blurred, drawn where
// it lies behind each surface in the window, under a glass of the surface's colour. The choice
// itself lives in the user defaults; FrostedSettings is its one observable copy in the program.

#include "Ostrel/Design/Appearance.h"
#include "OstrelKit/Appearance/FrostedAppearance.h"

#include <QtCore/QObject>
#include <QtCore/QTimer>
#include <QtCore/QList>
#include <QtCore/QRectF>
#include <QtGui/QImage>

#include <optional>

class QPainter;
class QPainterPath;
class QWidget;

namespace ostrel {

class UserDefaults;
enum class AppSurfaceRole;

class FrostedSettings : public QObject {
    Q_OBJECT
public:
    explicit FrostedSettings(UserDefaults &defaults, QObject *parent = nullptr);
    static FrostedSettings &shared();

    const FrostedAppearance::Selection &selection() const { return m_selection; }
    UserDefaults &defaults() const { return m_defaults; }
    void setEnabled(bool enabled);
    void setBackground(FrostedAppearance::Background background);
    // A slider stores on every move, at once; the file is written on the thread pool.
    void setOpacity(double opacity);
    void setScene(FrostedAppearance::Scene scene);
    void setCustomImage(const QString &identifier, const QString &name);
    QString customName() const;
    void restoreDefaults();
    // Re-reads the defaults (another writer changed them).
    void reload();

signals:
    void changed();

private:
    UserDefaults &m_defaults;
    FrostedAppearance::Selection m_selection;
};

namespace FrostedSurface {

// The rectangle of the top-most window (through parents and sheets) in `widget`'s coordinates:
// every surface of a window and of its popups and sheets lays the picture over it, so the pieces
// join into one picture.
std::optional<QRectF> paintFrame(const QWidget *widget);
// The windows whose geometry places the picture for `widget`: its own, then each one it belongs
// to, up to the top-most.
QList<QWidget *> windowChain(const QWidget *widget);
// The glass opacity of a role over the picture, before the readability minimum.
double roleOpacity(AppSurfaceRole role, double opacity);
// Paints the frosted surface into `shape` and answers true, or answers false (painting nothing)
// when the plain fill applies: the picture is off, or the appearance asks for high contrast or
// reduced transparency.
bool paint(QPainter &painter, const QPainterPath &shape, const QWidget *widget, AppSurfaceRole role, const Appearance &appearance);
// Draws the picture layer of a selection into `frame` (the window's rectangle): the plain colour
// or the blurred picture, covering it.
void paintPicture(QPainter &painter, const FrostedAppearance::Selection &selection, const QRectF &frame);
// How long the window-sized copies paintPicture draws from are kept after the last paint, and
// the bytes they hold now.
inline constexpr int kScaledPictureHoldMs = 3000;
qsizetype scaledPictureBytes();
// The blurred picture of a background (none for plain colours, or a missing custom picture).
QImage frostedPicture(const FrostedAppearance::Selection &selection);
// The sharp picture of a built-in background, drawn by the program at `size` (its full size
// 1600 by 1000 by default) each time: a caller keeps what it shows, at the size it shows it.
QImage builtInPicture(FrostedAppearance::Background background, QSize size = QSize(1600, 1000));

} // namespace FrostedSurface
} // namespace ostrel
