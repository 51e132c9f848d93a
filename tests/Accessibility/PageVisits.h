#pragma once

// The pages and popups the accessibility walk opens, in the order it opens them. Each area adds
// its own list (a file of its own below this folder) and names it in allPageVisits().

#include <QtCore/QString>

#include <functional>
#include <vector>

class QWidget;

namespace ostrel::app {
class MainWindow;
}

namespace ostrel::test {

class ProgramLife;

struct PageVisitContext {
    ProgramLife *life = nullptr;
    app::MainWindow *window = nullptr;
};

struct PageVisit {
    QString name;
    // Opens the page (failing the test when it does not come) and sets `root` to what is walked:
    // the window, or the popup it opened.
    std::function<void(PageVisitContext &, QWidget *&root)> open;
    // Puts away what `open` left open (a popup, a sheet); none leaves the page as it is.
    std::function<void(PageVisitContext &)> close;
};

// The window's sections, their details, Settings and the popups of the shell.
std::vector<PageVisit> shellPageVisits();
// The calendar's pages and quick open.
std::vector<PageVisit> calendarPageVisits();

// A shown widget of that object name anywhere in the program, or none.
QWidget *shownWidgetNamed(const QString &objectName);
// Waits for the events that a page's opening set off to settle (the lists filled, the layout done).
void settlePage(int milliseconds = 600);

} // namespace ostrel::test
