#include "Ostrel/Import/GuidedImportStatusFrame.h"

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
    explicit GuidedImportStatusCounter(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("import.setup-status.counter"));
        setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Medium)));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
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
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    scroll->setWidget(text);
    return scroll;
}

void setTextColor(QLabel *label, const QColor &color)
{
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    label->setPalette(p);
}

} // namespace

GuidedImportStatusFrame::GuidedImportStatusFrame(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("import.setup-status"));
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
    m_stageTitle = statusLine(m_progress, QStringLiteral("import.setup-status.title"), ContrastTextStyle::body, QFont::Medium);
    m_stageTitle->setWordWrap(false);
    titleRow->addWidget(m_stageTitle, 0, Qt::AlignVCenter);
    titleRow->addStretch(1);
    m_counter = new GuidedImportStatusCounter(m_progress);
    titleRow->addWidget(m_counter, 0, Qt::AlignVCenter);
    progress->addLayout(titleRow);
    m_bar = new QProgressBar(m_progress);
    m_bar->setObjectName(QStringLiteral("import.setup-status.bar"));
    m_bar->setTextVisible(false);
    m_bar->setFixedHeight(6);
    progress->addWidget(m_bar);
    m_failure = statusLine(nullptr, QStringLiteral("import.setup-status.failure"), ContrastTextStyle::caption, QFont::Medium);
    m_failureScroll = scrolling(m_progress, m_failure, QStringLiteral("import.setup-status.failure-scroll"));
    progress->addWidget(m_failureScroll, 1);
    m_caption = statusLine(m_progress, QStringLiteral("import.setup-status.caption"), ContrastTextStyle::caption, QFont::Medium);
    progress->addWidget(m_caption);

    m_message = statusLine(nullptr, QStringLiteral("import.setup-status.message"), ContrastTextStyle::body, QFont::Normal);
    m_messageScroll = scrolling(this, m_message, QStringLiteral("import.setup-status.message-scroll"));
    m_summary = statusLine(this, QStringLiteral("import.setup-status.summary"), ContrastTextStyle::caption, QFont::Medium);

    // The content stands at the leading edge, centred in the frame's height.
    frame->addStretch(1);
    frame->addWidget(m_progress);
    frame->addWidget(m_messageScroll, 1);
    frame->addWidget(m_summary);
    frame->addStretch(1);
    restyle();
    display(m_status, false);
}

void GuidedImportStatusFrame::display(const GuidedImportFooterStatus &status, bool shown)
{
    m_status = status;
    using Kind = GuidedImportFooterStatus::Kind;
    using Bar = GuidedImportFooterStatus::Bar;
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
        m_bar->setRange(0, 0);
    } else if (status.bar == Bar::determinate) {
        m_bar->setRange(0, int(std::min<qint64>(status.barTotal, INT_MAX)));
        m_bar->setValue(int(std::min(status.barValue, status.barTotal)));
    }
    m_failureScroll->setVisible(status.failure.has_value());
    m_failure->setText(status.failure.value_or(QString()));
    m_caption->setVisible(!status.failure && status.caption);
    m_caption->setText(status.caption.value_or(QString()));

    m_message->setText(status.message);
    m_summary->setAccessibleName(status.longSummary);
    fitSummary();
}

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
    m_counter->update();
}

} // namespace ostrel
