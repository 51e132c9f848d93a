#include "Ostrel/Meetings/MeetingSeriesOverview.h"
#include "Ostrel/Design/Spacing.h"

#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/ListNavigation.h"
#include "Ostrel/Design/SystemColors.h"
#include "OstrelKit/Meetings/SeriesOverviewContent.h"
#include "OstrelKit/Strings/TextLookup.h"

#include <QtCore/QEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>

namespace ostrel {

namespace {

QString overviewText(const char *key)
{
    return Strings::TextLookup::localizedText(key);
}

QLabel *heading(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPointSizeF(16);
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    return label;
}

// A plain button whose title wraps: the whole width of its column takes the click.
class WrappingTitleButton : public QAbstractButton {
public:
    WrappingTitleButton(const QString &title, QWidget *parent) : QAbstractButton(parent)
    {
        setText(title);
        setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::rowTitle, QFont::Normal)));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        setFocusPolicy(Qt::TabFocus);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        return fontMetrics().boundingRect(QRect(0, 0, std::max(width, 1), 1 << 20), kFlags, text()).height();
    }
    QSize sizeHint() const override
    {
        const int natural = fontMetrics().horizontalAdvance(text());
        return {natural, heightForWidth(width() > 0 ? width() : natural)};
    }
    QSize minimumSizeHint() const override { return {fontMetrics().averageCharWidth() * 4, fontMetrics().height()}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(rect(), kFlags, text());
    }

private:
    static constexpr int kFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
};

void clear(QVBoxLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
}

} // namespace

MeetingSeriesOverview::MeetingSeriesOverview(MeetingSeriesStore &store, QWidget *parent)
    : QWidget(parent), m_store(store)
{
    setObjectName(QStringLiteral("ostrel.meeting.series"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(Spacing::flush);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);
    auto *page = new QWidget(scroll);
    scroll->setWidget(page);
    auto *v = new QVBoxLayout(page);
    v->setContentsMargins(Spacing::xxLarge, Spacing::xLarge, Spacing::xxLarge, Spacing::xLarge);
    v->setSpacing(Spacing::xxxLarge);

    m_title = new QLabel(page);
    m_title->setObjectName(QStringLiteral("ostrel.meeting.series.title"));
    QFont titleFont = m_title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.6);
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    m_title->setWordWrap(true);
    v->addWidget(m_title);

    auto *card = new QFrame(page);
    card->setObjectName(QStringLiteral("ostrel.meeting.series.action-items"));
    card->setFrameShape(QFrame::StyledPanel);
    auto *cv = new QVBoxLayout(card);
    cv->setContentsMargins(Spacing::xxxLarge, Spacing::xLarge, Spacing::xxxLarge, Spacing::large);
    cv->setSpacing(Spacing::medium);
    auto *header = new QHBoxLayout;
    header->addWidget(heading(overviewText("Open action items"), card));
    header->addStretch(1);
    m_plan = new QPushButton(Icons::symbolIcon(QStringLiteral("calendar")), overviewText("Plan follow-ups"), card);
    m_plan->setObjectName(QStringLiteral("ostrel.meeting.series.plan-followups"));
    m_plan->setToolTip(m_plan->text());
    connect(m_plan, &QPushButton::clicked, this, [this] {
        if (m_inputs.planFollowUps)
            m_inputs.planFollowUps();
    });
    header->addWidget(m_plan);
    m_refresh = new QPushButton(Icons::symbolIcon(QStringLiteral("arrow.clockwise")), QString(), card);
    m_refresh->setObjectName(QStringLiteral("ostrel.meeting.series.refresh"));
    connect(m_refresh, &QPushButton::clicked, this, [this] { m_store.refresh(); });
    header->addWidget(m_refresh);
    cv->addLayout(header);
    m_placeholder = new QLabel(card);
    cv->addWidget(m_placeholder);
    m_items = new QWidget(card);
    m_itemsLayout = new QVBoxLayout(m_items);
    m_itemsLayout->setContentsMargins(Spacing::flush);
    m_itemsLayout->setSpacing(Spacing::none);
    cv->addWidget(m_items);
    m_error = new QLabel(card);
    m_error->setObjectName(QStringLiteral("ostrel.meeting.series.error"));
    m_error->setWordWrap(true);
    cv->addWidget(m_error);
    m_retry = new QPushButton(overviewText("Try again"), card);
    m_retry->setObjectName(QStringLiteral("ostrel.meeting.series.retry"));
    connect(m_retry, &QPushButton::clicked, this, [this] { m_store.refresh(); });
    cv->addWidget(m_retry, 0, Qt::AlignLeft);
    v->addWidget(card);

    m_previous = new QWidget(page);
    m_previous->setObjectName(QStringLiteral("ostrel.meeting.series.previous"));
    m_previousLayout = new QVBoxLayout(m_previous);
    m_previousLayout->setContentsMargins(Spacing::flush);
    m_previousLayout->setSpacing(Spacing::xLarge);
    v->addWidget(m_previous);
    v->addStretch(1);

    connect(&m_store, &MeetingSeriesStore::tasksChanged, this, &MeetingSeriesOverview::render);
    connect(&m_store, &MeetingSeriesStore::isLoadingChanged, this, &MeetingSeriesOverview::render);
    connect(&m_store, &MeetingSeriesStore::errorChanged, this, &MeetingSeriesOverview::render);
}

