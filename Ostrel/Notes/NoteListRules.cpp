#include "Ostrel/Notes/NoteListRules.h"

#include "OstrelKit/Base/TextMeasure.h"
#include "OstrelKit/Strings/Strings.h"

#include <QtCore/QCollator>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QRegularExpression>

#include <algorithm>
#include <climits>

namespace ostrel::NoteListRules {

namespace S = Strings;

NoteListSort sortFromRaw(const QString &raw)
{
    if (raw == QLatin1String("created"))
        return NoteListSort::created;
    if (raw == QLatin1String("title"))
        return NoteListSort::title;
    return NoteListSort::updated;
}

std::vector<NoteOut> sorted(std::vector<NoteOut> notes, NoteListSort sort,
                            const std::optional<std::map<QString, int>> &editingOrder)
{
    if (editingOrder) {
        const auto rank = [&](const NoteOut &n) {
            const auto it = editingOrder->find(n.id);
            return it == editingOrder->end() ? INT_MAX : it->second;
        };
        std::sort(notes.begin(), notes.end(), [&](const NoteOut &a, const NoteOut &b) {
            const int ra = rank(a), rb = rank(b);
            return ra != rb ? ra < rb : scalarLess(a.id, b.id);
        });
        return notes;
    }
    switch (sort) {
    case NoteListSort::updated:
        std::sort(notes.begin(), notes.end(), [](const NoteOut &a, const NoteOut &b) {
            return a.updatedAt != b.updatedAt ? b.updatedAt < a.updatedAt : scalarLess(a.id, b.id);
        });
        break;
    case NoteListSort::created:
        std::sort(notes.begin(), notes.end(), [](const NoteOut &a, const NoteOut &b) {
            return a.createdAt != b.createdAt ? b.createdAt < a.createdAt : scalarLess(a.id, b.id);
        });
        break;
    case NoteListSort::title: {
        QCollator collator;
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        std::vector<std::pair<QString, NoteOut>> keyed;
        keyed.reserve(notes.size());
        for (auto &n : notes)
            keyed.emplace_back(n.title.isEmpty() ? S::Notes::untitled() : n.title, std::move(n));
        std::sort(keyed.begin(), keyed.end(), [&](const auto &a, const auto &b) {
            const int c = collator.compare(a.first, b.first);
            return c != 0 ? c < 0 : scalarLess(a.second.id, b.second.id);
        });
        notes.clear();
        for (auto &k : keyed)
            notes.push_back(std::move(k.second));
        break;
    }
    }
    return notes;
}

std::optional<int> wordCount(const std::optional<QString> &body)
{
    if (!body)
        return std::nullopt;
    // Line markers (headings, task boxes, bullets, numbers) are no words; they go with the white
    // space around them.
    // Unicode properties: every white space separates (no-break, em, ideographic), not only ASCII.
    static const QRegularExpression marker(QStringLiteral(R"((?m)^\s*(?:#{1,6}|- \[[ xX]\]|[-*+]|\d+\.)\s+)"),
                                           QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression space(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    QString text = *body;
    text.replace(marker, QStringLiteral(" "));
    int count = 0;
    for (const QString &piece : text.split(space, Qt::SkipEmptyParts)) {
        // By code point, so a letter outside the basic plane is one too.
        const QList<uint> points = piece.toUcs4();
        const bool word = std::any_of(points.begin(), points.end(), [](uint c) { return QChar::isLetterOrNumber(char32_t(c)); });
        count += word ? 1 : 0;
    }
    return count;
}

bool pageMayContinue(const std::vector<NoteOut> &page)
{
    return std::count_if(page.begin(), page.end(), [](const NoteOut &n) { return !n.pinned; }) >= kPageSize;
}

std::optional<NoteCategoryOut> selectedCategory(const NoteScope &scope, const std::vector<NoteCategoryOut> &categories,
                                                const std::function<QString(const QString &)> &resolve)
{
    if (scope.kind != NoteScope::Kind::tag)
        return std::nullopt;
    const QString resolved = resolve ? resolve(scope.tag) : scope.tag;
    for (const auto &c : categories)
        if (c.id == resolved || c.key == scope.tag)
            return c;
    return std::nullopt;
}

namespace {

std::optional<std::vector<QString>> activeTagFilter(const Place &p)
{
    using K = NoteScope::Kind;
    if (p.scope.kind != K::active && p.scope.kind != K::tag)
        return std::nullopt;
    if (p.filter.tags.empty() && p.filter.date == NoteDateWindow::any)
        return std::nullopt;
    std::vector<QString> tags = p.filter.tags;
    std::sort(tags.begin(), tags.end());
    return tags;
}

bool startsToday(Date date, Date now)
{
    return NoteDateWindows::contains(NoteDateWindow::today, date, now);
}

} // namespace

bool hasActiveTagFilter(const Place &p)
{
    return activeTagFilter(p).has_value();
}

bool isListed(const Place &p, const NoteOut &n)
{
    using K = NoteScope::Kind;
    const K kind = p.scope.kind;
    if (kind == K::archived || kind == K::deleted)
        return true;
    if ((kind == K::tag || kind == K::untagged) && n.locked)
        return false;
    if (p.category && std::find(n.categoryIds.begin(), n.categoryIds.end(), p.category->id) == n.categoryIds.end())
        return false;
    if (kind == K::active) {
        if (p.smart == SmartScope::pinned && !n.pinned)
            return false;
        if (p.smart == SmartScope::today && !(p.countsAsToday ? p.countsAsToday(n, p.now) : startsToday(n.updatedAt, p.now)))
            return false;
    }
    if (kind == K::untagged)
        return NoteTagFilter::matchesUntagged(n.tags, n.locked, n.updatedAt, p.filter.date, p.now);
    const auto tags = activeTagFilter(p);
    if (!tags)
        return true;
    const bool matchAny = kind == K::active && p.smart == SmartScope::all && p.filter.matchAny;
    return NoteTagFilter::matches(n.tags, n.locked, n.updatedAt, *tags, matchAny, p.filter.date, p.now);
}

std::vector<NoteOut> pinnedNotes(const Place &p, const std::vector<NoteOut> &visible)
{
    if (p.scope.kind == NoteScope::Kind::deleted || !p.pinnedFirst)
        return {};
    std::vector<NoteOut> out;
    for (const auto &n : visible)
        if (n.pinned && isListed(p, n))
            out.push_back(n);
    return sorted(std::move(out), p.sort, p.editingOrder);
}

std::vector<NoteOut> unpinnedNotes(const Place &p, const std::vector<NoteOut> &visible)
{
    if (p.scope.kind == NoteScope::Kind::deleted)
        return visible;
    std::vector<NoteOut> out;
    for (const auto &n : visible)
        if (isListed(p, n) && !(n.pinned && p.pinnedFirst))
            out.push_back(n);
    return sorted(std::move(out), p.sort, p.editingOrder);
}

QString listTitle(const Place &p)
{
    using K = NoteScope::Kind;
    switch (p.scope.kind) {
    case K::active:
        if (p.smart == SmartScope::pinned)
            return Strings::Notes::pinned();
        if (p.smart == SmartScope::today)
            return S::App::today();
        return p.filter.tags.empty() ? Strings::Categories::allNotes() : Strings::App::filteredNotes();
    case K::archived: return S::Notes::archived();
    case K::deleted: return S::Notes::recentlyDeleted();
    case K::untagged: return S::App::uncategorized();
    case K::tag: return p.category ? p.category->name : p.scope.tag;
    }
    return {};
}

QString listCacheKey(const Place &p)
{
    using K = NoteScope::Kind;
    if (p.category)
        return QStringLiteral("category-") + p.category->id;
    switch (p.scope.kind) {
    case K::untagged: return QStringLiteral("uncategorized");
    case K::deleted: return QStringLiteral("deleted");
    case K::archived: return QStringLiteral("archived");
    default: return QStringLiteral("all");
    }
}

bool showsPinIndicator(const Place &place)
{
    return !place.pinnedFirst && place.smart != SmartScope::pinned && place.scope.kind != NoteScope::Kind::deleted;
}

bool isDraggable(const Place &place, const NoteOut &note)
{
    return place.scope.kind != NoteScope::Kind::archived && place.scope.kind != NoteScope::Kind::deleted && !note.locked;
}

bool showsDivider(int index, const QStringList &ids, const QStringList &multiSelection, const std::optional<QString> &selection)
{
    if (index < 0 || index >= ids.size() - 1)
        return false;
    const auto selected = [&](const QString &id) { return multiSelection.isEmpty() ? selection == id : multiSelection.contains(id); };
    return !selected(ids[index]) && !selected(ids[index + 1]);
}

int rowDateRefreshMs(std::optional<Date> newestShown, Date now)
{
    const double age = newestShown ? now.secondsSince(*newestShown) : 3600;
    return age > -60 && age < 60 ? 1000 : 60000;
}

NoteRowCardContent rowCard(const NoteOut &note, bool dense, bool showPinIndicator, bool unlocked, Date now)
{
    NoteRowCardContent card;
    card.title = note.displayTitle();
    if (!dense && !note.snippet.isEmpty())
        card.preview = note.snippet;
    card.attachmentMark = note.hasAttachments && !note.locked;
    if (note.locked)
        card.lockOpen = unlocked;
    card.backlinks = int(std::max<std::int64_t>(0, note.backlinkCount));
    card.pinMark = showPinIndicator && note.pinned;
    card.dateText = QStringLiteral("Updated ") + NoteRowDate::text(note.updatedAt, now, GregorianCalendar::current());
    card.accessibilityValue = note.pinned ? Strings::Notes::pinned() : QString();
    return card;
}

QByteArray encodedNoteReference(const QString &noteID)
{
    QJsonObject object;
    object.insert(QStringLiteral("noteID"), noteID);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<QString> decodedNoteReference(const QByteArray &data)
{
    const QJsonDocument document = QJsonDocument::fromJson(data);
    const QJsonValue id = document.isObject() ? document.object().value(QStringLiteral("noteID")) : QJsonValue();
    if (!id.isString())
        return std::nullopt;
    return id.toString();
}

} // namespace ostrel::NoteListRules
