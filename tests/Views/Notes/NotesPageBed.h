#pragma once

// The notes page model over the real document saves and read cache in a temp folder, with the
// service in memory (NotesFakeService) and the keychain, lock and outbox generation as fakes.

#include "NotesFakeService.h"
#include "Ostrel/Notes/NoteLock.h"

#include "Ostrel/Notes/NotesPageModel.h"
#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "OstrelKit/Cache/ReadCache.h"
#include "OstrelKit/Notes/NoteCategoryStore.h"
#include "OstrelKit/Notes/PinnedTagsStore.h"
#include "OstrelKit/Saves/SaveHub.h"

#include "tests/support/TempFolder.h"

#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QCoro/QCoroTimer>
#include <gtest/gtest.h>
#include "OstrelKit/Base/Json.h"

#include <map>
#include <memory>
#include <set>

namespace ostrel::test {

// The cached category list as JSON, changes applied to it at once as the outbox would, and the
// notes filed into categories.
class FakeCategoryBackend : public NoteCategoryStore::Backend {
public:
    QByteArray cached = "[]";
    std::vector<std::pair<QString, QString>> categorized;   // note id, category id
    // The outbox lays a categorisation over the service's answers; the test's service takes it.
    std::function<void(const QString &noteID, const QString &categoryID, const QString &key)> onCategorize;

    std::vector<std::pair<QString, QString>> removed;      // note id, category id

    void add(const QString &id, const QString &name, std::optional<QString> key = std::nullopt)
    {
        auto list = nlohmann::json::parse(cached.toStdString());
        list.push_back({{"id", id.toStdString()}, {"name", name.toStdString()}, {"key", key.value_or(name.toLower()).toStdString()}});
        cached = QByteArray::fromStdString(list.dump());
    }
    std::optional<QByteArray> cachedList() override { return cached; }
    void writeCachedList(const QByteArray &json) override { cached = json; }
    QCoro::Task<std::vector<NoteCategoryOut>> fetch() override { throw std::runtime_error("offline"); }
    QCoro::Task<NoteCategoryOut> createCategory(QString name) override
    {
        NoteCategoryOut c;
        c.id = QStringLiteral("cat-") + name.toLower();
        c.name = name;
        c.key = name.toLower();
        co_return c;
    }
    int changesQueued = 0;
    void queueChange(const QString &id, const QByteArray &fields) override
    {
        ++changesQueued;
        auto list = nlohmann::json::parse(cached.toStdString());
        const auto f = nlohmann::json::parse(fields.toStdString());
        for (auto &entry : list)
            if (entry["id"] == id.toStdString())
                for (const auto &[k, v] : f.items())
                    if (k != "previous_key")
                        entry[k] = v;
        cached = QByteArray::fromStdString(list.dump());
    }
    void queueCategorize(const QString &noteID, const QString &categoryID, const QString &key, bool included) override
    {
        if (!included) {
            removed.emplace_back(noteID, categoryID);
            return;
        }
        categorized.emplace_back(noteID, categoryID);
        if (onCategorize)
            onCategorize(noteID, categoryID, key);
    }
};

// The page over the real document saves and read cache in a temp folder; the service in memory.
struct PageBed {
    TempFolder folder;
    NotesFakeService service;
    ReadCache cache{folder.file(QStringLiteral("support/read-cache"))};
    UserDefaults defaults{folder.file(QStringLiteral("defaults.json"))};
    std::map<QString, QString> secrets;   // the keychain
    std::unique_ptr<SaveHub> saves;
    std::set<QString> unlocked;
    std::vector<QString> renewed;
    std::vector<QString> relocked;
    std::optional<QString> accountScope = QStringLiteral("account-a:0");
    std::unique_ptr<NotesPageModel> model;
    // Set before make(): the page's categories and the commands on them.
    NoteCategoryStore *categoryStore = nullptr;
    // Set before make(): the pinned tags (none: the filter offers no pins).
    PinnedTagsStore *pinnedTags = nullptr;
    std::int64_t generation = 1;
    std::vector<QString> copied;
    std::vector<std::pair<QString, QString>> savedFiles;
    // The hub's record of categories the service gave another id, and its change signal.
    std::map<QString, QString> categoryRemaps;
    std::function<void()> categoryRemapsChanged;
    // The import store's rule for notes of today (none: updated today), and its change signal.
    std::function<bool(const QString &, Date, Date)> countsAsToday;
    std::function<void()> importActivityChanged;
    std::vector<QString> droppedUploads;
    // Set before make(): the gate a lock is confirmed with.
    NoteLock *lock = nullptr;
    // The focused editor's flush (none: no editor is focused).
    std::function<QCoro::Task<>()> flushEditor;
    // The page's reaction to another outbox generation.
    std::function<void()> outboxGenerationChanged;
    std::function<void()> sessionsChanged;
    int viewed = 0;   // "note_viewed" events told
    // The service client's rule: a first page without filters is kept in the read cache.
    bool storeFirstPages = false;

