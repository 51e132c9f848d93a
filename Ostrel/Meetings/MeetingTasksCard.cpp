/*
 * Shows a meeting's action items as a card with an open section, a foldable finished section and a
 * slot for an entry row, and turns clicks, renames and drags into calls on the host's Actions.
 * Tasks come in through setTasks, and render rebuilds both sections from them, filling the maps
 * that find a row's widgets by task ID. The card does not alter a task itself: it hands a patch, a
 * toggle or a new order to the host and shows the outcome when setTasks runs again. While a title
 * is being edited or a row dragged, render only notes that it is due, and the end of that edit or
 * drag runs it. A rebuild deletes the rows at once, so handlers that start inside a row pass
 * through a zero timer before they call the host.
 */
#include "Ostrel/Meetings/MeetingTasksCard.h"
#include "Ostrel/Design/FocusRing.h"
#include "Ostrel/Design/DesignAccessibility.h"
#include "Ostrel/Design/Spacing.h"
#include "Ostrel/Design/AppearanceTextColor.h"

#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/AppSurfaces.h"
#include "Ostrel/Design/RowChrome.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/Surfaces.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/RowDragCancellation.h"
#include "Ostrel/Design/RowDragFrameReporter.h"
#include "Ostrel/Design/RowDragHandle.h"
#include "Ostrel/Design/RowDropGhostSlot.h"
#include "Ostrel/Design/RowTitle.h"
#include "Ostrel/Design/Typography.h"
#include "Ostrel/Design/DuePickerPopover.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/TaskCapturePriorityPicker.h"
#include "OstrelKit/Tasks/TaskRowMaker.h"
#include "OstrelKit/Calendar/MeetingListSection.h"
#include "OstrelKit/Strings/Strings.h"
#include "OstrelKit/Strings/TextLookup.h"

#include <QtCore/QDateTime>
#include <QtCore/QLocale>
#include <QtCore/QTimer>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace ostrel {

namespace {

QString tasksCardText(const char *key)
{
    return Strings::TextLookup::localizedText(key);
}

// Multiplied by a row's depth to indent its grip: a subtask's subtask, at depth 2, starts 44 in.
constexpr int kTaskIndentPerLevel = 22;
// The card's own measures: its rows' text starts 18 in from the stack's edge.
constexpr int kRowInset = 18;
constexpr int kHeaderSpacing = Spacing::small;
constexpr int kOpenTasksLead = Spacing::small;
// Also the least height of the toggle's line, so a very small font cannot clip the chevron.
constexpr int kChevronSide = 9;
constexpr int kToggleSpacing = 6;
// Added to kToggleSpacing, so "Completed" and its count stand 10 apart.
constexpr int kToggleCountLead = 4;
// The card's padding under its stack, a measure of its own off the spacing scale.
constexpr int kCardBottomPadding = 15;
// How far in an open task's strip of controls starts, under its row.
constexpr int kStripIndent = 68;

// Captions on the card: the label colour at 0.75, 0.85 in dark, 0.9 in high contrast.
QColor captionTextColor(const Appearance &appearance)
{
    QColor c = SystemColors::color(SystemColor::label, appearance);
    // High contrast is tested first, so it gives 0.9 in dark appearance too.
    c.setAlphaF(appearance.highContrast ? 0.9f : appearance.dark ? 0.85f : 0.75f);
    return c;
}

// Starts from the widget's own palette so that only the window text role changes. The palette is
// set on the caption and not on the card, so it does not send the card another PaletteChange.
void paintCaption(QWidget *widget, const Appearance &appearance)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, captionTextColor(appearance));
    widget->setPalette(palette);
}

// The folding button of the finished items: a chevron, "Completed" and the count, padded 18 to
// the sides, 12 above and 6 below; the whole row takes clicks.
class CompletedToggle : public QToolButton {
public:
    explicit CompletedToggle(QWidget *parent) : QToolButton(parent)
    {
        // Takes the card's full width, which makes the whole row clickable, while the height stays
        // at what sizeHint gives.
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
    }

    // Stores what paintEvent draws. The count is written in the default locale, so 1234 reads
    // "1,234" in US English.
    void setContent(bool expanded, qint64 count)
    {
        m_expanded = expanded;
        m_count = QLocale().toString(qlonglong(count));
        // Not painted, since paintEvent draws the label and count apart. The text still names the
        // button to assistive technology.
        setText(Strings::TextLookup::localizedText("Completed") + QLatin1Char(' ') + m_count);
        // The hint depends on the width of the count, so the layout has to ask for it again.
        updateGeometry();
        update();
    }

