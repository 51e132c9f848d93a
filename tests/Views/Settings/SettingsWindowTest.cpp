#include "Ostrel/Design/AppSurfaces.h"
#include "Ostrel/Design/CustomBackgroundStore.h"
#include "Ostrel/Design/FrostedSurface.h"
#include "Ostrel/Design/LoginItem.h"
#include "Ostrel/Design/RowChrome.h"
#include "Ostrel/Settings/AudioTestWindow.h"
#include "Ostrel/Settings/GeneralSettingsForm.h"
#include "Ostrel/Settings/MeetingsSettingsForm.h"
#include "OstrelKit/Support/SettingsStore.h"
#include <QtWidgets/QComboBox>
#include "Ostrel/Settings/SettingsAnchor.h"
#include "Ostrel/Settings/SettingsSidebar.h"
#include "Ostrel/Settings/SettingsWindow.h"
#include "OstrelKit/Base/UserDefaults.h"

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImageWriter>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace ostrel::test {
namespace {

using C = SettingsCategory;
using D = SettingsDestination;

struct WindowFixture {
    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath(QStringLiteral("defaults.json"))};
    bool collapsed = false;
    std::unique_ptr<SettingsWindow> window;

    explicit WindowFixture(bool collapsedSidebar = false) : collapsed(collapsedSidebar)
    {
        SettingsWindow::Options options;
        options.defaults = &defaults;
        options.sidebarCollapsed = [this]() -> bool & { return collapsed; };
        window = std::make_unique<SettingsWindow>(std::move(options));
        window->resize(1000, 700);
        window->show();
        QTest::qWait(20);
    }
};

// A page with a tall spacer and one anchored row far down, and nothing else.
QWidget *meetingsPage(const SettingsPageContext &)
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    auto *spacer = new QWidget(page);
    spacer->setFixedHeight(1500);
    layout->addWidget(spacer);
    auto *row = new QLabel(QStringLiteral("cooldown"), page);
    row->setObjectName(QStringLiteral("cooldown-row"));
    layout->addWidget(row);
    SettingsAnchor::mark(row, D::callCooldown, true, 0);
    return page;
}

TEST(SettingsSidebar, KeyboardOrderSkipsHeadingsAndDoesNotWrap)
{
    struct Case {
        std::optional<C> from;
        bool down;
        C to;
    };
    const Case cases[] = {
        {std::nullopt, true, C::general}, {std::nullopt, false, C::profile}, {C::accounts, true, C::general},
        {C::general, false, C::general},  {C::profile, true, C::profile},    {C::appearance, true, C::meetings},
        {C::imports, true, C::profile},   {C::meetings, false, C::appearance},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SettingsSidebar::step(c.from, c.down), c.to) << int(c.from.value_or(C(99))) << c.down;
}

TEST(SettingsWindow, StartsAtGeneralAndTakesCategoryRequests)
{
    WindowFixture f;
    EXPECT_EQ(f.window->model().category(), C::general);
    EXPECT_EQ(f.window->pageTitle()->text(), QStringLiteral("General"));
    EXPECT_EQ(f.window->model().scrollKey(), QStringLiteral("settings:category:general"));
    f.window->model().takeCategoryRequest(C::accounts);
    EXPECT_EQ(f.window->model().category(), C::calendars);
    EXPECT_EQ(f.window->model().scrollKey(), QStringLiteral("settings:category:calendars"));
    // Clicking a sidebar row selects its page.
    RowPillWidget *row = f.window->sidebar()->row(C::appearance);
    ASSERT_TRUE(row);
    QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
    EXPECT_EQ(f.window->model().category(), C::appearance);
    EXPECT_TRUE(f.window->sidebar()->row(C::appearance)->selected());
}

