/*
 * Draws the appearance settings pane: an accent colour dropdown, a background switch, a row naming
 * the current background, a visibility slider and a sheet for choosing another background. Choices
 * go one way: a control writes to AppPrimaryColor or FrostedSettings, their change signals come
 * back, and showSelection, renderPalette, render and renderChooser redraw the widgets from what is
 * stored. The palette and the sheet are built when first opened and then reused. Importing a
 * picture leaves the GUI thread for the slow work and returns to it before it touches settings or
 * widgets.
 */
#include "Ostrel/Settings/FrostedAppearanceSettings.h"

#include "Ostrel/Design/AccessiblePopover.h"

#include "Ostrel/Design/DesignAccessibility.h"
#include "Ostrel/Design/FocusRing.h"

#include "Ostrel/Design/AppSurface.h"
#include "Ostrel/Design/ButtonStyles.h"
#include "Ostrel/Design/AppFocusAppearance.h"
#include "Ostrel/Design/CustomBackgroundStore.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/FrostedSurface.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/MiddleTruncatedLabel.h"
#include "Ostrel/Design/QuietControls.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/Typography.h"
#include "OstrelKit/Strings/AppTexts.h"
#include "OstrelKit/Strings/Strings.h"

#include <QtCore/QFileInfo>
#include <QtCore/QLocale>
#include <QtCore/QThreadPool>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QSlider>
#include <QtWidgets/QVBoxLayout>

#include <cmath>

namespace ostrel {

using Strings::TextLookup;
using namespace FrostedAppearance;

namespace {

// Takes the dark or light half of the choice's colour pair to suit the appearance, so the dropdown
// and its swatches show the same shade.
QColor paneSwatchColor(AppPrimaryColor::Choice choice, const Appearance &a)
{
    const auto pair = AppPrimaryColor::pair(choice);
    return DynamicColor::appearanceHex(pair.dark, pair.light).resolve(a);
}

// Draws a square icon centred on a point. The side is in logical pixels, while the source
// rectangle is the whole pixmap in device pixels, so a pixmap made for a denser screen still lands
// in the same logical square.
void paneIcon(QPainter &p, const QString &symbol, const QPointF &centre, int side, const QColor &color, double dpr)
{
    const QPixmap icon = Icons::pixmap(symbol, side, color, false, dpr);
    p.drawPixmap(QRectF(centre.x() - side / 2.0, centre.y() - side / 2.0, side, side), icon, QRectF(icon.rect()));
}

// Makes a small wrapped label that is owned by its parent. Its colour is a palette role, not a
// fixed colour, so it follows palette changes without being made again.
QLabel *paneCaption(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Normal)));
    label->setWordWrap(true);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

QString paneCustomPath(const QString &identifier, const char *file)
{
    return CustomBackgroundStore::folderPath() + QLatin1Char('/') + identifier + QLatin1Char('/') + QLatin1String(file);
}

// Scenes need this test because choosing one also stores a Scene value, which chooseBackground
// does.
bool paneIsScene(Background b) { return b == Background::sunny || b == Background::rainy || b == Background::nighttime; }

// The order here is the order of the tiles in the sheet. With three columns, these six fill two
// full rows.
const std::vector<Background> kPanePhotos{Background::lake, Background::forest, Background::dunes, Background::arches, Background::facade,
                                      Background::concrete};
// One row of three. These are the same three values that paneIsScene accepts, so a scene added
// here has to be added there too.
const std::vector<Background> kPaneScenes{Background::sunny, Background::rainy, Background::nighttime};
// Shown as compact tiles in four columns, which makes one row.
const std::vector<Background> kPaneSolids{Background::sage, Background::sand, Background::slate, Background::charcoal};

// Size is the one failure the user is told apart; any other import error gets the general text.
QString paneFailureText(bool tooLarge)
{
    return tooLarge ? TextLookup::localizedText("This image is too large. Choose one smaller than 30 MB.")
                    : TextLookup::localizedText("This image couldn't be added. Try another JPEG, PNG, HEIC, TIFF or WebP image.");
}

} // namespace

// ---- accent swatch and dropdown ----

AccentSwatchButton::AccentSwatchButton(AppPrimaryColor::Choice choice, QWidget *parent) : QAbstractButton(parent), m_choice(choice)
{
    // The swatch paints no text, so the colour's name reaches the user through the tooltip and the
    // accessible name.
    const QString name = app::accentColorName(AppPrimaryColor::rawValue(choice));
    setObjectName(QStringLiteral("ostrel.settings.accent.") + AppPrimaryColor::rawValue(choice));
    setAccessibleName(name);
    setToolTip(name);
    // The palette as a whole takes focus, never a swatch.
    setFocusPolicy(Qt::NoFocus);
    // The selection ring has radius 14.25 and a 1.5 pen, so it reaches 15 from the centre. Half of
    // 36 is 18, which leaves 3 pixels between it and the button's edge.
    setFixedSize(36, 36);
    setCursor(Qt::PointingHandCursor);
}

// Repaints only on a real change, but passes the state to assistive tools on each call. A swatch
// that starts unselected thus still has its state reported.
void AccentSwatchButton::setSelected(bool selected)
{
    if (m_selected != selected) {
        m_selected = selected;
        update();
    }
    DesignAccessibility::setSelected(this, selected);
}

// The highlight is the keyboard's position in the palette and is separate from the selection, so
// one swatch can show both rings.
void AccentSwatchButton::setHighlighted(bool highlighted)
{
    if (m_highlighted != highlighted) {
        m_highlighted = highlighted;
        update();
    }
}

