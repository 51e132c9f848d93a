#pragma once

#include <QtCore/QPoint>
#include <QtCore/QProcess>
#include <QtCore/QStringList>
#include <QtCore/QTimer>

class QListWidget;
class QListWidgetItem;

namespace ostrel::test {

// Pointer input through the X server, the way a person's comes. The event loop runs while the
// tool does, so that a drag it starts is carried on.
void xdotool(const QStringList &arguments);

// Pressed at `from`, moved in eight steps to `to` and let go there (global coordinates).
void dragOnScreen(QPoint from, QPoint to);

// A click of `button` at `at` (global coordinates).
void clickOnScreen(QPoint at, int button = 1);

// The centre of a list's row, on the screen.
QPoint rowCentre(QListWidget *list, QListWidgetItem *item);

// Clicks the enabled item titled `title` of the next popup menu through the X server (the menu
// runs its own event loop, so the click is armed before the menu opens).
class MenuClick {
public:
    explicit MenuClick(QString title);
    bool finished() const { return m_done && m_click.state() == QProcess::NotRunning; }

private:
    QString m_title;
    QTimer m_watch;
    QProcess m_click;
    bool m_done = false;
};

} // namespace ostrel::test
