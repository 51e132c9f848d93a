#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/DesignSystem.h"
#include "Ostrel/Shell/MeetingsWindowView.h"
#include "Ostrel/Shell/QuietStateView.h"
#include "OstrelKit/Base/UserDefaults.h"

#include "tests/support/TempFolder.h"

#include <QtCore/QDir>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <gtest/gtest.h>

#include <iostream>

namespace ostrel::test {

namespace {
QString shellGalleryDir()
{
    const QByteArray overridden = qgetenv("OSTREL_GALLERY_DIR");
    return overridden.isEmpty() ? QStringLiteral(OSTREL_GALLERY_DIR) : QString::fromUtf8(overridden);
}

// The window shell as a person sees it: the rail (notes selected, one item hovered by keyboard
// focus, the digit hints) beside a section's quiet state.
QImage renderShell(UserDefaults &defaults, bool hints)
{
    MeetingsWindowView::Options options;
    options.environment.signedIn = [] { return true; };
    options.environment.defaults = &defaults;
    NotificationCenter center;
    options.center = &center;
    MeetingsWindowView shell(options);
    shell.state().setCalendarAppEnabled(true);
    shell.resize(900, 640);
    shell.show();
    shell.state().switchSection(AppSection::notes);
    if (hints) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Control, Qt::NoModifier);
        QApplication::sendEvent(&shell, &press);
        QTest::qWait(350);
    }
    QTest::qWait(50);
    const QImage image = shell.grab().toImage();
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Control, Qt::ControlModifier);
    QApplication::sendEvent(&shell, &release);
    return image;
}

QImage renderQuietStates()
{
    QWidget page;
    auto *row = new QHBoxLayout(&page);
    auto *plain = new QuietStateView({QStringLiteral("No archived notes"), QStringLiteral("Archive a note to keep it outside your active library.")},
                                     QStringLiteral("archivebox"), QuietStateView::Placement::compact, false, &page);
    auto *withAction = new QuietStateView({QStringLiteral("Couldn't load the archive"), QStringLiteral("Check your connection and try again.")},
                                          QString(), QuietStateView::Placement::compact, false, &page);
    withAction->addAction(new QPushButton(QStringLiteral("Try again")));
    auto *loading = new QuietStateView({QStringLiteral("Loading the archive…"), QString()}, QString(),
                                       QuietStateView::Placement::compact, true, &page);
    row->addWidget(plain);
    row->addWidget(withAction);
    row->addWidget(loading);
    page.resize(1200, 260);
    page.show();
    QTest::qWait(350);
    return page.grab().toImage();
}
} // namespace

TEST(Gallery, RendersTheWindowShellInEveryAppearance)
{
    QDir dir(shellGalleryDir());
    ASSERT_TRUE(dir.mkpath(QStringLiteral(".")));
    TempFolder folder;
    UserDefaults defaults(folder.file(QStringLiteral("defaults.json")));
    AppearanceMonitor &monitor = AppearanceMonitor::shared();
    for (const Appearance &appearance : Appearance::all()) {
        monitor.setOverride(appearance);
        qApp->setPalette(DesignSystem::palette(appearance));
        const QImage shell = renderShell(defaults, false);
        ASSERT_TRUE(shell.save(dir.filePath(QStringLiteral("shell-%1.png").arg(appearance.name()))));
        const QImage hints = renderShell(defaults, true);
        ASSERT_TRUE(hints.save(dir.filePath(QStringLiteral("shell-hints-%1.png").arg(appearance.name()))));
        EXPECT_NE(shell, hints) << "the digit badges draw";
        ASSERT_TRUE(renderQuietStates().save(dir.filePath(QStringLiteral("quiet-states-%1.png").arg(appearance.name()))));
    }
    monitor.setOverride(std::nullopt);
    std::cout << "shell gallery: " << dir.absolutePath().toStdString() << '\n';
}

} // namespace ostrel::test