TEST(SettingsWindow, RevealScrollsHighlightsAndEndsAfterTheHighlight)
{
    SettingsPages::registerPage(C::meetings, meetingsPage);
    WindowFixture f(true);
    SettingsWindowModel &model = f.window->model();
    model.applyRevealRequest(SettingsRevealRequest::make(D::callCooldown));
    EXPECT_EQ(model.category(), C::meetings);
    EXPECT_TRUE(f.collapsed);   // a row reveal leaves the sidebar as it was
    QScrollBar *bar = f.window->detail()->verticalScrollBar();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->value() > 1000; }, 2000));
    SettingsAnchor *anchor = f.window->findChild<SettingsAnchor *>(QStringLiteral("ostrel.settings.anchor.callCooldown"));
    ASSERT_TRUE(anchor);
    EXPECT_TRUE(anchor->highlighted());
    EXPECT_FALSE(model.restoresScroll());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.reveal(); }, 3000));
    EXPECT_FALSE(anchor->highlighted());

    // A page reveal expands the sidebar and lights the page's row.
    model.applyRevealRequest(SettingsRevealRequest::make(D::appearance));
    EXPECT_FALSE(f.collapsed);
    EXPECT_EQ(model.category(), C::appearance);
    SettingsPages::unregisterPage(C::meetings);
}

TEST(SettingsWindow, RevealOfARowThePageDoesNotShowEnds)
{
    // The general page without a configured updater has no "Updates" rows.
    SettingsPages::registerPage(C::general, [](const SettingsPageContext &context) -> QWidget * {
        GeneralSettingsForm::Options options;
        options.defaults = context.defaults;
        return new GeneralSettingsForm(std::move(options));
    });
    WindowFixture f;
    f.window->model().select(C::appearance);
    f.window->model().applyRevealRequest(SettingsRevealRequest::make(D::automaticChecks));
    EXPECT_EQ(f.window->model().category(), C::general);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.window->model().reveal(); }, 1000));
    EXPECT_TRUE(f.window->model().restoresScroll());
    SettingsPages::unregisterPage(C::general);
}

TEST(SettingsWindow, SwitchingAwayDropsAPendingRevealAndToastsKeepFailures)
{
    WindowFixture f;
    SettingsWindowModel &model = f.window->model();
    model.applyRevealRequest(SettingsRevealRequest::make(D::name));
    model.select(C::profile);
    EXPECT_TRUE(model.reveal());
    model.select(C::notes);
    EXPECT_FALSE(model.reveal());

    model.showConnectionFailed(QStringLiteral("x"));
    model.showCalendarSynced(QStringLiteral("y"), true);
    ASSERT_TRUE(model.toast());
    EXPECT_EQ(model.toast()->content.tone, ActionTone::destructive);
    model.showConnectionFailed(QStringLiteral("z"));
    EXPECT_EQ(model.toast()->content.context, QStringLiteral("z"));
    model.select(C::general);
    EXPECT_FALSE(model.toast());
}

TEST(GeneralSettings, StartAtLoginWritesAndRemovesTheAutostartEntry)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    const QString autostart = dir.filePath(QStringLiteral("autostart"));
    LoginItemRegistration login(defaults, LoginItemRegistration::autostartService(autostart, QStringLiteral("/usr/bin/ostrel")));
    GeneralSettingsForm::Options options;
    options.defaults = &defaults;
    options.loginItem = &login;
    GeneralSettingsForm form(std::move(options));
    form.resize(600, 600);
    form.show();
    SettingsSwitch *startup = form.startupSwitch();
    ASSERT_FALSE(startup->isOn());
    QTest::mouseClick(startup, Qt::LeftButton, {}, startup->rect().center());
    EXPECT_TRUE(startup->isOn());
    const QStringList entries = QDir(autostart).entryList(QDir::Files);
    ASSERT_EQ(entries.size(), 1);
    QTest::mouseClick(startup, Qt::LeftButton, {}, startup->rect().center());
    EXPECT_FALSE(startup->isOn());
    EXPECT_TRUE(QDir(autostart).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(form.startupFailure()->isHidden());

    SettingsSwitch *analytics = form.analyticsSwitch();
    EXPECT_TRUE(analytics->isOn());
    QTest::mouseClick(analytics, Qt::LeftButton, {}, analytics->rect().center());
    EXPECT_EQ(defaults.boolValue(QStringLiteral("productTelemetryOptOut")), true);
}

