#include "Ostrel/Settings/AppearanceSettingsForm.h"
#include "Ostrel/Design/DesignAccessibility.h"
#include "Ostrel/Settings/FrostedAppearanceSettings.h"

#include "Ostrel/Design/AppPrimaryColor.h"
#include "Ostrel/Design/AppSurfaces.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/ColorTokens.h"
#include "Ostrel/Design/ContrastForeground.h"
#include "Ostrel/Design/CustomBackgroundStore.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/FocusRing.h"
#include "Ostrel/Design/FrostedSurface.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/Typography.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "OstrelKit/Strings/AppTexts.h"
#include "OstrelKit/Strings/TextLookup.h"

#include <QtCore/QPointer>
#include <QtCore/QThreadPool>
#include <QtWidgets/QApplication>
#include <QtCore/QFileInfo>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QSlider>

namespace ostrel {

using Strings::TextLookup;
using namespace FrostedAppearance;
using Mode = SystemAppearance::Mode;

namespace {

QString modeTitle(Mode mode)
{
    switch (mode) {
    case Mode::system: return TextLookup::localizedText("System");
    case Mode::light: return TextLookup::localizedText("Light");
    case Mode::dark: return TextLookup::localizedText("Dark");
    }
    return {};
}

QColor accentFor(const Appearance &a)
{
    const auto pair = AppPrimaryColor::pair(AppPrimaryColor::shared().selection());
    return ColorMath::colorFromRGB24(a.dark ? pair.dark : pair.light);
}

void fillBar(QPainter &p, const QRectF &r, QColor ink, double opacity)
{
    ink.setAlphaF(float(ink.alphaF() * opacity));
    p.setBrush(ink);
    p.drawRoundedRect(r, 2, 2);
}

// A window in miniature, its colours resolved for that appearance whatever the program's own:
// a title bar with three dots, a rail with the three identities' marks, a list and a page.
void paintMiniWindow(QPainter &p, const QRectF &r, bool dark)
{
    const Appearance a = Appearance::named(dark, false);
    const QColor frame = ColorTokens::railSurface().resolve(a);
    const QColor ink = SystemColors::color(SystemColor::label, a);
    p.setPen(Qt::NoPen);
    const double titleHeight = 5 + 3 + 5;
    p.fillRect(QRectF(r.left(), r.top(), r.width(), titleHeight), frame);
    QColor dot = ink;
    dot.setAlphaF(float(dot.alphaF() * 0.3));
    p.setBrush(dot);
    for (int i = 0; i < 3; ++i)
        p.drawEllipse(QRectF(r.left() + 5 + i * 6, r.top() + 5, 3, 3));
    const double top = r.top() + titleHeight;
    const double height = r.bottom() - top;
    const QRectF rail(r.left(), top, 14, height);
    p.fillRect(rail, frame);
    p.setBrush(accentFor(a));
    for (int i = 0; i < 3; ++i)
        p.drawRoundedRect(QRectF(rail.left() + (rail.width() - 5) / 2, top + 7 + i * 11, 5, 5), 2, 2);
    const QRectF list(rail.right(), top, 25, height);
    p.fillRect(list, ColorTokens::sidebarSurface().resolve(a));
    fillBar(p, QRectF(list.left() + 5, top + 5, list.width() - 10, 5), ink, 0.15);
    fillBar(p, QRectF(list.left() + 5, top + 15, list.width() - 10, 3), ink, 0.08);
    const QRectF content(list.right(), top, std::max(0.0, r.right() - list.right()), height);
    p.fillRect(content, SystemColors::color(SystemColor::textBackground, a));
    const double barWidth = std::max(0.0, content.width() - 14);
    fillBar(p, QRectF(content.left() + 7, top + 7, barWidth, 4), ink, 0.55);
    fillBar(p, QRectF(content.left() + 7, top + 16, barWidth, 3), ink, 0.18);
    fillBar(p, QRectF(content.left() + 7, top + 24, barWidth, 3), ink, 0.18);
}

// One colour-scheme tile: a miniature window in the mode (half light, half dark for System).
class SchemeTile : public QPushButton {
public:
    SchemeTile(Mode mode, QWidget *parent) : QPushButton(parent), m_mode(mode)
    {
        setObjectName(QStringLiteral("ostrel.settings.appearance.") + SystemAppearance::rawValue(mode));
        setAccessibleName(modeTitle(mode));
        // One of three, read by its selection as the chosen scheme (not a toggle of its own).
        DesignAccessibility::setSelected(this, false);
        setMinimumHeight(53 + 20 + 10 + 20);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const Appearance a = Environment::appearance(this);
        const QRectF tile = QRectF(rect()).adjusted(1, 1, -1, -1);
        QColor fill = SystemColors::color(SystemColor::control, a);
        fill.setAlphaF(0.4f);
        p.setBrush(fill);
        p.setPen(m_chosen ? QPen(accentFor(a), 2) : QPen(SystemColors::color(SystemColor::separator, a), 1));
        p.drawRoundedRect(tile, 10, 10);
        const QRectF preview(tile.left() + 10, tile.top() + 10, tile.width() - 20, 53);
        QPainterPath clip;
        clip.addRoundedRect(preview, 6, 6);
        p.save();
        p.setClipPath(clip);
        paintMiniWindow(p, preview, m_mode == Mode::dark);
        if (m_mode == Mode::system) {
            p.setClipRect(QRectF(preview.center().x(), preview.top(), preview.width() / 2, preview.height()), Qt::IntersectClip);
            paintMiniWindow(p, preview, true);
        }
        p.restore();
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(SystemColors::color(SystemColor::separator, a), 1));
        p.drawRoundedRect(preview, 6, 6);
        // Around the miniature, apart from the chosen tile's accent edge.
        if (hasFocus())
            FocusRing::paint(p, this, preview.adjusted(-3, -3, 3, 3), 9);
        p.setPen(SystemColors::color(SystemColor::label, a));
        p.setFont(AppearanceSettingsForm::schemeCaptionFont(this));
        p.drawText(QRectF(preview.left(), preview.bottom() + 8, preview.width() - 20, 20), Qt::AlignLeft | Qt::AlignVCenter, modeTitle(m_mode));
        // The mark keeps its place on every tile; only the chosen one shows it.
        if (m_chosen) {
            const QPixmap check = Icons::pixmap(QStringLiteral("checkmark.circle.fill"), 13, accentFor(a), false, devicePixelRatioF());
            p.drawPixmap(QRectF(preview.right() - 13, preview.bottom() + 11.5, 13, 13), check, QRectF(check.rect()));
        }
    }

public:
    void setChosen(bool chosen)
    {
        if (m_chosen == chosen)
            return;
        m_chosen = chosen;
        DesignAccessibility::setSelected(this, chosen);
        DesignAccessibility::announceChecked(this);
        update();
    }
    bool chosen() const { return m_chosen; }

private:
    Mode m_mode;
    bool m_chosen = false;
};

} // namespace

