/*
 * Shows the occurrences of a recurring meeting as three stacked sections, upcoming, in progress
 * and past, all built from one Input value. A new input, a fold or a page ends in rebuild(), which
 * replaces the row widgets and then re-arms the scroll boundaries. Those boundaries call the
 * loadMore methods, which mark the context as loading until pageDone() clears it. Window sizes,
 * folds, scroll anchors and loading marks are kept per context ID, so one series does not disturb
 * another. Selection belongs to the host: clicks and keys are reported through the input's
 * callbacks, and the result is seen here once setInput() brings it back.
 */
#include "Ostrel/Meetings/MeetingRecurringTimelineList.h"
#include "Ostrel/Design/DesignAccessibility.h"
#include "Ostrel/Design/Spacing.h"

#include "Ostrel/Design/AppDisclosureGroup.h"
#include "Ostrel/Design/AppPrimaryColor.h"
#include "Ostrel/Design/DelayedProgressView.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/ListNavigation.h"
#include "Ostrel/Design/ListSelection.h"
#include "Ostrel/Design/QuietControls.h"
#include "Ostrel/Design/RowChrome.h"
#include "Ostrel/Design/SessionScroll.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/Typography.h"
#include "Ostrel/Meetings/MeetingOccurrenceScrollBoundary.h"
#include "Ostrel/Meetings/MeetingDayHeader.h"
#include "Ostrel/Meetings/MeetingListText.h"
#include "Ostrel/Meetings/UpcomingMeetingRows.h"
#include "OstrelKit/Strings/TextLookup.h"

#include <QtCore/QEvent>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QVBoxLayout>

#include <utility>

namespace ostrel {

namespace recurringlist {

// The upcoming section starts with 5 rows and grows by 15 at a time: 5, 20, 35.
constexpr int kFirstWindow = 5;
constexpr int kWindowStep = 15;
// Stands in for a row's height until its first resize has been recorded.
constexpr double kUnmeasuredRow = 76;
constexpr double kDayHeader = 32;
constexpr int kEmptyNoticeHeight = 152;
// Dynamic property that carries a row's id on its widgets; the event filter and the keyboard
// scrolling find rows by it.
const char *const kRowIDProperty = "ostrelRowID";

QString listText(const char *key)
{
    return Strings::TextLookup::localizedText(key);
}

// The shared row text: a title of up to three lines beside its time, over the duration.
QWidget *rowText(const QString &title, Date start, bool allDay, std::optional<double> duration, const GregorianCalendar &calendar,
                 QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *v = new QVBoxLayout(box);
    v->setContentsMargins(Spacing::small, Spacing::none, Spacing::small, Spacing::none);
    v->addWidget(new MeetingListText(title, UpcomingMeetingRows::listTime(start, allDay, calendar), UpcomingMeetingRows::listDuration(duration),
                                     3, box));
    // Mouse events pass through the text to the pill beneath, which owns the hover and the click.
    box->setAttribute(Qt::WA_TransparentForMouseEvents);
    return box;
}

// A status text in its style's regular weight and the contrast foreground.
void contrastText(QLabel *label, ContrastTextStyle style)
{
    label->setFont(Typography::font(Typography::contrastFont(style, QFont::Normal)));
    QPalette palette = label->palette();
    // The colour is picked once, from the parent's appearance at this moment, and stored in the
    // label's palette.
    const Appearance a = Environment::appearance(label->parentWidget());
    palette.setColor(QPalette::WindowText, style == ContrastTextStyle::body ? SystemColors::color(SystemColor::label, a)
                                                                             : SystemAppearance::metadataLabel(a));
    label->setPalette(palette);
}

// The section headers' wash: the person's accent, faint.
DynamicColor headerBackground()
{
    // The accent is read when the colour is resolved, not when it is created, so the same object
    // yields the new tint after the accent changes.
    return DynamicColor([](const Appearance &a) {
        QColor c = AppPrimaryColor::shared().pairColor().resolve(a);
        c.setAlphaF(0.055f);
        return c;
    });
}

void styleSectionHeader(AppDisclosureGroup *group, const QString &icon)
{
    group->header()->setLabelIcon(icon, true);
    group->header()->setBackground(headerBackground());
    // The background follows the accent by itself once resolved again, so a plain repaint is all a
    // change needs.
    QObject::connect(&AppPrimaryColor::shared(), &AppPrimaryColor::selectionChanged, group->header(),
                     qOverload<>(&QWidget::update));
}

// The 1-point line over a section's top edge; it takes no clicks.
class TopSeparator : public QWidget {
public:
    explicit TopSeparator(QWidget *section) : QWidget(section)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // The line is not in the section's layout, so it watches the section's resizes to keep its
        // width in step.
        section->installEventFilter(this);
        place();
        raise();
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Resize)
            place();
        // The resize is observed, not consumed: the section still has to handle it.
        return false;
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), SystemColors::color(SystemColor::separator, Environment::appearance(this)));
    }

private:
    void place() { setGeometry(0, 0, parentWidget()->width(), 1); }
};

// A header without disclosure ("In progress"): the icon and a semibold title, at least 28 high,
// one element for assistive technology.
QWidget *sectionHeaderLabel(const QString &title, const QString &icon, bool prominent, QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setMinimumHeight(28);
    row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    row->setAccessibleName(title);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(Spacing::medium, Spacing::none, Spacing::medium, Spacing::none);
    h->setSpacing(Spacing::xSmall);
    const Appearance a = Environment::appearance(parent);
    QColor ink = SystemColors::color(SystemColor::label, a);
    // A header that is not prominent fades its ink to 65 percent, or to 85 percent under increased
    // contrast; the icon and the title share that ink.
    if (!prominent)
        ink.setAlphaF(a.increasedContrast ? 0.85f : 0.65f);
    auto *glyph = new QLabel(row);
    glyph->setObjectName(QStringLiteral("row.icon"));
    glyph->setPixmap(Icons::pixmap(icon, 12, ink, false, row->devicePixelRatioF()));
    glyph->setFixedSize(12, 12);
    auto *text = new QLabel(title, row);
    text->setObjectName(QStringLiteral("row.title"));
    text->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::body, QFont::DemiBold)));
    QPalette palette = text->palette();
    palette.setColor(QPalette::WindowText, ink);
    text->setPalette(palette);
    h->addWidget(glyph, 0, Qt::AlignVCenter);
    h->addWidget(text, 1, Qt::AlignVCenter);
    return row;
}

