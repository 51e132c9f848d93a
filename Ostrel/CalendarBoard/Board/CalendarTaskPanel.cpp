#include "Ostrel/CalendarBoard/Board/CalendarTaskPanel.h"

#include "Ostrel/Design/ActionFeedbackHost.h"
#include "Ostrel/Design/AccessiblePopover.h"
#include "Ostrel/Design/DesignAccessibility.h"
#include "Ostrel/Design/AppSurface.h"
#include "Ostrel/Design/AppearanceTextColor.h"
#include "Ostrel/Design/ContrastForeground.h"
#include "Ostrel/Design/DatePickerLook.h"
#include "Ostrel/Design/MnemonicText.h"

#include "OstrelKit/Strings/Strings.h"

#include "Ostrel/CalendarBoard/Planning/CalendarPlanningRules.h"

#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/CommandMenu.h"
#include "Ostrel/Shell/ScopeSummary.h"
#include "Ostrel/Shell/SearchFields.h"
#include "Ostrel/Shell/SidebarRows.h"
#include "Ostrel/Shell/SortCommands.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/QuietControls.h"
#include "Ostrel/Design/RebuildFocus.h"
#include "Ostrel/Design/RowChrome.h"
#include "Ostrel/Design/SessionScroll.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/Typography.h"
#include "Ostrel/Design/TaskDateColors.h"

#include "OstrelKit/Tasks/QuickAddParser.h"
#include "OstrelKit/Tasks/TaskCaptureMetadata.h"
#include "OstrelKit/Tasks/TaskRowMetadata.h"

#include <QtGui/QContextMenuEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtCore/QDate>
#include <QtCore/QTimer>
#include <QtWidgets/QCalendarWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGraphicsDropShadowEffect>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMenu>
#include <QtWidgets/QScrollBar>
#include <QtGui/QResizeEvent>
#include <QtGui/QTextLayout>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>

namespace ostrel::calendar {

namespace {
QFont rowTitleFont() { return Typography::font(Typography::contrastFont(ContrastTextStyle::rowTitle, QFont::Normal)); }
QFont rowMetaFont() { return Typography::font(Typography::contrastFont(ContrastTextStyle::metadata, QFont::Normal)); }
} // namespace

struct CalendarTaskRowMetrics {
    QFont titleFont = rowTitleFont();
    QFont metaFont = rowMetaFont();
    QFontMetrics title{titleFont};
    QFontMetrics meta{metaFont};
};

namespace {

const char *const kRowTaskID = "ostrelTaskID";

// Leading: the pill's padding (18 and the gutter of 8), the row's own 16, the 16-point checkbox
// and 10 of spacing, so the text and the separator start 68 points in. Trailing: 10 of spacing
// before the schedule button, then the pill's 18.
constexpr int kRowTextLeading = 18 + 8 + 16 + 16 + 10;
constexpr int kRowTrailing = 18;
constexpr int kRowVerticalPadding = 10 + 10;
constexpr int kRowLineSpacing = 4;
constexpr int kCheckboxSize = 16;
constexpr int kCheckboxTop = 2;

// The schedule button of a row, as every row shows it.
DetailActionButton *makeScheduleButton(QWidget *parent)
{
    auto *button = new DetailActionButton(QStringLiteral("calendar"), Strings::App::scheduleTask(), parent);
    button->setObjectName(QStringLiteral("calendar.task.schedule"));
    button->setTone(ActionTone::neutral);
    button->setStyle(HeaderActionStyle::subtleSolid);
    button->setIconPointSize(13.5);
    button->setIconOpacity(1);
    button->setTitleInset(9);
    return button;
}

int textWidth(int rowWidth, QSize button) { return rowWidth - kRowTextLeading - 10 - button.width() - kRowTrailing; }

// The title wrapped at word boundaries to at most two lines, the second cut with an ellipsis.
QStringList titleLines(const QString &title, const QFont &font, int width)
{
    const QFontMetrics metrics(font);
    if (width <= 0 || metrics.horizontalAdvance(title) <= width)
        return {title};
    QTextLayout layout(title, font);
    layout.beginLayout();
    QTextLine first = layout.createLine();
    first.setLineWidth(width);
    layout.endLayout();
    const int cut = std::max(1, first.textLength());
    const QString rest = title.mid(cut).trimmed();
    if (rest.isEmpty())
        return {title.left(cut).trimmed()};
    return {title.left(cut).trimmed(), metrics.elidedText(rest, Qt::ElideRight, width)};
}

// An entry wider than the room it may take is cut to it with an ellipsis.
QString fittedEntry(const QString &entry, int width, const QFontMetrics &metrics)
{
    return width > 0 && metrics.horizontalAdvance(entry) > width ? metrics.elidedText(entry, Qt::ElideRight, width) : entry;
}

// How far the metadata's lines may run. Entries wrap at the text column; one wider than the
// column stands whole on its own line, reaching on under the schedule button to the row's edge
// once the line lies below the button; only past that is it cut.
struct MetaReach {
    int column = 0;      // the text column: where lines wrap
    int row = 0;         // from the column's start to the row's trailing edge
    int firstLineTop = 0;   // the first metadata line's top, from the row's content top
    int lineSpacing = 0;
    int buttonHeight = 0;
    // Nothing is cut before the row has been given a width.
    int limit(int line) const { return column <= 0 ? 0 : firstLineTop + line * lineSpacing >= buttonHeight ? row : column; }
};

MetaReach metaReach(int titleLineCount, int rowWidth, QSize button, const QFontMetrics &title, const QFontMetrics &meta)
{
    MetaReach reach;
    reach.column = textWidth(rowWidth, button);
    reach.row = reach.column + 10 + button.width();
    reach.firstLineTop = titleLineCount * title.lineSpacing() + kRowLineSpacing;
    reach.lineSpacing = meta.lineSpacing();
    reach.buttonHeight = button.height();
    return reach;
}

// The metadata's entries grouped into lines: a line takes whole entries while the line, measured
// as drawn, fits the column. The row's height and its label both follow this grouping, so the
// label never wraps where the height did not count a line.
QList<QStringList> metaLineGroups(const QStringList &meta, const MetaReach &reach, const QFontMetrics &metrics)
{
    static const QString gap = QStringLiteral("\u00A0\u00A0 ");
    QList<QStringList> lines;
    QString line;
    for (const QString &raw : meta) {
        if (!lines.isEmpty() && metrics.horizontalAdvance(line + gap + raw) <= reach.column) {
            lines.back() << raw;
            line += gap + raw;
            continue;
        }
        const QString entry = fittedEntry(raw, reach.limit(int(lines.size())), metrics);
        lines.append(QStringList{entry});
        line = entry;
    }
    return lines;
}

int rowHeight(const CalendarTaskRowContent &content, int width, QSize button, const CalendarTaskRowMetrics &metrics)
{
    const int text = textWidth(width, button);
    const int lines = int(titleLines(content.title, metrics.titleFont, text).size());
    int textHeight = lines * metrics.title.lineSpacing();
    if (!content.meta.isEmpty()) {
        const MetaReach reach = metaReach(lines, width, button, metrics.title, metrics.meta);
        textHeight += kRowLineSpacing + std::max(1, int(metaLineGroups(content.meta, reach, metrics.meta).size())) * metrics.meta.lineSpacing();
    }
    return kRowVerticalPadding + std::max({textHeight, kCheckboxTop + kCheckboxSize, button.height()});
}

// The lifted look of a row being carried: its shadow, and the whole row at 0.9 opacity.
class LiftedRowEffect : public QGraphicsDropShadowEffect {
public:
    explicit LiftedRowEffect(QObject *parent) : QGraphicsDropShadowEffect(parent)
    {
        setColor(QColor(0, 0, 0, int(0.28 * 255)));
        setBlurRadius(12);
        setOffset(0, 3);
    }

protected:
    void draw(QPainter *painter) override
    {
        painter->save();
        painter->setOpacity(painter->opacity() * 0.9);
        QGraphicsDropShadowEffect::draw(painter);
        painter->restore();
    }
};

// One task of the panel in the shared row pill: the completion box, the title over its metadata
// line and the schedule button. The texts take no mouse events: a press on them or on the row's
// free space reaches the panel, which makes it a click (open the task) or a drag.
class PanelTaskRow : public RowPillWidget {
public:
    PanelTaskRow(const QString &taskID, const CalendarTaskRowContent &content, Date now, QWidget *parent)
        : RowPillWidget(Kind::pill, parent), m_content(content), m_now(now)
    {
        setObjectName(QStringLiteral("calendar.tasks.row.") + taskID);
        setProperty(kRowTaskID, taskID);
        setLeadingGutter(8);
        setDividerInsets(68, 18, 0.5);
        auto *outer = new QHBoxLayout(this);
        outer->setSpacing(0);
        auto *line = new QHBoxLayout;
        line->setContentsMargins(16, 0, 0, 0);
        line->setSpacing(10);
        outer->addLayout(line);

        m_checkbox = new TaskCheckbox(kCheckboxSize, this);
        m_checkbox->setObjectName(QStringLiteral("calendar.tasks.row.complete"));
        m_checkbox->setDone(content.done);
        m_checkbox->setAccessibleName(content.done ? Strings::Tasks::reopenTaskTitle(content.title)
                                                   : Strings::Tasks::completeTaskTitle(content.title));
        auto *box = new QVBoxLayout;
        box->setContentsMargins(0, kCheckboxTop, 0, 0);
        box->addWidget(m_checkbox);
        box->addStretch(1);
        line->addLayout(box);

        auto *column = new QVBoxLayout;
        column->setSpacing(kRowLineSpacing);
        m_title = new QLabel(content.title, this);
        m_title->setObjectName(QStringLiteral("calendar.tasks.row.title"));
        m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_title->setFont(rowTitleFont());
        m_title->setMinimumWidth(0);
        m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        column->addWidget(m_title);
        if (!content.meta.isEmpty()) {
            m_meta = new QLabel(this);
            m_meta->setObjectName(QStringLiteral("calendar.tasks.row.meta"));
            m_meta->setAttribute(Qt::WA_TransparentForMouseEvents);
            m_meta->setTextFormat(Qt::RichText);
            // Lines are broken by the row (see fillMeta), never by the label.
            m_meta->setWordWrap(false);
            m_meta->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            m_meta->setFont(rowMetaFont());
            // The column keeps the label's place; the label itself may run on past the column
            // (see MetaReach), so it lies over that place rather than in the layout.
            m_metaSlot = new QWidget(this);
            m_metaSlot->setAttribute(Qt::WA_TransparentForMouseEvents);
            m_metaSlot->installEventFilter(this);
            column->addWidget(m_metaSlot);
        }
        column->addStretch(1);
        line->addLayout(column, 1);

        m_schedule = makeScheduleButton(this);
        line->addWidget(m_schedule, 0, Qt::AlignTop);
        recolour();
        connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, this, [this] { recolour(); });
    }