AppearanceSettingsForm::AppearanceSettingsForm(UserDefaults &defaults, QWidget *parent)
    : SettingsForm(parent), m_defaults(defaults), m_frosted(FrostedSettings::shared())
{
    setObjectName(QStringLiteral("ostrel.settings.appearance-page"));
    auto *scheme = new SettingsSection(TextLookup::localizedText("Color scheme"), this);
    auto *schemeGroup = new SettingsGroup(scheme);
    QWidget *schemeContent = schemeGroup->addContent();
    auto *tiles = new QWidget(schemeContent);
    tiles->setObjectName(QStringLiteral("ostrel.settings.appearance"));
    tiles->setAccessibleName(TextLookup::localizedText("Appearance"));
    auto *tileRow = new QHBoxLayout(tiles);
    tileRow->setContentsMargins(0, 0, 0, 0);
    tileRow->setSpacing(10);
    for (Mode mode : SystemAppearance::allModes()) {
        auto *tile = new SchemeTile(mode, tiles);
        connect(tile, &QPushButton::clicked, this, [this, mode] {
            SystemAppearance::select(mode, m_defaults);
            AppearanceMonitor::shared().setMode(mode);
            render();
        });
        tileRow->addWidget(tile, 1);
        m_tiles.push_back(tile);
    }
    schemeContent->layout()->addWidget(tiles);
    scheme->add(schemeGroup);
    add(scheme);

    auto *colors = new SettingsSection(TextLookup::localizedText("Colors and background"), this);
    m_pane = new FrostedAppearanceSettings(m_frosted, colors);
    colors->add(m_pane);
    add(colors);

    auto *restoreRow = new QWidget(this);
    auto *restoreLayout = new QHBoxLayout(restoreRow);
    restoreLayout->setContentsMargins(0, 0, 0, 0);
    restoreLayout->addStretch(1);
    m_restore = new QuietActionButton(TextLookup::localizedText("Restore Defaults"), std::nullopt, ActionTone::neutral, restoreRow);
    m_restore->setObjectName(QStringLiteral("ostrel.settings.appearance.restore"));
    restoreLayout->addWidget(m_restore);
    connect(m_restore, &QAbstractButton::clicked, this, [this] {
        m_frosted.restoreDefaults();
        AppPrimaryColor::shared().select(AppPrimaryColor::Choice::blue);
        SystemAppearance::select(Mode::system, m_defaults);
        AppearanceMonitor::shared().setMode(Mode::system);
        render();
    });
    add(restoreRow);

    connect(&m_frosted, &FrostedSettings::changed, this, &AppearanceSettingsForm::render);
    connect(&AppPrimaryColor::shared(), &AppPrimaryColor::selectionChanged, this, &AppearanceSettingsForm::render);
    render();
}

bool AppearanceSettingsForm::atDefaults() const
{
    const Selection &s = m_frosted.selection();
    return SystemAppearance::storedMode(m_defaults) == Mode::system && s.enabled && s.background == Background::lake &&
           std::abs(s.opacity - 0.64) < 0.001 && AppPrimaryColor::shared().selection() == AppPrimaryColor::Choice::blue;
}

QFont AppearanceSettingsForm::schemeCaptionFont(const QWidget *tile)
{
    // The mode's title strengthens with the interface contrast, as the other titles do.
    return Typography::font(Typography::contrastFont(ContrastTextStyle::body, QFont::Medium, std::nullopt, Environment::role(tile),
                                                     ContrastForeground::effectiveAmount(tile)));
}

QWidget *AppearanceSettingsForm::schemeTile(const QString &mode) const
{
    for (QWidget *tile : m_tiles)
        if (tile->objectName().endsWith(QLatin1Char('.') + mode))
            return tile;
    return nullptr;
}

void AppearanceSettingsForm::render()
{
    const Mode mode = SystemAppearance::storedMode(m_defaults);
    for (std::size_t i = 0; i < m_tiles.size(); ++i)
        static_cast<SchemeTile *>(m_tiles[i])->setChosen(SystemAppearance::allModes()[i] == mode);
    m_restore->setEnabled(!atDefaults());
    if (QWidget *w = window())
        w->update();
}

} // namespace ostrel

#include "moc_AppearanceSettingsForm.cpp"
