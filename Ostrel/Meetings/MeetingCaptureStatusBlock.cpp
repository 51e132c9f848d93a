#include "Ostrel/Meetings/MeetingCaptureStatusBlock.h"

#include "Ostrel/Design/Spacing.h"

#include "Ostrel/Capture/MeetingSessionButtons.h"
#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/AppPrimaryColor.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/ColorTokens.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/RebuildFocus.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/Typography.h"
#include "Ostrel/Shell/MeetingEndedBanner.h"
#include "OstrelKit/Strings/TextLookup.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace ostrel {

namespace {

using Kind = capture::MeetingSessionStatus::Kind;

QString blockText(const char *key)
{
    return Strings::TextLookup::localizedText(key);
}

QLabel *bodyText(const QString &text, const QString &name, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::body, QFont::Normal)));
    return label;
}

// "Audio settings": a plain text button in the accent colour (the choice's pair, without the
// high-contrast replacement), with the design's focus ring and Return.
class AccentTextButton : public StyledButton {
public:
    AccentTextButton(const QString &title, QWidget *parent) : StyledButton(parent)
    {
        setLook(InlineActionStyle{6, true});
        setTitle(title);
        setAccessibleName(title);
        m_titleFont = Typography::font(Typography::contrastFont(ContrastTextStyle::body, QFont::Normal));
        m_titleInset = 0;
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

protected:
    std::optional<QColor> labelColor(const ButtonSpec &) const override
    {
        return AppPrimaryColor::shared().pairColor().resolve(Environment::appearance(this));
    }
};

} // namespace

QString MeetingCaptureStatusView::symbolFor(const capture::MeetingSessionStatus &status)
{
    if (status.warning)
        return QStringLiteral("exclamationmark.triangle");
    switch (status.kind) {
    case Kind::starting:
    case Kind::preparation: return QStringLiteral("arrow.trianglehead.2.clockwise.rotate.90");
    case Kind::capture: return status.paused ? QStringLiteral("pause") : QStringLiteral("waveform");
    case Kind::ready: return QStringLiteral("checkmark");
    case Kind::discarded: return QStringLiteral("info.circle");
    case Kind::failure:
    case Kind::noConversation: break;
    }
    return QStringLiteral("exclamationmark.triangle");
}

std::optional<MeetingCaptureStatusView> MeetingCaptureStatusView::make(const MeetingCaptureStatusInput &input)
{
    if (!input.status)
        return std::nullopt;
    const auto &status = *input.status;
    MeetingCaptureStatusView view;
    view.symbol = symbolFor(status);
    view.redIcon = status.kind == Kind::capture && !status.paused;
    view.label = status.label;
    view.elapsed = status.elapsed;
    view.warning = status.warning;
    if (input.hasLiveCapture && input.notesPane && input.liveTranscript)
        view.liveLine = transcript::statusMessage(*input.liveTranscript);
    view.pausedHint = input.notesPane && input.isPaused && input.phaseRecording;
    if (status.kind == Kind::starting)
        view.controls = Controls::cancel;
    else if (status.kind == Kind::capture)
        view.controls = Controls::capture;
    view.resume = status.paused;
    view.banner = input.autoStopArmed;
    return view;
}

MeetingCaptureStatusBlock::MeetingCaptureStatusBlock(Actions actions, QWidget *parent) : QWidget(parent), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("meetings.capture.session"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(Spacing::flush);
    hide();
    // The icon and the accent follow the appearance and the accent choice.
    connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, this, &MeetingCaptureStatusBlock::rebuild);
    connect(&AppPrimaryColor::shared(), &AppPrimaryColor::selectionChanged, this, &MeetingCaptureStatusBlock::rebuild);
}

void MeetingCaptureStatusBlock::setView(const std::optional<MeetingCaptureStatusView> &view)
{
    // Rebuilt only on a change, so a control keeps its hover and focus between clock ticks.
    if (view == m_view && (m_content || !view))
        return;
    // The running time changes every second: it is written in place, because rebuilding would
    // replace a button the person is pressing, and the release would then click nothing.
    if (view && m_view && m_content && view->elapsed && m_view->elapsed) {
        MeetingCaptureStatusView sameTime = *view;
        sameTime.elapsed = m_view->elapsed;
        if (sameTime == *m_view) {
            if (auto *elapsed = m_content->findChild<QLabel *>(QStringLiteral("meetings.capture.session.elapsed"))) {
                m_view = view;
                elapsed->setText(*view->elapsed);
                return;
            }
        }
    }
    m_view = view;
    rebuild();
}