    TaskCheckbox *checkbox() const { return m_checkbox; }
    DetailActionButton *scheduleButton() const { return m_schedule; }

    // The separator gives way under a row that is hovered, selected or carried.
    void setRowState(bool hovered, bool selected, bool dragging, bool schedulingEnabled)
    {
        setHovered(hovered);
        setSelected(selected);
        setDivider(!hovered && !selected && !dragging);
        m_schedule->setActionEnabled(schedulingEnabled);
        setCursor(schedulingEnabled ? Qt::OpenHandCursor : Qt::ArrowCursor);
        if (dragging == m_dragging)
            return;
        m_dragging = dragging;
        setGraphicsEffect(dragging ? new LiftedRowEffect(this) : nullptr);
        update();
    }
    bool dragging() const { return m_dragging; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        RowPillWidget::resizeEvent(event);
        const QStringList lines = titleLines(m_content.title, m_title->font(), textWidth(width(), m_schedule->sizeHint()));
        m_titleLineCount = int(lines.size());
        m_title->setText(lines.join(QLatin1Char('\n')));
        fillMeta();
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_metaSlot && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
            placeMeta();
        return RowPillWidget::eventFilter(watched, event);
    }

    void paintEvent(QPaintEvent *event) override
    {
        if (m_dragging) {
            QPainter painter(this);
            painter.fillRect(rect(), SystemColors::color(SystemColor::textBackground, Environment::appearance(this)));
        }
        RowPillWidget::paintEvent(event);
    }

private:
    void recolour()
    {
        const Appearance a = Environment::appearance(this);
        QPalette p = m_title->palette();
        p.setColor(QPalette::WindowText, SystemColors::color(SystemColor::label, a));
        m_title->setPalette(p);
        if (!m_meta)
            return;
        fillMeta();
        QPalette mp = m_meta->palette();
        mp.setColor(QPalette::WindowText, SystemAppearance::secondaryTextColor().resolve(a));
        m_meta->setPalette(mp);
    }

    // The lines of the row's height in the muted colour; only the due entry takes the date's own
    // colour, its transparency kept (the muted one is the label's at 65 %). An entry wider than the text column is cut with an ellipsis rather than clipped.
    void fillMeta()
    {
        if (!m_meta)
            return;
        const Appearance a = Environment::appearance(this);
        const QFontMetrics metrics(m_meta->font());
        const QList<QStringList> groups
            = metaLineGroups(m_content.meta, metaReach(m_titleLineCount, width(), m_schedule->sizeHint(), QFontMetrics(m_title->font()), metrics),
                             metrics);
        QStringList lines;
        int index = 0;
        for (const QStringList &group : groups) {
            QStringList parts;
            for (const QString &entry : group) {
                QString part = entry.toHtmlEscaped();
                if (m_content.dueEntry == index && m_content.dueAt)
                    part = QStringLiteral("<span style=\"color:%1\">%2</span>")
                               .arg(dueDateColor(*m_content.dueAt, m_content.done, m_now).resolve(a).name(QColor::HexArgb), part);
                parts << part;
                ++index;
            }
            lines << parts.join(QStringLiteral("&nbsp;&nbsp; "));
        }
        m_meta->setText(QStringLiteral("<span style=\"white-space:nowrap\">%1</span>").arg(lines.join(QStringLiteral("<br>"))));
        m_metaSlot->setFixedHeight(std::max(int(groups.size()) * metrics.lineSpacing(), m_meta->sizeHint().height()));
        placeMeta();
    }

    // Over its place in the column, as wide as from there to the row's trailing edge.
    void placeMeta()
    {
        if (!m_meta || !m_schedule)
            return;
        const QRect slot = m_metaSlot->geometry();
        const int trailing = m_schedule->geometry().right() + 1;
        m_meta->setGeometry(slot.x(), slot.y(), std::max(slot.width(), trailing - slot.x()), slot.height());
    }

    CalendarTaskRowContent m_content;
    Date m_now;
    TaskCheckbox *m_checkbox;
    QLabel *m_title;
    QLabel *m_meta = nullptr;
    QWidget *m_metaSlot = nullptr;
    int m_titleLineCount = 1;
    DetailActionButton *m_schedule = nullptr;
    bool m_dragging = false;
};

// A row shown outside the panel's list (the day review) takes its own presses and keys: a click
// or Return opens its task, a drag carries it, the menu key or a right click offers its menu. The
// row holds the mouse and the keys while a press lasts, as the list's viewport does for its rows.
class OutsideRowInput final : public QObject {
public:
    struct Actions {
        std::function<CalendarTaskDragHandle::Target()> target;
        std::function<void()> open;
        std::function<void(QPoint global)> menu;
    };
    OutsideRowInput(QWidget *row, Actions actions) : QObject(row), m_row(row), m_handle(row), m_actions(std::move(actions))
    {
        row->setFocusPolicy(Qt::StrongFocus);
        row->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_row)
            return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() != Qt::LeftButton || CalendarTaskDragHandle::passesThrough(*mouse))
                return false;
            m_row->setFocus(Qt::MouseFocusReason);
            m_handle.press(mouse->globalPosition().toPoint(), m_actions.target());
            return true;
        }
        case QEvent::MouseMove:
            return m_handle.move(static_cast<QMouseEvent *>(event)->globalPosition().toPoint());
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton)
                return false;
            return m_handle.release(static_cast<QMouseEvent *>(event)->globalPosition().toPoint());
        case QEvent::ContextMenu:
            if (m_handle.pressed())
                return true;
            m_actions.menu(static_cast<QContextMenuEvent *>(event)->globalPos());
            return true;
        case QEvent::KeyPress: {
            auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier)
                return m_handle.escape();
            if (m_handle.pressed())
                return true;
            const bool plain = !(key->modifiers() & ~Qt::KeypadModifier);
            if (plain && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Space)) {
                m_actions.open();
                return true;
            }
            return false;
        }
        case QEvent::Hide:
            m_handle.hidden();
            return false;
        default:
            return false;
        }
    }

