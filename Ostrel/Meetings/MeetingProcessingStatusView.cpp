/*
 * Shows the processing stage of a recorded meeting as a small panel with an indicator, a title, a
 * detail line and action buttons. Inputs and the current time go through make(), which yields a
 * plain spec; evaluate() compares it with the spec on screen, and render() copies a changed one
 * into the widgets. Both setInputs() and the repeating timer end in evaluate(), so a stage can
 * turn slow without new inputs.
 */
#include "Ostrel/Meetings/MeetingProcessingStatusView.h"
#include "Ostrel/Design/Spacing.h"

#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/ColorTokens.h"
#include "Ostrel/Design/DelayedProgressView.h"
#include "Ostrel/Design/DesignAccessibility.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/QuietControls.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/Typography.h"
#include "OstrelKit/Strings/TextLookup.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

namespace ostrel {

MeetingProcessingStatusSpec MeetingProcessingStatusSpec::make(const MeetingProcessingStatusInputs &in, Date now)
{
    using S = MeetingProcessingState;
    MeetingProcessingStatusSpec spec;
    // What follows tests spec.shown, not in.state: writing that began 130 seconds ago is slow here
    // and gets the slow texts.
    spec.shown = MeetingProcessing::displayed(in.state, in.startedAt, now);
    const auto texts = MeetingProcessing::texts(spec.shown, in.transcriptReady);
    spec.title = texts.title;
    // The message counts in the failed stage alone, and there a present but empty one still
    // replaces the standard detail.
    spec.detail = spec.shown == S::failed && in.failureMessage ? *in.failureMessage : texts.detail;
    // ready matches neither branch and keeps the default of no indicator.
    if (MeetingProcessing::inProgress(spec.shown))
        spec.indicator = Indicator::progress;
    else if (spec.shown == S::failed || spec.shown == S::noConversation)
        spec.indicator = Indicator::warning;
    // A button appears only when its callback is set, so a host leaves one out by not supplying
    // the callback.
    spec.viewMeeting = spec.shown == S::ready && bool(in.onOpenMeeting);
    spec.tryAgain = spec.shown == S::failed && bool(in.onRetry);
    // Busy depends on the button being offered: a retrying flag left set in another stage has no
    // effect.
    spec.tryAgainBusy = spec.tryAgain && in.retrying;
    // Not tied to a stage: the transcript can be read while the notes are prepared and after they
    // failed.
    spec.readTranscript = in.transcriptReady && bool(in.onReadTranscript);
    return spec;
}

// An empty clock function is allowed; evaluate() then uses Date::now().
MeetingProcessingStatusView::MeetingProcessingStatusView(std::function<Date()> now, QWidget *parent)
    : QWidget(parent), m_now(std::move(now))
{
    setObjectName(QStringLiteral("ostrel.meeting.processing"));
    auto *v = new QVBoxLayout(this);
    // 10 above, 8 below, 12 between rows; 10 between the indicator and the title.
    v->setContentsMargins(Spacing::none, kTopPadding, Spacing::none, Spacing::small);
    v->setSpacing(Spacing::medium);

    auto *header = new QHBoxLayout;
    header->setSpacing(kHeaderSpacing);
    m_progress = new DelayedProgressView(std::chrono::milliseconds(0), true, this);
    m_progress->setAccessibleName(QString());
    header->addWidget(m_progress);
    m_warning = new QLabel(this);
    m_warning->setObjectName(QStringLiteral("ostrel.meeting.processing.warning"));
    header->addWidget(m_warning);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("ostrel.meeting.processing.title"));
    m_title->setFont(Typography::font(16, QFont::DemiBold));
    DesignAccessibility::setRole(m_title, QAccessible::Heading);
    // The stretch gives the title the width the indicators leave.
    header->addWidget(m_title, 1);
    v->addLayout(header);