// Paints from back to front: the hover or press wash, the colour disc, the selection ring with its
// checkmark, then the keyboard ring.
void AccentSwatchButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Appearance a = Environment::appearance(this);
    const QColor label = SystemColors::color(SystemColor::label, a);
    if (underMouse() || isDown()) {
        QColor wash = label;
        // A press also counts as hovering, so isDown is tested again here to give the stronger
        // wash.
        wash.setAlphaF(isDown() ? 0.12f : 0.06f);
        p.setPen(Qt::NoPen);
        p.setBrush(wash);
        p.drawRoundedRect(QRectF(rect()), 6, 6);
    }
    const QPointF c = QRectF(rect()).center();
    const QColor fill = paneSwatchColor(m_choice, a);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(c, 12, 12);
    if (m_selected) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(label, 1.5));
        p.drawEllipse(c, 14.25, 14.25);
        // The checkmark sits on the disc itself, so its ink is worked out from the disc's colour
        // and not taken from the label colour.
        const DynamicColor swatch = DynamicColor::constant(fill);
        paneIcon(p, QStringLiteral("checkmark"), c, 9, SystemAppearance::inkColor(a, swatch), devicePixelRatioF());
    }
    if (m_highlighted) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(label, 1));
        // The half pixel inset keeps the one pixel pen inside the widget; on the bare rectangle,
        // half of the line would be clipped.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    }
}

// Holds the model by reference, so the model must outlive this button.
AccentColorDropdown::AccentColorDropdown(AppPrimaryColor &model, QWidget *parent) : QAbstractButton(parent), m_model(model)
{
    setObjectName(QStringLiteral("settings.primaryColor"));
    setAccessibleName(TextLookup::localizedText("Accent color"));
    setFocusPolicy(Qt::StrongFocus);
    // Repainted as the pointer comes and goes, for the hover surface.
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    // The same button opens and closes the palette, so the action is decided at each click from
    // whether the palette is showing.
    connect(this, &QAbstractButton::clicked, this, [this] { showing() ? close() : open(); });
    // Redraws from the model's signal and not from the click, so a selection made elsewhere also
    // updates the tooltip, the checkmark and the button's swatch.
    connect(&m_model, &AppPrimaryColor::selectionChanged, this, [this] {
        showSelection();
        renderPalette();
        update();
    });
    showSelection();
}

// Called once while constructing, because the change signal has not fired by then, and again after
// each change.
void AccentColorDropdown::showSelection()
{
    // The colour's name is the button's tooltip and, for assistive tools, its value.
    const QString name = app::accentColorName(AppPrimaryColor::rawValue(m_model.selection()));
    setToolTip(name);
    setAccessibleDescription(name);
}

// The contents give 22 + 10 + 9 + 20 = 61 by 22 + 12 = 34, so the width is raised to 64 and the
// height stays 34.
QSize AccentColorDropdown::sizeHint() const
{
    // Swatch 22, 10 apart, chevron 9; padded 10/6 and at least 64 x 30 like every settings button.
    return {std::max(64, 22 + 10 + 9 + 20), std::max(30, 22 + 12)};
}

void AccentColorDropdown::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Appearance a = Environment::appearance(this);
    // The settings buttons' own surface and focus ring, as any other settings action shows them.
    ButtonState state;
    state.enabled = isEnabled();
    state.pressed = isDown();
    state.hovered = underMouse();
    state.appearance = a;
    const ButtonSpec spec = ButtonStyles::subtleSolid(SubtleSolidButtonStyle{}, state);
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(spec.border ? QPen(*spec.border, spec.borderWidth) : QPen(Qt::NoPen));
    p.setBrush(spec.fill);
    p.drawRoundedRect(frame, spec.cornerRadius, spec.cornerRadius);
    // Centres the 41 pixel group of swatch, gap and chevron. At a width of 64 it starts at 11.5.
    const double left = (width() - (22 + 10 + 9)) / 2.0;
    p.setPen(Qt::NoPen);
    p.setBrush(paneSwatchColor(m_model.selection(), a));
    p.drawEllipse(QRectF(left, (height() - 22) / 2.0, 22, 22));
    QColor chevron = SystemColors::color(SystemColor::label, a);
    chevron.setAlphaF(0.85f);
    // paneIcon wants a centre, so half of the chevron's 9 pixels is added after the swatch and the
    // gap: 11.5 + 22 + 10 + 4.5 = 48 at a width of 64.
    paneIcon(p, QStringLiteral("chevron.down"), QPointF(left + 22 + 10 + 4.5, height() / 2.0), 9, chevron, devicePixelRatioF());
    if (hasFocus())
        FocusRing::paint(p, this, frame, spec.cornerRadius);
}

