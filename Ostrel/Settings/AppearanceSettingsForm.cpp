#include "Ostrel/Settings/AppearanceSettingsForm.h"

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

// A background choice: its picture (or colour) as a small tile, outlined when chosen.
class BackgroundTile : public QPushButton {
public:
    BackgroundTile(Background background, QWidget *parent) : QPushButton(parent), m_background(background)
    {
        setObjectName(QStringLiteral("ostrel.settings.backgrounds.") + rawValue(background));
        setAccessibleName(Strings::App::backgroundTitle(background));
        setToolTip(Strings::App::backgroundTitle(background));
        setCheckable(true);
        setFixedSize(72, 48);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const Appearance a = Environment::appearance(this);
        const QRectF r = QRectF(rect()).adjusted(2, 2, -2, -2);
        QPainterPath clip;
        clip.addRoundedRect(r, 6, 6);
        p.save();
        p.setClipPath(clip);
        Selection s = FrostedSettings::shared().selection();
        s.background = m_background;
        if (m_background == Background::custom) {
            const QImage thumb = CustomBackgroundStore::isIdentifier(s.customImage)
                                     ? CustomBackgroundStore::cachedPicture(CustomBackgroundStore::folderPath() + QLatin1Char('/') +
                                                                            s.customImage + QStringLiteral("/thumbnail.jpg"))
                                     : QImage();
            if (thumb.isNull()) {
                // A missing picture: the tile says so instead of showing a stale one.
                p.fillRect(r, SystemColors::color(SystemColor::controlBackground, a));
                p.setPen(SystemColors::color(SystemColor::secondaryLabel, a));
                p.drawText(r, Qt::AlignCenter, QStringLiteral("+"));
            } else {
                p.drawImage(pictureRect(thumb.width(), thumb.height(), r).translated(0, 0), thumb);
            }
        } else if (const auto plain = plainColor(m_background)) {
            p.fillRect(r, QColor::fromRgb(QRgb(0xFF000000u | *plain)));
        } else {
            const QImage picture = FrostedSurface::builtInPicture(m_background);
            p.drawImage(r, picture);
        }
        p.restore();
        p.setBrush(Qt::NoBrush);
        p.setPen(isChecked() ? QPen(accentFor(a), 2) : QPen(SystemColors::color(SystemColor::separator, a), 1));
        p.drawRoundedRect(r, 6, 6);
    }

private:
    Background m_background;
};

class AccentSwatch : public QPushButton {
public:
    AccentSwatch(AppPrimaryColor::Choice choice, QWidget *parent) : QPushButton(parent), m_choice(choice)
    {
        setObjectName(QStringLiteral("ostrel.settings.accent.") + AppPrimaryColor::rawValue(choice));
        setAccessibleName(AppPrimaryColor::rawValue(choice));
        setCheckable(true);
        setFixedSize(28, 28);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const Appearance a = Environment::appearance(this);
        const auto pair = AppPrimaryColor::pair(m_choice);
        p.setPen(Qt::NoPen);
        p.setBrush(ColorMath::colorFromRGB24(a.dark ? pair.dark : pair.light));
        p.drawEllipse(QRectF(rect()).adjusted(4, 4, -4, -4));
        if (isChecked()) {
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(SystemColors::color(SystemColor::label, a), 2));
            p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        }
    }