// Empties a layout and lets its widgets go. Taking an item hands it to the caller, so the item is
// deleted here, while its widget waits for the event loop because it may still be in the middle of
// handling an event. Hiding it first keeps the old rows from showing beside the new ones until
// then.
void clearLayout(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
}

} // namespace recurringlist

// --- small pieces ------------------------------------------------------------------------------

MeetingOccurrenceButton::MeetingOccurrenceButton(const UpcomingEvent &event, const GregorianCalendar &calendar, QWidget *parent)
    : QWidget(parent), m_pill(new RowPillWidget(RowPillWidget::Kind::pill, this))
{
    // The pill spans the whole row, so all of it takes the click and the hover; the divider keeps
    // its 18 points plus the row's 8 from either edge.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(Spacing::flush);
    outer->addWidget(m_pill);
    m_pill->setDividerInsets(18 + Spacing::small, 18 + Spacing::small, 1);
    auto *inner = new QVBoxLayout(m_pill);
    inner->setContentsMargins(Spacing::flush);
    inner->addWidget(recurringlist::rowText(titleText(event), event.startsAt, event.isAllDay, durationSeconds(event), calendar, m_pill));
    // Rows never take the focus; the list holds it and moves the selection with the keys.
    m_pill->setFocusPolicy(Qt::NoFocus);
}

QString MeetingOccurrenceButton::titleText(const UpcomingEvent &event)
{
    // Only an empty title is untitled: spaces are what the calendar holds.
    return event.title.isEmpty() ? recurringlist::listText("Untitled meeting") : event.title;
}

// All-day events have no duration to show. Others give end minus start in seconds, so 10:00 to
// 10:45 is 2700.
std::optional<double> MeetingOccurrenceButton::durationSeconds(const UpcomingEvent &event)
{
    if (event.isAllDay)
        return std::nullopt;
    return event.endsAt.secondsSince(event.startsAt);
}

void MeetingOccurrenceButton::setSelected(bool selected)
{
    m_pill->setSelected(selected);
}

bool MeetingOccurrenceButton::selected() const
{
    return m_pill->selected();
}

void MeetingOccurrenceButton::setDivider(bool divider)
{
    m_pill->setDivider(divider);
}

void MeetingOccurrenceButton::setAction(std::function<void()> action)
{
    m_pill->setOnTap(std::move(action));
    // Stated again after the tap is installed, so the row stays out of the Tab order whatever
    // setOnTap does to the policy.
    m_pill->setFocusPolicy(Qt::NoFocus);
}

MeetingTimelineLoadingRow::MeetingTimelineLoadingRow(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("meetings.recurring.loading"));
    auto *h = new QHBoxLayout(this);
    h->setContentsMargins(Spacing::none, Spacing::small, Spacing::none, Spacing::small);
    h->setSpacing(Spacing::small);
    // This stretch and the one after the text keep the spinner and its text centred together.
    h->addStretch(1);
    auto *busy = new DelayedProgressView(std::chrono::milliseconds(0), true, this);
    busy->setFixedSize(16, 16);
    auto *text = new QLabel(recurringlist::listText("Loading more meetings…"), this);
    recurringlist::contrastText(text, ContrastTextStyle::caption);
    h->addWidget(busy, 0, Qt::AlignVCenter);
    h->addWidget(text, 0, Qt::AlignVCenter);
    h->addStretch(1);
    // One element that reads as its text.
    setAccessibleName(text->text());
}

namespace MeetingTimelineRows {

// Picks the rows that draw a line beneath them: neither the row nor the one after it may be
// selected, and the last row never has one. With rows A, B, C, D and C selected, only A keeps its
// line: B touches C, C is selected and D is last.
QSet<QString> dividerRowIDs(const std::vector<MeetingRecurringTimeline::Row> &rows,
                            const std::function<bool(const MeetingRecurringTimeline::Row &)> &selected)
{
    QSet<QString> chosen;
    for (const auto &row : rows)
        if (selected(row))
            chosen.insert(row.id());
    QSet<QString> out;
    // Written as i + 1 < size because size - 1 would wrap around for an empty list.
    for (std::size_t i = 0; i + 1 < rows.size(); ++i) {
        const QString id = rows[i].id();
        if (!chosen.contains(id) && !chosen.contains(rows[i + 1].id()))
            out.insert(id);
    }
    return out;
}

// The id the host's selection uses: an event goes by its row id, a saved meeting by its session
// id. It can differ from row.id(), so the two must not be mixed when comparing with the selection.
QString selectionID(const MeetingRecurringTimeline::Row &row)
{
    return row.isEvent() ? row.id() : row.session().id;
}

// Adds up the last two rows, which are the soonest, so the section stays about two rows tall and
// the others are reached by scrolling. If the last two measure 60 and nothing yet, and the second
// starts a day, the result is 60 + 76 + 32 = 168. No rows give 0.
double upcomingViewportHeight(const std::vector<MeetingRecurringTimeline::Row> &rows, const QHash<QString, double> &heights,
                              const GregorianCalendar &calendar)
{
    const QSet<QString> dayStarts = MeetingRecurringTimeline::dayStartRowIDs(rows, calendar);
    double height = 0;
    // The test for more than two rows keeps the unsigned subtraction from wrapping.
    for (std::size_t i = rows.size() > 2 ? rows.size() - 2 : 0; i < rows.size(); ++i) {
        const QString id = rows[i].id();
        height += heights.value(id, recurringlist::kUnmeasuredRow);
        if (dayStarts.contains(id))
            height += recurringlist::kDayHeader;
    }
    return height;
}

// Stores a measured height and tells whether it really changed. Differences up to half a point are
// ignored, so 76 to 76.4 returns false and 76 to 77 returns true; without that tolerance rounding
// could cause one refit after another. A row not seen before counts as 0.
bool recordHeight(QHash<QString, double> &heights, const QString &rowID, double height)
{
    if (std::abs(height - heights.value(rowID, 0)) <= 0.5)
        return false;
    heights.insert(rowID, height);
    return true;
}

} // namespace MeetingTimelineRows

// --- the list ----------------------------------------------------------------------------------

