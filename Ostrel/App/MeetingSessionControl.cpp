#include "Ostrel/App/MeetingSessionControl.h"

#include "OstrelKit/Strings/Strings.h"

#include <QtWidgets/QMenu>

namespace ostrel::app {

namespace S = ostrel::Strings;

MeetingSessionControl::MeetingSessionControl(QWidget *parent) : QToolButton(parent)
{
    setObjectName(QStringLiteral("ostrel.toolbar.meeting-status"));
    setAccessibleName(S::App::meetingStatusAndControls());
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    setPopupMode(QToolButton::InstantPopup);
    setMenu(new QMenu(this));
}

void MeetingSessionControl::setStatus(const capture::MeetingSessionStatus &status)
{
    if (m_status == status)
        return;
    m_status = status;
    setText(status.elapsed ? status.label + QStringLiteral(" · ") + *status.elapsed : status.label);
    setToolTip(status.warning ? status.title + QLatin1Char('\n') + *status.warning : status.title);
    rebuildMenu();
}

std::vector<MeetingSessionControl::Offer> MeetingSessionControl::offers() const
{
    std::vector<Offer> list;
    if (!m_status)
        return list;
    switch (m_status->kind) {
    case MeetingStatusKind::starting:
        list.push_back({S::Meeting::stopAndSummarize(), &Actions::onStop});
        break;
    case MeetingStatusKind::capture:
        list.push_back({m_status->paused ? S::App::resume() : S::App::pause(), &Actions::onPause});
        list.push_back({S::Meeting::stopAndSummarize(), &Actions::onStop});
        list.push_back({S::App::openMeeting(), &Actions::onOpen});
        list.push_back({S::App::audioSettings(), &Actions::onSettings});
        list.push_back({S::App::discardMeeting(), &Actions::onDiscard});
        break;
    case MeetingStatusKind::failure:
        if (m_status->retryable)
            list.push_back({S::MenuBar::retry(), &Actions::onRetry});
        list.push_back({S::App::audioSettings(), &Actions::onSettings});
        list.push_back({S::App::dismissMeetingStatus(), &Actions::onDismiss});
        break;
    case MeetingStatusKind::preparation:
    case MeetingStatusKind::ready:
        list.push_back({S::App::openMeeting(), &Actions::onOpen});
        list.push_back({S::App::dismissMeetingStatus(), &Actions::onDismiss});
        break;
    case MeetingStatusKind::noConversation:
    case MeetingStatusKind::discarded:
        list.push_back({S::App::dismissMeetingStatus(), &Actions::onDismiss});
        break;
    }
    return list;
}

QStringList MeetingSessionControl::offeredActions() const
{
    QStringList names;
    for (const Offer &offer : offers())
        names.append(offer.name);
    return names;
}

void MeetingSessionControl::trigger(const QString &name)
{
    for (const Offer &offer : offers()) {
        if (offer.name == name) {
            if (const std::function<void()> &run = m_actions.*(offer.action))
                run();
            return;
        }
    }
}

void MeetingSessionControl::rebuildMenu()
{
    QMenu *actions = menu();
    actions->clear();
    for (const QString &name : offeredActions())
        actions->addAction(name, this, [this, name] { trigger(name); });
}

} // namespace ostrel::app