private:
    QWidget *m_row;
    CalendarTaskDragHandle m_handle;
    Actions m_actions;
};

} // namespace

CalendarTaskRowContent calendarTaskRowContent(const TaskOut &task, const std::optional<QString> &listName,
                                              const std::optional<QString> &plannedTime, Date now,
                                              const GregorianCalendar &calendar)
{
    CalendarTaskRowContent content;
    content.title = task.title;
    content.done = task.done;
    // The panel's rows always offer scheduling, so the schedule entry is always there.
    const TaskRowMetadata line = taskRowMetadata(task, listName, true, plannedTime, now, calendar);
    content.meta = line.entries;
    content.dueEntry = line.dueEntry;
    if (task.dueAt) {
        content.dueAt = task.dueAt;
        content.overdue = !task.done && *task.dueAt < now;
    }
    return content;
}

CalendarTaskPanel::CalendarTaskPanel(Environment environment, CalendarTaskDragContext *drag, QWidget *parent)
    : QWidget(parent), m_env(std::move(environment)), m_drag(drag)
{
    setObjectName(QStringLiteral("calendar.tasks"));
    m_filters.date = m_env.now();
    m_authObserver = ScopedObserver(NotificationCenter::defaultCenter(), QStringLiteral("ostrel.authChanged"), [this](const Notification &) {
        for (AccessiblePopover *popover : findChildren<AccessiblePopover *>(QString(), Qt::FindDirectChildrenOnly))
            popover->close();
        m_search->clear();
        m_filters = CalendarTaskFilters{};
        m_filters.date = m_env.now();
        const CalendarTaskScope all{CalendarTaskScope::All{}};
        const bool scoped = !(m_scope == all);
        m_scope = all;
        refresh();
        if (scoped)
            Q_EMIT scopeChanged();
    });
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 4, 0, 0);
    root->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(14, 0, 14, 0);
    header->setSpacing(8);
    m_listButton = new QPushButton(this);
    m_listButton->setObjectName(QStringLiteral("calendar.tasks.lists"));
    m_listButton->setFlat(true);
    m_listButton->setAccessibleName(Strings::App::browseTaskLists());
    m_listButton->setMinimumHeight(30);
    m_listButton->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *listLabel = new QHBoxLayout(m_listButton);
    listLabel->setContentsMargins(0, 0, 0, 0);
    listLabel->setSpacing(8);
    m_listTitle = new QLabel(m_listButton);
    m_listTitle->setObjectName(QStringLiteral("calendar.tasks.lists.title"));
    m_listTitle->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::body, QFont::Medium)));
    m_listTitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_listTitle->setAttribute(Qt::WA_TransparentForMouseEvents);
    listLabel->addWidget(m_listTitle, 1);
    auto *chevron = new QLabel(m_listButton);
    chevron->setPixmap(Icons::pixmap(QStringLiteral("chevron.down"), 11,
                                     SystemColors::color(SystemColor::secondaryLabel, AppearanceMonitor::shared().current()), false,
                                     devicePixelRatioF()));
    chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
    listLabel->addWidget(chevron);
    m_listTitle->installEventFilter(this);
    connect(m_listButton, &QPushButton::clicked, this, &CalendarTaskPanel::openListBrowser);
    header->addWidget(m_listButton, 1);
    header->addSpacing(8);
    m_filterButton = new DetailCommandMenu(QStringLiteral("line.3.horizontal.decrease"), Strings::App::filterTasks(), this);
    m_filterButton->setAccessibilityID(QStringLiteral("calendar.tasks.filters"));
    m_filterButton->setTone(ActionTone::neutral);
    m_filterButton->setStyle(HeaderActionStyle::subtleSolid);
    m_filterButton->setCommandSource([this] { return filterCommands(); });
    header->addWidget(m_filterButton);
    root->addLayout(header);

    // A series' title with its refresh and close controls.
    m_followUpHeader = new QWidget(this);
    m_followUpHeader->setObjectName(QStringLiteral("calendar.tasks.followups"));
    // Keeps to its row's height when the list below is empty.
    m_followUpHeader->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *followUps = new QHBoxLayout(m_followUpHeader);
    followUps->setContentsMargins(14, 0, 14, 10);
    followUps->setSpacing(8);
    // The series' title with its symbol, as one label.
    auto *titled = new QHBoxLayout;
    titled->setSpacing(6);
    m_followUpIcon = new QLabel(m_followUpHeader);
    m_followUpIcon->setObjectName(QStringLiteral("calendar.tasks.followups.icon"));
    DesignAccessibility::setDecorative(m_followUpIcon);
    titled->addWidget(m_followUpIcon);
    m_followUpLabel = new QLabel(m_followUpHeader);
    m_followUpLabel->setObjectName(QStringLiteral("calendar.tasks.followups.title"));
    m_followUpLabel->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::body, QFont::Medium)));
    m_followUpLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    titled->addWidget(m_followUpLabel, 1);
    followUps->addLayout(titled, 1);
    const auto headerButton = [this](const QString &icon, const QString &help) {
        auto *button = new DetailActionButton(icon, help, m_followUpHeader);
        button->setTone(ActionTone::neutral);
        button->setStyle(HeaderActionStyle::subtleSolid);
        button->setIconPointSize(13.5);
        button->setIconOpacity(1);
        button->setTitleInset(9);
        return button;
    };
    m_followUpRefresh = headerButton(QStringLiteral("arrow.clockwise"), Strings::App::refreshActionItems());
    m_followUpRefresh->setObjectName(QStringLiteral("calendar.tasks.followups.refresh"));
    connect(m_followUpRefresh, &QAbstractButton::clicked, this, [this] {
        if (m_refreshFollowUps)
            m_refreshFollowUps();
    });
    followUps->addWidget(m_followUpRefresh);
    auto *showAll = headerButton(QStringLiteral("xmark"), Strings::App::showAllTasks());
    showAll->setObjectName(QStringLiteral("calendar.tasks.followups.close"));
    connect(showAll, &QAbstractButton::clicked, this, [this] { setScope(CalendarTaskScope{CalendarTaskScope::All{}}); });
    followUps->addWidget(showAll);
    root->addWidget(m_followUpHeader);

    auto *searchField = new SidebarSearchField(Strings::App::searchTasks(), QMargins(14, 12, 14, 10), [] {}, this);
    m_search = searchField->field()->input();
    m_search->setObjectName(QStringLiteral("calendar.tasks.search"));
    m_search->setAccessibleName(Strings::App::searchTasks());
    connect(m_search, &QLineEdit::textChanged, this, &CalendarTaskPanel::refresh);
    root->addWidget(searchField);

    // The summary (filter chips, the count and "Clear filter") follows it; made in showSummary().
    m_searchField = searchField;


    // The empty state: one stack at the top of the list's place, its parts 10 points apart.
    m_emptyBox = new QWidget(this);
    m_emptyBox->setObjectName(QStringLiteral("calendar.tasks.empty.box"));
    m_emptyBox->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto *emptyColumn = new QVBoxLayout(m_emptyBox);
    emptyColumn->setContentsMargins(24, 24, 24, 24);
    emptyColumn->setSpacing(10);
    m_empty = new QLabel(m_emptyBox);
    m_empty->setObjectName(QStringLiteral("calendar.tasks.empty"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);
    m_empty->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::body, QFont::Medium)));
    emptyColumn->addWidget(m_empty);
    m_emptyDetail = new QLabel(m_emptyBox);
    m_emptyDetail->setObjectName(QStringLiteral("calendar.tasks.empty.detail"));
    m_emptyDetail->setAlignment(Qt::AlignCenter);
    m_emptyDetail->setWordWrap(true);
    m_emptyDetail->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Medium)));
    followContrastForeground(m_emptyDetail);
    emptyColumn->addWidget(m_emptyDetail);
    m_emptyAction = new QuietActionButton(QString(), std::nullopt, ActionTone::neutral, m_emptyBox);
    m_emptyAction->setObjectName(QStringLiteral("calendar.tasks.empty.action"));
    connect(m_emptyAction, &QAbstractButton::clicked, this, [this] {
        switch (m_shownEmpty.action) {
        case EmptyState::Action::clearSearch:
            m_search->clear();
            m_search->setFocus(Qt::OtherFocusReason);
            break;
        case EmptyState::Action::clearFilters:
            m_filters = CalendarTaskFilters{};
            m_filters.date = m_env.now();
            refresh();
            break;
        case EmptyState::Action::showAllTasks:
            setScope(CalendarTaskScope{CalendarTaskScope::All{}});
            break;
        case EmptyState::Action::none:
            break;
        }
    });
    emptyColumn->addWidget(m_emptyAction, 0, Qt::AlignHCenter);
    root->addWidget(m_emptyBox);

    m_rows = new QListWidget(this);
    m_rows->setObjectName(QStringLiteral("calendar.tasks.rows"));
    m_rows->setAccessibleName(Strings::App::tasks());
    m_rows->setFrameShape(QFrame::NoFrame);
    // The rows' boxes and buttons are the list's content: a notice keeps its corner over them.
    ActionFeedbackHost::letCardsCover(m_rows);
    // Row widgets are made only for the rows in view.
    connect(m_rows->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { fillVisibleRows(); });
    m_rows->setWordWrap(false);
    m_rows->setTextElideMode(Qt::ElideRight);
    m_rows->setSelectionMode(QAbstractItemView::NoSelection);
    m_rows->viewport()->installEventFilter(this);
    m_rows->installEventFilter(this);
    m_handle = std::make_unique<CalendarTaskDragHandle>(m_rows->viewport());
    m_rows->viewport()->setMouseTracking(true);
    root->addWidget(m_rows, 1);
    // Takes the list's place while it is hidden, so that the empty state stays at the top.
    root->addStretch(0);
    m_scrollMemory = new SessionScrollMarker(m_rows, SessionScrollMemory::shared());
    {
        std::unique_ptr<DetailActionButton> probe(makeScheduleButton(nullptr));
        m_scheduleButtonSize = probe->sizeHint();
    }
    // The carried row's look follows the drag context.
    if (m_drag)
        connect(m_drag, &CalendarTaskDragContext::transferChanged, this, &CalendarTaskPanel::applyRowStates);

    refresh();
}