void MeetingSeriesOverview::setInputs(Inputs inputs)
{
    m_inputs = std::move(inputs);
    render();
}

void MeetingSeriesOverview::render()
{
    namespace Content = SeriesOverviewContent;
    const Date now = m_inputs.now ? m_inputs.now() : Date::now();
    const GregorianCalendar calendar = m_inputs.calendar.value_or(GregorianCalendar::current());
    m_title->setText(m_inputs.title);
    m_plan->setVisible(static_cast<bool>(m_inputs.planFollowUps));
    const bool loading = m_store.isLoading();
    m_refresh->setToolTip(loading ? overviewText("Refreshing action items…") : overviewText("Refresh action items"));
    m_refresh->setEnabled(true);

    const std::vector<MeetingOut> completed = Content::completedMeetings(m_inputs.meetings, now);
    const std::vector<TaskOut> open =
        Content::openActionItems(Content::allActionItems(m_store.tasks(), m_store.meetingIDs(), completed, m_inputs.pendingCreates));
    const auto placeholder = Content::placeholder(!open.empty(), loading, static_cast<bool>(m_store.error()));
    m_placeholder->setText(placeholder.value_or(QString()));
    m_placeholder->setVisible(placeholder.has_value());

    // Wrapped rows are costly to make and lay out, and loading or failure changes seldom change
    // them: the rows are only made again when what they show changes.
    std::vector<RowKey> keys;
    keys.reserve(open.size());
    for (const TaskOut &task : open)
        keys.push_back({task.id, task.title, task.done, m_inputs.pendingTaskIDs.contains(task.id), Content::dueText(task, now, calendar),
                        Content::meetingLinkText(task, m_inputs.title, calendar), task.meetingID});
    m_rowTasks = open;
    if (keys != m_rowKeys) {
        m_rowKeys = std::move(keys);
        renderRows();
    }
    m_error->setVisible(static_cast<bool>(m_store.error()));
    m_retry->setVisible(static_cast<bool>(m_store.error()));
    if (m_store.error())
        m_error->setText(Content::errorText(m_store.error()));

    clear(m_previousLayout);
    const QColor secondary = SystemColors::color(SystemColor::secondaryLabel, Environment::appearance(this));
    const double ratio = devicePixelRatioF();
    m_previousLayout->addWidget(heading(overviewText("Previous meetings"), m_previous));
    if (completed.empty()) {
        m_previousLayout->addWidget(new QLabel(overviewText("No completed meetings yet"), m_previous));
        m_previousLayout->addWidget(new QLabel(overviewText("Completed notes linked to this series will appear here."), m_previous));
    }
    for (const MeetingOut &meeting : completed) {
        auto *row = new QPushButton(m_previous);
        row->setObjectName(QStringLiteral("ostrel.meeting.series.meeting.") + meeting.id);
        row->setFlat(true);
        row->setToolTip(overviewText("Open meeting"));
        const QString id = meeting.id;
        connect(row, &QPushButton::clicked, this, [this, id] {
            if (m_inputs.openMeeting)
                m_inputs.openMeeting(id);
        });
        auto *rv = new QVBoxLayout(row);
        rv->setContentsMargins(Spacing::none, Spacing::small, Spacing::none, Spacing::small);
        rv->setSpacing(Spacing::small);
        auto *top = new QHBoxLayout;
        top->setSpacing(Spacing::xSmall);
        auto *calendarIcon = new QLabel(row);
        calendarIcon->setObjectName(QStringLiteral("ostrel.meeting.series.meeting-icon"));
        calendarIcon->setPixmap(Icons::pixmap(QStringLiteral("calendar"), 14, secondary, false, ratio));
        top->addWidget(calendarIcon, 0, Qt::AlignVCenter);
        auto *when = new QLabel(calendar.format(meeting.startedAt, QStringLiteral("yMMMdEEEEjmm")), row);
        when->setObjectName(QStringLiteral("ostrel.meeting.series.meeting-date"));
        QFont bold = when->font();
        bold.setWeight(QFont::Medium);
        when->setFont(bold);
        top->addWidget(when);
        top->addStretch(1);
        auto *arrow = new QLabel(row);
        arrow->setObjectName(QStringLiteral("ostrel.meeting.series.meeting-arrow"));
        arrow->setPixmap(Icons::pixmap(QStringLiteral("arrow.up.right"), 11, secondary, false, ratio));
        top->addWidget(arrow, 0, Qt::AlignVCenter);
        rv->addLayout(top);
        auto *summary = new QLabel(meeting.preview.isEmpty() ? overviewText("No summary saved. Open the meeting to view its notes.")
                                                             : meeting.preview,
                                   row);
        summary->setWordWrap(true);
        summary->setMaximumHeight(summary->fontMetrics().lineSpacing() * 4 + 2);
        rv->addWidget(summary);
        if (!meeting.personalPreview.isEmpty()) {
            rv->addWidget(new QLabel(overviewText("My notes"), row));
            auto *mine = new QLabel(meeting.personalPreview, row);
            mine->setWordWrap(true);
            mine->setMaximumHeight(mine->fontMetrics().lineSpacing() * 3 + 2);
            rv->addWidget(mine);
        }
        row->setMinimumHeight(rv->sizeHint().height());
        m_previousLayout->addWidget(row);
        auto *divider = new QFrame(m_previous);
        divider->setFrameShape(QFrame::HLine);
        m_previousLayout->addWidget(divider);
    }
    if (m_inputs.hasMore) {
        auto *more = new LoadMoreRow(overviewText("Load more"), m_previous);
        more->setObjectName(QStringLiteral("ostrel.meeting.series.load-more"));
        more->setLoading(m_inputs.loadingMore);
        connect(more, &QAbstractButton::clicked, this, [this] {
            if (m_inputs.loadMore)
                m_inputs.loadMore();
        });
        m_previousLayout->addWidget(more);
    }
}

