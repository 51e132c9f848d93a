#pragma once

#include "OstrelKit/Base/Date.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <variant>
#include <vector>

namespace ostrel {

class DefaultsValue;
using DefaultsArray = std::vector<DefaultsValue>;
using DefaultsMap = std::map<QString, DefaultsValue>;

// One stored value: a bool, integer, double, text, data, date, or an array or map of them.
class DefaultsValue {
public:
    using Storage = std::variant<bool, std::int64_t, double, QString, QByteArray, Date, DefaultsArray, DefaultsMap>;

    DefaultsValue(bool v) : m_storage(v) {}
    DefaultsValue(int v) : m_storage(std::int64_t(v)) {}
    DefaultsValue(std::int64_t v) : m_storage(v) {}
    DefaultsValue(double v) : m_storage(v) {}
    DefaultsValue(const QString &v) : m_storage(v) {}
    DefaultsValue(const char *v) : m_storage(QString::fromUtf8(v)) {}
    DefaultsValue(const QByteArray &v) : m_storage(v) {}
    DefaultsValue(Date v) : m_storage(v) {}
    DefaultsValue(DefaultsArray v) : m_storage(std::move(v)) {}
    DefaultsValue(DefaultsMap v) : m_storage(std::move(v)) {}

    const Storage &storage() const { return m_storage; }
    template <typename T> const T *get() const { return std::get_if<T>(&m_storage); }

    friend bool operator==(const DefaultsValue &, const DefaultsValue &) = default;

private:
    Storage m_storage;
};

// A typed key-value store kept in one JSON file, written whole and atomically on every change.
// A value stored as one type reads as absent through the getter of another.
class UserDefaults {
public:
    explicit UserDefaults(QString filePath);
    // Waits for a write still under way on the pool.
    ~UserDefaults();
    UserDefaults(const UserDefaults &) = delete;
    UserDefaults &operator=(const UserDefaults &) = delete;

    // The store of the running program: "<config folder>/defaults.json".
    static UserDefaults &standard();

    std::optional<bool> boolValue(const QString &key) const;
    std::optional<std::int64_t> integer(const QString &key) const;
    std::optional<double> doubleValue(const QString &key) const;
    std::optional<QString> string(const QString &key) const;
    std::optional<QByteArray> data(const QString &key) const;
    std::optional<Date> date(const QString &key) const;
    std::optional<DefaultsArray> array(const QString &key) const;
    std::optional<DefaultsMap> dictionary(const QString &key) const;
    std::optional<DefaultsValue> value(const QString &key) const;
    // An array of texts as a list; absent when there is none or it holds anything but texts.
    std::optional<QStringList> texts(const QString &key) const;

    // Returns false when the file could not be written; the value is kept in memory either way.
    bool set(const QString &key, const DefaultsValue &value);
    bool remove(const QString &key);
    // Takes the value at once; the file is written on the thread pool, so a caller on the window
    // thread never waits for the disk. Writes never land out of order with set's.
    void setInBackground(const QString &key, const DefaultsValue &value);
    void removeInBackground(const QString &key);
    // Returns once no background write is pending.
    void waitForWrites();
    std::vector<QString> keys() const;

    QString filePath() const { return m_path; }

private:
    template <typename T> std::optional<T> typed(const QString &key) const;
    void load();
    // Encodes the values; called with m_mutex held.
    QByteArray encoded() const;
    // Writes the values as they are when a pool thread gets to it.
    void writeInBackground();
    // Writes `bytes` unless a later generation is already on disk.
    bool write(std::uint64_t generation, const QByteArray &bytes);
    // The same, with m_fileMutex held.
    bool writeLocked(std::uint64_t generation, const QByteArray &bytes);

    QString m_path;
    mutable std::mutex m_mutex;
    DefaultsMap m_values;
    std::uint64_t m_generation = 0;
    // Taken before m_mutex when both are held.
    std::mutex m_fileMutex;
    std::uint64_t m_written = 0;
    // Apart from the file's lock: counting a job in never waits for a write on the disk.
    std::mutex m_pendingMutex;
    int m_pending = 0;
    std::condition_variable m_idle;
};

// An array value of the texts, in their order.
template <typename Texts> DefaultsArray textArray(const Texts &texts)
{
    DefaultsArray out;
    for (const QString &text : texts)
        out.emplace_back(text);
    return out;
}

} // namespace ostrel
