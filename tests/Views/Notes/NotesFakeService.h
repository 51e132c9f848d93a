#pragma once

// The notes routes of the service, in memory: lists newest first in pages of 100 by the keyset
// cursor, single notes, body updates against a base version, and switchable failures.

#include "Ostrel/Notes/NotesPageModel.h"
#include "OstrelKit/Server/ServerError.h"

#include <QCoro/QCoroTimer>
#include <QtCore/QDateTime>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QTimer>

#include <algorithm>
#include <map>
#include <memory>

namespace ostrel::test {

struct NotesFakeService {
    std::map<QString, NoteOut> notes;
    std::vector<NotesListQuery> listQueries;
    std::vector<std::pair<QString, OpFields>> updates;
    std::vector<std::pair<QString, OpFields>> patches;
    bool offline = false;
    bool refuseChanges = false;   // pins, archiving, restores and deletions are refused (422)
    int delayMs = 0;   // list answers arrive after this long
    int fetchDelayMs = 0;   // single notes arrive after this long
    // A single note is read when asked and its answer sent after the delay (else read at the end).
    bool fetchReadsWhenAsked = false;
    // A delayed answer can outlast the test that asked: it then finds the service gone.
    std::shared_ptr<char> lifetime = std::make_shared<char>();
    int created = 0;
    std::exception_ptr createFailure;   // thrown by the next creations while set
    std::vector<QString> fetched;   // the single notes asked for, in order
    double clock = 1000000;
    // Reshapes each list answer before it is returned (another order, repeated rows).
    std::function<void(std::vector<NoteOut> &page, const NotesListQuery &q)> shape;
    // Told of every archive, restore and patch, after it was applied.
    std::function<void(const QString &id)> onChange;

    static NoteOut note(const QString &id, const QString &title, double updated, bool pinned = false,
                        std::vector<QString> tags = {}, bool locked = false)
    {
        NoteOut n;
        n.id = id;
        n.title = title;
        n.snippet = title + QStringLiteral(" snippet");
        n.bodyMD = QStringLiteral("# ") + title + QStringLiteral("\n\nbody of ") + id;
        n.updatedAt = Date::fromUnixSeconds(updated);
        n.createdAt = Date::fromUnixSeconds(updated - 10);
        n.updatedAtRaw = QString::number(updated, 'f', 0);
        n.pinned = pinned;
        n.tags = std::move(tags);
        n.locked = locked;
        return n;
    }
    void add(const NoteOut &n) { notes[n.id] = n; }

    void failIfRefused() const
    {
        if (refuseChanges)
            throw ServerError::http(422, QStringLiteral("{\"detail\":\"refused\"}"));
    }
    void failIfOffline() const
    {
        if (offline)
            throw ServerError::connectivity(nullptr, QStringLiteral("The service can't be reached."));
    }

    std::vector<NoteOut> list(const NotesListQuery &q)
    {
        listQueries.push_back(q);
        failIfOffline();
        std::vector<NoteOut> all;
        for (const auto &[id, n] : notes) {
            if (n.archived != q.archived || n.deleted != q.deleted)
                continue;
            if (q.query && !n.title.contains(*q.query, Qt::CaseInsensitive))
                continue;
            all.push_back(n);
        }
        std::sort(all.begin(), all.end(), [](const NoteOut &a, const NoteOut &b) {
            return a.updatedAt != b.updatedAt ? b.updatedAt < a.updatedAt : b.id < a.id;
        });
        std::vector<NoteOut> page;
        int unpinned = 0;
        for (const auto &n : all) {
            if (q.before) {
                if (n.pinned)
                    continue;
                const double at = q.before->at.toDouble();
                if (n.updatedAt.unixSeconds() > at || (n.updatedAt.unixSeconds() == at && n.id >= q.before->id))
                    continue;
            }
            if (!n.pinned && unpinned == 100)
                continue;
            page.push_back(n);
            unpinned += n.pinned ? 0 : 1;
        }
        if (shape)
            shape(page, q);
        return page;
    }

