/*
 * records() splits the text into fields with a strict quote-aware scanner, and candidates() turns
 * each record after the header into an item, resolving columns by name. Task rows get their dates
 * through normalizedDate() and their parent from either an indentation stack or a parent id.
 * checkHierarchy() has to run last, because a parent id may name a later row and blocking must
 * spread to children. Failure ends the whole read, while a fault within a row is recorded on its
 * candidate and the reading goes on.
 */
#include "OstrelKit/Import/ImportCSV.h"

#include "OstrelKit/Strings/Strings.h"

#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QSet>
#include <QtCore/QRegularExpression>

#include <algorithm>
#include <map>
#include <set>

namespace ostrel::ImportCSV {

Failure::Failure(const QString &text) : std::runtime_error(text.toStdString()), message(text) {}

// `inQuotes` says the scanner is inside quotes; `quoted` says the current field has already had
// its closing quote, after which only a comma, a line break or the end of the text may follow. So
// "a"b is refused, as is a quote that opens in the middle of a field.
std::vector<QStringList> records(const QString &text, const CancellationToken &cancel)
{
    std::vector<QStringList> out;
    QStringList record;
    QString field;
    bool inQuotes = false, quoted = false, openQuote = false;
    auto endRecord = [&] {
        record.append(field);
        field.clear();
        quoted = false;
        // A record whose fields are all empty is dropped, so blank lines and lines of bare commas
        // neither count toward the limit nor reach candidates().
        if (std::any_of(record.cbegin(), record.cend(), [](const QString &f) { return !f.isEmpty(); })) {
            // The header and at most maximumRows rows: each row becomes a candidate.
            if (out.size() > maximumRows)
                throw Failure(Strings::App::thisCsvHasTooManyRows());
            // Polled on the first record and then once per 1024, which keeps the check cheap on
            // long files.
            if (out.size() % 1024 == 0)
                cancel.throwIfCancelled();
            out.push_back(record);
        }
        record.clear();
    };
    qsizetype i = 0;
    const qsizetype n = text.size();
    // Leading byte order marks would otherwise become part of the first column's name, and the
    // layout test would miss it.
    while (i < n && text[i] == QChar(0xFEFF))
        ++i;
    for (; i < n; ++i) {
        const QChar c = text[i];
        if (inQuotes) {
            if (c == QLatin1Char('"')) {
                // A doubled quote inside quotes stands for one quote character: "a""b" gives a"b.
                // Commas and line breaks in here are kept as text.
                if (i + 1 < n && text[i + 1] == QLatin1Char('"')) {
                    field.append(c);
                    ++i;
                } else {
                    inQuotes = false;
                    quoted = true;
                    openQuote = false;
                }
            } else {
                field.append(c);
            }
            continue;
        }
        if (c == QLatin1Char('"')) {
            if (!field.isEmpty() || quoted)
                throw Failure(QStringLiteral("A CSV quote is misplaced."));
            openQuote = inQuotes = true;
        } else if (c == QLatin1Char(',')) {
            record.append(field);
            field.clear();
            quoted = false;
        } else if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            // A carriage return and line feed are one line break.
            if (c == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n'))
                ++i;
            endRecord();
        } else {
            if (quoted)
                throw Failure(QStringLiteral("Unexpected text after a quoted CSV field."));
            field.append(c);
        }
    }
    if (openQuote)
        throw Failure(QStringLiteral("A quoted CSV field is unfinished."));
    // The last record may lack a line break. After a final line break all three tests are false,
    // so no extra record is made.
    if (!field.isEmpty() || !record.isEmpty() || quoted)
        endRecord();
    return out;
}

namespace {

QString utcText(const QDateTime &moment)
{
    // The quotes make T and Z literal characters in the format. The pattern has no fraction, so
    // parts of a second are dropped.
    return moment.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}

std::optional<QDateTime> internetDateTime(const QString &text)
{
    static const QRegularExpression form(QStringLiteral(
        "^(\\d{4})-(\\d{2})-(\\d{2})T(\\d{2}):(\\d{2}):(\\d{2})(?:\\.(\\d+))?(Z|([+-])(\\d{2}):(\\d{2}))$"));
    const auto m = form.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    // The pattern checks only the shape; QDate and QTime reject values such as month 13 or second
    // 60.
    const QDate day(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    if (!day.isValid() || !time.isValid())
        return std::nullopt;
    int offset = 0;
    if (m.captured(8) != QLatin1String("Z")) {
        const int hours = m.captured(10).toInt(), minutes = m.captured(11).toInt();
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        // Seconds east of UTC: "-05:30" gives (5 * 60 + 30) * 60 * -1 = -19800.
        offset = (hours * 60 + minutes) * 60 * (m.captured(9) == QLatin1String("-") ? -1 : 1);
    }
    return QDateTime(day, time, Qt::OffsetFromUTC, offset);
}

// Qt picks the later of a repeated wall time and shifts a skipped one by the gap; a due date
// wants the first occurrence, or the first existing moment after a skipped one.
std::optional<QDateTime> firstMomentOfWallTime(QDate day, QTime time, const QTimeZone &zone)
{
    // The wall time is read as if it were UTC, which gives a plain number from which a zone offset
    // can be subtracted.
    const qint64 wall = QDateTime(day, time, Qt::UTC).toSecsSinceEpoch();
    std::optional<qint64> first;
    // Offsets are sampled two days before, at and two days after, so that both sides of a nearby
    // clock change are tried. An offset counts only if the zone really uses it at the resulting
    // moment. When 23:59 occurs twice, at +03:00 and then +02:00, both 20:59Z and 21:59Z pass and
    // the earlier one wins.
    for (const qint64 probe : {wall - 2 * 86400, wall, wall + 2 * 86400}) {
        const int offset = zone.offsetFromUtc(QDateTime::fromSecsSinceEpoch(probe, Qt::UTC));
        const qint64 utc = wall - offset;
        if (zone.offsetFromUtc(QDateTime::fromSecsSinceEpoch(utc, Qt::UTC)) == offset && (!first || utc < *first))
            first = utc;
    }
    if (first)
        return QDateTime::fromSecsSinceEpoch(*first, Qt::UTC);
    // Skipped: the transition that jumps over this wall time is the next moment that exists.
    const int before = zone.offsetFromUtc(QDateTime::fromSecsSinceEpoch(wall - 2 * 86400, Qt::UTC));
    // The search starts two days ahead of the wall time, using the offset in force before the gap,
    // so the jump itself lies after the starting point. A zone that reports no transition gives no
    // date.
    const auto transition = zone.nextTransition(QDateTime::fromSecsSinceEpoch(wall - before - 2 * 86400, Qt::UTC));
    if (!transition.atUtc.isValid())
        return std::nullopt;
    return transition.atUtc.toUTC();
}

} // namespace

// A text with its own offset ignores `timeZone`: "2026-07-01T10:00:00+02:00" becomes
// "2026-07-01T08:00:00Z". An invalid zone counts as UTC for a bare day.
std::optional<QString> normalizedDate(const QString &text, const QTimeZone &timeZone)
{
    static const QRegularExpression zoned(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T.*(Z|[+-]\\d{2}:\\d{2})$"));
    static const QRegularExpression dayOnly(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    if (zoned.match(text).hasMatch()) {
        const auto moment = internetDateTime(text);
        if (!moment)
            return std::nullopt;
        return utcText(*moment);
    }
    if (!dayOnly.match(text).hasMatch())
        return std::nullopt;
    const QDate day = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    // Writing the day back must give the same text, so only an exact calendar date gets through.
    if (!day.isValid() || day.toString(QStringLiteral("yyyy-MM-dd")) != text)
        return std::nullopt;
    const auto moment = firstMomentOfWallTime(day, QTime(23, 59), timeZone.isValid() ? timeZone : QTimeZone::utc());
    if (!moment)
        return std::nullopt;
    return utcText(*moment);
}

namespace {

enum class Layout { own, todoist };

// Columns outside the layout's set are not lost: candidates() copies their non-empty values into
// the item's metadata.
const QSet<QString> &knownColumns(Layout layout)
{
    static const QSet<QString> own = {"type", "title", "description", "list", "due", "priority",
                                      "completed", "completed_at", "id", "parent_id"};
    static const QSet<QString> todoist = {"type", "content", "description", "priority", "indent", "date",
                                          "date_lang", "timezone", "id", "completed", "completed_at"};
    return layout == Layout::todoist ? todoist : own;
}

using Row = QHash<QString, QString>;

QString cell(const Row &row, const char *column)
{
    return row.value(QString::fromLatin1(column));
}

QString trimmed(const Row &row, const char *column)
{
    return cell(row, column).trimmed();
}

// At most nine digits, so the value fits in an int. Empty text gives none, which lets callers tell
// a blank cell from a zero.
std::optional<int> decimal(const QString &text)
{
    static const QRegularExpression digits(QStringLiteral("^[+-]?\\d{1,9}$"));
    if (!digits.match(text).hasMatch())
        return std::nullopt;
    return text.toInt();
}

const QString missingParent = QStringLiteral("Missing parent, cycle, or more than three subtask levels.");
const QString importedTasks = QStringLiteral("Imported tasks");

// Walks from each candidate up to its root, then spreads blocking downwards. Needs the complete
// list, since parents are found by key wherever they stand; for a repeated key the first candidate
// is the one found.
void checkHierarchy(std::vector<ImportCandidate> &out)
{
    QHash<QString, qsizetype> index;
    for (qsizetype i = 0; i < qsizetype(out.size()); ++i) {
        if (!index.contains(out[size_t(i)].item.key))
            index.insert(out[size_t(i)].item.key, i);
    }
    for (ImportCandidate &candidate : out) {
        QStringList chain{candidate.item.key};
        const ImportCandidate *last = &candidate;
        while (last->item.parentKey) {
            const QString parentKey = *last->item.parentKey;
            const auto found = index.constFind(parentKey);
            // The chain holds the candidate and the ancestors passed so far, and may reach four
            // keys: a task and three levels above it. A parent already in the chain is a cycle,
            // which would keep the loop from ending.
            if (found == index.cend() || out[size_t(*found)].item.kind != QLatin1String("task") ||
                chain.contains(parentKey) || chain.size() + 1 > 4) {
                candidate.warnings.append(missingParent);
                candidate.blocked = true;
                break;
            }
            chain.append(parentKey);
            last = &out[size_t(*found)];
        }
        // A task takes the list of the topmost ancestor reached, so a subtask marked "Work" under
        // a root in "Home" moves to "Home". ImportBatching::parts refuses a parent and child in
        // different lists.
        if (candidate.item.kind == QLatin1String("task"))
            candidate.item.list = last->item.list;
    }
    // One pass carries blocking down at least one level, whatever the row order. A candidate still
    // unblocked here has at most three ancestors, so four passes reach it.
    for (int pass = 0; pass < 4; ++pass) {
        for (ImportCandidate &candidate : out) {
            if (candidate.blocked || !candidate.item.parentKey)
                continue;
            const auto found = index.constFind(*candidate.item.parentKey);
            if (found != index.cend() && out[size_t(*found)].blocked) {
                candidate.blocked = true;
                candidate.warnings.append(QStringLiteral("The parent task needs a different export."));
            }
        }
    }
}

} // namespace

std::vector<ImportCandidate> candidates(const QString &text, const QString &file, const QTimeZone &timeZone,
                                        const CancellationToken &cancel)
{
    const std::vector<QStringList> all = records(text, cancel);
    if (all.empty())
        throw Failure(QStringLiteral("This CSV is empty."));
    QStringList header;
    QSet<QString> columns;
    // Names are trimmed and lower-cased before comparison, so "Title" and " title" clash. Two
    // equal names would overwrite each other in the row's hash.
    for (const QString &name : all.front()) {
        const QString column = name.trimmed().toLower();
        if (columns.contains(column))
            throw Failure(QStringLiteral("CSV column names must be unique."));
        columns.insert(column);
        header.append(column);
    }
    auto has = [&](const char *name) { return columns.contains(QString::fromLatin1(name)); };
    Layout layout;
    if (has("type") && has("content") && has("priority") && has("indent")) {
        layout = Layout::todoist;
    } else if (has("type") && has("title")) {
        layout = Layout::own;
    } else {
        throw Failure(QStringLiteral("This CSV format isn\u2019t supported."));
    }
    const QString format = layout == Layout::todoist ? QStringLiteral("todoist-csv") : QStringLiteral("ostrel-csv");

    std::vector<ImportCandidate> out;
    QSet<QString> sourceIDs;
    std::vector<size_t> stack;
    std::optional<QString> section;
    for (size_t r = 1; r < all.size(); ++r) {
        // Counts kept records with the header as 1, so the first data row is row 2; dropped blank
        // records are not counted.
        const int number = int(r) + 1;
        const QStringList &fields = all[r];
        if (fields.size() != header.size())
            throw Failure(QStringLiteral("CSV row %1 has a different number of columns.").arg(number));
        Row row;
        for (qsizetype c = 0; c < header.size(); ++c)
            row.insert(header[c], fields[c]);
        const QString type = trimmed(row, "type").toLower();
        QString kind;
        QString titleColumn;
        if (layout == Layout::todoist) {
            // A section names the list for the tasks after it and closes the open ones, so no task
            // can become a subtask across a section boundary. It yields no candidate itself.
            if (type == QLatin1String("section")) {
                section = trimmed(row, "content");
                stack.clear();
                continue;
            }
            // A comment row yields no candidate either; its text joins the body of the latest open
            // task, after a blank line if the body has text already.
            if (type == QLatin1String("note")) {
                if (stack.empty())
                    throw Failure(QStringLiteral("A Todoist comment has no parent task."));
                QString &body = out[stack.back()].item.body;
                if (!body.isEmpty())
                    body += QStringLiteral("\n\n");
                body += cell(row, "content");
                continue;
            }
            kind = QStringLiteral("task");
            titleColumn = QStringLiteral("content");
        } else {
            kind = type;
            titleColumn = QStringLiteral("title");
        }

        QStringList warnings;
        bool blocked = false;
        QString title = row.value(titleColumn).trimmed();
        if (title.isEmpty()) {
            warnings.append(QStringLiteral("Missing title"));
            blocked = true;
        }
        if (kind != QLatin1String("note") && kind != QLatin1String("task")) {
            warnings.append(QStringLiteral("Unknown record type: ") + kind);
            blocked = true;
        }
        // The placeholder is set after the missing-title warning, so the user still sees something
        // that identifies the blocked row.
        if (title.isEmpty())
            title = QStringLiteral("Untitled row %1").arg(number);
        QString sourceID = trimmed(row, "id");
        if (sourceID.isEmpty())
            sourceID = QStringLiteral("row-%1").arg(number);
        // The key joins file and source id, as in "tasks.csv#7". The parent_id branch below builds
        // its key the same way; both must change together or parents will not be found.
        ImportItem item = ImportItem::make(file + QLatin1Char('#') + sourceID, kind, title, cell(row, "description"));
        item.sourceMetadata[QStringLiteral("file")] = file;
        item.sourceMetadata[QStringLiteral("source_id")] = sourceID;
        item.sourceMetadata[QStringLiteral("format")] = format;
        // A repeated id gives a repeated key, which ImportBatching::parts refuses for the whole
        // import, so the later row is blocked here.
        if (sourceIDs.contains(sourceID)) {
            warnings.append(QStringLiteral("Duplicate source ID"));
            blocked = true;
        } else {
            sourceIDs.insert(sourceID);
        }

        if (kind == QLatin1String("task")) {
            if (layout == Layout::todoist) {
                item.list = section.value_or(importedTasks);
            } else {
                const QString list = trimmed(row, "list");
                item.list = list.isEmpty() ? importedTasks : list;
            }
            const QString completed = trimmed(row, "completed").toLower();
            static const QSet<QString> completionValues = {"", "true", "false", "1", "0", "yes", "no"};
            if (!completionValues.contains(completed)) {
                warnings.append(QStringLiteral("Unrecognized completion value"));
                blocked = true;
            }
            item.completed = completed == QLatin1String("true") || completed == QLatin1String("1") ||
                             completed == QLatin1String("yes");

            const QString priority = trimmed(row, "priority").toLower();
            const std::optional<int> value = decimal(priority);
            bool unknownPriority = false;
            if (layout == Layout::todoist) {
                if (value && *value >= 1 && *value <= 4)
                    item.priority = 4 - *value;
                else if (!priority.isEmpty())
                    unknownPriority = true;
            } else if (value && *value >= 0 && *value <= 3) {
                item.priority = *value;
            } else {
                static const QHash<QString, int> named = {{"", 0}, {"none", 0}, {"low", 1}, {"medium", 2}, {"high", 3}};
                const auto found = named.constFind(priority);
                if (found == named.cend())
                    unknownPriority = true;
                else
                    item.priority = *found;
            }
            if (unknownPriority) {
                warnings.append(QStringLiteral("Unknown priority"));
                blocked = true;
            }

            const QString due = layout == Layout::todoist ? trimmed(row, "date") : trimmed(row, "due");
            if (!due.isEmpty()) {
                // A valid zone named in the row wins over the caller's; an empty or unknown name
                // falls back to `timeZone`. An unclear date only warns, and the task can still be
                // imported.
                const QByteArray zoneName = trimmed(row, "timezone").toUtf8();
                const QTimeZone rowZone = zoneName.isEmpty() ? QTimeZone() : QTimeZone(zoneName);
                item.dueAt = normalizedDate(due, rowZone.isValid() ? rowZone : timeZone);
                if (!item.dueAt)
                    warnings.append(QStringLiteral("Due date '") + due + QStringLiteral("' is unclear. It will be left empty."));
            }
            const QString doneAt = trimmed(row, "completed_at");
            // The completion date is read only for a task marked completed.
            if (!doneAt.isEmpty() && item.completed) {
                item.doneAt = normalizedDate(doneAt, timeZone);
                if (!item.doneAt)
                    warnings.append(QStringLiteral("Completion date is unclear."));
            }

            if (layout == Layout::todoist) {
                const int indent = decimal(trimmed(row, "indent")).value_or(1);
                // A row may go at most one level deeper than the row before it. With tasks open at
                // levels 1, 2 and 3, a new row at indent 2 cuts the stack to one entry, takes that
                // as its parent, and becomes the open task at level 2.
                if (indent >= 1 && indent <= 4 && size_t(indent) <= stack.size() + 1) {
                    stack.resize(size_t(indent - 1));
                    if (!stack.empty())
                        item.parentKey = out[stack.back()].item.key;
                    stack.push_back(out.size());
                } else {
                    warnings.append(QStringLiteral("Invalid task indentation"));
                    blocked = true;
                }
            } else {
                const QString parent = trimmed(row, "parent_id");
                if (!parent.isEmpty())
                    item.parentKey = file + QLatin1Char('#') + parent;
            }
        }

        // The sorted map gives the lines a fixed order by column name, which iterating over the
        // QHash would not.
        std::map<QString, QString> unmatched;
        for (auto it = row.cbegin(); it != row.cend(); ++it) {
            if (!knownColumns(layout).contains(it.key()) && !it.value().trimmed().isEmpty())
                unmatched[it.key()] = it.value();
        }
        if (!unmatched.empty()) {
            QStringList lines;
            for (const auto &[column, value] : unmatched)
                lines.append(column + QStringLiteral(": ") + value);
            item.sourceMetadata[QStringLiteral("other_properties")] = lines.join(QLatin1Char('\n'));
            warnings.append(QStringLiteral("Some properties have no matching field in Ostrel. They're kept with the source information."));
        }
        if (const QString created = trimmed(row, "created_at"); !created.isEmpty())
            item.sourceMetadata[QStringLiteral("created")] = created;
        if (const QString updated = trimmed(row, "updated_at"); !updated.isEmpty())
            item.sourceMetadata[QStringLiteral("updated")] = updated;
        out.push_back({std::move(item), warnings, blocked});
    }
    checkHierarchy(out);
    return out;
}

} // namespace ostrel::ImportCSV
