/*
 * Supplies task pages with shared wiring: links from the detail to the window, a hidden retry row,
 * task creation at a calendar time and the order of tag names. It keeps no state of its own.
 * Callbacks that may outlive the call hold the page and board through QPointers and test what they
 * find before using it.
 */
#include "Ostrel/CalendarBoard/Tasks/TaskPageParts.h"

#include "Ostrel/Window/WindowState.h"
#include "Ostrel/CalendarBoard/Board/TasksCalendarModel.h"
#include "Ostrel/CalendarBoard/Tasks/TaskCalendarCreate.h"
#include "Ostrel/CalendarBoard/Tasks/TaskDetailPane.h"
#include "Ostrel/CalendarBoard/Tasks/TaskPanelModel.h"
#include "Ostrel/Design/AppearanceTextColor.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/ContrastForeground.h"
#include "Ostrel/Design/Typography.h"
#include "OstrelKit/Strings/Strings.h"

#include <QtCore/QPointer>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QWidget>

#include <algorithm>

namespace ostrel::TaskPageParts {

namespace {

WindowState *windowStateOf(const QWidget *page)
{
    return WindowState::of(page);
}

} // namespace

void connectOriginLinks(QWidget *page, TaskDetailPane *detail)
{
    // The window state is looked up at each signal, not once when connecting, so the link acts on
    // whatever state the page has then, and does nothing if there is none.
    const auto window = [page = QPointer<QWidget>(page)] { return windowStateOf(page); };
    QObject::connect(detail, &TaskDetailPane::openMeetingRequested, page, [window](const QString &id) {
        if (WindowState *state = window())
            state->openMeetingFromTasks(id);
    });
    QObject::connect(detail, &TaskDetailPane::openNoteRequested, page, [window](const QString &id) {
        if (WindowState *state = window())
            state->openNoteFromTasks(id);
    });
}

// Returns the row hidden and hands its button back through `retry`. The click is left unconnected
// here, so the caller has to connect it and show the row. The row owns the label and button.
QWidget *makeRetryBanner(QWidget *parent, const QString &name, const QString &text, QPushButton *&retry)
{
    auto *row = new QWidget(parent);
    row->setObjectName(name);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(12, 12, 12, 12);
    h->setSpacing(8);
    auto *label = new QLabel(text, row);
    label->setObjectName(name + QStringLiteral(".text"));
    // The caption at medium weight in the contrast-aware foreground, in whatever appearance is in force.
    label->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Medium)));
    followContrastForeground(label);
    label->setWordWrap(true);
    retry = new QPushButton(Strings::Common::tryAgain(), row);
    retry->setObjectName(name + QStringLiteral(".retry"));
    h->addWidget(label, 1);
    h->addWidget(retry);
    row->hide();
    return row;
}

void createAtCalendarTime(QWidget *page, TaskCalendarCreate &create, calendar::TasksCalendarModel &board, const QString &title,
                          Date due, std::function<void()> changed)
{
    // A call made while a creation is running is dropped, and `changed` is not called for it.
    if (board.creatingTask())
        return;
    QPointer<QWidget> self(page);
    QPointer<calendar::TasksCalendarModel> model(&board);
    // If the page or the board is gone when this runs, `changed` is skipped too, so it may rely on
    // both. The flag is set first so that `changed` sees the new value.
    create.create(title, due, [self, model, changed = std::move(changed)](bool running) {
        if (!self || !model)
            return;
        model->setCreatingTask(running);
        changed();
    });
}

std::vector<OrganizerItem> tagOrganizerItems(const TaskPanelModel &model, const std::vector<OrganizerItem> &dated)
{
    std::vector<OrganizerItem> items;
    for (const auto &[tag, count] : model.tagCounts()) {
        // The search needs `dated` sorted by ascending id. It finds the first id not less than the
        // tag: with "a" and "c" dated, "b" lands on "c", fails the equality test and gets
        // distantPast for both dates.
        const auto it = std::lower_bound(dated.begin(), dated.end(), tag, [](const OrganizerItem &item, const QString &id) { return item.id < id; });
        items.push_back(it != dated.end() && it->id == tag ? *it : OrganizerItem{tag, tag, Date::distantPast(), Date::distantPast()});
    }
    return items;
}

QStringList orderedTagNames(const TaskPanelModel &model, const std::vector<OrganizerItem> &dated, OrganizerPreferences *organizer)
{
    QStringList names;
    // Without an organizer the names keep the order of tagCounts() and `dated` is not used.
    if (organizer) {
        for (const OrganizerItem &item : organizer->orderedItems(tagOrganizerItems(model, dated), QString::fromLatin1(kTagsOrganizer)))
            names << item.id;
        return names;
    }
    for (const auto &[tag, count] : model.tagCounts())
        names << tag;
    return names;
}

} // namespace ostrel::TaskPageParts
