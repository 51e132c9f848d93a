/*
 * Models browsing like a web browser's history, where the setters change only the current entry.
 * The list starts with one browse entry and never becomes empty, and the index stays inside it,
 * which the unchecked access in current() relies on.
 */
#pragma once

// The help centre's back and forward history; each entry keeps its own search query and
// highlighted result.

#include "OstrelKit/Base/Uuid.h"

#include <QtCore/QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace ostrel {

class HelpNavigationState {
public:
    struct Location {
        enum class Kind { browse, article } kind = Kind::browse;
        QString id;
        std::optional<QString> anchor;

        static Location browse() { return {}; }
        static Location article(QString id, std::optional<QString> anchor = std::nullopt)
        {
            return {Kind::article, std::move(id), std::move(anchor)};
        }
        friend bool operator==(const Location &a, const Location &b)
        {
            // Two browse locations are equal whatever their id and anchor hold.
            return a.kind == b.kind && (a.kind == Kind::browse || (a.id == b.id && a.anchor == b.anchor));
        }
    };

    struct Entry {
        // Fresh for each visit, so opening the same article twice gives two entries that compare
        // unequal.
        Uuid id;
        Location location;
        QString query;
        std::int64_t highlighted = 0;
        friend bool operator==(const Entry &, const Entry &) = default;
    };

    HelpNavigationState();

    const std::vector<Entry> &history() const { return m_history; }
    std::int64_t index() const { return m_index; }
    // The reference, like the one from query(), may dangle after open(), which can erase or
    // reallocate entries.
    const Entry &current() const { return m_history[std::size_t(m_index)]; }
    bool canGoBack() const { return m_index > 0; }
    bool canGoForward() const { return m_index < std::int64_t(m_history.size()) - 1; }

    const QString &query() const { return current().query; }
    void setQuery(const QString &query);
    std::int64_t highlighted() const { return current().highlighted; }
    // Negative values become 0; there is no upper limit here, so the caller must check against its
    // result count.
    void setHighlighted(std::int64_t value);

    void open(Location location);
    void goBack();
    void goForward();

private:
    std::vector<Entry> m_history;
    std::int64_t m_index = 0;
};

} // namespace ostrel
