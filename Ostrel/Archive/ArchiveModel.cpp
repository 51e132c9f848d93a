/*
 * Holds the lists, selection and preview behind the archive page and reaches storage and the
 * service only through the ports. Loading fills the three lists from the cache, signals, then
 * replaces each with the service's answer as it arrives. Selecting an item starts its preview, and
 * a restore ends in another refresh. Each coroutine that touches the model after a suspension
 * first checks that the model still exists, and state changes are announced by changed(), from
 * which the view redraws.
 */
#include "Ostrel/Archive/ArchiveModel.h"

#include "OstrelKit/Strings/TextLookup.h"
#include "OstrelKit/Support/FriendlyError.h"

#include <QtCore/QPointer>

#include <exception>

namespace ostrel {

namespace {

// Turns a failure into an empty result, so one failed request does not abort its caller. Where T
// is itself optional, the outer level means failure and the inner one a note without a body.
template <typename T>
QCoro::Task<std::optional<T>> attempt(QCoro::Task<T> task)
{
    try {
        co_return co_await std::move(task);
    } catch (...) {
        co_return std::nullopt;
    }
}

// Rethrowing is how the type behind an exception_ptr is recovered. Something thrown that is no
// std::exception gives a null string.
QString errorText(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return FriendlyError::localizedDescription(e);
    } catch (...) {
        return QString();
    }
}

} // namespace

QString ArchiveModel::rawValue(ShelfTab tab)
{
    return tab == ShelfTab::archived ? QStringLiteral("archived") : QStringLiteral("deleted");
}

QString ArchiveModel::title(ShelfTab tab)
{
    return Strings::TextLookup::localizedText(tab == ShelfTab::archived ? "Archived" : "Recently Deleted");
}

// The list, preview, restore and queue ports that return tasks, and the three cached lists, are
// called unchecked and must be set. The cached preview bodies, forgetNote, editCachedDeletedList,
// archiveChanged and the two open ports may be empty.
ArchiveModel::ArchiveModel(Ports ports, QObject *parent) : QObject(parent), m_ports(std::move(ports)) {}

void ArchiveModel::setShelfTab(ShelfTab tab)
{
    if (tab == m_shelfTab)
        return;
    m_shelfTab = tab;
    m_selectionID.reset();
    m_restoreError.reset();
    m_previewBody.reset();
    Q_EMIT changed();
}

std::vector<ArchiveItem> ArchiveModel::archivedItems() const
{
    return ArchiveItem::archivedRows(m_archivedMeetings, m_archivedNotes);
}

std::vector<ArchiveItem> ArchiveModel::deletedItems() const
{
    return ArchiveItem::deletedRows(m_deletedNotes);
}

std::vector<ArchiveItem> ArchiveModel::rows() const
{
    return m_shelfTab == ShelfTab::archived ? archivedItems() : deletedItems();
}

void ArchiveModel::select(std::optional<QString> id)
{
    if (id == m_selectionID)
        return;
    m_selectionID = std::move(id);
    m_restoreError.reset();
    Q_EMIT changed();
    loadPreview();
}

// Searches both shelves, not just the shown one, and returns a copy that stays valid when a
// refresh replaces the lists.
std::optional<ArchiveItem> ArchiveModel::selectedItem() const
{
    if (!m_selectionID)
        return std::nullopt;
    for (const ArchiveItem &item : archivedItems()) {
        if (item.id() == *m_selectionID)
            return item;
    }
    for (const ArchiveItem &item : deletedItems()) {
        if (item.id() == *m_selectionID)
            return item;
    }
    return std::nullopt;
}

void ArchiveModel::setDeletingItem(std::optional<ArchiveItem> item)
{
    m_deletingItem = std::move(item);
    Q_EMIT changed();
}

// A divider is dropped beside the selection and after the last row. With rows A, B, C and B
// selected, A touches B, B is selected and C is last, so none shows; with nothing selected, A and
// B have one.
bool ArchiveModel::showsDivider(const ArchiveItem &row, const std::vector<ArchiveItem> &rows) const
{
    const QString id = row.id();
    const auto found = std::find_if(rows.begin(), rows.end(), [&](const ArchiveItem &r) { return r.id() == id; });
    if (found == rows.end() || found + 1 == rows.end())
        return false;
    if (m_selectionID == id || m_selectionID == (found + 1)->id())
        return false;
    return true;
}

QCoro::Task<> ArchiveModel::load()
{
    m_archivedMeetings = m_ports.cachedArchivedMeetings();
    m_archivedNotes = m_ports.cachedArchivedNotes();
    m_deletedNotes = m_ports.cachedDeletedNotes();
    Q_EMIT changed();
    co_await refresh();
}

QCoro::Task<> ArchiveModel::refresh()
{
    QPointer<ArchiveModel> self(this);
    const std::uint64_t refresh = ++m_refreshes;
    m_loading = true;
    Q_EMIT changed();
    // QCoro tasks start when created, so all three requests are under way before the first is
    // awaited.
    auto meetingsTask = attempt(m_ports.archivedMeetings());
    auto archivedTask = attempt(m_ports.archivedNotes());
    auto deletedTask = attempt(m_ports.deletedNotes());
    auto meetings = co_await std::move(meetingsTask);
    if (!self)
        co_return;
    if (meetings)
        m_archivedMeetings = std::move(*meetings);
    auto archived = co_await std::move(archivedTask);
    if (!self)
        co_return;
    if (archived)
        m_archivedNotes = std::move(*archived);
    auto deleted = co_await std::move(deletedTask);
    if (!self)
        co_return;
    if (deleted)
        m_deletedNotes = std::move(*deleted);
    // A failed list keeps its earlier rows. The archived shelf counts as failed when either of its
    // two requests failed, even if the other brought new rows.
    m_loadFailures.clear();
    if (!meetings || !archived)
        m_loadFailures.insert(ShelfTab::archived);
    if (!deleted)
        m_loadFailures.insert(ShelfTab::deleted);
    // An older refresh that ends after a newer one started leaves the flag to the newer.
    if (refresh == m_refreshes)
        m_loading = false;
    Q_EMIT changed();
}

