/*
 * Turns the stored JSON into a map of note ID to table, changes that copy and writes the whole
 * text back. A line's life runs through three calls: reservePending gives it a placeholder ID,
 * bind swaps that for the real task ID, and dropPending discards placeholders that were not bound.
 * No state is held between calls, so each one starts from what the defaults hold at that moment.
 */
#include "OstrelKit/Notes/PromotionLedger.h"

#include "OstrelKit/Base/UserDefaults.h"
#include "OstrelKit/Base/Uuid.h"

#include "OstrelKit/Base/Json.h"

namespace ostrel::PromotionLedger {

namespace {

using Ledger = std::map<QString, Table>;

QString key() { return QString::fromLatin1(defaultsKey); }

// Entries that do not read are skipped one by one, so one damaged item never costs the others.
Ledger load(UserDefaults &defaults)
{
    Ledger ledger;
    const auto data = defaults.data(key());
    if (!data)
        return ledger;
    // The false argument turns exceptions off: text that does not parse comes back as a discarded
    // value, which fails the is_object test and so gives an empty ledger.
    const auto json = nlohmann::json::parse(data->constData(), data->constData() + data->size(), nullptr, false);
    if (!json.is_object())
        return ledger;
    for (const auto &[noteID, table] : json.items()) {
        if (!table.is_object())
            continue;
        Table items;
        for (const auto &[title, value] : table.items()) {
            if (!value.is_object())
                continue;
            const auto task = value.find("taskID"), checked = value.find("checked"), list = value.find("listID");
            if (task == value.end() || !task->is_string() || checked == value.end() || !checked->is_boolean())
                continue;
            Item item{QString::fromStdString(task->get<std::string>()), std::nullopt, checked->get<bool>()};
            // A missing or null listID means no list. One of another type, such as 3.5 or "3",
            // drops the whole item, not just its list.
            if (list != value.end() && !list->is_null()) {
                if (!list->is_number_integer())
                    continue;
                item.listID = list->get<std::int64_t>();
            }
            items.emplace(QString::fromStdString(title), std::move(item));
        }
        // A note whose items were all skipped gets no entry, and the next save leaves it out of
        // the stored text.
        if (!items.empty())
            ledger.emplace(QString::fromStdString(noteID), std::move(items));
    }
    return ledger;
}

void save(const Ledger &ledger, UserDefaults &defaults)
{
    nlohmann::json json = nlohmann::json::object();
    for (const auto &[noteID, table] : ledger) {
        nlohmann::json items = nlohmann::json::object();
        for (const auto &[title, item] : table) {
            nlohmann::json value{{"taskID", item.taskID.toStdString()}, {"checked", item.checked}};
            // Without a list the field is left out, which load reads back as nullopt.
            if (item.listID)
                value["listID"] = *item.listID;
            items[title.toStdString()] = std::move(value);
        }
        json[noteID.toStdString()] = std::move(items);
    }
    defaults.set(key(), QByteArray::fromStdString(json.dump()));
}

// Keeps the rule that no note is stored with an empty table: removing a note's last item removes
// the note too.
void store(Ledger &ledger, const QString &noteID, Table table)
{
    if (table.empty())
        ledger.erase(noteID);
    else
        ledger[noteID] = std::move(table);
}

} // namespace

QString newPendingID()
{
    return QLatin1String(pendingPrefix) + Uuid::random().lowercaseString();
}

Table items(const QString &noteID, UserDefaults &defaults)
{
    const Ledger ledger = load(defaults);
    const auto it = ledger.find(noteID);
    return it == ledger.end() ? Table{} : it->second;
}

std::vector<QString> pendingTitles(const QString &noteID, UserDefaults &defaults)
{
    std::vector<QString> titles;
    for (const auto &[title, item] : items(noteID, defaults)) {
        if (item.isPendingLocalID())
            titles.push_back(title);
    }
    return titles;
}

void record(const QString &noteID, const Table &given, UserDefaults &defaults)
{
    Ledger ledger = load(defaults);
    // For an unknown note the index operator adds an empty table; store erases it again if nothing
    // is put in.
    Table table = ledger[noteID];
    // Given items win over held ones with the same title; other titles stay as they were.
    for (const auto &[title, item] : given)
        table[title] = item;
    store(ledger, noteID, std::move(table));
    save(ledger, defaults);
}

void remove(const QString &noteID, const std::vector<QString> &titles, UserDefaults &defaults)
{
    Ledger ledger = load(defaults);
    const auto it = ledger.find(noteID);
    if (it == ledger.end())
        return;
    Table table = it->second;
    for (const QString &title : titles)
        table.erase(title);
    store(ledger, noteID, std::move(table));
    save(ledger, defaults);
}

void moveItem(const QString &noteID, const QString &from, const QString &to, UserDefaults &defaults)
{
    Ledger ledger = load(defaults);
    const auto note = ledger.find(noteID);
    if (note == ledger.end())
        return;
    const auto it = note->second.find(from);
    if (it == note->second.end())
        return;
    // Copied before the erase, which ends the iterator's life. An item already held under the new
    // title is overwritten, and moving a title to itself leaves the table as it was.
    const Item item = it->second;
    note->second.erase(it);
    note->second[to] = item;
    save(ledger, defaults);
}

void setChecked(const QString &noteID, const QString &title, bool checked, UserDefaults &defaults)
{
    Ledger ledger = load(defaults);
    const auto note = ledger.find(noteID);
    if (note == ledger.end())
        return;
    const auto it = note->second.find(title);
    if (it == note->second.end())
        return;
    it->second.checked = checked;
    save(ledger, defaults);
}

void reservePending(const QString &noteID, const std::vector<QString> &titles, std::optional<std::int64_t> listID, UserDefaults &defaults)
{
    Ledger ledger = load(defaults);
    Table table = ledger[noteID];
    for (const QString &title : titles) {
        // A title already in the table keeps its ID, list and checked state, so a repeated call
        // makes no second placeholder. A title given twice in one call is reserved once, as the
        // second pass finds the first's entry.
        if (!table.count(title))
            table[title] = Item{newPendingID(), listID, false};
    }
    store(ledger, noteID, std::move(table));
    save(ledger, defaults);
}

std::vector<Binding> bind(const QString &noteID, const std::vector<std::pair<QString, QString>> &tasks, UserDefaults &defaults)
{
    Ledger ledger = load(defaults);
    std::vector<Binding> bound;
    const auto note = ledger.find(noteID);
    if (note == ledger.end())
        return bound;
    for (const auto &[title, taskID] : tasks) {
        const auto it = note->second.find(title);
        // Just placeholders are filled in. With "Buy milk" held as "pending:…", the pair ("Buy
        // milk", "t9") stores "t9"; a later pair for that title finds a real ID and is passed
        // over.
        if (it == note->second.end() || !it->second.isPendingLocalID())
            continue;
        it->second.taskID = taskID;
        // The checked state comes from the ledger, so the caller learns of a tick made while the
        // item was still pending.
        bound.push_back({title, taskID, it->second.checked});
    }
    if (!bound.empty())
        save(ledger, defaults);
    return bound;
}

void dropPending(const QString &noteID, const std::optional<std::vector<QString>> &titles, UserDefaults &defaults)
{
    Ledger ledger = load(defaults);
    const auto note = ledger.find(noteID);
    if (note == ledger.end())
        return;
    Table table = note->second;
    std::vector<QString> names;
    if (titles) {
        names = *titles;
    } else {
        // Titles are gathered first, so the erasing below does not disturb a walk over the same
        // map.
        for (const auto &entry : table)
            names.push_back(entry.first);
    }
    for (const QString &title : names) {
        const auto it = table.find(title);
        // An item already bound to a real task stays, even when its title was named.
        if (it != table.end() && it->second.isPendingLocalID())
            table.erase(it);
    }
    store(ledger, noteID, std::move(table));
    save(ledger, defaults);
}

} // namespace ostrel::PromotionLedger