private:
    AppPrimaryColor::Choice m_choice;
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
    auto *group = new SettingsGroup(colors);
    m_enabled = new SettingsSwitch(m_frosted.selection().enabled, group);
    m_enabled->setObjectName(QStringLiteral("ostrel.settings.frosted.enabled"));
    group->add(new SettingsGroupRow(TextLookup::localizedText("Show background"), std::nullopt, std::nullopt, m_enabled, group));
    connect(m_enabled, &SettingsSwitch::toggled, &m_frosted, &FrostedSettings::setEnabled);
    group->addDivider();

    QWidget *pictures = group->addContent();
    auto *grid = new QGridLayout;
    grid->setSpacing(8);
    int index = 0;
    for (Background b : allBackgrounds()) {
        auto *tile = new BackgroundTile(b, pictures);
        connect(tile, &QPushButton::clicked, this, [this, b] {
            if (b == Background::custom && !CustomBackgroundStore::isIdentifier(m_frosted.selection().customImage)) {
                m_choose->click();
                return;
            }
            m_frosted.setBackground(b);
        });
        grid->addWidget(tile, index / 7, index % 7);
        m_backgrounds.push_back(tile);
        ++index;
    }
    qobject_cast<QBoxLayout *>(pictures->layout())->addLayout(grid);
    m_choose = new SettingsButton(TextLookup::localizedText("Choose image\u2026"), false, 0, false, pictures);
    m_choose->setObjectName(QStringLiteral("ostrel.settings.backgrounds.choose"));
    connect(m_choose, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getOpenFileName(
            this, TextLookup::localizedText("Choose a background"), QString(),
            QStringLiteral("Images (*.jpg *.jpeg *.png *.heic *.heif *.tif *.tiff *.webp)"));
        if (!path.isEmpty())
            importImage(path);
    });
    auto *actions = new SettingsActions(pictures);
    actions->add(m_choose);
    pictures->layout()->addWidget(actions);
    m_message = new QLabel(pictures);
    m_message->setObjectName(QStringLiteral("ostrel.settings.backgrounds.message"));
    m_message->setWordWrap(true);
    m_message->hide();
    pictures->layout()->addWidget(m_message);
    group->addDivider();

    m_opacity = new QSlider(Qt::Horizontal, group);
    m_opacity->setObjectName(QStringLiteral("ostrel.settings.frosted.opacity"));
    m_opacity->setRange(50, 95);
    m_opacity->setFixedWidth(180);
    m_opacity->setValue(int(std::lround(m_frosted.selection().opacity * 100)));
    group->add(new SettingsGroupRow(TextLookup::localizedText("Background visibility"), std::nullopt, std::nullopt, m_opacity, group));
    connect(m_opacity, &QSlider::valueChanged, this, [this](int v) { m_frosted.setOpacity(v / 100.0); });
    group->addDivider();

    auto *swatches = new QWidget(group);
    auto *swatchRow = new QHBoxLayout(swatches);
    swatchRow->setContentsMargins(0, 0, 0, 0);
    swatchRow->setSpacing(4);
    for (AppPrimaryColor::Choice c : AppPrimaryColor::allChoices()) {
        auto *swatch = new AccentSwatch(c, swatches);
        connect(swatch, &QPushButton::clicked, this, [c] { AppPrimaryColor::shared().select(c); });
        swatchRow->addWidget(swatch);
        m_accents.push_back(swatch);
    }
    group->add(new SettingsGroupRow(TextLookup::localizedText("Accent color"), std::nullopt, std::nullopt, swatches, group));
    colors->add(group);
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
           std::abs(s.opacity - 0.64) < 1e-9 && AppPrimaryColor::shared().selection() == AppPrimaryColor::Choice::blue;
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
    const Selection &s = m_frosted.selection();
    for (std::size_t i = 0; i < m_backgrounds.size(); ++i) {
        m_backgrounds[i]->setChecked(allBackgrounds()[i] == s.background);
        m_backgrounds[i]->setEnabled(s.enabled);
        m_backgrounds[i]->update();
    }
    m_enabled->setOn(s.enabled);
    m_opacity->setEnabled(s.enabled);
    if (m_opacity->value() != int(std::lround(s.opacity * 100))) {
        const QSignalBlocker block(m_opacity);
        m_opacity->setValue(int(std::lround(s.opacity * 100)));
    }
    for (std::size_t i = 0; i < m_accents.size(); ++i)
        m_accents[i]->setChecked(AppPrimaryColor::allChoices()[i] == AppPrimaryColor::shared().selection());
    m_restore->setEnabled(!atDefaults());
    m_choose->setEnabled(!m_importing);
    if (s.background == Background::custom && !CustomBackgroundStore::isIdentifier(s.customImage)) {
        m_message->setText(TextLookup::localizedText("Your image isn't available. Choose it again or select another background."));
        m_message->show();
    }
    if (QWidget *w = window())
        w->update();
}

void AppearanceSettingsForm::importImage(const QString &path, std::function<void()> done)
{
    m_importing = true;
    m_message->setText(TextLookup::localizedText("Preparing image\u2026"));
    m_message->show();
    render();
    const QString root = CustomBackgroundStore::folderPath();
    const QPointer<AppearanceSettingsForm> self(this);
    const auto finish = [self, path, done = std::move(done)](const QString &identifier, const QString &failure) {
        if (!self)
            return;
        self->m_importing = false;
        if (identifier.isEmpty()) {
            // The old background stays as it was.
            self->m_message->setText(failure);
        } else {
            const QString old = self->m_frosted.selection().customImage;
            self->m_frosted.setCustomImage(identifier, QFileInfo(path).fileName());
            self->m_frosted.setBackground(Background::custom);
            if (old != identifier)
                CustomBackgroundStore::remove(old, CustomBackgroundStore::folderPath());
            self->m_message->hide();
        }
        self->render();
        if (done)
            done();
    };
    QThreadPool::globalInstance()->start([self, path, root, finish] {
        QString identifier, failure;
        try {
            identifier = CustomBackgroundStore::store(CustomBackgroundStore::prepare(path), root);
        } catch (const CustomBackgroundStore::ImportError &error) {
            failure = error.kind == CustomBackgroundStore::ImportError::Kind::tooLarge
                          ? TextLookup::localizedText("This image is too large. Choose one smaller than 30 MB.")
                          : TextLookup::localizedText("This image couldn't be added. Try another JPEG, PNG, HEIC, TIFF or WebP image.");
        }
        QMetaObject::invokeMethod(qApp, [finish, identifier, failure] { finish(identifier, failure); }, Qt::QueuedConnection);
    });
}

} // namespace ostrel