MeetingRecurringTimelineList::MeetingRecurringTimelineList(const GregorianCalendar &calendar, QWidget *parent)
    : QWidget(parent), m_calendar(calendar), m_upcomingGate(std::make_shared<MeetingScrollRequestGate>()),
      m_pastGate(std::make_shared<MeetingScrollRequestGate>())
{
    setObjectName(QStringLiteral("ostrel.meetings.recurring.timeline"));
    // The list itself is the focus target, since its own occurrence rows refuse the focus.
    setFocusPolicy(Qt::StrongFocus);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(Spacing::flush);
    m_layout->setSpacing(Spacing::none);

    m_upcomingContent = new QWidget(this);
    auto *uv = new QVBoxLayout(m_upcomingContent);
    uv->setContentsMargins(Spacing::none, Spacing::small, Spacing::none, Spacing::small);
    uv->setSpacing(Spacing::none);
    // Sits above the scroll area because further upcoming rows are added at the top; the past
    // section has its loading row below for the opposite reason.
    m_upcomingLoading = new MeetingTimelineLoadingRow(m_upcomingContent);
    uv->addWidget(m_upcomingLoading);
    m_upcomingScroll = new QScrollArea(m_upcomingContent);
    m_upcomingScroll->setObjectName(QStringLiteral("ostrel.meetings.recurring.upcoming.rows"));
    m_upcomingScroll->setWidgetResizable(true);
    m_upcomingScroll->setFrameShape(QFrame::NoFrame);
    m_upcomingScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    uv->addWidget(m_upcomingScroll);
    m_upcomingGroup = new AppDisclosureGroup(recurringlist::listText("Upcoming"), m_upcomingContent, DisclosureHoverTreatment::fullWidthRow, 12, this);
    m_upcomingGroup->setObjectName(QStringLiteral("ostrel.meetings.recurring.upcoming"));
    recurringlist::styleSectionHeader(m_upcomingGroup, QStringLiteral("calendar"));
    new recurringlist::TopSeparator(m_upcomingGroup);
    m_layout->addWidget(m_upcomingGroup);

    m_inProgress = new QWidget(this);
    m_inProgress->setObjectName(QStringLiteral("ostrel.meetings.recurring.inProgress"));
    auto *iv = new QVBoxLayout(m_inProgress);
    iv->setContentsMargins(Spacing::flush);
    iv->setSpacing(Spacing::none);
    m_layout->addWidget(m_inProgress);

    auto *pastContent = new QWidget(this);
    auto *pv = new QVBoxLayout(pastContent);
    pv->setContentsMargins(Spacing::none, Spacing::small, Spacing::none, Spacing::none);
    pv->setSpacing(Spacing::none);
    m_pastScroll = new QScrollArea(pastContent);
    m_pastScroll->setObjectName(QStringLiteral("ostrel.meetings.recurring.past.rows"));
    m_pastScroll->setWidgetResizable(true);
    m_pastScroll->setFrameShape(QFrame::NoFrame);
    m_pastScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pv->addWidget(m_pastScroll, 1);
    m_pastLoading = new MeetingTimelineLoadingRow(pastContent);
    pv->addWidget(m_pastLoading);
    m_pastGroup = new AppDisclosureGroup(recurringlist::listText("Past meetings"), pastContent, DisclosureHoverTreatment::fullWidthRow, 12, this);
    m_pastGroup->setObjectName(QStringLiteral("ostrel.meetings.recurring.past"));
    recurringlist::styleSectionHeader(m_pastGroup, QStringLiteral("clock"));
    new recurringlist::TopSeparator(m_pastGroup);
    m_layout->addWidget(m_pastGroup, 1);
    // Takes up the free height while the past section is folded, so the headers stay at the top;
    // rebuild() shows and hides it.
    m_spacer = new QWidget(this);
    m_layout->addWidget(m_spacer, 1);

    m_upcomingBoundary = new MeetingOccurrenceScrollBoundary(m_upcomingScroll, MeetingTimelineSection::upcoming, this);
    m_pastBoundary = new MeetingOccurrenceScrollBoundary(m_pastScroll, MeetingTimelineSection::past, this);
    m_pastMemory = new SessionScrollMarker(m_pastScroll, SessionScrollMemory::shared());

    connect(m_upcomingGroup, &AppDisclosureGroup::expandedChanged, this, [this](bool expanded) { setSectionExpanded(true, expanded); });
    connect(m_pastGroup, &AppDisclosureGroup::expandedChanged, this, [this](bool expanded) { setSectionExpanded(false, expanded); });

    QScrollBar *bar = m_upcomingScroll->verticalScrollBar();
    // The range moves when rows are laid out or the viewport is resized, so the position is
    // applied again. Passing false leaves a waiting prepend anchor alone, as no new rows are being
    // reported here.
    connect(bar, &QAbstractSlider::rangeChanged, this, [this] { restoreUpcomingScroll(false); });
    // Only the person's scrolling is remembered, never a move of the range or of the list's own.
    connect(bar, &QAbstractSlider::actionTriggered, this, [this](int action) {
        if (action != QAbstractSlider::SliderNoAction)
            m_upcomingScrolledByPerson = true;
    });
    // Qt emits actionTriggered before the value changes, so the flag set above is read and cleared
    // by the valueChanged that follows it.
    connect(bar, &QAbstractSlider::valueChanged, this, [this] {
        if (std::exchange(m_upcomingScrolledByPerson, false))
            rememberUpcomingTop();
    });

    m_navigation = new ListKeyboardNavigation(
        this,
        [this] {
            // The navigation walks the ids in screen order, and asks for them afresh instead of
            // holding a copy, so folds and new pages are picked up.
            QVariantList items;
            for (const QString &id : keyboardRowIDs())
                items.push_back(id);
            return items;
        },
        [this] { return m_input.selection ? QVariant(*m_input.selection) : QVariant(); },
        [this](const QVariant &id) {
            // An invalid variant stands for no selection and is passed on as an empty optional.
            if (m_input.select)
                m_input.select(id.isValid() ? std::optional<QString>(id.toString()) : std::nullopt);
            // This reads m_input.selection, so it acts on the new row once the host has passed the
            // selection back through setInput().
            afterKeyboardMove();
        },
        this);
    // Qt runs the filter installed last first, so an arrow key is seen here before any filter the
    // navigation has already placed on the list.
    installEventFilter(this);
    // Builds the sections from an empty input. Loads do not start here but with the first
    // setInput().
    rebuild();
}

