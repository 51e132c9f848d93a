/*
 * Turns import receipts into what the import history and report show: headlines, summaries, days,
 * groups, destinations and entry statuses. Tallies go through ImportReceipt::count, and the order
 * of receipts through `newestFirst`, which relies on the parsed creation date. The grouping
 * functions share one pattern: a map from a text key to an index in the output vector, filled in
 * input order and followed by a stable sort. Nothing is kept between calls apart from constant
 * tables and the compiled date pattern.
 */
#include "OstrelKit/Import/ImportReceiptReport.h"

#include "OstrelKit/Base/TextMeasure.h"

#include "OstrelKit/Base/GregorianCalendar.h"
#include "OstrelKit/Import/GuidedImportPlan.h"
#include "OstrelKit/Notes/NoteCategoryName.h"
#include "OstrelKit/Strings/AppTexts.h"
#include "OstrelKit/Strings/Catalogue.h"

#include <QtCore/QLocale>
#include <QtCore/QRegularExpression>

#include <algorithm>
#include <map>

namespace ostrel::ImportReceiptReport {

namespace Texts = Strings::App;

namespace {

const QString kReceiptImported = QStringLiteral("imported");
const QString kReceiptDuplicate = QStringLiteral("duplicate");
const QString kReceiptNote = QStringLiteral("note");
const QString kReceiptTask = QStringLiteral("task");

// Gives nullopt both when the entry has no metadata and when the key is missing. An empty value is
// returned as it is, so a caller that minds must test for it.
std::optional<QString> receiptEntryMetadata(const ImportReceipt::Entry &entry, const char *key)
{
    if (!entry.sourceMetadata)
        return std::nullopt;
    const auto it = entry.sourceMetadata->find(QString::fromLatin1(key));
    if (it == entry.sourceMetadata->end())
        return std::nullopt;
    return it->second;
}

// A receipt whose date can't be read counts as the oldest, so it sorts last in a newest-first
// list.
Date receiptDateOrPast(const ImportReceipt &receipt)
{
    return creationDate(receipt).value_or(Date::distantPast());
}

} // namespace

// Accepts a full date and time with a mandatory zone, Z or a signed offset, and an optional
// fraction of a second. For example "2024-05-01T10:00:00.25+02:00" has an offset of 7200 seconds
// and gives 08:00:00.25 UTC. Any other text gives nullopt.
std::optional<Date> creationDate(const ImportReceipt &receipt)
{
    static const QRegularExpression form(QStringLiteral(
        "^(\\d{4})-(\\d{2})-(\\d{2})T(\\d{2}):(\\d{2}):(\\d{2})(\\.\\d+)?(Z|([+-])(\\d{2}):(\\d{2}))$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = form.match(receipt.createdAt);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate day(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    // The pattern checks digits but not ranges; this turns away dates such as 30 February and
    // times such as 24:00:00.
    if (!day.isValid() || !time.isValid())
        return std::nullopt;
    int offset = 0;
    if (m.captured(8).compare(QLatin1String("Z"), Qt::CaseInsensitive) != 0) {
        const int hours = m.captured(10).toInt(), minutes = m.captured(11).toInt();
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        // Seconds east of UTC: "-05:30" gives (5 * 60 + 30) * 60 * -1 = -19800.
        offset = (hours * 60 + minutes) * 60 * (m.captured(9) == QLatin1String("-") ? -1 : 1);
    }
    const QDateTime moment(day, time, Qt::OffsetFromUTC, offset);
    // The captured fraction includes its dot, so ".25" becomes "0.25". It is added to the whole
    // seconds afterwards because QTime was built without it.
    const double fraction = m.captured(7).isEmpty() ? 0.0 : (QStringLiteral("0") + m.captured(7)).toDouble();
    return Date::fromUnixSeconds(double(moment.toSecsSinceEpoch()) + fraction);
}

// Equal dates are settled by id, descending, so that the order doesn't depend on the input order
// unless the ids match too.
bool newestFirst(const ImportReceipt &a, const ImportReceipt &b)
{
    const Date da = receiptDateOrPast(a), db = receiptDateOrPast(b);
    if (da != db)
        return da > db;
    return a.id > b.id;
}

QString countPhrase(const QString &state, const ImportReceipt &receipt)
{
    const std::int64_t notes = receipt.count(state, kReceiptNote);
    const std::int64_t tasks = receipt.count(state, kReceiptTask);
    // Whatever is neither note nor task: 6 in the state with 3 notes and 2 tasks leaves 1 "item".
    // If the service's counts hold no per-kind keys, the whole number ends up here. With nothing
    // in the state the phrase is empty, so callers check the count first.
    const std::int64_t rest = receipt.count(state) - notes - tasks;
    QStringList parts;
    if (notes > 0)
        parts << Texts::importItemCountText(notes, kReceiptNote);
    if (tasks > 0)
        parts << Texts::importItemCountText(tasks, kReceiptTask);
    if (rest > 0)
        parts << Texts::importItemCountText(rest, QStringLiteral("item"));
    return parts.join(QStringLiteral(" and "));
}

// True when at least one entry is a duplicate, none was imported and no other state has a share in
// the total. An empty receipt is therefore not "all duplicates".
bool isAllDuplicates(const ImportReceipt &receipt)
{
    std::int64_t total = 0;
    if (receipt.counts) {
        // The counts hold per-kind numbers beside the totals, and adding both would count items
        // twice. With duplicate 3, note_duplicate 2 and task_duplicate 1, the total is 3.
        for (const auto &[name, value] : *receipt.counts)
            if (!name.startsWith(QLatin1String("note_")) && !name.startsWith(QLatin1String("task_")))
                total += value;
    } else {
        total = std::int64_t(receipt.items.size());
    }
    const std::int64_t duplicates = receipt.count(kReceiptDuplicate);
    return receipt.count(kReceiptImported) <= 0 && duplicates > 0 && duplicates == total;
}

QString summary(const ImportReceipt &receipt)
{
    const std::int64_t imported = receipt.count(kReceiptImported);
    const std::int64_t duplicates = receipt.count(kReceiptDuplicate);
    // Adds the sentence about items already present, and leaves the text alone when there are no
    // duplicates.
    const auto alsoAlready = [&](const QString &sentence) {
        if (duplicates < 1)
            return sentence;
        return sentence + QLatin1Char(' ') + Texts::Keys::receiptSummaryText_alreadyIn(countPhrase(kReceiptDuplicate, receipt));
    };
    // Cancellation is tested before the counts, since a stopped import may already have added
    // items and needs its own wording for that.
    if (receipt.state == QLatin1String("cancelled")) {
        if (imported < 1)
            return alsoAlready(Texts::theImportStoppedNoNew());
        return alsoAlready(Texts::Keys::receiptSummaryText_addedBeforeStop(countPhrase(kReceiptImported, receipt)));
    }
    if (imported < 1) {
        // Duplicates mixed with other states get the general "nothing added" text instead, because
        // the duplicate wording would not cover the rest.
        if (isAllDuplicates(receipt))
            return Texts::alreadyInLibraryText(countPhrase(kReceiptDuplicate, receipt), duplicates == 1);
        return Texts::nothingWasAddedToYour();
    }
    return alsoAlready(Texts::Keys::receiptSummaryText_added(countPhrase(kReceiptImported, receipt)));
}

// Picks its case by the same tests in the same order as `summary`, so the two agree; a change to
// one belongs in the other.
QString headline(const ImportReceipt &receipt)
{
    if (receipt.state == QLatin1String("cancelled"))
        return Texts::importCancelled();
    if (receipt.count(kReceiptImported) < 1)
        return isAllDuplicates(receipt) ? Texts::nothingNewToImport() : Texts::noItemsImported();
    return Texts::importComplete();
}

// Adds up three states, so duplicates and other states don't count. Receipts are summed one by
// one: an item found in two of them counts twice unless they were merged first.
std::int64_t handledCount(const std::optional<QString> &kind, const std::vector<ImportReceipt> &receipts)
{
    std::int64_t total = 0;
    for (const ImportReceipt &receipt : receipts)
        for (const char *state : {"imported", "protected", "undone"})
            total += receipt.count(QString::fromLatin1(state), kind);
    return total;
}

// Joins several receipts into one under the given id, with one entry per item. No receipts give
// nullopt.
std::optional<ImportReceipt> merged(const std::vector<ImportReceipt> &receipts, const QString &id)
{
    if (receipts.empty())
        return std::nullopt;
    std::vector<ImportReceipt> ordered = receipts;
    // Going from newest to oldest lets the first entry seen for an item be its latest one.
    std::stable_sort(ordered.begin(), ordered.end(), newestFirst);
    std::vector<ImportReceipt::Entry> kept;
    std::map<QString, std::size_t> byKey;
    for (const ImportReceipt &receipt : ordered) {
        for (const ImportReceipt::Entry &entry : receipt.items) {
            // The kind is part of the key so that a note and a task with the same id stay
            // separate.
            const QString key = entry.kind + QLatin1Char(':') + entry.id;
            const auto found = byKey.find(key);
            if (found == byKey.end()) {
                byKey.emplace(key, kept.size());
                kept.push_back(entry);
            } else if (kept[found->second].state == kReceiptDuplicate && entry.state != kReceiptDuplicate) {
                // A duplicate entry says just that the item was there already, so an older entry
                // with another state tells more. If the newest receipt says "duplicate" and an
                // older one "imported", "imported" is kept; after that, still older entries change
                // nothing.
                kept[found->second] = entry;
            }
        }
    }
    std::stable_sort(kept.begin(), kept.end(), [](const ImportReceipt::Entry &a, const ImportReceipt::Entry &b) {
        if (a.kind != b.kind)
            return a.kind < b.kind;
        return a.key < b.key;
    });
    ImportReceipt out;
    out.id = id;
    // The front receipt is the newest after the sort, and it gives the label, state and date.
    // `counts` stays unset on purpose of the tally: `count` then goes through the merged entries,
    // where one batch's numbers would not fit.
    out.label = ordered.front().label;
    out.state = ordered.front().state;
    out.createdAt = ordered.front().createdAt;
    out.items = std::move(kept);
    return out;
}

std::optional<GuidedImportSource> receiptSource(const ImportReceipt &receipt)
{
    static const std::pair<const char *, GuidedImportSource> raw[] = {
        {"notes", GuidedImportSource::notes},       {"reminders", GuidedImportSource::reminders},
        {"notion", GuidedImportSource::notion},     {"bear", GuidedImportSource::bear},
        {"obsidian", GuidedImportSource::obsidian}, {"evernote", GuidedImportSource::evernote},
        {"todoist", GuidedImportSource::todoist},   {"files", GuidedImportSource::files},
    };
    // The first entry naming a known app decides. Entries with no app or an unknown one are passed
    // over.
    for (const ImportReceipt::Entry &entry : receipt.items) {
        const std::optional<QString> app = receiptEntryMetadata(entry, "import_app");
        if (!app)
            continue;
        for (const auto &[name, source] : raw)
            if (*app == QLatin1String(name))
                return source;
    }
    // Without a usable entry, the label is searched for each source's displayed title, ignoring
    // case. The first match in table order wins, so the order of `raw` matters when a label
    // contains two titles.
    const QLocale locale;
    const QString label = locale.toLower(receipt.label);
    for (const auto &[name, source] : raw)
        if (label.contains(locale.toLower(Texts::importSourceTitle(source))))
            return source;
    return std::nullopt;
}

// Gathers receipts of the same source and calendar day. The calendar decides where a day starts,
// so the result depends on the one passed in.
std::vector<HistoryDay> days(const std::vector<ImportReceipt> &receipts, const GregorianCalendar &calendar)
{
    std::vector<HistoryDay> out;
    std::map<QString, std::size_t> byKey;
    for (const ImportReceipt &receipt : receipts) {
        // A receipt whose source can't be told is listed under files.
        const GuidedImportSource source = receiptSource(receipt).value_or(GuidedImportSource::files);
        const std::optional<Date> date = creationDate(receipt);
        QString key = GuidedImportSources::rawValue(source) + QLatin1Char(':');
        // Receipts from 09:00 and 17:00 of one day share the same start of day and so the same
        // key. An undated receipt uses its id instead, which keeps it from merging with unrelated
        // undated ones.
        if (date)
            key += QString::number(calendar.startOfDay(*date).unixSeconds(), 'f', 1);
        else
            key += receipt.id;
        auto found = byKey.find(key);
        if (found == byKey.end()) {
            // The index is taken before the push, when out.size() is the position the new element
            // is about to get.
            found = byKey.emplace(key, out.size()).first;
            out.push_back({key, source, date, {}});
        }
        out[found->second].receipts.push_back(receipt);
    }
    for (HistoryDay &day : out) {
        std::stable_sort(day.receipts.begin(), day.receipts.end(), newestFirst);
        // The day was created with the date of the first receipt met; now it takes that of its
        // newest. `front` is valid because each day receives a receipt as soon as it is created.
        day.date = creationDate(day.receipts.front());
    }
    // Undated days go last, and equal dates are ordered by id, descending.
    std::stable_sort(out.begin(), out.end(), [](const HistoryDay &a, const HistoryDay &b) {
        const Date da = a.date.value_or(Date::distantPast()), db = b.date.value_or(Date::distantPast());
        if (da != db)
            return da > db;
        return a.id > b.id;
    });
    return out;
}

// A files day with a single receipt shows that receipt's own label, which says more than the
// general title. With two or more, no single label would fit.
QString dayTitle(const HistoryDay &day)
{
    if (day.source == GuidedImportSource::files && day.receipts.size() == 1)
        return day.receipts.front().label;
    return Texts::importSourceTitle(day.source);
}

// Notes and tasks are named when there are some. Otherwise the text is either that nothing was new
// or a plain number of handled items, which also takes in other kinds and may be 0.
QString daySummary(const std::vector<ImportReceipt> &receipts)
{
    const std::int64_t notes = handledCount(kReceiptNote, receipts);
    const std::int64_t tasks = handledCount(kReceiptTask, receipts);
    if (notes > 0 || tasks > 0) {
        QStringList parts;
        if (notes > 0)
            parts << Texts::importItemCountText(notes, kReceiptNote);
        if (tasks > 0)
            parts << Texts::importItemCountText(tasks, kReceiptTask);
        return Texts::Keys::historyDaySummaryText_kinds(parts.join(QStringLiteral(" and ")));
    }
    if (receipts.empty() || std::all_of(receipts.begin(), receipts.end(), isAllDuplicates))
        return Texts::nothingNewToImport();
    return Texts::Keys::historyDaySummaryText_items(handledCount(std::nullopt, receipts));
}

// Needs at least one entry that is available and not undone. A note group can then be opened at
// once, while other kinds must also point to a single list.
bool ReportGroup::canOpen() const
{
    const bool anyAvailable = std::any_of(entries.begin(), entries.end(), [](const ImportReceipt::Entry &e) {
        return e.currentAvailable.value_or(false) && e.state != QLatin1String("undone");
    });
    if (!anyAvailable)
        return false;
    if (kind == kReceiptNote)
        return true;
    // The ids come from all entries, available or not, and entries without one are ignored. Ids 7,
    // 7 and none make one list, so the group opens; 7 and 8 do not.
    QSet<std::int64_t> lists;
    for (const ImportReceipt::Entry &e : entries)
        if (e.currentListID)
            lists.insert(*e.currentListID);
    return lists.size() <= 1;
}

// Sorts a receipt's entries, whatever their state, into note categories and task lists.
std::vector<ReportGroup> groups(const ImportReceipt &receipt)
{
    std::vector<ReportGroup> out;
    std::map<QString, std::size_t> byKey;
    for (const ImportReceipt::Entry &entry : receipt.items) {
        QString key, title;
        std::optional<QString> category;
        if (entry.kind == kReceiptNote) {
            const std::optional<QString> named = receiptEntryMetadata(entry, "category");
            if (named && !named->isEmpty()) {
                title = *named;
                // The key uses the normalized name in lower case, so spellings that differ in case
                // fall into one group. The title and category keep the spelling of the first entry
                // met.
                key = entry.kind + QStringLiteral(":category:") + NoteCategoryName::normalized(*named).toLower();
                category = *named;
            } else {
                title = Texts::uncategorized();
                key = entry.kind + QStringLiteral(":uncategorized");
            }
        } else {
            // Every kind other than note is grouped by its destination, with the general tasks
            // title when none is given.
            title = receiptEntryMetadata(entry, "destination").value_or(Texts::tasks());
            key = entry.kind + QStringLiteral(":list:") + title;
        }
        auto found = byKey.find(key);
        if (found == byKey.end()) {
            found = byKey.emplace(key, out.size()).first;
            out.push_back({key, title, entry.kind, category, {}});
        }
        out[found->second].entries.push_back(entry);
    }
    std::stable_sort(out.begin(), out.end(), [](const ReportGroup &a, const ReportGroup &b) {
        if (a.kind != b.kind)
            return scalarLess(a.kind, b.kind);
        return scalarLess(a.title, b.title);
    });
    return out;
}

// Takes the ids of all the group's entries in any state, whereas `destinations` filters by state.
Destination Destination::of(const ReportGroup &group)
{
    Destination d{group.id, group.title, group.kind, group.category, {}};
    for (const ImportReceipt::Entry &entry : group.entries)
        d.entryIDs.insert(entry.id);
    return d;
}

std::vector<Destination> destinations(const ImportReceipt &receipt)
{
    std::vector<Destination> out;
    std::map<QString, std::size_t> byKey;
    for (const ImportReceipt::Entry &entry : receipt.items) {
        // Just imported and protected entries count as having arrived somewhere; duplicates and
        // undone ones are left out.
        if (entry.state != kReceiptImported && entry.state != QLatin1String("protected"))
            continue;
        const std::optional<QString> category = receiptEntryMetadata(entry, "category");
        // The destination goes before the category as the place shown. An entry with neither has
        // no place to list and is skipped.
        const std::optional<QString> place = receiptEntryMetadata(entry, "destination") ? receiptEntryMetadata(entry, "destination") : category;
        if (!place)
            continue;
        const std::optional<QString> noteCategory = entry.kind == kReceiptNote ? category : std::nullopt;
        // A note with a category is keyed by it even when its title is the destination: category
        // "Work" and destination "Inbox" give the key "note:Work" and the title "Inbox". Later
        // notes in "Work" join it under that first title. Names are compared exactly here, unlike
        // in `groups`.
        const QString key = entry.kind + QLatin1Char(':') + (noteCategory ? *noteCategory : *place);
        auto found = byKey.find(key);
        if (found == byKey.end()) {
            found = byKey.emplace(key, out.size()).first;
            out.push_back({key, *place, entry.kind, noteCategory, {}});
        }
        out[found->second].entryIDs.insert(entry.id);
    }
    std::stable_sort(out.begin(), out.end(), [](const Destination &a, const Destination &b) {
        if (a.kind != b.kind)
            return scalarLess(a.kind, b.kind);
        return scalarLess(a.title, b.title);
    });
    return out;
}

// The current title goes first, so an item renamed since the import shows its present name.
// "Untitled" stands in when both are unset, not when one is empty.
QString entryTitle(const ImportReceipt::Entry &entry)
{
    if (entry.currentTitle)
        return *entry.currentTitle;
    if (entry.title)
        return *entry.title;
    return QStringLiteral("Untitled");
}

// The order of the tests sets which status wins: an undone entry says so even if its item is gone,
// and a missing duplicate is reported as no longer available. An unset availability means unknown,
// not gone. nullopt means there is nothing special to show.
std::optional<QString> entryStatus(const ImportReceipt::Entry &entry)
{
    if (entry.state == QLatin1String("undone"))
        return Texts::importUndone();
    if (!entry.currentAvailable)
        return Texts::itemDetailsUnavailable();
    if (!*entry.currentAvailable)
        return Texts::noLongerAvailable();
    if (entry.state == QLatin1String("duplicate"))
        return Texts::alreadyInOstrel();
    return std::nullopt;
}

bool entryOpenable(const ImportReceipt::Entry &entry)
{
    // An unset optional is not equal to true, so unknown availability counts as not openable.
    // `canOpen` applies the same condition to a group's entries.
    return entry.currentAvailable == true && entry.state != QLatin1String("undone");
}

} // namespace ostrel::ImportReceiptReport
