/*
 * Turns planned import candidates into what a review list and its preview show. The projection
 * matches the query against prepared search texts and walks tasks under their parents into a flat
 * list of rows. The sections split those rows by an "imported before" flag, and the row builder
 * turns each entry into symbols, texts and warnings. The focus summary reads one item's text and
 * dates, and the note preview is built from it. Entries carry indexes rather than pointers, so
 * candidates, search texts and flags must all keep the same order. Nothing is kept between calls
 * but fixed regular expressions and one localized text.
 */
#include "OstrelKit/Import/GuidedImportReview.h"

#include "OstrelKit/Base/SearchFold.h"
#include "OstrelKit/Notes/NoteExport.h"
#include "OstrelKit/Strings/Strings.h"
#include "OstrelKit/Strings/TextLookup.h"

#include "OstrelKit/Strings/CatalogueDates.h"

#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QRegularExpression>
#include <QtCore/QTextBoundaryFinder>
#include <QtCore/QTimeZone>

#include <algorithm>
#include <map>

namespace ostrel {

using Strings::TextLookup;

namespace {

// Limits the depth a row reports, not how far the walk goes: a task six levels down is still
// listed, at depth 4.
constexpr int maximumReviewDepth = 4;

// Nesting is for tasks alone: a candidate of another kind is neither hung under a parent nor
// accepted as one.
bool isReviewTask(const ImportCandidate &c) { return c.item.kind == QLatin1String("task"); }

// A missing key gives an empty string, which adds nothing to search for.
QString searchedMetadata(const ImportItem &item, const char *key)
{
    const auto found = item.sourceMetadata.find(QString::fromLatin1(key));
    return found == item.sourceMetadata.end() ? QString() : found->second;
}

} // namespace

// The fields are joined into one string, so a query can match across the border of two
// neighbouring fields, such as the end of the title and the start of the list name.
QString GuidedImportReviewProjection::searchText(const ImportCandidate &candidate)
{
    const ImportItem &item = candidate.item;
    const QStringList parts{item.title, item.list.value_or(QString()), searchedMetadata(item, "file"), searchedMetadata(item, "folder"),
                            searchedMetadata(item, "category"), item.tags.join(QLatin1Char(' '))};
    return foldedForSearch(parts.join(QLatin1Char(' ')));
}

// Works in three passes: mark the hits, make the parents of hits visible, then walk the tree depth
// first to write rows. The candidate pointers must not be null. Indexes in the result refer to the
// candidates as passed in.
GuidedImportReviewProjection GuidedImportReviewProjection::make(const std::vector<const ImportCandidate *> &candidates,
                                                                const std::vector<QString> &searchTexts, const QString &query)
{
    GuidedImportReviewProjection out;
    const std::size_t count = candidates.size();
    const QString folded = query.isEmpty() ? QString() : foldedForSearch(query);
    // With no query, or one that folds to nothing, every candidate counts as matching. A candidate
    // without a search text can't match a query.
    out.matching.assign(count, 1);
    if (!folded.isEmpty())
        for (std::size_t i = 0; i < count; ++i)
            out.matching[i] = i < searchTexts.size() && searchTexts[i].contains(folded) ? 1 : 0;

    // Without subtasks every row is a root in list order: no tree to build on a keystroke.
    const bool tree = std::any_of(candidates.cbegin(), candidates.cend(),
                                  [](const ImportCandidate *c) { return isReviewTask(*c) && c->item.parentKey; });
    if (!tree) {
        out.rows.reserve(count);
        for (std::size_t i = 0; i < count; ++i)
            if (out.matching[i])
                out.rows.push_back({i, 0, std::nullopt, false});
        return out;
    }

    // The first candidate with a key owns it. Later duplicates are still listed as rows but are
    // not looked up as parents.
    QHash<QString, std::size_t> byKey;
    byKey.reserve(qsizetype(count));
    for (std::size_t i = 0; i < count; ++i)
        if (!byKey.contains(candidates[i]->item.key))
            byKey.insert(candidates[i]->item.key, i);

    // The task ancestors of a hit stand with it.
    std::vector<char> visible = out.matching;
    if (!folded.isEmpty()) {
        // Climbs from each matching task towards its top parent. With "Trip" > "Pack" > "Socks"
        // and a query that finds just "Socks", both "Pack" and "Trip" become visible while their
        // matching flags stay 0, which later marks them as context.
        for (std::size_t i = 0; i < count; ++i) {
            if (!out.matching[i] || !isReviewTask(*candidates[i]))
                continue;
            QSet<QString> met;
            std::optional<QString> parent = candidates[i]->item.parentKey;
            while (parent && !met.contains(*parent)) {
                met.insert(*parent);
                const auto found = byKey.constFind(*parent);
                if (found == byKey.constEnd() || !isReviewTask(*candidates[*found]))
                    break;
                // A visible ancestor ends the climb: it was either marked by an earlier climb,
                // which went on upwards from it, or is a hit itself and gets a climb of its own.
                if (visible[*found])
                    break;
                visible[*found] = 1;
                parent = candidates[*found]->item.parentKey;
            }
        }
    }

    // Tasks hang under their parent task; everything else is a root.
    QHash<QString, std::vector<std::size_t>> children;
    std::vector<std::size_t> roots;
    for (std::size_t i = 0; i < count; ++i) {
        const ImportCandidate &c = *candidates[i];
        bool child = false;
        if (isReviewTask(c) && c.item.parentKey) {
            const auto found = byKey.constFind(*c.item.parentKey);
            // A parent that isn't in the list or isn't a task leaves the candidate a root, so it
            // isn't lost. The id comparison does the same for a task that names itself as parent.
            child = found != byKey.constEnd() && isReviewTask(*candidates[*found]) && candidates[*found]->item.id != c.item.id;
        }
        if (child)
            children[*c.item.parentKey].push_back(i);
        else
            roots.push_back(i);
    }

    // Each candidate is written at most once. This also ends the walk when parent keys form a
    // ring.
    std::vector<char> visited(count, 0);
    struct Frame {
        std::size_t index;
        int depth;
        std::optional<QString> parentTitle;
    };
    // Uses its own stack instead of recursion, so a long chain of subtasks can't exhaust the call
    // stack.
    const auto walk = [&](std::size_t root) {
        std::vector<Frame> stack{{root, 0, std::nullopt}};
        while (!stack.empty()) {
            Frame frame = std::move(stack.back());
            stack.pop_back();
            if (visited[frame.index])
                continue;
            visited[frame.index] = 1;
            const ImportCandidate &c = *candidates[frame.index];
            // Hidden candidates write no row, yet their children are still pushed. A row that is
            // visible without matching becomes a context row.
            if (visible[frame.index])
                out.rows.push_back({frame.index, std::min(frame.depth, maximumReviewDepth), frame.parentTitle, !out.matching[frame.index]});
            const auto kids = children.constFind(c.item.key);
            if (kids == children.constEnd())
                continue;
            // Children are pushed last to first because the stack hands back the newest first;
            // they come out in list order, each followed by its own subtasks before the next
            // sibling.
            for (auto k = kids->rbegin(); k != kids->rend(); ++k)
                stack.push_back({*k, frame.depth + 1, c.item.title});
        }
    };
    for (std::size_t root : roots)
        walk(root);
    // Tasks whose parents name each other in a ring: the first of them heads its group.
    for (std::size_t i = 0; i < count; ++i)
        if (!visited[i])
            walk(i);
    return out;
}

// Replaces a warning only when it equals the localized text exactly. That text is looked up at the
// first call and kept from then on.
QString GuidedImportReviewSections::shownWarning(const QString &warning)
{
    static const QString notesAttachments =
        Strings::TextLookup::localizedText("Attachments aren\u2019t copied from Notes. Import their exported files separately.");
    return warning == notesAttachments ? Strings::App::attachmentsArentCopiedDuringImport() : warning;
}

GuidedImportReviewSections GuidedImportReviewSections::make(const GuidedImportReviewProjection &projection,
                                                            const std::vector<char> &existing, QStringList sharedWarnings)
{
    GuidedImportReviewSections out;
    // Row order is kept within both sections. A candidate beyond the end of the flags counts as
    // not imported.
    for (const GuidedImportReviewEntry &entry : projection.rows)
        (entry.index < existing.size() && existing[entry.index] ? out.imported : out.available).push_back(entry);
    out.sharedWarnings = std::move(sharedWarnings);
    return out;
}

QStringList GuidedImportReviewSections::sharedWarningsOf(const std::vector<const ImportCandidate *> &candidates,
                                                         const std::vector<char> &existing)
{
    std::map<QString, int> counts;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if ((i < existing.size() && existing[i]) || candidates[i]->warnings.isEmpty())
            continue;
        // Counts candidates, not occurrences: one candidate with the same warning twice adds 1,
        // two candidates with it once each add 2 and make it shared. Warnings are put in their
        // shown words first, so differing sources of the same text are counted together.
        QSet<QString> once;
        for (const QString &warning : candidates[i]->warnings)
            once.insert(shownWarning(warning));
        for (const QString &warning : std::as_const(once))
            ++counts[warning];
    }
    const QString attachments = Strings::App::attachmentsArentCopiedDuringImport();
    const QString formatting = Strings::App::checkListsCheckboxesAndTables();
    QStringList out;
    // std::map keeps them in plain code-unit order.
    for (const auto &[warning, count] : counts)
        if (count > 1 || warning == attachments || warning == formatting)
            out << warning;
    return out;
}