void CalendarTaskPanel::setContent(std::vector<TaskOut> tasks, std::vector<TaskListOut> lists, std::vector<WorkSessionOut> sessions)
{
    setSharedContent(std::make_shared<const std::vector<TaskOut>>(std::move(tasks)), std::move(lists), std::move(sessions));
}

void CalendarTaskPanel::setSharedContent(std::shared_ptr<const std::vector<TaskOut>> tasks, std::vector<TaskListOut> lists,
                                         std::vector<WorkSessionOut> sessions)
{
    // The first lists given are where the panel starts, not a change: a scope naming a list they
    // lack is kept until the lists next change.
    const bool listsChanged = std::exchange(m_listsGiven, true) && lists != m_lists;
    m_lists = std::move(lists);
    m_sessions = std::move(sessions);
    // The records are compared here, once per content; a keystroke in the search does not. The
    // projection keeps the tasks: the panel holds no copy of its own.
    m_projection.setRecords(std::move(tasks), m_sessions);
    if (listsChanged) {
        // A scoped list that went away falls back to every list.
        if (const auto *list = std::get_if<CalendarTaskScope::List>(&m_scope.value))
            if (std::none_of(m_lists.begin(), m_lists.end(), [&](const TaskListOut &l) { return l.id == list->id; })) {
                m_scope = CalendarTaskScope{CalendarTaskScope::All{}};
                refresh();
                // The host keeps the scope too.
                Q_EMIT scopeChanged();
                return;
            }
    }
    refresh();
}

void CalendarTaskPanel::setTasks(std::vector<TaskOut> tasks, std::vector<WorkSessionOut> sessions)
{
    setContent(std::move(tasks), m_lists, std::move(sessions));
}

void CalendarTaskPanel::setTasks(std::shared_ptr<const std::vector<TaskOut>> tasks, std::vector<WorkSessionOut> sessions)
{
    m_sessions = std::move(sessions);
    m_projection.setRecords(std::move(tasks), m_sessions);
    refresh();
}

void CalendarTaskPanel::setFollowUps(QSet<QString> taskIDs, std::optional<QString> title)
{
    if (taskIDs == m_followUps && title == m_followUpTitle)
        return;
    m_followUps = std::move(taskIDs);
    m_followUpTitle = std::move(title);
    refresh();
}

void CalendarTaskPanel::setFollowUpLoading(bool loading, std::function<void()> onRefresh)
{
    const bool changed = loading != m_loadingFollowUps || static_cast<bool>(onRefresh) != static_cast<bool>(m_refreshFollowUps);
    m_loadingFollowUps = loading;
    m_refreshFollowUps = std::move(onRefresh);
    if (changed)
        refresh();
}

void CalendarTaskPanel::setScope(const CalendarTaskScope &scope)
{
    if (scope == m_scope)
        return;
    m_scope = scope;
    refresh();
    Q_EMIT scopeChanged();
}

void CalendarTaskPanel::setFilters(const CalendarTaskFilters &filters)
{
    m_filters = filters;
    refresh();
}

void CalendarTaskPanel::showScopeTitle()
{
    // The button's value, where AT-SPI reads it for a push button: after its name.
    m_listButton->setAccessibleDescription(scopeTitle());
    m_listButton->setToolTip(scopeTitle());
    elideListTitle();
}

void CalendarTaskPanel::elideListTitle()
{
    m_listTitle->setText(m_listTitle->fontMetrics().elidedText(scopeTitle(), Qt::ElideRight, std::max(0, m_listTitle->width())));
}

void CalendarTaskPanel::openListBrowser()
{
    // A second press on the button closes the open browser there.
    if (m_listBrowser) {
        m_listBrowser->close();
        return;
    }
    if (m_dateChooser)
        m_dateChooser->close();
    std::vector<SidebarCollectionOption> options;
    options.push_back({QStringLiteral("all"), Strings::App::allLists(), QStringLiteral("list.bullet"), std::nullopt});
    for (const TaskListOut &list : m_lists)
        options.push_back({QStringLiteral("list:") + QString::number(list.id), list.name,
                           Icons::has(list.icon) ? list.icon : QStringLiteral("list.bullet"), std::nullopt});
    // A scope naming a list that is gone marks "all", as its title reads.
    const auto *list = std::get_if<CalendarTaskScope::List>(&m_scope.value);
    const bool listed = list && std::any_of(m_lists.begin(), m_lists.end(), [&](const TaskListOut &l) { return l.id == list->id; });
    const QString selection = listed ? QStringLiteral("list:") + QString::number(list->id) : QStringLiteral("all");
    // A window a screen reader lists, named, with its search and rows inside (a popup window is
    // left out of the program's windows).
    auto *popup = new AccessiblePopover(this, Strings::App::browseTaskLists());
    popup->setObjectName(QStringLiteral("calendar.tasks.listBrowser"));
    popup->setAttribute(Qt::WA_DeleteOnClose);
    popup->setAnchor(m_listButton);
    // Edged as the other popovers are: in dark its surface is close to the panel's under it.
    popup->setFrameShape(QFrame::StyledPanel);
    ostrel::Environment::set(popup, ostrel::Environment::appColorIdentity, int(AppColorIdentity::tasks));
    auto *layout = new QVBoxLayout(popup);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new SidebarCollectionPicker(Strings::App::browseTaskLists(), std::move(options), selection,
                                                  [this](const QString &id) { selectCollection(id); }, popup));
    m_listBrowser = popup;
    popup->adjustSize();
    popup->popUp(m_listButton->mapToGlobal(QPoint(0, m_listButton->height())));
}

void CalendarTaskPanel::selectCollection(const QString &id)
{
    if (id == QLatin1String("all")) {
        setScope(CalendarTaskScope{CalendarTaskScope::All{}});
    } else if (id.startsWith(QLatin1String("list:"))) {
        bool ok = false;
        const qlonglong listID = id.mid(5).toLongLong(&ok);
        if (ok)
            setScope(CalendarTaskScope{CalendarTaskScope::List{listID}});
    }
    if (m_listBrowser)
        m_listBrowser->close();
}