void MeetingCaptureStatusBlock::rebuild()
{
    QWidget *old = m_content;
    const RebuildFocus focus = RebuildFocus::take(old);
    const bool hadKeyboard = old && QApplication::focusWidget() && old->isAncestorOf(QApplication::focusWidget());
    if (old) {
        // Its button may be the one being clicked: out of the tree now, deleted once that is over.
        // The keyboard first goes on to what follows the block (not to the window's next control).
        if (hadKeyboard)
            focusNextAfter(this);
        old->hide();
        old->setParent(nullptr);
        old->deleteLater();
        m_content = nullptr;
    }
    if (!m_view) {
        hide();
        return;
    }
    const MeetingCaptureStatusView &view = *m_view;
    const Appearance appearance = Environment::appearance(this);
    m_content = new QWidget(this);
    auto *stack = new QVBoxLayout(m_content);
    stack->setContentsMargins(Spacing::flush);
    stack->setSpacing(kStackSpacing);

    auto *row = new QHBoxLayout;
    row->setSpacing(Spacing::small);
    auto *icon = new QLabel(m_content);
    icon->setObjectName(QStringLiteral("meetings.capture.session.icon"));
    icon->setProperty("symbol", view.symbol);
    const QColor iconColor = view.redIcon ? ColorTokens::readableSystemRed().resolve(appearance)
                                          : SystemAppearance::secondaryTextColor().resolve(appearance);
    icon->setPixmap(Icons::pixmap(view.symbol, 16, iconColor, false, devicePixelRatioF()));
    row->addWidget(icon);
    row->addWidget(bodyText(view.label, QStringLiteral("meetings.capture.session.label"), m_content));
    if (view.elapsed) {
        auto *elapsed = bodyText(*view.elapsed, QStringLiteral("meetings.capture.session.elapsed"), m_content);
        elapsed->setWordWrap(false);
        // Digits of one width, so the running time does not jitter (Qt 6.4 has no tabular-figure switch).
        elapsed->setFont(Typography::monospaced(Typography::pointSize(ContrastTextStyle::body)));
        row->addWidget(elapsed);
    }
    row->addStretch(1);
    stack->addLayout(row);

    if (view.warning) {
        stack->addWidget(bodyText(*view.warning, QStringLiteral("meetings.capture.session.warning"), m_content));
        auto *settings = new AccentTextButton(blockText("Audio settings"), m_content);
        settings->setObjectName(QStringLiteral("meetings.capture.session.audioSettings"));
        connect(settings, &QAbstractButton::clicked, this, [this] {
            if (m_actions.audioSettings)
                m_actions.audioSettings();
        });
        stack->addWidget(settings, 0, Qt::AlignLeft);
    }
    if (view.liveLine)
        stack->addWidget(bodyText(*view.liveLine, QStringLiteral("meetings.capture.session.live"), m_content));
    if (view.pausedHint)
        stack->addWidget(bodyText(blockText("Audio is paused. You can keep writing."), QStringLiteral("meetings.capture.session.pausedHint"),
                                  m_content));

    // The controls after the lines about the capture, as designed.
    using Button = capture::MeetingSessionActionButton;
    const auto run = [](const std::function<void()> &action) {
        return [action] {
            if (action)
                action();
        };
    };
    if (view.controls == MeetingCaptureStatusView::Controls::cancel) {
        auto *cancel = new Button(blockText("Cancel"), QStringLiteral("xmark"), {}, run(m_actions.cancelStart), m_content);
        cancel->setObjectName(QStringLiteral("meetings.capture.session.cancel"));
        stack->addWidget(cancel, 0, Qt::AlignLeft);
    } else if (view.controls == MeetingCaptureStatusView::Controls::capture) {
        auto *controls = new QHBoxLayout;
        controls->setSpacing(Spacing::small);
        // The title and the action come from the same status.
        auto *pause = view.resume ? new Button(blockText("Resume"), QStringLiteral("play"), {}, run(m_actions.resume), m_content)
                                  : new Button(blockText("Pause"), QStringLiteral("pause"), {}, run(m_actions.pause), m_content);
        pause->setObjectName(QStringLiteral("meetings.capture.session.pause"));
        // As wide as the wider of its two titles, so Stop stays where it was when one becomes the other.
        auto *other = new Button(view.resume ? blockText("Pause") : blockText("Resume"), view.resume ? QStringLiteral("pause") : QStringLiteral("play"),
                                 {}, {}, m_content);
        pause->setMinimumWidth(std::max(pause->sizeHint().width(), other->sizeHint().width()));
        delete other;
        controls->addWidget(pause);
        Button::Options stopOptions;
        stopOptions.intent = Button::Intent::stopCapture;
        auto *stop = new Button(blockText("Stop and Summarize"), QStringLiteral("stop"), stopOptions, run(m_actions.stop), m_content);
        stop->setObjectName(QStringLiteral("meetings.capture.session.stop"));
        controls->addWidget(stop);
        controls->addStretch(1);
        stack->addLayout(controls);
    }

    if (view.banner) {
        auto *banner = new MeetingEndedBanner(run(m_actions.keepRecording), m_content);
        stack->addWidget(banner);
    }
    layout()->addWidget(m_content);
    show();
    // Back on the same control of the new controls when there is one; they keep the block's place.
    focus.restore(old, m_content);
}

} // namespace ostrel

#include "moc_MeetingCaptureStatusBlock.cpp"
