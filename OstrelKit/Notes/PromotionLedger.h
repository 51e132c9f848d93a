#pragma once

// Bookkeeping of checklist lines promoted to tasks: per note, a table from the line's title to
// the task that stands for it ("pending:" + a lower-case UUID until the service has created it).
// Kept in the user defaults under "notePromotions2"; every operation reads, changes and writes
// it whole. Main thread only.

#include <QtCore/QString>

#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace ostrel {

class UserDefaults;

namespace PromotionLedger {

inline constexpr auto pendingPrefix = "pending:";
inline constexpr auto defaultsKey = "notePromotions2";

struct Item {
    QString taskID;
    std::optional<std::int64_t> listID;
    bool checked = false;

    bool isPendingLocalID() const { return taskID.startsWith(QLatin1String(pendingPrefix)); }
    friend bool operator==(const Item &, const Item &) = default;
};

struct Binding {
    QString title;
    QString taskID;
    bool checked = false;
    friend bool operator==(const Binding &, const Binding &) = default;
};

using Table = std::map<QString, Item>;

QString newPendingID();
Table items(const QString &noteID, UserDefaults &defaults);
std::vector<QString> pendingTitles(const QString &noteID, UserDefaults &defaults);
void record(const QString &noteID, const Table &items, UserDefaults &defaults);
void remove(const QString &noteID, const std::vector<QString> &titles, UserDefaults &defaults);
void moveItem(const QString &noteID, const QString &from, const QString &to, UserDefaults &defaults);
void setChecked(const QString &noteID, const QString &title, bool checked, UserDefaults &defaults);
void reservePending(const QString &noteID, const std::vector<QString> &titles, std::optional<std::int64_t> listID, UserDefaults &defaults);
std::vector<Binding> bind(const QString &noteID, const std::vector<std::pair<QString, QString>> &tasks, UserDefaults &defaults);
void dropPending(const QString &noteID, const std::optional<std::vector<QString>> &titles, UserDefaults &defaults);

} // namespace PromotionLedger

} // namespace ostrel