    m_detail = new QLabel(this);
    m_detail->setObjectName(QStringLiteral("ostrel.meeting.processing.detail"));
    m_detail->setWordWrap(true);
    m_detail->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::body, QFont::Normal)));
    v->addWidget(m_detail);

    auto *actions = new QHBoxLayout;
    actions->setSpacing(Spacing::small);
    const auto text = [](const char *key) { return Strings::TextLookup::localizedText(key); };
    m_view = new QuietActionButton(text("View meeting"), std::nullopt, ActionTone::neutral, this);
    m_view->setObjectName(QStringLiteral("ostrel.meeting.processing.view"));
    m_retry = new QuietActionButton(text("Try again"), std::nullopt, ActionTone::neutral, this);
    m_retry->setObjectName(QStringLiteral("ostrel.meeting.processing.retry"));
    m_read = new QuietActionButton(text("Read transcript"), QStringLiteral("arrow.up.right"), ActionTone::neutral, this);
    m_read->setObjectName(QStringLiteral("ostrel.meeting.processing.read-transcript"));
    for (QuietActionButton *button : {m_view, m_retry, m_read})
        actions->addWidget(button);
    actions->addStretch(1);
    v->addLayout(actions);
    // Each press reads the inputs of that moment.
    connect(m_view, &QAbstractButton::clicked, this, [this] {
        if (m_inputs.onOpenMeeting)
            m_inputs.onOpenMeeting();
    });
    connect(m_retry, &QAbstractButton::clicked, this, [this] {
        if (m_inputs.onRetry)
            m_inputs.onRetry();
    });
    connect(m_read, &QAbstractButton::clicked, this, [this] {
        if (m_inputs.onReadTranscript)
            m_inputs.onReadTranscript();
    });
    // Goes to render() directly: the colours are resolved there, and evaluate() would return early
    // because the spec is unchanged.
    connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, this, &MeetingProcessingStatusView::render);

    // Only configured here; showEvent() starts it.
    m_clock.setInterval(kEvaluationMilliseconds);
    connect(&m_clock, &QTimer::timeout, this, &MeetingProcessingStatusView::evaluate);
    // Fills the labels from the default inputs, so the panel has content before the first
    // setInputs().
    evaluate();
}

// The active test keeps a second showing from restarting the interval under way, and hiding does
// not stop the clock.
void MeetingProcessingStatusView::showEvent(QShowEvent *event)
{
    // The schedule starts when the panel is first shown.
    if (!m_clock.isActive())
        m_clock.start();
    QWidget::showEvent(event);
}

void MeetingProcessingStatusView::setInputs(MeetingProcessingStatusInputs inputs)
{
    m_inputs = std::move(inputs);
    evaluate();
}

void MeetingProcessingStatusView::evaluate()
{
    const Date now = m_now ? m_now() : Date::now();
    // The title test below lets a first evaluation through even if its spec equals the default
    // one.
    auto spec = MeetingProcessingStatusSpec::make(m_inputs, now);
    // A tick that changes nothing leaves the buttons' hover and focus alone.
    if (spec == m_spec && !m_title->text().isEmpty())
        return;
    // Stored first, because render() reads m_spec alone.
    m_spec = std::move(spec);
    render();
}

void MeetingProcessingStatusView::render()
{
    using Indicator = MeetingProcessingStatusSpec::Indicator;
    m_progress->setVisible(m_spec.indicator == Indicator::progress);
    m_warning->setVisible(m_spec.indicator == Indicator::warning);
    if (m_spec.indicator == Indicator::warning) {
        // The tint is part of the pixmap, so the symbol is drawn again on each render that shows
        // it.
        const QColor tint = SystemColors::color(SystemColor::label, Environment::appearance(this));
        m_warning->setPixmap(Icons::pixmap(QStringLiteral("exclamationmark.triangle"), 12, tint, false, devicePixelRatioF()));
    }
    m_title->setText(m_spec.title);
    m_detail->setText(m_spec.detail);
    QPalette detail = m_detail->palette();
    detail.setColor(QPalette::WindowText, ColorTokens::mutedForeground().resolve(Environment::appearance(this)));
    m_detail->setPalette(detail);
    m_view->setVisible(m_spec.viewMeeting);
    m_retry->setVisible(m_spec.tryAgain);
    // Set on each render, also to false, so the busy look ends with the retry.
    m_retry->setBusy(m_spec.tryAgainBusy);
    m_read->setVisible(m_spec.readTranscript);
}

} // namespace ostrel

#include "moc_MeetingProcessingStatusView.cpp"
