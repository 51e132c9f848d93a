/*
 * Shows the state of a running or finished import in a frame of fixed height and arranges that
 * frame with the action buttons in a footer row. A new status is stored first and then spread over
 * three alternatives, of which the one matching its kind is visible: progress, message or summary.
 * The stored copy is used again on each resize, when the summary's long or short wording is chosen
 * anew. The footer row rearranges itself on resizes and layout requests, and since its own changes
 * cause such requests, it guards against re-entry and sets only what differs.
 */
#include "Ostrel/Import/GuidedImportStatusFrame.h"

#include "Ostrel/Design/DesignAccessibility.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/Spacing.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/Typography.h"

#include <QtGui/QPainter>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QScrollArea>

#include <climits>
#include <cmath>

namespace ostrel {

// Handled and total in monospaced digits, so the text does not shift as the counts change.
class GuidedImportStatusCounter : public QWidget {
public:
    GuidedImportStatusCounter(QWidget *parent, const QString &name) : QWidget(parent)
    {
        setObjectName(name);
        setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Medium)));
        // The layout gives the counter exactly its size hint, so setText() has to announce each
        // new text through updateGeometry().
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // Read as a text ("12 of 40 items processed"), not as an empty pane.
        DesignAccessibility::setRole(this, QAccessible::StaticText);
    }
    void setText(const QString &text)
    {
        if (m_text == text)
            return;
        m_text = text;
        updateGeometry();
        update();
    }
    const QString &text() const { return m_text; }
    QSize sizeHint() const override
    {
        // Rounded up: an advance of 41.2 needs 42, or the end of the last digit would be cut off.
        // Uses the same tabular measures as the painting.
        const QFontMetricsF metrics(font());
        return {int(std::ceil(Typography::tabularAdvance(m_text, metrics))), int(std::ceil(metrics.height()))};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(SystemAppearance::resolvedColor(SystemAppearance::secondaryTextColor(), Environment::appearance(this)));
        const QFontMetricsF metrics(font());
        Typography::drawTabular(painter, QPointF(0, metrics.ascent()), m_text, metrics);
    }

private:
    QString m_text;
};

namespace {

// The parent may be null for a label that goes into scrolling(), where the scroll area adopts it.
QLabel *statusLine(QWidget *parent, const QString &name, ContrastTextStyle style, QFont::Weight weight)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setFont(Typography::font(Typography::contrastFont(style, weight)));
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

// A selectable text that scrolls once it is taller than the frame.
QScrollArea *scrolling(QWidget *parent, QLabel *text, const QString &name)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setObjectName(name);
    scroll->setFrameShape(QFrame::NoFrame);
    // Makes the label follow the viewport's width and wrap there, so a long text grows only
    // downwards and the horizontal bar can stay off.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The scroll area takes ownership of the label and switches its background filling on at this
    // call, so switching it off has to come afterwards.
    scroll->setWidget(text);
    // The scroll area fills what it holds by default: a grey box on the group's surface.
    text->setAutoFillBackground(false);
    return scroll;
}

void setTextColor(QLabel *label, const QColor &color)
{
    // Works on a copy of the label's palette and changes only the role a QLabel draws its text
    // with; the other colours stay as they are.
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    label->setPalette(p);
}

} // namespace

