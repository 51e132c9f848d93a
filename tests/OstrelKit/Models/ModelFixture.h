#pragma once

#include "OstrelKit/Base/JsonReader.h"
#include "OstrelKit/Models/APIDate.h"
#include "OstrelKit/Models/WireRead.h"

#include "OstrelKit/Models/WireRecord.h"

#include <QtCore/QFile>
#include <gtest/gtest.h>

#include <ostream>

// Expected records are spelled with designated initializers that leave defaulted fields out;
// GCC 12 warns about that even though the defaults are intended.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace ostrel::testing {

// A hand-written fixture of service JSON under tests/fixtures/models/.
class ModelFixture {
public:
    explicit ModelFixture(const char *name) : m_document(load(name)) {}
    JsonNode operator[](std::string_view key) const { return m_root[key]; }

private:
    static QByteArray load(const char *name)
    {
        QFile file(QStringLiteral(OSTREL_FIXTURES_DIR "/models/") + QString::fromUtf8(name));
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error(std::string("missing fixture ") + name);
        return file.readAll();
    }
    JsonDocument m_document;
    JsonNode m_root = m_document.root();
};

inline Date at(const char *iso)
{
    const auto d = APIDate::parse(std::string_view(iso));
    if (!d)
        throw std::invalid_argument(iso);
    return *d;
}

// The key path a decoding failed at, or "<decoded>" when it did not fail.
template <typename T>
QString failurePath(const char *json)
{
    try {
        const JsonDocument document{std::string_view(json)};
        T::decode(document.root());
        return QStringLiteral("<decoded>");
    } catch (const JsonError &e) {
        return e.keyPath;
    }
}

} // namespace ostrel::testing

namespace ostrel {

namespace testing::detail {

// Fields in declaration order, so a failed comparison shows where two records differ.
template <typename T>
void print(std::ostream &os, const T &v)
{
    if constexpr (std::is_same_v<T, QString>) {
        os << '"' << v.toStdString() << '"';
    } else if constexpr (std::is_same_v<T, Utf8Text>) {
        os << '"' << v.utf8().toStdString() << '"';
    } else if constexpr (std::is_same_v<T, Date>) {
        os << microsecondTimestamp(v).toStdString();
    } else if constexpr (wire::TextBacked<T>) {
        os << '<' << v.rawValue().toStdString() << '>';
    } else if constexpr (wire::IsOptional<T>::value) {
        if (v)
            print(os, *v);
        else
            os << "absent";
    } else if constexpr (wire::IsVector<T>::value) {
        os << '[';
        for (std::size_t i = 0; i < v.size(); ++i) {
            os << (i ? ", " : "");
            print(os, v[i]);
        }
        os << ']';
    } else if constexpr (wire::IsTextMap<T>::value) {
        os << '{';
        for (const auto &[key, value] : v) {
            print(os, key);
            os << ": ";
            print(os, value);
            os << "; ";
        }
        os << '}';
    } else if constexpr (WireRecord<T>) {
        os << '{';
        bool first = true;
        std::apply([&](const auto &...field) { ((os << (first ? "" : ", "), first = false, print(os, field)), ...); },
                   v.wireFields());
        os << '}';
    } else if constexpr (std::is_enum_v<T>) {
        os << static_cast<int>(v);
    } else {
        os << v;
    }
}

} // namespace testing::detail

template <WireRecord T>
void PrintTo(const T &value, std::ostream *os)
{
    testing::detail::print(*os, value);
}

} // namespace ostrel
