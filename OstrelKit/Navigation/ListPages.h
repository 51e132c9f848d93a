#pragma once

// Cursor paging of the service's long lists (notes, meetings, done tasks): newest first, the
// next page asked for with the key and id of the oldest item already held.

#include "OstrelKit/Base/Cancellation.h"
#include "OstrelKit/Base/URLError.h"

#include <QCoro/QCoroTask>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace ostrel::ListPages {

inline constexpr int pageSize = 100;

template <typename T, typename Include, typename Key, typename Id>
std::optional<std::pair<QString, QString>> cursor(const std::vector<T> &items, Include include, Key key, Id id)
{
    const T *best = nullptr;
    QString bestKey, bestID;
    for (const T &item : items) {
        if (!include(item))
            continue;
        QString k = key(item);
        if (k.isEmpty())
            continue;
        QString i = id(item);
        if (!best || k < bestKey || (k == bestKey && i < bestID)) {
            best = &item;
            bestKey = std::move(k);
            bestID = std::move(i);
        }
    }
    if (!best)
        return std::nullopt;
    return std::make_pair(bestKey, bestID);
}

template <typename T, typename Include>
bool isFull(const std::vector<T> &page, Include include, int size = pageSize)
{
    return std::count_if(page.begin(), page.end(), include) >= size;
}

// The list shown so far followed by the items of the page it does not hold yet.
template <typename T, typename Id>
std::vector<T> merge(const std::vector<T> &page, std::vector<T> shown, Id id)
{
    QSet<QString> held;
    for (const T &item : shown)
        held.insert(id(item));
    for (const T &item : page) {
        if (!held.contains(id(item)))
            shown.push_back(item);
    }
    return shown;
}

template <typename T, typename Include, typename Id>
std::vector<T> unseen(const std::vector<T> &page, Include include, Id id, const QSet<QString> &excluding)
{
    std::vector<T> out;
    for (const T &item : page) {
        if (include(item) && !excluding.contains(id(item)))
            out.push_back(item);
    }
    return out;
}

// Loads every further page after a full first page. A full page without a cursor, or a cursor
// asked for before (a server that keeps answering the same page), ends it with
// URLError::badServerResponse; cancellation with CancelledError; fetch errors pass through.
template <typename T, typename Include, typename Key, typename Id, typename Fetch>
QCoro::Task<std::vector<T>> loadAll(std::vector<T> first, Include include, Key key, Id id, int size, Fetch fetch,
                                    CancellationToken cancellation = {})
{
    std::vector<T> result = first;
    if (!isFull(first, include, size))
        co_return result;
    QSet<QString> requested;
    std::vector<T> last = std::move(first);
    for (;;) {
        cancellation.throwIfCancelled();
        const auto next = cursor(last, include, key, id);
        if (!next)
            throw URLError(URLError::badServerResponse);
        const QString joined = next->first + QChar(0) + next->second;
        if (requested.contains(joined))
            throw URLError(URLError::badServerResponse);
        requested.insert(joined);
        std::vector<T> page = co_await fetch(next->first, next->second);
        cancellation.throwIfCancelled();
        result = merge(page, std::move(result), id);
        if (!isFull(page, include, size))
            co_return result;
        last = std::move(page);
    }
}

} // namespace ostrel::ListPages
