/*
 * Sorts organizer items, keeps the chosen order per storage key, and derives the dates that the
 * date sorts compare. OrganizerOrder is a plain value that arranges items and converts to and from
 * JSON. OrganizerPreferences caches one such order per key and sends its changes through setOrder,
 * which updates memory, stores, registers undo and then signals. Undo steps come back through
 * setOrder with registration off. OrganizerActivityCache compares revisions on each call: for
 * tasks it adjusts counted dates by what differs, for categories it goes over the notes again.
 */
#include "Ostrel/Design/OrganizerOrdering.h"

#include "OstrelKit/Base/TextMeasure.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "OstrelKit/Strings/Strings.h"

#include <QtCore/QCollator>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QPointer>
#include <QtGui/QUndoStack>

#include <algorithm>
#include <climits>
#include <unordered_map>

namespace ostrel {

// Runs of digits compare by value, the text between them through the collator (case ignored).
int organizerNameCompare(const QCollator &collator, const QString &a, const QString &b)
{
    // The first pair of runs that differs decides. "Item 12" against "Item 007": "Item " is equal,
    // then "12" has two digits and the stripped "7" one, so "Item 12" comes after.
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const bool da = a[i].isDigit(), db = b[j].isDigit();
        qsizetype ei = i, ej = j;
        while (ei < a.size() && a[ei].isDigit() == da)
            ++ei;
        while (ej < b.size() && b[ej].isDigit() == db)
            ++ej;
        const QStringView ra = QStringView(a).sliced(i, ei - i), rb = QStringView(b).sliced(j, ej - j);
        int c = 0;
        if (da && db) {
            // Leading zeros do not count; then the longer run is the larger number.
            auto strip = [](QStringView v) {
                // One digit is kept, so "000" becomes "0" and equals "0" instead of turning into
                // an empty run.
                while (v.size() > 1 && v.front() == QLatin1Char('0'))
                    v = v.sliced(1);
                return v;
            };
            const QStringView na = strip(ra), nb = strip(rb);
            // No conversion to an integer, so a run of digits of any length cannot overflow; at
            // equal length the text order is the numeric order.
            c = na.size() != nb.size() ? (na.size() < nb.size() ? -1 : 1) : na.compare(nb);
        } else {
            // A run of digits against a run of text lands here too, and the collator decides which
            // goes first.
            c = collator.compare(ra, rb);
        }
        if (c != 0)
            return c;
        // Equal runs can differ in length ("7" and "007"), so each name moves on by its own end.
        i = ei;
        j = ej;
    }
    // All compared runs were equal: the name with text left goes last. "Plan" against "Plan2"
    // gives 0 - 1 = -1.
    return (i < a.size()) - (j < b.size());
}