// Builds the palette on the first call and reuses it later. The highlight is reset each time, so a
// move abandoned by Escape does not come back at the next opening.
void AccentColorDropdown::open()
{
    if (!m_palette) {
        // A popover, not a popup: a press on another control closes it and still reaches that
        // control (a popup window takes the press for itself on X11).
        auto *palette = new AccessiblePopover(this, TextLookup::localizedText("Accent color"));
        palette->setAnchor(this);
        m_palette = palette;
        m_palette->setObjectName(QStringLiteral("ostrel.settings.accent.palette"));
        m_palette->setFocusPolicy(Qt::StrongFocus);
        AppSurface::applyPopup(m_palette);
        auto *row = new QHBoxLayout(m_palette);
        row->setContentsMargins(10, 10, 10, 10);
        row->setSpacing(6);
        for (AppPrimaryColor::Choice c : AppPrimaryColor::allChoices()) {
            auto *swatch = new AccentSwatchButton(c, m_palette);
            // The choice is captured by value because the loop variable is gone by the time of the
            // click.
            connect(swatch, &QAbstractButton::clicked, this, [this, c] { choose(c); });
            row->addWidget(swatch);
            m_swatches.push_back(swatch);
        }
        // The swatches refuse focus, so key presses arrive at the palette, and this filter hands
        // them to handleKey.
        m_palette->installEventFilter(this);
    }
    m_highlighted = m_model.selection();
    // Until an arrow key is pressed no keyboard ring shows, though Return would already choose the
    // highlighted colour.
    m_navigating = false;
    renderPalette();
    // The size has to be settled before popUp, since the palette's width is used to centre it. A
    // 300 pixel palette under a 64 pixel button starts at x = -118, 4 pixels below the button.
    m_palette->adjustSize();
    static_cast<AccessiblePopover *>(m_palette.data())->popUp(mapToGlobal(QPoint((width() - m_palette->width()) / 2, height() + 4)));
    // Without focus on the palette, the event filter would see no arrow keys.
    m_palette->setFocus(Qt::PopupFocusReason);
}

void AccentColorDropdown::close()
{
    // The palette may not have been built yet or may already be hidden; focus is taken back in
    // those cases too.
    if (m_palette && m_palette->isVisible())
        m_palette->close();
    // Focus comes back to the button however the palette closed.
    setFocus(Qt::OtherFocusReason);
}

// Selecting comes first, and the model's signal does the redrawing. Choosing the current colour
// again still closes the palette.
void AccentColorDropdown::choose(AppPrimaryColor::Choice choice)
{
    m_model.select(choice);
    close();
}

// Moves the ring one place and wraps at both ends. The model is not changed until the user
// confirms, so Escape leaves the accent colour as it was.
void AccentColorDropdown::moveHighlight(int step)
{
    const auto &all = AppPrimaryColor::allChoices();
    const AppPrimaryColor::Choice current = m_highlighted.value_or(m_model.selection());
    const auto found = std::find(all.begin(), all.end(), current);
    // A colour that is not in the list counts as the first one, so the arithmetic below starts
    // from a valid index.
    const int i = found == all.end() ? 0 : int(found - all.begin());
    const int n = int(all.size());
    // Adding n keeps the left side of the modulo from being negative, which in C++ would give a
    // negative index. With 8 colours, stepping back from 0 gives (0 - 1 + 8) % 8 = 7.
    m_highlighted = all[std::size_t((i + step + n) % n)];
    // Set before drawing, because renderPalette shows the ring only while this is true.
    m_navigating = true;
    renderPalette();
    // The palette keeps the keyboard: the ringed colour is told as the one it is on.
    for (AccentSwatchButton *swatch : m_swatches)
        if (swatch->choice() == *m_highlighted)
            DesignAccessibility::announceCurrentRow(m_palette, swatch);
}

// Returns true for keys it used, which makes the event filter swallow them. Other keys, such as
// Tab, go on to their normal handling.
bool AccentColorDropdown::handleKey(int key)
{
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // Falls back to the model's selection when nothing is highlighted, so confirming without
        // moving keeps the current colour.
        choose(m_highlighted.value_or(m_model.selection()));
        return true;
    case Qt::Key_Escape:
        close();
        return true;
    // The palette is a single row, so up and down do the same as left and right.
    case Qt::Key_Left:
    case Qt::Key_Up:
        moveHighlight(-1);
        return true;
    case Qt::Key_Right:
    case Qt::Key_Down:
        moveHighlight(+1);
        return true;
    default:
        return false;
    }
}

bool AccentColorDropdown::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_palette && event->type() == QEvent::KeyPress) {
        // Shift and the keypad flag are not tested, so Enter on the number pad works like Return.
        auto *key = static_cast<QKeyEvent *>(event);
        // Keys with Control, Alt or Meta held are not the palette's.
        if (!(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) && handleKey(key->key()))
            return true;
    }
    // Covers a palette that closes by itself, for example after a press elsewhere, where this
    // class's close() does not run.
    if (watched == m_palette && event->type() == QEvent::Hide)
        setFocus(Qt::OtherFocusReason);
    return QAbstractButton::eventFilter(watched, event);
}

// Brings the swatches in line with the model and the highlight. Before the first opening there are
// no swatches and no palette, so it does nothing.
void AccentColorDropdown::renderPalette()
{
    for (AccentSwatchButton *swatch : m_swatches) {
        swatch->setSelected(swatch->choice() == m_model.selection());
        swatch->setHighlighted(m_navigating && m_highlighted == swatch->choice());
    }
    if (m_palette) {
        QPalette pal = m_palette->palette();
        // The colour is worked out again at each drawing, so a palette built under one appearance
        // opens correctly under another.
        pal.setColor(QPalette::Window, SystemColors::color(SystemColor::textBackground, Environment::appearance(this)));
        m_palette->setPalette(pal);
    }
}

// ---- background tiles ----

BackgroundChoiceButton::BackgroundChoiceButton(Background choice, bool compact, QWidget *parent)
    : QAbstractButton(parent), m_choice(choice), m_compact(compact)
{
    setObjectName(QStringLiteral("ostrel.settings.background.") + rawValue(choice));
    setAccessibleName(Strings::App::backgroundTitle(choice));
    setCursor(Qt::PointingHandCursor);
    // Tiles stretch with their grid column, while the height stays at what sizeHint gives.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// As with the accent swatch, assistive tools are told on each call and the repaint happens only on
// a change.
void BackgroundChoiceButton::setSelected(bool selected)
{
    if (m_selected != selected) {
        m_selected = selected;
        update();
    }
    DesignAccessibility::setSelected(this, selected);
}

// Must match the layout in paintEvent: 5 above, the picture, a gap of 6, the caption, 5 below.
// With a 16 pixel caption a full tile is 94 high and a compact one 62.
QSize BackgroundChoiceButton::sizeHint() const
{
    const int caption = QFontMetrics(Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Normal))).height();
    return {120, 5 + (m_compact ? 30 : 62) + 6 + caption + 5};
}

