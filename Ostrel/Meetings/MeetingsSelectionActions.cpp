/*
 * Runs changes and Markdown exports over a set of meetings one at a time: each step goes to a
 * service callback, whose answer starts the next index. Bulk runs share one busy flag and carry
 * the auth epoch they began under, so a run that finds another epoch stops without touching the
 * list. The end of a bulk change resets the selection, closes a changed meeting that is open and
 * reloads through the host. Archiving a single meeting takes its own path, outside the busy flag
 * and the error dialog's state.
 */
#include "Ostrel/Meetings/MeetingsSelectionActions.h"

#include "Ostrel/Window/WindowState.h"
#include "OstrelKit/Meetings/MeetingsMarkdown.h"
#include "OstrelKit/Support/FriendlyError.h"
#include "OstrelKit/Support/Log.h"

#include <QtCore/QPointer>

#include <algorithm>
#include <utility>

namespace ostrel {

MeetingsSelectionActions::MeetingsSelectionActions(WindowState &state, const MeetingsSectionServices &services, Host host,
                                                   QObject *parent)
    : QObject(parent), m_state(state), m_services(services), m_host(std::move(host))
{
}

// Compares the raw status text, so a status outside these three counts as finished with, including
// one this code does not know.
bool MeetingsSelectionActions::inProgress(const MeetingOut &meeting)
{
    const QString status = meeting.status.rawValue();
    return status == QLatin1String("uploading") || status == QLatin1String("queued") || status == QLatin1String("processing");
}

void MeetingsSelectionActions::linkToSeries(const std::vector<MeetingOut> &meetings, const QString &seriesID)
{
    changeMeetings(meetings, QStringLiteral("series"), seriesID);
}

// The absent series id is what turns the link into an unlink: changeNext sends it as an explicit
// null.
void MeetingsSelectionActions::removeFromSeries(const std::vector<MeetingOut> &meetings)
{
    changeMeetings(meetings, QStringLiteral("series"), std::nullopt);
}

// The direction comes from the view, not from the meetings: changeMeetings archives them outside
// the archive view and restores them inside it.
void MeetingsSelectionActions::toggleArchived(const std::vector<MeetingOut> &meetings)
{
    changeMeetings(meetings, QStringLiteral("archive"), std::nullopt);
}

void MeetingsSelectionActions::setMeetingArchived(const QString &meetingID, bool archived)
{
    // Only archiving is held back, and only for a meeting found in the list. One that is not
    // listed has no status to check here and goes through.
    if (archived) {
        const auto &listed = m_host.listed();
        const auto it = std::find_if(listed.begin(), listed.end(), [&](const MeetingOut &m) { return m.id == meetingID; });
        if (it != listed.end() && inProgress(*it))
            return;
    }
    if (!m_services.sendMeetingChange)
        return;
    const QVariantMap fields{{QStringLiteral("action"), QStringLiteral("archive")}, {QStringLiteral("archived"), archived}};
    QPointer<MeetingsSelectionActions> self(this);
    m_services.sendMeetingChange(meetingID, fields, [self, meetingID, archived](std::exception_ptr error) {
        if (!self)
            return;
        if (error) {
            qCCritical(Log::app()).noquote() << "couldn't change meeting archive state:" << FriendlyError::localizedDescription(error);
            return;
        }
        // The toolbar's report of a capture whose meeting went into the archive is stale.
        if (archived && self->m_services.capture && self->m_services.dismissMeetingStatus) {
            const MeetingsSectionServices::CaptureSnapshot capture = self->m_services.capture();
            if (!capture.busy && capture.currentJobMeetingID == meetingID)
                self->m_services.dismissMeetingStatus();
        }
        // Works on a copy of the place, so the open meeting closes only once setMeetingsPlace
        // writes it back. The loaded content is cleared before that.
        auto place = self->m_state.meetingsPlace();
        if (place.meeting == meetingID) {
            place.meeting.reset();
            self->m_host.clearContent();
            self->m_state.setMeetingsPlace(place);
        }
        // It leaves the shown list at once; the reload says where it went.
        self->m_host.dropListed([&](const QString &id) { return id == meetingID; });
        self->m_host.notify();
        self->m_host.reload({});
    });
}

// Refuses the whole set if one meeting is still in progress: with nine finished and one queued,
// nothing is sent. An empty set passes and goes straight to the closing steps of changeNext.
void MeetingsSelectionActions::changeMeetings(const std::vector<MeetingOut> &meetings, const QString &action,
                                     std::optional<QString> seriesID)
{
    if (m_busy || std::any_of(meetings.begin(), meetings.end(), &MeetingsSelectionActions::inProgress))
        return;
    m_busy = true;
    m_host.notify();
    // Direction and epoch are fixed here for the whole run. Switching to or from the archive view
    // halfway therefore cannot archive some meetings and restore the rest.
    changeNext(meetings, 0, action, std::move(seriesID), !m_state.meetingsPlace().archived, m_state.authEpoch());
}

// Handles one index per call and hands itself the next from the service's answer. The arguments
// are taken by value because the caller's list may be gone by the time that answer comes.
void MeetingsSelectionActions::changeNext(std::vector<MeetingOut> meetings, std::size_t index, QString action,
                                 std::optional<QString> seriesID, bool archived, int epoch)
{
    // Checked before every step and once more after the last answer, so a changed account also
    // skips the closing steps. The busy flag is still released, or no further bulk action could
    // start.
    if (m_state.authEpoch() != epoch) {
        m_busy = false;
        m_host.notify();
        return;
    }
    if (index < meetings.size()) {
        const MeetingOut &meeting = meetings[index];
        QVariantMap fields{{QStringLiteral("action"), action}};
        if (action == QLatin1String("archive")) {
            fields.insert(QStringLiteral("archived"), archived);
        } else if (action == QLatin1String("series")) {
            // The key stays in the change even without a series, holding null. The base version is
            // the one the meeting had when the run began, not one read again between steps.
            fields.insert(QStringLiteral("series_id"), seriesID ? QVariant(*seriesID) : QVariant::fromValue(nullptr));
            fields.insert(QStringLiteral("base_version"), QVariant::fromValue<qlonglong>(meeting.seriesVersion));
        }
        if (!m_services.sendMeetingChange) {
            m_busy = false;
            m_host.notify();
            return;
        }
        QPointer<MeetingsSelectionActions> self(this);
        m_services.sendMeetingChange(meeting.id, fields, [self, meetings, index, action, seriesID, archived,
                                                           epoch](std::exception_ptr error) {
            if (!self)
                return;
            // The first error ends the run. With three meetings and an error on the second, the
            // first change stays sent and the third is never tried.
            if (error) {
                self->failed(epoch);
                return;
            }
            self->changeNext(meetings, index + 1, action, seriesID, archived, epoch);
        });
        return;
    }
    // Reached only when every index has been answered without an error, or at once for an empty
    // set.
    emit listSelectionReset();
    const auto changed = [&](const QString &id) {
        return std::any_of(meetings.begin(), meetings.end(), [&](const MeetingOut &m) { return m.id == id; });
    };
    // The toolbar's report of a capture whose meeting went into the archive is stale.
    if (action == QLatin1String("archive") && archived && m_services.capture && m_services.dismissMeetingStatus) {
        const MeetingsSectionServices::CaptureSnapshot capture = m_services.capture();
        if (!capture.busy && capture.currentJobMeetingID && changed(*capture.currentJobMeetingID))
            m_services.dismissMeetingStatus();
    }
    auto place = m_state.meetingsPlace();
    if (place.meeting && changed(*place.meeting)) {
        place.meeting.reset();
        m_host.clearContent();
        m_state.setMeetingsPlace(place);
    }
    // Series changes leave the rows in place until the reload; only archive and delete take them
    // off the shown list right away.
    if (action == QLatin1String("archive") || action == QLatin1String("delete"))
        m_host.dropListed(changed);
    // The changes are sent or queued: the next one may start. Offline the reload below can take
    // as long as the service stays away, and it must not hold back the next archive or link.
    m_busy = false;
    m_host.notify();
    QPointer<MeetingsSelectionActions> self(this);
    // The series' open items are read after the list, not beside it. Both callbacks hold a guarded
    // pointer because either may answer after this object is gone.
    m_host.reload([self] {
        if (self && self->m_host.refreshSeries)
            self->m_host.refreshSeries([self] {
                if (self)
                    self->m_host.notify();
            });
    });
}

// Shares the busy flag with the bulk changes, so an export and a change exclude each other.
// Meetings still in progress are not refused here.
void MeetingsSelectionActions::writeMeetingsMarkdown(const std::vector<MeetingOut> &meetings, bool toFile)
{
    if (m_busy)
        return;
    m_busy = true;
    m_host.notify();
    markdownNext(meetings, 0, {}, toFile, m_state.authEpoch());
}

void MeetingsSelectionActions::markdownNext(std::vector<MeetingOut> meetings, std::size_t index, QStringList parts, bool toFile,
                                   int epoch)
{
    if (m_state.authEpoch() != epoch) {
        m_busy = false;
        m_host.notify();
        return;
    }
    // A file prefers the export text and falls back to the plain Markdown when no export service
    // is set; a copy uses the plain Markdown in either case.
    const auto &markdown = toFile && m_services.meetingExport ? m_services.meetingExport : m_services.meetingMarkdown;
    // Also ends the run when there is no service to ask. The inner check then keeps a partial
    // document from being delivered, and no error is raised.
    if (index == meetings.size() || !markdown) {
        if (index == meetings.size() && m_services.deliverMarkdown) {
            std::vector<QString> titles;
            for (const MeetingOut &meeting : meetings)
                titles.push_back(meeting.title);
            m_services.deliverMarkdown(MeetingsMarkdown::document(parts), toFile, MeetingsMarkdown::fileName(titles));
        }
        m_busy = false;
        m_host.notify();
        return;
    }
    QPointer<MeetingsSelectionActions> self(this);
    markdown(meetings[index], [self, meetings, index, parts, toFile, epoch](QString text, std::exception_ptr error) mutable {
        if (!self)
            return;
        if (error) {
            // Nothing of what was gathered goes out.
            self->failed(epoch);
            return;
        }
        // Texts are appended in the order of the meetings, since the next one is asked for only
        // after this one arrived.
        parts << text;
        self->markdownNext(std::move(meetings), index + 1, std::move(parts), toFile, epoch);
    });
}

// Releases the busy flag whatever the epoch, but raises the error only if it still matches: a run
// begun under epoch 4 that fails under epoch 5 ends silently.
void MeetingsSelectionActions::failed(int epoch)
{
    if (m_state.authEpoch() == epoch)
        m_error = true;
    m_busy = false;
    m_host.notify();
}

// Passes the current epoch, so the check in failed() always matches and the dialog's flag is set.
void MeetingsSelectionActions::refuseUnknownMeeting()
{
    failed(m_state.authEpoch());
}

void MeetingsSelectionActions::closeSelectionErrorDialog()
{
    m_error = false;
    m_host.notify();
}

} // namespace ostrel

#include "moc_MeetingsSelectionActions.cpp"