    // Adds up the same pieces paintEvent steps through, so the two must change together. With a
    // label 60 wide, a count 8 wide and a font 15 high this is 18 + 9 + 6 + 60 + 6 + 4 + 8 + 18 =
    // 129 by 12 + 15 + 6 = 33.
    QSize sizeHint() const override
    {
        const QFontMetrics metrics(textFont());
        const int width = kRowInset + kChevronSide + kToggleSpacing + metrics.horizontalAdvance(label()) + kToggleSpacing +
                          kToggleCountLead + metrics.horizontalAdvance(m_count) + kRowInset;
        return QSize(width, 12 + std::max(metrics.height(), kChevronSide) + 6);
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    // Draws everything itself from left to right, with x moving past the chevron and then the
    // label. The base class paints nothing, so the focus ring has to be drawn here as well.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const Appearance appearance = Environment::appearance(this);
        const QColor ink = captionTextColor(appearance);
        const QFontMetrics metrics(textFont());
        const QRect line(kRowInset, 12, width() - 2 * kRowInset, std::max(metrics.height(), kChevronSide));
        const QPixmap chevron = Icons::pixmap(m_expanded ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"), kChevronSide,
                                              ink, false, devicePixelRatioF());
        int x = line.left();
        painter.drawPixmap(QPoint(x, line.center().y() - kChevronSide / 2 + 1), chevron);
        x += kChevronSide + kToggleSpacing;
        painter.setPen(ink);
        painter.setFont(textFont());
        const int labelWidth = metrics.horizontalAdvance(label());
        painter.drawText(QRect(x, line.top(), labelWidth, line.height()), Qt::AlignLeft | Qt::AlignVCenter, label());
        x += labelWidth + kToggleSpacing + kToggleCountLead;
        painter.drawText(QRect(x, line.top(), line.right() - x, line.height()), Qt::AlignLeft | Qt::AlignVCenter, m_count);
        FocusRing::paintIfFocused(painter, this, QRectF(rect()), 6);
    }

private:
    static QString label() { return Strings::TextLookup::localizedText("Completed"); }
    static QFont textFont() { return Typography::font(Typography::pointSize(ContrastTextStyle::metadata), QFont::Normal); }
    bool m_expanded = false;
    QString m_count;
};

// Empties a layout along with its widgets and nested layouts. Widgets are deleted on the spot and
// not with deleteLater, so no old row is left beside the new ones, and code running in a row's own
// signal must not get here directly. A spacer has neither widget nor layout and is just deleted.
void clearCardLayout(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget())
            delete widget;
        else if (QLayout *inner = item->layout())
            clearCardLayout(inner);
        delete item;
    }
}

} // namespace

// A row can move only among its group's roots. A subtask is not a candidate, and a group with a
// single root has nowhere to move it.
bool MeetingTasksCard::Group::draggable(const QString &taskID) const
{
    return candidates.size() >= 2 && std::find(candidates.begin(), candidates.end(), taskID) != candidates.end();
}

// Splits a section's rows by topic and gives every group its drag candidates: the roots shown in
// that group, in the order of the section's roots. With roots A, B, C and a group showing A, C and
// a subtask of C, the candidates are A and C.
std::vector<MeetingTasksCard::Group> MeetingTasksCard::sectionGroups(const std::vector<VisibleRow> &rows, const std::vector<QString> &roots,
                                                                     const std::vector<TaskOut> &tasks, const std::optional<QString> &notes)
{
    std::vector<Group> out;
    for (MeetingTaskTopics::Group &group : MeetingTaskTopics::groups(rows, tasks, notes)) {
        Group g;
        g.topic = group.topic;
        QSet<QString> shown;
        for (const VisibleRow &row : group.rows)
            shown.insert(row.id());
        for (const QString &root : roots)
            if (shown.contains(root))
                g.candidates.push_back(root);
        // Moved only after the loop above has read the row IDs, because the move leaves the source
        // group without its rows.
        g.rows = std::move(group.rows);
        out.push_back(std::move(g));
    }
    return out;
}

// The patch builders put in only the field that changes, so a rename does not carry along an old
// due date or priority.
OpFields MeetingTasksCard::titlePatch(const QString &title)
{
    OpFields body = OpFields::object();
    body["title"] = title.toStdString();
    return body;
}

// Writes the date in whole seconds of UTC: 1700000000.9 is floored to 1700000000 and becomes
// "2023-11-14T22:13:20Z". With no date the key is still there and holds null, which tells a
// removed due date from one that was not touched.
OpFields MeetingTasksCard::duePatch(const std::optional<Date> &due)
{
    OpFields body = OpFields::object();
    if (due)
        body["due_at"] = QDateTime::fromSecsSinceEpoch(qint64(std::floor(due->unixSeconds())), Qt::UTC).toString(Qt::ISODate).toStdString();
    else
        body["due_at"] = nullptr;
    return body;
}

OpFields MeetingTasksCard::priorityPatch(TaskPriority priority)
{
    OpFields body = OpFields::object();
    body["priority"] = std::int64_t(priority);
    return body;
}

