#include "MeetingTiles.h"

#include <QtCore/QSocketNotifier>
#include <QtCore/QTimer>
#include <QtWidgets/QAccessibleWidget>
#include <QtWidgets/QApplication>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QWidget>

#include <unistd.h>

#include <cstdio>
#include <map>

namespace {

// Tiles are tab groups to the accessibility service, named and described by their widget. The
// role is read when asked: interfaces are made as widgets are created, before they are marked.
class TileInterface : public QAccessibleWidget {
public:
    using QAccessibleWidget::QAccessibleWidget;
    QAccessible::Role role() const override
    {
        return widget()->property("meetingTile").toBool() ? QAccessible::PageTabList : QAccessibleWidget::role();
    }
};

QAccessibleInterface *tileInterface(const QString &key, QObject *object)
{
    if (key == QLatin1String("QWidget") && object && object->isWidgetType())
        return new TileInterface(static_cast<QWidget *>(object));
    return nullptr;
}

} // namespace

int runMeetingTiles(int argc, char **argv)
{
    QAccessible::installFactory(tileInterface);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zoom"));
    QWidget window;
    window.setWindowTitle(QStringLiteral("Zoom Meeting"));
    auto *layout = new QVBoxLayout(&window);
    std::map<QString, QWidget *> tiles;
    const QString self = QStringLiteral("Cam");
    for (const QString &name : {QStringLiteral("Ann"), QStringLiteral("Bo"), self}) {
        auto *tile = new QWidget(&window);
        tile->setProperty("meetingTile", true);
        tile->setAccessibleName(name);
        tile->setMinimumSize(160, 90);
        layout->addWidget(tile);
        tiles[name] = tile;
    }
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
        for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
            const QString line = QString::fromUtf8(pending.left(end)).trimmed();
            pending.remove(0, end + 1);
            if (line.startsWith(QLatin1String("speak ")))
                speak(line.mid(6));
        }
    });
    QTimer::singleShot(0, &app, [] {
        std::fputs("ready\n", stdout);
        std::fflush(stdout);
    });
    return QApplication::exec();
}
