#pragma once

// The archive page's state and work: archived meetings and notes and deleted notes, cache first
// and then from the service; the preview of the selected item; restore, unarchive, open and
// permanent delete. Main thread only; late answers are checked against the selection.

#include "OstrelKit/Navigation/ArchiveItem.h"

#include <nlohmann/json.hpp>

#include <QCoro/QCoroTask>
#include <QtCore/QObject>

#include <functional>
#include <optional>
#include <set>

namespace ostrel {

class ArchiveModel : public QObject {
    Q_OBJECT
public:
    enum class ShelfTab { archived, deleted };
    static QString rawValue(ShelfTab tab);
    static QString title(ShelfTab tab);

    struct Ports {
        std::function<std::vector<MeetingOut>()> cachedArchivedMeetings;
        std::function<std::vector<NoteOut>()> cachedArchivedNotes;
        std::function<std::vector<NoteOut>()> cachedDeletedNotes;
        std::function<QCoro::Task<std::vector<MeetingOut>>()> archivedMeetings;
        std::function<QCoro::Task<std::vector<NoteOut>>()> archivedNotes;
        std::function<QCoro::Task<std::vector<NoteOut>>()> deletedNotes;
        // Preview bodies: the cached one (none when not cached), then the service's.
        std::function<std::optional<std::optional<QString>>(QString)> cachedNoteBody;
        std::function<QCoro::Task<std::optional<QString>>(QString)> noteBody;
        std::function<std::optional<QString>(QString)> cachedMeetingNotes;
        std::function<QCoro::Task<QString>(QString)> meetingNotes;
        std::function<QCoro::Task<>(QString)> restoreNote;
        std::function<QCoro::Task<>(QString)> unarchiveNote;
        std::function<QCoro::Task<>(QString)> unarchiveMeeting;
        // A permanent delete: drop unsaved edits and the note's cache entry, edit the cached
        // deleted list, and queue the deletion for the service.
        std::function<void(QString)> forgetNote;
        std::function<void(const std::function<bool(nlohmann::ordered_json &)> &)> editCachedDeletedList;
        std::function<QCoro::Task<>(QString)> queuePermanentDelete;
        std::function<void()> archiveChanged;
        std::function<void(QString)> openMeeting;
        std::function<void(QString, bool deleted)> openNote;
    };

    explicit ArchiveModel(Ports ports, QObject *parent = nullptr);

    bool loading() const { return m_loading; }
    const std::set<ShelfTab> &loadFailures() const { return m_loadFailures; }
    ShelfTab shelfTab() const { return m_shelfTab; }
    void setShelfTab(ShelfTab tab);
    std::vector<ArchiveItem> archivedItems() const;
    std::vector<ArchiveItem> deletedItems() const;
    std::vector<ArchiveItem> rows() const;
    const std::optional<QString> &selectionID() const { return m_selectionID; }
    void select(std::optional<QString> id);
    std::optional<ArchiveItem> selectedItem() const;
    const std::optional<QString> &restoreError() const { return m_restoreError; }
    const std::optional<QString> &restoringItemID() const { return m_restoringItemID; }
    const std::optional<ArchiveItem> &deletingItem() const { return m_deletingItem; }
    void setDeletingItem(std::optional<ArchiveItem> item);
    const std::optional<QString> &previewBody() const { return m_previewBody; }
    bool showsDivider(const ArchiveItem &row, const std::vector<ArchiveItem> &rows) const;

    QCoro::Task<> load();
    QCoro::Task<> refresh();
    QCoro::Task<> loadPreview();
    QCoro::Task<> restore(ArchiveItem item);
    void deletePermanently(const ArchiveItem &item);
    void open(const ArchiveItem &item);

    // Keeps every element of a cached array except note objects with this id.
    static bool removeNote(const QString &id, nlohmann::ordered_json &list);

Q_SIGNALS:
    void changed();

private:
    Ports m_ports;
    bool m_loading = true;
    std::set<ShelfTab> m_loadFailures;
    ShelfTab m_shelfTab = ShelfTab::archived;
    std::vector<MeetingOut> m_archivedMeetings;
    std::vector<NoteOut> m_archivedNotes;
    std::vector<NoteOut> m_deletedNotes;
    std::optional<QString> m_selectionID;
    std::optional<QString> m_restoreError;
    std::optional<QString> m_restoringItemID;
    std::optional<ArchiveItem> m_deletingItem;
    std::optional<QString> m_previewBody;
    std::uint64_t m_refreshes = 0;
};

} // namespace ostrel