GuidedImportStatusFrame::GuidedImportStatusFrame(QWidget *parent, const QString &name) : QWidget(parent)
{
    setObjectName(name);
    setFixedHeight(frameHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *frame = new QVBoxLayout(this);
    frame->setContentsMargins(Spacing::flush);
    frame->setSpacing(0);

    m_progress = new QWidget(this);
    auto *progress = new QVBoxLayout(m_progress);
    progress->setContentsMargins(Spacing::flush);
    progress->setSpacing(8);
    auto *titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(Spacing::flush);
    m_stageTitle = statusLine(m_progress, name + QStringLiteral(".title"), ContrastTextStyle::body, QFont::Medium);
    // statusLine() turns wrapping on; the title shares its row with the counter and stays on one
    // line.
    m_stageTitle->setWordWrap(false);
    titleRow->addWidget(m_stageTitle, 0, Qt::AlignVCenter);
    titleRow->addStretch(1);
    m_counter = new GuidedImportStatusCounter(m_progress, name + QStringLiteral(".counter"));
    titleRow->addWidget(m_counter, 0, Qt::AlignVCenter);
    progress->addLayout(titleRow);
    m_bar = new QProgressBar(m_progress);
    m_bar->setObjectName(name + QStringLiteral(".bar"));
    m_bar->setTextVisible(false);
    m_bar->setFixedHeight(6);
    progress->addWidget(m_bar);
    m_failure = statusLine(nullptr, name + QStringLiteral(".failure"), ContrastTextStyle::caption, QFont::Medium);
    m_failureScroll = scrolling(m_progress, m_failure, name + QStringLiteral(".failure-scroll"));
    // The stretch gives a failure text the height left over by the title row and bar, and beyond
    // that it scrolls.
    progress->addWidget(m_failureScroll, 1);
    m_caption = statusLine(m_progress, name + QStringLiteral(".caption"), ContrastTextStyle::caption, QFont::Medium);
    progress->addWidget(m_caption);

    m_message = statusLine(nullptr, name + QStringLiteral(".message"), ContrastTextStyle::body, QFont::Normal);
    m_messageScroll = scrolling(this, m_message, name + QStringLiteral(".message-scroll"));
    m_summary = statusLine(this, name + QStringLiteral(".summary"), ContrastTextStyle::caption, QFont::Medium);

    // The content stands at the leading edge, centred in the frame's height.
    frame->addStretch(1);
    frame->addWidget(m_progress);
    frame->addWidget(m_messageScroll, 1);
    frame->addWidget(m_summary);
    frame->addStretch(1);
    // Both calls touch nearly every child, so they come after all of them exist. The frame starts
    // hidden, with the default status.
    restyle();
    display(m_status, false);
}

void GuidedImportStatusFrame::display(const GuidedImportFooterStatus &status, bool shown)
{
    // Stored before anything else, because fitSummary() reads the copy both at the end of this
    // method and on later resizes.
    m_status = status;
    using Kind = GuidedImportFooterStatus::Kind;
    using Bar = GuidedImportFooterStatus::Bar;
    // The caller's wish alone is not enough: a status that is not present keeps the frame hidden.
    setVisible(shown && status.present);
    m_progress->setVisible(status.kind == Kind::progress);
    m_messageScroll->setVisible(status.kind == Kind::message);
    m_summary->setVisible(status.kind == Kind::summary);

    m_stageTitle->setText(status.stageTitle);
    m_counter->setVisible(status.counter.has_value());
    m_counter->setText(status.counter.value_or(QString()));
    m_counter->setAccessibleName(status.counterLabel);
    m_bar->setVisible(status.bar != Bar::none);
    if (status.bar == Bar::indeterminate) {
        // A range from 0 to 0 is how QProgressBar is told to show a busy indicator.
        m_bar->setRange(0, 0);
    } else if (status.bar == Bar::determinate) {
        // The total is a 64-bit count but the bar takes an int, so a larger total is cut to
        // INT_MAX before the conversion.
        m_bar->setRange(0, int(std::min<qint64>(status.barTotal, INT_MAX)));
        // Held to the total, since QProgressBar ignores a value outside its range: 45 of 40 is set
        // as 40.
        m_bar->setValue(int(std::min(status.barValue, status.barTotal)));
    }
    m_failureScroll->setVisible(status.failure.has_value());
    m_failure->setText(status.failure.value_or(QString()));
    // A failure takes precedence, so the caption shows only when there is none.
    m_caption->setVisible(!status.failure && status.caption);
    m_caption->setText(status.caption.value_or(QString()));

    m_message->setText(status.message);
    // Screen readers get the long wording even when the short one is on display.
    m_summary->setAccessibleName(status.longSummary);
    fitSummary();
}

// Starts from the long wording each time, so a frame that has become wider gets it back. The label
// wraps, so its height depends on the width; if that exceeds the fixed frame height, the short
// wording replaces it.
void GuidedImportStatusFrame::fitSummary()
{
    const int width = std::max(1, contentsRect().width());
    m_summary->setText(m_status.longSummary);
    if (m_summary->heightForWidth(width) > frameHeight)
        m_summary->setText(m_status.shortSummary);
}

void GuidedImportStatusFrame::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitSummary();
}

void GuidedImportStatusFrame::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The colours are resolved for this widget, so a new parent or palette calls for resolving
    // them again. restyle() sets palettes on the child labels only and so does not bring this
    // event back to the frame.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange)
        restyle();
}