MeetingRecurringTimelineList::~MeetingRecurringTimelineList()
{
    // Tells the running first loads to stop. Page loads carry no token and instead check a guarded
    // pointer when they finish.
    m_loads.cancel();
}

void MeetingRecurringTimelineList::setFocusRequest(ViewFocusRequest *request)
{
    m_navigation->setFocusRequest(request);
}

// Joins context and section, such as "abc:upcoming", so that folding a section in one series
// leaves the same section open in another.
QString MeetingRecurringTimelineList::sectionKey(bool upcoming) const
{
    return m_input.contextID + (upcoming ? QStringLiteral(":upcoming") : QStringLiteral(":past"));
}

bool MeetingRecurringTimelineList::sectionExpanded(bool upcoming) const
{
    // Just the folded sections are stored, so a series seen for the first time has both open.
    return !m_collapsed.contains(sectionKey(upcoming));
}

void MeetingRecurringTimelineList::setSectionExpanded(bool upcoming, bool expanded)
{
    if (expanded)
        m_collapsed.remove(sectionKey(upcoming));
    else
        m_collapsed.insert(sectionKey(upcoming));
    rebuild();
}

// Takes a new state from the host. A changed context resets what belonged to the old series and
// starts the loads, while an input for the same context merely rebuilds; otherwise the input that
// carries a load's result would start that load again.
void MeetingRecurringTimelineList::setInput(Input input)
{
    // Compared before the move below overwrites the old input.
    const bool contextChanged = input.contextID != m_input.contextID;
    // Needed beside the comparison: a first input with an empty context ID equals the default one
    // and would otherwise never load.
    const bool first = !m_loadedContext;
    m_input = std::move(input);
    if (contextChanged && !first)
        m_upcomingRowHeights.clear();
    // Must come before rebuild(), because rebuildPast() reads the current position and puts it
    // back after swapping the rows.
    if (contextChanged || first)
        m_pastScroll->verticalScrollBar()->setValue(0);
    rebuild();
    if (first || contextChanged) {
        // Recorded before the loads start, so a load that answers at once through setInput() does
        // not find the context unloaded and start over.
        m_loadedContext = m_input.contextID;
        startLoads();
    }
}

// Returns the shown window, taken from the end of the list because the soonest rows stand last.
// With 12 rows delivered and a window of 5, these are rows 8 to 12. A window larger than the list
// gives the whole list.
std::vector<MeetingRecurringTimeline::Row> MeetingRecurringTimelineList::upcomingRows() const
{
    const auto &all = m_input.timeline.upcoming;
    const std::size_t n = std::min<std::size_t>(all.size(), std::size_t(shownUpcomingCount()));
    std::vector<MeetingRecurringTimeline::Row> rows(all.end() - std::ptrdiff_t(n), all.end());
    return MeetingRecurringTimeline::rowsByDay(std::move(rows), false, m_calendar);
}

std::vector<MeetingRecurringTimeline::Row> MeetingRecurringTimelineList::inProgressRows() const
{
    return MeetingRecurringTimeline::rowsByDay(m_input.timeline.inProgress, false, m_calendar);
}

std::vector<MeetingRecurringTimeline::Row> MeetingRecurringTimelineList::pastRows() const
{
    return MeetingRecurringTimeline::rowsByDay(m_input.timeline.past, false, m_calendar);
}

int MeetingRecurringTimelineList::shownUpcomingCount() const
{
    return m_upcomingCounts.value(m_input.contextID, recurringlist::kFirstWindow);
}

// The host's multiple selection decides when it is given, and is asked with the row id. Otherwise
// the single selection is compared with selectionID(), which for a saved meeting is the session
// id.
bool MeetingRecurringTimelineList::isRowSelected(const MeetingRecurringTimeline::Row &row) const
{
    if (m_input.selectionContains)
        return m_input.selectionContains(row.id());
    return m_input.selection && *m_input.selection == MeetingTimelineRows::selectionID(row);
}

// Lists the selectable rows from top to bottom as they appear on screen. Folded sections are left
// out, so the arrows never land on a hidden row; the running section cannot fold and always
// counts.
QStringList MeetingRecurringTimelineList::keyboardRowIDs() const
{
    QStringList out;
    if (sectionExpanded(true))
        for (const auto &row : upcomingRows())
            out.push_back(MeetingTimelineRows::selectionID(row));
    for (const auto &row : inProgressRows())
        out.push_back(MeetingTimelineRows::selectionID(row));
    if (sectionExpanded(false))
        for (const auto &row : pastRows())
            out.push_back(MeetingTimelineRows::selectionID(row));
    return out;
}

double MeetingRecurringTimelineList::upcomingViewportHeight() const
{
    return MeetingTimelineRows::upcomingViewportHeight(upcomingRows(), m_upcomingRowHeights, m_calendar);
}

bool MeetingRecurringTimelineList::pastPageInFlight() const
{
    return m_loadingPastContexts.contains(m_input.contextID);
}

bool MeetingRecurringTimelineList::upcomingPageInFlight() const
{
    return m_loadingUpcomingContexts.contains(m_input.contextID);
}

// --- building ----------------------------------------------------------------------------------

void MeetingRecurringTimelineList::rebuild()
{
    // The folds are applied first, then the rows are replaced, and the boundaries come after both
    // because they depend on the current row counts and loading marks.
    m_upcomingGroup->setExpanded(sectionExpanded(true));
    m_pastGroup->setExpanded(sectionExpanded(false));
    rebuildUpcoming();
    rebuildInProgress();
    rebuildPast();
    const bool pastOpen = sectionExpanded(false);
    // An open past section takes the remaining height; folded, it shrinks to its header and the
    // spacer takes over.
    m_layout->setStretchFactor(m_pastGroup, pastOpen ? 1 : 0);
    m_spacer->setVisible(!pastOpen);
    updateBoundaries();
    const QStringList rows = keyboardRowIDs();
    // The flag lets the first report through even when it is empty, since an empty list would
    // otherwise look unchanged.
    if (!m_keyboardRowsSent || rows != m_shownKeyboardRows) {
        m_keyboardRowsSent = true;
        // Stored before the callback, so a host that answers with setInput() finds the rows
        // already noted and is not called again for the same list.
        m_shownKeyboardRows = rows;
        if (m_input.onSelectionRows)
            m_input.onSelectionRows(rows);
    }
}