TEST(AppSurfaces, TintCurvesAndGlassOpacity)
{
    const std::array<double, 3> rail{0.07, 0.05, 0.04};
    EXPECT_DOUBLE_EQ(AppSurfaces::tintCurveValue(rail, 0), 0.07);
    EXPECT_DOUBLE_EQ(AppSurfaces::tintCurveValue(rail, 0.45), 0.05);
    EXPECT_DOUBLE_EQ(AppSurfaces::tintCurveValue(rail, 1), 0.04);
    EXPECT_NEAR(AppSurfaces::tintCurveValue(rail, 0.225), 0.06, 1e-12);
    EXPECT_DOUBLE_EQ(AppSurfaces::tintCurveValue(rail, -3), 0.07);
    EXPECT_DOUBLE_EQ(AppSurfaces::tintCurveValue(rail, std::nan("")), 0.07);
    // High contrast shows the plain role colour whatever the accent.
    const Appearance hcDark = Appearance::named(true, true);
    EXPECT_EQ(AppSurfaces::tintedSurfaceColor(AppSurfaceRole::rail, 0.45).resolve(hcDark),
              AppSurfaces::neutralColor(AppSurfaceRole::rail).resolve(hcDark));

    using R = AppSurfaceRole;
    struct Case {
        R role;
        double stored;
        double glass;
    };
    const Case cases[] = {{R::content, 0.5, 0.64}, {R::rail, 0.64, 0.44}, {R::rail, 0.5, 0.32}, {R::settingsGroup, 0.9, 0.95},
                          {R::settingsGroup, 0.5, 0.8}, {R::navigationSidebar, 0.5, 0.44}, {R::sidebar, 0.5, 0.42}, {R::input, 0.5, 0.5}};
    for (const Case &c : cases)
        EXPECT_NEAR(FrostedSurface::roleOpacity(c.role, c.stored), c.glass, 1e-9) << AppSurfaces::name(c.role).toStdString();
}

TEST(FrostedAppearance, StoredSelectionAndPicturePlacement)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    defaults.set(QString::fromLatin1(FrostedAppearance::kSceneKey), QStringLiteral("rainy"));
    FrostedAppearance::registerDefaults(defaults);
    EXPECT_EQ(defaults.string(QString::fromLatin1(FrostedAppearance::kBackgroundKey)), QStringLiteral("rainy"));
    struct Case {
        double stored;
        double read;
    };
    for (const Case c : {Case{0.2, 0.5}, Case{0.99, 0.95}, Case{std::numeric_limits<double>::infinity(), 0.64}, Case{std::nan(""), 0.64}}) {
        defaults.set(QString::fromLatin1(FrostedAppearance::kOpacityKey), c.stored);
        EXPECT_DOUBLE_EQ(FrostedAppearance::storedSelection(defaults).opacity, c.read) << c.stored;
    }
    defaults.set(QString::fromLatin1(FrostedAppearance::kBackgroundKey), QStringLiteral("meadow"));
    EXPECT_EQ(FrostedAppearance::storedSelection(defaults).background, FrostedAppearance::Background::rainy);
    defaults.set(QString::fromLatin1(FrostedAppearance::kCustomImageKey), QStringLiteral("kept"));
    FrostedAppearance::restoreDefaults(defaults);
    EXPECT_EQ(defaults.string(QString::fromLatin1(FrostedAppearance::kCustomImageKey)), QStringLiteral("kept"));
    EXPECT_EQ(FrostedAppearance::storedSelection(defaults).background, FrostedAppearance::Background::lake);
    EXPECT_EQ(FrostedAppearance::pictureRect(2000, 1000, QRectF(0, 0, 500, 500)), QRectF(-500, 0, 1000, 500));
    EXPECT_EQ(FrostedAppearance::pictureRect(0, 1000, QRectF(0, 0, 500, 500)), QRectF());
}

QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.write(image);
    return out;
}

// A PNG of 1 x 1 pixels whose header says 40,000 x 40,000 (the header's checksum fixed up).
QByteArray pngDeclaringHugeSize()
{
    QByteArray png = encoded(QImage(1, 1, QImage::Format_RGB32), "png");
    auto put32 = [&](int at, quint32 v) {
        for (int i = 0; i < 4; ++i)
            png[at + i] = char((v >> (24 - 8 * i)) & 0xFF);
    };
    put32(16, 40000);
    put32(20, 40000);
    // The IHDR checksum is a CRC-32 over type and data.
    quint32 crc = 0xFFFFFFFFu;
    for (int i = 12; i < 29; ++i) {
        crc ^= quint8(png[i]);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    put32(29, crc ^ 0xFFFFFFFFu);
    return png;
}

TEST(CustomBackgroundStore, HostilePicturesAreRefusedAndNothingIsWritten)
{
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("Backgrounds"));
    QImage photo(800, 600, QImage::Format_RGB32);
    photo.fill(Qt::darkCyan);
    const QByteArray jpeg = encoded(photo, "jpeg");
    const auto write = [&](const QString &name, const QByteArray &data) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
        return file.fileName();
    };
    const QString fifo = dir.filePath(QStringLiteral("pipe"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QDir(dir.path()).mkdir(QStringLiteral("folder"));
    QByteArray big(int(CustomBackgroundStore::kMaximumFileBytes + 1), 'x');
    big.replace(0, jpeg.size(), jpeg);
    using K = CustomBackgroundStore::ImportError::Kind;
    struct Case {
        const char *name;
        QString path;
        K kind;
    };
    const Case cases[] = {
        {"truncated JPEG", write(QStringLiteral("cut.jpg"), jpeg.left(jpeg.size() / 2)), K::unreadable},
        {"30 MiB plus one byte", write(QStringLiteral("big.jpg"), big), K::tooLarge},
        {"huge declared PNG", write(QStringLiteral("huge.png"), pngDeclaringHugeSize()), K::unreadable},
        {"FIFO", fifo, K::unreadable},
        {"folder", dir.filePath(QStringLiteral("folder")), K::unreadable},
        {"text file", write(QStringLiteral("notes.txt"), "just words\n"), K::unreadable},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            CustomBackgroundStore::prepare(c.path);
            ADD_FAILURE() << "accepted";
        } catch (const CustomBackgroundStore::ImportError &error) {
            EXPECT_EQ(error.kind, c.kind) << error.detail.toStdString();
        }
    }
    EXPECT_FALSE(QDir(root).exists());

    // Exactly the limit is fine as far as size goes (the content then decides).
    QByteArray limit = big.left(int(CustomBackgroundStore::kMaximumFileBytes));
    try {
        CustomBackgroundStore::prepare(write(QStringLiteral("limit.jpg"), limit));
    } catch (const CustomBackgroundStore::ImportError &error) {
        EXPECT_NE(error.kind, K::tooLarge);
    }

    CustomBackgroundStore::remove(QStringLiteral("../x"), root);
    EXPECT_TRUE(QDir(dir.path()).exists(QStringLiteral("folder")));
}