// Builds the fixed frame once; later renders only refill the two sections and switch parts on or
// off. The order of the addWidget and addLayout calls is the order on screen from top to bottom.
MeetingTasksCard::MeetingTasksCard(Actions actions, QWidget *parent) : QFrame(parent), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("meetings.detail.tasksCard"));
    m_drag = new RowDragCoordinator(this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(Spacing::small, Spacing::xLarge, Spacing::small, kCardBottomPadding);
    // The common parent of the sections, the entry row and the ghost. The drag helpers are given
    // it too, as the one space in which rows of both sections can be placed.
    m_space = new QWidget(this);
    outer->addWidget(m_space);
    auto *stack = new QVBoxLayout(m_space);
    stack->setContentsMargins(Spacing::flush);
    stack->setSpacing(Spacing::hairline);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(kRowInset, Spacing::none, kRowInset, Spacing::xxSmall);
    header->setSpacing(kHeaderSpacing);
    auto *title = new QLabel(tasksCardText("Action items"), m_space);
    title->setFont(Typography::font(16, QFont::DemiBold));
    header->addWidget(title);
    header->addStretch(1);
    // Every item done: a green check beside "Completed" in place of the count.
    m_doneMark = new QLabel(m_space);
    m_doneMark->setObjectName(QStringLiteral("meetings.detail.tasksDone"));
    header->addWidget(m_doneMark);
    m_count = new QLabel(m_space);
    m_count->setObjectName(QStringLiteral("meetings.detail.taskCount"));
    m_count->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::metadata, QFont::Normal)));
    header->addWidget(m_count);
    // Whether the button exists is settled here, from the actions passed in. Without onShowTasks
    // m_openTasks stays null, which is why render tests it.
    if (m_actions.onShowTasks) {
        m_openTasks = new DetailActionButton(QStringLiteral("arrow.up.right"), tasksCardText("Open in Tasks"), m_space);
        m_openTasks->setObjectName(QStringLiteral("meeting.action-items.open-tasks"));
        m_openTasks->setStyle(HeaderActionStyle::subtleSolid);
        m_openTasks->setAccessibleName(tasksCardText("Open in Tasks"));
        connect(m_openTasks, &QAbstractButton::clicked, this, [this] {
            if (m_actions.onShowTasks)
                m_actions.onShowTasks();
        });
        header->addSpacing(kOpenTasksLead);
        header->addWidget(m_openTasks);
    }
    stack->addLayout(header);

    m_none = new QLabel(tasksCardText("None"), m_space);
    m_none->setObjectName(QStringLiteral("meetings.detail.noTasks"));
    m_none->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::rowTitle, QFont::Normal)));
    m_none->setContentsMargins(kRowInset, Spacing::xxSmall, kRowInset, Spacing::xxSmall);
    stack->addWidget(m_none);

    m_open = new QWidget(m_space);
    m_open->setObjectName(QStringLiteral("meetings.detail.tasks"));
    auto *openLayout = new QVBoxLayout(m_open);
    openLayout->setContentsMargins(Spacing::flush);
    openLayout->setSpacing(Spacing::none);
    stack->addWidget(m_open);

    m_completedToggle = new CompletedToggle(m_space);
    m_completedToggle->setObjectName(QStringLiteral("meetings.detail.completedToggle"));
    // Folding redraws the whole card, which is fine straight from the signal because the toggle is
    // not one of the widgets render deletes. If a title is being edited, the fold shows once that
    // edit ends.
    connect(m_completedToggle, &QToolButton::clicked, this, [this] {
        m_showCompleted = !m_showCompleted;
        render();
    });
    stack->addWidget(m_completedToggle);

    m_completed = new QWidget(m_space);
    m_completed->setObjectName(QStringLiteral("meetings.detail.completedTasks"));
    auto *completedLayout = new QVBoxLayout(m_completed);
    completedLayout->setContentsMargins(Spacing::flush);
    completedLayout->setSpacing(Spacing::none);
    stack->addWidget(m_completed);

    m_entrySlot = new QVBoxLayout;
    m_entrySlot->setContentsMargins(Spacing::flush);
    m_entrySlot->setSpacing(Spacing::none);
    stack->addLayout(m_entrySlot);

    // Belongs to no layout, so it can lie over the rows without pushing them apart.
    m_ghost = new RowDropGhostSlot(0, 0, 2, m_space);
    m_ghost->hide();
    // Escape during a drag puts the rows back.
    new RowDragCancellation(m_space, [this] { return m_drag->cancelIfActive(); });
    // Every move of the coordinator ends up in placeRows, which is the only place that shifts rows
    // by hand.
    connect(m_drag, &RowDragCoordinator::changed, this, &MeetingTasksCard::placeRows);
    // Has to come last: render uses all the widgets made above. With no tasks yet it shows "None".
    render();
}

MeetingTasksCard::~MeetingTasksCard() = default;

void MeetingTasksCard::paintEvent(QPaintEvent *)
{
    // The action-items surface in a rounded card, edged inside by a hairline; frosted like the page.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 12, 12);
    const Appearance appearance = Environment::appearance(this);
    AppSurfaces::paintFill(painter, shape, this, AppSurfaceRole::actionItems, std::nullopt);
    painter.setPen(QPen(Surfaces::cardBorder().resolve(appearance), 1));
    painter.setBrush(Qt::NoBrush);
    // The half-pixel inset keeps the 1-wide pen inside the card. On the bare rectangle half of the
    // line would fall outside the widget and be cut off.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

// Both widgets become children of the card's space. A second call would add another row and error
// line below the first ones, not replace them.
void MeetingTasksCard::setEntry(QWidget *entry, QWidget *error)
{
    // The entry row closes the card's stack, 12 below the rows and 8 in; its error line under it.
    auto *row = new QWidget(m_space);
    row->setObjectName(QStringLiteral("meetings.detail.entryRow"));
    auto *layout = new QVBoxLayout(row);
    layout->setContentsMargins(Spacing::small, Spacing::medium, Spacing::small, Spacing::none);
    layout->addWidget(entry);
    m_entrySlot->addWidget(row);
    error->setParent(m_space);
    error->setContentsMargins(kRowInset, Spacing::none, kRowInset, Spacing::none);
    m_entrySlot->addWidget(error);
}

void MeetingTasksCard::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    // The done mark's green follows the appearance.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        paintDoneMark();
}