QWidget *MeetingRecurringTimelineList::dayHeader(const MeetingRecurringTimeline::Row &row, bool inset, QWidget *parent) const
{
    auto *label = new MeetingDayHeader(row.start(), m_now, m_calendar, parent);
    label->setObjectName(QStringLiteral("day:") + row.id());
    // The upcoming and running sections inset their headers 8 more on each side.
    if (inset) {
        // The inset is added to the header's own margins instead of replacing them.
        const QMargins own = label->contentsMargins();
        label->setContentsMargins(own.left() + Spacing::small, own.top(), own.right() + Spacing::small, own.bottom());
    }
    return label;
}

// Gives a row its context menu, or none when the host supplies no commands.
void MeetingRecurringTimelineList::withMenu(QWidget *row, const UpcomingEvent &event)
{
    if (!m_input.selectionCommands)
        return;
    auto *menu = new ListSelectionContextMenu(row);
    const QPointer<MeetingRecurringTimelineList> self(this);
    // Both callbacks read m_input when they run, so handlers from a later input are used, while
    // the event is the copy taken when the row was built. The guarded pointer covers a list that
    // has gone by then.
    menu->prepare = [self, event] {
        if (self && self->m_input.prepareSelectionContext)
            self->m_input.prepareSelectionContext(event);
    };
    menu->commands = [self, event] {
        return self && self->m_input.selectionCommands ? self->m_input.selectionCommands(event) : std::vector<Command>{};
    };
}

QWidget *MeetingRecurringTimelineList::occurrenceRow(const MeetingRecurringTimeline::Row &row, bool divider, bool past, QWidget *parent)
{
    const UpcomingEvent &event = row.event();
    // The click's handling rebuilds these rows: it runs after the click, not inside it.
    auto tap = [this, event, rowID = row.id()] {
        // Read at the click, since the keys may be up again when the deferred part runs. Other
        // modifiers are masked out and count as a plain click.
        const Qt::KeyboardModifiers modifiers = QGuiApplication::keyboardModifiers() & (Qt::ShiftModifier | Qt::ControlModifier);
        // The event and row id are copied because the row may be gone by then, and naming the list
        // as context drops the call if the list is destroyed first. A modified click without a
        // handler for it falls back to onEvent.
        QTimer::singleShot(0, this, [this, event, rowID, modifiers] {
            if (modifiers && m_input.onModifiedClick)
                m_input.onModifiedClick(rowID, modifiers);
            else if (m_input.onEvent)
                m_input.onEvent(event);
        });
    };
    QWidget *out = nullptr;
    // A past occurrence is a card without a duration; upcoming and running ones share the pill
    // row, which shows it.
    if (past) {
        auto *card = new RowPillWidget(RowPillWidget::Kind::listCard, parent);
        auto *v = new QVBoxLayout(card);
        v->setContentsMargins(Spacing::flush);
        // The card's own padding is the only inset here, as for a recorded meeting's row.
        auto *text = new MeetingListText(MeetingOccurrenceButton::titleText(event), UpcomingMeetingRows::listTime(event.startsAt, event.isAllDay, m_calendar),
                                         std::nullopt, 3, card);
        v->addWidget(text);
        card->setSelected(isRowSelected(row));
        card->setDivider(divider);
        card->setOnTap(tap);
        card->setFocusPolicy(Qt::NoFocus);
        out = card;
    } else {
        auto *button = new MeetingOccurrenceButton(event, m_calendar, parent);
        button->setSelected(isRowSelected(row));
        button->setDivider(divider);
        button->setAction(tap);
        out = button;
    }
    out->setObjectName(row.id());
    withMenu(out, event);
    return out;
}

// Builds the block shown in place of rows or below them. Loading wins over the texts, a failure
// replaces the given message, and the button appears only when there is something to run again.
QWidget *MeetingRecurringTimelineList::statusRow(bool loading, bool failed, const QString &message, const LoadAction &retry, bool compact,
                                                 QWidget *parent)
{
    auto *box = new QWidget(parent);
    box->setObjectName(QStringLiteral("meetings.recurring.status"));
    auto *v = new QVBoxLayout(box);
    const int side = compact ? kStatusInsetCompact : kStatusInset;
    v->setContentsMargins(side, kStatusInsetTop, side, kStatusInsetBottom);
    v->setSpacing(Spacing::medium);
    if (loading) {
        v->addWidget(new MeetingTimelineLoadingRow(box));
    } else {
        auto *text = new QLabel(failed ? recurringlist::listText("Couldn't load calendar meetings. Try again.") : message, box);
        text->setObjectName(QStringLiteral("meetings.recurring.status.text"));
        text->setWordWrap(true);
        recurringlist::contrastText(text, ContrastTextStyle::body);
        v->addWidget(text);
    }
    if (failed && retry) {
        auto *again = new QuietActionButton(recurringlist::listText("Try again"), std::nullopt, ActionTone::neutral, box);
        again->setObjectName(QStringLiteral("meetings.recurring.retry"));
        // The retry gets a default token, not the one from m_loads, so restarting the loads does
        // not cancel it. The lambda holds its own copy of the action, which outlives the input it
        // came from.
        connect(again, &QAbstractButton::clicked, this, [retry] { run(retry, {}); });
        v->addWidget(again, 0, Qt::AlignLeft);
    }
    return box;
}

