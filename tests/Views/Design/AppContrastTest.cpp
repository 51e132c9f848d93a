#include "Ostrel/Design/AppContrast.h"
#include "Ostrel/Design/SidebarGroupLabel.h"
#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/ContrastIcon.h"
#include "OstrelKit/Base/UserDefaults.h"

#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPixmap>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace ostrel::test {
namespace {

TEST(AppContrast, StoredAmountsAndTheOlderKey)
{
    struct Case {
        std::optional<double> current;
        std::optional<double> older;
        bool adjustments;
        double amount;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {std::nullopt, 0.4, true, 0.4},   // the older key when the new one holds nothing
        {0.0, 0.4, true, 0.0},            // a stored 0 is an answer
        {1.7, std::nullopt, true, 1.0},
        {-0.2, std::nullopt, true, 0.0},
        {nan, std::nullopt, true, 0.0},
        {0.8, 0.4, false, 0.0},           // the program's model: adjustments off
    };
    for (const Case &c : cases) {
        QTemporaryDir dir;
        UserDefaults defaults(dir.filePath(QStringLiteral("d.json")));
        if (c.current)
            defaults.set(QString::fromLatin1(AppContrast::kKey), *c.current);
        if (c.older)
            defaults.set(QString::fromLatin1(AppContrast::kOlderKey), *c.older);
        const AppContrast contrast(defaults, c.adjustments);
        EXPECT_DOUBLE_EQ(contrast.amount(), c.amount) << c.current.value_or(-9) << " " << c.older.value_or(-9);
        EXPECT_DOUBLE_EQ(contrast.presentationAmount(), c.amount);
    }
    // The old key of the editor-only model is no longer read.
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("d.json")));
    defaults.set(QStringLiteral("interfaceContrast"), 0.9);
    EXPECT_DOUBLE_EQ(AppContrast(defaults, true).amount(), 0.0);
}

// An observer hears each change of any model with the model that changed, an unchanged amount not
// at all, and nothing once its context is gone.
TEST(AppContrast, ObserversHearChangesWhileTheirContextLives)
{
    AppContrast one(0), two(0);
    std::vector<const AppContrast *> heard;
    auto context = std::make_unique<QObject>();
    observeContrastChanges(context.get(), [&heard](const AppContrast *changed) { heard.push_back(changed); });
    one.setAmount(0.5);
    one.setAmount(0.5);
    two.setAmount(1);
    EXPECT_EQ(heard, (std::vector<const AppContrast *>{&one, &two}));
    context.reset();
    one.setAmount(0.2);
    EXPECT_EQ(heard.size(), 2u);
}

} // namespace
} // namespace ostrel::test

#include "Ostrel/Design/AppearanceTextColor.h"
#include "Ostrel/Design/ContrastForeground.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/SystemColors.h"

#include <QtCore/QScopeGuard>
#include <QtWidgets/QLabel>
#include <QtWidgets/QWidget>
#include <tuple>