std::vector<Command> CalendarTaskPanel::filterCommands()
{
    using D = CalendarTaskFilters::Deadline;
    const auto apply = [this](auto change) {
        return [this, change](auto... value) {
            change(value...);
            refresh();
        };
    };
    return SortCommands::calendarTaskFilter(m_filters, apply([this](bool none) { m_filters.noUpcomingTime = none; }),
                                            apply([this](D deadline) { m_filters.deadline = deadline; }),
                                            // A command runs after the menu has closed; the chooser is a popup of its own.
                                            [this] { showDateChooser(); },
                                            apply([this] {
                                                m_filters = CalendarTaskFilters{};
                                                m_filters.date = m_env.now();
                                            }));
}

void CalendarTaskPanel::showDateChooser()
{
    if (m_listBrowser)
        m_listBrowser->close();
    if (m_dateChooser)
        m_dateChooser->close();
    auto *popup = new AccessiblePopover(this, Strings::App::deadline());
    popup->setObjectName(QStringLiteral("calendar.tasks.filters.date"));
    AppSurface::applyPopup(popup);
    popup->setFrameShape(QFrame::StyledPanel);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    m_dateChooser = popup;
    // The chooser's text is set at 13 points; the heading at its own size.
    popup->setFont(Typography::font(13));
    // 280 wide where the month fits; wider where this font's month does not, never clipped.
    popup->setMinimumWidth(280);
    auto *column = new QVBoxLayout(popup);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    auto *heading = new QLabel(Strings::App::deadline(), popup);
    heading->setFont(Typography::font(16, QFont::DemiBold));
    column->addWidget(heading);
    // The picker only drafts a day: the filter changes on Apply.
    auto *picker = new QCalendarWidget(popup);
    picker->setObjectName(QStringLiteral("calendar.tasks.filters.date.picker"));
    picker->setAccessibleName(Strings::App::deadline());
    picker->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    DatePickerLook::apply(picker);
    const GregorianCalendar calendar = m_env.calendar();
    if (const auto parts = calendar.components(m_filters.date))
        picker->setSelectedDate(QDate(parts->year, parts->month, parts->day));
    column->addWidget(picker);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    auto *cancel = new DetailActionButton(QStringLiteral("xmark"), Strings::Common::cancel(), popup);
    cancel->setObjectName(QStringLiteral("calendar.tasks.filters.date.cancel"));
    cancel->setTitle(Strings::Common::cancel());
    cancel->setStyle(HeaderActionStyle::subtleSolid);
    cancel->setTitleInset(9);
    auto *apply = new DetailActionButton(QStringLiteral("checkmark"), Strings::App::apply(), popup);
    apply->setObjectName(QStringLiteral("calendar.tasks.filters.date.apply"));
    apply->setTitle(Strings::App::apply());
    apply->setStyle(HeaderActionStyle::primaryHeader);
    apply->setTitleInset(9);
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    buttons->addWidget(apply);
    column->addLayout(buttons);
    connect(cancel, &QAbstractButton::clicked, popup, &QWidget::close);
    connect(apply, &QAbstractButton::clicked, this, [this, popup, picker] {
        const QDate chosen = picker->selectedDate();
        if (const std::optional<Date> day = m_env.calendar().date(chosen.year(), chosen.month(), chosen.day())) {
            m_filters.date = *day;
            m_filters.deadline = CalendarTaskFilters::Deadline::date;
            refresh();
        }
        popup->close();
    });
    popup->adjustSize();
    picker->setFocus(Qt::PopupFocusReason);
    popup->popUp(m_filterButton->mapToGlobal(QPoint(m_filterButton->width(), 0)));
}

CalendarTaskPanel::EmptyState CalendarTaskPanel::emptyState(const QString &query, const CalendarTaskFilters &filters,
                                                          const std::optional<QString> &listName, const GregorianCalendar &calendar)
{
    using D = CalendarTaskFilters::Deadline;
    EmptyState state;
    if (!query.trimmed().isEmpty())
        state.title = Strings::App::noMatchingTasks();
    else if (filters.deadline == D::today)
        state.title = Strings::App::noTasksDueToday();
    else if (filters.deadline == D::week)
        state.title = Strings::App::noTasksDueThisWeek();
    else if (filters.deadline == D::date)
        state.title = Strings::App::Keys::noTasksDueText_key(calendar.format(filters.date, QStringLiteral("yMMMd")));
    else if (filters.noUpcomingTime)
        state.title = Strings::App::everyTaskHasUpcomingTime();
    else if (listName)
        state.title = Strings::App::noOpenTasksInText(*listName);
    else
        state.title = Strings::App::noOpenTasks();
    const bool filtered = filters.noUpcomingTime || filters.deadline != D::any;
    if (!query.isEmpty()) {
        state.detail = Strings::App::tryAnotherSearchOrClear();
        state.action = EmptyState::Action::clearSearch;
        state.actionTitle = Strings::App::clearSearch();
    } else if (filtered) {
        state.detail = Strings::App::changeOrClearYourFilters();
        state.action = EmptyState::Action::clearFilters;
        state.actionTitle = Strings::App::clearFilters();
    } else if (listName) {
        state.detail = Strings::App::chooseAnotherListOrAdd();
        state.action = EmptyState::Action::showAllTasks;
        state.actionTitle = Strings::App::showAllTasks();
    } else {
        state.detail = Strings::App::addATaskWhenYoure();
    }
    return state;
}

QString CalendarTaskPanel::scopeTitle() const
{
    // Only a list names the scope; a series' title stands in its own header.
    QString title = Strings::App::allLists();
    if (const auto *list = std::get_if<CalendarTaskScope::List>(&m_scope.value))
        for (const TaskListOut &l : m_lists)
            if (l.id == list->id) {
                title = l.name;
                break;
            }
    return title;
}

QString CalendarTaskPanel::summaryText() const
{
    const std::size_t count = m_projection.result().size();
    return QString::number(count) + (count == 1 ? QStringLiteral(" task") : QStringLiteral(" tasks"));
}

std::vector<std::pair<QString, QString>> CalendarTaskPanel::filterTokens() const
{
    using D = CalendarTaskFilters::Deadline;
    std::vector<std::pair<QString, QString>> tokens;
    if (m_filters.noUpcomingTime)
        tokens.emplace_back(QStringLiteral("schedule"), Strings::App::noUpcomingTime());
    if (m_filters.deadline == D::today)
        tokens.emplace_back(QStringLiteral("deadline"), Strings::App::dueToday());
    else if (m_filters.deadline == D::week)
        tokens.emplace_back(QStringLiteral("deadline"), Strings::App::dueThisWeek());
    else if (m_filters.deadline == D::date)
        tokens.emplace_back(QStringLiteral("deadline"), Strings::App::dueDateText(m_filters.date));
    return tokens;
}

void CalendarTaskPanel::showSummary()
{
    const auto tokens = filterTokens();
    const QString title = scopeTitle();
    const QString result = summaryText();
    if (m_summary && tokens == m_shownTokens && title == m_shownSummary.first && result == m_shownSummary.second)
        return;
    m_shownTokens = tokens;
    m_shownSummary = {title, result};
    // Its own buttons may be the ones whose click led here: the old summary goes later.
    if (m_summary) {
        m_summary->setObjectName(QString());
        m_summary->hide();
        m_summary->deleteLater();
    }
    std::vector<SidebarFilterToken> chips;
    for (const auto &[id, title] : tokens) {
        const bool schedule = id == QLatin1String("schedule");
        chips.push_back({id, title, [this, schedule] {
                             if (schedule)
                                 m_filters.noUpcomingTime = false;
                             else
                                 m_filters.deadline = CalendarTaskFilters::Deadline::any;   // the date is kept
                             refresh();
                         }});
    }
    const auto clear = [this] {
        m_filters = CalendarTaskFilters{};
        m_filters.date = m_env.now();
        refresh();
    };
    m_summary = new SidebarScopeSummary(title, result, std::move(chips), std::function<void()>(clear), true, this);
    m_summary->setObjectName(QStringLiteral("calendar.tasks.summary"));
    static_cast<QVBoxLayout *>(layout())->insertWidget(layout()->indexOf(m_searchField) + 1, m_summary);
    keepTabAsDrawn();
}

