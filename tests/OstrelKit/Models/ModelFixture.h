#pragma once

#include "OstrelKit/Base/JsonReader.h"
#include "OstrelKit/Models/APIDate.h"
#include "OstrelKit/Models/WireRead.h"

#include <QtCore/QFile>
#include <gtest/gtest.h>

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
