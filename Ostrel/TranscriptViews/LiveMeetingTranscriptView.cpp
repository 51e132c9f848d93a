#include "Ostrel/TranscriptViews/LiveMeetingTranscriptView.h"

#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/AppPrimaryColor.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/ColorMath.h"
#include "Ostrel/Design/DelayedProgressView.h"
#include "Ostrel/Design/DesignAccessibility.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/LineSpacedText.h"
#include "Ostrel/Design/QuietControls.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/Typography.h"

#include <QtGui/QPainter>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>

#include <utility>
#include <vector>
#include "OstrelKit/Strings/TextLookup.h"

namespace ostrel::transcript {
namespace {

Appearance currentAppearance()
{
    return AppearanceMonitor::shared().current();
}

void setInk(QWidget *widget, SystemColor color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, SystemColors::color(color, currentAppearance()));
    palette.setColor(QPalette::Text, SystemColors::color(color, currentAppearance()));
    widget->setPalette(palette);
}

// Qt lays a wrapped label's text out anew each time a layout asks its height for a width (a
// selectable one three times), and one pass over the transcript asks every paragraph several
// times, at more than one width: the heights found are kept until what they depend on changes.
class TranscriptWrappingLabel : public QLabel {
public:
    using QLabel::QLabel;

    int heightForWidth(int width) const override
    {
        if (textInteractionFlags() != m_flags || text() != m_text) {
            m_heights.clear();
            m_flags = textInteractionFlags();
            m_text = text();
        }
        for (const auto &[w, h] : m_heights)
            if (w == width)
                return h;
        const int height = QLabel::heightForWidth(width);
        if (m_heights.size() >= kKept)
            m_heights.erase(m_heights.begin());
        m_heights.emplace_back(width, height);
        return height;
    }

protected:
    void changeEvent(QEvent *event) override
    {
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange || event->type() == QEvent::ContentsRectChange)
            m_heights.clear();
        QLabel::changeEvent(event);
    }

private:
    static constexpr std::size_t kKept = 4;
    mutable std::vector<std::pair<int, int>> m_heights;   // width, height
    mutable Qt::TextInteractionFlags m_flags;
    mutable QString m_text;
};

// A start time whose digits keep equal widths, so the times of a column line up.
class TabularLabel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(palette().color(QPalette::WindowText));
        const QFontMetricsF metrics(font());
        const QRectF inside = contentsRect();
        Typography::drawTabular(painter, QPointF(inside.left(), inside.top() + metrics.ascent()), text(), metrics);
    }
};

QLabel *wrappingLabel(QWidget *parent, const QFont &font)
{
    auto *label = new TranscriptWrappingLabel(parent);
    label->setWordWrap(true);
    label->setFont(font);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QFont styleFont(ContrastTextStyle style, QFont::Weight weight)
{
    return Typography::font(Typography::contrastFont(style, weight));
}

// The pane's buttons: the design's quiet action button, neutral, text only.
StyledButton *quietButton(QWidget *parent)
{
    auto *button = new QuietActionButton(QString(), std::nullopt, ActionTone::neutral, parent);
    button->hide();
    return button;
}

void showAction(StyledButton *button, const std::optional<TranscriptActionSpec> &action)
{
    button->setVisible(action.has_value());
    if (!action)
        return;
    button->setTitle(action->title);
    button->setObjectName(action->identifier);
    button->setAccessibleName(action->title);
}

QPixmap symbol(const QString &name, int side, const QColor &color, const QWidget *widget)
{
    return Icons::has(name) ? Icons::pixmap(name, side, color, false, widget->devicePixelRatioF()) : QPixmap();
}

} // namespace

// --- MeetingTranscriptTurn ---------------------------------------------------------------------