// Colours the count and the "None" line as well as the mark, since all three depend on the
// appearance. render calls it too, so the colours are right without waiting for a change event.
void MeetingTasksCard::paintDoneMark()
{
    if (!m_doneMark)
        return;
    const Appearance appearance = Environment::appearance(this);
    for (QWidget *caption : {static_cast<QWidget *>(m_count), static_cast<QWidget *>(m_none)})
        paintCaption(caption, appearance);
    // Kept readable on every background the card may sit on.
    const QColor green = SystemAppearance::readableColor(appearance, DynamicColor::system(SystemColor::green));
    // Sized by the count's font, so the check is as tall as the text beside it.
    const int side = QFontMetrics(m_count->font()).height();
    m_doneMark->setPixmap(Icons::pixmap(QStringLiteral("checkmark.circle.fill"), side, green, false, devicePixelRatioF()));
}

// The stored tasks change at once even when render has to wait, so during an edit or a drag
// m_tasks can be newer than the rows on screen. Handlers therefore look a task up by ID and allow
// for its being gone.
void MeetingTasksCard::setTasks(std::vector<TaskOut> tasks, std::optional<QString> notes)
{
    m_tasks = std::move(tasks);
    m_notes = std::move(notes);
    render();
}

// Returns the card to its folded state with no row selected. The drag is dropped before render,
// which would otherwise put itself off because a row is still being dragged.
void MeetingTasksCard::resetState()
{
    m_showCompleted = false;
    m_editingID.reset();
    m_drag->reset();
    render();
}

// Selects the row whose strip of controls is open; nullopt matches no ID, so it closes them all.
// The strips already exist, one per row, and only their visibility changes.
void MeetingTasksCard::setEditingID(const std::optional<QString> &id)
{
    if (id == m_editingID)
        return;
    m_editingID = id;
    // Only the strips change: a title being typed into keeps its field.
    for (auto it = m_strips.cbegin(); it != m_strips.cend(); ++it)
        if (it.value())
            it.value()->setVisible(m_editingID == it.key());
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it)
        if (auto *pill = qobject_cast<RowPillWidget *>(it.value().data()))
            pill->setSelected(m_editingID == it.key());
}

// Points into m_tasks, so the result holds only until the next setTasks. Code that calls the host
// takes taskCopy instead.
const TaskOut *MeetingTasksCard::task(const QString &id) const
{
    const auto it = std::find_if(m_tasks.begin(), m_tasks.end(), [&](const TaskOut &t) { return t.id == id; });
    return it == m_tasks.end() ? nullptr : &*it;
}

std::optional<TaskOut> MeetingTasksCard::taskCopy(const QString &id) const
{
    // A copy: the host's answer to an action replaces the tasks the card holds.
    const TaskOut *found = task(id);
    return found ? std::optional<TaskOut>(*found) : std::nullopt;
}

QWidget *MeetingTasksCard::row(const QString &taskID) const { return m_rows.value(taskID); }
RowDragHandle *MeetingTasksCard::handle(const QString &taskID) const { return m_handles.value(taskID); }
RowTitle *MeetingTasksCard::title(const QString &taskID) const { return m_titles.value(taskID); }

bool MeetingTasksCard::titleEditing() const
{
    // The map holds guarded pointers, so a title deleted since the last render reads as null and
    // is passed over.
    for (const QPointer<RowTitle> &title : m_titles)
        if (title && title->editing())
            return true;
    return false;
}

// Reads a section back from its widgets, in screen order: a heading gives "# " and its text, a row
// gives its task ID. A topic "Budget" with two tasks comes out as "# Budget", "t1", "t2".
QStringList MeetingTasksCard::shownRows(bool completed) const
{
    QStringList out;
    const QWidget *section = completed ? m_completed : m_open;
    // isHidden tells whether the section itself was hidden, so the rows are listed even while the
    // card is not on screen yet.
    if (section->isHidden())
        return out;
    for (int i = 0; i < section->layout()->count(); ++i) {
        QWidget *widget = section->layout()->itemAt(i)->widget();
        if (!widget)
            continue;
        if (const QString heading = widget->property("topicHeading").toString(); !heading.isEmpty())
            out << QStringLiteral("# ") + heading;
        else if (const QString id = widget->property("taskID").toString(); !id.isEmpty())
            out << id;
    }
    return out;
}

