#include "Platform/DesktopCalendar/DesktopCalendarStore.h"

#include "OstrelKit/Support/ProgramModule.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFuture>
#include <QtCore/QPointer>
#include <QtCore/QPromise>

#include <QCoro/QCoroFuture>

namespace ostrel::platform {

QString DesktopCalendarModule::defaultPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/libostrel-desktop-calendar.so");
}

std::unique_ptr<DesktopCalendarBackend> DesktopCalendarModule::create(QString *error)
{
    QString failure;
    const auto entry = reinterpret_cast<Entry>(ProgramModule::entry(kEntry, defaultPath(), true, &failure));
    if (!entry) {
        if (error)
            *error = QStringLiteral("the desktop calendar module ") + failure;
        return nullptr;
    }
    return std::unique_ptr<DesktopCalendarBackend>(entry());
}

DesktopCalendarStore::DesktopCalendarStore(Factory factory, QObject *parent)
    : QObject(parent), m_factory(std::move(factory)), m_backend(std::make_shared<std::unique_ptr<DesktopCalendarBackend>>())
{
    m_burst.setSingleShot(true);
    m_burst.setInterval(150);
    connect(&m_burst, &QTimer::timeout, this, [this] {
        refreshCollections();
        Q_EMIT entriesChanged();
    });
}

DesktopCalendarStore::~DesktopCalendarStore()
{
    if (!m_context)
        return;
    // The backend goes on its own thread, where its GLib objects live, after any read queued there;
    // then that thread ends.
    QMetaObject::invokeMethod(m_context, [backend = m_backend, context = m_context] {
        backend->reset();
        context->deleteLater();
        QThread::currentThread()->quit();
    });
    // A store that does not answer holds a read for up to D-Bus's timeout: the program does not
    // wait for it to quit, and leaves the thread to end with the process.
    if (m_thread->wait(3000))
        delete m_thread;
    else
        qWarning("The desktop calendar store did not answer in time; leaving its reader behind");
}

void DesktopCalendarStore::start()
{
    if (m_state != State::idle)
        return;
    m_state = State::opening;
    Q_EMIT stateChanged();
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("ostrel.desktop-calendar"));
    m_thread->start();
    m_context = new QObject;
    m_context->moveToThread(m_thread);
    open();
}

void DesktopCalendarStore::reopen()
{
    if (m_state != State::unavailable)
        return;
    m_state = State::opening;
    Q_EMIT stateChanged();
    open();
}

void DesktopCalendarStore::open()
{
    QPointer<DesktopCalendarStore> self(this);
    QMetaObject::invokeMethod(m_context, [self, context = m_context, factory = m_factory, backend = m_backend] {
        QString error;
        *backend = factory ? factory() : DesktopCalendarModule::create(&error);
        bool opened = *backend && (*backend)->open(&error);
        std::vector<DesktopCalendar> calendars, lists;
        if (opened) {
            calendars = (*backend)->collections(DesktopCollectionKind::events);
            lists = (*backend)->collections(DesktopCollectionKind::tasks);
            (*backend)->watch([self] {
                QMetaObject::invokeMethod(QCoreApplication::instance(), [self] {
                    if (self)
                        self->m_burst.start();
                });
            });
            // This thread's GLib loop runs the store's callbacks as they come; only an event loop
            // that is not GLib's leaves them to be fetched.
            if ((*backend)->needsDispatch()) {
                auto *pump = new QTimer(context);
                pump->setInterval(100);
                QObject::connect(pump, &QTimer::timeout, pump, [backend] {
                    if (*backend)
                        (*backend)->dispatch();
                });
                pump->start();
            }
        } else {
            backend->reset();
        }
        QMetaObject::invokeMethod(QCoreApplication::instance(), [self, opened, error, calendars = std::move(calendars), lists = std::move(lists)]() mutable {
            if (!self)
                return;
            self->m_state = opened ? State::open : State::unavailable;
            self->m_failure = error;
            self->m_calendars = std::move(calendars);
            self->m_taskLists = std::move(lists);
            Q_EMIT self->stateChanged();
            Q_EMIT self->calendarsChanged();
        });
    });
}

void DesktopCalendarStore::refreshCollections()
{
    if (m_state != State::open)
        return;
    QPointer<DesktopCalendarStore> self(this);
    QMetaObject::invokeMethod(m_context, [self, backend = m_backend] {
        if (!*backend)
            return;
        auto calendars = (*backend)->collections(DesktopCollectionKind::events);
        auto lists = (*backend)->collections(DesktopCollectionKind::tasks);
        QMetaObject::invokeMethod(QCoreApplication::instance(), [self, calendars = std::move(calendars), lists = std::move(lists)]() mutable {
            if (!self || (self->m_calendars == calendars && self->m_taskLists == lists))
                return;
            self->m_calendars = std::move(calendars);
            self->m_taskLists = std::move(lists);
            Q_EMIT self->calendarsChanged();
        });
    });
}

QCoro::Task<std::vector<DesktopCalendarEvent>> DesktopCalendarStore::events(QStringList calendarIDs, Date start, Date end)
{
    if (m_state != State::open || calendarIDs.isEmpty())
        co_return {};
    auto promise = std::make_shared<QPromise<std::vector<DesktopCalendarEvent>>>();
    QFuture<std::vector<DesktopCalendarEvent>> future = promise->future();
    promise->start();
    QMetaObject::invokeMethod(m_context, [promise, backend = m_backend, calendarIDs, start, end] {
        promise->addResult(*backend ? (*backend)->events(calendarIDs, start, end) : std::vector<DesktopCalendarEvent>());
        promise->finish();
    });
    std::vector<DesktopCalendarEvent> events = co_await future;
    co_return events;
}

} // namespace ostrel::platform

#include "moc_DesktopCalendarStore.cpp"