MeetingTranscriptTurn::MeetingTranscriptTurn(QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kColumnSpacing);
    m_timestamp = new TabularLabel(this);
    m_timestamp->setFixedWidth(kTimestampWidth);
    m_timestamp->setFont(styleFont(ContrastTextStyle::caption, QFont::Normal));
    m_timestamp->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    row->addWidget(m_timestamp, 0, Qt::AlignTop);

    auto *column = new QVBoxLayout;
    column->setSpacing(kHeaderSpacing);
    auto *header = new QHBoxLayout;
    m_speaker = new QLabel(this);
    m_speaker->setTextFormat(Qt::PlainText);
    m_speaker->setFont(styleFont(ContrastTextStyle::body, QFont::Medium));
    header->addWidget(m_speaker);
    m_edit = new RowActionButton(QStringLiteral("pencil"), Strings::TextLookup::localizedText("Edit this turn's text"), this);
    m_edit->setSide(22);
    m_edit->hide();
    connect(m_edit, &QAbstractButton::clicked, this, [this] {
        if (m_onEdit)
            m_onEdit();
    });
    header->addWidget(m_edit);
    header->addStretch(1);
    column->addLayout(header);
    m_text = wrappingLabel(this, Typography::font(kTextPointSize, QFont::Normal));
    m_text->setTextFormat(Qt::RichText);
    column->addWidget(m_text);
    row->addLayout(column, 1);
    // The timestamp sits on the speaker name's line: nudge it to the name's baseline.
    m_timestamp->setContentsMargins(0, QFontMetrics(m_speaker->font()).ascent() - QFontMetrics(m_timestamp->font()).ascent(), 0, 0);
    connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, this, &MeetingTranscriptTurn::restyle);
    connect(&AppPrimaryColor::shared(), &AppPrimaryColor::selectionChanged, this, [this] { update(); });
}

void MeetingTranscriptTurn::setTurn(const TranscriptTurnSpec &turn)
{
    // Every refresh hands every turn over again; an unchanged one keeps its texts, and its name
    // is not announced anew.
    if (m_styled && turn == m_turn)
        return;
    const bool styleChanged = turn.provisional != m_turn.provisional || turn.highlighted != m_turn.highlighted;
    m_turn = turn;
    setObjectName(turn.key);
    m_timestamp->setText(turn.timestamp);
    m_speaker->setText(turn.speaker);
    m_text->setText(lineSpacedText(turn.text, kTextLineSpacing));
    m_text->setTextInteractionFlags(turn.provisional ? Qt::NoTextInteraction : Qt::TextSelectableByMouse);
    setAccessibleName(turn.accessibilityLabel);
    if (styleChanged || !m_styled)
        restyle();
}

void MeetingTranscriptTurn::setOnEdit(std::function<void()> onEdit)
{
    m_onEdit = std::move(onEdit);
    m_edit->setVisible(bool(m_onEdit));
}

QColor MeetingTranscriptTurn::background() const
{
    if (!m_turn.highlighted)
        return Qt::transparent;
    const auto pair = AppPrimaryColor::pair(AppPrimaryColor::shared().selection());
    return ColorMath::colorFromRGB24(currentAppearance().dark ? pair.dark : pair.light, 0.10);
}

void MeetingTranscriptTurn::paintEvent(QPaintEvent *)
{
    const QColor fill = background();
    if (fill.alpha() == 0)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), fill);
}

void MeetingTranscriptTurn::restyle()
{
    m_styled = true;
    setInk(m_timestamp, SystemColor::secondaryLabel);
    setInk(m_speaker, SystemColor::label);
    setInk(m_text, m_turn.provisional ? SystemColor::secondaryLabel : SystemColor::label);
    update();
}

// --- MeetingTranscriptStatusView ---------------------------------------------------------------

MeetingTranscriptStatusView::MeetingTranscriptStatusView(QWidget *parent) : QWidget(parent)
{
    m_layout = new QBoxLayout(QBoxLayout::LeftToRight, this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(6);
    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    m_progress = new DelayedProgressView(std::chrono::milliseconds(0), true, this);
    m_icon = new QLabel(this);
    m_icon->setFixedSize(kMarkSide, kMarkSide);
    // The title says what the mark shows.
    DesignAccessibility::setDecorative(m_progress);
    DesignAccessibility::setDecorative(m_icon);
    m_title = new QLabel(this);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(styleFont(ContrastTextStyle::body, QFont::Medium));
    DesignAccessibility::setRole(m_title, QAccessible::Heading);
    header->addWidget(m_progress);
    header->addWidget(m_icon);
    header->addWidget(m_title);
    header->addStretch(1);
    texts->addLayout(header);
    m_detail = wrappingLabel(this, styleFont(ContrastTextStyle::body, QFont::Normal));
    texts->addWidget(m_detail);
    m_layout->addLayout(texts, 1);
    m_action = quietButton(this);
    m_layout->addWidget(m_action, 0, Qt::AlignTop | Qt::AlignLeft);
    connect(m_action, &QAbstractButton::clicked, this, [this] {
        if (m_spec.statusAction)
            Q_EMIT actionTriggered(m_spec.statusAction->intent);
    });
    connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, this, &MeetingTranscriptStatusView::restyle);
}