// Rebuilds both sections from m_tasks. The maps are emptied first, so they list just the rows made
// by this pass, and finished rows are built only while that section is unfolded.
void MeetingTasksCard::render()
{
    // A rename under way keeps its field; the rows follow once it ends.
    if (titleEditing() || m_drag->draggingID()) {
        m_renderPending = true;
        return;
    }
    m_renderPending = false;
    m_rows.clear();
    m_strips.clear();
    m_handles.clear();
    m_titles.clear();
    m_restingY.clear();
    const TaskTree tree(m_tasks);
    const auto ids = [](const std::vector<TaskOut> &tasks) {
        std::vector<QString> out;
        for (const TaskOut &t : tasks)
            out.push_back(t.id);
        return out;
    };
    const std::vector<TaskOut> openRoots = tree.openTopLevelTasks();
    const std::vector<TaskOut> completedRoots = tree.completedRoots();
    clearCardLayout(m_open->layout());
    clearCardLayout(m_completed->layout());
    renderSection(static_cast<QVBoxLayout *>(m_open->layout()), tree.visibleRows(openRoots, {}, true), ids(openRoots));
    if (m_showCompleted)
        renderSection(static_cast<QVBoxLayout *>(m_completed->layout()), tree.visibleRows(completedRoots, {}, false), ids(completedRoots));

    // Counts tasks at every level, not only roots: an open item with two open subtasks reads "3
    // open".
    const auto doneCount = std::count_if(m_tasks.begin(), m_tasks.end(), [](const TaskOut &t) { return t.done; });
    const auto openCount = qint64(m_tasks.size()) - doneCount;
    m_count->setVisible(!m_tasks.empty());
    m_doneMark->setVisible(!m_tasks.empty() && openCount == 0);
    paintDoneMark();
    // Five tasks with two done give "3 open"; with all five done it is "Completed" beside the
    // check. For an empty list this text is set as well, but the label is hidden.
    m_count->setText(openCount > 0 ? Strings::TextLookup::format("%lld open", {qint64(openCount)}) : tasksCardText("Completed"));
    if (m_openTasks)
        m_openTasks->setVisible(!m_tasks.empty());
    m_none->setVisible(m_tasks.empty());
    // Goes by roots and not by the count above, because the section lists its rows under open
    // roots.
    m_open->setVisible(!openRoots.empty());
    m_completedToggle->setVisible(!completedRoots.empty());
    // The number covers finished subtasks too, so one finished root with two finished subtasks
    // shows 3.
    static_cast<CompletedToggle *>(m_completedToggle)->setContent(m_showCompleted, qint64(doneCount));
    DesignAccessibility::setExpanded(m_completedToggle, m_showCompleted);
    m_completed->setVisible(m_showCompleted && !completedRoots.empty());
}

void MeetingTasksCard::renderSection(QVBoxLayout *into, const std::vector<VisibleRow> &rows, const std::vector<QString> &roots)
{
    // Asks all of the card's tasks and not just this section's, so the open and finished sections
    // either both have headings or both go without.
    const bool topics = std::any_of(m_tasks.begin(), m_tasks.end(), [](const TaskOut &t) { return t.meetingTopic.has_value(); });
    const std::vector<Group> groups = sectionGroups(rows, roots, m_tasks, m_notes);
    QWidget *section = into->parentWidget();
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const Group &group = groups[i];
        if (topics) {
            // Once one task has a topic, the group without one needs a heading too, or its rows
            // would seem to belong to the topic above.
            const QString text = group.topic.value_or(tasksCardText("Other action items"));
            auto *heading = new QLabel(text, section);
            heading->setFont(Typography::font(Typography::pointSize(ContrastTextStyle::body), QFont::DemiBold));
            heading->setContentsMargins(kRowInset, i == 0 ? Spacing::none : Spacing::large, kRowInset, Spacing::xSmall);
            // Marks the label for shownRows, which tells headings from task rows by this property.
            heading->setProperty("topicHeading", text);
            heading->setAccessibleName(text);
            DesignAccessibility::setRole(heading, QAccessible::Heading);
            into->addWidget(heading);
        }
        for (const VisibleRow &row : group.rows)
            into->addWidget(makeRow(row, group, section));
    }
}

