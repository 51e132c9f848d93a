/*
 * Keeps typed values in a map in memory and saves the whole map as one JSON file, which is read
 * once, at construction. A change to the map is made under m_mutex and raises m_generation; a
 * write carries that number, so older contents cannot replace newer ones on disk. The plain
 * setters encode and write on the calling thread, while the background ones queue a pool job that
 * encodes whatever the map holds when it runs. Getters look only at memory.
 */
#include "OstrelKit/Base/UserDefaults.h"

#include "OstrelKit/Base/AtomicFile.h"
#include "OstrelKit/Base/Paths.h"

#include <QtCore/QDebug>
#include <QtCore/QLoggingCategory>
#include <QtCore/QThreadPool>
#include "OstrelKit/Base/Json.h"

namespace ostrel {

namespace {

Q_LOGGING_CATEGORY(lcDefaults, "ostrel.defaults")

constexpr int kFormatVersion = 1;
using json = nlohmann::json;

std::string utf8(const QString &s) { return s.toStdString(); }

// Wraps a value, and each nested one, in an object with a type tag, so that decode can tell an
// integer from a double and a date from a plain number. Bytes are stored as base64 because JSON
// has no binary type.
json encode(const DefaultsValue &value)
{
    return std::visit([](const auto &v) -> json {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, bool>)
            return {{"type", "bool"}, {"value", v}};
        else if constexpr (std::is_same_v<T, std::int64_t>)
            return {{"type", "integer"}, {"value", v}};
        else if constexpr (std::is_same_v<T, double>)
            return {{"type", "double"}, {"value", v}};
        else if constexpr (std::is_same_v<T, QString>)
            return {{"type", "string"}, {"value", utf8(v)}};
        else if constexpr (std::is_same_v<T, QByteArray>)
            return {{"type", "data"}, {"value", v.toBase64().toStdString()}};
        else if constexpr (std::is_same_v<T, Date>)
            return {{"type", "date"}, {"value", v.timeIntervalSinceReferenceDate()}};
        else if constexpr (std::is_same_v<T, DefaultsArray>) {
            // Made an array up front so that an empty one is written as [] and not as null.
            json items = json::array();
            for (const auto &item : v)
                items.push_back(encode(item));
            return {{"type", "array"}, {"value", items}};
        } else {
            // Only maps reach this last branch; a type added to Storage needs its own branch above
            // it, and a matching tag in decode.
            json items = json::object();
            for (const auto &[k, item] : v)
                items[utf8(k)] = encode(item);
            return {{"type", "map"}, {"value", items}};
        }
    }, value.storage());
}

// Throws json exceptions on a malformed entry.
DefaultsValue decode(const json &j)
{
    const std::string type = j.at("type").get<std::string>();
    const json &v = j.at("value");
    if (type == "bool")
        return v.get<bool>();
    if (type == "integer")
        return v.get<std::int64_t>();
    if (type == "double")
        return v.get<double>();
    if (type == "string")
        return QString::fromStdString(v.get<std::string>());
    if (type == "data")
        return QByteArray::fromBase64(QByteArray::fromStdString(v.get<std::string>()));
    if (type == "date")
        return Date(v.get<double>());
    if (type == "array") {
        DefaultsArray items;
        for (const auto &item : v)
            items.push_back(decode(item));
        return items;
    }
    if (type == "map") {
        DefaultsMap items;
        for (const auto &[k, item] : v.items())
            items.emplace(QString::fromStdString(k), decode(item));
        return items;
    }
    // One unknown tag, however deeply nested, fails the whole load.
    throw std::runtime_error("unknown type " + type);
}

} // namespace

UserDefaults::UserDefaults(QString filePath) : m_path(std::move(filePath))
{
    load();
}

UserDefaults &UserDefaults::standard()
{
    static UserDefaults defaults(Paths::configFolder() + QStringLiteral("/defaults.json"));
    return defaults;
}

// Takes no lock, as only the constructor calls it. With no readable file the store starts empty.
// Both generation counters stay 0, so the first change gets number 1 and is written.
void UserDefaults::load()
{
    QByteArray bytes;
    if (!readWholeFile(m_path, bytes))
        return;
    try {
        const json root = json::parse(bytes.constBegin(), bytes.constEnd());
        // Version 1 or lower is read; a 2 is handled like a malformed file.
        if (root.at("version").get<int>() > kFormatVersion)
            throw std::runtime_error("newer format");
        for (const auto &[k, entry] : root.at("values").items())
            m_values.emplace(QString::fromStdString(k), decode(entry));
    } catch (const std::exception &) {
        // Entries decoded before the failure go too: the store holds the whole file or nothing.
        m_values.clear();
        const QString aside = keepFileAside(m_path);
        qCWarning(lcDefaults) << "unreadable defaults file kept aside as" << aside;
    }
}

UserDefaults::~UserDefaults()
{
    // Queued jobs use this object through their captured pointer, so they must end before its
    // members go.
    waitForWrites();
}

void UserDefaults::waitForWrites()
{
    std::unique_lock lock(m_pendingMutex);
    // Returns at once when nothing is pending. A failed write also counts as finished.
    m_idle.wait(lock, [this] { return m_pending == 0; });
}

QByteArray UserDefaults::encoded() const
{
    json values = json::object();
    for (const auto &[k, v] : m_values)
        values[utf8(k)] = encode(v);
    const json root = {{"version", kFormatVersion}, {"values", values}};
    return QByteArray::fromStdString(root.dump());
}