QCoro::Task<> ArchiveModel::loadPreview()
{
    QPointer<ArchiveModel> self(this);
    m_previewBody.reset();
    Q_EMIT changed();
    const auto item = selectedItem();
    if (!item || item->locked)
        co_return;
    const QString id = item->id();
    if (item->kind == ArchiveItem::Kind::note) {
        if (m_ports.cachedNoteBody) {
            if (auto cached = m_ports.cachedNoteBody(item->itemID))
                m_previewBody = *cached;
        }
        Q_EMIT changed();
        auto fetched = co_await attempt(m_ports.noteBody(item->itemID));
        // The selection may have moved on during the fetch, and a late body must not appear under
        // another item. A failed fetch leaves the cached body in place.
        if (!self || m_selectionID != id || !fetched)
            co_return;
        m_previewBody = *fetched;
    } else {
        if (m_ports.cachedMeetingNotes) {
            if (auto cached = m_ports.cachedMeetingNotes(item->itemID))
                m_previewBody = *cached;
        }
        Q_EMIT changed();
        auto fetched = co_await attempt(m_ports.meetingNotes(item->itemID));
        if (!self || m_selectionID != id || !fetched)
            co_return;
        m_previewBody = *fetched;
    }
    Q_EMIT changed();
}

QCoro::Task<> ArchiveModel::restore(ArchiveItem item)
{
    // One restore runs at a time; a second request is ignored, not queued.
    if (m_restoringItemID)
        co_return;
    QPointer<ArchiveModel> self(this);
    const QString id = item.id();
    m_restoreError.reset();
    m_restoringItemID = id;
    Q_EMIT changed();
    std::exception_ptr error;
    try {
        if (item.kind == ArchiveItem::Kind::meeting)
            co_await m_ports.unarchiveMeeting(item.itemID);
        else if (item.shelf == ArchiveItem::Shelf::deleted)
            co_await m_ports.restoreNote(item.itemID);
        else
            co_await m_ports.unarchiveNote(item.itemID);
    } catch (...) {
        // The error is carried out of the handler so that the check for a deleted model comes
        // before any member is touched.
        error = std::current_exception();
    }
    if (!self)
        co_return;
    if (error) {
        if (m_selectionID == id)
            m_restoreError = errorText(error);
        m_restoringItemID.reset();
        Q_EMIT changed();
        co_return;
    }
    if (m_selectionID == id) {
        m_selectionID.reset();
        m_previewBody.reset();
    }
    // The restoring mark stays set through this refresh, so the page keeps its actions disabled
    // until the lists have been read again.
    co_await refresh();
    if (!self)
        co_return;
    if (m_ports.archiveChanged)
        m_ports.archiveChanged();
    m_restoringItemID.reset();
    Q_EMIT changed();
}

bool ArchiveModel::removeNote(const QString &id, nlohmann::ordered_json &list)
{
    if (!list.is_array())
        return false;
    // The whole array is checked before anything moves, because the second loop empties the
    // elements it keeps. A false return therefore leaves the list untouched.
    for (const auto &element : list) {
        if (!element.is_object())
            return false;
    }
    const std::string key = id.toStdString();
    nlohmann::ordered_json kept = nlohmann::ordered_json::array();
    for (auto &element : list) {
        const auto found = element.find("id");
        if (found != element.end() && found->is_string() && found->get<std::string>() == key)
            continue;
        kept.push_back(std::move(element));
    }
    list = std::move(kept);
    return true;
}

void ArchiveModel::deletePermanently(const ArchiveItem &item)
{
    if (item.kind != ArchiveItem::Kind::note || item.shelf != ArchiveItem::Shelf::deleted)
        return;
    m_deletingItem.reset();
    if (m_selectionID == item.id()) {
        m_selectionID.reset();
        m_previewBody.reset();
    }
    std::erase_if(m_deletedNotes, [&](const NoteOut &note) { return note.id == item.itemID; });
    if (m_ports.forgetNote)
        m_ports.forgetNote(item.itemID);
    if (m_ports.editCachedDeletedList) {
        const QString id = item.itemID;
        m_ports.editCachedDeletedList([id](nlohmann::ordered_json &list) { return removeNote(id, list); });
    }
    Q_EMIT changed();
    // The sync queue retries or resolves the deletion; the page reports nothing about it.
    [](QCoro::Task<> queued, std::function<void()> done) -> QCoro::Task<> {
        // The task and the callback are parameters, kept in the coroutine's frame, so this part
        // needs no model and can finish after it is gone. The callback runs after a failure too.
        try {
            co_await std::move(queued);
        } catch (...) {
            // the sync queue owns the failure and retries or resolves the deletion
        }
        if (done)
            done();
    }(m_ports.queuePermanentDelete(item.itemID), m_ports.archiveChanged);
}

void ArchiveModel::open(const ArchiveItem &item)
{
    if (item.kind == ArchiveItem::Kind::meeting) {
        if (m_ports.openMeeting)
            m_ports.openMeeting(item.itemID);
    } else if (m_ports.openNote) {
        m_ports.openNote(item.itemID, item.shelf == ArchiveItem::Shelf::deleted);
    }
}

} // namespace ostrel

#include "moc_ArchiveModel.cpp"
