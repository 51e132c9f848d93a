#include "Ostrel/Transcript/LiveTranscriptScrollFollower.h"

#include <QtCore/QTimer>

#include <cmath>

namespace ostrel::transcript {

LiveTranscriptScrollFollower::LiveTranscriptScrollFollower(QObject *parent) : QObject(parent) {}

void LiveTranscriptScrollFollower::setFollowing(LiveTranscriptFollowing following)
{
    const bool followsChanged = following.followsLatest != m_following.followsLatest;
    if (following == m_following)
        return;
    m_following = following;
    Q_EMIT followingChanged();
    if (followsChanged)
        requestFollow();
}

void LiveTranscriptScrollFollower::requestFollow()
{
    if (!m_active || !m_following.followsLatest || m_following.userScrolling)
        return;
    const std::int64_t request = ++m_request;
    // The scroll waits one turn of the event loop, so a burst of requests ends in one scroll,
    // and looks at the following state again then.
    QTimer::singleShot(0, this, [this, request] { runScroll(request); });
}

void LiveTranscriptScrollFollower::runScroll(std::int64_t request)
{
    if (request != m_request || !m_active || !m_following.followsLatest || m_following.userScrolling)
        return;
    Q_EMIT scrollToEnd(m_hasPositioned && !m_reduceMotion ? kScrollSeconds : 0.0);
    m_hasPositioned = true;
}

void LiveTranscriptScrollFollower::setActive(bool active)
{
    m_active = active;
    m_following.userScrolling = false;
    if (!active)
        m_hasPositioned = false;
    Q_EMIT followingChanged();
    requestFollow();
}

void LiveTranscriptScrollFollower::setRevision(std::int64_t revision)
{
    if (revision == m_revision)
        return;
    m_revision = revision;
    requestFollow();
}

void LiveTranscriptScrollFollower::setContextID(const std::optional<QString> &contextID)
{
    if (contextID == m_contextID)
        return;
    m_contextID = contextID;
    m_hasPositioned = false;
    m_following = {};
    Q_EMIT followingChanged();
    requestFollow();
}

void LiveTranscriptScrollFollower::setFollowsLatest(bool follows)
{
    setFollowing({follows, m_following.userScrolling});
}

void LiveTranscriptScrollFollower::geometryChanged(const ScrollGeometry &old, const ScrollGeometry &now, bool userDriven)
{
    LiveTranscriptFollowing next = m_following;
    if (userDriven && now.contentHeight == old.contentHeight && now.viewportHeight == old.viewportHeight &&
        std::abs(now.offset - old.offset) > kJitter)
        next.followsLatest = now.contentHeight - now.visibleBottom <= kFollowDistance;
    setFollowing(next);
    if (m_following.followsLatest && !m_following.userScrolling &&
        (now.contentHeight != old.contentHeight || now.viewportHeight != old.viewportHeight))
        requestFollow();
}

void LiveTranscriptScrollFollower::userScrollingChanged(bool scrolling)
{
    setFollowing({m_following.followsLatest, scrolling});
    if (!scrolling)
        requestFollow();
}

} // namespace ostrel::transcript

#include "moc_LiveTranscriptScrollFollower.cpp"