void CalendarTaskPanel::setRowActions(RowActions actions) { m_actions = std::move(actions); }

void CalendarTaskPanel::setSelectedTaskID(std::optional<QString> taskID)
{
    if (taskID == m_selectedTaskID)
        return;
    m_selectedTaskID = std::move(taskID);
    if (m_selectedTaskID)
        m_keyboardRow = m_selectedTaskID;
    applyRowStates();
}

void CalendarTaskPanel::requestSearchFocus()
{
    // Deferred: the host may show the panel in the same turn as it asks.
    QTimer::singleShot(0, m_search, [search = m_search] { search->setFocus(Qt::ShortcutFocusReason); });
}

void CalendarTaskPanel::cancelDrag()
{
    m_handle->abandon();
}

void CalendarTaskPanel::setSchedulingEnabled(bool enabled)
{
    if (enabled == m_schedulingEnabled)
        return;
    m_schedulingEnabled = enabled;
    // A drag under way when scheduling goes is given up.
    if (!enabled)
        m_handle->abandon();
    m_handle->setEnabled(enabled);
    applyRowStates();
}

void CalendarTaskPanel::setCapture(QWidget *capture)
{
    // Kept hidden only where its owner hid it.
    const bool shown = !capture->testAttribute(Qt::WA_WState_ExplicitShowHide) || !capture->isHidden();
    m_capture = capture;
    capture->setParent(this);
    auto *column = static_cast<QVBoxLayout *>(layout());
    column->insertWidget(column->indexOf(m_summary ? m_summary : m_searchField) + 1, capture);
    capture->setVisible(shown);
    keepTabAsDrawn();
}

void CalendarTaskPanel::keepTabAsDrawn()
{
    // The header, the capture row and the summary are made after the list and would take Tab
    // after it: the column's stops go top to bottom as drawn, from the panel's place in the window.
    // A widget that hands its focus to a child (the search field's frame) is a stop too.
    QWidget *window = this->window();
    std::vector<QWidget *> chain;
    for (QWidget *w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain())
        chain.push_back(w);
    const auto stopsIn = [&chain](QWidget *within, std::vector<QWidget *> &out) {
        for (QWidget *w : chain)
            if ((w == within || within->isAncestorOf(w)) && ((w->focusPolicy() & Qt::TabFocus) || w->focusProxy()))
                out.push_back(w);
    };
    std::vector<QWidget *> drawn;
    std::function<void(QLayout *)> walk = [&](QLayout *column) {
        for (int i = 0; i < column->count(); ++i) {
            QLayoutItem *item = column->itemAt(i);
            if (QWidget *w = item->widget())
                stopsIn(w, drawn);
            else if (QLayout *inner = item->layout())
                walk(inner);
        }
    };
    walk(layout());
    if (drawn.empty())
        return;
    QWidget *anchor = nullptr;
    for (QWidget *w : chain) {
        if (isAncestorOf(w))
            break;
        if (w->focusPolicy() & Qt::TabFocus)
            anchor = w;
    }
    if (!anchor) {
        anchor = drawn.front();
        drawn.erase(drawn.begin());
    }
    placeInTabOrder(anchor, drawn);
}

void CalendarTaskPanel::setHeader(QWidget *header)
{
    header->setParent(this);
    static_cast<QVBoxLayout *>(layout())->insertWidget(0, header);
    keepTabAsDrawn();
}

void CalendarTaskPanel::setAgenda(QWidget *agenda)
{
    const bool shown = !agenda->testAttribute(Qt::WA_WState_ExplicitShowHide) || !agenda->isHidden();
    m_agenda = agenda;
    agenda->setParent(this);
    m_agendaDivider = new QFrame(this);
    static_cast<QFrame *>(m_agendaDivider)->setFrameShape(QFrame::HLine);
    // Before the panel's own rows, so a header set later stands above it.
    auto *column = static_cast<QVBoxLayout *>(layout());
    column->insertWidget(0, m_agendaDivider);
    column->insertWidget(0, agenda);
    agenda->setVisible(shown);
    m_agendaDivider->setVisible(shown);
    agenda->installEventFilter(this);
    keepTabAsDrawn();
}

QStringList CalendarTaskPanel::visibleTaskIDs() const
{
    QStringList ids;
    for (const TaskOut &task : m_projection.result())
        ids << task.id;
    return ids;
}

QString CalendarTaskPanel::taskListScrollKey() const
{
    const QString scope = std::visit(
        [](const auto &s) -> QString {
            using S = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<S, CalendarTaskScope::Unscheduled>)
                return QStringLiteral("unscheduled");
            else if constexpr (std::is_same_v<S, CalendarTaskScope::Due>)
                return QStringLiteral("due(") + QString::number(s.date.timeIntervalSinceReferenceDate(), 'g', 17) + QLatin1Char(')');
            else if constexpr (std::is_same_v<S, CalendarTaskScope::Today>)
                return QStringLiteral("today");
            else if constexpr (std::is_same_v<S, CalendarTaskScope::All>)
                return QStringLiteral("all");
            else if constexpr (std::is_same_v<S, CalendarTaskScope::List>)
                return QStringLiteral("list(") + QString::number(s.id) + QLatin1Char(')');
            else
                return QStringLiteral("series(") + s.id + QLatin1Char(')');
        },
        m_scope.value);
    const QString filters = QStringLiteral("noUpcomingTime=") + (m_filters.noUpcomingTime ? QStringLiteral("true") : QStringLiteral("false"))
        + QStringLiteral(",deadline=") + CalendarTaskFilters::rawValue(m_filters.deadline) + QStringLiteral(",date=")
        + QString::number(m_filters.date.timeIntervalSinceReferenceDate(), 'g', 17);
    return QStringLiteral("calendar:task-list:") + scope + QLatin1Char(':') + m_search->text() + QLatin1Char(':') + filters;
}

void CalendarTaskPanel::refresh()
{
    const GregorianCalendar calendar = m_env.calendar();
    const Date now = m_env.now();
    const std::optional<QString> owner = m_env.owner ? m_env.owner() : std::nullopt;
    const CalendarTaskRows &rows = m_projection.evaluate(m_scope, m_search->text(), m_followUps, m_filters, owner, now, calendar);
    showSummary();
    // Each scope, search and filters keeps its own place in the list for the session; none is put
    // back while a series' items load.
    m_scrollMemory->update(SessionScrollContext{taskListScrollKey(), !m_loadingFollowUps, true, QPointF(0, 0)});
    showScopeTitle();
    m_filterButton->setTone(m_filters.noUpcomingTime || m_filters.deadline != CalendarTaskFilters::Deadline::any ? ActionTone::active
                                                                                                                 : ActionTone::neutral);
    const bool series = std::holds_alternative<CalendarTaskScope::Series>(m_scope.value);
    m_followUpHeader->setVisible(series && m_followUpTitle.has_value());
    m_followUpLabel->setText(m_followUpTitle.value_or(QString()));
    m_followUpIcon->setPixmap(Icons::pixmap(QStringLiteral("waveform"), int(std::lround(m_followUpLabel->font().pointSizeF())),
                                            m_followUpLabel->palette().color(QPalette::WindowText), false, devicePixelRatioF()));
    m_followUpLabel->setToolTip(m_followUpTitle.value_or(QString()));
    m_followUpRefresh->setVisible(static_cast<bool>(m_refreshFollowUps));
    m_followUpRefresh->setBusy(m_loadingFollowUps);
    if (isVisible())
        rebuildRows();
    else
        m_rowsStale = true;
    const bool empty = rows.empty();
    // Rows still arriving are not "no tasks".
    const bool showsEmpty = empty && !m_loadingFollowUps;
    std::optional<QString> listName;
    if (const auto *list = std::get_if<CalendarTaskScope::List>(&m_scope.value))
        for (const TaskListOut &l : m_lists)
            if (l.id == list->id)
                listName = l.name;
    m_shownEmpty = emptyState(m_search->text(), m_filters, listName, calendar);
    m_emptyBox->setVisible(showsEmpty);
    m_empty->setText(m_shownEmpty.title);
    m_emptyDetail->setText(m_shownEmpty.detail);
    m_emptyAction->setVisible(m_shownEmpty.action != EmptyState::Action::none);
    m_emptyAction->setTitle(m_shownEmpty.actionTitle);
    m_emptyAction->setAccessibleName(m_shownEmpty.actionTitle);
    m_rows->setVisible(!empty);
}

void CalendarTaskPanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_rowsStale)
        rebuildRows();
}

void CalendarTaskPanel::hideEvent(QHideEvent *event)
{
    // A drag whose rows leave the screen is given up; a press not yet a drag waits for its release.
    m_handle->hidden();
    QWidget::hideEvent(event);
}

void CalendarTaskPanel::rebuildRows()
{
    m_rowsStale = false;
    const GregorianCalendar calendar = m_env.calendar();
    const Date now = m_env.now();
    const std::optional<QString> owner = m_env.owner ? m_env.owner() : std::nullopt;
    // Each task's sessions, gathered once rather than scanning every session for every row.
    QHash<QString, std::vector<WorkSessionOut>> sessionsByTask;
    for (const WorkSessionOut &session : m_sessions)
        sessionsByTask[session.taskID].push_back(session);
    static const std::vector<WorkSessionOut> noSessions;
    m_rows->setUpdatesEnabled(false);
    m_rows->clear();
    m_hoveredRow = nullptr;
    m_rowContents.clear();
    const int width = m_rows->viewport()->width();
    const CalendarTaskRowMetrics metrics;
    for (const TaskOut &task : m_projection.result()) {
        const std::optional<QString> listName = rowListName(task, owner);
        std::optional<QString> planned;
        const auto found = sessionsByTask.constFind(task.id);
        if (const auto next = nextPlannedSession(task.id, found == sessionsByTask.cend() ? noSessions : *found, now))
            planned = m_metadata.label(next->startsAt, owner, calendar);
        auto *item = new QListWidgetItem(m_rows);
        item->setData(Qt::UserRole, task.id);
        item->setToolTip(task.title);
        // The row is painted by its widget: a screen reader reads the row by this name.
        item->setData(Qt::AccessibleTextRole, task.title);
        m_rowContents.push_back(calendarTaskRowContent(task, listName, planned, now, calendar));
        item->setSizeHint(QSize(0, cachedRowHeight(m_rowContents.back(), width, metrics)));
    }
    m_rowsNow = now;
    m_rows->setUpdatesEnabled(true);
    fillVisibleRows();
}

int CalendarTaskPanel::cachedRowHeight(const CalendarTaskRowContent &content, int width, const CalendarTaskRowMetrics &metrics)
{
    const QString fonts = metrics.titleFont.key() + QLatin1Char('|') + metrics.metaFont.key();
    // Stale entries of edited titles are dropped now and then rather than kept for good.
    if (width != m_rowHeightsWidth || fonts != m_rowHeightsFonts || m_rowHeights.size() > 4 * qsizetype(m_rowContents.size()) + 1024) {
        m_rowHeights.clear();
        m_rowHeightsWidth = width;
        m_rowHeightsFonts = fonts;
    }
    const QString key = content.title + QChar(0x1F) + content.meta.join(QChar(0x1E));
    if (const auto hit = m_rowHeights.constFind(key); hit != m_rowHeights.cend())
        return *hit;
    const int height = rowHeight(content, width, m_scheduleButtonSize, metrics);
    m_rowHeights.insert(key, height);
    return height;
}

bool CalendarTaskPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_agenda && (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent))
        m_agendaDivider->setVisible(event->type() == QEvent::ShowToParent);
    if (watched == m_listTitle && event->type() == QEvent::Resize)
        elideListTitle();
    // Escape after a press on a row, none in progress: the row's own step back, before the list
    // or the page see the key.
    if (watched == m_rows && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier && m_handle->escape())
            return true;
        // Return opens the current row's task, as a click on the row does.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !(key->modifiers() & ~Qt::KeypadModifier)) {
            if (QListWidgetItem *current = m_rows->currentItem(); current && m_actions.onSelect) {
                const QString taskID = current->data(Qt::UserRole).toString();
                m_keyboardRow = taskID;
                m_actions.onSelect(taskID);
                return true;
            }
        }
        return QWidget::eventFilter(watched, event);
    }
    // The list takes the keyboard on the row last opened (rows are made anew meanwhile), not on
    // its first row.
    if (watched == m_rows && event->type() == QEvent::FocusIn && m_keyboardRow) {
        for (int i = 0; i < m_rows->count(); ++i)
            if (QListWidgetItem *item = m_rows->item(i); item->data(Qt::UserRole).toString() == *m_keyboardRow) {
                if (m_rows->currentItem() != item)
                    m_rows->setCurrentItem(item);
                break;
            }
        return QWidget::eventFilter(watched, event);
    }
    if (watched == m_rows->viewport()) {
        if (event->type() == QEvent::Resize) {
            if (static_cast<QResizeEvent *>(event)->size().width() != static_cast<QResizeEvent *>(event)->oldSize().width())
                relayoutRows();
            else
                fillVisibleRows();
        } else if (event->type() == QEvent::Leave && !m_handle->dragging()) {
            setHoveredRow(nullptr);
        }
        if (handlePointer(event))
            return true;
        return QWidget::eventFilter(watched, event);
    }
    // A row: the pointer over it, and presses on its texts or free space.
    if (auto *row = qobject_cast<QWidget *>(watched); row && row->property(kRowTaskID).isValid()) {
        if ((event->type() == QEvent::Enter || event->type() == QEvent::MouseMove) && !m_handle->dragging())
            setHoveredRow(row);
        if (event->type() == QEvent::Leave && !m_handle->dragging() && m_hoveredRow == row)
            setHoveredRow(nullptr);
        if (event->type() == QEvent::ContextMenu && !m_handle->pressed()) {
            showRowMenu(row->property(kRowTaskID).toString(), static_cast<QContextMenuEvent *>(event)->globalPos());
            return true;
        }
        if (handlePointer(event))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Presses on a row go to the drag handle, which makes them a click (opens the task) or, past its
// threshold, a drag; the viewport holds the mouse and the keyboard until the release or Escape, so
// rows made again meanwhile do not lose the drag.
bool CalendarTaskPanel::handlePointer(QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // The right button and Control-clicks reach the row's menu.
        if (mouse->button() != Qt::LeftButton || CalendarTaskDragHandle::passesThrough(*mouse))
            return false;
        const QPoint global = mouse->globalPosition().toPoint();
        QListWidgetItem *item = m_rows->itemAt(m_rows->viewport()->mapFromGlobal(global));
        if (!item)
            return false;
        pressRow(item->data(Qt::UserRole).toString(), global);
        return true;
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (m_handle->move(mouse->globalPosition().toPoint()))
            return true;
        if (m_rows->viewport()->rect().contains(m_rows->viewport()->mapFromGlobal(mouse->globalPosition().toPoint()))) {
            QListWidgetItem *item = m_rows->itemAt(m_rows->viewport()->mapFromGlobal(mouse->globalPosition().toPoint()));
            setHoveredRow(item ? m_rows->itemWidget(item) : nullptr);
        }
        return false;
    }
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton)
            return false;
        return m_handle->release(static_cast<QMouseEvent *>(event)->globalPosition().toPoint());
    case QEvent::KeyPress:
        return static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape && m_handle->pressed() && m_handle->escape();
    default:
        return false;
    }
}

CalendarTaskDragHandle::Target CalendarTaskPanel::rowTarget(const QString &taskID, QWidget *holder, std::function<bool(QPoint)> contains)
{
    CalendarTaskDragHandle::Target row;
    row.enabled = m_schedulingEnabled;
    auto began = std::make_shared<bool>(false);
    const QPointer<QWidget> cursorHolder(holder);
    row.begin = [cursorHolder, began](QPoint) {
        *began = true;
        if (cursorHolder)
            cursorHolder->setCursor(Qt::ClosedHandCursor);
    };
    row.change = [this, taskID](QPoint at) {
        if (m_drag && m_env.transfer)
            if (const auto transfer = m_env.transfer(taskID))
                m_drag->update(*transfer, QPointF(at));
    };
    row.end = [this, cursorHolder] {
        if (cursorHolder)
            cursorHolder->unsetCursor();
        if (m_drag)
            m_drag->finishDrag();
    };
    row.cancel = [this, cursorHolder, began] {
        if (cursorHolder)
            cursorHolder->unsetCursor();
        // Only a drag reached the drag context; a press given up had told it nothing.
        if (m_drag && *began)
            m_drag->reset();
    };
    row.contains = std::move(contains);
    row.click = [this, taskID] {
        m_keyboardRow = taskID;
        if (m_actions.onSelect)
            m_actions.onSelect(taskID);
    };
    // Escape after a click on the row, none in progress: the row's own step back.
    row.idleEscape = [this] {
        if (!m_actions.onTitleEscape)
            return false;
        m_actions.onTitleEscape();
        return true;
    };
    return row;
}