// Has two separate drawings: the user's picture fills its whole button and returns early, while
// the other choices get a picture area with a title below.
void BackgroundChoiceButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const Appearance a = Environment::appearance(this);
    const QColor label = SystemColors::color(SystemColor::label, a);
    const QRectF tile = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (m_choice == Background::custom) {
        // The user's own picture as a small button: the thumbnail filling it, outlined, with a
        // checkmark badge while it is the background.
        QPainterPath clip;
        clip.addRoundedRect(tile, 4, 4);
        p.save();
        p.setClipPath(clip);
        // Without a picture the button is just an outline. The test also keeps the scale below
        // from dividing by zero.
        if (!m_picture.isNull()) {
            // The larger ratio makes the picture cover the tile, and the clip cuts the overflow. A
            // 400 x 300 picture in a 51 x 35 tile scales by 51 / 400 = 0.1275 to 51 x 38.25,
            // losing about 1.6 pixels at the top and bottom.
            const double k = std::max(tile.width() / m_picture.width(), tile.height() / m_picture.height());
            const QSizeF size(m_picture.width() * k, m_picture.height() * k);
            p.drawImage(QRectF(tile.center().x() - size.width() / 2, tile.center().y() - size.height() / 2, size.width(), size.height()),
                        m_picture);
        }
        // Drops the clip before the outline and badge are drawn, so the rounded path does not cut
        // their edges.
        p.restore();
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(m_selected ? label : SystemColors::color(SystemColor::separator, a), 1));
        p.drawRoundedRect(tile, 4, 4);
        if (m_selected) {
            // The badge has radius 7.5 and sits 8 pixels in from the right and bottom, so it stays
            // half a pixel inside the tile.
            const QPointF badge(tile.right() - 8, tile.bottom() - 8);
            p.setPen(Qt::NoPen);
            p.setBrush(SystemColors::color(SystemColor::textBackground, a));
            p.drawEllipse(badge, 7.5, 7.5);
            paneIcon(p, QStringLiteral("checkmark"), badge, 9, label, devicePixelRatioF());
        }
        FocusRing::paintIfFocused(p, this, tile, 4);
        return;
    }
    if (m_selected) {
        QColor wash = label;
        wash.setAlphaF(0.06f);
        p.setPen(Qt::NoPen);
        p.setBrush(wash);
        p.drawRoundedRect(tile, 7, 7);
    }
    // The height here is the one sizeHint reserves, 30 for compact tiles and 62 for the others.
    const QRectF area(5, 5, width() - 10, m_compact ? 30 : 62);
    QPainterPath clip;
    clip.addRoundedRect(area, 5, 5);
    p.save();
    p.setClipPath(clip);
    if (const auto plain = plainColor(m_choice)) {
        // The plain colour is used without an alpha, so full opacity is added: 0x336699 becomes
        // 0xFF336699.
        p.fillRect(area, QColor::fromRgb(QRgb(0xFF000000u | *plain)));
    } else if (m_choice != Background::custom) {
        // Scaled to fill, centred; drawn once at the tile's size and kept by the tile alone.
        const double s = std::max(area.width() / 1600, area.height() / 1000);
        const QSizeF size(1600 * s, 1000 * s);
        const qreal ratio = devicePixelRatioF();
        // Counted in device pixels, so moving to a screen with another ratio also changes this
        // size. A 160 x 100 picture at ratio 1.5 is 240 x 150.
        const QSize pixels(int(std::ceil(size.width() * ratio)), int(std::ceil(size.height() * ratio)));
        // Resizing or a new pixel ratio makes a new picture; hovering, selecting and focusing
        // reuse the kept one.
        if (m_builtIn.size() != pixels) {
            m_builtIn = FrostedSurface::builtInPicture(m_choice, pixels);
            m_builtIn.setDevicePixelRatio(ratio);
        }
        if (!m_builtIn.isNull())
            p.drawImage(QRectF(area.center().x() - size.width() / 2, area.center().y() - size.height() / 2, size.width(), size.height()),
                        m_builtIn);
    }
    p.restore();
    const QFont font = Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Normal));
    p.setFont(font);
    p.setPen(label);
    // The 14 pixels held back on the right are for the checkmark. It is 9 wide and centred 5 from
    // the edge, so even a long title ends 4.5 pixels before it.
    const QRectF title(area.left(), area.bottom() + 6, area.width() - 14, QFontMetricsF(font).height());
    p.drawText(title, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(font).elidedText(Strings::App::backgroundTitle(m_choice), Qt::ElideRight, int(title.width())));
    if (m_selected)
        paneIcon(p, QStringLiteral("checkmark"), QPointF(area.right() - 5, title.center().y()), 9, label, devicePixelRatioF());
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(m_selected ? label : SystemColors::color(SystemColor::separator, a), 1));
    p.drawRoundedRect(tile, 7, 7);
    FocusRing::paintIfFocused(p, this, tile, 7);
}

// ---- the pane ----

