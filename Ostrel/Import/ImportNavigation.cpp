/*
 * Turns import results into notifications on the default NotificationCenter, and resolves a
 * finished import's destination before it is opened. The two post functions build window-side
 * values and post them under one notification name; the keys of the payload tell a destination
 * from a single item. The opener works in two phases: it first computes an optional result from
 * the receipt, the cache and, if needed, the reader, then checks that the request still counts and
 * calls one of its ports. Those checks come last because the coroutine may have been suspended in
 * between.
 */
#include "Ostrel/Import/ImportNavigation.h"

#include "Ostrel/Window/WindowState.h"
#include "OstrelKit/Base/NotificationCenter.h"
#include "OstrelKit/Cache/ReadCache.h"
#include "OstrelKit/Notes/NoteCategoryName.h"

#include <QtCore/QPointer>

#include <set>

namespace ostrel {

namespace ImportNavigation {

namespace {

// The window's own form of a destination.
WindowState::ImportDestination windowDestination(const ImportActivityStore::Destination &destination)
{
    using Kind = WindowState::ImportDestination::Kind;
    WindowState::ImportDestination out;
    // The alternatives are tried in turn, and whatever is none of the three becomes the plain
    // notes destination, which carries neither name nor list id.
    if (const auto *category = std::get_if<ImportActivityStore::CategoryDestination>(&destination)) {
        out.kind = Kind::category;
        out.name = category->id;
    } else if (const auto *list = std::get_if<ImportActivityStore::TaskListDestination>(&destination)) {
        out.kind = Kind::taskList;
        out.listID = list->id;
    } else if (const auto *history = std::get_if<ImportActivityStore::HistoryDestination>(&destination)) {
        out.kind = Kind::history;
        out.name = history->id;
    } else {
        out.kind = Kind::notes;
    }
    return out;
}

} // namespace

void postDestination(const QString &scope, const ImportActivityStore::Destination &destination)
{
    NotificationCenter::defaultCenter().post(QString::fromLatin1(WindowState::kOpenImportedItemNotification), nullptr,
                                             {{QStringLiteral("scope"), scope},
                                              {QStringLiteral("destination"), QVariant::fromValue(windowDestination(destination))}});
}

void postItem(const QString &scope, const ImportReceipt::Entry &entry)
{
    // An availability that was never filled in counts as gone, so nothing is posted for it.
    if (!entry.currentAvailable.value_or(false))
        return;
    WindowState::ImportedItem item;
    item.scope = scope;
    item.id = entry.id;
    item.kind = entry.kind;
    item.currentTitle = entry.currentTitle;
    item.currentAvailable = true;
    // An unknown archived state is passed on as not archived.
    item.currentArchived = entry.currentArchived.value_or(false);
    item.currentListID = entry.currentListID;
    NotificationCenter::defaultCenter().post(QString::fromLatin1(WindowState::kOpenImportedItemNotification), nullptr,
                                             {{QStringLiteral("item"), QVariant::fromValue(item)}});
}

} // namespace ImportNavigation

ImportDestinationOpener::ImportDestinationOpener(Ports ports, QObject *parent)
    : QObject(parent), m_ports(std::move(ports)), m_request(QUuid::createUuid())
{
}

namespace {

// The comparison is exact, so the caller must pass a key already normalized and lowercased.
// Deleted entries are skipped, and the first live match wins.
std::optional<QString> liveCategory(const std::vector<NoteCategoryOut> &categories, const QString &key)
{
    for (const NoteCategoryOut &category : categories)
        if (!category.deleted && category.key == key)
            return category.id;
    return std::nullopt;
}

} // namespace

QCoro::Task<> ImportDestinationOpener::open(ImportReceiptReport::Destination destination, ImportReceipt receipt)
{
    // Without a scope nothing is reported either: neither the open nor the unavailable port is
    // called.
    const std::optional<QString> scope = m_ports.scope ? m_ports.scope() : std::nullopt;
    if (!scope)
        co_return;
    const QUuid token = QUuid::createUuid();
    // Each opening overwrites the token, as renew() does, so an earlier one still waiting finds a
    // different value when it resumes and stops.
    m_request = token;
    QPointer<ImportDestinationOpener> self(this);
    // What the service is asked through outlives this object; the answer is then dropped.
    const std::shared_ptr<ImportActivityReading> reader = m_ports.reader;
    ReadCache *cache = m_ports.cache;

    std::optional<ImportActivityStore::Destination> result;
    if (destination.kind == QLatin1String("task")) {
        auto chosen = [&](const ImportReceipt &from) {
            std::vector<ImportReceipt::Entry> out;
            for (const ImportReceipt::Entry &entry : from.items)
                if (destination.entryIDs.contains(entry.id))
                    out.push_back(entry);
            return out;
        };
        std::vector<ImportReceipt::Entry> entries = chosen(receipt);
        // One chosen entry without a list is enough to ask the service. If no entry was chosen
        // this is false, no request is made, and the result stays empty.
        const bool unplaced =
            std::any_of(entries.begin(), entries.end(), [](const ImportReceipt::Entry &e) { return !e.currentListID; });
        if (unplaced && reader) {
            try {
                const ImportReceipt fetched = co_await reader->importJob(receipt.id);
                // The cache is the page's; a page gone meanwhile takes nothing more.
                if (self && cache) {
                    try {
                        ImportActivityStore::cacheImportReceipt(fetched, *scope, *cache);
                    } catch (...) {
                        // The cache only saves a later read.
                    }
                }
                // The fetched receipt replaces the known entries entirely; if the fetch throws,
                // the ones chosen from the passed receipt stay in use.
                entries = chosen(fetched);
            } catch (...) {
                // Decided from what is known.
            }
        }
        std::set<std::int64_t> lists;
        for (const ImportReceipt::Entry &entry : entries)
            if (entry.currentListID)
                lists.insert(*entry.currentListID);
        // Entries still without a list are ignored. Lists 7, 7 and none give the set {7} and open
        // list 7; lists 7 and 9 give two members and no result.
        if (lists.size() == 1)
            result = ImportActivityStore::TaskListDestination{*lists.begin()};
    } else if (!destination.category) {
        result = ImportActivityStore::NotesDestination{};
    } else {
        const QString key = NoteCategoryName::normalized(*destination.category).toLower();
        const std::vector<NoteCategoryOut> cached =
            cache ? cache->readList<NoteCategoryOut>(ReadCache::Kind::noteCategories, QStringLiteral("all")).value_or(std::vector<NoteCategoryOut>{})
                  : std::vector<NoteCategoryOut>{};
        // A category that the cache holds only as deleted is not found here, so the service is
        // asked as well.
        std::optional<QString> found = liveCategory(cached, key);
        if (!found && reader) {
            try {
                const std::vector<NoteCategoryOut> fetched = co_await reader->noteCategories();
                found = liveCategory(fetched, key);
            } catch (...) {
                // unreachable service: `found` stays empty and no category destination is offered
            }
        }
        if (found)
            result = ImportActivityStore::CategoryDestination{*found};
    }

    // This has to precede any use of m_ports or m_request, since the object may have been
    // destroyed during a wait.
    if (!self)
        co_return;
    // The scope is read afresh and compared with the one taken at the start; a scope that has
    // become empty also differs and ends the opening.
    const std::optional<QString> now = self->m_ports.scope ? self->m_ports.scope() : std::nullopt;
    if (now != scope || self->m_request != token)
        co_return;
    // A missing onScreen port counts as not on screen, so neither outcome is reported without it.
    if (!self->m_ports.onScreen || !self->m_ports.onScreen(receipt.id))
        co_return;
    if (!result) {
        if (self->m_ports.unavailable)
            self->m_ports.unavailable(receipt.id);
        co_return;
    }
    if (self->m_ports.open)
        self->m_ports.open(*scope, *result);
}

} // namespace ostrel

#include "moc_ImportNavigation.cpp"
