/*
 * Shows plain Qt widgets whose accessible roles, names and descriptions imitate a meeting window
 * or a browser window, for another process to read. Each run function creates the application,
 * installs the role factory, builds and shows its window, then queues the "ready" line and enters
 * the event loop. The meeting window also listens on standard input, where commands move the
 * speaking mark and end of input quits the program.
 */
#include "MeetingTiles.h"

#include <QtCore/QSocketNotifier>
#include <QtCore/QTimer>
#include <QtWidgets/QAccessibleWidget>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QWidget>

#include <unistd.h>

#include <cstdio>
#include <map>

namespace {

// Widgets carry the role their stand-in needs in a property ("standInRole"): windows are frames
// (a plain widget would be a panel), tiles are tab groups, a page is a web document. The role is read when asked: interfaces may be made before
// a widget is marked.
class StandInInterface : public QAccessibleWidget {
public:
    using QAccessibleWidget::QAccessibleWidget;
    // A widget without the property gives an invalid QVariant and keeps its ordinary role.
    QAccessible::Role role() const override
    {
        const QVariant role = widget()->property("standInRole");
        return role.isValid() ? QAccessible::Role(role.toInt()) : QAccessibleWidget::role();
    }
};

// Qt asks with an object's own class name before those of its base classes, so buttons and line
// edits are normally answered before "QWidget" comes up. Null passes the question on to the next
// factory.
QAccessibleInterface *standInInterface(const QString &key, QObject *object)
{
    if (key == QLatin1String("QWidget") && object && object->isWidgetType())
        return new StandInInterface(static_cast<QWidget *>(object));
    return nullptr;
}

void printReady(QApplication &app)
{
    // A zero timer fires only once the event loop runs, so "ready" isn't printed before then. The
    // flush matters because output to a pipe is buffered, and the parent would otherwise keep
    // waiting.
    QTimer::singleShot(0, &app, [] {
        std::fputs("ready\n", stdout);
        std::fflush(stdout);
    });
}

} // namespace

int runMeetingTiles(int argc, char **argv)
{
    QApplication app(argc, argv);
    // The application installs the widgets' factory, which answers for every plain widget;
    // factories are asked newest first, so this one goes in after it.
    QAccessible::installFactory(standInInterface);
    QApplication::setApplicationName(QStringLiteral("zoom"));
    QWidget window;
    window.setProperty("standInRole", int(QAccessible::Window));
    window.setWindowTitle(QStringLiteral("Zoom Meeting"));
    auto *layout = new QVBoxLayout(&window);
    std::map<QString, QWidget *> tiles;
    const QString self = QStringLiteral("Cam");
    for (const QString &name : {QStringLiteral("Ann"), QStringLiteral("Bo"), self}) {
        auto *tile = new QWidget(&window);
        tile->setProperty("standInRole", int(QAccessible::PageTabList));
        tile->setAccessibleName(name);
        tile->setMinimumSize(160, 90);
        layout->addWidget(tile);
        tiles[name] = tile;
    }
    // Rewrites every tile, which also clears the previous mark. After "Bo", only Bo's tile reads
    // as unmuted and active; a name matching no tile leaves all of them muted.
    auto speak = [&](const QString &speaker) {
        for (auto &[name, tile] : tiles) {
            QString label = name == self ? name + QStringLiteral(" (me)") : name;
            label += name == speaker ? QStringLiteral(", Computer audio unmuted, Active speaker") : QStringLiteral(", Computer audio muted");
            tile->setAccessibleDescription(label);
        }
    };
    speak(QStringLiteral("Ann"));
    window.show();

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            QApplication::quit();
            return;
        }
        pending.append(buffer, n);
        // One read may bring several lines or part of one. From "speak Bo\nspeak C" the first line
        // is applied, and "speak C" waits in the buffer for its ending.
        for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
            const QString line = QString::fromUtf8(pending.left(end)).trimmed();
            pending.remove(0, end + 1);
            if (line.startsWith(QLatin1String("speak ")))
                speak(line.mid(6));
        }
    });
    printReady(app);
    return QApplication::exec();
}

int runBrowserWindow(int argc, char **argv)
{
    QApplication app(argc, argv);
    QAccessible::installFactory(standInInterface);
    QApplication::setApplicationName(QStringLiteral("chromium"));
    QWidget window;
    window.setProperty("standInRole", int(QAccessible::Window));
    window.setWindowTitle(QStringLiteral("Meeting - Chromium"));
    auto *layout = new QVBoxLayout(&window);
    auto *controls = new QWidget(&window);
    auto *controlsLayout = new QHBoxLayout(controls);
    controlsLayout->addWidget(new QPushButton(QStringLiteral("Back"), controls));
    controlsLayout->addWidget(new QLineEdit(QStringLiteral("meet.google.com/abc-defg-hij"), controls));
    layout->addWidget(controls);
    auto *page = new QWidget(&window);
    page->setProperty("standInRole", int(QAccessible::WebDocument));
    page->setAccessibleName(QStringLiteral("Meeting"));
    // A plain widget takes no focus from keyboard or mouse by default; this makes the page a real
    // focus target.
    page->setFocusPolicy(Qt::StrongFocus);
    page->setMinimumSize(320, 200);
    layout->addWidget(page);
    window.show();
    window.activateWindow();
    // Puts focus on the page rather than on the button or address field created before it.
    page->setFocus();
    printReady(app);
    return QApplication::exec();
}
