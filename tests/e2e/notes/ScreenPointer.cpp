/*
 * Drives the pointer and keyboard by starting the xdotool program, so input reaches the window
 * through the X server instead of being posted inside Qt. Drags and plain clicks are built as one
 * argument list for a single blocking run. A click on a popup menu is instead armed beforehand on
 * a timer, which ticks inside the menu's own event loop and starts the tool without waiting for
 * it.
 */
#include "ScreenPointer.h"
#include "tests/support/EventLoopWait.h"

#include <gtest/gtest.h>

#include <QtCore/QProcess>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMenu>

namespace ostrel::test {

void xdotool(const QStringList &arguments)
{
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), arguments);
    ASSERT_TRUE(waitUntil([&] { return tool.state() == QProcess::NotRunning; }, 20000)) << arguments.join(' ').toStdString();
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
}

void dragOnScreen(QPoint from, QPoint to)
{
    QStringList steps{QStringLiteral("mousemove"), QString::number(from.x()), QString::number(from.y()), QStringLiteral("sleep"),
                      QStringLiteral("0.3"), QStringLiteral("mousedown"), QStringLiteral("1")};
    for (int i = 1; i <= 8; ++i) {
        // Multiplied before dividing, so the eighth step lands exactly on `to`: from y 100 to y 20
        // the steps go 90, 80 and so on down to 20.
        const QPoint at = from + (to - from) * i / 8;
        steps << QStringLiteral("sleep") << QStringLiteral("0.1") << QStringLiteral("mousemove") << QString::number(at.x())
              << QString::number(at.y());
    }
    steps << QStringLiteral("sleep") << QStringLiteral("0.3") << QStringLiteral("mouseup") << QStringLiteral("1");
    xdotool(steps);
}

void clickOnScreen(QPoint at, int button)
{
    xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()), QStringLiteral("sleep"), QStringLiteral("0.2"),
             QStringLiteral("click"), QString::number(button)});
}

QPoint rowCentre(QListWidget *list, QListWidgetItem *item)
{
    // Where the row stands once the page around the list has settled: a layout still pending
    // (a header that has just dropped a line) moves the list on the screen after the row's place
    // was read, and the pointer would land on the next row.
    const auto place = [&] { return QRect(list->viewport()->mapToGlobal(list->visualItemRect(item).topLeft()), list->visualItemRect(item).size()); };
    QRect seen = place();
    // Two equal readings 120 ms apart count as settled; after 20 rounds, about 2.4 s, the latest
    // reading is used as it is.
    for (int i = 0; i < 20; ++i) {
        QTest::qWait(120);
        const QRect now = place();
        if (now == seen)
            break;
        seen = now;
    }
    return seen.center();
}

MenuClick::MenuClick(QString title) : m_title(std::move(title))
{
    m_watch.setInterval(150);
    QObject::connect(&m_watch, &QTimer::timeout, [this] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        // Ticks before the menu is up, or while a popup of another kind is, change nothing, and
        // the timer tries again.
        if (m_click.state() != QProcess::NotRunning || !menu || !menu->isVisible())
            return;
        for (QAction *action : menu->actions()) {
            if (action->text() != m_title || !action->isEnabled())
                continue;
            const QPoint at = menu->mapToGlobal(menu->actionGeometry(action).center());
            m_click.start(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                                                      QStringLiteral("sleep"), QStringLiteral("0.4"), QStringLiteral("click"), QStringLiteral("1")});
            // Stopped at the first match, so one object clicks once; finished() also waits for the
            // tool to exit.
            m_watch.stop();
            m_done = true;
            return;
        }
    });
    m_watch.start();
}

} // namespace ostrel::test
