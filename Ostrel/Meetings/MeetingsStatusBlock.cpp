/*
 * Shows the state of a capture session in the sidebar, or hides itself when there is nothing to
 * tell. The static shown() decides from the status and the policy alone which parts appear, and
 * refresh() reads both from the source and applies that decision. The block does not watch for
 * changes itself, so its owner has to call refresh() when something may have changed.
 */
#include "Ostrel/Meetings/MeetingsStatusBlock.h"
#include "Ostrel/Design/Spacing.h"

#include "Ostrel/Capture/MeetingSessionControl.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/SystemColors.h"
#include "OstrelKit/Strings/TextLookup.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

namespace ostrel {

MeetingsStatusBlock::Shown MeetingsStatusBlock::shown(const std::optional<capture::MeetingSessionStatus> &status,
                                                      bool captureAndEditingAllowed)
{
    using Kind = capture::MeetingSessionStatus::Kind;
    Shown out;
    // A session that is starting or capturing does not count as ended, and neither does a missing
    // status. While one is capturing and captures are allowed, all three flags are false and the
    // block is hidden; if captures are paused, the notice alone brings it up.
    const bool ended = status && status->kind != Kind::starting && status->kind != Kind::capture;
    // A ready meeting is announced elsewhere; the control shows nothing for it.
    out.control = ended && status->kind != Kind::ready;
    out.pausedNotice = !captureAndEditingAllowed;
    out.block = ended || !captureAndEditingAllowed;
    return out;
}

// The source is moved into m_source before the body runs, so the body reads the actions from the
// member.
MeetingsStatusBlock::MeetingsStatusBlock(Source source, QWidget *parent) : QWidget(parent), m_source(std::move(source))
{
    setObjectName(QStringLiteral("meetings.sidebar.status"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(Spacing::none, Spacing::none, Spacing::none, Spacing::xSmall);
    v->setSpacing(Spacing::none);
    auto *stack = new QVBoxLayout;
    // 12 at the sides and 10 on top.
    stack->setContentsMargins(Spacing::medium, 10, Spacing::medium, Spacing::none);
    m_control = new capture::MeetingSessionControl(capture::MeetingSessionControl::Placement::sidebar, this);
    m_control->setObjectName(QStringLiteral("meetings.sidebar.status.control"));
    m_control->setActions(m_source.actions);
    stack->addWidget(m_control);
    m_paused = new QLabel(Strings::TextLookup::localizedText("New captures are temporarily paused."), this);
    m_paused->setObjectName(QStringLiteral("meetings.sidebar.status.paused"));
    m_paused->setWordWrap(true);
    QFont medium = m_paused->font();
    medium.setWeight(QFont::Medium);
    m_paused->setFont(medium);
    stack->addWidget(m_paused);
    v->addLayout(stack);
    v->addSpacing(Spacing::small);
    auto *rule = new QWidget(this);
    rule->setObjectName(QStringLiteral("meetings.sidebar.status.rule"));
    rule->setFixedHeight(1);
    // The line is nothing but this widget's background, one pixel high; without the automatic fill
    // the separator colour set below would not be painted.
    rule->setAutoFillBackground(true);
    QPalette palette = rule->palette();
    palette.setColor(QPalette::Window, SystemColors::color(SystemColor::separator, Environment::appearance(this)));
    rule->setPalette(palette);
    auto *ruleRow = new QHBoxLayout;
    ruleRow->setContentsMargins(18, Spacing::none, 18, Spacing::none);
    ruleRow->addWidget(rule);
    v->addLayout(ruleRow);
    // Comes last because it needs both the control and the label, and it gives the block its right
    // visibility from the start.
    refresh();
}

void MeetingsStatusBlock::refresh()
{
    // A source without a status function counts as no session, and one without a policy function
    // counts as allowed.
    const std::optional<capture::MeetingSessionStatus> status = m_source.status ? m_source.status() : std::nullopt;
    const bool allowed = !m_source.captureAndEditingAllowed || m_source.captureAndEditingAllowed();
    const Shown s = shown(status, allowed);
    // shown() sets control only for a status that exists, so the dereference below needs no check
    // of its own.
    if (s.control)
        m_control->setStatus(*status);
    else
        m_control->setPresented(false);
    m_control->setVisible(s.control);
    m_paused->setVisible(s.pausedNotice);
    setVisible(s.block);
}

} // namespace ostrel

#include "moc_MeetingsStatusBlock.cpp"