    NotesBackend backend()
    {
        NotesBackend b;
        b.listNotes = [this](NotesListQuery q) -> QCoro::Task<std::vector<NoteOut>> {
            // The closure may be gone by the time the wait ends: keep what it holds in the frame.
            NotesFakeService *self = this;
            const std::weak_ptr<char> alive = lifetime;
            if (self->delayMs > 0) {
                QTimer timer;
                timer.setSingleShot(true);
                timer.start(self->delayMs);
                co_await timer;
                if (alive.expired())
                    throw ServerError::connectivity(nullptr, QStringLiteral("The service can't be reached."));
            }
            co_return self->list(q);
        };
        b.fetchNote = [this](QString id) -> QCoro::Task<NoteOut> {
            NotesFakeService *self = this;
            self->fetched.push_back(id);
            const std::weak_ptr<char> alive = lifetime;
            std::optional<NoteOut> asked;
            if (self->fetchReadsWhenAsked && self->notes.count(id))
                asked = self->notes.at(id);
            if (self->fetchDelayMs > 0) {
                QTimer timer;
                timer.setSingleShot(true);
                timer.start(self->fetchDelayMs);
                co_await timer;
                if (alive.expired())
                    throw ServerError::connectivity(nullptr, QStringLiteral("The service can't be reached."));
            }
            self->failIfOffline();
            if (asked)
                co_return NoteOut(*asked);
            const auto it = self->notes.find(id);
            if (it == self->notes.end())
                throw ServerError::http(404, QStringLiteral("{\"detail\":\"not found\"}"));
            co_return NoteOut(it->second);
        };
        b.updateNote = [this](QString id, OpFields fields, std::optional<QString> base) -> QCoro::Task<NoteOut> {
            updates.emplace_back(id, fields);
            failIfOffline();
            NoteOut &n = notes[id];
            if (base && n.updatedAtRaw != *base)
                throw ServerError::http(422, QStringLiteral("{\"detail\":\"refused\"}"));
            n.id = id;
            n.bodyMD = QString::fromStdString(fields["body_md"].get<std::string>());
            n.title = QString::fromStdString(fields["title"].get<std::string>());
            clock += 1;
            n.updatedAt = Date::fromUnixSeconds(clock);
            n.updatedAtRaw = QString::number(clock, 'f', 0);
            co_return NoteOut(n);   // a copy: g++ 12 moves from a named reference in co_return
        };
        b.createNote = [this]() -> QCoro::Task<NoteOut> {
            if (createFailure)
                std::rethrow_exception(createFailure);
            clock += 1;
            NoteOut n = note(QStringLiteral("new-%1").arg(++created), QString(), clock);
            n.createdAt = n.updatedAt;
            n.snippet.clear();
            n.bodyMD = QString();
            notes[n.id] = n;
            co_return n;
        };
        b.patchNote = [this](QString id, OpFields fields) -> QCoro::Task<std::optional<NoteOut>> {
            patches.emplace_back(id, fields);
            failIfRefused();
            NoteOut &n = notes[id];
            if (fields.contains("pinned"))
                n.pinned = fields["pinned"].get<bool>();
            if (fields.contains("locked"))
                n.locked = fields["locked"].get<bool>();
            if (fields.contains("tags")) {
                n.tags.clear();
                for (const auto &t : fields["tags"])
                    n.tags.push_back(QString::fromStdString(t.get<std::string>()));
            }
            if (onChange)
                onChange(id);
            co_return std::optional<NoteOut>(NoteOut(n));
        };
        b.archiveNote = [this](QString id, bool archived) -> QCoro::Task<> {
            failIfRefused();
            notes[id].archived = archived;
            if (onChange)
                onChange(id);
            co_return;
        };
        b.restoreNote = [this](QString id) -> QCoro::Task<> {
            failIfRefused();
            notes[id].deleted = false;
            if (onChange)
                onChange(id);
            co_return;
        };
        b.deleteNote = [this](QString id, bool permanent) -> QCoro::Task<> {
            failIfRefused();
            if (permanent)
                notes.erase(id);
            else
                notes[id].deleted = true;
            co_return;
        };
        return b;
    }
};

// Note ids in list order.
inline std::vector<QString> ids(const std::vector<NoteOut> &notes)
{
    std::vector<QString> out;
    for (const auto &n : notes)
        out.push_back(n.id);
    return out;
}

// Every file below `folder` whose bytes contain `marker`; `files` counts the files read.
inline QStringList filesContaining(const QString &folder, const QByteArray &marker, int &files)
{
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        ++files;
        if (file.readAll().contains(marker))
            found << it.filePath();
    }
    return found;
}

} // namespace ostrel::test