std::optional<QDateTime> GuidedImportFocusSummary::readInternetDate(const QString &text)
{
    // The pattern checks the shape and isValid() the values: 2024-03-05T14:30:00Z is read, a
    // fraction such as 14:30:00.250Z fails the pattern, and month 13 passes the pattern but gives
    // no valid date.
    static const QRegularExpression iso(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}(Z|[+-]\\d{2}:?\\d{2})$"));
    if (!iso.match(text).hasMatch())
        return std::nullopt;
    const QDateTime read = QDateTime::fromString(text, Qt::ISODate);
    return read.isValid() ? std::optional(read) : std::nullopt;
}

namespace {

// 20240305T143000Z, read at offset zero.
std::optional<QDateTime> readCompactDate(const QString &text)
{
    static const QRegularExpression compact(QStringLiteral("^\\d{8}T\\d{6}Z$"));
    if (!compact.match(text).hasMatch())
        return std::nullopt;
    // The first 15 characters leave out the Z. The parsed clock time has no zone yet; setting UTC
    // keeps the digits, so 143000 stays 14:30 and isn't converted from local time.
    QDateTime read = QDateTime::fromString(text.left(15), QStringLiteral("yyyyMMdd'T'HHmmss"));
    read.setTimeZone(QTimeZone::utc());
    return read.isValid() ? std::optional(read) : std::nullopt;
}

// The first `count` user-perceived characters, never half of one.
QString leadingCharacters(const QString &text, qsizetype count)
{
    // A character takes at least one code unit, so a text of no more than `count` units can't
    // exceed `count` characters.
    if (text.size() <= count)
        return text;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (qsizetype taken = 0; taken < count; ++taken) {
        // Boundaries are positions in code units: for "e", a combining accent and "x" with a count
        // of 1 the first boundary is 2, so the accent stays with its letter. A negative result
        // means the text ended first.
        const qsizetype next = finder.toNextBoundary();
        if (next < 0)
            return text;
        end = next;
    }
    return text.left(end);
}

} // namespace