void MeetingTranscriptStatusView::setSpec(const LiveMeetingTranscriptSpec &spec)
{
    // Drawing the mark renders its symbol: only when the mark changes (or the appearance does).
    const bool markChanged = !m_marked || spec.statusIcon != m_spec.statusIcon || spec.statusIconRed != m_spec.statusIconRed;
    m_marked = true;
    m_spec = spec;
    setObjectName(spec.statusIdentifier);
    m_title->setText(spec.statusTitle);
    m_detail->setText(spec.statusDetail);
    m_progress->setVisible(spec.statusShowsProgress);
    m_icon->setVisible(!spec.statusShowsProgress && !spec.statusIcon.isEmpty());
    showAction(m_action, spec.statusAction);
    setAccessibleName(spec.statusTitle);
    if (markChanged)
        restyle();
    arrange();
}

void MeetingTranscriptStatusView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange();
}

void MeetingTranscriptStatusView::arrange()
{
    // The wide arrangement when the texts on one line and the button fit beside each other.
    const int texts = std::max(m_title->sizeHint().width() + 22, QFontMetrics(m_detail->font()).horizontalAdvance(m_detail->text()));
    const bool wide = m_action->isHidden() || width() >= texts + 16 + m_action->sizeHint().width();
    if (wide == m_wide && m_layout->direction() == (wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom))
        return;
    m_wide = wide;
    m_layout->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    m_layout->setSpacing(wide ? 16 : 12);
}

void MeetingTranscriptStatusView::restyle()
{
    setInk(m_title, SystemColor::label);
    setInk(m_detail, SystemColor::label);
    if (!m_spec.statusIcon.isEmpty()) {
        const QColor tint = SystemColors::color(m_spec.statusIconRed ? SystemColor::red : SystemColor::secondaryLabel, currentAppearance());
        m_icon->setPixmap(symbol(m_spec.statusIcon, kMarkSide, tint, this));
    }
}

// --- MeetingTranscriptEmptyView ----------------------------------------------------------------

MeetingTranscriptEmptyView::MeetingTranscriptEmptyView(QWidget *parent) : QWidget(parent)
{
    setMaximumWidth(380);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 24, 0, 24);
    stack->setSpacing(16);
    m_icon = new QLabel(this);
    m_icon->setFixedSize(kIconSide, kIconSide);
    DesignAccessibility::setDecorative(m_icon);
    stack->addWidget(m_icon);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(8);
    m_title = wrappingLabel(this, Typography::font(16, QFont::DemiBold));
    DesignAccessibility::setRole(m_title, QAccessible::Heading);
    m_message = wrappingLabel(this, styleFont(ContrastTextStyle::body, QFont::Normal));
    texts->addWidget(m_title);
    texts->addWidget(m_message);
    stack->addLayout(texts);
    m_action = quietButton(this);
    stack->addWidget(m_action, 0, Qt::AlignLeft);
    connect(m_action, &QAbstractButton::clicked, this, &MeetingTranscriptEmptyView::writeNote);
    connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, this, &MeetingTranscriptEmptyView::restyle);
}

void MeetingTranscriptEmptyView::setSpec(const LiveMeetingTranscriptSpec &spec)
{
    m_title->setText(spec.placeholderTitle);
    m_message->setText(spec.placeholderMessage);
    showAction(m_action, spec.placeholderAction);
    restyle();
}

void MeetingTranscriptEmptyView::restyle()
{
    m_icon->setPixmap(symbol(QStringLiteral("bubble.left"), kIconSide, SystemColors::color(SystemColor::secondaryLabel, currentAppearance()), this));
    setInk(m_title, SystemColor::label);
    setInk(m_message, SystemColor::label);
}

// --- LiveMeetingTranscriptView -----------------------------------------------------------------