FrostedAppearanceSettings::FrostedAppearanceSettings(FrostedSettings &settings, QWidget *parent) : QWidget(parent), m_settings(settings)
{
    setObjectName(QStringLiteral("ostrel.settings.frosted"));
    // The picker is a stored function, so another can take its place without a file dialog. It
    // must return an empty string when the user cancels.
    m_picker = [](QWidget *owner) {
        return QFileDialog::getOpenFileName(owner, TextLookup::localizedText("Choose image\u2026"), QString(),
                                            Strings::App::imagesJpgJpegPngHeic());
    };
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *group = new SettingsGroup(this);
    layout->addWidget(group);

    m_accent = new AccentColorDropdown(AppPrimaryColor::shared(), group);
    group->add(new SettingsGroupRow(TextLookup::localizedText("Accent color"), std::nullopt, std::nullopt, m_accent, group));
    group->addDivider();
    m_enabled = new SettingsSwitch(m_settings.selection().enabled, group);
    m_enabled->setObjectName(QStringLiteral("ostrel.settings.frosted.enabled"));
    m_enabled->setAccessibleName(TextLookup::localizedText("Show background"));
    group->add(new SettingsGroupRow(TextLookup::localizedText("Show background"), std::nullopt, std::nullopt, m_enabled, group));
    connect(m_enabled, &SettingsSwitch::toggled, &m_settings, &FrostedSettings::setEnabled);

    // The dividers are kept along with their rows because render hides both when the background is
    // off; otherwise stray lines would stay behind.
    m_currentDivider = group->addDivider();
    m_currentRow = group->addContent();
    auto *current = new QHBoxLayout;
    current->setSpacing(12);
    m_currentThumb = new QLabel(m_currentRow);
    // The same 64 x 42 that render uses for its pixmap; change both together.
    m_currentThumb->setFixedSize(64, 42);
    // The name beside it already says what the picture shows, so assistive tools can skip the
    // thumbnail.
    DesignAccessibility::setDecorative(m_currentThumb);
    m_currentName = new MiddleTruncatedLabel(1, m_currentRow);
    m_currentName->setObjectName(QStringLiteral("ostrel.settings.backgrounds.current"));
    m_currentName->setMinimumWidth(40);
    auto *change = new SettingsButton(TextLookup::localizedText("Change\u2026"), false, 0, m_currentRow);
    change->setObjectName(QStringLiteral("ostrel.settings.backgrounds.change"));
    connect(change, &QPushButton::clicked, this, &FrostedAppearanceSettings::openChooser);
    current->addWidget(m_currentThumb);
    current->addWidget(m_currentName, 1);
    current->addSpacing(12);
    current->addWidget(change);
    // The row's layout has to be a box layout, since adding a nested layout this way is a
    // QBoxLayout function.
    qobject_cast<QBoxLayout *>(m_currentRow->layout())->addLayout(current);

    m_visibilityDivider = group->addDivider();
    m_visibility = group->addContent();
    m_visibility->layout()->addWidget(new QLabel(TextLookup::localizedText("Background visibility"), m_visibility));
    m_opacity = new QSlider(Qt::Horizontal, m_visibility);
    m_opacity->setObjectName(QStringLiteral("ostrel.settings.frosted.opacity"));
    m_opacity->setAccessibleName(TextLookup::localizedText("Background visibility"));
    // The slider holds whole percents, stored as fractions from 0.50 to 0.95. A stored value
    // outside this range shows at the nearest end.
    m_opacity->setRange(50, 95);
    m_visibility->layout()->addWidget(m_opacity);
    // Every move is stored at once (the settings coalesce the file write).
    connect(m_opacity, &QSlider::valueChanged, this, [this](int v) { m_settings.setOpacity(v / 100.0); });
    // The captions name the two ends: the low values on the left let more of the scenery through,
    // the high ones on the right cover more of it.
    auto *ends = new QHBoxLayout;
    ends->addWidget(paneCaption(TextLookup::localizedText("More scenery"), m_visibility));
    ends->addStretch(1);
    auto *focus = paneCaption(TextLookup::localizedText("More focus"), m_visibility);
    focus->setAlignment(Qt::AlignRight);
    ends->addWidget(focus);
    qobject_cast<QBoxLayout *>(m_visibility->layout())->addLayout(ends);
    m_solidNote = paneCaption(TextLookup::localizedText("Solid backgrounds follow your desktop's accessibility settings. Your scene and opacity are kept."),
                          m_visibility);
    m_solidNote->setObjectName(QStringLiteral("ostrel.settings.frosted.solid-note"));
    m_visibility->layout()->addWidget(m_solidNote);

    // A change from any source ends in render, so the handlers that only store a value need no
    // drawing of their own.
    connect(&m_settings, &FrostedSettings::changed, this, &FrostedAppearanceSettings::render);
    // The rows start without a thumbnail, name or slider value, and no change signal has come yet,
    // so the first drawing is asked for here.
    render();
}

// One of the three accessibility flags is enough. The answer disables the slider and shows the
// note; the stored background and opacity are not touched.
bool FrostedAppearanceSettings::forcesSolidBackground(const QWidget *widget)
{
    const Appearance a = Environment::appearance(widget);
    return a.reduceTransparency || a.increasedContrast || a.highContrast;
}

// Returns a null image when there is nothing to show. Callers rely on that to hide the thumbnail,
// hide the button for the user's picture or show the unavailable text.
QImage FrostedAppearanceSettings::thumbnail(Background background, const QString &customImage)
{
    if (background == Background::custom) {
        // A string that is not an identifier must not become part of a file path, so it is turned
        // away before the path is built.
        if (!CustomBackgroundStore::isIdentifier(customImage))
            return {};
        return CustomBackgroundStore::cachedPicture(paneCustomPath(customImage, "thumbnail.jpg"));
    }
    if (const auto plain = plainColor(background)) {
        // One pixel is enough because render scales to cover: 1 x 1 grows to 64 x 64 and the clip
        // trims it to 64 x 42.
        QImage one(1, 1, QImage::Format_RGB32);
        one.fill(QColor::fromRgb(QRgb(0xFF000000u | *plain)));
        return one;
    }
    // Covers the 64 by 42 thumbnail at twice its size.
    return FrostedSurface::builtInPicture(background, QSize(160, 100));
}

