#pragma once

// What the tasks page's view tests share: a page model over the fake service with its defaults,
// and small reads of what the page shows.

#include "Ostrel/Tasks/TaskItemRoles.h"
#include "Ostrel/Tasks/TasksPage.h"
#include "Ostrel/Tasks/TasksPageModel.h"
#include "Ostrel/Tasks/TasksPageSpec.h"
#include "OstrelKit/Base/URLError.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "OstrelKit/Server/ServerError.h"
#include "TasksFakeWorkspace.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTemporaryDir>
#include <QtGui/QIcon>
#include <QtGui/QImage>
#include <QtTest/QTest>
#include <QtWidgets/QListWidget>

#include <memory>

namespace ostrel::test {

struct ViewBed {
    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath(QStringLiteral("defaults.json"))};
    FakeService service;
    TasksPageModel model{service.workspace(), &defaults, berlin()};

    TasksPageSpec spec() { return TasksPageSpecs::make(model, service.now, berlin()); }
};

inline QStringList objectNames(const std::vector<TasksSidebarRow> &rows)
{
    QStringList out;
    for (const TasksSidebarRow &row : rows)
        out << row.objectName;
    return out;
}

inline std::exception_ptr pageServiceOffline()
{
    return std::make_exception_ptr(ServerError::connectivity(std::make_exception_ptr(URLError(URLError::timedOut))));
}

inline void settlePage()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// Plan with its subtask Kick off, then Order: a small tree to nest, fold, delete and undo in.
inline std::vector<TaskOut> planTree()
{
    return {task("p", QStringLiteral("Plan")), task("k", QStringLiteral("Kick off"), QStringLiteral("p")), task("o", QStringLiteral("Order"))};
}

// The row of the task column that shows the task `id`, or null.
inline QListWidgetItem *taskRow(const QListWidget *rows, const QString &id)
{
    for (int i = 0; i < rows->count(); ++i)
        if (rows->item(i)->data(TaskItemRole::task).toString() == id)
            return rows->item(i);
    return nullptr;
}

// A tasks page over a fake service with its own defaults: the test fills the service, shows the
// page (900 by 600 unless given) and lists a selection, read afresh.
struct TasksPageBed {
    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath(QStringLiteral("defaults.json"))};
    FakeService service;
    // Last: the page goes before the service and the defaults it was made with.
    std::unique_ptr<TasksPage> page;

    TasksPage &show(TasksPageModel::Workspace workspace, QSize size = {900, 600})
    {
        page = std::make_unique<TasksPage>(std::move(workspace), &defaults);
        page->resize(size);
        page->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(page.get()));
        return *page;
    }
    TasksPage &show(QSize size = {900, 600}) { return show(service.workspace(), size); }
    // Serves `tasks` as list 1's rows and as every task's.
    void serveList(const std::vector<TaskOut> &tasks)
    {
        service.rows[QStringLiteral("1")] = tasks;
        service.rows[QStringLiteral("all")] = tasks;
    }
    void read(const TasksPageModel::ListSelection &selection)
    {
        page->model().select(selection);
        settlePage();
        runTask(page->model().reads().reloadAll(true));
        settlePage();
    }
};

// The mean colour of an icon's painted pixels.
inline QColor iconTint(const QIcon &icon)
{
    const QImage image = icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
    double r = 0, g = 0, b = 0, weight = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            r += c.redF() * c.alphaF();
            g += c.greenF() * c.alphaF();
            b += c.blueF() * c.alphaF();
            weight += c.alphaF();
        }
    return weight > 0 ? QColor::fromRgbF(float(r / weight), float(g / weight), float(b / weight)) : QColor();
}

} // namespace ostrel::test