bool UserDefaults::write(std::uint64_t generation, const QByteArray &bytes)
{
    std::lock_guard lock(m_fileMutex);
    return writeLocked(generation, bytes);
}

bool UserDefaults::writeLocked(std::uint64_t generation, const QByteArray &bytes)
{
    // Two callers can get here out of order. If generation 5 is written first, generation 4 stops
    // here and still reports success, because the bytes of 5 were encoded from the map after
    // change 4.
    if (generation <= m_written)
        return true;   // a later state is already on disk
    try {
        writeFileAtomically(m_path, bytes, 0600);
        // Advances only after a successful write, so a queued job that follows a failure still
        // sees unsaved changes and tries again.
        m_written = generation;
        return true;
    } catch (const FileWriteError &error) {
        qCWarning(lcDefaults) << "cannot save defaults:" << error.reason;
        return false;
    }
}

template <typename T> std::optional<T> UserDefaults::typed(const QString &key) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_values.find(key);
    if (it == m_values.end())
        return std::nullopt;
    // The type must match exactly: a stored integer 5 is absent through doubleValue. The value is
    // copied out while the lock is held, since a pointer into the map could dangle after the next
    // change.
    if (const T *v = it->second.get<T>())
        return *v;
    return std::nullopt;
}

std::optional<bool> UserDefaults::boolValue(const QString &key) const { return typed<bool>(key); }
std::optional<std::int64_t> UserDefaults::integer(const QString &key) const { return typed<std::int64_t>(key); }
std::optional<double> UserDefaults::doubleValue(const QString &key) const { return typed<double>(key); }
std::optional<QString> UserDefaults::string(const QString &key) const { return typed<QString>(key); }
std::optional<QByteArray> UserDefaults::data(const QString &key) const { return typed<QByteArray>(key); }
std::optional<Date> UserDefaults::date(const QString &key) const { return typed<Date>(key); }
std::optional<DefaultsArray> UserDefaults::array(const QString &key) const { return typed<DefaultsArray>(key); }
std::optional<DefaultsMap> UserDefaults::dictionary(const QString &key) const { return typed<DefaultsMap>(key); }

std::optional<DefaultsValue> UserDefaults::value(const QString &key) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_values.find(key);
    if (it == m_values.end())
        return std::nullopt;
    return it->second;
}

std::optional<QStringList> UserDefaults::texts(const QString &key) const
{
    const std::optional<DefaultsArray> stored = array(key);
    if (!stored)
        return std::nullopt;
    QStringList out;
    for (const DefaultsValue &value : *stored) {
        const QString *text = value.get<QString>();
        // A single other type rejects the whole list, while an empty array gives an empty list.
        if (!text)
            return std::nullopt;
        out << *text;
    }
    return out;
}

bool UserDefaults::set(const QString &key, const DefaultsValue &value)
{
    std::unique_lock lock(m_mutex);
    m_values.insert_or_assign(key, value);
    const std::uint64_t generation = ++m_generation;
    // Encoded under the same lock as the increment, so the bytes match their number. The lock is
    // released before write takes m_fileMutex; keeping it would reverse the lock order and could
    // deadlock with a pool job.
    const QByteArray bytes = encoded();
    lock.unlock();
    return write(generation, bytes);
}

void UserDefaults::setInBackground(const QString &key, const DefaultsValue &value)
{
    {
        std::lock_guard lock(m_mutex);
        m_values.insert_or_assign(key, value);
        ++m_generation;
    }
    writeInBackground();
}

void UserDefaults::removeInBackground(const QString &key)
{
    {
        std::lock_guard lock(m_mutex);
        // Removing an absent key changes nothing, so no job is queued.
        if (m_values.erase(key) == 0)
            return;
        ++m_generation;
    }
    writeInBackground();
}

void UserDefaults::writeInBackground()
{
    {
        std::lock_guard lock(m_pendingMutex);
        // Counted before the job is queued, so a waitForWrites that follows cannot miss it.
        ++m_pending;
    }
    QThreadPool::globalInstance()->start([this] {
        // The values as they are when the job runs: several quick changes cost one write, and a
        // job whose state is already on disk encodes nothing. Jobs take turns on the file so that
        // a later one finds what an earlier one wrote.
        {
            std::lock_guard file(m_fileMutex);
            std::unique_lock lock(m_mutex);
            const std::uint64_t generation = m_generation;
            // After three quick changes the first job may write generation 3; the other two then
            // find 3 already written and skip the encoding.
            if (generation > m_written) {
                const QByteArray bytes = encoded();
                // Readers and setters can go on while the disk is busy; only the file lock stays
                // held.
                lock.unlock();
                writeLocked(generation, bytes);
            }
        }
        // Held through the notification, so a waiting destructor cannot go on and destroy m_idle
        // while it is in use.
        std::lock_guard done(m_pendingMutex);
        --m_pending;
        m_idle.notify_all();
    });
}

bool UserDefaults::remove(const QString &key)
{
    std::unique_lock lock(m_mutex);
    // An absent key counts as success and leaves the file alone.
    if (m_values.erase(key) == 0)
        return true;
    const std::uint64_t generation = ++m_generation;
    const QByteArray bytes = encoded();
    lock.unlock();
    return write(generation, bytes);
}

std::vector<QString> UserDefaults::keys() const
{
    std::lock_guard lock(m_mutex);
    std::vector<QString> out;
    for (const auto &[k, v] : m_values)
        out.push_back(k);
    return out;
}

} // namespace ostrel
