// The help page in every appearance, to PNG files: an overview with its topic unfolded, an
// article with a callout, and a search with results and with none.

#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/DesignSystem.h"
#include "OstrelKit/Help/HelpContent.h"
#include "Ostrel/Help/HelpWorkspace.h"

#include <QtCore/QDir>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <gtest/gtest.h>

namespace ostrel::test {
namespace {

QString helpGalleryDir()
{
    const QByteArray overridden = qgetenv("OSTREL_GALLERY_DIR");
    return overridden.isEmpty() ? QStringLiteral(OSTREL_GALLERY_DIR) : QString::fromUtf8(overridden);
}

TEST(Gallery, RendersTheHelpPageInEveryAppearance)
{
    QDir dir(helpGalleryDir());
    ASSERT_TRUE(dir.mkpath(QStringLiteral(".")));
    AppearanceMonitor &monitor = AppearanceMonitor::shared();
    for (const Appearance &appearance : Appearance::all()) {
        monitor.setOverride(appearance);
        qApp->setPalette(DesignSystem::palette(appearance));
        HelpWorkspaceModel model(HelpContent::articles());
        HelpWorkspace help(&model, {}, [](const QUrl &) {});
        help.resize(1000, 720);
        help.show();
        const auto save = [&](const QString &name) {
            QTest::qWait(30);
            ASSERT_TRUE(help.grab().toImage().save(dir.filePath(QStringLiteral("help-%1-%2.png").arg(name, appearance.name()))));
        };
        save(QStringLiteral("overview"));
        model.open(HelpNavigationState::Location::article(QStringLiteral("task-reminders")));
        save(QStringLiteral("article"));
        // Tables of terms and what they mean, in an article longer than the window.
        model.open(HelpNavigationState::Location::article(QStringLiteral("shortcuts")));
        save(QStringLiteral("article-tables"));
        model.open(HelpNavigationState::Location::article(QStringLiteral("add-task")));
        save(QStringLiteral("article-add-task"));
        model.setQuery(QStringLiteral("task"));
        save(QStringLiteral("search"));
        model.setQuery(QStringLiteral("zzqx"));
        save(QStringLiteral("no-results"));
    }
    monitor.setOverride(std::nullopt);
}

} // namespace
} // namespace ostrel::test
