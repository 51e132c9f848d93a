// A person in the settings: the program's real window on a private X server in a child of this
// test program, signed in against the stand-in, driven with key presses and clicks. Ctrl+comma opens
// General; every category shows its page; a settings link and quick open reveal a row; start at
// login is off until chosen, then writes and removes the autostart entry; analytics are off
// until chosen and off again stops events at the stand-in's intake; the dark tile turns the
// window dark; an accent change repaints; a 6000 x 4000 photo chosen in the file dialog becomes
// the frosted background; Restore Defaults puts it all back.

#include "Ostrel/App/AppDelegate.h"
#include "Ostrel/App/MainWindow.h"
#include "Ostrel/App/OstrelApp.h"
#include "Ostrel/Window/UrlRouter.h"
#include "Ostrel/Design/AppPrimaryColor.h"
#include "Ostrel/Design/CustomBackgroundStore.h"
#include "Ostrel/Design/DesignSystem.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/FrostedSurface.h"
#include "Ostrel/Design/SmallViews.h"
#include "Ostrel/Settings/AppearanceSettingsForm.h"
#include "Ostrel/Settings/FrostedAppearanceSettings.h"
#include "Ostrel/Design/SettingsControls.h"
#include "Ostrel/Settings/SettingsSidebar.h"
#include "Ostrel/Settings/SettingsWindow.h"
#include "Ostrel/App/WindowContent.h"
#include "OstrelKit/Auth/AuthClient.h"
#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Base/InfoDictionary.h"
#include "OstrelKit/Base/NotificationCenter.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "OstrelKit/Settings/SettingsCatalog.h"
#include "OstrelKit/Support/ProductTelemetry.h"

#include "tests/e2e/notes/ProgramLife.h"
#include "tests/support/ChildTest.h"
#include "tests/support/EventLoopWait.h"
#include "tests/support/SecretServiceSession.h"
#include "tests/support/StandInAccount.h"
#include "tests/support/StandInService.h"
#include "tests/support/TempFolder.h"
#include "tests/support/XvfbDisplay.h"

#include <QtCore/QDir>
#include <QtCore/QEventLoop>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTimer>
#include <QtGui/QImageWriter>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <gtest/gtest.h>