void FrostedAppearanceSettings::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Solid backgrounds and the pixmap depend on the appearance and not just on the settings, so a
    // new palette or style needs a fresh drawing even though no setting changed.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        render();
}

// Copies the stored selection into the widgets and may be called at any time after construction.
// It also refreshes the sheet, if that has been built.
void FrostedAppearanceSettings::render()
{
    const Selection &s = m_settings.selection();
    m_enabled->setOn(s.enabled);
    for (QWidget *w : {m_currentDivider, m_currentRow, m_visibilityDivider, m_visibility})
        w->setVisible(s.enabled);

    const QImage thumb = thumbnail(s.background, s.customImage);
    // A null image has zero width and height, which would break the scaling below, so the label is
    // hidden instead.
    if (thumb.isNull()) {
        m_currentThumb->hide();
    } else {
        // Sized in device pixels and then given the ratio, so the drawing below still counts in 64
        // x 42. At ratio 2 the pixmap is 128 x 84.
        QPixmap pixmap(QSize(64, 42) * devicePixelRatioF());
        pixmap.setDevicePixelRatio(devicePixelRatioF());
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(0, 0, 64, 42), 5, 5);
        p.setClipPath(clip);
        // Scales to cover, like the tiles. A 160 x 100 picture gives 0.4 and 0.42, so it is drawn
        // 67.2 x 42 and starts at x = -1.6, cropped evenly on both sides.
        const double k = std::max(64.0 / thumb.width(), 42.0 / thumb.height());
        p.drawImage(QRectF(32 - thumb.width() * k / 2, 21 - thumb.height() * k / 2, thumb.width() * k, thumb.height() * k), thumb);
        // The painter has to finish before the pixmap is handed to the label, since a pixmap
        // should not be copied while it is being painted on.
        p.end();
        m_currentThumb->setPixmap(pixmap);
        m_currentThumb->show();
    }
    const QString name = m_settings.customName();
    // A custom picture shows the name of its file; when no name is stored, the general title is
    // used.
    m_currentName->setFullText(s.background == Background::custom && !name.isEmpty() ? name : Strings::App::backgroundTitle(s.background));

    const bool solid = forcesSolidBackground(this);
    m_opacity->setEnabled(!solid);
    m_solidNote->setVisible(solid);
    // Rounds because fractions are inexact: as doubles, 0.57 * 100 is slightly below 57, and
    // cutting it off would show 56.
    const int value = int(std::lround(s.opacity * 100));
    if (m_opacity->value() != value) {
        // Without the blocker, valueChanged would write the slider's value back while the pane is
        // only displaying it. A stored 0.40, shown as 50, would then be overwritten with 0.50.
        const QSignalBlocker block(m_opacity);
        m_opacity->setValue(value);
    }
    // Gives assistive tools the value as a percentage in the user's number format.
    m_opacity->setAccessibleDescription(QLocale().toString(value) + QLocale().percent());
    renderChooser();
}

// ---- the chooser sheet ----

void FrostedAppearanceSettings::openChooser()
{
    if (!m_chooser)
        buildChooser();
    // The sheet is filled with the text background of the appearance it opens in.
    const Appearance a = Environment::appearance(this);
    QPalette pal = m_chooser->palette();
    pal.setColor(QPalette::Window, SystemColors::color(SystemColor::textBackground, a));
    pal.setColor(QPalette::WindowText, SystemColors::color(SystemColor::label, a));
    m_chooser->setPalette(pal);
    // buildChooser only creates the widgets, so their selection, texts and visibility must be
    // filled in before the sheet first shows.
    renderChooser();
    // open() returns at once and blocks just the parent window, so nothing after it can count on
    // the user having chosen.
    m_chooser->open();
}