// Builds one row: grip, checkbox, title and detail line, with the hidden strip below. The handlers
// copy the ID and the group, because the VisibleRow and Group passed in live only as long as this
// render.
QWidget *MeetingTasksCard::makeRow(const VisibleRow &visible, const Group &group, QWidget *parent)
{
    const TaskOut &task = visible.task;
    const QString id = task.id;
    // The row whose strip is open is the selected one, drawn as the task pages draw theirs.
    auto *row = new RowPillWidget(RowPillWidget::Kind::pill, parent);
    row->setSelected(m_editingID == id);
    row->setObjectName(QStringLiteral("meetings.detail.task.") + id);
    row->setProperty("taskID", id);
    auto *v = new QVBoxLayout(row);
    v->setContentsMargins(Spacing::flush);
    v->setSpacing(Spacing::none);
    auto *line = new QHBoxLayout;
    line->setContentsMargins(Spacing::none, Spacing::hairline, Spacing::xLarge, Spacing::hairline);
    line->setSpacing(Spacing::xSmall);

    // What the task pages show on a row: title, then the due date and the tags.
    const Date now = m_actions.now ? m_actions.now() : Date::now();
    const TaskColumnRow shown = TaskRowMaker::plain(visible, now, GregorianCalendar::current());

    auto *grip = new RowDragHandle(m_space, row);
    grip->setObjectName(QStringLiteral("meetings.detail.task.handle"));
    grip->setIndent(visible.depth * kTaskIndentPerLevel);
    const bool draggable = group.draggable(id);
    grip->setHandleVisible(draggable);
    grip->setEnabled(draggable);
    grip->onBegin = [this, id, group](const RowDragAnchor &anchor) { beginDrag(id, group, anchor); };
    grip->onChange = [this](const RowDragUpdate &update) {
        m_drag->translate(QSizeF(update.translation.x(), update.translation.y()), update.contentLocation.y());
        m_drag->refreshPreview();
    };
    grip->onEnd = [this] { endDrag(); };
    // The rows go back to their layout places first. A render put off by the drag then waits for
    // the next turn of the event loop, since it deletes the grip that is calling.
    grip->onCancel = [this] {
        m_drag->reset();
        placeRows();
        if (m_renderPending)
            QTimer::singleShot(0, this, &MeetingTasksCard::render);
    };
    line->addWidget(grip);
    m_handles.insert(id, grip);

    auto *check = new QCheckBox(row);
    check->setObjectName(QStringLiteral("meetings.detail.task.done"));
    check->setChecked(task.done);
    check->setAccessibleName(task.title);
    // The box has already flipped by the time this runs. The card is the timer's context, so
    // nothing is called if the card is destroyed first.
    connect(check, &QCheckBox::clicked, this, [this, id] {
        // Out of the box's own signal: the host's answer redraws the rows.
        QTimer::singleShot(0, this, [this, id] {
            if (const std::optional<TaskOut> t = taskCopy(id); t && m_actions.onToggle)
                m_actions.onToggle(*t);
        });
    });
    line->addWidget(check, 0, Qt::AlignTop);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(Spacing::none);
    auto *title = new RowTitle(row);
    title->setObjectName(QStringLiteral("meetings.detail.task.title"));
    title->setTitle(shown.title);
    title->setDone(task.done);
    // A press that moves drags the row as its grip does (roots of a group only); a click edits.
    title->onReorderBegin = [this, id, group](double grabOffset) {
        if (!m_rows.value(id) || !m_titles.value(id))
            return;
        // The grab offset is measured from the title's top and the drag needs it from the row's: a
        // title 2 below the row's top, grabbed 10 down, gives 12.
        const double inRow = m_titles.value(id)->mapTo(m_rows.value(id), QPoint()).y();
        beginDrag(id, group, RowDragAnchor{RowDragAnchor::RowOffset{inRow + grabOffset}});
    };
    // beginDrag turns down rows that are not candidates, yet the title goes on reporting the move.
    // Hence the test for a running drag here and at the end.
    title->onReorderChange = [this](const RowDragUpdate &update) {
        if (!m_drag->draggingID())
            return;
        m_drag->translate(QSizeF(update.translation.x(), update.translation.y()), std::nullopt);
        m_drag->refreshPreview();
    };
    title->onReorderEnd = [this] {
        if (m_drag->draggingID())
            endDrag();
    };
    title->onReorderCancel = [this] { m_drag->reset(); };
    // A right click on the title opens the row's menu, the text's own while it is edited.
    title->onEditingChanged = [this, id](bool editing) {
        if (editing)
            setEditingID(id);
    };
    title->onMouseDown = [this, id] { setEditingID(id); };
    // Out of the title's own key handling: the host's answer redraws the rows.
    title->onEnd = [this, id](const RowEditOutcome &outcome) {
        QTimer::singleShot(0, this, [this, id, outcome] {
            // Looked up afresh, since the tasks may have been replaced between the key press and
            // this turn. An outcome that is not a commit sends no patch.
            const std::optional<TaskOut> t = taskCopy(id);
            if (t && m_actions.onPatch
                && (outcome.kind == RowEditOutcome::Kind::commit || outcome.kind == RowEditOutcome::Kind::commitAndAddSibling))
                m_actions.onPatch(*t, titlePatch(outcome.title));
            if (outcome.kind == RowEditOutcome::Kind::commitAndAddSibling && m_actions.focusEntry)
                m_actions.focusEntry();
            // Catches up on a render that was put off during the edit. If the answer to the patch
            // has already redrawn the card, the flag is clear and nothing runs twice.
            if (m_renderPending)
                render();
        });
    };
    texts->addWidget(title);
    m_titles.insert(id, title);
    if (!shown.meta.isEmpty()) {
        auto *meta = new QLabel(shown.meta.join(QStringLiteral(" \u00B7 ")), row);
        meta->setObjectName(QStringLiteral("meetings.detail.task.meta"));
        meta->setFont(Typography::font(Typography::pointSize(ContrastTextStyle::metadata), QFont::Normal));
        if (shown.overdue)
            followTextColor(meta, SystemColor::red);
        texts->addWidget(meta);
    }
    line->addLayout(texts, 1);
    v->addLayout(line);

    // Every row gets its strip now, hidden unless selected, so setEditingID can open one without a
    // render that would take away the field being typed in.
    QWidget *strip = makeStrip(task, row);
    strip->setVisible(m_editingID == id);
    v->addWidget(strip);
    m_strips.insert(id, strip);

    row->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(row, &QWidget::customContextMenuRequested, this, [this, row, id](const QPoint &at) {
        // exec runs its own event loop, in which new tasks may arrive and delete this row. The row
        // is used only to work out the position, before that loop starts.
        QMenu menu(this);
        fillRowMenu(&menu, id);
        menu.exec(row->mapToGlobal(at));
    });
    new RowDragFrameReporter(row, id, *m_drag, m_space);
    m_rows.insert(id, row);
    return row;
}

