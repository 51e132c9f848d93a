// The baseline of the start-up measurement: a Qt Widgets program that shows one window and
// reports it the same way the program does.

#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMainWindow>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setCentralWidget(new QLabel(QStringLiteral("Hello")));
    window.resize(1180, 988);
    window.show();
    QTimer::singleShot(0, [] {
        std::fputs("ostrel: main window shown\n", stdout);
        std::fflush(stdout);
    });
    return app.exec();
}
