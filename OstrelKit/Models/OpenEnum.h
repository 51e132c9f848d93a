#pragma once

#include "OstrelKit/Models/WireText.h"

#include <QtCore/QString>
#include <cstddef>
#include <concepts>
#include <functional>
#include <utility>

namespace ostrel {

// A vocabulary the service sends as text and extends over time. Any text is a valid value and is
// kept unchanged; the values the client knows are constants of each type. Each vocabulary derives
// its own type, so a value of one cannot land in a field of another.
template <typename Self>
class OpenEnum {
public:
    OpenEnum() = default;
    explicit OpenEnum(QString rawValue) : m_rawValue(std::move(rawValue)) {}

    const QString &rawValue() const { return m_rawValue; }

    // True when the text is one of the type's known values.
    bool isKnown() const
    {
        for (const Self &known : Self::knownValues()) {
            if (known == static_cast<const Self &>(*this))
                return true;
        }
        return false;
    }

    friend bool operator==(const Self &a, const Self &b) { return wireTextEqual(a.m_rawValue, b.m_rawValue); }
    friend std::size_t qHash(const Self &value, std::size_t seed = 0) { return wireTextHash(value.m_rawValue, seed); }

private:
    QString m_rawValue;
};

} // namespace ostrel

template <typename T>
    requires std::derived_from<T, ostrel::OpenEnum<T>>
struct std::hash<T> {
    std::size_t operator()(const T &value) const { return ostrel::wireTextHash(value.rawValue()); }
};