const TaskOut *MeetingSeriesOverview::rowTask(const QString &id) const
{
    for (const TaskOut &task : m_rowTasks)
        if (task.id == id)
            return &task;
    return nullptr;
}

void MeetingSeriesOverview::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The icons are painted in the appearance's colours.
    if (m_title && (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)) {
        m_rowKeys.clear();
        render();
    }
}

void MeetingSeriesOverview::renderRows()
{
    // Filled while hidden, the rows are shown in one pass when the list is shown again; added to a
    // shown list, each row would lay out the whole page again as it appears.
    m_items->hide();
    const QColor secondary = SystemColors::color(SystemColor::secondaryLabel, Environment::appearance(this));
    const double ratio = devicePixelRatioF();
    while (QLayoutItem *item = m_itemsLayout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    for (const RowKey &key : m_rowKeys) {
        const QString id = key.id;
        auto *row = new QWidget(m_items);
        row->setObjectName(QStringLiteral("ostrel.meeting.series.task.") + key.id);
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(Spacing::none, Spacing::xSmall, Spacing::none, Spacing::xSmall);
        h->setSpacing(Spacing::medium);
        auto *check = new QCheckBox(row);
        check->setChecked(key.done);
        check->setEnabled(!key.pending);
        check->setAccessibleName(overviewText("Done") + QStringLiteral(": ") + key.title);
        connect(check, &QCheckBox::clicked, this, [this, id] {
            if (const TaskOut *task = rowTask(id); task && m_inputs.toggleTask)
                m_inputs.toggleTask(TaskOut(*task));
        });
        h->addWidget(check, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(Spacing::xSmall);
        auto *title = new WrappingTitleButton(key.title, row);
        title->setObjectName(QStringLiteral("ostrel.meeting.series.task-title"));
        connect(title, &QAbstractButton::clicked, this, [this, id] {
            if (const TaskOut *task = rowTask(id); task && m_inputs.openTask)
                m_inputs.openTask(TaskOut(*task));
        });
        texts->addWidget(title);
        auto *detail = new QHBoxLayout;
        detail->setSpacing(Spacing::medium);
        if (key.due)
            detail->addWidget(new QLabel(*key.due, row));
        if (key.link) {
            // A link label wraps where a button could not, so a long series title never widens the page.
            auto *link = new QHBoxLayout;
            link->setSpacing(Spacing::xxSmall);
            auto *arrow = new QLabel(row);
            arrow->setObjectName(QStringLiteral("ostrel.meeting.series.task-meeting-icon"));
            arrow->setPixmap(Icons::pixmap(QStringLiteral("arrow.up.right"), 11, secondary, false, ratio));
            link->addWidget(arrow, 0, Qt::AlignTop);
            auto *open = new QLabel(QStringLiteral("<a href=\"open\">%1</a>").arg(key.link->toHtmlEscaped()), row);
            open->setObjectName(QStringLiteral("ostrel.meeting.series.task-meeting"));
            open->setWordWrap(true);
            open->setToolTip(overviewText("Open meeting"));
            const QString meetingID = key.meetingID.value_or(QString());
            connect(open, &QLabel::linkActivated, this, [this, meetingID] {
                if (m_inputs.openMeeting)
                    m_inputs.openMeeting(meetingID);
            });
            link->addWidget(open, 1);
            detail->addLayout(link, 1);
        }
        texts->addLayout(detail);
        h->addLayout(texts, 1);
        m_itemsLayout->addWidget(row);
    }
    m_items->show();
}

} // namespace ostrel

#include "moc_MeetingSeriesOverview.cpp"
