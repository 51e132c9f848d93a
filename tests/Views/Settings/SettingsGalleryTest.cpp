/*
 * Draws the settings pages to PNG files for a person to look at; the test itself only checks that
 * the files could be written and how many there are. It replaces two pages with its own samples,
 * then goes through appearances, frosted on and off, a missing custom picture and the accent
 * colours, building a new window for each state. Those states live in shared objects, so they are
 * set before the window is made and partly put back at the end. Event-loop waits before the grabs
 * let pages and popups settle first.
 */
#include "Ostrel/Design/AppPrimaryColor.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/DesignSystem.h"
#include "Ostrel/Design/FrostedSurface.h"
#include "Ostrel/Settings/CalendarSettingsSource.h"
#include "Ostrel/Settings/FrostedAppearanceSettings.h"
#include "Ostrel/Design/SettingsControls.h"
#include "Ostrel/Settings/SettingsSection.h"
#include "Ostrel/Settings/SettingsWindow.h"
#include "OstrelKit/Base/UserDefaults.h"

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUuid>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLayout>
#include <QtWidgets/QScrollArea>
#include <gtest/gtest.h>

#include <iostream>

namespace ostrel::test {
namespace {

QString galleryDir()
{
    // An empty variable counts as unset, so the compiled-in folder is used then. The macro and the
    // variable share a name but are separate things.
    const QByteArray overridden = qgetenv("OSTREL_GALLERY_DIR");
    return (overridden.isEmpty() ? QStringLiteral(OSTREL_GALLERY_DIR) : QString::fromUtf8(overridden)) + QStringLiteral("/settings");
}

// A page of long texts: a title and a caption that must wrap, and buttons that must stack.
QWidget *longTextsPage(const SettingsPageContext &)
{
    auto *form = new SettingsForm;
    auto *section = new SettingsSection(QStringLiteral("A section heading long enough to reach the far edge of the column and keep going"), form);
    auto *group = new SettingsGroup(section);
    group->add(new SettingsGroupRow(QStringLiteral("A setting whose title runs on and on past where a title usually stops"),
                                    QStringLiteral("And a caption that explains, at some length and in more words than anyone would like, "
                                                   "what the setting does, so that it has to wrap over several lines."),
                                    QStringLiteral("gearshape"), new SettingsSwitch(true), group));
    // The actions take the widget from addContent() as parent, and the layout is reached back
    // through parentWidget(), so addContent() runs only once for this block.
    auto *actions = new SettingsActions(group->addContent());
    // The flag passed to the button is true for the last title alone, found by comparing text:
    // rename it in the list and the comparison must change too.
    for (const char *title : {"A first rather long action", "A second rather long action", "Delete everything"})
        actions->add(new SettingsButton(QString::fromUtf8(title), QLatin1String(title) == QLatin1String("Delete everything")));
    actions->parentWidget()->layout()->addWidget(actions);
    section->add(group);
    form->add(section);
    return form;
}

// The calendar source cards as the calendar pages will show them: connected and expanded, failing,
// narrow, and the loading placeholder.
QWidget *calendarCardsPage(const SettingsPageContext &)
{
    auto *form = new SettingsForm;
    auto *section = new SettingsSection(QStringLiteral("Calendar sources"), form);
    auto *on = new SettingsSwitch(true);
    auto *card = new CalendarSettingsSource({QStringLiteral("ana@example.com"), QStringLiteral("Google Calendar · 3 calendars"),
                                             QStringLiteral("google"), false, QStringLiteral("Synced a minute ago")},
                                            on, new QLabel(QStringLiteral("Work\nPersonal\nHolidays in Portugal")), section);
    // Expanded by hand, as nothing in this page answers a click on the header; the three-line
    // label is the body this shows.
    card->setExpanded(true);
    section->add(card);
    section->add(new CalendarSettingsSource({QStringLiteral("ana@work.example"), QStringLiteral("Microsoft Outlook"), QStringLiteral("microsoft"),
                                             true, QStringLiteral("Couldn’t reach Microsoft. Reconnect to keep your calendar up to date.")},
                                            new SettingsButton(QStringLiteral("Reconnect")), nullptr, section));
    // The barest card: no status, no control and no body, so the header has to stand alone.
    section->add(new CalendarSettingsSource({QStringLiteral("Team holidays"), QStringLiteral("Subscription link"), QStringLiteral("link"), false,
                                             std::nullopt},
                                            nullptr, nullptr, section));
    section->add(makeCalendarSettingsSourceSkeleton(section));
    form->add(section);
    return form;
}

TEST(SettingsGallery, EveryPageInEveryAppearanceFrostedOnAndOff)
{
    QDir dir(galleryDir());
    // Saving an image does not create folders, so the target and its missing parents are made
    // first.
    ASSERT_TRUE(dir.mkpath(QStringLiteral(".")));
    QTemporaryDir home;
    // Declared after the temporary folder and before the windows: the windows hold a pointer to
    // it, and the folder must outlast it.
    UserDefaults defaults(home.filePath(QStringLiteral("defaults.json")));
    SettingsSectionInstall::registerBuiltInPages();
    // Registered after the built-in pages, so that registering those cannot put another page over
    // these two samples.
    SettingsPages::registerPage(SettingsCategory::vocabulary, longTextsPage);
    SettingsPages::registerPage(SettingsCategory::calendars, calendarCardsPage);
    AppearanceMonitor &monitor = AppearanceMonitor::shared();
    FrostedSettings &frosted = FrostedSettings::shared();
    int saved = 0;
    for (const Appearance &appearance : Appearance::all()) {
        monitor.setOverride(appearance);
        // The override reaches code that asks the monitor; widgets that take their colours from
        // the application palette need this as well.
        qApp->setPalette(DesignSystem::palette(appearance));
        for (bool on : {true, false}) {
            frosted.setEnabled(on);
            frosted.setBackground(FrostedAppearance::Background::lake);
            SettingsWindow::Options options;
            options.defaults = &defaults;
            SettingsWindow window(std::move(options));
            window.resize(1000, 900);
            window.show();
            for (SettingsCategory category : {SettingsCategory::general, SettingsCategory::appearance, SettingsCategory::meetings,
                                              SettingsCategory::notes, SettingsCategory::vocabulary, SettingsCategory::profile,
                                              SettingsCategory::calendars}) {
                window.model().select(category);
                // Runs the event loop for a moment, so that posted layout and paint work is done
                // before the grab.
                QTest::qWait(30);
                // The meetings page asks the shared permission checks on show and rebuilds its rows
                // when they answer; the first page made in a run must be drawn after that too.
                if (category == SettingsCategory::meetings)
                    QTest::qWait(400);
                const QImage image = window.grab().toImage();
                // Category, frosted or plain, and appearance all go into the name, so none of
                // these pictures overwrites another.
                const QString name = QStringLiteral("settings-%1-%2-%3.png")
                                         .arg(SettingsCatalog::rawValue(category), on ? QStringLiteral("frosted") : QStringLiteral("plain"),
                                              appearance.name());
                ASSERT_TRUE(image.save(dir.filePath(name)));
                ++saved;
            }
            // The background chooser with every background, in this appearance.
            window.model().select(SettingsCategory::appearance);
            // The loop above ended on the calendars page; the pane looked up next belongs to the
            // appearance page, which has to be in the window first.
            QTest::qWait(30);
            auto *pane = window.findChild<FrostedAppearanceSettings *>();
            ASSERT_TRUE(pane);
            // Taken in the frosted pass only: the file name does not tell the passes apart, so a
            // second picture would replace the first.
            if (on) {
                pane->openChooser();
                QTest::qWait(30);
                ASSERT_TRUE(pane->chooser()->grab().toImage().save(
                    dir.filePath(QStringLiteral("settings-background-chooser-%1.png").arg(appearance.name()))));
                pane->chooser()->close();
                ++saved;
            }
        }
    }
    // The chooser with the user's picture gone missing.
    monitor.setOverride(Appearance::light());
    qApp->setPalette(DesignSystem::palette(Appearance::light()));
    frosted.setEnabled(true);
    // A fresh UUID, in the upper-case form without braces that stored pictures use, has no files
    // behind it. The selection therefore names a picture that cannot be found.
    frosted.setCustomImage(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(), QStringLiteral("gone.jpg"));
    frosted.setBackground(FrostedAppearance::Background::custom);
    {
        // The block ends this window's life before the background changes back below.
        SettingsWindow::Options options;
        options.defaults = &defaults;
        SettingsWindow window(std::move(options));
        window.resize(1000, 900);
        window.show();
        window.model().select(SettingsCategory::appearance);
        QTest::qWait(30);
        ASSERT_TRUE(window.grab().toImage().save(dir.filePath(QStringLiteral("settings-background-missing.png"))));
        auto *pane = window.findChild<FrostedAppearanceSettings *>();
        ASSERT_TRUE(pane);
        pane->openChooser();
        QTest::qWait(30);
        ASSERT_TRUE(pane->chooser()->grab().toImage().save(dir.filePath(QStringLiteral("settings-background-chooser-missing.png"))));
        saved += 2;
    }
    // Without this the accent pictures would be drawn with the missing custom picture still
    // selected.
    frosted.setBackground(FrostedAppearance::Background::lake);
    // The accent palette: the appearance page under each accent.
    monitor.setOverride(Appearance::light());
    for (AppPrimaryColor::Choice choice : AppPrimaryColor::allChoices()) {
        // Set before the window is built, so the page is made under this accent from the start.
        AppPrimaryColor::shared().setSelection(choice);
        SettingsWindow::Options options;
        options.defaults = &defaults;
        SettingsWindow window(std::move(options));
        window.resize(1000, 900);
        window.show();
        window.model().select(SettingsCategory::appearance);
        QTest::qWait(30);
        ASSERT_TRUE(window.grab().toImage().save(dir.filePath(QStringLiteral("settings-accent-%1.png").arg(AppPrimaryColor::rawValue(choice)))));
        auto *pane = window.findChild<FrostedAppearanceSettings *>();
        ASSERT_TRUE(pane);
        QTest::mouseClick(pane->accentDropdown(), Qt::LeftButton);
        // Here palette() is the dropdown's popup widget, not a QPalette. The arrow key brings out
        // the keyboard ring and moves it one swatch on from the current colour, so the picture
        // shows both the chosen and the ringed swatch.
        QTest::keyClick(pane->accentDropdown()->palette(), Qt::Key_Right);
        QTest::qWait(20);
        ASSERT_TRUE(pane->accentDropdown()->palette()->grab().toImage().save(
            dir.filePath(QStringLiteral("settings-accent-palette-%1.png").arg(AppPrimaryColor::rawValue(choice)))));
        // Escape closes the popup without taking the ringed colour, so the accent stays the one
        // set at the top of the loop.
        QTest::keyClick(pane->accentDropdown()->palette(), Qt::Key_Escape);
        saved += 2;
    }
    // The accent, the override and the page registrations outlive this test, and later tests in
    // the same process would otherwise see them.
    AppPrimaryColor::shared().setSelection(AppPrimaryColor::Choice::blue);
    monitor.setOverride(std::nullopt);
    SettingsPages::unregisterPage(SettingsCategory::vocabulary);
    SettingsPages::unregisterPage(SettingsCategory::calendars);
    // Four appearances, frosted on and off, seven pages: 56. Four choosers, two missing-picture
    // shots and two for each of five accents bring it to 72. Adding an appearance, accent or page
    // means changing this sum.
    EXPECT_EQ(saved, 4 * 2 * 7 + 4 + 2 + 5 * 2);
    std::cout << "settings gallery: " << dir.absolutePath().toStdString() << '\n';
}

} // namespace
} // namespace ostrel::test