void MeetingRecurringTimelineList::rebuildUpcoming()
{
    const QString context = m_input.contextID;
    const bool pageInFlight = m_loadingUpcomingContexts.contains(context);
    const std::vector<MeetingRecurringTimeline::Row> rows = upcomingRows();
    // The map points at cells of the host being replaced and must not keep them; it is filled
    // again with the new ones below.
    m_upcomingRowWidgets.clear();
    // The failure block lies outside the scroll area, so swapping the scrolled widget would leave
    // it behind.
    if (m_upcomingFailure) {
        m_upcomingFailure->deleteLater();
        m_upcomingFailure = nullptr;
    }
    // Built without a parent and filled off screen; the scroll area takes ownership in
    // setWidget().
    auto *host = new QWidget;
    auto *v = new QVBoxLayout(host);
    v->setContentsMargins(Spacing::flush);
    v->setSpacing(Spacing::none);
    auto *content = static_cast<QVBoxLayout *>(m_upcomingContent->layout());
    if (!m_input.timeline.upcoming.empty()) {
        m_upcomingLoading->setVisible(pageInFlight);
        const QSet<QString> dayStarts = MeetingRecurringTimeline::dayStartRowIDs(rows, m_calendar);
        const QSet<QString> dividers =
            MeetingTimelineRows::dividerRowIDs(rows, [this](const auto &row) { return isRowSelected(row); });
        for (const auto &row : rows) {
            const QString id = row.id();
            // The cell wraps the day header and the row together, so scrolling to a row's cell
            // brings its header along.
            auto *cell = new QWidget(host);
            cell->setProperty(recurringlist::kRowIDProperty, id);
            auto *cv = new QVBoxLayout(cell);
            cv->setContentsMargins(Spacing::flush);
            cv->setSpacing(Spacing::none);
            if (dayStarts.contains(id))
                cv->addWidget(dayHeader(row, true, cell));
            QWidget *rowContent = row.isEvent() ? occurrenceRow(row, dividers.contains(id), false, cell)
                                                : (m_input.savedRow ? m_input.savedRow(row.session(), dividers.contains(id), cell)
                                                                    : new QWidget(cell));
            // The row carries the id as well as its cell: the filter watches the row alone, so the
            // recorded height excludes the day header, which the viewport sum adds separately.
            rowContent->setProperty(recurringlist::kRowIDProperty, id);
            rowContent->installEventFilter(this);   // its height, for the viewport
            cv->addWidget(rowContent);
            v->addWidget(cell);
            m_upcomingRowWidgets.insert(id, cell);
        }
        // Keeps the rows packed at the top when the viewport is taller than they are.
        v->addStretch(1);
        m_upcomingScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        // Rounded up, so a fractional sum never cuts the last row short.
        m_upcomingScroll->setFixedHeight(int(std::ceil(upcomingViewportHeight())));
        if (m_input.upcomingFailed) {
            m_upcomingFailure = statusRow(false, true, {}, m_input.onLoadUpcoming, false, m_upcomingContent);
            content->addWidget(m_upcomingFailure);
        }
    } else {
        m_upcomingLoading->hide();
        // A page in flight also counts as loading, so the empty text does not appear while an
        // answer is awaited.
        QWidget *status = statusRow(m_input.upcomingLoading || pageInFlight, m_input.upcomingFailed, recurringlist::listText("No upcoming meetings"),
                                    m_input.onLoadUpcoming, false, host);
        v->addWidget(status);
        if (m_input.hasMoreUpcoming) {
            // A series whose next occurrences lie beyond the page read still pages over the notice.
            status->setMinimumHeight(recurringlist::kEmptyNoticeHeight);
            v->addStretch(1);
            m_upcomingScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            m_upcomingScroll->setFixedHeight(recurringlist::kEmptyNoticeHeight);
        } else {
            m_upcomingScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            // With nothing more to load there is nothing to scroll, so the area shrinks to the
            // notice itself.
            m_upcomingScroll->setFixedHeight(status->sizeHint().height());
        }
    }
    // Taken out before setWidget(), which would delete the old widget on the spot. This rebuild
    // may have been started from one of its children, so the deletion waits for the event loop.
    if (QWidget *old = m_upcomingScroll->takeWidget())
        old->deleteLater();
    m_upcomingRowsHost = host;
    m_upcomingScroll->setWidget(host);

    const int count = int(rows.size());
    // A difference counts only within the same context and after rows were shown once; a switch of
    // series is covered by contextShown.
    const bool countChanged = context == m_shownUpcomingContext && m_shownUpcomingRows >= 0 && count != m_shownUpcomingRows;
    const bool contextShown = context != m_shownUpcomingContext;
    m_shownUpcomingContext = context;
    m_shownUpcomingRows = count;
    // Range changes raised during the swap have already run this with false, so a waiting prepend
    // anchor is still there to be used now.
    restoreUpcomingScroll(countChanged || contextShown);
}

void MeetingRecurringTimelineList::fitUpcomingViewport()
{
    // An empty section keeps the notice height that rebuildUpcoming() gave it.
    if (!m_input.timeline.upcoming.empty())
        m_upcomingScroll->setFixedHeight(int(std::ceil(upcomingViewportHeight())));
}

// Puts the remembered top row back at the top, or goes to the end if there is none. Suppose 5 rows
// of 80 points without day headers grow to 20: the old first row now lies below 15 others, and the
// bar is set to 15 * 80 = 1200, so the reader sees no jump.
void MeetingRecurringTimelineList::restoreUpcomingScroll(bool countChanged)
{
    if (countChanged) {
        // The rows grew above the reader: the row that was at the top is put back there.
        if (const auto anchor = m_prependAnchors.find(m_input.contextID); anchor != m_prependAnchors.end()) {
            m_upcomingAnchors.insert(m_input.contextID, anchor.value());
            m_prependAnchors.erase(anchor);
        }
    }
    if (!m_upcomingRowsHost)
        return;
    // The new cells have no valid y() until the layout has run.
    m_upcomingRowsHost->layout()->activate();
    QScrollBar *bar = m_upcomingScroll->verticalScrollBar();
    // Keeps rememberUpcomingTop() from recording a position that was set here.
    m_restoringUpcoming = true;
    const auto anchor = m_upcomingAnchors.constFind(m_input.contextID);
    // An anchor whose row is no longer shown yields null and falls back to the end.
    QWidget *top = anchor == m_upcomingAnchors.cend() ? nullptr : m_upcomingRowWidgets.value(anchor.value());
    bar->setValue(top ? top->y() : bar->maximum());   // the soonest rows, at the bottom, by default
    m_restoringUpcoming = false;
}

// Remembers the first row that reaches below the scroll position, even when it is partly hidden.
// With cells 80 high and a value of 100, the first ends at 80 and the second at 160, so the second
// is stored. The id is kept instead of the offset because rows added above change the offsets.
void MeetingRecurringTimelineList::rememberUpcomingTop()
{
    if (m_restoringUpcoming || !m_upcomingRowsHost)
        return;
    const int value = m_upcomingScroll->verticalScrollBar()->value();
    for (const auto &row : upcomingRows()) {
        QWidget *cell = m_upcomingRowWidgets.value(row.id());
        if (cell && cell->y() + cell->height() > value) {
            m_upcomingAnchors.insert(m_input.contextID, row.id());
            return;
        }
    }
}