namespace ostrel::test {
namespace {

// The events the stand-in's analytics intake has recorded, as their raw JSON.
QByteArray recordedEventsJson(const QString &server)
{
    QNetworkAccessManager manager;
    QNetworkReply *reply = manager.get(QNetworkRequest(QUrl(server + QStringLiteral("/__test__/analytics/events"))));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const QByteArray body = reply->readAll();
    reply->deleteLater();
    return body;
}

int recordedEvents(const QString &server) { return int(QJsonDocument::fromJson(recordedEventsJson(server)).array().size()); }

double luminance(const QColor &c) { return 0.2126 * c.redF() + 0.7152 * c.greenF() + 0.0722 * c.blueF(); }

void clickWidgetCentre(QWidget *w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }

TEST(SettingsLife, Run)
{
    const QString server = lifeValue("OSTREL_SETTINGS_SERVER");
    if (server.isEmpty())
        GTEST_SKIP() << "started by SettingsEndToEnd only";
    // The analytics intake is the stand-in's.
    InfoDictionary::setOverride(InfoDictionary::kAnalyticsProjectToken, QStringLiteral("otk_settingsendtoend"));
    InfoDictionary::setOverride(InfoDictionary::kAnalyticsHost, server);
    ProgramLife life;
    ASSERT_NO_FATAL_FAILURE(life.start(lifeValue("OSTREL_SETTINGS_EMAIL"), lifeValue("OSTREL_SETTINGS_PASSWORD"), QSize(1300, 860), false));
    app::MainWindow *window = life.window();
    window->activateWindow();
    QTest::qWait(200);
    WindowState &shell = window->shell()->state();
    // The program starts the gate that holds periodic re-reads while it is not in front and in use.
    EXPECT_TRUE(ForegroundReadActivity::shared().started());
    EXPECT_TRUE(ForegroundReadActivity::shared().foreground());
    EXPECT_TRUE(ForegroundReadActivity::shared().allowsRefresh());

    // Ctrl+comma: the settings section at General.
    QTest::keyClick(window, Qt::Key_Comma, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return shell.displayedAppSection() == AppSection::settings; }, 5000));
    SettingsWindow *settings = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (settings = window->findChild<SettingsWindow *>()) && settings->isVisible(); }, 10000));
    EXPECT_EQ(settings->model().category(), SettingsCategory::general);
    EXPECT_EQ(settings->pageTitle()->text(), QStringLiteral("General"));

    // Every category of the sidebar shows its page under its title.
    for (SettingsCategory category : {SettingsCategory::appearance, SettingsCategory::meetings, SettingsCategory::calendars,
                                      SettingsCategory::notes, SettingsCategory::vocabulary, SettingsCategory::imports,
                                      SettingsCategory::profile, SettingsCategory::general}) {
        SCOPED_TRACE(SettingsCatalog::rawValue(category).toStdString());
        auto *row = settings->sidebar()->findChild<QWidget *>(QStringLiteral("ostrel.settings.category.") + SettingsCatalog::rawValue(category));
        ASSERT_TRUE(row);
        clickWidgetCentre(row);
        ASSERT_TRUE(waitUntil([&] { return settings->model().category() == category && settings->page() && settings->page()->isVisible(); },
                                    5000));
        EXPECT_EQ(settings->pageTitle()->text(), SettingsCatalog::title(category));
    }

    // A settings link opens its page.
    NotificationCenter::defaultCenter().post(app::UrlRouter::kOpenRoute, nullptr, {{QStringLiteral("url"), QStringLiteral("ostrel://settings/meetings")}});
    ASSERT_TRUE(waitUntil([&] { return settings->model().category() == SettingsCategory::meetings; }, 5000));

    // Quick open: typed, chosen with Return; the row is scrolled to and lit for 1.8 seconds.
    shell.switchSection(AppSection::notes);
    QTest::keyClick(window, Qt::Key_K, Qt::ControlModifier);
    QLineEdit *field = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        field = window->findChild<QLineEdit *>(QStringLiteral("ostrel.global-search.input"));
        return field && field->isVisible();
    }, 5000));
    QTest::keyClicks(field, QStringLiteral("time between call"));
    QTest::qWait(400);
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return shell.displayedAppSection() == AppSection::settings; }, 5000));
    settings = window->findChild<SettingsWindow *>();
    ASSERT_TRUE(settings);
    ASSERT_TRUE(waitUntil([&] { return settings->model().category() == SettingsCategory::meetings && settings->model().reveal(); }, 5000));
    EXPECT_EQ(settings->model().reveal()->destination, SettingsDestination::callCooldown);
    ASSERT_TRUE(waitUntil([&] { return settings->detail()->verticalScrollBar()->value() > 0; }, 5000));
    QTest::qWait(1000);
    EXPECT_TRUE(settings->model().reveal().has_value());
    ASSERT_TRUE(waitUntil([&] { return !settings->model().reveal(); }, 3000));

    // Start at login: the autostart entry is written, valid, and removed again.
    clickWidgetCentre(settings->sidebar()->findChild<QWidget *>(QStringLiteral("ostrel.settings.category.general")));
    ASSERT_TRUE(waitUntil([&] { return settings->model().category() == SettingsCategory::general; }, 5000));
    auto *startup = settings->findChild<SettingsSwitch *>(QStringLiteral("ostrel.settings.startup"));
    ASSERT_TRUE(startup);
    const QString entry = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                          + QStringLiteral("/autostart/com.corvinta.ostrel.desktop");
    // Nobody asked for it: the program has written no entry of its own.
    EXPECT_FALSE(startup->isOn());
    ASSERT_FALSE(QFile::exists(entry));
    clickWidgetCentre(startup);
    EXPECT_TRUE(startup->isOn());
    ASSERT_TRUE(QFile::exists(entry));
    if (const QString validate = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate")); !validate.isEmpty()) {
        QProcess check;
        check.start(validate, {entry});
        ASSERT_TRUE(check.waitForFinished(10000));
        EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardOutput().toStdString();
    }
    clickWidgetCentre(startup);
    EXPECT_FALSE(startup->isOn());
    EXPECT_FALSE(QFile::exists(entry));

    // Analytics: off until chosen; events reach the intake once on; after the switch back,
    // nothing more arrives.
    auto *analytics = settings->findChild<SettingsSwitch *>(QStringLiteral("ostrel.settings.telemetry"));
    ASSERT_TRUE(analytics);
    EXPECT_FALSE(analytics->isOn());
    EXPECT_FALSE(ProductTelemetry::isConfigured());
    EXPECT_EQ(recordedEvents(server), 0);
    clickWidgetCentre(analytics);
    ASSERT_TRUE(analytics->isOn());
    ASSERT_TRUE(ProductTelemetry::isConfigured());
    ProductTelemetry::track(ProductEvent::sectionViewed, {{"section", "settings"}});
    ProductTelemetry::flush();
    ASSERT_TRUE(waitUntil([&] { return recordedEvents(server) > 0; }, 10000));
    clickWidgetCentre(analytics);
    EXPECT_FALSE(analytics->isOn());
    EXPECT_EQ(UserDefaults::standard().boolValue(QStringLiteral("productTelemetryOptOut")), true);
    EXPECT_FALSE(ProductTelemetry::isConfigured());
    // A batch already on its way may still land; nothing made after the switch does.
    QTest::qWait(1000);
    const int before = recordedEvents(server);
    for (int i = 0; i < 25; ++i)
        ProductTelemetry::track(ProductEvent::sectionViewed, {{"section", "tasks"}});
    ProductTelemetry::flush();
    shell.switchSection(AppSection::tasks);
    shell.switchSection(AppSection::settings);
    QTest::qWait(1500);
    EXPECT_EQ(recordedEvents(server), before) << recordedEventsJson(server).toStdString();

    // The dark tile turns the window dark: the detail's surface, far from any text.
    clickWidgetCentre(settings->sidebar()->findChild<QWidget *>(QStringLiteral("ostrel.settings.category.appearance")));
    ASSERT_TRUE(waitUntil([&] { return settings->model().category() == SettingsCategory::appearance; }, 5000));
    auto *form = settings->findChild<AppearanceSettingsForm *>();
    ASSERT_TRUE(form);
    FrostedSettings::shared().setEnabled(false);
    QTest::qWait(100);
    const QPoint surface(settings->detail()->width() - 8, settings->detail()->height() - 8);
    const QColor light = settings->detail()->grab().toImage().pixelColor(surface);
    clickWidgetCentre(form->schemeTile(QStringLiteral("dark")));
    QTest::qWait(300);
    EXPECT_EQ(UserDefaults::standard().string(QStringLiteral("macAppearanceMode")), QStringLiteral("dark"));
    const QColor dark = settings->detail()->grab().toImage().pixelColor(surface);
    EXPECT_GT(luminance(light), 0.8) << light.name().toStdString();
    EXPECT_LT(luminance(dark), 0.25) << dark.name().toStdString();

    // An accent change repaints: the chosen tile's border is drawn in the accent.
    QWidget *tile = form->schemeTile(QStringLiteral("dark"));
    const QImage blueTile = tile->grab().toImage();
    AccentColorDropdown *accent = form->frostedPane()->accentDropdown();
    clickWidgetCentre(accent);
    ASSERT_TRUE(accent->showing());
    QTest::keyClick(accent->palette(), Qt::Key_Left);
    QTest::keyClick(accent->palette(), Qt::Key_Return);
    EXPECT_EQ(AppPrimaryColor::shared().selection(), AppPrimaryColor::Choice::rose);
    QTest::qWait(100);
    EXPECT_NE(tile->grab().toImage(), blueTile);

    // A 6000 x 4000 photograph chosen in Qt's own file dialog: three files, and behind the window
    // (in the light scheme, whose glass lets more of the picture through).
    clickWidgetCentre(form->schemeTile(QStringLiteral("light")));
    FrostedSettings::shared().setEnabled(true);
    QTest::qWait(200);
    const QString photo = lifeValue("OSTREL_SETTINGS_PHOTO");
    FrostedAppearanceSettings *pane = form->frostedPane();
    pane->setImagePicker([photo](QWidget *owner) {
        QFileDialog dialog(owner, QStringLiteral("Choose image"));
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setFileMode(QFileDialog::ExistingFile);
        QTimer::singleShot(300, &dialog, [&dialog, photo] {
            auto *name = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            if (!name) {
                dialog.reject();
                return;
            }
            name->setText(photo);
            QTest::keyClick(name, Qt::Key_Return);
        });
        return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().first() : QString();
    });
    clickWidgetCentre(pane->findChild<QAbstractButton *>(QStringLiteral("ostrel.settings.backgrounds.change")));
    ASSERT_TRUE(pane->chooser() && pane->chooser()->isVisible());
    auto *choose = pane->chooser()->findChild<QAbstractButton *>(QStringLiteral("ostrel.settings.backgrounds.choose"));
    ASSERT_TRUE(choose);
    // The sidebar's empty foot: nothing but its surface.
    const QPoint foot = settings->sidebar()->mapTo(window, QPoint(settings->sidebar()->width() / 2, settings->sidebar()->height() - 12));
    const QColor before6000 = window->grab().toImage().pixelColor(foot);
    clickWidgetCentre(choose);
    ASSERT_TRUE(waitUntil([&] { return FrostedSettings::shared().selection().background == FrostedAppearance::Background::custom; }, 60000))
        << pane->failureText()->text().toStdString();
    const QString id = FrostedSettings::shared().selection().customImage;
    const QDir stored(CustomBackgroundStore::folderPath() + QLatin1Char('/') + id);
    EXPECT_EQ(stored.entryList(QDir::Files, QDir::Name), (QStringList{"frosted.jpg", "image.jpg", "thumbnail.jpg"}));
    const QSize sharp = QImage(stored.filePath(QStringLiteral("image.jpg"))).size();
    EXPECT_EQ(sharp.width(), 2560);
    EXPECT_NEAR(sharp.height(), 2560 * 4000 / 6000, 1);
    pane->chooser()->accept();
    QTest::qWait(300);
    // The photograph is red all over: the sidebar's glass over it leans red now.
    const QColor behind = window->grab().toImage().pixelColor(foot);
    const Appearance shown = Environment::appearance(settings->sidebar());
    EXPECT_GT(behind.red() - behind.blue(), before6000.red() - before6000.blue() + 6)
        << before6000.name().toStdString() << " -> " << behind.name().toStdString() << " appearance " << shown.name().toStdString()
        << " reduce " << shown.reduceTransparency << " increased " << shown.increasedContrast << " frosted "
        << FrostedSettings::shared().selection().enabled << " bg " << int(FrostedSettings::shared().selection().background);

    // Restore Defaults: light-or-system scheme, blue, the lake; the button turns off.
    ASSERT_TRUE(form->restoreButton()->isEnabled());
    clickWidgetCentre(form->restoreButton());
    EXPECT_EQ(UserDefaults::standard().string(QStringLiteral("macAppearanceMode")), QStringLiteral("system"));
    EXPECT_EQ(AppPrimaryColor::shared().selection(), AppPrimaryColor::Choice::blue);
    EXPECT_EQ(FrostedSettings::shared().selection().background, FrostedAppearance::Background::lake);
    EXPECT_FALSE(form->restoreButton()->isEnabled());

    life.quit();
}

