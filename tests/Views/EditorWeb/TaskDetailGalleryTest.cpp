// The task detail with its notes in the real editor page, in every appearance, to PNG files in the
// gallery folder: a long title and notes, tags, links to the meeting and note it came from, an
// overdue date; once more with the tag picker open over it. The page follows the appearance.

#include "Ostrel/Design/AppSurfaces.h"
#include "Ostrel/Design/FrostedSurface.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/DesignSystem.h"
#include "Ostrel/Editor/VeskEditorCoordinator.h"
#include "Ostrel/EditorWeb/VeskEditor.h"
#include "Ostrel/EditorWeb/EditorWebView.h"
#include "Ostrel/Editor/EditorPageView.h"
#include "Ostrel/CalendarBoard/Tasks/TaskDetailPane.h"
#include "Ostrel/Tasks/TasksPage.h"
#include "Ostrel/TasksWeb/WebTaskNotesEditor.h"
#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Base/UserDefaults.h"

#include "tests/support/EventLoopWait.h"
#include "tests/Views/Tasks/TasksFakeWorkspace.h"
#include "tests/support/TempFolder.h"

#include <QtCore/QDir>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWebEngineCore/QWebEnginePage>
#include <QtWidgets/QToolButton>

#include <gtest/gtest.h>

namespace ostrel::test {
namespace {

QString galleryDir()
{
    const QByteArray overridden = qgetenv("OSTREL_GALLERY_DIR");
    return overridden.isEmpty() ? QStringLiteral(OSTREL_GALLERY_DIR) : QString::fromUtf8(overridden);
}

void fill(FakeService &service)
{
    service.lists = {list(1, QStringLiteral("Inbox"), QStringLiteral("inbox")), list(3, QStringLiteral("Quarterly planning and the long road ahead"))};
    TaskOut open = task(QStringLiteral("t1"),
                        QStringLiteral("Write the quarterly report for the board, with the numbers from every region and a summary "
                                       "that a person can read in two minutes"));
    open.listID = 3;
    open.dueAt = at(2026, 3, 2, 17);   // a week before the fake's now: overdue
    open.priority = 3;
    open.tags = {QStringLiteral("finance"), QStringLiteral("board"), QStringLiteral("quarterly-review-with-a-long-name")};
    open.meetingID = QStringLiteral("meeting-1");
    open.meetingTitle = QStringLiteral("Weekly planning with the regional leads");
    open.noteID = QStringLiteral("note-1");
    open.noteTitle = QStringLiteral("Board preparation");
    open.detailMD = QStringLiteral(
        "# Outline\n\nStart with the **headline figures**, then one section per region. Keep the tone plain and the "
        "tables short; the appendix can hold the rest.\n\n- [ ] Collect the numbers from Lena\n- [x] Book the room\n"
        "- [ ] Send the draft by Thursday\n\n> Ask Ana whether the forecast changed after the last call.\n\n"
        "A second paragraph that runs on to show how longer notes wrap inside the detail column when the window is "
        "narrow and the text does not fit on one line.");
    TaskOut sub = task(QStringLiteral("t2"), QStringLiteral("Collect the regional numbers"), QStringLiteral("t1"));
    sub.listID = 3;
    service.rows[QStringLiteral("3")] = {open, sub};
}

QImage withPopups(QWidget &page)
{
    QImage image = page.grab().toImage();
    QPainter painter(&image);
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top == &page || !top->isVisible() || !(top->windowFlags() & Qt::Popup))
            continue;
        painter.drawImage(page.mapFromGlobal(top->mapToGlobal(QPoint(0, 0))), top->grab().toImage());
    }
    return image;
}

} // namespace