void MeetingRecurringTimelineList::rebuildInProgress()
{
    auto *v = static_cast<QVBoxLayout *>(m_inProgress->layout());
    // Cleared before the emptiness test, so the last running meeting's row goes away too.
    recurringlist::clearLayout(v);
    const auto rows = inProgressRows();
    m_inProgress->setVisible(!rows.empty());
    if (rows.empty())
        return;
    QWidget *header = recurringlist::sectionHeaderLabel(recurringlist::listText("In progress"), QStringLiteral("waveform"), false, m_inProgress);
    header->setObjectName(QStringLiteral("meetings.recurring.inProgress.header"));
    v->addWidget(header);
    const QSet<QString> dayStarts = MeetingRecurringTimeline::dayStartRowIDs(rows, m_calendar);
    for (const auto &row : rows) {
        if (dayStarts.contains(row.id()))
            v->addWidget(dayHeader(row, true, m_inProgress));
        v->addWidget(row.isEvent() ? occurrenceRow(row, false, false, m_inProgress)
                                   : (m_input.savedRow ? m_input.savedRow(row.session(), false, m_inProgress) : new QWidget(m_inProgress)));
    }
}

void MeetingRecurringTimelineList::rebuildPast()
{
    const QString context = m_input.contextID;
    const bool pageInFlight = m_loadingPastContexts.contains(context);
    // Kept across the swap of the scrolled widget, which starts at the top. Older rows are added
    // below, so the plain offset still fits the same rows.
    const int scrolled = m_pastScroll->verticalScrollBar()->value();
    auto *host = new QWidget;
    auto *v = new QVBoxLayout(host);
    v->setContentsMargins(Spacing::flush);
    v->setSpacing(Spacing::none);
    if (!m_input.timeline.past.empty()) {
        const auto rows = pastRows();
        const QSet<QString> dayStarts = MeetingRecurringTimeline::dayStartRowIDs(rows, m_calendar);
        const QSet<QString> dividers =
            MeetingTimelineRows::dividerRowIDs(rows, [this](const auto &row) { return isRowSelected(row); });
        for (const auto &row : rows) {
            if (dayStarts.contains(row.id()))
                v->addWidget(dayHeader(row, false, host));
            QWidget *cell = row.isEvent() ? occurrenceRow(row, dividers.contains(row.id()), true, host)
                                          : (m_input.savedRow ? m_input.savedRow(row.session(), dividers.contains(row.id()), host)
                                                              : new QWidget(host));
            cell->setProperty(recurringlist::kRowIDProperty, row.id());
            v->addWidget(cell);
        }
        if (m_input.pastFailed)
            v->addWidget(statusRow(false, true, {}, m_input.onLoadPast, true, host));
    } else if (!pageInFlight) {
        // Reached with no rows and no page in flight; during a page the loading row under the
        // scroll area speaks for the section.
        v->addWidget(statusRow(m_input.pastLoading, m_input.pastFailed, recurringlist::listText("No past meetings"), m_input.onLoadPast, true, host));
    }
    if (m_input.incomplete) {
        auto *note = new QLabel(recurringlist::listText("Some calendar dates haven’t synced yet."), host);
        note->setObjectName(QStringLiteral("meetings.recurring.incomplete"));
        note->setWordWrap(true);
        note->setContentsMargins(18, Spacing::none, 18, Spacing::none);
        recurringlist::contrastText(note, ContrastTextStyle::caption);
        v->addWidget(note);
    }
    v->addStretch(1);
    if (QWidget *old = m_pastScroll->takeWidget())
        old->deleteLater();
    m_pastScroll->setWidget(host);
    // The bar clamps a value to its range, so the new content is laid out before the old position
    // is set.
    host->layout()->activate();
    m_pastScroll->verticalScrollBar()->setValue(scrolled);
    m_pastLoading->setVisible(pageInFlight);
    // The key includes the context, so the positions of different series do not mix.
    m_pastMemory->update({QStringLiteral("meetings:recurring:past:") + context, m_input.pastReady, true, QPointF(0, 0)});
}

void MeetingRecurringTimelineList::updateBoundaries()
{
    const QString context = m_input.contextID;
    QPointer<MeetingRecurringTimelineList> self(this);
    // An empty section has no held-back rows, so it is armed only if the host has more.
    if (m_input.timeline.upcoming.empty())
        m_upcomingBoundary->update(context + QStringLiteral(":empty"),
                                   m_input.hasMoreUpcoming && !m_input.upcomingLoading && !upcomingPageInFlight(), m_upcomingGate,
                                   [self] {
                                       if (self)
                                           self->loadMoreUpcoming();
                                   });
    else
        m_upcomingBoundary->update(context + QLatin1Char(':') + QString::number(upcomingRows().size()),
                                   !upcomingPageInFlight() && !m_input.upcomingLoading, m_upcomingGate, [self] {
                                       if (self)
                                           self->loadMoreUpcoming();
                                   });
    // Past rows are not windowed, so the delivered count serves as revision and the host alone
    // decides whether there is more.
    m_pastBoundary->update(context + QLatin1Char(':') + QString::number(m_input.timeline.past.size()),
                           m_input.hasMorePast && !m_input.pastLoading && !pastPageInFlight(), m_pastGate, [self] {
                               if (self)
                                   self->loadMorePast();
                           });
}

// --- loads and paging --------------------------------------------------------------------------

QCoro::Task<void> MeetingRecurringTimelineList::run(LoadAction action, CancellationToken cancel)
{
    // The action is a by-value parameter and so lives in the coroutine's frame until the wait is
    // over, even if the input that held it is replaced meanwhile.
    co_await action(std::move(cancel));
}

QCoro::Task<void> MeetingRecurringTimelineList::runPage(QPointer<MeetingRecurringTimelineList> self, Action action, bool upcoming,
                                                        QString context)
{
    // The list may be destroyed or switched to another series during this wait, hence the guarded
    // pointer and the context passed by value.
    co_await action();
    if (self)
        self->pageDone(upcoming, context);
}

