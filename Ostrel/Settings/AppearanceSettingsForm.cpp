#include "Ostrel/Settings/AppearanceSettingsForm.h"
#include "Ostrel/Settings/FrostedAppearanceSettings.h"

#include "Ostrel/Design/AppPrimaryColor.h"
#include "Ostrel/Design/AppSurfaces.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/ColorTokens.h"
#include "Ostrel/Design/CustomBackgroundStore.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/FrostedSurface.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/SystemColors.h"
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

void paintMiniWindow(QPainter &p, const QRectF &r, bool dark)
{
    const Appearance a = Appearance::named(dark, false);
    p.fillRect(r, ColorTokens::railSurface().resolve(a));
    const QRectF list(r.left() + r.width() * 0.12, r.top(), r.width() * 0.28, r.height());
    p.fillRect(list, ColorTokens::sidebarSurface().resolve(a));
    const QRectF content(list.right(), r.top(), r.right() - list.right(), r.height());
    p.fillRect(content, SystemColors::color(SystemColor::textBackground, a));
    p.setPen(Qt::NoPen);
    p.setBrush(accentFor(a));
    p.drawEllipse(QPointF(r.left() + r.width() * 0.06, r.top() + 9), 2.5, 2.5);
    QColor ink = SystemColors::color(SystemColor::label, a);
    ink.setAlphaF(0.35f);
    p.setBrush(ink);
    for (int i = 0; i < 3; ++i) {
        p.drawRoundedRect(QRectF(list.left() + 5, r.top() + 8 + i * 10, list.width() - 10, 4), 2, 2);
        p.drawRoundedRect(QRectF(content.left() + 8, r.top() + 8 + i * 10, content.width() * (0.8 - i * 0.2), 4), 2, 2);
    }
}

// One colour-scheme tile: a miniature window in the mode (half light, half dark for System).
class SchemeTile : public QPushButton {
public:
    SchemeTile(Mode mode, QWidget *parent) : QPushButton(parent), m_mode(mode)
    {
        setObjectName(QStringLiteral("ostrel.settings.appearance.") + SystemAppearance::rawValue(mode));
        setAccessibleName(modeTitle(mode));
        setCheckable(true);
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
        p.setPen(isChecked() ? QPen(accentFor(a), 2) : QPen(SystemColors::color(SystemColor::separator, a), 1));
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
        p.setPen(SystemColors::color(SystemColor::label, a));
        QFont f = font();
        f.setWeight(QFont::Medium);
        p.setFont(f);
        p.drawText(QRectF(preview.left(), preview.bottom() + 8, preview.width() - 20, 20), Qt::AlignLeft | Qt::AlignVCenter, modeTitle(m_mode));
        if (isChecked()) {
            p.setBrush(accentFor(a));
            p.setPen(Qt::NoPen);
            p.drawEllipse(QPointF(preview.right() - 7, preview.bottom() + 18), 6.5, 6.5);
        }
    }

private:
    Mode m_mode;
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
    m_restore = new SettingsButton(TextLookup::localizedText("Restore Defaults"), false, 0, false, restoreRow);
    m_restore->setObjectName(QStringLiteral("ostrel.settings.appearance.restore"));
    restoreLayout->addWidget(m_restore);
    connect(m_restore, &QPushButton::clicked, this, [this] {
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
        static_cast<QPushButton *>(m_tiles[i])->setChecked(SystemAppearance::allModes()[i] == mode);
    m_restore->setEnabled(!atDefaults());
    if (QWidget *w = window())
        w->update();
}

} // namespace ostrel