QString GuidedImportFocusSummary::previewTextOf(const ImportItem &item)
{
    // Cut before the conversion, so a very long body costs no more than its beginning.
    const QString plain = NoteExport::plainText(leadingCharacters(item.body, 20000));
    // The pair \r\n stands first so that it is taken as one break, not two.
    static const QRegularExpression lineBreak(QStringLiteral("\\r\\n|[\\n\\r\\x{000B}\\x{000C}\\x{0085}\\x{2028}\\x{2029}]"));
    const QStringList lines = plain.split(lineBreak);
    const auto spacesAndTabs = [](const QString &line) {
        qsizetype start = 0, end = line.size();
        while (start < end && (line[start] == u' ' || line[start] == u'\t'))
            ++start;
        while (end > start && (line[end - 1] == u' ' || line[end - 1] == u'\t'))
            --end;
        return line.mid(start, end - start);
    };
    // Looks at the first line that isn't blank and at no other. For the title "Shopping", the
    // lines "Shopping" and "milk" give "milk"; if that line differs from the title, the whole text
    // is returned unchanged. A text holding nothing but the title gives an empty preview.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString trimmed = spacesAndTabs(lines[i]);
        if (trimmed.isEmpty())
            continue;
        if (trimmed != item.title)
            return plain;
        return lines.mid(i + 1).join(QLatin1Char('\n')).trimmed();
    }
    return plain;
}

GuidedImportFocusSummary GuidedImportFocusSummary::make(const ImportItem &item)
{
    GuidedImportFocusSummary out;
    out.previewText = previewTextOf(item);
    if (item.dueAt)
        if (const std::optional<QDateTime> due = readInternetDate(*item.dueAt)) {
            // The hour is judged in local time: 22:59Z is 23:59 in a zone one hour ahead of UTC,
            // so there the line shows the date without a time.
            const QTime local = due->toLocalTime().time();
            const Date date = Date::fromQDateTime(*due);
            // 23:59 stands for the whole day.
            out.dueSummary = TextLookup::format("Due %@", {local.hour() == 23 && local.minute() == 59
                                                               ? Strings::CatalogueDates::abbreviatedDate(date)
                                                               : Strings::CatalogueDates::abbreviatedDateShortTime(date)});
        }
    if (const auto created = item.sourceMetadata.find(QStringLiteral("created")); created != item.sourceMetadata.end() && !created->second.isEmpty()) {
        // The source date may come in either of two forms; the compact one is tried when the first
        // doesn't fit.
        std::optional<QDateTime> read = readInternetDate(created->second);
        if (!read)
            read = readCompactDate(created->second);
        if (read)
            out.sourceDateSummary = TextLookup::format("Created %@", {Strings::CatalogueDates::abbreviatedDate(Date::fromQDateTime(*read))});
    }
    return out;
}