// ---- the parent ----

TEST(SettingsEndToEnd, APersonSetsUpTheProgramFromTheSettings)
{
    TempFolder home{false};
    makeLifeHome(home);
    StandInService service(home.file(QStringLiteral("service")));
    ASSERT_TRUE(service.isRunning());
    const StandInAccount account = StandInAccount::signUp(service, QStringLiteral("settings@example.com"), QStringLiteral("settings password 1"));
    ASSERT_FALSE(account.accessToken.isEmpty());
    service.request("DELETE", "/__test__/analytics/events");

    // A 6000 x 4000 photograph, red all over.
    QImage photo(6000, 4000, QImage::Format_RGB32);
    photo.fill(QColor(220, 20, 20));
    const QString photoPath = home.file(QStringLiteral("red-photo.jpg"));
    ASSERT_TRUE(QImageWriter(photoPath, "jpeg").write(photo));

    // A real X server: window activation, the file dialog and the autostart click as a desktop has them.
    XvfbDisplay display;
    ASSERT_TRUE(display.isRunning()) << "Xvfb did not start";

    QProcessEnvironment env = lifeEnvironment(home, service.baseUrl().toString());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), display.name());
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("OSTREL_TEST_RUN"));
    env.insert(QStringLiteral("OSTREL_SETTINGS_SERVER"), service.baseUrl().toString());
    env.insert(QStringLiteral("OSTREL_SETTINGS_EMAIL"), account.email);
    env.insert(QStringLiteral("OSTREL_SETTINGS_PASSWORD"), account.password);
    env.insert(QStringLiteral("OSTREL_SETTINGS_PHOTO"), photoPath);
    runLife(env, QStringLiteral("SettingsLife.Run"), QStringLiteral("settings"));
}

} // namespace
} // namespace ostrel::test
