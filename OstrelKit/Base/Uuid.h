#pragma once

#include <QtCore/QString>
#include <QtCore/QUuid>
#include <optional>

namespace ostrel {

// A UUID whose text form is upper-case unless asked otherwise.
class Uuid {
public:
    Uuid() = default;

    static Uuid random();
    // Strict: exactly 36 characters, hyphens at 8, 13, 18 and 23, hex digits elsewhere.
    // No braces, no URN prefix.
    static std::optional<Uuid> parse(QStringView text);

    QString uuidString() const;       // upper-case
    QString lowercaseString() const;
    bool isNull() const { return m_value.isNull(); }
    const QUuid &qUuid() const { return m_value; }

    friend bool operator==(const Uuid &, const Uuid &) = default;
    friend bool operator<(const Uuid &a, const Uuid &b) { return a.m_value < b.m_value; }
    friend size_t qHash(const Uuid &u, size_t seed = 0) { return qHash(u.m_value, seed); }

private:
    explicit Uuid(const QUuid &value) : m_value(value) {}
    QUuid m_value;
};

} // namespace ostrel