// Runs once, from openChooser. The dialog belongs to the window and is kept after closing, so
// later openings reuse the same tiles.
void FrostedAppearanceSettings::buildChooser()
{
    m_chooser = new QDialog(window(), Qt::Sheet);
    m_chooser->setObjectName(QStringLiteral("ostrel.settings.backgrounds.chooser"));
    m_chooser->setWindowTitle(TextLookup::localizedText("Choose a background"));
    m_chooser->setFixedSize(620, 540);
    m_chooser->setAutoFillBackground(true);
    auto *outer = new QVBoxLayout(m_chooser);
    outer->setContentsMargins(24, 24, 24, 24);
    outer->setSpacing(20);

    auto *header = new QHBoxLayout;
    auto *title = new QLabel(TextLookup::localizedText("Choose a background"), m_chooser);
    title->setFont(Typography::font(16, QFont::DemiBold));
    header->addWidget(title);
    header->addStretch(1);
    auto *done = new QuietActionButton(TextLookup::localizedText("Done"), std::nullopt, ActionTone::neutral, m_chooser);
    done->setObjectName(QStringLiteral("ostrel.settings.backgrounds.done"));
    // Return closes the sheet. Choices are stored as they are clicked, so there is nothing left to
    // confirm.
    done->setShortcut(QKeySequence(Qt::Key_Return));
    connect(done, &QAbstractButton::clicked, m_chooser, &QDialog::accept);
    header->addWidget(done);
    outer->addLayout(header);

    auto *scroll = new QScrollArea(m_chooser);
    scroll->setFrameShape(QFrame::NoFrame);
    // The list takes the width of the view, so the tiles stretch to fit and only vertical
    // scrolling is needed.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_chooserList = new QWidget(scroll);
    auto *list = new QVBoxLayout(m_chooserList);
    list->setContentsMargins(0, 0, 4, 0);
    list->setSpacing(16);
    // Adds a heading and a grid of tiles. It captures by reference, which works because it is
    // called only while this function runs.
    const auto section = [&](const QString &heading, const std::vector<Background> &items, int columns, bool compact) {
        auto *box = new QVBoxLayout;
        box->setSpacing(10);
        auto *label = new QLabel(heading, m_chooserList);
        label->setFont(Typography::font(15, QFont::Medium));
        box->addWidget(label);
        auto *grid = new QGridLayout;
        grid->setHorizontalSpacing(10);
        grid->setVerticalSpacing(10);
        for (std::size_t i = 0; i < items.size(); ++i) {
            auto *tile = new BackgroundChoiceButton(items[i], compact, m_chooserList);
            // The background is copied into the handler, which runs long after this loop has
            // ended.
            connect(tile, &QAbstractButton::clicked, this, [this, b = items[i]] { chooseBackground(b); });
            // Fills row by row: in three columns, index 4 goes to row 1, column 1.
            grid->addWidget(tile, int(i) / columns, int(i) % columns);
            // renderChooser walks this list to mark the selected tile. The button for the user's
            // own picture is not in it and is updated separately.
            m_tiles.push_back(tile);
        }
        // Equal stretch gives the columns the same width whatever their contents.
        for (int c = 0; c < columns; ++c)
            grid->setColumnStretch(c, 1);
        box->addLayout(grid);
        list->addLayout(box);
    };
    section(TextLookup::localizedText("Photos"), kPanePhotos, 3, false);
    section(TextLookup::localizedText("Park scenes"), kPaneScenes, 3, false);
    section(TextLookup::localizedText("Solid colors"), kPaneSolids, 4, true);

    auto *yours = new QVBoxLayout;
    yours->setSpacing(10);
    auto *yoursTitle = new QLabel(TextLookup::localizedText("Your image"), m_chooserList);
    yoursTitle->setFont(Typography::font(15, QFont::Medium));
    yours->addWidget(yoursTitle);
    auto *actions = new SettingsActions(m_chooserList);
    m_choose = new QuietActionButton(TextLookup::localizedText("Choose image\u2026"), std::nullopt, ActionTone::neutral, actions);
    m_choose->setObjectName(QStringLiteral("ostrel.settings.backgrounds.choose"));
    connect(m_choose, &QAbstractButton::clicked, this, [this] {
        // An earlier failure is cleared and the sheet redrawn before the picker opens, so the old
        // message is gone even if the user cancels.
        m_importFailure.reset();
        renderChooser();
        // No picker and a cancelled picker both give an empty path, and then nothing is imported.
        const QString path = m_picker ? m_picker(m_chooser) : QString();
        if (!path.isEmpty())
            importImage(path);
    });
    actions->add(m_choose);
    m_useCustom = new BackgroundChoiceButton(Background::custom, true, actions);
    m_useCustom->setObjectName(QStringLiteral("ostrel.settings.backgrounds.use-custom"));
    m_useCustom->setAccessibleName(TextLookup::localizedText("Use your image"));
    // Overrides the size hint, which leaves room for a caption that this button does not draw.
    m_useCustom->setFixedSize(52, 36);
    connect(m_useCustom, &QAbstractButton::clicked, this, &FrostedAppearanceSettings::useCustomImage);
    actions->add(m_useCustom);
    m_remove = new QuietActionButton(TextLookup::localizedText("Remove image"), std::nullopt, ActionTone::neutral, actions);
    m_remove->setObjectName(QStringLiteral("ostrel.settings.backgrounds.remove"));
    connect(m_remove, &QAbstractButton::clicked, this, &FrostedAppearanceSettings::removeCustomImage);
    actions->add(m_remove);
    yours->addWidget(actions);
    m_customCaption = new MiddleTruncatedLabel(2, m_chooserList);
    m_customCaption->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Normal)));
    m_customCaption->setForegroundRole(QPalette::PlaceholderText);
    m_customCaption->setObjectName(QStringLiteral("ostrel.settings.backgrounds.custom-caption"));
    yours->addWidget(m_customCaption);
    m_failure = paneCaption(QString(), m_chooserList);
    m_failure->setObjectName(QStringLiteral("ostrel.settings.backgrounds.message"));
    yours->addWidget(m_failure);
    m_unavailable = paneCaption(TextLookup::localizedText("Your image isn't available. Choose it again or select another background."), m_chooserList);
    m_unavailable->setObjectName(QStringLiteral("ostrel.settings.backgrounds.unavailable"));
    yours->addWidget(m_unavailable);
    list->addLayout(yours);
    list->addStretch(1);
    // The list goes into the scroll area after its layout has been set and filled; Qt needs the
    // layout in place by then for the contents to show.
    scroll->setWidget(m_chooserList);
    outer->addWidget(scroll, 1);
}