GuidedImportNotePreview GuidedImportNotePreview::make(const ImportCandidate &candidate, const std::optional<QString> &parentTitle,
                                                      const GuidedImportFocusSummary &focus)
{
    const ImportItem &item = candidate.item;
    GuidedImportNotePreview preview;
    preview.title = item.title;
    preview.created = focus.sourceDateSummary;
    if (parentTitle)
        preview.subtaskOf = Strings::App::subtaskOfText(*parentTitle);
    if (isReviewTask(candidate)) {
        // Gives a line such as "Open · Due … · Priority 2". Priorities below 1 are left out.
        QStringList parts{TextLookup::localizedText(item.completed ? "Completed" : "Open")};
        if (focus.dueSummary)
            parts << *focus.dueSummary;
        if (item.priority >= 1)
            parts << TextLookup::format("Priority %lld", {qint64(item.priority)});
        preview.taskLine = parts.join(QStringLiteral(" \u00B7 "));
    }
    // The title-only notice comes first and leaves the text empty. Otherwise the text is filled
    // in, and an empty one brings its own notice, so a preview has either a notice or text.
    const auto status = item.sourceMetadata.find(QStringLiteral("content_status"));
    if (status != item.sourceMetadata.end() && status->second == QLatin1String("title_only"))
        preview.notice = TextLookup::localizedText("Only the title is available. You can still import it.");
    else if (preview.text = focus.previewText; preview.text.isEmpty())
        preview.notice = TextLookup::localizedText("No text in this item.");
    return preview;
}

// Notes name no kind, tasks and all other kinds do.
QString GuidedImportReviewRow::contextText(const GuidedImportReviewEntry &entry, const ImportCandidate &candidate)
{
    const ImportItem &item = candidate.item;
    QStringList parts;
    if (item.kind == QLatin1String("task"))
        parts << Strings::App::task();
    else if (item.kind != QLatin1String("note"))
        parts << Strings::App::item();
    if (entry.parentTitle)
        parts << Strings::App::subtaskOfText(*entry.parentTitle);
    if (entry.isContext)
        parts << Strings::App::parentTask();
    const auto folder = item.sourceMetadata.find(QStringLiteral("folder"));
    const auto category = item.sourceMetadata.find(QStringLiteral("category"));
    // One place at most is named: folder, then list, then category. A folder entry that is present
    // but empty still wins, and is then removed with the other empty parts, so no stray separator
    // appears.
    if (folder != item.sourceMetadata.end())
        parts << folder->second;
    else if (item.list)
        parts << *item.list;
    else if (category != item.sourceMetadata.end())
        parts << category->second;
    parts.removeAll(QString());
    return parts.join(QStringLiteral(" \u00B7 "));
}

GuidedImportReviewRow GuidedImportReviewRow::make(const GuidedImportReviewEntry &entry, const ImportCandidate &candidate, bool included,
                                                  bool available, bool existing, const QSet<QString> &hiddenWarnings)
{
    const ImportItem &item = candidate.item;
    GuidedImportReviewRow row;
    // Imported or blocked rows get no checkbox symbol. `available` affects just `enabled`: an open
    // row keeps its symbol while changes are held back.
    row.interactive = !existing && !candidate.blocked;
    row.enabled = row.interactive && available;
    row.included = included;
    row.indent = entry.depth * 22.0;
    if (row.interactive)
        row.checkboxSymbol = included ? QStringLiteral("checkmark.square.fill") : QStringLiteral("square");
    if (item.kind == QLatin1String("task"))
        row.kindSymbol = QStringLiteral("checklist");
    else if (item.kind != QLatin1String("note"))
        row.kindSymbol = QStringLiteral("doc.text");
    row.title = item.title;
    row.context = contextText(entry, candidate);
    const auto status = item.sourceMetadata.find(QStringLiteral("content_status"));
    // The title-only and cannot-import marks are left off rows that were imported before.
    row.titleOnly = !existing && status != item.sourceMetadata.end() && status->second == QLatin1String("title_only");
    row.cannotImport = !existing && candidate.blocked;
    // Each text once: a row names a warning by its text.
    for (const QString &warning : candidate.warnings)
        if (const QString shown = GuidedImportReviewSections::shownWarning(warning); !hiddenWarnings.contains(shown) && !row.warnings.contains(shown))
            row.warnings << shown;
    row.includeText = Strings::App::includeItemText(item.title);
    row.accessibleLabel = row.includeText + QStringLiteral(", ") + row.context;
    row.previewHelp = Strings::App::previewItemHelp(item.title);
    return row;
}

} // namespace ostrel
