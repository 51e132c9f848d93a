// Event editing in every appearance: the new-event form with its details open, an existing
// series, the guest review, the unavailable notice, the queued write's status, the cancellation
// and the pending calendar changes.

#include "Ostrel/CalendarBoard/Events/CalendarEventCancellation.h"
#include "Ostrel/CalendarBoard/Events/CalendarEventChanges.h"
#include "Ostrel/CalendarBoard/Events/CalendarEventEditor.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/DesignSystem.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>

#include <QCoro/QCoroTimer>
#include <QtWidgets/QApplication>
#include <gtest/gtest.h>

// The inputs are named where they are set; the rest keep their defaults.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace ostrel::test {

namespace editing_gallery {

using namespace ostrel::calendar;

// An unset variable and one set to nothing both come back as an empty byte array, so either falls
// back to the folder compiled in through the macro of the same name.
QString editingGalleryDir()
{
    const QByteArray overridden = qgetenv("OSTREL_GALLERY_DIR");
    return overridden.isEmpty() ? QStringLiteral(OSTREL_GALLERY_DIR) : QString::fromUtf8(overridden);
}

// Runs the event loop until the condition holds or a second has passed. The condition is tested
// first, so one that already holds costs no event pass. A timeout is not reported: the caller goes
// on and the shot shows whatever state was reached.
void settle(const std::function<bool()> &done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 1000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// An enabled calendar that may create events, with a connected account. The id is what a context's
// sourceID refers to, so 3 must stay "Work" for context() to match services().
CalendarSourceOut source(std::int64_t id, const char *name)
{
    CalendarSourceOut s;
    s.id = id;
    s.name = QString::fromUtf8(name);
    s.kind = CalendarKind::google;
    s.enabled = true;
    CalendarEventAccessOut access;
    access.canCreate = true;
    access.conferenceTypes = {QStringLiteral("hangoutsMeet")};
    s.eventAccess = access;
    CalendarConnectionRef connection;
    connection.email = QStringLiteral("ann@example.com");
    s.connection = connection;
    return s;
}

// The times are UTC while the zone is New York, four hours behind in June, so 14:00 to 15:30 is
// 10:00 to 11:30 there. The title is long on purpose, to show how the form copes with it.
CalendarEventDraft draft()
{
    CalendarEventDraft d;
    d.title = QStringLiteral("Quarterly planning with the whole product group and partners");
    d.startsAt = QStringLiteral("2026-06-10T14:00:00Z");
    d.endsAt = QStringLiteral("2026-06-10T15:30:00Z");
    d.timeZone = QStringLiteral("America/New_York");
    d.location = QStringLiteral("Room 4");
    d.description = QStringLiteral("Agenda: roadmap, budget, hiring.");
    return d;
}

// With series true the scope is "series" and the time is locked; with false there is no scope and
// the time can be edited. The draft is the shared one plus two guests.
CalendarEventEditContext context(bool series)
{
    CalendarEventEditContext c;
    c.id = 42;
    c.sourceID = 3;
    c.sourceName = QStringLiteral("Work");
    c.editingEnabled = true;
    c.scopesEnabled = true;
    c.access.canEdit = true;
    c.access.canCancel = true;
    c.draft = draft();
    c.draft.guests = {QStringLiteral("bo@example.com"), QStringLiteral("cy@example.com")};
    c.scope = series ? std::optional<QString>(QStringLiteral("series")) : std::nullopt;
    c.timeEditable = !series;
    c.providerURL = QUrl(QStringLiteral("https://calendar.google.com/calendar/event?eid=1"));
    return c;
}

// Answers the editor from memory. With no writeState the list of writes is empty; with one, it
// holds a single write in that state. Passing editing as false is what yields the unavailable
// notice.
CalendarEventEditorModel::Services services(std::optional<QString> writeState, bool editing = true)
{
    CalendarEventEditorModel::Services s;
    s.accountScope = [] { return std::optional<QString>(QStringLiteral("acct")); };
    s.editingEnabled = [editing] { return editing; };
    s.calendarSources = []() -> QCoro::Task<std::vector<CalendarSourceOut>> { co_return std::vector<CalendarSourceOut>{source(3, "Work"), source(4, "Home")}; };
    s.queueWrite = [](const CalendarEventDraft &, std::int64_t, const std::optional<CalendarEventEditContext> &, bool) { return QStringLiteral("op-1"); };
    s.pendingMutations = [] { return std::vector<SyncOp::EventMutation>{}; };
    s.failureOf = [](const SyncOp::EventMutation &) { return std::optional<QString>(); };
    s.storedWrite = [](const QString &) { return std::optional<CalendarEventWrite>(); };
    // The write carries "op-1", the ID queueWrite returns above, so a submitted event and its
    // stored status refer to the same operation. The captured state lives in the closure, not in
    // the coroutine's frame: a co_await placed before it is read would need the closure to outlive
    // the wait.
    s.eventWrites = [writeState]() -> QCoro::Task<std::vector<CalendarEventWrite>> {
        std::vector<CalendarEventWrite> writes;
        if (writeState) {
            CalendarEventWrite w;
            w.operationID = QStringLiteral("op-1");
            w.state = *writeState;
            w.request = QByteArray(R"({"action":"create"})");
            writes.push_back(w);
        }
        co_return writes;
    };
    // Ignores the length asked for and waits 20 ms, so that repeated reads fit well inside the one
    // second settle() allows.
    s.sleep = [](double) -> QCoro::Task<> { co_await QCoro::sleepFor(std::chrono::milliseconds(20)); };
    s.postEventsChanged = [] {};
    return s;
}

// Events run once before adjustSize(), so the size hint reflects a widget that has been shown, and
// once after it, so the new size is laid out before the grab.
QImage shoot(QWidget &widget)
{
    widget.show();
    QCoreApplication::processEvents();
    widget.adjustSize();
    QCoreApplication::processEvents();
    return widget.grab().toImage();
}

} // namespace editing_gallery

TEST(Gallery, RendersEventEditingInEveryAppearance)
{
    using namespace editing_gallery;
    QDir dir(editingGalleryDir());
    // Creates the folder itself with any missing parents, and also succeeds when it is already
    // there.
    ASSERT_TRUE(dir.mkpath(QStringLiteral(".")));
    AppearanceMonitor &monitor = AppearanceMonitor::shared();
    for (const Appearance &appearance : Appearance::all()) {
        // Set before any widget of this round is built, so each one is constructed and drawn under
        // the same appearance.
        monitor.setOverride(appearance);
        qApp->setPalette(DesignSystem::palette(appearance));
        // An ASSERT in a lambda returns from the lambda alone. A failed shot therefore marks the
        // test as failed, but the remaining shots are still taken.
        auto save = [&](const char *name, QWidget &widget) {
            const QImage image = shoot(widget);
            ASSERT_FALSE(image.isNull()) << name;
            ASSERT_TRUE(image.save(dir.filePath(QStringLiteral("%1-%2.png").arg(QLatin1String(name), appearance.name()))));
        };
        {
            CalendarEventEditor editor({.initialDraft = draft(), .onClose = [] {}}, services(std::nullopt));
            editor.show();
            // Wait for the calendars to be read, or the form would be caught while loading.
            settle([&] { return !editor.model().loading(); });
            editor.model().setMore(true);
            editor.model().setGuestText(QStringLiteral("bo@example.com, cy@example.com"));
            save("event-editor-new", editor);
            // The same editor goes on to the review, so this shot depends on the guests typed in
            // above.
            editor.model().primaryAction();
            save("event-editor-review", editor);
        }
        {
            CalendarEventEditor editor({.context = context(true), .initialDraft = context(true).draft, .onClose = [] {}},
                                       services(std::nullopt));
            save("event-editor-series", editor);
        }
        {
            CalendarEventEditor editor({.initialDraft = draft(), .onClose = [] {}}, services(std::nullopt, false));
            save("event-editor-unavailable", editor);
        }
        // Each state gets its own editor and services. The form has to finish loading before
        // submit(), and the shot waits until the model holds a write to report on.
        for (const char *state : {"pending", "conflict", "synced"}) {
            CalendarEventEditor editor({.initialDraft = draft(), .onClose = [] {}}, services(QString::fromLatin1(state)));
            editor.show();
            settle([&] { return !editor.model().loading(); });
            editor.model().submit();
            settle([&] { return editor.model().write().has_value(); });
            // The temporary string behind qPrintable lives until the end of this statement, which
            // covers the whole call to save.
            save(qPrintable(QStringLiteral("event-editor-status-%1").arg(QLatin1String(state))), editor);
        }
        {
            CalendarEventCancellationModel::Services s;
            s.accountScope = [] { return std::optional<QString>(QStringLiteral("acct")); };
            CalendarEventCancellation cancellation({context(true), {}, [] {}}, s);
            save("event-cancellation-series", cancellation);
        }
        {
            // Two changes from two places: a failed update read as a stored write, and a create
            // still held locally. Their operation IDs differ, "op-9" and "op-1", so they stand for
            // separate changes.
            CalendarEventChangesModel::Inputs inputs;
            inputs.read = []() -> QCoro::Task<std::vector<CalendarEventWrite>> {
                CalendarEventWrite w;
                w.id = 1;
                w.operationID = QStringLiteral("op-9");
                w.state = QStringLiteral("failed");
                w.request = QByteArray(R"({"action":"update","fields":{"title":"Budget review"}})");
                co_return std::vector<CalendarEventWrite>{w};
            };
            inputs.canRetry = true;
            SyncOp::EventMutation m;
            m.operationID = QStringLiteral("op-1");
            m.fields = QByteArray(R"({"action":"create","fields":{"title":"Offsite lunch"}})");
            inputs.localMutationsOverride = std::vector<SyncOp::EventMutation>{m};
            CalendarEventChangesModel::Services s;
            s.accountScope = [] { return std::optional<QString>(QStringLiteral("acct")); };
            s.failureOf = [](const SyncOp::EventMutation &) { return std::optional<QString>(); };
            CalendarEventChanges changes(std::move(inputs), s);
            changes.show();
            settle([&] { return !changes.model().writes().empty(); });
            save("event-changes", changes);
        }
    }
    // The monitor is shared by the whole process, so the override is cleared for the tests that
    // run after this one.
    monitor.setOverride(std::nullopt);
}

} // namespace ostrel::test

#pragma GCC diagnostic pop