void GuidedImportStatusFrame::restyle()
{
    const Appearance appearance = Environment::appearance(this);
    const QColor label = SystemColors::color(SystemColor::label, appearance);
    const QColor muted = SystemAppearance::resolvedColor(SystemAppearance::secondaryTextColor(), appearance);
    setTextColor(m_stageTitle, label);
    setTextColor(m_message, label);
    for (QLabel *caption : {m_failure, m_caption, m_summary})
        setTextColor(caption, muted);
    // The counter resolves its colour while painting and needs only a repaint, not a palette.
    m_counter->update();
}

GuidedImportFooterRow::GuidedImportFooterRow(GuidedImportStatusFrame *status, QWidget *actions, QWidget *parent)
    : QWidget(parent), m_status(status), m_actions(actions)
{
    setObjectName(QStringLiteral("import.footer"));
    m_layout = new QBoxLayout(QBoxLayout::LeftToRight, this);
    m_layout->setContentsMargins(Spacing::flush);
    m_layout->setSpacing(spacing);
    // Adding the two widgets makes them children of the row, which deletes them along with itself.
    m_layout->addWidget(m_status, 1);
    // Without a status it pushes the actions to the trailing edge.
    m_push = new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum);
    // The layout owns the spacer; m_push is kept so that arrange() can change its policy.
    m_layout->addItem(m_push);
    m_layout->addWidget(m_actions, 0);
    arrange();
}

void GuidedImportFooterRow::setStacked(bool stacked)
{
    if (m_stacked == stacked)
        return;
    m_stacked = stacked;
    arrange();
}

bool GuidedImportFooterRow::event(QEvent *event)
{
    // A new width, a status shown or hidden, or other buttons: the first arrangement that fits.
    const bool result = QWidget::event(event);
    if (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)
        arrange();
    return result;
}

void GuidedImportFooterRow::arrange()
{
    // Changing or activating the layout can send a resize or a layout request back to event();
    // such a nested call ends here.
    if (m_arranging)
        return;
    m_arranging = true;
    // Asks whether the status would show once the row does. isVisible() would be false for as long
    // as the window itself is hidden.
    const bool status = m_status->isVisibleTo(this);
    // Without a status the actions need no second row, whatever the width. With one, the row must
    // hold the least status width, the gap and the actions' hint: for actions 200 wide,
    // minimumStatusWidth + spacing + 200. setStacked(true) overrides both.
    const bool side = !m_stacked && (!status || width() >= minimumStatusWidth + spacing + m_actions->sizeHint().width());
    m_sideBySide = side;
    const QBoxLayout::Direction direction = side ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (m_layout->direction() != direction)
        m_layout->setDirection(direction);
    // Each setter below asks for a new layout even when nothing changes, and a layout request
    // arranges the row again: only what changed is set, or the row never settles.
    const int gap = m_stacked ? 12 : side ? spacing : 12;
    if (m_layout->spacing() != gap)
        m_layout->setSpacing(gap);
    // No minimum width of its own: that would keep the row from ever being narrow enough to stack.
    // Side by side the actions keep to the trailing edge; stacked under a status they lead; in the
    // setup they take the width and centre their buttons themselves.
    const QSizePolicy::Policy push = side && !status ? QSizePolicy::Expanding : QSizePolicy::Fixed;
    if (m_push->sizePolicy().horizontalPolicy() != push) {
        m_push->changeSize(0, 0, push, QSizePolicy::Fixed);
        // A spacer already in a layout does not announce a new size by itself; without this the
        // layout would go on using its cached measures.
        m_layout->invalidate();
    }
    // In the stacked setup the alignment is empty, which lets the actions fill the full width.
    const Qt::Alignment actions = m_stacked ? Qt::Alignment() : side ? Qt::AlignVCenter : (Qt::AlignLeft | Qt::AlignTop);
    const auto align = [this](QWidget *widget, Qt::Alignment alignment) {
        const int index = m_layout->indexOf(widget);
        // The index is -1 for a widget not in the layout, and itemAt() would then return null.
        if (index >= 0 && m_layout->itemAt(index)->alignment() != alignment)
            m_layout->setAlignment(widget, alignment);
    };
    align(m_actions, actions);
    align(m_status, side ? Qt::AlignVCenter : Qt::AlignTop);
    // At once, not a pass later: the arrangement follows the layout request that asked for it.
    m_layout->activate();
    // Released only after activate(), so the events it sends while placing the children do not
    // start another arrangement.
    m_arranging = false;
}

} // namespace ostrel