    PageBed()
    {
        SaveHub::Environment env;
        env.directory = folder.file(QStringLiteral("support"));
        env.readCache = [this] { return &cache; };
        env.retryDelay = [](int) { return std::chrono::milliseconds(50); };
        env.secrets.save = [this](const QString &value, const QString &account) {
            secrets[account] = value;
            return true;
        };
        env.secrets.read = [this](const QString &account) -> std::optional<QString> {
            const auto it = secrets.find(account);
            return it == secrets.end() ? std::nullopt : std::optional<QString>(it->second);
        };
        env.secrets.remove = [this](const QString &account) { secrets.erase(account); };
        saves = std::make_unique<SaveHub>(std::move(env));
    }
    // The page's detached loads may still wait on a save or a sleep: end the page and the hub
    // first, then let those waits run out so that their frames finish.
    ~PageBed()
    {
        model.reset();
        saves.reset();
        QTest::qWait(250);
    }
    NotesPageModel &make()
    {
        NotesBackend b = service.backend();
        if (storeFirstPages)
            b.listNotes = [this, list = b.listNotes](NotesListQuery q) -> QCoro::Task<std::vector<NoteOut>> {
                const bool first = !q.query && !q.archived && !q.deleted && !q.before && !q.categoryID && !q.uncategorized;
                std::vector<NoteOut> page = co_await list(std::move(q));
                if (first)
                    cacheList(QStringLiteral("all"), page);
                co_return page;
            };
        b.observeSessions = [this](QObject *, std::function<void()> changed) { sessionsChanged = std::move(changed); };
        b.saves = saves.get();
        b.cache = &cache;
        b.defaults = &defaults;
        b.isUnlocked = [this](const QString &id) { return unlocked.count(id) > 0; };
        b.renewUnlock = [this](const QString &id) { renewed.push_back(id); };
        b.lockNow = [this](const QString &id) { relocked.push_back(id); };
        if (lock)
            b.confirmLock = [l = lock](const QString &) { return l->lockRefusal(QStringLiteral("lock this note")); };
        b.dropUploads = [this](const QString &id) { droppedUploads.push_back(id); };
        b.deletionScope = [this]() -> std::optional<QString> { return accountScope; };
        b.accountScope = [this]() -> std::optional<QString> { return accountScope; };
        b.sleep = [](double) -> QCoro::Task<> {
            QTimer timer;
            timer.setSingleShot(true);
            timer.start(100);
            co_await timer;
        };
        b.categoryStore = categoryStore;
        b.pinnedTags = pinnedTags;
        b.outboxGeneration = [this] { return generation; };
        b.observeOutboxGeneration = [this](QObject *, std::function<void()> changed) { outboxGenerationChanged = std::move(changed); };
        b.copyText = [this](const QString &text) { copied.push_back(text); };
        b.saveMarkdownFile = [this](const QString &text, const QString &name) { savedFiles.emplace_back(text, name); };
        b.currentCategoryID = [this](const QString &id) {
            const auto it = categoryRemaps.find(id);
            return it == categoryRemaps.end() ? id : it->second;
        };
        b.observeCategoryRemaps = [this](QObject *, std::function<void()> changed) { categoryRemapsChanged = std::move(changed); };
        b.countsAsToday = countsAsToday;
        b.flushEditor = flushEditor;
        b.noteViewed = [this] { ++viewed; };
        b.observeImportActivity = [this](QObject *, std::function<void()> changed) { importActivityChanged = std::move(changed); };
        model = std::make_unique<NotesPageModel>(std::move(b));
        return *model;
    }
    void cacheList(const QString &key, const std::vector<NoteOut> &notes)
    {
        QByteArray json = "[";
        for (std::size_t i = 0; i < notes.size(); ++i) {
            const NoteOut &n = notes[i];
            json += (i ? "," : "") + QStringLiteral(R"({"id":"%1","title":"%2","pinned":%3,"locked":%5,"updated_at":"2026-01-0%4T10:00:00Z"})")
                                         .arg(n.id, n.title, n.pinned ? "true" : "false")
                                         .arg(int(i % 9) + 1)
                                         .arg(n.locked ? "true" : "false")
                                         .toUtf8();
        }
        cache.write(json + "]", ReadCache::Kind::notes, key);
    }
};

// A page with a category store over a fake backend holding the given categories.
struct CategoryBed : PageBed {
    std::shared_ptr<FakeCategoryBackend> fake = std::make_shared<FakeCategoryBackend>();
    std::unique_ptr<NoteCategoryStore> store;

    NotesPageModel &makeWith(std::initializer_list<std::pair<QString, QString>> categories)
    {
        for (const auto &[id, name] : categories)
            fake->add(id, name);
        store = std::make_unique<NoteCategoryStore>(fake);
        store->reloadFromCache();
        categoryStore = store.get();
        NotesPageModel &m = make();
        runTask(m.loadNotes());
        return m;
    }
    // Notes filed into a category carry it in the service's answers too.
    void serviceTakesCategories()
    {
        fake->onCategorize = [this](const QString &note, const QString &category, const QString &key) {
            service.notes[note].categoryIds.push_back(category);
            service.notes[note].tags.push_back(key);
        };
    }
    NoteCategoryOut category(const QString &id) const
    {
        for (const auto &c : store->categories())
            if (c.id == id)
                return c;
        ADD_FAILURE() << "no category " << id.toStdString();
        return {};
    }
};

} // namespace ostrel::test
