#pragma once

// Strict reading of our own pipe and diagnostics JSON: a missing required key or a value of the
// wrong kind fails the whole record with the key named.

#include "OstrelKit/Base/Json.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace ostrel::audio {

class JsonFieldError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace json_fields {

const nlohmann::json &object(const nlohmann::json &json, std::string_view what);
// The member, or null when missing or null.
const nlohmann::json *member(const nlohmann::json &json, std::string_view key);
const nlohmann::json &required(const nlohmann::json &json, std::string_view key);

std::int64_t integer(const nlohmann::json &value, std::string_view key);
double number(const nlohmann::json &value, std::string_view key);
float floatNumber(const nlohmann::json &value, std::string_view key);
bool boolean(const nlohmann::json &value, std::string_view key);
std::string string(const nlohmann::json &value, std::string_view key);

std::int64_t requiredInteger(const nlohmann::json &json, std::string_view key);
double requiredNumber(const nlohmann::json &json, std::string_view key);
float requiredFloat(const nlohmann::json &json, std::string_view key);
bool requiredBoolean(const nlohmann::json &json, std::string_view key);
std::string requiredString(const nlohmann::json &json, std::string_view key);
std::optional<double> optionalNumber(const nlohmann::json &json, std::string_view key);
std::optional<std::string> optionalString(const nlohmann::json &json, std::string_view key);

// A 32-bit float written as its shortest decimal form (0.1f as 0.1, not 0.10000000149...).
// Throws JsonFieldError when it is not finite: such a message is never sent.
nlohmann::ordered_json floatValue(float value);
// A double, refusing values that are not finite.
nlohmann::ordered_json doubleValue(double value);

} // namespace json_fields

} // namespace ostrel::audio