void CalendarTaskPanel::pressRow(const QString &taskID, QPoint global)
{
    // A click counts only where it was pressed: on the same row.
    CalendarTaskDragHandle::Target row = rowTarget(taskID, m_rows->viewport(), [this, taskID](QPoint at) {
        QListWidgetItem *item = m_rows->itemAt(m_rows->viewport()->mapFromGlobal(at));
        return item && item->data(Qt::UserRole).toString() == taskID;
    });
    // Escape after a click on the row, none in progress: the row's own step back, while the
    // row is still listed.
    row.idleEscape = [this, taskID] {
        if (!m_actions.onTitleEscape || !visibleTaskIDs().contains(taskID))
            return false;
        m_actions.onTitleEscape();
        return true;
    };
    // The list takes the keys (the handle's receiver is its viewport), so Escape after the click
    // reaches this row.
    m_rows->setFocus(Qt::MouseFocusReason);
    m_handle->press(global, std::move(row));
}

void CalendarTaskPanel::fillVisibleRows()
{
    const QRect view = m_rows->viewport()->rect();
    for (int i = 0; i < m_rows->count() && i < int(m_rowContents.size()); ++i) {
        QListWidgetItem *item = m_rows->item(i);
        const QRect rect = m_rows->visualItemRect(item);
        if (rect.top() > view.bottom())
            break;
        if (rect.bottom() < view.top() || m_rows->itemWidget(item))
            continue;
        const QString id = item->data(Qt::UserRole).toString();
        auto *row = new PanelTaskRow(id, m_rowContents[std::size_t(i)], m_rowsNow, m_rows);
        row->installEventFilter(this);
        connect(row->checkbox(), &QAbstractButton::clicked, this, [this, id] {
            if (m_actions.onToggle)
                m_actions.onToggle(id);
        });
        connect(row->scheduleButton(), &QAbstractButton::clicked, this, [this, id] {
            if (m_actions.onSchedule && m_schedulingEnabled)
                m_actions.onSchedule(id);
        });
        const bool dragging = m_drag && m_drag->transfer() && m_drag->transfer()->taskID == id;
        row->setRowState(false, m_selectedTaskID == id, dragging, m_schedulingEnabled);
        m_rows->setItemWidget(item, row);
    }
}

std::optional<QString> CalendarTaskPanel::rowListName(const TaskOut &task, const std::optional<QString> &owner)
{
    const auto *scopedList = std::get_if<CalendarTaskScope::List>(&m_scope.value);
    if (scopedList && scopedList->id == task.listID)
        return std::nullopt;
    return m_metadata.listName(task.listID, m_lists, owner);
}

QWidget *CalendarTaskPanel::taskRow(const TaskOut &task, QWidget *parent)
{
    const GregorianCalendar calendar = m_env.calendar();
    const Date now = m_env.now();
    const std::optional<QString> owner = m_env.owner ? m_env.owner() : std::nullopt;
    std::vector<WorkSessionOut> sessions;
    for (const WorkSessionOut &session : m_sessions)
        if (session.taskID == task.id)
            sessions.push_back(session);
    std::optional<QString> planned;
    if (const auto next = nextPlannedSession(task.id, sessions, now))
        planned = m_metadata.label(next->startsAt, owner, calendar);
    const CalendarTaskRowContent content = calendarTaskRowContent(task, rowListName(task, owner), planned, now, calendar);
    auto *row = new PanelTaskRow(task.id, content, now, parent);
    row->setObjectName(QStringLiteral("calendar.day-review.row.") + task.id);
    row->setAccessibleName(task.title);
    row->setToolTip(task.title);
    const QPointer<CalendarTaskPanel> self(this);
    const QString id = task.id;
    connect(row->checkbox(), &QAbstractButton::clicked, row, [self, id] {
        if (self && self->m_actions.onToggle)
            self->m_actions.onToggle(id);
    });
    connect(row->scheduleButton(), &QAbstractButton::clicked, row, [self, id] {
        if (self && self->m_actions.onSchedule && self->m_schedulingEnabled)
            self->m_actions.onSchedule(id);
    });
    // Opening the task or its menu may rebuild the review and with it this row: they run after
    // the row's event has been handled.
    const auto later = [self](std::function<void()> step) {
        if (self)
            QMetaObject::invokeMethod(self, std::move(step), Qt::QueuedConnection);
    };
    const auto open = [self, id] {
        if (self && self->m_actions.onSelect)
            self->m_actions.onSelect(id);
    };
    OutsideRowInput::Actions input;
    input.target = [self, id, row, later, open]() -> CalendarTaskDragHandle::Target {
        if (!self)
            return {};
        CalendarTaskDragHandle::Target target
            = self->rowTarget(id, row, [row](QPoint at) { return row->rect().contains(row->mapFromGlobal(at)); });
        target.click = [later, open] { later(open); };
        target.idleEscape = [self, later] {
            if (!self || !self->m_actions.onTitleEscape)
                return false;
            later([self] {
                if (self && self->m_actions.onTitleEscape)
                    self->m_actions.onTitleEscape();
            });
            return true;
        };
        return target;
    };
    input.open = [later, open] { later(open); };
    input.menu = [self, id, later](QPoint global) {
        later([self, id, global] {
            if (self)
                self->showRowMenu(id, global);
        });
    };
    new OutsideRowInput(row, std::move(input));
    row->setRowState(false, m_selectedTaskID == task.id, false, m_schedulingEnabled);
    std::erase_if(m_outsideRows, [](const QPointer<QWidget> &kept) { return kept.isNull(); });
    m_outsideRows.emplace_back(row);
    return row;
}

// A row's own menu: the panel's rows cannot be nested, moved or put on Today, so only "Delete".
void CalendarTaskPanel::showRowMenu(const QString &taskID, QPoint global)
{
    if (!m_actions.onDelete)
        return;
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("calendar.tasks.row.menu"));
    const std::function<void(const QString &)> onDelete = m_actions.onDelete;
    menu.addAction(Strings::App::deleteText(), &menu, [onDelete, taskID] { onDelete(taskID); });
    menu.exec(global);
}

void CalendarTaskPanel::relayoutRows()
{
    if (m_rowsStale)
        return;
    const int width = m_rows->viewport()->width();
    const CalendarTaskRowMetrics metrics;
    for (int i = 0; i < m_rows->count() && i < int(m_rowContents.size()); ++i)
        m_rows->item(i)->setSizeHint(QSize(0, cachedRowHeight(m_rowContents[std::size_t(i)], width, metrics)));
    fillVisibleRows();
}

void CalendarTaskPanel::setHoveredRow(QWidget *row)
{
    if (m_hoveredRow == row)
        return;
    m_hoveredRow = row;
    applyRowStates();
}

void CalendarTaskPanel::applyRowStates()
{
    const std::optional<QString> carried = m_drag && m_drag->transfer() ? std::optional(m_drag->transfer()->taskID) : std::nullopt;
    for (int i = 0; i < m_rows->count(); ++i) {
        auto *row = static_cast<PanelTaskRow *>(m_rows->itemWidget(m_rows->item(i)));
        if (!row)
            continue;
        const QString id = m_rows->item(i)->data(Qt::UserRole).toString();
        row->setRowState(row == m_hoveredRow, m_selectedTaskID == id, carried == id, m_schedulingEnabled);
    }
    for (const QPointer<QWidget> &kept : m_outsideRows) {
        if (auto *row = static_cast<PanelTaskRow *>(kept.data())) {
            const QString id = row->property(kRowTaskID).toString();
            row->setRowState(false, m_selectedTaskID == id, carried == id, m_schedulingEnabled);
        }
    }
}

} // namespace ostrel::calendar

#include "moc_CalendarTaskPanel.cpp"