void MeetingTasksCard::fillRowMenu(QMenu *menu, const QString &taskID)
{
    // Once the menu is gone: the answer may take the row away.
    menu->addAction(tasksCardText("Open in Tasks"), this, [this, taskID] {
        QTimer::singleShot(0, this, [this, taskID] {
            if (const std::optional<TaskOut> t = taskCopy(taskID); t && m_actions.onOpen)
                m_actions.onOpen(*t);
        });
    });
    menu->addAction(tasksCardText("Delete"), this, [this, taskID] {
        QTimer::singleShot(0, this, [this, taskID] {
            if (const std::optional<TaskOut> t = taskCopy(taskID); t && m_actions.onDelete)
                m_actions.onDelete(*t);
        });
    });
}

// Makes the due date, priority and close controls of one row. The labels are set once from the
// task, so a new value shows after the next render.
QWidget *MeetingTasksCard::makeStrip(const TaskOut &task, QWidget *parent)
{
    const QString id = task.id;
    auto *strip = new QWidget(parent);
    strip->setObjectName(QStringLiteral("meetings.detail.task.strip"));
    auto *h = new QHBoxLayout(strip);
    h->setContentsMargins(kStripIndent, Spacing::small, kRowInset, Spacing::small);
    h->setSpacing(Spacing::medium);
    const Date now = m_actions.now ? m_actions.now() : Date::now();

    auto *due = new StyledButton(strip);
    due->setObjectName(QStringLiteral("meetings.detail.task.due"));
    due->setLook(InlineActionStyle{});
    due->setIconName(QStringLiteral("calendar"));
    due->setTitle(task.dueAt ? taskDateLabel(*task.dueAt, false, now) : Strings::Tasks::dueDate());
    connect(due, &QAbstractButton::clicked, this, [this, id, due] { openDuePicker(id, due); });
    h->addWidget(due);

    auto *priority = new StyledButton(strip);
    priority->setObjectName(QStringLiteral("meetings.detail.task.priority"));
    priority->setLook(InlineActionStyle{});
    priority->setIconName(QStringLiteral("flag"));
    // Anything but 0 to 3 reads as none.
    priority->setTitle(ostrel::title(taskPriority(task.priority).value_or(TaskPriority::none)));
    connect(priority, &QAbstractButton::clicked, this, [this, id, priority] { openPriorityPicker(id, priority); });
    h->addWidget(priority);
    h->addStretch(1);

    auto *close = new RowActionButton(QStringLiteral("xmark"), tasksCardText("Close"), strip);
    close->setObjectName(QStringLiteral("meetings.detail.task.close"));
    close->setSide(22);
    connect(close, &QAbstractButton::clicked, this, [this] { setEditingID(std::nullopt); });
    h->addWidget(close);
    return strip;
}

// The popover can stay open while the tasks change, so its callbacks keep just the ID and fetch
// the current task when used. If the task is gone by then, nothing is sent.
void MeetingTasksCard::openDuePicker(const QString &taskID, QWidget *anchor)
{
    const std::optional<TaskOut> t = taskCopy(taskID);
    if (!t)
        return;
    DuePickerPopover::Callbacks callbacks;
    callbacks.removeLabel = tasksCardText("Remove due date");
    callbacks.onSet = [this, taskID](Date date) {
        if (const std::optional<TaskOut> t = taskCopy(taskID); t && m_actions.onPatch)
            m_actions.onPatch(*t, duePatch(date));
    };
    // Removing is offered only when there is a date to remove; it sends a patch with a null due
    // date.
    if (t->dueAt) {
        callbacks.onClear = [this, taskID] {
            if (const std::optional<TaskOut> t = taskCopy(taskID); t && m_actions.onPatch)
                m_actions.onPatch(*t, duePatch(std::nullopt));
        };
    }
    // A child of the card and not of the strip it opens at, because a render deletes the strips
    // and would take the popover with them.
    auto *popover = new DuePickerPopover(t->dueAt, std::nullopt, TaskReminder{}, std::move(callbacks), this,
                                         m_actions.now ? m_actions.now() : Date::now());
    popover->setObjectName(QStringLiteral("meetings.detail.task.duePicker"));
    popover->setAttribute(Qt::WA_DeleteOnClose);
    popover->popup(anchor);
}

