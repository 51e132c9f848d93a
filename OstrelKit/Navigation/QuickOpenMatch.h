#pragma once

// Ranking of the quick-open palette: prefix hits, then substring hits, then tag hits, each in
// the items' own order; a query that begins with "#" searches tags only.

#include <QtCore/QString>

#include <concepts>
#include <cstdint>
#include <optional>
#include <vector>

namespace ostrel {

// What an item offers to matching: its search text and its tags.
template <typename T>
concept QuickOpenSearchable = requires(const T &item) {
    { item.matchText() } -> std::convertible_to<const QString &>;
    { item.matchTags() } -> std::convertible_to<const std::vector<QString> &>;
};

namespace QuickOpenMatch {

struct Result {
    std::int64_t index = 0;
    std::optional<QString> matchedTag;
    friend bool operator==(const Result &, const Result &) = default;
};

// A lower-cased, composed needle, with what the fast path needs to know about it.
class Needle {
public:
    explicit Needle(const QString &lowered);
    bool isEmpty() const { return m_text.isEmpty(); }
    // 0 prefix, 1 contained, -1 neither, for a haystack lower-cased the locale-independent way.
    int score(const QString &haystack) const;
    // The same for a haystack already made a key().
    int scoreKey(const QString &key) const;
    bool containedIn(const QString &haystack) const;

private:
    QString m_text;
    bool m_ascii = true;
};

QString trimmedQuery(const QString &query);

// A text as the matcher compares it: lower-cased and composed. An item may hold its own
// (matchKey()), made once, so that a letter does not lower-case and scan every text again.
QString key(const QString &text);

template <typename Item> int scoreOf(const Needle &needle, const Item &item)
{
    if constexpr (requires { { item.matchKey() } -> std::convertible_to<const QString &>; }) {
        if (const QString &held = item.matchKey(); !held.isEmpty())
            return needle.scoreKey(held);
    }
    return needle.score(item.matchText());
}

template <QuickOpenSearchable Item>
std::vector<Result> matches(const std::vector<Item> &items, const QString &query, std::int64_t limit)
{
    std::vector<Result> out;
    if (limit <= 0)
        return out;
    const QString trimmed = trimmedQuery(query);
    if (trimmed.isEmpty()) {
        for (std::size_t i = 0; i < items.size() && std::int64_t(out.size()) < limit; ++i)
            out.push_back({std::int64_t(i), std::nullopt});
        return out;
    }
    const auto firstTag = [](const Item &item, const Needle &needle) -> const QString * {
        for (const QString &tag : item.matchTags()) {
            if (needle.containedIn(tag))
                return &tag;
        }
        return nullptr;
    };
    if (trimmed.startsWith(QLatin1Char('#'))) {
        const Needle needle(trimmed.mid(1));
        if (needle.isEmpty())
            return out;
        for (std::size_t i = 0; i < items.size() && std::int64_t(out.size()) < limit; ++i) {
            if (const QString *tag = firstTag(items[i], needle))
                out.push_back({std::int64_t(i), *tag});
        }
        return out;
    }
    const Needle needle(trimmed);
    // Three buckets in item order stand in for a stable sort by score.
    std::vector<Result> contained, tagged;
    for (std::size_t i = 0; i < items.size() && std::int64_t(out.size()) < limit; ++i) {
        const int score = scoreOf(needle, items[i]);
        if (score == 0)
            out.push_back({std::int64_t(i), std::nullopt});
        else if (score == 1) {
            if (std::int64_t(contained.size()) < limit)
                contained.push_back({std::int64_t(i), std::nullopt});
        } else if (std::int64_t(tagged.size()) < limit) {
            if (const QString *tag = firstTag(items[i], needle))
                tagged.push_back({std::int64_t(i), *tag});
        }
    }
    for (auto *bucket : {&contained, &tagged}) {
        for (Result &r : *bucket) {
            if (std::int64_t(out.size()) >= limit)
                break;
            out.push_back(std::move(r));
        }
    }
    return out;
}

} // namespace QuickOpenMatch

} // namespace ostrel