TEST(Gallery, TaskDetailWithTheWebEditorInEveryAppearance)
{
    QDir dir(galleryDir());
    ASSERT_TRUE(dir.mkpath(QStringLiteral(".")));
    WebTaskNotesEditor::install();
    TempFolder folder;
    UserDefaults defaults(folder.file(QStringLiteral("defaults.json")));
    FakeService service;
    fill(service);
    AppearanceMonitor &monitor = AppearanceMonitor::shared();
    FrostedSettings &frosted = FrostedSettings::shared();
    const FrostedAppearance::Selection before = frosted.selection();
    // Plain, then over the frosted picture (which high contrast leaves out).
    for (const bool frostedOn : {false, true})
    for (const Appearance &appearance : Appearance::all()) {
        frosted.setEnabled(frostedOn);
        // A picture that changes all the way down the pane, not only behind the title.
        if (frostedOn)
            frosted.setBackground(FrostedAppearance::Background::dunes);
        const QString name = (frostedOn ? QStringLiteral("frosted-") : QString()) + appearance.name();
        monitor.setOverride(appearance);
        qApp->setPalette(DesignSystem::palette(appearance));
        TasksPage page(service.workspace(), &defaults);
        page.resize(1100, 720);
        page.show();
        page.model().select(TasksPageModel::ListSelection::list(3));
        runTask(page.model().reads().reloadAll(true));
        page.model().setSelectedTaskID(QStringLiteral("t1"));
        auto *detail = page.findChild<TaskDetailPane *>(QStringLiteral("tasks.detail"));
        ASSERT_TRUE(detail);
        auto *notes = qobject_cast<WebTaskNotesEditor *>(detail->notesEditor());
        ASSERT_TRUE(notes) << "the detail edits its notes in the web editor";
        VeskEditorCoordinator *coordinator = notes->editor()->coordinator();
        ASSERT_TRUE(waitUntil([&] { return coordinator->ready() && coordinator->generation() >= 1; }, 30000));
        // Once the engine has painted the page.
        QTest::qWait(600);
        // The notes are drawn for the appearance: light text on dark, dark text on light.
        const QString color = runTask(notes->editor()->webView()->pageView()->evaluateAwaited(
                                          QStringLiteral("getComputedStyle(document.querySelector('.ProseMirror p')).color")))
                                  .toString();
        const QStringList rgb = QString(color).remove(QStringLiteral("rgba(")).remove(QStringLiteral("rgb(")).remove(QLatin1Char(')')).split(QLatin1Char(','));
        ASSERT_GE(rgb.size(), 3) << color.toStdString();
        const int level = rgb[0].trimmed().toInt() + rgb[1].trimmed().toInt() + rgb[2].trimmed().toInt();
        EXPECT_EQ(level > 3 * 128, appearance.dark) << appearance.name().toStdString() << " " << color.toStdString();
        // The page shows the colour the detail paints where the editor sits, not a box of its own.
        const QRect visible = QRect(notes->mapTo(detail, QPoint(0, 0)), notes->size()).intersected(detail->rect());
        ASSERT_FALSE(visible.isEmpty()) << "the editor shows in the detail";
        const QPoint centre = visible.center();
        QImage fill(detail->size(), QImage::Format_ARGB32_Premultiplied);
        fill.fill(Qt::transparent);
        {
            QPainter p(&fill);
            QPainterPath shape;
            shape.addRect(QRectF(detail->rect()));
            AppSurfaces::paintFill(p, shape, detail, AppSurfaceRole::content, Environment::colorIdentity(detail));
        }
        QColor painted = fill.pixelColor(centre);
        ASSERT_EQ(painted.alpha(), 255) << "the detail paints its surface";
        EXPECT_EQ(notes->editor()->webView()->page()->backgroundColor(), painted) << appearance.name().toStdString();
        // Over a fill of more than one colour the page draws the picture behind it; over a flat one, none.
        const bool flat = !frostedOn || appearance.highContrast || appearance.increasedContrast;
        const QString background = runTask(notes->editor()->webView()->pageView()->evaluateAwaited(
                                               QStringLiteral("getComputedStyle(document.documentElement).backgroundImage")))
                                       .toString();
        if (frostedOn)
            EXPECT_EQ(background.startsWith(QStringLiteral("url(\"data:image/jpeg;base64,")), !flat)
                << name.toStdString() << " " << background.left(60).toStdString();
        const QImage shown = withPopups(page);
        ASSERT_TRUE(shown.save(dir.filePath(QStringLiteral("tasks-detail-web-%1.png").arg(name))));
        if (frostedOn)
            continue;

        // The tag row's own add control opens the picker.
        runTask(notes->editor()->webView()->pageView()->evaluateAwaited(QStringLiteral("document.querySelector('.tag-add').click(), true")));
        ASSERT_TRUE(waitUntil([&] { return detail->tagPicker() != nullptr; }, 10000)) << "the add control opens the tag picker";
        QTest::qWait(200);
        const QImage picking = withPopups(page);
        ASSERT_TRUE(picking.save(dir.filePath(QStringLiteral("tasks-detail-web-tags-%1.png").arg(appearance.name()))));
        if (QWidget *picker = detail->tagPicker())
            picker->window()->close();
        QTest::qWait(50);
    }
    monitor.setOverride(std::nullopt);
    frosted.setEnabled(before.enabled);
    frosted.setBackground(before.background);
}

} // namespace ostrel::test