namespace ostrel::test {
namespace {

// The base colour of each form, and how far each role lets the amount pull it toward the label.
TEST(ContrastForeground, BaseColoursAndTheRolesPull)
{
    using CF = ContrastForeground::Input;
    const Appearance light = Appearance::light();
    const Appearance dark = Appearance::darkAppearance();
    Appearance increased = Appearance::light();
    increased.increasedContrast = true;
    const auto rgba = [](const QColor &c) { return std::tuple{c.red(), c.green(), c.blue(), c.alpha()}; };

    // A settings category icon that is not chosen is the muted grey; a chosen one the label.
    EXPECT_EQ(rgba(ContrastForeground::color(CF{true, false, {}}, light, 0)), std::tuple(116, 116, 113, 255));
    EXPECT_EQ(rgba(ContrastForeground::color(CF{true, false, {}}, dark, 0)), std::tuple(176, 176, 178, 255));
    const QColor hcLabel = SystemColors::color(SystemColor::label, Appearance::named(false, true));
    EXPECT_EQ(rgba(ContrastForeground::color(CF{true, false, {}}, increased, 0)), rgba(hcLabel));
    EXPECT_EQ(rgba(ContrastForeground::color(CF{true, true, {}}, light, 0)), rgba(SystemColors::color(SystemColor::label, light)));

    struct Case {
        CF input;
        double amount;
        double pull;   // the fraction of the way to the label
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {CF{false, {}, {}}, 1, 0.25},                          // text: metadata
        {CF{false, {}, ContrastRole::control}, 1, 0.15},
        {CF{true, {}, {}}, 1, 0.15},                           // icon: control
        {CF{true, {}, ContrastRole::navigation}, 0.5, 0.125},
        {CF{true, {}, ContrastRole::reading}, 1, 0.1},
        {CF{true, false, ContrastRole::reading}, 1, 0.25},     // settings icons are navigation
        {CF{false, {}, {}}, 3, 0.25},
        {CF{false, {}, {}}, nan, 0},
        {CF{false, {}, {}}, -1, 0},
    };
    const QColor label = SystemColors::color(SystemColor::label, light);
    for (const Case &c : cases) {
        const QColor base = ContrastForeground::color(c.input, light, 0);
        const QColor drawn = ContrastForeground::color(c.input, light, c.amount);
        const QColor wanted = mixColors(base, c.pull, label);
        EXPECT_NEAR(drawn.alphaF(), wanted.alphaF(), 0.002) << c.amount << " " << c.pull;
        EXPECT_NEAR(drawn.redF(), wanted.redF(), 0.002) << c.amount << " " << c.pull;
    }
    // The text and icon bases: the secondary text colour and the neutral icon colour.
    EXPECT_NEAR(ContrastForeground::color(CF{false, {}, {}}, light, 0).alphaF(), 0.65, 0.002);
    EXPECT_NEAR(ContrastForeground::color(CF{true, {}, {}}, light, 0).alphaF(), 0.85, 0.002);

    // A disabled view, or one outside the active program, draws with no amount.
    QWidget host;
    auto *child = new QWidget(&host);
    AppContrast strong(1);
    EXPECT_EQ(ContrastForeground::effectiveAmount(child, &strong), 1);
    Environment::set(&host, Environment::appActive, false);
    EXPECT_EQ(ContrastForeground::effectiveAmount(child, &strong), 0);
    Environment::clear(&host, Environment::appActive);
    host.setEnabled(false);
    EXPECT_EQ(ContrastForeground::effectiveAmount(child, &strong), 0);
    host.setEnabled(true);

    // A page that sets its own model hands it to everything inside; one gone counts as none.
    const double before = AppContrast::shared().amount();
    const auto restore = qScopeGuard([before] { AppContrast::shared().setAmount(before); });
    AppContrast::shared().setAmount(0);
    EXPECT_EQ(ContrastForeground::effectiveAmount(child), 0);
    auto page = std::make_unique<AppContrast>(0.5);
    Environment::setContrastSource(&host, page.get());
    EXPECT_EQ(ContrastForeground::effectiveAmount(child), 0.5);
    EXPECT_EQ(ContrastForeground::effectiveAmount(child, &strong), 1) << "a model given outright comes first";
    page.reset();
    EXPECT_EQ(ContrastForeground::effectiveAmount(child), 0);
}


// A text style's font follows the amount its view reads: the role its containers give, their
// contrast model, its own enabled state and the container it is moved under.
TEST(ContrastTypography, AFollowingFontTakesTheAmountRoleAndStateItReads)
{
    QWidget host;
    Environment::set(&host, Environment::contrastRole, int(ContrastRole::navigation));
    AppContrast page(0);
    Environment::setContrastSource(&host, &page);
    auto *label = new QLabel(&host);
    followContrastTypography(label, ContrastTextStyle::body, QFont::DemiBold);
    EXPECT_EQ(label->font().weight(), 600);
    page.setAmount(1);
    EXPECT_EQ(label->font().weight(), 650) << "a navigation text gains 50 at full amount";
    host.setEnabled(false);
    EXPECT_EQ(label->font().weight(), 600) << "disabled: the plain weight";
    host.setEnabled(true);
    EXPECT_EQ(label->font().weight(), 650);
    // Moved under a container without the model or the role: the program's amount, the body's
    // own control role.
    const double before = AppContrast::shared().amount();
    const auto restore = qScopeGuard([before] { AppContrast::shared().setAmount(before); });
    AppContrast::shared().setAmount(0.5);
    QWidget other;
    label->setParent(&other);
    EXPECT_EQ(label->font().weight(), 625);
    auto *caption = new QLabel(&other);
    followContrastTypography(caption, ContrastTextStyle::caption, QFont::Normal, ContrastRole::reading);
    EXPECT_EQ(caption->font().weight(), 400) << "a reading text keeps its weight";
    EXPECT_EQ(caption->font().pointSizeF(), Typography::font(11.5).pointSizeF());
}

// A label that follows the contrast foreground takes a new amount at once, as it takes an
// appearance switch: not only at the next switch of light and dark.
TEST(ContrastForeground, AFollowingLabelTakesANewAmount)
{
    const double before = AppContrast::shared().amount();
    const auto restore = qScopeGuard([before] { AppContrast::shared().setAmount(before); });
    AppContrast::shared().setAmount(0);
    QLabel label(QStringLiteral("Secondary"));
    Environment::set(&label, Environment::appActive, true);
    followContrastForeground(&label);
    const QColor plain = label.palette().color(QPalette::WindowText);
    AppContrast::shared().setAmount(1);
    const QColor strong = ContrastForeground::color(&label, false);
    ASSERT_NE(strong.rgba(), plain.rgba()) << "the amount must change the colour for this to tell";
    EXPECT_EQ(label.palette().color(QPalette::WindowText).rgba(), strong.rgba());
}

// A sidebar's group label is one of those secondary texts: with more contrast it is drawn stronger.
TEST(ContrastForeground, ASidebarGroupLabelFollowsTheAmount)
{
    const double before = AppContrast::shared().amount();
    const auto restore = qScopeGuard([before] { AppContrast::shared().setAmount(before); });
    AppContrast::shared().setAmount(0);
    SidebarGroupLabel group(QStringLiteral("Lists"));
    Environment::set(&group, Environment::appActive, true);
    const QColor plain = group.label()->palette().color(QPalette::WindowText);
    EXPECT_EQ(plain.rgba(), ContrastForeground::color(group.label(), false).rgba());
    AppContrast::shared().setAmount(1);
    const QColor strong = ContrastForeground::color(group.label(), false);
    ASSERT_NE(strong.rgba(), plain.rgba());
    EXPECT_EQ(group.label()->palette().color(QPalette::WindowText).rgba(), strong.rgba());
    EXPECT_EQ(group.label()->font().weight(), QFont::DemiBold);
}

// The glyph's copies stand a role's share of a point out on each side, at the amount's opacity:
// what shows is coverage just outside the glyph's edge, more for navigation than for no role.
TEST(ContrastIcon, TheHaloGrowsWithTheAmountAndTheRole)
{
    QPixmap glyph(4, 4);
    glyph.fill(Qt::black);
    const auto outside = [&](std::optional<ContrastRole> role, double amount) {
        QImage canvas(20, 20, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::transparent);
        QPainter painter(&canvas);
        ContrastIcon::draw(painter, QPointF(10, 10), glyph, role, amount);
        painter.end();
        // Inside stays the glyph; the column just left of it takes the halo.
        EXPECT_EQ(qAlpha(canvas.pixel(11, 11)), 255);
        return qAlpha(canvas.pixel(9, 11));
    };
    EXPECT_EQ(outside(ContrastRole::navigation, 0), 0);
    EXPECT_EQ(outside(ContrastRole::reading, 1), 0);
    const int navigation = outside(ContrastRole::navigation, 1);
    const int none = outside(std::nullopt, 1);
    const int metadata = outside(ContrastRole::metadata, 1);
    EXPECT_GT(navigation, none);
    EXPECT_GT(none, metadata);
    EXPECT_GT(metadata, 0);
    EXPECT_LT(outside(ContrastRole::navigation, 0.5), navigation);
}


// A button's glyph takes the halo from the program's amount: the same button reads heavier.
TEST(ContrastIcon, AButtonsGlyphIsStrengthenedByTheAmount)
{
    struct Restore {
        ~Restore() { AppContrast::shared().setAmount(0); }
    } restore;
    RowActionButton button(QStringLiteral("xmark"), QStringLiteral("Dismiss"));
    button.resize(button.sizeHint());
    const auto ink = [&](double amount) {
        AppContrast::shared().setAmount(amount);
        const QImage image = button.grab().toImage().convertToFormat(QImage::Format_ARGB32);
        qint64 total = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                total += 255 - qGray(image.pixel(x, y));
        return total;
    };
    const qint64 plain = ink(0);
    EXPECT_GT(ink(1), plain);
    EXPECT_EQ(ink(0), plain);
}

} // namespace
} // namespace ostrel::test
