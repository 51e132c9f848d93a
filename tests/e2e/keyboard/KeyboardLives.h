#pragma once

// The keyboard-only lives: each is one main action done with keys alone, in a child of this test
// program whose window takes its keys through a private X server. Each area adds its own list (a
// file of its own in this folder) and names it in allKeyboardLives().

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <vector>

class QWidget;

namespace ostrel::app {
class MainWindow;
}

namespace ostrel::test {

class ProgramLife;

struct KeyboardContext {
    ProgramLife *life = nullptr;
    app::MainWindow *window = nullptr;
};

struct KeyboardLife {
    QString name;
    // Runs the life; fails the test where a step cannot be done from the keyboard.
    std::function<void(KeyboardContext &)> run;
    // The life runs with an accessibility bus, as with a screen reader on the desktop.
    bool screenReader = false;
};

// What a screen reader reads of the program's web documents now (the lines of
// read_accessible_text.py: "text: ..." per text object, "focused: ..."), read by another process
// while this one goes on answering.
QString screenReaderView();

// Notes, tasks, settings and the import history.
std::vector<KeyboardLife> shellKeyboardLives();
// The calendar's week and year, and quick open.
std::vector<KeyboardLife> calendarKeyboardLives();

// ---- keys through the X server ----

// Presses the keys in turn (xdotool's names: "Tab", "shift+Tab", "Return", "space", "Escape",
// "Up", "Down", "Left", "Right", "F6"), then lets the program answer them.
void pressKeys(const QStringList &keys);
// Types the text into whatever has the focus.
void typeText(const QString &text);
// The widget with the keyboard focus.
QWidget *focused();
// Whether `w` is the widget named `objectName` or lies inside it.
bool within(const QWidget *w, const QString &objectName);
// Presses `key` until the focus satisfies `reached`, at most `limit` times; false when it never
// does (the path is then in the failure message).
bool pressUntil(const QString &key, const std::function<bool(QWidget *)> &reached, int limit = 60, QString *path = nullptr);
// Tab until the focus is in the widget of that object name; fails the test when Tab never gets there.
void tabTo(const QString &objectName, int limit = 60);
// A short description of the focus widget (class, object name, accessible name), for messages.
QString describeFocus();

} // namespace ostrel::test
