/*
 * Keeps one JSON object in the user defaults, keyed by note id and then by line title, so a note
 * has at most one item per title. Each public function loads the whole ledger into its own copy,
 * and a change lasts only once save has written that copy back. An item begins in recordPending
 * with a prefixed id; bind then swaps in the real id, or dropPending removes the item. Both go by
 * isPending, so an item with a real id is left alone by them.
 */
#include "OstrelKit/Domain/PromotionLedger.h"

#include "OstrelKit/Base/UserDefaults.h"

#include <QtCore/QUuid>
#include <nlohmann/json.hpp>

namespace ostrel::PromotionLedger {

namespace {

using Json = nlohmann::ordered_json;
const QString kKey = QStringLiteral("notePromotions2");

Json load(UserDefaults &defaults)
{
    const auto data = defaults.data(kKey);
    if (!data)
        return Json::object();
    // Parsing with exceptions turned off gives a discarded value for unreadable text. That isn't
    // an object, so callers start from an empty ledger and have no error to handle.
    Json ledger = Json::parse(data->constData(), data->constData() + data->size(), nullptr, false);
    return ledger.is_object() ? ledger : Json::object();
}

void save(UserDefaults &defaults, const Json &ledger)
{
    defaults.set(kKey, QByteArray::fromStdString(ledger.dump()));
}

bool isPending(const Json &item)
{
    // Searching backwards from position 0 can match only at the very start. A missing or
    // non-string id counts as not pending, which keeps such an item from being dropped or bound.
    const auto id = item.find("taskID");
    return id != item.end() && id->is_string() && id->get<std::string>().rfind(pendingPrefix, 0) == 0;
}

} // namespace

void recordPending(const QString &noteID, const QStringList &titles, std::optional<std::int64_t> listID,
                   UserDefaults &defaults)
{
    Json ledger = load(defaults);
    Json &table = ledger[noteID.toStdString()];
    if (!table.is_object())
        table = Json::object();
    for (const QString &title : titles) {
        // Recording A twice makes one item, and recording A again after bind keeps its real id and
        // checked state.
        if (table.contains(title.toStdString()))
            continue;
        Json item{{"taskID", std::string(pendingPrefix) + QUuid::createUuid().toString(QUuid::WithoutBraces).toLower().toStdString()}};
        if (listID)
            item["listID"] = *listID;
        item["checked"] = false;
        table[title.toStdString()] = std::move(item);
    }
    save(defaults, ledger);
}

void dropPending(const QString &noteID, const std::optional<QStringList> &titles, UserDefaults &defaults)
{
    Json ledger = load(defaults);
    const auto note = ledger.find(noteID.toStdString());
    if (note == ledger.end() || !note->is_object())
        return;
    Json kept = Json::object();
    for (const auto &[title, item] : note->items()) {
        // With A pending and B bound, dropping without a title list keeps B. With A alone the
        // table ends up empty, and the note's key is erased too.
        const bool named = !titles || titles->contains(QString::fromStdString(title));
        if (!(named && isPending(item)))
            kept[title] = item;
    }
    if (kept.empty())
        ledger.erase(noteID.toStdString());
    else
        *note = std::move(kept);
    save(defaults, ledger);
}

std::vector<Binding> bind(const QString &noteID, const std::vector<std::pair<QString, QString>> &tasks,
                          UserDefaults &defaults)
{
    Json ledger = load(defaults);
    std::vector<Binding> bound;
    const auto note = ledger.find(noteID.toStdString());
    if (note == ledger.end() || !note->is_object())
        return bound;
    for (const auto &[title, taskID] : tasks) {
        const auto item = note->find(title.toStdString());
        // A repeated call returns no second binding, since the real id from the first call no
        // longer has the prefix.
        if (item == note->end() || !isPending(*item))
            continue;
        (*item)["taskID"] = taskID.toStdString();
        const auto checked = item->find("checked");
        bound.push_back({title, taskID, checked != item->end() && checked->is_boolean() && checked->get<bool>()});
    }
    if (!bound.empty())
        save(defaults, ledger);
    return bound;
}

std::vector<std::pair<QString, Item>> items(const QString &noteID, UserDefaults &defaults)
{
    std::vector<std::pair<QString, Item>> out;
    const Json ledger = load(defaults);
    const auto note = ledger.find(noteID.toStdString());
    if (note == ledger.end() || !note->is_object())
        return out;
    // The ordered JSON type iterates in insertion order, so items come back as first recorded.
    for (const auto &[title, item] : note->items()) {
        Item entry;
        if (const auto id = item.find("taskID"); id != item.end() && id->is_string())
            entry.taskID = QString::fromStdString(id->get<std::string>());
        if (const auto list = item.find("listID"); list != item.end() && list->is_number_integer())
            entry.listID = list->get<std::int64_t>();
        if (const auto checked = item.find("checked"); checked != item.end() && checked->is_boolean())
            entry.checked = checked->get<bool>();
        out.emplace_back(QString::fromStdString(title), entry);
    }
    return out;
}

void setChecked(const QString &noteID, const QString &title, bool checked, UserDefaults &defaults)
{
    Json ledger = load(defaults);
    const auto note = ledger.find(noteID.toStdString());
    if (note == ledger.end() || !note->is_object())
        return;
    const auto item = note->find(title.toStdString());
    if (item == note->end())
        return;
    (*item)["checked"] = checked;
    save(defaults, ledger);
}

} // namespace ostrel::PromotionLedger
