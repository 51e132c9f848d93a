#include "Ostrel/Capture/MeetingCompletionCenter.h"

#include "OstrelKit/Auth/AuthClient.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "OstrelKit/Support/AppIdentity.h"

#include <QtCore/QCryptographicHash>

#include <algorithm>

namespace ostrel::capture {

MeetingCompletionCenter::MeetingCompletionCenter(UserDefaults *defaults, QObject *parent)
    : QObject(parent), m_defaults(defaults ? defaults : &UserDefaults::standard())
{
    m_expiry.setSingleShot(true);
    connect(&m_expiry, &QTimer::timeout, this, [this] {
        if (m_current)
            dismiss(m_current->id);
    });
}

std::optional<QString> MeetingCompletionCenter::currentOwner()
{
    AuthClient &auth = AuthClient::shared();
    if (!auth.isSignedIn())
        return std::nullopt;
    const auto user = auth.accountUserID();
    if (!user)
        return std::nullopt;
    return AppIdentity::serverURLString() + QLatin1Char('|') + *user;
}

QString MeetingCompletionCenter::storageKey(const QString &name) const
{
    const QByteArray digest = QCryptographicHash::hash(m_scope.value_or(QString()).toUtf8(), QCryptographicHash::Sha256);
    return QStringLiteral("meetingCompletion.") + QString::fromLatin1(digest.toHex()) + QLatin1Char('.') + name;
}

void MeetingCompletionCenter::bumpRevision()
{
    ++m_revision;
    Q_EMIT changed();
}

void MeetingCompletionCenter::endCurrent()
{
    m_expiry.stop();
    if (closePanel)
        closePanel();
    m_current.reset();
    Q_EMIT changed();
}

void MeetingCompletionCenter::syncScope()
{
    const auto who = owner();
    if (who == m_scope)
        return;
    endCurrent();
    m_pending.clear();
    m_scope = who;
    if (m_scope) {
        m_delivered = m_defaults->texts(storageKey(QStringLiteral("delivered"))).value_or(QStringList());
        const QStringList unread = m_defaults->texts(storageKey(QStringLiteral("unread"))).value_or(QStringList());
        m_unread = QSet<QString>(unread.begin(), unread.end());
    } else {
        m_delivered.clear();
        m_unread.clear();
    }
    bumpRevision();
}

void MeetingCompletionCenter::saveUnread()
{
    QStringList sorted(m_unread.begin(), m_unread.end());
    sorted.sort();
    m_defaults->set(storageKey(QStringLiteral("unread")), textArray(sorted));
}

void MeetingCompletionCenter::deliver(const QString &meetingID, const QString &title)
{
    syncScope();
    if (!m_scope)
        return;
    const QString id = meetingID.toLower();
    if (m_delivered.contains(id))
        return;
    m_delivered << id;
    if (std::size_t(m_delivered.size()) > deliveredLimit)
        m_delivered = m_delivered.mid(m_delivered.size() - qsizetype(deliveredLimit));
    m_unread.insert(id);
    const QSet<QString> announced(m_delivered.begin(), m_delivered.end());
    m_unread.intersect(announced);
    m_defaults->set(storageKey(QStringLiteral("delivered")), textArray(m_delivered));
    saveUnread();
    m_pending.push_back({id, title, foreground()});
    bumpRevision();
    showNext();
}

void MeetingCompletionCenter::showNext()
{
    if (owner() != m_scope) {
        syncScope();
        return;
    }
    if (m_current || !m_scope || m_pending.empty())
        return;
    const Pending next = m_pending.front();
    m_pending.pop_front();
    m_current = Notice{Uuid::random(), next.meetingID, next.title, *m_scope, next.inApp, now()};
    Q_EMIT changed();
    if (!next.inApp && presentPanel)
        presentPanel(*m_current);
    m_expiry.start(noticeMilliseconds);
}

void MeetingCompletionCenter::dismiss(Uuid noticeID)
{
    if (!m_current || m_current->id != noticeID)
        return;
    endCurrent();
    showNext();
}

void MeetingCompletionCenter::open(const Notice &given)
{
    const Notice notice = given; // `given` may be the current notice, which dismiss() ends
    if (!isCurrent(notice))
        return;
    dismiss(notice.id);
    openMeeting(notice.meetingID);
}

bool MeetingCompletionCenter::isCurrent(const Notice &notice) const
{
    const auto who = owner();
    return who && *who == notice.owner && m_current && m_current->id == notice.id;
}

void MeetingCompletionCenter::markRead(const QString &meetingID)
{
    syncScope();
    if (m_unread.remove(meetingID.toLower())) {
        saveUnread();
        bumpRevision();
    }
}

bool MeetingCompletionCenter::isUnread(const QString &meetingID) const
{
    if (owner() != m_scope)
        return false;
    return m_unread.contains(meetingID.toLower());
}

void MeetingCompletionCenter::clear()
{
    const bool had = m_current.has_value();
    m_expiry.stop();
    if (closePanel)
        closePanel();
    m_current.reset();
    m_pending.clear();
    if (had)
        Q_EMIT changed();
}

} // namespace ostrel::capture

#include "moc_MeetingCompletionCenter.cpp"