void MeetingRecurringTimelineList::startLoads()
{
    m_loads.cancel();
    // A cancelled source stays cancelled, so the new loads need a fresh one.
    m_loads = CancellationSource();
    if (m_input.onLoadUpcoming)
        run(m_input.onLoadUpcoming, m_loads.token());
    if (m_input.onLoadPast)
        run(m_input.onLoadPast, m_loads.token());
}

// Extends the upcoming section upwards: first by widening the window over rows already delivered,
// then by asking the host. With 12 delivered and 5 shown, the first call sets the window to 20 and
// shows all 12; the next finds 20 not below 12 and requests a page.
void MeetingRecurringTimelineList::loadMoreUpcoming()
{
    const QString context = m_input.contextID;
    if (m_loadingUpcomingContexts.contains(context) || m_input.upcomingLoading)
        return;
    const auto rows = upcomingRows();
    // Notes the row now at the head of the window, to be put back at the top when the row count
    // changes. With no rows, an older note is removed so that it cannot be applied to the coming
    // page.
    const auto anchorTop = [&] {
        if (rows.empty())
            m_prependAnchors.remove(context);
        else
            m_prependAnchors.insert(context, rows.front().id());
    };
    const int n = shownUpcomingCount();
    if (std::size_t(n) < m_input.timeline.upcoming.size()) {
        // Rows already delivered come first: the host is not asked.
        anchorTop();
        m_upcomingCounts.insert(context, n + recurringlist::kWindowStep);
        rebuild();
        return;
    }
    if (!m_input.hasMoreUpcoming || !m_input.onMoreUpcoming)
        return;
    anchorTop();
    // Marked before rebuild(), which then shows the loading row and disarms the boundary, and
    // before runPage(), whose action may finish at once and have pageDone() remove the mark.
    m_loadingUpcomingContexts.insert(context);
    rebuild();
    runPage(this, m_input.onMoreUpcoming, true, context);
}

// Asks the host for older rows, one page at a time per context. There is no window and no anchor,
// since rows added below do not move what is being read.
void MeetingRecurringTimelineList::loadMorePast()
{
    const QString context = m_input.contextID;
    if (!m_input.hasMorePast || m_input.pastLoading || m_loadingPastContexts.contains(context) || !m_input.onMorePast)
        return;
    m_loadingPastContexts.insert(context);
    rebuild();
    runPage(this, m_input.onMorePast, false, context);
}

// Ends a page for the context it was requested for, which need not be the one now shown. An
// upcoming window grows by 15, say from 20 to 35, so the new rows come into view; a window wider
// than the list does no harm because upcomingRows() caps it.
void MeetingRecurringTimelineList::pageDone(bool upcoming, const QString &context)
{
    if (upcoming) {
        m_upcomingCounts.insert(context, m_upcomingCounts.value(context, recurringlist::kFirstWindow) + recurringlist::kWindowStep);
        m_loadingUpcomingContexts.remove(context);
    } else {
        m_loadingPastContexts.remove(context);
    }
    rebuild();
}

// --- events ------------------------------------------------------------------------------------

void MeetingRecurringTimelineList::afterKeyboardMove()
{
    // An edge reached by the arrows pages as the wheel does, once per revision.
    if (!m_input.selection)
        return;
    // More upcoming rows lie above the first one and more past rows below the last, so just these
    // two rows count as edges.
    const auto upcoming = upcomingRows();
    const auto past = pastRows();
    if (sectionExpanded(true) && !upcoming.empty() && MeetingTimelineRows::selectionID(upcoming.front()) == *m_input.selection)
        m_upcomingBoundary->edgeReached();
    if (sectionExpanded(false) && !past.empty() && MeetingTimelineRows::selectionID(past.back()) == *m_input.selection)
        m_pastBoundary->edgeReached();
    // The selected row is brought into view in its own section, and assistive technology hears
    // that it is the row the keyboard is on (the list keeps the focus itself).
    for (QScrollArea *area : {m_upcomingScroll, m_pastScroll})
        if (QWidget *host = area->widget())
            for (QWidget *w : host->findChildren<QWidget *>())
                if (w->property(recurringlist::kRowIDProperty).toString() == QStringLiteral("meeting:") + *m_input.selection ||
                    w->property(recurringlist::kRowIDProperty).toString() == *m_input.selection) {
                    // An upcoming cell is found before the row inside it, so its day header is
                    // scrolled into view too. Running rows are not searched because they lie in no
                    // scroll area.
                    area->ensureWidgetVisible(w, 0, 0);
                    // A past occurrence's marked widget is the pill itself, while an upcoming cell
                    // merely contains one; a row without a pill is announced as it is.
                    auto *pill = qobject_cast<RowPillWidget *>(w);
                    if (!pill)
                        pill = w->findChild<RowPillWidget *>();
                    DesignAccessibility::announceCurrentRow(this, pill ? static_cast<QWidget *>(pill) : w);
                    break;
                }
}

// Serves two kinds of watched objects: upcoming rows, whose resizes feed the viewport height, and
// the list itself, whose key presses are checked for the ends.
bool MeetingRecurringTimelineList::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize && watched != this) {
        auto *row = static_cast<QWidget *>(watched);
        const QString id = row->property(recurringlist::kRowIDProperty).toString();
        // The refit is put off to the event loop, because changing the viewport's height inside a
        // row's resize would re-enter the layout under way.
        if (!id.isEmpty() && m_upcomingRowWidgets.contains(id) &&
            MeetingTimelineRows::recordHeight(m_upcomingRowHeights, id, row->height()))
            QTimer::singleShot(0, this, [this] { fitUpcomingViewport(); });
    }
    if (watched == this && event->type() == QEvent::KeyPress && m_input.selection) {
        // An arrow at a section's end changes nothing but still reaches the edge.
        const int key = static_cast<QKeyEvent *>(event)->key();
        const QStringList rows = keyboardRowIDs();
        // Up on the first row or Down on the last leaves the selection as it is, so the edge check
        // is made here; afterKeyboardMove() then decides whether that row borders a section that
        // can page.
        if ((key == Qt::Key_Up && !rows.isEmpty() && rows.front() == *m_input.selection) ||
            (key == Qt::Key_Down && !rows.isEmpty() && rows.back() == *m_input.selection))
            afterKeyboardMove();
    }
    // Nothing is consumed, so the key press goes on to its usual handling.
    return QWidget::eventFilter(watched, event);
}

} // namespace ostrel

#include "moc_MeetingRecurringTimelineList.cpp"
