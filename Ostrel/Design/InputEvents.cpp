/*
 * Notes the kind of the key and pointer events listed in kindOf() as they pass an application-wide
 * filter, and clears it through a queued call. watch() installs one Watch as a child of the
 * application object; current() reads its kind through a shared QPointer, which turns null when
 * the application deletes the Watch.
 */
#include "Ostrel/Design/InputEvents.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtCore/QMetaObject>
#include <QtCore/QObject>
#include <QtCore/QPointer>

namespace ostrel::InputEvents {

namespace {

class Watch : public QObject {
public:
    using QObject::QObject;
    Kind kind = Kind::none;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const Kind seen = kindOf(event->type());
        if (seen != Kind::none) {
            kind = seen;
            // Posted now, handled once the event's delivery is over and the loop takes the next.
            if (!m_forgetting) {
                // One posted reset serves every event seen before it runs: a press and a release
                // in that time post a single call, and `kind` holds the later one.
                m_forgetting = true;
                QMetaObject::invokeMethod(this, [this] {
                    m_forgetting = false;
                    kind = Kind::none;
                }, Qt::QueuedConnection);
            }
        }
        // The base answers false, so the event still reaches its target.
        return QObject::eventFilter(watched, event);
    }

private:
    static Kind kindOf(QEvent::Type type)
    {
        switch (type) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
            return Kind::key;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::Drop:
        case QEvent::TouchBegin:
        case QEvent::TouchEnd:
            return Kind::pointer;
        // Mouse moves, paints and timers end here, and eventFilter() then leaves an earlier kind
        // standing.
        default:
            return Kind::none;
        }
    }

    bool m_forgetting = false;
};

QPointer<Watch> &instance()
{
    static QPointer<Watch> watch;
    return watch;
}

} // namespace

void watch()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || instance())
        return;
    auto *w = new Watch(app);
    app->installEventFilter(w);
    instance() = w;
}

Kind current()
{
    const QPointer<Watch> &w = instance();
    return w ? w->kind : Kind::none;
}

} // namespace ostrel::InputEvents