LiveMeetingTranscriptView::LiveMeetingTranscriptView(LiveTranscriptState *state, QWidget *parent) : QWidget(parent), m_state(state)
{
    setAccessibleName(Strings::TextLookup::localizedText("Transcript"));
    auto *stack = new QVBoxLayout(this);
    stack->setSpacing(28);
    m_status = new MeetingTranscriptStatusView(this);
    stack->addWidget(m_status);
    connect(m_status, &MeetingTranscriptStatusView::actionTriggered, this, [this](TranscriptActionSpec::Intent intent) {
        const auto &action = intent == TranscriptActionSpec::Intent::resume ? m_onResume : m_onNotes;
        if (action)
            action();
    });
    m_empty = new MeetingTranscriptEmptyView(this);
    // No alignment: the placeholder takes up to its 380 points and its wrapped texts their height.
    stack->addWidget(m_empty);
    connect(m_empty, &MeetingTranscriptEmptyView::writeNote, this, [this] {
        if (m_onNotes)
            m_onNotes();
    });
    // Side by side in the pane's own layout: a box nested around both would lay itself out at its
    // old height first, squeezing the finished turns for one pass whenever the interim grows.
    m_finishedBox = new QWidget(this);
    m_finishedLayout = new QVBoxLayout(m_finishedBox);
    m_interimBox = new QWidget(this);
    m_interimLayout = new QVBoxLayout(m_interimBox);
    for (QVBoxLayout *rows : {m_finishedLayout, m_interimLayout}) {
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(28);
    }
    stack->addWidget(m_finishedBox);
    stack->addWidget(m_interimBox);
    m_interimBox->installEventFilter(this);

    m_gap = new QWidget(this);
    auto *gapRow = new QHBoxLayout(m_gap);
    gapRow->setContentsMargins(0, 0, 0, 0);
    m_gapIcon = new QLabel(m_gap);
    m_gapIcon->setFixedSize(14, 14);
    DesignAccessibility::setDecorative(m_gapIcon);
    m_gapText = wrappingLabel(m_gap, styleFont(ContrastTextStyle::body, QFont::Normal));
    gapRow->addWidget(m_gapIcon, 0, Qt::AlignTop);
    gapRow->addWidget(m_gapText, 1);
    stack->addWidget(m_gap);
    m_warning = wrappingLabel(this, styleFont(ContrastTextStyle::body, QFont::Normal));
    stack->addWidget(m_warning);

    m_closing = new QWidget(this);
    auto *closing = new QHBoxLayout(m_closing);
    closing->setContentsMargins(0, 0, 0, 0);
    m_end = new QLabel(Strings::TextLookup::localizedText("End of transcript"), m_closing);
    m_speakers = new QLabel(m_closing);
    for (QLabel *label : {m_end, m_speakers})
        label->setFont(styleFont(ContrastTextStyle::caption, QFont::Normal));
    closing->addWidget(m_end);
    closing->addStretch(1);
    closing->addWidget(m_speakers);
    stack->addWidget(m_closing);

    m_bottom = new QWidget(this);
    m_bottom->setObjectName(QStringLiteral("live-transcript-bottom"));
    m_bottom->setFixedHeight(1);
    stack->addWidget(m_bottom);
    stack->addStretch(1);

    if (m_state)
        connect(m_state, &LiveTranscriptState::changed, this, &LiveMeetingTranscriptView::refresh);
    connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, this, &LiveMeetingTranscriptView::restyle);
    restyle();
    refresh();
}

void LiveMeetingTranscriptView::setSelectedSource(const std::optional<Uuid> &source)
{
    if (source == m_selectedSource)
        return;
    m_selectedSource = source;
    refresh();
}

void LiveMeetingTranscriptView::setOnNotes(std::function<void()> onNotes)
{
    m_onNotes = std::move(onNotes);
    refresh();
}

void LiveMeetingTranscriptView::setOnResume(std::function<void()> onResume)
{
    // The page hands its action over on every refresh; only whether there is one shows.
    const bool had = bool(m_onResume);
    m_onResume = std::move(onResume);
    if (had != bool(m_onResume))
        refresh();
}

std::vector<MeetingTranscriptTurn *> LiveMeetingTranscriptView::turns() const
{
    std::vector<MeetingTranscriptTurn *> out;
    for (QVBoxLayout *rows : {m_finishedLayout, m_interimLayout})
        for (int i = 0; i < rows->count(); ++i)
            if (auto *turn = qobject_cast<MeetingTranscriptTurn *>(rows->itemAt(i)->widget()))
                out.push_back(turn);
    return out;
}