TEST(CustomBackgroundStore, ALargePhotographGivesThreeScaledPictures)
{
    QTemporaryDir dir;
    QImage photo(6000, 4000, QImage::Format_RGB32);
    photo.fill(QColor(200, 120, 40));
    QFile file(dir.filePath(QStringLiteral("photo.jpg")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(encoded(photo, "jpeg"));
    file.close();
    const auto prepared = CustomBackgroundStore::prepare(file.fileName());
    const QString root = dir.filePath(QStringLiteral("Backgrounds"));
    const QString id = CustomBackgroundStore::store(prepared, root);
    EXPECT_TRUE(CustomBackgroundStore::isIdentifier(id));
    EXPECT_EQ(id, id.toUpper());
    const QSize sharp = QImage(root + QLatin1Char('/') + id + QStringLiteral("/image.jpg")).size();
    EXPECT_EQ(sharp.width(), 2560);
    EXPECT_NEAR(sharp.height(), 2560 * 4000 / 6000, 1);
    EXPECT_EQ(QImage(root + QLatin1Char('/') + id + QStringLiteral("/frosted.jpg")).size(), sharp);
    EXPECT_EQ(QImage(root + QLatin1Char('/') + id + QStringLiteral("/thumbnail.jpg")).size(), QSize(480, 320));
    EXPECT_NE(CustomBackgroundStore::store(prepared, root), id);
    CustomBackgroundStore::remove(id, root);
    EXPECT_FALSE(QDir(root + QLatin1Char('/') + id).exists());
}

} // namespace
} // namespace ostrel::test

namespace ostrel::test {
namespace {

TEST(MeetingsSettings, RemindersCooldownAndTroubleshooting)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    defaults.set(QStringLiteral("callNudgeCooldownMinutes"), std::int64_t(7));
    SettingsStore store(defaults);
    app::SettingsPageState state(nullptr, defaults, [] () -> bool & { static bool c = false; return c; });
    SettingsWindowModel window(state);
    MeetingsSettingsForm::Options options;
    options.settings = &store;
    options.window = &window;
    MeetingsSettingsForm form(std::move(options));
    // A stored value outside the choices is kept and shows no choice.
    EXPECT_EQ(form.cooldownPicker()->currentIndex(), -1);
    EXPECT_EQ(store.callNudgeCooldownMinutes(), 7);
    EXPECT_TRUE(form.cooldownPicker()->isEnabled());
    auto *calls = form.findChild<SettingsSwitch *>(QStringLiteral("ostrel.settings.call-detection"));
    ASSERT_TRUE(calls);
    form.resize(600, 900);
    form.show();
    QTest::mouseClick(calls, Qt::LeftButton, {}, calls->rect().center());
    EXPECT_FALSE(store.callDetectionEnabled());
    EXPECT_FALSE(form.cooldownPicker()->isEnabled());
    EXPECT_EQ(form.cooldownRow()->captionLabel()->text(), QStringLiteral("Turn on call detection to change the time between reminders."));
    EXPECT_EQ(store.callNudgeCooldownMinutes(), 7);

    EXPECT_FALSE(form.troubleshootingExpanded());
    window.applyRevealRequest(SettingsRevealRequest::make(SettingsDestination::autoStop));
    EXPECT_FALSE(form.troubleshootingExpanded());
    window.applyRevealRequest(SettingsRevealRequest::make(SettingsDestination::troubleshooting));
    EXPECT_TRUE(form.troubleshootingExpanded());
    EXPECT_FALSE(form.busyNote()->isVisible());
    EXPECT_TRUE(form.testAudioButton()->isEnabled());
}

TEST(AudioTestWindow, PlacementBesideTheKeyWindow)
{
    const QRect screen(0, 0, 1920, 1080);
    const QSize panel(320, 300);
    struct Case {
        std::optional<QRect> key;
        QPoint at;
    };
    const Case cases[] = {
        {QRect(100, 200, 800, 600), QPoint(912, 200)},                  // 12 right of it, tops level
        {QRect(1000, 200, 900, 600), QPoint(1920 - 320 - 8, 200)},      // pulled back inside the right margin
        {QRect(100, 0, 800, 600), QPoint(912, 8)},                      // never closer than 8 to the top
        {std::nullopt, QPoint(1920 - 320 - 24, 24)},                    // top right corner, 24 in
        {QRect(100, 900, 800, 600), QPoint(912, 1080 - 300 - 8)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AudioTestWindow::place(panel, c.key, screen), c.at);
}

} // namespace
} // namespace ostrel::test