// Called by render whether or not the sheet exists, so it returns early until the sheet is built.
void FrostedAppearanceSettings::renderChooser()
{
    if (!m_chooser)
        return;
    const Selection &s = m_settings.selection();
    for (BackgroundChoiceButton *tile : m_tiles)
        tile->setSelected(tile->choice() == s.background);
    // While a picture is being prepared the whole list is disabled, so no second import, removal
    // or tile choice can start from it. The Done button is outside the list and still works.
    m_chooserList->setEnabled(!m_importing);
    m_choose->setTitle(m_importing ? TextLookup::localizedText("Preparing image\u2026") : TextLookup::localizedText("Choose image\u2026"));
    const bool hasCustom = !s.customImage.isEmpty();
    // Having a stored picture and being able to load it are separate facts. If the thumbnail fails
    // to load, the use button is hidden but the remove button stays, so the user can still clear
    // the entry.
    const bool thumbLoads = !thumbnail(Background::custom, s.customImage).isNull();
    m_useCustom->setVisible(hasCustom && thumbLoads);
    // m_useCustom must hold a BackgroundChoiceButton, as created in buildChooser, because the cast
    // does not check.
    static_cast<BackgroundChoiceButton *>(m_useCustom)->setPicture(thumbnail(Background::custom, s.customImage));
    static_cast<BackgroundChoiceButton *>(m_useCustom)->setSelected(s.background == Background::custom);
    m_remove->setVisible(hasCustom);
    m_customCaption->setFullText(hasCustom ? m_settings.customName() : TextLookup::localizedText("Images stay on this computer."));
    m_failure->setText(m_importFailure.value_or(QString()));
    m_failure->setVisible(bool(m_importFailure));
    // Shown only when the user's picture is the chosen background and cannot be loaded; with
    // another background selected, the missing picture is not mentioned.
    m_unavailable->setVisible(s.background == Background::custom && !thumbLoads);
}

void FrostedAppearanceSettings::chooseBackground(Background background)
{
    m_settings.setBackground(background);
    // A scene is stored twice, as background and as Scene. Choosing a photo or solid colour leaves
    // the last Scene alone. The result is dereferenced directly, so sceneFromRawValue must know
    // the names of all three scenes.
    if (paneIsScene(background))
        m_settings.setScene(*sceneFromRawValue(rawValue(background)));
}

void FrostedAppearanceSettings::useCustomImage()
{
    m_settings.setBackground(Background::custom);
}

// Works in an order that keeps the settings valid: leave the picture, forget it, then delete its
// files.
void FrostedAppearanceSettings::removeCustomImage()
{
    // Must be read before setCustomImage clears it, because the files are removed by this
    // identifier at the end.
    const QString old = m_settings.selection().customImage;
    // Falls back to the sunny scene only if the picture is in use, so removing an unused picture
    // leaves the background as it is.
    if (m_settings.selection().background == Background::custom) {
        m_settings.setBackground(Background::sunny);
        m_settings.setScene(Scene::sunny);
    }
    m_settings.setCustomImage(QString(), QString());
    CustomBackgroundStore::remove(old, CustomBackgroundStore::folderPath());
    render();
}

// Shows the busy state, prepares and stores the file on a pool thread, then queues the result back
// to the GUI thread. The optional callback runs last, after success or failure and even if the
// pane has closed.
void FrostedAppearanceSettings::importImage(const QString &path, std::function<void()> done)
{
    m_importing = true;
    m_importFailure.reset();
    renderChooser();
    const QString root = CustomBackgroundStore::folderPath();
    // The pane may be destroyed while the worker runs. The guarded pointer then becomes null, and
    // the part that updates the pane is skipped.
    const QPointer<FrostedAppearanceSettings> self(this);
    // The settings take the picture even when the pane closed while it was prepared.
    const QPointer<FrostedSettings> settings(&m_settings);
    auto finish = [self, settings, path, done = std::move(done)](const QString &identifier, const std::optional<QString> &failure) {
        // The earlier picture, its name and the chosen background stay as they were on a failure.
        if (!failure && settings) {
            // Read before the new identifier replaces it, so that the files of the earlier picture
            // can be removed.
            const QString old = settings->selection().customImage;
            settings->setCustomImage(identifier, QFileInfo(path).fileName());
            settings->setBackground(Background::custom);
            // If the new picture has the same identifier as the old one, removing the old one
            // would delete the files just stored.
            if (old != identifier)
                CustomBackgroundStore::remove(old, CustomBackgroundStore::folderPath());
        } else if (!failure) {
            // The settings are gone, so nothing would refer to the stored files; they are removed
            // again.
            CustomBackgroundStore::remove(identifier, CustomBackgroundStore::folderPath());
        }
        if (self) {
            self->m_importing = false;
            // Also clears the message on success, since the failure is then empty.
            self->m_importFailure = failure;
            self->render();
        }
        if (done)
            done();
    };
    // The worker gets the path, the folder and finish, and must not touch the pane or the settings
    // itself; those belong to the GUI thread.
    QThreadPool::globalInstance()->start([path, root, finish = std::move(finish)]() mutable {
        QString identifier;
        std::optional<QString> failure;
        // An exception that left the pool's task would end the program, so failures are turned
        // into a text for the user here.
        try {
            identifier = CustomBackgroundStore::store(CustomBackgroundStore::prepare(path), root);
        } catch (const CustomBackgroundStore::ImportError &error) {
            failure = paneFailureText(error.kind == CustomBackgroundStore::ImportError::Kind::tooLarge);
        } catch (const std::exception &) {
            failure = paneFailureText(false);
        }
        // Queued on the application object and not on the pane, so finish runs on the GUI thread
        // even after the pane has gone. Otherwise a picture prepared in the meantime would not
        // reach the settings.
        QMetaObject::invokeMethod(
            qApp, [finish = std::move(finish), identifier, failure] { finish(identifier, failure); }, Qt::QueuedConnection);
    });
}

} // namespace ostrel

#include "moc_FrostedAppearanceSettings.cpp"