void LiveMeetingTranscriptView::placeRows(QWidget *box, QVBoxLayout *layout, const std::vector<const TranscriptTurnSpec *> &turns,
                                          std::map<QString, MeetingTranscriptTurn *> &kept)
{
    for (std::size_t i = 0; i < turns.size(); ++i) {
        const TranscriptTurnSpec &turn = *turns[i];
        MeetingTranscriptTurn *row = nullptr;
        if (auto it = m_turns.find(turn.key); it != m_turns.end()) {
            row = it->second;
            m_turns.erase(it);
        } else {
            row = new MeetingTranscriptTurn(box);
        }
        row->setTurn(turn);
        kept.emplace(turn.key, row);
        // The row at its place is checked directly: searching the layout for it on every refresh
        // walked every finished turn for each one.
        QLayoutItem *placed = layout->itemAt(int(i));
        if (row->parentWidget() != box || !placed || placed->widget() != row) {
            if (row->parentWidget() != box)
                row->setParent(box);
            else
                layout->removeWidget(row);
            layout->insertWidget(int(i), row);
        }
        row->show();
    }
}

QSize LiveMeetingTranscriptView::sizeHint() const
{
    // Qt's own hint lays every paragraph out again at the hint's width, which moves with the
    // interim's text; its scroll view asks on every change, so a meeting's whole transcript was
    // shaped anew several times a second. The height is the one for the width the pane has.
    if (!layout() || width() <= 0 || !layout()->hasHeightForWidth())
        return QWidget::sizeHint();
    return {layout()->sizeHint().width(), heightForWidth(width())};
}

bool LiveMeetingTranscriptView::eventFilter(QObject *watched, QEvent *event)
{
    // The interim rows have just laid themselves out. Grown by a line, the pane would lay out
    // at its old height first, squeezing every finished turn for one pass until its scroll view
    // grows it: it takes the height the scroll view will give it now, so one pass places all.
    if (watched == m_interimBox && event->type() == QEvent::LayoutRequest)
        growToContent();
    return QWidget::eventFilter(watched, event);
}

void LiveMeetingTranscriptView::growToContent()
{
    auto *area = parentWidget() ? qobject_cast<QScrollArea *>(parentWidget()->parentWidget()) : nullptr;
    if (area && area->widget() == this && area->widgetResizable()) {
        const int needed = heightForWidth(width());
        if (needed > height())
            resize(width(), needed);
    }
}

void LiveMeetingTranscriptView::refresh()
{
    if (!m_state)
        return;
    m_spec = liveMeetingTranscriptSpec(*m_state, m_selectedSource, bool(m_onNotes), bool(m_onResume));
    m_status->setSpec(m_spec);
    m_empty->setVisible(m_spec.showsPlaceholder);
    if (m_spec.showsPlaceholder)
        m_empty->setSpec(m_spec);

    // Rows are kept by key, so a revised paragraph or a changing interim updates in place.
    std::vector<const TranscriptTurnSpec *> finished;
    std::vector<const TranscriptTurnSpec *> interims;
    for (const TranscriptTurnSpec &turn : m_spec.turns)
        (turn.provisional ? interims : finished).push_back(&turn);
    std::map<QString, MeetingTranscriptTurn *> kept;
    placeRows(m_finishedBox, m_finishedLayout, finished, kept);
    placeRows(m_interimBox, m_interimLayout, interims, kept);
    for (auto &[key, row] : m_turns)
        delete row;
    m_turns = std::move(kept);
    m_finishedBox->setVisible(!finished.empty());
    m_interimBox->setVisible(!interims.empty());

    m_gap->setVisible(m_spec.gapNotice.has_value());
    m_gapText->setText(m_spec.gapNotice.value_or(QString()));
    m_warning->setVisible(m_spec.warning.has_value());
    m_warning->setText(m_spec.warning.value_or(QString()));
    m_closing->setVisible(m_spec.showsClosingLine);
    m_end->setVisible(m_spec.endOfTranscript);
    m_speakers->setText(m_spec.speakerCount);
    // The interim rows are laid out now: left to the event loop, each level of the layout takes
    // a turn of its own, and a new interim text painted once before the levels settled and once
    // after.
    if (!interims.empty()) {
        for (int i = 0; i < m_interimLayout->count(); ++i)
            if (QWidget *row = m_interimLayout->itemAt(i)->widget(); row && row->layout())
                row->layout()->activate();
        m_interimLayout->activate();
        growToContent();
        if (layout())
            layout()->activate();
    }
}

void LiveMeetingTranscriptView::restyle()
{
    m_gapIcon->setPixmap(
        symbol(QStringLiteral("exclamationmark.circle"), 14, SystemColors::color(SystemColor::secondaryLabel, currentAppearance()), this));
    for (QLabel *label : {m_gapText, m_warning, m_end, m_speakers})
        setInk(label, SystemColor::secondaryLabel);
}

} // namespace ostrel::transcript

#include "moc_LiveMeetingTranscriptView.cpp"
