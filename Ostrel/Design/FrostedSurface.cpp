/*
 * Keeps the user's frosted-glass choices and paints surfaces as tinted glass over one picture that
 * spans the whole window. FrostedSettings holds the current selection, mirrors it to the user
 * defaults and emits changed after updating it, so listeners read the new state.
 * FrostedSurface::paint reads that selection, places the picture with paintFrame, draws it through
 * paintPicture, and lays the role's colour over it at an opacity no lower than the readability
 * minimum. The blurred picture and its scaled copies are held in function-local statics shared by
 * every surface.
 */
#include "Ostrel/Design/FrostedSurface.h"

#include "Ostrel/Design/AppSurfaces.h"
#include "Ostrel/Design/CustomBackgroundStore.h"
#include "Ostrel/Design/FrostedReadability.h"
#include "OstrelKit/Base/UserDefaults.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QRadialGradient>
#include <QtWidgets/QWidget>

#include <array>
#include <cmath>
#include <optional>
#include <random>

namespace ostrel {

using namespace FrostedAppearance;

FrostedSettings::FrostedSettings(UserDefaults &defaults, QObject *parent) : QObject(parent), m_defaults(defaults)
{
    // Registration comes before the first read, so storedSelection runs with the defaults in
    // place.
    registerDefaults(m_defaults);
    m_selection = storedSelection(m_defaults);
}

FrostedSettings &FrostedSettings::shared()
{
    // Created on first use and never deleted, so it stays valid while other statics are torn down
    // at exit.
    static auto *settings = new FrostedSettings(UserDefaults::standard());
    return *settings;
}

void FrostedSettings::setEnabled(bool enabled)
{
    // Written even when the value equals the current one, so the choice is on record as explicitly
    // set. The signal waits for a real change, which keeps a listener that sets the same value
    // again from looping.
    m_defaults.set(QString::fromLatin1(kEnabledKey), enabled);
    if (m_selection.enabled == enabled)
        return;
    m_selection.enabled = enabled;
    emit changed();
}

void FrostedSettings::setBackground(Background background)
{
    m_defaults.set(QString::fromLatin1(kBackgroundKey), rawValue(background));
    if (m_selection.background == background)
        return;
    m_selection.background = background;
    emit changed();
}

void FrostedSettings::setOpacity(double opacity)
{
    // NaN would pass through std::clamp unchanged, and since it never equals itself, each call
    // would emit. Infinities are dropped as well, not clamped.
    if (!std::isfinite(opacity))
        return;
    const double held = std::clamp(opacity, 0.5, 0.95);
    // Stored with each movement; the file is written off the window thread, in order.
    m_defaults.setInBackground(QString::fromLatin1(kOpacityKey), held);
    // Compared after clamping: dragging from 0.97 to 0.99 holds 0.95 both times and emits at most
    // once.
    if (m_selection.opacity == held)
        return;
    m_selection.opacity = held;
    emit changed();
}

void FrostedSettings::setScene(Scene scene)
{
    m_defaults.set(QString::fromLatin1(kSceneKey), rawValue(scene));
    if (m_selection.scene == scene)
        return;
    m_selection.scene = scene;
    emit changed();
}

// Emits even for an unchanged identifier, since a new name alone must reach listeners too. The
// name is read back through customName, so both keys are written before the signal.
void FrostedSettings::setCustomImage(const QString &identifier, const QString &name)
{
    m_defaults.set(QString::fromLatin1(kCustomImageKey), identifier);
    m_defaults.set(QString::fromLatin1(kCustomNameKey), name);
    m_selection.customImage = identifier;
    emit changed();
}

QString FrostedSettings::customName() const
{
    return m_defaults.string(QString::fromLatin1(kCustomNameKey)).value_or(QString());
}

void FrostedSettings::restoreDefaults()
{
    // The namespace is spelled out because the member of the same name hides the free function.
    FrostedAppearance::restoreDefaults(m_defaults);
    reload();
}

void FrostedSettings::reload()
{
    // Comparing whole selections gives one signal however many fields differ, and none if the
    // stored values match what is held.
    const Selection before = m_selection;
    m_selection = storedSelection(m_defaults);
    if (!(before == m_selection))
        emit changed();
}

namespace FrostedSurface {

namespace {

using R = AppSurfaceRole;

QColor rgb(unsigned value) { return QColor::fromRgb(QRgb(0xFF000000u | value)); }

// Our own scenes and photographs: painted landscapes and textures, no files.
void paintLandscape(QPainter &p, const QSize &size, std::initializer_list<std::pair<double, unsigned>> sky,
                    std::initializer_list<std::pair<double, unsigned>> ridges, unsigned seed)
{
    QLinearGradient g(0, 0, 0, size.height());
    for (const auto &[at, color] : sky)
        g.setColorAt(at, rgb(color));
    p.fillRect(QRect(QPoint(0, 0), size), g);
    // The fixed seed repeats the same ridges at each drawing. One generator serves all ridges, so
    // adding one in front changes the outline of those after it.
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> wobble(-0.05, 0.05);
    // Each ridge is filled down to the bottom edge, so the list must run from the highest ridge to
    // the lowest or later ones would cover the earlier. A level of 0.62 on a height of 1000 gives
    // points between 570 and 670.
    for (const auto &[level, color] : ridges) {
        QPainterPath ridge;
        ridge.moveTo(0, size.height());
        for (int i = 0; i <= 8; ++i)
            ridge.lineTo(size.width() * i / 8.0, size.height() * (level + wobble(random)));
        ridge.lineTo(size.width(), size.height());
        ridge.closeSubpath();
        p.fillPath(ridge, rgb(color));
    }
}

void paintLines(QPainter &p, const QSize &size, unsigned base, unsigned line, int step, bool grid)
{
    p.fillRect(QRect(QPoint(0, 0), size), rgb(base));
    p.setPen(QPen(rgb(line), step / 6.0));
    // Slanted lines end one height further left than they start, so x has to run past the right
    // edge to fill the lower right corner. At 1600 by 1000 with step 60, the last one starts at
    // 2580 and ends at 1580.
    for (int x = 0; x < size.width() + size.height(); x += step)
        p.drawLine(x, 0, grid ? x : x - size.height(), size.height());
    if (grid)
        for (int y = 0; y < size.height(); y += step)
            p.drawLine(0, y, size.width(), y);
}

// One scaled copy, identified by the source image's cacheKey and the size in device pixels. A zero
// key with an empty size marks a free slot.
struct ScaledPicture {
    qint64 picture = 0;
    QSize size;
    QImage image;
};

constexpr int kScaledPictures = 4;

std::array<ScaledPicture, kScaledPictures> &scaledPictures()
{
    static std::array<ScaledPicture, kScaledPictures> held;
    return held;
}

} // namespace

QImage builtInPicture(Background background, QSize size)
{
    // Drawn on the full picture's coordinates, scaled: a small picture looks like the big one
    // made small (the line patterns keep their spacing).
    const QSize full(1600, 1000);
    if (size.isEmpty())
        return {};
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The axes scale separately: 400 by 250 gives 0.25 on both, while a size of another shape
    // stretches the drawing.
    p.scale(double(size.width()) / full.width(), double(size.height()) / full.height());
    switch (background) {
    case Background::sunny: paintLandscape(p, full, {{0, 0x7DB8F0}, {0.6, 0xF6E3A1}}, {{0.62, 0x8DBF6A}, {0.75, 0x5E9A4B}}, 1); break;
    case Background::rainy: paintLandscape(p, full, {{0, 0x6F7F8F}, {0.6, 0xA9B4BD}}, {{0.62, 0x5D7464}, {0.78, 0x465A4D}}, 2); break;
    case Background::nighttime: paintLandscape(p, full, {{0, 0x0F1B3A}, {0.7, 0x35406A}}, {{0.66, 0x1E2B3F}, {0.8, 0x141D2B}}, 3); break;
    case Background::lake: paintLandscape(p, full, {{0, 0x9CC6E8}, {0.45, 0xDCE9F2}, {0.55, 0x4F8FB3}, {1, 0x2D5D7C}}, {{0.42, 0x6E8796}, {0.5, 0x51707F}}, 4); break;
    case Background::dunes: paintLandscape(p, full, {{0, 0xF2D9B0}, {0.5, 0xF7C98F}}, {{0.55, 0xE0A86B}, {0.7, 0xC98E55}, {0.85, 0xB27843}}, 5); break;
    case Background::forest: paintLandscape(p, full, {{0, 0xE8EEF2}, {0.6, 0xC9D6DE}}, {{0.5, 0x8FA6A0}, {0.68, 0x5D7A70}, {0.82, 0xF1F4F6}}, 6); break;
    case Background::arches: paintLandscape(p, full, {{0, 0xF3C7A5}, {0.6, 0xE39E7A}}, {{0.45, 0xB5654A}, {0.72, 0x8E4A37}}, 7); break;
    case Background::facade: paintLines(p, full, 0x6C8CA8, 0x9DB6CC, 80, true); break;
    case Background::concrete: paintLines(p, full, 0xA7A9AA, 0x8F9294, 60, false); break;
    default: image.fill(rgb(plainColor(background).value_or(0x808080))); break;
    }
    p.end();
    return image;
}

QImage frostedPicture(const Selection &selection)
{
    if (plainColor(selection.background))
        return {};
    if (selection.background == Background::custom) {
        // The identifier comes from stored settings and becomes part of a file path below, so it
        // is checked before the path is built.
        if (!CustomBackgroundStore::isIdentifier(selection.customImage))
            return {};
        return CustomBackgroundStore::cachedPicture(CustomBackgroundStore::folderPath() + QLatin1Char('/') + selection.customImage +
                                                    QStringLiteral("/frosted.jpg"));
    }
    // Only the chosen background is shown at a time: the last one made is kept, not every one
    // ever chosen.
    static std::optional<Background> madeFor;
    static QImage made;
    // Handing out the same QImage keeps its cacheKey stable. A fresh image on each call would
    // never match a scaled copy in paintPicture.
    if (madeFor == selection.background)
        return made;
    // Blurred at a quarter of the size: the blur hides the difference and costs a sixteenth. Drawn
    // at that size: the full picture would be kept for nothing.
    const QImage small = builtInPicture(selection.background, QSize(400, 250));
    // The radius shrinks with the picture, so the blur looks as wide as it would at full size.
    made = CustomBackgroundStore::blurred(small, CustomBackgroundStore::kBlurRadius / 4);
    madeFor = selection.background;
    return made;
}

void paintPicture(QPainter &painter, const Selection &selection, const QRectF &frame)
{
    if (const auto plain = plainColor(selection.background)) {
        painter.fillRect(frame, rgb(*plain));
        return;
    }
    const QImage picture = frostedPicture(selection);
    // Nothing is drawn then, and the neutral fill that paint put down stays visible behind the
    // glass.
    if (picture.isNull())
        return;
    QRectF rect = pictureRect(picture.width(), picture.height(), frame);
    // Pictures other than scenes are centred across: one 1000 wide in a frame 800 wide at 0 starts
    // at -100 and loses 100 on each side.
    if (kind(selection.background) != BackgroundKind::scene)
        rect.moveLeft(frame.center().x() - rect.width() / 2);
    // Every surface of a window draws the same picture at the same window-sized scale: scale it
    // once per picture and size, and let each surface copy its part.
    const double dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QSize size = (rect.size() * dpr).toSize();
    if (size.isEmpty())
        return;
    ScaledPicture *hit = nullptr;
    // The size is part of the match, so moving to a screen with another pixel ratio makes a new
    // copy: 800 by 500 is 1600 by 1000 pixels at ratio 2.
    for (ScaledPicture &s : scaledPictures())
        if (s.picture == picture.cacheKey() && s.size == size)
            hit = &s;
    if (!hit) {
        // Slots are reused in turn, regardless of recent use: a fifth combination replaces the
        // first.
        static int next = 0;
        hit = &scaledPictures()[next];
        next = (next + 1) % kScaledPictures;
        hit->picture = picture.cacheKey();
        hit->size = size;
        hit->image = picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // Without the ratio, drawImage would take the device pixels as logical units and draw the
        // copy too large on a dense screen.
        hit->image.setDevicePixelRatio(dpr);
    }
    // A window-sized copy is several megabytes: it is needed only while surfaces paint, since
    // the window keeps what they painted. A while after the last paint every copy is let go; the
    // next paint scales the picture again, to the same pixels.
    static QPointer<QTimer> release;
    // The application owns the timer, and the QPointer turns null when it goes. With no
    // application object there is no timer, and the copies stay until their slots are reused.
    if (!release && QCoreApplication::instance()) {
        release = new QTimer(QCoreApplication::instance());
        release->setSingleShot(true);
        release->setInterval(kScaledPictureHoldMs);
        QObject::connect(release, &QTimer::timeout, [] {
            for (ScaledPicture &s : scaledPictures())
                s = ScaledPicture{};
        });
    }
    // Starting a running timer restarts it, so the hold time counts from the latest paint.
    if (release)
        release->start();
    painter.drawImage(rect.topLeft(), hit->image);
}

// Counts the scaled copies only, not the blurred source, and is 0 once the timer has released
// them.
qsizetype scaledPictureBytes()
{
    qsizetype bytes = 0;
    for (const ScaledPicture &s : scaledPictures())
        bytes += s.image.sizeInBytes();
    return bytes;
}

double roleOpacity(AppSurfaceRole role, double op)
{
    switch (role) {
    case R::rail: return std::max(op - 0.2, 0.32);
    case R::navigationSidebar: return std::max(op - 0.06, 0.42);
    case R::sidebar:
    case R::sidebarHeader: return std::max(op - 0.08, 0.42);
    case R::detailHeader:
    case R::content:
    case R::search: return std::max(op, 0.64);
    case R::input: return op;
    case R::settingsGroup:
    case R::meetingCard:
    case R::actionItems: return std::clamp(op + 0.16, 0.8, 0.95);
    }
    return op;
}

// Lists the widget's own window first and the outermost parent window last, which paintFrame
// relies on. A dialog over the main window gives two entries; a null widget gives an empty list.
QList<QWidget *> windowChain(const QWidget *widget)
{
    QList<QWidget *> chain;
    for (QWidget *window = widget ? widget->window() : nullptr; window;
         window = window->parentWidget() ? window->parentWidget()->window() : nullptr)
        chain.append(window);
    return chain;
}

// Gives the outermost window's rectangle in the widget's own coordinates, so all surfaces show
// parts of one continuous picture, dialogs included. A widget at (200, 50) in a window of 1200 by
// 800 gets a frame starting at (-200, -50) with that full size.
std::optional<QRectF> paintFrame(const QWidget *widget)
{
    const QList<QWidget *> chain = windowChain(widget);
    if (chain.isEmpty())
        return std::nullopt;
    const QWidget *root = chain.last();
    // Within one window the screen's placement cancels out; between windows it places one on the other.
    const QPointF origin = root == widget->window() ? QPointF(widget->mapFrom(root, QPoint(0, 0)))
                                                    : widget->mapFromGlobal(root->mapToGlobal(QPointF(0, 0)));
    return QRectF(origin, QSizeF(root->size()));
}

bool paint(QPainter &painter, const QPainterPath &shape, const QWidget *widget, AppSurfaceRole role, const Appearance &appearance)
{
    const Selection &selection = FrostedSettings::shared().selection();
    // Each false return happens before the painter is touched, so the caller can still draw an
    // ordinary surface with it.
    if (!selection.enabled || appearance.reduceTransparency || appearance.highContrast || appearance.increasedContrast || !widget)
        return false;
    const std::optional<QRectF> placed = paintFrame(widget);
    if (!placed)
        return false;
    const QRectF frame = *placed;
    const QColor base = AppSurfaces::neutralColor(role).resolve(appearance);
    painter.save();
    // The picture is drawn as a window-sized rectangle, so the clip is what trims it to the shape.
    // Intersecting keeps any clip the caller has set.
    painter.setClipPath(shape, Qt::IntersectClip);
    painter.fillPath(shape, base);
    paintPicture(painter, selection, frame);
    // The readability minimum can only raise the opacity: a rail wish of 0.32 with a minimum of
    // 0.71 paints at 0.71.
    const double opacity = std::max(roleOpacity(role, selection.opacity), FrostedReadability::minimumOpacity(role, appearance));
    if (role == R::navigationSidebar || role == R::sidebar) {
        const AppSurfaces::TintCurves &tint = FrostedReadability::sidebarTint(role);
        // The gradient spans the frame and not the shape, so separate pieces of a sidebar join
        // without a step in colour.
        QLinearGradient g(frame.left(), frame.top(), frame.left(), frame.bottom());
        for (double at : {0.0, 0.45, 1.0}) {
            const QColor toward = at < 0.45 ? QColor::fromRgbF(0.31f, 0.52f, 0.75f) : QColor::fromRgbF(0.16f, 0.25f, 0.39f);
            const double f = AppSurfaces::tintCurveValue(appearance.dark ? tint.accentDark : tint.accentLight, at);
            QColor c = QColor::fromRgbF(float(base.redF() + (toward.redF() - base.redF()) * f),
                                        float(base.greenF() + (toward.greenF() - base.greenF()) * f),
                                        float(base.blueF() + (toward.blueF() - base.blueF()) * f));
            // All stops share one alpha, so the minimum found for the three tinted samples applies
            // from top to bottom.
            c.setAlphaF(float(opacity));
            g.setColorAt(at, c);
        }
        painter.fillPath(shape, g);
    } else {
        // The other roles, sidebarHeader among them, get the flat neutral colour.
        QColor glass = base;
        glass.setAlphaF(float(opacity));
        painter.fillPath(shape, glass);
    }
    painter.restore();
    return true;
}

} // namespace FrostedSurface
} // namespace ostrel

#include "moc_FrostedSurface.cpp"
