// The quick-capture panel (a task line with every chip, note mode with long text), the due
// picker with every section and its warning, and the event panel (bare, 40 guests with a long
// description, a failed reply), in every appearance.

#include "Ostrel/CalendarBoard/Events/TaskCalendarEventDetails.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/DesignSystem.h"
#include "Ostrel/Design/PopupWindow.h"
#include "Ostrel/Tasks/CaptureView.h"
#include "Platform/Compositor/DesktopCompositor.h"
#include "Ostrel/Design/DuePickerPopover.h"

#include <QtCore/QDir>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QVBoxLayout>
#include <gtest/gtest.h>

#include <stdexcept>

namespace ostrel::test {

namespace {

// The OSTREL_GALLERY_DIR environment variable wins over the macro of the same name fixed at build
// time. An unset and an empty variable both read as an empty array, so both fall back to the
// macro.
QString quickCaptureGalleryDir()
{
    const QByteArray overridden = qgetenv("OSTREL_GALLERY_DIR");
    return overridden.isEmpty() ? QStringLiteral(OSTREL_GALLERY_DIR) : QString::fromUtf8(overridden);
}

// The events, the picker and the clock of the capture models take their dates from one calendar
// with a fixed zone and locale, so the dates don't shift with the machine's settings.
const GregorianCalendar quickCaptureCalendar(QStringLiteral("UTC"), 2, QStringLiteral("en_US"));

TaskListOut galleryList(std::int64_t id, const QString &name, std::optional<QString> key = std::nullopt)
{
    TaskListOut list;
    list.id = id;
    list.name = name;
    list.systemKey = std::move(key);
    return list;
}

// A sample event of 90 minutes: it starts on 10 June 2026 at 14:00 UTC and 5400 seconds bring the
// end to 15:30. The date lookup is dereferenced unchecked, so its arguments must name a real date.
calendar::TaskCalendarEvent galleryEvent(int guests, bool description)
{
    calendar::TaskCalendarEvent e;
    // The guest count goes into the id, which keeps the two events on the page apart: server:1:0
    // and server:1:40.
    e.id = QStringLiteral("server:1:%1").arg(guests);
    e.title = QStringLiteral("Quarterly planning with the whole product group and partners");
    e.startDate = *quickCaptureCalendar.date(2026, 6, 10, 14);
    e.endDate = e.startDate.addingSeconds(5400);
    e.organizer = QStringLiteral("Ann Lee");
    e.organizerEmail = QStringLiteral("ann@example.com");
    e.location = QStringLiteral("Room 4\nhttps://zoom.us/j/123456789");
    const CalendarEventAttendee::Response replies[] = {CalendarEventAttendee::Response::accepted, CalendarEventAttendee::Response::declined,
                                                       CalendarEventAttendee::Response::tentative, CalendarEventAttendee::Response::pending,
                                                       CalendarEventAttendee::Response::unknown};
    // The replies are dealt out in turn, so guest 7 takes index 2, tentative, and 40 guests give
    // eight of each reply.
    for (int i = 0; i < guests; ++i)
        e.attendeeDetails.emplace_back(QStringLiteral("Guest %1").arg(i), QStringLiteral("guest%1@example.com").arg(i), replies[i % 5]);
    // The repeat binds to the second literal alone: one agenda is followed by the notes paragraph
    // three times.
    if (description)
        e.eventDescription = QStringLiteral("<p>Agenda:</p><ul><li>Review the roadmap</li><li>Budget for the second half</li></ul>")
            + QStringLiteral("<p>Notes from last time are <a href=\"https://docs.example.com/q2\">here</a>.</p>").repeated(3);
    return e;
}

// Lays the panels side by side in one row. The widgets are children of the page and go with the
// returned pointer. The caller declares both models before the page, so they outlive the views
// built on them.
std::unique_ptr<QWidget> galleryPage(CaptureModel &task, CaptureModel &note)
{
    auto page = std::make_unique<QWidget>();
    auto *row = new QHBoxLayout(page.get());
    row->setSpacing(16);
    row->addWidget(new CaptureView(task, page.get()), 0, Qt::AlignTop);
    row->addWidget(new CaptureView(note, page.get()), 0, Qt::AlignTop);

    // The same instant as the capture models' clock. Both dates handed to the picker lie before
    // it: 10 and 12 May against 14 May at 10:00.
    const Date now = *quickCaptureCalendar.date(2026, 5, 14, 10);
    DuePickerPopover::Callbacks schedule;
    schedule.onApplySchedule = [](Date, std::optional<Date>, TaskReminder) {};
    schedule.onClear = [] {};
    schedule.removeLabel = QStringLiteral("Remove due date");
    auto *picker = new DuePickerPopover(*quickCaptureCalendar.date(2026, 5, 10, 9), *quickCaptureCalendar.date(2026, 5, 12), std::nullopt,
                                        schedule, page.get(), now, quickCaptureCalendar);
    // Clears the window type, so the picker is laid out inside the row and lands in the page's
    // grab instead of standing as a window of its own.
    picker->setWindowFlags(Qt::Widget);
    row->addWidget(picker, 0, Qt::AlignTop);

    calendar::TaskCalendarEventDetailsModel::Services failing;
    // The return type is spelled out because a body that just throws would be deduced as void.
    failing.respond = [](const QString &, const CalendarEventEditContext &) -> QString { throw std::runtime_error("signed out"); };
    auto *bare = new calendar::TaskCalendarEventDetails(galleryEvent(0, false), {}, {}, {}, page.get());
    auto *crowded = new calendar::TaskCalendarEventDetails(galleryEvent(40, true), failing, {}, {[] {}, true, {}, {}, {}, false, {}, {}}, page.get());
    // Sent before the page is shown, so the refused reply is already part of the picture.
    crowded->model().respond(QStringLiteral("accepted"), {});
    row->addWidget(bare, 0, Qt::AlignTop);
    row->addWidget(crowded, 0, Qt::AlignTop);
    return page;
}

} // namespace

TEST(Gallery, RendersQuickCaptureTheDuePickerAndTheEventPanelInEveryAppearance)
{
    QDir dir(quickCaptureGalleryDir());
    // Creates the folder itself with any missing parents, and also succeeds when it already
    // exists.
    ASSERT_TRUE(dir.mkpath(QStringLiteral(".")));
    AppearanceMonitor &monitor = AppearanceMonitor::shared();
    CaptureModel::Services services;
    services.timeZone = QStringLiteral("UTC");
    // A clock that stands still on a Thursday, so the word "friday" in the task text is read
    // against the same day on each run.
    services.now = [] { return *quickCaptureCalendar.date(2026, 5, 14, 10); };
    // The task text below names #Home, which this answer contains, and #Garden, which it doesn't.
    services.fetchLists = []() -> QCoro::Task<std::vector<TaskListOut>> {
        co_return std::vector<TaskListOut>{galleryList(1, QStringLiteral("Inbox"), QStringLiteral("inbox")), galleryList(2, QStringLiteral("Home"))};
    };
    QImage previous;
    for (const Appearance &appearance : Appearance::all()) {
        // The override and the palette are set before the models and widgets are built, so these
        // start out in the right appearance.
        monitor.setOverride(appearance);
        qApp->setPalette(DesignSystem::palette(appearance));
        CaptureModel task(services), note(services);
        task.prepareForPresentation();
        task.setText(QStringLiteral("Pay rent friday 9am #Home !high every month @bills @home #Garden"));
        note.prepareForPresentation();
        note.toggleMode();
        note.setText(QStringLiteral("A long note that keeps going across several lines of text so that the field has to wrap it. ").repeated(4));
        std::unique_ptr<QWidget> page = galleryPage(task, note);
        page->setPalette(DesignSystem::palette(appearance));
        page->resize(page->sizeHint());
        page->show();
        QApplication::processEvents();
        // A second round picks up work that the first one queued, such as a new layout.
        QApplication::processEvents();
        const QImage image = page->grab().toImage();
        ASSERT_TRUE(image.save(dir.filePath(QStringLiteral("quick-capture-%1.png").arg(appearance.name()))));
        // The first pass has nothing to compare with. After that each picture is held against the
        // one just before it, not against all earlier ones.
        if (!previous.isNull()) {
            EXPECT_NE(image, previous) << "appearances draw alike";
        }
        previous = image;
        // The panel as a screen without a compositor shows it: square and opaque.
        DesktopCompositor::overrideForTesting(false);
        // This second view shares the task model with the one on the page, which is still alive.
        // The popup is built after the compositor override is set, and the override is lifted once
        // the image is saved, ahead of the next appearance.
        PopupWindow opaque(Qt::Tool | Qt::FramelessWindowHint);
        opaque.prepareForm();
        auto *opaqueLayout = new QVBoxLayout(&opaque);
        opaqueLayout->setContentsMargins(0, 0, 0, 0);
        opaqueLayout->addWidget(new CaptureView(task, &opaque));
        opaque.adjustSize();
        opaque.show();
        QApplication::processEvents();
        ASSERT_TRUE(opaque.grab().toImage().save(dir.filePath(QStringLiteral("quick-capture-opaque-%1.png").arg(appearance.name()))));
        DesktopCompositor::overrideForTesting(std::nullopt);
    }
    // The monitor is shared by the whole process, so an override left in place would carry over
    // into later tests.
    monitor.setOverride(std::nullopt);
}

} // namespace ostrel::test