void MeetingTasksCard::openPriorityPicker(const QString &taskID, QWidget *anchor)
{
    const std::optional<TaskOut> t = taskCopy(taskID);
    if (!t)
        return;
    // The task pages' four flag tiles; a choice sends its patch and closes the popover.
    const TaskPriority current = taskPriority(t->priority).value_or(TaskPriority::none);
    auto *picker = new TaskCapturePriorityPicker(current, {}, this);
    picker->setObjectName(QStringLiteral("meetings.detail.task.priorityPicker"));
    picker->setAttribute(Qt::WA_DeleteOnClose);
    const QPointer<TaskCapturePriorityPicker> alive(picker);
    for (std::size_t i = 0; i < picker->tiles().size(); ++i) {
        // The tile's index is used as the stored priority, so tile 2 sends 2. The order of the
        // tiles has to match the values of TaskPriority.
        const auto level = TaskPriority(std::int64_t(i));
        // The picker deletes itself on closing, so it is reached through a guarded pointer, and
        // the patch goes out a turn later, after the click has finished.
        connect(picker->tiles()[i], &QAbstractButton::clicked, this, [this, taskID, level, alive] {
            if (alive)
                alive->close();
            QTimer::singleShot(0, this, [this, taskID, level] {
                if (const std::optional<TaskOut> t = taskCopy(taskID); t && m_actions.onPatch)
                    m_actions.onPatch(*t, priorityPatch(level));
            });
        });
    }
    picker->popup(anchor);
}

void MeetingTasksCard::beginDrag(const QString &taskID, const Group &group, const RowDragAnchor &anchor)
{
    if (!group.draggable(taskID))
        return;
    // The dragged item's subtasks of this group travel with it.
    const TaskTree tree(m_tasks);
    // Only descendants listed in this group are taken along; a subtask shown under another topic
    // stays where it is.
    const QSet<QString> descendants = tree.descendantIDs(taskID, false);
    std::set<QString> subtree;
    for (const VisibleRow &row : group.rows)
        if (descendants.contains(row.id()))
            subtree.insert(row.id());
    // Noted before the drag begins, because placeRows adds its offsets to these positions and
    // passes over rows that have none.
    m_restingY.clear();
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it)
        if (it.value())
            m_restingY.insert(it.key(), it.value()->y());
    m_drag->begin(taskID, group.candidates, {}, subtree, {}, false, anchor);
}

// Ends a drag by its drop: works out the new order, puts the rows back, then tells the host. The
// rows stand in the old order until the host supplies the tasks again.
void MeetingTasksCard::endDrag()
{
    std::optional<std::vector<QString>> order;
    // Read before the reset below, which ends the drag this plan and slot belong to. Without a
    // slot there is no new order, and the drop changes nothing.
    if (m_drag->plan() && m_drag->slot())
        order = m_drag->plan()->reorderedCandidates(m_drag->slot()->insertAt);
    m_drag->reset();
    placeRows();
    if (order) {
        // The group's roots take the places they held among all the tasks, in their new order.
        if (const auto next = TaskTree::reorderedInPlace(m_tasks, *order)) {
            // The host gets the IDs of all tasks, not just the group's. Among A, x, C, D with the
            // group's roots A, C, D, dropping D first gives D, x, A, C: x keeps its place. A drop
            // that leaves the list as it was sends nothing.
            QStringList ids;
            for (const TaskOut &t : *next)
                ids << t.id;
            QStringList before;
            for (const TaskOut &t : m_tasks)
                before << t.id;
            // Out of the grip's own release: the host's answer redraws the rows.
            if (ids != before && m_actions.onReorder)
                QTimer::singleShot(0, this, [this, ids] {
                    if (m_actions.onReorder)
                        m_actions.onReorder(ids);
                });
        }
    }
    if (m_renderPending)
        QTimer::singleShot(0, this, &MeetingTasksCard::render);
}

// Runs on every change of the drag and once more when it ends. Outside a drag m_restingY is empty,
// so a repeated call moves no row and only lays the sections out again.
void MeetingTasksCard::placeRows()
{
    // The rows slide by their offsets while a drag runs; back in their layout places after it.
    const bool dragging = m_drag->draggingID().has_value();
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it) {
        QWidget *row = it.value();
        if (!row || !m_restingY.contains(it.key()))
            continue;
        // Counts from the resting place and not from where the row is now, so offsets do not pile
        // up: a row resting at 80 with an offset of -37.6 goes to 42. The dragged row and its
        // subtasks are raised to pass over the others.
        row->move(row->x(), m_restingY.value(it.key()) + (dragging ? int(std::lround(m_drag->rowOffset(it.key()))) : 0));
        if (dragging && (m_drag->draggingID() == it.key() || m_drag->subtree().count(it.key())))
            row->raise();
    }
    if (dragging && m_drag->ghost()) {
        m_ghost->setGhost(m_drag->ghost());
        // The ghost is a sibling of the sections, so it must be raised above them to be seen over
        // their rows.
        m_ghost->raise();
    } else {
        m_ghost->setGhost(std::nullopt);
    }
    if (!dragging) {
        m_restingY.clear();
        for (QWidget *section : {m_open, m_completed}) {
            // Rows moved by hand leave the layout believing it is up to date. It has to be
            // invalidated first, or activate would do nothing and the rows would stay shifted.
            section->layout()->invalidate();
            section->layout()->activate();
        }
    }
}

} // namespace ostrel

#include "moc_MeetingTasksCard.cpp"