namespace {

// Case-insensitive, digits by value, then the ids: a total order for a stable sort.
bool organizerNameBefore(const QCollator &collator, const OrganizerItem &a, const OrganizerItem &b)
{
    const int c = organizerNameCompare(collator, a.name, b.name);
    if (c != 0)
        return c < 0;
    // Different names can compare equal ("List 1" and "list 01"); without the ids their order
    // would follow the input.
    return scalarLess(a.id, b.id);
}

// Uses the default locale's rules, taken anew for each arrange().
QCollator organizerCollator()
{
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

// One change of order, kept as whole values before and after, so undoing does not depend on what
// the list holds by then.
class OrganizerUndoStep : public QUndoCommand {
public:
    OrganizerUndoStep(OrganizerPreferences *preferences, QString key, OrganizerOrder before, OrganizerOrder after)
        : QUndoCommand(Strings::App::reorder())
        , m_preferences(preferences)
        , m_key(std::move(key))
        , m_before(std::move(before))
        , m_after(std::move(after))
    {
    }
    void undo() override { apply(m_before); }
    // The first redo is the push itself: the change is already stored.
    void redo() override
    {
        // QUndoStack::push() calls redo() at once; applying there would only repeat what setOrder
        // has just stored.
        if (m_pushed)
            apply(m_after);
        m_pushed = true;
    }

private:
    void apply(const OrganizerOrder &order)
    {
        // The key is the one captured at the change, so undo writes to that account's entry even
        // after a switch to another. Registration is off, since pushing from within an undo would
        // add a new step. Once the preferences are destroyed the pointer is null and the step does
        // nothing.
        if (m_preferences)
            m_preferences->setOrder(order.sort, order.ids, m_key, false);
    }
    QPointer<OrganizerPreferences> m_preferences;
    QString m_key;
    OrganizerOrder m_before;
    OrganizerOrder m_after;
    bool m_pushed = false;
};

} // namespace

// These words are the saved format: renaming one makes orders already stored with it undecodable,
// and they fall back to the default.
QString OrganizerSorts::stored(OrganizerSort sort)
{
    switch (sort) {
    case OrganizerSort::custom: return QStringLiteral("custom");
    case OrganizerSort::alphabetical: return QStringLiteral("alphabetical");
    case OrganizerSort::created: return QStringLiteral("created");
    case OrganizerSort::updated: return QStringLiteral("updated");
    }
    // Reached only by a value outside the enum.
    return QStringLiteral("alphabetical");
}

std::optional<OrganizerSort> OrganizerSorts::fromStored(const QString &value)
{
    // Searches by stored() itself, so the two directions cannot drift apart; a new sort has to be
    // added to `all` to be found here. The match is exact, case included.
    for (OrganizerSort sort : all)
        if (stored(sort) == value)
            return sort;
    return std::nullopt;
}

QString OrganizerSorts::title(OrganizerSort sort)
{
    switch (sort) {
    case OrganizerSort::custom: return Strings::App::custom();
    case OrganizerSort::alphabetical: return Strings::App::alphabetical();
    case OrganizerSort::created: return Strings::App::createdDate();
    case OrganizerSort::updated: return Strings::App::updatedDate();
    }
    return {};
}

// Returns a sorted copy and leaves `items` as given. Every sort falls back to name and then id on
// a tie.
std::vector<OrganizerItem> OrganizerOrder::arrange(const std::vector<OrganizerItem> &items) const
{
    std::unordered_map<QString, int> position;
    // try_emplace keeps the first position of an id that is stored twice.
    for (int i = 0; i < int(ids.size()); ++i)
        position.try_emplace(ids[size_t(i)], i);
    const QCollator collator = organizerCollator();
    const auto byName = [&](const OrganizerItem &a, const OrganizerItem &b) { return organizerNameBefore(collator, a, b); };
    std::vector<OrganizerItem> out = items;
    const auto at = [&](const OrganizerItem &item) {
        const auto it = position.find(item.id);
        // An item without a stored place sorts behind all placed ones, by name among its like: ids
        // c, a with items a, b, c give c, a, b.
        return it == position.end() ? INT_MAX : it->second;
    };
    switch (sort) {
    case OrganizerSort::custom:
        std::stable_sort(out.begin(), out.end(), [&](const OrganizerItem &a, const OrganizerItem &b) {
            // With no stored ids every item would tie at INT_MAX and go by name anyway; this saves
            // the look-ups.
            if (position.empty())
                return byName(a, b);
            const int pa = at(a), pb = at(b);
            return pa != pb ? pa < pb : byName(a, b);
        });
        break;
    case OrganizerSort::alphabetical: std::stable_sort(out.begin(), out.end(), byName); break;
    case OrganizerSort::created:
    case OrganizerSort::updated: {
        const bool created = sort == OrganizerSort::created;
        std::stable_sort(out.begin(), out.end(), [&](const OrganizerItem &a, const OrganizerItem &b) {
            const Date da = created ? a.created : a.updated;
            const Date db = created ? b.created : b.updated;
            // Newest first, so items still at distantPast, having no dated content, end up last.
            return da == db ? byName(a, b) : da > db;
        });
        break;
    }
    }
    return out;
}

// Starts from what arrange() shows, not from `ids`, so the first move under an alphabetical or
// date sort freezes the order the person sees and changes just the one row.
void OrganizerOrder::move(const QString &id, const QString &target, bool after, const std::vector<OrganizerItem> &items)
{
    if (id == target)
        return;
    std::vector<QString> shown;
    for (const auto &item : arrange(items))
        shown.push_back(item.id);
    // Both rows have to be among `items`; otherwise the order stays as it was, sort included.
    if (std::find(shown.begin(), shown.end(), id) == shown.end()
        || std::find(shown.begin(), shown.end(), target) == shown.end())
        return;
    std::erase(shown, id);
    // Looked up after the erase, which shifts the positions. Moving a after c in a b c d: the
    // erase leaves b c d, the insert gives b c a d.
    auto at = std::find(shown.begin(), shown.end(), target);
    shown.insert(after ? at + 1 : at, id);
    // Ids of rows not shown now (hidden, filtered) keep their stored order at the end, each as
    // often as it was stored.
    std::vector<QString> rest;
    for (const QString &stored : ids)
        if (std::find(shown.begin(), shown.end(), stored) == shown.end())
            rest.push_back(stored);
    // Shown ids go first, so after a move the hidden ones no longer sit between them.
    shown.insert(shown.end(), rest.begin(), rest.end());
    sort = OrganizerSort::custom;
    ids = std::move(shown);
}

// The counterpart of decoded(), for example {"ids":["b","a"],"sort":"custom"}.
QByteArray OrganizerOrder::encoded() const
{
    QJsonArray list;
    for (const QString &id : ids)
        list.append(id);
    return QJsonDocument(QJsonObject{{QStringLiteral("sort"), OrganizerSorts::stored(sort)}, {QStringLiteral("ids"), list}})
        .toJson(QJsonDocument::Compact);
}

// All or nothing: a missing field, an unknown sort or a single id that is not a string rejects the
// whole value, and callers then use the default order.
std::optional<OrganizerOrder> OrganizerOrder::decoded(const QByteArray &json)
{
    const QJsonDocument doc = QJsonDocument::fromJson(json);
    // Text that does not parse gives a null document, which is no object either.
    if (!doc.isObject())
        return std::nullopt;
    const QJsonObject object = doc.object();
    const QJsonValue sortValue = object.value(QStringLiteral("sort"));
    const QJsonValue idsValue = object.value(QStringLiteral("ids"));
    if (!sortValue.isString() || !idsValue.isArray())
        return std::nullopt;
    const auto sort = OrganizerSorts::fromStored(sortValue.toString());
    if (!sort)
        return std::nullopt;
    OrganizerOrder order{*sort, {}};
    for (const QJsonValue &v : idsValue.toArray()) {
        if (!v.isString())
            return std::nullopt;
        order.ids.push_back(v.toString());
    }
    return order;
}

OrganizerPreferences::OrganizerPreferences(UserDefaults &defaults, std::function<std::optional<QString>()> scope,
                                           QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_scope(std::move(scope))
{
}

// The scope is asked on every call, so the same list gets another key once the account changes.
// Callers compare a captured key with this one to notice that.
QString OrganizerPreferences::storageKey(const QString &list) const
{
    const auto scope = m_scope ? m_scope() : std::nullopt;
    return QStringLiteral("organizerOrder.v1.") + scope.value_or(QStringLiteral("signed-out")) + QLatin1Char('.') + list;
}

// Nothing stored and something undecodable look the same to the caller: no order.
std::optional<OrganizerOrder> OrganizerPreferences::storedOrder(const QString &key) const
{
    const auto data = m_defaults.data(key);
    return data ? OrganizerOrder::decoded(*data) : std::nullopt;
}

OrganizerOrder OrganizerPreferences::order(const QString &list)
{
    const QString key = storageKey(list);
    // After the first read memory is the source: the default for a missing entry is kept too, and
    // a later write to the defaults that bypasses setOrder goes unnoticed.
    if (const auto it = m_values.find(key); it != m_values.end())
        return it->second;
    OrganizerOrder order = storedOrder(key).value_or(OrganizerOrder{});
    m_values[key] = order;
    return order;
}

// Keeps the last arrangement per key, so asking again with the same items costs a comparison
// instead of a sort.
std::vector<OrganizerItem> OrganizerPreferences::orderedItems(const std::vector<OrganizerItem> &items, const QString &list)
{
    const OrganizerOrder current = order(list);
    const QString key = storageKey(list);
    // The order is part of the test, so setOrder need not clear anything here; a changed order
    // simply misses.
    if (const auto it = m_projections.find(key);
        it != m_projections.end() && it->second.order == current && it->second.given == items)
        return it->second.arranged;
    Projection projection{current, items, current.arrange(items)};
    // Copied out before the projection is moved into the map, which would leave it empty.
    auto arranged = projection.arranged;
    m_projections[key] = std::move(projection);
    return arranged;
}

// Takes a finished key, not a list name, so that an undo step can write to the entry it came from.
void OrganizerPreferences::setOrder(OrganizerSort sort, std::vector<QString> ids, const QString &key, bool registerUndo)
{
    OrganizerOrder previous;
    // The key may not have been read through order() yet; its stored value then serves as the
    // state to undo to.
    if (const auto it = m_values.find(key); it != m_values.end())
        previous = it->second;
    else
        previous = storedOrder(key).value_or(OrganizerOrder{});
    OrganizerOrder next{sort, std::move(ids)};
    // An unchanged order leaves the revision, the storage, the undo stack and the listeners alone.
    if (next == previous)
        return;
    m_values[key] = next;
    ++m_revision;
    m_defaults.set(key, next.encoded());
    // Pushed after the values are in place, because the step's first redo() applies nothing. The
    // stack takes ownership of the step.
    if (registerUndo && undoManager)
        undoManager->push(new OrganizerUndoStep(this, key, previous, next));
    // Comes last, so listeners already see the new order and revision.
    Q_EMIT changed();
}

void OrganizerPreferences::moveDropped(const QString &moved, bool after, const QString &list, const QString &expectedKey,
                                       QUndoStack *undo, const QString &target, const std::vector<OrganizerItem> &items)
{
    // The row was captured under another account; going on would write this move into the wrong
    // entry.
    if (storageKey(list) != expectedKey)
        return;
    // Set before setOrder, which pushes to whatever stack this points to; null stores the change
    // without an undo step.
    undoManager = undo;
    OrganizerOrder next = order(list);
    next.move(moved, target, after, items);
    setOrder(next.sort, next.ids, expectedKey, true);
}

// An `oldID` not in the order rebuilds the same ids, and setOrder then stops without storing or
// signalling.
void OrganizerPreferences::replaceID(const QString &oldID, const std::optional<QString> &newID, const QString &list)
{
    const OrganizerOrder current = order(list);
    std::vector<QString> ids;
    ids.reserve(current.ids.size());
    for (const QString &id : current.ids) {
        if (id != oldID)
            ids.push_back(id);
        else if (newID)
            ids.push_back(*newID);
    }
    setOrder(current.sort, std::move(ids), storageKey(list), false);
}

void OrganizerPreferences::chooseSort(OrganizerSort sort, const QString &list, const QString &expectedKey, QUndoStack *undo)
{
    if (storageKey(list) != expectedKey)
        return;
    undoManager = undo;
    // Passing the ids on unchanged lets a later return to custom bring back the person's
    // arrangement.
    setOrder(sort, order(list).ids, expectedKey, true);
}

// Returns up first, then down. An id not among the items gives both commands disabled.
std::vector<OrganizerMoveCommand> OrganizerPreferences::moveCommands(const QString &id, const QString &list,
                                                                     const std::vector<OrganizerItem> &items,
                                                                     QUndoStack *undo)
{
    const std::vector<OrganizerItem> arranged = orderedItems(items, list);
    std::optional<size_t> position;
    for (size_t i = 0; i < arranged.size(); ++i)
        if (arranged[i].id == id) {
            position = i;
            break;
        }
    const QString key = storageKey(list);
    // The menu may outlive this object, so the commands hold a guarded pointer and copies of
    // everything else.
    QPointer<OrganizerPreferences> self(this);
    const auto command = [=](bool down) {
        // In a list of three, position 0 can only go down and position 2 only up.
        const bool enabled = position && (down ? *position + 1 < arranged.size() : *position > 0);
        OrganizerMoveCommand c;
        c.title = down ? Strings::App::moveDown() : Strings::App::moveUp();
        c.icon = down ? QStringLiteral("arrow.down") : QStringLiteral("arrow.up");
        c.enabled = enabled;
        c.run = [=] {
            // `enabled` has to be tested before the index below is formed: at position 0,
            // subtracting one would wrap around.
            if (!self || !enabled || self->storageKey(list) != key)
                return;
            const QString target = arranged[down ? *position + 1 : *position - 1].id;
            // The neighbour is the one seen when the menu was built, while the move applies to the
            // order of now. Going down inserts after it, going up before it.
            self->moveDropped(id, down, list, key, undo, target, items);
        };
        return c;
    };
    return {command(false), command(true)};
}

// Adds (1) or takes out (-1) one task's dates. Taking out needs the very mark that was added, or
// the counts go wrong.
void OrganizerActivityCache::countMark(const TaskMark &mark, int by)
{
    const auto count = [by](std::map<Date, int> &dates, Date date) {
        const auto it = dates.try_emplace(date, 0).first;
        // Two tasks created at the same date count 2; taking one out leaves 1 and the date stays.
        // At 0 it goes, so the last key of the map is a date still in use.
        if ((it->second += by) <= 0)
            dates.erase(it);
    };
    const auto apply = [&](auto &groups, const auto &key) {
        const auto it = groups.try_emplace(key).first;
        count(it->second.created, mark.created);
        count(it->second.updated, mark.updated);
        // Each mark adds one created and one updated date, so both maps run empty together.
        // Dropping the group here is what lets taskItems() read rbegin() unchecked.
        if (it->second.empty())
            groups.erase(it);
    };
    apply(m_listDates, mark.listID);
    // Done tasks date their list but not their tags.
    if (mark.done)
        return;
    for (const QString &tag : mark.tags)
        apply(m_tagDates, tag);
}

// The one place where a mark and the counts change together for a single task; a null `task`
// removes it.
void OrganizerActivityCache::setMark(const QString &id, const TaskOut *task)
{
    const auto it = m_marks.find(id);
    if (it != m_marks.end()) {
        const TaskMark &had = it->second;
        // An equal mark returns early, so callers can pass every row and pay only for the changed
        // ones.
        if (task && had.listID == task->listID && had.done == task->done && had.created == task->createdAt
            && had.updated == task->updatedAt && had.tags == task->tags)
            return;
        // Before the mark is overwritten, since `had` refers to the stored one.
        countMark(had, -1);
        ++m_marksChanged;
        if (!task) {
            m_marks.erase(it);
            return;
        }
        // `had` shows the new values from here on.
        it->second = {task->listID, task->tags, task->done, task->createdAt, task->updatedAt};
        countMark(it->second, 1);
        return;
    }
    if (!task)
        return;
    ++m_marksChanged;
    countMark(m_marks.try_emplace(id, TaskMark{task->listID, task->tags, task->done, task->createdAt, task->updatedAt}).first->second, 1);
}

// Relies on m_loaded still describing the previous rows, and replaces it only after the marks are
// settled.
void OrganizerActivityCache::reloadAll(const std::vector<TaskOut> &rows, const std::vector<TaskOut> &records,
                                       const std::unordered_map<QString, std::size_t> &last)
{
    std::unordered_map<QString, std::size_t> loaded, counts;
    loaded.reserve(rows.size());
    counts.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // A later row with the same id overwrites the earlier position, so its last copy dates the
        // task.
        loaded[rows[i].id] = i;
        ++counts[rows[i].id];
    }
    m_rowsLookedUp += rows.size();
    // A task no longer loaded is its indexed copy again, or gone.
    for (const auto &[id, count] : m_loaded) {
        if (loaded.contains(id))
            continue;
        const auto in = last.find(id);
        setMark(id, in != last.end() ? &records[in->second] : nullptr);
    }
    for (const auto &[id, at] : loaded)
        setMark(id, &rows[at]);
    m_loaded = std::move(counts);
    m_loadedRows.emplace();
    m_loadedRows->reserve(rows.size());
    for (const TaskOut &task : rows)
        m_loadedRows->push_back(loadedRow(task));
}

OrganizerActivityCache::LoadedRow OrganizerActivityCache::loadedRow(const TaskOut &task)
{
    return {task.id, TaskMark{task.listID, task.tags, task.done, task.createdAt, task.updatedAt}};
}

// Needs m_loadedRows to be set. Before A B C and now A C: the head is 1 and the tail 1, so only B
// is looked at, and its count falls to 0.
bool OrganizerActivityCache::reloadChanged(const std::vector<TaskOut> &rows, const std::vector<TaskOut> &records,
                                           const std::unordered_map<QString, std::size_t> &last)
{
    std::vector<LoadedRow> &before = *m_loadedRows;
    // A row that is the same task with the same dates, list and tags counts as it did.
    const auto same = [](const LoadedRow &a, const TaskOut &b) {
        return a.id == b.id && a.mark.listID == b.listID && a.mark.done == b.done && a.mark.created == b.createdAt
            && a.mark.updated == b.updatedAt && a.mark.tags == b.tags;
    };
    const std::size_t common = std::min(before.size(), rows.size());
    std::size_t head = 0;
    while (head < common && same(before[head], rows[head]))
        ++head;
    std::size_t tail = 0;
    // Bounded by what the head left over, so no row is counted at both ends.
    while (tail < common - head && same(before[before.size() - 1 - tail], rows[rows.size() - 1 - tail]))
        ++tail;
    const std::size_t beforeEnd = before.size() - tail, rowsEnd = rows.size() - tail;
    // Each id of the rows that differ, with its number of rows now.
    std::unordered_map<QString, std::ptrdiff_t> counts;
    counts.reserve(beforeEnd - head + rowsEnd - head);
    for (std::size_t i = head; i < beforeEnd; ++i) {
        const auto was = m_loaded.find(before[i].id);
        // Starts from the id's rows in the whole list, then takes off the old ones in the range;
        // the next loop adds the new ones. A row that only moved comes out at 1 again.
        counts.try_emplace(before[i].id, was != m_loaded.end() ? std::ptrdiff_t(was->second) : 0).first->second -= 1;
    }
    for (std::size_t i = head; i < rowsEnd; ++i) {
        const auto was = m_loaded.find(rows[i].id);
        counts.try_emplace(rows[i].id, was != m_loaded.end() ? std::ptrdiff_t(was->second) : 0).first->second += 1;
    }
    m_rowsLookedUp += beforeEnd - head + rowsEnd - head;
    // A task loaded twice, before or now, is dated by its last copy: every row is read again.
    for (const auto &[id, count] : counts) {
        const auto was = m_loaded.find(id);
        // Tested before any mark is touched, so reloadAll() can start from a consistent state. The
        // copy that counts could lie in the shared tail, outside this range.
        if (count > 1 || (was != m_loaded.end() && was->second > 1))
            return false;
    }
    for (std::size_t i = head; i < rowsEnd; ++i)
        setMark(rows[i].id, &rows[i]);
    std::vector<LoadedRow> changed;
    changed.reserve(rowsEnd - head);
    for (std::size_t i = head; i < rowsEnd; ++i)
        changed.push_back(loadedRow(rows[i]));
    const auto from = before.begin() + std::ptrdiff_t(head);
    // erase() returns the place behind the removed rows, which is where the new ones belong; the
    // shared head and tail stay.
    before.insert(before.erase(from, from + std::ptrdiff_t(beforeEnd - head)), std::make_move_iterator(changed.begin()),
                  std::make_move_iterator(changed.end()));
    for (const auto &[id, count] : counts) {
        if (count == 1) {
            m_loaded[id] = 1;
            continue;
        }
        // Count 0: no longer loaded, so the task is dated by its indexed copy, or dropped if the
        // index has none.
        m_loaded.erase(id);
        const auto in = last.find(id);
        setMark(id, in != last.end() ? &records[in->second] : nullptr);
    }
    return true;
}

// Brings the marks up to date in two passes, index then loaded rows, and builds the items from the
// counted dates. The reference is to a member that the next recomputation overwrites.
const OrganizerActivityCache::TaskItems &OrganizerActivityCache::taskItems(const Revised<std::vector<TaskOut>> &indexed,
                                                                          const Revised<std::vector<TaskOut>> &visible,
                                                                          const std::vector<TaskListOut> &lists,
                                                                          const std::optional<QString> &scope)
{
    if (m_tasksComputed && scope == m_tasksScope && indexed.revision() == m_indexedTasks
        && visible.revision() == m_visibleTasks && lists == m_lists)
        return m_taskItems;
    ++m_computations;
    // Another account shares no tasks with the last, so the marks and counters start from nothing.
    const bool fresh = !m_tasksComputed || scope != m_tasksScope;
    if (fresh) {
        m_marks.clear();
        m_loaded.clear();
        m_listDates.clear();
        m_tagDates.clear();
        m_loadedRows.reset();
        m_marksChanged = 0;
        m_rowsLookedUp = 0;
    }
    // Decided before the revision is overwritten below, as is `reindexed` further down.
    const bool reloaded = fresh || visible.revision() != m_visibleTasks;
    m_tasksComputed = true;
    m_tasksScope = scope;
    m_visibleTasks = visible.revision();
    m_lists = lists;
    const std::vector<TaskOut> &records = indexed.get();
    const bool reindexed = m_indexedIDs.update(indexed) || indexed.revision() != m_indexedTasks;
    m_indexedTasks = indexed.revision();
    const std::unordered_map<QString, std::size_t> &last = m_indexedIDs.lastPositions();
    if (fresh || reindexed) {
        // The index's records stand for the tasks not loaded; one gone from it goes.
        for (auto it = m_marks.begin(); it != m_marks.end();) {
            // m_loaded still holds the previous rows here. Ids among them are left to the second
            // pass, which knows whether they are still loaded.
            if (!m_loaded.contains(it->first) && !last.contains(it->first)) {
                countMark(it->second, -1);
                ++m_marksChanged;
                it = m_marks.erase(it);
            } else {
                ++it;
            }
        }
        for (const auto &[id, at] : last) {
            // A loaded copy wins over the indexed one, so those marks are not touched.
            if (!m_loaded.contains(id))
                setMark(id, &records[at]);
        }
    }
    if (reloaded) {
        const std::vector<TaskOut> &rows = visible.get();
        // The cheap way is tried only with earlier rows to compare against; when it declines,
        // everything loaded is read again.
        if (fresh || !m_loadedRows || !reloadChanged(rows, records, last))
            reloadAll(rows, records, last);
    }
    m_taskItems = {};
    for (const TaskListOut &list : lists) {
        // Lists with a system key get no item.
        if (list.systemKey)
            continue;
        OrganizerItem item{QString::number(list.id), list.name, Date::distantPast(), Date::distantPast()};
        if (const auto it = m_listDates.find(list.id); it != m_listDates.end()) {
            // The newest created and newest updated date may come from different tasks. A list
            // without tasks keeps distantPast.
            item.created = std::max(item.created, it->second.created.rbegin()->first);
            item.updated = std::max(item.updated, it->second.updated.rbegin()->first);
        }
        m_taskItems.lists.push_back(std::move(item));
    }
    // A tag is its own id and name, and is listed only while some open task carries it.
    for (const auto &[tag, dates] : m_tagDates)
        m_taskItems.tags.push_back({tag, tag, std::max(Date::distantPast(), dates.created.rbegin()->first),
                                    std::max(Date::distantPast(), dates.updated.rbegin()->first)});
    return m_taskItems;
}

// Unlike the tasks, the dates are built from scratch on each change; what is kept between calls is
// the index's id positions.
const std::vector<OrganizerItem> &OrganizerActivityCache::categoryItems(const Revised<std::vector<NoteOut>> &index,
                                                                        const Revised<std::vector<NoteOut>> &visible,
                                                                        const std::vector<NoteCategoryOut> &categories,
                                                                        const std::optional<QString> &scope)
{
    // Any differing input means a new pass, a renamed category included, since the categories are
    // compared by value.
    if (m_computed && scope == m_scope && index.revision() == m_index && visible.revision() == m_visible
        && categories == m_categories)
        return m_items;
    ++m_computations;
    m_computed = true;
    m_scope = scope;
    m_index = index.revision();
    m_visible = visible.revision();
    m_categories = categories;
    // Worked out again on each saved body (the loaded notes change): the index's ids are not
    // hashed again while the index stays the same.
    std::unordered_map<QString, std::pair<Date, Date>> dates;
    m_indexedNotes.forEachMerged(index, visible.get(), [&](const NoteOut &note) {
        // The merge has already left out the indexed copy of a loaded note, so a note that is now
        // locked does not date its category through its older copy.
        if (note.deleted || note.archived || note.locked)
            return;
        for (const QString &category : note.categoryIds) {
            auto &d = dates.try_emplace(category, Date::distantPast(), Date::distantPast()).first->second;
            // Taking the maximum makes the result independent of the merge's unspecified order.
            d.first = std::max(d.first, note.createdAt);
            d.second = std::max(d.second, note.updatedAt);
        }
    });
    m_items.clear();
    for (const auto &c : categories) {
        OrganizerItem item{c.id, c.name, Date::distantPast(), Date::distantPast()};
        // A category without a counting note keeps distantPast, and dates for an id not among
        // `categories` are dropped.
        if (const auto it = dates.find(c.id); it != dates.end()) {
            item.created = it->second.first;
            item.updated = it->second.second;
        }
        m_items.push_back(std::move(item));
    }
    return m_items;
}

} // namespace ostrel

#include "moc_OrganizerOrdering.cpp"
